// The unit information panel: its buttons and their states, the battle summary and the unit face
// as the viewing player may see it, with hostile field values that must draw nothing.
#include "shell/UnitInfoPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/ControlPanelLayout.h"
#include "battle/EndReportPane.h"
#include "battle/Operation.h"
#include "framework/Folders.h"
#include "framework/PString.h"
#include "framework/PicturePane.h"
#include "framework/PictureResource.h"
#include "framework/TextureCache.h"
#include "map/MapFixture.h"
#include "shell/Game.h"
#include "shell/UnitDataSheet.h"
#include "shell/UnitInfoPanes.h"
#include "support/AppFixture.h"
#include "support/PngWriter.h"
#include "tests/support/TestRow.h"
#include "tests/unitkinds/UnregisterUnitKinds.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/LeaderNames.h"
#include "unitkinds/UnitKinds.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/StreamFormat.h"
#include "units/UnitFactory.h"

namespace {

// The weapon counts stand right-aligned at 535, or left of the camera plate where a narrow screen
// moves it over the weapon pictures.
int32_t CountRight()
{
    return std::min(535, CameraPlateX(gApplication ? gApplication->ScreenWidth() : 0) - 2);
}

struct PictureCall {
    int32_t number;
    int32_t x, y;
    bool centreX, centreY;
    // The picture was there to draw.
    bool present;
};
struct TextCall {
    std::string text;
    int32_t x, y, align, font;
    uint8_t r, g, b;
    int32_t shadow;
};

// The panel with every picture and text it draws written down (and drawn as well).
class RecordingPanel : public UnitInfoPanel {
  public:
    std::vector<PictureCall> pictures;
    std::vector<TextCall> texts;
    void Clear()
    {
        pictures.clear();
        texts.clear();
    }
    bool Drew(int32_t number) const
    {
        for (const PictureCall& c : pictures)
            if (c.number == number)
                return true;
        return false;
    }
    int Count(int32_t number) const
    {
        int n = 0;
        for (const PictureCall& c : pictures)
            n += c.number == number ? 1 : 0;
        return n;
    }
    const PictureCall* Picture(int32_t number) const
    {
        for (const PictureCall& c : pictures)
            if (c.number == number)
                return &c;
        return nullptr;
    }
    bool DrewInRange(int32_t first, int32_t last) const
    {
        for (const PictureCall& c : pictures)
            if (c.number >= first && c.number <= last)
                return true;
        return false;
    }
    const TextCall* TextAt(int32_t x, int32_t y) const
    {
        for (const TextCall& t : texts)
            if (t.x == x && t.y == y)
                return &t;
        return nullptr;
    }
    std::string TextOf(int32_t x, int32_t y) const
    {
        const TextCall* t = TextAt(x, y);
        return t ? t->text : std::string("<none>");
    }

  protected:
    void PanelPicture(int32_t number, const PictureResource* picture, int32_t x, int32_t y, bool centreX,
                      bool centreY) override
    {
        pictures.push_back({number, x, y, centreX, centreY, picture != nullptr});
        UnitInfoPanel::PanelPicture(number, picture, x, y, centreX, centreY);
    }
    void PanelText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                   uint8_t g, uint8_t b, int32_t shadow) override
    {
        texts.push_back({text.CString(), x, y, align, font, r, g, b, shadow});
        UnitInfoPanel::PanelText(text, x, y, align, font, r, g, b, shadow);
    }
};

class UnitInfoPanelTest : public AppFixture {
  protected:
    static constexpr int kAxisForce = 29;
    static constexpr int kUsForce = 0;
    static constexpr int kRifleSquad = 20;
    static constexpr int kAntitankGun = 25;
    static constexpr int kPanzer = 1;
    static constexpr int kSherman = 20;

    void SetUp() override
    {
        AppFixture::SetUp();
        StartWith(new RecordingClient);
        saved_ = ProgramFolder();
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        ASSERT_TRUE(LoadGameDataTables());
        RegisterUnitKinds();
        battle_ = std::make_unique<Battle>();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
        battle_->inSetup = 0;
        battle_->date = 4306;
        gBattle = battle_.get();
        game_ = std::make_unique<Game>();
        game_->SetLocalSide(0);
        game_->SetHumanPlayers(1);
        game_->SetFogOfWar(2);
        gGame = game_.get();
        gGameContext = game_.get();
        control_ = MakePane(nullptr, 0, 510, 800, 90);
        panel_ = new RecordingPanel;
        battle_->statusPanel = panel_;
        panel_->Init(control_);
    }
    void TearDown() override
    {
        battle_->ReleaseGraphics(true);
        delete control_;
        gBattle = nullptr;
        battle_.reset();
        gGame = nullptr;
        gGameContext = nullptr;
        game_.reset();
        UnregisterUnitKinds();
        FreeGameDataTables();
        AppFixture::TearDown();
        DeleteTextureCache();
        SetProgramFolder(saved_);
    }

    InfantryUnit* Infantry(int type, int force, float x = 100.0f)
    {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(type, force, 3, x, 100.0f, 0.0f);
        unit->active = 1;
        battle_->AddUnit(unit);
        return unit;
    }
    VehicleUnit* Vehicle(int type, int force, float x = 150.0f)
    {
        auto* unit = new VehicleUnit();
        unit->InitialiseFromType(type, force, 3, x, 150.0f, 0.0f);
        unit->active = 1;
        battle_->AddUnit(unit);
        return unit;
    }
    // An enemy as the local side has made it out.
    static void SeenAt(Unit& unit, int32_t level)
    {
        unit.spottedLevel = level;
        unit.contactLost = 0;
        unit.refound = 0;
    }
    void Select(Unit* unit)
    {
        battle_->SelectUnit(unit);
        panel_->Clear();
        panel_->Draw();
    }
    void SaveFrame(const char* name)
    {
        app().RootPane()->Invalidate();
        app().DrawFrame();
        const platform::Surface565& f = app().Frame();
        // The control panel's strip alone: the panel lies at its left.
        EXPECT_TRUE(WritePng565(name, f.Row(510), f.width, 90, f.pitch));
    }

    std::unique_ptr<Battle> battle_;
    std::unique_ptr<Game> game_;
    Pane* control_ = nullptr;
    RecordingPanel* panel_ = nullptr;
    std::string saved_;
};

} // namespace

TEST_F(UnitInfoPanelTest, LaysOutItsButtonsAndPicturesAndHidesThemForAUnit)
{
    EXPECT_EQ(panel_->GetBounds(), (Rect{0, 516, 540, 600}));
    constexpr int32_t kCommands[5] = {94, 95, 103, 106, 90};
    constexpr int32_t kPlaces[5][2] = {{361, 0}, {361, 21}, {361, 42}, {361, 63}, {313, 64}};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(panel_->Button(i), nullptr);
        EXPECT_EQ(panel_->Button(i)->Command(), kCommands[i]);
        EXPECT_EQ(panel_->Button(i)->GetBounds().left, kPlaces[i][0]);
        EXPECT_EQ(panel_->Button(i)->GetBounds().top, 516 + kPlaces[i][1]);
    }
    EXPECT_EQ(panel_->Button(5), nullptr);
    EXPECT_EQ(panel_->Button(6), nullptr);
    for (int i = 0; i < UnitInfoPanel::kPicturePanes; ++i)
        ASSERT_NE(panel_->PictureSlot(i), nullptr);
    EXPECT_EQ(panel_->HoverPane()->GetBounds(), (Rect{135, 516, 223, 577}));

    Unit* squad = Infantry(kRifleSquad, kAxisForce);
    battle_->SelectUnit(squad);
    EXPECT_FALSE(panel_->ShowsBattleSummary());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(panel_->Button(i)->IsVisible());
    for (int i = 0; i < UnitInfoPanel::kPicturePanes; ++i)
        EXPECT_FALSE(panel_->PictureSlot(i)->IsVisible());
    for (int i = 0; i < UnitInfoPanel::kConditionPanes; ++i)
        EXPECT_FALSE(panel_->ConditionPane(i)->IsVisible());
    battle_->SelectUnit(nullptr);
    EXPECT_TRUE(panel_->ShowsBattleSummary());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(panel_->Button(i)->IsVisible());
    for (int i = 0; i < UnitInfoPanel::kConditionPanes; ++i)
        EXPECT_TRUE(panel_->ConditionPane(i)->IsVisible());

    // Out of play: a unit that can still move shows its face, one that cannot the summary.
    squad->active = 0;
    battle_->SelectUnit(squad);
    EXPECT_EQ(panel_->ShowsBattleSummary(), !squad->IsMobile());
    VehicleUnit* wreck = Vehicle(kPanzer, kAxisForce);
    wreck->active = 0;
    wreck->immobilised = 1;
    battle_->SelectUnit(wreck);
    EXPECT_EQ(panel_->ShowsBattleSummary(), !wreck->IsMobile());
}

// A side may always give up, but it may offer a cease-fire only while it still has ammunition to
// fight on with: a side with no unit left has none.
TEST_F(UnitInfoPanelTest, TheSurrenderAndCeaseFireButtonsAskOnlyWhileOrdersAreGiven)
{
    struct Case {
        const char* name;
        int32_t command;
        bool ordersUp, over;
        int32_t playKind, networkState;
        bool armed, asks;
    };
    const Case cases[] = {
        {"surrender in the orders phase", 103, true, false, 0, 0, true, true},
        {"cease-fire in the orders phase", 106, true, false, 0, 0, true, true},
        {"no orders panel", 103, false, false, 0, 0, true, false},
        {"the battle is over", 106, true, true, 0, 0, true, false},
        {"over the network, giving orders", 103, true, false, 2, 6, true, true},
        {"over the network, watching the replay", 106, true, false, 2, 12, true, true},
        {"over the network, waiting for the peer", 103, true, false, 2, 7, true, false},
        {"surrender with no unit left", 103, true, false, 0, 0, false, true},
        {"cease-fire with no unit left", 106, true, false, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player's side (the Axis) with a fresh rifle squad, or with nothing at all.
        Unit* squad = c.armed ? Infantry(kRifleSquad, kAxisForce) : nullptr;
        Pane* orders = MakePane(control_, 540, 0, 260, 90);
        orders->SetVisible(c.ordersUp);
        battle_->ordersPane = orders;
        battle_->currentTurn = c.over ? battle_->lastTurn + 1 : 1;
        game_->SetPlayKind(c.playKind);
        game_->SetNetworkState(c.networkState);
        game_->SetScreenMode(kScreenModeNone);
        game_->HandleCommand(c.command);
        EXPECT_EQ(game_->OpenAlert() != nullptr, c.asks);
        EXPECT_EQ(game_->ScreenMode(), c.asks ? kScreenModeAlert : kScreenModeNone);
        EXPECT_EQ(battle_->sideState[kAxisSide], 0) << "asking changes nothing";
        game_->SetScreenMode(kScreenModeNone);
        battle_->ordersPane = nullptr;
        delete orders;
        if (squad) {
            battle_->UnitList().Remove(squad, false);
            delete squad;
        }
    }
}

TEST_F(UnitInfoPanelTest, ASurrenderConfirmedEndsTheBattleAndTheReportsButtonShowsTheField)
{
    game_->SetPlayKind(0);
    game_->HandleCommand(104);
    EXPECT_EQ(battle_->sideState[kAxisSide], 2);
    EXPECT_TRUE(battle_->IsOver());
    ASSERT_NE(battle_->endReport, nullptr);
    battle_->endReport->SetVisible(true);
    game_->HandleCommand(119);
    EXPECT_FALSE(battle_->endReport->IsVisible()) << "the report makes way for the battlefield";
}

TEST_F(UnitInfoPanelTest, ButtonStatesFollowTheScreenAndTheSideStates)
{
    game_->SetScreenMode(kScreenModeBattle);
    panel_->UpdateButtonVisibility();
    EXPECT_TRUE(panel_->Button(0)->IsEnabled());
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(panel_->Button(i)->IsEnabled()) << i;
    EXPECT_TRUE(panel_->PictureSlot(2)->IsVisible());
    EXPECT_TRUE(panel_->PictureSlot(5)->IsVisible());
    EXPECT_TRUE(panel_->PictureSlot(3)->IsVisible());
    EXPECT_TRUE(panel_->PictureSlot(6)->IsVisible());

    game_->SetScreenMode(kScreenModeNone);
    battle_->sideState[kAxisSide] = 2;
    panel_->UpdateButtonVisibility();
    EXPECT_FALSE(panel_->PictureSlot(2)->IsVisible());
    EXPECT_TRUE(panel_->PictureSlot(5)->IsVisible());
    EXPECT_EQ(panel_->PictureSlot(5)->Picture()->Number(), 2420u);
    // Withdrawing the surrender shows the first picture again.
    battle_->sideStrength[kAxisSide] = 0.9f;
    game_->HandleCommand(105);
    EXPECT_EQ(battle_->sideState[kAxisSide], 0);
    EXPECT_TRUE(panel_->PictureSlot(2)->IsVisible());
    EXPECT_FALSE(panel_->PictureSlot(5)->IsVisible());
    EXPECT_EQ(panel_->PictureSlot(2)->Picture()->Number(), 2419u);

    // A cease-fire asked for shows its second picture until it is withdrawn.
    game_->HandleCommand(107);
    EXPECT_EQ(battle_->sideState[kAxisSide], 1);
    EXPECT_FALSE(panel_->PictureSlot(3)->IsVisible());
    EXPECT_TRUE(panel_->PictureSlot(6)->IsVisible());
    battle_->sideStrength[kAxisSide] = 0.2f;
    game_->HandleCommand(108);
    EXPECT_EQ(battle_->sideState[kAxisSide], 1);
    battle_->sideStrength[kAxisSide] = 0.5f;
    game_->HandleCommand(108);
    EXPECT_EQ(battle_->sideState[kAxisSide], 0);
    EXPECT_TRUE(panel_->PictureSlot(3)->IsVisible());
    EXPECT_FALSE(panel_->PictureSlot(6)->IsVisible());
}

TEST_F(UnitInfoPanelTest, TheSummaryShowsThePlanningSideWhileTheComputerThinksAndNothingAnswersInTheEditor)
{
    // One human player: while the computer opponent plans its turn, the surrender and cease-fire
    // places show the state of the side it plans for.
    game_->SetScreenMode(kScreenModeNone);
    battle_->sideState[kAxisSide] = 0;
    battle_->sideState[kAlliedSide] = 2;
    battle_->busy = 1;
    panel_->UpdateButtonVisibility();
    EXPECT_FALSE(panel_->PictureSlot(2)->IsVisible());
    EXPECT_TRUE(panel_->PictureSlot(5)->IsVisible());
    battle_->busy = 0;
    panel_->UpdateButtonVisibility();
    EXPECT_TRUE(panel_->PictureSlot(2)->IsVisible());
    EXPECT_FALSE(panel_->PictureSlot(5)->IsVisible());

    // While the editor runs every button but the key help is disabled and both pictures of each
    // place stay.
    battle_->sideState[kAxisSide] = 2;
    gScenarioEditorActive = true;
    panel_->UpdateButtonVisibility();
    gScenarioEditorActive = false;
    EXPECT_TRUE(panel_->Button(0)->IsEnabled());
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(panel_->Button(i)->IsEnabled()) << i;
    for (int i : {2, 5, 3, 6})
        EXPECT_TRUE(panel_->PictureSlot(i)->IsVisible()) << i;
    panel_->UpdateButtonVisibility();
    EXPECT_TRUE(panel_->Button(2)->IsEnabled());
    EXPECT_FALSE(panel_->PictureSlot(2)->IsVisible());
}

TEST_F(UnitInfoPanelTest, ConditionPicturesAndTheHoverLines)
{
    struct Case {
        int32_t weather;
        int32_t picture;
    };
    for (const Case& c : {Case{0, 2440}, Case{2, 2442}, Case{3, 2442}, Case{4, 2443}, Case{7, 2446}}) {
        battle_->weatherCode = c.weather;
        auto* other = new RecordingPanel;
        other->Init(control_);
        EXPECT_EQ(other->ConditionPane(1)->Picture()->Number(), static_cast<uint32_t>(c.picture))
            << c.weather;
        delete other;
    }
    battle_->statusPanel = panel_;

    struct Wind {
        int32_t strength;
        float direction;
        const char* line;
    };
    for (const Wind& w : {Wind{1, 90.0f, "Breeze N"}, Wind{1, 180.0f, "Breeze W"}, Wind{0, 90.0f, "Still"},
                          Wind{3, -22.5f, "Strong Wind ESE"}, Wind{2, 359.9f, "Windy E"}}) {
        battle_->conditionL = w.strength;
        battle_->direction = w.direction;
        PString63 lines[4];
        UnitInfoPanel::ConditionLines(lines);
        EXPECT_STREQ(lines[3].CString(), w.line);
    }
    EXPECT_EQ(UnitInfoPanel::CompassPoint(359.775f), 0);
    EXPECT_EQ(UnitInfoPanel::CompassPoint(-22.5f), 15);
    EXPECT_EQ(UnitInfoPanel::CompassPoint(720.0f + 45.0f), 2);
    battle_->weatherCode = 3;
    battle_->SetGroundCondition(4);
    battle_->settingB = 5;
    PString63 lines[4];
    UnitInfoPanel::ConditionLines(lines);
    EXPECT_STREQ(lines[0].CString(), "Fog and Rain");
    EXPECT_STREQ(lines[1].CString(), "Mud");
    EXPECT_STREQ(lines[2].CString(), "Extreme Cold");
    // Values past the tables name nothing.
    battle_->weatherCode = 8;
    battle_->SetGroundCondition(9);
    battle_->settingB = 6;
    battle_->conditionL = 4;
    UnitInfoPanel::ConditionLines(lines);
    for (const PString63& l : lines)
        EXPECT_EQ(l.Length(), 0);
}

TEST_F(UnitInfoPanelTest, SummaryShowsSidesTurnDateAndShares)
{
    Infantry(kRifleSquad, kAxisForce);
    Infantry(kRifleSquad, kUsForce, 300.0f);
    PString31 name;
    name.AssignCString("A very long game name that is cut");
    game_->SetGameName(name);
    battle_->sideStrength[kAxisSide] = 0.874f;
    battle_->sideStrength[kAlliedSide] = 0.5f;
    panel_->SetSideShares(0.256f, 0.744f);
    EXPECT_FLOAT_EQ(panel_->StoredShare(kAxisSide), 26.1f);
    battle_->currentTurn = 4;
    battle_->lastTurn = 30;
    battle_->variableLength = 1;
    battle_->lightCondition = 2;
    panel_->Clear();
    panel_->Draw();
    EXPECT_TRUE(panel_->Drew(1001));
    EXPECT_EQ(panel_->TextOf(45, 51), "87%");
    EXPECT_EQ(panel_->TextOf(45, 77), "26%");
    // The enemy's strength is hidden under full fog of war; its share is not.
    EXPECT_EQ(panel_->TextOf(106, 51), "-");
    EXPECT_EQ(panel_->TextOf(106, 77), "74%");
    EXPECT_EQ(panel_->TextOf(224, 78), "A very long game name");
    EXPECT_EQ(panel_->TextOf(307, 16), "4");
    EXPECT_EQ(panel_->TextOf(350, 16), "30+");
    EXPECT_EQ(panel_->TextOf(299, 40), "June 1943");
    EXPECT_EQ(panel_->TextOf(299, 55), "Dusk");
    ASSERT_NE(panel_->Picture(420), nullptr);
    EXPECT_EQ(panel_->Picture(420)->x, 3);
    ASSERT_NE(panel_->Picture(425), nullptr);
    EXPECT_EQ(panel_->Picture(425)->x, 88);
    // Side 0 (the local side) takes the first place; neither side attacks: by the phase code.
    battle_->sideCode = 2;
    battle_->setupCode = 2;
    panel_->Clear();
    panel_->Draw();
    EXPECT_TRUE(panel_->Drew(2392 + 8));
    EXPECT_TRUE(panel_->Drew(2392 + 8 + 2 + 1));
    battle_->sideCode = 1;
    panel_->Clear();
    panel_->Draw();
    EXPECT_TRUE(panel_->Drew(2392 + 12));
    EXPECT_TRUE(panel_->Drew(2392 + 8 + 3));
    SaveFrame("unit-panel-summary.png");

    // During the set-up no turn is shown; once over the turn reads "--" and the strength shows.
    battle_->inSetup = 1;
    battle_->variableLength = 0;
    panel_->Clear();
    panel_->Draw();
    EXPECT_EQ(panel_->TextAt(307, 16), nullptr);
    EXPECT_EQ(panel_->TextOf(350, 16), "30");
    battle_->inSetup = 0;
    battle_->currentTurn = 31;
    panel_->Clear();
    panel_->Draw();
    EXPECT_EQ(panel_->TextOf(307, 16), "--");
    EXPECT_EQ(panel_->TextOf(106, 51), "50%");
    // Partial fog shows the enemy's strength too.
    battle_->currentTurn = 3;
    game_->SetFogOfWar(1);
    panel_->Clear();
    panel_->Draw();
    EXPECT_EQ(panel_->TextOf(106, 51), "50%");
}

TEST_F(UnitInfoPanelTest, InAnOperationTheSharesReadADash)
{
    Operation operation;
    gOperation = &operation;
    panel_->SetSideShares(0.5f, 0.5f);
    panel_->Clear();
    panel_->Draw();
    EXPECT_EQ(panel_->TextOf(45, 77), "-");
    EXPECT_EQ(panel_->TextOf(106, 77), "-");
    gOperation = nullptr;
}

TEST_F(UnitInfoPanelTest, UnitFaceShowsWhatTheViewerMayKnow)
{
    struct Case {
        const char* name;
        bool vehicle;
        bool enemy;
        int32_t seen;
        int32_t fog;
        bool inPlay;
        // What must be drawn and what must not.
        bool men;
        bool ammunition;
        bool morale;
        bool headquarters;
        bool soundContact;
        bool weaponCounts;
    };
    const Case cases[] = {
        {"own squad", false, false, 5, 2, true, true, true, true, true, false, true},
        {"enemy sound contact", false, true, 1, 2, true, false, false, false, false, true, false},
        {"enemy squad seen at 4, full fog", false, true, 4, 2, true, false, false, false, false, false,
         false},
        {"enemy squad seen at 5, full fog", false, true, 5, 2, true, true, false, false, false, false, true},
        {"enemy squad seen at 3, fog off", false, true, 3, 0, true, false, true, true, true, false, false},
        {"enemy out of play at 1", false, true, 1, 2, false, false, false, false, false, false, false},
        {"enemy tank seen at 3, full fog", true, true, 3, 2, true, false, false, false, false, false, false},
        {"own tank", true, false, 5, 2, true, true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game_->SetFogOfWar(c.fog);
        Unit* unit =
            c.vehicle
                ? static_cast<Unit*>(Vehicle(c.enemy ? kSherman : kPanzer, c.enemy ? kUsForce : kAxisForce))
                : static_cast<Unit*>(Infantry(kRifleSquad, c.enemy ? kUsForce : kAxisForce));
        if (c.enemy)
            SeenAt(*unit, c.seen);
        unit->active = c.inPlay ? 1 : 0;
        unit->ammunition[0] = 20;
        Select(unit);
        ASSERT_FALSE(panel_->ShowsBattleSummary());
        EXPECT_TRUE(panel_->Drew(1000));
        EXPECT_NE(panel_->TextAt(445, 14), nullptr);
        EXPECT_EQ(panel_->TextAt(94, 35) != nullptr, c.men);
        EXPECT_EQ(panel_->Drew(1019), c.ammunition);
        EXPECT_EQ(panel_->DrewInRange(1070, 1077), c.morale);
        EXPECT_EQ(panel_->Drew(1004) || panel_->Drew(1005) || panel_->DrewInRange(1008, 1012),
                  c.headquarters);
        EXPECT_EQ(panel_->Drew(1087), c.soundContact);
        bool counts = false;
        for (int slot = 0; slot < 4; ++slot)
            counts = counts || panel_->TextAt(CountRight(), 21 * slot + 17) != nullptr;
        EXPECT_EQ(counts, c.weaponCounts);
        if (c.enemy && c.seen <= 1 && !c.inPlay) {
            // It stops after the name line.
            EXPECT_EQ(panel_->pictures.size(), 1u);
        }
        if (c.vehicle && c.enemy && c.seen >= 3) {
            EXPECT_TRUE(panel_->Drew(25300));
            EXPECT_TRUE(panel_->DrewInRange(25000, 25099));
        }
        battle_->SelectUnit(nullptr);
    }
}

TEST_F(UnitInfoPanelTest, AmmunitionLinesAndTheBar)
{
    InfantryUnit* gun = Infantry(kAntitankGun, kAxisForce);
    ASSERT_TRUE(gun->HasWeapon(0));
    for (uint16_t& a : gun->ammunition)
        a = 0;
    Select(gun);
    EXPECT_EQ(panel_->TextOf(107, 77), "empty");
    EXPECT_TRUE(panel_->Drew(1082));
    EXPECT_EQ(panel_->Picture(1019)->x, 59);
    gun->ammunition[0] = 12;
    gun->ammunition[1] = 4;
    Select(gun);
    EXPECT_EQ(panel_->TextOf(107, 77), "12he 4ap ");
    gun->ammunition[5] = 3;
    gun->ammunition[3] = 2;
    gun->ammunition[2] = 1;
    Select(gun);
    EXPECT_EQ(panel_->TextOf(107, 77), "12he 4ap 2hc 1t 3s ");

    InfantryUnit* squad = Infantry(kRifleSquad, kAxisForce);
    ASSERT_FALSE(squad->HasWeapon(0));
    squad->aimTime = 99.0f;
    Select(squad);
    ASSERT_NE(panel_->TextAt(242, 77), nullptr);
    EXPECT_EQ(panel_->TextOf(242, 77), "JAM");
    EXPECT_EQ(panel_->TextAt(242, 77)->align, 0);
    EXPECT_FALSE(panel_->Drew(25090));
    EXPECT_EQ(panel_->Picture(1019)->x, 150);
    squad->aimTime = 98.0f;
    int32_t load = 0;
    squad->GetBasicLoad(&load);
    ASSERT_GT(load, 0);
    squad->ammunition[0] = static_cast<uint16_t>(load * 2);
    Select(squad);
    EXPECT_EQ(panel_->TextAt(216, 77)->align, 1);
    EXPECT_TRUE(panel_->Drew(25090));
    EXPECT_TRUE(panel_->Drew(25091));
    // More than a full load: a full bar.
    EXPECT_EQ(panel_->Count(25092) + panel_->Count(25093) + panel_->Count(25094), 34);
    EXPECT_FALSE(panel_->DrewInRange(25095, 25097));
    squad->ammunition[0] = static_cast<uint16_t>(load / 2);
    Select(squad);
    const int32_t k = static_cast<int32_t>(34.0f * (static_cast<float>(load / 2) / static_cast<float>(load)));
    EXPECT_EQ(panel_->Count(25092) + panel_->Count(25093) + panel_->Count(25094), k);
    // With the list mark clear the infantry state shows.
    EXPECT_TRUE(panel_->DrewInRange(1094, 1096));
}

TEST_F(UnitInfoPanelTest, SupportMarksKeepTheirPlaces)
{
    InfantryUnit* squad = Infantry(kRifleSquad, kAxisForce);
    squad->antitankCount = 3;
    squad->explosiveCount = 7;
    squad->assaultLevel = 2;
    struct Case {
        uint32_t code;
        int32_t picture;
    };
    for (const Case& c : {Case{101, 1067}, Case{102, 0}, Case{105, 0}, Case{198, 1069}, Case{199, 1066},
                          Case{200, 1068}, Case{201, 0}, Case{150, 1067}}) {
        squad->antitankWeapon = c.code;
        Select(squad);
        EXPECT_EQ(panel_->DrewInRange(1066, 1069), c.picture != 0) << c.code;
        if (c.picture) {
            EXPECT_EQ(panel_->Count(c.picture), 3);
        }
        // Grenades: (7 + 4) / 5 marks, the last first.
        EXPECT_EQ(panel_->Count(1098), 2);
        EXPECT_EQ(panel_->Count(1083) + panel_->Count(1092), 2);
    }
    squad->antitankWeapon = 200;
    Select(squad);
    std::vector<int32_t> xs;
    for (const PictureCall& c : panel_->pictures)
        if (c.number == 1068)
            xs.push_back(c.x);
    EXPECT_EQ(xs, (std::vector<int32_t>{406, 384, 362}));
    SaveFrame("unit-panel-infantry.png");
}

TEST_F(UnitInfoPanelTest, VehicleFaceWithSilhouetteArmourAndGun)
{
    VehicleUnit* tank = Vehicle(kPanzer, kAxisForce);
    for (uint16_t& a : tank->ammunition)
        a = 0;
    tank->ammunition[0] = 40;
    tank->ammunition[1] = 30;
    Select(tank);
    EXPECT_TRUE(panel_->Drew(25300));
    EXPECT_NE(panel_->TextAt(408, 78), nullptr);
    EXPECT_TRUE(panel_->Drew(25028));
    EXPECT_EQ(panel_->TextOf(CountRight(), 21 + 17), "70");
    SaveFrame("unit-panel-vehicle.png");

    // A main gun below 7 mm shows no gun line.
    WeaponRecord& gun = TestRow(gWeaponTable, static_cast<int32_t>(tank->Type().mainWeapon));
    const float calibre = gun.calibre;
    gun.calibre = 6.9f;
    Select(tank);
    EXPECT_EQ(panel_->TextAt(408, 78), nullptr);
    gun.calibre = calibre;
}

TEST_F(UnitInfoPanelTest, HostileFieldsDrawNothingInTheirPlaces)
{
    InfantryUnit* squad = Infantry(kRifleSquad, kAxisForce);
    squad->quality = 9;
    squad->smallField = 7;
    squad->fitness = 3;
    for (int i = 0; i < InfantryUnit::kMemberSlots; ++i) {
        squad->memberSmallArms[i] = 200;
        squad->memberCounts[i] = 5;
    }
    // Terrain type 59 has no picture of its own.
    const uint16_t cell = battle_->GetBattlefield()->FineCell(50, 50);
    battle_->GetBattlefield()->FineCell(50, 50) =
        static_cast<uint16_t>((59 << 10) | (cell & Battlefield::kHeightIndexMask));
    squad->x = 101.0f;
    squad->y = 101.0f;
    ForceRecord& force = TestRow(gForceTable, kAxisForce);
    const uint32_t nation = force.nation;
    force.nation = 11;
    Select(squad);
    EXPECT_FALSE(panel_->DrewInRange(1030, 1039));
    EXPECT_FALSE(panel_->DrewInRange(1040, 1046));
    EXPECT_FALSE(panel_->DrewInRange(1094, 1097));
    EXPECT_FALSE(panel_->DrewInRange(1020, 1029));
    EXPECT_FALSE(panel_->DrewInRange(25100, 25199));
    for (const PictureCall& c : panel_->pictures)
        EXPECT_FALSE(c.x == 455) << c.number;
    battle_->SelectUnit(nullptr);
    panel_->Clear();
    panel_->Draw();
    // Side 0's flag (nation 11) is left out; side 1 has no unit and shows nation 5's.
    EXPECT_EQ(panel_->Count(425), 1);
    for (const PictureCall& c : panel_->pictures)
        EXPECT_FALSE(c.number >= 420 && c.number < 430 && c.x == 3) << c.number;
    force.nation = nation;
}

TEST_F(UnitInfoPanelTest, TheBattlesControlPanelCarriesThePanelAndFeedsIt)
{
    delete control_;
    control_ = nullptr;
    panel_ = nullptr;
    battle_->statusPanel = nullptr;
    battle_->BuildControlPanel();
    auto* panel = dynamic_cast<UnitInfoPanel*>(battle_->statusPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Parent(), battle_->controlPanel);
    EXPECT_EQ(panel->GetBounds(), (Rect{0, 516, 540, 600}));
    Unit* squad = Infantry(kRifleSquad, kAxisForce);
    Infantry(kRifleSquad, kUsForce, 300.0f);
    battle_->ComputeSideScores(true, false, nullptr, nullptr, nullptr);
    float share0 = 0.0f, share1 = 0.0f;
    battle_->ComputeSideScores(true, false, &share0, &share1, nullptr);
    EXPECT_FLOAT_EQ(panel->StoredShare(kAxisSide), UnitInfoPanel::StoredPercent(share0));
    EXPECT_FLOAT_EQ(panel->StoredShare(kAlliedSide), UnitInfoPanel::StoredPercent(share1));
    // Selecting a unit turns the panel to the unit's face; clearing it back to the summary.
    battle_->SelectUnit(squad);
    EXPECT_FALSE(panel->Button(0)->IsVisible());
    battle_->SelectUnit(nullptr);
    EXPECT_TRUE(panel->Button(0)->IsVisible());
    // The panel goes with the control panel, and the Battle forgets it.
    battle_->ReleaseGraphics(true);
    EXPECT_EQ(battle_->statusPanel, nullptr);
    EXPECT_EQ(battle_->controlPanel, nullptr);
}

// Each nation the data uses reads right on the panel and the data sheet: its nation name, both of
// its flags on the panel, its leaders' rank titles, its squad and vehicle names, and the vehicle's
// class, gun and armour lines on the data sheet.
TEST_F(UnitInfoPanelTest, EachNationReadsRightOnThePanelAndTheDataSheet)
{
    struct Case {
        int32_t nation;
        const char* nationName;
        int32_t infantryForce, squad;
        // The panel's name line (the short name and the squad's suffix).
        const char* squadLine;
        int32_t vehicleForce, vehicle;
        const char* vehicleLine;
        // The data sheet's name of the vehicle.
        const char* vehicleName;
        const char* className;
        const char* rankTitles[6];
    };
    const Case cases[] = {
        {0,
         "German",
         kAxisForce,
         250,
         "Gren Grp Sqd",
         30,
         kPanzer,
         "PzIV H",
         "PzKpfw IV Ausf H",
         "Medium Tank",
         {"Gefr", "Uffz", "Lt", "Hptm", "Maj", "Obst"}},
        // The US rank titles are not settled here: their row checks everything else.
        {5,
         "American",
         kUsForce,
         kRifleSquad,
         "Rifle Sqd",
         1,
         kSherman,
         "M4A1",
         "M4A1 Sherman",
         "Medium Tank",
         {}},
        {6,
         "British",
         3,
         40,
         "Rifle Sqd",
         4,
         41,
         "Churchill VII",
         "Churchill Mk VII",
         "Infantry Tank",
         {"Cpl", "Sgt", "Lt", "Capt", "Maj", "Lt-Col"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nationName);
        // The nation's own side looks at its units.
        game_->SetLocalSide(c.nation < 5 ? 0 : 1);
        PString63 text;
        text.LoadResource(500 + c.nation);
        EXPECT_STREQ(text.CString(), c.nationName);
        const int32_t rankSet = gForceTable.Row(c.infantryForce).rankSet;
        for (int32_t tier = 0; tier < 6 && c.rankTitles[0]; ++tier) {
            text.Clear();
            text.LoadResource(RankTitleString(rankSet, tier));
            EXPECT_STREQ(text.CString(), c.rankTitles[tier]) << "tier " << tier;
        }

        InfantryUnit* squad = Infantry(c.squad, c.infantryForce);
        ASSERT_EQ(squad->GetNationCode(), c.nation);
        Select(squad);
        const PictureCall* small = panel_->Picture(1020 + c.nation);
        ASSERT_NE(small, nullptr);
        EXPECT_TRUE(small->present) << "the small flag is drawn";
        EXPECT_EQ(panel_->TextOf(445, 14), c.squadLine);

        VehicleUnit* tank = Vehicle(c.vehicle, c.vehicleForce);
        ASSERT_EQ(tank->GetNationCode(), c.nation);
        Select(tank);
        EXPECT_EQ(panel_->TextOf(445, 14), c.vehicleLine);
        EXPECT_NE(panel_->TextAt(408, 78), nullptr) << "the gun line";

        UnitDataSheet sheet(battle_->GetBattlefield());
        sheet.Build(control_, tank);
        sheet.noteLines = 1;
        sheet.Draw();
        std::string lines;
        for (int32_t i = 0; i < sheet.drawnCount && i < UnitDataSheet::kMaxNoted; ++i)
            lines += std::string(sheet.drawnLines[i].text) + "\n";
        EXPECT_NE(lines.find(c.className), std::string::npos) << lines;
        EXPECT_NE(lines.find(c.vehicleName), std::string::npos) << lines;
        battle_->SelectUnit(nullptr);

        // The battle summary shows the side's large flag.
        panel_->Clear();
        panel_->Draw();
        const PictureCall* large = panel_->Picture(420 + c.nation);
        ASSERT_NE(large, nullptr);
        EXPECT_TRUE(large->present) << "the large flag is drawn";
        battle_->UnitList().RemoveAll(true);
    }
}

TEST_F(UnitInfoPanelTest, TheHidingMarkAndSetUpTimeFollowWhetherTheUnitKeepsHidden)
{
    game_->SetFogOfWar(0);
    InfantryUnit* squad = Infantry(kRifleSquad, kAxisForce);
    squad->pauseCount = 0;
    squad->commandDelay = 0.0f;
    struct Case {
        const char* name;
        uint32_t orderState;
        uint8_t hide;
        float weaponTimer;
        int32_t picture; // 0: neither hiding mark
        const char* setup;
    };
    // Infantry keeps hidden while it has no order in hand: by its hide byte ("hiding", 1050), else
    // unseen by the enemy (1052); with an order in hand it is not hidden, whatever the byte says.
    const Case cases[] = {
        {"idle", 0, 0, 0.0f, 1052, nullptr},
        {"idle and hiding", 0, 1, 0.0f, 1050, nullptr},
        {"ordered", 1, 0, 0.0f, 0, nullptr},
        {"ordered with the hide byte", 1, 1, 0.0f, 0, nullptr},
        {"setting up while idle", 0, 0, -30.0f, 1052, nullptr},
        {"setting up with an order", 1, 0, -30.0f, 0, "Setup: 30 sec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        squad->orderType = c.orderState;
        squad->hide = c.hide;
        squad->nextShotDelay = c.weaponTimer;
        Select(squad);
        EXPECT_EQ(panel_->Drew(1050), c.picture == 1050);
        EXPECT_EQ(panel_->Drew(1052), c.picture == 1052);
        EXPECT_EQ(panel_->TextOf(205, 56), c.setup ? c.setup : "<none>");
    }
    battle_->SelectUnit(nullptr);
}

// Between the leader's name and the unit's name the panel names the kind of formation element
// the unit is, not its place in the company.
TEST_F(UnitInfoPanelTest, TheNameLineNamesTheUnitsFormationLevel)
{
    game_->SetFogOfWar(2);
    InfantryUnit* squad = Infantry(kRifleSquad, kAxisForce);
    squad->SetFormationWord(2, 1, 3);
    Select(squad);
    EXPECT_EQ(panel_->TextOf(250, 14), "sqd");
    VehicleUnit* tank = Vehicle(kPanzer, kAxisForce, 200.0f);
    tank->SetFormationWord(2, 1, 4);
    Select(tank);
    EXPECT_EQ(panel_->TextOf(250, 14), "veh");
    battle_->SelectUnit(nullptr);
}

// The words of every vehicle type our three nations field, as the panel and the data sheet show
// them: the commander's rank from the nation's own set, a sheet header that names the nation once
// and then the vehicle, and beside each machine gun on the panel the short name of that gun and
// the rounds the vehicle carries for it.
TEST_F(UnitInfoPanelTest, EveryVehicleTypeOfTheThreeNationsReadsRight)
{
    struct Nation {
        int32_t nation, force, firstRow, lastRow;
        const char* header;
        std::vector<std::string> ranks;
    };
    const Nation nations[] = {
        {0, 30, 1, 19, "German ", {"Gefr", "Uffz", "Lt", "Hptm", "Maj", "Obst"}},
        {5, 1, 20, 39, "American ", {"Pfc", "Sgt", "Lt", "Capt", "Maj", "Col"}},
        {6, 4, 40, 59, "British ", {"Cpl", "Sgt", "Lt", "Capt", "Maj", "Lt-Col"}},
    };
    // The short name on the panel's machine-gun picture, by the gun's name.
    const std::vector<std::pair<std::string, std::string>> shortNames = {
        {"MG 34 (vehicle)", "LMG"},      {"MG 42 (vehicle)", "LMG"}, {"M1919A4 .30 MG", "MMG"},
        {"M2HB .50 MG", "HMG"},          {"Besa 7.92mm MG", "MMG"},  {"Bren Mk II", "BREN"},
        {"Vickers Mk I .303 MG", "MMG"}, {"MG 42", "LMG"},           {"MG 34", "LMG"},
    };
    const auto pictureLabel = [](int32_t picture) {
        std::ifstream in(std::string(KESTRIN_CONTENT_ROOT) + "/pictures/" + std::to_string(picture) + ".txt");
        std::string line, label;
        while (std::getline(in, line))
            if (line.rfind("text ", 0) == 0) {
                const size_t open = line.find('"'), close = line.rfind('"');
                if (open != std::string::npos && close > open)
                    label = line.substr(open + 1, close - open - 1);
            }
        return label;
    };
    game_->SetFogOfWar(0);
    int checked = 0, guns = 0;
    for (const Nation& n : nations) {
        game_->SetLocalSide(n.nation < 5 ? 0 : 1);
        for (int32_t type = n.firstRow; type <= n.lastRow; ++type) {
            // Rows without a name are not in the data.
            const VehicleTypeRecord* record = gVehicleTypeTable.Find(type);
            if (!record || record->name[0] == '\0')
                continue;
            const std::string name = std::to_string(type) + " " +
                                     std::string(record->name, strnlen(record->name, sizeof record->name));
            VehicleUnit* vehicle = Vehicle(type, n.force);
            SeenAt(*vehicle, 5);
            ASSERT_EQ(vehicle->GetNationCode(), n.nation) << name;
            Select(vehicle);
            const std::string leader = panel_->TextOf(64, 14);
            EXPECT_NE(std::find(n.ranks.begin(), n.ranks.end(), leader.substr(0, leader.find(' '))),
                      n.ranks.end())
                << name << ": \"" << leader << "\"";

            const struct {
                int32_t slot;
                uint32_t arm;
            } mounts[] = {{3, record->mg1SmallArm}, {2, record->mg2SmallArm}, {0, record->mg3SmallArm}};
            for (const auto& mount : mounts) {
                const SmallArmRecord* arm = gSmallArmTable.Find(static_cast<int32_t>(mount.arm));
                if (!arm || arm->armClass != 3)
                    continue;
                const std::string armName(arm->name, strnlen(arm->name, sizeof arm->name));
                const auto it = std::find_if(shortNames.begin(), shortNames.end(),
                                             [&](const auto& row) { return row.first == armName; });
                ASSERT_NE(it, shortNames.end())
                    << name << ": no short name expected for \"" << armName << "\"";
                ASSERT_GE(arm->picture, 0) << name << ": " << armName << " has no panel picture";
                const PictureCall* shown = panel_->Picture(25000 + arm->picture);
                ASSERT_NE(shown, nullptr) << name << ": " << armName;
                EXPECT_EQ(pictureLabel(25000 + arm->picture), it->second) << name << ": " << armName;
                EXPECT_EQ(panel_->TextOf(CountRight(), 21 * mount.slot + 17),
                          std::to_string(vehicle->specialRounds[1]))
                    << name << ": " << armName << " in slot " << mount.slot;
                ++guns;
            }

            UnitDataSheet sheet(battle_->GetBattlefield());
            sheet.Build(control_, vehicle);
            sheet.noteLines = 1;
            sheet.Draw();
            ASSERT_GT(sheet.drawnCount, 0) << name;
            const std::string header = sheet.drawnLines[0].text;
            EXPECT_EQ(header.rfind(n.header, 0), 0u) << name << ": \"" << header << "\"";
            EXPECT_GT(header.size(), std::strlen(n.header) + 2) << name << ": \"" << header << "\"";
            for (const char* twice : {"American American", "British British", "German German", "US "})
                EXPECT_EQ(header.find(twice), std::string::npos) << name << ": \"" << header << "\"";
            battle_->SelectUnit(nullptr);
            battle_->UnitList().RemoveAll(true);
            ++checked;
        }
    }
    EXPECT_GE(checked, 22);
    EXPECT_GE(guns, 20);
}

namespace {

// The quoted words of a panel picture's text line, and the style it is written in.
struct PictureWords {
    std::string words;
    std::string style;
};

PictureWords WordsOfPicture(int32_t number)
{
    std::ifstream recipe(std::string(KESTRIN_CONTENT_ROOT) + "/pictures/" + std::to_string(number) + ".txt");
    std::string line;
    while (std::getline(recipe, line)) {
        if (line.rfind("text ", 0) != 0)
            continue;
        const size_t open = line.find('"'), close = line.rfind('"');
        if (open == std::string::npos || close <= open)
            break;
        return {line.substr(open + 1, close - open - 1), line.substr(0, open)};
    }
    return {"<none>", ""};
}

} // namespace

// A vehicle put out of action with its crew still aboard is "Abandoned": its panel shows the
// picture that says so; once the crew is out it is knocked out, and a unit gone with no weapon
// left is eliminated. The three pictures say the same words in the same hand.
TEST_F(UnitInfoPanelTest, AKnockedOutVehicleWithItsCrewAboardShowsAbandoned)
{
    const struct {
        int32_t picture;
        const char* words;
    } kWords[] = {{1047, "ABANDONED"}, {1049, "KNOCKED OUT"}, {1091, "ELIMINATED"}};
    for (const auto& w : kWords) {
        SCOPED_TRACE(w.picture);
        const PictureWords read = WordsOfPicture(w.picture);
        EXPECT_EQ(read.words, w.words);
        // Only the x of the centred text could differ; the three share the same place and hand.
        EXPECT_EQ(read.style, WordsOfPicture(1049).style);
    }

    VehicleUnit* tank = Vehicle(kPanzer, kAxisForce);
    tank->active = 0;
    tank->bailedOut = 0;
    ASSERT_TRUE(tank->IsWaitingOffMap());
    Select(tank);
    EXPECT_TRUE(panel_->Drew(1047));
    SaveFrame("unit-panel-abandoned.png");
    EXPECT_FALSE(panel_->Drew(1049));
    battle_->SelectUnit(nullptr);
    tank->bailedOut = 1;
    Select(tank);
    EXPECT_FALSE(panel_->Drew(1047));
    EXPECT_TRUE(panel_->Drew(1049));
    battle_->SelectUnit(nullptr);
}

TEST_F(UnitInfoPanelTest, TheScenarioEditorSeesEveryUnitWholeAndNoStrengthOrTurn)
{
    battle_->currentTurn = 4;
    battle_->inSetup = 0;
    gScenarioEditorActive = true;
    panel_->Clear();
    panel_->Draw();
    // Unless an editor runs the sides' strengths stand at y 51 and the current turn at (307, 16).
    EXPECT_EQ(panel_->TextAt(45, 51), nullptr);
    EXPECT_EQ(panel_->TextAt(106, 51), nullptr);
    EXPECT_EQ(panel_->TextAt(307, 16), nullptr);
    EXPECT_EQ(panel_->TextOf(350, 16), "30");

    // An editor gives full information: an enemy squad seen at 4 under full fog shows its
    // ammunition and morale as an own squad would.
    game_->SetFogOfWar(2);
    Unit* enemy = Infantry(kRifleSquad, kUsForce);
    SeenAt(*enemy, 4);
    enemy->ammunition[0] = 20;
    Select(enemy);
    EXPECT_TRUE(panel_->Drew(1019));
    EXPECT_TRUE(panel_->DrewInRange(1070, 1077));
    gScenarioEditorActive = false;
    panel_->Clear();
    panel_->Draw();
    EXPECT_FALSE(panel_->Drew(1019));
    battle_->SelectUnit(nullptr);
}

TEST_F(UnitInfoPanelTest, AVehicleBelievedToBeAPillboxShowsNoImmobileMark)
{
    // The type class is the believed type's: class 6 (a pillbox) takes no immobile picture.
    int32_t pillbox = -1;
    for (int32_t i = 0; i < gVehicleTypeTable.Count() && pillbox < 0; ++i)
        if (gVehicleTypeTable.Row(i).vehicleClass == VehicleUnit::kPillboxClass)
            pillbox = i;
    ASSERT_GE(pillbox, 0);
    game_->SetFogOfWar(2);
    VehicleUnit* tank = Vehicle(kSherman, kUsForce);
    tank->immobilised = 1;
    SeenAt(*tank, 4);
    tank->believedType[0] = static_cast<uint32_t>(pillbox);
    Select(tank);
    EXPECT_FALSE(panel_->Drew(1062));
    // Believed to be what it is, the immobile mark shows.
    tank->believedType[0] = static_cast<uint32_t>(kSherman);
    Select(tank);
    EXPECT_TRUE(panel_->Drew(1062));
    battle_->SelectUnit(nullptr);
}

// The gun-damaged mark shows for a vehicle whose weapon is put out of action when it has a main
// gun or its type lists any armament: the Sd.Kfz. 251/1 half-track carries two machine guns and
// no gun, a lorry nothing at all.
TEST_F(UnitInfoPanelTest, AHalftrackWhoseMachineGunsAreHitShowsTheGunDamagedMark)
{
    constexpr int kHalftrack = 6;
    constexpr int kLorry = 7;
    struct Case {
        int type;
        bool mark;
    };
    float x = 150.0f;
    for (const Case& c : {Case{kHalftrack, true}, Case{kLorry, false}, Case{kPanzer, true}}) {
        VehicleUnit* vehicle = Vehicle(c.type, kAxisForce, x);
        x += 60.0f;
        Select(vehicle);
        EXPECT_FALSE(panel_->Drew(1048)) << c.type;
        vehicle->DamageSubsystem(0);
        Select(vehicle);
        EXPECT_EQ(panel_->Drew(1048), c.mark) << c.type;
        battle_->SelectUnit(nullptr);
    }
}
