#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/PString.h"
#include "framework/PictureResource.h"
#include "render/FontMetrics.h"
#include "render/FontTexture.h"
#include "support/RendererFixture.h"

namespace {

constexpr uint16_t kPaper = 0x0841; // a dark grey no text colour here uses

// The columns of row band [top, bottom) whose pixels differ from the paper.
void InkColumns(const platform::Surface565& f, int top, int bottom, int& first, int& last)
{
    first = 1 << 30;
    last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.Row(y)[x] != kPaper) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
}

} // namespace

using RendererTextTest = RendererFixture;

TEST_F(RendererTextTest, FontPicturesLoadWithTheirLayout)
{
    for (int font = 0; font < 3; ++font) {
        ASSERT_NE(renderer().fonts[font], nullptr);
        PixelBlock* glyphs = renderer().fonts[font]->GetSurface();
        ASSERT_NE(glyphs, nullptr) << font;
        EXPECT_EQ(glyphs->width, fontmetrics::PictureWidth(font));
        EXPECT_EQ(glyphs->height, fontmetrics::PictureHeight(font));
    }
    // Every pixel is black (see-through) or white, so blits leave nothing half-coloured.
    for (int font = 0; font < 3; ++font) {
        const PixelBlock* glyphs = renderer().fonts[font]->GetSurface();
        int black = 0;
        for (uint16_t p : glyphs->pixels) {
            ASSERT_TRUE(p == 0 || p == 0xFFFF) << "font " << font;
            black += p == 0;
        }
        EXPECT_GT(black, 1000) << "font " << font;
    }
    EXPECT_EQ(fontmetrics::GlyphIndex(255), fontmetrics::kGlyphCount - 1);
    EXPECT_EQ(fontmetrics::GlyphIndex(127), 0);
}

TEST_F(RendererTextTest, Widths)
{
    const PString31 ab("AB");
    EXPECT_EQ(renderer().TextWidth(ab, 0), 17);
    EXPECT_EQ(renderer().TextWidth(ab, 2), 14);
    EXPECT_EQ(renderer().TextWidth(ab, 1), 13);
    const PString31 control("A\tB");
    EXPECT_EQ(renderer().TextWidth(control, 0), 17) << "control characters count nothing";
    EXPECT_EQ(renderer().TextWidth(control, 2), 21) << "the fixed font counts every character";
    EXPECT_EQ(renderer().TextWidth(nullptr, 0), 0);
    // The Application measures with the bitmap fonts while the 3-D display is on.
    EXPECT_EQ(TextWidth(&ab, 0), 17);
}

TEST_F(RendererTextTest, CentredTextStaysWithinItsWidth)
{
    ClearFrame(kPaper);
    ASSERT_TRUE(renderer().BeginFrame());
    renderer().DrawText(PString31("AB"), 100, 50, 0, 0, 255, 255, 0);
    EXPECT_EQ(renderer().QueuedLabelCount(), 1) << "text waits for the frame's end";
    renderer().EndFrame();
    EXPECT_EQ(renderer().QueuedLabelCount(), 0);
    int first, last;
    InkColumns(app().Frame(), 0, 600, first, last);
    EXPECT_GE(first, 92);
    EXPECT_LE(last, 108);
    EXPECT_LT(first, 100);
    EXPECT_GT(last, 100);
}

TEST_F(RendererTextTest, RightAlignedTextEndsAtItsX)
{
    ClearFrame(kPaper);
    ASSERT_TRUE(renderer().BeginFrame());
    renderer().DrawText(PString31("AB"), 100, 50, 1, 0, 255, 255, 0);
    renderer().EndFrame();
    int first, last;
    InkColumns(app().Frame(), 0, 600, first, last);
    EXPECT_GE(first, 85);
    EXPECT_LE(last, 101);
}

TEST_F(RendererTextTest, AlignedTextStartsWhereLeftTextAtItsOffsetWould)
{
    // "AB" in font 0 is 17 pixels wide: centred at 100 it starts at 92, right-aligned at 85.
    struct Case {
        int align, startsAt;
    } cases[] = {{0, 92}, {1, 85}};
    for (const Case& c : cases) {
        auto draw = [&](int x, int align) {
            ClearFrame(kPaper);
            EXPECT_TRUE(renderer().BeginFrame());
            renderer().DrawText(PString31("AB"), x, 50, align, 0, 255, 255, 0);
            renderer().EndFrame();
            const platform::Surface565& f = app().Frame();
            std::vector<uint16_t> band;
            for (int y = 30; y < 70; ++y)
                band.insert(band.end(), f.Row(y), f.Row(y) + f.width);
            return band;
        };
        const std::vector<uint16_t> aligned = draw(100, c.align);
        const std::vector<uint16_t> left = draw(c.startsAt, -1);
        EXPECT_EQ(aligned, left) << "alignment " << c.align;
        EXPECT_NE(std::count(left.begin(), left.end(), kPaper), static_cast<long>(left.size()));
    }
}

TEST_F(RendererTextTest, WhiteTextIsWrittenWithBlue240)
{
    ClearFrame(kPaper);
    ASSERT_TRUE(renderer().BeginFrame());
    renderer().DrawText(PString31("HHH"), 10, 40, -1, 2, 255, 255, 255);
    renderer().EndFrame();
    const platform::Surface565& f = app().Frame();
    int ink = 0;
    for (int y = 40 - 10; y < 40 + 4; ++y)
        for (int x = 10; x < 31; ++x) {
            const uint16_t p = f.Row(y)[x];
            if (p == kPaper)
                continue;
            ++ink;
            EXPECT_EQ(p, app().MakePixel(255, 255, 240)) << x << "," << y;
        }
    EXPECT_GT(ink, 20);
}

// A control character in the fixed font keeps its 7 pixels but shows nothing there: the text
// looks as it would with a space in its place, with no bar of the text colour anywhere.
TEST_F(RendererTextTest, FixedFontControlCharacterIsABlankOfItsWidth)
{
    const auto draw = [&](const char* text) {
        ClearFrame(kPaper);
        EXPECT_TRUE(renderer().BeginFrame());
        renderer().DrawText(PString31(text), 10, 40, -1, 2, 255, 0, 0);
        renderer().EndFrame();
        const platform::Surface565& f = app().Frame();
        std::vector<uint16_t> band;
        for (int y = 30; y < 44; ++y)
            band.insert(band.end(), f.Row(y), f.Row(y) + 60);
        return band;
    };
    const std::vector<uint16_t> spaced = draw("A B");
    for (const char* text : {"A\x01"
                             "B",
                             "A\tB",
                             "A\x1f"
                             "B"}) {
        EXPECT_EQ(draw(text), spaced) << static_cast<int>(text[1]);
        int first, last;
        InkColumns(app().Frame(), 30, 44, first, last);
        EXPECT_GE(first, 10);
        EXPECT_LE(last, 30) << "three characters of 7 pixels from x 10";
        int inkInGap = 0;
        for (int y = 30; y < 44; ++y)
            for (int x = 17; x < 24; ++x)
                inkInGap += app().Frame().Row(y)[x] != kPaper;
        EXPECT_EQ(inkInGap, 0) << "nothing where the control character stands";
    }
}

TEST_F(RendererTextTest, OffScreenTextIsNeitherQueuedNorDrawn)
{
    ASSERT_TRUE(renderer().BeginFrame());
    renderer().DrawText(PString31("AB"), -1, 50, -1, 0, 255, 0, 0);
    renderer().DrawText(PString31("AB"), 10, 7, -1, 0, 255, 0, 0);
    renderer().DrawText(PString31("AB"), 800, 50, -1, 0, 255, 0, 0);
    renderer().DrawText(PString31("AB"), 10, 600, -1, 0, 255, 0, 0);
    EXPECT_EQ(renderer().QueuedLabelCount(), 0);
    renderer().DrawText(PString31("AB"), 10, 8, -1, 0, 255, 0, 0);
    EXPECT_EQ(renderer().QueuedLabelCount(), 1);
    renderer().EndFrame();
}

TEST_F(RendererTextTest, LongTextIsCutAtTheScreenEdge)
{
    ClearFrame(kPaper);
    PString255 text;
    for (int i = 0; i < 200; ++i)
        text.AppendChar('W');
    ASSERT_TRUE(renderer().BeginFrame());
    renderer().DrawText(text, 700, 598, -1, 2, 255, 0, 0);
    renderer().EndFrame();
    int first, last;
    InkColumns(app().Frame(), 580, 600, first, last);
    EXPECT_GE(first, 700);
    EXPECT_LE(last, 799);
    EXPECT_GT(last, 790);
}

// The backquote is a character of its own (the radio chat's hint names its key): in every font it
// draws whole, a mark of at least two pixels, hanging no higher than the capitals' top, where
// a line's backing starts, and standing above the baseline.
TEST_F(RendererTextTest, TheBackquoteDrawsWholeFromTheCapitalsTop)
{
    constexpr int kBaseline = 40;
    struct Ink {
        int count = 0, top = 1 << 30, bottom = -1;
    };
    const auto draw = [&](const char* text, int font) {
        ClearFrame(kPaper);
        EXPECT_TRUE(renderer().BeginFrame());
        renderer().DrawText(PString31(text), 10, kBaseline, -1, font, 255, 0, 0);
        renderer().EndFrame();
        const platform::Surface565& f = app().Frame();
        Ink ink;
        for (int y = kBaseline - 20; y < kBaseline + 10; ++y)
            for (int x = 0; x < 40; ++x)
                if (f.Row(y)[x] != kPaper) {
                    ++ink.count;
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    };
    for (int font = 0; font < 3; ++font) {
        const Ink capital = draw("H", font);
        ASSERT_GT(capital.count, 0) << "font " << font;
        const Ink mark = draw("`", font);
        EXPECT_GE(mark.count, 2) << "font " << font;
        EXPECT_GE(mark.top, capital.top) << "font " << font;
        EXPECT_LT(mark.bottom, kBaseline) << "font " << font;
    }
}

// A small letter's accent stands above the small letters' top, where the capitals reach: in
// every font each accented small letter (grave, acute, circumflex, tilde, ring) shows its mark on
// at least two rows above the top of an "x", and a diaeresis its two dots, none cut off by the
// top of the font's row, and always apart from the letter; the letter sits on the baseline, or
// one pixel below it where the mark needs the room.
TEST_F(RendererTextTest, AccentedSmallLettersKeepTheirMarksWhole)
{
    constexpr int kBaseline = 40;
    struct Ink {
        int rows = 0, count = 0, bottom = -1;
        // A blank row between two inked ones: the mark stands apart from its letter.
        bool apart = false;
    };
    // The ink of the character above row limit (every row when limit is past the baseline).
    const auto draw = [&](uint8_t code, int font, int limit) {
        ClearFrame(kPaper);
        EXPECT_TRUE(renderer().BeginFrame());
        const char text[2] = {static_cast<char>(code), 0};
        renderer().DrawText(PString31(text), 10, kBaseline, -1, font, 255, 0, 0);
        renderer().EndFrame();
        const platform::Surface565& f = app().Frame();
        Ink ink;
        for (int y = kBaseline - 20; y < kBaseline + 10; ++y) {
            int inRow = 0;
            for (int x = 0; x < 40; ++x)
                inRow += f.Row(y)[x] != kPaper ? 1 : 0;
            if (inRow > 0) {
                ink.apart = ink.apart || (ink.bottom >= 0 && ink.bottom < y - 1);
                ink.bottom = y;
            }
            if (inRow > 0 && y < limit) {
                ++ink.rows;
                ink.count += inRow;
            }
        }
        return ink;
    };
    const auto top = [&](uint8_t code, int font) {
        for (int y = kBaseline - 20; y < kBaseline; ++y)
            if (draw(code, font, y + 1).count > 0)
                return y;
        return kBaseline;
    };
    struct Letter {
        uint8_t code;
        char plain;
        bool dots;
    };
    const Letter letters[] = {
        {224, 'a', false}, {225, 'a', false}, {226, 'a', false}, {227, 'a', false}, {228, 'a', true},
        {229, 'a', false}, {232, 'e', false}, {233, 'e', false}, {234, 'e', false}, {235, 'e', true},
        {236, 'n', false}, {237, 'n', false}, {238, 'n', false}, {239, 'n', true},  {241, 'n', false},
        {242, 'o', false}, {243, 'o', false}, {244, 'o', false}, {245, 'o', false}, {246, 'o', true},
        {249, 'u', false}, {250, 'u', false}, {251, 'u', false}, {252, 'u', true},  {255, 'y', true}};
    for (int font = 0; font < 3; ++font) {
        const int xTop = top('x', font);
        for (const Letter& l : letters) {
            SCOPED_TRACE("font " + std::to_string(font) + ", code " + std::to_string(l.code));
            const Ink mark = draw(l.code, font, xTop);
            EXPECT_GE(mark.count, 2);
            if (!l.dots)
                EXPECT_GE(mark.rows, 2);
            const Ink whole = draw(l.code, font, kBaseline + 10);
            EXPECT_TRUE(whole.apart) << "the mark touches its letter";
            const int plainBottom = draw(static_cast<uint8_t>(l.plain), font, kBaseline + 10).bottom;
            EXPECT_GE(whole.bottom, plainBottom);
            EXPECT_LE(whole.bottom, plainBottom + 1);
        }
    }
}

TEST_F(RendererTextTest, SoftwareCursorStopsShortOfTheCorner)
{
    EXPECT_EQ(renderer().cursorPicture, nullptr) << "the system cursor is the default";
    app().SetSoftwareCursor(true);
    renderer().CreateCursorPicture();
    ASSERT_NE(renderer().cursorPicture, nullptr);
    ASSERT_NE(renderer().cursorPicture->GetSurface(), nullptr);
    ClearFrame(kPaper);
    renderer().DrawCursor(800, 600);
    const platform::Surface565& f = app().Frame();
    // The arrow's tip is its top-left pixel: black at (798, 597); nothing left of or above it.
    EXPECT_EQ(f.Row(597)[798], app().MakePixel(0, 0, 0));
    for (int y = 590; y < 600; ++y) {
        for (int x = 780; x < 800; ++x) {
            if (x < 798 || y < 597) {
                EXPECT_EQ(f.Row(y)[x], kPaper) << x << "," << y;
            }
        }
    }
    renderer().ShowCursor(false);
    ClearFrame(kPaper);
    renderer().DrawCursor(100, 100);
    EXPECT_EQ(f.Row(100)[100], kPaper) << "a hidden cursor is not drawn";
}
