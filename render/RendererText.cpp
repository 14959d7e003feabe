/*
 * Draws text and the software cursor straight into the application's frame with 2-D blits, apart
 * from the 3-D pipeline. Text goes through DrawText twice: a first call stores its arguments as a
 * label, and DrawQueuedLabels later replays the stored labels with gDrawingLabels set, which makes
 * the same method paint. Painting composes a line in the shared textStrip and then copies it to
 * the frame, so only one text can be in work at a time. A font must have been created before its
 * labels are replayed, or they are skipped.
 */
#include <algorithm>

#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "platform/Blit2D.h"
#include "platform/Display.h"
#include "render/FontMetrics.h"
#include "render/FontTexture.h"
#include "render/Renderer.h"
#include "render/TextLabel.h"

// Decides whether DrawText stores or paints; true only while DrawQueuedLabels walks the list.
bool gDrawingLabels = false;

TextLabel::~TextLabel() = default;

namespace {

// The cast relies on the list holding nothing but TextLabel objects, which is what DrawText
// appends.
void DrawLabelCallback(RootObject* item, void*)
{
    if (gRenderer)
        gRenderer->DrawLabel(*static_cast<TextLabel*>(item));
}

bool ValidFont(int32_t font)
{
    return font >= 0 && font < fontmetrics::kFontCount;
}

} // namespace

// Creating a font again does nothing, so the call can be repeated.
void Renderer::CreateFont(int n)
{
    if (!ValidFont(n) || fonts[n])
        return;
    fonts[n] = new FontTexture;
    // A font that fails to load stays as an empty picture: its text does not appear.
    fonts[n]->Load(kFontPictureKind, static_cast<uint32_t>(n), 99, 0);
}

int32_t Renderer::TextWidth(const PString& text, int32_t font) const
{
    if (!ValidFont(font))
        return 0;
    // Read as unsigned bytes, so that characters above 127 do not become negative when measured.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.CString());
    if (font == 2)
        return text.Length() * fontmetrics::kFixedWidth;
    int32_t width = 0;
    for (int i = 0; i < text.Length(); ++i)
        width += fontmetrics::CharWidth(font, bytes[i]);
    return width;
}

int32_t Renderer::TextWidth(const PString* text, int32_t font) const
{
    return text ? TextWidth(*text, font) : 0;
}

// The point is the text's anchor on its baseline: align 0 centres the text on x, 1 ends it near x,
// and other values start it there.
void Renderer::DrawText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                        uint8_t g, uint8_t b)
{
    // Text is neither queued nor painted while picking, so the extra passes add no second copy of
    // a label.
    if (pickMode != 0 || !gApplication || !ValidFont(font))
        return;
    const int32_t screenWidth = gApplication->ScreenWidth(), screenHeight = gApplication->ScreenHeight();
    const int ascent = fontmetrics::Ascent(font);
    // Tests the anchor before alignment, so a text whose anchor is off screen is dropped whole. As
    // y is at least the ascent, top cannot be negative.
    if (x < 0 || x >= screenWidth || y < ascent || y >= screenHeight)
        return;
    if (!gDrawingLabels) {
        auto* label = new TextLabel;
        label->text = text;
        label->x = x;
        label->y = y;
        label->align = align;
        label->font = font;
        label->red = r;
        label->green = g;
        label->blue = b;
        labels->Append(label);
        return;
    }
    int32_t width = TextWidth(text, font);
    if (width == 0)
        return;
    // With x = 100 and a width of 40, centring starts at 80 and right alignment at 62, which ends
    // 2 pixels past the anchor.
    if (align == 0)
        x -= width / 2;
    else if (align == 1)
        x -= width - 2;
    const int32_t top = y - ascent;
    // Capped only after alignment, which needs the full width; from here on width is what the
    // strip has to hold.
    width = std::min(width, screenWidth);
    FontTexture* picture = fonts[font];
    PixelBlock* glyphs = picture ? picture->GetSurface() : nullptr;
    if (!glyphs || textStrip.View().width == 0)
        return;
    // Pure white would vanish under the strip's white key.
    if (r >= 248 && g >= 248 && b >= 248)
        b = 240;
    platform::Surface565& strip = textStrip.View();
    platform::FillRect(strip, {0, 0, width, kTextStripHeight}, gApplication->MakePixel(r, g, b));

    // The glyphs' black is see-through: the fill colour stays there, the white around is copied.
    const uint16_t black = 0;
    const platform::Surface565 source = glyphs->View();
    const int rowHeight = fontmetrics::RowHeight(font);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.CString());
    int32_t pen = 0;
    for (int i = 0; i < text.Length(); ++i) {
        uint8_t c = bytes[i];
        // A control character has no glyph. The proportional fonts give it no width; the fixed
        // font measures it at 7 pixels like any character, and with nothing copied there the strip
        // would keep its fill, a solid bar of the text colour. It is drawn as a blank instead.
        if (c < 32) {
            if (font != 2)
                continue;
            c = ' ';
        }
        const int w = fontmetrics::CharWidth(font, c);
        if (pen >= width)
            break;
        platform::PixelRect rect;
        rect.left = fontmetrics::GlyphX(font, c);
        rect.right = rect.left + w;
        rect.top = fontmetrics::GlyphRow(c) * rowHeight;
        rect.bottom = rect.top + rowHeight;
        // The last glyph is cut to the room left: at pen 636 with a width of 640, a 10-pixel glyph
        // loses 6 columns.
        if (pen + w > width)
            rect.right -= pen + w - width;
        platform::Blit(strip, pen, 0, source, rect, &black);
        pen += w;
    }

    platform::PixelRect from{0, 0, width, rowHeight};
    // A start left of the screen skips that many strip columns. A very long text may lose all of
    // them: 2000 pixels centred on x = 0 start at -1000, beyond a strip capped at 640. Both edges
    // cannot be crossed at once, since the width is at most the screen's.
    if (x < 0) {
        from.left = -x;
        x = 0;
        if (from.left >= from.right)
            return;
    } else if (x + width > screenWidth) {
        // At x = 600, a 60-pixel text on a 640-pixel screen keeps its first 40 columns.
        from.right -= x + width - screenWidth;
        if (from.left >= from.right)
            return;
    }
    // Cut at the screen's bottom as well: the blit clips to the frame.
    const uint16_t white = gApplication->MakePixel(255, 255, 255);
    platform::Blit(gApplication->Frame(), x, top, strip, from, &white);
}

void Renderer::DrawQueuedLabels()
{
    if (!labels || labels->Count() == 0)
        return;
    // Must be set before the walk, or DrawText would append to the list being walked. The list is
    // emptied afterwards, so labels have to be queued anew for the next drawing.
    gDrawingLabels = true;
    labels->ForEach(DrawLabelCallback, nullptr);
    labels->RemoveAll(true);
    gDrawingLabels = false;
}

void Renderer::DrawLabel(TextLabel& label)
{
    DrawText(label.text, label.x, label.y, label.align, label.font, label.red, label.green, label.blue);
}

int Renderer::QueuedLabelCount() const
{
    return labels ? labels->Count() : 0;
}

// Without a software cursor the picture stays null, and that sends ShowCursor to the system cursor
// instead.
void Renderer::CreateCursorPicture()
{
    DeleteAndNull(cursorPicture);
    cursorHidden = false;
    if (ownCursorWanted && gApplication && gApplication->UsesSoftwareCursor())
        cursorPicture = gApplication->NewPicture(kFontPictureKind, kCursorPictureId);
}

void Renderer::DrawCursor(int32_t x, int32_t y)
{
    if (!cursorPicture || cursorHidden || !gApplication)
        return;
    PixelBlock* pixels = cursorPicture->GetSurface();
    if (!pixels)
        return;
    const uint16_t key = *gApplication->TransparentPixel();
    const int32_t screenWidth = gApplication->ScreenWidth(), screenHeight = gApplication->ScreenHeight();
    const Rect bounds = cursorPicture->GetBounds();
    platform::PixelRect rect{bounds.left, bounds.top, bounds.right, bounds.bottom};
    // Keeps at least two columns and three rows on screen: on 640 x 480, a mouse at (639, 479) is
    // drawn at (638, 477).
    const int32_t cx = std::min(x, screenWidth - 2), cy = std::min(y, screenHeight - 3);
    rect.right = std::min(rect.right, screenWidth - cx);
    rect.bottom = std::min(rect.bottom, screenHeight - cy);
    if (rect.right > rect.left && rect.bottom > rect.top)
        platform::Blit(gApplication->Frame(), cx, cy, pixels->View(), rect, &key);
    // Moves the real mouse to the adjusted place, so that it agrees with the drawn cursor.
    if (cx != x || cy != y)
        platform::WarpMouse(cx, cy);
}

// Hiding an own cursor only sets a flag that DrawCursor checks; the picture is kept.
void Renderer::ShowCursor(bool show)
{
    if (cursorPicture)
        cursorHidden = !show;
    else if (gApplication)
        gApplication->ShowSystemCursor(show);
}
