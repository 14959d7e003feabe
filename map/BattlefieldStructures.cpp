#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapItemLookup.h"
#include "map/MapStructure.h"
#include "map/TerrainFeature.h"
#include "units/Unit.h"

namespace {

// Structure footprints about the cell centre, before the quarter turn.
enum Footprint {
    kSmallSquare,
    kSquare,
    kSmallDiamond,
    kDiamond,
    kDiagonalBlock,
    kSideBlock,
    kFullCell,
    kStripAlongX,
    kStripAlongY,
    kApproachLowX,
    kApproachHighX,
    kApproachHighY,
    kApproachLowY,
};

const float kFootprints[13][4][2] = {
    {{-3.36f, -3.36f}, {-3.36f, 3.36f}, {3.36f, 3.36f}, {3.36f, -3.36f}},
    {{-4.8f, -4.8f}, {-4.8f, 4.8f}, {4.8f, 4.8f}, {4.8f, -4.8f}},
    {{0.0f, -4.949749f}, {-4.949749f, 0.0f}, {0.0f, 4.949749f}, {4.949749f, 0.0f}},
    {{0.0f, -7.07107f}, {-7.07107f, 0.0f}, {0.0f, 7.07107f}, {7.07107f, 0.0f}},
    {{-1.3f, -10.0f}, {-10.0f, -1.3f}, {1.3f, 10.0f}, {10.0f, 1.3f}},
    {{-10.0f, -6.15f}, {-10.0f, 6.15f}, {6.0f, 6.15f}, {6.0f, -6.15f}},
    {{-10.0f, -10.0f}, {-10.0f, 10.0f}, {10.0f, 10.0f}, {10.0f, -10.0f}},
    {{-10.0f, -4.5f}, {-10.0f, 4.5f}, {10.0f, 4.5f}, {10.0f, -4.5f}},
    {{-4.5f, 10.0f}, {4.5f, 10.0f}, {4.5f, -10.0f}, {-4.5f, -10.0f}},
    {{-10.0f, 4.5f}, {-10.0f, -4.5f}, {-28.0f, -4.5f}, {-28.0f, 4.5f}},
    {{10.0f, -4.5f}, {10.0f, 4.5f}, {28.0f, 4.5f}, {28.0f, -4.5f}},
    {{4.5f, 10.0f}, {-4.5f, 10.0f}, {-4.5f, 28.0f}, {4.5f, 28.0f}},
    {{-4.5f, -10.0f}, {4.5f, -10.0f}, {4.5f, -28.0f}, {-4.5f, -28.0f}},
};

struct StructureCode {
    Footprint footprint;
    uint8_t variant;
    // -1: drawn between 47 and 45.
    int32_t kind;
    int quarterTurn;
};

// One row per code from 79 to 151.
StructureCode StructureCodeFor(int32_t code)
{
    if (code <= 88) {
        static const StructureCode kRuins[10] = {
            {kSmallSquare, 0, 65, 0},   {kSmallDiamond, 1, 65, 0}, {kSquare, 0, -1, 0},
            {kDiamond, 1, -1, 0},       {kSideBlock, 0, 48, 0},    {kDiagonalBlock, 1, 48, 0},
            {kDiagonalBlock, 1, 48, 1}, {kSideBlock, 0, 48, 1},    {kFullCell, 0, 49, 0},
            {kFullCell, 0, 49, 0},
        };
        return kRuins[code - 79];
    }
    if (code <= 128) {
        // Groups of eight (two shapes, four turns each), then two groups of four full cells.
        struct Group {
            Footprint odd, even;
            uint8_t oddVariant, evenVariant;
            int32_t kind;
        };
        static const Group kGroups[4] = {
            {kDiamond, kSquare, 1, 0, 45},
            {kSmallDiamond, kSmallSquare, 1, 0, 65},
            {kDiagonalBlock, kSideBlock, 1, 0, 48},
            {kDiamond, kSquare, 1, 0, 47},
        };
        if (code <= 120) {
            const Group& group = kGroups[(code - 89) / 8];
            const int k = (code - 89) % 8;
            const bool odd = (k % 2) == 0;
            return {odd ? group.odd : group.even, odd ? group.oddVariant : group.evenVariant, group.kind,
                    k / 2};
        }
        return {kFullCell, 0, code <= 124 ? 49 : 64, (code - 121) % 4};
    }
    if (code <= 143)
        return {kFullCell, 0, 46, 0};
    const bool alongX = (code % 2) == 0;
    return {alongX ? kStripAlongX : kStripAlongY, 0, 51 + (code - 144) / 2, 0};
}

void TurnQuarter(float& x, float& y, int q)
{
    const float ox = x, oy = y;
    switch (q & 3) {
    case 1:
        x = oy, y = -ox;
        break;
    case 2:
        x = -ox, y = -oy;
        break;
    case 3:
        x = -oy, y = ox;
        break;
    default:
        break;
    }
}

enum ObjectShape {
    kStraight,
    kDiagonal,
    kCornerToEdge,
    kFarCornerToEdge,
    kBranch,
    kCrossing,
    kDiagonalBranch,
    kDiagonalCrossing,
    kBend,
    kDiagonalBend,
};

struct PieceRow {
    ObjectShape shape;
    int turn;
};

const PieceRow kObjectPieces[30] = {
    {kStraight, 0},
    {kStraight, 1},
    {kDiagonal, 0},
    {kDiagonal, 1},
    {kCornerToEdge, 0},
    {kCornerToEdge, 1},
    {kCornerToEdge, 2},
    {kCornerToEdge, 3},
    {kFarCornerToEdge, 0},
    {kFarCornerToEdge, 1},
    {kFarCornerToEdge, 2},
    {kFarCornerToEdge, 3},
    {kBranch, 0},
    {kBranch, 2},
    {kBranch, 3},
    {kBranch, 1},
    {kCrossing, 0},
    {kDiagonalBranch, 0},
    {kDiagonalBranch, 2},
    {kDiagonalBranch, 1},
    {kDiagonalBranch, 3},
    {kDiagonalCrossing, 0},
    {kBend, 0},
    {kBend, 3},
    {kBend, 2},
    {kBend, 1},
    {kDiagonalBend, 1},
    {kDiagonalBend, 0},
    {kDiagonalBend, 3},
    {kDiagonalBend, 2},
};

struct ObjectPart {
    float xy[8];
    uint8_t first;
    uint8_t doubling;
};

// The objects of a shape in set-up order; the last is the cell's main object.
std::vector<ObjectPart> ShapeObjects(ObjectShape shape, float w, float d)
{
    const ObjectPart straight = {{10 - w, 0, 10 - w, 20, 10 + w, 20, 10 + w, 0}, 1, 0};
    const ObjectPart diagonal = {{-d, d, 20 - d, 20 + d, 20 + d, 20 - d, d, -d}, 1, 1};
    const ObjectPart arm = {{10 + w, 10 + w, 20, 10 + w, 20, 10 - w, 10 + w, 10 - w}, 0, 0};
    const ObjectPart backArm = {{10 - w, 10 - w, 0, 10 - w, 0, 10 + w, 10 - w, 10 + w}, 0, 0};
    const float d2 = 2 * d;
    const ObjectPart diagonalArm = {{d, 20 + d, 10, 10 + d2, 10 - d2, 10, -d, 20 - d}, 0, 1};
    const ObjectPart backDiagonalArm = {{20 - d, -d, 10, 10 - d2, 10 + d2, 10, 20 + d, d}, 0, 1};
    switch (shape) {
    case kStraight:
        return {straight};
    case kDiagonal:
        return {diagonal};
    case kCornerToEdge:
        return {{{-d, d, 10 - w, 20, 10 + w, 20, d, -d}, 1, 1}};
    case kFarCornerToEdge:
        return {{{20 - d, -d, 10 - w, 20, 10 + w, 20, 20 + d, d}, 1, 1}};
    case kBranch:
        return {arm, straight};
    case kCrossing:
        return {backArm, arm, straight};
    case kDiagonalBranch:
        return {diagonalArm, diagonal};
    case kDiagonalCrossing:
        return {backDiagonalArm, diagonalArm, diagonal};
    case kBend: {
        ObjectPart bentArm = arm;
        bentArm.doubling = 1;
        return {bentArm, {{10 - w, 0, 10 - w, 10 + w, 10 + w, 10 + w, 10 + w, 0}, 0, 1}};
    }
    case kDiagonalBend:
        return {{{10, 10 + d2, 20 + d, d, 20 - d, -d, 10, 10 - d2}, 0, 1},
                {{-d, d, 10, 10 + d2, 10, 10 - d2, d, -d}, 0, 1}};
    }
    return {};
}

struct PointProbe {
    float x, y;
    bool wide;
};

bool StructureHoldsPoint(RootObject* item, void* context)
{
    const auto* probe = static_cast<const PointProbe*>(context);
    return static_cast<const MapStructure*>(item)->ContainsPoint(probe->x, probe->y, probe->wide);
}

struct CellProbe {
    int32_t x, y;
};

bool StructureIsOnCell(RootObject* item, void* context)
{
    const auto* probe = static_cast<const CellProbe*>(context);
    const auto* structure = static_cast<const MapStructure*>(item);
    return structure->cellX == probe->x && structure->cellY == probe->y;
}

} // namespace

void Battlefield::PlaceCodeStructures(int32_t x, int32_t y, int32_t code)
{
    if (code < 79 || code > 151 || !IsCellInside(x, y))
        return;
    const StructureCode row = StructureCodeFor(code);
    std::vector<Footprint> approaches;
    if (code >= 144) {
        auto joined = [this](int32_t nx, int32_t ny) {
            if (!IsCellInside(nx, ny))
                return false;
            const int32_t other = Cell(nx, ny).storedTerrainCode;
            return other >= 144 && other <= 151;
        };
        if (row.footprint == kStripAlongX) {
            if (!joined(x - 1, y))
                approaches.push_back(kApproachLowX);
            if (!joined(x + 1, y))
                approaches.push_back(kApproachHighX);
        } else {
            if (!joined(x, y + 1))
                approaches.push_back(kApproachHighY);
            if (!joined(x, y - 1))
                approaches.push_back(kApproachLowY);
        }
    }

    const float centreX = (static_cast<float>(x) + 0.5f) * kCellMetres;
    const float centreY = (static_cast<float>(y) + 0.5f) * kCellMetres;
    float main[4][2];
    for (int c = 0; c < 4; ++c) {
        float px = kFootprints[row.footprint][c][0], py = kFootprints[row.footprint][c][1];
        TurnQuarter(px, py, row.quarterTurn);
        main[c][0] = px + centreX;
        main[c][1] = py + centreY;
    }

    int32_t kind = row.kind;
    if (kind < 0)
        kind = RandomInt(2) == 0 ? 47 : 45;
    const bool randomWalls = code != 87;
    const float ground = Elevation(x, y);

    auto* structure = new MapStructure(this);
    structure->Init(kind, ground, row.variant, main, randomWalls);
    structures_->Append(structure);
    if (kind == 46)
        structure->SetWalls(code);

    const int32_t approachKind = kind == 51 ? 56 : (kind == 52 ? 57 : 58);
    for (Footprint approach : approaches) {
        float corners[4][2];
        for (int c = 0; c < 4; ++c) {
            corners[c][0] = kFootprints[approach][c][0] + centreX;
            corners[c][1] = kFootprints[approach][c][1] + centreY;
        }
        auto* way = new MapStructure(this);
        way->Init(approachKind, ground, row.variant, corners, randomWalls);
        structures_->Append(way);
    }

    // Ruin codes stand for what is already rubble when the battle begins.
    if (code <= 88)
        structure->Collapse(false);
}

void Battlefield::PlaceCodeTerrainObjects(int32_t x, int32_t y, int32_t code)
{
    if (code < 153 || code > 245 || !IsCellInside(x, y))
        return;
    int32_t kind, piece;
    float w = 0.75f, d = 0.5303325f;
    if (code <= 182) {
        kind = 42, piece = code - 153;
    } else if (code >= 184 && code <= 213) {
        kind = 44, piece = code - 184;
    } else if (code >= 215 && code <= 244) {
        // Fences are a fifth as thick as walls.
        kind = 43, piece = code - 215;
        w *= 0.2f;
        d *= 0.2f;
    } else {
        return;
    }
    const PieceRow& row = kObjectPieces[piece];
    std::vector<TerrainFeature*> objects;
    for (const ObjectPart& part : ShapeObjects(row.shape, w, d)) {
        auto* object = new TerrainFeature(this);
        object->SetUp(kind, part.doubling, part.first, part.xy);
        if (row.turn != 0)
            object->Rotate(row.turn);
        object->Translate(x, y);
        objects.push_back(object);
    }
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        terrainObjects_->Append(*it);
    CellRecord& cell = Cell(x, y);
    cell.flags = static_cast<uint8_t>((cell.flags & ~kCellShapeBits) | 1);
}

void Battlefield::StampMapStructures()
{
    for (int k = 0; k < terrainObjects_->Count(); ++k)
        static_cast<TerrainFeature*>(terrainObjects_->GetAt(k))->Stamp();
    // Every footprint first: a block joins the block beyond it only when it finds that one's
    // ground already laid, and the list runs from the low corner up, so the blocks beyond come
    // later in it.
    for (int k = 0; k < structures_->Count(); ++k)
        static_cast<MapStructure*>(structures_->GetAt(k))->StampFootprint();
    for (int k = 0; k < structures_->Count(); ++k)
        static_cast<MapStructure*>(structures_->GetAt(k))->StampLinks();
    PointerList halves;
    halves.Initialize();
    halves.DisownItems();
    const int count = terrainObjects_->Count();
    for (int k = 0; k < count; ++k)
        static_cast<TerrainFeature*>(terrainObjects_->GetAt(k))->SplitIfBent(halves);
    terrainObjects_->AppendAllFrom(halves);
    halves.RemoveAll(false);
}

MapStructure* Battlefield::FindStructureAt(float x, float y) const
{
    if (!structures_)
        return nullptr;
    PointProbe probe{x, y, true};
    if (RootObject* found = structures_->FindFirst(StructureHoldsPoint, &probe))
        return static_cast<MapStructure*>(found);
    probe.wide = false;
    return static_cast<MapStructure*>(structures_->FindFirst(StructureHoldsPoint, &probe));
}

MapStructure* Battlefield::FindStructureAtCell(int32_t cellX, int32_t cellY) const
{
    if (!structures_)
        return nullptr;
    CellProbe probe{cellX, cellY};
    return static_cast<MapStructure*>(structures_->FindFirst(StructureIsOnCell, &probe));
}

void Battlefield::MarkStructureOccupiedAt(float x, float y, bool upperFloor)
{
    if (MapStructure* structure = FindStructureAt(x, y))
        structure->MarkOccupied(upperFloor);
}

void Battlefield::MarkStructuresNear(int32_t cellX, int32_t cellY)
{
    for (int k = 0; k < structures_->Count(); ++k) {
        auto* other = static_cast<MapStructure*>(structures_->GetAt(k));
        if (other->cellX == cellX && other->cellY == cellY)
            continue;
        if (std::abs(other->cellX - cellX) <= 1 && std::abs(other->cellY - cellY) <= 1 && other->kind == 46 &&
            other->occupancy == 1)
            other->occupancy = 2;
    }
}

void Battlefield::ForEachMapObjectAt(float power, float x, float y)
{
    for (int k = 0; k < structures_->Count(); ++k)
        static_cast<MapStructure*>(structures_->GetAt(k))->BlastAt(power * 0.5f, x, y);
}

void Battlefield::NoteCollapse(const MapStructure* structure)
{
    const int32_t index = structures_->IndexOf(structure);
    if (index < 0 || std::find(collapseList_.begin(), collapseList_.end(), index) != collapseList_.end())
        return;
    collapseList_.push_back(index);
}

void Battlefield::PostCollapseEvents()
{
    for (int32_t index : collapseList_)
        if (index < structures_->Count())
            static_cast<MapStructure*>(structures_->GetAt(index))->PostCollapseEvent();
    collapseList_.clear();
}

void Battlefield::ProcessStructureRemovals(bool all)
{
    bool hidden = false;
    for (int k = 0; k < groundMarks_->Count(); ++k) {
        auto* mark = static_cast<GroundMark*>(groundMarks_->GetAt(k));
        if (mark->revealed)
            continue;
        if (all) {
            mark->revealed = 1;
        } else if (mark->kind >= 2) {
            mark->TryReveal(*this);
            hidden = hidden || !mark->revealed;
        }
    }
    if (!hidden || !gBattle)
        return;
    // A unit standing on a hidden mark finds it, whatever side it is on.
    ObjectList& units = gBattle->UnitList();
    for (int k = 0; k < units.Count(); ++k) {
        auto* unit = static_cast<Unit*>(units.GetAt(k));
        if (!unit->IsActive())
            continue;
        GroundMark* mark = FindMapItemNear(groundMarks_, unit->x, unit->y);
        if (mark && !mark->revealed)
            mark->Reveal();
    }
}
