// Smoke columns: above burning cells, burning vehicles and the map's smoke records, chains of
// translucent puffs that rise, grow, fade, lean downwind and turn. Thirteen shared puff chains,
// moved once a drawn frame, give the puffs their jitter and spin, so that no column keeps state.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleQueries.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapMark.h"
#include "map/SmokeColumnLayout.h"
#include "render/BoundingBox.h"
#include "render/Renderer.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"

namespace {

// The decoration arrays are flat: puff p of chain c is entry c * kPuffs + p, so puff 5 of chain 2
// is entry 31.
constexpr int32_t kChains = 13;
constexpr int32_t kPuffs = 13;
// The factor 0.0009090909 used below is 1 / 1100, so it has to change together with this period.
constexpr int32_t kChainMs = 1100;
static_assert(kPuffs == SmokeColumnLayout::kMaxPuffs, "one layout slot a puff of a chain");
constexpr double kDegreesToRadians = 0.017453292519444445;
// Drift factor by wind strength. It serves the smoke records only; the columns' bend grows evenly
// with the strength instead.
constexpr float kWindStep[4] = {0.0f, 1.0f, 2.0f, 4.0f};

// The clamp keeps the result a valid index into kWindStep whatever the battle holds.
int32_t WindStrength()
{
    return gBattle ? std::clamp<int32_t>(gBattle->conditionL, 0, 3) : 0;
}

float WindDirection()
{
    return gBattle ? gBattle->direction : 0.0f;
}

// 0 draws no smoke and 2 draws full columns with an alpha for each puff. Other values draw half
// the puffs and leave the renderer's alpha alone.
int32_t SmokeOption()
{
    return gGameContext ? gGameContext->Option(kOptionSmokeGraphics) : 0;
}

} // namespace

float Battlefield::SmokeRecordFade(int32_t kind, int32_t age, int32_t lifetime)
{
    float fade;
    switch (kind) {
    case 0:
        fade = age >= 400 ? 1.0f : static_cast<float>(age) * 0.0025f;
        break;
    case 1:
        fade = age >= 200 ? 1.0f : static_cast<float>(age) * 0.005f;
        break;
    case 2:
        // A record without a life has run its course.
        fade = lifetime > 0 ? static_cast<float>(age) / static_cast<float>(lifetime) : 1.0f;
        break;
    default:
        return 0.0f;
    }
    return std::clamp(fade, 0.0f, 1.0f);
}

int32_t Battlefield::SmokeReplayStep() const
{
    if (!gBattle || !gBattle->replayPane || !gBattle->replayPane->IsVisible())
        return 0;
    // Capped at a turn's 2400 steps, so that the clock built from it in DrawSmoke cannot run past
    // the start of the next turn.
    return std::min(CurrentReplayStep(), 2400);
}

void Battlefield::AdvancePuffChains(float frameMs)
{
    // The frame's share of a chain period. The cap limits a very long frame to one period's worth
    // of jitter and spin.
    const float k = std::min(frameMs * 0.0009090909f, 1.0f);
    for (int32_t c = 0; c < kChains; ++c) {
        for (int32_t p = 0; p < kPuffs; ++p) {
            const int32_t i = c * kPuffs + p;
            decorationOffsets[i][0] += (gPresentationRandom.Float(1.0f) - 0.5f) * k;
            decorationOffsets[i][1] += (gPresentationRandom.Float(1.0f) - 0.5f) * k;
            // Spin slows up the chain, from the full rate at puff 0 to a twelfth of it at puff 11.
            // Puff 12 stands outside the chain, is used by type 4 clouds alone and has a rate of
            // its own.
            const float m = p == 12 ? 0.4f : static_cast<float>(12 - p) * 0.083333336f;
            decorationAngles[i] += k * decorationTilts[i] * m;
        }
        // Puff 12 is not replaced when the chain shifts, so its random walk goes on; the cap stops
        // it wandering above its proper height.
        float* last = decorationOffsets[c * kPuffs + 12];
        if (last[1] >= 0.0f)
            last[1] = 0.0f;
        decorationSteps[c] += static_cast<int32_t>(frameMs);
        // By now the layout's timer has carried puff p up to about the place of p + 1. Handing its
        // values to slot p + 1 while the timer falls back to nearly zero therefore shows no jump.
        if (decorationSteps[c] > kChainMs) {
            // The puffs move up the chain; a new one starts at the bottom.
            for (int32_t p = 11; p >= 1; --p) {
                // Working from the top down reads each slot before it is overwritten; the other
                // way, slot 0 would be copied through the whole chain.
                const int32_t to = c * kPuffs + p, from = to - 1;
                decorationOffsets[to][0] = decorationOffsets[from][0];
                decorationOffsets[to][1] = decorationOffsets[from][1];
                decorationAngles[to] = decorationAngles[from];
                decorationTilts[to] = decorationTilts[from];
            }
            const int32_t first = c * kPuffs;
            decorationOffsets[first][0] = gPresentationRandom.Float(1.0f) - 0.5f;
            decorationOffsets[first][1] = -gPresentationRandom.Float(1.0f);
            decorationAngles[first] = gPresentationRandom.Float(360.0f);
            // Degrees a chain period, not a second, since the spin above is scaled by k.
            const float rate = gPresentationRandom.Float(15.0f) + 15.0f;
            decorationTilts[first] = gPresentationRandom.Int(2) == 0 ? -rate : rate;
            // A chain shifts at most once a frame, and whole surplus periods are dropped: 2500 ms
            // leaves 300. This keeps the layout's timer below 1 after a shift.
            decorationSteps[c] %= kChainMs;
        }
    }
}

void Battlefield::DrawSmoke()
{
    const int32_t option = SmokeOption();
    Renderer* r = gRenderer;
    if (option != 0 && r) {
        r->backFaceCulling = false;
        // This must run once a frame and before any column is drawn: the columns share the chains,
        // so a second call would double their speed.
        AdvancePuffChains(gApplication ? static_cast<float>(gApplication->FrameDelta()) : 0.0f);
        // Burning cells; a 2 x 2 group of large fires rises as one big column from its centre.
        for (int32_t x = width_ - 1; x >= 0 && !cellEffect_.IsEmpty(); --x) {
            for (int32_t y = height_ - 1; y >= 0; --y) {
                const int32_t L = CellEffectLevel(x, y);
                if (L == 0)
                    continue;
                float cx = (static_cast<float>(x) + 0.5f) * kCellMetres;
                float cy = (static_cast<float>(y) + 0.5f) * kCellMetres;
                float size;
                if (L <= 3) {
                    size = 2.0f;
                } else if (L == 5) {
                    size = 4.0f;
                } else {
                    size = 8.0f;
                    // Clearing the lowest bit gives all four cells of a group the same corner:
                    // columns 6 and 7 both give 6.
                    const int32_t gx = x & ~1, gy = y & ~1;
                    const auto large = [this](int32_t i, int32_t j) {
                        // The bounds test comes first because a group on the edge of a map with an
                        // odd size reaches outside it.
                        return IsCellInside(i, j) && CellEffectLevel(i, j) > 5;
                    };
                    if (large(gx, gy) && large(gx + 1, gy) && large(gx, gy + 1) && large(gx + 1, gy + 1)) {
                        // Only the corner cell draws for a complete group; the other three are
                        // passed over.
                        if (x != gx || y != gy)
                            continue;
                        // Moves from the corner cell's centre to the middle of the group; 10 is
                        // half a cell only while kCellMetres is 20.
                        cx += 10.0f;
                        cy += 10.0f;
                        size = 16.0f;
                    }
                }
                // With handle -1 the chain is picked from the place, which for a cell is the same
                // every frame.
                DrawSmokeColumn(-1, cx, cy, size, false, 1, L < 4, 1.0f, 1.0f);
            }
        }
        if (gBattle) {
            ObjectList& units = gBattle->UnitList();
            for (int k = 0; k < units.Count(); ++k) {
                auto* unit = static_cast<Unit*>(units.GetAt(k));
                auto* vehicle = unit->kind == Unit::kVehicle ? dynamic_cast<VehicleUnit*>(unit) : nullptr;
                // The list index serves as the handle, so a moving vehicle stays on one chain; a
                // chain picked from its place would change as it drives.
                if (vehicle && vehicle->smoking)
                    DrawSmokeColumn(k, vehicle->x, vehicle->y, vehicle->smokeHeight, false, 2, false, 1.0f,
                                    1.0f);
            }
        }
    }
    // Smoke records drift with the wind even when no smoke is drawn, so that they stand where
    // they should when it is switched on again.
    const double theta = (WindDirection() + 180.0) * kDegreesToRadians;
    // Metres a step: strength 2 gives 0.03, or 72 metres over a turn of 2400 steps.
    const float S = kWindStep[WindStrength()] * 0.015f;
    const float stepX = static_cast<float>(std::cos(theta)) * S,
                stepY = static_cast<float>(std::sin(theta)) * S;
    // A clock running on through the turns, to match startStep: turn 2, step 300 is 5100.
    const int32_t now = SmokeReplayStep() + (gBattle ? gBattle->currentTurn : 0) * 2400;
    for (int k = 0; smokeClouds_ && k < smokeClouds_->Count(); ++k) {
        auto* record = static_cast<MapMark*>(smokeClouds_->GetAt(k));
        const int32_t age = now - record->startStep;
        // A record laid after the step the replay shows is not there yet.
        if (age < 0) {
            // A replay can go back to before the record began, so its drift and its chain are
            // cleared for a fresh start.
            record->driftX = record->driftY = 0.0f;
            record->columnHandle = -1;
            continue;
        }
        int32_t type;
        switch (record->kind) {
        case 0:
            type = 0;
            break;
        case 1:
            type = 3;
            break;
        case 2:
            type = 4;
            // Drift is worked out from the age, not added up frame by frame, so the frame rate and
            // jumps in a replay do not alter it.
            record->driftX = static_cast<float>(age) * stepX;
            record->driftY = static_cast<float>(age) * stepY;
            break;
        default:
            record->columnHandle = -1;
            continue;
        }
        // The returned chain is kept for the next frame, so a drifting cloud does not change
        // chains as its place changes. A cloud out of view gets -1 and picks afresh when next
        // drawn.
        if (option != 0 && r)
            record->columnHandle = DrawSmokeColumn(
                record->columnHandle, record->x + record->driftX, record->y + record->driftY, record->radius,
                true, type, false, SmokeRecordFade(record->kind, age, record->lifetime), record->spread);
    }
    // Undoes the render state changed above. Alpha is touched only under option 2, so only then is
    // it put back.
    if (option != 0 && r) {
        if (option == 2)
            r->SetAlpha(1.0f);
        r->backFaceCulling = true;
    }
}

// Works out a column without drawing it: chain, puff places and surrounding box. DrawSmokeColumn
// tests that box and then draws from the same numbers.
SmokeColumnLayout LayOutSmokeColumn(const Battlefield& map, int32_t handle, float x, float y, float size,
                                    bool lowered, int32_t type, float fade)
{
    SmokeColumnLayout out;
    // Written as negated comparisons so that a NaN coordinate is turned away too.
    if (!(x >= 0.0f) || !(y >= 0.0f) || !(x < map.WidthMetres()) || !(y < map.HeightMetres()))
        return out;
    type = std::clamp<int32_t>(type, 0, 4);
    // std::clamp would let a NaN through, so it is replaced first.
    fade = std::clamp(std::isnan(fade) ? 1.0f : fade, 0.0f, 1.0f);
    // Type 4 keeps its full size here because fade sets its puff's growth further down.
    if (type != 4)
        size *= fade;
    int32_t c;
    if (handle >= 0) {
        // A chain number handed back as a handle maps to itself, which keeps a record on its
        // chain.
        c = handle % kChains;
    } else {
        // For example, x = 30 and y = 50 give 1610, and so chain 11.
        const float seed = x * y + 2.0f * x + y;
        c = static_cast<int32_t>(std::fmod(static_cast<double>(seed), static_cast<double>(kChains)));
        c = std::clamp(c, 0, kChains - 1);
    }
    const int32_t option = SmokeOption();
    const SideNumber side = Battlefield::ViewedSide();
    const bool high = map.ViewLevel(side) >= 5;
    const float h = high ? 0.0f : HeadingDegrees(map.EyeX() - x, map.EyeY() - y);
    const auto ground = static_cast<float>(map.GroundHeight(x, y));

    // Height grows with the root of the size: size 4 gives 33.2 metres, size 16 only twice that.
    float H = std::sqrt(std::max(size, 0.0f)) * 16.6f;
    float A = 1.0f;
    int32_t length = 12;
    // A smoke screen hangs low and spreads; kind-1 smoke is a low ground cloud.
    if (type == 0) {
        A = 2.0f;
        H *= 0.5f;
        length = 6;
    } else if (type == 3) {
        A = 2.0f;
        H *= 0.125f;
    }
    const bool fast = option != 2;
    // Rise is still counted in twelfths, so a halved column also ends at half its height: six
    // puffs reach at most 6/12.
    if (fast)
        length = (length + 1) / 2;

    const int32_t strength = WindStrength();
    const double theta = (WindDirection() + 180.0) * kDegreesToRadians;
    const float wx = static_cast<float>(std::cos(theta)) * static_cast<float>(strength) * 0.4f;
    const float wy = static_cast<float>(std::sin(theta)) * static_cast<float>(strength) * 0.4f;
    float lean;
    bool ascending = false;
    if (high) {
        lean = -5.0f;
    } else if (strength == 0) {
        lean = 5.0f;
    } else {
        // The angle between the heading to the eye and the wind, folded into 0 to 180: 350 against
        // 10 differs by 340, which becomes 20.
        float d = std::fabs(h - WindDirection());
        d = std::fmod(d, 360.0f);
        if (d > 180.0f)
            d = 360.0f - d;
        const float v = static_cast<float>(std::sin(d * kDegreesToRadians));
        if (d > 90.0f) {
            lean = -v;
        } else {
            ascending = true;
            lean = v > 0.0f ? 1.5f * v + 0.5f : 1.5f * v - 0.5f;
        }
    }

    // The share of the period that has run. At 550 ms it is 0.5, and puff 3 stands at 3.5 twelfths
    // of the rise.
    const float timer = static_cast<float>(map.decorationSteps[c]) * 0.0009090909f;
    const int32_t count = type == 4 ? 1 : length;
    // Each puff's place first: the column rises well above its block and leans downwind into
    // the next, so it is drawn when the box round its puffs is in view, wherever its foot is.
    float boxLow[3] = {9.0e20f, 9.0e20f, 9.0e20f}, boxHigh[3] = {-9.0e20f, -9.0e20f, -9.0e20f};
    for (int32_t n = 0; n < count; ++n) {
        SmokeColumnLayout::Puff& p = out.puffs[n];
        p.index = type == 4 ? 12 : (ascending ? n : length - 1 - n);
        if (type == 4) {
            p.rise = fade;
            // The power makes the cloud swell early: at fade 0.25, g is about 0.54 and the half
            // size already 1.26 times size, against 2 at the end.
            const float g = std::pow(fade, 0.45f);
            p.halfSize = (g * 0.8f + 0.2f) * 2.0f * size;
            p.lift = fade * H;
        } else {
            // In a halved column the first puff drawn keeps to its slot without the timer; the
            // others glide.
            p.rise = (fast && n == 0 ? static_cast<float>(p.index) : timer + static_cast<float>(p.index)) *
                     0.083333336f;
            p.lift = p.rise * H + (lowered ? -1.0f : 2.0f);
            p.halfSize = (p.rise * 0.85f * A + 0.15f) * 2.0f * size;
        }
        p.lean = type == 4 ? 0.0f : lean * p.rise;
        const float* offset = map.decorationOffsets[c * kPuffs + p.index];
        // The shift grows with about the cube of the rise, so the foot stays put and the top bends
        // over. These offsets must match the translations in DrawSmokeColumn, or columns would be
        // culled while in view.
        const float drift = type == 4 ? 0.0f : p.lift * p.rise * p.rise;
        const float centre[3] = {wx * drift + offset[0] * size * 0.3f, wy * drift,
                                 (high ? 8.0f : 0.0f) + offset[1] * size * 0.25f + p.lift};
        // The quad turned, stretched up to 1.6 times and shifted by its lean stays this near.
        const float reach = 1.6f * (1.4142136f * std::fabs(p.halfSize) + std::fabs(p.lean));
        for (int axis = 0; axis < 3; ++axis) {
            boxLow[axis] = std::min(boxLow[axis], centre[axis] - reach);
            boxHigh[axis] = std::max(boxHigh[axis], centre[axis] + reach);
        }
    }
    // The box was gathered relative to the column's foot. There is at least one puff, so the
    // starting extremes have been replaced by now.
    for (int axis = 0; axis < 3; ++axis) {
        const float origin = axis == 0 ? x : (axis == 1 ? y : ground);
        out.boxLow[axis] = origin + boxLow[axis];
        out.boxHigh[axis] = origin + boxHigh[axis];
    }
    out.valid = true;
    out.chain = c;
    out.type = type;
    out.size = size;
    out.fade = fade;
    out.seenFromHigh = high;
    out.heading = h;
    out.ground = ground;
    out.windX = wx;
    out.windY = wy;
    out.count = count;
    return out;
}

// Returns the chain used, or -1 when nothing was drawn.
int32_t Battlefield::DrawSmokeColumn(int32_t handle, float x, float y, float size, bool lowered, int32_t type,
                                     bool small, float fade, float opacity)
{
    if (!gRenderer)
        return -1;
    const SmokeColumnLayout layout = LayOutSmokeColumn(*this, handle, x, y, size, lowered, type, fade);
    if (!layout.valid)
        return -1;
    const float* low = layout.boxLow;
    const float* top = layout.boxHigh;
    BoundingBox box;
    // The box takes its middle in x and y but its bottom in z.
    box.Set(0.5f * (low[0] + top[0]), 0.5f * (low[1] + top[1]), low[2], top[0] - low[0], top[1] - low[1],
            top[2] - low[2]);
    if (!box.IsVisible())
        return -1;

    Renderer& r = *gRenderer;
    const int32_t option = SmokeOption();
    const int32_t c = layout.chain;
    // The layout's values replace the arguments: type and fade are clamped there, and size is
    // already scaled by fade for types other than 4.
    type = layout.type;
    size = layout.size;
    fade = layout.fade;
    const bool high = layout.seenFromHigh;
    // Type 4 shares type 3's texture.
    r.SetTexture(smokeColumns_[type == 4 ? 3 : type]);
    r.PushMatrix();
    r.Translate(x, y, layout.ground);
    for (int32_t n = 0; n < layout.count; ++n) {
        const SmokeColumnLayout::Puff& p = layout.puffs[n];
        const int32_t i = p.index;
        const float f = p.rise, z0 = p.lift, s = p.halfSize;
        if (option == 2) {
            float alpha;
            if (type == 4)
                alpha = ((1.0f - fade) * 0.33f + 0.07f) * opacity;
            else {
                // Type 0 reaches zero at rise 0.5, just where its six puffs end; the others thin
                // out over the whole rise.
                alpha = type == 0 ? 0.6f - 1.2f * f : (type == 3 ? 0.3f - 0.3f * f : 0.9f - 0.9f * f);
                if (small)
                    alpha *= 0.5f;
                alpha *= opacity * fade;
            }
            r.SetAlpha(std::clamp(alpha, 0.0f, 1.0f));
        }
        const int32_t puff = c * kPuffs + i;
        r.PushMatrix();
        // A drifting cloud's puff takes neither part of the wind lean (the downwind shift nor the
        // sideways one): the record has already drifted with the wind, and its puff stands over it.
        if (type != 4)
            r.TranslateXY(layout.windX * z0 * f * f, layout.windY * z0 * f * f);
        if (high)
            r.TranslateZ(8.0f);
        r.TranslateXZ(decorationOffsets[puff][0] * size * 0.3f,
                      decorationOffsets[puff][1] * size * 0.25f + z0);
        if (!high) {
            r.RotateZ(layout.heading + 90.0f);
            r.TranslateY(p.lean);
        }
        // The largest stretch, 1.6, is the one the reach in LayOutSmokeColumn allows for; raise
        // both together.
        if (type == 0 || type == 1)
            r.ScaleZ(1.4f);
        else if (type == 2)
            r.ScaleZ(1.6f);
        if (high)
            r.RotateX(-90.0f);
        // Types 0 and 3 show only 0.3 of the shared spin, so a chain angle of 30 degrees turns
        // them by 9.
        r.RotateY(decorationAngles[puff] * (type == 0 || type == 3 ? 0.3f : 1.0f));
        if (high)
            r.TranslateY(p.lean);
        r.DrawTexturedQuad(-s, 0.0f, -s, 0.0f, 0.0f, -s, 0.0f, s, 0.0f, 1.0f, s, 0.0f, s, 1.0f, 1.0f, s, 0.0f,
                           -s, 1.0f, 0.0f);
        r.PopMatrix();
    }
    r.PopMatrix();
    return c;
}
