// The Game when the player leaves the window and comes back: a replay running on the battle
// screen stops, and the main screen gives the Renderer back this machine's texture detail.
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "map/SceneFixture.h"
#include "shell/Game.h"

namespace {

constexpr int32_t kPaused = 13;
constexpr int32_t kForward = 14;
constexpr int32_t kPlaying = 15;

using GameActivationTest = SceneFixture;

} // namespace

TEST_F(GameActivationTest, LeavingTheWindowPausesAReplayOnlyOnTheBattleScreen)
{
    const struct {
        const char* name;
        int32_t screenMode;
        int32_t playback;
        int32_t after;
    } cases[] = {
        {"playing on the battle screen", kScreenModeBattle, kPlaying, kPaused},
        {"jumping on the battle screen", kScreenModeBattle, kForward, kPaused},
        {"already paused", kScreenModeBattle, kPaused, kPaused},
        {"orders phase", kScreenModeNone, kPlaying, kPlaying},
        {"alert open", kScreenModeAlert, kPlaying, kPlaying},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game().SetScreenMode(c.screenMode);
        ASSERT_EQ(game().ScreenMode(), c.screenMode);
        battle().playbackMode = c.playback;
        game().OnDeactivate();
        EXPECT_EQ(battle().playbackMode, c.after);
        EXPECT_EQ(game().ScreenMode(), c.screenMode) << "leaving changes no screen";
    }
}

TEST_F(GameActivationTest, LeavingTheWindowWithoutABattleDoesNothing)
{
    game().SetScreenMode(kScreenModeBattle);
    battle().playbackMode = kPlaying;
    gBattle = nullptr;
    game().OnDeactivate();
    EXPECT_EQ(battle().playbackMode, kPlaying);
    gBattle = &battle();
}

TEST_F(GameActivationTest, TheMainScreenHandsThisMachinesTextureDetailBack)
{
    // 2,300 KB of video memory: the lowest detail, 5.
    game().SetDetailLevel(2300, 0);
    ASSERT_EQ(renderer().GetTextureLevel(), 5u);
    // The other player's detail, or a battle's own, was left behind.
    renderer().SetTextureLevel(1u);
    game().SetScreenMode(kScreenModeBattle);
    game().ShowMainScreen(false);
    EXPECT_EQ(renderer().GetTextureLevel(), 5u);
    EXPECT_EQ(game().ScreenMode(), kScreenModeNone);
}
