#pragma once
// What the models last asked of the weapon-fire effects (the unit, its model scale and muzzle
// point, the recoil amount, and how many times each was asked): the model tests read it to see
// where a model calls them.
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
