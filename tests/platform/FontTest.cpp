/*
 * Text is drawn in white on a small black surface and the rows that received ink are measured,
 * which checks baseline, ascent, descent and clipping without comparing glyph shapes. The
 * parameterised tests run for fonts 0, 1 and 2 after the fonts have been opened once for the
 * suite. Width is checked by arithmetic alone, including empty, null and unknown-font input.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Font.h"
#include "platform/Surface.h"

namespace {

// Both rows stay at -1 when nothing was drawn, which no real row can equal.
struct InkRows {
    int top = -1;
    int bottom = -1; // the last row with ink
};

// Scans from the top down, so top is set once, by the first inked row, and bottom is overwritten
// until the last. Ink means a nonzero pixel, so the background must be 0.
InkRows Ink(const platform::Surface565& s)
{
    InkRows rows;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.Row(y)[x] != 0) {
                if (rows.top < 0)
                    rows.top = y;
                rows.bottom = y;
            }
    return rows;
}

class FontTest : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(platform::OpenFonts(nullptr)); }
};

} // namespace

TEST_P(FontTest, TextSitsOnItsBaseline)
{
    const int font = GetParam();
    platform::SurfaceBuffer buffer(120, 60);
    platform::DrawText(buffer.View(), font, 5, 40, "HHEE", 4, 255, 255, 255);
    const InkRows caps = Ink(buffer.View());
    // The baseline y of 40 is the edge between rows 39 and 40, so a capital's height is 40 -
    // caps.top.
    EXPECT_EQ(caps.bottom, 39) << "capitals end on the row above the baseline";
    EXPECT_GE(40 - caps.top, 6);
    EXPECT_LE(40 - caps.top, platform::FontAscent(font));

    // Without this the capitals would still be on the surface and would count as ink of the second
    // text.
    buffer.Fill(0);
    platform::DrawText(buffer.View(), font, 5, 40, "gjpq", 4, 255, 255, 255);
    const InkRows descenders = Ink(buffer.View());
    EXPECT_GT(descenders.bottom, 40);
    EXPECT_LE(descenders.bottom, 40 + platform::FontDescent(font));
}

TEST_P(FontTest, WidthIsTheSumOfTheCharacters)
{
    const int font = GetParam();
    const char* text = "Kestrin 1944";
    int sum = 0;
    for (size_t i = 0; i < std::strlen(text); ++i)
        sum += platform::TextWidth(font, text + i, 1);
    // Holds only while widths have no kerning or rounding across characters.
    EXPECT_EQ(platform::TextWidth(font, text, static_cast<int>(std::strlen(text))), sum);
    EXPECT_EQ(platform::TextWidth(font, text, 0), 0);
    EXPECT_EQ(platform::TextWidth(font, nullptr, 3), 0);
}

TEST_P(FontTest, DrawingIsCutAtTheSurfaceEdges)
{
    const int font = GetParam();
    platform::SurfaceBuffer buffer(20, 10);
    // The first text starts 7 pixels left of the surface and can run past its right edge; the
    // second lies far below its 10 rows. Only the first can leave the ink checked here.
    platform::DrawText(buffer.View(), font, -7, 5, "WWWWWWWWWW", 10, 255, 255, 255);
    platform::DrawText(buffer.View(), font, 15, 200, "WW", 2, 255, 255, 255);
    EXPECT_NE(Ink(buffer.View()).top, -1);
}

INSTANTIATE_TEST_SUITE_P(ThreeFaces, FontTest, ::testing::Values(0, 1, 2));

TEST(Fonts, UnknownFontMeasuresNothing)
{
    // 3 and -1 are the numbers just outside the valid 0 to 2 on either side.
    EXPECT_EQ(platform::TextWidth(3, "abc", 3), 0);
    EXPECT_EQ(platform::TextWidth(-1, "abc", 3), 0);
}
