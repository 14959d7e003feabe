// A shot in flight during the replay: a small projectile along its ballistic arc (several for a
// burst, a cloud of pellets, a smoke trail), or the flame jet with its burning roof at the target.
#include <algorithm>
#include <cmath>

#include "battle/GameContext.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "models/BattleEffect.h"
#include "models/geometry/ShotModels.h"
#include "render/Renderer.h"
#include "units/Geometry.h"
#include "units/Unit.h"

using namespace geometry;

namespace {

constexpr float kTwoPi = 6.2831853f;
// How much larger shots are drawn at each camera view level, so that they stay visible far off.
constexpr float kViewLevelSize[9] = {1.0f, 1.1f, 1.4f, 2.2f, 2.9f, 1.8f, 3.6f, 6.0f, 10.5f};
// A shell's arc: the height of a throw under gravity, per step² of flight.
constexpr float kArc = 0.00305f;
constexpr int32_t kStreakKind = 21;
// A rocket's smoke follows its path when it is launched this high above the ground.
constexpr float kAirLaunch = 50.0f;

// How one kind of shot flies and looks.
struct ShotRow {
    int32_t repetitions = 1;
    float spacing = 1.0f;
    float speed = 1.0f;
    float size = 0.16f;
    // Not drawn while the squared distance travelled is below this.
    float nearest = 0.0f;
    float arc = 0.0f;
};

ShotRow RowOf(int32_t kind, float steps)
{
    ShotRow row;
    const float whole = kArc * steps * steps;
    row.arc = whole;
    switch (kind) {
    case 1:
    case 2:
        row.nearest = 10.0f;
        break;
    case 3:
        row.size = 0.04f;
        break;
    case 4:
    case 5:
    case 9:
        row.size = 0.112f;
        if (kind == 9)
            row.arc = 5.0f * whole;
        break;
    case 7:
        row.size = 0.08f;
        break;
    case 8:
        row.repetitions = 4;
        row.spacing = 0.166666f;
        row.speed = 2.0f;
        row.nearest = 10.0f;
        row.arc = kArc * (steps / 2.0f) * (steps / 2.0f);
        break;
    case 10:
        row.size = 0.104f;
        break;
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
        row.size = 0.075f;
        break;
    case 12:
    case 13:
        row.size = 0.0625f;
        break;
    case 19:
        row.size = 0.08f;
        row.arc = 3.0f * whole;
        break;
    default:
        if (kind >= kStreakKind) {
            row.size = 0.04f;
            row.nearest = 7.0f;
        }
        if (kind > kStreakKind) {
            // A burst: its rounds leave one after another and each flies a share of the time.
            row.repetitions = kind - 20;
            row.spacing = 1.0f / (static_cast<float>(row.repetitions - 1) * 2.9f);
            row.speed = 2.9f;
            row.arc = kArc * (steps / 2.9f) * (steps / 2.9f);
        }
        break;
    }
    return row;
}

void BodyB(Renderer& r)
{
    r.DrawFan(true, 4, kBodyBFront);
    r.DrawFan(true, 4, kBodyBRear);
    r.DrawStrip(true, 8, kBodyBMiddle.v);
}

void Quad(Renderer& r, const float* q)
{
    r.DrawQuad(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9], q[10], q[11]);
}

void Band(Renderer& r)
{
    for (const auto& q : kBand)
        Quad(r, q);
}

} // namespace

void ShotEffect::LengthenFlame()
{
    if (firstDrawn)
        return;
    firstLifetime = lifetime;
    lifetime = std::max(2 * lifetime, kFlameMinimumSteps);
    firstDrawn = 1;
}

void ShotEffect::Draw(int32_t step)
{
    Battlefield* map = Battlefield::Current();
    if (!gRenderer || !map || kind == 0 || lifetime <= 0 || step < startStep)
        return;
    Renderer& r = *gRenderer;
    // An enemy's shot the viewer was not shown: only heavy rounds of a unit known at all.
    if (shooter && !seen && !shooter->IsLocalPlayers() &&
        !(kind >= kHeavyKind && shooter->GetVisibleStatus(true) >= 1))
        return;

    // The origin; a shot with nothing to measure it from is not drawn.
    float ox = x, oy = y, oz = z;
    if (kind == kFlameKind) {
        if (!shooter)
            return;
        ox = shooter->x;
        oy = shooter->y;
        oz = shooter->GetElevation();
    } else if (!hasOrigin) {
        if (!shooter)
            return;
        shooter->GetApparentPosition(&ox, &oy, &oz);
    }
    const float aim = hasOrigin ? heading : HeadingDegrees(targetX - ox, targetY - oy);
    if (kind == kFlameKind) {
        DrawFlame(step, ox, oy, oz, aim);
        return;
    }

    const auto steps = static_cast<float>(lifetime);
    const ShotRow row = RowOf(kind, steps);
    const int32_t level = std::clamp(map->ViewLevel(Battlefield::ViewedSide()), 0, 8);
    const float size = row.size * kViewLevelSize[level];
    const bool pellets = kind == 3;
    if (pellets && !pelletOffsets) {
        pelletOffsets = std::make_unique<float[]>(3 * kPellets);
        const float reach = std::hypot(targetX - ox, targetY - oy) * 0.16f;
        for (int32_t i = 0; i < kPellets; ++i) {
            const float a = gPresentationRandom.Float(kTwoPi);
            const float b = gPresentationRandom.Float(kTwoPi);
            const float d = gPresentationRandom.Unit() * reach;
            pelletOffsets[3 * i] = d * std::cos(a) * std::cos(b);
            pelletOffsets[3 * i + 1] = d * std::sin(a) * std::cos(b);
            pelletOffsets[3 * i + 2] = 0.7f * d * std::sin(b);
        }
    }
    const float zo = oz + originHeightOffset;
    for (int32_t rep = row.repetitions - 1; rep >= 0; --rep) {
        const auto leave =
            static_cast<int32_t>(static_cast<float>(step) - static_cast<float>(rep) * steps * row.spacing);
        const float f = row.speed * static_cast<float>(leave - startStep) / steps;
        if (!(f > 0.0f && f <= 1.0f))
            continue;
        for (int32_t pellet = 0; pellet < (pellets ? kPellets : 1); ++pellet) {
            const float* off = pellets ? &pelletOffsets[3 * pellet] : nullptr;
            float px, py, arc;
            float zt = targetZ + (raised ? 1.5f : 0.0f);
            if (pellets) {
                px = ox + 2.0f * f * (targetX + off[0] - ox);
                py = oy + 2.0f * f * (targetY + off[1] - oy);
                zt += 2.0f * off[2];
                const float a = 0.5f - 2.0f * f;
                arc = (0.25f - a * a) * row.arc;
            } else {
                px = ox + f * (targetX - ox);
                py = oy + f * (targetY - oy);
                const float a = 0.5f - f;
                arc = (0.25f - a * a) * row.arc;
            }
            if ((px - ox) * (px - ox) + (py - oy) * (py - oy) < row.nearest)
                continue;
            if (kind == 10) {
                // A fall from 800 m onto the target.
                px = targetX;
                py = targetY;
                arc = (1.0f - f) * 800.0f;
            }
            const float pz = arc + f * (zt - zo) + zo;
            r.PushMatrix();
            r.Translate(px, py, pz);
            r.RotateZ(aim);
            DrawProjectile(f, size, zo, zt, std::hypot(targetX - ox, targetY - oy));
            r.PopMatrix();
            if (kind == 4)
                DrawSmokeTrail(f, ox, oy, zo, zt, row.arc);
        }
    }
}

void ShotEffect::DrawProjectile(float f, float size, float zo, float zt, float reach)
{
    Renderer& r = *gRenderer;
    switch (kind) {
    case 9:
    case 19:
        r.SetColor(0.2f, 0.24f, 0.22f);
        r.Scale(size, size, size);
        r.RotateY(90.0f);
        BodyB(r);
        return;
    case 11:
    case 12:
    case 13:
        r.SetColor(0.1f, 0.1f, 0.1f);
        r.Scale(size, size, size);
        r.RotateY(360.0f * f);
        BodyB(r);
        if (kind == 13) {
            for (int i = 0; i < 6; ++i) {
                r.PushMatrix();
                r.RotateX(60.0f * static_cast<float>(i));
                r.TranslateY(1.9f);
                BodyB(r);
                r.PopMatrix();
            }
        }
        if (kind != 11) {
            r.SetColor(0.3f, 0.2f, 0.1f);
            r.DrawStrip(true, 8, kBodyBTailRod.v);
        }
        return;
    case 14:
        r.SetColor(0.6f, 0.5f, 0.3f);
        r.RotateXY(120.0f * f, 360.0f * f);
        r.Scale(3.0f * size, size, 3.0f * size);
        r.DrawStrip(true, 8, kBodyBMiddle.v);
        Quad(r, kBodyBFrontEnd);
        Quad(r, kBodyBRearEnd);
        return;
    case 15: {
        r.SetColor(0.6f, 0.5f, 0.5f);
        r.Scale(size, size, size);
        r.RotateYX(90.0f * f - 45.0f, 150.0f * f);
        r.DrawStrip(true, 8, kBodyBMiddle.v);
        r.SetColor(0.1f, 0.1f, 0.1f);
        r.DrawFan(true, 4, kBodyBFront);
        r.DrawFan(true, 4, kBodyBRear);
        r.DrawStrip(true, 8, kBodyBTailRod.v);
        r.SetColor(0.79f, 0.72f, 0.58f);
        const float first = gPresentationRandom.Float(10.0f);
        const float second = gPresentationRandom.Float(10.0f);
        r.RotateXZ(first, second);
        Band(r);
        r.RotateX(180.0f);
        Band(r);
        return;
    }
    case 16:
        r.SetColor(0.35f, 0.3f, 0.3f);
        r.Scale(size, size, size);
        r.RotateYX(90.0f * f - 45.0f, 90.0f * f);
        BodyB(r);
        r.DrawStrip(true, 8, kBodyBTailRod.v);
        r.SetColor(0.79f, 0.72f, 0.58f);
        r.backFaceCulling = false;
        r.DrawTriangleRecord(kFin);
        r.RotateX(90.0f);
        r.DrawTriangleRecord(kFin);
        r.backFaceCulling = true;
        return;
    case 17:
        r.SetColor(0.44f, 0.27f, 0.1f);
        r.Scale(size, size, size);
        r.RotateY(100.0f * f + 45.0f);
        r.DrawStrip(true, 8, kBodyBTailRod.v);
        r.ScaleX(2.0f);
        r.DrawFan(true, 4, kBodyBRear);
        r.DrawFan(true, 4, kBodyBFlatRear);
        r.DrawStrip(true, 8, kBodyBMiddle.v);
        return;
    default:
        break;
    }
    if (kind >= kStreakKind) {
        if (std::fabs(zo - zt) > 5.0f)
            r.RotateY(HeadingDegrees(reach, zo - zt));
        r.Scale(13.0f * size, size, size);
        if (Battlefield* map = Battlefield::Current())
            map->UseTextureVariantA(!hasOrigin && shooter && shooter->side.IsAxis() ? 0 : 1);
        r.DrawTexturedFan(true, 4, kShellNose, kShellNoseUV);
        r.DrawTexturedStrip(true, 8, kShellBody.v, kShellBodyUV);
        const float* b = kShellBase;
        const float* t = kStreakBaseUV;
        r.DrawTexturedQuad(b[0], b[1], b[2], t[0], t[1], b[3], b[4], b[5], t[2], t[3], b[6], b[7], b[8], t[4],
                           t[5], b[9], b[10], b[11], t[6], t[7]);
        return;
    }
    // The plain shell.
    r.SetColor(0.2f, 0.24f, 0.22f);
    r.Scale(size, size, size);
    if (kind == 10)
        r.RotateY(90.0f);
    if (kind == 2)
        r.Scale(0.5f, 0.5f, 0.5f);
    r.DrawFan(true, 4, kShellNose);
    r.DrawStrip(true, 8, kShellBody.v);
    Quad(r, kShellBase);
}

void ShotEffect::DrawSmokeTrail(float f, float ox, float oy, float zo, float zt, float arcFactor)
{
    Renderer& r = *gRenderer;
    RandomStream& rnd = gPresentationRandom;
    r.SetColor(0.75f, 0.75f, 0.75f);
    const auto puff = [&](float px, float py, float pz, float jitter, float scale) {
        r.PushMatrix();
        r.Translate(px, py, pz);
        const float jz = (2.0f * rnd.Unit() - 1.0f) * jitter;
        const float jy = (2.0f * rnd.Unit() - 1.0f) * jitter;
        const float jx = (2.0f * rnd.Unit() - 1.0f) * jitter;
        r.Translate(jx, jy, jz);
        const auto first = static_cast<float>(rnd.Int(360));
        const auto second = static_cast<float>(rnd.Int(360));
        r.RotateZX(second, first);
        r.Scale(scale, scale, scale);
        r.DrawFan(true, 4, kTrailPuffTop);
        r.DrawFan(true, 4, kTrailPuffBottom);
        r.PopMatrix();
    };
    const Battlefield* map = Battlefield::Current();
    const float ground = map ? static_cast<float>(map->GroundHeight(ox, oy)) : 0.0f;
    const float dx = targetX - ox, dy = targetY - oy, dz = zt - zo;
    if (zo - ground > kAirLaunch) {
        // Launched from the air: a trail along the path so far.
        for (int32_t i = 0;; ++i) {
            const float u = 0.006f * static_cast<float>(i);
            if (!(u < f))
                break;
            const float a = u + 1.0f - f;
            const float alpha = (rnd.Unit() * 0.4f + 0.3f) * a;
            r.SetAlpha(alpha);
            const float grow = 2.3f - 1.3f * u;
            puff(ox + u * dx, oy + u * dy, u * dz + zo + (0.25f - (0.5f - u) * (0.5f - u)) * arcFactor,
                 0.03f * (1.0f - alpha), 0.4f * (1.5f - a) * grow * grow * grow);
        }
    } else {
        // From the ground: the launcher's blast cloud behind it.
        for (int32_t i = 0;; ++i) {
            const float v = 0.002f * static_cast<float>(i);
            if (!(v < 0.05f * f))
                break;
            const float a = v + 1.0f - 0.5f * f;
            const float b = (rnd.Unit() * 0.4f + 0.3f) * a;
            r.SetAlpha(rnd.Unit() * 0.2f + 0.05f);
            puff(ox - v * dx, oy - v * dy, zo - v * dz - arcFactor * v, 0.03f * (1.0f - b),
                 (1.5f - a) * (40.0f * v + 1.0f) * 0.4f * 2.0f);
        }
    }
    r.SetAlpha(1.0f);
}

void ShotEffect::DrawFlame(int32_t step, float ox, float oy, float oz, float aim)
{
    Renderer& r = *gRenderer;
    Battlefield* map = Battlefield::Current();
    // A jet that was never lengthened grows and runs out over its one flight.
    const int32_t firstSteps = firstDrawn ? firstLifetime : lifetime;
    const int32_t e = step - startStep;
    if (e > lifetime || firstSteps <= 0)
        return;
    const auto first = static_cast<float>(firstSteps);
    float tail = 0.0f, head = 1.0f;
    if (e < firstSteps)
        head = static_cast<float>(e) / first;
    else if (e >= lifetime - firstSteps)
        tail = 1.0f - static_cast<float>(lifetime - e) / first;

    const float aimX = targetX + gPresentationRandom.Float(0.8f) - 0.4f;
    const float aimY = targetY + gPresentationRandom.Float(0.8f) - 0.4f;
    const float length = std::hypot(aimX - ox, aimY - oy);
    const float toward = length > 0.0f ? 1.0f / length : 0.0f;
    const float run = std::max(length - 1.0f, 0.0f);
    const float zo = oz + originHeightOffset;
    const float end = targetZ - 1.1f * 0.1f * std::exp(2.9f);

    r.PushMatrix();
    r.TranslateXY(ox + (aimX - ox) * toward, oy + (aimY - oy) * toward);
    r.RotateZ(aim);
    map->UseRandomTextureVariant();
    float positions[18 * 3];
    float coords[18 * 2];
    for (int32_t i = 0; i < 20; ++i) {
        const float s = 0.05f * static_cast<float>(i);
        const float s0 = std::max(s, tail), s1 = std::min(s + 0.05f, head);
        if (!(s0 < s1))
            continue;
        const float ends[2] = {s0, s1};
        for (int k = 0; k < 2; ++k) {
            const float at = ends[k];
            const float half = 0.1f * std::exp(2.9f * at);
            const float centre = (1.0f - at) * zo + at * end + 0.26f * length * at * (1.0f - at) +
                                 gPresentationRandom.Float(0.1f) - 0.05f;
            for (int v = 0; v < 9; ++v) {
                const float angle = static_cast<float>(v) * (kTwoPi / 8.0f);
                float* p = positions + 3 * (2 * v + k);
                p[0] = at * run;
                p[1] = half * std::cos(angle);
                p[2] = centre + half * std::sin(angle);
                float* t = coords + 2 * (2 * v + k);
                t[0] = at;
                t[1] = 0.125f * static_cast<float>(v);
            }
        }
        r.DrawTexturedStrip(true, 16, positions, coords);
    }
    r.PopMatrix();

    if (e > firstSteps + 4) {
        // The ground burns where the jet lands.
        r.backFaceCulling = false;
        r.PushMatrix();
        r.Translate(aimX, aimY, targetZ + 2.0f * map->CameraScaleAt(aimX, aimY));
        r.RotateZ(aim);
        map->SelectSmokeTexture();
        for (const auto& q : kFlameRoof)
            r.DrawTexturedQuad(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9], q[10], q[11],
                               q[12], q[13], q[14], q[15], q[16], q[17], q[18], q[19]);
        r.PopMatrix();
        r.backFaceCulling = true;
    }
}
