/*
 * Runs the real deployment routines on a battle of 30 by 30 cells and checks where units end up
 * and which plan group holds them. Most tests place units with Add, put them into plan groups or a
 * plain work list, call one routine directly and then read back positions and group membership.
 * The last test drives the whole RunDeployment sequence instead. The tests share the planned
 * side's plan list, the battle's objective list and a few planning globals, which the fixture sets
 * before each test. Several tests loop over a case table within one battle, so they either clear
 * up between cases or compare against counts taken beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/Array2D.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "opponent/Deployment.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanningGlobals.h"
#include "tests/battle/BattleFixture.h"

namespace {

// A unit that can be a squad and fires from anywhere.
class DeployedUnit : public TestUnit {
  public:
    explicit DeployedUnit(int32_t kind) : TestUnit(kind) {}
    bool IsSquad() override { return squad; }
    bool CanFireFromPosition() override { return true; }
    // Off by default, so a test has to mark the units that should count as squads.
    bool squad = false;
};

// A list that refers to its items without owning them. The units in it belong to the battle as
// well, so the list must not be what decides their lifetime. Some tests use it for plan groups or
// objectives too.
class NamedUnits : public ObjectList {
  public:
    NamedUnits()
    {
        Initialize();
        DisownItems();
    }
};

class DeploymentRoutinesTest : public ::testing::Test {
  protected:
    // The order matters: the globals and the plan list have to stand before a test calls Plan or
    // NewGroup, which use the list without checking it.
    DeploymentRoutinesTest()
    {
        // A fixed seed makes the tests that count random outcomes give the same result on each
        // run.
        SeedRandom(4711);
        gPlannedSide = kAlliedSide;
        // Plans as the defender. The commander test switches this off halfway to see the
        // attacker's behaviour.
        gSideCodeIsOpponent = true;
        gThinkingWindow = nullptr;
        Battle& battle = *fixture_.battle;
        battle.planGroups[kAlliedSide] = new ObjectList;
        battle.planGroups[kAlliedSide]->Initialize();
        // Cells are 20 m wide, so the map is 600 m square with a diagonal of about 849 m; a range
        // of 1000 reaches from any corner to any other.
        battle.visibilityRange = 1000.0f;
        sightMap_.Allocate(2, static_cast<uint32_t>(Map().Width()), static_cast<uint32_t>(Map().Height()));
        sightMap_.Clear();
        // Side 1 (side byte 0) sets up anywhere in zone 1.
        for (int i = 0; i < Map().Width(); ++i)
            for (int j = 0; j < Map().Height(); ++j)
                Map().Cell(i, j).flags = static_cast<uint8_t>(1 << kCellZoneShift);
    }
    // These globals outlive the fixture. RunDeployment leaves gFreeSetup set in the last test, and
    // the next test would otherwise start with it.
    ~DeploymentRoutinesTest() override
    {
        gSideCodeIsOpponent = false;
        gFreeSetup = false;
    }
    Battlefield& Map() { return *fixture_.battle->GetBattlefield(); }
    Battle& TheBattle() { return *fixture_.battle; }
    ObjectList& Plan() { return *fixture_.battle->planGroups[kAlliedSide]; }
    // Passes side byte 0, which is side 1, the side being planned.
    DeployedUnit* Add(int32_t kind, float px, float py)
    {
        return fixture_.AddAs<DeployedUnit>(kind, 0, px, py);
    }
    // Appends the group to the plan, so Holder and the routines that walk the plan can find it.
    // Membership order follows the order of the list given.
    PlanGroup* NewGroup(std::initializer_list<Unit*> units, int32_t kind = 0)
    {
        auto* group = new PlanGroup;
        group->kind = kind;
        for (Unit* unit : units)
            group->Append(unit);
        Plan().Append(group);
        return group;
    }
    // Creates the objective list on first use, so a test that never calls this runs with a null
    // list. The order of calls fixes each objective's index, which garrison kinds are built from.
    ObjectiveGroup* AddObjective(float cx, float cy, float weight = 1.0f)
    {
        if (!TheBattle().objectiveGroups) {
            TheBattle().objectiveGroups = new ObjectList;
            TheBattle().objectiveGroups->Initialize();
        }
        auto* group = new ObjectiveGroup;
        group->centreX = cx;
        group->centreY = cy;
        group->weight = weight;
        TheBattle().objectiveGroups->Append(group);
        return group;
    }
    // Writes a terrain type into the fine cell under a point. Fine cells are 2 m wide, so (10, 10)
    // falls in cell (5, 5). The type sits from bit 10 upwards, so type 46 is stored as 46 * 1024 =
    // 47104, and the bits under the height mask are kept as they were.
    void SetFine(float px, float py, int type)
    {
        uint16_t& cell = Map().FineCell(static_cast<int>(px / 2.0f), static_cast<int>(py / 2.0f));
        cell = static_cast<uint16_t>((type << 10) | (cell & Battlefield::kHeightIndexMask));
    }
    // Returns the first group of the plan that contains the unit, or null when none does. A unit
    // in two groups shows only the first, so a test for duplicates has to count memberships
    // itself.
    PlanGroup* Holder(Unit* unit)
    {
        for (int g = 0; g < Plan().Count(); ++g) {
            auto* group = static_cast<PlanGroup*>(Plan().GetAt(g));
            if (group->Contains(unit))
                return group;
        }
        return nullptr;
    }

    // Members are constructed in the order of declaration, so the game data is loaded before the
    // battle is built and released after it is gone.
    GameDataLoaded data_;
    BattleFixture fixture_{30, 30};
    Array2D sightMap_;
};

// Three single groups are merged until one less than the number of objectives is left, but at
// least one: three objectives leave 3 - 1 = 2, while one objective and none both leave 1. The kind
// of the remaining groups depends on whether there is exactly one objective.
TEST_F(DeploymentRoutinesTest, GroupsMergeDownToOneLessThanTheObjectives)
{
    struct Case {
        const char* name;
        int objectives;
        int groupsLeft;
        int32_t kind;
    };
    const Case cases[] = {
        {"one objective: one group heading for it", 1, 1, 10005},
        {"no objective: one released group", 0, 1, 4},
        {"three objectives: two released groups", 3, 2, 4},
    };
    for (const Case& c : cases) {
        // Clears the objectives of the case before. In the case without objectives the pointer
        // then stays null, so merging also has to cope with a missing list.
        DeleteAndNull(TheBattle().objectiveGroups);
        for (int i = 0; i < c.objectives; ++i)
            AddObjective(100.0f + 100.0f * static_cast<float>(i), 100.0f);
        NamedUnits groups;
        DeploymentRoutines routines(TheBattle());
        // Two groups close together, one far off.
        const float places[3][2] = {{100.0f, 100.0f}, {500.0f, 500.0f}, {110.0f, 100.0f}};
        std::vector<Unit*> units;
        // The first and third units stand 10 m apart and the second more than 550 m from both. The
        // close pair is not adjacent in the list, so a merge that went by list order would fail
        // the check below.
        for (const auto& p : places) {
            units.push_back(Add(Unit::kVehicle, p[0], p[1]));
            routines.MakeSingleGroup(units.back(), groups);
        }
        routines.MergeGroups(groups);
        ASSERT_EQ(groups.Count(), c.groupsLeft) << c.name;
        int held = 0;
        for (int g = 0; g < groups.Count(); ++g) {
            auto* group = static_cast<PlanGroup*>(groups.GetAt(g));
            EXPECT_EQ(group->kind, c.kind) << c.name;
            held += group->Count();
        }
        // Merging may move units between groups but must not lose or double one.
        EXPECT_EQ(held, 3) << c.name;
        if (c.groupsLeft == 2) {
            // The nearest pair merged into the first of them.
            auto* first = static_cast<PlanGroup*>(groups.GetAt(0));
            ASSERT_EQ(first->Count(), 2);
            EXPECT_EQ(first->GetAt(1), units[2]);
        }
        groups.RemoveAll(true);
    }
}

// Arrivals are handed over together and must form one new group at the end of their side's plan,
// in the order they came. The group's kind is 4 when the side code names the other side and 0
// otherwise. A side that has no plan list gets no group and must not cause a failure.
TEST_F(DeploymentRoutinesTest, ArrivingUnitsBecomeAGroupOfTheirSidesPlan)
{
    struct Case {
        const char* name;
        uint8_t sideByte;
        int32_t sideCode;
        int32_t kind;
    };
    // A kind of -1 marks the case in which no group is expected.
    const Case cases[] = {
        {"side code names the side itself", 0, 1, 0},
        {"side code names nobody", 0, 2, 0},
        {"side code names the other side", 0, 0, 4},
        {"a side without a plan", 1, 1, -1},
    };
    for (const Case& c : cases) {
        TheBattle().sideCode = c.sideCode;
        // The plan is not emptied between cases, so the new group is found at the index equal to
        // the count taken here.
        const int before = Plan().Count();
        std::vector<Unit*> arriving{Add(Unit::kInfantry, 10.0f, 10.0f), Add(Unit::kVehicle, 12.0f, 10.0f)};
        // Add gave both units side byte 0; the case decides the side they arrive for. The hook
        // below is called with its class name, which bypasses any override in the fixture's shell.
        for (Unit* unit : arriving)
            unit->side = SideByte(c.sideByte);
        // The battle's own hook is what the arrivals reach.
        fixture_.shell.BattleShell::ComputerTakesArrivals(arriving);
        if (c.kind < 0) {
            EXPECT_EQ(Plan().Count(), before) << c.name;
            continue;
        }
        ASSERT_EQ(Plan().Count(), before + 1) << c.name;
        auto* group = static_cast<PlanGroup*>(Plan().GetAt(before));
        EXPECT_EQ(group->kind, c.kind) << c.name;
        ASSERT_EQ(group->Count(), 2) << c.name;
        EXPECT_EQ(group->GetAt(0), arriving[0]) << c.name;
        EXPECT_EQ(group->GetAt(1), arriving[1]) << c.name;
    }
    // Nobody arriving makes no group.
    const int before = Plan().Count();
    TheBattle().AddReinforcementGroup({});
    EXPECT_EQ(Plan().Count(), before);
}

// When no spot can be entered, the search gives up after a thousand tries and the commander ends
// at its own place on the map. That also holds for one parked off the map by adding 99999 to x: it
// has to come back to 300, not stay at 100299.
TEST_F(DeploymentRoutinesTest, ACommanderWithoutAFreeSpotStays)
{
    for (bool parked : {false, true}) {
        DeployedUnit* leader = Add(Unit::kInfantry, 300.0f + (parked ? 99999.0f : 0.0f), 400.0f);
        leader->headquartersLevel = 1;
        // Refuses every position, so each try fails and the search runs to its limit.
        leader->canEnter = [](float, float) { return false; };
        DeployedUnit* men = Add(Unit::kInfantry, 100.0f, 100.0f);
        men->linkedUnit = leader;

        // Seeded right before the call so that the generator's state afterwards depends only on
        // the draws made by the placing. The loop below replays 1000 * 3 = 3000 draws from the
        // same seed and must reach the same state.
        SeedRandom(99);
        DeploymentRoutines routines(TheBattle());
        EXPECT_FALSE(routines.PlaceCommander(leader, sightMap_));
        EXPECT_EQ(leader->x, 300.0f) << parked;
        EXPECT_EQ(leader->y, 400.0f) << parked;
        const uint32_t after = gRandom.State();
        // Every one of the thousand tries drew its distance and its two offsets.
        SeedRandom(99);
        for (int i = 0; i < 3000; ++i)
            RandomFloat(1.0f);
        EXPECT_EQ(after, gRandom.State()) << parked;
    }
}

TEST_F(DeploymentRoutinesTest, ACommanderStandsNearItsMenAndJoinsTheirGroup)
{
    DeployedUnit* leader = Add(Unit::kInfantry, 500.0f, 500.0f);
    leader->headquartersLevel = 1;
    std::vector<DeployedUnit*> men;
    for (float x : {180.0f, 200.0f, 220.0f}) {
        men.push_back(Add(Unit::kInfantry, x, 200.0f));
        men.back()->linkedUnit = leader;
        men.back()->squad = true;
    }
    // The middle squad is the centre of the three.
    PlanGroup* leaderGroup = NewGroup({leader});
    PlanGroup* menGroup = NewGroup({men[0], men[1], men[2]});

    DeploymentRoutines routines(TheBattle());
    // True goes with the commander having joined its men's group. It is then in both groups, and
    // removing it from the old one is left to the caller, which is still walking that group.
    EXPECT_TRUE(routines.PlaceCommander(leader, sightMap_));
    EXPECT_TRUE(menGroup->Contains(leader));
    EXPECT_TRUE(leaderGroup->Contains(leader)) << "the caller takes it out of the group it walks";
    // Within 30 m ahead plus 30 m of scatter of the middle squad (facing 0: along +x).
    EXPECT_LE(std::fabs(leader->x - 200.0f - 17.5f), 12.5f + 30.0f);
    // With facing 0 the distance ahead counts only along x, so y is off by the scatter alone and
    // lies from 170 to 230. For x the limits above give 200 + 5 - 30 = 175 up to 200 + 30 + 30 =
    // 260.
    EXPECT_LE(std::fabs(leader->y - 200.0f), 30.0f);

    // An attacker's commander stays in its own group.
    gSideCodeIsOpponent = false;
    // The first call left the leader in both groups, so its membership is put back to its own
    // group before the second call.
    leaderGroup->RemoveAll(false);
    menGroup->Remove(leader, false);
    leaderGroup->Append(leader);
    EXPECT_FALSE(routines.PlaceCommander(leader, sightMap_));
    EXPECT_FALSE(menGroup->Contains(leader));

    // Fixed units, vehicles and other headquarters are not commanders here.
    leader->setupZone = 7;
    // Set-up zone 7 marks a unit as fixed. The x is put back to a known value far from the men, so
    // any move would show.
    leader->x = 500.0f;
    EXPECT_FALSE(routines.PlaceCommander(leader, sightMap_));
    EXPECT_EQ(leader->x, 500.0f);
}

TEST_F(DeploymentRoutinesTest, InfantryOnUpperFloorTerrainStandsUpstairsAboutHalfTheTime)
{
    struct Case {
        int terrain;
        int32_t kind;
        bool upstairsSometimes;
    };
    // The last three rows each break one condition: plain ground, a vehicle on upper floor
    // terrain, and infantry on another type of terrain.
    const Case cases[] = {
        {46, Unit::kInfantry, true}, {48, Unit::kInfantry, true}, {49, Unit::kInfantry, true},
        {0, Unit::kInfantry, false}, {46, Unit::kVehicle, false}, {52, Unit::kInfantry, false},
    };
    DeploymentRoutines routines(TheBattle());
    float x = 10.0f;
    for (const Case& c : cases) {
        SetFine(x, 10.0f, c.terrain);
        // Confirms that the packing in SetFine reads back as the type meant, before anything is
        // concluded from it.
        ASSERT_EQ(Map().TerrainAt(x, 10.0f), c.terrain);
        int upstairs = 0;
        constexpr int kTrials = 400;
        for (int t = 0; t < kTrials; ++t) {
            DeployedUnit* unit = Add(c.kind, x, 10.0f);
            // Starts at a height that is neither result, so the check below also proves that the
            // routine writes the height each time, even for units that stay on the ground.
            unit->heightAboveGround = 0.5f;
            routines.SetBuildingHeights(unit);
            EXPECT_TRUE(unit->heightAboveGround == 0.0f || unit->heightAboveGround == 1.0f);
            upstairs += unit->heightAboveGround == 1.0f ? 1 : 0;
        }
        if (c.upstairsSometimes) {
            // At an even chance 400 trials give 200 on average with a standard deviation of 10.
            // The limits of 160 and 240 therefore lie four deviations away.
            EXPECT_GT(upstairs, kTrials * 4 / 10) << c.terrain;
            EXPECT_LT(upstairs, kTrials * 6 / 10) << c.terrain;
        } else {
            EXPECT_EQ(upstairs, 0) << c.terrain;
        }
        // Moves on by ten fine cells, so each case sets terrain no earlier case has touched.
        x += 20.0f;
    }
}

// A squad whose commander stands in another group is brought to it: the squad trades places and
// groups with a unit beside the commander; when that unit is fixed in place, the commander trades
// with a unit beside the squad instead. The units that do not trade keep their places and groups.
TEST_F(DeploymentRoutinesTest, ASquadAwayFromItsCommanderIsBroughtTogetherWithIt)
{
    struct Case {
        const char* name;
        bool besideFixed;
    };
    const Case cases[] = {
        {"the squad trades with the unit beside its commander", false},
        {"the commander trades with the unit beside the squad", true},
    };
    for (const Case& c : cases) {
        DeployedUnit* leader = Add(Unit::kInfantry, 100.0f, 100.0f);
        leader->headquartersLevel = 2;
        // Two pairs stand far apart: this unit is 10 m from the commander, and the other one below
        // is 20 m from the squad. Each is the nearest partner for a trade at its end.
        DeployedUnit* beside = Add(Unit::kInfantry, 110.0f, 100.0f);
        if (c.besideFixed)
            beside->setupZone = 7;
        else
            beside->squad = true;
        DeployedUnit* squad = Add(Unit::kInfantry, 500.0f, 500.0f);
        squad->squad = true;
        squad->linkedUnit = leader;
        DeployedUnit* other = Add(Unit::kInfantry, 520.0f, 500.0f);
        PlanGroup* leaderGroup = NewGroup({leader, beside});
        PlanGroup* squadGroup = NewGroup({squad, other});

        NamedUnits work;
        for (Unit* unit : std::vector<Unit*>{leader, beside, squad, other})
            work.Append(unit);
        DeploymentRoutines routines(TheBattle());
        routines.GatherSquadsToCommanders(work);

        // In the first case the squad goes to (110, 100) and the unit beside the commander to
        // (500, 500). In the second the commander goes to (520, 500) and the squad's neighbour to
        // (100, 100). Each of the two also takes over the other's group.
        DeployedUnit* mover = c.besideFixed ? leader : squad;
        DeployedUnit* partner = c.besideFixed ? other : beside;
        PlanGroup* moverGroup = c.besideFixed ? leaderGroup : squadGroup;
        PlanGroup* partnerGroup = c.besideFixed ? squadGroup : leaderGroup;
        EXPECT_EQ(mover->x, c.besideFixed ? 520.0f : 110.0f) << c.name;
        EXPECT_EQ(mover->y, c.besideFixed ? 500.0f : 100.0f) << c.name;
        EXPECT_EQ(partner->x, c.besideFixed ? 100.0f : 500.0f) << c.name;
        EXPECT_EQ(partner->y, c.besideFixed ? 100.0f : 500.0f) << c.name;
        EXPECT_EQ(Holder(mover), partnerGroup) << c.name;
        EXPECT_EQ(Holder(partner), moverGroup) << c.name;
        for (DeployedUnit* stays : {leader, beside, squad, other}) {
            if (stays == mover || stays == partner)
                continue;
            EXPECT_EQ(Holder(stays), stays == leader || stays == beside ? leaderGroup : squadGroup) << c.name;
        }
        if (c.besideFixed) {
            EXPECT_EQ(beside->x, 110.0f) << c.name;
        }
        // The work list given is left as it was.
        EXPECT_EQ(work.Count(), 4) << c.name;

        // The groups point at the units, so they go first. Without this clearing the next case
        // would find the old units and groups in the battle.
        Plan().RemoveAll(true);
        for (Unit* unit : std::vector<Unit*>{leader, beside, squad, other})
            TheBattle().UnitList().Remove(unit, true);
    }
}

// A squad away from its formation's first squad trades place and group with a stranger standing
// near that first squad. The trade needs equal deployment states on both sides, and with state 0
// both units must also stand in some zone.
TEST_F(DeploymentRoutinesTest, SquadsOfAFormationGatherAroundItsFirstSquad)
{
    struct Case {
        const char* name;
        int32_t strangerState;
        int32_t memberState;
        int memberZone;
        bool traded;
    };
    const Case cases[] = {
        {"zones given, both standing in their zone", 3, 3, 1, true},
        {"any zone, both standing in one", 0, 0, 1, true},
        {"any zone, the member outside every zone", 0, 0, 0, false},
        {"other deployment states", 0, 3, 1, false},
    };
    for (const Case& c : cases) {
        // Sets the zone of row 25 only, which covers y from 500 to 520 and so the member at y 510.
        // The other two stand in row 5 and keep zone 1 from the fixture.
        for (int i = 0; i < Map().Width(); ++i)
            Map().Cell(i, 25).flags = static_cast<uint8_t>(c.memberZone << kCellZoneShift);
        DeployedUnit* first = Add(Unit::kInfantry, 100.0f, 100.0f);
        first->squad = true;
        // The first squad and the member agree in the first two numbers and differ in the last;
        // the stranger differs in the second, which puts it in another formation.
        first->SetFormationWord(1, 7, 1);
        DeployedUnit* stranger = Add(Unit::kInfantry, 130.0f, 100.0f);
        stranger->squad = true;
        stranger->SetFormationWord(1, 8, 2);
        stranger->setupZone = c.strangerState;
        DeployedUnit* member = Add(Unit::kInfantry, 300.0f, 510.0f);
        member->squad = true;
        member->SetFormationWord(1, 7, 2);
        member->setupZone = c.memberState;
        PlanGroup* strangerGroup = NewGroup({stranger});
        PlanGroup* memberGroup = NewGroup({member});

        DeploymentRoutines routines(TheBattle());
        // Takes no work list and finds its units by itself. That is why the end of each case makes
        // its units inactive and gives them to the other side.
        routines.GatherFormations();

        EXPECT_EQ(member->x, c.traded ? 130.0f : 300.0f) << c.name;
        EXPECT_EQ(stranger->x, c.traded ? 300.0f : 130.0f) << c.name;
        EXPECT_EQ(strangerGroup->Contains(member), c.traded) << c.name;
        EXPECT_EQ(memberGroup->Contains(stranger), c.traded) << c.name;
        // Out of the way of the next case.
        for (Unit* unit : std::vector<Unit*>{first, stranger, member})
            unit->active = 0, unit->side = SideByte(1);
    }
}

TEST_F(DeploymentRoutinesTest, AUnitGarrisonsTheNearestObjectiveNotYetHeld)
{
    // From the units at (100, 100) the three objectives are 150 m, 50 m and 300 m away. The
    // nearest is added second, so choosing by list order would give the wrong one.
    ObjectiveGroup* farther = AddObjective(250.0f, 100.0f);
    ObjectiveGroup* nearer = AddObjective(150.0f, 100.0f);
    ObjectiveGroup* outOfReach = AddObjective(100.0f, 400.0f);
    (void)farther;
    (void)outOfReach;
    DeploymentRoutines routines(TheBattle());
    // A vehicle reaches 200 m; with a total of 2 and weight 1 one unit holds an objective.
    DeployedUnit* first = Add(Unit::kVehicle, 100.0f, 100.0f);
    EXPECT_TRUE(routines.AssignToNearestGarrison(first, 2));
    // A garrison's kind is 5 plus the objective's index in the battle's list. The nearer objective
    // has index 1, which gives 6, and the farther one below has index 0, which gives 5.
    EXPECT_EQ(Holder(first)->kind, 5 + 1);
    EXPECT_TRUE(nearer->IsGarrisoned(2, nullptr, nullptr));

    // Stands on the same spot as the first unit, so only the garrison already at the nearer
    // objective can send it to the farther one.
    DeployedUnit* second = Add(Unit::kVehicle, 100.0f, 100.0f);
    EXPECT_TRUE(routines.AssignToNearestGarrison(second, 2));
    EXPECT_EQ(Holder(second)->kind, 5 + 0);

    // Both near objectives held, the third beyond reach: no garrison.
    DeployedUnit* third = Add(Unit::kVehicle, 100.0f, 100.0f);
    EXPECT_FALSE(routines.AssignToNearestGarrison(third, 2));
    // A refused unit must not be left in a group that was made for it.
    EXPECT_EQ(Holder(third), nullptr);
}

// Filling runs in two rounds. The first brings each objective to half its need, 2 and 2, and uses
// four of the five vehicles; the second starts again at the front of the order, so the fifth goes
// to the first objective and the result is 3 and 2.
TEST_F(DeploymentRoutinesTest, GarrisonsFillToHalfEverywhereBeforeAnyFillsWhole)
{
    ObjectiveGroup* a = AddObjective(100.0f, 100.0f);
    ObjectiveGroup* b = AddObjective(400.0f, 400.0f);
    // A total of 8 at weight 1 needs 4 at each, half of that is 2.
    NamedUnits pool;
    for (int i = 0; i < 5; ++i)
        pool.Append(Add(Unit::kVehicle, 300.0f, 50.0f + 10.0f * static_cast<float>(i)));
    NamedUnits order;
    order.Append(a);
    order.Append(b);
    DeploymentRoutines routines(TheBattle());
    routines.FillGarrisons(pool, order, 8, sightMap_);

    // Each unit given to a garrison is taken out of the pool, so whatever remains there is still
    // free for other tasks.
    EXPECT_EQ(pool.Count(), 0);
    PlanGroup* atA = nullptr;
    PlanGroup* atB = nullptr;
    a->IsGarrisoned(8, &atA, nullptr);
    b->IsGarrisoned(8, &atB, nullptr);
    ASSERT_NE(atA, nullptr);
    ASSERT_NE(atB, nullptr);
    // Two each for half, then the fifth goes to the first in order.
    EXPECT_EQ(atA->Count(), 3);
    EXPECT_EQ(atB->Count(), 2);
    for (int i = 0; i < atA->Count(); ++i) {
        auto* unit = static_cast<Unit*>(atA->GetAt(i));
        EXPECT_LE(std::hypot(unit->x - 100.0f, unit->y - 100.0f), 200.0f + 15.0f);
    }
}

TEST_F(DeploymentRoutinesTest, ObjectivesWithoutTheSidesZoneNearComeFirst)
{
    // Zone 1 (the planned side's) only near the second objective.
    for (int i = 0; i < Map().Width(); ++i)
        for (int j = 0; j < Map().Height(); ++j)
            Map().Cell(i, j).flags = static_cast<uint8_t>((i > 20 ? 1 : 4) << kCellZoneShift);
    // Zone 1 begins at column 21, which is x = 420 m. This objective lies in column 25, inside it,
    // and the other in column 3, well outside.
    ObjectiveGroup* near = AddObjective(500.0f, 300.0f);
    ObjectiveGroup* away = AddObjective(60.0f, 300.0f);
    DeploymentRoutines routines(TheBattle());
    // Has to run before the sort, which ranks by what is worked out here.
    routines.RateObjectives();
    EXPECT_EQ(near->nearZone, 1);
    EXPECT_EQ(away->nearZone, 0);
    NamedUnits order;
    order.Append(near);
    order.Append(away);
    routines.SortObjectivesByRank(order);
    EXPECT_EQ(order.GetAt(0), away);

    // Units by support role, then by how near they stand to an objective.
    DeployedUnit* armedFar = Add(Unit::kInfantry, 300.0f, 300.0f);
    armedFar->firingWeapon = true;
    DeployedUnit* armedNear = Add(Unit::kInfantry, 480.0f, 300.0f);
    armedNear->firingWeapon = true;
    // Stands exactly on an objective and still has to sort last, because the support role is
    // compared first and distance only decides between units of equal role.
    DeployedUnit* unarmed = Add(Unit::kInfantry, 500.0f, 300.0f);
    NamedUnits units;
    for (Unit* unit : std::vector<Unit*>{unarmed, armedFar, armedNear})
        units.Append(unit);
    routines.SortByRoleThenObjective(units);
    EXPECT_EQ(units.GetAt(0), armedNear);
    EXPECT_EQ(units.GetAt(1), armedFar);
    EXPECT_EQ(units.GetAt(2), unarmed);
}

TEST_F(DeploymentRoutinesTest, WithOneObjectiveTheDefendersGroupsAllHeadForIt)
{
    AddObjective(300.0f, 300.0f, 1.0f);
    TheBattle().deploymentField = 1;
    // Starts without a plan list, so RunDeployment has to create the one that Plan reads below.
    delete TheBattle().planGroups[kAlliedSide];
    TheBattle().planGroups[kAlliedSide] = nullptr;
    std::vector<DeployedUnit*> units;
    for (int i = 0; i < 4; ++i) {
        units.push_back(Add(Unit::kVehicle, 100.0f + 100.0f * static_cast<float>(i), 500.0f));
        units.back()->firingWeapon = true;
    }
    // Unarmed infantry have a support role other than 0: they stay with the deployable units.
    for (int i = 0; i < 3; ++i)
        units.push_back(Add(Unit::kInfantry, 120.0f + 150.0f * static_cast<float>(i), 100.0f));

    DeploymentRoutines routines(TheBattle());
    RunDeployment(TheBattle(), routines);

    EXPECT_TRUE(gFreeSetup);
    int heading = 0;
    for (int g = 0; g < Plan().Count(); ++g) {
        auto* group = static_cast<PlanGroup*>(Plan().GetAt(g));
        EXPECT_TRUE(group->kind == 1 || group->kind == 5 || group->kind == 10005) << group->kind;
        heading += group->kind == 10005 ? 1 : 0;
    }
    // With a single objective the merge leaves at most one group, so no more than one may carry
    // the heading kind.
    EXPECT_LE(heading, 1);
    // Every unit in one group, every unit back on the map.
    for (Unit* unit : units) {
        // Counts memberships over the whole plan, since Holder would hide a unit that sits in two
        // groups.
        int holders = 0;
        for (int g = 0; g < Plan().Count(); ++g)
            holders += static_cast<PlanGroup*>(Plan().GetAt(g))->Contains(unit) ? 1 : 0;
        EXPECT_EQ(holders, 1);
        // Units waiting for placement have 99999 added to x, so one that was never placed would
        // fail here.
        EXPECT_LT(unit->x, Map().WidthMetres());
    }
}

} // namespace
