// A peer that keeps to the game's protocol up to a network state of the host and then breaks it:
// it sends a message of an unknown code, one shorter than its layout, a file that is not a game,
// or it goes away. Whatever it does, the host ends the game with the lost-connection alert within
// a bounded time and crashes on nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/Files.h"
#include "framework/Pane.h"
#include "platform/Clock.h"
#include "shell/GameMessages.h"
#include "shell/NetworkLink.h"

namespace {
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLoopback = 0x0100007F;
const std::string kLost = "ERROR: Lost connection to opponent. Game aborting.";

enum class Breach { UnknownCode, ShortMessage, NotAGame, GoesAway };

struct Case {
    int32_t state; // the host's network state the peer takes it to
    Breach breach;
};

std::string Name(const testing::TestParamInfo<Case>& info)
{
    static const char* const kBreaches[] = {"UnknownCode", "ShortMessage", "NotAGame", "GoesAway"};
    return "State" + std::to_string(info.param.state) + kBreaches[int(info.param.breach)];
}

// The host's game and a peer of the test's own that speaks the game's messages.
class NetworkPeerFixture : public GameFixture {
  protected:
    void SetUp() override
    {
        Open(1024, 768);
        shipped_ = CopyShipped(programDir_.Path());
    }
    void TearDown() override
    {
        peer_.CloseEndpoint();
        Shutdown();
        GameFixture::TearDown();
    }

    // Steps the host and the peer until the condition holds (at most about 60 s of real time).
    bool StepUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 6000; ++i) {
            Step(20);
            peer_.EventLoopStep();
            if (game_->BriefingPane() || game_->PasswordField())
                Type('\r');
            if (done())
                return true;
            if (game_->OpenAlert())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Send(const Bytes& message)
    {
        ASSERT_EQ(peer_.SendMessage(message.data(), int32_t(message.size()), 5), 0);
    }
    // Sends a file as chunks of the code and the end message, as a machine of ours would.
    void SendFile(const Bytes& file, uint8_t chunkCode, uint8_t endCode)
    {
        for (size_t at = 0; at < file.size(); at += kChunkPayloadBytes) {
            const size_t length = std::min<size_t>(kChunkPayloadBytes, file.size() - at);
            Bytes chunk{chunkCode};
            chunk.insert(chunk.end(), file.begin() + long(at), file.begin() + long(at + length));
            Send(chunk);
        }
        Send({endCode});
    }
    // The file bytes of the chunks of one code received so far, taken.
    Bytes TakeFile(uint8_t chunkCode)
    {
        Bytes file;
        for (const Bytes& m : received_)
            if (!m.empty() && m[0] == chunkCode)
                file.insert(file.end(), m.begin() + 1, m.end());
        received_.clear();
        return file;
    }
    bool Received(uint8_t code) const
    {
        for (const Bytes& m : received_)
            if (!m.empty() && m[0] == code)
                return true;
        return false;
    }

    // The host's orders come back as the opponent's merged turn: the host takes them, and the
    // turn goes on (the set-up ends, or the host computes the minute).
    void EchoOrdersAsTheTurn()
    {
        ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 8 && Received(kMsgOrdersEnd); }));
        SendFile(TakeFile(kMsgOrdersChunk), kMsgGameStateChunk, kMsgGameStateEnd);
    }

    // Plays the peer's part of the protocol until the host is in the state.
    void TakeHostTo(int32_t state)
    {
        Game& game = StartToMainScreen();
        ASSERT_TRUE(LoadAsFromTheList(game, shipped_.front().path));
        HostNetworkGameOnAnyPort(game);
        ASSERT_TRUE(StepUntil([&] { return game.NetPane() != nullptr; }));
        ASSERT_TRUE(peer_.OpenSession(
            false, kLoopback, TheNetworkLink().LocalPort(),
            [this](const uint8_t* bytes, int32_t length) { received_.emplace_back(bytes, bytes + length); },
            [this](bool) { peerEvents_++; }));
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 1 && Received(kMsgVersion); }));
        if (state == 1)
            return;
        Send({kMsgVersionAccepted});
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 4 && Received(kMsgGameStateEnd); }));
        received_.clear();
        if (state == 4)
            return;
        Send({kMsgBattleScreenUp});
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 6; }));
        if (state == 6)
            return;
        if (state == 10 || state == 12) {
            // The opponent's orders come first: the host's own, as the peer has none of its own.
            const Bytes orders = HostTurnData();
            ASSERT_GT(orders.size(), 1u);
            Send(Bytes{kMsgOrdersChunk, orders[0]});
            ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 10; }));
            if (state == 10)
                return;
            SendFile(Bytes(orders.begin() + 1, orders.end()), kMsgOrdersChunk, kMsgOrdersEnd);
            ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 12; }));
            return;
        }
        // The set-up ends.
        gBattle->HandleBattleCommand(9);
        if (state == 8) {
            ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 8 && Received(kMsgOrdersEnd); }));
            return;
        }
        EchoOrdersAsTheTurn();
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 6 && !gBattle->inSetup; }));
        // The first turn: the host computes the minute and sends it.
        gBattle->HandleBattleCommand(9);
        EchoOrdersAsTheTurn();
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 17 && Received(kMsgActionDataEnd); }));
    }

    // The host's turn data as a machine of ours sends them: written, then coded.
    static Bytes HostTurnData()
    {
        FileStream* file = CreateTempFile(true);
        if (!file)
            return {};
        gBattle->WriteTurnData(*file);
        file->WriteUInt8(0);
        file->Flush();
        Bytes bytes;
        if (file->CompressNow()) {
            bytes.resize(file->GetSize());
            file->Rewind();
            file->ReadBytes(bytes.data(), int32_t(bytes.size()));
        }
        delete file;
        return bytes;
    }

    std::string AlertLine() const
    {
        if (!game_ || !game_->OpenAlert())
            return "";
        const std::vector<std::string> texts = TextsBelow(game_->OpenAlert());
        return texts.empty() ? "" : texts[0];
    }

    std::vector<Shipped> shipped_;
    NetworkLink peer_;
    std::vector<Bytes> received_;
    int peerEvents_ = 0;
};

class NetworkHostilePeer : public NetworkPeerFixture, public testing::WithParamInterface<Case> {};

TEST_P(NetworkHostilePeer, EndsTheGameWithTheLostConnectionAlert)
{
    const Case c = GetParam();
    TakeHostTo(c.state);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(game_->NetworkState(), c.state);
    switch (c.breach) {
    case Breach::UnknownCode:
        Send({0xEE, 1, 2, 3});
        break;
    case Breach::ShortMessage:
        Send({kMsgActionDataSize, 0, 1});
        break;
    case Breach::NotAGame: {
        // Bytes that no coder made, as the file each state would take.
        const uint8_t chunk = c.state == 8 ? kMsgGameStateChunk : kMsgOrdersChunk;
        const uint8_t end = c.state == 8 ? kMsgGameStateEnd : kMsgOrdersEnd;
        Bytes junk(20000);
        for (size_t i = 0; i < junk.size(); ++i)
            junk[i] = uint8_t(i * 7 + 3);
        SendFile(junk, chunk, end);
        // A state that takes no file of that code ignores it: the unknown code follows.
        Send({0xEE});
        break;
    }
    case Breach::GoesAway:
        peer_.CloseEndpoint();
        break;
    }
    StepUntil([] { return false; });
    EXPECT_EQ(AlertLine(), kLost);
    // The game is over on this machine: nothing more goes out, nothing is left half-read.
    EXPECT_FALSE(NetIsConnected());
    // Any autosave written reads back as a game.
    const std::string autosave = userDir_.File("Saved Games/Autosave.qve");
    if (std::filesystem::exists(autosave)) {
        FileStream in;
        ASSERT_TRUE(in.OpenPath(autosave.c_str(), false, 5));
        EXPECT_TRUE(game_->ReadSavedGame(in, nullptr));
        in.Close();
    }
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (int32_t state : {1, 4, 6, 8, 10, 12, 17})
        for (Breach b : {Breach::UnknownCode, Breach::ShortMessage, Breach::NotAGame, Breach::GoesAway})
            cases.push_back({state, b});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachState, NetworkHostilePeer, testing::ValuesIn(AllCases()), Name);

} // namespace

namespace {

using NetworkTimeLimit = NetworkPeerFixture;

// With a time limit, the orders end by themselves when the time is spent; once both players
// waived the limit for the turn, nothing happens.
TEST_F(NetworkTimeLimit, SpentTimeEndsTheOrders)
{
    TakeHostTo(6);
    if (HasFatalFailure())
        return;
    game_->SetTurnTimeLimit(60000);
    game_->SetTurnTimerReference(int32_t(platform::TickCount()));
    EXPECT_EQ(game_->TurnSecondsLeft(), 135);
    Step(134000);
    EXPECT_EQ(game_->NetworkState(), 6);
    Step(1000);
    EXPECT_EQ(game_->TurnSecondsLeft(), 0);
    EXPECT_EQ(game_->NetworkState(), 7) << "the orders ended by themselves";
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 8; }));
}

TEST_F(NetworkTimeLimit, AWaiverBothAgreedKeepsTheOrdersOpen)
{
    TakeHostTo(6);
    if (HasFatalFailure())
        return;
    game_->SetTurnTimeLimit(60000);
    game_->SetTurnTimerReference(int32_t(platform::TickCount()));
    EXPECT_TRUE(game_->ToggleWaiverRequest());
    Send({kMsgWaiverRequest});
    ASSERT_TRUE(StepUntil([&] { return Received(kMsgWaiverAnswer); }));
    EXPECT_TRUE(game_->TimeLimitWaived());
    // Past the limit, with the link kept alive on both ends.
    for (int i = 0; i < 20; ++i) {
        Step(10000);
        peer_.EventLoopStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Step(0);
    }
    EXPECT_EQ(game_->OpenAlert(), nullptr);
    EXPECT_EQ(game_->NetworkState(), 6);
}

} // namespace
