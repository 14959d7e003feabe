#pragma once
#include <cstdint>

#include "framework/RootObject.h"

class Unit;

// One thing that happens at a step of the action phase, recorded while the minute is computed
// and run again by the replay. The poster sets the kind and the fields that the kind uses.
class BattleEvent : public RootObject {
  public:
    enum Kind : int8_t {
        kUnitState = 0,
        kShot = 1,
        kSound = 2,
        kImpact = 3,
        kStructureHit = 4,
        kMarkAdded = 5,
        kMarkRemoved = 6,
        kDebrisAdded = 7,
        kDebrisRemoved = 8,
        kStructureMarked = 9,
        kCellRecord = 10,
        kUnitAction = 11,
        kCellChanged = 12,
        kLargeEffect = 13,
    };

    BattleEvent() = default;

    int8_t kind = kUnitState;
    // Step of the action phase (25 ms each) at which the replay runs the event.
    int16_t dueStep = 0;
    float x = 0.0f;
    float y = 0.0f;
    float height = 0.0f;

    // A sound: its number (0 none), what kind of sound it is, the unit it comes from, and for
    // each side where that side hears it from and whether it hears it at all.
    uint32_t soundNumber = 0;
    uint16_t soundCode = 0;
    Unit* sourceUnit = nullptr;
    // Played even while the replay steps fast.
    uint8_t playAlways = 0;
    float sidePosition[2][3] = {};
    uint8_t heard[2] = {0, 0};
    float volume = 0.0f;

    // An impact: a heavy one raises the cell to its heavy level.
    uint8_t heavy = 0;
    // Debris added: the ground mark to make.
    float size = 0.0f;
    float angle = 0.0f;
    float depth = 0.0f;
    int32_t markKind = 0;
    int32_t value = 0;
    // A cell record: a structure's damage and destroyed state.
    float damagePoints = 0.0f;
    uint8_t destroyed = 0;
};
