#pragma once
#include <cstdint>

namespace platform {

// Milliseconds on a monotonic clock. Wraps after 49.7 days like the tick count the game was built
// around; callers compare with unsigned differences.
uint32_t TickCount();

// Gives up the processor for about ms milliseconds.
void Sleep(uint32_t ms);

// Tests drive time by hand: while the manual clock is on, TickCount answers its value and Sleep
// moves it on instead of waiting.
void SetManualClock(bool on, uint32_t start);
void AdvanceManualClock(uint32_t ms);
bool IsManualClock();

} // namespace platform
