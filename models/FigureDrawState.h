#pragma once
// What the soldier figures, their weapons and the crewed guns are drawn with: written by the
// infantry unit's drawing just before a figure or a gun is drawn and read only while it is.
#include <cstdint>

class InfantryUnit;
class PictureResource;

// 0 only while a vehicle draws the men it carries.
extern uint8_t gDrawOnBattlefield;
// 1: the figures wear the generic look of their force (the unit is not yet identified).
extern int32_t gFigureGenericLook;
// Headgear shape: 0, 1, 2, 3, 4, 5, 7, 8, 9, 10; any other draws the standard helmet.
extern int32_t gFigureHeadgear;
// Shin and foot: 12 and 13 are their own shapes, any other the standard boot.
extern int32_t gFigureLegwear;
extern uint8_t gFigureOnSkis;
// The face slot (0 to 21) of the battlefield the head wears.
extern int32_t gFigureTextureIndex;
// Pose flags of a carried man, cleared after each unit: no legs (A); no arms, weapon or legs (B);
// the rider's own weapon in his hands.
extern uint8_t gPoseLegsHiddenA;
extern uint8_t gPoseLegsHiddenB;
extern uint8_t gPoseRiderWeapon;
// A weapon the men set down, drawn on the ground after them: 1 or 2 carried items, 3 or 4 support
// weapons; 0 none.
extern int32_t gDeferredWeapon;
// The detail step of the figure whose weapon is being drawn.
extern int32_t gHeldWeaponPart;
extern InfantryUnit* gDrawnGunUnit;

// Shared with the vehicle models: the set of 17 texture slots, the low-detail switch and the
// turret and gun angles of the model being drawn.
extern PictureResource* const* gModelTextures;
extern uint8_t gModelLowDetail;
extern float gTurretAngle;
extern float gGunElevation;

// The texture of a slot of the current model set; null when there is none.
PictureResource* ModelTexture(int slot);
