#pragma once

// Set around trial shots that the computer opponent and the infantry kind compute only to score
// them: nothing they would do may be recorded or change the battle. No rule of the game sets
// either flag at present, so every shot fired in a battle is a real one.
extern bool gSimulationOnly;
extern bool gNoSideEffects;
