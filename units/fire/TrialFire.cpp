/*
 * Holds the global flags for special shots, all clear at start.
 */
#include "units/fire/TrialFire.h"

bool gSimulationOnly = false;
bool gNoSideEffects = false;
bool gSpottingRound = false;
