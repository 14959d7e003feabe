#include <gtest/gtest.h>

#include <cmath>

#include "battle/BattleFixture.h"
#include "battle/BattleQueries.h"

TEST(BattleQueries, VehiclesNearALineAreCollected)
{
    struct Case {
        int32_t kind;
        float x, y;
        bool collected;
    };
    // The line runs from (0, 0) to (80, 60); (-0.6, 0.8) is a unit step away from it.
    const Case cases[] = {
        {Unit::kVehicle, 40 - 15.0f, 30 + 20.0f, true}, {Unit::kVehicle, 40 - 15.06f, 30 + 20.08f, false},
        {Unit::kVehicle, 40 + 15.0f, 30 - 20.0f, true}, {Unit::kInfantry, 40, 30, false},
        {Unit::kVehicle, 101, 75.75f, false},           {Unit::kVehicle, 99, 74.25f, true}};
    for (const Case& c : cases) {
        BattleFixture f;
        f.Add(c.kind, 1, c.x, c.y);
        PointerList result;
        result.Initialize();
        CollectUnitsNearLine(f.battle->UnitList(), result, 0, 0, 80, 60);
        EXPECT_EQ(result.Count(), c.collected ? 1 : 0) << c.x << " " << c.y;
        result.RemoveAll(false);
        std::vector<UnitScreen> screens;
        f.battle->CollectUnitsNearLine(screens, 0, 0, 80, 60);
        EXPECT_EQ(screens.size(), c.collected ? 1u : 0u);
    }
    BattleFixture f;
    f.Add(Unit::kVehicle, 1, 15.0f, 50);
    PointerList vertical;
    vertical.Initialize();
    CollectUnitsNearLine(f.battle->UnitList(), vertical, 0, 0, 0, 100);
    EXPECT_EQ(vertical.Count(), 1) << "a vertical line measures in x";
    vertical.RemoveAll(false);
}

TEST(BattleQueries, FindUnitInRectNeverAnswersTheExcludedUnit)
{
    BattleFixture f;
    TestUnit* only = f.Add(Unit::kInfantry, 1, 50, 50);
    EXPECT_FALSE(FindUnitInRect(f.battle->UnitList(), 50, 50, std::nullopt, only, 10));
    EXPECT_TRUE(FindUnitInRect(f.battle->UnitList(), 50, 50, std::nullopt, nullptr, 10));
    EXPECT_TRUE(FindUnitInRect(f.battle->UnitList(), 50, 50, kAxisSide, nullptr, 10));
    EXPECT_FALSE(FindUnitInRect(f.battle->UnitList(), 50, 50, kAlliedSide, nullptr, 10));
    EXPECT_FALSE(FindUnitInRect(f.battle->UnitList(), 70, 50, std::nullopt, nullptr, 10));
}

TEST(BattleQueries, MapEdgeOfSide)
{
    struct Case {
        int32_t owners[4];
        int32_t side0, side1;
    };
    const Case cases[] = {{{0, 2, 1, 2}, 0, 2}, {{1, 2, 0, 2}, 2, 0}, {{2, 0, 2, 1}, 1, 3},
                          {{2, 2, 2, 0}, 3, 0}, {{2, 2, 2, 2}, 2, 0}, {{0, 0, 2, 2}, 2, 0}};
    for (const Case& c : cases) {
        Battle battle;
        for (int e = 0; e < 4; ++e)
            battle.edgeOwner[e] = c.owners[e];
        EXPECT_EQ(battle.MapEdgeOfSide(kAxisSide), c.side0);
        EXPECT_EQ(battle.MapEdgeOfSide(kAlliedSide), c.side1);
    }
}

TEST(BattleQueries, RangeFalloff)
{
    EXPECT_FLOAT_EQ(RangeFalloff(0, -2.5f, 0), 1.0f);
    EXPECT_FLOAT_EQ(RangeFalloff(2, 15.0f, 0), std::exp(-1.0f));
    EXPECT_FLOAT_EQ(RangeFalloff(6, 15.0f, 0), std::exp(-1.0f));
    EXPECT_FLOAT_EQ(RangeFalloff(1, 3.0f, -2), 1.0f) << "a negative level";
    EXPECT_FLOAT_EQ(RangeFalloff(1, 3.0f, -1), 1.0f) << "level 0 reached going down";
    EXPECT_FLOAT_EQ(RangeFalloff(2, 1000.0f, 0), 0.01f);
    EXPECT_FLOAT_EQ(RangeFalloff(8, -1.0f, -3), RangeFalloff(4, -1.0f, 0));
}

TEST(BattleQueries, FindUnitAtPoint)
{
    BattleFixture f;
    TestUnit* soldier = f.Add(Unit::kInfantry, 1, 50, 50);
    TestUnit* tank = f.Add(Unit::kVehicle, 0, 80, 50);
    EXPECT_EQ(f.battle->FindUnitAtPoint(51, 50, 0), soldier);
    EXPECT_EQ(f.battle->FindUnitAtPoint(51, 50, 1), nullptr);
    EXPECT_EQ(f.battle->FindUnitAtPoint(80, 51, 1), tank);
    EXPECT_EQ(f.battle->FindUnitAtPoint(51, 50, 0, soldier), nullptr);
    EXPECT_EQ(f.battle->FindUnitAtPoint(55, 50, 0), nullptr);
}

// The nearest vehicle of the unit's own side within 3 m on both axes; asked for standing ones
// only, a vehicle under way is passed over.
TEST(BattleQueries, FindNearestUnitTakesTheNearestVehicleWithinThreeMetres)
{
    BattleFixture f;
    TestUnit* unit = f.Add(Unit::kVehicle, 1, 50, 50);
    f.Add(Unit::kInfantry, 1, 50.5f, 50.5f);
    f.Add(Unit::kVehicle, 1, 53.1f, 50);
    TestUnit* edge = f.Add(Unit::kVehicle, 1, 53, 50);
    TestUnit* near = f.Add(Unit::kVehicle, 1, 52, 52);
    Unit* found = nullptr;
    EXPECT_TRUE(FindNearestUnit(f.battle->UnitList(), &found, unit, false));
    EXPECT_EQ(found, near);
    near->IssueOrder(70.0f, 70.0f, 20, nullptr, true, false, false, true);
    ASSERT_EQ(near->waypointCount, 1);
    EXPECT_TRUE(FindNearestUnit(f.battle->UnitList(), &found, unit, true));
    EXPECT_EQ(found, edge);
    EXPECT_TRUE(FindNearestUnit(f.battle->UnitList(), &found, unit, false));
    EXPECT_EQ(found, near);
    edge->x = 46.9f;
    EXPECT_FALSE(FindNearestUnit(f.battle->UnitList(), &found, unit, true));
    EXPECT_EQ(found, nullptr);
}

TEST(BattleQueries, AGroupOrderMovesEachUnitByTheLeadersOffset)
{
    BattleFixture f;
    f.battle->inSetup = 0;
    TestUnit* lead = f.Add(Unit::kInfantry, 1, 50, 50);
    TestUnit* other = f.Add(Unit::kInfantry, 1, 60, 70);
    TestUnit* unmarked = f.Add(Unit::kInfantry, 1, 90, 90);
    f.battle->SelectUnit(lead);
    f.battle->SetMarkedSelected(other, true);
    f.battle->IssueOrderToSelection(21);
    ASSERT_EQ(f.shell.calls.size(), 1u);
    EXPECT_EQ(f.shell.calls[0], "menu 21");
    EXPECT_EQ(f.battle->plottingOrder, 1);
    lead->waypoints[0].x = 80.0f;
    lead->waypoints[0].y = 40.0f;
    lead->waypoints[0].orderType = 1;
    lead->waypointCount = 1;
    f.battle->ApplyOrderToGroup();
    EXPECT_EQ(f.battle->plottingOrder, 0);
    ASSERT_GE(other->waypointCount, 1);
    EXPECT_FLOAT_EQ(other->waypoints[other->waypointCount - 1].x, 90.0f);
    EXPECT_FLOAT_EQ(other->waypoints[other->waypointCount - 1].y, 60.0f);
    EXPECT_EQ(unmarked->waypointCount, 0);
}

TEST(BattleQueries, OrdersWithoutASelectedUnitDoNothing)
{
    BattleFixture f;
    f.battle->IssueOrderToSelection(21);
    f.battle->IssueOrderToSelection(99);
    EXPECT_TRUE(f.shell.calls.empty());
}

// Selecting no unit also ends any order being plotted, and, away from the battle screen's own
// mode (8), clears the unit highlighted on the map; selecting a unit leaves both alone.
TEST(BattleQueries, SelectingNoUnitEndsThePlottingAndTheHighlight)
{
    struct Case {
        const char* name;
        bool none;
        int32_t screenMode;
        bool plotting, highlighted;
    };
    const Case cases[] = {
        {"no unit, orders screen", true, 0, false, false},
        {"no unit, battle screen mode", true, 8, false, true},
        {"a unit", false, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleFixture f;
        TestUnit* unit = f.Add(Unit::kInfantry, 1, 50, 50);
        TestUnit* other = f.Add(Unit::kInfantry, 1, 80, 50);
        f.battle->SelectUnit(unit);
        f.battle->plottingOrder = 1;
        Battlefield& map = *f.battle->GetBattlefield();
        map.SetHighlightedUnit(other);
        ASSERT_EQ(map.HighlightedUnit(), other);
        f.shell.SetScreenMode(c.screenMode);
        f.battle->SelectUnit(c.none ? nullptr : other);
        EXPECT_EQ(f.battle->selectedUnit, c.none ? nullptr : other);
        EXPECT_EQ(f.battle->selectedIndex, -1);
        EXPECT_EQ(f.battle->plottingOrder, c.plotting ? 1 : 0);
        EXPECT_EQ(map.HighlightedUnit(), c.highlighted ? other : nullptr);
    }
}

// Selecting a unit brings the status panel up to date for it, and last sets which of the
// panel's buttons show.
TEST(BattleQueries, SelectingAUnitUpdatesTheStatusPanelThenItsButtons)
{
    class PanelShell : public WatchedShell {
      public:
        void UpdatePanel() override { calls.push_back("panel"); }
        void UpdatePanelButtons() override { calls.push_back("buttons"); }
    };
    BattleFixture f;
    TestUnit* unit = f.Add(Unit::kInfantry, 1, 50, 50);
    PanelShell shell;
    f.battle->SelectUnit(unit);
    EXPECT_TRUE(shell.calls.empty()) << "no status panel, nothing to update";
    RootObject panel;
    f.battle->statusPanel = &panel;
    for (Unit* selected : {static_cast<Unit*>(unit), static_cast<Unit*>(nullptr)}) {
        shell.calls.clear();
        f.battle->SelectUnit(selected);
        EXPECT_EQ(shell.calls, (std::vector<std::string>{"panel", "buttons"}));
    }
    f.battle->statusPanel = nullptr;
}
