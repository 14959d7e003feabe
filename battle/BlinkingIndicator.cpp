#include "battle/BlinkingIndicator.h"

#include "framework/Application.h"
#include "framework/PictureResource.h"
#include "framework/RootObject.h"

BlinkingIndicator::~BlinkingIndicator()
{
    DeleteAndNull(first_);
    DeleteAndNull(second_);
}

void BlinkingIndicator::Init(Pane* parent, int32_t x, int32_t y, uint32_t firstId, uint32_t secondId)
{
    DeleteAndNull(first_);
    DeleteAndNull(second_);
    first_ = NewLoadedPicture(0, firstId);
    second_ = NewLoadedPicture(0, secondId);
    Place(parent, x, y, first_ ? first_->Width() : 16, first_ ? first_->Height() : 16);
    SetEnabled(false);
}

void BlinkingIndicator::SetEnabled(bool enabled)
{
    Pane::SetEnabled(enabled);
    phase_ = 0;
    SetIdleInterval(enabled ? 0 : -1);
}

void BlinkingIndicator::Idle()
{
    Advance(gApplication ? gApplication->FrameDelta() : 0);
}

void BlinkingIndicator::Advance(uint32_t ms)
{
    const int32_t before = phase_;
    phase_ += static_cast<int32_t>(ms);
    if (before <= kFirstMs && phase_ > kFirstMs)
        Invalidate();
    if (phase_ > kCycleMs) {
        while (phase_ > kCycleMs)
            phase_ -= kCycleMs;
        Invalidate();
    }
}

void BlinkingIndicator::Draw()
{
    if (!IsEnabled()) {
        Pane::Draw();
        return;
    }
    PictureResource* picture = phase_ > kFirstMs ? second_ : first_;
    if (picture)
        DrawPicture(picture, 0, 0);
}
