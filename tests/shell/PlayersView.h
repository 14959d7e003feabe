#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Battlefield;

constexpr int32_t kAxisPlayer = 0, kAlliedPlayer = 1;

// The set-up zone code of the map cell under a point, 0 off the map.
int32_t ZoneAt(Battlefield& map, float x, float y);
// Zones 4 to 6 are the Axis's, 1 to 3 the Allies'.
bool IsOwnZone(int32_t side, int32_t zone);

// Checks that what the player at this machine sees of the battle on hand belongs to the side:
// the side is the local and the viewing side, the side's camera (the one the screen shows) stands
// over its own set-up zone, a frame drawn during the set-up outlines its own zones and no other,
// and the fog of war shows an enemy unit it lost contact with where it was last seen, never one of
// its own. The road names the way the battle was opened, for the failure messages.
void ExpectTheViewOfSide(int32_t side, const std::string& road);

// The TCP/IP lines the battle view draws under the mode line, as the player reads them: the turn
// timer's, then the notices below it (the autosave reload, the time-limit waiver).
std::vector<std::string> TimerAndNoticeLines();
