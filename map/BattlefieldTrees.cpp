// A standing tree: one picture on a quad that stands on the ground and turns to face the eye,
// leaning with the wind near the eye and thinned out far from it.
#include <cmath>

#include "battle/GameContext.h"
#include "framework/Application.h"
#include "map/Battlefield.h"
#include "map/TreeItem.h"
#include "map/Wind.h"
#include "render/Renderer.h"
#include "units/Geometry.h"

namespace {

// Squared metres beyond which every second tree is left out (the others drawn twice as wide),
// for zoom 1 and tree display 1.
constexpr float kThinningDistanceSq = 600000.0f;
constexpr int32_t kNoSwayLevel = 4;
constexpr float kWidthOfClass[3] = {0.5f, 0.75f, 1.0f};

} // namespace

void Battlefield::DrawTreeBillboard(int32_t index, RootObject* item, void*)
{
    if (!gRenderer || !item)
        return;
    const TreeItem& tree = *static_cast<const TreeItem*>(item);
    const float fx = tree.x * 0.0125f, fy = tree.y * 0.0125f;
    const int32_t bx = static_cast<int32_t>(fx), by = static_cast<int32_t>(fy);
    // A point west or south of the map lies in no block, though truncation alone would put it in
    // the first.
    if (fx < 0.0f || fy < 0.0f || !blockVisibility_.InBounds(bx, by) ||
        blockVisibility_.At<uint8_t>(bx, by) == 0)
        return;
    const float dx = eyeX_ - tree.x, dy = eyeY_ - tree.y;
    const float d2 = dx * dx + dy * dy;
    const int32_t treeDisplay = gGameContext ? gGameContext->Option(kOptionTreeDisplay) : 0;
    int32_t zoom = gGameContext ? gGameContext->Option(ZoomOption) : 1;
    if (zoom < 1)
        zoom = 1;
    const int32_t row = tree.look % kTreeRows, column = tree.variant % kTreeColumns;
    float widthFactor;
    if (treeDisplay < 3 && d2 > kThinningDistanceSq * static_cast<float>(zoom * zoom) *
                                    static_cast<float>(treeDisplay > 1 ? treeDisplay : 1)) {
        if (index & 1)
            return;
        widthFactor = 2.0f;
    } else {
        const uint8_t widthClass = TreeWidthClass(row, column);
        widthFactor =
            widthClass == 1 ? kWidthOfClass[0] : (widthClass == 2 ? kWidthOfClass[1] : kWidthOfClass[2]);
    }
    ++treesDrawn_[0];
    Renderer& r = *gRenderer;
    r.SetTexture(StandingTreeTexture(row, column));
    const float a = HeadingDegrees(dx, dy);
    r.PushMatrix();
    r.Translate(tree.x, tree.y, tree.height);
    r.RotateZ(a - 90.0f);
    r.Scale(widthFactor * tree.size, tree.size, tree.large ? 2.0f * tree.size : tree.size);

    float lean = 0.0f, dip = 0.0f, k = 1.0f;
    const SideNumber side = ViewedSide();
    if (viewLevel_[side] < kNoSwayLevel && d2 <= gTreeSwayRangeSq) {
        // Each tree sways on a triangle wave of its own period, 2 to 6 seconds.
        const float p = tree.x + tree.y;
        const float q = 4.0f * (p - std::trunc(p)) + 2.0f;
        const float stamp = gApplication ? static_cast<float>(gApplication->FrameTimeStamp()) : 0.0f;
        const float t = stamp * 0.001f / q;
        const float n = std::trunc(t);
        float f = t - n;
        if (static_cast<int64_t>(n) % 2 == 0)
            f = 1.0f - f;
        const float w = 0.7f * (f - 0.5f);
        const float s = std::fabs(gWindSwaySin) * gWindGust * (w + 0.7f);
        lean = 0.07f * s;
        dip = 0.007f * s;
        if (s != 0.0f)
            gTreesSwayed = 1;
        k = gWindSwayScale;
    }
    // A negative u runs the picture backwards through the wrap: the tree mirrored.
    const float u = tree.mirrored ? -0.985f : 0.985f;
    if (gWindSwaySin >= 0.0f)
        r.DrawTexturedQuad(-0.5f, 0.0f, 0.0f, 0.015f, 0.015f, -0.5f - lean, 0.0f, (1.0f - dip) * k, 0.015f,
                           0.985f, 0.5f - 0.66f * lean, 0.0f, k, u, 0.985f, 0.5f, 0.0f, 0.0f, u, 0.015f);
    else
        r.DrawTexturedQuad(-0.5f, 0.0f, 0.0f, 0.015f, 0.015f, -0.5f + 0.66f * lean, 0.0f, k, 0.015f, 0.985f,
                           0.5f + lean, 0.0f, (1.0f - dip) * k, u, 0.985f, 0.5f, 0.0f, 0.0f, u, 0.015f);
    r.PopMatrix();
}
