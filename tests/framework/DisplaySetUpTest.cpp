#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/DisplayChoice.h"
#include "framework/ModeTestScreen.h"
#include "framework/PixelFormat.h"
#include "platform/Device3D.h"
#include "platform/DisplayModes.h"
#include "support/AppFixture.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

namespace {

// ---- The mode filter and the order of choices

TEST(DisplayModeFilterTest, KeepsFourByThreeAndFiveByFourButNeverWideModes)
{
    struct Case {
        int bits, w, h;
        bool software;
        bool kept;
    };
    const Case cases[] = {
        {16, 1024, 768, false, true},
        {16, 1280, 1024, false, true},
        {16, 1280, 720, false, false},
        {16, 1920, 1080, false, false},
        {32, 1024, 768, false, false},
        {16, 600, 480, false, false},
        {16, 640, 400, false, false},
        {16, 1600, 1200, false, false}, // larger than the screen
        {16, 1440, 1080, false, true},
        // Below the smallest the screens are laid out for: never offered, as the game would refuse it.
        {16, 640, 480, false, false},
        {16, 800, 600, false, true},
        {16, 800, 599, false, false},
        {16, 799, 600, false, false},
        // A software device offers only the smallest size.
        {16, 640, 480, true, false},
        {16, 800, 600, true, true},
        {16, 1024, 768, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDisplayModeUsable(c.bits, c.w, c.h, 1600, 1100, c.software), c.kept)
            << c.bits << " " << c.w << "x" << c.h << (c.software ? " software" : "");
}

struct ChoiceFixture {
    DisplayDevice display[2];
    Direct3DDevice device[2];
    DisplayMode mode[2];
    DisplayChoice a, b;
    ChoiceFixture()
    {
        a = {};
        b = {};
        a.display = &display[0];
        a.device = &device[0];
        a.mode = &mode[0];
        b.display = &display[1];
        b.device = &device[1];
        b.mode = &mode[1];
        mode[0] = DisplayMode(800, 600, 0);
        mode[1] = DisplayMode(800, 600, 0);
    }
};

TEST(DisplayChoiceOrderTest, FirstRuleThatDiffersDecides)
{
    struct Case {
        const char* rule;
        void (*makeAFirst)(ChoiceFixture&);
    };
    const Case cases[] = {
        {"hardware device", [](ChoiceFixture& f) { f.device[1].hardware = 0; }},
        {"non-display device",
         [](ChoiceFixture& f) {
             f.display[0].nonDisplay = 1;
             f.mode[0] = DisplayMode(640, 480, 0); // later rules favour b
         }},
        {"3-D capabilities",
         [](ChoiceFixture& f) {
             f.display[1].has3D = 0;
             f.display[1].videoMemoryKb = 99999;
         }},
        {"width above 640",
         [](ChoiceFixture& f) {
             f.mode[1] = DisplayMode(640, 480, 0);
             f.display[1].videoMemoryKb = 99999;
         }},
        {"more video memory",
         [](ChoiceFixture& f) {
             f.display[0].videoMemoryKb = 8192;
             f.mode[1] = DisplayMode(1024, 768, 0);
         }},
        {"greater width", [](ChoiceFixture& f) { f.mode[0] = DisplayMode(1024, 768, 85); }},
        {"greater height", [](ChoiceFixture& f) { f.mode[0] = DisplayMode(800, 640, 0); }},
        {"default refresh rate", [](ChoiceFixture& f) { f.mode[1] = DisplayMode(800, 600, 100); }},
        {"higher refresh rate",
         [](ChoiceFixture& f) {
             f.mode[0] = DisplayMode(800, 600, 85);
             f.mode[1] = DisplayMode(800, 600, 60);
         }},
    };
    for (const Case& c : cases) {
        ChoiceFixture f;
        c.makeAFirst(f);
        EXPECT_LT(CompareDisplayChoices(f.a, f.b), 0) << c.rule;
        EXPECT_GT(CompareDisplayChoices(f.b, f.a), 0) << c.rule;
    }
    ChoiceFixture same;
    EXPECT_EQ(CompareDisplayChoices(same.a, same.b), 0);
}

TEST(DisplayChoiceOrderTest, BuildsOneChoicePerModeBestFirst)
{
    ObjectList displays;
    displays.Initialize();
    auto* display = new DisplayDevice;
    auto* device = new Direct3DDevice;
    for (auto size : {std::pair{640, 480}, {1024, 768}, {800, 600}})
        device->modes.Append(new DisplayMode(size.first, size.second, 0));
    display->devices.Append(device);
    displays.Append(display);
    ObjectList choices;
    choices.Initialize();
    BuildDisplayChoices(displays, choices);
    ASSERT_EQ(choices.Count(), 3);
    const int widths[] = {1024, 800, 640};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<DisplayChoice*>(choices.GetAt(i))->mode->width, widths[i]);
}

// ---- The display-settings record

TEST(DisplayRecordTest, StoresAChoiceLittleEndianAndKeepsTheBytesNobodyReads)
{
    ChoiceFixture f;
    f.mode[0] = DisplayMode(1152, 864, 75);
    f.display[0].noGuid = 0;
    for (int i = 0; i < 16; ++i)
        f.display[0].guid[i] = static_cast<uint8_t>(0xA0 + i);
    uint8_t record[64];
    std::memset(record, 0xEE, sizeof record);
    StoreDisplayChoice(f.a, record);
    EXPECT_EQ(record[2], 0);
    EXPECT_EQ(record[4], 0xA0);
    EXPECT_EQ(record[19], 0xAF);
    EXPECT_EQ(record[20], 1);
    EXPECT_EQ(record[40], 0x80); // 1152 = 0x480
    EXPECT_EQ(record[41], 0x04);
    EXPECT_EQ(DisplayRecord::GetInt(record, 44), 864);
    EXPECT_EQ(DisplayRecord::GetInt(record, 48), 75);
    EXPECT_EQ(record[52], 0);
    for (int kept : {0, 1, 3, 21, 22, 23, 53, 54, 55, 56, 63})
        EXPECT_EQ(record[kept], 0xEE) << kept;
    EXPECT_TRUE(DisplayChoiceMatchesRecord(f.a, record));
    f.display[0].guid[7] ^= 1;
    EXPECT_FALSE(DisplayChoiceMatchesRecord(f.a, record));
}

TEST(DisplayRecordTest, WithoutIdentifiersMatchingComesDownToSizeAndRefreshRate)
{
    ChoiceFixture f;
    uint8_t record[64] = {};
    record[2] = 1;
    record[20] = 1;
    DisplayRecord::SetInt(record, 40, 800);
    DisplayRecord::SetInt(record, 44, 600);
    EXPECT_TRUE(DisplayChoiceMatchesRecord(f.a, record));
    DisplayRecord::SetInt(record, 48, 60);
    EXPECT_FALSE(DisplayChoiceMatchesRecord(f.a, record));
    DisplayRecord::SetInt(record, 48, 0);
    record[20] = 0; // the record names a device by identifier; ours has none
    EXPECT_FALSE(DisplayChoiceMatchesRecord(f.a, record));
}

// ---- Pixels and gamma

TEST(PixelFormatTest, MakePixelOfMagentaOn565)
{
    const platform::PixelMasks masks = platform::FramePixelMasks();
    const PixelFormat format = PixelFormat::FromMasks(masks.red, masks.green, masks.blue);
    EXPECT_EQ(format.MakePixel(255, 0, 255), 0xF81F);
    EXPECT_EQ(format.MakePixel(255, 255, 255), 0xFFFF);
    EXPECT_EQ(format.MakePixel(0, 0, 0), 0);
    EXPECT_EQ(format.redLeft, 11);
    EXPECT_EQ(format.greenRight, 2);
    // A 555 layout reads as such.
    const PixelFormat f555 = PixelFormat::FromMasks(0x7C00, 0x03E0, 0x001F);
    EXPECT_EQ(f555.MakePixel(255, 0, 255), 0x7C1F);
    EXPECT_EQ(f555.greenRight, 3);
}

TEST(PixelFormatTest, PixelToArgbScalesEachChannelToFullRange)
{
    const PixelFormat format;
    EXPECT_EQ(format.PixelToArgb(0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(format.PixelToArgb(0xF800), 0xFFFF0000u);
    EXPECT_EQ(format.PixelToArgb(0x0400), 0xFF008100u); // green 32 of 63: 129
    EXPECT_EQ(format.PixelToArgb(0x0000), 0xFF000000u);
}

TEST(GammaTest, RampFollowsThePowerAndHoldsAt65535)
{
    uint16_t ramp[256];
    BuildGammaRamp(1.0f, 1.0f, ramp);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[255], 65535);
    EXPECT_EQ(ramp[128], 32896); // 128 / 255 x 65535
    BuildGammaRamp(2.0f, 1.0f, ramp);
    EXPECT_EQ(ramp[64], 32831); // sqrt(64 / 255) x 65535, truncated
    // A factor above 1 would wrap past 65535 in 16 bits; it holds instead.
    BuildGammaRamp(1.0f, 1.5f, ramp);
    EXPECT_EQ(ramp[255], 65535);
    EXPECT_EQ(ramp[200], 65535);
    EXPECT_EQ(ramp[100], 38550);
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(ramp[i], ramp[i - 1]);
}

TEST(GammaTest, PresentTableMapsEach565PixelThroughTheRamp)
{
    uint16_t ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<uint16_t>(i * 257);
    std::vector<uint32_t> table(65536);
    platform::BuildGammaTable(ramp, table.data());
    EXPECT_EQ(table[0xF81F], 0xFFFF00FFu);
    EXPECT_EQ(table[0x0000], 0xFF000000u);
    BuildGammaRamp(1.0f, 0.5f, ramp);
    platform::BuildGammaTable(ramp, table.data());
    EXPECT_EQ(table[0xFFFF], 0xFF7F7F7Fu);
}

// ---- Set-up on the Application

class DisplaySetUpTest : public AppFixture {
  protected:
    // The device runs worker threads; a fatal exit is tested in a freshly started copy of the
    // program rather than a fork that would inherit a half-copied process.
    DisplaySetUpTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // A client whose saved record is given by the test.
    class SavedClient : public RecordingClient {
      public:
        explicit SavedClient(const uint8_t* saved) { std::memcpy(record, saved, 64); }
        void GetDisplaySettings(uint8_t* out) override { std::memcpy(out, record, 64); }
        uint8_t record[64];
    };

    // The Application again on a desktop of that size.
    void Reopen(int width, int height)
    {
        TearDown();
        gGameNotStarted = 1;
        gApplication = new Application;
        platform::DisplayOptions options;
        options.headless = true;
        options.windowWidth = width;
        options.windowHeight = height;
        ASSERT_TRUE(gApplication->CreateMainWindow(options));
        gApplication->SetFramePacing(false);
    }

    static void Accepted(uint8_t* record, int w, int h)
    {
        std::memset(record, 0, 64);
        record[0] = 1;
        record[2] = 1;
        record[20] = 1;
        DisplayRecord::SetInt(record, 40, w);
        DisplayRecord::SetInt(record, 44, h);
    }
};

TEST_F(DisplaySetUpTest, AMatchingSavedRecordSkipsTheTestScreen)
{
    uint8_t record[64];
    Accepted(record, 800, 600);
    auto* client = new SavedClient(record);
    app().StartClient(client);
    EXPECT_FALSE(app().IsDisplayTestRunning());
    EXPECT_EQ(gGameNotStarted, 0);
    EXPECT_EQ(client->readies, 1);
    EXPECT_EQ(app().ScreenWidth(), 800);
    EXPECT_EQ(app().ScreenHeight(), 600);
    EXPECT_FALSE(app().IsDrawing3D());
    ASSERT_NE(app().GetD3DDevice(), nullptr);
    EXPECT_EQ(app().DisplaySettings()[0], 1);
}

TEST_F(DisplaySetUpTest, ARecordThatMatchesNothingTestsTheBestChoice)
{
    uint8_t record[64];
    Accepted(record, 1280, 960); // larger than the 800 x 600 screen
    record[3] = 0x5A;
    auto* client = new SavedClient(record);
    app().StartClient(client);
    EXPECT_TRUE(app().IsDisplayTestRunning());
    EXPECT_EQ(gGameNotStarted, 1);
    EXPECT_EQ(app().ScreenWidth(), 800);
    const uint8_t* held = app().DisplaySettings();
    EXPECT_EQ(held[0], 0);
    EXPECT_EQ(DisplayRecord::GetInt(held, 40), 800);
    EXPECT_EQ(held[3], 0x5A);
    // The screen holds the test panel; accepting takes the display.
    EXPECT_GT(app().RootPane()->ChildCount(), 0);
    app().EndDisplayTest(true, true);
    EXPECT_EQ(gGameNotStarted, 0);
    EXPECT_EQ(held[0], 1);
    EXPECT_FALSE(app().IsDisplayTestRunning());
}

TEST_F(DisplaySetUpTest, AStoredModeBelowTheMinimumFallsBackToTheTest)
{
    // Saved by an older start that still offered it: the main screen would refuse it.
    uint8_t record[64];
    Accepted(record, 640, 480);
    auto* client = new SavedClient(record);
    app().StartClient(client);
    EXPECT_TRUE(app().IsDisplayTestRunning());
    EXPECT_EQ(gGameNotStarted, 1);
    EXPECT_EQ(app().ScreenWidth(), 800);
    EXPECT_EQ(app().ScreenHeight(), 600);
    const uint8_t* held = app().DisplaySettings();
    EXPECT_EQ(held[0], 0);
    EXPECT_EQ(DisplayRecord::GetInt(held, 40), 800);
    EXPECT_EQ(DisplayRecord::GetInt(held, 44), 600);
    // Accepting keeps the offered mode, not the refused one.
    app().EndDisplayTest(true, true);
    EXPECT_EQ(held[0], 1);
    EXPECT_EQ(DisplayRecord::GetInt(held, 40), 800);
}

TEST_F(DisplaySetUpTest, AStored2DSizeBelowTheMinimumIsTestedAnew)
{
    auto* client = new RecordingClient;
    StartWith(client);
    uint8_t* record = app().DisplaySettings();
    record[1] = 1;
    DisplayRecord::SetInt(record, 56, 640);
    DisplayRecord::SetInt(record, 60, 480);
    EXPECT_TRUE(app().SetUp2DDisplay());
    EXPECT_EQ(app().ScreenWidth(), 800);
    EXPECT_EQ(app().ScreenHeight(), 600);
    EXPECT_EQ(record[1], 0);
    EXPECT_EQ(DisplayRecord::GetInt(record, 56), 800);
}

TEST_F(DisplaySetUpTest, AFreshRecordStartsZeroed)
{
    auto* client = new RecordingClient;
    app().StartClient(client);
    const uint8_t* held = app().DisplaySettings();
    for (int i : {3, 21, 22, 23, 53, 54, 55})
        EXPECT_EQ(held[i], 0) << i;
    EXPECT_EQ(held[2], 1);
    EXPECT_EQ(held[20], 1);
}

TEST_F(DisplaySetUpTest, SkippingMovesToTheNextChoiceAndTheLastSkipEndsTheProgram)
{
    Reopen(1024, 768);
    auto* client = new RecordingClient;
    app().StartClient(client);
    EXPECT_EQ(app().ScreenWidth(), 1024);
    app().EndDisplayTest(false, true);
    EXPECT_TRUE(app().IsDisplayTestRunning());
    EXPECT_EQ(app().ScreenWidth(), 800);
    EXPECT_EQ(DisplayRecord::GetInt(app().DisplaySettings(), 40), 800);
    // 800 x 600 is the last: nothing smaller is offered. Every mode was skipped, none failed:
    // the message says the player passed them over.
    EXPECT_EXIT(app().EndDisplayTest(false, true), ::testing::ExitedWithCode(1),
                "Did you not see the OK button\\? Try again and click the OK button when you see it.");
}

TEST_F(DisplaySetUpTest, AScreenSmallerThanAnyModeEndsTheProgramSayingSo)
{
    Reopen(640, 480);
    EXPECT_EXIT(app().StartClient(new RecordingClient), ::testing::ExitedWithCode(1),
                "This game requires minimum 800 x 600 video display.");
}

TEST_F(DisplaySetUpTest, TwentyFiveIdleCallsWithoutAnAnswerPostTheSkip)
{
    auto* client = new RecordingClient;
    app().StartClient(client);
    gDisplayChangeRequest = 0;
    ModeTestButton accept3D;
    accept3D.Init(app().RootPane(), true, true);
    EXPECT_EQ(accept3D.IdleInterval(), 500);
    for (int i = 0; i < 24; ++i)
        accept3D.Idle();
    EXPECT_EQ(gDisplayChangeRequest, 0);
    accept3D.Idle();
    EXPECT_EQ(gDisplayChangeRequest, 4);

    gDisplayChangeRequest = 0;
    ModeTestButton accept2D;
    accept2D.Init(app().RootPane(), true, false);
    for (int i = 0; i < 25; ++i)
        accept2D.Idle();
    EXPECT_EQ(gDisplayChangeRequest, 2);
}

TEST_F(DisplaySetUpTest, ButtonsPostTheirRequests)
{
    struct Case {
        bool accept, threeD;
        int32_t request;
    };
    for (const Case& c :
         {Case{true, true, 3}, Case{true, false, 1}, Case{false, true, 4}, Case{false, false, 2}}) {
        gDisplayChangeRequest = 0;
        ModeTestButton button;
        button.Init(nullptr, c.accept, c.threeD);
        button.Fire();
        EXPECT_EQ(gDisplayChangeRequest, c.request);
    }
}

TEST_F(DisplaySetUpTest, TheIdlePassHandsTheAnswerToTheSetUp)
{
    auto* client = new RecordingClient;
    app().StartClient(client);
    ASSERT_TRUE(app().IsDisplayTestRunning());
    gDisplayChangeRequest = 3;
    app().Idle();
    EXPECT_EQ(gDisplayChangeRequest, 0);
    EXPECT_EQ(gGameNotStarted, 0);
    EXPECT_EQ(client->readies, 1);
}

TEST_F(DisplaySetUpTest, ClickingAcceptOnTheTestScreenTakesTheDisplay)
{
    auto* client = new RecordingClient;
    app().StartClient(client);
    ASSERT_TRUE(app().IsDisplayTestRunning());
    Pump();
    // The panel is centred on the 800 x 600 screen; ACCEPT lies 110 pixels below its top.
    Click(140 + 195 + 65, 215 + 110 + 12);
    Pump();
    Pump();
    EXPECT_EQ(gGameNotStarted, 0);
    EXPECT_EQ(client->readies, 1);
    EXPECT_EQ(app().DisplaySettings()[0], 1);
}

// The test screen as drawn, for a person to look at (into KESTRIN_PICTURE_DIR when set).
TEST_F(DisplaySetUpTest, DrawsTheTestScreen)
{
    auto* client = new RecordingClient;
    app().StartClient(client);
    app().DrawFrame();
    const platform::Surface565& frame = app().Frame();
    TempDir temp;
    const char* folder = std::getenv("KESTRIN_PICTURE_DIR");
    const std::string path =
        folder ? std::string(folder) + "/display-test.png" : temp.File("display-test.png");
    ASSERT_TRUE(WritePng565(path, frame.pixels, frame.width, frame.height, frame.pitch));
    // Black around a white panel.
    EXPECT_EQ(frame.Row(10)[10], 0);
    EXPECT_EQ(frame.Row(220)[150], 0xFFFF);
}

TEST_F(DisplaySetUpTest, TwoDimensionalDisplayTakesTheDesktopThenStepsDown)
{
    Reopen(1280, 1024);
    auto* client = new RecordingClient;
    StartWith(client);
    EXPECT_TRUE(app().SetUp2DDisplay());
    EXPECT_EQ(app().ScreenWidth(), 1280);
    EXPECT_EQ(DisplayRecord::GetInt(app().DisplaySettings(), 56), 1280);
    EXPECT_EQ(DisplayRecord::GetInt(app().DisplaySettings(), 60), 1024);
    EXPECT_TRUE(app().SetUp2DDisplay());
    EXPECT_EQ(app().ScreenWidth(), 1024);
    EXPECT_EQ(app().ScreenHeight(), 768);
    EXPECT_TRUE(app().SetUp2DDisplay());
    EXPECT_EQ(app().ScreenWidth(), 800);
    EXPECT_EQ(app().ScreenHeight(), 600);
    // Nothing below 800 x 600 is offered.
    EXPECT_EXIT(app().SetUp2DDisplay(), ::testing::ExitedWithCode(1), "click the OK button");
    app().EndDisplayTest(true, false);
    EXPECT_EQ(app().DisplaySettings()[1], 1);
}

TEST_F(DisplaySetUpTest, PixelFormatAndDeviceStatesAfterSetUp)
{
    auto* client = new RecordingClient;
    StartWith(client);
    EXPECT_EQ(app().MakePixel(255, 0, 255), 0xF81F);
    EXPECT_EQ(*app().TransparentPixel(), 0xF81F);
    EXPECT_EQ(gPixelWhite, 0xFFFF);
    EXPECT_EQ(gPixelBlack, 0);
    EXPECT_EQ(app().Rgb555ToPixel(0xF81F), 0xFFFF00FFu);
    ASSERT_NE(app().GetD3DDevice(), nullptr);
    const platform::RenderState& state = app().GetD3DDevice()->State();
    EXPECT_TRUE(app().IsHardwareDevice());
    EXPECT_EQ(state.magFilter, platform::TextureFilter::Bilinear);
    EXPECT_EQ(state.minFilter, platform::TextureFilter::Point);
    EXPECT_TRUE(state.blend);
    EXPECT_TRUE(state.alphaTest);
    EXPECT_EQ(state.depthCompare, platform::DepthCompare::LessEqual);
}

TEST_F(DisplaySetUpTest, FatalMessagesNameWhatWentWrong)
{
    EXPECT_EXIT(app().FatalError(0), ::testing::ExitedWithCode(1), "Could not initialize graphics");
    EXPECT_EXIT(app().FatalError(2), ::testing::ExitedWithCode(1), "Could not initialize 3D graphics");
    EXPECT_EXIT(app().FatalError(1), ::testing::ExitedWithCode(1),
                "Did you not see the OK button\\? Try again and click the OK button when you see it.");
}

} // namespace
