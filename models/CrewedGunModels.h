#pragma once
// The two guns with models of their own, drawn in the current matrix from the shared model state
// (textures, elevation, low detail and the unit whose muzzle fires).
#include <cstdint>

// The elevating runs drawn before each gun's muzzle effect.
constexpr int32_t kGunModel1FireAfter = 11;
constexpr int32_t kGunModel2FireAfter = 7;

void DrawGunModel1(bool partlyOutside);
void DrawGunModel2(bool partlyOutside);
// The size class (0 to 3) of a mortar or light piece: by its size value once made out, else by
// the date.
int32_t SizedWeaponClass(int32_t visibleStatus, int32_t scenarioDate, float sizeValue);
