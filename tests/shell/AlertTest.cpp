#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "framework/PString.h"
#include "framework/Pane.h"
#include "framework/PaneWatch.h"
#include "shell/AlertKinds.h"

namespace {

struct KindCase {
    int32_t kind;
    std::vector<std::string> texts;
    int32_t ok;
    int32_t cancel;
};

const std::string kResume = "You can resume later using AUTOSAVE scenario.";

const KindCase kKindCases[] = {
    {0, {"ERROR: Cannot open connection on TCP/IP network"}, 99, 0},
    {1, {"ERROR: Cannot connect to", "specified IP address"}, 99, 0},
    {2,
     {"Opponent has a different version of Kestrin. You should both",
      "install the latest version of Kestrin and start the game again."},
     99,
     0},
    {3, {"ERROR: Lost connection to opponent. Game aborting.", kResume}, 99, 0},
    {4, {"ERROR: Connection to opponent timed out. Game aborting.", kResume}, 99, 0},
    {5, {"Your opponent has quit the game.", kResume}, 99, 0},
    {7, {"Reinforcements have arrived."}, 101, 0},
    {9,
     {"File is meant for a different edition of Kestrin.",
      "The Kestrin README lists the files this edition can open."},
     101,
     0},
    {10,
     {"You must update to a new version to use this file.",
      "The Kestrin README lists the files this edition can open."},
     101,
     0},
    {11, {"You have spent too many points (marked in red)."}, 101, 0},
    {12, {"You need to spend points to purchase units."}, 101, 0},
    {13, {"Are you sure you want to quit?"}, 98, 101},
    {14, {"Are you sure you want to surrender?"}, 104, 105},
    {15, {"(Secretly) Prepare for a cease fire?"}, 107, 108},
    {16, {"Attempt to skip night combat?"}, 18, 17},
    {17, {"Immediately quit this scenario?"}, 99, 101},
    {18, {"Import troops also?"}, 96, 97},
    {19, {"Save current scenario?"}, 133, 134},
    {20, {"Save current scenario?"}, 135, 137},
    {21, {"Save current scenario?"}, 138, 140},
    {22, {"Save current scenario?"}, 141, 142},
    {23, {"File exists.  Overwrite?"}, 92, 100},
    {24,
     {"3-D sound needs a sound device that can place sounds around the listener.",
      "Kestrin will play its sounds without 3-D placement on this machine."},
     101,
     0},
    {25,
     {"Kestrin: Vorlund", "Tactical battles of the Second World War, fought a minute at a time.",
      "Every map, picture, sound and line of data was made for this game."},
     101,
     0},
    {26, {"File is damaged or incomplete."}, 101, 0},
    {27,
     {"The battlefield's 3-D graphics could not be loaded.",
      "The battle cannot be shown; you are back at the main screen."},
     99,
     0},
    // What could not be written, and a line that says why, built from the failure.
    {28, {"The game could not be saved.", "(why)"}, 100, 0},
    {29, {"The autosave could not be written; the one before it is kept.", "(why)"}, 101, 0},
    {30, {"The battle could not be opened.", "(why)"}, 101, 0},
    {31, {"Your settings could not be saved.", "(why)", "Quit anyway?"}, 98, 101},
};

std::vector<std::string> KindTexts(const AlertKind& alert)
{
    std::vector<std::string> texts;
    for (int32_t id : alert.lines) {
        if (id == 0)
            break;
        if (id == kAlertLineFailureReason) {
            texts.emplace_back("(why)");
            continue;
        }
        PString255 text;
        text.LoadResource(id);
        texts.emplace_back(text.CString());
    }
    return texts;
}

// The alert kinds that open a window: with no Battle the quit question quits at once.
class BattleOnHand {
  public:
    BattleOnHand() { gBattle = new Battle; }
    ~BattleOnHand() { DeleteAndNull(gBattle); }
};

} // namespace

TEST(AlertKindsTest, TextsAndCommandsByKind)
{
    for (const KindCase& c : kKindCases) {
        AlertKind alert;
        ASSERT_TRUE(FindAlertKind(c.kind, alert)) << c.kind;
        EXPECT_EQ(KindTexts(alert), c.texts) << c.kind;
        EXPECT_EQ(alert.okCommand, c.ok) << c.kind;
        EXPECT_EQ(alert.cancelCommand, c.cancel) << c.kind;
    }
    AlertKind none;
    for (int32_t kind : {-1, 6, 32})
        EXPECT_FALSE(FindAlertKind(kind, none)) << kind;
}

TEST(AlertKindsTest, TheLineThatSaysWhyAFileCouldNotBeWritten)
{
    const std::string full = "The disk is full. Make room on it and try again.";
    const std::string shut = "The game's data folder cannot be written to.";
    const struct {
        int error;
        std::string line;
    } cases[] = {
        {ENOSPC, full},  {EDQUOT, full},
        {EACCES, shut},  {EROFS, shut},
        {ENOTDIR, shut}, {EIO, "The system refused to write the file: " + std::string(std::strerror(EIO))},
    };
    for (const auto& c : cases) {
        PString255 line;
        BuildFileFailureLine(c.error, line);
        EXPECT_EQ(std::string(line.CString()), c.line) << c.error;
    }
}

TEST(AlertKindsTest, ThePlayBalanceLine)
{
    const struct {
        int32_t value;
        const char* line;
    } cases[] = {
        {2500, "Play Balance: Axis force has 2500% force size"},
        {5150, "Play Balance: Allied force has 150% force size"},
        {-10, "Play Balance: Axis force has 10% extra troops"},
        {0, "Play Balance: Allied force has 0% extra troops"},
        {40, "Play Balance: Allied force has 40% extra troops"},
    };
    for (const auto& c : cases) {
        PString255 line;
        BuildPlayBalanceLine(c.value, line);
        EXPECT_EQ(std::string(line.CString()), c.line) << c.value;
    }
}

// Without an application no root pane holds an alert: the Game that raised it frees it, its
// texts and buttons with it, when it goes (as a test or a tool that reads a refused file does).
TEST(AlertWithoutApplicationTest, TheGameFreesItsOpenAlertWhenItGoes)
{
    ASSERT_EQ(gApplication, nullptr);
    auto* game = new Game;
    game->ShowAlert(26);
    Pane* alert = game->OpenAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_GT(alert->ChildCount(), 0);
    PaneWatch window(alert);
    PaneWatch child(alert->ChildAt(alert->ChildCount() - 1));
    delete game;
    EXPECT_EQ(window.Get(), nullptr);
    EXPECT_EQ(child.Get(), nullptr);
}

TEST_F(GameFixture, AnAlertShowsItsTextsAndItsButtonsSendTheirCommands)
{
    Game& game = StartToMainScreen();
    BattleOnHand battle;
    game.ShowAlert(17);
    ASSERT_NE(game.OpenAlert(), nullptr);
    EXPECT_EQ(game.ScreenMode(), kScreenModeAlert);
    EXPECT_EQ(app().FrontWindow(), game.OpenAlert());
    EXPECT_EQ(TextsBelow(game.OpenAlert()), (std::vector<std::string>{"Immediately quit this scenario?"}));
    const Rect bounds = game.OpenAlert()->GetBounds();
    EXPECT_EQ(bounds.Width(), 624);
    EXPECT_EQ(bounds.Height(), 160);

    // Cancel (101) closes the alert and restores the mode from before it.
    game.SetOption(kOptionSound, 2);
    Click(bounds.left + 382 + 2, bounds.top + 104 + 2);
    Pump();
    EXPECT_EQ(game.OpenAlert(), nullptr);
    EXPECT_EQ(game.ScreenMode(), kScreenModeNone);
    EXPECT_NE(gBattle, nullptr);
}

TEST_F(GameFixture, TheQuitQuestionInABattleQuitsOnOk)
{
    Game& game = StartToMainScreen();
    BattleOnHand battle;
    // The question is asked only with the battle on the screen.
    gBattle->controlPanel = new Pane;
    game.HandleCommand(71);
    ASSERT_NE(game.OpenAlert(), nullptr);
    const Rect bounds = game.OpenAlert()->GetBounds();
    Click(bounds.left + 141 + 2, bounds.top + 104 + 2);
    Pump();
    EXPECT_TRUE(app().IsQuitting());
}

TEST_F(GameFixture, QuittingOutsideABattleAsksNothing)
{
    Game& game = StartToMainScreen();
    game.ShowAlert(13);
    EXPECT_EQ(game.OpenAlert(), nullptr);
    EXPECT_TRUE(app().IsQuitting());
}

TEST_F(GameFixture, NoticesWaitButNetworkFailuresReplace)
{
    Game& game = StartToMainScreen();
    game.ShowAlert(7);
    Pane* first = game.OpenAlert();
    ASSERT_NE(first, nullptr);
    game.ShowAlert(7);
    EXPECT_EQ(game.OpenAlert(), first);
    game.ShowAlert(3);
    ASSERT_NE(game.OpenAlert(), nullptr);
    EXPECT_EQ(TextsBelow(game.OpenAlert()).front(), "ERROR: Lost connection to opponent. Game aborting.");
    // A kind without a row shows nothing and leaves the mode alone.
    game.SetScreenMode(kScreenModeNone);
    game.ShowAlert(6);
    EXPECT_EQ(game.OpenAlert(), nullptr);
    EXPECT_EQ(game.ScreenMode(), kScreenModeNone);
}

TEST_F(GameFixture, AnAlertDeletedOtherwiseLeavesItsModeUntilTheNextIdle)
{
    Game& game = StartToMainScreen();
    game.ShowAlert(7);
    ASSERT_NE(game.OpenAlert(), nullptr);
    app().RefreshScreen(true);
    EXPECT_EQ(game.OpenAlert(), nullptr);
    EXPECT_EQ(game.ScreenMode(), kScreenModeAlert);
    Step(1);
    EXPECT_EQ(game.ScreenMode(), kScreenModeNone);
}

TEST_F(GameFixture, ThePlayBalanceNoticeNamesTheBattlesValue)
{
    Game& game = StartToMainScreen();
    BattleOnHand battle;
    gBattle->SetPlayBalance(-25);
    game.ShowAlert(8);
    ASSERT_NE(game.OpenAlert(), nullptr);
    EXPECT_EQ(TextsBelow(game.OpenAlert()),
              (std::vector<std::string>{"Play Balance: Axis force has 25% extra troops"}));
}

namespace {
// A battle whose control panel, with its orders pane, is up.
class BattleWithPanel : public BattleOnHand {
  public:
    BattleWithPanel()
    {
        gBattle->controlPanel = new Pane;
        gBattle->ordersPane = new Pane;
        gBattle->controlPanel->AddChild(gBattle->ordersPane);
    }
};
} // namespace

TEST_F(GameFixture, AnAlertDeletedOtherwiseGoesBackToTheBattleScreenWhileItsPanelIsUp)
{
    Game& game = StartToMainScreen();
    BattleWithPanel battle;
    for (bool panelUp : {true, false}) {
        gBattle->controlPanel->SetVisible(panelUp);
        game.ShowAlert(26);
        ASSERT_NE(game.OpenAlert(), nullptr);
        EXPECT_FALSE(gBattle->controlPanel->IsEnabled()) << "nothing behind an alert takes a click";
        app().RefreshScreen(true);
        ASSERT_EQ(game.OpenAlert(), nullptr);
        Step(1);
        EXPECT_EQ(game.ScreenMode(), panelUp ? kScreenModeBattle : kScreenModeNone) << panelUp;
        EXPECT_TRUE(gBattle->controlPanel->IsEnabled());
    }
}

TEST_F(GameFixture, TheOrdersPhasesNoticesComeOneAPassWhileNoAlertIsOpen)
{
    Game& game = StartToMainScreen();
    BattleWithPanel battle;
    game.SetLocalSide(1);
    game.SetHumanPlayers(1);
    // The computer's reinforcements are no news to the player.
    gBattleShell->NoteReinforcements(0);
    EXPECT_FALSE(game.ReinforcementNoticePending());
    gBattleShell->NoteReinforcements(1);
    gBattle->SetPlayBalance(-25);
    gBattle->ordersPane->SetVisible(false);
    Step(1);
    EXPECT_EQ(game.OpenAlert(), nullptr) << "only while the orders panel shows";
    gBattle->ordersPane->SetVisible(true);
    const std::vector<std::vector<std::string>> expected = {
        {"Reinforcements have arrived."}, {"Play Balance: Axis force has 25% extra troops"}};
    for (const std::vector<std::string>& texts : expected) {
        Step(1);
        ASSERT_NE(game.OpenAlert(), nullptr);
        EXPECT_EQ(TextsBelow(game.OpenAlert()), texts);
        Step(1);
        EXPECT_EQ(TextsBelow(game.OpenAlert()), texts) << "the next notice waits for the alert";
        game.SetScreenMode(kScreenModeNone);
    }
    Step(1);
    EXPECT_EQ(game.OpenAlert(), nullptr) << "each notice shows once";
    EXPECT_EQ(gBattle->playBalanceNotice[kAxisSide], 1) << "the other side's player is told at their orders";
}
