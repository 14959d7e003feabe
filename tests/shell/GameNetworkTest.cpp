#include <string>
#include <vector>

#include "GameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/PString.h"
#include "framework/Pane.h"
#include "framework/RootObject.h"
#include "framework/TextField.h"
#include "platform/Clock.h"
#include "shell/GameMessages.h"

namespace {
using Bytes = std::vector<uint8_t>;

const std::string kLost = "ERROR: Lost connection to opponent. Game aborting.";
const std::string kTimedOut = "ERROR: Connection to opponent timed out. Game aborting.";
const std::string kQuit = "Your opponent has quit the game.";
const std::string kOtherVersion = "Opponent has a different version of Kestrin. You should both";

class GameNetworkTest : public GameFixture {
  protected:
    Game& NetworkGame(int32_t state, bool host = true)
    {
        Game& game = game_ ? *game_ : StartToMainScreen();
        game.ShowMainScreen(false);
        game.SetPlayKind(kPlayNetwork);
        game.SetHost(host);
        game.SetNetworkState(state);
        return game;
    }
    static void Deliver(Game& game, const Bytes& message)
    {
        game.OnNetMessage(message.data(), int32_t(message.size()));
    }
    // The first line of the open alert, or "" with none.
    std::string AlertLine() const
    {
        if (!game_ || !game_->OpenAlert())
            return "";
        const std::vector<std::string> texts = TextsBelow(game_->OpenAlert());
        return texts.empty() ? "" : texts[0];
    }
};

TEST_F(GameNetworkTest, MalformedMessagesEndTheGameWithTheLostPeerAlert)
{
    Bytes chunk(8193, 'c');
    chunk[0] = kMsgOrdersChunk;
    Bytes actionChunk = chunk;
    actionChunk[0] = kMsgActionDataChunk;
    const struct {
        const char* name;
        Bytes message;
        int32_t state;
    } cases[] = {
        {"version of 3 bytes", {1, 0, 0}, 5},
        {"waiver answer without its byte", {16}, 6},
        {"chat without its zero", {19, 'h', 'i'}, 6},
        {"code 20", {20}, 6},
        {"code 0", {0}, 1},
        {"an orders chunk of 8,192 bytes", chunk, 6},
        {"an action-data chunk of 8,192 bytes", actionChunk, 18},
        {"a game-state end with a byte", {5, 0}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game& game = NetworkGame(c.state);
        Deliver(game, c.message);
        EXPECT_EQ(AlertLine(), kLost);
        EXPECT_EQ(game.NetworkState(), c.state) << "nothing of the message was taken";
    }
}

TEST_F(GameNetworkTest, AWellFormedMessageAStateDoesNotExpectIsIgnored)
{
    const struct {
        int32_t state;
        Bytes message;
    } cases[] = {
        {6, {kMsgVersionAccepted}}, {6, {kMsgActionDataEnd}},      {1, {kMsgOrdersEnd}},
        {15, {kMsgBattleScreenUp}}, {5, {kMsgActionDataReceived}}, {23, {kMsgOrdersChunk, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Game& game = NetworkGame(c.state);
        Deliver(game, c.message);
        EXPECT_EQ(AlertLine(), "");
        EXPECT_EQ(game.NetworkState(), c.state);
    }
}

TEST_F(GameNetworkTest, ActionDataAboveTheCapEndsTheGame)
{
    Game& game = NetworkGame(15, false);
    uint8_t size[5];
    MakeNumberMessage(kMsgActionDataSize, kMaxTransferBytes + 1, size);
    Deliver(game, Bytes(size, size + 5));
    EXPECT_EQ(AlertLine(), kLost);

    Game& again = NetworkGame(15, false);
    MakeNumberMessage(kMsgActionDataSize, 20000, size);
    Deliver(again, Bytes(size, size + 5));
    EXPECT_EQ(AlertLine(), "");
    ASSERT_NE(again.ProgressWindow(), nullptr);
    EXPECT_EQ(again.TransferTotal(), 20000);
}

TEST_F(GameNetworkTest, TheLinkEventsRaiseTheirAlerts)
{
    const struct {
        const char* name;
        Bytes before;
        bool peerDied;
        std::string alert;
    } cases[] = {
        {"the peer died", {}, true, kLost},
        {"timed out", {}, false, kTimedOut},
        {"after message 18", {kMsgLeaving}, true, kQuit},
        {"after message 17", {kMsgGameFinished}, true, ""},
        {"after 17 and a time-out", {kMsgGameFinished}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game& game = NetworkGame(6);
        if (!c.before.empty())
            Deliver(game, c.before);
        game.OnNetEvent(c.peerDied);
        EXPECT_EQ(AlertLine(), c.alert);
    }
}

TEST_F(GameNetworkTest, DifferentVersionsShowTheAlertOnBothMachines)
{
    uint8_t version[5];
    MakeNumberMessage(kMsgVersion, Game::NetVersionNumber() + 1, version);
    Game& guest = NetworkGame(5, false);
    Deliver(guest, Bytes(version, version + 5));
    EXPECT_EQ(AlertLine(), kOtherVersion);

    Game& host = NetworkGame(1, true);
    Deliver(host, {kMsgVersionRefused});
    EXPECT_EQ(AlertLine(), kOtherVersion);

    // The same number is accepted quietly.
    Game& same = NetworkGame(5, false);
    MakeNumberMessage(kMsgVersion, Game::NetVersionNumber(), version);
    Deliver(same, Bytes(version, version + 5));
    EXPECT_EQ(AlertLine(), "");
    EXPECT_EQ(same.NetworkState(), 5);
}

TEST_F(GameNetworkTest, TheVersionMessageCarriesTheNumberOfTheVersionText)
{
    // The version text reads "103009": a peer that sends that number is accepted quietly.
    EXPECT_EQ(Game::NetVersionNumber(), 103009u);
    uint8_t version[5];
    MakeNumberMessage(kMsgVersion, 103009, version);
    Game& guest = NetworkGame(5, false);
    Deliver(guest, Bytes(version, version + 5));
    EXPECT_EQ(AlertLine(), "");
    EXPECT_EQ(guest.NetworkState(), 5);
}

TEST_F(GameNetworkTest, TheFirstOrdersStartTheTimerSeventyFiveSecondsBack)
{
    Game& host = NetworkGame(4, true);
    host.SetTurnTimeLimit(60000);
    Deliver(host, {kMsgBattleScreenUp});
    EXPECT_EQ(host.NetworkState(), 6);
    EXPECT_EQ(host.TurnSecondsLeft(), 120);
    Step(30000);
    EXPECT_EQ(host.TurnSecondsLeft(), 90);
    Step(90000);
    EXPECT_EQ(host.TurnSecondsLeft(), 0);
    // The radio hint is the newest chat line.
    EXPECT_STREQ(host.ChatLine(kChatLineCount - 1).CString(), "Toggle radio input with ` or 0 key.");
}

// The key only asks; the timer stops when the second request meets the first, and then nothing
// stays requested: the battle view reads "Timer Disabled" with no request line.
TEST_F(GameNetworkTest, BothPlayersWaivingStopTheTimer)
{
    const auto expectStopped = [](Game& game) {
        EXPECT_EQ(game.TurnTimerReference(), 0);
        EXPECT_FALSE(game.OwnWaiver());
        EXPECT_FALSE(game.OpponentWaiver());
        EXPECT_FALSE(game.TimeLimitWaived());
    };
    // This side asks first; the opponent's request meets it.
    Game& game = NetworkGame(6);
    game.SetTurnTimeLimit(60000);
    game.SetTurnTimerReference(int32_t(platform::TickCount()));
    EXPECT_TRUE(game.ToggleWaiverRequest());
    EXPECT_NE(game.TurnTimerReference(), 0);
    Deliver(game, {kMsgWaiverAnswer, 0});
    EXPECT_FALSE(game.OpponentWaiver());
    EXPECT_NE(game.TurnTimerReference(), 0);
    Deliver(game, {kMsgWaiverRequest});
    expectStopped(game);

    // The opponent asks first: the flag is kept until this side agrees, and the opponent's answer
    // to that stops the timer.
    Game& other = NetworkGame(6);
    other.SetTurnTimerReference(int32_t(platform::TickCount()));
    Deliver(other, {kMsgWaiverRequest});
    EXPECT_TRUE(other.OpponentWaiver());
    EXPECT_NE(other.TurnTimerReference(), 0);
    EXPECT_TRUE(other.ToggleWaiverRequest());
    EXPECT_NE(other.TurnTimerReference(), 0) << "the opponent's answer stops it";
    Deliver(other, {kMsgWaiverAnswer, 1});
    expectStopped(other);
}

TEST_F(GameNetworkTest, TheExchangeIsBusyInItsStates)
{
    Game& game = NetworkGame(0);
    for (int32_t state = 0; state <= 23; ++state) {
        game.SetNetworkState(state);
        const bool busy =
            state == 7 || state == 8 || state == 9 || state == 11 || (state >= 13 && state <= 18);
        EXPECT_EQ(game.IsNetExchangeBusy(), busy) << state;
    }
    game.SetNetworkState(6);
    game.SetAutosaveReload(true);
    EXPECT_TRUE(game.IsNetExchangeBusy());
    game.SetAutosaveReload(false);
    game.SetNetworkState(7);
    game.SetPlayKind(kPlayEmail);
    EXPECT_FALSE(game.IsNetExchangeBusy());
}

TEST_F(GameNetworkTest, TheEndOfOrdersMovesTheStates)
{
    const struct {
        int32_t from;
        bool ready;
        int32_t to;
    } cases[] = {{14, true, 14}, {10, false, 11}, {15, false, 15}, {19, false, 19}};
    for (const auto& c : cases) {
        Game& game = NetworkGame(c.from);
        EXPECT_EQ(game.NetReadyForNextPhase(), c.ready) << c.from;
        EXPECT_EQ(game.NetworkState(), c.to) << c.from;
    }
}

TEST_F(GameNetworkTest, OnceTheWholeGameIsSentTheHostChecksWhetherTheBattleIsOver)
{
    const std::vector<Shipped> shipped = CopyShipped(programDir_.Path());
    ASSERT_FALSE(shipped.empty());
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over ? "a battle that is over" : "a battle that goes on");
        Game& game = game_ ? *game_ : StartToMainScreen();
        ASSERT_TRUE(LoadAsFromTheList(game, shipped.front().path));
        ASSERT_NE(gBattle, nullptr);
        game.SetPlayKind(kPlayNetwork);
        game.SetHost(true);
        game.SetNetworkState(3);
        gBattle->sideState[kAlliedSide] = over ? 2 : 0;
        game.NetworkIdleStep();
        // A decided battle shows its report and the game ends (state 23).
        EXPECT_EQ(game.NetworkState(), over ? 23 : 4);
        EXPECT_EQ(gBattle->endReport != nullptr, over);
        // Once: the next idle step in state 4 asks nothing more.
        gBattle->sideState[kAlliedSide] = 2;
        game.NetworkIdleStep();
        EXPECT_EQ(gBattle->endReport != nullptr, over);
        game.SetPlayKind(0);
    }
}

TEST_F(GameNetworkTest, AnOperationGoesOnToItsNextBattleThroughStatesTwoAndFive)
{
    const std::vector<Shipped> shipped = CopyShipped(programDir_.Path());
    ASSERT_FALSE(shipped.empty());
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host ? "the host" : "the guest");
        Game& game = game_ ? *game_ : StartToMainScreen();
        ASSERT_TRUE(LoadAsFromTheList(game, shipped.front().path));
        ASSERT_NE(gBattle, nullptr);
        DeleteAndNull(gOperation);
        gOperation = new Operation;
        gOperation->currentTurn = 1;
        gOperation->lastTurn = 3;
        game.SetPlayKind(kPlayNetwork);
        game.SetHost(host);
        game.SetNetworkState(23);
        gBattle->sideState[kAlliedSide] = 2;
        gBattle->ShowEndReport(true, false);
        ASSERT_NE(gBattle->endReport, nullptr);
        game.HandleCommand(120);
        if (host) {
            // The next battle is made here and waits for the guest's request.
            EXPECT_EQ(game.NetworkState(), 2);
            ASSERT_NE(gBattle, nullptr);
            EXPECT_EQ(gBattle->endReport, nullptr);
            EXPECT_TRUE(gBattle->inSetup);
            game.NetworkIdleStep();
            EXPECT_EQ(game.NetworkState(), 2) << "nothing goes up before it is asked for";
            Deliver(game, {14});
            game.NetworkIdleStep();
            EXPECT_EQ(game.NetworkState(), 3) << "the whole game goes up";
        } else {
            // The guest drops its battle and operation and waits for the next one.
            EXPECT_EQ(game.NetworkState(), 5);
            EXPECT_EQ(gBattle, nullptr);
            EXPECT_EQ(gOperation, nullptr);
            EXPECT_NE(game.NetPane(), nullptr);
        }
        DeleteAndNull(gOperation);
        game.SetPlayKind(0);
    }
}

TEST_F(GameNetworkTest, TheWaitingPaneListsTheAddresses)
{
    Game& game = NetworkGame(0);
    game.ShowWaitingForOpponent();
    ASSERT_NE(game.NetPane(), nullptr);
    const std::vector<std::string> texts = TextsBelow(game.NetPane());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].rfind("Waiting for opponent to connect.  Your IP address", 0), 0u) << texts[0];
}

TEST_F(GameNetworkTest, AnAddressFieldOutside0To255BeepsAndKeepsThePane)
{
    Game& game = NetworkGame(0, false);
    game.SetPlayKind(kPlayOneMachine);
    game.AskOpponentAddress();
    Pane* pane = game.NetPane();
    ASSERT_NE(pane, nullptr);
    std::vector<TextField*> fields;
    for (int i = 0; i < pane->ChildCount(); ++i)
        if (auto* field = dynamic_cast<TextField*>(pane->ChildAt(i)))
            fields.push_back(field);
    ASSERT_EQ(fields.size(), 4u);
    for (const char* bad : {"256", "", "1a", "999"}) {
        const char* octets[4] = {"127", "0", bad, "1"};
        for (int i = 0; i < 4; ++i) {
            fields[size_t(i)]->Clear();
            fields[size_t(i)]->AppendText(octets[i]);
        }
        game.JoinNetGame();
        EXPECT_EQ(game.NetPane(), pane) << bad;
        EXPECT_EQ(game.PlayKind(), kPlayOneMachine) << bad;
    }
}
} // namespace
