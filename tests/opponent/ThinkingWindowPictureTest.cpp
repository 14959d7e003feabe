/*
 * Draws the computer's thinking window over a framed pane with its bar half full, then reads
 * single pixels back from the finished frame to check the fill, the empty bar, the outline and the
 * background. The child count is asserted before the child is used as the text pane.
 */
#include <gtest/gtest.h>

#include "battle/FramedPane.h"
#include "framework/TextPane.h"
#include "opponent/ComputerThinkingWindow.h"
#include "support/AppFixture.h"

namespace {

class ThinkingWindowPictureTest : public PictureAppFixture {};

TEST_F(ThinkingWindowPictureTest, HalfWayAlongTheBar)
{
    Pane* framed = CreateFramedPane(app().RootPane(), false);
    auto* window = new ComputerThinkingWindow;
    ShowComputerThinking(window, framed, framed->Colour());
    ASSERT_EQ(window->Width(), 368);
    ASSERT_EQ(window->Height(), 128);
    ASSERT_EQ(window->ChildCount(), 1);
    EXPECT_EQ(std::string(static_cast<TextPane*>(window->ChildAt(0))->Text().CString()),
              "Computer Player Thinking...");

    window->progress = 0.5f;
    app().RootPane()->Invalidate();
    app().DrawFrame();
    EXPECT_TRUE(SaveFrame("computer-thinking.png"));
    const platform::Surface565& frame = app().Frame();

    const Rect& r = window->GetBounds();
    auto at = [&](int x, int y) { return frame.Row(r.top + y)[r.left + x]; };
    const uint16_t filled = app().MakePixel(0, 200, 140);
    const uint16_t outline = app().MakePixel(0, 30, 130);
    EXPECT_EQ(at(21, 80), filled);
    // The span from 21 to 345 is 325 pixels and half of it 162.5, so the fill's last pixel is the
    // 163rd, at 183.
    EXPECT_EQ(at(183, 80), filled);
    EXPECT_EQ(at(184, 80), app().MakePixel(0, 0, 0));
    EXPECT_EQ(at(345, 80), app().MakePixel(0, 0, 0));
    EXPECT_EQ(at(20, 80), outline);
    EXPECT_EQ(at(100, 70), outline);
    EXPECT_EQ(at(100, 50), framed->Colour());
    DeleteAndNull(framed);
}

} // namespace
