#pragma once
#include <cstdint>

// Milliseconds on the monotonic clock; wraps like any 32-bit tick count.
uint32_t TickCount();

// Waits until n milliseconds have passed and returns the tick count reached.
uint32_t DelayMilliseconds(uint32_t n);
