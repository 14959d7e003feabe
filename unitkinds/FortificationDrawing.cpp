// How fortifications look in the 3-D view: low bodies for the obstacles, a flat mark for a target
// reference point, a sign over a known mine field and a standing board for a reinforcement marker.
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "battle/ObjectiveFlag.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "unitkinds/FortificationUnit.h"

namespace {

constexpr float kBodyHeight = 1.4f;
// The map's textures of the roadblock and trench bodies.
constexpr uint32_t kRoadblockTexture = 1209;
constexpr uint32_t kTrenchTexture = 1210;
constexpr float kTrenchHeightShare = 0.4f;
constexpr float kSignLift = 4.0f;
constexpr float kTargetPointLift = 4.0f;
constexpr float kSetupAlpha = 0.3f;
// Half the width and the height of the reinforcement board and of the mine sign, in metres.
constexpr float kBoardHalfWidth = 4.0f;
constexpr float kBoardHeight = 12.0f;
constexpr float kSignHalfSize = 2.0f;

SideNumber ViewSide()
{
    return Battlefield::ViewedSide();
}

float Ground(const Battlefield* map, float px, float py)
{
    return map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
}

float Lift(const Battlefield* map, float px, float py)
{
    return map ? map->CameraScaleAt(px, py) : 0.0f;
}

// The heading in radians from the camera to a map point.
float HeadingFromCamera(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    if (!map)
        return 0.0f;
    const float dx = px - map->CameraX(ViewSide());
    const float dy = py - map->CameraY(ViewSide());
    return dx != 0.0f || dy != 0.0f ? std::atan2(dy, dx) : 0.0f;
}

// A board of half width w and height h standing on the unit's point at height z, turned so that
// its face is seen from the camera; texture rows run from v0 at the foot to v1 at the top. The
// units pass has already moved the matrix to the unit: (px, py) is its map point, for the
// camera's line of sight only.
void DrawBoard(float px, float py, float z, float w, float h, float v0, float v1)
{
    const float heading = HeadingFromCamera(px, py);
    // Across the line of sight.
    const float ax = -std::sin(heading) * w, ay = std::cos(heading) * w;
    gRenderer->DrawTexturedQuad(-ax, -ay, z, 0.0f, v0, ax, ay, z, 1.0f, v0, ax, ay, z + h, 1.0f, v1, -ax, -ay,
                                z + h, 0.0f, v1);
}

// A square sign of half size w centred over the unit's point at height zc, turned so that its face
// is seen from the camera and rolled in its own plane by roll degrees (a field laid at heading 90
// stands upright). As for a board, (px, py) is the unit's map point, for the line of sight.
void DrawRolledSign(float px, float py, float zc, float w, float roll)
{
    const float heading = HeadingFromCamera(px, py);
    // Unit vectors across the line of sight and up, then the sign's own axes rolled between them.
    const float ax = -std::sin(heading), ay = std::cos(heading);
    const float r = roll * 3.14159265f / 180.0f;
    const float cr = std::cos(r), sr = std::sin(r);
    // Sign-right = across*cos + up*sin; sign-up = -across*sin + up*cos.
    const float rx = ax * cr * w, ry = ay * cr * w, rz = sr * w;
    const float ux = -ax * sr * w, uy = -ay * sr * w, uz = cr * w;
    gRenderer->DrawTexturedQuad(-rx - ux, -ry - uy, zc - rz - uz, 0.0f, 1.0f, //
                                rx - ux, ry - uy, zc + rz - uz, 1.0f, 1.0f,   //
                                rx + ux, ry + uy, zc + rz + uz, 1.0f, 0.0f,   //
                                -rx + ux, -ry + uy, zc - rz + uz, 0.0f, 0.0f);
}

} // namespace

// The units pass places the matrix at the unit's point before it calls this (at height 0, unturned):
// every shape is drawn in x and y about the unit, its heights taken from the ground at the map
// points it stands on.
void FortificationUnit::Draw(bool, float, float)
{
    if (!gRenderer)
        return;
    const int32_t s = Subtype();
    switch (s) {
    case kTargetPoint:
        // The colour first: set after a texture it would leave the quad untextured.
        gRenderer->SetColor(0.9f, 0.2f, 0.1f);
        gRenderer->SetTexture(pictures[2]);
        DrawFlatQuad(kTargetPointLift);
        break;
    case kLargeFlag:
    case kSmallFlag:
        DrawFlagMarker();
        break;
    case kReinforcementMarker:
        DrawReinforcementMarker();
        break;
    case kPersonnelMines:
    case kTankMines:
    case kMineChain:
        DrawMineSign();
        break;
    case kRoadblock: {
        // The colour first, for a map without the picture: set after a texture it would leave the
        // body untextured.
        const Battlefield* map = Battlefield::Current();
        gRenderer->SetColor(0.45f, 0.33f, 0.2f);
        gRenderer->SetTexture(map ? map->LoadedPicture(kRoadblockTexture) : nullptr);
        DrawBody(kBodyHeight);
        return;
    }
    case kTrench: {
        const Battlefield* map = Battlefield::Current();
        gRenderer->SetColor(0.35f, 0.27f, 0.18f);
        gRenderer->SetTexture(map ? map->LoadedPicture(kTrenchTexture) : nullptr);
        DrawBody(kBodyHeight * kTrenchHeightShare);
        return;
    }
    case kWire: {
        gRenderer->SetColor(0.3f, 0.3f, 0.3f);
        gRenderer->SetTexture(pictures[0]);
        // Wire is one-sided: its back faces are not drawn, and the pass's setting comes back after.
        const bool culling = gRenderer->backFaceCulling;
        gRenderer->backFaceCulling = true;
        DrawBody(kBodyHeight);
        gRenderer->backFaceCulling = culling;
        return;
    }
    default:
        break;
    }
    if (gBattle && gBattle->inSetup)
        DrawSetupFootprint();
}

void FortificationUnit::DrawFlatQuad(float lift)
{
    const Battlefield* map = Battlefield::Current();
    float xs[8], ys[8];
    ComputeFootprint(xs, ys, false);
    const float z = GetElevation() + lift * Lift(map, x, y);
    gRenderer->DrawTexturedQuad(xs[0], ys[0], z, 1.0f, 0.0f, xs[1], ys[1], z, 0.0f, 0.0f, xs[2], ys[2], z,
                                0.0f, 1.0f, xs[3], ys[3], z, 1.0f, 1.0f);
}

void FortificationUnit::DrawBody(float modelHeight)
{
    const Battlefield* map = Battlefield::Current();
    // The corners about the unit; their heights from the ground at their map points.
    float xs[8], ys[8], mapXs[8], mapYs[8];
    ComputeFootprint(xs, ys, false);
    ComputeFootprint(mapXs, mapYs, true);
    const float lift = Lift(map, x, y);
    float zs[8];
    for (int i = 0; i < 8; ++i)
        zs[i] = Ground(map, mapXs[i], mapYs[i]) + lift;
    // The ridge runs along the length from point 5 to point 4 over the centre, raised by the height.
    const float peak4 = zs[4] + modelHeight, peak5 = zs[5] + modelHeight;
    const float midZ = Ground(map, x, y) + lift + modelHeight;
    // The pictures stand upright on the body: their bottom row along the ground, their top row
    // along the ridge; a roadblock's picture shows only its rows 0.125 to 0.875.
    const bool roadblock = Subtype() == kRoadblock;
    const float vGround = roadblock ? 0.875f : 1.0f, vRidge = roadblock ? 0.125f : 0.0f;
    struct Corner {
        float x, y, z, u, v;
    };
    // Faces are wound clockwise as seen from outside, the renderer's front.
    const auto quad = [](const Corner& a, const Corner& b, const Corner& c, const Corner& d) {
        gRenderer->DrawTexturedQuad(a.x, a.y, a.z, a.u, a.v, b.x, b.y, b.z, b.u, b.v, c.x, c.y, c.z, c.u, c.v,
                                    d.x, d.y, d.z, d.u, d.v);
    };
    const auto triangle = [](const Corner& a, const Corner& b, const Corner& c) {
        gRenderer->DrawTexturedTriangle(a.x, a.y, a.z, a.u, a.v, b.x, b.y, b.z, b.u, b.v, c.x, c.y, c.z, c.u,
                                        c.v);
    };
    const Corner c0{xs[0], ys[0], zs[0], 1.0f, vGround}, c1{xs[1], ys[1], zs[1], 0.0f, vGround};
    const Corner c2{xs[2], ys[2], zs[2], 1.0f, vGround}, c3{xs[3], ys[3], zs[3], 0.0f, vGround};
    const Corner m6{xs[6], ys[6], zs[6], 0.5f, vGround}, m7{xs[7], ys[7], zs[7], 0.5f, vGround};
    const Corner top4{xs[4], ys[4], peak4, 0.9f, vRidge}, top5{xs[5], ys[5], peak5, 0.1f, vRidge};
    const Corner top{0.0f, 0.0f, midZ, 0.5f, vRidge};
    // The side facing -W (corners 1 and 0, point 6 in the middle), then the side facing +W.
    quad(top5, top, m6, c1);
    quad(top, top4, c0, m6);
    quad(top4, top, m7, c3);
    quad(top, top5, c2, m7);
    // The two ends.
    triangle(top4, c3, c0);
    triangle(top5, c1, c2);
}

void FortificationUnit::DrawReinforcementMarker()
{
    const float z = Ground(Battlefield::Current(), x, y);
    gRenderer->SetColor(0.2f, 0.4f, 0.9f);
    gRenderer->SetTexture(pictures[0]);
    DrawBoard(x, y, z, kBoardHalfWidth, kBoardHeight * 0.5f, 1.0f, 0.0f);
    gRenderer->SetTexture(pictures[1]);
    DrawBoard(x, y, z + kBoardHeight * 0.5f, kBoardHalfWidth, kBoardHeight * 0.5f, 1.0f, 0.0f);
}

void FortificationUnit::DrawMineSign()
{
    if (GetVisibleStatus(false) == 0)
        return;
    const Battlefield* map = Battlefield::Current();
    // Only where the scene draws the map's 80-m block that holds the field.
    if (map) {
        const Array2D& blocks = const_cast<Battlefield*>(map)->BlockVisibility();
        const int64_t bx = static_cast<int64_t>(x * 0.0125f), by = static_cast<int64_t>(y * 0.0125f);
        if (blocks.IsEmpty() || !blocks.InBounds(bx, by) ||
            blocks.At<uint8_t>(static_cast<uint32_t>(bx), static_cast<uint32_t>(by)) == 0)
            return;
    }
    gRenderer->SetColor(0.9f, 0.8f, 0.1f);
    gRenderer->SetTexture(pictures[1]);
    DrawRolledSign(x, y, Ground(map, x, y) + kSignLift, kSignHalfSize, facing - 90.0f);
}

void FortificationUnit::DrawFlagMarker()
{
    if (gGameContext && !gGameContext->Option(kViewVictoryFlags))
        return;
    if (Battlefield* map = Battlefield::Current()) {
        // The map places a flag at its own map point: the units pass's move to the unit is taken
        // back for it.
        const ObjectiveFlag flag(x, y, Subtype() == kLargeFlag ? 1 : 0);
        gRenderer->PushMatrix();
        gRenderer->TranslateXY(-x, -y);
        map->DrawPlacedObject(flag);
        gRenderer->PopMatrix();
    }
}

void FortificationUnit::DrawSetupFootprint()
{
    gRenderer->SetTexture(nullptr);
    gRenderer->SetColor(1.0f, 1.0f, 1.0f);
    gRenderer->SetAlpha(kSetupAlpha);
    const Battlefield* map = Battlefield::Current();
    float xs[8], ys[8];
    ComputeFootprint(xs, ys, false);
    const float z = Ground(map, x, y) + Lift(map, x, y);
    gRenderer->DrawQuad(xs[0], ys[0], z, xs[1], ys[1], z, xs[2], ys[2], z, xs[3], ys[3], z);
    gRenderer->SetAlpha(1.0f);
}
