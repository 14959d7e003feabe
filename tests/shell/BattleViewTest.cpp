// The battle view pane over a small scene of stand-in units drawn as boxes: presses picked in the
// scene, the band, the edge scrolling, the lines it draws and the view's small state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/InstalledShell.h"
#include "battle/Operation.h"
#include "framework/Folders.h"
#include "framework/PointerList.h"
#include "map/GroundMark.h"
#include "map/SceneFixture.h"
#include "platform/Events.h"
#include "shell/AlertKinds.h"
#include "shell/BattlePopupMenu.h"
#include "shell/BattleViewPane.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"

// Its own names, apart from those of the test files compiled with it.
namespace battle_view_test {

namespace {

constexpr uint8_t kOwn = 1;
constexpr uint8_t kEnemy = 0;

// A unit drawn as a 4-m box standing on the ground; in a pick pass it names itself as the marker
// when its faces hold the primitive the pick chose.
class BoxUnit : public TestUnit {
  public:
    explicit BoxUnit(int32_t kind) : TestUnit(kind) {}
    // In the unit pass the same box in the unit's own frame, so the pass's screen rectangle of the
    // unit (its frame and the band test) is the box's.
    void Draw(bool, float modelScale, float) override
    {
        if (modelScale <= 0.0f)
            return;
        Renderer& r = *gRenderer;
        const float h = 3.0f / modelScale, s = 2.0f / modelScale;
        const bool culling = r.backFaceCulling;
        r.backFaceCulling = false;
        r.SetColor(0.9f, 0.2f, 0.1f);
        r.DrawQuad(-s, -s, h, s, -s, h, s, s, h, -s, s, h);
        r.DrawQuad(-s, -s, 0.0f, s, -s, 0.0f, s, -s, h, -s, -s, h);
        r.DrawQuad(-s, s, 0.0f, s, s, 0.0f, s, s, h, -s, s, h);
        r.DrawQuad(-s, -s, 0.0f, -s, s, 0.0f, -s, s, h, -s, -s, h);
        r.DrawQuad(s, -s, 0.0f, s, s, 0.0f, s, s, h, s, -s, h);
        r.backFaceCulling = culling;
    }
    void DrawBox(Battlefield& map)
    {
        Renderer& r = *gRenderer;
        const bool hitBefore = r.pickHit;
        const float z = static_cast<float>(map.GroundHeight(x, y));
        const float h = 3.0f, s = 2.0f;
        const float x0 = x - s, x1 = x + s, y0 = y - s, y1 = y + s, z1 = z + h;
        const bool culling = r.backFaceCulling;
        r.backFaceCulling = false;
        r.SetColor(0.9f, 0.2f, 0.1f);
        r.DrawQuad(x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1);
        r.DrawQuad(x0, y0, z, x1, y0, z, x1, y0, z1, x0, y0, z1);
        r.DrawQuad(x0, y1, z, x1, y1, z, x1, y1, z1, x0, y1, z1);
        r.DrawQuad(x0, y0, z, x0, y1, z, x0, y1, z1, x0, y0, z1);
        r.DrawQuad(x1, y0, z, x1, y1, z, x1, y1, z1, x1, y0, z1);
        r.backFaceCulling = culling;
        if (!hitBefore && r.pickHit)
            map.SetMarkerValue(this);
    }
};

// The view with its units drawn first, as the unit pass will draw them.
class BoxedView : public BattleViewPane {
  public:
    void Draw() override
    {
        if (battlefield && gBattle && gRenderer) {
            battlefield->SetUpSceneCamera();
            ObjectList& units = gBattle->UnitList();
            for (int i = 0; i < units.Count(); ++i)
                static_cast<BoxUnit*>(units.GetAt(i))->DrawBox(*battlefield);
        }
        BattleViewPane::Draw();
    }
    // The commands of its menus go to the Game, as the pane chain takes them in the program.
    void HandleCommand(int32_t command) override { gGame->HandleCommand(command); }
};

// Records what the battle asks of the shell beyond the screen mode.
class ViewShell : public InstalledShell {
  public:
    int32_t LocalSide() const override { return 0; }
    int32_t PlayKind() const override { return playKind; }
    int32_t NetworkState() const override { return networkState; }
    bool IsOpponentsTurnShown() const override { return opponentsTurn; }
    void NetSendMessage(const uint8_t* bytes, int32_t length) override { sent.assign(bytes, bytes + length); }
    int32_t TurnTimeLimit() const override { return limit; }
    uint32_t Ticks() const override { return ticks; }
    bool IgnoreRequestedByOpponent() const override { return opponentWaives; }
    bool AutosaveReloadPending() const override { return autosaveReload; }
    void UpdatePanel() override { ++panelUpdates; }
    int panelUpdates = 0;
    int32_t limit = 0;
    uint32_t ticks = 0;
    bool opponentWaives = false;
    bool autosaveReload = false;
    int32_t playKind = 0;
    int32_t networkState = 0;
    bool opponentsTurn = false;
    std::vector<uint8_t> sent;
};

// A unit whose plotted waypoints are appended as the order rules would, each of a chosen order
// type, so that a test decides when the path is full or ends in a halt.
class PlottingUnit : public BoxUnit {
  public:
    PlottingUnit() : BoxUnit(0) {}
    void IssueOrder(float px, float py, int32_t, Unit*, bool, bool, bool, bool) override
    {
        Waypoint& w = waypoints[waypointCount++];
        w.x = px;
        w.y = py;
        w.orderType = nextType;
        ++issued;
    }
    void FillPath(int32_t count)
    {
        waypointCount = 0;
        for (int32_t i = 0; i < count; ++i)
            waypoints[waypointCount++].orderType = 0;
    }
    int32_t nextType = 0;
    int issued = 0;
};

// An order-type table of the first rows in which every order may follow and be followed, so a
// path takes waypoints up to the unit's limit.
class OpenOrderTypes {
  public:
    OpenOrderTypes()
    {
        const int32_t count = kOrderTypeCount;
        auto* block = new uint8_t[sizeof(OrderTypeRecord) * count];
        for (int32_t i = 0; i < count; ++i) {
            OrderTypeRecord row = GameDataTable<OrderTypeRecord>::Defaults();
            row.orderCode = static_cast<uint32_t>(100 + i);
            row.mayFollow = 1;
            row.mayBeFollowed = 1;
            std::memcpy(block + sizeof(OrderTypeRecord) * i, &row, sizeof row);
        }
        gOrderTypeTable.Adopt(block, count);
    }
    ~OpenOrderTypes() { gOrderTypeTable.Release(); }
    OpenOrderTypes(const OpenOrderTypes&) = delete;
    OpenOrderTypes& operator=(const OpenOrderTypes&) = delete;
};

class BattleViewTest : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        UseMap(20, 20, [](int, int) { return 10.0f; });
        game().SetLocalSide(0);
        pane_->SetVisible(false);
        view_ = new BoxedView;
        view_->battlefield = &map();
        view_->Place(nullptr, 0, 0, 800, 510);
        map().SetViewPane(view_);
        // Straight down on the map's middle: map x to the right, map y up the screen.
        Look(200.0f, 200.0f, 90.0f, 6);
        battle().inSetup = 0;
        // The set-up tips show until the player first opens a pop-up menu; a test run earlier in
        // the same process may have opened one.
        gShowTips = 1;
        DrawView();
    }
    void TearDown() override
    {
        map().SetViewPane(nullptr);
        delete view_;
        SceneFixture::TearDown();
    }
    BoxUnit* Add(int32_t kind, uint8_t side, float x, float y)
    {
        auto* unit = new BoxUnit(kind);
        unit->side = SideByte(side);
        unit->x = x;
        unit->y = y;
        unit->active = 1;
        unit->spottedLevel = 5;
        battle().AddUnit(unit);
        return unit;
    }
    void DrawView()
    {
        ASSERT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
    }
    // Where a map point shows in the pane after the last frame.
    void ScreenOf(float x, float y, int32_t& sx, int32_t& sy)
    {
        DrawView();
        float px = x, py = y;
        gRenderer->ProjectPoint(&px, &py, static_cast<float>(map().GroundHeight(x, y)) + 3.0f, false);
        sx = static_cast<int32_t>(px);
        sy = static_cast<int32_t>(py);
    }
    void PressOn(BoxUnit* unit, bool doubleClick = false, bool shift = false, bool control = false)
    {
        int32_t sx = 0, sy = 0;
        ScreenOf(unit->x, unit->y, sx, sy);
        view_->MouseDown(sx, sy, doubleClick, shift, control);
        app().ReleaseMouse();
    }

    ViewShell shell_;
    BoxedView* view_ = nullptr;
    TestUnitKinds kinds_;
};

} // namespace

TEST_F(BattleViewTest, AClickSelectsAUnitAndEmptyGroundStartsABand)
{
    BoxUnit* a = Add(0, kOwn, 190.0f, 200.0f);
    PressOn(a);
    EXPECT_EQ(battle().selectedUnit, a);
    EXPECT_EQ(battle().groupSelection, 0);
    EXPECT_FALSE(map().IsMarkerEnabled());
    // The press is kept for a press-and-drag.
    EXPECT_FLOAT_EQ(map().plotOrigin[0], 190.0f);

    view_->MouseDown(700, 60, false, false, false);
    app().ReleaseMouse();
    EXPECT_EQ(game().ScreenMode(), 14);
    EXPECT_EQ(battle().selectedUnit, nullptr);
    EXPECT_EQ(battle().groupSelection, 1);
}

TEST_F(BattleViewTest, ABandMarksThePlayersUnitsInsideIt)
{
    BoxUnit* a = Add(0, kOwn, 190.0f, 200.0f);
    BoxUnit* b = Add(0, kOwn, 195.0f, 205.0f);
    BoxUnit* enemy = Add(0, kEnemy, 192.0f, 202.0f);
    BoxUnit* far = Add(0, kOwn, 230.0f, 170.0f);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    ScreenOf(a->x, a->y, ax, ay);
    ScreenOf(b->x, b->y, bx, by);
    // A press on empty ground beside the two, dragged across them.
    const int32_t left = std::min(ax, bx) - 30, top = std::min(ay, by) - 30;
    view_->MouseDown(left, top, false, false, false);
    ASSERT_EQ(game().ScreenMode(), 14);
    view_->MouseStillDown(std::max(ax, bx) + 10, std::max(ay, by) + 10, true, false);
    DrawView();
    // The band's cyan frame over the boxes, for a person to look at.
    const platform::Surface565& f = app().Frame();
    EXPECT_TRUE(WritePng565("battle-view-band.png", f.pixels, f.width, f.height, f.pitch));
    EXPECT_EQ(PixelAt(left, top + 5), app().MakePixel(0, 255, 255));
    view_->MouseUp(std::max(ax, bx) + 10, std::max(ay, by) + 10, false);
    app().ReleaseMouse();
    EXPECT_NE(battle().GroupMark(a), 0);
    EXPECT_NE(battle().GroupMark(b), 0);
    EXPECT_EQ(battle().GroupMark(enemy), 0);
    EXPECT_EQ(battle().GroupMark(far), 0);
    EXPECT_EQ(battle().groupSelection, 1);
    EXPECT_EQ(battle().selectedUnit, b);
    EXPECT_EQ(game().ScreenMode(), 0);
}

TEST_F(BattleViewTest, TheUnitsFramedOnTheScreenAreTheOnesTheReleaseTakes)
{
    BoxUnit* a = Add(0, kOwn, 190.0f, 200.0f);
    // The box's top corner at the north-west and its middle, on the screen.
    int32_t cx = 0, cy = 0, mx = 0, my = 0;
    ScreenOf(a->x - 2.0f, a->y + 2.0f, cx, cy);
    ScreenOf(a->x, a->y, mx, my);
    ASSERT_GE(mx - cx, 3);
    ASSERT_GE(my - cy, 3);
    // A band from empty ground over the box's corner, short of its middle.
    view_->MouseDown(cx - 20, cy - 20, false, false, false);
    ASSERT_EQ(game().ScreenMode(), 14);
    view_->MouseStillDown(cx + 1, cy + 1, true, false);
    DrawView();
    EXPECT_EQ(battle().GroupMark(a), 1) << "the drawn rectangle's corner lies in the band";
    // The corner moves again without a frame between: the marks stay those of the frame the
    // player saw, judged by one rule.
    view_->MouseStillDown(cx + 1, cy + 1, true, false);
    EXPECT_EQ(battle().GroupMark(a), 1);
    view_->MouseUp(cx + 1, cy + 1, false);
    app().ReleaseMouse();
    EXPECT_EQ(battle().selectedUnit, a);
}

TEST_F(BattleViewTest, ControlClickLocksThenJumps)
{
    BoxUnit* a = Add(0, kOwn, 190.0f, 200.0f);
    PressOn(a, false, false, true);
    EXPECT_EQ(map().LockedUnit(), a);
    map().SetCamera(kAxisSide, 200.0f, 200.0f, 90.0f * 0.017453292f, 6);
    PressOn(a, false, false, true);
    // The second Control-click on the locked unit moves the camera to the pick point, keeping
    // the lock.
    EXPECT_EQ(map().LockedUnit(), a);
    EXPECT_NEAR(map().CameraX(kAxisSide), 190.0f, 3.0f);
    EXPECT_NEAR(map().CameraY(kAxisSide), 200.0f, 3.0f);
}

TEST_F(BattleViewTest, ShiftClickOnTheSelectedUnitLeavesTheGroup)
{
    BoxUnit* a = Add(0, kOwn, 190.0f, 200.0f);
    BoxUnit* b = Add(0, kOwn, 210.0f, 200.0f);
    BoxUnit* c = Add(0, kOwn, 200.0f, 215.0f);
    PressOn(a);
    PressOn(b, false, true);
    EXPECT_EQ(battle().selectedUnit, b);
    EXPECT_EQ(battle().groupSelection, 1);
    EXPECT_EQ(battle().GroupMark(a), 2);
    EXPECT_EQ(battle().GroupMark(b), 2);
    PressOn(c, false, true);
    EXPECT_EQ(battle().selectedUnit, c);
    // Shift on the selected unit: it leaves and the first marked, seen unit is selected.
    PressOn(c, false, true);
    EXPECT_EQ(battle().GroupMark(c), 0);
    EXPECT_EQ(battle().selectedUnit, a);
    PressOn(a, false, true);
    EXPECT_EQ(battle().selectedUnit, b);
    PressOn(b, false, true);
    // No marked unit left: the group ends.
    EXPECT_EQ(battle().groupSelection, 0);
    // Shift on a marked unit that is not selected takes it out of the group.
    PressOn(a);
    PressOn(b, false, true);
    PressOn(a, false, true);
    EXPECT_EQ(battle().GroupMark(a), 0);
    EXPECT_EQ(battle().GroupMark(b), 2);
    EXPECT_EQ(battle().selectedUnit, b);
}

TEST_F(BattleViewTest, DoubleClickOnAVehicleHeadquartersWithoutSubordinatesSelectsItAlone)
{
    BoxUnit* hq = Add(1, kOwn, 190.0f, 200.0f);
    hq->headquartersLevel = 1;
    BoxUnit* other = Add(0, kOwn, 215.0f, 200.0f);
    PressOn(other);
    PressOn(hq, true);
    EXPECT_EQ(battle().selectedUnit, hq);
    EXPECT_EQ(battle().groupSelection, 0);
    // With a subordinate the whole command is taken.
    other->linkedUnit = hq;
    PressOn(hq, true);
    EXPECT_EQ(battle().groupSelection, 1);
    EXPECT_EQ(battle().GroupMark(other), 2);
}

TEST_F(BattleViewTest, LeftReleaseInMode3LeavesCode29InMode2)
{
    BoxUnit* a = Add(0, kOwn, 190.0f, 200.0f);
    battle().SelectUnit(a);
    game().SetScreenMode(3);
    map().plotOrderCode = 29;
    view_->MouseDown(400, 300, false, false, false);
    view_->MouseUp(400, 300, false);
    app().ReleaseMouse();
    EXPECT_EQ(game().ScreenMode(), 2);
    EXPECT_EQ(map().plotOrderCode, 29);
}

TEST_F(BattleViewTest, PressAndReleaseOnThePickedWaypointUnpicksIt)
{
    BoxUnit* a = Add(0, kOwn, 190.0f, 200.0f);
    battle().SelectUnit(a);
    // A press that the pick leaves on the same waypoint: the release unpicks it.
    battle().selectedIndex = 1;
    gPressedWaypoint = -1;
    view_->MouseDown(700, 60, false, false, false);
    battle().selectedIndex = 1;
    game().SetScreenMode(0);
    gPressedWaypoint = 1;
    view_->MouseUp(700, 60, false);
    EXPECT_EQ(battle().selectedIndex, -1);
    EXPECT_EQ(gPressedWaypoint, -1);
    // Another waypoint's marker: it becomes the picked one.
    gPressedWaypoint = 0;
    battle().selectedIndex = 2;
    view_->MouseUp(700, 60, false);
    EXPECT_EQ(battle().selectedIndex, 2);
    app().ReleaseMouse();
}

TEST_F(BattleViewTest, DraggingAWaypointIgnoresAnIndexOutsideTheUnitsPath)
{
    BoxUnit* a = Add(0, kOwn, 190.0f, 200.0f);
    a->IssueOrder(210.0f, 200.0f, 20, nullptr, true, false, false, true);
    ASSERT_EQ(a->waypointCount, 1);
    battle().SelectUnit(a);
    game().SetScreenMode(7);
    battle().selectedIndex = 5;
    view_->MouseStillDown(400, 255, true, false);
    EXPECT_EQ(a->waypointCount, 1);
    battle().selectedIndex = 0;
    view_->MouseStillDown(400, 255, true, false);
    EXPECT_NEAR(a->waypoints[0].x, 200.0f, 3.0f);
}

TEST_F(BattleViewTest, EdgeScrolling)
{
    struct Case {
        int32_t cx, cy;
        bool shift;
        const char* expect; // "none", "turn", "side", "ahead"
    };
    const Case cases[] = {
        {0, 100, false, "turn"},
        {0, 500, false, "side"},
        {799, 100, false, "turn"},
        {400, 0, false, "ahead"},
        {400, 599, false, "ahead"},
        // The bottom-right corner of the control panel scrolls nothing below 1,000 pixels.
        {799, 599, false, "none"},
        {780, 599, false, "none"},
        {799, 560, false, "none"},
        {400, 300, false, "none"},
    };
    app().SetFramesPerSecond(30.0f);
    for (const Case& c : cases) {
        map().SetCamera(kAxisSide, 200.0f, 200.0f, 0.0f, 3);
        app().UpdateEdgeScroll(c.cx, c.cy);
        const bool moved = view_->EdgeScroll();
        const float dx = map().CameraX(kAxisSide) - 200.0f, dy = map().CameraY(kAxisSide) - 200.0f;
        const float turned = map().CameraHeading(kAxisSide);
        const std::string what = std::string(c.expect);
        EXPECT_EQ(moved, what != "none") << c.cx << "," << c.cy;
        if (what == "turn") {
            EXPECT_NE(turned, 0.0f);
            EXPECT_FLOAT_EQ(dx, 0.0f);
        } else if (what == "side") {
            EXPECT_FLOAT_EQ(turned, 0.0f);
            EXPECT_NE(dy, 0.0f);
        } else if (what == "ahead") {
            EXPECT_NE(dx, 0.0f);
        }
    }
}

TEST_F(BattleViewTest, IdleShowsOnThePanelWhatTheRulesChangedInAUnitOnce)
{
    // A unit's rules raise the panel's flag when its morale, sight, fire or load changes; the
    // panel shows it at the next idle pass, and not again until something else changes.
    gUnitPanelRedraw = true;
    view_->Idle();
    EXPECT_EQ(shell_.panelUpdates, 1);
    EXPECT_FALSE(gUnitPanelRedraw);
    view_->Idle();
    EXPECT_EQ(shell_.panelUpdates, 1);
}

TEST_F(BattleViewTest, IdleTurnsARaisedSideFlagIntoTheGamesRequest)
{
    battle().sideFlag[kAxisSide] = 1;
    view_->Idle();
    EXPECT_EQ(battle().sideFlag[kAxisSide], 0);
    EXPECT_TRUE(shell_.SideRequest(kAxisSide));
    EXPECT_FALSE(shell_.SideRequest(kAlliedSide));
}

TEST_F(BattleViewTest, MessageLineAndModeLines)
{
    PString127 text;
    battle().inSetup = 1;
    ASSERT_TRUE(view_->ModeLineText(text));
    EXPECT_STREQ(text.CString(), "SETUP PHASE");
    battle().inSetup = 0;
    EXPECT_FALSE(view_->ModeLineText(text));
    BoxUnit* a = Add(0, kOwn, 190.0f, 200.0f);
    map().LockViewToUnit(a);
    ASSERT_TRUE(view_->ModeLineText(text));
    EXPECT_STREQ(text.CString(), "VIEW LOCKED TO UNIT");

    // A message shown at t is drawn in the first frame after t + 1,500 ms and gone in the next.
    view_->ShowMessage("Hold fire");
    const uint32_t t = view_->messageTime;
    ASSERT_TRUE(view_->ModeLineText(text));
    EXPECT_STREQ(text.CString(), "Hold fire");
    view_->messageTime = t - 1501;
    ASSERT_TRUE(view_->ModeLineText(text));
    EXPECT_STREQ(text.CString(), "Hold fire");
    ASSERT_TRUE(view_->ModeLineText(text));
    EXPECT_STREQ(text.CString(), "VIEW LOCKED TO UNIT");
    view_->ShowMessage("0123456789012345678901234567890123456789012345678901234567890123456789");
    EXPECT_EQ(view_->messageText.Length(), 63);

    PString127 first, second;
    uint8_t rgb[3];
    battle().inSetup = 1;
    EXPECT_EQ(view_->TipLines(first, second, rgb), 2);
    EXPECT_STREQ(second.CString(), "Hold CONTROL and click on the map to jump to that spot");
    map().SetViewMode(3);
    ASSERT_EQ(view_->TipLines(first, second, rgb), 1);
    EXPECT_STREQ(
        first.CString(),
        "Large Craters: click map to place or remove.0 foxholes remaining. ALT-F to exit foxhole mode.");
    map().SetViewMode(0);
    shell_.playKind = 2;
    shell_.networkState = 9;
    ASSERT_EQ(view_->TipLines(first, second, rgb), 1);
    EXPECT_STREQ(first.CString(), "TCP/IP: Downloading opponent's move...");
    EXPECT_EQ(rgb[1], 255);
}

TEST(BattleViewLayoutTest, ChatGeometryAndLabelPlacement)
{
    // 1,024 by 768: the view is 678 high above the control panel.
    const BattleViewPane::ChatGeometry big = BattleViewPane::ChatGeometryFor(1024, 768 - 90);
    EXPECT_EQ(big.columns, 42);
    EXPECT_EQ(big.x, 680);
    EXPECT_EQ(big.y, 636);
    EXPECT_EQ(big.lineLimit, 14);
    EXPECT_EQ(big.width, 256);
    EXPECT_EQ(BattleViewPane::ChatGeometryFor(3000, 200).columns, 85);
    struct Case {
        int32_t x, y, alignment, placedX, placedY;
    };
    const Case cases[] = {
        {99, 100, -1, 99, 100}, {100, 100, 0, 100, 100}, {700, 14, 0, 700, 15},   {701, 491, 1, 701, 490},
        {2, 600, -1, 5, 490},   {900, -5, 1, 795, 15},   {400, 490, 0, 400, 490},
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(BattleViewPane::PlaceLabel(x, y, 800, 510), c.alignment) << c.x << "," << c.y;
        EXPECT_EQ(x, c.placedX);
        EXPECT_EQ(y, c.placedY);
    }
}

TEST_F(BattleViewTest, TimerAndNoticeLines)
{
    PString127 text, second;
    uint8_t rgb[3] = {};
    int32_t x = 0, align = 0, y1 = 0, y2 = 0;
    EXPECT_FALSE(view_->TimerLine(text, rgb, x, align));
    shell_.playKind = 2;
    shell_.limit = 120000;
    // Not started: the timer is off.
    ASSERT_TRUE(view_->TimerLine(text, rgb, x, align));
    EXPECT_STREQ(text.CString(), "Timer Disabled");
    EXPECT_EQ(align, 0);
    shell_.networkState = 15;
    EXPECT_FALSE(view_->TimerLine(text, rgb, x, align));
    shell_.networkState = 0;
    struct Case {
        int32_t left;
        bool setup;
        bool shown;
        uint8_t green;
    };
    const Case cases[] = {{15, false, true, 125}, {16, false, true, 220}, {120, false, true, 220},
                          {121, false, false, 0}, {150, true, true, 220}, {0, false, false, 0}};
    shell_.SetTurnStartTime(1000);
    for (const Case& c : cases) {
        battle().inSetup = c.setup ? 1 : 0;
        // Time since the start that leaves exactly c.left seconds of limit plus lead.
        shell_.ticks = 1000 + 120000 + 75000 - static_cast<uint32_t>(c.left) * 1000;
        EXPECT_EQ(view_->TimerLine(text, rgb, x, align), c.shown) << c.left;
        if (c.shown) {
            EXPECT_EQ(rgb[1], c.green) << c.left;
            EXPECT_EQ(x, 400 - 70);
            EXPECT_EQ(align, -1);
            EXPECT_EQ(text.CString(), "Time Remaining: " + std::to_string(c.left));
        }
    }
    EXPECT_EQ(view_->NoticeLines(text, second, y1, y2), 0);
    shell_.opponentWaives = true;
    ASSERT_EQ(view_->NoticeLines(text, second, y1, y2), 1);
    EXPECT_STREQ(text.CString(), "Opponent requests that time limit be ignored for this turn.");
    EXPECT_EQ(y1, 60);
    shell_.autosaveReload = true;
    ASSERT_EQ(view_->NoticeLines(text, second, y1, y2), 2);
    EXPECT_EQ(y1, 60);
    EXPECT_EQ(y2, 75);
    shell_.SetTurnStartTime(0);
}

TEST_F(BattleViewTest, LabelBoxPlacementAndColours)
{
    uint8_t rgb[3];
    BattleViewPane::LabelColour(1, rgb);
    EXPECT_EQ(rgb[1], 144);
    BattleViewPane::LabelColour(3, rgb);
    EXPECT_EQ(rgb[0], 255);
    // On snow-covered ground (as in the cold snow battle, setting B 4) label 3 turns green; the
    // cold alone does not.
    const struct {
        int32_t ground, cold;
        uint8_t r, g, b;
    } grounds[] = {{7, 4, 0, 200, 0},
                   {6, 5, 0, 200, 0},
                   {8, 4, 0, 200, 0},
                   {3, 5, 255, 255, 255},
                   {2, 1, 255, 255, 255}};
    for (const auto& c : grounds) {
        battle().SetGroundCondition(c.ground);
        battle().settingB = c.cold;
        BattleViewPane::LabelColour(3, rgb);
        EXPECT_EQ(rgb[0], c.r) << "ground " << c.ground << ", setting B " << c.cold;
        EXPECT_EQ(rgb[1], c.g) << "ground " << c.ground;
        EXPECT_EQ(rgb[2], c.b) << "ground " << c.ground;
    }
    battle().SetGroundCondition(0);
    battle().settingB = 0;
    BattleViewPane::LabelColour(7, rgb);
    EXPECT_EQ(rgb[1], 30);
    // Drawn without a fault at the clamps and with only a second text.
    PString31 one("One"), two("Two"), empty;
    ASSERT_TRUE(renderer().BeginFrame());
    view_->DrawLabelBox(-40, -40, &one, 1, &two, 2);
    view_->DrawLabelBox(99, 1000, &empty, 3, &two, 2);
    view_->DrawLabelBox(100, 200, nullptr, 3, nullptr, 2);
    device().Flush();
}

TEST_F(BattleViewTest, ViewUtilities)
{
    BoxUnit* a = Add(0, kOwn, 190.0f, 200.0f);
    BoxUnit* hidden = Add(0, kEnemy, 210.0f, 200.0f);
    hidden->spottedLevel = 1;
    map().SetHighlightedUnit(a);
    EXPECT_EQ(map().HighlightedUnit(), a);
    map().SetHighlightedUnit(a);
    EXPECT_EQ(map().HighlightedUnit(), nullptr);
    map().SetHighlightedUnit(hidden);
    EXPECT_EQ(map().HighlightedUnit(), nullptr);
    hidden->spottedLevel = 2;
    map().SetHighlightedUnit(hidden);
    EXPECT_EQ(map().HighlightedUnit(), hidden);

    map().SetSecondCorner(300.0f, 40.5f);
    map().plotOriginScreen[0] = 100;
    map().plotOriginScreen[1] = 90;
    Rect band;
    map().GetCellRange(band);
    EXPECT_EQ(band, (Rect{100, 40, 300, 90}));

    // A point on screen changes nothing.
    DrawView();
    Look(200.0f, 200.0f, 90.0f, 6);
    DrawView();
    map().LookAtPoint(205.0f, 195.0f);
    EXPECT_FLOAT_EQ(map().CameraX(kAxisSide), 200.0f);
    // Off screen, looking down: the camera goes there.
    map().LookAtPoint(390.0f, 20.0f);
    EXPECT_FLOAT_EQ(map().CameraX(kAxisSide), 390.0f);
    EXPECT_FLOAT_EQ(map().CameraY(kAxisSide), 20.0f);
    // Below level 5 the camera turns toward it.
    Look(200.0f, 200.0f, 0.0f, 2);
    DrawView();
    map().LookAtPoint(200.0f, 20.0f);
    EXPECT_FLOAT_EQ(map().CameraX(kAxisSide), 200.0f);
    // Due south is a heading of 270 degrees.
    EXPECT_NEAR(map().CameraHeading(kAxisSide), 4.7123890f, 1e-3f);
}

TEST_F(BattleViewTest, FoxholesOnlyInTheLocalZoneMoveTheCounterBothWays)
{
    // Local side 0 sets up in zone codes 4 to 6.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 20; ++y)
            map().Cell(x, y).flags =
                static_cast<uint8_t>((map().Cell(x, y).flags & 7) | (5 << kCellZoneShift));
    battle().inSetup = 1;
    battle().foxholesToPlace = 1;
    map().SetToolMode(5);
    const int before = map().GroundMarks()->Count();
    map().ClickImpact(300.0f, 100.0f);
    EXPECT_EQ(map().GroundMarks()->Count(), before);
    EXPECT_EQ(battle().foxholesToPlace, 1);
    map().ClickImpact(100.0f, 100.0f);
    EXPECT_EQ(map().GroundMarks()->Count(), before + 1);
    EXPECT_EQ(battle().foxholesToPlace, 0);
    // None left: nothing more is dug.
    map().ClickImpact(150.0f, 150.0f);
    EXPECT_EQ(map().GroundMarks()->Count(), before + 1);
    // A click on it fills it in again.
    map().ClickImpact(100.0f, 100.0f);
    EXPECT_EQ(map().GroundMarks()->Count(), before);
    EXPECT_EQ(battle().foxholesToPlace, 1);
}

TEST_F(BattleViewTest, CratersPlacedWithTheToolBelongToNeitherPlayer)
{
    // A crater made with the crater tools is made for side 2: as a mark dug while the enemy
    // cannot see it, its owner byte is that of a mark whose value is not 0.
    battle().inSetup = 1;
    map().SetToolMode(3);
    const int before = map().GroundMarks()->Count();
    map().ClickImpact(100.0f, 100.0f);
    ASSERT_EQ(map().GroundMarks()->Count(), before + 1);
    const auto* mark = static_cast<const GroundMark*>(map().GroundMarks()->GetAt(before));
    ASSERT_EQ(mark->discoverable, 1);
    EXPECT_EQ(mark->ownerSide, kAlliedByte);
    // A second click on it takes it away again.
    map().ClickImpact(100.0f, 100.0f);
    EXPECT_EQ(map().GroundMarks()->Count(), before);
}

TEST_F(BattleViewTest, ChatLinesWrapToTheChatsWidthAndFadeAfterNinetySeconds)
{
    shell_.playKind = 2;
    map().SetViewPane(nullptr);
    map().CreateViewPane();
    ASSERT_NE(map().ChatField(), nullptr);
    for (int i = 0; i < kChatLineCount; ++i)
        game().AddChatLine("", 0);
    const int32_t width = game().ChatWidth();
    ASSERT_EQ(width, 200);
    game().AddChatLine("Armour moving along the ridge road, two tanks; a third behind them near the mill", 1);
    // Wrapped lines end after a break and fit; continuations start with six spaces.
    int first = kChatLineCount - 1;
    while (first > 0 && game().ChatLine(first - 1).Length() > 0)
        --first;
    ASSERT_LT(first, kChatLineCount - 1) << "the text took more than one line";
    std::string joined;
    for (int i = first; i < kChatLineCount; ++i) {
        const PString& line = game().ChatLine(i);
        std::string text = line.CString();
        EXPECT_LE(TextWidth(&line, 1), width) << text;
        EXPECT_EQ(game().ChatSender(i), 1);
        if (i > first) {
            ASSERT_EQ(text.rfind("      ", 0), 0u) << text;
            text = text.substr(6);
        }
        if (i + 1 < kChatLineCount) {
            EXPECT_NE(std::string(" ,:;-").find(text.back()), std::string::npos) << text;
        }
        joined += text;
    }
    EXPECT_EQ(joined, "Armour moving along the ridge road, two tanks; a third behind them near the mill");
    // A word wider than the chat is cut where the width ends.
    game().AddChatLine("Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0);
    EXPECT_LE(TextWidth(&game().ChatLine(kChatLineCount - 2), 1), width);

    // Ninety seconds after a line came it still shows; a millisecond later it is gone.
    const uint32_t stamp = app().FrameTimeStamp();
    game().ExpireChatLines(stamp + 90000);
    EXPECT_GT(game().ChatLine(kChatLineCount - 1).Length(), 0);
    game().ExpireChatLines(stamp + 90001);
    for (int i = 0; i < kChatLineCount; ++i)
        EXPECT_EQ(game().ChatLine(i).Length(), 0) << i;
    map().DeleteViewPane();
    map().SetViewPane(view_);
}

// Texts wider than the chat: a long run without a space, and the host's radio hint at 800 x 600.
// Every line, the continuations too, fits the chat's width, and the lines give the text back.
TEST_F(BattleViewTest, EveryLineOfAWrappedChatTextFitsTheChat)
{
    shell_.playKind = 2;
    map().SetViewPane(nullptr);
    map().CreateViewPane();
    ASSERT_NE(map().ChatField(), nullptr);
    const int32_t width = game().ChatWidth();
    ASSERT_EQ(width, 200);
    const std::string texts[] = {
        std::string(90, 'W'),
        "Toggle radio input with ` or 0 key.",
        "Enemy armour at " + std::string(60, '7') + " moving west",
    };
    for (const std::string& text : texts) {
        for (int i = 0; i < kChatLineCount; ++i)
            game().AddChatLine("", 0);
        game().AddChatLine(text.c_str(), 2);
        int first = kChatLineCount - 1;
        while (first > 0 && game().ChatLine(first - 1).Length() > 0)
            --first;
        std::string joined;
        for (int i = first; i < kChatLineCount; ++i) {
            const PString& line = game().ChatLine(i);
            std::string part = line.CString();
            EXPECT_LE(TextWidth(&line, 1), width) << text << " line " << i - first << ": " << part;
            if (i > first) {
                ASSERT_EQ(part.rfind("      ", 0), 0u) << part;
                part = part.substr(6);
                EXPECT_FALSE(part.empty()) << "a continuation carries some of the text";
            }
            joined += part;
        }
        EXPECT_EQ(joined, text);
    }
    map().DeleteViewPane();
    map().SetViewPane(view_);
}

// The rows the view itself draws for the chat: one black band a line, from the text's left to the
// pane's right edge less 3, each band as wide as its line and no wider than the chat, the newest
// line last; the scene shows below the last band and left of the bands.
TEST_F(BattleViewTest, TheViewDrawsOneBandARowNoWiderThanTheChat)
{
    shell_.playKind = 2;
    map().SetViewPane(nullptr);
    map().CreateViewPane();
    BattleViewPane* view = map().GetBattleView();
    ASSERT_NE(view, nullptr);
    const int32_t width = game().ChatWidth();
    for (int i = 0; i < kChatLineCount; ++i)
        game().AddChatLine("", 0);
    game().AddChatLine(std::string(90, 'W').c_str(), 1);
    int shown = 0;
    for (int i = 0; i < kChatLineCount; ++i)
        shown += game().ChatLine(i).Length() > 0 ? 1 : 0;
    ASSERT_GE(shown, 2);
    ASSERT_TRUE(renderer().BeginFrame());
    view->Draw();
    device().Flush();
    // At 800 pixels: font 1, rows of 12 pixels from base 8; a band spans y0 - 7 to y0 + 5.
    const uint16_t black = gPixelBlack;
    const int32_t w = 800;
    for (int row = 0; row < shown; ++row) {
        const int32_t top = 8 + 12 * row - 7;
        EXPECT_EQ(PixelAt(w - 4, top + 1), black) << "row " << row;
        EXPECT_NE(PixelAt(w - width - 8, top + 1), black)
            << "row " << row << ": the band is wider than the chat";
    }
    EXPECT_NE(PixelAt(w - 4, 8 + 12 * shown - 7 + 1), black) << "no band below the last row";
    map().DeleteViewPane();
    map().SetViewPane(view_);
}

// The host's radio hint names the backquote key: at 800 pixels the mark shows in the hint's line,
// on the line's black band, in the system lines' red.
TEST_F(BattleViewTest, TheRadioHintShowsItsBackquoteOnItsBand)
{
    shell_.playKind = 2;
    map().SetViewPane(nullptr);
    map().CreateViewPane();
    BattleViewPane* view = map().GetBattleView();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < kChatLineCount; ++i)
        game().AddChatLine("", 0);
    game().AddChatLine("Toggle radio input with ` or 0 key.", 2);
    int first = kChatLineCount - 1;
    while (first > 0 && game().ChatLine(first - 1).Length() > 0)
        --first;
    int row = -1;
    std::string line;
    for (int i = first; i < kChatLineCount; ++i)
        if (std::string(game().ChatLine(i).CString()).find('`') != std::string::npos) {
            row = i - first;
            line = game().ChatLine(i).CString();
        }
    ASSERT_GE(row, 0);
    ASSERT_TRUE(renderer().BeginFrame());
    view->Draw();
    renderer().EndFrame();
    // Font 1, rows of 12 pixels from base 8, the band from y0 - 7 to y0 + 5; the line ends 5
    // pixels from the right edge.
    const int32_t y0 = 8 + 12 * row;
    const PString255 whole(line.c_str());
    const PString255 before(line.substr(0, line.find('`')).c_str());
    const int32_t left = 800 - 3 - TextWidth(&whole, 1) + TextWidth(&before, 1);
    const PString31 mark("`");
    const uint16_t red = app().MakePixel(180, 0, 0);
    int onBand = 0, offBand = 0;
    for (int y = std::max(0, y0 - 10); y < y0 + 8; ++y)
        for (int x = left; x < left + TextWidth(&mark, 1); ++x)
            if (PixelAt(x, y) == red)
                ++(y >= y0 - 7 && y < y0 + 5 ? onBand : offBand);
    EXPECT_GE(onBand, 2);
    EXPECT_EQ(offBand, 0);
    map().DeleteViewPane();
    map().SetViewPane(view_);
}

TEST_F(BattleViewTest, ChatFieldGeometryAndMessage)
{
    shell_.playKind = 2;
    app().ReleaseMouse();
    map().SetViewPane(nullptr);
    map().CreateViewPane();
    BattleViewPane* view = map().GetBattleView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Height(), 600 - 90);
    RadioChatField* field = map().ChatField();
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->IsVisible());
    // 800 / 3 / 8 = 33 columns: the field touches the pane's right and bottom edges.
    EXPECT_EQ(field->GetBounds().left, 800 - 8 * 34);
    EXPECT_EQ(field->GetBounds().top, 510 - 42);
    EXPECT_EQ(game().ChatLineLimit(), 14);
    EXPECT_EQ(game().ChatWidth(), 200);
    field->SetVisible(true);
    for (char c : std::string("Hi"))
        field->TypeChar(static_cast<uint8_t>(c));
    field->TypeChar(13);
    EXPECT_FALSE(field->IsVisible());
    EXPECT_EQ(shell_.sent, (std::vector<uint8_t>{19, 'H', 'i', 0}));
    EXPECT_STREQ(game().ChatLine(13).CString(), "Hi");
    // The map's message line is the view's.
    map().ShowViewMessage("Hold fire");
    EXPECT_STREQ(view->messageText.CString(), "Hold fire");
    EXPECT_EQ(view->messageShown, 1);
    map().DeleteViewPane();
    EXPECT_EQ(map().GetBattleView(), nullptr);
    map().SetViewPane(view_);
}

// The chat entry takes 99 characters on a display 800 pixels wide. A full field says so: it
// changes colour, and a character more is refused with a beep.
TEST_F(BattleViewTest, AFullChatFieldShowsItsLimit)
{
    shell_.playKind = 2;
    app().ReleaseMouse();
    map().SetViewPane(nullptr);
    map().CreateViewPane();
    RadioChatField* field = map().ChatField();
    ASSERT_NE(field, nullptr);
    field->SetVisible(true);
    ASSERT_EQ(field->Capacity(), 99);
    const Rect bounds = field->GetBounds();
    // Below the last row of letters, inside the frame.
    auto fill = [&] {
        EXPECT_TRUE(renderer().BeginFrame());
        field->Draw();
        device().Flush();
        return PixelAt(bounds.left + 4, bounds.bottom - 3);
    };
    for (int i = 0; i < 98; ++i)
        field->TypeChar('a');
    const uint16_t open = fill();
    field->TypeChar('a');
    EXPECT_EQ(field->Length(), 99);
    EXPECT_NE(fill(), open) << "a full field looks full";
    const unsigned beeps = platform::BeepCount();
    field->TypeChar('a');
    EXPECT_EQ(field->Length(), 99);
    EXPECT_EQ(platform::BeepCount(), beeps + 1u);
    field->TypeChar(8);
    EXPECT_EQ(fill(), open) << "with room again it looks as before";
    map().DeleteViewPane();
    map().SetViewPane(view_);
}

TEST(BattleViewLayoutTest, TheNewestChatLineIsAlwaysDrawn)
{
    struct Case {
        const char* what;
        uint32_t lines;
        int32_t limit, first, shown;
    };
    constexpr uint32_t kAll = (1u << kChatLineCount) - 1;
    const Case cases[] = {
        // Three lines under a limit of 14: the walk reaches the oldest index, three rows.
        {"three lines", 0x7u << 11, 14, 0, 3},
        // The history full: all fourteen, the newest (13) the last row.
        {"fourteen lines", kAll, 14, 0, 14},
        // More lines than the limit: the newest five, 9 to 13.
        {"over the limit", kAll, 5, 9, 5},
        {"over the limit of one", kAll, 1, 13, 1},
        {"gaps between lines", (1u << 13) | (1u << 10) | (1u << 4) | (1u << 2), 3, 4, 3},
        {"no room", kAll, 0, kChatLineCount, 0},
        {"no lines", 0, 14, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t shown = -1;
        const int32_t first = BattleViewPane::FirstChatLineShown(c.lines, kChatLineCount, c.limit, shown);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        // The rows drawn from the first index upward, skipping empty lines, end with the newest.
        int32_t last = -1;
        int32_t rows = 0;
        for (int32_t i = first; i < kChatLineCount && rows < shown; ++i) {
            if (c.lines & (1u << i)) {
                last = i;
                ++rows;
            }
        }
        if (c.lines & (1u << 13) && c.limit > 0) {
            EXPECT_EQ(last, 13) << c.what;
        }
    }
}

TEST_F(BattleViewTest, RightClicksWhilePlottingAddWaypointsOnlyWhileThePathTakesThem)
{
    OpenOrderTypes orderTypes;
    auto* unit = new PlottingUnit;
    unit->side = SideByte(kOwn);
    unit->x = 190.0f;
    unit->y = 200.0f;
    unit->active = 1;
    battle().AddUnit(unit);
    battle().SelectUnit(unit);
    struct Case {
        const char* what;
        int32_t mode;
        int32_t pathBefore;
        int32_t placedType;
        int issued;
        int32_t modeAfter;
    };
    const int32_t full = Unit::WaypointLimit();
    const Case cases[] = {
        {"mode 2, no waypoint left: nothing", 2, full, 0, 0, 2},
        {"mode 3, no waypoint left: nothing", 3, full, 0, 0, 3},
        {"mode 2, the last waypoint placed", 2, full - 1, 0, 1, 0},
        {"mode 3, the last waypoint placed", 3, full - 1, 0, 1, 0},
        {"mode 2, a halt-type waypoint ends the path", 2, 3, Unit::kHaltOrderType, 1, 0},
        {"mode 3, a halt-type waypoint ends the path", 3, 3, Unit::kHaltOrderType, 1, 0},
        {"mode 2, room left: plotting goes on", 2, 3, 0, 1, 2},
        {"mode 3, room left: on in mode 2", 3, 3, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit->FillPath(c.pathBefore);
        unit->issued = 0;
        unit->nextType = c.placedType;
        battle().plottingOrder = 0;
        map().cursorUnit = nullptr;
        map().plotOrderCode = c.mode == 3 ? 29 : 20;
        game().SetScreenMode(c.mode);
        view_->RightMouseDown(400, 300);
        EXPECT_EQ(unit->issued, c.issued);
        EXPECT_EQ(game().ScreenMode(), c.modeAfter);
        if (c.mode == 3) {
            EXPECT_EQ(map().plotOrderCode, 29) << "code 20 only for the one waypoint";
        }
        app().ReleaseMouse();
    }
    game().SetScreenMode(0);
}

TEST_F(BattleViewTest, IdleRedrawsTheGamesDialogOverTheView)
{
    game().SetLocalSide(2);
    game().ShowBattleOptionsDialog();
    Pane* dialog = game().DialogPane();
    ASSERT_NE(dialog, nullptr);
    app().DrawFrame();
    ASSERT_FALSE(app().IsQueuedForRedraw(dialog));
    view_->Idle();
    EXPECT_TRUE(app().IsQueuedForRedraw(dialog));
    delete dialog;
    EXPECT_EQ(game().DialogPane(), nullptr);
}

TEST_F(BattleViewTest, AViewPaneMadeAgainKeepsTheLockAsThePlayerLeftIt)
{
    BoxUnit* own = Add(0, kOwn, 200.0f, 200.0f);
    BoxUnit* other = Add(0, kOwn, 210.0f, 200.0f);
    Operation operation;
    gOperation = &operation;
    map().SetViewPane(nullptr);
    // The battle screen is built: the view follows the side's first unit.
    map().CreateViewPane();
    ASSERT_EQ(map().LockedUnit(), own);
    // The field shown again (after VIEW FIELD, the briefing, a hand-over or a graphics reload)
    // makes the pane again; the lock stays as it was each time.
    for (int i = 0; i < 3; ++i) {
        map().CreateViewPane();
        EXPECT_EQ(map().LockedUnit(), own) << "pane made again " << i + 1 << " time(s)";
    }
    // The player lets the unit go: the view stays free however often the pane is made.
    map().LockViewToUnit(own);
    ASSERT_EQ(map().LockedUnit(), nullptr);
    for (int i = 0; i < 2; ++i) {
        map().CreateViewPane();
        EXPECT_EQ(map().LockedUnit(), nullptr) << "pane made again " << i + 1 << " time(s)";
    }
    // The player's own lock on another unit is kept too.
    map().LockViewToUnit(other);
    ASSERT_EQ(map().LockedUnit(), other);
    map().CreateViewPane();
    EXPECT_EQ(map().LockedUnit(), other);
    map().LockViewToUnit(other);
    EXPECT_EQ(map().LockedUnit(), nullptr);
    map().DeleteViewPane();
    gOperation = nullptr;
    map().SetViewPane(view_);
}

TEST_F(BattleViewTest, WithoutABattleTheViewLocksOnTheOperationsFirstUnitOfTheSide)
{
    Battle* battle = gBattle;
    {
        Operation operation;
        auto* enemy = new BoxUnit(0);
        enemy->side = SideByte(kEnemy);
        auto* own = new BoxUnit(0);
        own->side = SideByte(kOwn);
        for (BoxUnit* unit : {enemy, own}) {
            unit->x = 200.0f;
            unit->y = 200.0f;
            unit->active = 1;
            unit->spottedLevel = 5;
            operation.UnitList().Append(unit);
        }
        gOperation = &operation;
        gBattle = nullptr;
        map().SetViewPane(nullptr);
        map().CreateViewPane();
        gBattle = battle;
        EXPECT_EQ(map().LockedUnit(), own);
        map().DeleteViewPane();
        map().SetFollowTarget(nullptr);
        gOperation = nullptr;
    }
    map().SetViewPane(view_);
}

// An order the player gives a group from the orders menu goes to the units marked in the group
// and to no other, even when the unit selected is not one of them: after a band drawn with Shift
// from a single selection, or after the next-unit key walked away from the group.
TEST_F(BattleViewTest, AGroupsOrderFromTheMenuReachesOnlyItsMarkedUnits)
{
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    LoadBattleMenuPictures();
    ASSERT_TRUE(LoadGameDataTables());
    Pane panel; // the battle screen is up and takes the keys
    battle().controlPanel = &panel;

    // A selected alone, then a band with Shift over B and C.
    BoxUnit* b = Add(0, kOwn, 190.0f, 200.0f);
    BoxUnit* c = Add(0, kOwn, 195.0f, 205.0f);
    BoxUnit* a = Add(0, kOwn, 230.0f, 170.0f);
    PressOn(a);
    int32_t bx = 0, by = 0, cx = 0, cy = 0;
    ScreenOf(b->x, b->y, bx, by);
    ScreenOf(c->x, c->y, cx, cy);
    view_->MouseDown(std::min(bx, cx) - 30, std::min(by, cy) - 30, false, true, false);
    ASSERT_EQ(game().ScreenMode(), 14);
    view_->MouseStillDown(std::max(bx, cx) + 10, std::max(by, cy) + 10, true, false);
    DrawView();
    view_->MouseUp(std::max(bx, cx) + 10, std::max(by, cy) + 10, false);
    app().ReleaseMouse();
    ASSERT_EQ(battle().groupSelection, 1);
    ASSERT_EQ(battle().selectedUnit, a);
    ASSERT_EQ(battle().GroupMark(a), 0);
    ASSERT_NE(battle().GroupMark(b), 0);
    ASSERT_NE(battle().GroupMark(c), 0);
    ASSERT_TRUE(a->IsCommandAllowed(36));
    // Hide, by its letter: the group hides, the unit outside it does not.
    game().HandleKey('h', 0, 0);
    EXPECT_FALSE(map().IsMenuOpen());
    EXPECT_EQ(b->hide, 1);
    EXPECT_EQ(c->hide, 1);
    EXPECT_EQ(a->hide, 0);
    EXPECT_NE(battle().selectedUnit, a);

    // D and E made a group by Shift presses; the next-unit key then selects F outside it.
    BoxUnit* d = Add(0, kOwn, 200.0f, 185.0f);
    BoxUnit* e = Add(0, kOwn, 210.0f, 185.0f);
    BoxUnit* f = Add(0, kOwn, 170.0f, 215.0f);
    PressOn(d);
    PressOn(e, false, true);
    game().HandleKey('+', 0, 0);
    ASSERT_EQ(battle().selectedUnit, f);
    ASSERT_EQ(battle().groupSelection, 1);
    ASSERT_EQ(battle().GroupMark(f), 0);
    game().HandleKey('h', 0, 0);
    EXPECT_EQ(d->hide, 1);
    EXPECT_EQ(e->hide, 1);
    EXPECT_EQ(f->hide, 0);

    battle().controlPanel = nullptr;
    FreeBattleMenuPictures();
    FreeGameDataTables();
    gShowTips = 1;
}

} // namespace battle_view_test
