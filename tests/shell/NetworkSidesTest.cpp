// A TCP/IP game seen from each machine: the host sees the side he chose through the screens, and
// the guest, who plays the whole game the host sent him, sees the other side.
#include <algorithm>

#include "NetworkPeerFixture.h"
#include "PlayersView.h"
#include "framework/TextField.h"

namespace {

class NetworkSides : public NetworkPeerFixture, public testing::WithParamInterface<int32_t> {};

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
