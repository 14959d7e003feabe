#pragma once
#include <cstdint>

struct VehicleTypeRecord;

// One trial of the search: whether the round defeats the reference vehicle as its type record
// stands now (the vehicle kind computes the hit on it).
using ArmourTrial = bool (*)(void* context);

// The thickest plate, at the angle from vertical, that the trial still finds defeated: trials
// step the thickness up by 50 mm, and each time the answer turns the step reverses at 0.4 of its
// size, until it is below half a millimetre. Before each trial every plate of the reference type
// gets the whole millimetres of the thickness and the angle; the record keeps the last trial's
// plates afterwards, as every later caller expects of the reference type.
float SearchDefeatedArmour(VehicleTypeRecord& reference, float angle, ArmourTrial trial, void* context);
