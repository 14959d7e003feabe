// The battle view's time-limit lines once the host's orders are in and it waits for the opponent's
// turn: a timer that ran to the end of the orders is not a disabled one, and a waiver the host
// asked for stays shown until the turn goes on; only a timer both players stopped reads "Timer
// Disabled".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetworkPeerFixture.h"
#include "PlayersView.h"
#include "battle/Battle.h"
#include "shell/GameMessages.h"

namespace network_timer_line_test {

namespace {

const std::string kMine = "You have requested that the time limit be ignored for this turn.";

enum class Before { Nothing, HostAsks, BothAgree };

struct Case {
    Before before;
    std::vector<std::string> lines; // the view's timer and notice lines in network state 8
};

std::string Name(const testing::TestParamInfo<Case>& info)
{
    static const char* const kNames[] = {"TimerRan", "HostAsked", "BothAgreed"};
    return kNames[int(info.param.before)];
}

class NetworkTimerLine : public NetworkPeerFixture, public testing::WithParamInterface<Case> {
  protected:
    void PressWaiverKey()
    {
        received_.clear();
        Type('p', true);
        ASSERT_TRUE(StepUntil([&] { return Received(kMsgWaiverRequest); }));
    }
};

TEST_P(NetworkTimerLine, WhileTheHostWaitsForTheOpponentsTurn)
{
    hostSide_ = kAxisPlayer;
    hostBattle_ = shipped_.front().path;
    hostTimeLimitEntry_ = 1;
    if (!HostIsIn(6))
        return;
    ASSERT_EQ(game_->TurnTimeLimit(), 60000);
    if (GetParam().before != Before::Nothing)
        PressWaiverKey();
    if (GetParam().before == Before::BothAgree) {
        received_.clear();
        Send({kMsgWaiverRequest});
        ASSERT_TRUE(StepUntil([&] { return Received(kMsgWaiverAnswer); }));
        ASSERT_EQ(game_->TurnTimerReference(), 0) << "both asked: the timer stopped";
    }
    // The host's player ends the set-up and waits for the opponent's turn.
    gBattle->HandleBattleCommand(9);
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 8; }));
    EXPECT_EQ(TimerAndNoticeLines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Each, NetworkTimerLine,
                         testing::Values(Case{Before::Nothing, {}}, Case{Before::HostAsks, {kMine}},
                                         Case{Before::BothAgree, {"Timer Disabled"}}),
                         Name);

} // namespace

} // namespace network_timer_line_test
