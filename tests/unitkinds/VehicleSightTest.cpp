#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "battle/BattleEvent.h"
#include "battle/BattleQueries.h"
#include "framework/PointerList.h"
#include "map/MapFixture.h"
#include "map/SightCache.h"
#include "shell/Game.h"
#include "tests/support/RollingGround.h"
#include "tests/unitkinds/VehicleFixture.h"

// Hull down and spotting, machine guns, and the vehicle's state and fire modifiers.
class VehicleSightTest : public VehicleFixture {};

namespace {

// A vehicle takes its type with its mounts' timers rolled within the first second; the mount
// tests below begin with the timers run out, each mount free to look for a target at once.
void TimersRunOut(VehicleUnit* vehicle)
{
    std::fill(std::begin(vehicle->dutyTimers), std::end(vehicle->dutyTimers), 0.0f);
}

} // namespace

TEST_F(VehicleSightTest, APillboxIsNeverHullDown)
{
    VehicleUnit* pillbox = Make(kPillbox);
    VehicleUnit* tank = Make(kPanzerIV);
    pillbox->hiddenHull = 1;
    EXPECT_FALSE(pillbox->IsHullDownTo(tank));
    tank->hiddenHull = 1;
    EXPECT_TRUE(tank->IsHullDownTo(pillbox));
}

TEST_F(VehicleSightTest, HowConspicuousTheVehicleIsByWhatItDoes)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->buttonedUp = 0;
    tank->waypointCount = 0;
    tank->speed = 0.0f;
    tank->turnSpeed = 0.0f;
    tank->aimTime = 0.0f;
    EXPECT_FLOAT_EQ(tank->VisibilityBase(false), 60.0f);
    tank->turnSpeed = 1.0f;
    EXPECT_FLOAT_EQ(tank->VisibilityBase(false), 120.0f);
    tank->turnSpeed = 0.0f;
    tank->aimTime = 2.0f;
    EXPECT_FLOAT_EQ(tank->VisibilityBase(false), 90.0f);
    EXPECT_FLOAT_EQ(tank->VisibilityBase(true), 60.0f);
}

TEST_F(VehicleSightTest, SpottingRangeByMotionCoverAndKind)
{
    battle_->lightCondition = 1;
    VehicleUnit* tank = Make(kPanzerIV);
    VehicleUnit* viewer = Make(kSherman, kUsForce);
    struct Case {
        float speed;
        bool hullDown;
        int light;
        float range;
    };
    const Case cases[] = {
        {1.0f, false, 1, 4250.0f}, {0.0f, false, 1, 2500.0f}, {0.0f, true, 1, 1500.0f},
        {1.0f, true, 1, 2550.0f},  {0.0f, false, 3, 1500.0f}, {0.0f, false, 2, 1875.0f},
    };
    for (const Case& c : cases) {
        tank->speed = c.speed;
        tank->hiddenHull = c.hullDown ? 1 : 0;
        battle_->lightCondition = c.light;
        EXPECT_NEAR(tank->GetSpottingRange(viewer), c.range, 0.5f)
            << c.speed << " " << c.hullDown << " " << c.light;
    }
    battle_->lightCondition = 1;
    VehicleUnit* pillbox = Make(kPillbox);
    pillbox->speed = 0.0f;
    EXPECT_NEAR(pillbox->GetSpottingRange(viewer), 2500.0f * 0.65f, 0.5f);
    EXPECT_FLOAT_EQ(tank->GetSpottingRange(nullptr), 0.0f);
}

TEST_F(VehicleSightTest, AHullDownVehicleNeverFiresItsHullMount)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    ASSERT_NE(row.mg1SmallArm, static_cast<uint32_t>(kNoSmallArm));
    row.mg1Count = 1;
    VehicleUnit* tank = Make(kTestType);
    tank->specialRounds[0] = tank->specialRounds[1] = tank->specialRounds[2] = 200;
    EXPECT_GT(tank->UsableGunsMount0(), 0);
    tank->hiddenHull = 1;
    EXPECT_EQ(tank->UsableGunsMount0(), 0);
    // An enemy straight ahead is not taken on by the hull mount while the hull is hidden.
    MakeTeam(4, 1, tank->x + 60.0f, tank->y);
    static_cast<Unit*>(battle_->UnitList().GetAt(battle_->UnitList().Count() - 1))->side =
        SideByte(tank->side.IsAxis() ? 0 : 1);
    Unit* found = nullptr;
    EXPECT_FALSE(tank->FindSmallArmsTarget(tank->facing, 22.5f, 500.0f, false, &found, true, false));
    EXPECT_TRUE(tank->FindSmallArmsTarget(tank->facing, 22.5f, 500.0f, false, &found, false, false));
}

TEST_F(VehicleSightTest, AFlameGunHoldsWhileOwnMenStandNearTheTarget)
{
    constexpr uint32_t kFlameSmallArm = 55;
    ASSERT_EQ(gSmallArmTable.Row(kFlameSmallArm).armClass, 4u);
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.mg1Count = 1;
    struct Case {
        bool friendly;
        float offset;
        bool found;
    };
    // Friends of the vehicle within 20 m of an enemy keep the flame off it; the enemy's own
    // men there, or friends 30 m off, do not.
    const Case cases[] = {{true, 10.0f, false}, {true, 30.0f, true}, {false, 10.0f, true}};
    std::vector<Unit*> earlier;
    for (const Case& c : cases) {
        for (Unit* unit : earlier)
            unit->active = 0;
        VehicleUnit* tank = Make(kTestType);
        tank->selectedSmallArm = kFlameSmallArm;
        tank->specialRounds[0] = tank->specialRounds[1] = tank->specialRounds[2] = 200;
        InfantryUnit* enemy = MakeTeam(4, 1, tank->x + 60.0f, tank->y);
        enemy->side = SideByte(tank->side.IsAxis() ? 0 : 1);
        InfantryUnit* other = MakeTeam(4, 1, tank->x + 60.0f, tank->y + c.offset);
        other->side = c.friendly ? tank->side : enemy->side;
        earlier.insert(earlier.end(), {tank, enemy, other});
        Unit* found = nullptr;
        const bool any = tank->FindSmallArmsTarget(tank->facing, 45.0f, 500.0f, false, &found, false, false);
        EXPECT_EQ(any && found == enemy, c.found) << c.friendly << " " << c.offset;
    }
}

TEST_F(VehicleSightTest, TheMountsTakeTheCandidateTheTargetScoringRatesBest)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.mg1Count = 1;
    // Offered in either order, the search keeps the better of a small team close by and a large
    // one further off, as the shared target scoring rates them.
    for (bool smallFirst : {true, false}) {
        SCOPED_TRACE(smallFirst ? "small team first" : "large team first");
        VehicleUnit* tank = Make(kTestType, kGermanForce, 100.0f, 500.0f + (smallFirst ? 0.0f : 300.0f));
        tank->specialRounds[0] = tank->specialRounds[1] = tank->specialRounds[2] = 200;
        InfantryUnit* teams[2] = {};
        for (int k = 0; k < 2; ++k) {
            const bool small = (k == 0) == smallFirst;
            teams[k] = MakeTeam(small ? 2 : 8, 1, tank->x + (small ? 60.0f : 150.0f), tank->y);
            teams[k]->side = SideByte(tank->side.IsAxis() ? 0 : 1);
        }
        float scores[2] = {};
        for (int k = 0; k < 2; ++k) {
            gBestTargetScore = -1.0f;
            gBestTargetUnit = nullptr;
            tank->ScoreAgainst(teams[k], true);
            scores[k] = gBestTargetScore;
        }
        ASSERT_NE(scores[0], scores[1]);
        Unit* found = nullptr;
        ASSERT_TRUE(tank->FindSmallArmsTarget(tank->facing, 22.5f, 500.0f, false, &found, true, false));
        EXPECT_EQ(found, scores[0] > scores[1] ? teams[0] : teams[1]);
        for (InfantryUnit* team : teams)
            team->active = 0;
    }
}

TEST_F(VehicleSightTest, AMountWithNothingToFireAtLooksAgainAfterASecond)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.mg1Count = 1;
    VehicleUnit* tank = Make(kTestType);
    tank->specialRounds[0] = tank->specialRounds[1] = tank->specialRounds[2] = 200;
    ASSERT_GT(tank->UsableGunsMount0(), 0);
    TimersRunOut(tank);
    tank->FireSmallArms();
    EXPECT_FLOAT_EQ(tank->dutyTimers[0], 1.0f);
    EXPECT_EQ(tank->selectedSmallArm, static_cast<uint32_t>(kNoSmallArm));
}

TEST_F(VehicleSightTest, TwoGunsOnAMountFireTwentyStepsApart)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.mg1Count = 2;
    row.mg2SmallArm = row.mg3SmallArm = kNoSmallArm;
    VehicleUnit* tank = Make(kTestType);
    tank->specialRounds[0] = tank->specialRounds[1] = tank->specialRounds[2] = 200;
    InfantryUnit* enemy = MakeTeam(4, 1, tank->x + 80.0f, tank->y);
    enemy->side = SideByte(tank->side.IsAxis() ? 0 : 1);
    battle_->stepClock = 100;
    const int before = battle_->EventList().Count();
    TimersRunOut(tank);
    tank->FireSmallArms();
    std::vector<int> steps;
    for (int i = before; i < battle_->EventList().Count(); ++i) {
        auto* event = static_cast<BattleEvent*>(battle_->EventList().GetAt(i));
        if (event->kind == BattleEvent::EventSound && event->x == tank->x && event->y == tank->y)
            steps.push_back(event->dueStep);
    }
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(std::abs(steps[0] - steps[1]), 20);
    EXPECT_GT(tank->dutyTimers[0], 1.0f);
}

// The third mount's turret-rear gun covers 22.5 degrees either side of the line straight back
// from the turret, wherever the turret is turned.
TEST_F(VehicleSightTest, TheTurretRearGunLooksBackFromTheTurret)
{
    constexpr uint32_t kTurretRearGun = 48;
    struct Case {
        float turretAngle;
        float enemyBearing; // from the hull's facing
        bool fires;
    };
    const Case cases[] = {
        {0.0f, 0.0f, false},   {0.0f, 180.0f, true},   {0.0f, 160.0f, true},  {0.0f, 90.0f, false},
        {90.0f, 270.0f, true}, {90.0f, 180.0f, false}, {-90.0f, 90.0f, true}, {-90.0f, 270.0f, false},
        {45.0f, 225.0f, true}, {45.0f, 180.0f, false},
    };
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.mg1SmallArm = row.mg2SmallArm = kNoSmallArm;
    row.mg3SmallArm = kTurretRearGun;
    row.mg3Count = 1;
    // Without a main gun the machine guns are all the vehicle weighs its targets by.
    row.mainWeapon = kNoWeapon;
    int32_t k = 0;
    for (const Case& c : cases) {
        VehicleUnit* tank = Make(kTestType, kGermanForce, 300.0f, 200.0f + 300.0f * static_cast<float>(k++));
        tank->buttonedUp = 0;
        tank->turretAngle = c.turretAngle;
        tank->specialRounds[0] = tank->specialRounds[1] = tank->specialRounds[2] = 200;
        ASSERT_EQ(tank->UsableGunsMount2(true), 1);
        const float a = (tank->facing + c.enemyBearing) * 0.0174533f;
        InfantryUnit* enemy = MakeTeam(4, 1, tank->x + 80.0f * std::cos(a), tank->y + 80.0f * std::sin(a));
        enemy->side = SideByte(tank->side.IsAxis() ? 0 : 1);
        TimersRunOut(tank);
        tank->FireSmallArms();
        // A mount that fired waits out its reload (8 s x 0.8 to 1.2 x 0.66 at 80 m); one that
        // found nothing looks again after a second.
        EXPECT_EQ(tank->dutyTimers[2] > 1.0f, c.fires) << c.turretAngle << " " << c.enemyBearing;
        enemy->active = 0;
        tank->active = 0;
    }
}

// The open mount's search weighs its candidates as the machine gun that will fire at them, not as
// the main gun: its arc reaches all round, for a tank with a free coaxial gun as for an assault gun
// whose only machine gun is the open mount and whose gun could not bear on men beside or behind it.
TEST_F(VehicleSightTest, AnOpenMountReachesAllRoundWhateverTheMainGunCouldEngage)
{
    struct Case {
        int type;
        float enemyBearing; // from the hull's facing
        bool fires;
    };
    const Case cases[] = {
        {kSherman, 0.0f, true},  {kSherman, 90.0f, true},  {kSherman, 180.0f, true},
        {kStugIIIG, 0.0f, true}, {kStugIIIG, 90.0f, true}, {kStugIIIG, 180.0f, true},
    };
    int32_t k = 0;
    for (const Case& c : cases) {
        VehicleUnit* tank = Make(c.type, kGermanForce, 300.0f, 200.0f + 300.0f * static_cast<float>(k++));
        tank->buttonedUp = 0;
        tank->specialRounds[0] = tank->specialRounds[1] = tank->specialRounds[2] = 200;
        ASSERT_EQ(tank->UsableGunsMount2(true), 1);
        const float a = (tank->facing + c.enemyBearing) * 0.0174533f;
        InfantryUnit* enemy = MakeTeam(6, 1, tank->x + 80.0f * std::cos(a), tank->y + 80.0f * std::sin(a));
        enemy->side = SideByte(tank->side.IsAxis() ? 0 : 1);
        TimersRunOut(tank);
        tank->FireSmallArms();
        EXPECT_EQ(tank->dutyTimers[2] > 1.0f, c.fires) << c.type << " " << c.enemyBearing;
        enemy->active = 0;
        tank->active = 0;
    }
}

// After firing, a mount waits its base time by mount and weapon, times 0.8 to 1.2, times the
// closeness factor (d x 0.00481 + 0.2778, kept to 0.35..1) for a target nearer than 150 m: the
// hull mount 11 s (7 s for a flame gun), the coaxial 10 s, the open mount 8 s (16 s from inside
// a closed vehicle).
TEST_F(VehicleSightTest, EachMountReloadsInItsOwnTime)
{
    constexpr uint32_t kMachineGun = 19;
    constexpr uint32_t kFlameGun = 55;
    struct Case {
        const char* what;
        int mount;
        uint32_t arm;
        bool buttoned;
        float distance;
        float base;
    };
    const Case cases[] = {
        {"hull machine gun", 0, kMachineGun, false, 200.0f, 11.0f},
        {"hull machine gun close by", 0, kMachineGun, false, 25.0f, 11.0f},
        {"hull flame gun close by", 0, kFlameGun, false, 25.0f, 7.0f},
        {"coaxial machine gun", 1, kMachineGun, false, 200.0f, 10.0f},
        {"open mount", 2, kMachineGun, false, 200.0f, 8.0f},
        {"open mount from inside", 2, kMachineGun, true, 200.0f, 16.0f},
    };
    int32_t k = 0;
    for (const Case& c : cases) {
        VehicleTypeRecord& row = TestType(kPanzerIV);
        row.mainWeapon = kNoWeapon;
        uint32_t* arms[3] = {&row.mg1SmallArm, &row.mg2SmallArm, &row.mg3SmallArm};
        for (int m = 0; m < 3; ++m)
            *arms[m] = m == c.mount ? c.arm : kNoSmallArm;
        row.mg1Count = row.mg2Count = row.mg3Count = 1;
        row.thirdMountFlag = c.buttoned ? 1 : 0;
        VehicleUnit* tank = Make(kTestType, kGermanForce, 300.0f, 200.0f + 400.0f * static_cast<float>(k++));
        tank->buttonedUp = c.buttoned ? 1 : 0;
        tank->specialRounds[0] = tank->specialRounds[1] = tank->specialRounds[2] = 200;
        InfantryUnit* enemy = MakeTeam(4, 1, tank->x + c.distance, tank->y);
        enemy->side = SideByte(tank->side.IsAxis() ? 0 : 1);
        // The coaxial gun fires only at the vehicle's own target.
        tank->target = c.mount == 1 ? enemy : nullptr;
        TimersRunOut(tank);
        tank->FireSmallArms();
        const float close =
            c.distance < 150.0f ? std::clamp(c.distance * 0.00481f + 0.2778f, 0.35f, 1.0f) : 1.0f;
        EXPECT_GE(tank->dutyTimers[c.mount], c.base * 0.8f * close - 1e-4f) << c.what;
        EXPECT_LE(tank->dutyTimers[c.mount], c.base * 1.2f * close + 1e-4f) << c.what;
        enemy->active = 0;
        tank->active = 0;
    }
}

// A crew with its hatches open sees whatever its side's sight lines reach; buttoned up it sees only
// what it makes out clearly (a visibility level of 2 or more), unless it is a pillbox, the battle
// lets closed crews see freely, or the game plays without fog of war.
TEST_F(VehicleSightTest, AClosedCrewSeesOnlyWhatStandsOutClearly)
{
    struct GameInPlay {
        Game* const savedGame = gGame;
        GameContext* const savedContext = gGameContext;
        Game game;
        GameInPlay() { gGame = &game, gGameContext = &game; }
        ~GameInPlay() { gGame = savedGame, gGameContext = savedContext; }
    } inPlay;
    Game& game = inPlay.game;
    // In poor visibility a still vehicle with its hull hidden is made out only close by.
    battle_->visibilityRange = 500.0f;
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 100.0f, 100.0f);
    VehicleUnit* pillbox = Make(kPillbox, kGermanForce, 100.0f, 120.0f);
    VehicleUnit* near = Make(kSherman, kUsForce, 300.0f, 100.0f);
    VehicleUnit* far = Make(kSherman, kUsForce, 1100.0f, 100.0f);
    for (VehicleUnit* enemy : {near, far}) {
        enemy->speed = 0.0f;
        enemy->waypointCount = 0;
        enemy->hiddenHull = 1;
    }
    ASSERT_GE(near->ComputeSpottedLevel(false, tank), 2);
    ASSERT_LT(far->ComputeSpottedLevel(false, tank), 2);
    ASSERT_TRUE(tank->CanSeeUnit(far, nullptr));
    struct Case {
        const char* what;
        VehicleUnit* viewer;
        uint8_t buttoned;
        uint8_t viewOption;
        int32_t fog;
        bool seesFar;
    };
    const Case cases[] = {
        {"buttoned up", tank, 1, 1, 1, false},        {"hatches open", tank, 0, 1, 1, true},
        {"free view", tank, 1, 0, 1, true},           {"no fog of war", tank, 1, 1, 0, true},
        {"buttoned, more fog", tank, 1, 1, 3, false}, {"pillbox", pillbox, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        c.viewer->buttonedUp = c.buttoned;
        battle_->buttonedViewOption = c.viewOption;
        game.SetFogOfWar(c.fog);
        EXPECT_TRUE(c.viewer->CanSee(near)) << c.what;
        EXPECT_EQ(c.viewer->CanSee(far), c.seesFar) << c.what;
    }
}

TEST_F(VehicleSightTest, CloseTargetsAreFiredAtFaster)
{
    EXPECT_NEAR(VehicleUnit::SmallArmsReloadFactor(50.0f), 0.5183f, 1e-4f);
    EXPECT_FLOAT_EQ(VehicleUnit::SmallArmsReloadFactor(10.0f), 0.35f);
    EXPECT_FLOAT_EQ(VehicleUnit::SmallArmsReloadFactor(200.0f), 1.0f);
}

TEST_F(VehicleSightTest, AClosedCrewCannotEngageInfantryCloseByOffItsFront)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->buttonedUp = 1;
    struct Case {
        float bearing;
        float distance;
        bool targetsTank;
        bool blind;
    };
    const Case cases[] = {
        {45.0f, 10.0f, false, true}, {90.0f, 14.0f, false, true},  {10.0f, 10.0f, false, false},
        {45.0f, 10.0f, true, false}, {45.0f, 20.0f, false, false},
    };
    for (const Case& c : cases) {
        const float a = (tank->facing + c.bearing) * 0.0174533f;
        InfantryUnit* team =
            MakeTeam(4, 1, tank->x + c.distance * std::cos(a), tank->y + c.distance * std::sin(a));
        team->side = SideByte(tank->side.IsAxis() ? 0 : 1);
        team->target = c.targetsTank ? tank : nullptr;
        float sight = 100.0f;
        float hearing = 100.0f;
        tank->ApplyFireModifiers(team, &sight, &hearing);
        EXPECT_EQ(sight == 0.0f && hearing == 0.0f, c.blind) << c.bearing << " " << c.distance;
    }
}

// A pillbox sees out through the embrasures of its front and flanking faces; behind it, where
// the entrance lies, it sees nothing and hears a fifth as well. Within its arc it watches as an
// open crew does (an infantry team in the open x 3.0 when it moves, hearing x 0.9).
TEST_F(VehicleSightTest, AShippedPillboxSeesAcrossItsFrontAndIsBlindBehind)
{
    VehicleUnit* pillbox = Make(kPillbox, kGermanForce, 300.0f, 300.0f);
    struct Case {
        float bearing;
        bool seen;
    };
    for (const Case& c :
         {Case{0.0f, true}, Case{45.0f, true}, Case{85.0f, true}, Case{95.0f, false}, Case{150.0f, false}}) {
        const float a = (pillbox->facing + pillbox->turretAngle + c.bearing) * 0.0174533f;
        InfantryUnit* team =
            MakeTeam(4, 1, pillbox->x + 100.0f * std::cos(a), pillbox->y + 100.0f * std::sin(a));
        team->side = SideByte(pillbox->side.IsAxis() ? 0 : 1);
        ASSERT_NEAR(pillbox->RelativeBearingToUnit(team, true, true), c.bearing, 1e-3f);
        float baseSight = 100.0f, baseHearing = 100.0f;
        pillbox->Unit::ApplyFireModifiers(team, &baseSight, &baseHearing);
        float sight = 100.0f, hearing = 100.0f;
        pillbox->ApplyFireModifiers(team, &sight, &hearing);
        EXPECT_EQ(sight > 0.0f, c.seen) << c.bearing;
        EXPECT_NEAR(hearing / baseHearing, c.seen ? 0.9f : 0.2f, 1e-6f) << c.bearing;
    }
}

// A closed crew (no pillbox) looking at something other than its target sees it through its
// slits: sight x m by the bearing off the turret's line, and hearing x 0.2. The three rows of m: an
// infantry target barely made out (status below 2, or not active), any other target barely made
// out, and any other target; m then x 0.9 without a vision device, else x 0.65 + 0.35.
TEST_F(VehicleSightTest, AClosedCrewSeesThroughItsSlitsByTheBearing)
{
    const float bearings[] = {150.0f, 100.0f, 75.0f, 50.0f, 35.0f, 10.0f};
    struct Row {
        bool infantry;
        int32_t status;
        float m[6];
    };
    const Row rows[] = {
        {true, 1, {0.05f, 0.1f, 0.3f, 0.5f, 0.5f, 0.8f}},
        {false, 1, {0.08f, 0.4f, 0.6f, 0.6f, 0.8f, 0.8f}},
        {false, 3, {0.1f, 0.4f, 0.7f, 1.0f, 1.0f, 1.0f}},
        {true, 3, {0.1f, 0.4f, 0.7f, 1.0f, 1.0f, 1.0f}},
    };
    for (const bool vision : {false, true}) {
        VehicleTypeRecord& type = TestType(kPanzerIV);
        type.visionDevice = vision ? 1 : 0;
        VehicleUnit* tank = Make(kTestType, kGermanForce, 300.0f, 300.0f);
        tank->buttonedUp = 1;
        for (const Row& row : rows) {
            for (int i = 0; i < 6; ++i) {
                // 100 m out, well beyond the closed crew's blind ring round the hull.
                const float a = (tank->facing + tank->turretAngle + bearings[i]) * 0.0174533f;
                const float px = tank->x + 100.0f * std::cos(a);
                const float py = tank->y + 100.0f * std::sin(a);
                Unit* seen = row.infantry ? static_cast<Unit*>(MakeTeam(4, 1, px, py))
                                          : static_cast<Unit*>(Make(kSherman, kUsForce, px, py));
                seen->spottedLevel = row.status;
                ASSERT_NEAR(tank->RelativeBearingToUnit(seen, true, true), bearings[i], 1e-3f);
                float baseSight = 100.0f, baseHearing = 100.0f;
                tank->Unit::ApplyFireModifiers(seen, &baseSight, &baseHearing);
                float sight = 100.0f, hearing = 100.0f;
                tank->ApplyFireModifiers(seen, &sight, &hearing);
                const float m = vision ? row.m[i] * 0.65f + 0.35f : row.m[i] * 0.9f;
                EXPECT_NEAR(sight / baseSight, m, 1e-5f) << row.infantry << " status " << row.status << " at "
                                                         << bearings[i] << " vision " << vision;
                EXPECT_NEAR(hearing / baseHearing, 0.2f, 1e-6f);
            }
        }
        // Its own target it sees as an open crew would (a vehicle target x 6.0, hearing x 0.9).
        VehicleUnit* aimedAt = Make(kSherman, kUsForce, tank->x - 100.0f, tank->y);
        aimedAt->spottedLevel = 1;
        tank->target = aimedAt;
        float baseSight = 100.0f, baseHearing = 100.0f;
        tank->Unit::ApplyFireModifiers(aimedAt, &baseSight, &baseHearing);
        float sight = 100.0f, hearing = 100.0f;
        tank->ApplyFireModifiers(aimedAt, &sight, &hearing);
        EXPECT_NEAR(sight / baseSight, 6.0f, 1e-5f);
        EXPECT_NEAR(hearing / baseHearing, 0.9f, 1e-6f);
    }
}

// The worth of a roof attack of each kind against the thinner of the two roof plates t: each kind
// has its reference thickness f; above f/2 the worth is a tenth, between f/5 and f/2 it falls
// linearly from the whole to a tenth, at f/5 or less it stands. A wreck counts 0.4, a burning one
// nothing; every vehicle but a pillbox counts twice.
TEST_F(VehicleSightTest, ARoofStopsAnAttackFromAboveByItsThicknessAgainstTheKindsReference)
{
    struct Case {
        int32_t kind;
        int16_t roof;
        bool wreck;
        bool burning;
        float factor;
    };
    const Case cases[] = {
        {17, 40, false, false, 0.2f}, // f 62: 40 > 31
        {17, 20, false, false, 2.0f * (0.1f + 0.9f * (31.0f - 20.0f) / (31.0f - 12.4f))},
        {17, 12, false, false, 2.0f},                                                    // 12 <= 12.4
        {13, 10, false, false, 2.0f * (0.1f + 0.9f * (13.0f - 10.0f) / (13.0f - 5.2f))}, // f 26
        {9, 5, false, false, 0.2f},                                                      // f 8.5: 5 > 4.25
        {1, 0, false, false, 2.0f},                                                      // f 1.0: 0 <= 0.2
        {5, 4, false, false, 2.0f},                                                      // f 20: 4 <= 4
        {5, 11, true, false, 0.1f * 0.4f * 2.0f},                                        // f 20, a wreck
        {17, 12, true, true, 0.0f},
    };
    for (const Case& c : cases) {
        VehicleTypeRecord& row = TestType(kPanzerIV);
        row.roofTurret = c.roof;
        row.roofHull = static_cast<int16_t>(c.roof + 15);
        VehicleUnit* tank = Make(kTestType);
        tank->active = c.wreck ? 0 : 1;
        tank->smoking = c.burning ? 1 : 0;
        SeedRandom(11);
        const float base = tank->Unit::RollValueAtPosition(c.kind);
        SeedRandom(11);
        const float worth = tank->RollValueAtPosition(c.kind);
        EXPECT_NEAR(worth, base * c.factor, std::fabs(base) * 1e-5f) << c.kind << " " << c.roof;
    }
}

// On the move the crew's sight shrinks by f = |speed| / top speed, times 0.9, 0.8, 0.7 or 0.6 for
// 1, 2, 3 or 4 and more men left: sight x (1 - f). Rolling faster than the vehicle can make where it
// is, f passes 1 and nothing is seen; so too where it can make nothing at all.
TEST_F(VehicleSightTest, AMovingCrewSeesLessTheNearerItRunsToItsTopSpeed)
{
    struct Case {
        int lost;     // of a crew of 5
        float share;  // of the top speed; 0 for a type with no speed at all
        float factor; // moving sight over standing sight
    };
    const Case cases[] = {
        {0, 0.5f, 0.7f},  // 4 and more left: 1 - 0.5 x 0.6
        {2, 0.5f, 0.65f}, // 3 left: 1 - 0.5 x 0.7
        {3, 0.5f, 0.6f},  // 2 left: 1 - 0.5 x 0.8
        {4, 1.0f, 0.1f},  // 1 left, at its top speed: 1 - 0.9
        {0, 1.0f, 0.4f},  // at its top speed: 1 - 0.6
        {0, 2.0f, 0.0f},  // twice what it can make here: 1 - 1.2, nothing seen
        {4, 1.2f, 0.0f},  // 1 left, a fifth over: 1 - 1.08
        {0, 0.0f, 0.0f},  // rolling where it can make nothing
    };
    for (const Case& c : cases) {
        VehicleTypeRecord& row = TestType(kPanzerIV);
        row.crew = 5;
        if (c.share == 0.0f)
            row.roadSpeed = 0;
        VehicleUnit* tank = Make(kTestType);
        tank->casualties = c.lost;
        tank->buttonedUp = 0;
        VehicleUnit* other = Make(kSherman, kUsForce);
        tank->speed = 0.0f;
        const float top = tank->GetMoveSpeed(nullptr);
        float still = 100.0f, stillHearing = 100.0f;
        tank->ApplyFireModifiers(other, &still, &stillHearing);
        ASSERT_GT(still, 0.0f);
        tank->speed = c.share == 0.0f ? 0.3f : c.share * top;
        ASSERT_FLOAT_EQ(tank->GetMoveSpeed(nullptr), top) << "without waypoints the speed sets no cap";
        float moving = 100.0f, movingHearing = 100.0f;
        tank->ApplyFireModifiers(other, &moving, &movingHearing);
        EXPECT_NEAR(moving / still, c.factor, 1e-4f) << c.lost << " " << c.share;
        EXPECT_FLOAT_EQ(movingHearing, stillHearing) << "hearing does not hang on the speed";
    }
}

TEST_F(VehicleSightTest, RoofArmourDoesNotCountAgainstAStrafingRun)
{
    VehicleUnit* tank = Make(kPanzerIV);
    for (uint32_t seed : {3u, 9u, 27u}) {
        SeedRandom(seed);
        const float base = tank->Unit::RollValueAtPosition(2);
        SeedRandom(seed);
        EXPECT_FLOAT_EQ(tank->RollValueAtPosition(2), base * 2.0f);
    }
    // A thick roof shrugs off a light attack from above.
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.roofTurret = row.roofHull = 40;
    VehicleUnit* roofed = Make(kTestType);
    SeedRandom(5);
    const float base = roofed->Unit::RollValueAtPosition(9);
    SeedRandom(5);
    EXPECT_FLOAT_EQ(roofed->RollValueAtPosition(9), base * 0.1f * 2.0f);
}

TEST_F(VehicleSightTest, ALoadOnlyGoesFromStatusTwoToFiveOrThree)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.vehicleClass = 5;
    VehicleUnit* load = Make(kTestType);
    EXPECT_FALSE(load->IsMobile());
    load->spottedLevel = 2;
    load->UpdateSpottedLevel(false, false);
    EXPECT_TRUE(load->spottedLevel == 5 || load->spottedLevel == 3 || load->spottedLevel < 2)
        << load->spottedLevel;
}

// After the unit's own update (here left where it was: its next check is not due) the vehicle's
// status settles by its kind: a pillbox made out at all (1 to 4) is known for what it is (5); a
// towed load at 2 goes to 5 under the lightest fog of war (below 2), else to 3. Its riders take the
// vehicle's status when theirs is lower or their contact is lost, unless the type shields its
// riders, who are then seen only once the vehicle is well made out (above 3), and at most as 2.
TEST_F(VehicleSightTest, AVehiclesStatusSettlesByItsKindAndCarriesToItsRiders)
{
    // The Game that stands in for the shell holds only the fog-of-war option; the battle stays
    // the fixture's.
    Game game;
    gGame = nullptr;
    struct KindCase {
        int type;
        int fog;
        int32_t before;
        int32_t after;
    };
    const KindCase kinds[] = {
        {kPillbox, 3, 1, 5}, {kPillbox, 3, 4, 5}, {kPillbox, 3, 0, 0},  {-5, 1, 2, 5}, {-5, 2, 2, 3},
        {-5, 3, 2, 3},       {-5, 3, 3, 3},       {kPanzerIV, 3, 2, 2}, {-5, 1, 1, 1},
    };
    for (const KindCase& c : kinds) {
        game.SetFogOfWar(c.fog);
        if (c.type < 0)
            TestType(kPanzerIV).vehicleClass = 5;
        VehicleUnit* vehicle = Make(c.type < 0 ? kTestType : c.type);
        vehicle->spotTimer = 100;
        vehicle->spottedLevel = c.before;
        vehicle->UpdateSpottedLevel(false, false);
        EXPECT_EQ(vehicle->spottedLevel, c.after) << c.type << " fog " << c.fog << " from " << c.before;
    }

    game.SetFogOfWar(3);
    struct RiderCase {
        bool shielded;
        int32_t vehicleLevel;
        int32_t riderLevel;
        bool riderLost;
        int32_t riderAfter;
    };
    const RiderCase riders[] = {
        {false, 4, 1, false, 4}, {false, 3, 5, true, 3}, {false, 3, 4, false, 4},
        {true, 4, 1, false, 2},  {true, 5, 3, false, 3}, {true, 3, 1, false, 1},
    };
    for (const RiderCase& c : riders) {
        TestType(kPanzerIV).passengerMorale = c.shielded ? 1 : 0;
        VehicleUnit* vehicle = Make(kTestType);
        InfantryUnit* rider = MakeTeam(4, 1, vehicle->x, vehicle->y);
        vehicle->passengers[0] = rider;
        vehicle->spotTimer = 100;
        vehicle->spottedLevel = c.vehicleLevel;
        vehicle->positionErrorX = 7;
        vehicle->positionErrorY = -3;
        rider->spottedLevel = c.riderLevel;
        rider->contactLost = c.riderLost ? 1 : 0;
        rider->pendingChange = 0;
        vehicle->UpdateSpottedLevel(false, false);
        vehicle->passengers[0] = nullptr;
        EXPECT_EQ(rider->spottedLevel, c.riderAfter)
            << c.shielded << " " << c.vehicleLevel << " " << c.riderLevel;
        const bool taken = c.riderAfter != c.riderLevel || c.riderLost;
        EXPECT_EQ(rider->pendingChange, taken ? 1 : 0);
        if (taken) {
            EXPECT_EQ(rider->contactLost, 0);
            EXPECT_EQ(rider->refound, 0);
            EXPECT_EQ(rider->positionErrorX, 7);
            EXPECT_EQ(rider->positionErrorY, -3);
        }
    }
    gGameContext = nullptr;
}

// A map whose sight answers are cached as in the computed minute, at a step after the units last
// moved.
class VehicleSightCacheTest : public VehicleSightTest {
  protected:
    Battlefield& AddMap()
    {
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
        Battlefield& map = *battle_->GetBattlefield();
        battle_->computing = 1;
        map.SetSightStep(battle_->currentTurn, 5);
        return map;
    }
    // A wall across the whole map at x = 200 m, which stops every sight line crossing it.
    static void BuildWall(Battlefield& map)
    {
        for (int32_t j = 0; j < 200; ++j) {
            uint16_t& cell = map.FineCell(100, j);
            cell = static_cast<uint16_t>((41 << 10) | (cell & Battlefield::kHeightIndexMask));
        }
    }
};

TEST_F(VehicleSightCacheTest, ASecondQueryOfThePairInAStepMakesNoNewTrace)
{
    Battlefield& map = AddMap();
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 150.0f, 200.0f);
    VehicleUnit* enemy = Make(kSherman, kUsForce, 250.0f, 200.0f);
    tank->hiddenHull = 1;
    EXPECT_TRUE(tank->IsHullDownTo(enemy));
    ASSERT_NE(map.GetSightCache(), nullptr);
    EXPECT_EQ(map.GetSightCache()->StoredCount(), 1);
    // A fresh trace would now find the line blocked; the second query still answers as the first.
    BuildWall(map);
    EXPECT_TRUE(tank->IsHullDownTo(enemy));
    EXPECT_EQ(map.GetSightCache()->StoredCount(), 1);
    map.DeleteSightCache();
    EXPECT_FALSE(tank->IsHullDownTo(enemy)) << "traced again, the wall hides the pair";
}

// When a vehicle asks whether it is hull down to another vehicle, the other's answer about it is
// worked out and kept with the pair as well: the other, asking back in the same step, is answered
// from what was kept.
TEST_F(VehicleSightCacheTest, TheAnswerBackIsKeptWithThePair)
{
    Battlefield& map = AddMap();
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 150.0f, 200.0f);
    VehicleUnit* enemy = Make(kSherman, kUsForce, 250.0f, 200.0f);
    enemy->hiddenHull = 1;
    EXPECT_FALSE(tank->IsHullDownTo(enemy));
    ASSERT_EQ(map.GetSightCache()->StoredCount(), 1);
    // On this flat ground only its hull-down position hid the enemy's hull; the kept answer stands
    // for the rest of the step.
    enemy->hiddenHull = 0;
    EXPECT_TRUE(enemy->IsHullDownTo(tank));
    EXPECT_EQ(map.GetSightCache()->StoredCount(), 1);
    map.DeleteSightCache();
    EXPECT_FALSE(enemy->IsHullDownTo(tank)) << "worked out afresh, nothing hides the enemy's hull";
}

TEST_F(VehicleSightCacheTest, DeactivatingOnlyABurningVehicleClearsTheSightLinesAroundIt)
{
    Battlefield& map = AddMap();
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 200.0f, 200.0f);
    VehicleUnit* left = Make(kSherman, kUsForce, 100.0f, 200.0f);
    VehicleUnit* right = Make(kSherman, kUsForce, 300.0f, 200.0f);
    left->IsHullDownTo(right);
    ASSERT_EQ(map.GetSightCache()->StoredCount(), 1);
    tank->active = 0;
    tank->smoking = 0;
    tank->Deactivate();
    EXPECT_EQ(map.GetSightCache()->StoredCount(), 1) << "a wreck that does not burn changes no line";
    tank->smoking = 1;
    tank->Deactivate();
    EXPECT_EQ(map.GetSightCache()->StoredCount(), 0) << "its smoke crosses the line between the two";
}

TEST_F(VehicleSightTest, DeactivatingAnInactiveVehicleOnlyClearsSightWhenBurning)
{
    VehicleUnit* tank = Make(kPanzerIV);
    VehicleUnit* shooter = Make(kSherman, kUsForce);
    tank->active = 0;
    tank->smoking = 0;
    gFiringUnit = shooter;
    tank->Deactivate();
    EXPECT_EQ(shooter->killTally.EntryCount(), 0);
    gFiringUnit = nullptr;
    tank->active = 1;
    gFiringUnit = shooter;
    tank->Deactivate();
    gFiringUnit = nullptr;
    EXPECT_EQ(tank->active, 0);
    EXPECT_EQ(shooter->killTally.EntryCount(), 1);
    EXPECT_EQ(shooter->hitTally.EntryCount(), 1);
}

TEST_F(VehicleSightTest, MenLostNotYetReportedAreTheCasualtiesLessTheReportedNeverBelowNothing)
{
    VehicleUnit* tank = Make(kPanzerIV);
    struct Case {
        int32_t casualties;
        int32_t reported;
        int32_t unreported;
    };
    const Case cases[] = {{0, 0, 0}, {3, 1, 2}, {2, 2, 0}, {1, 4, 0}};
    for (const Case& c : cases) {
        tank->casualties = c.casualties;
        tank->recordedCasualties = static_cast<decltype(tank->recordedCasualties)>(c.reported);
        EXPECT_EQ(tank->GetUnreportedCasualties(), c.unreported) << c.casualties << " " << c.reported;
    }
}

// A tank at x = 200 m seen from x = 100 m along one row, with a band of one terrain type across
// the row (fine cells from..to in metres), the tank's own 20-m cell marked as shaped or not. Each
// case has a row of its own, so that the units of the earlier cases stand off its lines.
TEST_F(VehicleSightCacheTest, AHedgeJustInFrontHidesTheHullButNotTheVehicle)
{
    struct Case {
        const char* what;
        float from, to;
        int type;
        bool shaped;
        bool hullDown;
        bool expected;
    };
    const Case cases[] = {
        {"hedge 4 m in front", 194, 198, 42, true, false, true},
        {"hedge 12 m in front", 186, 190, 42, true, false, true},
        {"nothing between", 0, 0, 0, true, false, false},
        {"fence 4 m in front", 194, 198, 44, true, false, false},
        {"low wall 4 m in front", 194, 198, 43, true, false, false},
        {"hedge 20 m in front, beyond the screen's reach", 178, 182, 42, true, false, false},
        {"hedge behind the tank", 204, 208, 42, true, false, false},
        {"hedge in a cell without shapes", 194, 198, 42, false, false, false},
        {"in a hull-down position", 0, 0, 0, true, true, true},
    };
    int32_t row = 0;
    for (const Case& c : cases) {
        Battlefield& map = AddMap();
        const float y = 30.0f + 40.0f * static_cast<float>(row++);
        const auto j0 = static_cast<int32_t>(y * 0.5f) - 5;
        for (int32_t i = static_cast<int32_t>(c.from * 0.5f); i < static_cast<int32_t>(c.to * 0.5f); ++i)
            for (int32_t j = j0; j < j0 + 10; ++j) {
                uint16_t& cell = map.FineCell(i, j);
                cell = static_cast<uint16_t>((c.type << 10) | (cell & Battlefield::kHeightIndexMask));
            }
        map.Cell(10, static_cast<int32_t>(y * 0.05f)).flags = static_cast<uint8_t>(c.shaped ? 1 : 0);
        VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 200.5f, y);
        VehicleUnit* enemy = Make(kSherman, kUsForce, 100.5f, y);
        tank->hiddenHull = c.hullDown ? 1 : 0;
        EXPECT_EQ(tank->IsHullHiddenFrom(enemy->x, enemy->y), c.expected) << c.what;
        // Whatever screens the hull leaves the two in sight of each other.
        EXPECT_EQ(tank->IsHullDownTo(enemy), c.expected) << c.what;
    }
}

TEST_F(VehicleSightCacheTest, ARiseOfGroundHidesTheHullWhateverStandsBesideTheVehicle)
{
    for (const int type : {0, 42, 44}) {
        Battlefield& map = AddMap();
        for (int32_t j = 95; j < 105; ++j) {
            // A low rise halfway between the two: the line to the lower hull runs into it.
            for (int32_t i = 74; i < 76; ++i) {
                uint16_t& cell = map.FineCell(i, j);
                cell = static_cast<uint16_t>((cell & Battlefield::kHeightIndexMask) + 40);
            }
            for (int32_t i = 97; i < 99; ++i) {
                uint16_t& cell = map.FineCell(i, j);
                cell = static_cast<uint16_t>((type << 10) | (cell & Battlefield::kHeightIndexMask));
            }
        }
        map.Cell(10, 10).flags = 1;
        VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 200.5f, 201.0f);
        EXPECT_TRUE(tank->IsHullHiddenFrom(100.5f, 201.0f)) << "beside the tank: type " << type;
    }
}

// The line to the lower hull meets what every sight line meets: the battle's sight factor on every
// 2-m sample, and the haze of what screens it, each costing the weather's haze factor (0.80, 0.83,
// 0.885, 0.92) so many times: 3 for a vehicle within its screening radius of a sample, 1 for a
// sample within 4 m of a level-5 fire's cell centre or 8 m of a level-6 or -7 one's. Once the line
// falls below 0.3 it counts as blocked, and the hull as hidden. The viewer stands at the line's
// start, 101 m from the tank on flat open ground: the 50 samples run from the viewer (its own
// vehicle screens the first one) to 98 m, none near the tank, and a fire's cell is centred on the
// line 40 m out.
TEST_F(VehicleSightCacheTest, SmokeOfAFireAndThePoorSightOfTheDayHideTheHull)
{
    struct Case {
        const char* what;
        uint8_t fireLevel;
        int32_t weather;
        float sightFactor;
        bool expected;
    };
    const Case cases[] = {
        {"nothing between: 0.80^3", 0, 0, 1.0f, false},                           // 0.51
        {"a small fire in clear air: 0.80^(3 + 4)", 5, 0, 1.0f, true},            // 0.21
        {"a small fire in the murkiest air: 0.92^(3 + 4)", 5, 3, 1.0f, false},    // 0.56
        {"a large fire in the murkiest air: 0.92^(3 + 8)", 7, 3, 1.0f, false},    // 0.40
        {"a large fire in haze: 0.885^(3 + 8)", 7, 2, 1.0f, true},                // 0.26
        {"a fire in light haze: 0.83^(3 + 8)", 6, 1, 1.0f, true},                 // 0.13
        {"a poor day in the murkiest air: 0.98^50 x 0.92^3", 0, 3, 0.98f, true},  // 0.28
        {"a fair day in the murkiest air: 0.99^50 x 0.92^3", 0, 3, 0.99f, false}, // 0.47
        {"a poor day in clear air: 0.98^50 x 0.80^3", 0, 0, 0.98f, true},         // 0.19
    };
    int32_t row = 0;
    for (const Case& c : cases) {
        Battlefield& map = AddMap();
        SightConditions conditions;
        conditions.weatherIndex = c.weather;
        conditions.sightFactor = c.sightFactor;
        conditions.turn = battle_->currentTurn;
        conditions.step = 5;
        map.SetSightConditions(conditions);
        // Each case on a row of its own, through the centres of a row of coarse cells; the fire in
        // the cell from 80 to 100 m along it.
        const int32_t cellRow = 1 + 2 * row++;
        const float y = 20.0f * static_cast<float>(cellRow) + 10.0f;
        map.CellEffectLevel(4, cellRow) = c.fireLevel;
        VehicleUnit* viewer = Make(kSherman, kUsForce, 50.0f, y);
        VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 151.0f, y);
        EXPECT_EQ(tank->IsHullHiddenFrom(viewer->x, viewer->y), c.expected) << c.what;
    }
}

// Tanks and teams of both sides on rolling ground, some hull down, some already firing at one
// another, searched by tanks with each mount and arc: the search gives the candidate, the score
// and the generator's place that a plain scan of every unit in list order, asking each question
// afresh, gives.
TEST_F(VehicleSightTest, TheMountSearchGivesWhatAPlainScanGives)
{
    battle_->SetBattlefield(BuildRollingGround().release());
    battle_->computing = 1;
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.mg1Count = 1;
    std::mt19937 random(8592);
    std::uniform_real_distribution<float> along(100.0f, 500.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<VehicleUnit*> tanks;
    std::vector<Unit*> units;
    for (int i = 0; i < 10; ++i) {
        VehicleUnit* tank = Make(i % 3 == 0 ? kTestType
                                 : i % 2    ? kSherman
                                            : kPanzerIV,
                                 i % 2 ? kUsForce : kGermanForce, along(random), along(random));
        tank->specialRounds[0] = tank->specialRounds[1] = tank->specialRounds[2] = 200;
        tanks.push_back(tank);
        units.push_back(tank);
    }
    for (int i = 0; i < 16; ++i) {
        InfantryUnit* team = MakeTeam(2 + i % 6, 1, along(random), along(random));
        team->side = SideByte(i % 2);
        units.push_back(team);
    }
    const auto plainScan = [&](VehicleUnit& tank, float direction, float arc, float range, bool turretMount,
                               bool hullMount) {
        ObjectList& list = battle_->UnitList();
        const SmallArmRecord* arm = gSmallArmTable.Find(static_cast<int32_t>(tank.selectedSmallArm));
        const bool keepClear = !arm || arm->armClass == 4;
        gBestTargetScore = -1.0f;
        gBestTargetUnit = nullptr;
        for (int i = 0; i < list.Count(); ++i) {
            auto* u = static_cast<Unit*>(list.GetAt(i));
            if (turretMount && u != tank.target)
                continue;
            if (u == &tank || u->side == tank.side || !u->active || !u->IsActive())
                continue;
            if (u->kind == Unit::kAircraft || u->kind == Unit::kFortification || u->IsCaptured() ||
                u->IsPassenger(true))
                continue;
            const float dx = tank.x - u->x, dy = tank.y - u->y, dz = tank.GetElevation() - u->GetElevation();
            if (std::sqrt(dx * dx + dy * dy + dz * dz) >= range ||
                !tank.IsWithinBearing(direction, arc, u->x, u->y))
                continue;
            if (!tank.CanSee(u) || (hullMount && tank.IsHullDownTo(u)))
                continue;
            if (keepClear && FindUnitInRect(list, u->x, u->y, SideNumberOf(tank.side), &tank, 20.0f))
                continue;
            tank.ScoreAgainst(u, true);
        }
        return gBestTargetUnit;
    };
    int found = 0;
    for (int round = 0; round < 300; ++round) {
        for (Unit* unit : units) {
            unit->x = along(random);
            unit->y = along(random);
            unit->facing = angle(random);
            unit->target =
                pick(random) < 40 ? units[static_cast<size_t>(pick(random)) % units.size()] : nullptr;
        }
        for (VehicleUnit* tank : tanks)
            tank->hiddenHull = pick(random) < 25 ? 1 : 0;
        VehicleUnit& tank = *tanks[static_cast<size_t>(round) % tanks.size()];
        const float direction = tank.facing + angle(random) * 0.25f - 45.0f;
        const float arc = pick(random) < 50 ? 45.0f : 180.0f;
        const bool turretMount = pick(random) < 15;
        const bool hullMount = pick(random) < 50;
        const uint32_t seed = static_cast<uint32_t>(random());
        gRandom.Seed(seed);
        Unit* searched = nullptr;
        tank.FindSmallArmsTarget(direction, arc, 600.0f, turretMount, &searched, hullMount, false);
        const float searchedScore = gBestTargetScore;
        const uint32_t searchedDraws = gRandom.State();
        gRandom.Seed(seed);
        Unit* scanned = plainScan(tank, direction, arc, 600.0f, turretMount, hullMount);
        ASSERT_EQ(searched, scanned) << "round " << round;
        ASSERT_EQ(std::bit_cast<uint32_t>(searchedScore), std::bit_cast<uint32_t>(gBestTargetScore))
            << "round " << round;
        ASSERT_EQ(searchedDraws, gRandom.State()) << "round " << round;
        found += searched ? 1 : 0;
    }
    // Most searches find something, so the scores were compared too.
    EXPECT_GT(found, 150);
}

// A shipped vehicle looks out through the optics its data sheet names: the gunner's sight of the
// PzKpfw IV, Panther and StuG ("good") and the Tiger ("binocular") see as well as the light
// allows, while a type whose sheet names no optics sees 5 per cent less. June 1944 on a cool day,
// quality 3: the year alone gives 1.02.
TEST_F(VehicleSightTest, AShippedVehicleSeesThroughTheOpticsItsDataSheetNames)
{
    constexpr int kPanther = 2;
    constexpr int kTiger = 3;
    battle_->settingB = 2;
    battle_->visibilityRange = 10000.0f;
    struct Case {
        int type;
        int force;
        float factor;
    };
    for (const Case& c : {Case{kPanzerIV, kGermanForce, 1.02f}, Case{kPanther, kGermanForce, 1.02f},
                          Case{kTiger, kGermanForce, 1.02f}, Case{kStugIIIG, kGermanForce, 1.02f},
                          Case{kSherman, kUsForce, 1.02f * 0.95f}, Case{kCckw, kUsForce, 1.02f * 0.95f}}) {
        VehicleUnit* vehicle = Make(c.type, c.force);
        ASSERT_EQ(vehicle->quality, 3);
        EXPECT_NEAR(vehicle->LightFactor(), c.factor, 1e-5f) << "type " << c.type;
    }
}
