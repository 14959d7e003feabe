#include "map/TerrainFeature.h"

#include <algorithm>
#include <cmath>

#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"

void TerrainFeature::SetUp(int32_t newKind, uint8_t newDoubling, uint8_t newFirst, const float xy[8])
{
    kind = newKind;
    doubling = newDoubling;
    first = newFirst;
    for (int c = 0; c < 4; ++c) {
        corners[c][0] = xy[2 * c];
        corners[c][1] = xy[2 * c + 1];
        cornerHeights[c] = 0.0f;
    }
    topHeight = newKind == 41 ? 4.5f : 0.99f;
    UpdateBounds();
}

void TerrainFeature::Rotate(int quarterTurns)
{
    static const float kTurns[4][2] = {{1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}};
    const float c = kTurns[quarterTurns & 3][0];
    const float s = kTurns[quarterTurns & 3][1];
    for (auto& corner : corners) {
        const float x = corner[0] - 10.0f, y = corner[1] - 10.0f;
        corner[0] = c * x - s * y + 10.0f;
        corner[1] = s * x + c * y + 10.0f;
    }
    UpdateBounds();
}

void TerrainFeature::Translate(int32_t cellX, int32_t cellY)
{
    for (auto& corner : corners) {
        corner[0] += 20.0f * static_cast<float>(cellX);
        corner[1] += 20.0f * static_cast<float>(cellY);
    }
    UpdateBounds();
}

void TerrainFeature::UpdateHeights()
{
    if (!map_)
        return;
    for (int c = 0; c < 4; ++c)
        cornerHeights[c] = static_cast<float>(map_->GroundHeight(corners[c][0], corners[c][1]));
    UpdateBounds();
}

void TerrainFeature::UpdateBounds()
{
    float lowX = corners[0][0], highX = lowX, lowY = corners[0][1], highY = lowY;
    float lowZ = cornerHeights[0], highZ = lowZ;
    for (int c = 1; c < 4; ++c) {
        lowX = std::min(lowX, corners[c][0]);
        highX = std::max(highX, corners[c][0]);
        lowY = std::min(lowY, corners[c][1]);
        highY = std::max(highY, corners[c][1]);
        lowZ = std::min(lowZ, cornerHeights[c]);
        highZ = std::max(highZ, cornerHeights[c]);
    }
    bounds.Set((lowX + highX) * 0.5f, (lowY + highY) * 0.5f, lowZ, highX - lowX, highY - lowY,
               highZ - lowZ + topHeight);
}

void TerrainFeature::Draw(int32_t k)
{
    if (kind != k || !gRenderer || !bounds.IsVisible())
        return;
    const float(&c)[4][2] = corners;
    const float* h = cornerHeights;
    if (map_ && map_->ViewLevel(Battlefield::ViewedSide()) < 5 &&
        map_->ViewDistanceTo(c[0][0], c[0][1], h[0]) < 0.02f)
        return;
    Renderer& r = *gRenderer;
    const float u = first ? 4.0f : 2.0f;
    const float t = topHeight;
    if (kind == 43) {
        // Two crossed boards along the middle of the strip, a sixth of a metre apart at the foot.
        const float dx = c[1][0] - c[0][0], dy = c[1][1] - c[0][1];
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length <= 0.0f)
            return;
        const float nx = -dy / (6.0f * length), ny = dx / (6.0f * length);
        const float ax = (c[0][0] + c[3][0]) * 0.5f, ay = (c[0][1] + c[3][1]) * 0.5f;
        const float bx = (c[1][0] + c[2][0]) * 0.5f, by = (c[1][1] + c[2][1]) * 0.5f;
        r.DrawTexturedQuad(ax - nx, ay - ny, h[0], u, 0.0f, ax + 0.2f * nx, ay + 0.2f * ny, h[0] + t, u,
                           0.988f, bx + 0.2f * nx, by + 0.2f * ny, h[1] + t, 0.0f, 0.988f, bx - nx, by - ny,
                           h[1], 0.0f, 0.0f);
        r.DrawTexturedQuad(bx + nx, by + ny, h[1], 0.0f, 0.0f, bx - 0.2f * nx, by - 0.2f * ny, h[1] + t, 0.0f,
                           0.988f, ax - 0.2f * nx, ay - 0.2f * ny, h[0] + t, u, 0.988f, ax + nx, ay + ny,
                           h[0], u, 0.0f);
        return;
    }
    const bool hedge = kind == 44;
    const float top = kind == 42 ? t : 0.92f * t;
    const float a = kind == 42 ? 0.3f : 0.25f, b = kind == 42 ? 1.0f : 0.85f;
    const float v0 = hedge ? 0.0f : b, v2 = hedge ? 1.0f : a;
    if (hedge && map_)
        r.SetTexture(map_->TerrainObjectTexture(44, true));
    r.DrawTexturedQuad(c[0][0], c[0][1], h[0] + top, 0.0f, v0, c[1][0], c[1][1], h[1] + top, u, v0, c[2][0],
                       c[2][1], h[2] + top, u, v2, c[3][0], c[3][1], h[3] + top, 0.0f, v2);
    if (hedge && map_)
        r.SetTexture(map_->TerrainObjectTexture(44, false));
    const auto side = [&](int p, int q, float along) {
        r.DrawTexturedQuad(c[p][0], c[p][1], h[p], 0.0f, 0.0f, c[p][0], c[p][1], h[p] + t, 0.0f, 0.988f,
                           c[q][0], c[q][1], h[q] + t, along, 0.988f, c[q][0], c[q][1], h[q], along, 0.0f);
    };
    side(1, 0, u);
    side(3, 2, u);
    side(0, 3, 0.33f * u);
    side(2, 1, 0.33f * u);
}

void TerrainFeature::Stamp()
{
    if (!map_)
        return;
    UpdateHeights();
    const int32_t type = (kind >= 42 && kind <= 44) ? kind : 41;
    static const float kShifts[4][2] = {{0.0f, 0.0f}, {-2.0f, 0.0f}, {0.0f, -2.0f}, {-2.0f, -2.0f}};
    const int copies = doubling ? 4 : 1;
    for (int k = 0; k < copies; ++k) {
        float p[4][3];
        for (int c = 0; c < 4; ++c) {
            p[c][0] = corners[c][0] + kShifts[k][0];
            p[c][1] = corners[c][1] + kShifts[k][1];
            p[c][2] = 0.0f;
        }
        map_->StampShape(p[0], p[1], p[2], type, 0.0f);
        map_->StampShape(p[0], p[2], p[3], type, 0.0f);
    }
}

void TerrainFeature::SplitIfBent(PointerList& list)
{
    if (!map_)
        return;
    const float mx = (corners[0][0] + corners[2][0]) * 0.5f;
    const float my = (corners[0][1] + corners[2][1]) * 0.5f;
    const float mean = (cornerHeights[0] + cornerHeights[2]) * 0.5f;
    const double ground = map_->GroundHeight(mx, my);
    if (!(ground < mean - 0.1f || ground > mean + 0.5f))
        return;
    const float mid01[2] = {(corners[0][0] + corners[1][0]) * 0.5f, (corners[0][1] + corners[1][1]) * 0.5f};
    const float mid23[2] = {(corners[2][0] + corners[3][0]) * 0.5f, (corners[2][1] + corners[3][1]) * 0.5f};
    auto* half = static_cast<TerrainFeature*>(Clone());
    half->corners[0][0] = mid01[0];
    half->corners[0][1] = mid01[1];
    half->corners[3][0] = mid23[0];
    half->corners[3][1] = mid23[1];
    half->UpdateHeights();
    list.Append(half);
    corners[1][0] = mid01[0];
    corners[1][1] = mid01[1];
    corners[2][0] = mid23[0];
    corners[2][1] = mid23[1];
    UpdateHeights();
}

RootObject* TerrainFeature::Clone() const
{
    auto* copy = new TerrainFeature(map_);
    copy->kind = kind;
    copy->first = first;
    copy->doubling = doubling;
    for (int c = 0; c < 4; ++c) {
        copy->corners[c][0] = corners[c][0];
        copy->corners[c][1] = corners[c][1];
        copy->cornerHeights[c] = cornerHeights[c];
    }
    copy->topHeight = topHeight;
    copy->UpdateBounds();
    return copy;
}
