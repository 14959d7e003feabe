/*
 * Gives a multiplier by shot kind, where kinds 4 and 5 take the unit's attackRunFactor only in
 * mode 1 without the flag.
 */
#include "units/Unit.h"
#include "units/weapons/WeaponRatings.h"

float ShotKindFactor(int32_t kind, int32_t mode, int32_t flag, const Unit* unit)
{
    switch (kind) {
    case 1:
        return 0.95f;
    case 2:
        return 0.9f;
    case 3:
        return 0.85f;
    case 4:
    case 5:
        return mode == 1 && flag == 0 && unit ? unit->attackRunFactor : 1.0f;
    default:
        return 1.0f;
    }
}
