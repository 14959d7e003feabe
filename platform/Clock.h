#pragma once
#include <cstdint>

namespace platform {

// Milliseconds on a monotonic clock. Wraps after 49.7 days like the tick count the game was built
// around; callers compare with unsigned differences.
uint32_t TickCount();

// Gives up the processor for about ms milliseconds.
void Sleep(uint32_t ms);

} // namespace platform
