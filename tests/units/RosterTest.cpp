/*
 * Checks how units are numbered, labelled and placed at set-up. The numbering tests reset the
 * roster, let units number themselves one after another and read back their company, platoon and
 * low numbers; the label tests mostly write those numbers directly and compare the finished text.
 * The placement tests paint zone codes on a small map, restrict where a unit may enter and look at
 * where it ends up. Roster counters outlive a single unit, so a test that expects particular
 * numbers begins with a full reset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "unitkinds/InfantryUnit.h"
#include "units/BattleMapFixture.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"
#include "units/UnitRoster.h"

namespace {

// A unit whose headquarters level and squad answer a test sets.
class FormationUnit : public TestUnit {
  public:
    // A level of -1, the default, makes an ordinary unit; zero or more makes a headquarters of
    // that level.
    explicit FormationUnit(int32_t kindCode = kInfantry, int32_t hqLevel = -1)
        : TestUnit(kindCode), level(hqLevel)
    {
    }
    bool IsHeadquarters(int32_t* out) override
    {
        // The level is written even when the answer is no, so a caller that passes a pointer then
        // reads -1.
        if (out)
            *out = level;
        return level >= 0;
    }
    bool IsSquad() override { return squad; }
    int32_t level;
    bool squad = false;
};

// Returns a std::string, so the text outlives the local buffer it was built in.
std::string Label(Unit& unit)
{
    PString63 text;
    unit.AppendFormationLabel(text);
    return text.CString();
}

TEST(RosterTest, TeamLabelNamesPlatoonAndCompany)
{
    TestUnit team;
    team.SetFormationWord(1, 2, 3);
    EXPECT_EQ(Label(team), "3 team, 2 plt, A co");
}

TEST(RosterTest, CompanyLettersThenNumbers)
{
    const struct {
        uint32_t company;
        const char* text;
    } cases[] = {{1, "A co"}, {2, "B co"}, {26, "Z co"}, {27, "27 co"}};
    for (const auto& c : cases) {
        TestUnit unit;
        // With platoon and low number zero, those parts are left out of the label along with their
        // commas. Letters end at 26, so company 27 is written as a number.
        unit.SetFormationWord(c.company, 0, 0);
        EXPECT_EQ(Label(unit), c.text);
    }
    TestUnit vehicle(Unit::kVehicle);
    vehicle.SetFormationWord(0, 0, 4);
    EXPECT_EQ(Label(vehicle), "4 veh");
    FormationUnit hq(Unit::kInfantry, 2);
    hq.SetFormationWord(3, 0, 0);
    EXPECT_EQ(Label(hq), "HQ, C co");
}

TEST(RosterTest, PartialResetKeepsTheSideCounters)
{
    ResetUnitRoster(true);
    TestUnit first;
    first.AssignRosterNumber();
    // The partial reset lets counting run on: the second unit gets roster number 1, which counts
    // from 0, and low number 2, which counts from 1. Only the full reset below brings the roster
    // number back to 0.
    ResetUnitRoster(false);
    TestUnit second;
    second.AssignRosterNumber();
    EXPECT_EQ(second.rosterNumber, 1);
    EXPECT_EQ(second.GetFormationLowNumber(), 2u);
    ResetUnitRoster(true);
    TestUnit third;
    third.AssignRosterNumber();
    EXPECT_EQ(third.rosterNumber, 0);
}

TEST(RosterTest, SetUpPlacementKeepsToTheZoneAndApart)
{
    BattleMap field;
    // Columns 0 to 2 carry code 1, open to side byte 0; the rest carry 5, which that side may not
    // use.
    for (int cx = 0; cx < 10; ++cx)
        for (int cy = 0; cy < 10; ++cy)
            field.SetZone(cx, cy, cx < 3 ? 1 : 5);
    // A pond in the middle of the zone.
    auto pond = [](float px, float py) {
        // True on dry ground, more than 20 m from (30, 100), so it serves directly as the unit's
        // entry test.
        return (px - 30.0f) * (px - 30.0f) + (py - 100.0f) * (py - 100.0f) > 400.0f;
    };
    std::vector<TestUnit*> placed;
    for (int i = 0; i < 12; ++i) {
        auto* unit = new TestUnit;
        unit->side = SideByte(0);
        unit->active = 1;
        // All start on one point off the map, so units left unplaced would fail the checks below.
        unit->x = unit->y = -1000.0f;
        unit->canEnter = pond;
        field.battle.AddUnit(unit);
        // The point asked for is the middle of the pond, so every unit has to be moved outward
        // from it.
        unit->PlaceNearPoint(30.0f, 100.0f, true, false);
        placed.push_back(unit);
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        TestUnit& u = *placed[i];
        EXPECT_TRUE(pond(u.x, u.y)) << i;
        EXPECT_TRUE(u.CanBePlacedAt(u.x, u.y)) << i;
        // Two units are too close only when both gaps are under 10 m; 10 m along one axis is
        // enough.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(std::fabs(u.x - placed[j]->x) < 10.0f && std::fabs(u.y - placed[j]->y) < 10.0f)
                << i << j;
    }
}

TEST(RosterTest, PlacementGivesUpWithinItsBound)
{
    BattleMap field;
    TestUnit unit;
    unit.x = unit.y = 50.0f;
    unit.canEnter = [](float, float) { return false; };
    unit.PlaceNearPoint(100.0f, 100.0f, false, false);
    EXPECT_EQ(unit.x, 50.0f);
    // Three settings of at most 1 + 8 + ... + 320 candidates each.
    EXPECT_LE(unit.enterAsked, 3 * 6561);
    // At least one question must be asked, or the upper bound would hold for a search that never
    // ran.
    EXPECT_GT(unit.enterAsked, 0);
}

TEST(RosterTest, ZoneSevenStaysPut)
{
    BattleMap field;
    TestUnit unit;
    unit.x = unit.y = 50.0f;
    // Zone 7 allows only the spot where the unit stands, so even one metre off is refused.
    unit.setupZone = 7;
    EXPECT_TRUE(unit.CanBePlacedAt(50.0f, 50.0f));
    EXPECT_FALSE(unit.CanBePlacedAt(51.0f, 50.0f));
    // With zone 0 the side's own codes decide: (50, 50) lies in zone cell (2, 2), whose code 4
    // suits side byte 1. A point off the map is refused.
    unit.setupZone = 0;
    unit.side = SideByte(1);
    field.SetZone(2, 2, 4);
    EXPECT_TRUE(unit.CanBePlacedAt(50.0f, 50.0f));
    EXPECT_FALSE(unit.CanBePlacedAt(-1.0f, 50.0f));
}

TEST(RosterTest, WithoutAZoneOfItsOwnEachSideSetsUpInItsZoneCodes)
{
    // The Allies (side byte 0) in zone codes 1 to 3, the Axis (side byte 1) in codes above 3; a
    // captured unit with the other side.
    BattleMap field;
    const struct {
        uint8_t sideByte;
        bool captured;
        int zone;
        bool allowed;
    } cases[] = {
        {0, false, 0, false}, {0, false, 1, true}, {0, false, 3, true}, {0, false, 4, false},
        {1, false, 3, false}, {1, false, 4, true}, {1, false, 6, true}, {1, false, 0, false},
        {0, true, 2, false},  {0, true, 5, true},  {1, true, 2, true},  {1, true, 5, false},
    };
    for (const auto& c : cases) {
        field.SetZone(2, 2, c.zone);
        TestUnit unit;
        unit.side = SideByte(c.sideByte);
        // Capture swaps the permitted codes: side byte 0 is refused code 2 but allowed code 5.
        unit.captured = c.captured;
        EXPECT_EQ(unit.CanBePlacedAt(50.0f, 50.0f), c.allowed)
            << int(c.sideByte) << " " << c.captured << " " << c.zone;
    }
}
} // namespace

TEST(RosterTest, ACommandVehicleWithARatingOpensACompanyWithoutSubordinates)
{
    const struct {
        uint8_t leadership;
        uint32_t company;
        uint32_t low;
    } cases[] = {
        {0, 0, 1},
        {1, 1, 0},
        {0x40, 1, 0},
    };
    // Any non-zero rating is enough: the tank opens company 1 and takes low number 0. Unrated and
    // without followers, it is numbered as a plain vehicle, company 0 and low number 1.
    for (const auto& c : cases) {
        ResetUnitRoster(true);
        FormationUnit tank(Unit::kVehicle, 2);
        tank.leadership = c.leadership;
        tank.AssignRosterNumber();
        EXPECT_EQ(tank.GetFormationTopNumber(), c.company) << int(c.leadership);
        EXPECT_EQ(tank.GetFormationNumber(), 0u);
        EXPECT_EQ(tank.GetFormationLowNumber(), c.low) << int(c.leadership);
    }
}

TEST(RosterTest, ACommandVehicleOfAnyLevelWithSubordinatesOpensACompany)
{
    // A company headquarters tank (level 2) without a rating: it leads when a unit of the battle
    // names it as its superior.
    for (const bool led : {false, true}) {
        BattleMap field;
        ResetUnitRoster(true);
        auto* tank = new FormationUnit(Unit::kVehicle, 2);
        field.battle.AddUnit(tank);
        if (led) {
            auto* follower = new FormationUnit(Unit::kVehicle);
            // The link and the follower's place in the battle must both be set before the tank
            // takes its number, since that is when its followers count.
            follower->linkedUnit = tank;
            field.battle.AddUnit(follower);
        }
        tank->AssignRosterNumber();
        EXPECT_EQ(tank->GetFormationTopNumber(), led ? 1u : 0u) << led;
        EXPECT_EQ(tank->GetFormationLowNumber(), led ? 0u : 1u) << led;
        EXPECT_EQ(Label(*tank), led ? "HQ, A co" : "1 veh") << led;
    }
}

TEST(RosterTest, TheHalvesOfASplitSquadAreLabelledAAndB)
{
    ASSERT_TRUE(LoadGameDataTables());
    {
        constexpr int kRifleSquad = 20;
        InfantryUnit squad, partner;
        squad.InitialiseFromType(kRifleSquad, 0, 3, 10.0f, 10.0f, 0.0f);
        partner.InitialiseFromType(kRifleSquad, 0, 3, 12.0f, 10.0f, 0.0f);
        ASSERT_TRUE(squad.IsSquad());
        squad.SetFormationWord(1, 2, 3);
        EXPECT_EQ(Label(squad), "3 sqd, 2 plt, A co");
        // The suffix needs a partner; isLargerHalf then picks "-a" for 1 and "-b" for 0.
        squad.splitPartner = &partner;
        squad.isLargerHalf = 1;
        EXPECT_EQ(Label(squad), "3 sqd-a, 2 plt, A co");
        squad.isLargerHalf = 0;
        EXPECT_EQ(Label(squad), "3 sqd-b, 2 plt, A co");
        // The partner, declared later, is destroyed first, so the link is cut before the squad
        // could hold a dangling pointer.
        squad.splitPartner = nullptr;
    }
    FreeGameDataTables();
}

TEST(RosterTest, AnEmplacedGunOutsideAFormationHasNoNumber)
{
    ASSERT_TRUE(LoadGameDataTables());
    int32_t gun = -1, truck = -1;
    // Takes the first row of each class instead of fixed row numbers; the assertions below stop
    // the test if either is absent.
    for (int32_t i = 0; i < gVehicleTypeTable.Count(); ++i) {
        const uint32_t vehicleClass = gVehicleTypeTable.Row(i).vehicleClass;
        if (vehicleClass == 6 && gun < 0)
            gun = i;
        else if (vehicleClass == 0 && truck < 0)
            truck = i;
    }
    ASSERT_GE(gun, 0);
    ASSERT_GE(truck, 0);
    ResetUnitRoster(true);
    TestUnit first(Unit::kVehicle), emplaced(Unit::kVehicle), second(Unit::kVehicle);
    first.typeIndex = truck;
    emplaced.typeIndex = gun;
    second.typeIndex = truck;
    for (Unit* u : std::initializer_list<Unit*>{&first, &emplaced, &second})
        u->AssignRosterNumber();
    EXPECT_EQ(first.GetFormationLowNumber(), 1u);
    // The gun gets 0 and uses up no number, so the truck after it is 2, not 3.
    EXPECT_EQ(emplaced.GetFormationLowNumber(), 0u);
    EXPECT_EQ(second.GetFormationLowNumber(), 2u);
    FreeGameDataTables();
}

namespace {
class PassengerCountingUnit : public TestUnit {
  public:
    void MovePassengers() override { ++moves; }
    int moves = 0;
};
} // namespace

TEST(RosterTest, PlacementWithoutASpotStillFacesTheCentreAndMovesPassengers)
{
    BattleMap field;
    PassengerCountingUnit unit;
    unit.x = 20.0f;
    unit.y = 100.0f;
    unit.facing = 0.0f;
    unit.canEnter = [](float, float) { return false; };
    unit.PlaceNearPoint(150.0f, 150.0f, true, false);
    EXPECT_EQ(unit.x, 20.0f);
    EXPECT_EQ(unit.y, 100.0f);
    // The map's centre (100, 100) lies straight along +x.
    EXPECT_NEAR(unit.facing, 0.0f, 1e-3f);
    unit.x = 100.0f;
    unit.y = 20.0f;
    unit.PlaceNearPoint(150.0f, 150.0f, true, false);
    // From (100, 20) the centre lies 80 m along +y, so the facing must turn from 0 to 90 although
    // no spot was found.
    EXPECT_NEAR(unit.facing, 90.0f, 1e-3f);
    EXPECT_EQ(unit.moves, 2);
}
