#include "models/MuzzleSmoke.h"

#include <algorithm>
#include <cmath>

#include "framework/Random.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "units/Geometry.h"

namespace {

constexpr float kRadians = 0.017453292f;

} // namespace

void MuzzleSmoke::Setup(float blastValue, float pairValue)
{
    // The set is made when the model is first drawn after a shot, so its draws come from the
    // presentation generator: drawn from the game's, they would make the rules' draws depend on
    // what the player looked at, and a replay or the other machine of a network game would part.
    RandomStream& rnd = gPresentationRandom;
    // A negative muzzle velocity has no root: it counts as none.
    const float pair = std::max(pairValue, 0.0f);
    const float blast = blastValue > 0.0f ? std::pow(blastValue, 0.25f) * 0.46f : 0.0f;
    cloudSize = std::max(blast * std::sqrt(pair * 0.0025f), 0.2f);
    puffCount = std::min(static_cast<int32_t>(30.0f * cloudSize), kMaxPuffs);
    for (int32_t i = 0; i < puffCount; ++i) {
        delay[i] = rnd.Float(0.35f);
        const float a = (5.0f - rnd.Float(10.0f)) * kRadians;
        cosA[i] = std::cos(a);
        sinA[i] = std::sin(a);
        const float b = (5.0f - rnd.Float(10.0f)) * kRadians;
        cosB[i] = std::cos(b);
        sinB[i] = std::sin(b);
        spinStart[i] = rnd.Float(360.0f);
        spinRate[i] = rnd.Float(54.0f / cloudSize);
        flashThreshold[i] = rnd.Float(0.09f) + 0.02f;
        cutOff[i] = rnd.Unit() < 0.8f ? rnd.Float(0.9f) + 0.1f : rnd.Float(0.5f) + 0.1f;
        // Two or three tries, the largest kept: most puffs are big, a few small.
        float m = rnd.Float(0.98f);
        const float n = rnd.Float(0.98f);
        if (rnd.Int(2) == 0)
            m = std::max(m, rnd.Float(0.98f));
        size[i] = std::max(m, n) + 0.02f;
        if (rnd.Int(2) == 0)
            spinRate[i] = -spinRate[i];
    }
}

void MuzzleSmoke::Draw(float g, float mx, float my, float mz, float heading, float unitX, float unitY,
                       float elevation, float timer)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    const bool picking = r.pickMode != 0;
    const bool savedNearTest = r.nearTest;
    if (!picking)
        r.nearTest = true;
    const Battlefield* map = Battlefield::Current();
    const float camX = map ? map->EyeX() : 0.0f;
    const float camY = map ? map->EyeY() : 0.0f;
    const float camHeight = map ? map->EyeHeight() : 0.0f;
    const float ch = std::cos(heading * kRadians), sh = std::sin(heading * kRadians);
    const float base = 0.25f * cloudSize;
    for (int32_t i = 0; i < puffCount; ++i) {
        age[i] = (kShotSeconds - timer) - delay[i];
        if (!(age[i] > 0.0f))
            continue;
        const float lf = 1.0f - timer / (kShotSeconds - 0.2f * delay[i]);
        if (!(lf < cutOff[i]))
            continue;
        const float spread = base * size[i] * std::pow(age[i], 0.3f);
        driftX[i] = spread * sinA[i];
        driftY[i] = spread * cosA[i] * cosB[i];
        driftZ[i] = spread * sinB[i];
        r.PushMatrix();
        const float px = mx + driftX[i], py = my + driftY[i];
        float pz = mz + driftZ[i];
        // Past its first moments the puff drifts upward as it cools.
        if (lf > 0.15f)
            pz += 1.5f * driftY[i] * (0.30553f * lf * lf - 0.057162f * lf + 0.0016291f);
        r.Translate(px, py, pz);
        const float dx = camX - (unitX + g * (ch * py + sh * px));
        const float dy = camY - (unitY + g * (sh * py - ch * px));
        const float d = std::sqrt(dx * dx + dy * dy);
        r.RotateZX(HeadingDegrees(dx, dy) - heading, HeadingDegrees(d, camHeight - (g * pz + elevation)));
        r.RotateY(spinRate[i] * age[i] + spinStart[i]);
        const float fade = 1.0f - lf;
        if (fade > 0.0f) {
            const bool flash = lf < flashThreshold[i];
            if (map)
                r.SetTexture(flash ? map->MuzzleFlashTexture() : map->MuzzlePuffTexture());
            r.SetAlpha(std::min(flash ? fade : fade * 0.2f, 1.0f));
            const float a = age[i];
            const float hs = 0.06f * cloudSize * (0.4f + 0.3f * a + 0.2f * a * a) * (1.0f + size[i]);
            r.DrawTexturedQuad(-hs, 0.0f, hs, 0.0f, 1.0f, hs, 0.0f, hs, 1.0f, 1.0f, hs, 0.0f, -hs, 1.0f, 0.0f,
                               -hs, 0.0f, -hs, 0.0f, 0.0f);
        }
        r.PopMatrix();
    }
    r.nearTest = savedNearTest;
    r.SetAlpha(1.0f);
}
