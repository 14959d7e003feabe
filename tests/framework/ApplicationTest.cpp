#include <gtest/gtest.h>

#include "support/AppFixture.h"

namespace {

// Quits from its first idle call and notes whether the loop still ran when the record came back.
class QuittingClient : public ApplicationClient {
  public:
    void GetDisplaySettings(uint8_t* record) override
    {
        record[0] = 0;
        record[1] = 0;
        record[10] = 77;
    }
    void Idle() override
    {
        if (gApplication)
            gApplication->Quit();
    }
    void SetDisplaySettings(const uint8_t* record) override
    {
        ++returned;
        loopRunning = gApplication->IsMainLoopRunning();
        accepted3D = record[0];
        kept = record[10];
    }
    int returned = 0;
    bool loopRunning = false;
    uint8_t accepted3D = 0;
    uint8_t kept = 0;
};

} // namespace

using ApplicationTest = AppFixture;

TEST_F(ApplicationTest, RootCoversTheScreenWhateverWasAsked)
{
    EXPECT_EQ(app().RootPane()->GetBounds(), (Rect{0, 0, 800, 600}));
    EXPECT_EQ(gScreenWidth, 800);
    EXPECT_EQ(gScreenHeight, 600);
}

TEST_F(ApplicationTest, ClientGetsTheDisplaySettingsBackBeforeTheLoopEnds)
{
    auto* client = new QuittingClient;
    app().Run(client);
    EXPECT_EQ(client->returned, 1);
    EXPECT_TRUE(client->loopRunning);
    EXPECT_EQ(client->accepted3D, 1);
    EXPECT_EQ(client->kept, 77);
    EXPECT_FALSE(app().IsMainLoopRunning());
    EXPECT_EQ(gGameNotStarted, 0);
}

TEST_F(ApplicationTest, DisplayReadyComesOnceAndClearsNotStarted)
{
    auto* client = new RecordingClient;
    StartWith(client);
    EXPECT_EQ(client->readies, 1);
    EXPECT_EQ(gGameNotStarted, 0);
    app().EndDisplayTest(true, true);
    EXPECT_EQ(client->readies, 1);
}

TEST_F(ApplicationTest, NoFrameWhenNothingIsQueuedAndThreeDIsOff)
{
    auto* client = new RecordingClient;
    StartWith(client);
    app().EventStep(); // draws whatever start-up queued
    ASSERT_EQ(app().RedrawQueueCount(), 0);
    ASSERT_FALSE(app().IsDrawing3D());
    const uint32_t frames = app().FramesDrawn();
    const uint32_t delta = app().FrameDelta();
    const int onFrames = client->frames;
    app().EventStep();
    app().EventStep();
    EXPECT_EQ(app().FramesDrawn(), frames);
    EXPECT_EQ(app().FrameDelta(), delta);
    EXPECT_EQ(client->frames, onFrames);

    MakePane(nullptr, 10, 10, 50, 50);
    app().EventStep();
    EXPECT_EQ(app().FramesDrawn(), frames + 1);
    EXPECT_EQ(client->frames, onFrames + 1);
    EXPECT_EQ(app().RedrawQueueCount(), 0);
}

TEST_F(ApplicationTest, QueueingAnAncestorDropsItsQueuedDescendants)
{
    app().EventStep();
    Pane* a = MakePane(nullptr, 0, 0, 200, 200);
    Pane* b = MakePane(a, 10, 10, 50, 50);
    Pane* c = MakePane(b, 1, 1, 5, 5);
    Pane* other = MakePane(nullptr, 300, 300, 20, 20);
    app().DrawFrame();
    ASSERT_EQ(app().RedrawQueueCount(), 0);

    c->Invalidate();
    other->Invalidate();
    EXPECT_EQ(app().RedrawQueueCount(), 2);
    b->Invalidate();
    EXPECT_TRUE(app().IsQueuedForRedraw(b));
    EXPECT_FALSE(app().IsQueuedForRedraw(c));
    c->Invalidate(); // covered by its queued ancestor
    EXPECT_FALSE(app().IsQueuedForRedraw(c));
    a->Invalidate();
    EXPECT_TRUE(app().IsQueuedForRedraw(a));
    EXPECT_FALSE(app().IsQueuedForRedraw(b));
    EXPECT_TRUE(app().IsQueuedForRedraw(other));
    EXPECT_EQ(app().RedrawQueueCount(), 2);
}

TEST_F(ApplicationTest, TickCountWrapRunsTheSlowSoundServiceAtOnce)
{
    const uint32_t before = app().SlowSoundServices();
    app().SoundServiceAt(0xFFFFFF00u);
    EXPECT_EQ(app().SlowSoundServices(), before + 1);
    app().SoundServiceAt(0xFFFFFF10u); // 16 ms later
    EXPECT_EQ(app().SlowSoundServices(), before + 1);
    app().SoundServiceAt(0xFFFFFFFFu); // 255 ms later
    EXPECT_EQ(app().SlowSoundServices(), before + 1);
    app().SoundServiceAt(5); // the tick count wrapped: only 261 ms have passed
    EXPECT_EQ(app().SlowSoundServices(), before + 2);
    app().SoundServiceAt(5 + 333);
    EXPECT_EQ(app().SlowSoundServices(), before + 3);
}

TEST_F(ApplicationTest, BusyLevelStaysWithinItsRange)
{
    app().DecrementBusy();
    EXPECT_EQ(app().BusyLevel(), 0);
    app().SetBusy(true);
    app().SetBusy(true);
    EXPECT_EQ(app().BusyLevel(), 1);
    for (int i = 0; i < 1200; ++i)
        app().IncrementBusy();
    EXPECT_EQ(app().BusyLevel(), 999);
    app().SetBusy(true);
    EXPECT_EQ(app().BusyLevel(), 999);
    app().SetBusy(false);
    EXPECT_EQ(app().BusyLevel(), 0);
}

TEST_F(ApplicationTest, WindowStackFrontIsTheNewestAndRemovalForgetsIt)
{
    EXPECT_EQ(app().FrontWindow(), nullptr);
    Pane* w1 = MakePane(nullptr, 0, 0, 100, 100);
    Pane* w2 = MakePane(nullptr, 0, 0, 50, 50);
    w1->OpenAsWindow();
    w2->OpenAsWindow();
    EXPECT_EQ(app().FrontWindow(), w2);
    delete w2;
    EXPECT_EQ(app().FrontWindow(), w1);
}

TEST_F(ApplicationTest, SpeedIndexIsWideAndClamped)
{
    struct Case {
        uint64_t rounds;
        uint32_t ms;
        int32_t index;
    };
    const Case cases[] = {
        {3925, 100, 1000},        // the reference machine
        {1, 150, 1},              // one slow round still gives a positive index
        {40000000, 100, 1000000}, // a 32-bit product would have gone negative here
        {uint64_t(1) << 40, 100, 1000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Application::SpeedIndex(c.rounds, c.ms), c.index) << c.rounds;
    EXPECT_GE(app().CpuSpeed(), 1);
}

TEST_F(ApplicationTest, ProgramFolderEndsWithASeparator)
{
    PString255 folder;
    app().GetDataFolder(folder);
    ASSERT_GT(folder.Length(), 0);
    EXPECT_EQ(folder.CharFromEnd(0), '/');
}

TEST_F(ApplicationTest, FillRectReachesOneFurtherInsideTheScreen)
{
    app().EventStep();
    platform::Surface565& f = app().Frame();
    app().FillRect(Rect{10, 10, 20, 20}, 0xFFFF);
    EXPECT_EQ(f.Row(20)[20], 0xFFFF);
    EXPECT_EQ(f.Row(21)[21], 0);
    app().FillRect(Rect{790, 590, 800, 600}, 0x1234); // at the screen's edge nothing grows
    EXPECT_EQ(f.Row(599)[799], 0x1234);
}
