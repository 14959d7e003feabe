// Rain and snow around the camera: one set of particles laid over an 80-m square, repeated over the
// visible blocks of the 5 x 5 around the camera, each falling through a 30-m column in a repeating
// cycle and drifting downwind.
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Random.h"
#include "framework/Timing.h"
#include "map/Battlefield.h"
#include "map/Wind.h"
#include "render/Renderer.h"

namespace {

// Draws rain or snow by reusing one set of particles in the visible blocks near the camera.
// DrawPrecipitation seeds the set when needed, moves the drift on once from the time since the
// last frame, then places and draws the particles block by block, with heights taken from the fine
// map grid. ResetPrecipitation only clears the made flag, so the next draw seeds afresh. The two
// tick values below belong to the file, while the particles belong to the Battlefield.
constexpr int32_t kCycle = 12000;
constexpr float kFallHeight = 30.0f;
constexpr float kBelowGround = 1.5f;
// Indexed by the wind strength, which is clamped to 0 to 3 before use.
constexpr float kWindFactor[4] = {0.00001f, 0.0003f, 0.0009f, 0.0027f};
// Multiplied by the wind factor, this puts a new particle upwind of its place: at strength 3,
// 0.0027 * -4200 is about -11.3 m, at strength 0 only -0.04 m.
constexpr float kDriftStart = -4200.0f;
constexpr float kResetFraction = 0.95f;
constexpr float kFullSize = 0.13f;
constexpr float kNearRadius = 80.0f;
constexpr float kBlockMetres = 80.0f;
constexpr double kDegreesToRadians = 0.017453292519444445;

uint32_t gPrecipitationStart = 0;
uint32_t gPrecipitationLast = 0;

// How much a gust adds to the wind's push.
float GustPush(float g)
{
    // A rate of 1 gives about 1.0 and leaves the wind as it is; 0 gives about 0.71 and 3 about
    // 1.84.
    return 0.04286f * g * g + 0.25f * g + 0.7086f;
}

} // namespace

void Battlefield::ResetPrecipitation()
{
    precipitation_.made = 0;
}

// The cuts multiply: weather 6 at level 3 with option 2 leaves 1/4 * 1/2 * 1/2, a sixteenth of the
// set. The caller draws that many from the start of the arrays.
int32_t Battlefield::PrecipitationCount(int32_t weather, int32_t level, int32_t option)
{
    int32_t n = level == 4 ? kPrecipitationParticles / 2
                           : (level == 3 ? kPrecipitationParticles / 4 : kPrecipitationParticles);
    if (weather != 7)
        n /= 2;
    if (option == 1)
        n /= 4;
    else if (option == 2)
        n /= 2;
    return n;
}

void Battlefield::DrawPrecipitation()
{
    if (!gRenderer || gRenderer->pickMode != 0 || !gBattle || fine_.IsEmpty() || blockVisibility_.IsEmpty())
        return;
    const int32_t option = gGameContext ? gGameContext->Option(kOptionWeatherGraphics) : 2;
    if (option <= 0)
        return;
    const int32_t weather = gBattle->weatherCode;
    const bool rain = weather == 2 || weather == 3;
    if (!rain && weather != 6 && weather != 7)
        return;
    const SideNumber side = ViewedSide();
    const int32_t level = ViewLevel(side);
    if (level >= 5)
        return;

    const int32_t strength =
        gBattle->conditionL < 0 ? 0 : (gBattle->conditionL > 3 ? 3 : gBattle->conditionL);
    const float W = kWindFactor[strength];
    const float base = W * kDriftStart;
    const float c = rain ? 0.3f : 0.9f, k = rain ? 0.6f : 0.7f;
    const float push = GustPush(gWindGustRate);
    const uint32_t now = TickCount();
    Precipitation& p = precipitation_;
    // A start time later than now means the tick counter has gone back, and the unsigned
    // differences below would become huge, so the set is seeded again.
    if (!p.made || gPrecipitationStart > now) {
        p.made = 1;
        gPrecipitationStart = gPrecipitationLast = now;
        for (int32_t i = kPrecipitationParticles - 1; i >= 0; --i) {
            const int32_t a = gPresentationRandom.Int(360);
            p.directionX[i] = std::cos(static_cast<float>(a));
            p.directionY[i] = std::sin(static_cast<float>(a));
            p.offsetX[i] = gPresentationRandom.Float(kBlockMetres);
            p.drift[i] = base;
            p.offsetY[i] = gPresentationRandom.Float(kBlockMetres);
            const int32_t phase = gPresentationRandom.Int(kCycle);
            // A phase is at most 11999, which fits 16 bits.
            p.phase[i] = static_cast<int16_t>(phase);
            const float f = 1.0f - static_cast<float>(phase) * (1.0f / kCycle);
            const float F = push * static_cast<float>(phase) * W;
            // The particle starts with roughly the drift it would have gathered by this phase, so
            // the first frame does not show all of them at the upwind start.
            p.drift[i] += (1.0f - c * f) * k * F;
        }
    }

    const int32_t timeOfDay = gBattle->lightCondition;
    if (rain) {
        const float v = 0.63f * (timeOfDay == 3 ? 0.4f : (timeOfDay == 1 ? 1.0f : 0.7f));
        gRenderer->SetColor(v, v, 1.05f * v);
    } else {
        const float v = timeOfDay == 3 ? 0.5f : (timeOfDay == 1 ? 1.0f : 0.8f);
        gRenderer->SetColor(v, v, v);
    }
    gRenderer->SetTexture(nullptr);

    // Wind travel since the last frame, so drift speed does not hang on the frame rate. Right
    // after seeding it is 0.
    const float fall = static_cast<float>(now - gPrecipitationLast) * push * W * k;
    gPrecipitationLast = now;
    // Rain runs through the cycle ten times as fast as snow, in 1200 ticks instead of 12000. The
    // 64-bit type keeps the product from overflowing.
    const uint64_t elapsed = static_cast<uint64_t>(now - gPrecipitationStart) * (rain ? 10u : 1u);
    const auto clock = static_cast<int32_t>(elapsed % kCycle);

    // Each particle drifts once a frame, whatever number of blocks show it: moved again for every
    // block that draws it, the wind would carry rain and snow faster as the camera turns to show
    // more blocks, and the blocks drawn later in a frame would show the pattern further downwind
    // than the first.
    for (int32_t i = kPrecipitationParticles - 1; i >= 0; --i) {
        // f falls from 1 at the top of the column to 0 at the bottom: 3000 ticks into the cycle it
        // is 0.75, or 22.5 m up. During the first 600 ticks f is above 0.95 and the drift is held
        // at its upwind start. After that the wind pushes harder the lower the particle is.
        const float f = 1.0f - static_cast<float>((p.phase[i] + clock) % kCycle) * (1.0f / kCycle);
        if (f > kResetFraction)
            p.drift[i] = base;
        else
            p.drift[i] += (1.0f - c * f) * fall;
    }

    const float camX = CameraX(side), camY = CameraY(side);
    const auto cbx = static_cast<int32_t>(camX * 0.0125f), cby = static_cast<int32_t>(camY * 0.0125f);
    int32_t zoom = gGameContext ? gGameContext->Option(ZoomOption) : 1;
    if (zoom < 1)
        zoom = 1;
    const float zf = 1.0f / static_cast<float>(zoom);
    // The half turn makes the drift run opposite to the stored direction: 90 degrees pushes toward
    // 270.
    const double windAngle = (static_cast<double>(gBattle->direction) + 180.0) * kDegreesToRadians;
    const auto cw = static_cast<float>(std::cos(windAngle)), sw = static_cast<float>(std::sin(windAngle));
    const float exponent = rain ? (level == 0 ? 0.5f : 0.85f) : (level == 0 ? 0.8f : 1.3f);
    const int32_t n = PrecipitationCount(weather, level, option);
    // The block grid is indexed x first.
    const auto blocksX = static_cast<int32_t>(blockVisibility_.Rows());
    const auto blocksY = static_cast<int32_t>(blockVisibility_.Columns());
    // Blocks and particles beyond the map take the visibility and height of the nearest edge cell,
    // so the weather goes on past the border.
    const auto clampIndex = [](int32_t v, int32_t count) { return v < 0 ? 0 : (v >= count ? count - 1 : v); };
    const float unit = heightUnit_;

    Renderer& r = *gRenderer;
    r.backFaceCulling = false;
    for (int32_t bx = cbx + 2; bx >= cbx - 2; --bx) {
        for (int32_t by = cby + 2; by >= cby - 2; --by) {
            if (blockVisibility_.At<uint8_t>(clampIndex(bx, blocksX), clampIndex(by, blocksY)) == 0)
                continue;
            const float x0 = kBlockMetres * static_cast<float>(bx),
                        y0 = kBlockMetres * static_cast<float>(by);
            for (int32_t i = n - 1; i >= 0; --i) {
                const float f = 1.0f - static_cast<float>((p.phase[i] + clock) % kCycle) * (1.0f / kCycle);
                const float X = x0 + p.offsetX[i] + cw * p.drift[i];
                const float Y = y0 + p.offsetY[i] + sw * p.drift[i];
                const float dX = std::fabs(X - camX), dY = std::fabs(Y - camY);
                float size = kFullSize;
                // Particles near the camera shrink so they do not fill the view. In rain at level
                // 0, a distance of 20 m gives 0.13 * 0.25^0.5 = 0.065. At 80 m the factor is 1, so
                // there is no jump in size.
                if (dX < kNearRadius && dY < kNearRadius) {
                    const float d = std::sqrt(dX * dX + dY * dY);
                    if (d <= kNearRadius)
                        size = d > 0.0f ? kFullSize * std::pow(d * 0.0125f, exponent) : 0.0f;
                }
                size *= zf;
                // Cells are 2 m wide. The drifted position is used, so the column stands on the
                // ground the particle is over now.
                const int32_t fi = clampIndex(static_cast<int32_t>(X * 0.5f), fineWidth_);
                const int32_t fj = clampIndex(static_cast<int32_t>(Y * 0.5f), fineHeight_);
                const int32_t hi = fine_.At<uint16_t>(fi, fj) & kHeightIndexMask;
                const auto G = static_cast<float>((hi * 3.0 * kHeightStep - 3.0) * unit - kBelowGround);
                const float Z = G + kFallHeight * f;
                if (rain) {
                    // A full-size drop at zoom 1 has a half width of 0.052 and a half height of
                    // about 0.135, which makes an upright streak.
                    const float w = 0.4f * size;
                    const float dx = w * p.directionX[i], dy = w * p.directionY[i];
                    const float hh = 3.0f * 0.864f * w;
                    r.DrawQuad(X - dx, Y - dy, Z - hh, X - dx, Y - dy, Z + hh, X + dx, Y + dy, Z + hh, X + dx,
                               Y + dy, Z - hh);
                } else {
                    const float dx = size * p.directionX[i], dy = size * p.directionY[i];
                    const float hs = 0.864f * size;
                    r.DrawTriangle(X - dx, Y - dy, Z - hs, X, Y, Z + hs, X + dx, Y + dy, Z - hs);
                }
            }
        }
    }
    // Culling was off so that shapes turned at random show from both sides. It is set to true
    // here, not to its earlier value.
    r.backFaceCulling = true;
}
