#include "map/TerrainFeature.h"

#include "framework/PointerList.h"
#include "map/Battlefield.h"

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
}

void TerrainFeature::Translate(int32_t cellX, int32_t cellY)
{
    for (auto& corner : corners) {
        corner[0] += 20.0f * static_cast<float>(cellX);
        corner[1] += 20.0f * static_cast<float>(cellY);
    }
}

void TerrainFeature::UpdateHeights()
{
    if (!map_)
        return;
    for (int c = 0; c < 4; ++c)
        cornerHeights[c] = static_cast<float>(map_->GroundHeight(corners[c][0], corners[c][1]));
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
    return copy;
}
