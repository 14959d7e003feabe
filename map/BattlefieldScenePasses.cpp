// The scene passes that later work fills in. Each draws nothing until its drawing lands; the scene
// driver already calls them in their places.
#include <algorithm>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "models/UnitDrawing.h"
#include "render/Renderer.h"
#include "shell/Game.h"
#include "shell/GameOptions.h"

// The units pass: the unit-scale values for the Scale option and the viewing side's view level,
// sliding from the old level's values to the new one's while the level changes.
void Battlefield::DrawUnitOverlays()
{
    if (!gBattle)
        return;
    const int32_t scale = gGame ? std::clamp<int32_t>(gGame->Option(kOptionScale), 0, 4) : 0;
    const int32_t L = std::clamp<int32_t>(viewLevel_[gGame ? gGame->ViewingSide() & 1 : 0], 0, 8);
    const int32_t T = std::clamp<int32_t>(previousViewLevel_, 0, 8);
    const float t = levelTransition_;
    float values[3];
    for (int k = 0; k < 3; ++k) {
        const float* row = gUnitSizeTables[k][scale];
        values[k] = t != 0.0f ? row[T] * t + row[L] * (1.0f - t) : row[L];
    }
    gBattle->DrawUnits(values[0], values[1], values[2]);
}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::ResetStructureFrameState() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawMapRecords() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawTreeLayers() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawGroundDecorations() {}

// The battle's running effects at the replay's current step; they take no part in picking.
void Battlefield::DrawEffectsPass()
{
    if (gBattle && gRenderer && gRenderer->pickMode == 0)
        gBattle->DrawEffects();
}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawLinearFeatures() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawAnimatedGround() {}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawSmoke() {}
