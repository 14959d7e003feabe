#include "framework/PushButton.h"

#include "framework/Application.h"
#include "framework/PaneWatch.h"
#include "framework/Timing.h"

namespace {

constexpr uint32_t kPressPauseMs = 140;

} // namespace

PushButton::~PushButton()
{
    if (isDefault_ && gApplication)
        gApplication->UnregisterDefaultButton(this);
}

void PushButton::Draw() {}

void PushButton::MouseUp(int32_t x, int32_t y, bool rightButton)
{
    // The command may close the window, the button with it: the second command is taken first
    // and goes to the parent only while that still stands.
    const int32_t second = secondCommand_;
    PaneWatch parent(Parent());
    ButtonControl::MouseUp(x, y, rightButton);
    if (second >= 0 && parent.Get())
        parent.Get()->HandleCommand(second);
}

void PushButton::Press(bool pause)
{
    if (!IsEnabled())
        return;
    SetHighlight(true);
    if (pause)
        DelayMilliseconds(kPressPauseMs);
    if (AutoRepeatOn() && secondCommand_ < 0) {
        SetHighlight(false);
        if (command_ > 0 && Parent())
            Parent()->HandleCommand(command_);
    } else {
        MouseUp(0, 0, false);
    }
}

void PushButton::MakeDefault()
{
    if (gApplication && !isDefault_) {
        gApplication->RegisterDefaultButton(this);
        isDefault_ = 1;
    }
}

void CaptionButton::Draw()
{
    if (!gApplication)
        return;
    const Rect bounds = GetLocalBounds();
    const bool down = IsHighlighted();
    const bool enabled = IsEnabled();
    FillRect(bounds, gApplication->MakePixel(212, 208, 200));
    // Light above and left, dark below and right; the other way round while held.
    const uint16_t light = gApplication->MakePixel(255, 255, 240);
    const uint16_t dark = gApplication->MakePixel(96, 92, 84);
    const int32_t r = bounds.right - 1, b = bounds.bottom - 1;
    FillRect(Rect{0, 0, r, 1}, down ? dark : light);
    FillRect(Rect{0, 0, 1, b}, down ? dark : light);
    FillRect(Rect{0, b, r + 1, b + 1}, down ? light : dark);
    FillRect(Rect{r, 0, r + 1, b + 1}, down ? light : dark);
    if (const PString* caption = Caption()) {
        const uint8_t shade = enabled ? 0 : 128;
        const int32_t shift = down ? 1 : 0;
        DrawText(*caption, Width() / 2 + shift, Height() / 2 + 5 + shift, 0, 0, shade, shade, shade);
    }
}
