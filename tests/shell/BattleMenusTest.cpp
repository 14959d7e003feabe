// The battle screen's pop-up menus, the orders they apply, the feedback while an order is plotted
// and the unit data sheet, over a small battle of stand-in units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/InstalledShell.h"
#include "framework/Folders.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "map/SceneFixture.h"
#include "shell/BattlePopupMenu.h"
#include "shell/BattleViewPane.h"
#include "shell/UnitDataSheet.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"

namespace {

constexpr uint8_t kOwn = 1;

// A stand-in unit whose speed class and movement a test sets.
class MenuUnit : public TestUnit {
  public:
    explicit MenuUnit(int32_t kind) : TestUnit(kind) {}
    int32_t GetSpeedClass() override { return speedClass; }
    void AppendDisplayName(PString& text, bool) override { text.AppendCString(label.c_str()); }
    int32_t speedClass = 2;
    std::string label = "Unit";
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
        unit->side = kOwn;
        unit->x = x;
        unit->y = y;
        unit->present = 1;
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
    };
    for (const Case& c : cases) {
        std::vector<int32_t> chosen;
        auto* menu = new CountedMenu(&map(), c.rows, &chosen);
        menu->Open(nullptr, c.x, c.y, view_);
        EXPECT_EQ(menu->GetBounds().left, c.left) << c.x;
        EXPECT_EQ(menu->GetBounds().top, c.top) << c.y;
        EXPECT_EQ(menu->Height(), c.height);
        EXPECT_EQ(menu->ChildCount(), c.rows);
        delete menu;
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
    map().cursorScreen[0] = 300;
    map().cursorScreen[1] = 150;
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

TEST_F(BattleMenusTest, AMenuWithoutRowsGoesAtOnce)
{
    MenuUnit* a = Add(Unit::kInfantry, 200.0f, 200.0f);
    a->present = 0;
    a->side = 0; // the player does not command it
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
    a->side = 0;
    shell_.SetBattleOption(2);
    sheet->Draw();
    EXPECT_STREQ(sheet->drawnLines[1].text, "Kill information unavailable...");
}

// The first vehicle type whose main weapon is a gun that fires at armour.
int32_t FirstGunVehicleType()
{
    for (int32_t i = 0; i < 400; ++i) {
        const VehicleTypeRecord* type = gVehicleTypeTable.Find(i);
        if (!type || type->vehicleClass == 6 || type->weight <= 0)
            continue;
        const WeaponRecord* weapon = gWeaponTable.Find(type->mainWeapon);
        if (weapon && weapon->kind == 2)
            return i;
    }
    return -1;
}

TEST_F(BattleMenusTest, AVehiclesDataSheetWithItsPenetrationTable)
{
    const int32_t type = FirstGunVehicleType();
    ASSERT_GE(type, 0);
    auto* vehicle = new VehicleUnit();
    vehicle->InitialiseFromType(type, 0, 3, 200.0f, 200.0f, 0.0f);
    vehicle->side = kOwn;
    vehicle->present = 1;
    vehicle->spottedLevel = 5;
    battle().AddUnit(vehicle);
    battle().SelectUnit(vehicle);
    map().ToggleUnitInfoWindow();
    UnitDataSheet* sheet = map().DataSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->noteLines = 1;
    SaveFrame("unit-data-sheet-vehicle.png");
    // The penetration numbers stand right-aligned at the four columns in the fixed face.
    int numbers = 0;
    for (int i = 0; i < sheet->drawnCount; ++i) {
        const UnitDataSheet::DrawnLine& line = sheet->drawnLines[i];
        const int32_t end = line.x + 7 * static_cast<int32_t>(std::strlen(line.text));
        if (line.font == 2 && line.x > 3 && line.x < 240 && line.text[0] >= '0' && line.text[0] <= '9') {
            EXPECT_TRUE(end == 87 || end == 136 || end == 185 || end == 234) << line.text << " at " << line.x;
            ++numbers;
        }
    }
    EXPECT_GE(numbers, 12);
}

TEST_F(BattleMenusTest, OutOfTableRecordValuesShowNothing)
{
    const int32_t type = FirstGunVehicleType();
    ASSERT_GE(type, 0);
    VehicleTypeRecord& record = *gVehicleTypeTable.FindMutable(type);
    const VehicleTypeRecord kept = record;
    record.weight = 0;
    record.traverseClass = 7;
    record.classNameIndex = 40;
    auto* vehicle = new VehicleUnit();
    vehicle->InitialiseFromType(type, 0, 3, 200.0f, 200.0f, 0.0f);
    vehicle->side = kOwn;
    vehicle->present = 1;
    vehicle->spottedLevel = 5;
    battle().AddUnit(vehicle);
    battle().SelectUnit(vehicle);
    map().ToggleUnitInfoWindow();
    UnitDataSheet* sheet = map().DataSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->noteLines = 1;
    sheet->Draw();
    record = kept;
    bool sawEngine = false;
    for (int i = 0; i < sheet->drawnCount; ++i) {
        const std::string text = sheet->drawnLines[i].text;
        EXPECT_EQ(text.find("hp/ton"), std::string::npos) << text;
        EXPECT_EQ(text.find("turret"), std::string::npos) << text;
        if (text.find("horsepower") != std::string::npos)
            sawEngine = true;
    }
    EXPECT_TRUE(sawEngine);
}

} // namespace
