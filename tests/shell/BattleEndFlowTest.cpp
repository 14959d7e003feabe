// The end of a battle through the running Game and the game's own shell: the report's CONTINUE
// (the autosave, the main screen, the hand-over, an operation's next battle and its random
// numbers), the idle step's end-of-battle check, and the shell's steps that the turn flow asks
// of the Game.
#include <gtest/gtest.h>

#include <filesystem>

#include "SavedGameFixture.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "framework/Pane.h"
#include "framework/Random.h"
#include "shell/AlertKinds.h"
#include "shell/GameMessages.h"

namespace {

class BattleEndFlowTest : public SavedGameFixture {
  protected:
    std::filesystem::path Autosave() const { return userDir_.Path() / "Saved Games" / "Autosave.qve"; }
    // The battle screen's two panes that the turn flow looks at: the control panel and, in it,
    // the orders pane with GO.
    void GiveBattleScreen(Battle& battle)
    {
        auto* control = new Pane;
        control->Place(app().RootPane(), 0, 510, 800, 90);
        auto* orders = new Pane;
        orders->Place(control, 722, 0, 78, 90);
        battle.controlPanel = control;
        battle.ordersPane = orders;
    }
    // An operation of three battles at its first, around the current battle.
    static Operation* NewOperation()
    {
        auto* operation = new Operation;
        operation->currentTurn = 1;
        operation->lastTurn = 3;
        gOperation = operation;
        return operation;
    }
};

} // namespace

TEST_F(BattleEndFlowTest, AfterTheLastTurnOfABattleContinueLeadsToTheMainScreenWithAnAutosave)
{
    Battle* battle = NewTwoUnitBattle("Mill Ford", 1);
    battle->inSetup = 0;
    battle->lastTurn = 5;
    battle->currentTurn = 5;
    game_->SetHumanPlayers(1);
    game_->SetPlayKind(kPlayOneMachine);
    std::filesystem::remove(Autosave());
    // Done with the replay of the last turn: the report comes at once.
    game_->HandleCommand(10);
    ASSERT_EQ(gBattle, battle);
    ASSERT_NE(battle->endReport, nullptr);
    EXPECT_TRUE(battle->IsOver());

    game_->HandleCommand(120);
    EXPECT_EQ(gBattle, nullptr) << "the battle is done with";
    EXPECT_EQ(gOperation, nullptr);
    EXPECT_NE(game_->MainScreen(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(Autosave())) << "the finished battle is autosaved";
    EXPECT_EQ(game_->ScreenMode(), kScreenModeNone);
}

TEST_F(BattleEndFlowTest, TheFinishedGameIsAutosavedAsOnePlayerOnOneMachine)
{
    Battle* battle = NewTwoUnitBattle("Mill Ford", 1);
    battle->inSetup = 0;
    battle->currentTurn = battle->lastTurn + 1;
    game_->SetHumanPlayers(2);
    game_->SetPlayKind(kPlayOneMachine);
    battle->ShowEndReport(false, false);
    game_->HandleCommand(120);
    ASSERT_TRUE(std::filesystem::exists(Autosave()));
    FileStream in;
    ASSERT_TRUE(in.OpenPath(Autosave().string().c_str(), false, 5));
    game_->SetHumanPlayers(2);
    ASSERT_TRUE(game_->ReadSavedGame(in));
    in.Close();
    EXPECT_EQ(game_->HumanPlayers(), 1);
    EXPECT_EQ(game_->LoadedPlayKind(), kPlayOneMachine);
}

TEST_F(BattleEndFlowTest, AnOperationsReportLeadsToTheNextBattlesSetUp)
{
    Battle* battle = NewTwoUnitBattle("Three Bridges", 1);
    Operation* operation = NewOperation();
    battle->inSetup = 0;
    battle->currentTurn = battle->lastTurn + 1;
    game_->SetHumanPlayers(2);
    game_->SetPlayKind(kPlayOneMachine);
    game_->SetTurnOrderFlag(false);
    battle->ShowEndReport(false, false);
    ASSERT_EQ(operation->BattleNumber(), 2);
    std::filesystem::remove(userDir_.Path() / "Saved Games" / "Autosave.qvf");

    game_->HandleCommand(120);
    ASSERT_EQ(gBattle, battle) << "the operation goes on on the same map";
    EXPECT_EQ(gOperation, operation);
    EXPECT_EQ(battle->endReport, nullptr);
    EXPECT_TRUE(battle->inSetup) << "the next battle begins with its set-up";
    EXPECT_EQ(battle->currentTurn, 1);
    EXPECT_TRUE(game_->TurnOrderFlag()) << "the first of the two players sets up first";
    EXPECT_FALSE(std::filesystem::exists(userDir_.Path() / "Saved Games" / "Autosave.qvf"))
        << "a running operation is not autosaved here";
}

TEST_F(BattleEndFlowTest, TheNextBattleOfAnEmailOperationDrawsFromTheLastTurnFilesChecksum)
{
    // The same game continued twice from one turn file, the generator left anywhere before: by
    // e-mail both continuations draw alike; on one machine they do not.
    struct Case {
        int32_t playKind;
        bool alike;
    };
    for (const Case& c : {Case{kPlayEmail, true}, Case{kPlayOneMachine, false}}) {
        SCOPED_TRACE(c.playKind);
        uint32_t draws[2] = {};
        uint32_t checksum = 0;
        for (int run = 0; run < 2; ++run) {
            NewTwoUnitBattle("Three Bridges", 1);
            NewOperation();
            gBattle->inSetup = 0;
            game_->SetHumanPlayers(2);
            game_->SetPlayKind(kPlayEmail);
            game_->SetLocalSide(0);
            const std::filesystem::path path = userDir_.Path() / "turn.txt";
            WriteGame(path, 10);
            DeleteAndNull(gBattle);
            DeleteAndNull(gOperation);
            FileStream in;
            ASSERT_TRUE(in.OpenPath(path.string().c_str(), false, 9));
            ASSERT_TRUE(game_->ReadSavedGame(in));
            in.Close();
            ASSERT_NE(gBattle, nullptr);
            ASSERT_NE(gOperation, nullptr);
            checksum = game_->EmailChecksum();
            game_->SetPlayKind(c.playKind);
            gBattle->currentTurn = gBattle->lastTurn + 1;
            gBattle->ShowEndReport(false, false);
            ASSERT_FALSE(gOperation->IsOver());
            SeedRandom(run == 0 ? 11u : 977u);
            game_->HandleCommand(120);
            ASSERT_NE(gBattle, nullptr);
            EXPECT_TRUE(gBattle->inSetup);
            draws[run] = static_cast<uint32_t>(RandomInt(1 << 30));
            DeleteAndNull(gBattle);
            DeleteAndNull(gOperation);
        }
        EXPECT_NE(checksum, 0u);
        EXPECT_EQ(draws[0] == draws[1], c.alike);
    }
}

TEST_F(BattleEndFlowTest, AnEmailBattleThatEndsInTheSecondReplayGoesToTheOtherPlayerFirst)
{
    Battle* battle = NewTwoUnitBattle("Mill Ford", 1);
    battle->inSetup = 0;
    battle->lastTurn = 5;
    battle->currentTurn = 5;
    game_->SetHumanPlayers(2);
    game_->SetPlayKind(kPlayEmail);
    game_->SetLocalSide(1);
    game_->SetTurnOrderFlag(true);
    game_->HandleCommand(10);
    ASSERT_NE(battle->endReport, nullptr);
    EXPECT_TRUE(battle->handOverPending);

    game_->HandleCommand(120);
    EXPECT_EQ(gBattle, battle) << "the battle travels in the turn file";
    EXPECT_TRUE(game_->ReturnedToMainScreen()) << "handed over to the main screen for the turn file";
    EXPECT_FALSE(battle->handOverPending);
}

TEST_F(BattleEndFlowTest, TheIdleStepShowsTheReportOfABattleThatEndedWithoutOne)
{
    Battle* battle = NewTwoUnitBattle("Mill Ford", 1);
    battle->inSetup = 0;
    GiveBattleScreen(*battle);
    game_->SetHumanPlayers(1);
    game_->SetPlayKind(kPlayOneMachine);
    game_->SetScreenMode(kScreenModeNone);
    Step();
    EXPECT_EQ(battle->endReport, nullptr) << "a battle that goes on has no report";

    // Both sides agreed to stop, and nothing showed the report: not while an alert is up or in
    // the replay, then at the next idle step, once.
    battle->sideState[kAxisSide] = battle->sideState[kAlliedSide] = 1;
    game_->ShowAlert(kAlertQuit);
    Step();
    EXPECT_EQ(battle->endReport, nullptr);
    game_->SetScreenMode(kScreenModeBattle);
    Step();
    EXPECT_EQ(battle->endReport, nullptr);
    game_->SetScreenMode(kScreenModeNone);
    Step();
    ASSERT_NE(battle->endReport, nullptr);
    EXPECT_TRUE(battle->IsOver());
    const void* report = battle->endReport;
    Step();
    EXPECT_EQ(static_cast<const void*>(battle->endReport), report) << "one report";
}

// Against the computer, the sides can come to both want to stop in the exhaustion test at the end
// of a replay without the battle ending there: one side was already asking for a cease-fire and
// the other has just fallen below its strength threshold. The battle ends then, with its report,
// and an operation counts it: its battle number moves on, its losses go into the operation's
// tallies, and the next battle is the following one.
TEST_F(BattleEndFlowTest, AnOperationBattleBothSidesWantToStopAfterTheReplayCountsIntoTheOperation)
{
    Battle* battle = NewTwoUnitBattle("Three Bridges", 1);
    Operation* operation = NewOperation();
    GiveBattleScreen(*battle);
    battle->inSetup = 0;
    battle->lastTurn = 12;
    battle->currentTurn = 5;
    game_->SetHumanPlayers(1);
    game_->SetPlayKind(kPlayOneMachine);
    game_->SetScreenMode(kScreenModeNone);
    battle->sideState[kAxisSide] = 1;
    battle->sideState[kAlliedSide] = 0;
    battle->sideStrength[kAxisSide] = 0.9f;
    battle->sideStrength[kAlliedSide] = 0.2f;
    // The vehicle was knocked out in this battle.
    auto* lost = static_cast<Unit*>(battle->UnitList().GetAt(1));
    ASSERT_EQ(lost->kind, Unit::kVehicle);
    lost->active = 0;
    lost->casualties = 1;

    game_->HandleCommand(10); // done with the replay
    Step();
    ASSERT_NE(battle->endReport, nullptr) << "the battle is over";
    EXPECT_EQ(operation->BattleNumber(), 2) << "the report counted the battle";
    const SideNumber side = SideNumberOf(lost->side);
    EXPECT_EQ(operation->tally[side][5], 1) << "the vehicle lost is the operation's loss";
    game_->HandleCommand(120);
    ASSERT_EQ(gBattle, battle);
    EXPECT_TRUE(battle->inSetup);
    EXPECT_EQ(operation->BattleNumber(), 2) << "the second battle follows the first";
}

TEST_F(BattleEndFlowTest, TheShellsStepsOfTheTurnFlowGoThroughTheGame)
{
    BattleShell& shell = *gBattleShell;
    // The two requests of the orders phase end with it.
    game_->ToggleWaiverRequest();
    ASSERT_TRUE(game_->OwnWaiver());
    shell.ClearNetworkFlags();
    EXPECT_FALSE(game_->OwnWaiver());
    // A waiver both players agreed stops the turn's timer and leaves nothing requested.
    game_->SetTurnTimerReference(1000);
    game_->ToggleWaiverRequest();
    const uint8_t answer[2] = {kMsgWaiverAnswer, 1};
    game_->OnNetMessage(answer, 2);
    EXPECT_EQ(game_->TurnTimerReference(), 0);
    EXPECT_FALSE(game_->OwnWaiver());
    EXPECT_FALSE(game_->OpponentWaiver());
    shell.ClearTimeLimitWaiver();
    EXPECT_FALSE(game_->TimeLimitWaived());

    // The Game's network pane gives way to the computed minute and comes back with the report.
    game_->ShowOpponentComputing();
    Pane* netPane = game_->NetPane();
    ASSERT_NE(netPane, nullptr);
    shell.SetComputing(true);
    EXPECT_FALSE(netPane->IsVisible());
    shell.SetComputing(false);
    EXPECT_FALSE(netPane->IsVisible());
    shell.ShowNetworkPane();
    EXPECT_TRUE(netPane->IsVisible());
    delete netPane;
    EXPECT_EQ(game_->NetPane(), nullptr);

    // The battle view: its scene kept while the minute is computed, drawn again after, and shown
    // when the battle screen opens.
    Battle* battle = NewTwoUnitBattle("Mill Ford", 1);
    Battlefield* map = battle->GetBattlefield();
    map->CreateViewPane();
    shell.SetComputing(true);
    EXPECT_EQ(map->ViewState(), Battlefield::kViewNoScene);
    shell.SetComputing(false);
    EXPECT_EQ(map->ViewState(), Battlefield::kViewDrawn);
    map->SetViewState(Battlefield::kViewNoScene);
    map->ViewPane()->SetVisible(false);
    shell.ShowBattleView();
    EXPECT_EQ(map->ViewState(), Battlefield::kViewDrawn);
    EXPECT_TRUE(map->ViewPane()->IsVisible());
}
