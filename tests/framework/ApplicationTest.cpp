#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/PicturePixels.h"
#include "framework/Random.h"
#include "support/AppFixture.h"

namespace {

// Quits from its first idle call and notes whether the loop still ran when the record came back.
class QuittingClient : public ApplicationClient {
  public:
    // The 800 x 600 mode of the headless screen, accepted before: taken without the test screen.
    void GetDisplaySettings(uint8_t* record) override
    {
        record[0] = 1;
        record[1] = 0;
        record[2] = 1;
        record[20] = 1;
        record[40] = 800 & 0xFF;
        record[41] = 800 >> 8;
        record[44] = 600 & 0xFF;
        record[45] = 600 >> 8;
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

// The window seeds from the clock; the fixture's seed stands in its place, so two runs of a test
// (or a test run alone and after others) draw the same squads and pictures.
TEST_F(ApplicationTest, EveryTestStartsBothGeneratorsFromTheSameSeed)
{
    EXPECT_EQ(gRandom.State(), kTestSeed);
    EXPECT_EQ(gPresentationRandom.State(), kTestSeed);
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

TEST(ApplicationWindow, AWindowThatCannotBeMadeBeepsOnceAndStartsNoClient)
{
    // Each test runs in a process of its own, so the video system is not started yet.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    const unsigned beeps = platform::BeepCount();
    gApplication = new Application;
    platform::DisplayOptions options;
    options.windowed = true;
    EXPECT_FALSE(gApplication->CreateMainWindow(options));
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    EXPECT_EQ(gApplication->RootPane(), nullptr);
    EXPECT_EQ(gApplication->Client(), nullptr);
    Application* a = gApplication;
    DeleteAndNull(a);
    gApplication = nullptr;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

namespace {
class ActivationClient : public RecordingClient {
  public:
    void OnDeactivate() override { ++deactivations; }
    void OnActivate() override { ++activations; }
    int deactivations = 0;
    int activations = 0;
};
} // namespace

TEST_F(ApplicationTest, MinimizeDuringQuittingOnlyMinimises)
{
    auto* client = new ActivationClient;
    StartWith(client);
    app().Minimize();
    EXPECT_EQ(client->deactivations, 1);
    app().Quit();
    app().Minimize();
    EXPECT_EQ(client->deactivations, 1);
}

TEST_F(ApplicationTest, MinimisedWindowStopsDrawingUntilRestored)
{
    auto* client = new ActivationClient;
    StartWith(client);
    app().EventStep();
    platform::Event e;
    e.kind = platform::EventKind::Deactivate;
    platform::InjectEvent(e);
    app().EventStep();
    EXPECT_FALSE(app().IsActive());
    EXPECT_EQ(client->deactivations, 1);
    const uint32_t frames = app().FramesDrawn();
    MakePane(nullptr, 0, 0, 10, 10);
    app().DrawFrame();
    EXPECT_EQ(app().FramesDrawn(), frames);
    // Focus going elsewhere is not minimising: nothing stops.
    e.kind = platform::EventKind::Activate;
    platform::InjectEvent(e);
    e.kind = platform::EventKind::FocusLost;
    platform::InjectEvent(e);
    app().EventStep();
    app().EventStep();
    EXPECT_TRUE(app().IsActive());
    EXPECT_EQ(client->activations, 1);
    EXPECT_GT(app().FramesDrawn(), frames);
}

TEST_F(ApplicationTest, FastTypingReachesTheFieldInOneStep)
{
    struct Field : Pane {
        void TypeChar(uint8_t c) override { typed += static_cast<char>(c); }
        std::string typed;
    };
    StartWith(new RecordingClient);
    auto* field = new Field;
    field->Place(nullptr, 0, 0, 100, 20);
    app().RegisterTextField(field, true);
    app().EventStep();
    ASSERT_EQ(app().FocusedField(), field);
    for (char c : std::string("abcdefg")) {
        platform::Event e;
        e.kind = platform::EventKind::Char;
        e.character = static_cast<uint8_t>(c);
        platform::InjectEvent(e);
    }
    app().EventStep();
    EXPECT_EQ(field->typed, "abcdef"); // the typed one and at most five drained after it
    app().EventStep();
    EXPECT_EQ(field->typed, "abcdefg");
}

TEST_F(ApplicationTest, EdgeScrollDirections)
{
    struct Case {
        int x, y, dx, dy;
    };
    const Case cases[] = {
        {0, 300, -1, 0}, {1, 300, 0, 0},   {798, 300, 0, 0}, {799, 300, 1, 0},
        {400, 0, 0, -1}, {400, 599, 0, 1}, {0, 0, -1, -1},   {400, 300, 0, 0},
    };
    for (const Case& c : cases) {
        app().UpdateEdgeScroll(c.x, c.y);
        EXPECT_EQ(app().EdgeScrollX(), c.dx) << c.x << "," << c.y;
        EXPECT_EQ(app().EdgeScrollY(), c.dy) << c.x << "," << c.y;
    }
}

// A frame letterboxed on a wider screen has black margins beside it. A pointer resting in a
// margin stands beyond the frame's edge by more than a pixel and scrolls nothing; one pushed to
// the screen's own edge stands one pixel beyond the frame's edge and scrolls.
TEST_F(ApplicationTest, EdgeScrollInTheMarginsOfALetterboxedFrame)
{
    struct Case {
        int x, y, dx, dy;
    };
    const Case cases[] = {
        {-77, 300, 0, 0}, {-2, 300, 0, 0},  {-1, 300, -1, 0}, {800, 300, 1, 0},
        {801, 300, 0, 0}, {900, 300, 0, 0}, {400, -40, 0, 0}, {400, -1, 0, -1},
        {400, 600, 0, 1}, {400, 650, 0, 0}, {-77, 0, 0, -1},  {-1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        app().UpdateEdgeScroll(c.x, c.y);
        EXPECT_EQ(app().EdgeScrollX(), c.dx) << c.x << "," << c.y;
        EXPECT_EQ(app().EdgeScrollY(), c.dy) << c.x << "," << c.y;
    }
}

TEST_F(ApplicationTest, FrameRateMeterOverTheLastSixFrames)
{
    app().MeasureFrameRate(1000);
    EXPECT_FLOAT_EQ(app().FramesPerSecond(), 8.0f); // nothing to measure yet
    app().MeasureFrameRate(1100);
    EXPECT_FLOAT_EQ(app().FramesPerSecond(), 10.0f);
    for (uint32_t t = 1200; t <= 1500; t += 100)
        app().MeasureFrameRate(t);
    app().MeasureFrameRate(1550); // the ring is full: six frames since 1000
    EXPECT_FLOAT_EQ(app().FramesPerSecond(), 6000.0f / 550.0f);
}

TEST_F(ApplicationTest, SpeedTestLeavesBothGeneratorsAlone)
{
    // The number of rounds depends on the machine's speed; neither stream may show it.
    SeedRandom(12345);
    gPresentationRandom.Seed(678);
    app().MeasureCpuSpeed();
    EXPECT_EQ(gRandom.State(), 12345u);
    EXPECT_EQ(gPresentationRandom.State(), 678u);
    EXPECT_GT(app().CpuSpeed(), 0);
}

// A picture blitted onto the screen lands pixel for pixel where the plain per-pixel rule puts it:
// the source rectangle cut to the picture, the screen's edges cutting the rest, the key colour
// left out when asked. Fills reach their clipped rectangle and no further.
TEST_F(ApplicationTest, BlitsAndFillsLandWhereThePerPixelRulePutsThem)
{
    app().EventStep();
    platform::Surface565& f = app().Frame();
    PixelBlock picture;
    picture.width = 37;
    picture.height = 23;
    constexpr uint16_t kKey = 0xF81F;
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels.push_back(i % 7 == 3 ? kKey : static_cast<uint16_t>(0x0100 + i));
    const auto paintBackground = [&f] {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                f.Row(y)[x] = static_cast<uint16_t>((x * 3 + y * 5) & 0x7FF);
    };
    struct Case {
        int x, y;
        Rect from;
        bool keyed;
    };
    const Case cases[] = {
        {100, 100, Rect{0, 0, 37, 23}, false},  {100, 100, Rect{0, 0, 37, 23}, true},
        {-10, -7, Rect{0, 0, 37, 23}, true},    {780, 590, Rect{0, 0, 37, 23}, false},
        {5, 5, Rect{-4, -3, 50, 40}, true},     {790, -20, Rect{3, 2, 30, 21}, false},
        {-100, 50, Rect{0, 0, 37, 23}, false},  {200, 650, Rect{0, 0, 37, 23}, true},
        {300, 300, Rect{20, 10, 10, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y << (c.keyed ? " keyed" : ""));
        paintBackground();
        std::vector<uint16_t> expected;
        for (int y = 0; y < f.height; ++y)
            expected.insert(expected.end(), f.Row(y), f.Row(y) + f.width);
        const Rect src{std::max(c.from.left, 0), std::max(c.from.top, 0),
                       std::min(c.from.right, picture.width), std::min(c.from.bottom, picture.height)};
        for (int sy = src.top; sy < src.bottom; ++sy)
            for (int sx = src.left; sx < src.right; ++sx) {
                const int tx = c.x + (sx - c.from.left), ty = c.y + (sy - c.from.top);
                const uint16_t p = picture.At(sx, sy);
                if (tx >= 0 && ty >= 0 && tx < f.width && ty < f.height && (!c.keyed || p != kKey))
                    expected[static_cast<size_t>(ty) * f.width + tx] = p;
            }
        app().BlitSurface(c.x, c.y, picture, c.from, c.keyed, kKey);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                ASSERT_EQ(f.Row(y)[x], expected[static_cast<size_t>(y) * f.width + x])
                    << "pixel " << x << ", " << y;
    }
    // A fill: every pixel of its rectangle (one further where the screen goes on), nothing else.
    for (const Rect& r :
         {Rect{10, 20, 30, 25}, Rect{-5, -5, 3, 800}, Rect{780, 0, 900, 600}, Rect{50, 50, 50, 60}}) {
        paintBackground();
        app().FillRect(r, 0xABCD);
        const int right = r.right < f.width ? r.right + 1 : r.right;
        const int bottom = r.bottom < f.height ? r.bottom + 1 : r.bottom;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const bool inside = x >= r.left && x < right && y >= r.top && y < bottom;
                ASSERT_EQ(f.Row(y)[x], inside ? 0xABCD : static_cast<uint16_t>((x * 3 + y * 5) & 0x7FF))
                    << "fill " << r.left << "," << r.top << " pixel " << x << ", " << y;
            }
    }
}
