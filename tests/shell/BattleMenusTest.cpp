// The battle screen's pop-up menus, the orders they apply, the feedback while an order is plotted
// and the unit data sheet, over a small battle of stand-in units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/InstalledShell.h"
#include "framework/Folders.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "map/SceneFixture.h"
#include "platform/Events.h"
#include "shell/BattlePopupMenu.h"
#include "shell/BattleScreen.h"
#include "shell/BattleViewPane.h"
#include "shell/UnitDataSheet.h"
#include "tests/support/TestRow.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/CycleRules.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr uint8_t kOwn = 1;

// A stand-in unit whose speed class and movement a test sets.
class MenuUnit : public TestUnit {
  public:
    explicit MenuUnit(int32_t kind) : TestUnit(kind) {}
    int32_t GetSpeedClass() override { return speedClass; }
    void AppendDisplayName(PString& text, bool) override { text.AppendCString(label.c_str()); }
    // Whether fire could be adjusted at a point, and whether the point is the old one itself.
    bool IsInBarrageArea(float, float, bool* exact) override
    {
        if (exact)
            *exact = adjustExact;
        return adjustExact || adjustable;
    }
    bool CanBearOnPoint(float, float) override { return inFieldOfFire; }
    int32_t speedClass = 2;
    std::string label = "Unit";
    bool adjustExact = false;
    bool adjustable = false;
    bool inFieldOfFire = true;
};

// A menu with a given number of rows that writes down the code it is given.
class CountedMenu : public BattlePopupMenu {
  public:
    CountedMenu(Battlefield* map, int rows, std::vector<int32_t>* chosen)
        : BattlePopupMenu(map), rows_(rows), chosen_(chosen)
    {
    }
    void ItemChosen(int32_t code) override
    {
        chosen_->push_back(code);
        DeleteSelf();
    }
    int32_t HeaderPicture() override { return 0; }
    void Build(bool create) override
    {
        for (int i = 0; i < rows_; ++i)
            AddItem(20 + i, i, static_cast<uint8_t>('A' + i), create);
    }

  private:
    int rows_;
    std::vector<int32_t>* chosen_;
};

// The view hands the commands of its menus to the Game, as the pane chain does in the program.
class RelayingView : public BattleViewPane {
  public:
    void HandleCommand(int32_t command) override { gGame->HandleCommand(command); }
};

class MenuShell : public InstalledShell {
  public:
    int32_t LocalSide() const override { return 0; }
};

class BattleMenusTest : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        game().SetLocalSide(0);
        pane_->SetVisible(false);
        view_ = new RelayingView;
        view_->battlefield = &map();
        view_->Place(nullptr, 0, 0, 800, 510);
        map().SetViewPane(view_);
        battle().inSetup = 0;
        LoadBattleMenuPictures();
        ASSERT_TRUE(LoadGameDataTables());
        // The pictures a person looks at carry their words.
        app().CreateFonts();
        for (int font = 0; font < 3; ++font)
            renderer().CreateFont(font);
    }
    void TearDown() override
    {
        map().DeleteOpenMenu();
        map().CloseUnitInfoWindow();
        map().SetViewPane(nullptr);
        delete view_;
        FreeBattleMenuPictures();
        FreeGameDataTables();
        // Opening a menu hides the set-up tips for the run; the next test starts afresh.
        gShowTips = 1;
        SceneFixture::TearDown();
    }
    MenuUnit* Add(int32_t kind, float x, float y)
    {
        auto* unit = new MenuUnit(kind);
        unit->side = SideByte(kOwn);
        unit->x = x;
        unit->y = y;
        unit->active = 1;
        unit->spottedLevel = 5;
        battle().AddUnit(unit);
        return unit;
    }
    std::vector<int32_t> Codes(const BattlePopupMenu& menu)
    {
        std::vector<int32_t> codes;
        for (int i = 0; i < menu.RowCount(); ++i)
            codes.push_back(menu.CodeAt(i));
        return codes;
    }
    void SaveFrame(const char* name)
    {
        ASSERT_TRUE(renderer().BeginFrame());
        gApplication->RootPane()->DrawTree();
        renderer().DrawQueuedLabels();
        device().Flush();
        const platform::Surface565& f = app().Frame();
        EXPECT_TRUE(WritePng565(name, f.pixels, f.width, f.height, f.pitch));
    }

    MenuShell shell_;
    BattleViewPane* view_ = nullptr;
    TestUnitKinds kinds_;
};

// ---- Menus ----

TEST_F(BattleMenusTest, MenuGeometryKeepsInsideTheParent)
{
    struct Case {
        int32_t x, y, rows;
        int32_t left, top, height;
    };
    const Case cases[] = {
        {10, 100, 5, 0, 100, 127},    // near the left edge
        {790, 100, 5, 640, 100, 127}, // near the right edge: it ends at the edge
        {400, -5, 1, 320, 0, 47},     // above the top
        {400, 500, 3, 320, 423, 87},  // below the bottom: it ends at the bottom
        // Taller than the view (26 rows, 547 pixels over 510): it still ends at the bottom, on the
        // control panel's top edge, and its head leaves the screen.
        {400, 300, 26, 320, -37, 547},
        {400, -5, 26, 320, -37, 547},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> chosen;
        auto* menu = new CountedMenu(&map(), c.rows, &chosen);
        menu->Open(nullptr, c.x, c.y, view_);
        EXPECT_EQ(menu->GetBounds().left, c.left) << c.x;
        EXPECT_EQ(menu->GetBounds().top, c.top) << c.y;
        EXPECT_EQ(menu->Height(), c.height);
        EXPECT_EQ(menu->ChildCount(), c.rows);
        // Every row, the lowest too, stands above the control panel that starts at 510.
        for (int i = 0; i < menu->ChildCount(); ++i)
            EXPECT_LE(menu->ChildAt(i)->GetBounds().bottom, 510) << c.y << ", row " << i;
        delete menu;
    }
}

// A 1920 x 1080 desktop shows the 1,280 x 960 frame, its view 870 pixels high above the 90-pixel
// control panel. A vehicle's menu (16 rows) and the longest a unit is offered (26), opened at a
// unit at the view's foot, in its middle and at its top, stand whole on the screen and above the
// panel.
TEST_F(BattleMenusTest, MenusStandAboveTheControlPanelOfTheLargestFrame)
{
    constexpr int32_t kWidth = 1280, kHeight = 960, kPanel = 90;
    view_->Place(nullptr, 0, 0, kWidth, kHeight - kPanel);
    for (const int rows : {16, 26}) {
        for (const int32_t y : {kHeight - kPanel - 2, 300, 5}) {
            std::vector<int32_t> chosen;
            auto* menu = new CountedMenu(&map(), rows, &chosen);
            menu->Open(nullptr, 640, y, view_);
            const Rect& r = menu->GetBounds();
            EXPECT_GE(r.top, 0) << rows << " rows at " << y;
            EXPECT_LE(r.bottom, kHeight - kPanel) << rows << " rows at " << y;
            EXPECT_EQ(r.Height(), 27 + 20 * rows);
            for (int i = 0; i < menu->ChildCount(); ++i)
                EXPECT_LE(menu->ChildAt(i)->GetBounds().bottom, kHeight - kPanel) << "row " << i;
            delete menu;
        }
    }
}

TEST_F(BattleMenusTest, AddItemRefusesRepeatsAndTheHundredAndFirstRow)
{
    std::vector<int32_t> chosen;
    CountedMenu menu(&map(), 0, &chosen);
    menu.AddItem(23, 26, 'U', false);
    menu.AddItem(27, 6, 'U', false); // the letter is taken
    menu.AddItem(23, 5, 'Z', false); // the code is taken
    menu.AddItem(34, 10, 0, false);
    menu.AddItem(50, 32, 0, false); // no letter is no clash
    EXPECT_EQ(Codes(menu), (std::vector<int32_t>{23, 34, 50}));
    for (int i = 0; i < 120; ++i)
        menu.AddItem(1000 + i, 0, 0, false);
    EXPECT_EQ(menu.RowCount(), 100);
}

TEST_F(BattleMenusTest, ALowerCaseKeyClicksTheRowWithItsLetter)
{
    std::vector<int32_t> chosen;
    auto* menu = new CountedMenu(&map(), 3, &chosen);
    menu->Open(nullptr, 200, 100, view_);
    EXPECT_FALSE(menu->SelectByShortcut('z'));
    // Row 1 has the letter B; the command reaches the Game and the Battle like a click.
    auto* item = static_cast<PopupMenuItem*>(menu->ChildAt(1));
    EXPECT_TRUE(item->HasShortcut('b'));
    EXPECT_EQ(item->Command(), 21);
    delete menu;
}

TEST_F(BattleMenusTest, TheOrdersMenuOpensTogglesAndSendsItsCodeBack)
{
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    battle().SelectUnit(a);
    map().plotOriginScreen[0] = 300;
    map().plotOriginScreen[1] = 150;
    map().OpenOrdersMenu(1);
    ASSERT_TRUE(map().IsMenuOpen());
    const std::vector<int32_t> codes = Codes(*map().OpenMenu());
    ASSERT_FALSE(codes.empty());
    // Move comes with its letter M, and the cancel row of a unit without a path is left out.
    EXPECT_NE(std::find(codes.begin(), codes.end(), 20), codes.end());
    EXPECT_EQ(std::find(codes.begin(), codes.end(), 34), codes.end());
    EXPECT_EQ(map().OpenMenu()->HeaderPicture(), 0);
    SaveFrame("battle-orders-menu.png");
    // Opening again closes it.
    map().OpenOrdersMenu(1);
    EXPECT_FALSE(map().IsMenuOpen());
    // A lower-case m picks Move: the menu goes and the movement plotting mode begins.
    map().OpenPopup('m');
    EXPECT_FALSE(map().IsMenuOpen());
    EXPECT_EQ(game().ScreenMode(), 2);
    EXPECT_EQ(map().plotOrderCode, 20);
}

// The keys as the player types them: through the Game while the menu stands in front.
TEST_F(BattleMenusTest, SpaceOpensTheMenuAtTheUnitAndItsLettersChooseRows)
{
    Pane panel; // the battle screen is up
    battle().controlPanel = &panel;
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    battle().SelectUnit(a);
    // The key opens it at the unit, whatever press came last; a right press where it was.
    Look(200.0f, 150.0f, 90.0f, 3);
    Frame();
    int32_t sx = 0, sy = 0;
    a->GetScreenPosition(&sx, &sy);
    ASSERT_GT(sx, 80);
    ASSERT_LT(sx, 720);
    ASSERT_GE(sy, 0);
    ASSERT_LT(sy, 510);
    map().plotOriginScreen[0] = 20;
    map().plotOriginScreen[1] = 400;
    map().cursorScreen[0] = 0;
    map().cursorScreen[1] = 0;
    game().HandleKey(' ', 0, 0);
    ASSERT_TRUE(map().IsMenuOpen());
    EXPECT_EQ(map().OpenMenu()->GetBounds().left, sx - 80);
    // Kept inside the view: a long menu ends at its bottom.
    EXPECT_EQ(map().OpenMenu()->GetBounds().top, std::min(sy, 510 - map().OpenMenu()->Height()));
    map().DeleteOpenMenu();
    map().plotOriginScreen[0] = 300;
    map().plotOriginScreen[1] = 150;
    map().OpenOrdersMenu(1);
    ASSERT_TRUE(map().IsMenuOpen());
    EXPECT_EQ(map().OpenMenu()->GetBounds().left, 220);
    EXPECT_EQ(map().OpenMenu()->GetBounds().top, 150);
    ASSERT_EQ(gApplication->FrontWindow(), map().OpenMenu());
    // Space again closes it; a letter opens it and chooses its row at once.
    game().HandleKey(' ', 0, 0);
    EXPECT_FALSE(map().IsMenuOpen());
    game().HandleKey(' ', 0, 0);
    ASSERT_TRUE(map().IsMenuOpen());
    const unsigned beeps = platform::BeepCount();
    game().HandleKey('m', 0, 0);
    EXPECT_EQ(platform::BeepCount(), beeps);
    EXPECT_FALSE(map().IsMenuOpen());
    EXPECT_EQ(game().ScreenMode(), 2);
    EXPECT_EQ(map().plotOrderCode, 20);
    gApplication->ReleaseMouse();
    game().SetScreenMode(0);
    battle().controlPanel = nullptr;
}

// A waypoint picked before the key is pressed is the one the menu edits.
TEST_F(BattleMenusTest, SpaceOnAPickedWaypointOpensItsEditMenu)
{
    Pane panel;
    battle().controlPanel = &panel;
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    a->waypointCount = 1;
    a->waypoints[0].x = 220.0f;
    a->waypoints[0].y = 200.0f;
    a->waypoints[0].orderType = 4;
    battle().SelectUnit(a);
    battle().selectedIndex = 0;
    game().HandleKey(' ', 0, 0);
    ASSERT_TRUE(map().IsMenuOpen());
    EXPECT_EQ(map().OpenMenu()->HeaderPicture(), 6);
    EXPECT_EQ(battle().selectedIndex, 0);
    // Fast (E) makes the picked waypoint a fast move; nothing new is plotted.
    ASSERT_NE(FindOrderTypeIndex(21), 4);
    game().HandleKey('e', 0, 0);
    EXPECT_FALSE(map().IsMenuOpen());
    EXPECT_EQ(game().ScreenMode(), 0);
    EXPECT_EQ(a->waypointCount, 1);
    EXPECT_EQ(a->waypoints[0].orderType, FindOrderTypeIndex(21));
    battle().controlPanel = nullptr;
}

TEST_F(BattleMenusTest, AMenuWithoutRowsGoesAtOnce)
{
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    a->active = 0;
    a->side = SideByte(0); // the player does not command it
    a->spottedLevel = 5;
    battle().SelectUnit(a);
    map().OpenOrdersMenu(1);
    EXPECT_FALSE(map().IsMenuOpen());
    // A unit the player commands but that can take no order at all.
    MenuUnit* b = Add(Unit::kFortification, 210.0f, 200.0f);
    battle().SelectUnit(b);
    map().OpenOrdersMenu(1);
    EXPECT_FALSE(map().IsMenuOpen());
}

TEST_F(BattleMenusTest, AGroupOffersTheFastRowFirstThenItsInfantrysRows)
{
    MenuUnit* vehicle = Add(Unit::kVehicle, 200.0f, 200.0f);
    MenuUnit* slow = Add(Unit::kInfantry, 205.0f, 200.0f);
    slow->speedClass = 1; // too slow for the fast order
    battle().SetGroupMark(vehicle, 2);
    battle().SetGroupMark(slow, 2);
    battle().groupSelection = 1;
    battle().SelectUnit(vehicle);
    ASSERT_TRUE(vehicle->IsCommandAllowed(20));
    ASSERT_FALSE(slow->IsCommandAllowed(31));
    map().OpenOrdersMenu(1);
    ASSERT_TRUE(map().IsMenuOpen());
    const std::vector<int32_t> codes = Codes(*map().OpenMenu());
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], 31);
    EXPECT_EQ(map().OpenMenu()->LetterAt(0), 'F');
    // Then the infantry's Move (M); the vehicle's own move row (F) finds its letter taken.
    EXPECT_EQ(codes[1], 20);
    EXPECT_EQ(map().OpenMenu()->LetterAt(1), 'M');
}

// The group's Fast row, chosen by its letter, is plotted by the group's infantry that may move:
// none of the group's infantry may take Fast of its own, which is why the group is offered it.
TEST_F(BattleMenusTest, TheGroupsFastRowIsPlottedByItsInfantry)
{
    Pane panel; // the battle screen is up
    battle().controlPanel = &panel;
    MenuUnit* vehicle = Add(Unit::kVehicle, 200.0f, 200.0f);
    MenuUnit* slow = Add(Unit::kInfantry, 205.0f, 200.0f);
    slow->speedClass = 1;
    for (MenuUnit* unit : {vehicle, slow}) {
        battle().SetGroupMark(unit, 2);
        battle().SetMarkedSelected(unit, true);
    }
    battle().groupSelection = 1;
    battle().SelectUnit(vehicle);
    ASSERT_TRUE(slow->IsCommandAllowed(20));
    ASSERT_FALSE(slow->IsCommandAllowed(31));
    ASSERT_FALSE(vehicle->IsCommandAllowed(31));
    map().OpenOrdersMenu(1);
    ASSERT_TRUE(map().IsMenuOpen());
    game().HandleKey('f', 0, 0);
    EXPECT_FALSE(map().IsMenuOpen());
    EXPECT_EQ(battle().selectedUnit, slow);
    EXPECT_EQ(game().ScreenMode(), 2);
    EXPECT_EQ(map().plotOrderCode, 31);
    // Let go on the map: the infantry's path ends with a fast move there.
    map().cursorUnit = nullptr;
    map().cursorPoint[0] = 260.0f;
    map().cursorPoint[1] = 200.0f;
    view_->MouseUp(0, 0, false);
    ASSERT_EQ(slow->waypointCount, 1);
    EXPECT_EQ(slow->waypoints[0].orderType, FindOrderTypeIndex(31));
    EXPECT_FLOAT_EQ(slow->waypoints[0].x, 260.0f);
    gApplication->ReleaseMouse();
    game().SetScreenMode(0);
    battle().controlPanel = nullptr;
}

TEST_F(BattleMenusTest, InAGroupHideBecomesOneStateForEveryMember)
{
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    MenuUnit* b = Add(Unit::kInfantry, 205.0f, 200.0f);
    b->hide = 1; // one already hides
    battle().SetGroupMark(a, 2);
    battle().SetGroupMark(b, 2);
    battle().SetMarkedSelected(a, true);
    battle().SetMarkedSelected(b, true);
    battle().groupSelection = 1;
    battle().SelectUnit(a);
    map().OpenOrdersMenu(1);
    ASSERT_TRUE(map().IsMenuOpen());
    // a does not hide: every member ends hiding, b is left as it is.
    battle().HandleBattleCommand(36);
    EXPECT_FALSE(map().IsMenuOpen());
    EXPECT_EQ(a->hide, 1);
    EXPECT_EQ(b->hide, 1);
}

// ---- Menu orders ----

TEST_F(BattleMenusTest, OrderCodesEnterTheirPlottingModes)
{
    struct Case {
        int32_t code, mode;
        uint8_t smoke;
    };
    const Case cases[] = {{48, 1, 0},  {20, 2, 0},  {29, 3, 0}, {38, 4, 0}, {40, 4, 0},
                          {44, 4, 1},  {45, 5, 0},  {46, 5, 0}, {57, 9, 0}, {58, 9, 0},
                          {59, 10, 0}, {60, 11, 0}, {63, 12, 0}};
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    battle().SelectUnit(a);
    for (const Case& c : cases) {
        game().SetScreenMode(0);
        map().plotSmoke = 0;
        map().ApplyMenuOrder(c.code, 0);
        EXPECT_EQ(game().ScreenMode(), c.mode) << c.code;
        EXPECT_EQ(map().plotSmoke, c.smoke) << c.code;
        app().ReleaseMouse();
    }
    EXPECT_FLOAT_EQ(map().plotOrigin[0], 200.0f);
}

// A movement order chosen for a unit whose path cannot be followed by it drops the path from the
// end; the path goes, the unit's way under it does not: a unit under way keeps its speed.
TEST_F(BattleMenusTest, AMovementOrderDropsAPathItCannotFollowAndKeepsTheUnitsSpeed)
{
    int32_t closing = -1;
    for (int32_t t = 0; t < gOrderTypeTable.Count(); ++t) {
        if (t != Unit::kHaltOrderType && gOrderTypeTable.Row(t).mayBeFollowed == 0) {
            closing = t;
            break;
        }
    }
    ASSERT_GE(closing, 0) << "an order after which no other may be plotted";
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    battle().SelectUnit(a);
    for (int32_t count : {1, 2}) {
        SCOPED_TRACE(count);
        a->waypointCount = count;
        for (int32_t i = 0; i < count; ++i) {
            a->waypoints[i] = Waypoint{};
            a->waypoints[i].orderType = closing;
            a->waypoints[i].x = 220.0f + 10.0f * static_cast<float>(i);
            a->waypoints[i].y = 200.0f;
        }
        a->speed = 3.0f;
        a->turnSpeed = 10.0f;
        game().SetScreenMode(0);
        map().ApplyMenuOrder(20, 0);
        EXPECT_EQ(a->waypointCount, 0);
        EXPECT_FLOAT_EQ(a->speed, 3.0f);
        EXPECT_FLOAT_EQ(a->turnSpeed, 10.0f);
        EXPECT_EQ(game().ScreenMode(), 2);
        app().ReleaseMouse();
    }
}

TEST_F(BattleMenusTest, EditingAWaypointChangesItsTypeOrBeeps)
{
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    a->waypointCount = 1;
    a->waypoints[0].x = 220.0f;
    a->waypoints[0].y = 200.0f;
    a->waypoints[0].orderType = 4;
    battle().SelectUnit(a);
    for (int32_t code : {20, 21, 22, 23, 25, 26, 27, 29, 30, 31}) {
        battle().selectedIndex = 0;
        map().ApplyMenuOrder(code, 1);
        EXPECT_EQ(game().ScreenMode(), 0) << code;
        EXPECT_EQ(battle().selectedIndex, -1) << code;
    }
    // Any other code only beeps: nothing is plotted.
    battle().selectedIndex = 0;
    map().ApplyMenuOrder(48, 1);
    EXPECT_EQ(game().ScreenMode(), 0);
    EXPECT_EQ(battle().selectedIndex, 0);
}

TEST_F(BattleMenusTest, SmallOrdersActAtOnce)
{
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    battle().SelectUnit(a);
    a->pauseCount = 5;
    map().ApplyMenuOrder(35, 0);
    EXPECT_EQ(a->pauseCount, 0);
    map().ApplyMenuOrder(35, 0);
    EXPECT_EQ(a->pauseCount, 1);
    a->deploymentState = 7;
    map().ApplyMenuOrder(62, 0);
    EXPECT_EQ(a->deploymentState, 0);
    map().ApplyMenuOrder(62, 0);
    EXPECT_EQ(a->deploymentState, 7);
    // Leaving area fire with 42 or 43.
    for (int32_t code : {42, 43}) {
        game().SetScreenMode(4);
        map().plotSmoke = 1;
        map().ApplyMenuOrder(code, 0);
        EXPECT_EQ(game().ScreenMode(), 0);
        EXPECT_EQ(map().plotSmoke, 0);
    }
}

TEST_F(BattleMenusTest, HoldFireIsOfferedWithATargetAndEndsWithTheRowAgainAFireOrderOrAClearedTarget)
{
    MenuUnit* shooter = Add(Unit::kInfantry, 100.0f, 100.0f);
    MenuUnit* enemy = Add(Unit::kInfantry, 100.0f, 160.0f);
    enemy->side = SideByte(0);
    shooter->weaponRange = 1000.0f;
    battle().SelectUnit(shooter);
    // Nothing to hold fire at: the row is not offered and the code changes nothing.
    EXPECT_FALSE(shooter->IsCommandAllowed(39));
    map().ApplyMenuOrder(39, 0);
    EXPECT_FALSE(shooter->HoldsFire());

    const auto target = [&] {
        map().cursorUnit = enemy;
        map().cursorPoint[0] = 100.0f;
        map().cursorPoint[1] = 160.0f;
        map().AssignTarget();
    };
    target();
    ASSERT_EQ(shooter->target, enemy);
    EXPECT_TRUE(shooter->IsCommandAllowed(39));
    map().ApplyMenuOrder(39, 0);
    EXPECT_TRUE(shooter->HoldsFire());
    EXPECT_EQ(shooter->target, enemy) << "the target is kept";
    map().ApplyMenuOrder(39, 0);
    EXPECT_FALSE(shooter->HoldsFire()) << "the row again";

    map().ApplyMenuOrder(39, 0);
    target();
    EXPECT_FALSE(shooter->HoldsFire()) << "a new fire order";
    EXPECT_EQ(shooter->target, enemy);

    map().ApplyMenuOrder(39, 0);
    ASSERT_TRUE(shooter->HoldsFire());
    map().ApplyMenuOrder(43, 0);
    EXPECT_EQ(shooter->target, nullptr);
    EXPECT_FALSE(shooter->HoldsFire()) << "the target cleared";
}

TEST_F(BattleMenusTest, OrderCodesWithoutAnOpenMenuDoNothing)
{
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    battle().SelectUnit(a);
    battle().HandleBattleCommand(40);
    EXPECT_EQ(game().ScreenMode(), 0);
    EXPECT_EQ(a->offMapFire, 0);
}

// ---- Feedback ----

TEST_F(BattleMenusTest, SewerMovementTellsTheMinutesToReach)
{
    Look(200.0f, 200.0f, 90.0f, 6);
    MenuUnit* a = Add(Unit::kInfantry, 100.0f, 100.0f);
    battle().SelectUnit(a);
    map().plotOrderCode = 33;
    game().SetScreenMode(2);
    map().cursorPoint[0] = 300.0f;
    map().cursorPoint[1] = 100.0f;
    map().noteFeedback = 1;
    auto feedback = [&]() {
        map().notedFeedback.clear();
        ASSERT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
    };
    auto has = [&](const std::string& text) {
        for (const auto& t : map().notedFeedback)
            if (t.text == text)
                return true;
        return false;
    };
    // Open ground: no sewer there.
    feedback();
    EXPECT_TRUE(has("Sewers only in large heavy buildings"));
    // A heavy building's floor under the cursor.
    uint16_t& cell = map().FineCell(150, 50);
    cell = static_cast<uint16_t>((46 << 10) | (cell & Battlefield::kHeightIndexMask));
    a->canEnter = [](float, float) { return true; };
    feedback();
    EXPECT_TRUE(has("22 minutes to reach (approx)"));
}

TEST_F(BattleMenusTest, TheLineToThePointBeingPlottedTakesItsOrdersPathStyle)
{
    // An accepted point is drawn in the plotting style of the order being plotted, a vehicle's
    // plain move as the fast move it is for a vehicle (so the line matches the leg it becomes);
    // a refused point in style 16.
    constexpr int32_t kMoveCode = 20;
    constexpr int32_t kPlainMove = 4;
    constexpr int32_t kFast = 8;
    constexpr int32_t kRefused = 16;
    constexpr int32_t kUnchosen = 31;
    const int32_t moveStyle = static_cast<int32_t>(gOrderTypeTable.Row(kPlainMove).plotLineStyle);
    const int32_t fastStyle = static_cast<int32_t>(gOrderTypeTable.Row(kFast).plotLineStyle);
    ASSERT_NE(moveStyle, fastStyle);
    struct Case {
        const char* name;
        int32_t kind;
        bool enters;
        int32_t style;
    };
    const Case cases[] = {
        {"a squad's move", Unit::kInfantry, true, moveStyle},
        {"a vehicle's move", Unit::kVehicle, true, fastStyle},
        {"a point the vehicle cannot reach", Unit::kVehicle, false, kRefused},
    };
    Look(200.0f, 200.0f, 90.0f, 6);
    for (const Case& c : cases) {
        MenuUnit* unit = Add(c.kind, 100.0f, 100.0f);
        unit->canEnter = [&c](float, float) { return c.enters; };
        battle().SelectUnit(unit);
        map().plotOrderCode = kMoveCode;
        game().SetScreenMode(2);
        map().cursorUnit = nullptr;
        map().cursorPoint[0] = 160.0f;
        map().cursorPoint[1] = 100.0f;
        map().SelectLineStyle(kUnchosen);
        ASSERT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
        EXPECT_EQ(map().LineStyle(), c.style) << c.name;
        unit->active = 0;
    }
}

TEST_F(BattleMenusTest, FireTargetFeedbackForFriendsEnemiesAndFarPoints)
{
    Look(200.0f, 200.0f, 90.0f, 6);
    MenuUnit* shooter = Add(Unit::kInfantry, 100.0f, 100.0f);
    MenuUnit* own = Add(Unit::kInfantry, 150.0f, 100.0f);
    MenuUnit* enemy = Add(Unit::kInfantry, 100.0f, 160.0f);
    own->label = "Squad F";
    enemy->label = "Squad E";
    enemy->side = SideByte(0);
    battle().SelectUnit(shooter);
    map().noteFeedback = 1;
    auto feedback = [&](int32_t mode, Unit* target, float px, float py) {
        map().cursorUnit = target;
        map().cursorPoint[0] = px;
        map().cursorPoint[1] = py;
        map().cursorPoint[2] = 0.0f;
        map().notedFeedback.clear();
        game().SetScreenMode(mode);
        EXPECT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
        std::vector<std::string> texts;
        for (const auto& t : map().notedFeedback)
            texts.push_back(t.text);
        return texts;
    };
    // A friend in clear sight: its distance and whose it is, nothing more.
    std::vector<std::string> texts = feedback(1, own, 0.0f, 0.0f);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "50m");
    EXPECT_EQ(texts[1], "Friendly Squad F");
    // An enemy is named as one, and more may follow.
    texts = feedback(1, enemy, 0.0f, 0.0f);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "60m");
    EXPECT_EQ(texts[1], "Enemy Squad E");
    // A point more than 8 km away: no line and no text at all.
    texts = feedback(1, nullptr, 100.0f + 8001.0f, 100.0f);
    EXPECT_TRUE(texts.empty());
    // Area fire past the weapon's reach reads out of range, in yellow-green without blue.
    shooter->weaponRange = 100.0f;
    texts = feedback(4, nullptr, 300.0f, 100.0f);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "OUT OF RANGE");
    const Battlefield::NotedText& first = map().notedFeedback.front();
    EXPECT_EQ(first.rgb[0], 220);
    EXPECT_EQ(first.rgb[1], 255);
    EXPECT_EQ(first.rgb[2], 0);
    // Within reach the distance stands there instead.
    shooter->weaponRange = 1000.0f;
    texts = feedback(4, nullptr, 300.0f, 100.0f);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "200m");
}

TEST_F(BattleMenusTest, AreaFireLinesSayWhatTheShotWouldBe)
{
    Look(200.0f, 200.0f, 90.0f, 6);
    MenuUnit* shooter = Add(Unit::kInfantry, 100.0f, 100.0f);
    shooter->weaponRange = 1000.0f;
    battle().SelectUnit(shooter);
    map().noteFeedback = 1;
    map().cursorUnit = nullptr;
    // A point a man's height over the ground, in plain sight.
    map().cursorPoint[0] = 300.0f;
    map().cursorPoint[1] = 100.0f;
    map().cursorPoint[2] = static_cast<float>(map().GroundHeight(300.0f, 100.0f)) + 2.0f;
    struct Case {
        const char* name;
        int32_t mode;
        bool spotter, exact, adjustable, inField;
        int32_t style; // -1: the untextured line of a shot the unit can make
        const char* text;
    };
    const Case cases[] = {
        {"the old target itself", 4, true, true, false, true, 15, "Reset Original Target"},
        {"near the old target", 4, true, false, true, true, 20, "Adjust Fire"},
        {"a new target", 4, true, false, false, true, 21, "Area Fire"},
        {"in the field of fire", 1, false, false, false, true, -1, nullptr},
        {"out of the field of fire", 1, false, false, false, false, 13, nullptr},
    };
    constexpr int32_t kUnchosen = 31;
    for (const Case& c : cases) {
        shooter->artillerySpotter = c.spotter;
        shooter->adjustExact = c.exact;
        shooter->adjustable = c.adjustable;
        shooter->inFieldOfFire = c.inField;
        game().SetScreenMode(c.mode);
        map().SelectLineStyle(kUnchosen);
        map().notedFeedback.clear();
        ASSERT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
        EXPECT_EQ(map().LineStyle(), c.style < 0 ? kUnchosen : c.style) << c.name;
        if (!c.text)
            continue;
        bool found = false;
        for (const auto& t : map().notedFeedback)
            found = found || t.text == c.text;
        EXPECT_TRUE(found) << c.name << ": no \"" << c.text << "\"";
    }
}

TEST_F(BattleMenusTest, UseExplosivesIsToldToSquadsWithDemolitionCharges)
{
    Look(200.0f, 200.0f, 90.0f, 6);
    auto* squad = new InfantryUnit();
    squad->InitialiseFromType(20, 29, 3, 100.0f, 100.0f, 0.0f);
    squad->side = SideByte(kOwn);
    squad->active = 1;
    squad->spottedLevel = 5;
    battle().AddUnit(squad);
    battle().SelectUnit(squad);
    map().noteFeedback = 1;
    map().cursorUnit = nullptr;
    game().SetScreenMode(4);
    struct Case {
        uint8_t charges, grenades;
        float distance;
        bool told;
    };
    // Demolition charges are what the squad would use on the point; hand grenades are not.
    const Case cases[] = {
        {1, 0, 20.0f, true}, {0, 3, 20.0f, false}, {2, 3, 30.0f, true}, {2, 0, 31.0f, false}};
    for (const Case& c : cases) {
        squad->assaultLevel = c.charges;
        squad->explosiveCount = c.grenades;
        map().cursorPoint[0] = 100.0f + c.distance;
        map().cursorPoint[1] = 100.0f;
        map().cursorPoint[2] = static_cast<float>(map().GroundHeight(100.0f + c.distance, 100.0f));
        map().notedFeedback.clear();
        ASSERT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
        bool told = false;
        for (const auto& t : map().notedFeedback)
            told = told || t.text == "use explosives";
        EXPECT_EQ(told, c.told) << int(c.charges) << " charges, " << int(c.grenades) << " grenades, "
                                << c.distance << " m";
    }
    game().SetScreenMode(0);
}

TEST_F(BattleMenusTest, BoresightedWhileTheGunHasNotActed)
{
    int32_t gun = -1;
    for (int32_t i = 0; i < gWeaponTable.Count() && gun < 0; ++i)
        if (gWeaponTable.Row(i).kind == 2)
            gun = i;
    ASSERT_GE(gun, 0);
    Look(200.0f, 200.0f, 90.0f, 6);
    MenuUnit* shooter = Add(Unit::kInfantry, 100.0f, 100.0f);
    shooter->weapon = gun;
    MenuUnit* enemy = Add(Unit::kInfantry, 100.0f, 160.0f);
    enemy->side = SideByte(0);
    enemy->label = "Squad E";
    // The defender's registered ground: a zone marker of the other side beside the enemy.
    MenuUnit* marker = Add(Unit::kFortification, 105.0f, 160.0f);
    marker->typeIndex = 3;
    marker->side = SideByte(1);
    ASSERT_TRUE(enemy->IsInSetupZone());
    battle().SelectUnit(shooter);
    map().noteFeedback = 1;
    map().cursorUnit = enemy;
    map().cursorPoint[0] = 100.0f;
    map().cursorPoint[1] = 160.0f;
    game().SetScreenMode(1);
    struct Case {
        uint8_t acted, shot;
        bool boresighted;
    };
    // The acted flag is the one the fire rule reads for laid guns; the shot byte is not asked.
    const Case cases[] = {{0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, false}};
    for (const Case& c : cases) {
        shooter->observation = c.acted;
        shooter->shotThisPhase = c.shot;
        map().notedFeedback.clear();
        ASSERT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
        bool boresighted = false;
        for (const auto& t : map().notedFeedback)
            boresighted = boresighted || t.text.find("(boresighted)") != std::string::npos;
        EXPECT_EQ(boresighted, c.boresighted) << "acted " << int(c.acted) << ", shot " << int(c.shot);
    }
    game().SetScreenMode(0);
}

// ---- Targets given from the menus ----

TEST_F(BattleMenusTest, SmokeIsPassedWithTheTargetAndResetGivesTheOldOneBack)
{
    MenuUnit* shooter = Add(Unit::kInfantry, 100.0f, 100.0f);
    MenuUnit* enemy = Add(Unit::kInfantry, 100.0f, 160.0f);
    enemy->side = SideByte(0);
    shooter->weaponRange = 1000.0f;
    battle().SelectUnit(shooter);
    // Smoke on a unit: the unit's spot becomes the area target, with the smoke choice kept.
    map().plotSmoke = 1;
    map().cursorUnit = enemy;
    map().cursorPoint[0] = 100.0f;
    map().cursorPoint[1] = 160.0f;
    map().AssignTarget();
    EXPECT_EQ(map().plotSmoke, 0);
    EXPECT_EQ(shooter->target, nullptr);
    EXPECT_EQ(shooter->areaTarget, 1);
    EXPECT_FLOAT_EQ(shooter->areaY, 160.0f);
    EXPECT_EQ(shooter->smokeFire, 1);
    // Without smoke the unit itself is the target.
    map().AssignTarget();
    EXPECT_EQ(shooter->target, enemy);
    EXPECT_EQ(shooter->smokeFire, 0);
    // A spotter told to go back to the turn's first target takes its point and its smoke choice.
    shooter->artillerySpotter = true;
    shooter->turnStartAreaX = 150.0f;
    shooter->turnStartAreaY = 120.0f;
    shooter->turnStartSmokeFire = 1;
    map().ApplyMenuOrder(42, 0);
    EXPECT_EQ(shooter->areaTarget, 1);
    EXPECT_FLOAT_EQ(shooter->areaX, 150.0f);
    EXPECT_FLOAT_EQ(shooter->areaY, 120.0f);
    EXPECT_EQ(shooter->smokeFire, 1);
}

TEST_F(BattleMenusTest, ACoverArcLeavesTheLastWaypointUnhidden)
{
    struct Case {
        int32_t count, lastType;
        uint8_t hidden;
    };
    // A lone halt waypoint keeps its hide; any other path's last waypoint loses it.
    const Case cases[] = {{2, 17, 0}, {2, 4, 0}, {1, 4, 0}, {1, 17, 1}};
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    battle().SelectUnit(a);
    for (const Case& c : cases) {
        for (int32_t code : {45, 46}) {
            a->waypointCount = c.count;
            for (int i = 0; i < c.count; ++i) {
                a->waypoints[i].orderType = i == c.count - 1 ? c.lastType : 4;
                a->waypoints[i].hide = 1;
            }
            game().SetScreenMode(0);
            map().ApplyMenuOrder(code, 0);
            EXPECT_EQ(game().ScreenMode(), 5);
            EXPECT_EQ(a->waypoints[c.count - 1].hide, c.hidden) << c.count << " waypoints, code " << code;
            EXPECT_EQ(a->arcKind, code == 46 ? 1 : 0);
            app().ReleaseMouse();
        }
    }
}

TEST_F(BattleMenusTest, CoverArcAndPlacementTextsStandOverTheCursorPoint)
{
    Look(200.0f, 200.0f, 90.0f, 6);
    MenuUnit* a = Add(Unit::kInfantry, 100.0f, 100.0f);
    battle().SelectUnit(a);
    map().noteFeedback = 1;
    map().cursorUnit = nullptr;
    map().cursorPoint[0] = 300.0f;
    map().cursorPoint[1] = 100.0f;
    map().cursorPoint[2] = static_cast<float>(map().GroundHeight(300.0f, 100.0f));
    auto feedback = [&](int32_t mode) {
        map().notedFeedback.clear();
        game().SetScreenMode(mode);
        EXPECT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
        return map().notedFeedback;
    };
    auto find = [](const std::vector<Battlefield::NotedText>& texts, const std::string& text) {
        for (const Battlefield::NotedText& t : texts)
            if (t.text == text)
                return &t;
        return static_cast<const Battlefield::NotedText*>(nullptr);
    };
    const std::string firstPoint =
        std::string("Place first point (CTRL = 180") + static_cast<char>(0xB0) + " / SHIFT = max)";
    struct Case {
        int32_t mode;
        const char* text;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {5, firstPoint.c_str(), 255, 150, 150},
        {6, "Place second point", 255, 150, 150},
        {10, "Rotate", 255, 255, 255},
        {12, "Click near base of Flag", 255, 255, 255},
        {11, "may only embark on vehicle", 255, 255, 255},
    };
    int32_t sx = 0, sy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::vector<Battlefield::NotedText> texts = feedback(c.mode);
        const Battlefield::NotedText* line = find(texts, c.text);
        ASSERT_NE(line, nullptr) << "no \"" << c.text << "\"";
        EXPECT_EQ(line->rgb[0], c.r);
        EXPECT_EQ(line->rgb[1], c.g);
        EXPECT_EQ(line->rgb[2], c.b);
        if (c.mode == 5) {
            // The order's line stands 8 pixels over the point, the distance 15 above it, in white.
            sx = line->x;
            sy = line->y + 8;
            const Battlefield::NotedText* distance = find(texts, "200m");
            ASSERT_NE(distance, nullptr);
            EXPECT_EQ(distance->x, sx);
            EXPECT_EQ(distance->y, sy - 23);
            EXPECT_EQ(distance->rgb[2], 255);
        } else {
            EXPECT_EQ(line->x, sx);
            EXPECT_EQ(line->y, sy - 8);
        }
    }
    // Area fire at the same point: the text block stands 40 pixels beyond the cursor point on the
    // side away from the unit, its first line 4 pixels below it.
    a->weaponRange = 1000.0f;
    for (const int32_t unitX : {-10000, 10000}) {
        map().plotOriginScreen[0] = unitX;
        const std::vector<Battlefield::NotedText> texts = feedback(4);
        const Battlefield::NotedText* distance = find(texts, "200m");
        ASSERT_NE(distance, nullptr);
        EXPECT_EQ(distance->x, unitX < sx ? sx + 40 : sx - 40);
        EXPECT_EQ(distance->y, sy + 4);
    }
}

// ---- The data sheet ----

TEST_F(BattleMenusTest, TheDataSheetFollowsTheSelectionAndFlipsItsPage)
{
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    MenuUnit* b = Add(Unit::kInfantry, 210.0f, 200.0f);
    a->label = "Squad A";
    b->label = "Squad B";
    battle().SelectUnit(a);
    map().ToggleUnitInfoWindow();
    UnitDataSheet* sheet = map().DataSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Width(), 448);
    EXPECT_EQ(sheet->Height(), UnitDataSheet::HeightForScreen(600));
    battle().SelectUnit(b);
    EXPECT_EQ(sheet->unit, b);
    battle().HandleBattleCommand(16);
    EXPECT_EQ(sheet->showKills, 1);
    sheet->noteLines = 1;
    sheet->Draw();
    ASSERT_GE(sheet->drawnCount, 2);
    EXPECT_STREQ(sheet->drawnLines[1].text, "No kills...");
    battle().SelectUnit(nullptr);
    EXPECT_EQ(map().DataSheet(), nullptr);
}

TEST_F(BattleMenusTest, DataSheetHeights)
{
    EXPECT_EQ(UnitDataSheet::HeightForScreen(768), 528);
    EXPECT_EQ(UnitDataSheet::HeightForScreen(767), 464);
}

TEST_F(BattleMenusTest, KillRecordLines)
{
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    a->killTally.small[0] = 1;
    a->killTally.AddEntry(0xFFFF);
    a->killTally.AddEntry(60000); // past the vehicle table
    battle().SelectUnit(a);
    map().ToggleUnitInfoWindow();
    UnitDataSheet* sheet = map().DataSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->showKills = 1;
    sheet->noteLines = 1;
    sheet->Draw();
    ASSERT_EQ(sheet->drawnCount, 4);
    EXPECT_STREQ(sheet->drawnLines[1].text, "1 gun destroyed");
    EXPECT_STREQ(sheet->drawnLines[2].text, "1 unidentified vehicle destroyed");
    EXPECT_STREQ(sheet->drawnLines[3].text, "1 unidentified vehicle destroyed");
    a->killTally.small[0] = 2;
    sheet->Draw();
    EXPECT_STREQ(sheet->drawnLines[1].text, "2 guns destroyed");
    // An enemy under the fog of war in a running battle.
    a->side = SideByte(0);
    shell_.SetBattleOption(2);
    sheet->Draw();
    EXPECT_STREQ(sheet->drawnLines[1].text, "Kill information unavailable...");
}

// The sheet's lines as it draws them now.
std::vector<std::string> SheetLines(UnitDataSheet& sheet)
{
    sheet.noteLines = 1;
    sheet.Draw();
    std::vector<std::string> lines;
    for (int i = 0; i < sheet.drawnCount; ++i)
        lines.emplace_back(sheet.drawnLines[i].text);
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

bool HasLineWith(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// The text, then spaces up to width, then the rest.
std::string Padded(const std::string& text, size_t width, const std::string& rest)
{
    std::string line = text;
    if (line.size() < width)
        line.append(width - line.size(), ' ');
    line += rest;
    return line;
}

// Our long 75 mm tank: its gun is the one whose penetration the weapon rules pin down.
constexpr int32_t kLongSeventyFiveTank = 1;
constexpr char kDegree = static_cast<char>(0xB0);

VehicleUnit* NewVehicle(Battle& battle, int32_t type)
{
    auto* vehicle = new VehicleUnit();
    vehicle->InitialiseFromType(type, 29, 3, 200.0f, 200.0f, 0.0f);
    vehicle->side = SideByte(kOwn);
    vehicle->active = 1;
    vehicle->spottedLevel = 5;
    battle.AddUnit(vehicle);
    return vehicle;
}

class DataSheetTest : public BattleMenusTest {
  protected:
    UnitDataSheet& Show(Unit* unit)
    {
        battle().SelectUnit(unit);
        if (!map().DataSheet())
            map().ToggleUnitInfoWindow();
        UnitDataSheet* sheet = map().DataSheet();
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }
};

TEST_F(DataSheetTest, PenetrationRowsFallWithSlopeAndRange)
{
    battle().date = 4306;
    VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
    UnitDataSheet& sheet = Show(tank);
    sheet.noteLines = 1;
    SaveFrame("unit-data-sheet-vehicle.png");
    // The numbers stand right-aligned at the four columns in the fixed face.
    int numbers = 0;
    for (int i = 0; i < sheet.drawnCount; ++i) {
        const UnitDataSheet::DrawnLine& line = sheet.drawnLines[i];
        const int32_t end = line.x + 7 * static_cast<int32_t>(std::strlen(line.text));
        if (line.font == 2 && line.x > 3 && line.x < 240 && line.text[0] >= '0' && line.text[0] <= '9') {
            EXPECT_TRUE(end == 87 || end == 136 || end == 185 || end == 234) << line.text << " at " << line.x;
            ++numbers;
        }
    }
    EXPECT_GE(numbers, 48);
    // The armour-piercing rows: the label, four numbers and a name each.
    int ap = -1;
    for (int i = 0; i < sheet.drawnCount; ++i)
        if (std::strcmp(sheet.drawnLines[i].text, "armor piercing (ap)") == 0)
            ap = i;
    ASSERT_GE(ap, 5);
    auto number = [&](int index) { return std::atoi(sheet.drawnLines[index].text); };
    const int at0 = ap - 4, at30 = ap + 2, at60 = ap + 8;
    EXPECT_STREQ(sheet.drawnLines[ap + 1].text, "  30\xB0");
    EXPECT_STREQ(sheet.drawnLines[ap + 7].text, "  60\xB0");
    struct Case {
        int row, column, mm;
    };
    // As the weapon rules measure this gun's armour-piercing round on the reference plate.
    const Case cases[] = {{at0, 0, 150},  {at30, 0, 129}, {at60, 0, 75}, {at0, 2, 131},
                          {at30, 2, 113}, {at0, 3, 113},  {at60, 3, 58}};
    for (const Case& c : cases)
        EXPECT_NEAR(number(c.row + c.column), c.mm, 1) << "row " << c.row << " column " << c.column;
    for (int column = 0; column < 4; ++column) {
        EXPECT_GT(number(at0 + column), number(at30 + column));
        EXPECT_GT(number(at30 + column), number(at60 + column));
    }
    // A thick plate defeated is no poor result: not drawn in the red of a poor one.
    const UnitDataSheet::DrawnLine& best = sheet.drawnLines[at0];
    EXPECT_FALSE(best.r == 255 && best.b == 0) << int(best.r) << "," << int(best.g) << "," << int(best.b);
    // The high-explosive rows name no armour-piercing make.
    const std::vector<std::string> lines = SheetLines(sheet);
    EXPECT_TRUE(HasLine(lines, "high explosive (he)"));
    EXPECT_FALSE(HasLine(lines, "APBC"));
    // The capped round with its small burster.
    EXPECT_TRUE(HasLine(lines, "APCBC"));
}

TEST_F(DataSheetTest, VehiclePageLinesFromTheTypeRecord)
{
    VehicleTypeRecord& record = TestRow(gVehicleTypeTable, kLongSeventyFiveTank);
    const VehicleTypeRecord kept = record;
    struct Case {
        const char* name;
        void (*change)(VehicleTypeRecord&);
        std::vector<std::string> shown, hidden;
    };
    const std::string turretRow =
        Padded(Padded(Padded("  Turret", 22, "50/10\xB0"), 36, "30/25\xB0"), 50, "30/0\xB0");
    const std::vector<Case> cases = {
        {"figures",
         [](VehicleTypeRecord& t) {
             t.weight = 30;
             t.roadSpeed = 25;
         },
         {"30 tons  (27 metric)", "25 mph  (11.1 m/s)", "Weight:", turretRow},
         {}},
        {"no weight, no such turret or class",
         [](VehicleTypeRecord& t) {
             t.weight = 0;
             t.traverseClass = 7;
             t.classNameIndex = 40;
             t.roofTurret = t.roofHull = 11;
         },
         {"300 horsepower"},
         {"hp/ton", "turret"}},
        {"flawed plates and a reinforced turret",
         [](VehicleTypeRecord& t) {
             t.armourQuality = 4;
             t.features = 0x4;
         },
         {"Armor Quality: occasional flaws in upper hull front  Reinforced Turret Front"},
         {}},
        {"quality 2",
         [](VehicleTypeRecord& t) {
             t.armourQuality = 2;
             t.features = 0;
         },
         {"Armor Quality: 90%"},
         {}},
        {"curved front and added plate",
         [](VehicleTypeRecord& t) {
             t.curvedFront = 1;
             t.addedFront[1] = 30;
         },
         {Padded(Padded(Padded("  Turret", 22, "50/curved"), 36, "30/25\xB0"), 50, "30/0\xB0"),
          Padded(Padded(Padded("  Upper Hull", 22, "80+30/10\xB0"), 36, "30/0\xB0"), 50, "20/10\xB0")},
         {}},
        {"features",
         [](VehicleTypeRecord& t) {
             t.smokeDevice = 1;
             t.features = 0x10 | 0x2;
             t.opticsCode = 3;
         },
         {"Smoke Discharger, burns easily, radio, binocular optics", "Has light/partial armor"},
         {}},
        {"no radio",
         [](VehicleTypeRecord& t) {
             t.smokeDevice = 0;
             t.flags |= 0x10000;
             t.opticsCode = 0;
             t.features = 0;
         },
         {},
         {"radio"}},
        {"rate of fire, crew and cupola",
         [](VehicleTypeRecord& t) {
             t.features = 0x100 | 0x400;
             t.cupola = 1;
             t.traverseClass = 2;
         },
         {"slow ROF   medium 1-man turret w/cupola"},
         {}},
        {"superstructure with a cupola",
         [](VehicleTypeRecord& t) {
             t.features = 0x100 | 0x200;
             t.cupola = 1;
             t.traverseClass = 5;
         },
         {"very slow ROF   cupola"},
         {"turret"}},
        {"diesel",
         [](VehicleTypeRecord& t) { t.features = 0x1; },
         {"300 horsepower diesel  (12.0 hp/ton)"},
         {}},
        {"pillbox",
         [](VehicleTypeRecord& t) { t.vehicleClass = 6; },
         {},
         {"Type:", "Maximum Speed:", "Weight:", "Engine:", "Silhouette:"}},
    };
    for (const Case& c : cases) {
        record = kept;
        c.change(record);
        VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
        const std::vector<std::string> lines = SheetLines(Show(tank));
        for (const std::string& text : c.shown)
            EXPECT_TRUE(HasLine(lines, text)) << c.name << ": no line \"" << text << "\"";
        for (const std::string& part : c.hidden)
            EXPECT_FALSE(HasLineWith(lines, part)) << c.name << ": \"" << part << "\" shown";
    }
    record = kept;
}

TEST_F(DataSheetTest, AnEnemyVehicleShowsTheTypeTheViewerBelievesItIs)
{
    const VehicleTypeRecord& own = gVehicleTypeTable.Row(kLongSeventyFiveTank);
    int32_t believed = -1;
    for (int32_t i = 0; i < gVehicleTypeTable.Count() && believed < 0; ++i) {
        const VehicleTypeRecord& t = gVehicleTypeTable.Row(i);
        if (i != kLongSeventyFiveTank && t.vehicleClass != 6 && t.weight > 0 && t.weight != own.weight &&
            t.roadSpeed != own.roadSpeed && t.enginePower != own.enginePower)
            believed = i;
    }
    ASSERT_GE(believed, 0);
    const VehicleTypeRecord& other = gVehicleTypeTable.Row(believed);
    VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
    tank->side = SideByte(0);
    tank->spottedLevel = 4;
    tank->believedType[0] = static_cast<uint32_t>(believed);
    ASSERT_EQ(tank->GetVisibleStatus(true), 4);
    const std::vector<std::string> lines = SheetLines(Show(tank));
    // Speed, weight and power are those of the type the enemy is taken for.
    const auto speed = [](const VehicleTypeRecord& t) { return std::to_string(t.roadSpeed) + " mph  ("; };
    const auto weight = [](const VehicleTypeRecord& t) { return std::to_string(t.weight) + " tons  ("; };
    const auto power = [](const VehicleTypeRecord& t) {
        return std::to_string(t.enginePower) + " horsepower";
    };
    const auto starts = [&](const std::string& head) {
        for (const std::string& line : lines)
            if (line.rfind(head, 0) == 0)
                return true;
        return false;
    };
    using Text = std::string (*)(const VehicleTypeRecord&);
    for (Text text : {Text(speed), Text(weight), Text(power)}) {
        EXPECT_TRUE(starts(text(other))) << "no \"" << text(other) << "\"";
        EXPECT_FALSE(starts(text(own))) << "\"" << text(own) << "\" shown";
    }
}

// The shipped force of British armour.
constexpr int32_t kBritishArmour = 4;

// The vehicle type row of the shipped data with the full name.
int32_t VehicleTypeNamed(const char* name)
{
    for (int32_t i = 0; i < gVehicleTypeTable.Count(); ++i)
        if (std::strncmp(gVehicleTypeTable.Row(i).name, name, sizeof gVehicleTypeTable.Row(i).name) == 0)
            return i;
    return -1;
}

TEST_F(DataSheetTest, TheGunLineOfAnEnemyIsThatOfTheTypeTheViewerBelievesItIs)
{
    // A Firefly taken for a plain M4A1: the two share a turret that turns very fast, but only the
    // Firefly's commander has a cupola.
    const int32_t firefly = VehicleTypeNamed("Sherman VC Firefly");
    const int32_t m4a1 = VehicleTypeNamed("M4A1 Sherman");
    ASSERT_GE(firefly, 0);
    ASSERT_GE(m4a1, 0);
    VehicleTypeRecord& believed = TestRow(gVehicleTypeTable, m4a1);
    const VehicleTypeRecord kept = believed;
    ASSERT_EQ(gVehicleTypeTable.Row(firefly).cupola, 1);
    ASSERT_EQ(believed.cupola, 0);
    ASSERT_EQ(gVehicleTypeTable.Row(firefly).traverseClass, 4u);
    ASSERT_EQ(believed.traverseClass, 4u);
    ASSERT_GE(gVehicleTypeTable.Row(firefly).leftTraverse, 0);

    VehicleUnit* own = NewVehicle(battle(), firefly);
    EXPECT_TRUE(HasLine(SheetLines(Show(own)), "very fast turret w/cupola"));

    VehicleUnit* enemy = NewVehicle(battle(), firefly);
    enemy->side = kAlliedByte;
    enemy->forceIndex = kBritishArmour;
    enemy->spottedLevel = 4;
    enemy->believedType[0] = static_cast<uint32_t>(m4a1);
    ASSERT_EQ(enemy->GetVisibleStatus(true), 4);
    std::vector<std::string> lines = SheetLines(Show(enemy));
    SaveFrame("unit-data-sheet-firefly-believed-m4a1.png");
    EXPECT_TRUE(HasLine(lines, "very fast turret"));
    EXPECT_FALSE(HasLineWith(lines, "cupola"));
    EXPECT_FALSE(HasLineWith(lines, "rear-facing"));
    // A main-gun mount the believed type turns to the rear is named on the weapon line.
    believed.leftTraverse = -10;
    lines = SheetLines(Show(enemy));
    believed = kept;
    EXPECT_TRUE(HasLineWith(lines, "   rear-facing"));
}

TEST_F(DataSheetTest, ShouldExitOnlyWhenTheBattleSendsTheUnitsSideOff)
{
    // The battle's exit flags are kept by side: index 0 for the units whose side byte is 1.
    struct Case {
        const char* what;
        uint8_t sideByte, flagForSideByteOne, flagForSideByteZero, unitFlag, active;
        bool shown;
    };
    const Case cases[] = {
        {"own side sent off", 1, 1, 0, 1, 1, true},
        {"only the other side sent off", 1, 0, 1, 1, 1, false},
        {"no side sent off", 1, 0, 0, 1, 1, false},
        {"the other side's unit, its side sent off", 0, 0, 1, 1, 1, true},
        {"the unit not told to leave", 1, 1, 1, 0, 1, false},
        {"out of action", 1, 1, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
        tank->side = SideByte(c.sideByte);
        tank->exitFlag = c.unitFlag;
        tank->active = c.active;
        battle().exitFlag[kAxisSide] = c.flagForSideByteOne;
        battle().exitFlag[kAlliedSide] = c.flagForSideByteZero;
        UnitDataSheet& sheet = Show(tank);
        sheet.noteLines = 1;
        sheet.Draw();
        bool shouldExit = false, forPoints = false;
        for (int i = 0; i < sheet.drawnCount; ++i) {
            const UnitDataSheet::DrawnLine& line = sheet.drawnLines[i];
            shouldExit |= std::strcmp(line.text, "Should Exit") == 0 && line.x == 428 && line.y == 66;
            forPoints |= std::strcmp(line.text, "For Points") == 0 && line.x == 428 && line.y == 78;
        }
        EXPECT_EQ(shouldExit, c.shown);
        EXPECT_EQ(forPoints, c.shown);
    }
    battle().exitFlag[kAxisSide] = battle().exitFlag[kAlliedSide] = 0;
}

TEST_F(DataSheetTest, EveryRoundKindNamesItsRoundByItsTypeCode)
{
    // The name stands on the 30-degree row of every round kind, high explosive too, by the
    // round's type code alone.
    battle().date = 4306;
    const int32_t weapon = static_cast<int32_t>(gVehicleTypeTable.Row(kLongSeventyFiveTank).mainWeapon);
    const int32_t he = FindWeaponRound(2, weapon, 0, nullptr);
    ASSERT_GT(he, 0);
    auto& round = TestRow(gRoundTable, he);
    const auto kept = round.projectile;
    struct Case {
        uint32_t code;
        const char* name;
    };
    const Case cases[] = {{5, "APBC"}, {2, "AP shell"}, {14, "Stielgranate"}};
    for (const Case& c : cases) {
        round.projectile = c.code;
        VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
        const std::vector<std::string> lines = SheetLines(Show(tank));
        EXPECT_TRUE(HasLine(lines, c.name)) << c.code;
    }
    round.projectile = kept;
}

TEST_F(DataSheetTest, NoOrdersMenuOpensForAnOwnVehicleThatCannotActOnOrders)
{
    // A knocked-out tank still burning with no flames, its crew inside, is still on the field, but
    // it acts on no orders: its menu is not even opened (opening one would put away the set-up
    // tips). The same for one marked for removal.
    const struct {
        const char* what;
        uint8_t active;
        uint32_t removed;
        bool opens;
    } rows[] = {
        {"out of action", 0, 0, false}, {"marked for removal", 1, 1, false}, {"in action", 1, 0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
        tank->active = row.active;
        tank->removed = row.removed;
        battle().SelectUnit(tank);
        gShowTips = 1;
        map().OpenOrdersMenu(1);
        EXPECT_EQ(map().IsMenuOpen(), row.opens);
        EXPECT_EQ(gShowTips, row.opens ? 0 : 1);
        map().DeleteOpenMenu();
    }
}

// The sheet adds a plate bolted or welded over an armour entry to its thickness ("38+25"): the
// M4A1 and the Sherman V the Firefly was built on carried 25 mm plates over the sponson ammunition
// racks of both hull sides; the wet-stowage M4A3 moved its rounds to the floor and had none.
TEST_F(DataSheetTest, TheShermansAppliquePlatesOverTheAmmunitionRacks)
{
    struct Case {
        int32_t type;
        bool plates;
    };
    for (const Case& c : {Case{20, true}, Case{42, true}, Case{22, false}}) {
        VehicleUnit* tank = NewVehicle(battle(), c.type);
        const std::vector<std::string> lines = SheetLines(Show(tank));
        std::string upper;
        for (const std::string& line : lines)
            if (line.rfind("  Upper Hull", 0) == 0)
                upper = line;
        ASSERT_FALSE(upper.empty()) << c.type;
        // Front from column 22, side from 36, rear from 50.
        const std::string side = upper.substr(36, 14);
        EXPECT_EQ(side.rfind(c.plates ? "38+25/" : "38/", 0), 0u) << c.type << ": \"" << upper << "\"";
        for (const std::string& line : lines)
            if (line.rfind("  Turret", 0) == 0 || line.rfind("  Lower Hull", 0) == 0) {
                EXPECT_EQ(line.find('+'), std::string::npos) << c.type << ": \"" << line << "\"";
            }
    }
}

// The machine-gun line of the shipped types names each gun by its mount: the bow gun, the gun
// beside the main gun, the open mount. The Firefly, the M8 and the Sd.Kfz. 222 had no bow gun.
TEST_F(DataSheetTest, TheShippedTypesNameTheirMachineGunsByMount)
{
    struct Case {
        int32_t type;
        const char* guns; // the line without its ammunition counts
    };
    const Case cases[] = {{1, "MG:  bow, coaxial"},
                          {20, "MG:  bow, coaxial, 12.7mm flexible"},
                          {42, "MG:  coaxial, 12.7mm flexible"},
                          {25, "MG:  coaxial, 12.7mm flexible"},
                          {5, "MG:  coaxial"},
                          {26, "MG:  bow, 12.7mm flexible"}};
    for (const Case& c : cases) {
        VehicleUnit* vehicle = NewVehicle(battle(), c.type);
        const std::vector<std::string> lines = SheetLines(Show(vehicle));
        if (c.type == 42)
            SaveFrame("unit-data-sheet-firefly.png");
        std::string guns;
        for (const std::string& line : lines)
            if (line.rfind("MG:", 0) == 0)
                for (size_t i = 0; i < line.size(); ++i) {
                    if (line.compare(i, 2, " (") == 0)
                        i = line.find(')', i);
                    else
                        guns += line[i];
                }
        EXPECT_EQ(guns, c.guns) << c.type;
    }
}

// The armour quality line of the shipped types: the Panther's plates of 1944 now and then flawed,
// the sound plate of the other armoured types, and nothing at all for the lorries and the gun
// tractor, which have no armour to rate.
TEST_F(DataSheetTest, TheArmourQualityOfTheShippedTypes)
{
    struct Case {
        int32_t type;
        const char* line;
    };
    const Case cases[] = {{2, "Armor Quality: occasional flaws in upper hull front"},
                          {3, "Armor Quality: 95%"},
                          {20, "Armor Quality: 95%"},
                          {26, "Armor Quality: 95%"},
                          {7, nullptr},
                          {27, nullptr},
                          {46, nullptr},
                          {47, nullptr}};
    for (const Case& c : cases) {
        const std::vector<std::string> lines = SheetLines(Show(NewVehicle(battle(), c.type)));
        ASSERT_TRUE(HasLineWith(lines, "Weight:")) << c.type;
        if (c.line)
            EXPECT_TRUE(HasLine(lines, c.line)) << c.type;
        else
            EXPECT_FALSE(HasLineWith(lines, "Armor Quality")) << c.type;
    }
}

// An observer's line names the battery he calls and its guns: four in a German or American
// battery, eight in a British one (two troops of four, field and medium regiments alike).
TEST_F(DataSheetTest, AnObserversBatteryHasTheGunsOfItsArmy)
{
    struct Case {
        int32_t type;
        int32_t force;
        const char* tubes;
    };
    const Case cases[] = {{32, 0, "(4 tubes)"}, {33, 0, "(4 tubes)"},   {54, 3, "(8 tubes)"},
                          {55, 3, "(8 tubes)"}, {263, 29, "(4 tubes)"}, {264, 29, "(4 tubes)"}};
    for (const Case& c : cases) {
        auto* observer = new InfantryUnit();
        observer->InitialiseFromType(c.type, c.force, 3, 200.0f, 200.0f, 0.0f);
        observer->side = SideByte(kOwn);
        observer->active = 1;
        observer->spottedLevel = 5;
        battle().AddUnit(observer);
        const std::vector<std::string> lines = SheetLines(Show(observer));
        EXPECT_TRUE(HasLineWith(lines, std::string("off-map artillery ") + c.tubes)) << c.type;
    }
}

TEST_F(DataSheetTest, TheTopRowFromTheRoofAndDeck)
{
    VehicleTypeRecord& record = TestRow(gVehicleTypeTable, kLongSeventyFiveTank);
    const VehicleTypeRecord kept = record;
    struct Case {
        int16_t roof, deck;
        uint8_t skirts;
        uint32_t traverse;
        const char* label;
        const char* value;
    };
    const Case cases[] = {
        {0, 0, 0, 3, "  Open Top", ""},
        {0, 0, 1, 3, "  Open Top", "   (has skirts)"},
        {16, 11, 0, 3, "  Top  ", "11 deck  16 turret"},
        {0, 11, 0, 3, "  Top  ", "11 (open turret)"},
        {16, 11, 0, 5, "  Top  ", "11 & 16"},
        {0, 11, 0, 5, "  Top  ", "11 (partly open)"},
        {11, 11, 1, 3, "  Top  ", "11   (has skirts)"},
    };
    for (const Case& c : cases) {
        record = kept;
        record.roofTurret = c.roof;
        record.roofHull = c.deck;
        record.skirts = c.skirts;
        record.traverseClass = c.traverse;
        VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
        const std::vector<std::string> lines = SheetLines(Show(tank));
        const std::string row = Padded(c.label, 22, c.value);
        EXPECT_TRUE(HasLine(lines, row)) << "no line \"" << row << "\"";
    }
    record = kept;
}

TEST_F(DataSheetTest, PassengerRoomIsNamedByTheLargestUnitItTakes)
{
    struct Case {
        uint32_t sizeClass;
        int32_t code;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {10, 2}, {12, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(UnitDataSheet::PassengerCapacityCode(c.sizeClass), c.code) << c.sizeClass;
    // The shipped half-track takes a squad, under armour.
    constexpr int32_t kHalfTrack = 26;
    VehicleUnit* halfTrack = NewVehicle(battle(), kHalfTrack);
    const std::vector<std::string> lines = SheetLines(Show(halfTrack));
    EXPECT_TRUE(HasLine(lines, "squad (armor protected)"));
}

// The slope label at the head of a penetration row: "   0" and a degree sign, or "  30" and one.
bool IsAngleLabel(const UnitDataSheet::DrawnLine& line)
{
    const size_t length = std::strlen(line.text);
    return line.x == 3 && length == 5 && line.text[length - 1] == kDegree;
}

TEST_F(DataSheetTest, AVehicleWithEveryRoundKindFitsTheShortSheet)
{
    battle().date = 4306;
    VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
    UnitDataSheet& sheet = Show(tank);
    ASSERT_EQ(sheet.Height(), 464);
    std::vector<std::string> lines = SheetLines(sheet);
    ASSERT_TRUE(HasLine(lines, "hollow charge (hc)"));
    ASSERT_TRUE(HasLine(lines, "high explosive (he)"));
    SaveFrame("unit-data-sheet-vehicle-600.png");
    // Every line stands above the bottom border, and the four round kinds' rows stay apart.
    int32_t lowest = 0;
    std::vector<int32_t> angleRows;
    for (int i = 0; i < sheet.drawnCount; ++i) {
        const UnitDataSheet::DrawnLine& line = sheet.drawnLines[i];
        lowest = std::max(lowest, line.y);
        if (IsAngleLabel(line))
            angleRows.push_back(line.y);
    }
    EXPECT_LE(lowest, 464 - 16 - 3);
    ASSERT_EQ(angleRows.size(), 12u);
    for (size_t i = 1; i < angleRows.size(); ++i)
        EXPECT_GE(angleRows[i] - angleRows[i - 1], 10) << "row " << i;
    // On the tall sheet of a 768-pixel screen the page keeps its spacing: rows 14 apart.
    view_->Place(nullptr, 0, 0, 800, 600);
    sheet.Place(view_, 0, 0, 448, 528);
    lines = SheetLines(sheet);
    angleRows.clear();
    for (int i = 0; i < sheet.drawnCount; ++i)
        if (IsAngleLabel(sheet.drawnLines[i]))
            angleRows.push_back(sheet.drawnLines[i].y);
    ASSERT_EQ(angleRows.size(), 12u);
    EXPECT_EQ(angleRows[1] - angleRows[0], 14);
    EXPECT_EQ(angleRows[3] - angleRows[2], 18);
}

TEST_F(DataSheetTest, MachineGunAndFlameLines)
{
    VehicleTypeRecord& record = TestRow(gVehicleTypeTable, kLongSeventyFiveTank);
    const VehicleTypeRecord kept = record;
    VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
    // One class for the bow and the coaxial gun: its count follows the coaxial one only.
    const std::string rounds = "(" + std::to_string(tank->specialRounds[1]) + ")";
    std::vector<std::string> lines = SheetLines(Show(tank));
    EXPECT_TRUE(HasLine(lines, "MG:  bow, coaxial " + rounds));
    // A flamethrower in the bow leaves the line and gets its own.
    int32_t flame = -1;
    for (int32_t i = 0; i < 73 && flame < 0; ++i)
        if (const SmallArmRecord* arm = gSmallArmTable.Find(i); arm && arm->armClass == 4)
            flame = i;
    ASSERT_GE(flame, 0);
    record.mg1SmallArm = static_cast<uint32_t>(flame);
    record.mg3SmallArm = 44;
    record.mg3Count = 2;
    lines = SheetLines(Show(tank));
    record = kept;
    EXPECT_TRUE(HasLine(lines, "MG:  coaxial, 2x 12.7mm flexible " + rounds));
    EXPECT_TRUE(HasLine(lines, "FLAME: range " + std::to_string(gSmallArmTable.Find(flame)->range) + "m (" +
                                   std::to_string(tank->specialRounds[2]) + ")"));
}

TEST_F(DataSheetTest, AnInfantrySquadsPageWithItsWeaponsAndFirepower)
{
    auto* squad = new InfantryUnit();
    squad->InitialiseFromType(20, 0, 3, 200.0f, 200.0f, 0.0f);
    squad->side = SideByte(kOwn);
    squad->active = 1;
    squad->spottedLevel = 5;
    squad->antitankCount = 2;
    squad->antitankWeapon = 104;
    squad->explosiveCount = 30;
    squad->assaultLevel = 1;
    battle().AddUnit(squad);
    UnitDataSheet& sheet = Show(squad);
    std::vector<std::string> lines = SheetLines(sheet);
    SaveFrame("unit-data-sheet-infantry.png");
    ASSERT_FALSE(lines.empty());
    // The nation, the force's arm and the squad's name (not "Squad Squad", nor the nation twice).
    EXPECT_EQ(lines[0].rfind("American Army Rifle Squad", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].find("Squad Squad"), std::string::npos) << lines[0];
    // The bundles are the demolition count; the thirty hand grenades are not listed.
    EXPECT_TRUE(HasLine(lines, "2 Panzerfaust-60, 1 Grenade Bundle"));
    EXPECT_TRUE(HasLine(lines, "Weapon         Range: 40m  100m  250m  500m 1000m"));
    EXPECT_TRUE(HasLineWith(lines, "TOTAL FIREPOWER"));
    // Any other code is a rifle grenade.
    squad->antitankWeapon = 7;
    squad->assaultLevel = 0;
    lines = SheetLines(sheet);
    EXPECT_TRUE(HasLine(lines, "2 Rifle Grenade"));
    // A nation code past the names shows no nation.
    ForceRecord& force = TestRow(gForceTable, 0);
    const uint32_t nation = force.nation;
    force.nation = 12;
    lines = SheetLines(sheet);
    force.nation = nation;
    EXPECT_EQ(lines[0].rfind("Army Rifle Squad", 0), 0u) << lines[0];
}

// The words of every infantry type our three nations field, as the panel and the data sheet show
// them: the leader's rank from the nation's own set, a header that names the nation once, the
// demolition count (not the hand grenades) and, beside each weapon, a short name that agrees with
// the weapon's name on the sheet.
TEST_F(DataSheetTest, EveryInfantryTypeOfTheThreeNationsReadsRight)
{
    struct Nation {
        int32_t force, firstRow, lastRow;
        const char* header;
        std::vector<std::string> ranks;
    };
    const Nation nations[] = {
        {0, 1, 34, "American Army ", {"Pfc", "Sgt", "Lt", "Capt", "Maj", "Col"}},
        {3, 35, 132, "British Army ", {"Cpl", "Sgt", "Lt", "Capt", "Maj", "Lt-Col"}},
        {29, 247, 378, "German Army ", {"Gefr", "Uffz", "Lt", "Hptm", "Maj", "Obst"}},
    };
    // The short name on the panel's weapon picture, by the weapon's name on the sheet.
    const std::vector<std::pair<std::string, std::string>> shortNames = {
        {"Kar 98k", "RIFLE"},
        {"Gewehr 43", "SLR"},
        {"Gewehr 41", "SLR"},
        {"Kar 98k scoped", "SNIPER"},
        {"MP 40", "SMG"},
        {"MP 38", "SMG"},
        {"StG 44", "ASLT"},
        {"MG 42", "LMG"},
        {"MG 34", "LMG"},
        {"MG 42 (tripod)", "HMG"},
        {"MG 34 (tripod)", "HMG"},
        {"Flammenwerfer 41", "FLAME"},
        {"M1 Garand", "M1"},
        {"M1 rifle", "M1"},
        {"M1903 rifle", "RIFLE"},
        {"M1903 Springfield", "RIFLE"},
        {"M1 carbine", "CARB"},
        {"Thompson SMG", "SMG"},
        {"M3 SMG", "SMG"},
        {"BAR", "BAR"},
        {"M1919A4 .30 MG", "MMG"},
        {"M2HB .50 MG", "HMG"},
        {"M2-2 flamethrower", "FLAME"},
        {"Lee-Enfield No. 4 Mk I", "RIFLE"},
        {"Sten Mk II SMG", "SMG"},
        {"Bren Mk II", "BREN"},
        {"Vickers Mk I .303 MG", "MMG"},
    };
    const auto pictureLabel = [](int32_t picture) {
        std::ifstream in(std::string(KESTRIN_CONTENT_ROOT) + "/pictures/" + std::to_string(25000 + picture) +
                         ".txt");
        std::string line, label;
        while (std::getline(in, line))
            if (line.rfind("text ", 0) == 0) {
                const size_t open = line.find('"'), close = line.rfind('"');
                if (open != std::string::npos && close > open)
                    label = line.substr(open + 1, close - open - 1);
            }
        return label;
    };
    int checked = 0;
    for (const Nation& nation : nations) {
        for (int32_t type = nation.firstRow; type <= nation.lastRow; ++type) {
            const InfantryTypeRecord* record = gInfantryTypeTable.Find(type);
            // Generic types (what an unidentified unit is taken for) and crews field no leader of
            // their own.
            if (!record || (record->flags & 32) || record->speedClass < 2 || record->men < 1)
                continue;
            auto* unit = new InfantryUnit();
            unit->InitialiseFromType(type, nation.force, 3, 200.0f, 200.0f, 0.0f);
            unit->side = SideByte(kOwn);
            unit->active = 1;
            unit->spottedLevel = 5;
            battle().AddUnit(unit);
            const std::string name = std::to_string(type) + " " +
                                     std::string(record->name, strnlen(record->name, sizeof record->name));

            PString63 leader;
            unit->AppendLeaderName(leader, true);
            const std::string rank =
                std::string(leader.CString()).substr(0, std::string(leader.CString()).find(' '));
            EXPECT_NE(std::find(nation.ranks.begin(), nation.ranks.end(), rank), nation.ranks.end())
                << name << ": \"" << leader.CString() << "\"";

            const std::vector<std::string> lines = SheetLines(Show(unit));
            ASSERT_FALSE(lines.empty()) << name;
            EXPECT_EQ(lines[0].rfind(nation.header, 0), 0u) << name << ": \"" << lines[0] << "\"";
            for (const char* twice : {"US ", "Heer", "American American", "German German"})
                EXPECT_EQ(lines[0].find(twice), std::string::npos) << name << ": \"" << lines[0] << "\"";
            for (const std::string& line : lines) {
                for (const char* item : {" Grenade Bundle", " Demo Charge"}) {
                    const size_t at = line.find(item);
                    if (at == std::string::npos)
                        continue;
                    const size_t start = line.rfind(' ', at - 1);
                    const int count = std::stoi(line.substr(start == std::string::npos ? 0 : start + 1));
                    EXPECT_EQ(count, unit->assaultLevel) << name << ": \"" << line << "\"";
                }
            }
            for (int slot = 0; slot < InfantryUnit::kMemberSlots; ++slot) {
                const uint32_t arm = unit->memberSmallArms[slot];
                const SmallArmRecord* small = gSmallArmTable.Find(static_cast<int32_t>(arm));
                if (!small || unit->memberCounts[slot] == 0 || small->picture < 0)
                    continue;
                const std::string armName(small->name, strnlen(small->name, sizeof small->name));
                const auto it = std::find_if(shortNames.begin(), shortNames.end(),
                                             [&](const auto& row) { return row.first == armName; });
                ASSERT_NE(it, shortNames.end())
                    << name << ": no short name expected for \"" << armName << "\"";
                EXPECT_EQ(pictureLabel(small->picture), it->second) << name << ": " << armName;
            }
            map().CloseUnitInfoWindow();
            ++checked;
        }
    }
    EXPECT_GE(checked, 30);
}

TEST_F(DataSheetTest, TheRealRecordOnceTheBattleIsOver)
{
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    a->killTally.small[0] = 1;
    a->hitTally.small[0] = 2;
    a->hitTally.small[1] = 1;
    UnitDataSheet& sheet = Show(a);
    sheet.showKills = 1;
    std::vector<std::string> lines = SheetLines(sheet);
    EXPECT_TRUE(HasLine(lines, "1 gun destroyed"));
    battle().sideState[kAlliedSide] = 2;
    lines = SheetLines(sheet);
    battle().sideState[kAlliedSide] = 0;
    EXPECT_TRUE(HasLine(lines, "2 guns destroyed"));
    EXPECT_TRUE(HasLine(lines, "1 mortar destroyed"));
}

TEST_F(DataSheetTest, TheLeaderLineOfAHeadquartersVehicle)
{
    VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
    tank->commandVehicle = 1;
    tank->leadership = 0x01 | 0x20 | 0x0C; // command 1, morale 2, combat 3
    const std::vector<std::string> lines = SheetLines(Show(tank));
    EXPECT_TRUE(HasLine(lines, "Command +1  Morale +2  Combat +3"));
}

} // namespace

TEST_F(BattleMenusTest, TheFloorQuestionOpensTheTwoChoiceMenuAndItsAnswerEndsIt)
{
    MenuUnit* unit = Add(Unit::kInfantry, 200.0f, 200.0f);
    BattleScreen::OpenTwoChoiceMenu(unit);
    auto* menu = dynamic_cast<TwoChoiceMenu*>(map().OpenMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->subject, unit);
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_EQ(Codes(*menu), (std::vector<int32_t>{54, 53}));
    EXPECT_EQ(BattleScreen::FloorChoiceUnit(), unit);
    menu->ItemChosen(53);
    EXPECT_EQ(map().OpenMenu(), nullptr);
    EXPECT_EQ(BattleScreen::FloorChoiceUnit(), nullptr);

    // A unit that goes while it is asked leaves the menu without a subject.
    MenuUnit* gone = Add(Unit::kInfantry, 220.0f, 200.0f);
    BattleScreen::OpenTwoChoiceMenu(gone);
    battle().UnitList().Remove(gone, true);
    menu = dynamic_cast<TwoChoiceMenu*>(map().OpenMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->subject, nullptr);
    EXPECT_EQ(BattleScreen::FloorChoiceUnit(), nullptr);
    menu->ItemChosen(54);
    EXPECT_EQ(map().OpenMenu(), nullptr);
}

TEST_F(BattleMenusTest, AVehiclePlacedInTheSetUpLosesItsPlacedByDragMark)
{
    auto* tank = new VehicleUnit();
    tank->InitialiseFromType(1, 0, 3, 200.0f, 200.0f, 0.0f);
    tank->active = 1;
    battle().AddUnit(tank);
    tank->placedByDrag = 1;
    // Turning it where it stands is no placement.
    EXPECT_EQ(tank->RepositionTo(260.0f, 200.0f, false, nullptr, true), 1);
    EXPECT_EQ(tank->placedByDrag, 1);
    EXPECT_EQ(tank->RepositionTo(210.0f, 200.0f, true, nullptr, true), 1);
    EXPECT_EQ(tank->placedByDrag, 0);
    EXPECT_FLOAT_EQ(tank->x, 210.0f);
}

// Aimed at a vehicle knocked out with its crew still inside, the targeting line names it
// "Abandoned", the word the unit panel's status picture shows; once its crew is out it is
// "Knocked out".
TEST_F(BattleMenusTest, AKnockedOutVehicleWithItsCrewInsideIsAbandonedOnTheTargetingLine)
{
    Look(200.0f, 200.0f, 90.0f, 6);
    MenuUnit* shooter = Add(Unit::kInfantry, 100.0f, 100.0f);
    VehicleUnit* tank = NewVehicle(battle(), kLongSeventyFiveTank);
    tank->side = kAlliedByte;
    tank->active = 0;
    tank->bailedOut = 0;
    ASSERT_TRUE(tank->IsWaitingOffMap());
    battle().SelectUnit(shooter);
    map().noteFeedback = 1;
    auto nameLine = [&] {
        map().cursorUnit = tank;
        map().cursorPoint[0] = tank->x;
        map().cursorPoint[1] = tank->y;
        map().cursorPoint[2] = 0.0f;
        map().notedFeedback.clear();
        game().SetScreenMode(1);
        EXPECT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
        return map().notedFeedback.size() >= 2 ? map().notedFeedback[1].text : std::string("<none>");
    };
    EXPECT_EQ(nameLine().rfind("Abandoned ", 0), 0u);
    tank->bailedOut = 1;
    EXPECT_EQ(nameLine().rfind("Knocked out ", 0), 0u);
}
