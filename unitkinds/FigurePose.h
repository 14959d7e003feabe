#pragma once
#include <cstdint>

// The joint angles of an infantry unit's three figures, one entry per figure group: degrees, but
// the drop and the shift are figure units. Kept in this order; the animation addresses them by
// their place in it.
struct FigurePose {
    static constexpr int kGroups = 3;
    static constexpr int kFields = 21;

    float hipSpreadLeft[kGroups] = {};
    float hipSpreadRight[kGroups] = {};
    float hipBendLeft[kGroups] = {};
    float kneeBendLeft[kGroups] = {};
    float hipBendRight[kGroups] = {};
    float kneeBendRight[kGroups] = {};
    float shoulderRollLeft[kGroups] = {};
    float shoulderRaiseLeft[kGroups] = {};
    float shoulderTurnLeft[kGroups] = {};
    float elbowBendLeft[kGroups] = {};
    float shoulderRollRight[kGroups] = {};
    float shoulderRaiseRight[kGroups] = {};
    float shoulderTurnRight[kGroups] = {};
    float elbowBendRight[kGroups] = {};
    float weaponTwist[kGroups] = {};
    float weaponPitch[kGroups] = {};
    float weaponTurn[kGroups] = {};
    float headTurn[kGroups] = {};
    float bodyDrop[kGroups] = {};
    float bodyLean[kGroups] = {};
    float bodyShift[kGroups] = {};

    // The field at its place in the order above (0 to 20; others give the first).
    float* Field(int index);
};
