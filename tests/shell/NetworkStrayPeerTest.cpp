// A connection to the hosted game's port that goes away before it has answered the host's version
// (a port scan, someone who typed the wrong address and gave up) is no opponent: the host goes on
// waiting on the same port, and the real opponent who comes next connects and plays.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "NetworkPeerFixture.h"
#include "shell/GameMessages.h"
#include "shell/NetworkLink.h"

// Its own names, apart from those of the test files compiled with it.
namespace network_stray_peer_test {

namespace {

const std::string kWaiting = "Waiting for opponent to connect.";

enum class Leaves {
    AtOnce,          // closes before it sends anything, maybe before the host has taken it
    AfterTheVersion, // takes the host's version and closes without an answer
    AfterAKeepAlive, // sends a keep-alive of the link's own, then closes
};

class NetworkStrayPeer : public NetworkPeerFixture, public testing::WithParamInterface<Leaves> {
  protected:
    // The waiting pane says what it said before any peer came.
    bool PaneWaits() const
    {
        if (!game_->NetPane())
            return false;
        for (const std::string& text : TextsBelow(game_->NetPane()))
            if (text.rfind(kWaiting, 0) == 0)
                return true;
        return false;
    }
};

TEST_P(NetworkStrayPeer, LeavesTheHostWaitingForTheRealOpponent)
{
    StartHosting();
    if (HasFatalFailure())
        return;
    const uint16_t port = TheNetworkLink().LocalPort();
    ASSERT_NE(port, 0);
    ASSERT_EQ(game_->NetworkState(), 0);

    RawLinkPeer stray;
    std::vector<Bytes> strayGot;
    ASSERT_TRUE(stray.OpenSession(
        false, kLoopback, port,
        [&](const uint8_t* bytes, int32_t length) { strayGot.emplace_back(bytes, bytes + length); },
        nullptr));
    switch (GetParam()) {
    case Leaves::AtOnce:
        break;
    case Leaves::AfterTheVersion:
        ASSERT_TRUE(StepUntil([&] {
            stray.EventLoopStep();
            return game_->NetworkState() == 1 && !strayGot.empty() && strayGot[0][0] == kMsgVersion;
        }));
        break;
    case Leaves::AfterAKeepAlive:
        stray.SendRecord(NetworkLink::kKeepAlive, 0);
        ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 1; }));
        break;
    }
    stray.CloseEndpoint();

    // Long enough for the host to see the connection come and go: loopback hands the close over
    // at once.
    int steps = 0;
    StepUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ++steps >= 40;
    });
    EXPECT_EQ(AlertLine(), "") << "a peer that never answered the version aborts nothing";
    EXPECT_EQ(game_->NetworkState(), 0);
    EXPECT_TRUE(PaneWaits());
    EXPECT_EQ(TheNetworkLink().LocalPort(), port) << "still on the port the player was told";

    // The real opponent connects to the same port and the game begins.
    ConnectAndTakeHostTo(6);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(game_->NetworkState(), 6);
    EXPECT_EQ(game_->OpenAlert(), nullptr);
    EXPECT_GT(hostGame_.size(), 1000u) << "the whole game went to the real opponent";
    // Once kept, the peer's leaving is the opponent's: the game ends with the alert.
    peer_.CloseEndpoint();
    StepUntil([] { return false; });
    EXPECT_EQ(AlertLine(), "ERROR: Lost connection to opponent. Game aborting.");
}

std::string LeavesName(const testing::TestParamInfo<Leaves>& info)
{
    static const char* const kNames[] = {"AtOnce", "AfterTheVersion", "AfterAKeepAlive"};
    return kNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EachWay, NetworkStrayPeer,
                         testing::Values(Leaves::AtOnce, Leaves::AfterTheVersion, Leaves::AfterAKeepAlive),
                         LeavesName);

} // namespace

} // namespace network_stray_peer_test
