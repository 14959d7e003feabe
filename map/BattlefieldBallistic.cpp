/*
 * Follows the arc of a shot over the map's fine grid and finds where ground, structures or
 * obstacles stop it. TraceBallisticPath walks from the muzzle towards the aim in 2 m steps, takes
 * the ground under each sample from PathGroundAt, and multiplies up a share that shrinks with what
 * the path goes through. It returns the fraction of the path covered, 1 when nothing stopped it.
 * Only a stopped path overwrites x2, y2 and z2; otherwise the caller's target stays in them.
 */
#include <algorithm>
#include <cmath>

#include "map/Battlefield.h"
#include "map/GridIndex.h"
#include "map/SightTables.h"

using sight::SampleClass;

namespace {

// The muzzle stands this high above the firer's point, the aim this high above the target's.
constexpr float kMuzzleHeight = 3.4f;
constexpr float kAimHeight = 0.1f;
constexpr float kStepMetres = 2.0f;
constexpr float kNearEndMetres = 8.6f;
constexpr float kStoppedBelow = 0.3f;
// A path this close above the ground is sampled eight times as finely, so that a crest narrower
// than a step cannot slip between two samples.
constexpr float kCloseToGround = 2.0f;
constexpr int kFineSamples = 8;
// Off the map there is only the ground to meet: looked at every 25 m, for at most 3 km.
constexpr float kOffMapStride = 25.0f;
constexpr float kOffMapReach = 3000.0f;
constexpr float kLongestPath = 100000.0f;

} // namespace

// The lower of the fine cell's own height and the smooth ground, so the ground stops a path only
// where it has sunk below both: with 12.0 and 12.4, a path at 12.2 passes. Outside the fine grid
// the smooth ground alone answers.
float Battlefield::PathGroundAt(float x, float y) const
{
    const float smooth = static_cast<float>(GroundHeight(x, y));
    const int64_t i = TruncToIndex(x * 0.5f);
    const int64_t j = TruncToIndex(y * 0.5f);
    if (i < 0 || j < 0 || i >= fineWidth_ || j >= fineHeight_ || fine_.IsEmpty())
        return smooth;
    const uint16_t cell = fine_.At<uint16_t>(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
    const float own = static_cast<float>(IndexElevation(cell & kHeightIndexMask, heightUnit_));
    return std::min(own, smooth);
}

float Battlefield::TraceBallisticPath(int32_t arcFactor, float x1, float y1, float z1, float& x2, float& y2,
                                      float& z2)
{
    const float n = static_cast<float>(std::max(arcFactor, 1));
    // The arc's extra height grows with the square of the factor. It is bulge / 4 at mid-path and
    // nothing at both ends: a factor of 100 gives 30.5, so 7.6 m over the straight line.
    const float bulge = 0.00305f * n * n;
    const float sx = x1, sy = y1, sz = z1 + kMuzzleHeight;
    const float dx = x2 - sx, dy = y2 - sy, dz = z2 + kAimHeight - sz;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A path longer than any shot, or of no measurable length, is stopped where it starts.
    if (!(length < kLongestPath)) {
        x2 = sx, y2 = sy, z2 = sz;
        return 0.0f;
    }
    if (length <= kStepMetres)
        return 1.0f;
    const float perStep = kStepMetres / length;
    // Runs a hair ahead of the position so that s reaches 1 at the target in spite of rounding:
    // over 100 m, step 50 gives 1.00001 and ends the walk before the target itself is sampled.
    const float fractionStep = perStep * 1.00001f;
    auto heightAt = [&](float s) {
        const float fromMiddle = 0.5f - s;
        return sz + dz * s + (0.25f - fromMiddle * fromMiddle) * bulge;
    };
    auto stopAt = [&](float s, float x, float y) {
        x2 = x;
        y2 = y;
        z2 = heightAt(s);
        return s;
    };

    bool entered = false, inside = false, previousWall = false, nearEnd = false, graceUsed = false;
    bool closeToGround = false;
    float carried = 1.0f;
    float offMapTravelled = 0.0f;
    for (int32_t k = 0;; ++k) {
        const float s = k * fractionStep;
        if (s >= 1.0f)
            return 1.0f;
        const float x = sx + dx * perStep * k;
        const float y = sy + dy * perStep * k;
        const float z = heightAt(s);
        const int64_t i = TruncToIndex(x * 0.5f);
        const int64_t j = TruncToIndex(y * 0.5f);
        if (!(x >= 0.0f) || !(y >= 0.0f) || i >= fineWidth_ || j >= fineHeight_ || fine_.IsEmpty()) {
            // Off the map: only the edge's ground can stop it, looked at in long strides.
            if (k % static_cast<int32_t>(kOffMapStride / kStepMetres) == 0) {
                if (z <= static_cast<float>(GroundHeight(x, y)))
                    return stopAt(s, x, y);
                offMapTravelled += kOffMapStride;
                if (offMapTravelled >= kOffMapReach)
                    return 1.0f;
            }
            continue;
        }

        // The flag comes from the previous sample, and the seven points lie between it and this
        // one: at k = 10 they run from 9.125 to 9.875 steps. They test the ground only, not
        // structures or obstacles.
        if (closeToGround && k > 0) {
            for (int sub = 1; sub < kFineSamples; ++sub) {
                const float kk = k - 1 + static_cast<float>(sub) / kFineSamples;
                const float subS = kk * fractionStep;
                const float subX = sx + dx * perStep * kk;
                const float subY = sy + dy * perStep * kk;
                const int32_t subType = TerrainAt(subX, subY);
                if (heightAt(subS) <= PathGroundAt(subX, subY) &&
                    sight::ClassOf(subType) != SampleClass::kNeverBlocks)
                    return stopAt(subS, subX, subY);
            }
        }

        const uint16_t cell = fine_.At<uint16_t>(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
        const int32_t type = cell >> 10;
        const SampleClass sampleClass = sight::ClassOf(type);
        const float ground = PathGroundAt(x, y);
        const float travelled = k * kStepMetres;
        // Within 8.6 m of either end, going into or out of a structure costs 0.95 instead of 0.45.
        // Using this sets graceUsed, which only a sample between the two end zones clears, so a
        // path under 17.2 m gets it once in all.
        if (travelled < kNearEndMetres || length - travelled < kNearEndMetres) {
            nearEnd = !graceUsed;
        } else {
            nearEnd = false;
            graceUsed = false;
        }
        float top = ground;
        if (sampleClass == SampleClass::kStructure)
            top += sight::StructureHeight(type);
        closeToGround = z - top < kCloseToGround;

        if (z <= ground && sampleClass != SampleClass::kNeverBlocks)
            return stopAt(s, x, y);

        float f = 1.0f;
        bool wallHere = false;
        bool insideHere = false;
        // Away from the ends, entering leaves 0.45 and each further step inside takes 0.88 of the
        // rest: 0.396, 0.348, 0.307, 0.270, so the fourth stops the round. Type 50 stops it at
        // once.
        if (sampleClass == SampleClass::kStructure && z <= top) {
            if (type == 50) {
                f = 0.0f;
            } else if (inside || k == 0) {
                f = type == 46 ? 0.966f : 0.88f;
            } else {
                entered = true;
                f = nearEnd ? 0.95f : 0.45f;
                graceUsed = graceUsed || nearEnd;
            }
            insideHere = true;
        } else if (sampleClass == SampleClass::kOpen || sampleClass == SampleClass::kStructure) {
            // A round that has gone into a structure does not come out again: the first open
            // sample, or one above the roof, ends it.
            if (entered)
                f = 0.0f;
        } else if (sampleClass == SampleClass::kObstacle) {
            if (entered) {
                f = 0.0f;
            } else if (z <= ground + sight::kObstacles[type].height) {
                const float p = sight::kObstacles[type].arc;
                if (type == sight::kWallType) {
                    wallHere = true;
                    // A wall several samples thick is charged for its first sample only, while
                    // other obstacles take their share at every sample.
                    if (!previousWall)
                        f = nearEnd ? p : 0.0f;
                } else {
                    f = p;
                }
            }
        }
        if (inside && !insideHere) {
            f *= nearEnd ? 0.95f : 0.45f;
            graceUsed = graceUsed || nearEnd;
        }
        inside = insideHere;
        previousWall = wallHere;

        carried *= f;
        if (carried < kStoppedBelow) {
            // The round bursts against the face of what stopped it, a step short of the sample.
            const int32_t back = k > 0 ? k - 1 : 0;
            return stopAt(back * fractionStep, sx + dx * perStep * back, sy + dy * perStep * back);
        }
    }
}
