/*
 * Checks the sequence of steps in RunDeployment on a map of 20 by 20 cells, and the splitting of
 * units into wings. RecordingRoutines replaces most of the placing steps with overrides that only
 * note their name, so a test can check which steps ran, how often and in what order. What
 * RunDeployment does around those steps is real: facings, hiding, fixing units in place and
 * building the plan's groups. The tests set the side, options and units first, run the deployment
 * once and then read the plan and the recorded calls. Drawing the number of wings and distributing
 * units to them are also tested by direct calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/Random.h"
#include "map/MapFixture.h"
#include "opponent/Deployment.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanningGlobals.h"
#include "tests/battle/InstalledShell.h"
#include "tests/unitkinds/VehicleFixture.h"
#include "tests/units/TestUnit.h"

namespace {

// A list that only names its units, as the deployment's own work lists do.
class NamingListForTest : public ObjectList {
  public:
    NamingListForTest()
    {
        Initialize();
        DisownItems();
    }
};

// Answers the set-up options from plain fields, so a test can change one before it runs the
// deployment.
class DeployShell : public InstalledShell {
  public:
    int32_t BattleOption() const override { return fogOfWar; }
    int32_t ComputerSetupOption() const override { return computerSetup; }
    int32_t LocalSide() const override { return 1; }
    int32_t fogOfWar = 0;
    int32_t computerSetup = 0;
};

// The routines as they are, with the seams that the placing work fills written down.
class RecordingRoutines : public DeploymentRoutines {
  public:
    explicit RecordingRoutines(Battle& battle) : DeploymentRoutines(battle) {}
    void BuildSetupSightMap(Array2D&) override { calls.push_back("sight map"); }
    void SortByRoleThenObjective(ObjectList&) override { calls.push_back("sort by role"); }
    // Returning false means no garrison took the unit, so it goes on to the later steps.
    bool AssignToNearestGarrison(Unit*, int32_t) override
    {
        calls.push_back("garrison");
        return false;
    }
    void PlaceFortificationsOfType1(ObjectList&, Array2D&) override { calls.push_back("fortifications 1"); }
    // Besides the call it notes how many fortifications were passed in, which shows whether the
    // fixed ones were held back. The count stays -1 when the step is not reached.
    void PlaceFortifications(ObjectList& fortifications) override
    {
        calls.push_back("fortifications");
        fortificationsOffered = fortifications.Count();
    }
    bool PlaceSupportUnit(Unit*, Array2D&, ObjectList&, bool) override
    {
        calls.push_back("support");
        return false;
    }
    void RateObjectives() override { calls.push_back("rate objectives"); }
    void SortObjectivesByRank(ObjectList&) override { calls.push_back("rank objectives"); }
    void FillGarrisons(ObjectList&, ObjectList&, int32_t, Array2D&) override
    {
        calls.push_back("fill garrisons");
    }
    void PlaceOtherUnit(Unit*, Array2D&) override { calls.push_back("other"); }
    // The number of groups is part of the name, so looking for "merge 1" checks both that the step
    // ran and that it was given one group.
    void MergeGroups(ObjectList& groups) override
    {
        calls.push_back("merge " + std::to_string(groups.Count()));
    }
    void GatherSquadsToCommanders(ObjectList&) override { calls.push_back("squads to commanders"); }
    void GatherFormations() override { calls.push_back("formations"); }
    bool PlaceCommander(Unit*, Array2D&) override
    {
        calls.push_back("commander");
        return false;
    }
    // Passes on to the real routine, because the tests read the shifted x. No override here places
    // units, so a unit moved off the map stays there.
    void ShiftOffMap(ObjectList& units) override
    {
        calls.push_back("off map");
        DeploymentRoutines::ShiftOffMap(units);
    }
    // The distribution is called once for each category, so only category 0 is noted and one full
    // pass counts as a single "wings" entry. The real routine still runs, as the wing groups are
    // checked afterwards.
    void DistributeToWings(ObjectList& source, PlanGroup** wings, int32_t wingCount,
                           int32_t category) override
    {
        if (category == 0)
            calls.push_back("wings");
        DeploymentRoutines::DistributeToWings(source, wings, wingCount, category);
    }

    // The calls of one name.
    int Count(const std::string& name) const
    {
        return static_cast<int>(std::count(calls.begin(), calls.end(), name));
    }
    // Where the first call of the name stands, or -1.
    int Position(const std::string& name) const
    {
        const auto it = std::find(calls.begin(), calls.end(), name);
        return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
    }

    std::vector<std::string> calls;
    int fortificationsOffered = -1;
};

class DeploymentTest : public VehicleFixture {
  protected:
    void SetUp() override
    {
        // The base fixture goes first, since the lines below already use its battle.
        VehicleFixture::SetUp();
        // The battle receives a plain pointer, so the map is released from the smart pointer that
        // BuildMap returns.
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
        battle_->inSetup = 1;
        gPlannedSide = kAlliedSide;
        // Each test starts as the attacker; those about the defender switch this on before the
        // run.
        gSideCodeIsOpponent = false;
        gThinkingWindow = nullptr;
    }
    void TearDown() override
    {
        gFreeSetup = false;
        VehicleFixture::TearDown();
    }
    // The planned side 1 has side byte 0.
    TestUnit* AddTest(int32_t kind, float px, float py, uint8_t sideByte = 0)
    {
        auto* unit = new TestUnit(kind);
        // Armed, so that an infantry test unit has support role 0 like every other kind here.
        unit->firingWeapon = true;
        unit->side = SideByte(sideByte);
        unit->x = px;
        unit->y = py;
        unit->active = 1;
        battle_->AddUnit(unit);
        return unit;
    }
    // Builds a vehicle of the test type. Its side is set by hand to side byte 0, so it belongs to
    // the planned side whatever force it is made with.
    VehicleUnit* AddVehicle(float px, float py)
    {
        VehicleUnit* vehicle = Make(kTestType, kGermanForce, px, py);
        vehicle->side = SideByte(0);
        vehicle->active = 1;
        return vehicle;
    }
    // Replaces the list pointer without freeing an earlier list, so a test that calls it twice
    // deletes the old one first. The groups keep their default values; only their number matters
    // to these tests.
    void ObjectiveGroups(int n)
    {
        battle_->objectiveGroups = new ObjectList;
        battle_->objectiveGroups->Initialize();
        for (int i = 0; i < n; ++i)
            battle_->objectiveGroups->Append(new ObjectiveGroup);
    }
    ObjectList& Plan() { return *battle_->planGroups[kAlliedSide]; }
    PlanGroup* GroupAt(int i) { return static_cast<PlanGroup*>(Plan().GetAt(i)); }
    int GroupsOfKind(int32_t kind)
    {
        int n = 0;
        for (int g = 0; g < Plan().Count(); ++g)
            n += GroupAt(g)->kind == kind ? 1 : 0;
        return n;
    }
    // How many groups of the plan hold the unit.
    int Memberships(Unit* unit)
    {
        int n = 0;
        for (int g = 0; g < Plan().Count(); ++g)
            n += GroupAt(g)->Contains(unit) ? 1 : 0;
        return n;
    }
    PlanGroup* Holder(Unit* unit)
    {
        for (int g = 0; g < Plan().Count(); ++g)
            if (GroupAt(g)->Contains(unit))
                return GroupAt(g);
        return nullptr;
    }

    DeployShell shell_;
};

TEST_F(DeploymentTest, WingsFollowTheObjectiveGroups)
{
    // The number is partly drawn at random, so it is tried with twenty seeds. For 0, 1 and 6
    // objective groups it must be the same each time; for 2 and 9 either of two neighbouring
    // numbers is allowed.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        EXPECT_EQ(DrawWingCount(0), 1);
        EXPECT_EQ(DrawWingCount(1), 1);
        EXPECT_EQ(DrawWingCount(6), 2);
        const int32_t many = DrawWingCount(9);
        EXPECT_TRUE(many == 2 || many == 3);
        const int32_t two = DrawWingCount(2);
        EXPECT_TRUE(two == 1 || two == 2);
    }
}

TEST_F(DeploymentTest, OneObjectiveGroupDeploysOneWingSixDeployTwo)
{
    TestType(kSherman);
    for (int objectives : {1, 6}) {
        SCOPED_TRACE(objectives);
        // Removes the plan and the objectives of the pass before, so the groups counted below come
        // from this run alone.
        delete battle_->planGroups[kAlliedSide];
        battle_->planGroups[kAlliedSide] = nullptr;
        DeleteAndNull(battle_->objectiveGroups);
        ObjectiveGroups(objectives);
        // The vehicles stay in the battle for the second pass, so they are added only once.
        if (objectives == 1) {
            for (int i = 0; i < 3; ++i)
                AddVehicle(100.0f + 40.0f * static_cast<float>(i), 200.0f);
        }
        RecordingRoutines routines(*battle_);
        RunDeployment(*battle_, routines);
        // Groups of kind 0 are the wings. One objective group gives one and six give two, matching
        // DrawWingCount.
        EXPECT_EQ(GroupsOfKind(0), objectives == 1 ? 1 : 2);
        // The support group first, the deployable group gone.
        ASSERT_GE(Plan().Count(), 1);
        EXPECT_EQ(GroupAt(0)->kind, 1);
        EXPECT_EQ(routines.Count("wings"), 1);
    }
}

TEST_F(DeploymentTest, FacingsHidingAndGroups)
{
    // Sets up the test type from the Sherman row and gives only the test type a negative left
    // traverse. The assertion further down makes sure that the Sherman row itself was not changed,
    // so the two vehicles differ in just this respect.
    TestType(kSherman).leftTraverse = -20;
    ObjectiveGroups(1);
    VehicleUnit* carrier = Make(kSherman, kGermanForce, 100.0f, 100.0f);
    carrier->side = SideByte(0);
    carrier->active = 1;
    ASSERT_GE(Row(kSherman).leftTraverse, 0);
    VehicleUnit* rearFacing = AddVehicle(160.0f, 100.0f);
    TestUnit* steady = AddTest(Unit::kInfantry, 200.0f, 150.0f);
    // A unit that may not turn must keep the 45 degrees set here.
    steady->noTurn = 1;
    steady->facing = 45.0f;
    TestUnit* air = AddTest(Unit::kAircraft, 50.0f, 50.0f);
    InfantryUnit* rider = MakeTeam(3, 1, 100.0f, 100.0f);
    rider->side = SideByte(0);
    rider->active = 1;
    // Standing at the same point is not enough; this pointer is what ties the team to the
    // vehicle's group.
    rider->carrier = carrier;
    TestUnit* enemy = AddTest(Unit::kInfantry, 300.0f, 300.0f, 1);
    enemy->facing = 10.0f;

    // Side 1 holds edge 2 (x = width): its units look toward x = 0.
    ASSERT_EQ(battle_->MapEdgeOfSide(kAlliedSide), 2);
    RecordingRoutines routines(*battle_);
    RunDeployment(*battle_, routines);

    // Facing 0 looks along +x, so a side on the edge at x = width looks inward at 180.
    EXPECT_EQ(carrier->facing, 180.0f);
    // The negative left traverse turns the vehicle round by another half turn: 180 + 180 = 360,
    // which is 0.
    EXPECT_EQ(rearFacing->facing, 0.0f);
    EXPECT_EQ(steady->facing, 45.0f);
    EXPECT_EQ(enemy->facing, 10.0f);
    EXPECT_EQ(Memberships(air), 0);
    EXPECT_EQ(Memberships(enemy), 0);
    for (Unit* unit : std::vector<Unit*>{carrier, rearFacing, steady})
        EXPECT_EQ(Memberships(unit), 1);
    // The passenger rides with its carrier's group.
    EXPECT_EQ(Memberships(rider), 1);
    EXPECT_EQ(Holder(rider), Holder(carrier));
    // Defending was not asked: nothing is hidden, nothing is fixed.
    EXPECT_EQ(steady->hide, 0);
    EXPECT_FALSE(gFreeSetup);
    EXPECT_EQ(routines.Count("off map"), 0);
    // Matches the carrier, the rear-facing vehicle and the steady infantry. The aircraft joins no
    // group, and the passenger follows its carrier.
    EXPECT_EQ(routines.Count("support"), 3);
}

TEST_F(DeploymentTest, DefenderFixesItsUnitsAndGivesEachAGroup)
{
    gSideCodeIsOpponent = true;
    // Together with defending this makes the ground units hide, while the aircraft stays visible.
    shell_.fogOfWar = 1;
    ObjectiveGroups(3);
    TestUnit* first = AddTest(Unit::kInfantry, 100.0f, 100.0f);
    TestUnit* second = AddTest(Unit::kInfantry, 140.0f, 100.0f);
    TestUnit* air = AddTest(Unit::kAircraft, 50.0f, 50.0f);
    TestUnit* fort = AddTest(Unit::kFortification, 80.0f, 80.0f);
    fort->facing = 33.0f;

    RecordingRoutines routines(*battle_);
    RunDeployment(*battle_, routines);

    // Without free placement every unit stays where the scenario put it.
    EXPECT_FALSE(gFreeSetup);
    // A defender without free set-up fixes its units by writing zone 7 into them, which later
    // steps read as not to be moved.
    EXPECT_EQ(first->setupZone, 7u);
    EXPECT_EQ(second->setupZone, 7u);
    EXPECT_EQ(first->hide, 1);
    EXPECT_EQ(air->hide, 0);
    EXPECT_EQ(fort->facing, 33.0f);
    // TestUnits report role 0: they join the support group; the fixed ones are offered to a
    // garrison before that only when they have another role.
    EXPECT_EQ(Memberships(first), 1);
    EXPECT_EQ(Memberships(second), 1);
    EXPECT_EQ(Memberships(air), 0);
    EXPECT_EQ(Memberships(fort), 0);
    EXPECT_EQ(GroupAt(0)->kind, 1);
    EXPECT_EQ(routines.Position("sight map"), 0);
    // The ranking relies on the rating, and the garrisons are filled in ranked order, so these
    // steps cannot change places. Gathering comes after merging because it trades units between
    // finished groups.
    EXPECT_LT(routines.Position("rate objectives"), routines.Position("rank objectives"));
    EXPECT_LT(routines.Position("rank objectives"), routines.Position("fill garrisons"));
    // No groups are offered for merging, as both infantry units are fixed and have already gone to
    // the support group.
    EXPECT_LT(routines.Position("fill garrisons"), routines.Position("merge 0"));
    EXPECT_LT(routines.Position("merge 0"), routines.Position("squads to commanders"));
    EXPECT_LT(routines.Position("squads to commanders"), routines.Position("formations"));
    EXPECT_EQ(routines.Count("wings"), 0);
    EXPECT_EQ(routines.Count("fortifications"), 0);
}

TEST_F(DeploymentTest, FreeSetupMovesTheUnitsOffTheMapUntilPlaced)
{
    gSideCodeIsOpponent = true;
    // This field is what allows free placement here; the defender test above leaves it alone and
    // gets fixed units.
    battle_->deploymentField = 1;
    ObjectiveGroups(2);
    TestUnit* mobile = AddTest(Unit::kInfantry, 100.0f, 100.0f);
    // Makes the unit a headquarters, so that the commander step has something to act on.
    mobile->headquartersLevel = 2;
    TestUnit* pinned = AddTest(Unit::kInfantry, 140.0f, 100.0f);
    pinned->setupZone = 7;
    AddTest(Unit::kFortification, 80.0f, 80.0f);

    RecordingRoutines routines(*battle_);
    RunDeployment(*battle_, routines);

    EXPECT_TRUE(gFreeSetup);
    // The real shift adds 99999 to x, and since the placing steps are only recorded, nothing
    // brings the unit back. The fixed unit is not shifted.
    EXPECT_EQ(mobile->x, 100.0f + 99999.0f);
    EXPECT_EQ(pinned->x, 140.0f);
    EXPECT_EQ(routines.Count("fortifications 1"), 1);
    EXPECT_EQ(routines.Count("fortifications"), 1);
    // The free unit became a group of its own before the merge; the fixed one went to support.
    EXPECT_EQ(routines.Count("merge 1"), 1);
    EXPECT_EQ(Memberships(mobile), 1);
    EXPECT_EQ(Memberships(pinned), 1);
    EXPECT_GE(routines.Count("commander"), 1);
}

TEST_F(DeploymentTest, WhatTheScenarioKeepsWhereItStandsIsNeitherTurnedNorPlaced)
{
    // Free to place its units, the computer still leaves alone every unit whose set-up zone is 7:
    // no fortification placing, no facing away from its edge, no move off the map to be placed.
    battle_->deploymentField = 1;
    ObjectiveGroups(1);
    TestUnit* keptFort = AddTest(Unit::kFortification, 80.0f, 80.0f);
    keptFort->setupZone = 7;
    TestUnit* freeFort = AddTest(Unit::kFortification, 90.0f, 90.0f);
    TestUnit* kept = AddTest(Unit::kInfantry, 100.0f, 100.0f);
    kept->setupZone = 7;
    kept->facing = 45.0f;
    TestUnit* free = AddTest(Unit::kInfantry, 140.0f, 100.0f);
    free->setupZone = 1;
    free->facing = 45.0f;
    TestType(kSherman);
    VehicleUnit* carrier = AddVehicle(200.0f, 200.0f);
    carrier->setupZone = 7;
    carrier->facing = 30.0f;
    InfantryUnit* rider = MakeTeam(3, 1, 200.0f, 200.0f);
    rider->side = SideByte(0);
    rider->active = 1;
    rider->carrier = carrier;
    // Given a zone other than 7 on purpose, so the change to 7 further down can only come from its
    // carrier.
    rider->setupZone = 1;

    RecordingRoutines routines(*battle_);
    RunDeployment(*battle_, routines);

    EXPECT_TRUE(gFreeSetup);
    // Two fortifications exist, but the one in zone 7 must not be offered.
    EXPECT_EQ(routines.fortificationsOffered, 1);
    EXPECT_EQ(kept->x, 100.0f);
    EXPECT_EQ(kept->facing, 45.0f);
    EXPECT_EQ(carrier->x, 200.0f);
    EXPECT_EQ(carrier->facing, 30.0f);
    // A rider of a vehicle kept in place is kept in place with it.
    EXPECT_EQ(rider->setupZone, 7u);
    // Side 1 holds edge 2: a unit it may place looks toward x = 0 and waits off the map.
    EXPECT_EQ(free->x, 140.0f + 99999.0f);
    EXPECT_EQ(free->facing, 180.0f);
    EXPECT_EQ(free->setupZone, 1u);
    // A fortification free to be placed must not be marked as fixed on the way.
    EXPECT_EQ(freeFort->setupZone, 0u);
}

} // namespace

namespace {

TEST_F(DeploymentTest, WingsSplitAlongTheFront)
{
    // Side 1 holds edge 2, so the front runs along y; the map is 400 m deep.
    std::vector<TestUnit*> units;
    // The order is mixed, so the split has to come from the y position and not from the order in
    // the list.
    for (float y : {350.0f, 50.0f, 250.0f, 150.0f})
        units.push_back(AddTest(Unit::kInfantry, 200.0f, y));
    NamingListForTest source;
    for (TestUnit* unit : units)
        source.Append(unit);
    PlanGroup high;
    PlanGroup low;
    PlanGroup* wings[2] = {&high, &low};
    DeploymentRoutines routines(*battle_);
    // One call handles a single category, so categories 0 to 12 all have to be run before the
    // source is sure to be empty.
    for (int32_t category = 0; category < 13; ++category)
        routines.DistributeToWings(source, wings, 2, category);
    // Units are moved out of the source and not copied, which is why it is filled again for the
    // second half of the test.
    EXPECT_EQ(source.Count(), 0);
    ASSERT_EQ(high.Count(), 2);
    ASSERT_EQ(low.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        // The first wing takes the units at 350 and 250, the second those at 150 and 50. Their
        // order inside a wing is left open.
        EXPECT_GE(static_cast<Unit*>(high.GetAt(i))->y, 250.0f);
        EXPECT_LE(static_cast<Unit*>(low.GetAt(i))->y, 150.0f);
    }

    // With one wing everything lands in it; an empty source changes nothing.
    for (TestUnit* unit : units)
        source.Append(unit);
    PlanGroup only;
    PlanGroup* one[1] = {&only};
    for (int32_t category = 0; category < 13; ++category)
        routines.DistributeToWings(source, one, 1, category);
    EXPECT_EQ(only.Count(), 4);
    // The source is already empty here, so the wing must keep its four units.
    routines.DistributeToWings(source, one, 1, 12);
    EXPECT_EQ(only.Count(), 4);
}

} // namespace
