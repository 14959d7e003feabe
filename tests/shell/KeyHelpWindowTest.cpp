// The key help window: its place, its two columns of keys, opening and closing; and the test for
// the other player's set-up on screen.
#include "shell/KeyHelpWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "framework/Folders.h"
#include "framework/PString.h"
#include "framework/TextureCache.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "support/AppFixture.h"
#include "support/PngWriter.h"
#include "units/StreamFormat.h"

namespace {

struct Line {
    std::string text;
    int32_t x, y, align;
    uint8_t r, g, b;
};

class RecordingKeyHelp : public KeyHelpWindow {
  public:
    std::vector<Line> lines;

  protected:
    void KeyLine(const PString& text, int32_t x, int32_t y, int32_t align, uint8_t r, uint8_t g,
                 uint8_t b) override
    {
        lines.push_back({text.CString(), x, y, align, r, g, b});
        KeyHelpWindow::KeyLine(text, x, y, align, r, g, b);
    }
};

class KeyHelpWindowTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        StartWith(new RecordingClient);
        saved_ = ProgramFolder();
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        battle_ = std::make_unique<Battle>();
        battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
        gBattle = battle_.get();
        game_ = std::make_unique<Game>();
        game_->SetLocalSide(0);
        gGame = game_.get();
        gGameContext = game_.get();
    }
    void TearDown() override
    {
        battle_->GetBattlefield()->DeleteViewPane();
        gBattle = nullptr;
        battle_.reset();
        gGame = nullptr;
        gGameContext = nullptr;
        game_.reset();
        AppFixture::TearDown();
        DeleteTextureCache();
        SetProgramFolder(saved_);
    }
    Battlefield& map() { return *battle_->GetBattlefield(); }

    std::unique_ptr<Battle> battle_;
    std::unique_ptr<Game> game_;
    std::string saved_;
};

} // namespace

TEST_F(KeyHelpWindowTest, ListsTwoColumnsOfKeysAndTheWayToClose)
{
    Pane* parent = MakePane(nullptr, 0, 0, 800, 510);
    auto* window = new RecordingKeyHelp;
    window->Open(parent);
    EXPECT_EQ(window->GetBounds(), (Rect{80, 84, 720, 468}));
    EXPECT_EQ(window->Columns(), 10);
    EXPECT_EQ(window->Rows(), 6);
    window->Draw();
    ASSERT_EQ(window->lines.size(), 53u);
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 26; ++row) {
            const Line& l = window->lines[static_cast<size_t>(column * 26 + row)];
            EXPECT_EQ(l.x, column == 0 ? 4 : 356);
            EXPECT_EQ(l.y, 10 + 13 * row);
            EXPECT_EQ(l.align, -1);
            EXPECT_EQ(l.r + l.g + l.b, 3 * 255);
        }
    }
    EXPECT_EQ(window->lines[0].text, "shift-C    Unit (visual) scale");
    EXPECT_EQ(window->lines[24].text, "shift-Q    Hide play aids");
    EXPECT_EQ(window->lines[25].text, "");
    EXPECT_EQ(window->lines[26].text, "ARROWS     Move viewpoint");
    EXPECT_EQ(window->lines[26 + 11].text, "\\          Switch sides (Editor only)");
    EXPECT_EQ(window->lines[26 + 14].text, "");
    EXPECT_EQ(window->lines[26 + 20].text, "alt-Q      Quit Kestrin");
    EXPECT_EQ(window->lines[26 + 25].text, "");
    const Line& close = window->lines.back();
    EXPECT_EQ(close.text, "Click This Window to Remove");
    EXPECT_EQ(close.x, 320);
    EXPECT_EQ(close.y, 375);
    EXPECT_EQ(close.align, 0);
    EXPECT_EQ(close.r, 255);
    EXPECT_EQ(close.g, 80);
    EXPECT_EQ(close.b, 80);
    app().RootPane()->Invalidate();
    app().DrawFrame();
    const platform::Surface565& f = app().Frame();
    EXPECT_TRUE(WritePng565("key-help.png", f.pixels, f.width, f.height, f.pitch));
    delete parent;
}

TEST_F(KeyHelpWindowTest, OnASmallParentTheCornerGoesNegative)
{
    Pane* parent = MakePane(nullptr, 100, 100, 400, 300);
    auto* window = new KeyHelpWindow;
    window->Open(parent);
    // (400 - 640) / 2 = -120 and 2 x (300 - 384) / 3 = -56, both cut toward zero.
    EXPECT_EQ(window->GetBounds().left, 100 - 120);
    EXPECT_EQ(window->GetBounds().top, 100 - 56);
    delete parent;
}

TEST_F(KeyHelpWindowTest, TogglingOpensAndClosesAndAClickCloses)
{
    map().CreateViewPane();
    ASSERT_NE(map().GetBattleView(), nullptr);
    EXPECT_EQ(map().OverlayWindow(), nullptr);
    game_->HandleCommand(94);
    KeyHelpWindow* first = map().OverlayWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Parent(), map().GetBattleView());
    game_->HandleCommand(94);
    EXPECT_EQ(map().OverlayWindow(), nullptr);
    map().ToggleOverlayWindow();
    ASSERT_NE(map().OverlayWindow(), nullptr);
    map().OverlayWindow()->MouseDown(10, 10, false, false, false);
    EXPECT_EQ(map().OverlayWindow(), nullptr);
    map().ToggleOverlayWindow();
    EXPECT_NE(map().OverlayWindow(), nullptr);
    // The view takes the open window with it.
    map().DeleteViewPane();
    EXPECT_EQ(map().OverlayWindow(), nullptr);
}

TEST_F(KeyHelpWindowTest, OpponentsTurnIsShownOnlyInTheOtherSidesLaterSetUp)
{
    struct Case {
        uint8_t setup;
        int32_t sideCode;
        int32_t local;
        int32_t counter;
        bool shown;
    };
    const Case cases[] = {
        {1, 1, 0, 2, true},  {1, 0, 1, 3, true},  {0, 1, 0, 2, false}, {1, 2, 0, 2, false},
        {1, 0, 0, 2, false}, {1, 1, 0, 1, false}, {1, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        battle_->inSetup = c.setup;
        battle_->sideCode = c.sideCode;
        battle_->settingK = c.counter;
        game_->SetLocalSide(c.local);
        EXPECT_EQ(IsOpponentsTurnShown(), c.shown) << int(c.setup) << c.sideCode << c.local << c.counter;
    }
    // The first case again, with the scenario editor running: never the opponent's turn.
    battle_->inSetup = 1;
    battle_->sideCode = 1;
    battle_->settingK = 2;
    game_->SetLocalSide(0);
    ASSERT_TRUE(IsOpponentsTurnShown());
    gScenarioEditorActive = true;
    EXPECT_FALSE(IsOpponentsTurnShown());
    gScenarioEditorActive = false;
    gBattle = nullptr;
    EXPECT_FALSE(IsOpponentsTurnShown());
    gBattle = battle_.get();
    // A fresh battle's counter stands at 1: the other side's set-up is not shown.
    Battle fresh;
    EXPECT_EQ(fresh.PhaseCounter(), 1);
}
