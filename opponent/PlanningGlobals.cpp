#include "opponent/PlanningGlobals.h"

int32_t gPlannedSide = 0;
bool gSideCodeIsOpponent = false;
ComputerThinkingWindow* gThinkingWindow = nullptr;
bool gFreeSetup = false;
