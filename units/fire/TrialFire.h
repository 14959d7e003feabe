#pragma once

// Set around trial shots that the computer opponent and the infantry kind compute only to score
// them: nothing they would do may be recorded or change the battle. No rule of the game sets
// either flag at present, so every shot fired in a battle is a real one.
extern bool gSimulationOnly;
extern bool gNoSideEffects;

// Set while an artillery spotter fires a ranging round: the round shows where the guns are laid,
// so it scatters more than the barrage and leaves the spotter's call for fire running (no pause
// before the next round, no new aim).
extern bool gSpottingRound;
