#include "framework/TextPane.h"

void TextPane::PlaceWithText(Pane* parent, int32_t x, int32_t y, int32_t width, const char* text)
{
    Place(parent, x, y, width, kHeight);
    text_.AssignCString(text);
}

void TextPane::PlaceWithResource(Pane* parent, int32_t x, int32_t y, int32_t width, int id)
{
    Place(parent, x, y, width, kHeight);
    text_.LoadResource(id);
}

void TextPane::SetText(const char* text)
{
    text_.AssignCString(text);
    Invalidate();
}

void TextPane::SetTextResource(int id)
{
    text_.LoadResource(id);
    Invalidate();
}

void TextPane::SetTextColour(uint8_t r, uint8_t g, uint8_t b)
{
    red_ = r;
    green_ = g;
    blue_ = b;
}

void TextPane::Draw()
{
    if (fillBackground)
        Pane::Draw();
    const int32_t x = alignment_ < 0 ? 1 : alignment_ == 0 ? Width() / 2 : Width() - 1;
    if (shadowOn) {
        DrawText(text_, x, 13, alignment_, font, shadowRed, shadowGreen, shadowBlue);
        DrawText(text_, x - 1, 12, alignment_, font, red_, green_, blue_);
    } else {
        DrawText(text_, x, 12, alignment_, font, red_, green_, blue_);
    }
}
