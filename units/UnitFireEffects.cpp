#include "units/FireEffectNote.h"
#include "units/Unit.h"

FireEffectNote gFireEffectNote;

void DrawFireEffect(Unit& unit, float modelScale, float muzzleX, float muzzleY, float muzzleZ)
{
    // Noted until the weapon-fire effects draw the flash and smoke from the fire timer.
    gFireEffectNote.unit = &unit;
    gFireEffectNote.scale = modelScale;
    gFireEffectNote.x = muzzleX;
    gFireEffectNote.y = muzzleY;
    gFireEffectNote.z = muzzleZ;
    ++gFireEffectNote.effects;
}

void ApplyGunRecoil(Unit& unit, float amount)
{
    // Noted until the fire timer moves the barrel back by its share of the amount.
    gFireEffectNote.unit = &unit;
    gFireEffectNote.recoil = amount;
    ++gFireEffectNote.recoils;
}
