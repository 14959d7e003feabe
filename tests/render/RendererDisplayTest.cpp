#include <gtest/gtest.h>

#include "dev/PaneDemo.h"
#include "support/FrameInk.h"
#include "support/PngWriter.h"
#include "support/RendererFixture.h"

using RendererDisplayTest = RendererFixture;

// The demo pane tree drawn on the 3-D display: fills, frames and pictures through the device and
// the bitmap fonts, text in all three on its lines; kept as pane-demo-3d.png beside the tests.
TEST_F(RendererDisplayTest, PaneTreeWithTextInAllThreeFonts)
{
    StartWith(new PaneDemoClient);
    ASSERT_TRUE(app().StartRenderer());
    app().SetDrawing3D(true);
    const uint32_t before = app().FramesDrawn();
    app().EventStep();
    EXPECT_GT(app().FramesDrawn(), before);
    const platform::Surface565& f = app().Frame();
    const int left = (800 - 520) / 2 + 2 + 8, top = (600 - 300) / 2 + 2 + 30;
    const uint16_t paper = app().MakePixel(245, 245, 230);
    ASSERT_EQ(f.Row(top + 2)[left + 2], paper);
    const int baselines[3] = {20, 40, 60};
    for (int font = 0; font < 3; ++font) {
        const int base = top + baselines[font];
        EXPECT_GT(InkIn(f, left, base - 10, left + 300, base + 4, paper), 150) << "font " << font;
    }
    EXPECT_TRUE(WritePng565("pane-demo-3d.png", f.pixels, f.width, f.height, f.pitch));
}

// The display-mode test screen is drawn on the 3-D display while the mode is tried: its panel,
// its texts in the bitmap fonts and its buttons; kept as mode-test-3d.png beside the tests.
TEST_F(RendererDisplayTest, ModeTestScreen)
{
    app().StartClient(new RecordingClient);
    ASSERT_TRUE(app().IsDisplayTestRunning());
    ASSERT_NE(gRenderer, nullptr);
    ASSERT_TRUE(app().IsDrawing3D());
    app().DrawFrame();
    const platform::Surface565& f = app().Frame();
    EXPECT_TRUE(WritePng565("mode-test-3d.png", f.pixels, f.width, f.height, f.pitch));
    // The white panel of 520 x 170 is centred; its three text lines lie at 15, 35 and 55 below
    // its top (baselines a little lower), in black.
    const int left = (800 - 520) / 2, top = (600 - 170) / 2;
    const uint16_t white = app().MakePixel(255, 255, 255);
    EXPECT_EQ(f.Row(10)[10], 0);
    EXPECT_EQ(f.Row(top + 2)[left + 2], white);
    for (int line = 0; line < 2; ++line) {
        const int y = top + 15 + 20 * line;
        EXPECT_GT(InkIn(f, left + 5, y, left + 515, y + 16, white), 100) << "line " << line;
    }
    // Accepting takes the display: the 2-D path draws from then on.
    app().EndDisplayTest(true, true);
    EXPECT_FALSE(app().IsDrawing3D());
}
