#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/ObjectiveFlag.h"
#include "framework/Random.h"
#include "opponent/Crowding.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "opponent/PlanningGlobals.h"
#include "tests/battle/BattleFixture.h"

namespace {

// A unit whose riding, capture and freeing a test sets.
class PlanUnit : public TestUnit {
  public:
    explicit PlanUnit(int32_t kind) : TestUnit(kind) {}
    bool IsPassenger(bool) override { return riding; }
    bool WasFreed() override { return freed; }
    bool HasAmmunition() override { return ammunition; }
    int32_t GetSpeedClass() override { return speedClass; }
    void IssueOrder(float px, float py, int32_t orderCode, Unit*, bool, bool, bool, bool) override
    {
        orders.push_back(orderCode);
        orderX = px;
        orderY = py;
    }
    int32_t PlanMovement(bool, bool) override
    {
        ++movesPlanned;
        return 1;
    }
    bool riding = false;
    bool freed = false;
    bool ammunition = true;
    int movesPlanned = 0;
    int32_t speedClass = 2;
    std::vector<int32_t> orders;
    float orderX = 0.0f;
    float orderY = 0.0f;
};

// An objective group whose priority a test fixes.
class FixedObjective : public ObjectiveGroup {
  public:
    explicit FixedObjective(float value) : value_(value) {}
    void ComputePriority() override { priority = value_; }

  private:
    float value_;
};

class PlanUpkeepTest : public ::testing::Test {
  protected:
    PlanUpkeepTest()
    {
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
        plan_ = new ObjectList;
        plan_->Initialize();
        fixture_.battle->planGroups[kAlliedSide] = plan_;
    }
    PlanUnit* Add(int32_t kind, uint8_t sideByte, float x = 100.0f, float y = 100.0f)
    {
        auto* unit = new PlanUnit(kind);
        unit->side = SideByte(sideByte);
        unit->x = x;
        unit->y = y;
        unit->active = 1;
        unit->spottedLevel = 2;
        fixture_.battle->AddUnit(unit);
        return unit;
    }
    PlanGroup* Group(int32_t kind)
    {
        auto* group = new PlanGroup;
        group->kind = kind;
        plan_->Append(group);
        return group;
    }
    void AddObjectives(std::initializer_list<float> priorities)
    {
        Battle& battle = *fixture_.battle;
        battle.objectiveGroups = new ObjectList;
        battle.objectiveGroups->Initialize();
        for (float p : priorities)
            battle.objectiveGroups->Append(new FixedObjective(p));
    }

    BattleFixture fixture_;
    ObjectList* plan_ = nullptr;
};

TEST_F(PlanUpkeepTest, APassengerIsCollectedOnlyOnceItHasDismounted)
{
    PlanUnit* rider = Add(Unit::kInfantry, 0);
    rider->riding = true;
    Add(Unit::kAircraft, 0);
    Add(Unit::kFortification, 0);
    Add(Unit::kInfantry, 1);
    fixture_.battle->CollectSideUnits();
    EXPECT_EQ(plan_->Count(), 0) << "an empty new pool is not kept";

    rider->riding = false;
    fixture_.battle->CollectSideUnits();
    ASSERT_EQ(plan_->Count(), 1);
    auto* pool = static_cast<PlanGroup*>(plan_->GetAt(0));
    EXPECT_EQ(pool->kind, kPlanPool);
    ASSERT_EQ(pool->Count(), 1);
    EXPECT_EQ(pool->GetAt(0), rider);
    fixture_.battle->CollectSideUnits();
    EXPECT_EQ(pool->Count(), 1) << "no unit twice";
}

TEST_F(PlanUpkeepTest, ACapturedEnemyServesItsCaptorUntilFreed)
{
    PlanUnit* prisoner = Add(Unit::kInfantry, 1);
    prisoner->captured = true;
    PlanUnit* held = Add(Unit::kInfantry, 0);
    PlanGroup* holding = Group(kPlanHolding);
    holding->Append(held);
    fixture_.battle->CollectSideUnits();
    auto* pool = FindGroupOfKind(*plan_, kPlanPool);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->Count(), 1);
    EXPECT_EQ(pool->GetAt(0), prisoner);
    EXPECT_EQ(holding->Count(), 1) << "a unit another group holds stays there";

    prisoner->freed = true;
    held->freed = true;
    fixture_.battle->CollectSideUnits();
    ASSERT_EQ(pool->Count(), 1);
    EXPECT_EQ(pool->GetAt(0), held) << "a freed unit of the side moves into the pool";
    EXPECT_EQ(holding->Count(), 0);
}

TEST_F(PlanUpkeepTest, AGroupEmptiedByTheDropoutsGoesNextTurn)
{
    PlanUnit* stuck = Add(Unit::kVehicle, 0);
    stuck->immobilised = 1;
    stuck->waypointCount = 1;
    PlanGroup* group = Group(kPlanFree);
    group->Append(stuck);
    fixture_.battle->PlanGroups();
    PlanGroup* dropouts = FindGroupOfKind(*plan_, kPlanDropouts);
    ASSERT_NE(dropouts, nullptr);
    EXPECT_EQ(dropouts->GetAt(0), stuck);
    EXPECT_EQ(stuck->waypointCount, 0);
    EXPECT_GE(plan_->IndexOf(group), 0) << "emptied this turn, kept till the next";
    fixture_.battle->PlanGroups();
    EXPECT_LT(plan_->IndexOf(group), 0);
}

TEST_F(PlanUpkeepTest, ReleasedGroupsGoWhereTheWeightAndTimeCallForThem)
{
    gSideCodeIsOpponent = true;
    fixture_.battle->currentTurn = 5;
    fixture_.battle->lastTurn = 30;
    const struct {
        float priority;
        int32_t kind;
    } cases[] = {{0.5f, kPlanReleased}, {0.6f, kPlanHeading}};
    for (const auto& c : cases) {
        DeleteAndNull(fixture_.battle->objectiveGroups);
        AddObjectives({c.priority, 0.0f, 0.0f});
        plan_->RemoveAll(true);
        PlanGroup* released = Group(kPlanReleased);
        released->Append(Add(Unit::kInfantry, 0));
        fixture_.battle->PlanGroups();
        EXPECT_EQ(released->kind, c.kind) << c.priority;
    }
}

TEST_F(PlanUpkeepTest, AReleasedGroupTakesInTheObjectivesHolders)
{
    gSideCodeIsOpponent = true;
    AddObjectives({0.0f, 1.0f});
    PlanGroup* released = Group(kPlanReleased);
    released->Append(Add(Unit::kInfantry, 0));
    PlanGroup* holders = Group(kPlanHolding + 1);
    Unit* holder = Add(Unit::kInfantry, 0);
    holders->Append(holder);
    fixture_.battle->PlanGroups();
    EXPECT_EQ(released->kind, kPlanHeading + 1);
    ASSERT_EQ(released->Count(), 2);
    EXPECT_EQ(released->GetAt(1), holder);
    EXPECT_EQ(plan_->Count(), 1);
}

TEST_F(PlanUpkeepTest, KindsNamingNothingBecomeIdle)
{
    AddObjectives({0.0f});
    const struct {
        int32_t kind;
        bool opponent;
        int32_t after;
    } cases[] = {
        {kPlanHolding + 1, false, kPlanFree},
        {kPlanHolding + 1, true, kPlanReleased},
        {-5531, false, kPlanFree},
        {-5531, true, kPlanReleased},
        {kPlanHolding, true, kPlanHolding},
        // A heading kind beyond the objectives is the group's own to mend: toward the first.
        {kPlanHeading + 7, true, kPlanHeading},
        {kPlanPool, true, kPlanPool},
    };
    for (const auto& c : cases) {
        gSideCodeIsOpponent = c.opponent;
        plan_->RemoveAll(true);
        PlanGroup* group = Group(c.kind);
        group->Append(Add(Unit::kInfantry, 0));
        fixture_.battle->PlanGroups();
        // A free group is then sent on (to nothing here) and keeps its kind.
        EXPECT_EQ(group->kind, c.after) << c.kind << " " << c.opponent;
    }
    // Without objective groups a heading kind names nothing either.
    DeleteAndNull(fixture_.battle->objectiveGroups);
    gSideCodeIsOpponent = true;
    plan_->RemoveAll(true);
    PlanGroup* group = Group(kPlanHeading);
    group->Append(Add(Unit::kInfantry, 0));
    fixture_.battle->PlanGroups();
    EXPECT_EQ(group->kind, kPlanReleased);
}

TEST_F(PlanUpkeepTest, FreeGroupsWantingOneObjectiveGoNearestFirst)
{
    // Two objectives: 1 at (1000, 1000), 0 at (1000, 1430), both with a point still in dispute.
    Battle& battle = *fixture_.battle;
    battle.objectiveGroups = new ObjectList;
    battle.objectiveGroups->Initialize();
    const float centres[2][2] = {{1000.0f, 1430.0f}, {1000.0f, 1000.0f}};
    for (const auto& c : centres) {
        auto* point = new ObjectiveFlag(c[0], c[1], 0);
        point->contested = 1;
        battle.ObjectiveFlags().Append(point);
        auto* objective = new ObjectiveGroup;
        objective->Append(point);
        objective->centreX = c[0];
        objective->centreY = c[1];
        objective->weight = 1.0f;
        battle.objectiveGroups->Append(objective);
    }
    // Both free groups are nearer objective 1; the second group's unit is the nearer (100 m
    // against 150 m), so it commits first although it stands second in the list. The first then
    // finds objective 1 aimed at (its 150 m counting 375 m) and takes objective 0 at 280 m.
    PlanGroup* farther = Group(kPlanFree);
    farther->Append(Add(Unit::kInfantry, 0, 1000.0f, 1150.0f));
    PlanGroup* nearer = Group(kPlanFree);
    nearer->Append(Add(Unit::kInfantry, 0, 1100.0f, 1000.0f));
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SeedRandom(seed);
        farther->kind = kPlanFree;
        nearer->kind = kPlanFree;
        battle.PlanGroups();
        EXPECT_EQ(nearer->kind, kPlanHeading + 1) << seed;
        EXPECT_EQ(farther->kind, kPlanHeading + 0) << seed;
        EXPECT_EQ(static_cast<ObjectiveGroup*>(battle.objectiveGroups->GetAt(1))->targeted, 1);
    }
}

TEST_F(PlanUpkeepTest, MoreThanThreeObjectivesCountAsThree)
{
    // Turn 5 of 30, one released group: x = 1 x (1/3 + 5/30) x priority x 4.0 = 2.0 x priority
    // with three objective groups or more. Counted as four, priority 0.55 would give 0.92.
    gSideCodeIsOpponent = true;
    fixture_.battle->currentTurn = 5;
    fixture_.battle->lastTurn = 30;
    const struct {
        std::initializer_list<float> priorities;
        int32_t kind;
    } cases[] = {
        {{0.55f, 0.0f, 0.0f, 0.0f}, kPlanHeading},
        {{0.55f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, kPlanHeading},
        {{0.45f, 0.0f, 0.0f, 0.0f}, kPlanReleased},
        // One objective group: x = 1 x (1 + 1/6) x 0.45 x 4.0 = 2.1.
        {{0.45f}, kPlanHeading},
    };
    for (const auto& c : cases) {
        DeleteAndNull(fixture_.battle->objectiveGroups);
        AddObjectives(c.priorities);
        plan_->RemoveAll(true);
        PlanGroup* released = Group(kPlanReleased);
        released->Append(Add(Unit::kInfantry, 0));
        fixture_.battle->PlanGroups();
        EXPECT_EQ(released->kind, c.kind) << c.priorities.size() << " " << *c.priorities.begin();
    }
}

TEST_F(PlanUpkeepTest, UnitsThatCanNoLongerServeLeaveTheirGroups)
{
    // A unit stays when it is active, not captured, can move, and may lead or has ammunition.
    // Any other leaves; the ones still active and free gather, waypoints cleared, in the
    // dropouts' group.
    const struct {
        const char* what;
        bool active, captured, stuck, mayLead, ammunition;
        bool stays, gathers;
    } cases[] = {
        {"able and armed", true, false, false, false, true, true, false},
        {"a leader without rounds", true, false, false, true, false, true, false},
        {"out of rounds", true, false, false, false, false, false, true},
        {"unable to move", true, false, true, true, true, false, true},
        {"captured", true, true, false, false, true, false, false},
        {"inactive", false, false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        plan_->RemoveAll(true);
        PlanGroup* group = Group(kPlanHolding);
        PlanUnit* unit = Add(Unit::kInfantry, 0);
        unit->active = c.active ? 1 : 0;
        unit->captured = c.captured;
        unit->immobilised = c.stuck ? 1 : 0;
        unit->mayLead = c.mayLead ? 1 : 0;
        unit->ammunition = c.ammunition;
        unit->waypointCount = 1;
        group->Append(unit);
        fixture_.battle->PlanGroups();
        EXPECT_EQ(group->IndexOf(unit) >= 0, c.stays) << c.what;
        PlanGroup* dropouts = FindGroupOfKind(*plan_, kPlanDropouts);
        EXPECT_EQ(dropouts != nullptr && dropouts->IndexOf(unit) >= 0, c.gathers) << c.what;
        // Braced: the assertion macros end in an if-else of their own.
        if (c.gathers) {
            EXPECT_EQ(unit->waypointCount, 0) << c.what;
        } else {
            EXPECT_EQ(dropouts, nullptr) << "an unused new dropouts' group is not kept: " << c.what;
        }
    }
}

class CrowdingTest : public PlanUpkeepTest {};

TEST_F(CrowdingTest, OnlyLaterCandidatesCrowdAUnit)
{
    Battle& battle = *fixture_.battle;
    PlanUnit* alone = Add(Unit::kInfantry, 0, 100.0f, 100.0f);
    auto candidates = CollectCrowdCandidates(battle);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(CrowdingOf(candidates, 0), 0.0f);

    Add(Unit::kInfantry, 0, 108.0f, 100.0f);
    candidates = CollectCrowdCandidates(battle);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].unit, alone);
    EXPECT_EQ(CrowdingOf(candidates, 0), 1.0f);
    EXPECT_EQ(CrowdingOf(candidates, 1), 0.0f);

    Add(Unit::kInfantry, 0, 100.0f, 116.5f);
    Add(Unit::kInfantry, 0, 100.0f, 75.0f);
    candidates = CollectCrowdCandidates(battle);
    EXPECT_FLOAT_EQ(CrowdingOf(candidates, 0), 1.5f);
}

TEST_F(CrowdingTest, ACrowdedUnitStopsShortOrMovesOn)
{
    // A unit gives way when the candidates after it crowd its destination at least as much as
    // 4.41 x e^(-3.06 x s) allows, s being its sight score there: under way it stops, idle it
    // plans a new move. Every unit here stands, or is bound for, the same spot, so each
    // later candidate adds 1.
    const float spotX = 110.0f;
    const float spotY = 100.0f;
    PlanUnit probe(Unit::kInfantry);
    const float s = probe.SightScoreAt(spotX, spotY, true);
    const auto limit = static_cast<float>(4.41 * std::exp(-3.06 * static_cast<double>(s)));
    const int enough = static_cast<int>(std::ceil(limit));
    for (int others : {enough - 1, enough}) {
        fixture_.battle->UnitList().RemoveAll(true);
        // Under way, ready and nearly there: it sorts first.
        PlanUnit* mover = Add(Unit::kInfantry, 0, 100.0f, 100.0f);
        mover->waypointCount = 1;
        mover->waypoints[0].x = spotX;
        mover->waypoints[0].y = spotY;
        mover->waypoints[0].orderType = 1;
        std::vector<PlanUnit*> idle;
        for (int i = 0; i < others; ++i)
            idle.push_back(Add(Unit::kInfantry, 0, spotX, spotY));
        fixture_.battle->SpreadCrowdedInfantry();
        EXPECT_EQ(mover->waypointCount, others >= limit ? 0 : 1) << others << " after it, limit " << limit;
        // The idle ones have fewer after them than the limit asks.
        for (PlanUnit* u : idle)
            EXPECT_EQ(u->movesPlanned, 0) << others;
    }
    // All idle: the first in order has enough after it and plans a move; the second does not.
    fixture_.battle->UnitList().RemoveAll(true);
    std::vector<PlanUnit*> idle;
    for (int i = 0; i <= enough; ++i)
        idle.push_back(Add(Unit::kInfantry, 0, spotX, spotY));
    fixture_.battle->SpreadCrowdedInfantry();
    EXPECT_EQ(idle[0]->movesPlanned, 1);
    for (size_t i = 1; i < idle.size(); ++i)
        EXPECT_EQ(idle[i]->movesPlanned, 0) << i;
}

TEST_F(CrowdingTest, AUnitFarFromItsGoalIsNoCandidate)
{
    for (int32_t speed : {1, 2, 3, 4}) {
        fixture_.battle->UnitList().RemoveAll(true);
        PlanUnit* mover = Add(Unit::kInfantry, 0, 100.0f, 100.0f);
        mover->waypointCount = 1;
        mover->waypoints[0].x = 180.0f;
        mover->waypoints[0].y = 100.0f;
        mover->waypoints[0].orderType = 1;
        mover->speedClass = speed;
        EXPECT_TRUE(CollectCrowdCandidates(*fixture_.battle).empty()) << speed;
        mover->waypoints[0].x = 110.0f;
        EXPECT_EQ(CollectCrowdCandidates(*fixture_.battle).size(), 1u) << speed;
    }
}

TEST_F(CrowdingTest, ReadyUnitsComeFirstThenMoversFarthestFirst)
{
    PlanUnit* idle = Add(Unit::kInfantry, 0, 100.0f, 100.0f);
    PlanUnit* tired = Add(Unit::kInfantry, 0, 110.0f, 100.0f);
    tired->immobilised = 1;
    PlanUnit* near = Add(Unit::kInfantry, 0, 120.0f, 100.0f);
    near->waypointCount = 1;
    near->waypoints[0].x = 121.0f;
    near->waypoints[0].y = 100.0f;
    PlanUnit* far = Add(Unit::kInfantry, 0, 130.0f, 100.0f);
    far->waypointCount = 1;
    far->waypoints[0].x = 135.0f;
    far->waypoints[0].y = 100.0f;
    const auto candidates = CollectCrowdCandidates(*fixture_.battle);
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[0].unit, far);
    EXPECT_EQ(candidates[1].unit, near);
    EXPECT_EQ(candidates[2].unit, idle);
    EXPECT_EQ(candidates[3].unit, tired);
}

TEST_F(CrowdingTest, AStuckVehicleTurnsTowardATargetWellOffItsBow)
{
    const struct {
        float degrees;
        bool turned;
    } cases[] = {{29.0f, false}, {30.0f, false}, {31.0f, true}, {-31.0f, true}, {150.0f, true}};
    for (const auto& c : cases) {
        fixture_.battle->UnitList().RemoveAll(true);
        PlanUnit* vehicle = Add(Unit::kVehicle, 0, 500.0f, 500.0f);
        vehicle->immobilised = 1;
        vehicle->hasWeapon = true;
        vehicle->facing = 0.0f;
        const float radians = c.degrees * 3.14159265f / 180.0f;
        PlanUnit* enemy =
            Add(Unit::kInfantry, 1, 500.0f + 200.0f * std::cos(radians), 500.0f + 200.0f * std::sin(radians));
        vehicle->target = enemy;
        fixture_.battle->TurnImmobileVehicles();
        EXPECT_EQ(vehicle->orders.size(), c.turned ? 1u : 0u) << c.degrees;
        if (c.turned) {
            EXPECT_EQ(vehicle->orders[0], 37);
            EXPECT_EQ(vehicle->orderX, enemy->x);
        }
        // Nor when it can still move, has waypoints or a covered arc.
        vehicle->orders.clear();
        vehicle->immobilised = 0;
        fixture_.battle->TurnImmobileVehicles();
        vehicle->immobilised = 1;
        vehicle->waypointCount = 1;
        fixture_.battle->TurnImmobileVehicles();
        vehicle->waypointCount = 0;
        vehicle->coverArcSet = 1;
        fixture_.battle->TurnImmobileVehicles();
        EXPECT_TRUE(vehicle->orders.empty()) << c.degrees;
        vehicle->target = nullptr;
    }
}

} // namespace
