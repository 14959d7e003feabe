#pragma once
#include <cstddef>
#include <vector>

class Battle;
class Unit;

// An infantry unit of the planned side that may crowd or be crowded: idle, or under way and
// arriving before the next orders.
struct CrowdCandidate {
    Unit* unit = nullptr;
    bool ready = false;
    bool moving = false;
    // The 3-D distance to the last waypoint (0 when idle).
    float toGo = 0.0f;
    // Where the unit will stand: its last waypoint, or where it is.
    float destX = 0.0f;
    float destY = 0.0f;
    int listOrder = 0;
};

// The planned side's candidates in the order they give way: ready units first, then those under
// way before idle ones, the farthest from their goal first, then the unit list's order.
std::vector<CrowdCandidate> CollectCrowdCandidates(Battle& battle);
// How crowded the i-th candidate's destination is by the candidates after it: 1 for each within
// 8 m, falling to 0 at 25 m.
float CrowdingOf(const std::vector<CrowdCandidate>& candidates, std::size_t i);
