#include <cmath>

#include "InfantryFixture.h"
#include "map/MapFixture.h"
#include "shell/Game.h"
#include "tests/support/TestRow.h"
#include "units/fire/FireFactors.h"

namespace {

constexpr uint32_t kTestArm = 2;
constexpr int kFiringOrder = 5;

class InfantryFirepowerTest : public InfantryFixture {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        SmallArmRecord& arm = TestRow(gSmallArmTable, kTestArm);
        arm.armClass = 3;
        arm.range = 2000;
        arm.movingCount = 3;
        for (float& f : arm.firepower)
            f = 2.0f;
        gOrderTypeTable.FindMutable(kFiringOrder)->fireMode = 2;
    }
    // Five machine gunners who fire a round a second.
    InfantryUnit* MakeGunners(uint32_t speedClass)
    {
        InfantryTypeRecord& row = MakeTeam(5, kTestArm);
        row.speedClass = speedClass;
        row.fireRate = 60;
        InfantryUnit* unit = Make(kTestType);
        unit->memberSmallArms[0] = kTestArm;
        unit->memberCounts[0] = 5;
        unit->orderType = kFiringOrder;
        return unit;
    }
};

TEST_F(InfantryFirepowerTest, AMovingSquadFiresOnlyWhenItAssaults)
{
    struct Case {
        uint32_t speedClass;
        float speed;
        bool assault;
        bool fires;
    };
    const Case cases[] = {
        {3, 0.05f, false, false}, {3, 0.05f, true, true},   {3, 0.0f, false, true},
        {4, 0.05f, false, true},  {2, 0.05f, false, false},
    };
    for (const Case& c : cases) {
        InfantryUnit* unit = MakeGunners(c.speedClass);
        unit->speed = c.speed;
        int32_t best = -1;
        const float value = unit->GetAttackValue(100.0f, &best, c.assault, false);
        EXPECT_EQ(value > 0.0f, c.fires) << c.speedClass << " " << c.assault;
        EXPECT_EQ(best, c.fires ? 3 : 0);
    }
    InfantryUnit* idle = MakeGunners(3);
    gOrderTypeTable.FindMutable(kFiringOrder)->fireMode = 0;
    EXPECT_FLOAT_EQ(idle->GetAttackValue(100.0f, nullptr, false, false), 0.0f);
}

TEST_F(InfantryFirepowerTest, MachineGunsInDefenceReachFarther)
{
    EXPECT_NEAR(InfantryLongRangeFactor(1500.0f), 1.3946f, 1e-4f);
    EXPECT_FLOAT_EQ(InfantryLongRangeFactor(1500.5f), 1.4f);
    EXPECT_FLOAT_EQ(InfantryLongRangeFactor(300.0f), 1.0f);
    EXPECT_FLOAT_EQ(InfantryLongRangeFactor(50.0f), 1.0f);

    InfantryUnit* unit = MakeGunners(2);
    const float cases[][2] = {{1500.0f, 1.3946f}, {1700.0f, 1.4f}, {300.0f, 1.0f}};
    for (const auto& c : cases) {
        // The unit's side (1, the Allies) attacks: no bonus; then the other side attacks.
        battle_->sideCode = unit->side.IsAxis() ? 0 : 1;
        const float attacking = unit->GetAttackValue(c[0], nullptr, false, false);
        battle_->sideCode = unit->side.IsAxis() ? 1 : 0;
        const float defending = unit->GetAttackValue(c[0], nullptr, false, false);
        ASSERT_GT(attacking, 0.0f);
        EXPECT_NEAR(defending / attacking, c[1], 1e-4f) << c[0];
        EXPECT_FLOAT_EQ(attacking, 5.0f * 2.0f);
    }
}

TEST_F(InfantryFirepowerTest, SomeGroundConcealsCompletely)
{
    for (int terrain : {16, 18, 55, 59, 62})
        EXPECT_FLOAT_EQ(InfantryTerrainConcealment(terrain), 0.0f) << terrain;
    EXPECT_FLOAT_EQ(InfantryTerrainConcealment(0), 0.75f);
    EXPECT_FLOAT_EQ(InfantryTerrainConcealment(47), 0.12f);
    EXPECT_FLOAT_EQ(InfantryTerrainConcealment(63), 1.0f);
    EXPECT_FLOAT_EQ(InfantryTerrainConcealment(-1), 1.0f);
}

TEST_F(InfantryFirepowerTest, AVisibleUnitIsSpottedAtTenMetresAtLeast)
{
    battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
    battle_->visibilityFactor = 0.9999f;
    MakeTeam(6);
    InfantryUnit* unit = Make(kTestType, kUsForce, 100.0f, 100.0f);
    InfantryUnit* viewer = Make(kTestType, kGermanForce, 150.0f, 100.0f);
    const float open = unit->GetSpottingRange(viewer);
    EXPECT_GE(open, 10.0f);
    // Night and the poorest sighting mode still leave 10 m.
    battle_->lightCondition = 3;
    gOrderTypeTable.FindMutable(static_cast<int>(unit->orderType))->sightingMode = 1;
    EXPECT_GE(unit->GetSpottingRange(viewer), 10.0f);
    EXPECT_LT(unit->GetSpottingRange(viewer), open);
    EXPECT_FLOAT_EQ(unit->GetSpottingRange(nullptr), 0.0f);
}

TEST_F(InfantryFirepowerTest, SpottingRangeBySightingModeLightAndHaze)
{
    battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
    MakeTeam(6);
    InfantryUnit* unit = Make(kTestType, kUsForce, 101.0f, 101.0f);
    InfantryUnit* viewer = Make(kTestType, kGermanForce, 151.0f, 101.0f);
    ASSERT_EQ(unit->GetTerrainType(), 0);
    unit->orderType = kTestOrder;
    OrderTypeRecord& order = MakeOrder(0);
    // A clear line to a man on open ground (concealment 0.75) shows 0.75 + 0.005 of him.
    const float shown = 0.755f;
    const float skill = 1.1414f - 0.1f * std::sqrt(static_cast<float>(unit->GetLevelFor(2)));
    struct Case {
        int8_t mode;
        int light;
        float haze;
        float lightFactor;
    };
    const Case cases[] = {
        {1, 1, 1.0f, 1.0f},        {2, 1, 1.0f, 1.0f},        {3, 1, 1.0f, 1.0f},
        {4, 1, 1.0f, 1.0f},        {0, 1, 1.0f, 1.0f},        {2, 3, 1.0f, 1.0f / 3.0f},
        {2, 0, 1.0f, 2.0f / 3.0f}, {2, 2, 1.0f, 2.0f / 3.0f}, {3, 1, 0.999f, 1.0f},
    };
    for (const Case& c : cases) {
        order.sightingMode = c.mode;
        battle_->lightCondition = c.light;
        battle_->visibilityFactor = c.haze;
        // The haze over the 50 m between them: the root of haze ^ (0.5 x 50).
        const float x = shown * std::sqrt(std::pow(c.haze, 25.0f));
        float range = 0.0f;
        switch (c.mode) {
        case 1:
            range = 276.8f * x * x + 168.8f * x - 2.696f;
            break;
        case 3:
            range = 536.9f * x * x + 223.5f * x + 4.643f;
            break;
        case 4:
            range = -19.36f * x * x + 810.7f * x + 85.58f;
            break;
        default:
            range = 375.2f * x * x + 252.0f * x + 1.61f;
            break;
        }
        EXPECT_NEAR(unit->GetSpottingRange(viewer), range * c.lightFactor * skill, 0.05f)
            << +c.mode << " " << c.light << " " << c.haze;
    }
}

TEST_F(InfantryFirepowerTest, ConcealingGroundLeavesOnlyAGlimpse)
{
    battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
    Battlefield& map = *battle_->GetBattlefield();
    MakeTeam(6);
    InfantryUnit* unit = Make(kTestType, kUsForce, 101.0f, 101.0f);
    const float open = unit->TraceSightTo(150.0f, 101.0f, 0.0f, false, false, false, 0, false, nullptr);
    EXPECT_GT(open, 0.3f);
    uint16_t& cell = map.FineCell(50, 50);
    cell = static_cast<uint16_t>((16 << 10) | (cell & Battlefield::kHeightIndexMask));
    ASSERT_EQ(unit->GetTerrainType(), 16);
    EXPECT_FLOAT_EQ(unit->TraceSightTo(150.0f, 101.0f, 0.0f, false, false, false, 0, false, nullptr), 0.005f);
}

TEST_F(InfantryFirepowerTest, TurnRateByWhatTheUnitCarries)
{
    InfantryTypeRecord& row = MakeTeam(4);
    row.speedClass = 3;
    InfantryUnit* squad = Make(kTestType);
    EXPECT_FLOAT_EQ(squad->GetTurnRate(), 30.0f * 0.025f);
    squad->waypointCount = 2;
    EXPECT_FLOAT_EQ(squad->GetTurnRate(), 120.0f * 0.025f);

    MakeWeapon(2).barrels = 0;
    row.weapon = kTestWeapon;
    row.sizeClass = 5;
    row.speedClass = 1;
    InfantryUnit* gun = Make(kTestType);
    EXPECT_FLOAT_EQ(gun->GetTurnRate(), 4.0f * 0.025f);
    gun->casualties = 2;
    EXPECT_FLOAT_EQ(gun->GetTurnRate(), 2.0f * 0.025f);
}

TEST_F(InfantryFirepowerTest, AnAntitankCrewsGunCountsOnlyWhenAskedFor)
{
    struct Case {
        uint32_t weaponKind;
        uint32_t typeFlags;
        bool firing;         // HasFiringWeapon(false, false)
        bool firingAnyFlag;  // HasFiringWeapon(false, true)
        bool firingOrMortar; // HasFiringWeapon(true, false)
        bool direct;         // HasDirectFireWeapon(false)
    };
    const Case cases[] = {
        {2, 0, true, true, true, true},
        {3, 0, true, true, true, true},
        // Value 16 of the type's flags: the gun counts only when the flag is to be ignored.
        {2, 16, false, true, false, false},
        {3, 16, false, true, false, false},
        // Another bit of the flags leaves the gun counting.
        {2, 0x10000, true, true, true, true},
        {4, 0, false, false, true, true},
        {4, 16, false, false, true, false},
        {1, 0, false, false, false, false},
        {9, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        InfantryTypeRecord& row = MakeTeam(4);
        MakeWeapon(c.weaponKind);
        row.weapon = kTestWeapon;
        row.flags = c.typeFlags;
        InfantryUnit* unit = Make(kTestType);
        EXPECT_EQ(unit->HasFiringWeapon(false, false), c.firing) << c.weaponKind << " " << c.typeFlags;
        EXPECT_EQ(unit->HasFiringWeapon(false, true), c.firingAnyFlag) << c.weaponKind << " " << c.typeFlags;
        EXPECT_EQ(unit->HasFiringWeapon(true, false), c.firingOrMortar) << c.weaponKind << " " << c.typeFlags;
        EXPECT_EQ(unit->HasDirectFireWeapon(false), c.direct) << c.weaponKind << " " << c.typeFlags;
        EXPECT_TRUE(unit->HasDirectFireWeapon(true)) << c.weaponKind << " " << c.typeFlags;
    }
}

TEST_F(InfantryFirepowerTest, AStandingUnitTurnsByItsTypesSpeedClass)
{
    // Without a gun, a steady unit that stands turns 15 degrees a second at speed class 2 or
    // less, 30 at class 3 and 40 above, even when it cannot move from where it stands.
    const float cases[][2] = {{1, 15.0f}, {2, 15.0f}, {3, 30.0f}, {4, 40.0f}};
    for (const auto& c : cases) {
        InfantryTypeRecord& row = MakeTeam(4);
        row.speedClass = static_cast<uint32_t>(c[0]);
        InfantryUnit* unit = Make(kTestType);
        EXPECT_FLOAT_EQ(unit->GetTurnRate(), c[1] * 0.025f) << c[0];
        unit->immobilised = 1;
        ASSERT_FALSE(unit->CanMoveNow());
        EXPECT_FLOAT_EQ(unit->GetTurnRate(), c[1] * 0.025f) << c[0];
    }
}

TEST_F(InfantryFirepowerTest, FireIsBentByTheTargetsBearing)
{
    battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
    Battlefield& map = *battle_->GetBattlefield();
    // A team without a heavy weapon that stands still and steady may use its optics.
    MakeTeam(4);
    OrderTypeRecord& order = MakeOrder(0);
    order.fireFactorA = 0.5f;
    order.fireFactorB = 0.8f;
    InfantryUnit* unit = Make(kTestType, kUsForce, 101.0f, 101.0f);
    unit->orderType = kTestOrder;
    unit->facing = 0.0f;
    ASSERT_TRUE(unit->CanUseOptics());
    const auto setGround = [&](int terrain) {
        uint16_t& cell = map.FineCell(50, 50);
        cell = static_cast<uint16_t>((terrain << 10) | (cell & Battlefield::kHeightIndexMask));
        ASSERT_EQ(unit->GetTerrainType(), terrain);
    };
    const auto fireAt = [&](float bearing, uint32_t targetOrder) {
        const float a = bearing * 0.0174533f;
        InfantryUnit* target =
            Make(kTestType, kGermanForce, 101.0f + 60.0f * std::cos(a), 101.0f + 60.0f * std::sin(a));
        target->orderType = targetOrder;
        float fire = 1.0f;
        float second = 1.0f;
        unit->ApplyFireModifiers(target, &fire, &second);
        // The order's first factor bends the second value, its other factor the fire.
        EXPECT_FLOAT_EQ(second, 0.5f) << bearing;
        return fire;
    };
    // Ground of a class other than open: the optics help against men within 20 degrees.
    setGround(2);
    // Between 20 and 60 degrees the bearing leaves the fire as it is.
    const float plain = fireAt(30.0f, 1);
    ASSERT_GT(plain, 0.0f);
    struct Case {
        float bearing;
        uint8_t narrow; // the order type's +52 byte
        uint32_t targetOrder;
        float factor;
    };
    const Case cases[] = {
        {50.0f, 0, 1, 1.0f},   {60.5f, 0, 1, 0.5f},    {100.0f, 0, 1, 0.5f}, {124.5f, 0, 1, 0.5f},
        {125.5f, 0, 1, 0.25f}, {180.0f, 0, 1, 0.25f},  {70.0f, 1, 1, 0.25f}, {130.0f, 1, 1, 0.0f},
        {50.0f, 1, 1, 1.0f},   {10.0f, 0, 1, 4.0f},    {19.5f, 0, 1, 4.0f},  {-10.0f, 0, 1, 4.0f},
        {10.0f, 0, 0, 2.0f},   {-150.0f, 0, 1, 0.25f},
    };
    for (const Case& c : cases) {
        order.moraleCallFlag = c.narrow;
        EXPECT_NEAR(fireAt(c.bearing, c.targetOrder), plain * c.factor, 1e-5f)
            << c.bearing << " " << +c.narrow;
    }
    order.moraleCallFlag = 0;
    // On open ground men in front are seen no better.
    setGround(0);
    EXPECT_NEAR(fireAt(10.0f, 1), fireAt(30.0f, 1), 1e-5f);
    setGround(2);
    // A unit that belongs to a vehicle sees through it at 0.3 of that.
    InfantryUnit* vehicle = Make(kTestType, kUsForce, 300.0f, 300.0f);
    unit->parentVehicle = vehicle;
    EXPECT_NEAR(fireAt(30.0f, 1), plain * 0.3f, 1e-5f);
}

TEST_F(InfantryFirepowerTest, SimplifiedFireCountsEveryManAsARifleman)
{
    InfantryUnit* unit = MakeGunners(2);
    // An order that fires on the move and at the halt alike.
    gOrderTypeTable.FindMutable(kFiringOrder)->fireMode = 3;
    const float rifle = SmallArmFirepowerAtRange(1, 200.0f, 3);
    ASSERT_GT(rifle, 0.0f);
    gSimplifiedFire = true;
    const float aimed = unit->GetAttackValue(200.0f, nullptr, false, false);
    const float assault = unit->GetAttackValue(200.0f, nullptr, true, false);
    gSimplifiedFire = false;
    EXPECT_FLOAT_EQ(aimed, rifle * 5.0f * 0.183333f);
    EXPECT_FLOAT_EQ(assault, SmallArmFirepowerAtRange(1, 200.0f, 4) * 5.0f);
    // Normally the machine guns count at their own firepower and rate, whatever the fog of war:
    // that option is about what a player sees, not how men shoot.
    Game* const saved = gGame;
    Game game;
    gGame = &game;
    gGameContext = &game;
    for (int level = 0; level <= 3; ++level) {
        game.SetFogOfWar(level);
        EXPECT_FLOAT_EQ(unit->GetAttackValue(200.0f, nullptr, false, false), 5.0f * 2.0f) << level;
    }
    gGame = saved;
    gGameContext = saved;
    EXPECT_FLOAT_EQ(unit->GetAttackValue(200.0f, nullptr, false, false), 5.0f * 2.0f);
}

} // namespace
