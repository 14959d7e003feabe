/*
 * Checks how a vehicle unit is set up from its type row and what it answers for armour, slope and
 * kill value, mostly against the same formulas written out from the row. The fixture loads the
 * game tables before each test and frees them afterwards; a battle exists only in tests that set a
 * date. Rows are changed before the unit is made, so that set-up sees the changes. Tests of random
 * results either replay a seed, check a range or count over 400 vehicles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "render/BoundingBox.h"
#include "tests/support/TestRow.h"
#include "tests/unitkinds/ShippedVehicleTypes.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"
#include "units/fire/TargetingText.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// Row numbers in the vehicle type table; they hold only while the shipped table keeps its order.
constexpr int kTiger = 3;
constexpr int kPanther = 2;
constexpr int kPillbox = 428;

class VehicleUnitTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(LoadGameDataTables()); }
    void TearDown() override
    {
        // The global is a plain pointer to a battle this fixture owns, so it is cleared before the
        // battle is destroyed with the fixture. It is left alone if it points elsewhere.
        if (gBattle == battle_.get())
            gBattle = nullptr;
        FreeGameDataTables();
    }
    void SetDate(int32_t date)
    {
        // The first call makes the battle and later calls only move its date, so a loop over dates
        // keeps using one battle.
        if (!battle_) {
            battle_ = std::make_unique<Battle>();
            gBattle = battle_.get();
        }
        battle_->date = date;
    }
    // The caller owns the unit. With the default facing of 0 its front looks along +x, which the
    // armour tests rely on when they place a shooter at x + 500.
    std::unique_ptr<VehicleUnit> Make(int type, float facing = 0.0f)
    {
        auto v = std::make_unique<VehicleUnit>();
        v->InitialiseFromType(type, 0, 3, 100.0f, 200.0f, facing);
        return v;
    }
    VehicleTypeRecord& Type(int type) { return TestRow(gVehicleTypeTable, type); }

    std::unique_ptr<Battle> battle_;
};

TEST_F(VehicleUnitTest, ConstructionSetsTheInitialValuesAndDrawsInOrder)
{
    // The same seed is used twice: once for the constructor, then for a replay of its draws by
    // hand. One draw added, dropped or moved in the constructor shifts all that follow and fails
    // the comparison.
    SeedRandom(777);
    VehicleUnit v;

    SeedRandom(777);
    // These three values are not compared, but they must be drawn to bring the sequence to the
    // offsets.
    for (int i = 0; i < 3; ++i)
        RandomInt(12);
    const float first = -6.0f - static_cast<float>(RandomInt(5));
    float second = 5.0f + static_cast<float>(RandomInt(4));
    // The sign takes a draw of its own, after the size.
    if (RandomInt(2) == 0)
        second = -second;
    int32_t phases[3];
    float rates[3];
    // Counts down because the constructor fills the last entry first, drawing a phase and then a
    // rate for each.
    for (int i = 2; i >= 0; --i) {
        phases[i] = RandomInt(10000);
        rates[i] = RandomFloat(1.3f) + 0.5f;
    }

    EXPECT_EQ(v.kind, Unit::kVehicle);
    EXPECT_EQ(v.selectedSmallArm, 73u);
    EXPECT_EQ(v.disabledMarker, -1);
    EXPECT_EQ(v.turnStartMarker, -1);
    EXPECT_FLOAT_EQ(v.randomOffsets[0], first);
    EXPECT_FLOAT_EQ(v.randomOffsets[1], second);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v.animationPhases[i], phases[i]);
        EXPECT_FLOAT_EQ(v.phaseRates[i], rates[i]);
    }
    for (float f : v.conditionFactors)
        EXPECT_EQ(f, 1.0f);
    // The culling box of an object at (0, 0) on the ground, 0.25 by 0.25 and 0.1 high.
    BoundingBox box;
    box.Set(0.0f, 0.0f, 0.0f, 0.25f, 0.25f, 0.1f);
    EXPECT_FLOAT_EQ(v.centreX, 0.0f);
    EXPECT_FLOAT_EQ(v.centreY, 0.0f);
    EXPECT_FLOAT_EQ(v.centreZ, 0.05f);
    EXPECT_FLOAT_EQ(v.halfX, box.halfX);
    EXPECT_FLOAT_EQ(v.halfY, box.halfY);
    EXPECT_FLOAT_EQ(v.halfZ, box.halfZ);
    // A check that does not lean on BoundingBox: half of 0.25 is 0.125, so a full width stored as
    // a half width would fail here even if both boxes agreed.
    EXPECT_LT(v.halfX, 0.14f);
}

TEST_F(VehicleUnitTest, SetUpFromTheTypeRow)
{
    // Written before the unit is made, because the starting turret angle is settled during set-up;
    // with this limit the Panther case expects the turret at 180 degrees.
    Type(kPanther).leftTraverse = -30;
    struct Case {
        int type;
        float turret;
        uint8_t buttonedUp;
        uint8_t emplaced;
    };
    for (const Case& c :
         {Case{kTiger, 0.0f, 0, 0}, Case{kPanther, 180.0f, 0, 0}, Case{kPillbox, 0.0f, 1, 1}}) {
        SCOPED_TRACE(c.type);
        auto v = Make(c.type);
        EXPECT_EQ(v->typeIndex, c.type);
        EXPECT_EQ(v->turretAngle, c.turret);
        EXPECT_EQ(v->buttonedUp, c.buttonedUp);
        EXPECT_EQ(v->emplaced, c.emplaced);
        EXPECT_FLOAT_EQ(v->x, 100.0f);
        EXPECT_FLOAT_EQ(v->y, 200.0f);
        // The size roll: (a unit draw + 2) x 0.75 x (the type's silhouette size + 0.8).
        const float size = Type(c.type).size + 0.8f;
        // A unit draw runs from 0 to below 1, so the roll lies between 2 x 0.75 = 1.5 and 3 x 0.75
        // = 2.25 times the size. A silhouette of 2.2 gives 3.0, hence a height from 4.5 to below
        // 6.75.
        EXPECT_GE(v->smokeHeight, 1.5f * size);
        EXPECT_LT(v->smokeHeight, 2.25f * size);
        v->casualties = 2;
        EXPECT_EQ(v->GetRemainingMen(), Type(c.type).crew - 2);
    }
}

TEST_F(VehicleUnitTest, SetUpClearsWhatAnEarlierTypeLeft)
{
    SetDate(4306);
    auto v = Make(kTiger);
    // Everything checked for zero below is first made non-zero, so a field that set-up forgets
    // keeps its old value and shows.
    v->engage = v->carriedFlag1 = v->haltToggle = v->carriedFlag2 = v->mainWeaponOut = 1;
    v->placedByDrag = 1;
    v->stateFlags[2] = 1;
    v->floatPair[0] = v->floatPair[1] = 2.0f;
    v->turretTurnRate = 0.5f;
    // A second set-up on the same object, as another type.
    v->InitialiseFromType(kPanzerIV, 0, 3, 10.0f, 20.0f, 90.0f);
    EXPECT_EQ(v->typeIndex, kPanzerIV);
    for (uint8_t flag : {v->engage, v->carriedFlag1, v->haltToggle, v->carriedFlag2, v->mainWeaponOut,
                         v->placedByDrag, v->stateFlags[2]})
        EXPECT_EQ(flag, 0);
    EXPECT_EQ(v->floatPair[0], 0.0f);
    EXPECT_EQ(v->floatPair[1], 0.0f);
    EXPECT_EQ(v->turretTurnRate, 0.0f);
    EXPECT_EQ(v->passengers[0], nullptr);
    EXPECT_EQ(v->passengers[1], nullptr);
    // The three hull factors are fresh draws below 1.
    for (float f : v->dutyTimers) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
}

TEST_F(VehicleUnitTest, CrewsDressByTheVehiclePeriod)
{
    ForceRecord& force = TestRow(gForceTable, 4);
    // Two different periods, so the result shows which field was read: the vehicle period
    // normally, the force's general period when the type has flag 0x2000.
    force.period = 3;
    force.vehiclePeriod = 7;
    for (uint32_t flags : {0u, 0x2000u}) {
        Type(kTiger).flags = flags;
        auto v = std::make_unique<VehicleUnit>();
        // Not made through Make, which fixes the force at 0; the changed force row is number 4.
        v->InitialiseFromType(kTiger, 4, 3, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(v->periodIndex, flags ? 3 : 7) << flags;
    }
}

TEST_F(VehicleUnitTest, PoorPlateOnlyFromMarch1944)
{
    // With this quality three in five is 240 of 400. The standard deviation is about 10, so the
    // bounds of 200 and 280 lie some four deviations out. In February 1944 not one may be poor.
    Type(kTiger).armourQuality = 5;
    struct Case {
        int32_t date;
        int lowest;
        int highest;
    };
    // Three in five of 400 vehicles, with a wide margin for the draws.
    for (const Case& c : {Case{4402, 0, 0}, Case{4403, 200, 280}, Case{4503, 200, 280}}) {
        SCOPED_TRACE(c.date);
        SetDate(c.date);
        // Seeded again for each date, so a case gives the same count whatever ran before it.
        SeedRandom(12345);
        int poor = 0;
        for (int i = 0; i < 400; ++i) {
            const float factor = Make(kTiger)->conditionFactors[0];
            if (factor < 1.0f) {
                ++poor;
                EXPECT_GE(factor, 0.75f);
                EXPECT_LT(factor, 0.9f);
            }
        }
        EXPECT_GE(poor, c.lowest);
        EXPECT_LE(poor, c.highest);
    }
}

// The shipped types as the game sets them up, each vehicle from a seed of its own: the Panther,
// made short of alloying metals from 1944, meets a battle from March 1944 with its plates at 75 to
// 90 % of their strength three times in ten; before that, and the Tiger and Panzer IV at any date,
// with their plates whole. The front of the upper hull is measured as a direct hit measures it.
TEST_F(VehicleUnitTest, ShippedPanthersMeetLateBattlesWithWeakerPlateAtTimes)
{
    // Three in ten of 400 is 120, with a standard deviation of about 9, so 80 to 160 leaves more
    // than four deviations on either side.
    struct Case {
        int type;
        int32_t date;
        int lowest;
        int highest;
    };
    // Of 400 vehicles each, with a wide margin for the draws.
    const Case cases[] = {{kPanther, 4402, 0, 0},    {kPanther, 4403, 80, 160}, {kPanther, 4412, 80, 160},
                          {kPanther, 4503, 80, 160}, {kTiger, 4412, 0, 0},      {kPanzerIV, 4503, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 10000 + c.date);
        SetDate(c.date);
        const VehicleTypeRecord& t = gVehicleTypeTable.Row(c.type);
        // The front upper hull as the type's entry and its facing factor (spare track, add-ons) give it.
        const float whole = t.Armour(1) * t.facingFactor[1] * 0.01f / std::cos(t.Slope(1) * 0.0174533f);
        int weaker = 0;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            // A seed per vehicle keeps one vehicle's number of draws from shifting the next one's.
            // The date is mixed in so that the cases do not repeat the same draws: seed 1 in March
            // 1944 gives 7919 + 4403 = 12322.
            SeedRandom(seed * 7919u + static_cast<uint32_t>(c.date));
            auto v = Make(c.type);
            const float plate = v->GetArmourAt(v->x + 500.0f, v->y, v->GetElevation(), 1, 1, 0, false, 75.0f,
                                               0, 1, 8, nullptr);
            // Slope and facing factor stand in both figures and cancel out, leaving the plate's
            // condition: 0.8 means a plate at 80 % of its strength. The limits below are widened
            // by 0.001 for rounding.
            const float share = plate / whole;
            if (share < 0.999f) {
                ++weaker;
                EXPECT_GE(share, 0.749f);
                EXPECT_LE(share, 0.901f);
            } else {
                EXPECT_NEAR(share, 1.0f, 0.001f);
            }
        }
        EXPECT_GE(weaker, c.lowest);
        EXPECT_LE(weaker, c.highest);
    }
}

TEST_F(VehicleUnitTest, ArmourAtTheStruckPoint)
{
    VehicleTypeRecord& t = Type(kTiger);
    auto v = Make(kTiger);
    const float ahead = v->x + 500.0f;
    const float beside = v->y + 500.0f;
    const float h = v->GetElevation();
    struct Case {
        int location;
        int face;
        float px;
        float py;
        bool useSlope;
        float expected;
    };
    const float frontUpper = t.Armour(1);
    // Armour and facing factors are indexed differently: three armour entries to a face, but five
    // factors. The lower hull side is face 1, location 2, so armour entry 1 x 3 + 2 = 5 and factor
    // 1 x 5 + 2 = 7.
    const float sideLower = t.Armour(5) * t.facingFactor[1 * 5 + 2] * 0.01f;
    const float rearTurret = t.Armour(6);
    // Locations 3 and 4 are the roofs of turret and hull, which have thicknesses of their own and
    // are expected without slope or facing factor. The front hull and rear turret figures leave
    // the factor out too, so they hold only while those Tiger entries stay within the 2 %
    // tolerance of 100.
    const Case cases[] = {
        {3, 0, ahead, v->y, false, static_cast<float>(t.roofTurret)},
        {4, 1, ahead, v->y, false, static_cast<float>(t.roofHull)},
        // Square on: the plate as it stands.
        {1, 0, ahead, v->y, true, frontUpper / std::cos(t.Slope(1) * 0.0174533f)},
        {2, 1, v->x, beside, true, sideLower / std::cos(t.Slope(5) * 0.0174533f)},
        {0, 2, v->x - 500.0f, v->y, false, rearTurret / std::cos(t.Slope(6) * 0.0174533f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location * 10 + c.face);
        StruckPlate plate;
        const float armour =
            v->GetArmourAt(c.px, c.py, h, 1, c.location, c.face, c.useSlope, 88.0f, 0, 1, 8, &plate);
        EXPECT_NEAR(armour, c.expected, c.expected * 0.02f + 0.01f);
        EXPECT_GE(plate.hardness, 200);
    }
    StruckPlate plate;
    v->GetArmourAt(ahead, v->y, h, 1, 1, 0, true, 50.0f, 0, 1, 8, &plate);
    // The ratio is the plate's plain thickness over the calibre, before slope: 100 mm struck by a
    // 50 mm round gives 2.
    EXPECT_FLOAT_EQ(plate.thicknessRatio, frontUpper / 50.0f);
    // A calibre of zero must give a ratio of 0, not a division by zero.
    v->GetArmourAt(ahead, v->y, h, 1, 1, 0, true, 0.0f, 0, 1, 8, &plate);
    EXPECT_EQ(plate.thicknessRatio, 0.0f);
}

// The packed facing factors: skirts and running gear raise the side plates, the engine grilles lower
// the rear deck, and the front of the turret is taken as it stands whatever its entry holds.
TEST_F(VehicleUnitTest, FacingFactorsScaleEveryPlateButTheTurretFront)
{
    const VehicleTypeRecord& packed = Type(kPanzerIV);
    // The entries are percentages, so 115 makes a plate count 15 % thicker.
    EXPECT_EQ(packed.facingFactor[1 * 5 + 2], 115);       // side, lower hull behind the road wheels
    EXPECT_EQ(packed.facingFactor[1 * 5 + 0], 110);       // side of the turret behind its skirt
    EXPECT_EQ(packed.facingFactor[2 * 5 + 1], 90);        // rear deck with its grilles
    EXPECT_EQ(Type(kTiger).facingFactor[1 * 5 + 2], 125); // interleaved road wheels

    VehicleTypeRecord& t = Type(kPanzerIV);
    t.facingFactor[0] = 50; // never read
    auto v = Make(kPanzerIV);
    const float h = v->GetElevation();
    // Side and rear plates are also measured from a point ahead; with useSlope false the expected
    // figure depends on the plate's own slope and not on the bearing of the shot.
    for (int face = 0; face < 3; ++face) {
        for (int location = 0; location < 3; ++location) {
            SCOPED_TRACE(face * 10 + location);
            const int entry = face * 3 + location;
            const float factor =
                face == 0 && location == 0 ? 1.0f : t.facingFactor[face * 5 + location] * 0.01f;
            const float expected = t.Armour(entry) / std::cos(t.Slope(entry) * 0.0174533f) * factor;
            EXPECT_NEAR(
                v->GetArmourAt(v->x + 500.0f, v->y, h, 1, location, face, false, 75.0f, 0, 1, 8, nullptr),
                expected, expected * 0.001f + 0.01f);
        }
    }
}

TEST_F(VehicleUnitTest, AnAngledStrikeMeetsMoreArmour)
{
    VehicleTypeRecord& t = Type(kTiger);
    // Each plate is a pair of 16-bit values, thickness then slope. All are made 80 thick and
    // upright, so only the bearing of the shot can change the result.
    for (int i = 0; i < VehicleTypeRecord::kArmourCount; ++i) {
        auto* bytes = reinterpret_cast<int16_t*>(&t.packed148);
        bytes[2 * i] = 80;
        bytes[2 * i + 1] = 0;
    }
    auto v = Make(kTiger);
    const float h = v->GetElevation();
    float previous = 0.0f;
    // The shooter moves round a circle of 500 about the vehicle: at 60 degrees it stands 250 ahead
    // and 433 to the side. Each step must give strictly more armour than the last.
    for (float bearing : {0.0f, 20.0f, 40.0f, 60.0f}) {
        const float a = bearing * 0.0174533f;
        const float armour = v->GetArmourAt(v->x + 500.0f * std::cos(a), v->y + 500.0f * std::sin(a), h, 1, 1,
                                            0, true, 75.0f, 0, 1, 8, nullptr);
        EXPECT_GT(armour, previous) << bearing;
        previous = armour;
    }
}

TEST_F(VehicleUnitTest, SlopeFactor)
{
    struct Case {
        float calibre;
        float obliquity;
        float ratio;
        bool simple;
        int mode;
        float expected;
    };
    // A ratio of 0 means no plate and gives 1 at any angle. The simple form is one over the
    // cosine, 2 at 60 degrees. The long sum is a fifth-degree polynomial in the angle, about 1.39
    // at 30 degrees; the 7.9 round meets it in mode 1 and the 75 round in mode 2.
    const Case cases[] = {
        {75.0f, 60.0f, 0.0f, false, 1, 1.0f}, // no plate
        {75.0f, 60.0f, 1.0f, true, 1, 2.0f},  // the secant alone
        {75.0f, 0.0f, 1.0f, false, 1, 1.0f},  // square on
        {7.9f, 0.0f, 1.0f, false, 1, 1.0f},
        {7.9f, 30.0f, 1.0f, false, 1,
         1.0f + 0.011511f * 30 - 0.0019117f * 900 + 0.00011162f * 27000 - 1.9426e-06f * 810000 +
             1.3356e-08f * 24300000},
        {75.0f, 30.0f, 1.0f, false, 2,
         1.0f + 0.011511f * 30 - 0.0019117f * 900 + 0.00011162f * 27000 - 1.9426e-06f * 810000 +
             1.3356e-08f * 24300000},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VehicleUnit::GetSlopeFactor(c.calibre, c.obliquity, c.ratio, false, c.simple, c.mode, 8),
                    c.expected, 1e-4f)
            << c.calibre << " " << c.obliquity;

    // Never below 1, never runaway, and steeper means thicker for full-calibre rounds.
    for (float calibre : {7.9f, 12.0f, 15.0f, 20.0f, 75.0f, 128.0f})
        for (int type : {1, 6, 8, 12}) {
            float previous = 1.0f;
            // Runs up to and including 90 degrees, where one over the cosine has no bound, so the
            // finite check matters most at the last step.
            for (float o = 0.0f; o <= 90.0f; o += 5.0f) {
                const float m = VehicleUnit::GetSlopeFactor(calibre, o, 1.2f, true, false, 1, type);
                EXPECT_GE(m, 1.0f);
                EXPECT_TRUE(std::isfinite(m));
                // Below calibre 20 the factor may dip as the angle grows; there it need only stay
                // finite and at least 1.
                if (calibre >= 20.0f) {
                    EXPECT_GE(m, previous);
                }
                previous = m;
            }
        }
}

TEST_F(VehicleUnitTest, TheFactoryMakesVehicles)
{
    RegisterVehicleKind();
    std::unique_ptr<Unit> unit(MakeUnitOfKind(Unit::kVehicle));
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(dynamic_cast<VehicleUnit*>(unit.get()), nullptr);
    EXPECT_EQ(unit->kind, Unit::kVehicle);
    // Registration writes to globals that outlive the test, so they are emptied again and later
    // tests start without a vehicle kind.
    RegisterUnitKind(Unit::kVehicle, nullptr);
    RegisterUnitSetUp(Unit::kVehicle, nullptr);
    gPenetrationEffectEstimate = nullptr;
}

TEST_F(VehicleUnitTest, KillValueOfAPenetratingRound)
{
    SetDate(4306);
    constexpr int kTruck = 7;
    constexpr int kGun = 1;
    Type(kTiger).toughness = 10;
    Type(kTruck).toughness = 10;
    Type(kPillbox).toughness = 120;
    // Read from the round table, so the expected values follow the shipped filler.
    const float heFiller = gRoundTable.Row(FindWeaponRound(0, kGun, 0, nullptr)).factor;
    // Toughness enters as a power of two, 2^(-0.4 x toughness): 10 gives 2^-4, a sixteenth.
    const float w10 = std::exp2(-4.0f);
    const float apV = std::exp2(0.63f * 0.1f);
    struct Case {
        int type;
        int shotKind;
        int roundIndex;
        float ratio;
        float depth;
        float expected;
    };
    // With depth 2000 and ratio 2, half is spent on the plate and 1000 counts: 0.0085 x 31.62 x
    // 1.045 / 16 is about 0.0175. At ratio 999 nearly all of 3000 would be left, but 1500 is the
    // most that counts. The fourfold filler of field guns stands inside the exponent, so the value
    // itself does not grow fourfold. The pillbox's toughness of 120 counts as 75, and its round
    // strength is the larger of 0.261 and -0.455.
    const Case cases[] = {
        // Not through the plate: nothing.
        {kTiger, 2, 1, 0.5f, 2500.0f, 0.0f},
        {kTiger, 2, 1, 2.0f, 2000.0f, 0.0085f * std::sqrt(1000.0f) * apV * w10},
        // The depth reached inside is capped.
        {kTiger, 2, 1, 999.0f, 3000.0f, 0.0085f * std::sqrt(1500.0f) * apV * w10},
        // A hollow charge carries a fixed jet, at three quarters.
        {kTiger, 2, 3, 2.0f, 100.0f, 0.0085f * std::sqrt(1000.0f) * apV * w10 * 0.75f},
        // High explosive by its filler; field guns four times over.
        {kTiger, 2, 0, 2.0f, 2000.0f, 0.0085f * std::sqrt(1000.0f) * std::exp2(0.63f * heFiller) * w10},
        {kTiger, 3, 0, 2.0f, 2000.0f,
         0.0085f * std::sqrt(1000.0f) * std::exp2(0.63f * heFiller * 4.0f) * w10},
        {kTruck, 2, 1, 2.0f, 2000.0f, 0.0085f * std::sqrt(1000.0f) * apV * w10 * 0.7f},
        {kPillbox, 2, 1, 2.0f, 2000.0f,
         0.0085f * std::sqrt(1000.0f) * std::max(apV * 0.25f, apV - 1.5f) * std::exp2(-0.4f * 75.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.roundIndex * 10 + c.shotKind);
        // The tiny absolute tolerance serves the case that expects exactly 0, where a relative one
        // would be 0. It still has to stay well below the pillbox's value of about 6.5e-11.
        EXPECT_NEAR(Make(c.type)->GetRoundKillValue(kGun, c.shotKind, c.roundIndex, c.ratio, c.depth),
                    c.expected, c.expected * 1e-4f + 1e-12f);
    }

    // The kill estimate of the targeting line asks the vehicle kind.
    RegisterVehicleKind();
    auto tiger = Make(kTiger);
    // Registering the kind also sets this hook, which gets the unit as a plain pointer and must
    // return the same figure as the direct call.
    EXPECT_FLOAT_EQ(gPenetrationEffectEstimate(tiger.get(), kGun, 2, 1, 2.0f, 2000.0f),
                    tiger->GetRoundKillValue(kGun, 2, 1, 2.0f, 2000.0f));
    RegisterUnitKind(Unit::kVehicle, nullptr);
    RegisterUnitSetUp(Unit::kVehicle, nullptr);
    gPenetrationEffectEstimate = nullptr;
}

} // namespace
