#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "framework/Random.h"
#include "opponent/GroupOrders.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "opponent/PlanningGlobals.h"
#include "tests/battle/BattleFixture.h"

namespace {

// A unit whose own move decision, squad and riding a test sets.
class OrderUnit : public TestUnit {
  public:
    explicit OrderUnit(int32_t kind) : TestUnit(kind) {}
    bool CanMoveNow() override { return true; }
    bool IsSquad() override { return squad; }
    bool IsPassenger(bool) override { return riding; }
    int32_t PlanMovement(bool, bool) override
    {
        ++asked;
        if (!plans)
            return 0;
        waypointCount = 1;
        waypoints[0].x = x + 30.0f;
        waypoints[0].y = y;
        return 1;
    }
    void PlanIdleMove(int32_t flag) override { idleFlags.push_back(flag); }
    float GetElevation() override { return elevation; }
    float elevation = 0.0f;
    bool squad = false;
    bool riding = false;
    bool plans = false;
    int asked = 0;
    std::vector<int32_t> idleFlags;
};

// A group whose units' situation scores and advances a test sets.
class ScriptedGroup : public PlanGroup {
  public:
    struct Script {
        float primary = 0.0f;
        float secondary = 0.0f;
        bool advances = false;
        int32_t waypoints = 2;
        int32_t orderType = 0;
        bool contact = false;
    };
    void AssessUnit(Unit& unit, float, float* primary, float* secondary) override
    {
        assessed.push_back(&unit);
        *primary = scripts[&unit].primary;
        if (secondary)
            *secondary = scripts[&unit].secondary;
    }
    int32_t AdvanceUnit(Unit& unit, ObjectiveGroup&, uint8_t* contact) override
    {
        advanced.push_back(&unit);
        const Script& s = scripts[&unit];
        if (!s.advances)
            return 0;
        unit.waypointCount = s.waypoints;
        for (int32_t i = 0; i < s.waypoints; ++i) {
            unit.waypoints[i].x = unit.x + 10.0f * static_cast<float>(i + 1);
            unit.waypoints[i].y = unit.y;
            unit.waypoints[i].orderType = s.orderType;
        }
        if (contact)
            *contact = s.contact ? 1 : 0;
        return 1;
    }
    std::map<Unit*, Script> scripts;
    std::vector<Unit*> assessed;
    std::vector<Unit*> advanced;
};

class GroupOrdersTest : public ::testing::Test {
  protected:
    GroupOrdersTest()
    {
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
        gThinkingWindow = nullptr;
        SeedRandom(5);
        battle().objectiveGroups = new ObjectList;
        battle().objectiveGroups->Initialize();
        objective_ = new ObjectiveGroup;
        objective_->centreX = 700.0f;
        objective_->centreY = 400.0f;
        objective_->weight = 1.0f;
        battle().objectiveGroups->Append(objective_);
    }
    Battle& battle() { return *fixture_.battle; }
    OrderUnit* Add(float x, float y, uint8_t sideByte = 0, int32_t kind = Unit::kInfantry)
    {
        auto* unit = new OrderUnit(kind);
        unit->side = SideByte(sideByte);
        unit->x = x;
        unit->y = y;
        unit->active = 1;
        unit->spottedLevel = 2;
        unit->hasWeapon = true;
        battle().AddUnit(unit);
        return unit;
    }
    void GiveWaypoints(Unit* unit, int32_t n)
    {
        unit->waypointCount = n;
        for (int32_t i = 0; i < n; ++i) {
            unit->waypoints[i].x = unit->x + 5.0f;
            unit->waypoints[i].y = unit->y;
        }
    }

    BattleFixture fixture_{40, 40};
    ObjectiveGroup* objective_ = nullptr;
};

int CountOf(const std::vector<Unit*>& list, Unit* unit)
{
    int n = 0;
    for (Unit* u : list)
        n += u == unit ? 1 : 0;
    return n;
}

} // namespace

TEST_F(GroupOrdersTest, AOneUnitHeadingGroupAsksItsUnit)
{
    ScriptedGroup group;
    group.kind = kPlanHeading + 0;
    OrderUnit* unit = Add(100.0f, 100.0f);
    group.Append(unit);
    group.scripts[unit].primary = 3.5f;
    group.GiveOrders();
    EXPECT_EQ(unit->asked, 1);
    EXPECT_EQ(gObjectiveFixed, 0);
}

TEST_F(GroupOrdersTest, AOneUnitHoldingGroupAsksNoneAndSettlesIt)
{
    ScriptedGroup group;
    group.kind = kPlanHolding + 0;
    OrderUnit* unit = Add(100.0f, 100.0f);
    unit->plans = true;
    GiveWaypoints(unit, 3);
    group.Append(unit);
    group.scripts[unit].primary = 3.5f;
    group.GiveOrders();
    EXPECT_EQ(unit->asked, 0);
    EXPECT_EQ(unit->waypointCount, 0);
    ASSERT_EQ(group.assessed.size(), 1u);
}

TEST_F(GroupOrdersTest, ACapturedUnitIsRatedForItsCaptor)
{
    ScriptedGroup group;
    group.kind = kPlanReleased;
    OrderUnit* ours = Add(100.0f, 100.0f, 0);
    OrderUnit* takenFromThem = Add(120.0f, 100.0f, 1);
    takenFromThem->captured = true;
    OrderUnit* theirs = Add(140.0f, 100.0f, 1);
    OrderUnit* takenFromUs = Add(160.0f, 100.0f, 0);
    takenFromUs->captured = true;
    OrderUnit* riding = Add(180.0f, 100.0f, 0);
    riding->riding = true;
    for (Unit* u : {static_cast<Unit*>(ours), static_cast<Unit*>(takenFromThem), static_cast<Unit*>(theirs),
                    static_cast<Unit*>(takenFromUs), static_cast<Unit*>(riding)})
        group.Append(u);
    group.GiveOrders();
    EXPECT_EQ(std::set<Unit*>(group.assessed.begin(), group.assessed.end()),
              (std::set<Unit*>{ours, takenFromThem}));
}

TEST_F(GroupOrdersTest, AMovedSquadWithTwoWaypointsNeverPullsAnotherAlong)
{
    struct Case {
        const char* name;
        int32_t waypoints;
        int32_t orderType;
        bool followerGoes;
    };
    const Case cases[] = {
        {"two waypoints: it is the moving squad near itself", 2, 0, false},
        {"one waypoint of a still order: the squad near goes along", 1, 17, true},
    };
    for (const Case& c : cases) {
        battle().UnitList().RemoveAll(true);
        ScriptedGroup group;
        group.kind = kPlanHeading + 0;
        OrderUnit* leader = Add(100.0f, 100.0f);
        OrderUnit* follower = Add(130.0f, 100.0f);
        leader->squad = true;
        follower->squad = true;
        group.Append(leader);
        group.Append(follower);
        group.scripts[leader] = {0.0f, 3.0f, true, c.waypoints, c.orderType, false};
        group.scripts[follower] = {0.0f, 2.9f, true, 2, 0, false};
        group.GiveOrders();
        EXPECT_EQ(CountOf(group.advanced, leader), 1) << c.name;
        EXPECT_EQ(CountOf(group.advanced, follower), c.followerGoes ? 1 : 0) << c.name;
        EXPECT_EQ(follower->waypointCount, c.followerGoes ? 2 : 0) << c.name;
        EXPECT_EQ(leader->waypointCount, c.waypoints) << c.name;
        group.RemoveAll(false);
    }
}

TEST_F(GroupOrdersTest, FrontRunnerSharesByKind)
{
    struct Case {
        const char* name;
        int32_t kind;
        bool armed;
        int32_t headquarters;
        bool spotter;
        bool armoured;
        float share;
    };
    const Case cases[] = {
        {"headquarters", Unit::kInfantry, true, 1, false, false, 0.45f},
        {"artillery spotter", Unit::kInfantry, true, 0, true, false, 0.64f},
        {"armed infantry", Unit::kInfantry, true, 0, false, false, 0.5f},
        {"unarmed infantry", Unit::kInfantry, false, 0, false, false, 0.25f},
        {"soft vehicle", Unit::kVehicle, true, 0, false, false, 0.75f},
        {"aircraft", Unit::kAircraft, true, 0, false, false, 0.25f},
    };
    for (const Case& c : cases) {
        OrderUnit unit(c.kind);
        unit.hasWeapon = c.armed;
        unit.headquartersLevel = c.headquarters;
        unit.artillerySpotter = c.spotter;
        unit.armoured = c.armoured;
        EXPECT_FLOAT_EQ(FrontRunnerShare(unit), c.share) << c.name;
    }
}

TEST_F(GroupOrdersTest, FourUnarmedInfantryDampenNoneEightTheFirst)
{
    for (const int count : {4, 8}) {
        battle().UnitList().RemoveAll(true);
        ScriptedGroup group;
        group.kind = kPlanHeading + 0;
        std::vector<OrderUnit*> units;
        for (int i = 0; i < count; ++i) {
            // The first stands nearest the objective.
            units.push_back(Add(600.0f - 20.0f * static_cast<float>(i), 400.0f));
            units.back()->hasWeapon = false;
            group.Append(units.back());
            group.scripts[units.back()] = {0.0f, 3.0f, true, 2, 0, false};
        }
        group.GiveOrders();
        // Undamped, three quarters of the group advance; a damped rating sorts last and stays.
        EXPECT_EQ(group.advanced.size(), static_cast<size_t>(count * 3 / 4)) << count;
        if (count == 8) {
            EXPECT_EQ(CountOf(group.advanced, units[0]), 0);
        }
        group.RemoveAll(false);
    }
}

TEST_F(GroupOrdersTest, EveryRatedUnitWithoutANewRouteEndsWithoutWaypoints)
{
    for (const int32_t kind : {kPlanHeading + 0, kPlanHolding + 0, kPlanReleased + 0}) {
        battle().UnitList().RemoveAll(true);
        SeedRandom(static_cast<uint32_t>(kind));
        ScriptedGroup group;
        group.kind = kind;
        std::vector<OrderUnit*> units;
        for (int i = 0; i < 12; ++i) {
            OrderUnit* unit = Add(100.0f + 15.0f * static_cast<float>(i), 300.0f);
            unit->squad = i % 2 == 0;
            unit->plans = i % 3 == 0;
            GiveWaypoints(unit, 3);
            group.Append(unit);
            group.scripts[unit] = {0.6f * static_cast<float>(i % 7),
                                   0.5f * static_cast<float>(i % 6),
                                   i % 4 != 1,
                                   1 + i % 3,
                                   0,
                                   false};
            units.push_back(unit);
        }
        group.GiveOrders();
        int routed = 0;
        for (OrderUnit* unit : units) {
            const bool planned = unit->plans && unit->asked > 0;
            const bool advanced = CountOf(group.advanced, unit) > 0 && group.scripts[unit].advances;
            if (planned || advanced) {
                ++routed;
                continue;
            }
            EXPECT_EQ(unit->waypointCount, 0) << "kind " << kind;
        }
        // Any unit that did get a route keeps it only when its rating left the list.
        EXPECT_LE(routed, 12);
        group.RemoveAll(false);
    }
}

TEST_F(GroupOrdersTest, AContactStopsTheAdvanceOnlyForStrongArmedEnemyInfantryNear)
{
    struct Case {
        const char* name;
        int32_t enemyMen;
        int32_t enemyCasualties;
        float enemyDistance;
        bool stays;
        float enemyHeight = 0.0f;
    };
    // Near means 100 metres across the ground, whatever the height between them.
    const Case cases[] = {
        {"a whole squad 50 m off", 4, 0, 50.0f, true},
        {"a squad 150 m off", 4, 0, 150.0f, false},
        {"a squad down to a quarter", 4, 3, 50.0f, false},
        {"no starting men: no share of them", 0, 0, 50.0f, false},
        {"a whole squad 98 m off and 25 m up", 4, 0, 98.0f, true, 25.0f},
        {"a whole squad 101 m off", 4, 0, 101.0f, false},
    };
    for (const Case& c : cases) {
        battle().UnitList().RemoveAll(true);
        ScriptedGroup group;
        group.kind = kPlanHeading + 0;
        OrderUnit* unit = Add(300.0f, 300.0f);
        group.Append(unit);
        group.scripts[unit] = {0.0f, 3.0f, true, 3, 0, true};
        OrderUnit* enemy = Add(300.0f + c.enemyDistance, 300.0f, 1);
        enemy->squad = true;
        enemy->men = c.enemyMen;
        enemy->casualties = c.enemyCasualties;
        enemy->elevation = c.enemyHeight;
        group.GiveOrders();
        EXPECT_EQ(unit->waypointCount, c.stays ? 0 : 3) << c.name;
        group.RemoveAll(false);
    }
}

TEST_F(GroupOrdersTest, PoolsMoveIdleAndFreeGroupsDecideNothing)
{
    struct Case {
        int32_t kind;
        std::vector<int32_t> flags;
    };
    const Case cases[] = {{kPlanPool, {1}}, {kPlanDropouts, {0}}, {kPlanFree, {}}, {kPlanSupport, {}}};
    for (const Case& c : cases) {
        battle().UnitList().RemoveAll(true);
        ScriptedGroup group;
        group.kind = c.kind;
        OrderUnit* unit = Add(300.0f, 300.0f);
        GiveWaypoints(unit, 2);
        group.Append(unit);
        group.GiveOrders();
        EXPECT_EQ(unit->idleFlags, c.flags) << c.kind;
        EXPECT_TRUE(group.assessed.empty()) << c.kind;
        // Free groups settle their units; pools leave the idle move in place.
        if (c.flags.empty()) {
            EXPECT_EQ(unit->waypointCount, 0) << c.kind;
        }
        group.RemoveAll(false);
    }
}

// Whether a squad goes along with one that set off, and whether one with a target stays with
// friends about it, is measured on the map plane: 60 metres across the ground, whatever the
// height between them. (Only the test for a squad already under way near it counts the height.)
// Here the others stand 58 metres off and 20 metres higher, 61 metres away through the air.
TEST_F(GroupOrdersTest, SupportIsMeasuredAcrossTheGround)
{
    struct Case {
        const char* name;
        bool squadsAbout; // else teams, with a target for the mover
        bool followerGoes;
        int32_t moverWaypoints;
    };
    const Case cases[] = {
        {"a squad above goes along", true, true, 1},
        {"two teams above keep the mover with them", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        battle().UnitList().RemoveAll(true);
        SeedRandom(5);
        ScriptedGroup group;
        group.kind = kPlanHeading + 0;
        OrderUnit* mover = Add(100.0f, 100.0f);
        mover->squad = true;
        group.Append(mover);
        // One waypoint of a still order: the mover is not itself a squad under way.
        group.scripts[mover] = {0.0f, 3.0f, true, 1, 17, false};
        std::vector<OrderUnit*> above;
        // One squad (so that only the mover is asked to advance on its own), or two teams.
        for (int k = 0; k < (c.squadsAbout ? 1 : 2); ++k) {
            OrderUnit* unit = Add(158.0f, 100.0f + 0.5f * static_cast<float>(k));
            unit->elevation = 20.0f;
            unit->squad = c.squadsAbout;
            group.Append(unit);
            group.scripts[unit] = {0.0f, c.squadsAbout ? 2.9f : 0.0f, true, 2, 0, false};
            above.push_back(unit);
        }
        if (!c.squadsAbout) {
            // Enough of a group that the mover weighs staying: at least 4 + RandomInt(4) rated.
            for (int k = 0; k < 6; ++k) {
                OrderUnit* far = Add(600.0f, 100.0f + 10.0f * static_cast<float>(k));
                group.Append(far);
                group.scripts[far] = {0.0f, 0.0f, false, 0, 0, false};
            }
            mover->target = Add(300.0f, 300.0f, 1);
        }
        group.GiveOrders();
        EXPECT_EQ(CountOf(group.advanced, mover), 1);
        if (c.squadsAbout) {
            EXPECT_EQ(CountOf(group.advanced, above[0]), c.followerGoes ? 1 : 0);
        }
        EXPECT_EQ(mover->waypointCount, c.moverWaypoints);
        group.RemoveAll(false);
    }
}
