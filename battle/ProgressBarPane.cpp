#include "battle/ProgressBarPane.h"

#include <algorithm>

#include "framework/Application.h"

Rect ProgressBarPane::BoundsForScreen(int32_t screenWidth, int32_t screenHeight)
{
    const int32_t width = std::max(MaximumForScreen(screenWidth), 1) + 2;
    const int32_t top = std::max(screenHeight - kControlPanelHeight - kGapAbovePanel - kHeight, 0);
    const int32_t left = (screenWidth - width) / 2;
    return Rect{left, top, left + width, top + kHeight};
}

void ProgressBarPane::PlaceForScreen(Pane* root, int32_t screenWidth, int32_t screenHeight)
{
    maximum_ = std::max(MaximumForScreen(screenWidth), 1);
    const Rect r = BoundsForScreen(screenWidth, screenHeight);
    Place(root, r.left, r.top, r.Width(), r.Height());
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
