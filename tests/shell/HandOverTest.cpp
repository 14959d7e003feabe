// Between the turns of two-player games: the hotseat swap with each player's options, the
// hand-over's view state, the e-mail hand-over to the main screen, and the autosave.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/TextField.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "shell/GameOptions.h"

namespace {

std::vector<char> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

class HandOverTest : public GameFixture {
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        game_ = &StartToMainScreen();
        game_->SetHumanPlayers(2);
        game_->SetPlayKind(kPlayOneMachine);
        game_->SetLocalSide(0);
    }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }
    void MakeBattle()
    {
        auto* battle = new Battle;
        battle->SetBattlefield(BuildMap(4, 4, CellSource()).release());
        gBattle = battle;
    }
    // Answers the password dialog the swap opened (any text sets a new password).
    void AnswerPassword()
    {
        ASSERT_NE(game_->PasswordField(), nullptr);
        game_->HandleCommand(118);
        ASSERT_EQ(game_->PasswordField(), nullptr);
    }
    Game* game_ = nullptr;
};

TEST_F(HandOverTest, TwoHotseatSwapsBringBackTheSideTheOrderAndTheOptions)
{
    game_->SetTurnOrderFlag(false);
    game_->SetOption(kOptionGamma, 1);
    game_->SetOption(kOptionFogOfWar, 2);
    game_->SetOption(kOptionHorizon, 3);
    game_->SwapPlayers();
    AnswerPassword();
    EXPECT_EQ(game_->LocalSide(), 1);
    EXPECT_TRUE(game_->TurnOrderFlag());
    // The second player starts from the block copied when the preferences were read.
    EXPECT_EQ(game_->SecondPlayerOptions()[kOptionGamma], 1);
    EXPECT_EQ(game_->Option(kOptionFogOfWar), 2);
    game_->SetOption(kOptionGamma, 4);
    game_->SetOption(kOptionFogOfWar, 0);
    game_->SetOption(kOptionHorizon, 0);
    game_->ApplyOption(kOptionGamma);
    const float secondGamma = app().Gamma();

    game_->SwapPlayers();
    AnswerPassword();
    EXPECT_EQ(game_->LocalSide(), 0);
    EXPECT_FALSE(game_->TurnOrderFlag());
    EXPECT_EQ(game_->Option(kOptionGamma), 1);
    EXPECT_EQ(game_->Option(kOptionHorizon), 3);
    // The fog of war of the live block never moves with the players.
    EXPECT_EQ(game_->Option(kOptionFogOfWar), 0);
    EXPECT_EQ(game_->SecondPlayerOptions()[kOptionGamma], 4);
    EXPECT_EQ(game_->SecondPlayerOptions()[kOptionHorizon], 0);
    // Every option was applied again: the display's gamma is the first player's.
    EXPECT_FLOAT_EQ(app().Gamma(), game_->GammaFromOption());
    EXPECT_NE(app().Gamma(), secondGamma);

    game_->SwapPlayers();
    AnswerPassword();
    EXPECT_FLOAT_EQ(app().Gamma(), secondGamma);
}

TEST_F(HandOverTest, TheHotseatHandOverOffersTheBriefingOnlyInTheFirstSetUp)
{
    struct Case {
        bool turnOrderBefore;
        bool inSetup;
        int32_t viewState;
    } cases[] = {{true, true, 1}, {false, true, 2}, {true, false, 2}, {false, false, 2}};
    for (const Case& c : cases) {
        MakeBattle();
        gBattle->inSetup = c.inSetup ? 1 : 0;
        game_->SetTurnOrderFlag(c.turnOrderBefore);
        const int32_t side = game_->LocalSide();
        game_->HandOverTurn();
        EXPECT_EQ(game_->LocalSide(), 1 - side);
        EXPECT_EQ(gBattle->GetBattlefield()->ViewState(), c.viewState) << c.turnOrderBefore << c.inSetup;
        EXPECT_EQ(game_->BriefingOffered(), c.viewState == 1);
        // The next player is asked for a password before anything else.
        EXPECT_NE(game_->PasswordField(), nullptr);
        AnswerPassword();
        game_->SetBriefingOffered(false);
        DeleteAndNull(gBattle);
    }
}

TEST_F(HandOverTest, TheEmailHandOverLeavesForTheMainScreenAsATwoPlayerGame)
{
    MakeBattle();
    game_->SetPlayKind(kPlayEmail);
    game_->SetScreenMode(kScreenModeBattle);
    game_->HandOverTurn();
    EXPECT_EQ(game_->ScreenMode(), kScreenModeNone);
    EXPECT_NE(game_->MainScreen(), nullptr);
    EXPECT_EQ(game_->HumanPlayers(), 2);
    EXPECT_EQ(game_->PlayKind(), kPlayEmail);
    EXPECT_TRUE(game_->ReturnedToMainScreen());
    // The side is not swapped: the turn file is addressed to the opponent.
    EXPECT_EQ(game_->LocalSide(), 0);
    EXPECT_EQ(game_->PasswordField(), nullptr);
    ASSERT_NE(gBattle, nullptr);
}

TEST_F(HandOverTest, TheOperationsBattleNumberMovesOnOnlyAfterAnAgreedEnd)
{
    for (int agreed = 0; agreed < 2; ++agreed) {
        MakeBattle();
        gOperation = new Operation;
        const int32_t before = gOperation->BattleNumber();
        gBattle->sideState[kAxisSide] = gBattle->sideState[kAlliedSide] = agreed ? 1 : 0;
        game_->SetPlayKind(kPlayEmail);
        game_->HandOverTurn();
        EXPECT_EQ(gOperation->BattleNumber(), before + agreed);
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
    }
}

TEST_F(HandOverTest, AutosaveTakesTheOperationsTypeAndAFailureLeavesTheLastWhole)
{
    const std::filesystem::path folder = userDir_.Path() / "Saved Games";
    MakeBattle();
    ASSERT_TRUE(game_->Autosave(false));
    EXPECT_TRUE(std::filesystem::exists(folder / "Autosave.qve"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Autosave.qvf"));
    gOperation = new Operation;
    ASSERT_TRUE(game_->Autosave(false));
    EXPECT_TRUE(std::filesystem::exists(folder / "Autosave.qvf"));
    DeleteAndNull(gOperation);

    const std::vector<char> last = FileBytes(folder / "Autosave.qve");
    ASSERT_GT(last.size(), 200u);
    // A disk that takes no more than 100 bytes of the new file: the save fails in a child process.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = 100;
            limit.rlim_max = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::_Exit(game_->Autosave(false) ? 0 : 3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(FileBytes(folder / "Autosave.qve"), last);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(entry.path().filename() == "Autosave.qve" || entry.path().filename() == "Autosave.qvf")
            << entry.path();
}

TEST_F(HandOverTest, ResettingTheViewModeKeepsTheBattleAndAlertModes)
{
    MakeBattle();
    for (int32_t mode : {kScreenModeNone, kScreenModeBattle}) {
        game_->SetScreenMode(mode);
        gBattle->pendingClick = 1;
        game_->ResetBattleViewMode();
        EXPECT_EQ(gBattle->pendingClick, 0);
        EXPECT_EQ(game_->ScreenMode(), mode);
    }
}

TEST_F(HandOverTest, ANetworkFailurePromisesTheAutosaveOnlyWhenTheGameHasOne)
{
    const std::string resume = "You can resume later using AUTOSAVE scenario.";
    const std::filesystem::path folder = userDir_.Path() / "Saved Games";
    MakeBattle();
    struct Case {
        int32_t kind;
        const char* first;
    };
    const Case cases[] = {
        {3, "ERROR: Lost connection to opponent. Game aborting."},
        {4, "ERROR: Connection to opponent timed out. Game aborting."},
        {5, "Your opponent has quit the game."},
    };
    auto shown = [&](int32_t kind) {
        game_->ShowAlert(kind);
        EXPECT_NE(game_->OpenAlert(), nullptr) << kind;
        std::vector<std::string> texts =
            game_->OpenAlert() ? TextsBelow(game_->OpenAlert()) : std::vector<std::string>{};
        game_->SetScreenMode(kScreenModeNone);
        return texts;
    };
    // In the set-up, before any turn ended, no autosave was written: nothing to resume from.
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.kind), (std::vector<std::string>{c.first})) << c.kind;
    ASSERT_TRUE(game_->Autosave(false));
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.kind), (std::vector<std::string>{c.first, resume})) << c.kind;
    // A file removed since is not promised either.
    std::filesystem::remove(folder / "Autosave.qve");
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.kind), (std::vector<std::string>{c.first})) << c.kind;
    DeleteAndNull(gBattle);
}
