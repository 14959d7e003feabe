#include <algorithm>
#include <array>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "units/Geometry.h"
#include "units/Unit.h"
#include "units/sight/SightScore.h"

namespace {

// Units closer than this on both axes stand on each other.
float gPlacementSpacing = 10.0f;

// The search walks rings 5 m apart out to 200 m, a point every 5 m of ring or so: at most
// 1 + 8 + ... + 320 candidates, about 6,600 in all.
constexpr float kRingStep = 5.0f;
constexpr int kRings = 40;
// The view setting only weighs spots this near; beyond it the nearest good spot wins.
constexpr int kViewRings = 10;
// Points on the ring of a sight score, and how far out they lie.
constexpr int kSightPoints = 8;
constexpr float kSightReach = 100.0f;
// A spread score stands the unit at three points this far around the point in turn, a third of a
// turn apart (the first towards higher y), as the men of a squad stand spread over a position.
constexpr int kSpreadPoints = 3;
constexpr float kSpreadReach = 3.0f;
constexpr float kDegrees = 0.017453292519943295f;

bool TooClose(const Unit& unit, float px, float py)
{
    if (!gBattle)
        return false;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other == &unit || !(other->active || other->IsMobile()))
            continue;
        if (std::fabs(other->x - px) < gPlacementSpacing && std::fabs(other->y - py) < gPlacementSpacing)
            return true;
    }
    return false;
}

bool IsRoad(int32_t type)
{
    return type == 13 || type == 14 || type == 15;
}

} // namespace

bool Unit::CanBePlacedAt(float px, float py)
{
    if (setupZone == 7)
        return px == x && py == y;
    if (px < 0.0f || py < 0.0f)
        return false;
    Battlefield* map = Battlefield::Current();
    if (!map)
        return false;
    const auto cx = static_cast<int32_t>(px * 0.05f);
    const auto cy = static_cast<int32_t>(py * 0.05f);
    if (!map->IsCellInside(cx, cy))
        return false;
    const int32_t zone = map->Cell(cx, cy).flags >> kCellZoneShift;
    if (setupZone != 0)
        return zone == static_cast<int32_t>(setupZone);
    return FightingSide().IsAxis() ? zone > 3 : (zone >= 1 && zone <= 3);
}

float Unit::SightScoreAt(float px, float py, bool spread)
{
    return ::SightScoreAt(*this, px, py, spread, nullptr, nullptr);
}

float SightScoreAt(Unit& unit, float px, float py, bool spread,
                   bool (*giveUp)(float leastScore, void* context), void* context)
{
    if (!spread)
        return SightScoreAt(unit, px, py, giveUp, context);
    // The mean of the three points' scores. Asked after a line, the least the mean can still
    // come to counts the points not yet traced at 0.
    struct Spread {
        bool (*giveUp)(float, void*);
        void* context;
        float done;
        bool GiveUpAt(float leastOfPoint) const
        {
            return giveUp((done + leastOfPoint) / static_cast<float>(kSpreadPoints), context);
        }
    } bound{giveUp, context, 0.0f};
    const Battlefield* map = Battlefield::Current();
    const float width = map ? map->WidthMetres() : 0.0f;
    const float height = map ? map->HeightMetres() : 0.0f;
    for (int k = 0; k < kSpreadPoints; ++k) {
        const float a = (90.0f + static_cast<float>(k) * (360.0f / kSpreadPoints)) * kDegrees;
        // A point off the map is taken at its edge.
        const float sx = std::clamp(px + kSpreadReach * std::cos(a), 0.0f, std::max(width - 0.01f, 0.0f));
        const float sy = std::clamp(py + kSpreadReach * std::sin(a), 0.0f, std::max(height - 0.01f, 0.0f));
        // The last point's last line is never asked about: its answer finishes the score.
        const bool last = k + 1 == kSpreadPoints;
        const float score = SightScoreAt(
            unit, sx, sy,
            giveUp ? +[](float least, void* c) { return static_cast<const Spread*>(c)->GiveUpAt(least); }
                   : nullptr,
            giveUp ? &bound : nullptr);
        if (score < 0.0f)
            return -1.0f;
        bound.done += score;
        if (giveUp && !last && bound.GiveUpAt(0.0f))
            return -1.0f;
    }
    return bound.done / static_cast<float>(kSpreadPoints);
}

float SightScoreAt(Unit& unit, float px, float py, bool (*giveUp)(float leastScore, void* context),
                   void* context)
{
    const Battlefield* map = Battlefield::Current();
    if (!map)
        return 0.0f;
    // The ring's directions, worked out once as each call worked them out before.
    static const auto kRing = [] {
        std::array<std::array<float, 2>, kSightPoints> ring{};
        for (int k = 0; k < kSightPoints; ++k) {
            const float a = static_cast<float>(k) * (360.0f / kSightPoints) * kDegrees;
            ring[static_cast<size_t>(k)] = {std::cos(a), std::sin(a)};
        }
        return ring;
    }();
    float tx[kSightPoints];
    float ty[kSightPoints];
    int lines = 0;
    for (int k = 0; k < kSightPoints; ++k) {
        const float ex = px + kSightReach * kRing[static_cast<size_t>(k)][0];
        const float ey = py + kSightReach * kRing[static_cast<size_t>(k)][1];
        if (ex < 0.0f || ey < 0.0f || ex >= map->WidthMetres() || ey >= map->HeightMetres())
            continue;
        tx[lines] = ex;
        ty[lines] = ey;
        ++lines;
    }
    if (lines == 0)
        return 0.0f;
    const float oldX = unit.x, oldY = unit.y;
    unit.x = px;
    unit.y = py;
    float seen = 0.0f;
    bool gaveUp = false;
    for (int k = 0; k < lines; ++k) {
        seen += unit.TraceSightTo(tx[k], ty[k], static_cast<float>(map->GroundHeight(tx[k], ty[k])), false,
                                  false, false, 0, false, nullptr);
        if (giveUp && k + 1 < lines && giveUp(seen / static_cast<float>(lines), context)) {
            gaveUp = true;
            break;
        }
    }
    unit.x = oldX;
    unit.y = oldY;
    return gaveUp ? -1.0f : seen / static_cast<float>(lines);
}

bool Unit::FindPlacementSpot(float px, float py, int32_t setting, float* outX, float* outY)
{
    const Battlefield* map = Battlefield::Current();
    if (!map)
        return false;
    bool found = false;
    float bestScore = -1.0f;
    for (int ring = 0; ring <= kRings; ++ring) {
        if (setting == 1 && found && ring > kViewRings)
            break;
        const float r = static_cast<float>(ring) * kRingStep;
        const int count = ring == 0 ? 1 : 8 * ring;
        for (int k = 0; k < count; ++k) {
            const float a = static_cast<float>(k) * (360.0f / static_cast<float>(count)) * kDegrees;
            const float cx = px + r * std::cos(a);
            const float cy = py + r * std::sin(a);
            if (setting == 2 && !IsRoad(map->TerrainAt(cx, cy)))
                continue;
            if (!MayDeployAt(cx, cy, nullptr) || TooClose(*this, cx, cy))
                continue;
            if (setting != 1) {
                *outX = cx;
                *outY = cy;
                return true;
            }
            // A better view counts for more than a few metres' walk.
            const float score = SightScoreAt(cx, cy) - r * 0.002f;
            if (score > bestScore) {
                bestScore = score;
                *outX = cx;
                *outY = cy;
                found = true;
            }
        }
    }
    return found;
}

void Unit::PlaceNearPoint(float px, float py, bool faceCentre, bool vehicleMode)
{
    if (IsPassenger(false))
        return;
    gPlacementSpacing = kind == kInfantry ? 10.0f : 15.0f;
    float sx = x, sy = y;
    bool found = vehicleMode && kind == kVehicle && FindPlacementSpot(px, py, 2, &sx, &sy);
    found = found || FindPlacementSpot(px, py, 1, &sx, &sy);
    found = found || FindPlacementSpot(px, py, 0, &sx, &sy);
    // Without a free spot the unit stays where it is but still turns and takes its passengers.
    if (found) {
        x = sx;
        y = sy;
    }
    const Battlefield* map = Battlefield::Current();
    if (faceCentre && map)
        facing = HeadingDegrees(map->WidthMetres() * 0.5f - x, map->HeightMetres() * 0.5f - y);
    SettleHeightAboveGround();
    MovePassengers();
    StopMotion(true);
}
