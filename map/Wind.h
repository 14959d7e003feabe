#pragma once
#include <cstdint>

// The wind's state as the standing trees see it. At rest (no gust, no sway range, full height)
// until the tree layers' pass moves it each frame.
extern float gWindGust;
// Change of the gust a second, kept in -1..1.
extern float gWindGustRate;
// Sine of the sway angle.
extern float gWindSwaySin;
// The height factor of a swaying tree's top.
extern float gWindSwayScale;
// Squared distance from the eye within which standing trees sway.
extern float gTreeSwayRangeSq;
// Set when the last frame drew a tree swaying: the scene then moves by itself.
extern uint8_t gTreesSwayed;
