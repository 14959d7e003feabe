#include <gtest/gtest.h>

#include "framework/Timing.h"
#include "platform/Clock.h"
#include "support/AppFixture.h"

namespace {

// The loop as the program runs it: paced, with the clock moved by hand so that nothing depends on
// how fast the test runs.
class FramePacingTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        platform::SetManualClock(true, 100000);
        app().SetFramePacing(true);
        app().SetFrameInterval(kInterval);
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        platform::SetManualClock(false, 0);
    }
    void Step(uint32_t ms)
    {
        platform::AdvanceManualClock(ms);
        app().EventStep();
    }

    static constexpr uint32_t kInterval = 17;
};

// A pane that asks to be called at every step.
class EveryStepPane : public Pane {
  public:
    void Idle() override { ++idles; }
    int idles = 0;
};

TEST_F(FramePacingTest, WithoutARefreshRateFramesComeSixtyTimesASecond)
{
    // A fresh Application on a display that does not say its refresh (its speed test needs the
    // real clock).
    AppFixture::TearDown();
    platform::SetManualClock(false, 0);
    AppFixture::SetUp();
    EXPECT_EQ(app().FrameInterval(), 17u);
}

TEST_F(FramePacingTest, AtMostOneFramePerInterval)
{
    StartWith(new RecordingClient);
    Step(0);
    const uint32_t frames = app().FramesDrawn();
    Pane* pane = MakePane(nullptr, 0, 0, 10, 10);
    struct Case {
        uint32_t advance;
        bool drawn;
    };
    // Invalidated again before each step; drawn only when the interval since the last frame is over.
    const Case cases[] = {{0, false}, {10, false}, {7, true}, {16, false}, {1, true}, {40, true}};
    uint32_t expected = frames;
    for (const Case& c : cases) {
        pane->Invalidate();
        Step(c.advance);
        expected += c.drawn ? 1 : 0;
        EXPECT_EQ(app().FramesDrawn(), expected) << c.advance;
    }
    // What waited is drawn, not lost.
    EXPECT_EQ(app().RedrawQueueCount(), 0);
}

TEST_F(FramePacingTest, TheStepWaitsForTheNextFrameInsteadOfSpinning)
{
    StartWith(new RecordingClient);
    Step(0);
    const uint32_t now = TickCount();
    // Nothing to do: the longest wait.
    EXPECT_EQ(app().IdleWaitMilliseconds(now), Application::kLongestIdleWait);
    // A frame to draw just after one was drawn: until the next is due, not 0.
    Pane* pane = MakePane(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(app().IdleWaitMilliseconds(now), kInterval);
    EXPECT_EQ(app().IdleWaitMilliseconds(now + 5), kInterval - 5);
    EXPECT_EQ(app().IdleWaitMilliseconds(now + kInterval), 0u);
    Step(kInterval);
    // A pane idling at every step and one tracking the mouse are paced the same way.
    auto* idler = new EveryStepPane;
    idler->Place(nullptr, 0, 0, 1, 1);
    idler->SetIdleInterval(0);
    Step(kInterval);
    EXPECT_EQ(app().IdleWaitMilliseconds(TickCount()), kInterval);
    idler->SetIdleInterval(-1);
    app().CaptureMouse(pane);
    EXPECT_EQ(app().IdleWaitMilliseconds(TickCount() + 2), kInterval - 2);
    app().ReleaseMouse();
    // A request of the display test is answered at once.
    gDisplayChangeRequest = 4;
    EXPECT_EQ(app().IdleWaitMilliseconds(TickCount()), 0u);
    gDisplayChangeRequest = 0;
}

TEST_F(FramePacingTest, TheDisplayTestDrawsOnlyWhenSomethingChanged)
{
    auto* client = new RecordingClient;
    app().StartClient(client);
    ASSERT_TRUE(app().IsDisplayTestRunning());
    ASSERT_TRUE(app().IsDrawing3D());
    Step(0);
    const uint32_t frames = app().FramesDrawn();
    EXPECT_GT(frames, 0u);
    for (int i = 0; i < 10; ++i)
        Step(100);
    EXPECT_EQ(app().FramesDrawn(), frames);
    EXPECT_GT(app().IdleWaitMilliseconds(TickCount()), 0u);
    // A change of its panes is drawn.
    app().RootPane()->Invalidate();
    Step(kInterval);
    EXPECT_EQ(app().FramesDrawn(), frames + 1);
}

TEST_F(FramePacingTest, OnceTheGameRunsThe3DSceneIsDrawnEveryInterval)
{
    auto* client = new RecordingClient;
    StartWith(client);
    app().SetDrawing3D(true);
    Step(0);
    const uint32_t frames = app().FramesDrawn();
    for (int i = 0; i < 5; ++i)
        Step(kInterval);
    EXPECT_EQ(app().FramesDrawn(), frames + 5);
    Step(3);
    EXPECT_EQ(app().FramesDrawn(), frames + 5);
    app().SetDrawing3D(false);
}

} // namespace
