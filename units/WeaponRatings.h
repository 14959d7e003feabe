#pragma once
#include <cstdint>

// Single numbers for a weapon and small factors that the information views, the computer
// opponent's scoring and fire resolution compare.

// Two effects combined: more than the larger, less than the sum; b of 0 or less leaves a alone.
// The bonus raises the result by 22 percent.
float ExponentialBlend(float a, float b, bool bonus);

// The command radius factor of a headquarters level a and a radio or terrain value b.
float LinearProductFactor(float a, float b);

// A band 0..3 of x scaled by a random factor from two thirds to three halves.
int32_t RollBand(float x);
