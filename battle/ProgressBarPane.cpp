#include "battle/ProgressBarPane.h"

#include <algorithm>

#include "framework/Application.h"

void ProgressBarPane::PlaceForScreen(Pane* root, int32_t screenWidth, int32_t screenHeight)
{
    maximum_ = std::max(MaximumForScreen(screenWidth), 1);
    const int32_t width = maximum_ + 2;
    const int32_t top = screenHeight - kControlPanelHeight - kGapAbovePanel - kHeight;
    Place(root, (screenWidth - width) / 2, std::max(top, 0), width, kHeight);
    if (gApplication)
        SetColour(gApplication->MakePixel(48, 48, 48));
    SetVisible(false);
}

void ProgressBarPane::SetValue(int32_t value)
{
    if (value == value_)
        return;
    value_ = value;
    Invalidate();
}

void ProgressBarPane::Draw()
{
    Pane::Draw();
    if (value_ <= 1 || !gApplication)
        return;
    const int32_t right = std::min(value_, Width() - 1);
    FillRect(Rect{1, 1, right, Height() - 1}, gApplication->MakePixel(0, 0, 255));
}
