#include <algorithm>
#include <cmath>

#include "../map/MapFixture.h"
#include "VehicleFixture.h"
#include "units/fire/FireFactors.h"
#include "units/weapons/SmallArmRules.h"

namespace {

class VehicleValueTest : public VehicleFixture {
  protected:
    // The value before the last steps (x 0.82 + 15 and the unit's quality and nation factor).
    static float BeforeLastSteps(VehicleUnit& v, float value)
    {
        const float scale = v.ScaleByQualityAndNation(1.0f);
        return (value / scale - 15.0f) / 0.82f;
    }
    // A soft truck with no armour at all.
    VehicleTypeRecord& BareTruck()
    {
        VehicleTypeRecord& row = TestType(kOpelBlitz);
        std::memset(row.packed148, 0, sizeof(row.packed148));
        row.roofTurret = row.roofHull = 0;
        row.flags = 0;
        return row;
    }
};

TEST_F(VehicleValueTest, ALoadIsWorthTen)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.vehicleClass = 5;
    VehicleUnit* load = Make(kTestType);
    EXPECT_EQ(load->GetValue(0, 0), 10.0f);
    EXPECT_EQ(load->GetValue(1, 0), 10.0f);
}

TEST_F(VehicleValueTest, WithoutArmourTheValueLosesThirtyOrFifteenPercent)
{
    BareTruck();
    VehicleUnit* plain = Make(kTestType);
    const float without = BeforeLastSteps(*plain, plain->GetValue(0, 0));
    Row(kTestType).flags = 0x400;
    VehicleUnit* flagged = Make(kTestType);
    const float with = BeforeLastSteps(*flagged, flagged->GetValue(0, 0));
    EXPECT_NEAR(with / without, 0.85f / 0.7f, 1e-4f);
}

TEST_F(VehicleValueTest, APillboxWithoutAWeaponIsWorthAnEighthBeforeTheLastSteps)
{
    VehicleUnit* pillbox = Make(kPillbox);
    const VehicleTypeRecord& row = Row(kPillbox);
    const float before = 5.0f + static_cast<float>(row.passengerCapacity) +
                         static_cast<float>(row.passengerPlaces) * (row.passengerProtected ? 5.0f : 2.0f);
    EXPECT_NEAR(BeforeLastSteps(*pillbox, pillbox->GetValue(0, 0)), before * 0.125f, 1e-4f);
}

// A gun that stays laid while the hull pitches is worth x 1.025, one that does not x 0.975, for a
// crew that can work a weapon from an open hatch. The American medium and light tanks carried a
// gyrostabiliser for the main gun; the Firefly's 17-pounder had none, nor had any German or other
// British tank. Each shipped type against the same type with the other answer.
TEST_F(VehicleValueTest, AStabilisedGunRaisesTheWorthOfTheTypesThatCarriedOne)
{
    struct Case {
        int type;
        int force;
        bool stabilised;
    };
    const Case cases[] = {{20, kUsForce, true},
                          {21, kUsForce, true},
                          {22, kUsForce, true},
                          {24, kUsForce, true},
                          {42, 4, false},
                          {40, 4, false},
                          {kPanzerIV, kGermanForce, false}};
    // A crew-served armed vehicle counts as a squad, x 0.95 after the last steps.
    auto worth = [](VehicleUnit& v) {
        const float squad = !v.stateFlags[2] && v.IsSquad() ? 0.95f : 1.0f;
        return BeforeLastSteps(v, v.GetValue(1, 0) / squad);
    };
    for (const Case& c : cases) {
        VehicleUnit* shipped = Make(c.type, c.force);
        ASSERT_EQ(Row(c.type).flags & 0x10000, 0u) << c.type;
        const float value = worth(*shipped);
        TestType(c.type).gunSteady = c.stabilised ? 0 : 1;
        VehicleUnit* other = Make(kTestType, c.force);
        const float otherValue = worth(*other);
        EXPECT_NEAR(value / otherValue, c.stabilised ? 1.025f / 0.975f : 0.975f / 1.025f, 1e-4f) << c.type;
    }
}

TEST_F(VehicleValueTest, TheCopyRatesTheTypeNotTheVehicleAndLeavesTheGeneratorAlone)
{
    VehicleUnit* tank = Make(kPanzerIV);
    const uint32_t drawsBefore = gRandom.State();
    const float fresh = tank->GetValue(1, 0);
    EXPECT_EQ(gRandom.State(), drawsBefore);
    const float own = tank->GetValue(0, 0);
    tank->casualties = 3;
    EXPECT_FLOAT_EQ(tank->GetValue(1, 0), fresh);
    // Rated on itself, a crew short of men reloads slower and the vehicle is worth less.
    EXPECT_LT(tank->GetValue(0, 0), own);
    EXPECT_EQ(gRandom.State(), drawsBefore);
    EXPECT_GT(fresh, 15.0f);
}

TEST_F(VehicleValueTest, ATankRatesTheSameOnAHillAsOnTheFlat)
{
    float values[2] = {};
    for (int hill = 0; hill < 2; ++hill) {
        CellSource source;
        source.elevation = [hill](int, int) { return hill ? 40.0f : 0.0f; };
        std::unique_ptr<Battlefield> map = BuildMap(32, 32, source);
        ASSERT_TRUE(map);
        battle_->SetBattlefield(map.release());
        VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 200.0f, 200.0f + 30.0f * static_cast<float>(hill));
        values[hill] = tank->GetValue(0, 0);
    }
    EXPECT_FLOAT_EQ(values[1], values[0]);
}

TEST_F(VehicleValueTest, MachineGunsOfAnEmptyPoolAddNothing)
{
    VehicleTypeRecord& row = BareTruck();
    row.mg1SmallArm = 42;
    row.mg1Count = 0;
    row.mgRounds = 40;
    VehicleUnit* v = Make(kTestType);
    const float value = v->GetValue(0, 0);
    EXPECT_TRUE(std::isfinite(value));
    row.mg1SmallArm = kNoSmallArm;
    VehicleUnit* without = Make(kTestType);
    EXPECT_FLOAT_EQ(without->GetValue(0, 0), value);
}

TEST_F(VehicleValueTest, FightingStrengthAndAmmunitionValue)
{
    EXPECT_FLOAT_EQ(Make(kOpelBlitz)->GetFightingStrength(), 5.0f);
    VehicleUnit* tank = Make(kPanzerIV);
    EXPECT_NEAR(tank->GetFightingStrength(), tank->GetValue(0, 0) * 0.05f + 20.0f, 1e-4f);
    int32_t current = 0;
    int32_t full = 0;
    EXPECT_FALSE(tank->AddAmmunitionValue(&current, &full));
    EXPECT_EQ(full, static_cast<int32_t>(std::round(tank->GetValue(0, 0))));
    EXPECT_GT(current, 0);
    EXPECT_LE(current, full);
}

TEST_F(VehicleValueTest, AnUnarmouredCarrierIsWorthItsRoomAndMobility)
{
    // No gun, no machine guns, no armour: the value is the passenger room, less 30 percent (15 with
    // the soft-target bit) for the missing armour, the flag factors, the mobility factors, then
    // x 0.82 + 15 and the unit's quality and nation factor.
    struct Case {
        uint32_t capacity;
        int8_t places;
        uint8_t protectedRiders;
        uint32_t flags;
        uint32_t equipment;
        uint32_t vehicleClass;
        float groundPressure;
        float flagFactor;
        float equipmentFactor;
        float classFactor;
    };
    const Case cases[] = {
        {3, 2, 1, 0, 3, 1, 0.0f, 1.0f, 1.03f, 0.94f},
        {3, 2, 0, 0, 0, 0, 0.0f, 1.0f, 1.0f, 0.88f},
        {0, 1, 0, 0, 2, 2, 0.0f, 1.0f, 1.02f, 1.0f},
        {4, 0, 1, 0, 0, 4, 9.0f, 1.0f, 1.0f, (12.0f - 9.0f) * 0.0125f + 1.0f},
        {4, 0, 1, 0, 0, 4, 0.0f, 1.0f, 1.0f, 1.0f},
        {3, 2, 1, 0x400, 0, 2, 0.0f, 0.85f / 0.7f, 1.0f, 1.0f},
        {3, 2, 1, 0x8, 0, 2, 0.0f, 1.03f, 1.0f, 1.0f},
        {3, 2, 1, 0x8000, 0, 2, 0.0f, 0.985f, 1.0f, 1.0f},
        {3, 2, 1, 0x20, 0, 2, 0.0f, 0.85f, 1.0f, 1.0f},
        {3, 2, 1, 0x80, 0, 2, 0.0f, 0.97f, 1.0f, 1.0f},
        {3, 2, 1, 0x40, 0, 2, 0.0f, 0.94f, 1.0f, 1.0f},
        {3, 2, 1, 0x10, 0, 2, 0.0f, 0.76f, 1.0f, 1.0f},
        {3, 2, 1, 0x10 | 0x40 | 0x8, 0, 2, 0.0f, 0.76f * 0.94f * 1.03f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        VehicleTypeRecord& row = BareTruck();
        row.mainWeapon = kNoWeapon;
        row.mg1SmallArm = row.mg2SmallArm = row.mg3SmallArm = kNoSmallArm;
        row.passengerCapacity = c.capacity;
        row.passengerPlaces = c.places;
        row.passengerProtected = c.protectedRiders;
        row.flags = c.flags;
        row.equipmentClass = c.equipment;
        row.vehicleClass = c.vehicleClass;
        row.groundPressure = c.groundPressure;
        row.roadSpeed = 40;
        row.enginePower = 120;
        row.weight = 4;
        VehicleUnit* truck = Make(kTestType);
        float v = 5.0f + static_cast<float>(c.capacity) +
                  static_cast<float>(c.places) * (c.protectedRiders ? 5.0f : 2.0f);
        v *= 0.7f * c.flagFactor * c.equipmentFactor;
        v *= 40.0f * 0.0025f + 0.96f;
        v *= (120.0f / 4.0f - 11.0f) * 0.008f + 1.0f;
        v *= c.classFactor;
        const float expected = truck->ScaleByQualityAndNation(v * 0.82f + 15.0f);
        EXPECT_NEAR(truck->GetValue(0, 0), expected, expected * 1e-5f)
            << "class " << c.vehicleClass << " flags " << c.flags << " equipment " << c.equipment;
        EXPECT_NEAR(truck->GetValue(1, 0), expected, expected * 1e-5f) << "rated on a copy";
    }
}

TEST_F(VehicleValueTest, MachineGunsShareTheirPoolOfRounds)
{
    // The first mount counts once in its pool whatever its gun count; the second adds its count.
    // Each gun's share n of the pool's rounds gives the mount f x (1 - (1 - 0.005 n)^3), f being
    // count x weight x the gun's firepower at 150 m (weight 0.8 x 0.2 first, 0.2 second).
    constexpr int32_t kGun = 42;
    const int32_t pool = SmallArmClassCode(kGun);
    ASSERT_LT(pool, 2);
    float values[2] = {};
    for (int withGuns = 0; withGuns < 2; ++withGuns) {
        VehicleTypeRecord& row = BareTruck();
        row.mainWeapon = kNoWeapon;
        row.mg1SmallArm = row.mg2SmallArm = row.mg3SmallArm = kNoSmallArm;
        row.ordinaryRounds = 0;
        row.mgRounds = 0;
        if (withGuns) {
            row.mg1SmallArm = row.mg2SmallArm = kGun;
            row.mg1Count = 2;
            row.mg2Count = 1;
            (pool == 0 ? row.ordinaryRounds : row.mgRounds) = 61;
        }
        VehicleUnit* truck = Make(kTestType);
        values[withGuns] = BeforeLastSteps(*truck, truck->GetValue(0, 0));
    }
    // The armour-less factor and the mobility factors scale the sum of room and guns alike.
    const float room = 5.0f + static_cast<float>(Row(kTestType).passengerCapacity) +
                       static_cast<float>(Row(kTestType).passengerPlaces) *
                           (Row(kTestType).passengerProtected ? 5.0f : 2.0f);
    const float firepower = SmallArmFirepowerAtRange(kGun, 150.0f, 4);
    const float n = 61 / 2;
    const float left = 1.0f - 0.005f * n;
    const float guns = (2.0f * 0.8f * 0.2f + 1.0f * 0.2f) * firepower * (1.0f - left * left * left);
    ASSERT_GT(guns, 0.0f);
    EXPECT_NEAR(values[1] / values[0], (room + guns) / room, 1e-4f);
}

TEST_F(VehicleValueTest, ALargerArmouredVehicleIsWorthLessBySizeToTheFifth)
{
    float values[2] = {};
    for (int larger = 0; larger < 2; ++larger) {
        TestType(kPanzerIV).size = larger ? 3.2f : 1.0f;
        VehicleUnit* tank = Make(kTestType);
        // Exempt from the last fighting-vehicle factor, so that the value before the last steps is
        // proportional to the armour term.
        tank->stateFlags[2] = 1;
        // The gun's rating may let a draw decide a plate of its reference target: the same draws.
        gRandom.Seed(1234);
        values[larger] = BeforeLastSteps(*tank, tank->GetValue(1, 0));
    }
    EXPECT_NEAR(values[1] / values[0], 1.0f / std::pow(3.2f, 0.2f), 1e-4f);
}

TEST_F(VehicleValueTest, AFightingVehicleLosesFivePercentUnlessExempt)
{
    // After x 0.82 + 15: x 0.95 for a fighting vehicle (an armoured one with a gun) whose
    // value-exempt flag is clear, and a further x 0.94 for a type with the no-radio bit.
    struct Case {
        uint32_t extraFlags;
        float factor;
    };
    for (const Case& c : {Case{0, 0.95f}, Case{0x10000, 0.95f * 0.94f}}) {
        TestType(kPanzerIV).flags |= c.extraFlags;
        VehicleUnit* tank = Make(kTestType);
        ASSERT_TRUE(tank->IsSquad());
        gRandom.Seed(99);
        const float counted = tank->GetValue(1, 0);
        tank->stateFlags[2] = 1;
        gRandom.Seed(99);
        const float exempt = tank->GetValue(1, 0);
        EXPECT_NEAR(counted / exempt, c.factor, 1e-5f) << c.extraFlags;
    }
    // An unarmoured truck is no fighting vehicle: the flag changes nothing.
    VehicleUnit* truck = Make(kOpelBlitz);
    ASSERT_FALSE(truck->IsSquad());
    const float counted = truck->GetValue(0, 0);
    truck->stateFlags[2] = 1;
    EXPECT_FLOAT_EQ(truck->GetValue(0, 0), counted);
}

TEST_F(VehicleValueTest, FightingStrengthByArmourGunCrewAndFreedomToMove)
{
    // 5 unarmoured, 10 armoured, value x 0.05 + 20 for an armoured vehicle whose gun is in action
    // with rounds left; a pillbox adds 10, any other vehicle that may not move and is not closed up
    // is halved; then x 0.75 for one man lost and x 0.33 for more.
    struct Case {
        const char* what;
        int type;
        bool gunOut;
        bool noRounds;
        bool immobilised;
        uint8_t closed;
        int32_t casualties;
        bool valued;
        float base;
        float factor;
    };
    const Case cases[] = {
        {"tank", kPanzerIV, false, false, false, 0, 0, true, 0.0f, 1.0f},
        {"tank, gun out", kPanzerIV, true, false, false, 0, 0, false, 10.0f, 1.0f},
        {"tank, no rounds", kPanzerIV, false, true, false, 0, 0, false, 10.0f, 1.0f},
        {"tank, stuck", kPanzerIV, false, false, true, 0, 0, true, 0.0f, 0.5f},
        {"tank, stuck, closed up", kPanzerIV, false, false, true, 1, 0, true, 0.0f, 1.0f},
        {"tank, one man lost", kPanzerIV, false, false, false, 0, 1, true, 0.0f, 0.75f},
        {"tank, two men lost", kPanzerIV, false, false, false, 0, 2, true, 0.0f, 0.33f},
        {"tank, gun out, stuck, two lost", kPanzerIV, true, false, true, 0, 2, false, 10.0f, 0.5f * 0.33f},
        {"truck", kOpelBlitz, false, false, false, 0, 0, false, 5.0f, 1.0f},
        {"truck, stuck", kOpelBlitz, false, false, true, 0, 0, false, 5.0f, 0.5f},
        {"truck, one man lost", kOpelBlitz, false, false, false, 0, 1, false, 5.0f, 0.75f},
    };
    for (const Case& c : cases) {
        VehicleUnit* v = Make(c.type);
        v->mainWeaponOut = c.gunOut ? 1 : 0;
        // Out of rounds: none for the gun and none for the machine guns.
        if (c.noRounds) {
            for (uint16_t& count : v->ammunition)
                count = 0;
            for (uint8_t& rounds : v->specialRounds)
                rounds = 0;
        }
        v->immobilised = c.immobilised ? 1 : 0;
        v->haltToggle = c.closed;
        v->casualties = c.casualties;
        ASSERT_EQ(v->CanMoveNow(), !c.immobilised && !c.closed) << c.what;
        gRandom.Seed(5);
        const float base = c.valued ? v->GetValue(0, 0) * 0.05f + 20.0f : c.base;
        gRandom.Seed(5);
        EXPECT_NEAR(v->GetFightingStrength(), base * c.factor, 1e-4f) << c.what;
    }
    // A pillbox never moves and is never halved for it; it adds 10 to its armoured strength.
    VehicleUnit* pillbox = Make(kPillbox);
    ASSERT_TRUE(pillbox->IsArmored(0, 0));
    gRandom.Seed(5);
    const float expected =
        (pillbox->HasWeapon(0) && pillbox->HasAmmunition() ? pillbox->GetValue(0, 0) * 0.05f + 20.0f
                                                           : 10.0f) +
        10.0f;
    gRandom.Seed(5);
    EXPECT_NEAR(pillbox->GetFightingStrength(), expected, 1e-4f);
}

TEST_F(VehicleValueTest, TheAmmunitionValueWeighsTheValueByTheRoundsLeft)
{
    // Current total += round(round(V) x fraction), full total += round(V); the fraction is the six
    // counts over the basic load (at most 75), less 0.25 for an emplaced vehicle that is not a
    // pillbox and is not closed up, never below 0 nor above 1.
    struct Case {
        uint16_t rounds;
        uint8_t emplaced;
        uint8_t closed;
        float lessened;
    };
    for (const Case& c : {Case{30, 0, 0, 0.0f}, Case{30, 1, 0, 0.25f}, Case{30, 1, 1, 0.0f},
                          Case{10, 1, 0, 0.25f}, Case{200, 0, 0, 0.0f}}) {
        VehicleUnit* tank = Make(kPanzerIV);
        for (uint16_t& count : tank->ammunition)
            count = 0;
        tank->ammunition[0] = static_cast<uint16_t>(c.rounds - c.rounds / 3);
        tank->ammunition[1] = static_cast<uint16_t>(c.rounds / 3);
        tank->emplaced = c.emplaced;
        tank->haltToggle = c.closed;
        const int32_t n = std::min(tank->GetBasicLoad(nullptr), 75);
        ASSERT_GE(n, 1);
        gRandom.Seed(3);
        const float value = std::round(tank->GetValue(0, 0));
        const float fraction =
            std::min(std::max(0.0f, static_cast<float>(c.rounds) / static_cast<float>(n) - c.lessened), 1.0f);
        int32_t current = 7;
        int32_t full = 11;
        gRandom.Seed(3);
        EXPECT_FALSE(tank->AddAmmunitionValue(&current, &full));
        EXPECT_EQ(current, static_cast<int32_t>(std::lround(value * fraction + 7.0f)))
            << c.rounds << " emplaced " << int{c.emplaced} << " closed " << int{c.closed};
        EXPECT_EQ(full, 11 + static_cast<int32_t>(value));
    }
    // An inactive vehicle adds nothing.
    VehicleUnit* wreck = Make(kPanzerIV);
    wreck->active = 0;
    int32_t current = 7;
    int32_t full = 11;
    EXPECT_FALSE(wreck->AddAmmunitionValue(&current, &full));
    EXPECT_EQ(current, 7);
    EXPECT_EQ(full, 11);
}

} // namespace
