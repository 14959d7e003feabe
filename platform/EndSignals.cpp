#include "platform/EndSignals.h"

#include <signal.h>

namespace platform {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t gEndRequested = 0;

void OnEndSignal(int signal)
{
    if (gEndRequested) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    gEndRequested = 1;
}

} // namespace

void CatchEndSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kEndSignals)
        ::sigaction(signal, &action, nullptr);
}

void ReleaseEndSignals()
{
    for (int signal : kEndSignals)
        ::signal(signal, SIG_DFL);
    gEndRequested = 0;
}

bool TakeEndRequest()
{
    if (!gEndRequested)
        return false;
    gEndRequested = 0;
    return true;
}

} // namespace platform
