// A TCP/IP game broken off and resumed from its autosave, as the players resume it: the host picks
// the autosave from the list and hosts it again, the guest takes the game the host sends. The
// autosave after a replay resumes in a turn that takes orders on both machines; the one written
// when the orders had already been given resumes with "AUTOSAVE RELOAD" and no orders for that
// turn, and its GO brings the next turn's orders back.
#include <filesystem>
#include <ostream>
#include <string>

#include "NetworkPeerFixture.h"
#include "framework/PString.h"
#include "framework/TextField.h"
#include "map/Battlefield.h"
#include "shell/BattleViewPane.h"

namespace {

struct Resume {
    const char* name;
    // Written after the replay (else when this machine ended its orders).
    bool afterReplay;
};

void PrintTo(const Resume& resume, std::ostream* out)
{
    *out << resume.name;
}

class AutosaveResume : public NetworkPeerFixture, public testing::WithParamInterface<Resume> {
  protected:
    static constexpr int32_t kGo = 9;
    static constexpr int32_t kReplayDone = 10;
    static constexpr const char* kReloadNotice =
        "AUTOSAVE RELOAD: No orders permitted in this turn.  Just click GO.";

    std::string SavedGames() const { return userDir_.File("Saved Games"); }
    // The notice lines the battle view draws over the battlefield, the first of them.
    static std::string FirstNotice()
    {
        auto* view = gBattle ? dynamic_cast<BattleViewPane*>(gBattle->GetBattlefield()->ViewPane()) : nullptr;
        if (!view)
            return "<no view>";
        PString255 first, second;
        int32_t y1 = 0, y2 = 0;
        return view->NoticeLines(first, second, y1, y2) > 0 ? std::string(first.CString()) : std::string();
    }
    // Whether the orders phase on this machine takes orders: the battle view's clicks give none
    // while the exchange is busy.
    bool TakesOrders() const { return !game_->IsNetExchangeBusy(); }
    // The peer and this machine start afresh, the user's folder kept.
    void Restart()
    {
        peer_.CloseEndpoint();
        peer_ = RawLinkPeer();
        received_.clear();
        Shutdown();
        Open(800, 600);
        app().SetFramePacing(true);
        app().SetFrameInterval(kFrameMs);
    }
};

} // namespace

TEST_P(AutosaveResume, TakesOrdersOnBothMachinesUnlessTheTurnsOrdersWereGiven)
{
    const Resume& c = GetParam();
    // A TCP/IP game: the set-up, the first turn's orders, the minute computed here and sent.
    if (!HostIsIn(17))
        return;
    const int32_t turn = gBattle->currentTurn;
    if (c.afterReplay) {
        Send({kMsgActionDataReceived});
        ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 19; }));
        gBattle->HandleBattleCommand(kReplayDone);
        ASSERT_EQ(gBattle->currentTurn, turn + 1);
    }
    const std::string resumed = SavedGames() + "/Resumed.qve";
    std::filesystem::copy_file(SavedGames() + "/Autosave.qve", resumed,
                               std::filesystem::copy_options::overwrite_existing);

    // The game is broken off; the host picks the autosave from the list and hosts it again.
    Restart();
    hostSide_ = 0;
    hostBattle_ = resumed;
    if (!HostIsIn(6))
        return;
    ASSERT_NE(gBattle, nullptr);
    EXPECT_EQ(gBattle->currentTurn, c.afterReplay ? turn + 1 : turn);
    EXPECT_EQ(TakesOrders(), c.afterReplay) << "the host";
    EXPECT_EQ(FirstNotice(), c.afterReplay ? "" : kReloadNotice) << "the host";
    const Bytes sent = hostGame_;

    if (!c.afterReplay) {
        // GO, as the notice asks: the turn's orders as they were saved go to the peer, the minute
        // is computed and played, and the next turn takes orders.
        gBattle->HandleBattleCommand(kGo);
        EXPECT_FALSE(game_->AutosaveReload()) << "the end of orders took the flag";
        EXPECT_EQ(FirstNotice(), "");
        EchoOrdersAsTheTurn();
        ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 17 && Received(kMsgActionDataEnd); }));
        Send({kMsgActionDataReceived});
        ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 19; }));
        gBattle->HandleBattleCommand(kReplayDone);
        ASSERT_EQ(game_->NetworkState(), 6);
        EXPECT_EQ(gBattle->currentTurn, turn + 1);
        EXPECT_TRUE(TakesOrders()) << "the host's next turn";
    }

    // The guest takes the game the host sent.
    Restart();
    ASSERT_NO_FATAL_FAILURE(JoinWith(sent));
    ASSERT_NE(gBattle, nullptr);
    ASSERT_EQ(game_->NetworkState(), 6);
    EXPECT_EQ(TakesOrders(), c.afterReplay) << "the guest";
    EXPECT_EQ(FirstNotice(), c.afterReplay ? "" : kReloadNotice) << "the guest";
    if (!c.afterReplay) {
        gBattle->HandleBattleCommand(kGo);
        EXPECT_FALSE(game_->AutosaveReload()) << "the guest's end of orders took the flag";
    }
}

INSTANTIATE_TEST_SUITE_P(Autosaves, AutosaveResume,
                         testing::Values(Resume{"AfterTheReplay", true}, Resume{"AtTheEndOfOrders", false}),
                         [](const testing::TestParamInfo<Resume>& info) {
                             return std::string(info.param.name);
                         });
