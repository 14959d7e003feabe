#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "battle/InstalledShell.h"
#include "battle/ObjectiveFlag.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/MapFixture.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanningGlobals.h"
#include "tests/unitkinds/VehicleFixture.h"
#include "unitkinds/FortificationUnit.h"
#include "units/SideTypes.h"

namespace {

// The first battle of three of an operation on an open map, fought by real units, its report
// shown: the next battle is set up when the report's continue button is pressed.
class OperationSurvivorsTest : public VehicleFixture {
  protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
        battle_->lastTurn = 30;
        operation_.currentTurn = 1;
        operation_.lastTurn = 3;
        gOperation = &operation_;
    }
    void TearDown() override
    {
        gOperation = nullptr;
        VehicleFixture::TearDown();
    }
    // The report, then the next battle; false when none was set up.
    bool NextBattle()
    {
        battle_->ShowEndReport(false, false);
        return battle_->ContinueOperation();
    }
    InstalledShell shell_;
    Operation operation_;
};

} // namespace

// Between the battles the survivors lose what belonged to the last fight: orders, targets, stress,
// command delay, a vehicle's gun laying and turret angle, and an active vehicle makes up its crew.
// The vehicle here is a load without an engine of its own, whose crew stays by it when the report
// is shown, so that it is still in the fight when the next battle is set up.
TEST_F(OperationSurvivorsTest, TheSurvivorsBeginTheNextBattleWithNothingOfTheLastFightButTheirLosses)
{
    TestType(kSherman).vehicleClass = 5;
    VehicleUnit* tank = Make(kTestType, kUsForce, 300.0f, 200.0f);
    InfantryUnit* team = MakeTeam(6, 1, 100.0f, 200.0f);
    tank->casualties = 2;
    tank->turretAngle = 45.0f;
    tank->fireBlockTime = 3.0f;
    tank->moveBlockTime = 2.0f;
    tank->stress = 120.0f;
    tank->target = team;
    tank->commandDelay = 4.0f;
    team->stress = 300.0f;
    team->target = tank;
    team->commandDelay = 6.0f;
    team->waypointCount = 2;
    team->areaTarget = 1;

    ASSERT_TRUE(NextBattle());
    ASSERT_TRUE(battle_->UnitList().Contains(tank));
    ASSERT_TRUE(battle_->UnitList().Contains(team));
    EXPECT_EQ(tank->casualties, 0) << "the crew is made up";
    EXPECT_EQ(tank->recordedCasualties, 0);
    EXPECT_FLOAT_EQ(tank->turretAngle, tank->Type().leftTraverse < 0 ? 180.0f : 0.0f);
    EXPECT_FLOAT_EQ(tank->fireBlockTime, 0.0f);
    EXPECT_FLOAT_EQ(tank->moveBlockTime, 0.0f);
    for (Unit* unit : {static_cast<Unit*>(tank), static_cast<Unit*>(team)}) {
        EXPECT_FLOAT_EQ(unit->stress, 0.0f);
        EXPECT_EQ(unit->target, nullptr);
        EXPECT_FLOAT_EQ(unit->commandDelay, 0.0f);
        EXPECT_EQ(unit->waypointCount, 0);
        EXPECT_EQ(unit->areaTarget, 0);
    }
}

// A unit held where it stands (deployment state 7) in the first battle, whether by the scenario or
// by the computer keeping the scenario's places, is set up afresh in the next one: in its side's
// first zone, 4 for the Axis and 1 for the Allies, where the player or the computer may place it.
// A fortification held in place stays where it was built, and a zone the scenario named is kept.
TEST_F(OperationSurvivorsTest, UnitsHeldInPlaceForTheFirstBattleAreSetUpAfreshInTheNext)
{
    InfantryUnit* axisHeld = MakeTeam(6, 1, 100.0f, 200.0f);
    // A load without an engine of its own, whose crew stays by it when the report is shown.
    TestType(kSherman).vehicleClass = 5;
    VehicleUnit* alliedHeld = Make(kTestType, kUsForce, 300.0f, 200.0f);
    InfantryUnit* axisInZoneFive = MakeTeam(5, 1, 150.0f, 250.0f);
    auto* wire = new FortificationUnit();
    wire->InitialiseFromType(2, kGermanForce, 200.0f, 100.0f, 0.0f);
    battle_->UnitList().Append(wire);
    axisHeld->setupZone = 7;
    alliedHeld->setupZone = 7;
    axisInZoneFive->setupZone = 5;
    wire->setupZone = 7;
    ASSERT_TRUE(axisHeld->side.IsAxis());
    ASSERT_FALSE(alliedHeld->side.IsAxis());

    ASSERT_TRUE(NextBattle());
    ASSERT_TRUE(battle_->UnitList().Contains(axisHeld));
    ASSERT_TRUE(battle_->UnitList().Contains(alliedHeld));
    EXPECT_EQ(axisHeld->setupZone, 4u);
    EXPECT_EQ(alliedHeld->setupZone, 1u);
    EXPECT_EQ(axisInZoneFive->setupZone, 5u);
    EXPECT_EQ(wire->setupZone, 7u);
}

// Up to four in ten of the men a team lost in the battle come back to it before the next one, a
// man counted when the share is half or more: of five, at most 2. Losses of earlier battles stay
// lost. The draws come from the game's generator, so machines seeded alike agree.
TEST_F(OperationSurvivorsTest, SomeOfTheBattlesWoundedComeBack)
{
    int returned[3] = {0, 0, 0};
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        auto casualtiesAfter = [&]() {
            battle_->UnitList().RemoveAll(true);
            operation_.currentTurn = 1;
            InfantryUnit* team = MakeTeam(10, 1, 100.0f, 200.0f);
            team->recordedCasualties = 2;
            team->casualties = 7;
            SeedRandom(seed);
            EXPECT_TRUE(NextBattle());
            EXPECT_EQ(team->recordedCasualties, team->casualties) << "the next battle counts from here";
            return team->casualties;
        };
        const int32_t first = casualtiesAfter();
        EXPECT_EQ(casualtiesAfter(), first) << "the same seed returns the same men";
        ASSERT_GE(first, 5);
        ASSERT_LE(first, 7);
        ++returned[7 - first];
    }
    // Nothing comes back only when the draw falls below a fiftieth of a man.
    EXPECT_GT(returned[1], 0);
    EXPECT_GT(returned[2], 0);
}

namespace {

// What the fight did to a vehicle before the battle ended.
enum class Fate { kWhole, kOneManHit, kTracksBroken, kKnockedOut, kAbandonedUnderFire, kBailedOut };

struct VehicleCase {
    const char* name;
    Fate fate;
    bool goesOn;
};

// The infantry teams of the battle that serve as the crew of the vehicle.
int CrewTeamsOf(Battle& battle, const Unit* vehicle)
{
    int count = 0;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* team = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (team && (team->linkedUnit == vehicle || team->parentVehicle == vehicle))
            ++count;
    }
    return count;
}

} // namespace

// The report has the crew of every vehicle still in the fight climb out to be counted; that is
// the end of the battle, not a loss. A vehicle that came through (whole, with men hit, or with its
// tracks broken and its crew still aboard) stands in the next battle's set-up with its crew aboard,
// and no team of its crew stands beside it. A vehicle its crew left in the fight (knocked out,
// abandoned under fire, bailed out of) stays behind; its crew fights on on foot. The report counts
// the vehicles lost, not the vehicles whose crews climbed out to be counted.
TEST_F(OperationSurvivorsTest, VehiclesThatCameThroughGoOnWithTheirCrewsAndTheLostStayBehind)
{
    const VehicleCase cases[] = {
        {"whole", Fate::kWhole, true},
        {"one man hit", Fate::kOneManHit, true},
        {"tracks broken, crew aboard", Fate::kTracksBroken, true},
        {"knocked out", Fate::kKnockedOut, false},
        {"abandoned under fire", Fate::kAbandonedUnderFire, false},
        {"bailed out", Fate::kBailedOut, false},
    };
    std::vector<VehicleUnit*> vehicles;
    int32_t crewSize = 0;
    for (const VehicleCase& c : cases) {
        VehicleUnit* vehicle = Make(kPanzerIV, kGermanForce, 100.0f + 50.0f * vehicles.size(), 200.0f);
        // Each its own crew: a second crew of the same names would not be made.
        vehicle->nameCode = static_cast<uint16_t>(vehicles.size() + 1);
        crewSize = vehicle->GetRemainingMen();
        switch (c.fate) {
        case Fate::kWhole:
            break;
        case Fate::kOneManHit:
            vehicle->casualties = 1;
            break;
        case Fate::kTracksBroken:
            vehicle->immobilised = 1;
            break;
        case Fate::kKnockedOut:
            vehicle->knockedOut = 1;
            vehicle->CrewLeaves();
            break;
        case Fate::kAbandonedUnderFire:
            vehicle->CrewLeaves();
            break;
        case Fate::kBailedOut:
            vehicle->immobilised = 1;
            vehicle->BailOut();
            break;
        }
        vehicles.push_back(vehicle);
    }
    ASSERT_GE(crewSize, 2);
    // The crews that left in the fight are on the ground by the battle's end.
    battle_->JoinNewUnits();
    std::vector<Unit*> crewsOnFoot;
    for (int i = 0; i < battle_->UnitList().Count(); ++i) {
        auto* unit = static_cast<Unit*>(battle_->UnitList().GetAt(i));
        if (unit->kind == Unit::kInfantry) {
            unit->active = 1;
            crewsOnFoot.push_back(unit);
        }
    }
    ASSERT_EQ(crewsOnFoot.size(), 3u);

    // The battle ends as the game ends it: past its last turn, then the report. It counts as lost
    // only the vehicles lost in the fight, and only their value goes into the operation's losses.
    battle_->currentTurn = battle_->lastTurn + 1;
    battle_->inSetup = 0;
    int32_t lostValue = 0;
    for (size_t k = 0; k < vehicles.size(); ++k)
        if (!cases[k].goesOn)
            lostValue += static_cast<int32_t>(std::lround(vehicles[k]->GetValue(1, 0)));
    const SideNumber side = SideNumberOf(vehicles[0]->side);
    battle_->ShowEndReport(false, false);
    EXPECT_EQ(battle_->reportTally[side][5], 3) << "vehicles lost";
    EXPECT_EQ(operation_.valueTotal[side], lostValue);
    ASSERT_TRUE(battle_->ContinueOperation());

    ObjectList& units = battle_->UnitList();
    for (size_t k = 0; k < vehicles.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        VehicleUnit* vehicle = vehicles[k];
        EXPECT_EQ(units.Contains(vehicle), cases[k].goesOn);
        if (!cases[k].goesOn || !units.Contains(vehicle))
            continue;
        EXPECT_TRUE(vehicle->active);
        EXPECT_EQ(vehicle->GetRemainingMen(), crewSize) << "its crew aboard, made up";
        EXPECT_EQ(vehicle->recordedCasualties, vehicle->casualties);
        EXPECT_EQ(CrewTeamsOf(*battle_, vehicle), 0) << "its crew is not a second unit";
    }
    if (units.Contains(vehicles[2])) {
        EXPECT_EQ(vehicles[2]->immobilised, 1) << "broken tracks stay broken";
    }
    for (Unit* crew : crewsOnFoot) {
        EXPECT_TRUE(units.Contains(crew)) << "a crew that left its vehicle in the fight fights on";
        if (units.Contains(crew)) {
            EXPECT_TRUE(crew->active);
        }
    }
    int infantry = 0;
    for (int i = 0; i < units.Count(); ++i)
        if (static_cast<Unit*>(units.GetAt(i))->kind == Unit::kInfantry)
            ++infantry;
    EXPECT_EQ(infantry, 3) << "the only teams are the crews that left in the fight";
}

// The computer groups a battle's flags into objective groups on its first turn of the battle, its
// set-up, and keeps them until the battle ends. The next battle of an operation is a battle of its
// own on the same map: its first computer turn groups the flags afresh, with none of the last
// battle's marks, and the points the planner made for the last battle (behind the old front) go
// with the groups, while the scenario's flags stay; the new set-up makes its own behind the front
// as it now stands.
TEST_F(OperationSurvivorsTest, TheNextBattlesFirstComputerTurnGroupsTheFlagsAfresh)
{
    MakeTeam(6, 1, 100.0f, 200.0f);
    ObjectList& points = battle_->ObjectiveFlags();
    auto* flag = new ObjectiveFlag(200.0f, 200.0f, 0);
    points.Append(flag);
    points.Append(new ObjectiveFlag(300.0f, 100.0f, 2));
    gPlannedSide = kAxisSide;
    gSideCodeIsOpponent = false;
    battle_->PlanObjectives();
    ASSERT_NE(battle_->objectiveGroups, nullptr);
    ASSERT_GE(battle_->objectiveGroups->Count(), 2);
    for (int i = 0; i < battle_->objectiveGroups->Count(); ++i) {
        auto* group = static_cast<ObjectiveGroup*>(battle_->objectiveGroups->GetAt(i));
        group->claimed = 1;
        group->targeted = 1;
    }

    ASSERT_TRUE(NextBattle());
    EXPECT_EQ(battle_->objectiveGroups, nullptr) << "the last battle's groups are gone";
    ASSERT_EQ(points.Count(), 1);
    EXPECT_EQ(points.GetAt(0), flag);

    ASSERT_TRUE(battle_->inSetup);
    battle_->PlanObjectives();
    ASSERT_NE(battle_->objectiveGroups, nullptr);
    ASSERT_EQ(battle_->objectiveGroups->Count(), points.Count()) << "each point a group of its own";
    ASSERT_GE(points.Count(), 2) << "the new set-up's points behind the front";
    float total = 0.0f;
    for (int i = 0; i < battle_->objectiveGroups->Count(); ++i) {
        auto* group = static_cast<ObjectiveGroup*>(battle_->objectiveGroups->GetAt(i));
        ASSERT_EQ(group->Count(), 1);
        EXPECT_EQ(group->claimed, 0);
        EXPECT_EQ(group->targeted, 0);
        auto* point = static_cast<ObjectiveFlag*>(group->GetAt(0));
        if (point != flag) {
            EXPECT_EQ(point->sizeClass, 2);
        }
        total += group->weight;
    }
    EXPECT_NEAR(total, 1.0f, 1e-5f) << "the whole worth of the battle's points";
}
