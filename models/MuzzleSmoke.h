#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// The cloud of smoke puffs a gun or howitzer throws out at its muzzle when it fires. Its shape is
// drawn at random once, on the unit's first smoke shot; every frame then places, sizes and fades
// the puffs from the fire timer alone, so a replayed shot shows the same cloud again.
class MuzzleSmoke : public RootObject {
  public:
    static constexpr int32_t kMaxPuffs = 75;
    // The seconds a shot's smoke lasts: the fire timer's value right after an ordinary shot.
    static constexpr float kShotSeconds = 2.5f;

    // Draws the random shape of a new set from the round's blast value and the weapon's muzzle
    // velocity (cosmetic generator).
    void Setup(float blastValue, float pairValue);
    // Draws the live puffs at the muzzle (model units, model scale g) of a unit standing at
    // (unitX, unitY) with the heading (degrees) and ground elevation; the fire timer counts down
    // from the shot.
    void Draw(float modelScale, float muzzleX, float muzzleY, float muzzleZ, float heading, float unitX,
              float unitY, float elevation, float timer);

    float delay[kMaxPuffs] = {};
    float driftY[kMaxPuffs] = {};
    float driftX[kMaxPuffs] = {};
    float driftZ[kMaxPuffs] = {};
    float cutOff[kMaxPuffs] = {};
    float spinStart[kMaxPuffs] = {};
    float spinRate[kMaxPuffs] = {};
    float age[kMaxPuffs] = {};
    float size[kMaxPuffs] = {};
    float flashThreshold[kMaxPuffs] = {};
    float cosA[kMaxPuffs] = {};
    float sinA[kMaxPuffs] = {};
    float cosB[kMaxPuffs] = {};
    float sinB[kMaxPuffs] = {};
    // The cloud's size (at least 0.2) and how many puffs it has.
    float cloudSize = 0.0f;
    int32_t puffCount = 0;
};
