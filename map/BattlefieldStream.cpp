#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapMark.h"
#include "map/MapSeed.h"
#include "map/MapStructure.h"
#include "map/NamedPoint.h"
#include "map/Wind.h"

namespace {

const Scenario* BattleOrOperation()
{
    if (gBattle)
        return gBattle;
    return gOperation;
}

// The code kept for a stored terrain code under the scenario's season and ground.
uint8_t FixedUpCode(uint8_t code, int32_t season, int32_t ground)
{
    const bool snow = season >= 6 && season <= 8;
    if (snow && (code == 1 || code == 23))
        return 0;
    if ((season == 7 || season == 8) && code == 4)
        return 0;
    if (ground >= 4 && code == 4)
        return 0;
    if (ground >= 4 && (code == 19 || code == 37 || (code >= 63 && code <= 66)))
        return 40;
    return code;
}

// Reads a list head and its count; false when the count promises more items than the stream
// still holds at their smallest size.
bool ReadListHead(FileStream& stream, int minItemBytes, uint32_t& count)
{
    stream.ReadUInt8();
    count = stream.ReadUInt32();
    if (stream.HasError() || count > stream.GetRemaining() / static_cast<uint64_t>(minItemBytes)) {
        stream.SetError();
        return false;
    }
    return true;
}

bool SkipChecked(FileStream& stream, int32_t n)
{
    if (static_cast<uint64_t>(n) > stream.GetRemaining()) {
        stream.SetError();
        return false;
    }
    stream.Skip(n);
    return !stream.HasError();
}

// A battle's clock runs turn x 2,400 + step; no cloud starts or lasts beyond this many steps, and
// with both times within it a cloud's end and age are reckoned without overflow.
constexpr int32_t kMaxCloudSteps = 1 << 29;

// Whether a battle could have laid the cloud: numbers for its place, size and density, and times
// within any battle's length.
bool IsCloudABattleLays(const MapMark& cloud)
{
    return std::isfinite(cloud.x) && std::isfinite(cloud.y) && std::isfinite(cloud.radius) &&
           std::isfinite(cloud.spread) && cloud.startStep >= -kMaxCloudSteps &&
           cloud.startStep <= kMaxCloudSteps && cloud.lifetime >= -kMaxCloudSteps &&
           cloud.lifetime <= kMaxCloudSteps;
}

PointerList* NewOwningList()
{
    auto* list = new ObjectList;
    list->Initialize();
    return list;
}

int8_t ElevationByte(float elevation, float unit)
{
    const float v = elevation / (unit * 3.0f);
    const float rounded = v >= 0.0f ? std::trunc(v + 0.1f) : std::trunc(v - 0.1f);
    // Only a map built in memory can reach beyond a byte; it is saved at its nearest.
    if (!(rounded >= -128.0f))
        return v >= 0.0f ? 127 : -128;
    return static_cast<int8_t>(std::min(rounded, 127.0f));
}

} // namespace

Battlefield* Battlefield::CreateFromStream(FileStream& stream, bool operationMap)
{
    auto* map = new Battlefield;
    map->SetOperationMap(operationMap);
    if (!map->Load(&stream))
        DeleteAndNull(map);
    return map;
}

void Battlefield::Discard()
{
    FreeSourceGrids();
    for (Array2D* grid :
         {&elevation_, &cornerHeight_, &lowCellHeight_, &lowCornerHeight_, &blockRelief_, &cells_,
          &pyramid_[0], &pyramid_[1], &pyramid_[2], &blockLowest_, &blockHighest_, &blockTreeTop_, &blockTop_,
          &blockSpill_, &blockVisibility_, &cellEffect_, &cellEffectAtTurnStart_, &fine_})
        grid->Free();
    heavyFireCells_ = -1;
    sightFloor_.Invalidate();
    for (PointerList* layer : treeLayers_)
        layer->RemoveAll(false);
    for (PointerList* list : {groundMarks_, secondGroundMarks_, smokeClouds_, structures_, terrainObjects_,
                              featureItems_, namedPoints_})
        list->RemoveAll(true);
    DeleteAndNull(groundMarksAtTurnStart_);
    DeleteAndNull(secondGroundMarksAtTurnStart_);
    DeleteAndNull(smokeCloudsAtTurnStart_);
    DeleteAndNull(structuresAtTurnStart_);
    DeleteAndNull(timedObjects_);
    DeleteAndNull(secondTimedObjects_);
    width_ = height_ = 40;
    widthMetres_ = heightMetres_ = 0.0f;
    fineWidth_ = fineHeight_ = 0;
    heightUnit_ = kDefaultHeightUnit;
    for (SideNumber side : kSideNumbers)
        SetCamera(side, 0.0f, 0.0f, 0.0f, 99);
    turnStartFlag_ = 0;
}

bool Battlefield::Load(FileStream* stream)
{
    // A new map starts in still air.
    gWindGust = 0.0f;
    gWindGustRate = 0.0f;
    if (!stream) {
        LoadDefault();
        return !cells_.IsEmpty();
    }
    FileStream& in = *stream;
    const auto width = static_cast<int16_t>(in.ReadUInt16());
    const auto height = static_cast<int16_t>(in.ReadUInt16());
    // The camera starts by side number, the Allies' first.
    PerSideNumber<float> cameraX, cameraY, angle;
    PerSideNumber<uint8_t> level;
    for (SideNumber side : {kAlliedSide, kAxisSide}) {
        cameraX[side] = in.ReadFixed16(3.0f);
        cameraY[side] = in.ReadFixed16(3.0f);
        angle[side] = in.ReadFixed16(50.0f);
        level[side] = in.ReadUInt8();
    }
    const float unit = in.ReadFixed16(1000.0f);
    // Sizes no stream can address, and a height unit that would make every height meaningless.
    if (in.HasError() || width < 1 || height < 1 || width > kMaxCells || height > kMaxCells ||
        !(unit > 0.0f)) {
        in.SetError();
        return false;
    }
    Array2D effect;
    effect.Read(in);
    if (in.HasError() || effect.IsEmpty() || effect.ElementSize() != 1 || effect.Rows() != uint32_t(width) ||
        effect.Columns() != uint32_t(height)) {
        in.SetError();
        return false;
    }
    const int32_t cellCount = width * height;
    std::vector<uint8_t> cellBytes(static_cast<size_t>(cellCount) * 3);
    std::vector<uint8_t> zones(static_cast<size_t>(cellCount + 1) / 2);
    if (in.GetRemaining() < cellBytes.size() + zones.size()) {
        in.SetError();
        return false;
    }
    in.ReadBytes(cellBytes.data(), static_cast<int32_t>(cellBytes.size()));
    in.ReadBytes(zones.data(), static_cast<int32_t>(zones.size()));
    if (in.HasError() || !Allocate(width, height)) {
        in.SetError();
        Discard();
        return false;
    }

    for (SideNumber side : kSideNumbers)
        SetCamera(side, cameraX[side], cameraY[side], angle[side], level[side]);
    heightUnit_ = unit;
    cellEffect_.CopyFrom(effect.As<uint8_t>());
    heavyFireCells_ = -1;
    const Scenario* scenario = BattleOrOperation();
    const int32_t season = scenario ? scenario->SeasonCode() : 0;
    const int32_t ground = scenario ? scenario->Environment() : 0;
    int32_t k = 0;
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y, ++k) {
            const auto e = static_cast<int8_t>(cellBytes[3 * k]);
            SetCellSource(x, y, static_cast<float>(e) * unit * 3.0f,
                          FixedUpCode(cellBytes[3 * k + 1], season, ground), cellBytes[3 * k + 2]);
            const uint8_t pair = zones[k / 2];
            const uint8_t zone = (k % 2) == 0 ? pair >> 4 : pair & 0x0F;
            CellRecord& cell = Cell(x, y);
            cell.flags = static_cast<uint8_t>((cell.flags & 0x07) | (zone << kCellZoneShift));
        }
    }
    BuildTerrain();
    if (!ReadLists(in)) {
        in.SetError();
        Discard();
        return false;
    }
    FinishTerrain();
    return true;
}

bool Battlefield::ReadLists(FileStream& in)
{
    uint32_t count = 0;
    if (!ReadListHead(in, MapStructure::kStreamBytes, count))
        return false;
    for (uint32_t k = 0; k < count; ++k) {
        const auto x = static_cast<int16_t>(in.ReadUInt16());
        const auto y = static_cast<int16_t>(in.ReadUInt16());
        const float damage = in.ReadFixed16(20.0f);
        const uint8_t flags = in.ReadUInt8();
        const uint8_t walls = in.ReadUInt8();
        if (!SkipChecked(in, 19))
            return false;
        if (!SkipChecked(in, in.ReadUInt8()))
            return false;
        const bool wasDestroyed = (flags & 4) != 0;
        if (!(damage > 0.0f) && !wasDestroyed) {
            // A structure never hit keeps the ruin walls it was made with, which the file holds:
            // rolled afresh here, they would differ from read to read, between the two machines
            // of a network game, and from the ruin the replay showed. The list is written in the
            // order the map makes it, so the record names its structure by place as well as cell.
            MapStructure* same = k < static_cast<uint32_t>(structures_->Count())
                                     ? static_cast<MapStructure*>(structures_->GetAt(static_cast<int>(k)))
                                     : nullptr;
            if (!same || same->cellX != x || same->cellY != y)
                same = FindStructureAtCell(x, y);
            if (same)
                for (int side = 0; side < 4; ++side)
                    same->ruinWalls[side] = (walls >> (3 - side)) & 1;
            continue;
        }
        // Records for cells where this map makes no structure are passed over.
        if (MapStructure* structure = FindStructureAtCell(x, y))
            structure->ApplySavedState(DerivesTerrain() && IsCellInside(x, y), wasDestroyed, damage,
                                       (flags & 2) != 0, (flags & 1) != 0, walls);
    }

    // Both mark lists are read before either is kept, so that neither list's marks hide the
    // ground that the other's are tested on.
    PointerList* marks[2] = {NewOwningList(), NewOwningList()};
    bool read = true;
    for (PointerList* list : marks) {
        if (!read || !ReadListHead(in, GroundMark::kStreamBytes, count)) {
            read = false;
            break;
        }
        for (uint32_t k = 0; k < count; ++k) {
            auto* mark = new GroundMark;
            mark->Read(in);
            list->Append(mark);
        }
    }
    if (!read || in.HasError()) {
        DeleteAndNull(marks[0]);
        DeleteAndNull(marks[1]);
        return false;
    }
    for (PointerList* list : marks) {
        for (int k = list->Count() - 1; k >= 0; --k) {
            auto* mark = static_cast<GroundMark*>(list->GetAt(k));
            const bool inside =
                mark->x >= 0.0f && mark->x < widthMetres_ && mark->y >= 0.0f && mark->y < heightMetres_;
            // Marks on water, roads or buildings, or off the map, are dropped.
            if (inside && IsGroundType(TerrainAt(mark->x, mark->y)))
                mark->UpdateGeometry(*this);
            else
                list->RemoveAt(k, true);
        }
    }
    groundMarks_->AppendAllFrom(*marks[0]);
    secondGroundMarks_->AppendAllFrom(*marks[1]);
    for (PointerList*& list : marks) {
        list->RemoveAll(false);
        DeleteAndNull(list);
    }

    if (!ReadListHead(in, MapMark::kStreamBytes, count))
        return false;
    for (uint32_t k = 0; k < count; ++k) {
        auto* cloud = new MapMark;
        cloud->Read(in);
        // Every cloud is kept but one whose numbers no battle makes: sight, drift and expiry
        // reckon with each of its values at every step.
        if (IsCloudABattleLays(*cloud))
            smokeClouds_->Append(cloud);
        else
            delete cloud;
    }

    if (in.ReadUInt8() == 1) {
        if (!ReadListHead(in, NamedPoint::kMinStreamBytes, count))
            return false;
        for (uint32_t k = 0; k < count && !in.HasError(); ++k) {
            auto* point = new NamedPoint;
            point->Read(in);
            namedPoints_->Append(point);
        }
    }
    return !in.HasError();
}

uint32_t MapSeed(Battlefield& map)
{
    // FNV-1a over the bytes Write keeps of the cells, in its order, so that a map read back from a
    // save gives the number its first build gave.
    uint32_t hash = 2166136261u;
    const auto take = [&hash](uint32_t byte) {
        hash ^= byte & 0xFFu;
        hash *= 16777619u;
    };
    for (const int32_t size : {map.Width(), map.Height()}) {
        take(static_cast<uint32_t>(size));
        take(static_cast<uint32_t>(size) >> 8);
    }
    for (int32_t x = map.Width() - 1; x >= 0; --x) {
        for (int32_t y = map.Height() - 1; y >= 0; --y) {
            const CellRecord& cell = map.Cell(x, y);
            take(static_cast<uint8_t>(ElevationByte(map.Elevation(x, y), map.HeightUnit())));
            take(cell.storedTerrainCode == 40 ? 37 : cell.storedTerrainCode);
            take(cell.storedSecondCode);
        }
    }
    return hash;
}

void Battlefield::Write(FileStream& out)
{
    // A map that was never built has nothing a reader could take; the save must not pass.
    if (cells_.IsEmpty() || cellEffect_.IsEmpty()) {
        out.SetError();
        return;
    }
    // The turn-start state exists once a turn was computed; until then it is the current one.
    const bool turnStart = turnStartFlag_ && structuresAtTurnStart_ && groundMarksAtTurnStart_ &&
                           secondGroundMarksAtTurnStart_ && smokeCloudsAtTurnStart_;
    turnStartFlag_ = 0;
    out.WriteUInt16(static_cast<uint16_t>(width_));
    out.WriteUInt16(static_cast<uint16_t>(height_));
    for (SideNumber side : {kAlliedSide, kAxisSide}) {
        out.WriteFixed16(cameraX_[side], 3.0f);
        out.WriteFixed16(cameraY_[side], 3.0f);
        out.WriteFixed16(viewAngle_[side], 50.0f);
        out.WriteUInt8(static_cast<uint8_t>(viewLevel_[side]));
    }
    out.WriteFixed16(heightUnit_, 1000.0f);
    (turnStart ? cellEffectAtTurnStart_ : cellEffect_).Write(out);
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y) {
            const CellRecord& cell = Cell(x, y);
            out.WriteUInt8(static_cast<uint8_t>(ElevationByte(Elevation(x, y), heightUnit_)));
            // Frozen water is stored as water: the scenario's ground decides again on reading.
            out.WriteUInt8(cell.storedTerrainCode == 40 ? 37 : cell.storedTerrainCode);
            out.WriteUInt8(cell.storedSecondCode);
        }
    }
    int32_t k = 0;
    uint8_t pair = 0;
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y, ++k) {
            const uint8_t zone = (Cell(x, y).flags >> kCellZoneShift) & 0x0F;
            if ((k % 2) == 0) {
                pair = static_cast<uint8_t>(zone << 4);
            } else {
                out.WriteUInt8(static_cast<uint8_t>(pair | zone));
                pair = 0;
            }
        }
    }
    if ((k % 2) != 0)
        out.WriteUInt8(pair);
    (turnStart ? structuresAtTurnStart_ : structures_)->Write(out);
    (turnStart ? groundMarksAtTurnStart_ : groundMarks_)->Write(out);
    (turnStart ? secondGroundMarksAtTurnStart_ : secondGroundMarks_)->Write(out);
    (turnStart ? smokeCloudsAtTurnStart_ : smokeClouds_)->Write(out);
    if (namedPoints_->Count() > 0) {
        out.WriteUInt8(1);
        namedPoints_->Write(out);
    } else {
        out.WriteUInt8(0);
    }
}
