#pragma once
#include <cstdint>

class Battlefield;

// Whether an answer the map's sight cache stored now for the pair of units (their indices in the
// battle's list) could never be read back: the cache is switched off, does not hold the pair, or
// one of the two units changed at or after the current step, so that the entry would be stale
// from the moment it was made.
//
// It stays stale: while the battle computes its minute a unit's last change step only rises, and
// no unit leaves the list or moves to another index (units join at its end); outside the minute
// every unit reads as changed at the latest step. The cache is dropped before a minute begins.
// Before the minute's first step the units' change steps are set back, so nothing is dropped
// while the step is below zero. False while the cache is not yet made (the first store makes it,
// sized by the list as it stands then) and on a map that sees no units.
bool SightCacheDropsPair(const Battlefield& map, int32_t a, int32_t b);
