#include "map/Battlefield.h"

#include <cstring>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/Random.h"
#include "map/MapSeed.h"
#include "map/SightCache.h"

namespace {

PointerList* NewList()
{
    auto* list = new ObjectList;
    list->Initialize();
    return list;
}

} // namespace

Battlefield::Battlefield()
{
    groundMarks_ = NewList();
    secondGroundMarks_ = NewList();
    smokeClouds_ = NewList();
    structures_ = NewList();
    terrainObjects_ = NewList();
    featureItems_ = NewList();
    namedPoints_ = NewList();
    for (PointerList*& layer : treeLayers_) {
        layer = new PointerList;
        layer->Initialize();
    }
    if (gGameContext)
        gGameContext->ResetCameraAngle();
}

Battlefield::~Battlefield()
{
    DeleteMenuAndSheet();
    FreeSoldierTextures();
    FreeEffectTextures();
    DeleteAndNull(timedObjects_);
    DeleteAndNull(secondTimedObjects_);
    DeleteAndNull(groundMarks_);
    DeleteAndNull(groundMarksAtTurnStart_);
    DeleteAndNull(secondGroundMarks_);
    DeleteAndNull(secondGroundMarksAtTurnStart_);
    DeleteAndNull(structures_);
    DeleteAndNull(structuresAtTurnStart_);
    DeleteAndNull(terrainObjects_);
    DeleteAndNull(smokeClouds_);
    DeleteAndNull(smokeCloudsAtTurnStart_);
    for (PointerList*& layer : treeLayers_) {
        if (layer)
            layer->RemoveAll(false);
        DeleteAndNull(layer);
    }
    DeleteAndNull(featureItems_);
    DeleteAndNull(namedPoints_);
    DeleteAndNull(sightCache_);
    FreeUnitPictures();
    FreeGraphics();
    ReleaseModelUnits();
    FreeSourceGrids();
    if (gApplication)
        gApplication->SetBusy(false);
}

Battlefield* Battlefield::Current()
{
    if (gBattle)
        return gBattle->GetBattlefield();
    if (gOperation)
        return gOperation->GetBattlefield();
    return nullptr;
}

int32_t Battlefield::GroundConditionNow() const
{
    if (gBattle)
        return gBattle->Environment();
    if (gOperation)
        return gOperation->Environment();
    return 0;
}

void Battlefield::FreeSourceGrids()
{
    DeleteAndNull(sourceCodes_);
    DeleteAndNull(sourceSecondCodes_);
}

void Battlefield::FreeRouteCostGrids()
{
    for (int c = 0; c < kPlanningClasses; ++c) {
        // Emptied, not given back: the next build of the same map fills the same room.
        routeCost_[c].clear();
        routeCostBuilt_[c] = 0;
    }
}

uint8_t* Battlefield::RouteCostGrid(int32_t planningClass)
{
    if (planningClass < 0 || planningClass >= kPlanningClasses || routeCost_[planningClass].empty())
        return nullptr;
    return routeCost_[planningClass].data();
}

bool Battlefield::Allocate(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > kMaxCells || height > kMaxCells)
        return false;
    deriveTerrain_ = operationMap_ ? 0 : 1;
    groundScattered_ = 0;
    width_ = width;
    height_ = height;
    widthMetres_ = width * kCellMetres;
    heightMetres_ = height * kCellMetres;

    const bool sized =
        cellEffectAtTurnStart_.Allocate(1, width, height) && cellEffect_.Allocate(1, width, height) &&
        cornerHeight_.Allocate(4, width + 1, height + 1) && lowCellHeight_.Allocate(4, width, height) &&
        lowCornerHeight_.Allocate(4, width + 1, height + 1) && elevation_.Allocate(4, width, height) &&
        cells_.Allocate(sizeof(CellRecord), width, height);
    if (!sized)
        return false;
    cellEffectAtTurnStart_.Clear();
    cellEffect_.Clear();
    heavyFireCells_ = -1;
    cornerHeight_.Clear();
    lowCellHeight_.Clear();
    lowCornerHeight_.Clear();
    elevation_.Clear();
    cells_.Clear();
    fine_.Free();
    fineWidth_ = fineHeight_ = 0;
    sightFloor_.Invalidate();
    FreeRouteCostGrids();

    const int32_t quarter = width / 4;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t zone = x <= quarter ? 4 : (x >= width - quarter - 1 ? 1 : 0);
        for (int32_t y = 0; y < height; ++y) {
            CellRecord& cell = Cell(x, y);
            cell.flags = static_cast<uint8_t>(zone << kCellZoneShift);
            cell.state = 12;
        }
    }

    FreeSourceGrids();
    sourceCodes_ = new Array2D;
    sourceSecondCodes_ = new Array2D;
    if (!sourceCodes_->Allocate(1, width, height) || !sourceSecondCodes_->Allocate(1, width, height))
        return false;
    sourceCodes_->Clear();
    sourceSecondCodes_->Clear();
    return true;
}

void Battlefield::SetCellSource(int32_t x, int32_t y, float elevation, uint8_t code, uint8_t secondCode)
{
    if (!IsCellInside(x, y) || !sourceCodes_)
        return;
    Elevation(x, y) = elevation;
    sourceCodes_->At<uint8_t>(x, y) = code;
    sourceSecondCodes_->At<uint8_t>(x, y) = secondCode;
}

void Battlefield::LoadDefault()
{
    if (!Allocate(width_, height_))
        return;
    for (int32_t x = 0; x < width_; ++x)
        for (int32_t y = 0; y < height_; ++y)
            Elevation(x, y) = 15.0f;
    BuildTerrain();
    FinishTerrain();
}

void Battlefield::BuildTerrain()
{
    if (!sourceCodes_)
        return;
    if (deriveTerrain_) {
        LevelWater();
        BuildCornerHeights();
    }
    ClassifyCells();
    if (!timedObjects_)
        timedObjects_ = NewList();
    if (!secondTimedObjects_)
        secondTimedObjects_ = NewList();
    // Every map takes the detail of the screen it is loaded on, with or without graphics.
    if (gApplication)
        terrainDetail_ = DetailLevelForWidth(static_cast<int32_t>(gApplication->ScreenWidth()));
    if (deriveTerrain_) {
        BuildHeightPyramid();
        BuildFlatnessGrids();
        BuildFineGrid();
        StampSteepEdges();
        StampMapStructures();
    }
    ApplyCellTypes();
    FreeSourceGrids();
}

void Battlefield::FinishTerrain()
{
    // The woods and the decoration tables are the map's own: drawn from its seed, with the game's
    // generator put back exactly as it was.
    const uint32_t kept = gRandom.State();
    gRandom.Seed(cells_.IsEmpty() ? 0u : MapSeed(*this));
    PlaceFeatures();
    BuildTreeLayers();
    BuildBlockTreeTops();
    BuildDecorationTables();
    gRandom.Seed(kept);
    ComputeEdgeMinima();
}

void Battlefield::ClearObjectLists(bool keepSecond)
{
    if (timedObjects_)
        timedObjects_->RemoveAll(true);
    if (secondTimedObjects_ && !keepSecond)
        secondTimedObjects_->RemoveAll(true);
}
