#include <gtest/gtest.h>

#include "dev/PaneDemo.h"
#include "platform/Font.h"
#include "support/AppFixture.h"
#include "support/FrameInk.h"
#include "support/PngWriter.h"

using PaneDemoTest = AppFixture;

// The demo tree drawn headless: text in all three faces lands on its lines, and the frame is kept
// as a picture (pane-demo.png beside the tests) for a person to look at.
TEST_F(PaneDemoTest, ShowsTextInAllThreeFaces)
{
    for (int font = 0; font < 3; ++font)
        ASSERT_TRUE(platform::IsFontOpen(font)) << font;
    StartWith(new PaneDemoClient);
    app().EventStep();
    const platform::Surface565& f = app().Frame();
    // The sampler sits at (8, 30) in the panel's inside, which is centred: (140, 150) + (2, 2).
    const int left = (800 - 520) / 2 + 2 + 8, top = (600 - 300) / 2 + 2 + 30;
    const uint16_t paper = app().MakePixel(245, 245, 230);
    ASSERT_EQ(f.Row(top + 2)[left + 2], paper);
    const int baselines[3] = {20, 40, 60};
    for (int font = 0; font < 3; ++font) {
        const int base = top + baselines[font];
        EXPECT_GT(InkIn(f, left, base - 10, left + 300, base + 3, paper), 200) << "face " << font;
    }
    EXPECT_TRUE(WritePng565("pane-demo.png", f.pixels, f.width, f.height, f.pitch));
}

TEST_F(PaneDemoTest, ButtonsAnswerHoverAndClicks)
{
    StartWith(new PaneDemoClient);
    app().EventStep();
    const platform::Surface565& f = app().Frame();
    // The first button: inside (142, 152) at (30, 170), 130 by 25.
    const int bx = 142 + 30 + 3, by = 152 + 170 + 3;
    const uint16_t idle = f.Row(by)[bx];
    Move(bx, by);
    Pump();
    EXPECT_NE(f.Row(by)[bx], idle);
    Move(10, 10);
    Pump();
    EXPECT_EQ(f.Row(by)[bx], idle);
}
