// The particle effects of the replay: a blast's pieces and smoke puffs, thrown debris and a smoke
// patch, each drawn purely from the replay step it is given.
#include "models/BattleEffect.h"

#include <algorithm>
#include <cmath>

#include "battle/GameContext.h"
#include "battle/ReplayClock.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "units/Geometry.h"

namespace {

constexpr float kStepSeconds = 0.025f;
// Half of gravity's 9.8 m/s².
constexpr float kHalfGravity = 4.9f;
// Debris that fell this far below the centre is no longer drawn.
constexpr float kDebrisFloor = -15.0f;
// From this camera view level up the puffs rise higher and smoke is drawn as seen from above.
constexpr int32_t kHighViewLevel = 5;
constexpr int32_t kSmokePatchSets = 29;

int32_t ViewingLevel(const Battlefield& map)
{
    return map.ViewLevel(Battlefield::ViewedSide());
}

bool Picking()
{
    return gRenderer && gRenderer->pickMode != 0;
}

} // namespace

bool BattleEffect::EffectFinished(bool* heavyPending) const
{
    if (heavyPending && SpawnsFollowUps()) {
        const auto* shot = static_cast<const ShotEffect*>(this);
        *heavyPending =
            shot->followUpMode == 1 && shot->kind >= ShotEffect::kHeavyKind && !shot->piecesSpawned;
    }
    return gReplayStep >= startStep + lifetime;
}

void EffectPieces::Draw(float t, float floor, int32_t family) const
{
    Renderer& r = *gRenderer;
    Battlefield* map = Battlefield::Current();
    for (int32_t i = count - 1; i >= 0; --i) {
        const float height = (velocity[i][2] - kHalfGravity * t) * t;
        if (!(height > floor))
            continue;
        r.PushMatrix();
        r.Translate(t * velocity[i][0], t * velocity[i][1], height);
        r.RotateYX(angles[i][0] + t * spin[i][0], angles[i][1] + t * spin[i][1]);
        if (map) {
            if (family == 0)
                map->BindEffectTexture(textureSlot[i]);
            else
                map->UseTextureVariantB(textureSlot[i]);
        }
        const float s = halfSize[i];
        r.DrawTexturedQuad(-s, -s, 0.0f, 0.0f, 0.0f, -s, s, 0.0f, 0.0f, 1.0f, s, s, 0.0f, 1.0f, 1.0f, s, -s,
                           0.0f, 1.0f, 0.0f);
        r.PopMatrix();
    }
}

void DebrisBurstEffect::Draw(int32_t step)
{
    if (!gRenderer || lifetime <= 0)
        return;
    Renderer& r = *gRenderer;
    const float f = static_cast<float>(step - startStep) / static_cast<float>(lifetime);
    if (f < 0.0f)
        return;
    r.PushMatrix();
    r.Translate(x, y, z);
    if (f > 1.0f) {
        r.PopMatrix();
        return;
    }
    // The pieces fade out evenly over the lifetime.
    r.SetAlpha(1.0f - f);
    r.backFaceCulling = false;
    pieces.Draw(static_cast<float>(step - startStep) * kStepSeconds, kDebrisFloor, textureFamily);
    r.backFaceCulling = true;
    r.SetAlpha(1.0f);
    r.PopMatrix();
}

void BlastEffect::Draw(int32_t step)
{
    if (!gRenderer || lifetime <= 0)
        return;
    Renderer& r = *gRenderer;
    const float f = static_cast<float>(step - startStep) / static_cast<float>(lifetime);
    if (f < 0.0f)
        return;
    const float centreZ = raised ? z + 1.5f : z;
    r.PushMatrix();
    r.Translate(x, y, centreZ);
    if (f > 1.0f) {
        r.PopMatrix();
        return;
    }
    r.backFaceCulling = false;
    const float t = static_cast<float>(step - startStep) * kStepSeconds;
    pieces.Draw(t, lowestPieceHeight, 0);

    // The puffs rise over the first two thirds of the lifetime.
    const float g = 1.5f * f;
    Battlefield* map = Battlefield::Current();
    if (g <= 1.0f && map) {
        const bool high = ViewingLevel(*map) >= kHighViewLevel;
        for (int32_t i = puffCount - 1; i >= 0; --i) {
            const float s = puffStart[i];
            if (g < s)
                continue;
            const float p = (g - s) / (1.0f - s) * puffRate[i];
            if (p > 1.0f)
                continue;
            const float q = 1.0f + p;
            const float ox = q * puffOffset[i][0], oy = q * puffOffset[i][1];
            const float oz = q * 2.3f * puffOffset[i][2] + (high ? 1.5f : 0.0f);
            r.PushMatrix();
            r.Translate(ox, oy, oz);
            const float ddx = (map->EyeX() - x) - ox;
            const float ddy = (map->EyeY() - y) - oy;
            const float yaw = HeadingDegrees(ddx, ddy) - 90.0f;
            const float pitch =
                HeadingDegrees(std::sqrt(ddx * ddx + ddy * ddy), map->EyeHeight() - centreZ - oz);
            r.RotateZX(yaw, pitch);
            // The puff borrows the start angle and spin of the piece of its index.
            r.RotateY(pieces.angles[i][0] + 0.5f * p * pieces.spin[i][0]);
            const float half = (1.5f * p + 0.5f) * puffSize[i];
            const int32_t frame = std::min(static_cast<int32_t>(10.0f * std::pow(p, 0.7f)), 9);
            r.SetTexture(map->SmokeFrameTexture((puffTextureSet[i] ? 0 : 10) + frame));
            r.SetAlpha(1.0f - 0.98f * p);
            r.DrawTexturedQuad(-half, 0.0f, half, 0.0f, 1.0f, half, 0.0f, half, 1.0f, 1.0f, half, 0.0f, -half,
                               1.0f, 0.0f, -half, 0.0f, -half, 0.0f, 0.0f);
            r.PopMatrix();
        }
        r.SetAlpha(1.0f);
    }
    r.backFaceCulling = true;
    r.PopMatrix();
}

void SmokePatchEffect::Draw(int32_t step)
{
    Battlefield* map = Battlefield::Current();
    if (!gRenderer || !map || lifetime <= 0)
        return;
    Renderer& r = *gRenderer;
    const float f = static_cast<float>(step - startStep) / static_cast<float>(lifetime);
    // Before its start and past its end (the replay may draw a step beyond it) there is nothing.
    if (f < 0.0f || f > 1.0f)
        return;
    const auto ix = static_cast<int32_t>(x * 0.05f);
    const auto iy = static_cast<int32_t>(y * 0.05f);
    const int32_t bx = ix >> 2, by = iy >> 2;
    Array2D& grid = map->BlockVisibility();
    uint8_t entry = 0;
    if (!grid.IsEmpty() && bx >= 0 && by >= 0 && static_cast<uint32_t>(bx) < grid.Rows() &&
        static_cast<uint32_t>(by) < grid.Columns())
        entry = grid.At<uint8_t>(static_cast<uint32_t>(bx), static_cast<uint32_t>(by));
    if (entry == 0)
        return;
    const float grow = longPatch ? 2.15f : 1.0f;
    map->SelectSmokeTexture();
    r.SetAlpha(0.9f);
    const bool picking = Picking();
    const bool savedNearTest = r.nearTest;
    if (entry == 2 && !picking)
        r.nearTest = false;
    if (ViewingLevel(*map) < kHighViewLevel) {
        const float rise = f <= 0.5f ? f : 1.0f - f;
        map->DrawGroundedQuad((ix * iy + ix + iy) % kSmokePatchSets, x, y, grow * rise, grow * 0.25f);
    } else {
        map->DrawGroundedSprite(x, y, 2.5f, 5.0f, 0.1f, false);
    }
    if (!picking)
        r.nearTest = savedNearTest;
    r.SetAlpha(1.0f);
}
