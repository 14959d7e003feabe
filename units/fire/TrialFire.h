#pragma once

// Set around trial shots that the computer opponent and the infantry kind compute only to score
// them: nothing they would do may be recorded or change the battle.
extern bool gSimulationOnly;
extern bool gNoSideEffects;
