#include "framework/Timing.h"

#include "platform/Clock.h"

uint32_t TickCount()
{
    return platform::TickCount();
}

uint32_t DelayMilliseconds(uint32_t n)
{
    const uint32_t start = TickCount();
    uint32_t now = start;
    // Sleep rather than spin: the wait is the same, the processor stays free.
    while (now - start < n) {
        platform::Sleep(1);
        now = TickCount();
    }
    return now;
}
