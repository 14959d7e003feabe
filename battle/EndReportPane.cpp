#include "battle/EndReportPane.h"

void EndReportPane::AddText(const PString& text, int32_t x, int32_t y, int32_t width, bool centred, uint8_t r,
                            uint8_t g, uint8_t b)
{
    Item item;
    item.text.Assign(text);
    item.x = x;
    item.y = y;
    item.width = width;
    item.centred = centred;
    item.r = r;
    item.g = g;
    item.b = b;
    items_.push_back(item);
    Invalidate();
}

void EndReportPane::AddNumber(int32_t value, int32_t x, int32_t y, int32_t width, uint8_t r, uint8_t g,
                              uint8_t b)
{
    PString15 text;
    text.AssignNumber(value);
    AddText(text, x, y, width, true, r, g, b);
}

const EndReportPane::Item* EndReportPane::ItemAt(int32_t x, int32_t y) const
{
    for (const Item& item : items_) {
        if (item.x == x && item.y == y)
            return &item;
    }
    return nullptr;
}

void EndReportPane::Draw()
{
    PicturePane::Draw();
    for (const Item& item : items_) {
        const int32_t x = item.centred ? item.x + item.width / 2 : item.x;
        DrawText(item.text, x, item.y + kBaseline, item.centred ? 0 : -1, 0, item.r, item.g, item.b);
    }
}
