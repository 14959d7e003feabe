#include "battle/ReplayClock.h"

uint32_t gReplayStartTicks = 0;
int32_t gReplayPrevStep = -1;
int32_t gReplayStep = -1;
bool gReplayFastStepping = false;
