// What marks a unit on the ground of the 3-D view: its base (also what a click hits), the nation
// square of a unit known only at a contact position, and the covered arc.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "battle/OptionBytes.h"
#include "map/Battlefield.h"
#include "models/UnitDrawing.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/Unit.h"

namespace {

constexpr float kBaseHalfSizes[9] = {1.5f, 1.75f, 2.5f, 3.1f, 4.0f, 3.3f, 5.0f, 8.0f, 11.5f};
constexpr float kArcBandWidths[9] = {1.2f, 1.2f, 1.3f, 1.7f, 2.5f, 2.5f, 3.0f, 5.0f, 8.0f};
// Vehicles of this class (emplacements) get a base of their own size.
constexpr uint32_t kEmplacementClass = 6;
constexpr float kRadians = 3.14159265358979f / 180.0f;

int32_t LevelIndex(int32_t level)
{
    return level < 0 ? 0 : (level > 8 ? 8 : level);
}

int32_t ViewerLevel(const Battlefield& map)
{
    return LevelIndex(map.ViewLevel(Battlefield::ViewedSide()));
}

bool PlayAidsHidden()
{
    return gGameContext && gGameContext->Option(HidePlayAidsOption) != 0;
}

struct GroundPoint {
    float x;
    float y;
};

float Ground(const Battlefield& map, GroundPoint p)
{
    return static_cast<float>(map.GroundHeight(p.x, p.y));
}

// One piece of the arc's outline: an upright face along the line from 1.5 m under the ground to
// 0.8 m over it, and a slope falling from its top to the line moved by the offset.
void DrawWedge(Renderer& r, const Battlefield& map, GroundPoint p0, GroundPoint p1, float ox, float oy)
{
    const float g0 = Ground(map, p0), g1 = Ground(map, p1);
    r.DrawQuad(p0.x, p0.y, g0 - 1.5f, p0.x, p0.y, g0 + 0.8f, p1.x, p1.y, g1 + 0.8f, p1.x, p1.y, g1 - 1.5f);
    r.DrawQuad(p0.x + ox, p0.y + oy, g0 - 1.5f, p0.x, p0.y, g0 + 0.8f, p1.x, p1.y, g1 + 0.8f, p1.x + ox,
               p1.y + oy, g1 - 1.5f);
}

// An edge from the ray's end to the unit, in equal steps.
void DrawArcEdge(Renderer& r, const Battlefield& map, GroundPoint end, GroundPoint unit, int32_t steps,
                 float ox, float oy)
{
    GroundPoint previous = end;
    for (int32_t k = 1; k <= steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        const GroundPoint next{end.x + (unit.x - end.x) * t, end.y + (unit.y - end.y) * t};
        DrawWedge(r, map, previous, next, ox, oy);
        previous = next;
    }
}

int32_t EdgeSteps(float rayX, float rayY)
{
    return static_cast<int32_t>(std::sqrt(rayX * rayX + rayY * rayY) * 0.13333334f + 1.0f);
}

} // namespace

void UnitBaseColour(bool started, SideByte sideByte, uint32_t colourCode, float rgb[3])
{
    static constexpr float kCodes[8][3] = {{0.47f, 0.47f, 0.47f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
                                           {0.0f, 0.0f, 1.0f},    {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
                                           {1.0f, 0.99f, 0.08f},  {1.0f, 0.45f, 0.0f}};
    static constexpr float kAlliedSetup[3] = {0.9f, 0.2f, 0.15f};
    static constexpr float kAxisSetup[3] = {0.17f, 0.25f, 0.72f};
    const float* setup = sideByte.IsAxis() ? kAxisSetup : kAlliedSetup;
    const float* c = !started ? setup : kCodes[colourCode <= 7 ? colourCode : 0];
    for (int i = 0; i < 3; ++i)
        rgb[i] = c[i];
}

float UnitBaseHalfSize(int32_t viewLevel)
{
    return kBaseHalfSizes[LevelIndex(viewLevel)];
}

float CoveredArcBandWidth(int32_t viewLevel)
{
    return kArcBandWidths[LevelIndex(viewLevel)];
}

CoveredArcPlan PlanCoveredArc(float rayAX, float rayAY, float rayBX, float rayBY)
{
    CoveredArcPlan plan;
    const float hA = HeadingDegrees(rayAX, rayAY);
    const float hB = HeadingDegrees(rayBX, rayBY);
    const float d = hB - hA;
    plan.startsAtB = d > 180.0f || (d > -180.0f && d < 0.0f);
    plan.startHeading = plan.startsAtB ? hB : hA;
    plan.endHeading = plan.startsAtB ? hA : hB;
    if (plan.endHeading < plan.startHeading)
        plan.endHeading += 360.0f;
    const float p1x = plan.startsAtB ? rayBX : rayAX, p1y = plan.startsAtB ? rayBY : rayAY;
    const float p2x = plan.startsAtB ? rayAX : rayBX, p2y = plan.startsAtB ? rayAY : rayBY;
    plan.firstEdgeSteps = EdgeSteps(p1x, p1y);
    plan.secondEdgeSteps = EdgeSteps(p2x, p2y);
    plan.arcSteps = static_cast<int32_t>(std::hypot(p1x - p2x, p1y - p2y) * 0.2f + 1.0f);
    return plan;
}

void Unit::DrawOverlay(int32_t visibleStatus, bool partlyOutside, float px, float py)
{
    Battlefield* map = Battlefield::Current();
    if (!active || PlayAidsHidden() || !map || !gRenderer)
        return;
    Renderer& r = *gRenderer;
    const bool started = gBattle && gBattle->IsStarted() && !gBattle->IsOver();
    // With bases off during set-up the base is still there to be clicked.
    if (gGameContext && gGameContext->Option(ShowBasesOption) == 0 && !started &&
        !(r.pickMode != 0 && GetVisibleStatus(false) >= 2))
        return;
    float rgb[3];
    // Once the battle runs, the set-up zone code (0 to 7, kept in saved games) is the base's
    // colour code.
    UnitBaseColour(started, side, setupZone, rgb);
    r.SetColor(rgb[0], rgb[1], rgb[2]);

    const int32_t level = ViewerLevel(*map);
    float half = UnitBaseHalfSize(level);
    auto* vehicle = dynamic_cast<VehicleUnit*>(this);
    auto* infantry = dynamic_cast<InfantryUnit*>(this);
    if (vehicle) {
        // An emplacement's base is sized by what it is; any other vehicle's by the type the viewer
        // takes it for.
        half *=
            vehicle->Type().vehicleClass == kEmplacementClass ? 1.9f : vehicle->GetTypeRecord(2).size * 1.8f;
    } else if (kind == kInfantry) {
        const bool plain = (!infantry || infantry->Type().category == 0) && !HasFiringWeapon(false, false) &&
                           (visibleStatus != 3 || !IsHeadquarters(nullptr));
        if (visibleStatus <= 2 || plain)
            half *= 0.7f;
        half *= 0.6f;
    }

    const int32_t terrain = GetTerrainType();
    const bool hiding = infantry && infantry->IsHiding();
    float lift;
    if ((terrain >= 5 && terrain <= 8) || hiding)
        lift = std::max(map->CameraScaleAt(px, py) * 2.5f, 0.1f);
    else if (terrain < 4 || terrain > 44)
        lift = std::max(static_cast<float>(level) * 0.05f, 0.1f);
    else
        lift = std::max(map->CameraScaleAt(px, py), 0.1f);
    if (heightAboveGround != 0.0f && visibleStatus >= 2 && terrain >= 45)
        lift += 6.0f * heightAboveGround;

    const GroundPoint ring[6] = {{px, py},
                                 {px - half, py + half},
                                 {px + half, py + half},
                                 {px + half, py - half},
                                 {px - half, py - half},
                                 {px - half, py + half}};
    float points[6 * 3];
    for (int i = 0; i < 6; ++i) {
        points[3 * i] = ring[i].x;
        points[3 * i + 1] = ring[i].y;
        points[3 * i + 2] = Ground(*map, ring[i]) + lift;
    }
    r.DrawFan(partlyOutside, 4, points);
}

void Unit::DrawContactMarker()
{
    Battlefield* map = Battlefield::Current();
    if (PlayAidsHidden() || !gRenderer)
        return;
    Renderer& r = *gRenderer;
    r.backFaceCulling = false;
    PictureResource* picture = map ? map->UnitPicture(GetNationCode()) : nullptr;
    if (picture)
        r.SetTexture(picture);
    else
        r.SetColor(0.6f, 0.6f, 0.6f);
    float s = kind == kVehicle ? 0.85f : 0.55f;
    if (map && ViewerLevel(*map) >= 5)
        s *= 0.85f;
    r.DrawTexturedQuad(-s, 0.0f, 0.0f, 0.0f, 0.0f, -s, 0.0f, 2.0f * s, 0.0f, 1.0f, s, 0.0f, 2.0f * s, 1.0f,
                       1.0f, s, 0.0f, 0.0f, 1.0f, 0.0f);
    r.backFaceCulling = true;
}

void Unit::DrawCoveredArc()
{
    Battlefield* map = Battlefield::Current();
    if ((arcX1 == arcX2 && arcY1 == arcY2) || !map || !gRenderer)
        return;
    Renderer& r = *gRenderer;
    const CoveredArcPlan plan = PlanCoveredArc(arcX1, arcY1, arcX2, arcY2);
    const GroundPoint unit{x, y};
    const GroundPoint p1 =
        plan.startsAtB ? GroundPoint{x + arcX2, y + arcY2} : GroundPoint{x + arcX1, y + arcY1};
    const GroundPoint p2 =
        plan.startsAtB ? GroundPoint{x + arcX1, y + arcY1} : GroundPoint{x + arcX2, y + arcY2};

    const bool wasCulling = r.backFaceCulling;
    r.backFaceCulling = false;
    if (arcKind == 0)
        r.SetColor(1.0f, 0.4f, 0.1f);
    else
        r.SetColor(0.2f, 0.2f, 1.0f);
    const float w = CoveredArcBandWidth(ViewerLevel(*map));
    const float start = plan.startHeading * kRadians, end = plan.endHeading * kRadians;
    const float right = start - 90.0f * kRadians, left = end + 90.0f * kRadians;
    DrawArcEdge(r, *map, p1, unit, plan.firstEdgeSteps, w * std::cos(right), w * std::sin(right));
    DrawArcEdge(r, *map, p2, unit, plan.secondEdgeSteps, w * std::cos(left), w * std::sin(left));

    const float across = (HeadingDegrees(p2.x - p1.x, p2.y - p1.y) - 90.0f) * kRadians;
    const float ox = w * std::cos(across), oy = w * std::sin(across);
    const int32_t n = plan.arcSteps;
    const float r1 = std::hypot(p1.x - x, p1.y - y), r2 = std::hypot(p2.x - x, p2.y - y);
    const float angleStep = (end - start) / static_cast<float>(n),
                radiusStep = (r2 - r1) / static_cast<float>(n);
    float angle = start, radius = r1;
    GroundPoint previous = p1;
    for (int32_t k = 0; k < n; ++k) {
        angle += angleStep;
        radius += radiusStep;
        const GroundPoint next{x + radius * std::cos(angle), y + radius * std::sin(angle)};
        DrawWedge(r, *map, previous, next, ox, oy);
        previous = next;
    }
    if (wasCulling)
        r.backFaceCulling = true;
}
