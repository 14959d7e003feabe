#pragma once
#include "units/GameDataTables.h"

// A vehicle type is open-topped when neither its turret nor its hull has a roof (both roof armour
// values below 1): what bursts above it reaches the crew. Every rule and view that asks whether a
// vehicle is open-topped reads it here.
inline bool IsOpenTopped(const VehicleTypeRecord& type)
{
    return type.roofTurret < 1 && type.roofHull < 1;
}
