// The battle screen's keys, the visibility of the day, the walk to the next unit and the
// selection that stays only while it can be seen.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/BattleFixture.h"
#include "framework/Pane.h"
#include "map/Battlefield.h"

namespace {

// Side byte 1 is the local player's (local side 0); side byte 0 the enemy's.
constexpr uint8_t kOwn = 1;
constexpr uint8_t kEnemy = 0;

struct KeysFixture : BattleFixture {
    KeysFixture() : BattleFixture(20, 20)
    {
        battle->controlPanel = new Pane;
        map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 3);
    }
    Battlefield& map() { return *battle->GetBattlefield(); }
    bool Called(const std::string& call) const
    {
        return std::find(shell.calls.begin(), shell.calls.end(), call) != shell.calls.end();
    }
};

} // namespace

TEST(BattleVisibilityTest, RangeByWeatherAndLight)
{
    struct Case {
        int32_t weather, light;
        float range;
    };
    const Case cases[] = {
        {5, 3, 30.0f},    {0, 0, std::pow(15000.0f, 0.8f)},
        {0, 1, 15000.0f}, {2, 1, 4000.0f},
        {7, 3, 35.0f},    {9, 1, 4000.0f},
        {-1, 3, 65.0f},   {6, 2, std::pow(1000.0f, 0.8f)},
    };
    BattleFixture f;
    for (const Case& c : cases) {
        f.battle->weatherCode = c.weather;
        f.battle->lightCondition = c.light;
        f.battle->SetUpVisibility();
        EXPECT_FLOAT_EQ(f.battle->visibilityRange, c.range) << c.weather << " " << c.light;
        EXPECT_FLOAT_EQ(f.battle->visibilityFactor, std::exp(-2.407945609f / c.range));
    }
    f.battle->weatherCode = 0;
    f.battle->lightCondition = 2;
    f.battle->SetUpVisibility();
    EXPECT_NEAR(f.battle->visibilityRange, 2192.0f, 1.0f);
    f.battle->weatherCode = 2;
    f.battle->lightCondition = 1;
    f.battle->SetUpVisibility();
    // Nine per cent of the view is left at the visibility range.
    EXPECT_NEAR(std::pow(f.battle->visibilityFactor, 4000.0f), 0.09f, 1e-4f);
}

TEST(BattleSelectionTest, ValidateKeepsOnlyVisibleUnitsOnTheMapWithSlot128Clear)
{
    KeysFixture f;
    TestUnit* own = f.Add(0, kOwn, 50.0f, 50.0f);
    TestUnit* enemy = f.Add(0, kEnemy, 60.0f, 60.0f);
    f.battle->SelectUnit(own);
    f.battle->ValidateSelection();
    EXPECT_EQ(f.battle->selectedUnit, own);
    own->x = -1.0f;
    f.battle->ValidateSelection();
    EXPECT_EQ(f.battle->selectedUnit, nullptr);

    enemy->spottedLevel = 0;
    f.battle->SelectUnit(enemy);
    f.battle->ValidateSelection();
    EXPECT_EQ(f.battle->selectedUnit, nullptr);
    enemy->spottedLevel = 3;
    f.map().SetHighlightedUnit(enemy);
    f.battle->SelectUnit(enemy);
    f.battle->ValidateSelection();
    EXPECT_EQ(f.battle->selectedUnit, enemy);
    EXPECT_EQ(f.map().HighlightedUnit(), enemy);
    // Out of sight: the selection and the highlight both go.
    enemy->spottedLevel = 0;
    f.battle->ValidateSelection();
    EXPECT_EQ(f.battle->selectedUnit, nullptr);
    EXPECT_EQ(f.map().HighlightedUnit(), nullptr);
}

TEST(BattleSelectionTest, NextUnitWalksTheLocalSideAndWraps)
{
    KeysFixture f;
    TestUnit* a = f.Add(0, kOwn, 50.0f, 50.0f);
    f.Add(0, kEnemy, 60.0f, 60.0f);
    f.Add(3, kOwn, 70.0f, 70.0f);
    TestUnit* gone = f.Add(0, kOwn, 75.0f, 75.0f);
    gone->removed = 1;
    TestUnit* c = f.Add(1, kOwn, 80.0f, 90.0f);
    f.Add(2, kOwn, 85.0f, 85.0f);
    f.battle->inSetup = 0;

    // The camera looks east: it stands back west of the unit, on the unit's line, so that the
    // unit shows in the middle of the view.
    f.battle->HandleKey('+', false, false);
    EXPECT_EQ(f.battle->selectedUnit, a);
    EXPECT_FLOAT_EQ(f.map().CameraY(kAxisSide), 50.0f);
    EXPECT_LT(f.map().CameraX(kAxisSide), 50.0f);
    f.battle->HandleKey('=', false, false);
    EXPECT_EQ(f.battle->selectedUnit, c);
    EXPECT_FLOAT_EQ(f.map().CameraY(kAxisSide), 90.0f);
    EXPECT_LT(f.map().CameraX(kAxisSide), 80.0f);
    // The last eligible unit: forward wraps round to the first.
    f.battle->HandleKey('+', false, false);
    EXPECT_EQ(f.battle->selectedUnit, a);
    f.battle->HandleKey('-', false, false);
    EXPECT_EQ(f.battle->selectedUnit, c);
    f.battle->SelectUnit(nullptr);
    f.battle->HandleKey('_', false, false);
    EXPECT_EQ(f.battle->selectedUnit, c);
    // In set-up the fortification counts.
    f.battle->inSetup = 1;
    f.battle->HandleKey('+', false, false);
    EXPECT_EQ(f.battle->selectedUnit->kind, Unit::kFortification);
}

TEST(BattleSelectionTest, NextUnitFollowsWhenTheViewIsLocked)
{
    KeysFixture f;
    TestUnit* a = f.Add(0, kOwn, 50.0f, 50.0f);
    TestUnit* b = f.Add(0, kOwn, 90.0f, 50.0f);
    f.map().LockViewToUnit(a);
    ASSERT_EQ(f.map().LockedUnit(), a);
    f.battle->SelectUnit(a);
    f.battle->SelectNextUnit(true);
    EXPECT_EQ(f.battle->selectedUnit, b);
    EXPECT_EQ(f.map().LockedUnit(), b);
}

TEST(BattleKeysTest, ArrowsMoveTheCameraBySteps)
{
    KeysFixture f;
    struct Case {
        uint8_t key;
        float dx, dy;
    };
    // Heading 0 looks east: kind 1 goes north, 2 south, 3 ahead, 4 back.
    const Case cases[] = {{1, 0.0f, 1.0f}, {2, 0.0f, -1.0f}, {3, 1.0f, 0.0f}, {4, -1.0f, 0.0f}};
    for (const Case& c : cases) {
        f.map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 3);
        f.battle->HandleKey(c.key, false, false);
        const float moved =
            std::hypot(f.map().CameraX(kAxisSide) - 100.0f, f.map().CameraY(kAxisSide) - 100.0f);
        EXPECT_GT(moved, 0.0f) << int(c.key);
        EXPECT_NEAR((f.map().CameraX(kAxisSide) - 100.0f) / moved, c.dx, 1e-3f) << int(c.key);
        EXPECT_NEAR((f.map().CameraY(kAxisSide) - 100.0f) / moved, c.dy, 1e-3f) << int(c.key);
    }
    // The same moves as the camera's own with steps 0.15 sideways and 0.4 ahead.
    f.map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 3);
    f.battle->HandleKey(1, false, false);
    const float keyed = f.map().CameraY(kAxisSide);
    f.map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 3);
    f.map().CameraMove(1, 0.15f);
    EXPECT_FLOAT_EQ(keyed, f.map().CameraY(kAxisSide));
    f.map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 3);
    f.battle->HandleKey(3, false, false);
    const float ahead = f.map().CameraX(kAxisSide);
    f.map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 3);
    f.map().CameraMove(3, 0.4f);
    EXPECT_FLOAT_EQ(ahead, f.map().CameraX(kAxisSide));
}

TEST(BattleKeysTest, PitchRotateAndViewLevels)
{
    KeysFixture f;
    f.battle->HandleKey('/', false, false);
    EXPECT_NEAR(f.map().CameraHeading(kAxisSide), 3.14159265f, 1e-4f);
    f.battle->HandleKey('5', false, false);
    EXPECT_EQ(f.map().ViewLevel(kAxisSide), 4);
    f.battle->HandleKey('1', false, false);
    EXPECT_EQ(f.map().ViewLevel(kAxisSide), 0);
    // The keypad's digits (with the Alt flag) drive the camera instead of the level.
    f.map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 3);
    f.battle->HandleKey('8', true, false);
    EXPECT_EQ(f.map().ViewLevel(kAxisSide), 3);
    EXPECT_GT(f.map().CameraX(kAxisSide), 100.0f);
    f.battle->HandleKey('+', true, false);
    EXPECT_EQ(f.map().ViewLevel(kAxisSide), 4);
    EXPECT_EQ(f.battle->selectedUnit, nullptr);
}

TEST(BattleKeysTest, SpaceLeavesPlottingAndClearsTheArc)
{
    KeysFixture f;
    TestUnit* a = f.Add(0, kOwn, 50.0f, 50.0f);
    f.battle->SelectUnit(a);
    a->coverArcSet = 1;
    f.battle->plottingOrder = 1;
    f.map().plotOrderCode = 45;
    f.shell.SetScreenMode(5);
    f.battle->HandleKey(' ', false, false);
    EXPECT_EQ(f.shell.ScreenMode(), 0);
    EXPECT_EQ(a->coverArcSet, 0);
    EXPECT_EQ(f.battle->plottingOrder, 0);
    EXPECT_EQ(f.map().plotOrderCode, 0);
    // The replay is not a plotting mode.
    f.shell.SetScreenMode(8);
    f.battle->HandleKey(' ', false, false);
    EXPECT_EQ(f.shell.ScreenMode(), 8);
}

TEST(BattleKeysTest, BackspaceRemovesWaypoints)
{
    KeysFixture f;
    TestUnit* a = f.Add(0, kOwn, 50.0f, 50.0f);
    TestUnit* b = f.Add(0, kOwn, 60.0f, 50.0f);
    for (TestUnit* u : {a, b}) {
        u->IssueOrder(70.0f, 70.0f, 20, nullptr, true, false, false, true);
        u->IssueOrder(80.0f, 70.0f, 20, nullptr, true, false, false, true);
    }
    ASSERT_EQ(a->waypointCount, 2);
    f.battle->SelectUnit(a);
    f.shell.SetScreenMode(2);
    f.battle->HandleKey(8, false, false);
    EXPECT_EQ(a->waypointCount, 1);
    f.shell.SetScreenMode(0);
    f.battle->groupSelection = 1;
    f.battle->SetGroupMark(a, 2);
    f.battle->SetGroupMark(b, 2);
    f.battle->selectedIndex = 0;
    f.battle->HandleKey(8, false, false);
    EXPECT_EQ(f.battle->selectedIndex, -1);
    EXPECT_EQ(a->waypointCount, 0);
    EXPECT_EQ(b->waypointCount, 0);
}

TEST(BattleKeysTest, LettersGoToTheOrdersKeysOutsideTheReplay)
{
    KeysFixture f;
    TestUnit* a = f.Add(0, kOwn, 50.0f, 50.0f);
    f.battle->SelectUnit(a);
    // Tab highlights the selected unit, a second Tab clears it.
    f.battle->HandleKey(9, false, false);
    EXPECT_EQ(f.map().HighlightedUnit(), a);
    f.battle->HandleKey(9, false, false);
    EXPECT_EQ(f.map().HighlightedUnit(), nullptr);
    // With a selected unit "\" is an orders key and swaps nothing; without one it is gated.
    f.battle->HandleKey('\\', false, false);
    EXPECT_TRUE(f.shell.calls.empty());
}

TEST(BattleKeysTest, AltSReachesCommand90OnlyThroughTheGate)
{
    struct Case {
        int32_t mode;
        bool panelVisible;
        bool reportVisible;
        bool expected;
    };
    const Case cases[] = {
        {0, true, false, true},   {8, true, false, true}, {2, true, false, false},
        {0, false, false, false}, {0, false, true, true}, {13, false, true, false},
    };
    for (const Case& c : cases) {
        KeysFixture f;
        f.shell.SetScreenMode(c.mode);
        f.battle->controlPanel->SetVisible(c.panelVisible);
        Pane report;
        report.SetVisible(c.reportVisible);
        f.battle->endReportPane = &report;
        f.battle->HandleKey('s', true, false);
        EXPECT_EQ(f.Called("command 90"), c.expected) << c.mode << c.panelVisible << c.reportVisible;
        // The other gated commands never pass through the report.
        f.shell.calls.clear();
        f.battle->HandleKey('u', true, false);
        EXPECT_EQ(f.Called("command 103"), c.expected && c.panelVisible);
        f.battle->endReportPane = nullptr;
    }
    KeysFixture f;
    f.battle->HandleKey('c', true, false);
    f.battle->HandleKey('B', true, false);
    EXPECT_TRUE(f.Called("command 106"));
    EXPECT_TRUE(f.Called("command 95"));
    // Without Alt, "s" is neither a save nor, without a selected unit, an orders key.
    f.shell.calls.clear();
    f.battle->HandleKey('s', false, false);
    EXPECT_TRUE(f.shell.calls.empty());
}

TEST(BattleKeysTest, PauseRequestInTimedNetworkGames)
{
    KeysFixture f;
    f.battle->HandleKey('p', true, false);
    EXPECT_TRUE(f.shell.calls.empty());
    f.shell.playKind = 2;
    f.shell.timeLimit = 120000;
    // The turn clock not started, or stopped by a waiver both players agreed: nothing to waive.
    f.shell.SetTimerRunning(true);
    f.battle->HandleKey('p', true, false);
    EXPECT_TRUE(f.shell.calls.empty());
    // The orders phase: the clock runs though the flag of the last end of orders is clear.
    f.shell.SetTimerRunning(false);
    f.shell.SetTurnStartTime(1000);
    f.battle->HandleKey('p', true, false);
    f.battle->HandleKey('P', true, false);
    ASSERT_EQ(f.shell.calls.size(), 2u);
    EXPECT_EQ(f.shell.calls[0], "net 15");
    EXPECT_EQ(f.shell.calls[1], "net 16 0");
}

TEST(BattleKeysTest, NothingWithoutABattlefield)
{
    BattleFixture f;
    Battle bare;
    bare.controlPanel = new Pane;
    bare.HandleKey('s', true, false);
    bare.HandleKey(1, false, false);
    EXPECT_TRUE(f.shell.calls.empty());
}

// From a selected unit the walk keeps to that unit's side, a captured unit counting for the side
// that holds it; from an enemy unit it walks only once the battle is over.
TEST(BattleSelectionTest, NextUnitFromAnEnemyWalksOnlyWhenTheBattleIsOver)
{
    KeysFixture f;
    f.battle->inSetup = 0;
    f.Add(0, kOwn, 50.0f, 50.0f);
    TestUnit* e1 = f.Add(0, kEnemy, 60.0f, 60.0f);
    TestUnit* taken = f.Add(0, kOwn, 70.0f, 70.0f);
    taken->captured = true;
    TestUnit* e2 = f.Add(0, kEnemy, 80.0f, 80.0f);
    for (TestUnit* u : {e1, taken, e2})
        u->spottedLevel = 2;
    f.battle->SelectUnit(e1);
    f.battle->HandleKey('+', false, false);
    EXPECT_EQ(f.battle->selectedUnit, e1) << "an enemy unit does not lead the walk during the battle";

    f.battle->sideState[kAxisSide] = 2;
    ASSERT_TRUE(f.battle->IsOver());
    f.battle->HandleKey('+', false, false);
    EXPECT_EQ(f.battle->selectedUnit, taken);
    f.battle->HandleKey('+', false, false);
    EXPECT_EQ(f.battle->selectedUnit, e2);
    f.battle->HandleKey('+', false, false);
    EXPECT_EQ(f.battle->selectedUnit, e1) << "wraps past the own unit at the front of the list";
    f.battle->HandleKey('-', false, false);
    EXPECT_EQ(f.battle->selectedUnit, e2);
}
