#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/Random.h"

#include "tests/support/TestRow.h"
#include "tests/units/WeaponRulesFixture.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr int kLongSeventyFive = 1;
constexpr int kAp = 1;

TEST_F(WeaponRulesTest, ArmourDefeatedOnTheReferenceVehicle)
{
    SetDate(4306);
    const float calibre = gWeaponTable.Row(kLongSeventyFive).calibre;
    struct Case {
        float range;
        float angle;
        float mm;
    };
    // Our 75 mm long gun with its armour-piercing round; falls with range and with slope.
    const Case cases[] = {
        {100.0f, 0.0f, 150.0f},   {100.0f, 30.0f, 129.0f}, {100.0f, 60.0f, 75.0f},  {1000.0f, 0.0f, 131.0f},
        {1000.0f, 30.0f, 113.0f}, {2000.0f, 0.0f, 113.0f}, {2000.0f, 60.0f, 58.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ArmourValueOnTemporaryVehicle(false, c.range, c.angle, calibre, kAp, kLongSeventyFive),
                    c.mm, 1.0f)
            << c.range << " m at " << c.angle;
}

TEST_F(WeaponRulesTest, MeasuringArmourLeavesTheSimulationDrawsAlone)
{
    SetDate(4306);
    SeedRandom(4242);
    ArmourValueOnTemporaryVehicle(false, 500.0f, 30.0f, 75.0f, kAp, kLongSeventyFive);
    WeaponFirepowerAtRange(kLongSeventyFive, 10.0f, 500.0f, 0, true, 0, false, 1.0f);
    const uint32_t after = gRandom.State();
    SeedRandom(4242);
    EXPECT_EQ(after, gRandom.State());
}

TEST_F(WeaponRulesTest, TheReferenceTypeKeepsTheLastTrial)
{
    SetDate(4306);
    const float found = ArmourValueOnTemporaryVehicle(true, 500.0f, 30.0f, 75.0f, kAp, kLongSeventyFive);
    const VehicleTypeRecord& reference = gVehicleTypeTable.Row(kReferenceVehicleType);
    for (int i = 0; i < VehicleTypeRecord::kArmourCount; ++i) {
        EXPECT_EQ(reference.Slope(i), 30);
        EXPECT_NEAR(reference.Armour(i), found, 2.0f);
    }
}

TEST_F(WeaponRulesTest, SmokeAndMarkerRoundsDefeatNoArmour)
{
    SetDate(4306);
    const int32_t row = FindWeaponRound(0, kLongSeventyFive, kAp, nullptr);
    for (uint32_t projectile : {15u, 16u}) {
        Round(row).projectile = projectile;
        EXPECT_EQ(ArmourValueOnTemporaryVehicle(false, 100.0f, 0.0f, 75.0f, kAp, kLongSeventyFive), 0.0f);
    }
}

TEST_F(WeaponRulesTest, ArmourDefeatedIsFiniteForEveryWeapon)
{
    SetDate(4406);
    for (int w = 0; w < gWeaponTable.Count(); ++w)
        for (int kind = 0; kind <= 3; ++kind)
            for (float range : {0.0f, 1000.0f, 4000.0f}) {
                const float mm =
                    ArmourValueOnTemporaryVehicle(false, range, 45.0f, gWeaponTable.Row(w).calibre, kind, w);
                EXPECT_TRUE(std::isfinite(mm) && mm >= 0.0f) << w << " " << kind << " " << range;
            }
}

} // namespace

namespace {

// One answer and the plates it left on the reference type.
struct ArmourAnswer {
    float mm;
    std::array<uint8_t, sizeof VehicleTypeRecord::packed148> plates;
};

ArmourAnswer PlatesAfter(float mm)
{
    ArmourAnswer answer{mm, {}};
    std::memcpy(answer.plates.data(), gVehicleTypeTable.Row(kReferenceVehicleType).packed148,
                answer.plates.size());
    return answer;
}

struct ArmourCall {
    bool forceZero;
    float range;
    float angle;
    int32_t kind;
    int32_t weapon;
};

// Asks every call once through the kept answers and once worked out afresh, from the same
// generator state, and wants the same bits, the same plates left behind and the generator as it was.
void ExpectKeptAnswersWorkedOut(const std::vector<ArmourCall>& calls, uint32_t seed)
{
    for (const ArmourCall& c : calls) {
        const float calibre = gWeaponTable.Row(c.weapon).calibre;
        SeedRandom(seed);
        const uint32_t state = gRandom.State();
        const ArmourAnswer kept = PlatesAfter(
            ArmourValueOnTemporaryVehicle(c.forceZero, c.range, c.angle, calibre, c.kind, c.weapon));
        EXPECT_EQ(gRandom.State(), state);
        const ArmourAnswer fresh =
            PlatesAfter(ArmourValueWorkedOut(c.forceZero, c.range, c.angle, calibre, c.kind, c.weapon));
        EXPECT_EQ(std::bit_cast<uint32_t>(kept.mm), std::bit_cast<uint32_t>(fresh.mm))
            << "weapon " << c.weapon << " kind " << c.kind << " at " << c.range << " m, " << c.angle
            << " degrees, force zero " << c.forceZero << ", seed " << seed << ": " << kept.mm << " against "
            << fresh.mm;
        EXPECT_EQ(kept.plates, fresh.plates) << "weapon " << c.weapon << " kind " << c.kind;
        seed = seed * 1103515245u + 12345u;
    }
}

std::vector<ArmourCall> SpreadOfCalls(int weaponStride)
{
    std::vector<ArmourCall> calls;
    for (int w = 0; w < gWeaponTable.Count(); w += weaponStride)
        for (int32_t kind = 0; kind <= 3; ++kind)
            for (const bool forceZero : {false, true})
                for (const float range : {100.0f, 1000.0f})
                    calls.push_back({forceZero, range, 35.0f, kind, w});
    return calls;
}

TEST_F(WeaponRulesTest, KeptArmourAnswersAreTheWorkedOutOnes)
{
    const std::vector<ArmourCall> calls = SpreadOfCalls(7);
    ASSERT_GT(calls.size(), 100u);
    // Each date twice over, so that the second pass and the next date meet answers already kept.
    for (const int32_t date : {4106, 4406, 4106, 4503, 4406}) {
        SetDate(date);
        ExpectKeptAnswersWorkedOut(calls, static_cast<uint32_t>(date));
        if (HasFailure())
            return;
    }
}

TEST_F(WeaponRulesTest, KeptArmourAnswersFollowTheRowsAndTheGenerator)
{
    SetDate(4406);
    const std::vector<ArmourCall> calls = SpreadOfCalls(23);
    ExpectKeptAnswersWorkedOut(calls, 1);
    // A reference type whose plates a draw may weaken or add to: the generator now decides.
    VehicleTypeRecord& reference = TestRow(gVehicleTypeTable, kReferenceVehicleType);
    reference.armourQuality = 5;
    reference.extraPlatePercent = 60;
    reference.traverseClass = 5;
    for (uint32_t seed : {1u, 2u, 1u, 77u, 2u})
        ExpectKeptAnswersWorkedOut(calls, seed);
    // Rows written in place between calls.
    reference.armourQuality = 1;
    reference.extraPlatePercent = 0;
    ExpectKeptAnswersWorkedOut(calls, 5);
    // The calls' own values stay as they were: only the rows tell the answers apart.
    for (int w = 0; w < gWeaponTable.Count(); w += 23) {
        const WeaponRecord& weapon = gWeaponTable.Row(w);
        for (int p = 0; p < WeaponRecord::kRoundRowCount && weapon.RoundRow(p) >= 1; ++p) {
            SetPair(w, p, weapon.RoundRow(p), weapon.MuzzleVelocity(p) * 1.25f);
            if (gRoundTable.Contains(weapon.RoundRow(p)))
                Round(weapon.RoundRow(p)).factor *= 1.5f;
        }
    }
    ExpectKeptAnswersWorkedOut(calls, 5);
}

} // namespace
