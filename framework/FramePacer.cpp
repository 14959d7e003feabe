#include "framework/FramePacer.h"

#include "framework/Timing.h"

namespace {

uint32_t gSharedInterval = FramePacer::kDefaultInterval;

} // namespace

FramePacer::FramePacer(Clock clock) : clock_(clock), ownInterval_(false), interval_(0) {}

FramePacer::FramePacer(Clock clock, uint32_t interval)
    : clock_(clock), ownInterval_(true), interval_(interval)
{
}

void FramePacer::SetSharedInterval(uint32_t ms)
{
    gSharedInterval = ms;
}

uint32_t FramePacer::SharedInterval()
{
    return gSharedInterval;
}

uint32_t FramePacer::Now() const
{
    return clock_ ? clock_() : TickCount();
}

bool FramePacer::Due()
{
    const uint32_t now = Now();
    const uint32_t interval = ownInterval_ ? interval_ : gSharedInterval;
    // Unsigned difference: right across the tick count's wrap.
    if (started_ && now - last_ < interval)
        return false;
    started_ = true;
    last_ = now;
    return true;
}

void FramePacer::Presented()
{
    started_ = true;
    last_ = Now();
}
