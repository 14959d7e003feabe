// Scene passes of the frame: the units, the structures' per-frame state, the ground marks, the
// effects and the hedges, walls and fences.
#include <algorithm>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapStructure.h"
#include "map/TerrainFeature.h"
#include "models/UnitDrawing.h"
#include "render/Renderer.h"
#include "units/Unit.h"

// The units pass: the unit-scale values for the Scale option and the viewing side's view level,
// sliding from the old level's values to the new one's while the level changes.
void Battlefield::DrawUnitOverlays()
{
    if (!gBattle)
        return;
    const int32_t scale = gGameContext ? std::clamp<int32_t>(gGameContext->Option(UnitScaleOption), 0, 4) : 0;
    const int32_t L = std::clamp<int32_t>(viewLevel_[ViewedSide()], 0, 8);
    const int32_t T = std::clamp<int32_t>(previousViewLevel_, 0, 8);
    const float t = levelTransition_;
    float values[3];
    for (int k = 0; k < 3; ++k) {
        const float* row = gUnitSizeTables[k][scale];
        values[k] = t != 0.0f ? row[T] * t + row[L] * (1.0f - t) : row[L];
    }
    gBattle->DrawUnits(values[0], values[1], values[2]);
}

// The structure pass. Draw states describe only the frame in progress: every structure starts
// empty (or down, when destroyed), then the infantry and fortifications standing in one mark it,
// and only then is any structure drawn, so that a kind-46 row reads its neighbours' final marks.
void Battlefield::ResetStructureFrameState()
{
    if (!structures_)
        return;
    const int count = structures_->Count();
    for (int k = 0; k < count; ++k) {
        auto* structure = static_cast<MapStructure*>(structures_->GetAt(k));
        structure->occupancy = structure->destroyed ? 0 : 1;
        structure->upperOccupant = 0;
    }
    if (gBattle) {
        ObjectList& units = gBattle->UnitList();
        for (int k = 0; k < units.Count(); ++k) {
            auto* unit = static_cast<Unit*>(units.GetAt(k));
            if (unit->kind == Unit::kInfantry || unit->kind == Unit::kFortification)
                unit->MarkStructureForDrawing();
        }
    }
    for (int k = 0; k < structures_->Count(); ++k)
        static_cast<MapStructure*>(structures_->GetAt(k))->Draw();
}

// Craters, foxholes and debris: the first list, then the second, so that the later marks lie on
// top where they overlap.
void Battlefield::DrawMapRecords()
{
    for (PointerList* list : {groundMarks_, secondGroundMarks_}) {
        if (!list)
            continue;
        for (int k = 0; k < list->Count(); ++k)
            static_cast<const GroundMark*>(list->GetAt(k))->Draw(*this);
    }
}

// The battle's running effects at the replay's current step; they take no part in picking.
void Battlefield::DrawEffectsPass()
{
    if (gBattle && gRenderer && gRenderer->pickMode == 0)
        gBattle->DrawEffects();
}

// Hedges, walls and fences, one kind a run so that each run binds its texture once: the hedges
// bind their own top and side textures, the walls and fences share the one set here.
void Battlefield::DrawLinearFeatures()
{
    if (!terrainObjects_)
        return;
    const auto run = [this](int32_t kind) {
        for (int k = 0; k < terrainObjects_->Count(); ++k)
            static_cast<TerrainFeature*>(terrainObjects_->GetAt(k))->Draw(kind);
    };
    run(44);
    if (gRenderer)
        gRenderer->SetTexture(TerrainObjectTexture(42));
    run(42);
    if (gRenderer)
        gRenderer->SetTexture(TerrainObjectTexture(43));
    run(43);
}
