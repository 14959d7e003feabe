// The scene passes that later work fills in. Each draws nothing until its drawing lands; the scene
// driver already calls them in their places.
#include "map/Battlefield.h"

// Filled by "Unit sizes, set-up zones, victory flags, order lines, landmarks and effects, rain and snow".
void Battlefield::DrawUnitOverlays() {}

// Filled by "Unit sizes, set-up zones, victory flags, order lines, landmarks and effects, rain and snow".
void Battlefield::DrawZoneOutlines() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::ResetStructureFrameState() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawMapRecords() {}

// Filled by "Unit sizes, set-up zones, victory flags, order lines, landmarks and effects, rain and snow".
void Battlefield::DrawVictoryFlags() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawTreeLayers() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawGroundDecorations() {}

// Filled by "Unit sizes, set-up zones, victory flags, order lines, landmarks and effects, rain and snow".
void Battlefield::DrawEffectsPass() {}

// Filled by "Unit sizes, set-up zones, victory flags, order lines, landmarks and effects, rain and snow".
void Battlefield::DrawPrecipitation() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawLinearFeatures() {}

// Filled by "Unit sizes, set-up zones, victory flags, order lines, landmarks and effects, rain and snow".
void Battlefield::DrawLandmarkLabels() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawAnimatedGround() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawSmoke() {}
