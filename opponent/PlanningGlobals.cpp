#include "opponent/PlanningGlobals.h"

SideNumber gPlannedSide = kAxisSide;
bool gSideCodeIsOpponent = false;
ComputerThinkingWindow* gThinkingWindow = nullptr;
bool gFreeSetup = false;
