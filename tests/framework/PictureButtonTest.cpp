/*
 * Tests the picture-drawn controls on bitmaps that the fixture writes into a temporary program
 * folder, so the expected sizes and colours follow from pixels made here. A test usually creates a
 * control by picture number, sends it mouse input, pumps the app, and then reads the control's
 * state or a pixel of the drawn frame. The style table and the frame choice are checked first
 * without the fixture, since the button tests build on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/Folders.h"
#include "framework/KeyedObject.h"
#include "framework/PictureButtons.h"
#include "framework/PicturePane.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/StringLabel.h"
#include "framework/TextField.h"
#include "framework/TextPane.h"
#include "framework/TextureCache.h"
#include "framework/WaitIndicator.h"
#include "platform/Clock.h"
#include "support/AppFixture.h"
#include "support/BmpWriter.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Indexed by frame number in the strip: 0 at rest, 1 pressed, 2 disabled, 3 hovering. Values are
// 0xRRGGBB, so a pixel read from the screen tells which frame was drawn.
const uint32_t kFrameColours[4] = {0x3060C0, 0xC03030, 0x808080, 0x30C060};

class PictureButtonTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        StartWith(client_ = new RecordingClient);
        // Saved before the folder is replaced, since TearDown puts this value back.
        saved_ = ProgramFolder();
        SetProgramFolder(dir_.Path());
        fs::create_directories(dir_.Path() / "Demo Data" / "BMP");
        // A strip of four 60 x 20 frames, each its own colour with a dark border.
        std::vector<uint32_t> strip(60 * 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 60; ++x) {
                // Each frame is bordered on its own: rows 19 and 20 are both dark, the bottom of
                // frame 0 and the top of frame 1.
                const bool border = x == 0 || x == 59 || y % 20 == 0 || y % 20 == 19;
                strip[y * 60 + x] = border ? 0x202020 : kFrameColours[y / 20];
            }
        // The 80 rows divide by the style's frame count: four frames of 20 in style 4, two of 40
        // in style 0.
        Write(4000, 60, 80, strip);
        Write(4001, 60, 40, std::vector<uint32_t>(60 * 40, 0xD0A040));
        Write(4002, 260, 24, std::vector<uint32_t>(260 * 24, 0x403828));
        std::vector<uint32_t> tile(64 * 64);
        // Squares of 8 x 8 texels: i = 8 gives 0 + 1, odd, and i = 520 (row 8, column 8) gives 1 +
        // 1, even. Eight squares to a side keep the pattern unbroken where tiles meet.
        for (int i = 0; i < 64 * 64; ++i)
            tile[i] = ((i / 64 / 8 + i % 64 / 8) % 2) ? 0x506040 : 0x607050;
        Write(4003, 64, 64, tile);
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        DeleteTextureCache();
        SetProgramFolder(saved_);
    }
    // Expects w * h colours, row by row, and the folder made in SetUp; the decimal number becomes
    // the file name by which a control finds the picture.
    void Write(uint32_t number, int w, int h, const std::vector<uint32_t>& pixels)
    {
        WriteWholeFile((dir_.Path() / "Demo Data" / "BMP" / (std::to_string(number) + ".bmp")).string(),
                       MakeBmp24(w, h, pixels));
    }
    // Gives the 565 value in the app's frame, so call DrawFrame first to see a change.
    uint16_t ScreenPixel(int x, int y) { return app().Frame().Row(y)[x]; }

    RecordingClient* client_ = nullptr;
    TempDir dir_;
    fs::path saved_;
};

} // namespace

TEST(PictureButtonStyleTest, StylesAndFrames)
{
    struct Case {
        int32_t style, frames;
        bool disabledLook, hoverLook;
    };
    // The frame count does not follow from the two looks: styles 1 and 3 both have only a hover
    // look, yet have two and three frames.
    const Case styles[] = {{0, 2, false, false}, {1, 2, false, true}, {2, 3, true, false},
                           {3, 3, false, true},  {4, 4, true, true},  {5, 1, false, false},
                           {6, 1, false, false}};
    for (const Case& c : styles) {
        const PictureButtonStyle s = PictureButtonStyleOf(c.style);
        EXPECT_EQ(s.frames, c.frames) << c.style;
        EXPECT_EQ(s.disabledLook, c.disabledLook) << c.style;
        EXPECT_EQ(s.hoverLook, c.hoverLook) << c.style;
    }
    const PictureButtonStyle four = PictureButtonStyleOf(4);
    // The flags are enabled, pressed and hovering, in that order. Disabled wins over pressed, and
    // pressed over hovering.
    EXPECT_EQ(ChooseStripFrame(four, true, false, false), 0);
    EXPECT_EQ(ChooseStripFrame(four, true, true, false), 1);
    EXPECT_EQ(ChooseStripFrame(four, true, true, true), 1);
    EXPECT_EQ(ChooseStripFrame(four, true, false, true), 3);
    EXPECT_EQ(ChooseStripFrame(four, false, true, true), 2);
    // Without a disabled look the button falls back to frame 0, and a strip of one frame stays at
    // 0 even when pressed.
    EXPECT_EQ(ChooseStripFrame(PictureButtonStyleOf(0), false, false, false), 0);
    EXPECT_EQ(ChooseStripFrame(PictureButtonStyleOf(5), true, true, false), 0);
}

TEST_F(PictureButtonTest, StripButtonTakesItsSizeFromOneFrameAndShowsItsLooks)
{
    auto* button = new PictureStripButton;
    button->Init(4000, 4, nullptr, 100, 100, 12);
    // One frame is 60 wide and 80 / 4 = 20 high, hence the right and bottom edges at 160 and 120.
    EXPECT_EQ(button->GetBounds(), (Rect{100, 100, 160, 120}));
    EXPECT_EQ(button->CurrentFrame(), 0);
    Move(110, 110);
    Pump();
    EXPECT_TRUE(button->IsHovering());
    EXPECT_EQ(button->CurrentFrame(), 3);
    Press(110, 110);
    Pump();
    EXPECT_EQ(button->CurrentFrame(), 1);
    app().DrawFrame();
    // This point is (30, 10) within the button, well inside the frame's dark border.
    EXPECT_EQ(ScreenPixel(130, 110), platform::PackRgb565(0xC0, 0x30, 0x30));
    Release(110, 110);
    Pump();
    EXPECT_EQ(client_->commands, (std::vector<int32_t>{12}));
    button->SetEnabled(false);
    // The pointer still rests on the button, so this also shows disabled winning over hovering.
    EXPECT_EQ(button->CurrentFrame(), 2);
    app().RootPane()->Invalidate();
    app().DrawFrame();
    EXPECT_EQ(ScreenPixel(130, 110), platform::PackRgb565(0x80, 0x80, 0x80));
}

TEST_F(PictureButtonTest, StyleZeroCannotBeDisabled)
{
    auto* button = new PictureStripButton;
    button->Init(4000, 0, nullptr, 10, 10, 1);
    EXPECT_EQ(button->Height(), 40);
    // Style 0 has no disabled look, and the request is ignored: the button stays enabled.
    button->SetEnabled(false);
    EXPECT_TRUE(button->IsEnabled());
    auto* radio = new PictureRadioButton;
    RadioGroup group;
    radio->Init(&group, 4000, 0, nullptr, 100, 10, 2);
    radio->SetEnabled(false);
    EXPECT_TRUE(radio->IsEnabled());
    // Nothing clicked the radio button; being the first in an empty group is enough to select it,
    // and selection shows as frame 1.
    EXPECT_TRUE(radio->IsSelected());
    EXPECT_EQ(radio->CurrentFrame(), 1);
    // The group is a local whose address the button was given, so the button must go before the
    // group does.
    delete radio;
}

TEST_F(PictureButtonTest, HintedControlShowsItsHelpInTheLabel)
{
    auto* label = new StringLabel;
    label->Init(nullptr, 0, 500, 4002, 30001);
    EXPECT_STREQ(label->Text().CString(), "Open a file");
    auto* button = new HintedControl;
    button->Init(4000, 1, nullptr, 200, 200, 3, label, 30003);
    // Inside the button, which spans 200 to 260 across and 200 to 240 down; moving off it later
    // brings the label's own string back.
    Move(210, 205);
    Pump();
    EXPECT_EQ(label->CurrentString(), 30003);
    EXPECT_STREQ(label->Text().CString(), "Cancel");
    Move(600, 300);
    Pump();
    EXPECT_EQ(label->CurrentString(), 30001);
}

TEST_F(PictureButtonTest, ControlsDrawnToAPicture)
{
    // With the clock set by hand, the wait indicator's phase depends only on the steps below and
    // not on the machine's speed.
    platform::SetManualClock(true, 0);
    Pane& root = *app().RootPane();
    root.SetColour(app().MakePixel(40, 44, 36));
    auto* backdrop = new TiledPicturePane;
    backdrop->SetPicture(nullptr, 0, 0, 800, 600, 4003, true);
    auto* title = new TextPane;
    title->PlaceWithText(nullptr, 20, 20, 300, "Controls of the framework");
    title->shadowOn = 1;
    title->fillBackground = 0;
    auto* ok = new CaptionButton;
    ok->InitWithCaption(30002, nullptr, 20, 60, 90, 24, 1);
    auto* cancel = new CaptionButton;
    cancel->InitWithCaption(30003, nullptr, 120, 60, 90, 24, 2);
    cancel->SetHighlight(true);
    const char* items[] = {"Regular", "Veteran", "Crack", "Elite"};
    auto* menu = new PopupMenu;
    menu->Setup(nullptr, 240, 62, 4, items, 1);
    auto* field = new TextField;
    field->Place(nullptr, 20, 110, 24, 1, false, false);
    field->AppendText("Hill 112 at dawn");
    auto* strip = new PictureStripButton;
    strip->Init(4000, 4, nullptr, 20, 150, 5);
    auto* hover = new PictureStripButton;
    hover->Init(4000, 4, nullptr, 90, 150, 5);
    // Called directly so that this button shows its hover look without the pointer, which the
    // click below takes to the second menu.
    hover->MouseOver(1, 1);
    auto* label = new StringLabel;
    label->Init(nullptr, 20, 190, 4002, 30001);
    auto* menu2 = new PopupMenu;
    menu2->Setup(nullptr, 400, 62, 4, items, 0);
    Click(410, 66);
    Pump();
    auto* waitScreen = MakePane(nullptr, 300, 300, 400, 200);
    waitScreen->SetTransparent(true);
    auto* wait = new WaitIndicator;
    wait->Setup(waitScreen, 30001);
    platform::AdvanceManualClock(500);
    wait->Idle();
    // With the call above, Idle runs at 500, 1300, 2100 and 2900, which must leave the phase at 3.
    for (int i = 0; i < 3; ++i) {
        platform::AdvanceManualClock(800);
        wait->Idle();
    }
    root.Invalidate();
    app().DrawFrame();
    const platform::Surface565& frame = app().Frame();
    // Left in the test folder for a person to look at.
    const std::string path = "controls.png";
    EXPECT_TRUE(WritePng565(path, frame.pixels, frame.width, frame.height, frame.pitch));
    EXPECT_EQ(wait->Phase(), 3);
    // Later tests need the running clock back. The checks above are EXPECTs, which carry on after
    // a failure, so this line is still reached.
    platform::SetManualClock(false, 0);
}

TEST_F(PictureButtonTest, APictureWhoseNumberIsAKeyIsHeldBack)
{
    // Picture 4001 does exist on disk, so the failed load comes from the key with its number;
    // 4000, which has no key, still loads.
    app().KeyedObjects()->Append(new KeyedObject(4001));
    PictureResource held, other;
    EXPECT_FALSE(held.Load(0, 4001, 0, 0));
    EXPECT_TRUE(other.Load(0, 4000, 0, 0));
}
