#include "framework/ButtonControl.h"

#include "framework/SoundManager.h"
#include "framework/SoundManagerGlobal.h"
#include "framework/Timing.h"

ButtonControl::ButtonControl()
{
    TakeMouse();
}

ButtonControl::~ButtonControl()
{
    DeleteAndNull(caption_);
}

void ButtonControl::Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Place(parent, x, y, width, height);
    command_ = -1;
}

void ButtonControl::InitWithCaption(int captionId, Pane* parent, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t command)
{
    Place(parent, x, y, width, height);
    SetCaptionResource(captionId);
    command_ = command;
}

void ButtonControl::MouseDown(int32_t x, int32_t y, bool, bool, bool)
{
    const bool inside = ContainsLocalPoint(x, y);
    if (highlighted_ && !inside)
        SetHighlight(false);
    else if (!highlighted_ && inside)
        SetHighlight(true);
    if (autoRepeat_) {
        lastFire_ = TickCount();
        Fire();
    }
}

void ButtonControl::MouseStillDown(int32_t, int32_t, bool inside, bool)
{
    SetHighlight(inside);
    if (autoRepeat_ && highlighted_) {
        const uint32_t now = TickCount();
        if (now - lastFire_ >= repeatInterval_) {
            lastFire_ = now;
            Fire();
        }
    }
}

void ButtonControl::MouseUp(int32_t, int32_t, bool)
{
    if (!highlighted_)
        return;
    SetHighlight(false);
    if (!autoRepeat_)
        Fire();
}

void ButtonControl::Fire()
{
    if (clickSound_ != 0 && gSoundManager)
        gSoundManager->PlaySound(clickSound_, 0);
    if (command_ >= 0)
        HandleCommand(command_);
}

void ButtonControl::SetHighlight(bool on)
{
    const uint8_t value = on ? 1 : 0;
    if (value == highlighted_)
        return;
    highlighted_ = value;
    Invalidate();
}

void ButtonControl::SetAutoRepeat(uint16_t intervalMs)
{
    repeatInterval_ = intervalMs;
    autoRepeat_ = intervalMs > 0 ? 1 : 0;
}

void ButtonControl::SetCaption(const char* text)
{
    if (!text || !text[0]) {
        DeleteAndNull(caption_);
    } else {
        if (!caption_)
            caption_ = new PString63;
        caption_->AssignCString(text);
    }
    Invalidate();
}

void ButtonControl::SetCaptionResource(int id)
{
    if (id == 0) {
        DeleteAndNull(caption_);
    } else {
        if (!caption_)
            caption_ = new PString63;
        caption_->LoadResource(id);
    }
    Invalidate();
}

void ButtonControl::SetValue(uint32_t v)
{
    if (v == value_)
        return;
    value_ = v;
    if (IsVisible()) {
        redrawingForValue_ = 1;
        Invalidate();
        redrawingForValue_ = 0;
    }
}
