/*
 * Holds the drawing state that figures, held weapons and gun models share, with its starting
 * values, and looks up textures in the set the current model has put in place.
 */
#include "models/FigureDrawState.h"

uint8_t gDrawOnBattlefield = 1;
int32_t gFigureGenericLook = 0;
int32_t gFigureHeadgear = 0;
int32_t gFigureLegwear = 0;
uint8_t gFigureOnSkis = 0;
int32_t gFigureTextureIndex = 0;
uint8_t gPoseLegsHiddenA = 0;
uint8_t gPoseLegsHiddenB = 0;
uint8_t gPoseRiderWeapon = 0;
int32_t gDeferredWeapon = 0;
int32_t gHeldWeaponPart = 0;
InfantryUnit* gDrawnGunUnit = nullptr;
PictureResource* const* gModelTextures = nullptr;
uint8_t gModelLowDetail = 0;
float gTurretAngle = 0.0f;
float gGunElevation = 0.0f;

PictureResource* ModelTexture(int slot)
{
    // Slots 0 to 16 exist; with no set in place every slot reads as null, so the pointer is tested
    // before it is indexed.
    if (!gModelTextures || slot < 0 || slot >= 17)
        return nullptr;
    return gModelTextures[slot];
}
