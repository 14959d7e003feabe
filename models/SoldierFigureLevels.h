#pragma once
// How large on the screen a soldier figure must be for each of its seven levels of detail (each
// bound is exceeded strictly), for the men's shadows and for a crewed gun's full detail.
#include <cstdint>

int32_t SoldierFigureLevel(float projectedSize);
bool SoldierShadowsShown(float projectedSize);
bool CrewedGunLowDetail(float projectedSize);
// The length and depth (figure units) of the long arm a man holds, by its small-arm number.
void GetLongArmSize(uint32_t smallArm, float* length, float* depth);
