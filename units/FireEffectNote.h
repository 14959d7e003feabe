#pragma once
// What the models last asked of the weapon-fire effects, kept until the effects of weapon fire
// (flash, smoke and recoil driven by the fire timer) draw them.
#include <cstdint>

class Unit;

struct FireEffectNote {
    const Unit* unit = nullptr;
    float scale = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t effects = 0;
    float recoil = 0.0f;
    int32_t recoils = 0;
};

extern FireEffectNote gFireEffectNote;

// The flash and smoke of the unit's weapon at the muzzle of the model being drawn (model scale,
// muzzle point in model units), and the barrel's recoil along the current frame's y axis.
void DrawFireEffect(Unit& unit, float modelScale, float muzzleX, float muzzleY, float muzzleZ);
void ApplyGunRecoil(Unit& unit, float amount);
