#pragma once
#include "units/SideTypes.h"
#include <cstdint>

class ComputerThinkingWindow;

// Valid while the computer plans a side's turn, and left as they were afterwards: every planning
// step and per-unit decision reads them. One planning runs at a time.
// The side being planned, by side number.
extern SideNumber gPlannedSide;
// Set when the battle's side code names the other side than the planned one: the planned side
// defends.
extern bool gSideCodeIsOpponent;
// The window that shows the planning's progress while the turn runs; null otherwise.
extern ComputerThinkingWindow* gThinkingWindow;
// The Game's local side as it stood before the turn lent it to the planned side: the side of the
// player at this machine. Meaningful only while gThinkingWindow is set.
extern int32_t gPlayersLocalSide;
// Set at the computer's set-up when its units may be placed freely.
extern bool gFreeSetup;
