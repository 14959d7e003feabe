/*
 * Holds two program-wide switches that both start off.
 */
#include "units/TrialFire.h"

bool gSimulationOnly = false;
bool gNoSideEffects = false;
