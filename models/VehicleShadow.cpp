// The shadow under a vehicle: a black translucent patch of its model's footprint, turned with the
// vehicle, shortened by its tilt and laid on the ground in map coordinates.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "map/Battlefield.h"
#include "models/VehicleModels.h"
#include "render/Renderer.h"
#include "unitkinds/VehicleUnit.h"

namespace {

constexpr int32_t kDarkest = 3;
constexpr float kFlatTolerance = 0.01f;
constexpr float kFlatLift = 0.02f;
constexpr float kSlopeLift = 0.045f;
constexpr float kCentreRise = 3.5f;
constexpr float kShadowAlpha = 0.22f;
constexpr float kEdgeMargin = 0.01f;
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Open ground, water and the like take the shadow at the ground itself.
bool LowGround(int32_t terrain)
{
    return terrain >= 0 && terrain <= 3;
}

} // namespace

void VehicleUnit::DrawShadow(float scale, bool partlyOutside)
{
    Battlefield* map = Battlefield::Current();
    if (!map || !gRenderer || gModelFootprint[0] == kNoFootprint)
        return;
    // A stuck vehicle (immobilised, not merely bogged) sits sunk in the ground and casts none.
    if ((gBattle && gBattle->lightCondition == kDarkest) || heightAboveGround < 0.0f || immobilised)
        return;
    Renderer& r = *gRenderer;
    float a = gModelFootprint[0] * scale, b = gModelFootprint[1] * scale;
    float c = gModelFootprint[2] * scale, d = gModelFootprint[3] * scale;
    // The lift is the map's drawing size at the vehicle itself: the footprint's centre is a point of
    // the model's own frame, not of the map, so it is not where the scale is read.
    const float lift1 = 0.25f * map->CameraScaleAt(x, y);
    const float across = std::fabs(std::cos(roll * kDegrees)), along = std::fabs(std::cos(pitch * kDegrees));
    a *= across;
    c *= across;
    b *= along;
    d *= along;
    const float t = (facing - 90.0f) * kDegrees, ct = std::cos(t), st = std::sin(t);
    const float maxX = map->WidthMetres() - kEdgeMargin, maxY = map->HeightMetres() - kEdgeMargin;
    const float plan[4][2] = {{a, b}, {a, d}, {c, d}, {c, b}};
    float corner[4][3];
    for (int i = 0; i < 4; ++i) {
        const float p = plan[i][0], q = plan[i][1];
        corner[i][0] = std::clamp(x + p * ct - q * st, 0.0f, maxX);
        corner[i][1] = std::clamp(y + p * st + q * ct, 0.0f, maxY);
        const float ground = static_cast<float>(map->GroundHeight(corner[i][0], corner[i][1]));
        corner[i][2] = ground + (LowGround(map->TerrainAt(corner[i][0], corner[i][1])) ? 0.0f : lift1);
    }
    bool flat = true;
    for (int i = 1; i < 4; ++i)
        flat = flat && std::fabs(corner[i][2] - corner[0][2]) <= kFlatTolerance;
    const int32_t level = map->ViewLevel(Battlefield::ViewedSide());
    const float lift2 = static_cast<float>(level + 2) * (flat ? kFlatLift : kSlopeLift);
    for (auto& k : corner)
        k[2] += lift2;
    r.SetColor(0.0f, 0.0f, 0.0f);
    r.SetAlpha(kShadowAlpha);
    if (flat) {
        r.DrawQuad(corner[0][0], corner[0][1], corner[0][2], corner[1][0], corner[1][1], corner[1][2],
                   corner[2][0], corner[2][1], corner[2][2], corner[3][0], corner[3][1], corner[3][2]);
    } else {
        float fan[10][3];
        fan[0][0] = x;
        fan[0][1] = y;
        fan[0][2] = GetElevation() + kCentreRise * lift2;
        for (int i = 0; i < 4; ++i) {
            const float* p = corner[i];
            const float* n = corner[(i + 1) % 4];
            float* at = fan[1 + 2 * i];
            float* mid = fan[2 + 2 * i];
            std::copy(p, p + 3, at);
            mid[0] = 0.5f * (p[0] + n[0]);
            mid[1] = 0.5f * (p[1] + n[1]);
            mid[2] = static_cast<float>(map->GroundHeight(mid[0], mid[1])) + lift2;
        }
        std::copy(corner[0], corner[0] + 3, fan[9]);
        r.DrawFan(partlyOutside, 8, &fan[0][0]);
    }
    r.SetAlpha(1.0f);
}
