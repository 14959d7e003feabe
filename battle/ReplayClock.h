#pragma once
#include <cstdint>

// The replay clock, shared by the battle and the battle screen: the tick count at step 0, the
// step shown before and the step shown now, and whether the replay is skipping ahead silently.
extern uint32_t gReplayStartTicks;
extern int32_t gReplayPrevStep;
extern int32_t gReplayStep;
extern bool gReplayFastStepping;
