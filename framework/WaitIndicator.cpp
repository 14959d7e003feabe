#include "framework/WaitIndicator.h"

#include "framework/Application.h"
#include "framework/Timing.h"
#include "platform/Events.h"

namespace {

constexpr int32_t kWidth = 250;
constexpr int32_t kHeight = 50;
constexpr int32_t kFont = 0;

} // namespace

void WaitIndicator::Setup(Pane* parent, int id)
{
    Place(parent, -1, -1, kWidth, kHeight);
    lastTime_ = TickCount();
    phase_ = 0;
    shown_ = 0;
    text_.LoadResource(id);
    textX_ = (kWidth - TextWidth(&text_, kFont) - 10) / 2;
    textY_ = 25;
    if (Parent())
        Parent()->SetVisible(false);
}

void WaitIndicator::Idle()
{
    const uint32_t now = TickCount();
    bool acted = false;
    if (!shown_) {
        if (now - lastTime_ < kShowAfterMs)
            return;
        shown_ = 1;
        lastTime_ = now;
        if (Parent())
            Parent()->SetVisible(true);
        acted = true;
    } else if (now - lastTime_ >= kStepMs) {
        phase_ = (phase_ + 1) % kPhases;
        lastTime_ = now;
        Invalidate();
        acted = true;
    }
    if (!acted || !gApplication)
        return;
    // The computation does not return to the main loop: show the frame now, and let the window
    // system know the program is alive (input waits in the queue for the main loop).
    gApplication->DrawFrame();
    platform::PumpEvents();
}

void WaitIndicator::Draw()
{
    Pane::Draw();
    PString63 line(text_);
    for (int32_t i = 0; i < phase_; ++i)
        line.AppendChar('.');
    DrawText(line, textX_, textY_, -1, kFont, 100, 200, 255);
}
