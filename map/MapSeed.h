#pragma once
#include <cstdint>

class Battlefield;

// What stands on a map for the look only (the trees and bushes of its woods, its decoration tables
// and the small ground decorations) is drawn from a generator seeded by the map itself, never from
// the game's: the same map then shows the same woods and ground whenever it is built, after a
// save is read back as on the first day, and the game's stream stays as it was.

// A number drawn from what a save keeps of a built map: its size and each cell's elevation and
// codes, as they are written. The map's cells must exist.
uint32_t MapSeed(Battlefield& map);

// Scatters the ground decorations of every cell of a built map from a generator seeded by it.
void ChooseMapDecorations(Battlefield& map);
