#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace platform {

namespace {

bool gManual = false;
uint32_t gManualNow = 0;

} // namespace

void SetManualClock(bool on, uint32_t start)
{
    gManual = on;
    gManualNow = start;
}

void AdvanceManualClock(uint32_t ms)
{
    gManualNow += ms;
}

bool IsManualClock()
{
    return gManual;
}

uint32_t TickCount()
{
    if (gManual)
        return gManualNow;
    using namespace std::chrono;
    const auto now = steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(duration_cast<milliseconds>(now).count());
}

void Sleep(uint32_t ms)
{
    if (gManual) {
        gManualNow += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform
