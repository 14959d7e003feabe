// A TCP/IP game seen from each machine: the host sees the side he chose through the screens, and
// the guest, who plays the whole game the host sent him, sees the other side.
#include <algorithm>

#include "NetworkPeerFixture.h"
#include "PlayersView.h"
#include "framework/TextField.h"

namespace {

class NetworkSides : public NetworkPeerFixture, public testing::WithParamInterface<int32_t> {
  protected:
    // The guest's part from the state that waits for the host's game: the game as the host sent
    // it, then the guest's steps up to his battle screen (the briefings, a new password).
    void JoinWith(const Bytes& hostGame)
    {
        Game& guest = StartToMainScreen();
        guest.ShowMainScreen(false);
        guest.SetPlayKind(kPlayNetwork);
        guest.SetHost(false);
        guest.SetNetworkState(5);
        for (size_t at = 0; at < hostGame.size(); at += kChunkPayloadBytes) {
            const size_t length = std::min<size_t>(kChunkPayloadBytes, hostGame.size() - at);
            Bytes chunk{kMsgGameStateChunk};
            chunk.insert(chunk.end(), hostGame.begin() + long(at), hostGame.begin() + long(at + length));
            guest.OnNetMessage(chunk.data(), int32_t(chunk.size()));
        }
        const uint8_t end = kMsgGameStateEnd;
        guest.OnNetMessage(&end, 1);
        // Return, as the player answers each: the briefings' done buttons and the password.
        for (int i = 0; i < 6 && !(gBattle && gBattle->controlPanel); ++i) {
            if (guest.PasswordField())
                guest.PasswordField()->TypeChar('g');
            Type('\r');
            Pump();
        }
        Step(10);
    }
};

} // namespace

TEST_P(NetworkSides, HostAndGuestEachSeeTheirOwnSide)
{
    const int32_t hostSide = GetParam();
    const auto battle = std::find_if(shipped_.begin(), shipped_.end(),
                                     [](const Shipped& s) { return s.file == "Brennet Crossroads"; });
    ASSERT_NE(battle, shipped_.end());
    hostSide_ = hostSide;
    hostBattle_ = battle->path;
    if (!HostIsIn(6))
        return;
    ASSERT_TRUE(gBattle->inSetup);
    ExpectTheViewOfSide(hostSide, "the TCP/IP host");
    const Bytes sent = hostGame_;
    ASSERT_GT(sent.size(), 1000u);

    peer_.CloseEndpoint();
    Shutdown();
    Open(800, 600);
    ASSERT_NO_FATAL_FAILURE(JoinWith(sent));
    ASSERT_NE(gBattle, nullptr);
    ASSERT_NE(gBattle->controlPanel, nullptr);
    EXPECT_EQ(game_->PlayKind(), kPlayNetwork);
    EXPECT_FALSE(game_->IsHost());
    ASSERT_TRUE(gBattle->inSetup);
    ExpectTheViewOfSide(1 - hostSide, "the TCP/IP guest");
}

INSTANTIATE_TEST_SUITE_P(EachSide, NetworkSides, testing::Values(kAxisPlayer, kAlliedPlayer),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == kAxisPlayer ? "HostAxis" : "HostAllied");
                         });
