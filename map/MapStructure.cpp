#include "map/MapStructure.h"

#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/GridIndex.h"
#include "units/Unit.h"

namespace {

bool IsSolidKind(int32_t kind)
{
    switch (kind) {
    case 46:
    case 48:
    case 49:
    case 53:
    case 54:
    case 58:
    case 64:
        return true;
    default:
        return false;
    }
}

// What a falling wall, bridge or other non-building does to a unit standing in it: about a
// medium shell's burst.
constexpr float kCollapseHitStrength = 400.0f;

// Ends of each side, in the side order of the wall flags (high y, high x, low y, low x).
const int kSideCorners[4][2] = {{2, 1}, {3, 2}, {3, 0}, {1, 0}};

int32_t CellOf(float a, float b)
{
    return static_cast<int32_t>(TruncToIndex((a + b) * 0.5f) / 20);
}

BattleEvent* PostEvent(int8_t kind, float x, float y)
{
    if (!gBattle)
        return nullptr;
    BattleEvent* event = gBattle->AddEvent(0);
    event->kind = kind;
    event->x = x;
    event->y = y;
    return event;
}

} // namespace

MapStructure::~MapStructure()
{
    for (RootObject*& item : graphics)
        DeleteAndNull(item);
}

void MapStructure::Init(int32_t newKind, float groundLevel, uint8_t newVariant, const float newCorners[4][2],
                        bool randomWalls)
{
    kind = newKind;
    solid = IsSolidKind(newKind) ? 1 : 0;
    for (int c = 0; c < 4; ++c) {
        corners[c][0] = newCorners[c][0];
        corners[c][1] = newCorners[c][1];
    }
    baseHeight = groundLevel - 0.01f;
    damage = 0.0f;
    variant = newVariant;
    occupancy = 1;
    linkY = linkX = 1;
    destroyed = 0;
    cellX = CellOf(corners[0][0], corners[2][0]);
    cellY = CellOf(corners[0][1], corners[2][1]);
    for (RootObject*& item : graphics)
        DeleteAndNull(item);
    for (int side = 0; side < 4; ++side) {
        sideFlags[side] = 0;
        ruinWalls[side] = randomWalls && RandomInt(100) < 67 ? 1 : 0;
    }
}

void MapStructure::SetWalls(int32_t code)
{
    if (code < 129 || code > 144)
        return;
    const int32_t mask = code - 129;
    for (int side = 0; side < 4; ++side) {
        if (!(mask & (1 << side))) {
            sideFlags[side] = 1;
            ruinWalls[side] = 0;
        }
    }
}

void MapStructure::ApplySavedState(bool reset, bool wasDestroyed, float damagePoints, bool savedLinkY,
                                   bool savedLinkX, uint8_t ruinWallBits)
{
    damage = damagePoints;
    linkY = savedLinkY ? 1 : 0;
    linkX = savedLinkX ? 1 : 0;
    if (!reset && wasDestroyed) {
        destroyed = 1;
        linkY = linkX = 0;
    } else if (reset && !wasDestroyed) {
        // A broken join must show in the fine grid, which was stamped with the joins whole.
        if (!linkY || !linkX) {
            StampFootprint();
            StampLinks();
        }
    } else if (reset && wasDestroyed) {
        destroyed = 0;
        ApplyHit(false);
    }
    for (int side = 0; side < 4; ++side)
        ruinWalls[side] = (ruinWallBits >> (3 - side)) & 1;
}

float MapStructure::Strength() const
{
    switch (kind) {
    case 45:
        return 135.0f;
    case 46:
        return 750.0f;
    case 47:
        return 250.0f;
    case 48:
    case 51:
        return 400.0f;
    case 52:
        return 700.0f;
    case 53:
    case 54:
    case 56:
    case 57:
    case 58:
        return 20000.0f;
    case 65:
        return 80.0f;
    default:
        return 1100.0f;
    }
}

bool MapStructure::ContainsPoint(float x, float y, bool wide) const
{
    if (IsBuilding()) {
        const float lowX = std::trunc(std::min({corners[0][0], corners[1][0], corners[2][0]}));
        const float highX = std::trunc(std::max({corners[0][0], corners[1][0], corners[2][0]}));
        const float lowY = std::trunc(std::min({corners[0][1], corners[1][1], corners[2][1]}));
        const float highY = std::trunc(std::max({corners[0][1], corners[1][1], corners[2][1]}));
        return x >= lowX - 1.5f && x <= highX + 1.5f && y >= lowY - 1.5f && y <= highY + 1.5f;
    }
    if (!map_)
        return false;
    const int32_t type = map_->TerrainAt(x, y);
    if (!((type >= 45 && type <= 50) || type == 26 || type == 10))
        return false;
    auto cell = [](float v) { return TruncToIndex(v) / 20; };
    if (wide && kind != 45 && kind != 47 && kind != 48 && !destroyed) {
        const bool inX = cellX == cell(x) || cellX == cell(x + 1.1f) || cellX == cell(x - 1.1f);
        const bool inY = cellY == cell(y) || cellY == cell(y + 1.1f) || cellY == cell(y - 1.1f);
        return inX && inY;
    }
    return cellX == cell(x) && cellY == cell(y);
}

void MapStructure::BlastAt(float power, float x, float y)
{
    const float dx = x - CentreX(), dy = y - CentreY();
    const float d = std::sqrt(dx * dx + dy * dy);
    if (!(d <= 40.0f))
        return;
    if (!ContainsPoint(x, y, true))
        power = power * 0.5f - std::max(d - 10.0f, 0.0f) * 8.0f;
    if (!(power > 0.0f))
        return;
    // Small charges lose most of their effect against a wall: a rising share up to full power.
    if (power < 45.0f) {
        const float share = std::clamp((power * 0.0004095f + 0.0044493f) * power, 0.1f, 1.0f);
        power *= share;
    }
    const bool collapsed = TakeDamage(power * 1.15f);
    if (collapsed) {
        PostEvent(BattleEvent::EventStructureHit, CentreX(), CentreY());
        if (BattleEvent* clear = PostEvent(BattleEvent::EventCellChanged, CentreX(), CentreY()))
            clear->dueStep = -1;
        return;
    }
    // The units inside take their share on a roll; the roll is drawn whether or not any stand
    // there, so that the draws do not depend on where the units are. Only a badly shaken
    // structure passes the blast on: most of the damage done, or enough that this blast, from
    // close by, would have brought it down.
    if (damage != 0.0f && RandomInt(100) < 50) {
        const float ratio = Ratio();
        if (ratio >= 0.7f || (ratio >= 0.4f && Strength() < d * 1.4f + damage))
            HitOccupants(power);
    }
}

bool MapStructure::IsOccupant(const Unit& unit) const
{
    // Men and vehicles stand in a structure; works are part of the ground and aircraft fly over.
    const bool standing = unit.kind == Unit::kInfantry || unit.kind == Unit::kVehicle;
    return standing && unit.active && ContainsPoint(unit.x, unit.y, false);
}

void MapStructure::HitOccupants(float strength)
{
    if (!gBattle)
        return;
    ObjectList& units = gBattle->UnitList();
    // Crews that leave a struck vehicle join the list behind the ones already there: they were
    // not inside when the blast came.
    const int count = units.Count();
    for (int i = 0; i < count && i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (IsOccupant(*unit))
            unit->TakeHit(strength, 0, nullptr);
    }
}

bool MapStructure::TakeDamage(float points)
{
    if (destroyed)
        return false;
    damage += (RandomFloat(points) + points) * 0.5f;
    if (damage > Strength()) {
        // What fell decides the size of the dust and rubble marks; the kind changes as it falls.
        const float markSize = kind == 46 || kind == 49 ? -3.0f : (kind == 48 || kind == 54 ? -2.0f : -1.0f);
        ApplyHit(true);
        if (BattleEvent* sound = PostEvent(BattleEvent::EventSound, CentreX(), CentreY())) {
            sound->soundCode = 18;
            sound->soundNumber = 160;
            sound->volume = 0.8f;
            sound->sidePosition.Fill({CentreX(), CentreY(), baseHeight});
            sound->heard.Fill(1);
        }
        if (gBattle)
            gBattle->PostMapMarks(CentreX(), CentreY(), markSize);
        PostCollapseEvent();
        return true;
    }
    // The replay starts from the turn's map and puts back what the minute did to it: every new
    // damage is recorded, not only the blow that shows the structure heavily damaged, or one hit
    // and left standing would start the next turn as it stood before the hit.
    PostCollapseEvent();
    return false;
}

bool MapStructure::ApplyHit(bool postToUnits)
{
    if (destroyed)
        return false;
    const bool ruin = Collapse(true);
    if (!postToUnits || !gBattle)
        return ruin;
    ObjectList& units = gBattle->UnitList();
    const int count = units.Count();
    for (int i = 0; i < count && i < units.Count() && map_; ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (!IsOccupant(*unit))
            continue;
        const int32_t type = map_->TerrainAt(unit->x, unit->y);
        if (ruin && (type == 60 || type == 61)) {
            // Buried under the ruin: out of the fight and off the map, where the next step
            // takes it out of the battle.
            unit->Deactivate();
            unit->x = -100.0f;
            unit->y = -100.0f;
        } else {
            // Caught by what fell without being buried: a hit the unit's own rules resolve.
            unit->TakeHit(kCollapseHitStrength, 0, nullptr);
        }
    }
    // Whoever is left standing in or at the edge of the fallen structure on ground it can no
    // longer hold moves off it, the first side first.
    for (const SideByte side : {kAlliedByte, kAxisByte}) {
        if (!map_)
            break;
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            const bool standing = unit->kind == Unit::kInfantry || unit->kind == Unit::kVehicle;
            if (!standing || !unit->active || unit->side != side || !ContainsPoint(unit->x, unit->y, true))
                continue;
            if (!unit->CanEnter(unit->x, unit->y, 1))
                unit->EscapeBlockedPosition(false);
        }
    }
    // The ground under the cell changed: paths through it follow the new heights.
    for (int i = 0; i < units.Count() && map_; ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        for (int32_t k = 0; k < unit->waypointCount && k < Unit::kMaxWaypoints; ++k) {
            Waypoint& point = unit->waypoints[k];
            if (!ContainsPoint(point.x, point.y, false))
                continue;
            point.height = static_cast<float>(point.upperFloor ? map_->SurfaceHeight(point.x, point.y)
                                                               : map_->GroundHeight(point.x, point.y));
        }
    }
    gBattle->NoteStructureCollapse(*this);
    return ruin;
}

bool MapStructure::Collapse(bool stamp)
{
    if (destroyed)
        return false;
    const bool building = IsBuilding();
    if (kind == 51 || kind == 56)
        kind = 60;
    else if (building)
        kind = 61;
    else
        destroyed = 1;
    linkX = linkY = 0;
    if (kind == 49 && map_) {
        // A wall shared with a standing neighbour of the same kind stays with the neighbour.
        const float midX = (corners[0][0] + corners[1][0] + corners[2][0] + corners[3][0]) * 0.25f;
        const float midY = (corners[0][1] + corners[1][1] + corners[2][1] + corners[3][1]) * 0.25f;
        for (int side = 0; side < 4; ++side) {
            const float* a = corners[kSideCorners[side][0]];
            const float* b = corners[kSideCorners[side][1]];
            const float sx = (a[0] + b[0]) * 0.5f, sy = (a[1] + b[1]) * 0.5f;
            const float ox = sx - midX, oy = sy - midY;
            const float length = std::sqrt(ox * ox + oy * oy);
            if (!(length > 0.0f))
                continue;
            const MapStructure* other =
                map_->FindStructureAt(sx + ox / length * 5.0f, sy + oy / length * 5.0f);
            if (other && other != this && other->kind == 49 && !other->destroyed)
                ruinWalls[side] = 0;
        }
    }
    if (stamp)
        StampFootprint();
    destroyed = 1;
    return building;
}

void MapStructure::MarkOccupied(bool upperFloor)
{
    const uint8_t before = occupancy;
    if (!upperFloor)
        occupancy = 0;
    else if (occupancy == 1)
        occupancy = 2;
    if (kind == 46 && occupancy != before && map_)
        map_->MarkStructuresNear(cellX, cellY);
    if (upperFloor)
        upperOccupant = 1;
}

void MapStructure::PostCollapseEvent()
{
    if (!gBattle || !gBattle->eventsAllowed)
        return;
    BattleEvent* event = gBattle->AddEvent(1);
    event->kind = BattleEvent::EventCellRecord;
    event->x = CentreX();
    event->y = CentreY();
    event->damagePoints = damage;
    event->destroyed = destroyed;
}

void MapStructure::StampFootprint()
{
    if (!map_)
        return;
    const int32_t type = destroyed ? 26 : (kind == 64 ? 49 : (kind == 65 ? 45 : kind));
    const float z = IsBuilding() ? 3.0f * (solid ? 4.0f : 2.0f) * map_->HeightUnit() + baseHeight : 0.0f;
    if (!solid || IsBuilding() || kind == 48) {
        float p[4][3];
        for (int c = 0; c < 4; ++c) {
            p[c][0] = corners[c][0] - 1.0f;
            p[c][1] = corners[c][1] - 1.0f;
            p[c][2] = 0.0f;
        }
        map_->StampShape(p[0], p[1], p[2], type, z);
        map_->StampShape(p[0], p[2], p[3], type, z);
    } else {
        map_->FillCoarseCell(cellX, cellY, type, z);
    }
}

void MapStructure::StampLinks()
{
    if (!map_ || destroyed || (kind != 49 && kind != 64))
        return;
    const float cx = CentreX(), cy = CentreY();
    auto strip = [this](float x0, float y0, float x1, float y1) {
        const float a[3] = {x0, y0, 0.0f}, b[3] = {x0, y1, 0.0f};
        const float c[3] = {x1, y1, 0.0f}, d[3] = {x1, y0, 0.0f};
        map_->StampShape(a, b, c, 50, 0.0f);
        map_->StampShape(a, c, d, 50, 0.0f);
    };
    if (linkY && map_->TerrainAt(cx, cy + 20.0f) == 49)
        strip(cx - 10.0f, cy - 10.0f, cx + 10.0f, cy + 20.0f - 2.1f);
    if (linkX && map_->TerrainAt(cx + 20.0f, cy) == 49)
        strip(cx - 10.0f, cy - 10.0f, cx + 20.0f - 2.1f, cy + 10.0f);
}

void MapStructure::SnapToCell(float& x, float& y) const
{
    x += std::clamp(CentreX() - x, -1.3f, 1.3f);
    y += std::clamp(CentreY() - y, -1.3f, 1.3f);
}

// A ray that meets a wall or the edge of a roof or deck leaves its point on the outline, or
// beyond it when a nearer sample of the pick's small square chose the face: the pull brings it
// onto the footprint. Only a standing structure whose ground there carries an upper floor
// raises the point.
void MapStructure::UpdateHitState(float& x, float& y)
{
    SnapToCell(x, y);
    hitElevated = !destroyed && map_ && Battlefield::HasUpperFloor(map_->TerrainAt(x, y)) ? 1 : 0;
}

RootObject* MapStructure::Clone() const
{
    auto* copy = new MapStructure(map_);
    copy->cellX = cellX;
    copy->cellY = cellY;
    copy->damage = damage;
    copy->variant = variant;
    for (int c = 0; c < 4; ++c) {
        copy->corners[c][0] = corners[c][0];
        copy->corners[c][1] = corners[c][1];
    }
    copy->destroyed = destroyed;
    copy->occupancy = occupancy;
    copy->kind = kind;
    copy->solid = solid;
    copy->upperOccupant = upperOccupant;
    copy->hitElevated = hitElevated;
    copy->linkY = linkY;
    copy->linkX = linkX;
    for (int side = 0; side < 4; ++side) {
        copy->sideFlags[side] = sideFlags[side];
        copy->ruinWalls[side] = ruinWalls[side];
    }
    copy->modelVariant = modelVariant;
    copy->pictureId = pictureId;
    copy->baseHeight = baseHeight;
    // The copy loads pictures of its own, with the same choice; a structure never drawn has none
    // to copy.
    if (Picture(kMainSlot) || Picture(kRowSlot))
        copy->LoadGraphics(false);
    return copy;
}

void MapStructure::Write(FileStream& stream)
{
    stream.WriteUInt16(static_cast<uint16_t>(cellX));
    stream.WriteUInt16(static_cast<uint16_t>(cellY));
    // Beyond what the field holds the damage is saved at its most: a wrapped value would read
    // back as an undamaged or negative structure.
    stream.WriteFixed16(std::clamp(damage, -32768.0f / 20.0f, 32767.0f / 20.0f), 20.0f);
    stream.WriteUInt8(static_cast<uint8_t>((destroyed ? 4 : 0) | (linkY ? 2 : 0) | (linkX ? 1 : 0)));
    stream.WriteUInt8(static_cast<uint8_t>((ruinWalls[0] ? 8 : 0) | (ruinWalls[1] ? 4 : 0) |
                                           (ruinWalls[2] ? 2 : 0) | (ruinWalls[3] ? 1 : 0)));
    stream.WriteZeros(19);
    stream.WriteUInt8(0);
}
