/*
 * Defines the shared planning state with its values before any planning.
 */
#include "opponent/PlanningGlobals.h"

SideNumber gPlannedSide = kAxisSide;
bool gSideCodeIsOpponent = false;
ComputerThinkingWindow* gThinkingWindow = nullptr;
int32_t gPlayersLocalSide = 0;
bool gFreeSetup = false;
