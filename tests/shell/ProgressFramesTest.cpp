// While the minute is computed and while the computer plans its turn, the waiting player sees the
// bars move at about ten frames a second: the first and the last frame always, the others only
// when a tenth of a second has passed since the last one, never waiting for one. The clock is
// moved by hand.
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/FramedPane.h"
#include "battle/InstalledShell.h"
#include "battle/ProgressBarPane.h"
#include "battle/ProgressFixture.h"
#include "opponent/ComputerThinkingWindow.h"
#include "platform/Clock.h"

namespace {

class ProgressFramesTest : public ProgressFixture {};

} // namespace

TEST_F(ProgressFramesTest, TheBarIsPresentedAboutTenTimesASecondWithItsFirstAndFullValues)
{
    InstalledShell shell;
    shell.SetComputing(true);
    const int32_t maximum = shell.ProgressMaximum();
    ASSERT_EQ(maximum, 300);
    struct Case {
        uint32_t msPerValue;
        uint32_t frames;
    };
    // Values 1 to 300 (the full bar). 10 ms apart: the first, one every tenth value (11, 21 ...
    // 291) and the full bar. 0 ms apart (a fast machine): the first and the full bar only.
    // 150 ms apart (a slow one): every value.
    for (const Case& c : {Case{10, 31}, Case{0, 2}, Case{150, 300}}) {
        SCOPED_TRACE(c.msPerValue);
        shell.SetComputing(false);
        shell.SetComputing(true);
        const uint32_t before = app().FramesDrawn();
        for (int32_t value = 1; value <= maximum; ++value) {
            platform::AdvanceManualClock(c.msPerValue);
            shell.ShowProgress(value);
            ASSERT_EQ(shell.Progress()->Value(), value) << "the pane keeps every value for the next frame";
        }
        EXPECT_EQ(app().FramesDrawn() - before, c.frames);
    }
    shell.SetComputing(false);
}

TEST_F(ProgressFramesTest, AWholeMinuteOnAStillClockPresentsTheProgressTwice)
{
    InstalledShell shell;
    const uint32_t before = app().FramesDrawn();
    battle_->RunActionPhase(true, true);
    // The bar's first and full values; the computation draws nothing else while the clock stands.
    EXPECT_LE(app().FramesDrawn() - before, 3u);
}

TEST_F(ProgressFramesTest, TheThinkingWindowPresentsItsFirstStepThenATenthOfASecondApartAndItsFullBar)
{
    InstalledShell shell;
    struct Case {
        int32_t steps;
        uint32_t msPerStep;
        uint32_t frames;
    };
    // 30 planning steps 20 ms apart: the first, one every fifth step (6, 11 ... 26) and the last.
    // On a still clock: the first and the last. 120 ms apart: every step.
    for (const Case& c : {Case{30, 20, 7}, Case{30, 0, 2}, Case{21, 120, 21}}) {
        SCOPED_TRACE(c.msPerStep);
        Pane* framed = CreateFramedPane(app().RootPane(), false);
        auto* window = new ComputerThinkingWindow;
        ShowComputerThinking(window, framed, framed->Colour());
        window->SetStepCount(c.steps);
        const uint32_t before = app().FramesDrawn();
        for (int32_t i = 0; i < c.steps; ++i) {
            platform::AdvanceManualClock(c.msPerStep);
            window->Advance();
        }
        EXPECT_FLOAT_EQ(window->progress, 1.0f);
        EXPECT_EQ(app().FramesDrawn() - before, c.frames);
        DeleteAndNull(framed);
    }
}
