#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "tests/unitkinds/InfantryFixture.h"
#include "tests/unitkinds/ShippedVehicleTypes.h"
#include "unitkinds/FortificationUnit.h"
#include "unitkinds/VehicleUnit.h"

namespace {

int CountVoiceCalls(Battle& battle, int call)
{
    int n = 0;
    for (int i = 0; i < battle.EventList().Count(); ++i) {
        const auto* event = static_cast<BattleEvent*>(battle.EventList().GetAt(i));
        if (event->kind == BattleEvent::EventSound &&
            static_cast<int>((event->soundNumber % 10000) / 100) == call)
            ++n;
    }
    return n;
}

// Stress that gives the morale state (the thresholds of the stress scale).
float StressFor(int state)
{
    static const float kStress[8] = {0.0f, 20.0f, 45.0f, 80.0f, 200.0f, 450.0f, 700.0f, 1000.0f};
    return kStress[std::clamp(state, 0, 7)];
}

// A unit whose shared target scoring is a fixed choice, as the computer opponent's scoring will
// give one.
class ScoredInfantry : public InfantryUnit {
  public:
    void ChooseTargetThisStep() override
    {
        if (fixedTarget)
            target = fixedTarget;
    }
    Unit* FindBestNearbyTarget() override { return nearbyTarget; }
    Unit* fixedTarget = nullptr;
    Unit* nearbyTarget = nullptr;
};

// Keeps the highest stress the unit reached in the steps of an action phase.
class StressWatcher : public InfantryUnit {
  public:
    void UpdateTick() override
    {
        InfantryUnit::UpdateTick();
        highest = std::max(highest, stress);
    }
    float highest = 0.0f;
};

// Keeps what befell the unit in the steps of an action phase: its worst casualties and stress.
class FireWatcher : public InfantryUnit {
  public:
    void UpdateTick() override
    {
        InfantryUnit::UpdateTick();
        casualtiesSeen = std::max(casualtiesSeen, casualties);
        highest = std::max(highest, stress);
        moved = moved || waypointCount > 0;
    }
    int32_t casualtiesSeen = 0;
    float highest = 0.0f;
    bool moved = false;
};

} // namespace

class InfantryBehaviourTest : public InfantryFixture {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        battle_->SetBattlefield(BuildMap(30, 30, CellSource()).release());
        battle_->stepClock = 0;
    }
    InfantryUnit* MakeAt(int type, int force, float px, float py)
    {
        InfantryUnit* unit = Make(type, force, px, py);
        unit->active = 1;
        unit->spottedLevel = 5;
        return unit;
    }
    ScoredInfantry* MakeScored(int type, int force, float px, float py, float facing)
    {
        auto* unit = new ScoredInfantry();
        unit->InitialiseFromType(type, force, 3, px, py, facing);
        battle_->AddUnit(unit);
        unit->active = 1;
        unit->spottedLevel = 5;
        return unit;
    }
    // An enemy field work of the kind, in the fight, at (px, py).
    FortificationUnit* MakeWork(int32_t kind, float px, float py)
    {
        auto* work = new FortificationUnit();
        work->InitialiseFromType(kind, kGermanForce, px, py, 0.0f);
        work->active = 1;
        battle_->AddUnit(work);
        return work;
    }
    VehicleUnit* MakeTank(int force, float px, float py, float facing)
    {
        auto* tank = new VehicleUnit();
        tank->InitialiseFromType(kSherman, force, 3, px, py, facing);
        tank->active = 1;
        tank->spottedLevel = 5;
        battle_->AddUnit(tank);
        return tank;
    }
    static void Order(Unit& unit, int orderType, float px, float py)
    {
        unit.waypointCount = 1;
        unit.waypoints[0] = Waypoint{};
        unit.waypoints[0].x = px;
        unit.waypoints[0].y = py;
        unit.waypoints[0].orderType = orderType;
    }
};

TEST_F(InfantryBehaviourTest, ActionByMoraleOrdersAndFatigue)
{
    struct Case {
        const char* what;
        int morale;
        int waypointOrder; // -1: no waypoints
        bool withTarget;
        int speedClass;
        int fatigue;
        bool endOfLeg;
        bool captured;
        int expected;
    } cases[] = {
        {"a plain move", 0, 4, false, 3, 0, false, false, 4},
        {"a stay counts as standing", 0, 17, false, 3, 0, false, false, 1},
        {"an unknown order becomes a move", 0, 42, false, 3, 0, false, false, 4},
        {"a hunt is a move once shaken", 1, 3, false, 3, 0, false, false, 4},
        {"cautious at morale 3", 3, 4, false, 3, 0, false, false, 2},
        {"a fresh fast unit runs", 2, 4, false, 4, 0, false, false, 8},
        {"a tired fast unit walks", 2, 4, false, 4, 3, false, false, 4},
        {"broken, it sneaks off", 6, 4, false, 3, 0, false, false, 2},
        {"a slow crew walks off", 6, 4, false, 1, 0, false, false, 4},
        {"routed, it runs", 7, 4, false, 3, 0, false, false, 8},
        {"pinned in the open", 5, 4, false, 3, 0, false, false, 0},
        {"shaken with a target holds and fires", 4, 4, true, 3, 0, false, false, 1},
        {"shaken without one goes to ground", 4, 4, false, 3, 0, false, false, 0},
        {"a withdrawal is kept whatever the morale", 6, 9, false, 3, 0, false, false, 9},
        {"an assault falls back to a move when tired", 0, 5, false, 3, 3, false, false, 4},
        {"at the leg's end it hides", 0, 4, false, 3, 0, true, false, 0},
        {"standing with a target", 0, -1, true, 3, 0, false, false, 1},
        {"standing calm without one", 0, -1, false, 3, 0, false, false, 1},
        {"standing shaken without one", 4, -1, false, 3, 0, false, false, 0},
        {"a prisoner", 0, -1, true, 3, 0, false, true, 17},
    };
    InfantryTypeRecord& type = MakeTeam(9);
    type.category = 1;
    InfantryUnit* enemy = MakeAt(kTestType, kGermanForce, 400.0f, 300.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type.speedClass = static_cast<uint32_t>(c.speedClass);
        InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
        unit->stress = StressFor(c.morale);
        ASSERT_EQ(unit->GetMoraleState(), c.morale);
        if (c.waypointOrder >= 0)
            Order(*unit, c.waypointOrder, 340.0f, 300.0f);
        unit->target = c.withTarget ? enemy : nullptr;
        unit->smallField = static_cast<uint32_t>(c.fatigue);
        unit->hide = c.endOfLeg ? 1 : 0;
        unit->captured = c.captured ? 1 : 0;
        EXPECT_EQ(unit->ChooseAction(0), c.expected);
        if (c.waypointOrder > 17) {
            EXPECT_EQ(unit->waypoints[0].orderType, 4);
        }
        unit->active = 0;
    }
}

// Men on the move turn at the pace of the action they take this step: 60 degrees a second while
// they move carefully (80 once pinned or worse), 120 otherwise (140 once pinned or worse). A shaken
// squad on a plain move creeps, and routed men run, whatever pace was plotted for them.
TEST_F(InfantryBehaviourTest, MenOnTheMoveTurnAtThePaceOfWhatTheyDo)
{
    constexpr int kRifleSquad = 20;
    constexpr int kSneak = 2;
    constexpr int kMove = 4;
    constexpr int kRun = 8;
    struct Case {
        const char* what;
        int morale;
        int plotted;
        uint32_t action;
        float degreesPerSecond;
    } cases[] = {
        {"steady on a move", 0, kMove, kMove, 120.0f},
        {"steady, sneaking", 0, kSneak, kSneak, 60.0f},
        {"shaken on a move, they creep", 3, kMove, kSneak, 60.0f},
        {"broken on a move, they sneak off", 6, kMove, kSneak, 80.0f},
        {"routed off a sneak, they run", 7, kSneak, kRun, 140.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InfantryUnit* squad = MakeAt(kRifleSquad, kUsForce, 300.0f, 300.0f);
        squad->facing = 0.0f;
        squad->stress = StressFor(c.morale);
        ASSERT_EQ(squad->GetMoraleState(), c.morale);
        // The way leads off to the unit's left: it must turn before it walks.
        Order(*squad, c.plotted, 300.0f, 360.0f);
        squad->UpdateBehaviour();
        EXPECT_EQ(squad->orderType, c.action);
        EXPECT_FLOAT_EQ(std::fabs(squad->turnSpeed), c.degreesPerSecond * 0.025f);
        squad->active = 0;
    }
}

// The choice of action asks first whether the unit holds at the end of its leg: while it holds,
// it is not led off toward the vehicle it is to board; once it moves on, its way leads there.
TEST_F(InfantryBehaviourTest, AUnitHoldingAtItsLegsEndIsNotLedToItsVehicle)
{
    InfantryTypeRecord& type = MakeTeam(9);
    type.category = 1;
    InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    VehicleUnit* tank = MakeTank(kUsForce, 340.0f, 300.0f, 0.0f);
    ASSERT_TRUE(tank->CanMoveNow());
    unit->boardingVehicle = tank;
    unit->hide = 1;
    EXPECT_EQ(unit->ChooseAction(1), 0);
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_EQ(unit->boardingVehicle, tank);

    unit->hide = 0;
    unit->ChooseAction(1);
    ASSERT_EQ(unit->waypointCount, 1);
    EXPECT_FLOAT_EQ(unit->waypoints[0].x, tank->x);
    EXPECT_FLOAT_EQ(unit->waypoints[0].y, tank->y);
}

TEST_F(InfantryBehaviourTest, SquadsFacingEachOtherFireAimedShots)
{
    // Stand-ins for the target scoring: each squad keeps to the other.
    MakeTeam(9);
    ScoredInfantry* a = MakeScored(kTestType, kUsForce, 200.0f, 300.0f, 0.0f);
    ScoredInfantry* b = MakeScored(kTestType, kGermanForce, 300.0f, 300.0f, 90.0f);
    a->fixedTarget = b;
    b->fixedTarget = a;
    ASSERT_TRUE(a->CanSeeUnit(b, nullptr));
    for (int step = 0; step < 1200; ++step) {
        battle_->stepClock = step;
        a->UpdateTick();
        b->UpdateTick();
    }
    EXPECT_EQ(a->orderType, 1u);
    EXPECT_GT(CountShots(*battle_, a), 0);
    EXPECT_GT(CountShots(*battle_, b), 0);
    // b turned to face a, which lies due west.
    EXPECT_NEAR(b->facing, 180.0f, 1.0f);
}

TEST_F(InfantryBehaviourTest, AShakenUnitHoldsItsFireAndCallsOut)
{
    InfantryTypeRecord& type = MakeTeam(30);
    type.category = 1;
    ScoredInfantry* unit = MakeScored(kTestType, kUsForce, 200.0f, 200.0f, 0.0f);
    InfantryUnit* enemy = MakeAt(kTestType, kGermanForce, 260.0f, 200.0f);
    unit->target = enemy;
    unit->fixedTarget = enemy;
    for (int state : {5, 6, 7}) {
        SCOPED_TRACE(state);
        const int callsBefore = CountVoiceCalls(*battle_, 21);
        const uint16_t rounds = unit->ammunition[0];
        unit->stress = StressFor(state);
        for (int step = 0; step < 6000; ++step) {
            unit->UpdateBehaviour();
            ++unit->lastStep;
        }
        EXPECT_EQ(CountShots(*battle_, unit), 0);
        EXPECT_EQ(unit->ammunition[0], rounds);
        EXPECT_GT(CountVoiceCalls(*battle_, 21), callsBefore);
        EXPECT_EQ(unit->fireState, state > 5 ? 1 : 0);
    }
}

// Steady men call out under the orders that take them across open ground, at the order's rate and
// with its call; under a quiet order they keep silent.
TEST_F(InfantryBehaviourTest, SteadyMenCallOutOnlyUnderTheOrdersThatCrossOpenGround)
{
    constexpr int kRifleSquad = 20;
    constexpr int kMenMovingUnderFire = 20;
    struct Case {
        int orderType;
        bool calls;
    };
    for (const Case& c : {Case{5, true}, Case{6, true}, Case{2, false}, Case{7, false}}) {
        SCOPED_TRACE(c.orderType);
        InfantryUnit* squad = MakeAt(kRifleSquad, kUsForce, 200.0f, 200.0f);
        ASSERT_LT(squad->GetMoraleState(), 5);
        Order(*squad, c.orderType, 600.0f, 200.0f);
        const int before = CountVoiceCalls(*battle_, kMenMovingUnderFire);
        for (int step = 0; step < 12000; ++step) {
            squad->UpdateBehaviour();
            ++squad->lastStep;
        }
        EXPECT_EQ(CountVoiceCalls(*battle_, kMenMovingUnderFire) > before, c.calls);
        battle_->UnitList().Remove(squad, true);
    }
}

TEST_F(InfantryBehaviourTest, AnIdleUnitTakesAShotAtWhatItFindsWithoutKeepingIt)
{
    // A gun crew: units without a weapon of their own do not look about this way.
    InfantryTypeRecord& type = MakeTeam(5);
    MakeWeapon(3);
    type.weapon = kTestWeapon;
    ScoredInfantry* unit = MakeScored(kTestType, kUsForce, 200.0f, 300.0f, 0.0f);
    InfantryUnit* enemy = MakeAt(kTestType, kGermanForce, 260.0f, 300.0f);
    unit->nearbyTarget = enemy;
    unit->orderType = 4;
    unit->formationWord = 0;
    unit->lastStep = 0;
    unit->callTimer = 0.0f;
    unit->FireStep(false);
    EXPECT_EQ(CountShots(*battle_, unit), 1);
    EXPECT_EQ(unit->target, nullptr);
    EXPECT_GE(unit->callTimer, 0.8f * 11.0f - 1e-4f);
    EXPECT_LE(unit->callTimer, 1.0f * 11.0f + 1e-4f);
}

TEST_F(InfantryBehaviourTest, ASpotterWithABarrageDoesNothingElse)
{
    InfantryTypeRecord& type = MakeTeam(2);
    MakeWeapon(5);
    type.weapon = kTestWeapon;
    InfantryUnit* spotter = MakeAt(kTestType, kUsForce, 200.0f, 200.0f);
    InfantryUnit* enemy = MakeAt(kTestType, kGermanForce, 208.0f, 200.0f);
    ASSERT_TRUE(spotter->IsArtillerySpotter());
    spotter->target = enemy;
    spotter->areaTarget = 1;
    spotter->areaX = 208.0f;
    spotter->areaY = 200.0f;
    spotter->explosiveCount = 5;
    spotter->aimTime = 100.0f;
    spotter->nextShotDelay = 0.0f;
    for (int step = 0; step < 400; ++step)
        spotter->FireStep(false);
    EXPECT_EQ(spotter->explosiveCount, 5);
    EXPECT_EQ(enemy->casualties, 0);
    EXPECT_EQ(CountShots(*battle_, spotter), 0);
    EXPECT_NEAR(spotter->aimTime, 90.0f, 0.01f);
}

TEST_F(InfantryBehaviourTest, ArmourIsEngagedOnlyWhereSmallArmsTell)
{
    constexpr uint32_t kRifle = 1;
    constexpr uint32_t kMachineGun = 19;
    // 60 m east of the squad; facing west, at it, or east, away from it.
    VehicleUnit* tank = MakeTank(kGermanForce, 360.0f, 300.0f, 180.0f);
    ASSERT_TRUE(tank->IsArmored(0, 0));
    ASSERT_TRUE(tank->IsArmored(1, 1));
    struct Case {
        const char* what;
        uint32_t smallArm;
        int action;
        float tankFacing;
        uint8_t buttoned;
        bool expected;
    } cases[] = {
        {"rifles at a closed tank", kRifle, 1, 180.0f, 1, false},
        {"rifles at its open hatches", kRifle, 1, 180.0f, 0, true},
        {"rifles at the back of a tank armoured all round", kRifle, 1, 0.0f, 1, false},
        {"rifles at open hatches while sneaking", kRifle, 2, 180.0f, 0, false},
        {"a machine gun makes the crew close up", kMachineGun, 1, 180.0f, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTeam(9, c.smallArm);
        InfantryUnit* squad = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
        squad->target = tank;
        squad->orderType = static_cast<uint32_t>(c.action);
        tank->facing = c.tankFacing;
        tank->buttonedUp = c.buttoned;
        int32_t round = 0;
        EXPECT_EQ(squad->CanFireAtTarget(&round), c.expected);
        squad->active = 0;
    }
}

TEST_F(InfantryBehaviourTest, ATankHeadingAtASquadMakesItRun)
{
    InfantryTypeRecord& type = MakeTeam(9);
    type.category = 1;
    for (float off : {8.0f, 12.0f}) {
        SCOPED_TRACE(off);
        InfantryUnit* squad = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
        squad->orderType = 1;
        // 30 m west of the squad, heading east but `off` degrees to one side, 8 m a second.
        VehicleUnit* tank = MakeTank(kGermanForce, 270.0f, 300.0f, off);
        tank->speed = 0.2f;
        ASSERT_TRUE(tank->IsArmored(0, 0));
        EXPECT_EQ(squad->FindRunOverThreat() == tank, off < 10.0f);
        squad->CheckThreats();
        EXPECT_EQ(squad->waypointCount > 0, off < 10.0f);
        if (squad->waypointCount > 0) {
            // 12 m off, to one side of the tank's path.
            const Waypoint& w = squad->waypoints[0];
            EXPECT_NEAR(std::hypot(w.x - 300.0f, w.y - 300.0f), 12.0f, 1e-3f);
            EXPECT_EQ(w.orderType, 8);
            EXPECT_GT(std::fabs(w.y - 300.0f), 12.0f * std::sin(3.14159265f / 4.0f) - 1.5f);
        }
        tank->active = 0;
        squad->active = 0;
    }
}

TEST_F(InfantryBehaviourTest, MenJumpingClearOfATankMakeForCoverOnEitherSide)
{
    InfantryTypeRecord& type = MakeTeam(9);
    type.category = 1;
    // Shell holes along the north side of the tank's path, open ground to the south: the men's
    // first tries take the broken ground, whichever side they are drawn to.
    Battlefield& map = *battle_->GetBattlefield();
    for (int i = 140; i <= 160; ++i)
        for (int j = 152; j <= 158; ++j) {
            uint16_t& cell = map.FineCell(i, j);
            cell = static_cast<uint16_t>((5 << 10) | (cell & Battlefield::kHeightIndexMask));
        }
    ASSERT_NE(map.MoveClassAt(300.0f, 310.0f, false), 0);
    ASSERT_EQ(map.MoveClassAt(300.0f, 290.0f, false), 0);
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        InfantryUnit* squad = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
        squad->orderType = 1;
        VehicleUnit* tank = MakeTank(kGermanForce, 270.0f, 300.0f, 0.0f);
        tank->speed = 0.2f;
        squad->CheckThreats();
        ASSERT_GT(squad->waypointCount, 0);
        const Waypoint& w = squad->waypoints[0];
        EXPECT_NEAR(std::hypot(w.x - 300.0f, w.y - 300.0f), 12.0f, 1e-3f);
        EXPECT_GT(w.y, 300.0f);
        EXPECT_NE(map.MoveClassAt(w.x, w.y, false), 0);
        tank->active = 0;
        squad->active = 0;
    }
}

TEST_F(InfantryBehaviourTest, AGunRunOverLosesItsGunAsACrewTeam)
{
    InfantryTypeRecord& type = MakeTeam(4);
    MakeWeapon(3);
    type.weapon = kTestWeapon;
    type.speedClass = 1;
    type.figureKind[0] = 9;
    InfantryUnit* gun = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    gun->orderType = 1;
    ASSERT_LT(gun->GetSpeedClass(), 2);
    VehicleUnit* tank = MakeTank(kGermanForce, 280.0f, 300.0f, 0.0f);
    tank->speed = 0.2f;
    const int before = battle_->UnitList().Count();
    gun->CheckThreats();
    EXPECT_EQ(gun->bailedOut, 1);
    EXPECT_EQ(tank->killTally.small[0] + tank->killTally.small[1], 1);
    EXPECT_EQ(tank->hitTally.small[0] + tank->hitTally.small[1], 1);
    EXPECT_EQ(battle_->UnitList().Count(), before + 1);
    EXPECT_EQ(gun->waypointCount, 0);
}

TEST_F(InfantryBehaviourTest, AnEnemyCountsForSurrenderOnlyWhenItTargetsTheUnit)
{
    InfantryTypeRecord& type = MakeTeam(8);
    type.category = 1;
    InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    InfantryUnit* enemy = MakeAt(kTestType, kGermanForce, 380.0f, 300.0f);
    ASSERT_TRUE(enemy->CanSeeUnit(unit, nullptr));
    const InfantryUnit::SurrenderCount alone = unit->CountSurrender(4);
    EXPECT_FLOAT_EQ(alone.balance, 8.0f);
    EXPECT_EQ(alone.capturer, nullptr);
    enemy->target = unit;
    const InfantryUnit::SurrenderCount targeted = unit->CountSurrender(4);
    const float weighted = 80.0f * 0.33f;
    EXPECT_NEAR(weighted, 26.4f, 1e-4f);
    EXPECT_NEAR(targeted.balance, 8.0f - 8.0f * (75.0f - weighted) / 70.0f / targeted.divisor, 1e-3f);
    EXPECT_EQ(targeted.capturer, enemy);

    // A friend within 100 m stands by the unit.
    MakeAt(kTestType, kUsForce, 250.0f, 300.0f);
    EXPECT_NEAR(unit->CountSurrender(4).balance, targeted.balance + 8.0f, 1e-3f);

    // A side that never gives up does not divide by nothing.
    battle_->sideSurrenderFactor[SideNumberOf(unit->side)] = 0.0f;
    EXPECT_GT(unit->CountSurrender(4).divisor, 0.0f);
    battle_->sideSurrenderFactor[SideNumberOf(unit->side)] = -2.0f;
    EXPECT_GT(unit->CountSurrender(4).divisor, 0.0f);
}

TEST_F(InfantryBehaviourTest, ASurrenderedUnitGivesUpItsArmsAndIsCountedAsPrisoners)
{
    InfantryTypeRecord& type = MakeTeam(8);
    type.category = 1;
    InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    InfantryUnit* enemy = MakeAt(kTestType, kGermanForce, 320.0f, 300.0f);
    unit->target = enemy;
    unit->explosiveCount = 5;
    unit->assaultLevel = 2;
    unit->antitankCount = 1;
    unit->stress = 500.0f;
    Order(*unit, 4, 250.0f, 300.0f);
    unit->Surrender(enemy);
    EXPECT_EQ(unit->captured, 1);
    EXPECT_EQ(unit->freed, 0);
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_EQ(unit->target, nullptr);
    EXPECT_EQ(unit->stress, 0.0f);
    EXPECT_EQ(unit->explosiveCount + unit->assaultLevel + unit->antitankCount, 0);
    for (uint16_t count : unit->ammunition)
        EXPECT_EQ(count, 0);
    EXPECT_EQ(unit->spottedLevel, 5);
    EXPECT_EQ(enemy->killTally.second, 8);
    EXPECT_EQ(enemy->hitTally.second, 8);
    EXPECT_EQ(unit->ChooseAction(0), 17);

    // With the enemy gone and a friend close by it is freed before long.
    enemy->active = 0;
    MakeAt(kTestType, kUsForce, 310.0f, 300.0f);
    for (int step = 0; step < 200 && unit->captured; ++step)
        unit->CheckThreats();
    EXPECT_EQ(unit->captured, 0);
    EXPECT_EQ(unit->freed, 1);
    EXPECT_EQ(unit->stress, 0.0f);
}

TEST_F(InfantryBehaviourTest, ThrownWeaponsByDistance)
{
    InfantryTypeRecord& type = MakeTeam(6);
    InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    InfantryUnit* enemy = MakeAt(kTestType, kGermanForce, 320.0f, 300.0f);
    ASSERT_TRUE(enemy->IsEffective());
    for (int grenades : {1, 4, 12}) {
        unit->explosiveCount = static_cast<uint8_t>(grenades);
        unit->assaultLevel = 0;
        float chance = 0.0f;
        EXPECT_EQ(unit->ChooseThrownItem(enemy, 20.0f, &chance), InfantryUnit::ThrownItem::kGrenade);
        EXPECT_NEAR(chance, static_cast<float>(grenades + 8) * 0.000075f, 1e-7f);
    }
    // A standing sapper without the antitank weapons that rule charges out.
    type.demolition = 1;
    unit->assaultLevel = 3;
    unit->antitankCount = 0;
    unit->speed = 0.0f;
    for (int grenades = 1; grenades <= 9; ++grenades) {
        unit->explosiveCount = static_cast<uint8_t>(grenades);
        float chance = 0.0f;
        EXPECT_EQ(unit->ChooseThrownItem(enemy, 25.0f, &chance), InfantryUnit::ThrownItem::kCharge);
        EXPECT_NEAR(chance, (1.4f - 25.0f * 0.0133333f) * 0.0015f, 1e-7f);
        EXPECT_EQ(unit->ChooseThrownItem(enemy, 35.0f, &chance), InfantryUnit::ThrownItem::kGrenade);
    }
    // Plenty of grenades, or a moving unit, keep the charges.
    float chance = 0.0f;
    unit->explosiveCount = 10;
    EXPECT_EQ(unit->ChooseThrownItem(enemy, 25.0f, &chance), InfantryUnit::ThrownItem::kGrenade);
    unit->explosiveCount = 5;
    unit->speed = 0.05f;
    EXPECT_EQ(unit->ChooseThrownItem(enemy, 25.0f, &chance), InfantryUnit::ThrownItem::kGrenade);
    unit->speed = 0.0f;

    // Against armour, men who are no sappers use their antitank weapon rather than charges.
    VehicleUnit* tank = MakeTank(kGermanForce, 325.0f, 300.0f, 0.0f);
    ASSERT_TRUE(tank->IsArmored(0, 0));
    unit->antitankCount = 2;
    for (uint32_t weapon : {198u, 201u}) {
        SCOPED_TRACE(weapon);
        unit->antitankWeapon = weapon;
        type.demolition = 1;
        EXPECT_EQ(unit->ChooseThrownItem(tank, 25.0f, &chance), InfantryUnit::ThrownItem::kCharge);
        type.demolition = 0;
        EXPECT_EQ(unit->ChooseThrownItem(tank, 25.0f, &chance), InfantryUnit::ThrownItem::kAntitank);
    }
    unit->antitankWeapon = 200;
    EXPECT_EQ(unit->ChooseThrownItem(tank, 25.0f, &chance), InfantryUnit::ThrownItem::kCharge);
    unit->assaultLevel = 0;
    EXPECT_EQ(unit->ChooseThrownItem(tank, 25.0f, &chance), InfantryUnit::ThrownItem::kAntitank);
    EXPECT_NEAR(chance, (1.2f - 25.0f * 0.00666667f) * 0.001f, 1e-7f);
}

TEST_F(InfantryBehaviourTest, AGrenadeThrownUsesOneAndWaitsBeforeTheNext)
{
    MakeTeam(6);
    InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    InfantryUnit* enemy = MakeAt(kTestType, kGermanForce, 315.0f, 300.0f);
    unit->target = enemy;
    unit->orderType = 1;
    unit->explosiveCount = 6;
    int step = 0;
    for (; step < 200000 && unit->explosiveCount == 6; ++step)
        unit->ThrowAtTarget();
    ASSERT_EQ(unit->explosiveCount, 5);
    EXPECT_FLOAT_EQ(unit->aimTimer, 1.5f);
    EXPECT_EQ(CountShots(*battle_, unit), 1);
    EXPECT_EQ(unit->members[0].state, 9u);
    // Nothing more until the timer has run out.
    for (int i = 0; i < 1000; ++i)
        unit->ThrowAtTarget();
    EXPECT_EQ(unit->explosiveCount, 5);
}

TEST_F(InfantryBehaviourTest, AChargeIsNeverThrownAtAPointWhereOwnMenStand)
{
    struct Case {
        bool friendly;
        float offset;
        bool thrown;
    };
    // Sappers told to blast a point 20 m off hold their charge while men of their own side stand
    // within 7 m of it; the enemy there, or friends further off, do not stop them.
    const Case cases[] = {{true, 5.0f, false}, {true, 10.0f, true}, {false, 5.0f, true}};
    InfantryTypeRecord& type = MakeTeam(6);
    type.demolition = 1;
    std::vector<Unit*> earlier;
    for (const Case& c : cases) {
        for (Unit* unit : earlier)
            unit->active = 0;
        InfantryUnit* sappers = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
        sappers->areaTarget = 1;
        sappers->areaX = 320.0f;
        sappers->areaY = 300.0f;
        sappers->assaultLevel = 2;
        InfantryUnit* other =
            MakeAt(kTestType, c.friendly ? kUsForce : kGermanForce, 320.0f, 300.0f + c.offset);
        earlier.push_back(sappers);
        earlier.push_back(other);
        for (int i = 0; i < 20000 && sappers->assaultLevel == 2; ++i)
            sappers->ThrowAtTarget();
        EXPECT_EQ(sappers->assaultLevel == 1, c.thrown) << c.friendly << " " << c.offset;
    }
}

TEST_F(InfantryBehaviourTest, NoCloseAssaultSixteenMetresOff)
{
    MakeTeam(6);
    InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    InfantryUnit* enemy = MakeAt(kTestType, kGermanForce, 316.0f, 301.0f);
    unit->target = enemy;
    for (int i = 0; i < 20000; ++i)
        unit->CloseAssault();
    EXPECT_EQ(enemy->casualties, 0);
    // From 5 m the assault does tell, and the enemy turns on its assailant.
    enemy->x = 305.0f;
    enemy->y = 300.0f;
    for (int i = 0; i < 20000 && enemy->casualties == 0; ++i)
        unit->CloseAssault();
    EXPECT_GT(enemy->casualties, 0);
    EXPECT_EQ(enemy->target, unit);
}

TEST_F(InfantryBehaviourTest, AManFallenInCloseAssaultCountsInTheAssailantsActivity)
{
    MakeTeam(6);
    InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    InfantryUnit* enemy = MakeAt(kTestType, kGermanForce, 305.0f, 300.0f);
    unit->target = enemy;
    battle_->fireCounter = {};
    for (int i = 0; i < 20000 && enemy->casualties == 0; ++i)
        unit->CloseAssault();
    ASSERT_EQ(enemy->casualties, 1);
    // 99,999 for the assault, far over what makes a minute count as quiet, and only for the side
    // that made it.
    EXPECT_EQ(battle_->fireCounter[SideNumberOf(unit->side)], 99999);
    EXPECT_EQ(battle_->fireCounter[SideNumberOf(enemy->side)], 0);
}

TEST_F(InfantryBehaviourTest, ADaisyChainIsClearedAtOnce)
{
    MakeTeam(9);
    InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    FortificationUnit* chain = MakeWork(FortificationUnit::kMineChain, 310.0f, 300.0f);
    for (int step = 0; step < 200000 && chain->active; ++step)
        unit->ClearMines();
    EXPECT_EQ(chain->active, 0);
    // No charge was needed.
    EXPECT_EQ(CountShots(*battle_, unit), 0);
}

TEST_F(InfantryBehaviourTest, SappersBlowAMinefieldWithAChargeThrownLikeAnyOther)
{
    InfantryTypeRecord& type = MakeTeam(9);
    type.demolition = 1;
    InfantryUnit* sappers = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    sappers->orderType = 1;
    sappers->assaultLevel = 2;
    sappers->hide = 1;
    FortificationUnit* mines = MakeWork(FortificationUnit::kPersonnelMines, 315.0f, 300.0f);
    for (int step = 0; step < 400000 && mines->active; ++step)
        sappers->ClearMines();
    ASSERT_EQ(mines->active, 0);
    // One charge is used and thrown: the throw waits, shows the throwing pose of standing men and
    // ends the men's hiding, as every throw does.
    EXPECT_EQ(sappers->assaultLevel, 1);
    EXPECT_EQ(CountShots(*battle_, sappers), 1);
    EXPECT_FLOAT_EQ(sappers->aimTimer, 1.5f);
    EXPECT_EQ(sappers->members[0].state, 9u);
    EXPECT_EQ(sappers->hide, 0);
}

TEST_F(InfantryBehaviourTest, ASpottersAimErrorStaysWithinItsQuality)
{
    InfantryTypeRecord& type = MakeTeam(2);
    MakeWeapon(5);
    type.weapon = kTestWeapon;
    InfantryUnit* spotter = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    spotter->quality = 4;
    ASSERT_EQ(spotter->GetQualityLevel(), 4);
    float widest = 0.0f;
    float widestClose = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        spotter->SetAimError(false);
        EXPECT_LE(std::fabs(spotter->spotterMarkX), 240.0f);
        EXPECT_LE(std::fabs(spotter->spotterMarkY), 240.0f);
        widest = std::max(widest, std::fabs(spotter->spotterMarkX));
        spotter->SetAimError(true);
        widestClose = std::max(widestClose, std::fabs(spotter->spotterMarkY));
    }
    EXPECT_GT(widest, 150.0f);
    EXPECT_LE(widestClose, 240.0f);
    // At quality 1 the spread is 375 m.
    spotter->quality = 1;
    for (int i = 0; i < 500; ++i) {
        spotter->SetAimError(false);
        EXPECT_LE(std::fabs(spotter->spotterMarkX), 375.0f);
    }
}

TEST_F(InfantryBehaviourTest, ASpottersAimErrorStraysToEverySideAlike)
{
    InfantryTypeRecord& type = MakeTeam(2);
    MakeWeapon(5);
    type.weapon = kTestWeapon;
    InfantryUnit* spotter = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    spotter->quality = 4;
    // At quality 4 the error on each axis is the nearer of two draws within 240 m: centred on
    // the point itself.
    double sumX = 0.0;
    double sumY = 0.0;
    int nearHalf = 0;
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
        spotter->SetAimError(false);
        sumX += spotter->spotterMarkX;
        sumY += spotter->spotterMarkY;
        if (std::fabs(spotter->spotterMarkX) <= 120.0f)
            ++nearHalf;
    }
    EXPECT_LT(std::fabs(sumX / kDraws), 12.0);
    EXPECT_LT(std::fabs(sumY / kDraws), 12.0);
    // Two draws within 240 m: the nearer lies within 120 m three times in four.
    EXPECT_NEAR(static_cast<double>(nearHalf) / kDraws, 0.75, 0.04);
}

TEST_F(InfantryBehaviourTest, TwoSquadsOrderedToFireAtEachOtherExchangeFireInTheFirstMinute)
{
    // A rifle squad of each side, from the game data.
    constexpr int kRifleSquad = 20;
    constexpr int kGrenadierSquad = 250;
    auto* a = new StressWatcher();
    a->InitialiseFromType(kRifleSquad, kUsForce, 3, 200.0f, 300.0f, 0.0f);
    auto* b = new StressWatcher();
    b->InitialiseFromType(kGrenadierSquad, kGermanForce, 3, 400.0f, 300.0f, 180.0f);
    for (StressWatcher* unit : {a, b}) {
        battle_->AddUnit(unit);
        unit->active = 1;
        unit->spottedLevel = 5;
    }
    a->target = b;
    b->target = a;
    battle_->RunActionPhase(true, true);
    EXPECT_GT(CountShots(*battle_, a), 0);
    EXPECT_GT(CountShots(*battle_, b), 0);
    EXPECT_GT(a->highest, 0.0f);
    EXPECT_GT(b->highest, 0.0f);
}

TEST_F(InfantryBehaviourTest, ASquadOrderedAcrossOpenGroundCoversItsPaceInAMinute)
{
    constexpr int kRifleSquad = 20;
    constexpr int kPlainMove = 20;
    constexpr int kVehicleMove = 26;
    constexpr int kMinuteSteps = 2400;
    auto* squad = new InfantryUnit();
    squad->InitialiseFromType(kRifleSquad, kUsForce, 3, 100.0f, 300.0f, 0.0f);
    battle_->AddUnit(squad);
    squad->active = 1;
    squad->spottedLevel = 5;
    ASSERT_GE(squad->GetSpeedClass(), 3);
    squad->IssueOrder(500.0f, 300.0f, kPlainMove, nullptr, true, false, false, true);
    ASSERT_EQ(squad->waypointCount, 1);
    EXPECT_EQ(squad->commandDelay, 0.0f);
    // A tank sent the same way on the next lane moves on too.
    VehicleUnit* tank = MakeTank(kUsForce, 100.0f, 400.0f, 0.0f);
    tank->IssueOrder(500.0f, 400.0f, kVehicleMove, nullptr, true, false, false, true);
    ASSERT_EQ(tank->waypointCount, 1);
    battle_->RunActionPhase(true, true);
    // The computed minute is shown from its start: the squad stands where it began until played.
    EXPECT_FLOAT_EQ(squad->x, 100.0f);
    for (int step = 0; step <= kMinuteSteps; step += 40)
        battle_->StepReplayTo(step);
    // A plain move is walked at 3.2 miles an hour by a squad of either quicker speed class.
    const float perStep = 3.2f * 0.4473f * 0.025f;
    EXPECT_NEAR(squad->x - 100.0f, perStep * kMinuteSteps, 1.0f);
    EXPECT_NEAR(squad->y, 300.0f, 0.5f);
    EXPECT_GT(tank->x - 100.0f, 50.0f);
}

TEST_F(InfantryBehaviourTest, AMachineGunTeamThatMovedSetsUpAndFiresAgain)
{
    // A machine-gun team moved a short way takes a set-up time for its gun; standing, the time runs
    // out and the team takes on the enemy squad far in front of it within the minute.
    constexpr int kMachineGunTeam = 22;
    constexpr int kGrenadierSquad = 250;
    constexpr int kPlainMove = 20;
    constexpr int kMinuteSteps = 2400;
    auto* team = new StressWatcher();
    team->InitialiseFromType(kMachineGunTeam, kUsForce, 3, 20.0f, 300.0f, 0.0f);
    auto* enemy = new StressWatcher();
    enemy->InitialiseFromType(kGrenadierSquad, kGermanForce, 3, 580.0f, 300.0f, 180.0f);
    for (StressWatcher* unit : {team, enemy}) {
        battle_->AddUnit(unit);
        unit->active = 1;
        unit->spottedLevel = 5;
    }
    ASSERT_TRUE(team->HasDirectFireWeapon(false));
    team->IssueOrder(35.0f, 300.0f, kPlainMove, nullptr, true, false, false, true);
    ASSERT_EQ(team->waypointCount, 1);
    battle_->RunActionPhase(true, true);
    for (int step = 0; step <= kMinuteSteps; step += 40)
        battle_->StepReplayTo(step);
    EXPECT_EQ(team->waypointCount, 0);
    EXPECT_GE(team->nextShotDelay, 0.0f);
    EXPECT_GT(CountShots(*battle_, team), 0);
}

TEST_F(InfantryBehaviourTest, MenWhoRanGetTheirBreathBackStandingStill)
{
    // A squad runs 60 metres and then stands: the run tires it, standing rests it again, at no less
    // than 0.006 fatigue points a step.
    constexpr int kRifleSquad = 20;
    constexpr int kRun = 31;
    auto* squad = new InfantryUnit();
    squad->InitialiseFromType(kRifleSquad, kUsForce, 3, 100.0f, 300.0f, 0.0f);
    battle_->AddUnit(squad);
    squad->active = 1;
    squad->spottedLevel = 5;
    squad->IssueOrder(160.0f, 300.0f, kRun, nullptr, true, false, false, true);
    ASSERT_EQ(squad->waypointCount, 1);
    float peak = 0.0f;
    int arrivedAt = -1;
    for (int step = 0; step < 2400; ++step) {
        battle_->stepClock = step;
        squad->UpdateTick();
        peak = std::max(peak, squad->FatiguePoints());
        if (arrivedAt < 0 && squad->waypointCount == 0)
            arrivedAt = step;
    }
    ASSERT_GE(arrivedAt, 0);
    const int standing = 2400 - arrivedAt;
    EXPECT_GT(peak, 5.0f);
    EXPECT_LE(squad->FatiguePoints(), std::max(0.0f, peak - 0.006f * static_cast<float>(standing - 40)));
}

TEST_F(InfantryBehaviourTest, AnAntitankWeaponIsFiredOnlyOnItsStepsAndUsesOneRound)
{
    InfantryTypeRecord& type = MakeTeam(6);
    type.category = 1;
    InfantryUnit* squad = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    // An enemy tank 40 m off showing its side.
    VehicleUnit* tank = MakeTank(kGermanForce, 340.0f, 300.0f, 90.0f);
    squad->antitankWeapon = 101;
    squad->antitankCount = 2;
    squad->orderType = 1;
    // Off its steps, or while an action allows no antitank fire, nothing happens.
    squad->lastStep = 81;
    for (int i = 0; i < 2000; ++i)
        squad->FireAntitankWeapon();
    squad->lastStep = 80;
    squad->orderType = 2;
    for (int i = 0; i < 2000; ++i)
        squad->FireAntitankWeapon();
    EXPECT_EQ(squad->antitankCount, 2);
    squad->orderType = 1;
    for (int i = 0; i < 20000 && squad->antitankCount == 2; ++i)
        squad->FireAntitankWeapon();
    EXPECT_EQ(squad->antitankCount, 1);
    EXPECT_EQ(CountShots(*battle_, squad), 1);
    EXPECT_EQ(squad->kindOrderFlag, 0);
    EXPECT_EQ(squad->target, nullptr);
    (void)tank;
}

TEST_F(InfantryBehaviourTest, ARocketIsFiredAtMenOnlyByATeamFitToFightAtMenFitToFight)
{
    struct Case {
        bool teamCaptured;
        int squadMorale;
        bool fires;
    };
    // With no armour about, the team may fire a rocket at a group of men 30 m off (its weapon reaches 60 m):
    // only while it can fight itself, and only at men who still fight (a broken group is left alone).
    const Case cases[] = {{false, 0, true}, {false, 4, true}, {false, 5, false}, {true, 0, false}};
    InfantryTypeRecord& type = MakeTeam(4);
    type.category = 1;
    std::vector<Unit*> earlier;
    for (const Case& c : cases) {
        // The units of the cases before stay in the battle, out of it.
        for (Unit* unit : earlier)
            unit->active = 0;
        InfantryUnit* team = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
        team->antitankWeapon = 104;
        team->antitankCount = 1;
        team->orderType = 1;
        team->lastStep = 80;
        team->captured = c.teamCaptured ? 1 : 0;
        InfantryUnit* squad = MakeAt(kTestType, kGermanForce, 330.0f, 300.0f);
        squad->stress = StressFor(c.squadMorale);
        ASSERT_EQ(squad->GetMoraleState(), c.squadMorale);
        earlier.push_back(team);
        earlier.push_back(squad);
        for (int i = 0; i < 3000 && team->antitankCount == 1; ++i)
            team->FireAntitankWeapon();
        EXPECT_EQ(team->antitankCount == 0, c.fires) << c.teamCaptured << " " << c.squadMorale;
        EXPECT_EQ(CountShots(*battle_, team), c.fires ? 1 : 0);
    }
}

// A sniper and a rifle squad 400 m off in the open, the sniper laid on the squad.
class SniperTest : public InfantryBehaviourTest {
  protected:
    void SetUp() override
    {
        InfantryBehaviourTest::SetUp();
        sniper_ = new FireWatcher();
        sniper_->InitialiseFromType(kGermanSniper, kGermanForce, 3, 200.0f, 100.0f, 0.0f);
        squad_ = new FireWatcher();
        squad_->InitialiseFromType(kRifleSquad, kUsForce, 3, 200.0f, 500.0f, 180.0f);
        for (FireWatcher* unit : {sniper_, squad_}) {
            battle_->AddUnit(unit);
            unit->active = 1;
            unit->spottedLevel = 5;
        }
        sniper_->target = squad_;
    }
    static constexpr int kGermanSniper = 262;
    static constexpr int kUsSniper = 31;
    static constexpr int kRifleSquad = 20;
    static constexpr int kDoneWithReplay = 10;
    FireWatcher* sniper_ = nullptr;
    FireWatcher* squad_ = nullptr;
};

TEST_F(SniperTest, TheSnipersCarryAScopedRifleOfTheSnipersKind)
{
    for (int type : {kGermanSniper, kUsSniper}) {
        const WeaponRecord& rifle =
            gWeaponTable.Row(static_cast<int32_t>(gInfantryTypeTable.Row(type).weapon));
        EXPECT_EQ(rifle.kind, 7u) << type;
        EXPECT_GE(rifle.maxRange, 600.0f) << type;
        EXPECT_EQ(gRoundTable.Row(rifle.RoundRow(0)).kind, 0u) << type;
    }
}

TEST_F(SniperTest, AnAimedShotIsOneBulletOfTheSnipersKindThenALongPause)
{
    sniper_->orderType = 1;
    const uint16_t rounds = sniper_->ammunition[0];
    for (int i = 0; i < 4000 && CountShots(*battle_, sniper_) == 0; ++i)
        sniper_->AimedFire();
    ASSERT_EQ(CountShots(*battle_, sniper_), 1);
    const ShotRecord* shot = nullptr;
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < battle_->TimedItems(list).Count(); ++i) {
            auto* item = static_cast<ShotRecord*>(battle_->TimedItems(list).GetAt(i));
            if (item->shooter == sniper_)
                shot = item;
        }
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->shotKind, 7);
    EXPECT_GT(sniper_->nextShotDelay, 10.0f);
    EXPECT_EQ(sniper_->ammunition[0], rounds - 1);
}

TEST_F(SniperTest, AimedShotsFellMenOfASquadFarOffAndShakeTheRest)
{
    // A few aimed shots a minute; a shot kills one man at most (the hit rules' own test). Each
    // minute is played out and done with, as the player does, so that the next one starts where
    // this one ended and the minute's events are its own.
    int shots = 0;
    int minutes = 0;
    for (; minutes < 8 && squad_->casualtiesSeen == 0; ++minutes) {
        sniper_->target = squad_;
        battle_->RunActionPhase(true, true);
        shots += CountShots(*battle_, sniper_);
        battle_->HandleBattleCommand(kDoneWithReplay);
    }
    EXPECT_GT(squad_->casualtiesSeen, 0) << shots << " shots in " << minutes << " minutes";
    EXPECT_LE(shots, 8 * minutes);
    EXPECT_GT(squad_->highest, 0.0f);
}

TEST_F(InfantryBehaviourTest, BetweenShotsTheMenOfTheLowOrdersKeepDown)
{
    InfantryTypeRecord& type = MakeTeam(6);
    type.category = 1;
    InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
    struct Case {
        uint32_t order;
        float speed;
        uint32_t pose;
    };
    // Sneak and crawl keep down; a plain move leaves the men as they were (pose 7 here).
    const Case cases[] = {{2, 0.0f, 3},  {2, 0.05f, 4}, {7, 0.0f, 3},
                          {7, 0.05f, 4}, {4, 0.0f, 7},  {4, 0.05f, 7}};
    for (const Case& c : cases) {
        ASSERT_EQ(gOrderTypeTable.Row(static_cast<int32_t>(c.order)).firePausePose != 0, c.pose != 7);
        for (auto& member : unit->members)
            member.state = 7;
        unit->orderType = c.order;
        unit->speed = c.speed;
        unit->SetWeaponMode();
        const int figures = unit->IsSplittableSquad() ? InfantryUnit::kFigures : 1;
        for (int k = 0; k < figures; ++k)
            EXPECT_EQ(unit->members[k].state, c.pose) << c.order << " " << c.speed << " figure " << k;
    }
}

TEST_F(InfantryBehaviourTest, ASpotterFiresWithoutAimErrorOnlyAtItsOwnSidesReferencePoint)
{
    // A registered point of the spotter's own side beside the area point does away with the aim
    // error; one of the enemy's does not.
    InfantryTypeRecord& type = MakeTeam(2);
    MakeWeapon(5);
    type.weapon = kTestWeapon;
    for (const bool ownPoint : {true, false}) {
        SCOPED_TRACE(ownPoint ? "own point" : "enemy point");
        InfantryUnit* spotter = MakeAt(kTestType, kUsForce, 200.0f, 200.0f);
        ASSERT_TRUE(spotter->IsArtillerySpotter());
        auto* point = new FortificationUnit();
        point->InitialiseFromType(FortificationUnit::kTargetPoint, ownPoint ? kUsForce : kGermanForce, 262.0f,
                                  201.0f, 0.0f);
        point->active = 1;
        battle_->AddUnit(point);
        spotter->areaTarget = 1;
        spotter->areaX = 260.0f;
        spotter->areaY = 200.0f;

        // At the start of a phase an aim error over the point is forgotten.
        spotter->spotterMarkX = 80.0f;
        spotter->spotterMarkY = -60.0f;
        spotter->BeginActionPhase();
        EXPECT_EQ(spotter->spotterMarkX == 0.0f && spotter->spotterMarkY == 0.0f, ownPoint);

        // At the start of a fire task no aim error is drawn over the point.
        spotter->spotterMarkX = 0.0f;
        spotter->spotterMarkY = 0.0f;
        spotter->nextShotDelay = 0.0f;
        spotter->aimTime = 100.0f;
        spotter->spotterCallIdle = 1;
        spotter->spotterCallActive = 0;
        spotter->SpotForArtillery();
        EXPECT_EQ(spotter->spotterMarkX == 0.0f && spotter->spotterMarkY == 0.0f, ownPoint);
        // Out of the way of the next case.
        point->x = point->y = 5000.0f;
    }
}

TEST_F(InfantryBehaviourTest, ASpottersBarrageFiresItsRoundsPerStepUntilTheAmmunitionEnds)
{
    InfantryTypeRecord& type = MakeTeam(2);
    MakeWeapon(5);
    type.weapon = kTestWeapon;
    struct Case {
        uint32_t perStep;
        uint16_t rounds;
        int fired;
    };
    // 0 rounds a step counts as 4; the last round ends the barrage early.
    const Case cases[] = {{3, 10, 3}, {0, 10, 4}, {6, 2, 2}, {1, 10, 1}};
    for (const Case& c : cases) {
        type.figureKind[1] = c.perStep;
        InfantryUnit* spotter = MakeAt(kTestType, kUsForce, 200.0f, 200.0f);
        ASSERT_TRUE(spotter->IsArtillerySpotter());
        spotter->areaTarget = 1;
        spotter->areaX = 260.0f;
        spotter->areaY = 200.0f;
        spotter->nextShotDelay = 0.0f;
        spotter->aimTime = 0.02f;
        spotter->ammunition[0] = c.rounds;
        const auto before = static_cast<int>(spotter->spotterShotCount);
        spotter->SpotForArtillery();
        EXPECT_EQ(static_cast<int>(spotter->spotterShotCount) - before, c.fired)
            << c.perStep << " " << c.rounds;
        EXPECT_EQ(spotter->ammunition[0], c.rounds - c.fired);
        EXPECT_EQ(spotter->aimTime, 0.0f);
    }
}

TEST_F(InfantryBehaviourTest, ACapturedUnitWatchedByAnEnemyCloseByIsFreedOnlyByACountWithSeven)
{
    InfantryTypeRecord& type = MakeTeam(2);
    type.category = 1;
    // Few friends against a tank 20 m off: the count stays below 0 and the men stay prisoners;
    // enough friends about them turn it.
    for (const int friends : {1, 12}) {
        InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
        unit->captured = 1;
        VehicleUnit* tank = MakeTank(kGermanForce, 320.0f, 300.0f, 0.0f);
        ASSERT_TRUE(tank->CanSeeUnit(unit, nullptr));
        std::vector<InfantryUnit*> near;
        for (int k = 0; k < friends; ++k)
            near.push_back(MakeAt(kTestType, kUsForce, 290.0f, 290.0f + static_cast<float>(k)));
        const bool positive = unit->CountSurrender(7).balance > 0.0f;
        EXPECT_EQ(positive, friends > 1);
        for (int step = 0; step < 300 && unit->captured; ++step)
            unit->CheckThreats();
        EXPECT_EQ(unit->captured, positive ? 0 : 1) << friends;
        EXPECT_EQ(unit->freed, positive ? 1 : 0) << friends;
        // Clear the ground for the next case.
        for (InfantryUnit* f : near)
            f->active = 0;
        tank->active = 0;
        unit->active = 0;
    }
}

TEST_F(InfantryBehaviourTest, EachFriendInSightHasItsOwnOneInSixChanceToFreePrisoners)
{
    InfantryTypeRecord& type = MakeTeam(2);
    type.category = 1;
    struct Case {
        int friends;
        double chance;
    };
    // No enemy about: a step frees the prisoners when one of the friends within 30 m that can
    // see them succeeds with its 1-in-6 draw.
    const Case cases[] = {{1, 1.0 / 6.0}, {6, 1.0 - std::pow(5.0 / 6.0, 6.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.friends);
        InfantryUnit* unit = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
        std::vector<InfantryUnit*> near;
        for (int k = 0; k < c.friends; ++k) {
            near.push_back(MakeAt(kTestType, kUsForce, 290.0f, 290.0f + 3.0f * static_cast<float>(k)));
            ASSERT_TRUE(near.back()->CanSeeUnit(unit, nullptr));
        }
        constexpr int kSteps = 1500;
        int freedSteps = 0;
        for (int step = 0; step < kSteps; ++step) {
            unit->captured = 1;
            unit->freed = 0;
            unit->waypointCount = 0;
            unit->x = 300.0f;
            unit->y = 300.0f;
            unit->CheckThreats();
            if (!unit->captured)
                ++freedSteps;
        }
        EXPECT_NEAR(static_cast<double>(freedSteps) / kSteps, c.chance, 0.05);
        for (InfantryUnit* f : near)
            f->active = 0;
        unit->active = 0;
    }
}

TEST_F(InfantryBehaviourTest, AMortarTeamFiringAtASquadInTheOpenBringsCasualtiesAndStress)
{
    constexpr int kMortarTeam = 24;
    constexpr int kGrenadierSquad = 250;
    auto* mortar = new FireWatcher();
    mortar->InitialiseFromType(kMortarTeam, kUsForce, 3, 200.0f, 330.0f, 0.0f);
    auto* squad = new FireWatcher();
    squad->InitialiseFromType(kGrenadierSquad, kGermanForce, 3, 200.0f, 450.0f, 180.0f);
    for (FireWatcher* unit : {mortar, squad}) {
        battle_->AddUnit(unit);
        unit->active = 1;
        unit->spottedLevel = 5;
    }
    ASSERT_EQ(gWeaponTable.Row(static_cast<int32_t>(mortar->Type().weapon)).kind, 4u);
    // A wood on the squad's flank to go to ground in.
    Battlefield& map = *battle_->GetBattlefield();
    for (int i = 110; i < 125; ++i)
        for (int j = 215; j < 235; ++j) {
            uint16_t& cell = map.FineCell(i, j);
            cell = static_cast<uint16_t>((5 << 10) | (cell & Battlefield::kHeightIndexMask));
        }
    // A mortar ranges in with its first rounds: a few minutes of fire, as a few turns give, each
    // ordered afresh and each done with, as the player does. The squad stands near enough (120 m)
    // for the team to judge it worth its rounds when it looks again; one it would not take is let
    // go at its next search.
    constexpr int kDoneWithReplay = 10;
    int shots = 0;
    for (int minute = 0; minute < 6 && squad->casualtiesSeen == 0; ++minute) {
        ASSERT_TRUE(mortar->SetTarget(squad, 0.0f, 0.0f, 0, 0));
        battle_->RunActionPhase(true, true);
        shots += CountShots(*battle_, mortar);
        battle_->HandleBattleCommand(kDoneWithReplay);
    }
    EXPECT_GT(shots, 0);
    EXPECT_GT(squad->casualtiesSeen, 0) << shots << " shots, stress " << squad->highest;
    EXPECT_GT(squad->highest, 0.0f);
    EXPECT_TRUE(squad->moved) << squad->casualtiesSeen << " lost, stress " << squad->highest;
}

TEST_F(InfantryBehaviourTest, AFireMissionComesDownAfterItsSpotterFalls)
{
    InfantryTypeRecord& type = MakeTeam(2);
    MakeWeapon(5);
    type.weapon = kTestWeapon;
    // The mission is called (no longer idle) and two seconds from its barrage; then the spotter
    // is taken off the field (1), or broken where it stands (2), or stands fit (0) and fires it
    // through its own fire step as ever.
    for (int fate = 0; fate < 3; ++fate) {
        SCOPED_TRACE(fate);
        InfantryUnit* spotter = MakeAt(kTestType, kUsForce, 200.0f, 200.0f);
        ASSERT_TRUE(spotter->IsArtillerySpotter());
        spotter->areaTarget = 1;
        spotter->areaX = 260.0f;
        spotter->areaY = 200.0f;
        spotter->spotterCallIdle = 0;
        spotter->ammunition[0] = 6;
        spotter->aimTime = 2.0f;
        spotter->nextShotDelay = 0.0f;
        if (fate == 1)
            spotter->removed = 1;
        else if (fate == 2)
            spotter->stress = StressFor(7);
        ASSERT_EQ(spotter->FireMissionOutlivesSpotter(), fate != 0);
        for (int step = 0; step < 100; ++step) {
            battle_->stepClock = step;
            spotter->UpdateTick();
        }
        EXPECT_GT(CountShots(*battle_, spotter), 0);
        EXPECT_LT(spotter->ammunition[0], 6);
        battle_->EventList().RemoveAll(true);
    }
}

TEST_F(InfantryBehaviourTest, AnAntitankTeamAnswersTheTankThatHitItThoughItCannotPierceIt)
{
    // A rifle grenade team 30 m in front of a heavy tank whose armour the grenade does not pierce:
    // it fires only when that tank is the last enemy whose fire struck it.
    constexpr int kTiger = 3;
    InfantryTypeRecord& type = MakeTeam(4);
    type.category = 1;
    for (const bool struck : {false, true}) {
        SCOPED_TRACE(struck);
        InfantryUnit* team = MakeAt(kTestType, kUsForce, 300.0f, 300.0f);
        team->antitankWeapon = 101;
        team->antitankCount = 1;
        team->orderType = 1;
        team->lastStep = 80;
        auto* tank = new VehicleUnit();
        tank->InitialiseFromType(kTiger, kGermanForce, 3, 330.0f, 300.0f, 180.0f);
        tank->active = 1;
        tank->spottedLevel = 5;
        battle_->AddUnit(tank);
        if (struck) {
            // Its fire reaches the team: the team keeps it as the last enemy that hit it.
            ShotRecord shot;
            shot.shotKind = 1;
            shot.startX = tank->x;
            shot.startY = tank->y;
            gFiringUnit = tank;
            team->TakeHit(0.0f, 0, &shot);
            gFiringUnit = nullptr;
            EXPECT_EQ(team->fireTarget, tank);
        }
        for (int i = 0; i < 3000 && team->antitankCount == 1; ++i)
            team->FireAntitankWeapon();
        EXPECT_EQ(team->antitankCount == 0, struck);
        EXPECT_EQ(CountShots(*battle_, team), struck ? 1 : 0);
        // The next action phase starts without it, and a reset of the unit's state clears it.
        team->BeginActionPhase();
        EXPECT_EQ(team->fireTarget, nullptr);
        team->fireTarget = tank;
        team->ResetState();
        EXPECT_EQ(team->fireTarget, nullptr);
        team->active = 0;
        tank->active = 0;
    }
}
