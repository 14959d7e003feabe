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
