// The wind gusts and the tree layers' pass: the gust moves once a drawn frame, then every layer
// the "Tree Display" option asks for draws its trees standing, or from high up as crowns seen from
// above.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/TreeItem.h"
#include "map/Wind.h"
#include "render/Renderer.h"

namespace {

// By wind strength 0..3: the gust's ceiling and how hard it is pushed about.
constexpr float kGustCeiling[4] = {0.02f, 0.23f, 0.73f, 2.0f};
constexpr float kGustAcceleration[4] = {0.15f, 0.75f, 2.6f, 6.0f};
constexpr double kDegreesToRadians = 0.017453292519444445;
constexpr float kTopViewLift = 1.5f;

int32_t WindStrength()
{
    return gBattle ? std::clamp<int32_t>(gBattle->conditionL, 0, 3) : 0;
}

} // namespace

void Battlefield::BuildTreeLayers()
{
    for (PointerList* layer : treeLayers_)
        layer->RemoveAll(false);
    if (!featureItems_)
        return;
    for (int k = 0; k < featureItems_->Count(); ++k) {
        auto* tree = static_cast<TreeItem*>(featureItems_->GetAt(k));
        treeLayers_[tree->layer & 3]->AddToEnd(tree);
    }
}

void Battlefield::AdvanceWindGust()
{
    const int32_t strength = WindStrength();
    const float w = kGustCeiling[strength], a = kGustAcceleration[strength];
    const float dt = gApplication ? static_cast<float>(gApplication->FrameDelta()) * 0.001f : 0.0f;
    const int32_t treeDisplay = gGameContext ? gGameContext->Option(kOptionTreeDisplay) : 0;
    const int32_t zoom = gGameContext ? std::max<int32_t>(gGameContext->Option(ZoomOption), 1) : 1;
    const float screenWidth = gApplication ? static_cast<float>(gApplication->ScreenWidth()) : 800.0f;
    gTreeSwayRangeSq =
        treeDisplay < 2 ? 0.0f : 0.045f * w * w * static_cast<float>(zoom) * screenWidth * screenWidth;

    // A random push, leaning back toward the middle of the range once past it.
    float r = gPresentationRandom.Float(2.0f) - 1.0f;
    if (gWindGust > 0.5f * w)
        r -= (gWindGust - 0.5f * w) * 0.1f;
    gWindGustRate = std::clamp(gWindGustRate + r * dt * a, -1.0f, 1.0f);
    gWindGust += gWindGustRate * dt;
    const float floor = std::max(0.35f * w - 0.05f, 0.0f);
    if (gWindGust < floor) {
        gWindGust = floor;
        if (gWindGustRate < 0.0f)
            gWindGustRate = 0.0f;
    } else if (gWindGust > w) {
        gWindGust = w;
        if (gWindGustRate > 0.0f)
            gWindGustRate = 0.0f;
    }

    const SideNumber side = ViewedSide();
    const float direction = gBattle ? gBattle->direction : 0.0f;
    const double angle = CameraHeading(side) - (direction + 180.0) * kDegreesToRadians;
    const float c = static_cast<float>(std::cos(angle));
    gWindSwaySin = static_cast<float>(std::sin(angle));
    gWindSwayScale = 1.0f - gWindGust * 0.01f * c * std::fabs(c) * std::fabs(c);
}

bool Battlefield::TreesStanding() const
{
    const int32_t level = viewLevel_[ViewedSide()];
    return level < 4 || (level == 4 && (levelTransition_ == 0.0f || previousViewLevel_ == 3));
}

void Battlefield::DrawTreeLayers()
{
    if (!gRenderer || gRenderer->pickMode != 0)
        return;
    AdvanceWindGust();
    treesDrawn_[0] = treesDrawn_[1] = 0;
    gTreesSwayed = 0;
    const int32_t treeDisplay = gGameContext ? gGameContext->Option(kOptionTreeDisplay) : 0;
    if (treeDisplay <= 0)
        return;
    Renderer& r = *gRenderer;
    r.backFaceCulling = false;
    const bool standing = TreesStanding();
    for (int32_t n = 0; n < kTreeLayers && n < treeDisplay; ++n) {
        PointerList* layer = treeLayers_[n];
        const int count = layer->Count();
        for (int k = 0; k < count; ++k) {
            if (standing)
                DrawTreeBillboard(k, layer->GetAt(k), nullptr);
            else
                DrawTreeTopView(layer->GetAt(k), nullptr);
        }
    }
    r.backFaceCulling = true;
}

void Battlefield::DrawTreeTopView(RootObject* item, void*)
{
    if (!gRenderer || !item)
        return;
    const TreeItem& tree = *static_cast<const TreeItem*>(item);
    const float fx = tree.x * 0.0125f, fy = tree.y * 0.0125f;
    const int32_t bx = static_cast<int32_t>(fx), by = static_cast<int32_t>(fy);
    if (fx < 0.0f || fy < 0.0f || !blockVisibility_.InBounds(bx, by) ||
        blockVisibility_.At<uint8_t>(bx, by) == 0)
        return;
    ++treesDrawn_[1];
    Renderer& r = *gRenderer;
    r.SetTexture(TopViewTreeTexture(tree.look % kTreeRows, tree.variant % kTreeColumns));
    r.PushMatrix();
    r.Translate(tree.x, tree.y, tree.height + kTopViewLift);
    r.RotateZ(tree.yaw);
    r.Scale(tree.size, tree.size, tree.size);
    r.DrawTexturedQuad(-0.5f, -0.5f, 0.0f, 0.0f, 0.0f, -0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.0f, 1.0f,
                       1.0f, 0.5f, -0.5f, 0.0f, 1.0f, 0.0f);
    r.PopMatrix();
}
