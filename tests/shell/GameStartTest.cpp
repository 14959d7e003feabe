#include <filesystem>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Pane.h"
#include "framework/SoundManager.h"
#include "framework/StringLabel.h"
#include "framework/WaitIndicator.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "shell/ShellStrings.h"
#include "shell/TitlePane.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"

namespace fs = std::filesystem;

namespace {

// A Game that writes down the Application's hooks as they arrive.
class HookRecordingGame : public Game {
  public:
    void LoadPreferences() override
    {
        hooks.push_back("LoadPreferences");
        Game::LoadPreferences();
    }
    void GetDisplaySettings(uint8_t* record) override
    {
        hooks.push_back("GetDisplaySettings");
        Game::GetDisplaySettings(record);
    }
    void OnDisplayReady() override
    {
        hooks.push_back("OnDisplayReady");
        Game::OnDisplayReady();
    }
    std::vector<std::string> hooks;
};

} // namespace

TEST_F(GameFixture, HooksRunInStartUpOrder)
{
    auto* game = new HookRecordingGame;
    Start(game);
    EXPECT_EQ(game->hooks,
              (std::vector<std::string>{"LoadPreferences", "GetDisplaySettings", "OnDisplayReady"}));
}

TEST_F(GameFixture, DisplayReadyMakesTheFoldersAndOpensTheTitle)
{
    Game& game = Start();
    for (const char* folder : {"Scenarios", "Saved Games", "PBEM", "Quick Battle Maps"})
        EXPECT_TRUE(fs::is_directory(userDir_.Path() / folder)) << folder;
    ASSERT_NE(game.GetTitlePane(), nullptr);
    EXPECT_EQ(game.GetTitlePane()->Parent(), app().RootPane());
    EXPECT_FALSE(game.GetTitlePane()->IsPictureShowing());
    EXPECT_NE(game.TitleMusic(), nullptr);
    EXPECT_EQ(game.MainScreen(), nullptr);
}

TEST_F(GameFixture, TitleFadesInShowsThenFadesOutIntoTheMainScreen)
{
    Game& game = Start();
    TitlePane* title = game.GetTitlePane();
    Step(4500);
    EXPECT_FALSE(title->IsPictureShowing());
    Step(225);
    EXPECT_TRUE(title->IsPictureShowing());
    EXPECT_NEAR(title->Brightness(), 0.5f, 0.01f);
    Step(1000);
    EXPECT_FLOAT_EQ(title->Brightness(), 1.0f);
    // Six seconds after it first shows, the picture fades out on its own.
    Step(4776);
    EXPECT_TRUE(title->IsFading());
    Step(125);
    EXPECT_NEAR(title->Brightness(), 0.5f, 0.01f);
    EXPECT_EQ(game.MainScreen(), nullptr);
    Step(126);
    Step(1);
    EXPECT_EQ(game.GetTitlePane(), nullptr);
    ASSERT_NE(game.MainScreen(), nullptr);
    // The title music plays on into the main screen when nobody cut it short.
    EXPECT_NE(game.TitleMusic(), nullptr);
}

TEST_F(GameFixture, AClickBeforeTheTitleShowsEndsItAtOnce)
{
    Game& game = Start();
    Step(1000);
    Click(400, 300);
    Pump();
    EXPECT_EQ(game.GetTitlePane(), nullptr);
    EXPECT_NE(game.MainScreen(), nullptr);
    EXPECT_EQ(game.TitleMusic(), nullptr);
}

TEST_F(GameFixture, AKeyWhileTheTitleShowsOnlyDismissesIt)
{
    Game& game = Start();
    Step(5000);
    ASSERT_TRUE(game.GetTitlePane()->IsPictureShowing());
    Type('q', true);
    Pump();
    ASSERT_NE(game.GetTitlePane(), nullptr);
    EXPECT_TRUE(game.GetTitlePane()->IsFading());
    EXPECT_FALSE(app().IsQuitting());
    Step(251);
    Step(1);
    EXPECT_NE(game.MainScreen(), nullptr);
}

TEST_F(GameFixture, MainScreenWaitsForTheOpeningWindow)
{
    Game& game = StartToMainScreen();
    ASSERT_NE(game.MainScreen(), nullptr);
    Pane* background = game.MainScreenBackground();
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(background->IsVisible());
    EXPECT_EQ(background->ChildCount(), 3);
    ASSERT_NE(app().FrontWindow(), nullptr);
    EXPECT_EQ(game.CaptionPane()->Text().CString(), std::string("MAIN SCREEN"));
    EXPECT_EQ(gScreenLayoutMode, 1);
    EXPECT_EQ(game.HumanPlayers(), 1);
    EXPECT_EQ(game.PlayKind(), 0);

    Click(400, 300);
    Pump();
    EXPECT_TRUE(background->IsVisible());
    EXPECT_EQ(app().FrontWindow(), nullptr);
}

TEST_F(GameFixture, ButtonTipsShowInTheCaption)
{
    Game& game = StartToMainScreen();
    Click(400, 300);
    Pump();
    Pane* exit = game.MainScreenBackground()->ChildAt(2);
    const Rect r = exit->GetBounds();
    platform::Event move;
    move.kind = platform::EventKind::MouseMove;
    move.x = r.left + 2;
    move.y = r.top + 2;
    platform::InjectEvent(move);
    Pump();
    EXPECT_EQ(game.CaptionPane()->Text().CString(), std::string("Click to exit Kestrin"));
}

TEST_F(GameFixture, TheMainScreenSoundPlaysOnlyWithoutTitleMusic)
{
    Game& game = Start();
    Step(12000);
    Step(251);
    ASSERT_NE(game.MainScreen(), nullptr);
    ASSERT_NE(game.TitleMusic(), nullptr);
    ASSERT_NE(gSoundManager, nullptr);
    const int32_t withMusic = gSoundManager->ActiveCount();
    game.ShowMainScreen(true);
    EXPECT_EQ(gSoundManager->ActiveCount(), withMusic);

    game.DeleteTitleMusic();
    const int32_t without = gSoundManager->ActiveCount();
    game.ShowMainScreen(true);
    EXPECT_EQ(gSoundManager->ActiveCount(), without + 1);
}

TEST_F(GameFixture, TheGameDataIsUnpackedOnce)
{
    Game& game = StartToMainScreen();
    ASSERT_TRUE(game.IsGameDataLoaded());
    const VehicleTypeRecord* rows = gVehicleTypeTable.begin();
    ASSERT_NE(rows, nullptr);
    game.Initialise();
    game.HandleCommand(99);
    EXPECT_EQ(gVehicleTypeTable.begin(), rows);

    // With the data there, the unit kinds are known to the factory.
    Unit* vehicle = MakeUnitOfKind(Unit::kVehicle);
    EXPECT_NE(dynamic_cast<VehicleUnit*>(vehicle), nullptr);
    delete vehicle;
}

TEST_F(GameFixture, TheGameDataIsFreedWithTheGame)
{
    StartToMainScreen();
    Shutdown();
    EXPECT_FALSE(gVehicleTypeTable.IsLoaded());
}

TEST_F(GameFixture, QuitWaitsForItsSoundThenQuits)
{
    Game& game = StartToMainScreen();
    const uint32_t before = platform::TickCount();
    game.HandleCommand(98);
    EXPECT_GE(platform::TickCount() - before, Game::kQuitSoundWait);
    EXPECT_TRUE(app().IsQuitting());
}

TEST_F(GameFixture, TheExitButtonQuitsWithoutAQuestionOutsideABattle)
{
    Game& game = StartToMainScreen();
    Click(400, 300);
    Pump();
    const Rect r = game.MainScreenBackground()->ChildAt(2)->GetBounds();
    Click(r.left + 3, r.top + 3);
    Pump();
    EXPECT_TRUE(app().IsQuitting());
    EXPECT_EQ(game.OpenAlert(), nullptr);
}

TEST_F(GameFixture, ScreenModeEightWithoutABattleIsZero)
{
    Game& game = Start();
    game.SetScreenMode(kScreenModeBattle);
    EXPECT_EQ(game.ScreenMode(), kScreenModeNone);
}

TEST_F(GameFixture, BackToTheMainScreenLeavesTheBattleAndTheOperation)
{
    // Leaving the battle: screen mode 0, the current battle and operation deleted, then the main
    // screen as it stood, without its opening picture again.
    Game& game = StartToMainScreen();
    game.HandleCommand(67);
    gOperation = new Operation;
    gBattle = new Battle;
    game.SetScreenMode(kScreenModeBattle);
    ASSERT_EQ(game.ScreenMode(), kScreenModeBattle);
    game.HandleCommand(73);
    EXPECT_EQ(gBattle, nullptr);
    EXPECT_EQ(gOperation, nullptr);
    EXPECT_EQ(game.ScreenMode(), kScreenModeNone);
    ASSERT_NE(game.MainScreen(), nullptr);
    EXPECT_TRUE(game.MainScreen()->IsVisible());
}

class SmallDisplayTest : public GameFixture {
  protected:
    void SetUp() override {}
};

TEST_F(SmallDisplayTest, ADisplayBelowTheMinimumEndsTheProgramWithItsMessage)
{
    // No mode is offered that the main screen would refuse: the program says why it cannot run,
    // before any screen, down to a single pixel short in either direction.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int width, height;
    } sizes[] = {{640, 480}, {799, 600}, {800, 599}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        Open(size.width, size.height);
        EXPECT_EXIT(Start(), ::testing::ExitedWithCode(1),
                    "This game requires minimum 800 x 600 video display.");
        Shutdown();
    }
    // At the minimum itself the start picture comes up.
    Open(800, 600);
    EXPECT_NE(Start().GetTitlePane(), nullptr);
}

TEST_F(GameFixture, TheWaitWindowAppearsAfterHalfASecondAndGoesWhenHidden)
{
    Game& game = StartToMainScreen();
    game.ShowWaitIndicator(kStringAlertReinforcements);
    WaitIndicator* indicator = game.GetWaitIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->IsVisible());
    platform::AdvanceManualClock(WaitIndicator::kShowAfterMs);
    game.StepWaitIndicator();
    EXPECT_TRUE(indicator->IsShown());
    EXPECT_TRUE(indicator->IsVisible());
    EXPECT_EQ(std::string(indicator->Text().CString()), "Reinforcements have arrived.");
    game.HideWaitIndicator();
    EXPECT_EQ(game.GetWaitIndicator(), nullptr);
    // A wait window the screen deleted is forgotten.
    game.ShowWaitIndicator(kStringAlertReinforcements);
    app().RefreshScreen(true);
    EXPECT_EQ(game.GetWaitIndicator(), nullptr);
}
