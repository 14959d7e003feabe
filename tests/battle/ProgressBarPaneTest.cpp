// The progress pane of the computed minute, drawn by the game's own shell: its place on the
// battle screen, its bar at points of a real computation, and the computing state around it.
#include <gtest/gtest.h>

#include <map>

#include "battle/Battle.h"
#include "battle/InstalledShell.h"
#include "battle/ProgressBarPane.h"
#include "battle/ProgressFixture.h"
#include "framework/FramePacer.h"
#include "platform/Clock.h"

namespace {

// The game's own shell (every hook its own body) that looks at the screen each time the minute
// shows its progress: the bar's row, read across the pane, at the step the minute has reached. A
// tenth of a second passes before each value, so that every one is drawn.
class LookingShell : public InstalledShell {
  public:
    void ShowProgress(int32_t value) override
    {
        platform::AdvanceManualClock(FramePacer::kDefaultInterval);
        BattleShell::ShowProgress(value);
        ProgressBarPane* pane = Progress();
        if (!pane || !gBattle)
            return;
        Look look;
        look.value = value;
        look.visible = pane->IsVisible();
        look.bounds = pane->GetBounds();
        const int32_t y = look.bounds.top + ProgressBarPane::kHeight / 2;
        for (int32_t x = look.bounds.left; x < look.bounds.right; ++x)
            look.row.push_back(gApplication->Frame().Row(y)[x]);
        look.top = gApplication->Frame().Row(look.bounds.top)[look.bounds.left + 5];
        looks[gBattle->stepClock] = look;
    }
    struct Look {
        int32_t value = 0;
        bool visible = false;
        Rect bounds;
        std::vector<uint16_t> row;
        uint16_t top = 0;
    };
    std::map<int32_t, Look> looks;
};

class ProgressBarPaneTest : public ProgressFixture {};

} // namespace

TEST(ProgressBarPaneLayout, FitsAboveTheControlPanelAtBothScreenSizes)
{
    struct Case {
        int32_t width, height, maximum;
    };
    for (const Case& c : {Case{800, 600, 300}, Case{1024, 768, 384}}) {
        const Rect r = ProgressBarPane::BoundsForScreen(c.width, c.height);
        EXPECT_EQ(ProgressBarPane::MaximumForScreen(c.width), c.maximum);
        EXPECT_EQ(r.Height(), ProgressBarPane::kHeight);
        EXPECT_EQ(r.Width(), c.maximum + 2) << "one pixel of border each side";
        EXPECT_EQ(r.left, (c.width - r.Width()) / 2) << "centred";
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, c.width);
        EXPECT_EQ(r.bottom, c.height - 90 - ProgressBarPane::kGapAbovePanel)
            << "over the view, not the panel";
    }
}

TEST_F(ProgressBarPaneTest, TheBarGrowsWithTheComputedMinute)
{
    LookingShell shell;
    const uint16_t blue = app().MakePixel(0, 0, 255);
    const uint16_t ground = app().MakePixel(48, 48, 48);
    battle_->RunActionPhase(true, true);
    EXPECT_EQ(shell.Progress(), nullptr) << "the pane goes when the minute is done";

    // Before the first step (the clock still at -1): value 1, no bar; half way (step 1,199): 151; at the last
    // update (step 2,399): 301, the whole room of 300 pixels.
    struct Case {
        int32_t step, value;
    };
    for (const Case& c : {Case{-1, 1}, Case{1199, 151}, Case{2399, 301}}) {
        SCOPED_TRACE(c.step);
        ASSERT_EQ(shell.looks.count(c.step), 1u);
        const LookingShell::Look& look = shell.looks[c.step];
        EXPECT_TRUE(look.visible);
        EXPECT_EQ(look.value, c.value);
        ASSERT_EQ(look.bounds.Width(), 302);
        EXPECT_EQ(look.row[0], ground) << "the left border";
        EXPECT_EQ(look.row[301], ground) << "the right border";
        EXPECT_EQ(look.top, ground) << "the top border";
        for (int32_t x = 1; x < 301; ++x)
            ASSERT_EQ(look.row[x], x < c.value ? blue : ground) << x;
    }
}

TEST_F(ProgressBarPaneTest, ComputingHidesTheCursorAndTheMinutesEndShowsItAgain)
{
    BattleShell& shell = *gBattleShell;
    // The renderer's own cursor, as on a display without one of its own.
    renderer().cursorPicture = app().NewPicture(1, 2000);
    ASSERT_NE(renderer().cursorPicture, nullptr);
    shell.SetComputing(true);
    EXPECT_TRUE(renderer().cursorHidden);
    ASSERT_NE(shell.Progress(), nullptr);
    EXPECT_TRUE(shell.Progress()->IsVisible());
    EXPECT_EQ(shell.ProgressMaximum(), 300);
    shell.SetComputing(false);
    EXPECT_FALSE(renderer().cursorHidden);
    EXPECT_EQ(shell.Progress(), nullptr);

    // The end of orders brings the cursor back when the redraw hid it.
    app().ShowCursor(false);
    ASSERT_TRUE(renderer().cursorHidden);
    shell.ShowCursorAgain();
    EXPECT_FALSE(renderer().cursorHidden);
}
