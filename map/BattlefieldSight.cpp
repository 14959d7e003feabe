#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "map/Battlefield.h"
#include "map/GridIndex.h"
#include "map/SightSampleRun.h"
#include "map/SightTables.h"

using sight::SampleClass;

namespace {

// Eye height above the given point, and how much lower an aim at the body is.
constexpr float kEyeHeight = 1.7f;
constexpr float kLowerTarget = 1.36f;
constexpr float kSampleMetres = 2.0f;
constexpr float kMaxSightMetres = 8000.0f;
// Within this of either end a line may enter or leave one building at a smaller cost.
constexpr float kNearEndMetres = 8.1f;
// A line whose visibility falls below this counts as blocked when the caller asks to stop.
constexpr float kBlockedBelow = 0.3f;
// The float just under it: a visibility is below kBlockedBelow when it is not above this.
constexpr float kBlockedAtOrUnder = std::bit_cast<float>(std::bit_cast<uint32_t>(kBlockedBelow) - 1);
// Every factor a sample can take is at most one (the sight factor is asked at the line), so a
// line's visibility never rises along it: kept answers of lines asked with one stopping rule
// answer the other.
constexpr bool FactorsAtMostOne()
{
    for (const sight::Obstacle& obstacle : sight::kObstacles)
        if (!(obstacle.sight >= 0.0f && obstacle.sight <= 1.0f))
            return false;
    for (const float haze : sight::kHaze)
        if (!(haze > 0.0f && haze <= 1.0f))
            return false;
    return true;
}
static_assert(FactorsAtMostOne());
// A heavy fire thickens the air of lines passing within this of its cell.
constexpr float kFireReach = 40.0f;

// Perpendicular distance in the plane from a point to the line through two points. A line of no
// length in the plane measures across x only.
struct PlaneLine {
    float x1, y1, dx, dy, length;
    PlaneLine(float ax, float ay, float bx, float by)
        : x1(ax), y1(ay), dx(bx - ax), dy(by - ay), length(std::sqrt(dx * dx + dy * dy))
    {
    }
    float DistanceTo(float px, float py) const
    {
        if (length <= 0.0f)
            return std::fabs(x1 - px);
        return std::fabs((px - x1) * dy - (py - y1) * dx) / length;
    }
};

// The places a sample is looked at in: low <= x < high, and the same in y.
struct SampleRange {
    float lowX, highX, lowY, highY;
    bool Holds(float x, float y) const { return x >= lowX && x < highX && y >= lowY && y < highY; }
};

// Whether every sample of the run surely lies in the range, allowing for the rounding of the float
// walk.
bool SurelyInside(const SightSampleRun& run, const SampleRange& range)
{
    const auto last = static_cast<double>(run.count - 1);
    const auto surely = [last](double start, double step, double low, double high) {
        const double end = start + last * step;
        // Sample k lies within k additions' rounding of its exact point; while that stays under
        // half a metre every partial sum is below the magnitude taken here.
        const double drift = last * SightSampleRun::AdditionErrorBound(
                                        std::max(std::fabs(start), std::fabs(end)) + std::fabs(step) + 1.0);
        const double room = drift + 1.0e-3;
        return drift <= 0.5 && std::min(start, end) - room >= low && std::max(start, end) + room < high;
    };
    return run.count > 0 && surely(run.x, run.stepX, range.lowX, range.highX) &&
           surely(run.y, run.stepY, range.lowY, range.highY);
}

// a if pick, else b, read from a pair of them: a branch on pick would be mispredicted at each
// edge of a wood. The compiler is kept from seeing how the index was made, or it would branch again.
inline float Choose(bool pick, float a, float b)
{
#if defined(__GNUC__)
    asm("" : "+r"(pick));
#endif
    const float pair[2] = {b, a};
    return pair[pick];
}

// A sample of the walk: its number and place.
struct Sample {
    int32_t k;
    float x, y, z;
};

// What the walk over plain samples needs of the line and the map.
struct PlainWalk {
    SightFloor::ClearTops tops;
    // The range of places a sample is looked at in, and whether every sample surely lies in it.
    SampleRange range;
    bool surelyInside;
    float baseFactor;
    // A visibility at or under this closes the line: under kBlockedBelow when the caller asks to
    // stop there, else none at all (v and every factor are at least zero).
    float openAbove;
    const float* transparency;
    float heightScale, heightBase;
    float stepX, stepY, stepZ;
};

// Whether a sample at height z in the cell is plain (no ground that stops lines, no building's
// walls, no wall at its height), and then the factor it takes: the sight factor, and what an
// obstacle it passes through lets pass. Each cell is weighed without a branch on its kind: ground
// that stops lines, a building's walls or a wall send the sample back to the full test (sums of
// the same heights as there). A factor of one leaves the answer as it is.
inline bool PlainFactor(const PlainWalk& walk, uint16_t cell, float z, float& f)
{
    const int32_t type = cell >> 10;
    const float ground = (cell & Battlefield::kHeightIndexMask) * walk.heightScale + walk.heightBase;
    const sight::PlainRise rise = sight::kPlainRises[type];
    if (!(z > ground + rise.closes))
        return false;
    f = walk.baseFactor * Choose(z <= ground + rise.screens, walk.transparency[type], 1.0f);
    return true;
}

// The walk over plain samples keeps its coordinates apart, one to a register: packed together, as
// the compiler's joining of like operations would have them, each sample would also pay to unpack
// them.
#if defined(__GNUC__) && !defined(__clang__)
#define SIGHT_SCALAR_WALK __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define SIGHT_SCALAR_WALK
#endif
// A walk called once for many samples is kept out of line, so that its loop has the registers to
// itself rather than sharing them with the full test around it.
#if defined(__GNUC__)
#define SIGHT_OWN_REGISTERS __attribute__((noinline))
#else
#define SIGHT_OWN_REGISTERS
#endif

// Walks the plain samples from s short of end (away from both ends, units, smoke and fire, and
// outside buildings) tile by tile, gathering their factors into v, and gives the first sample that
// is not so plain or would close the line (or end). Within a tile the samples are read through
// the tile's own lists; above its top with a factor of one they are only stepped over. The tile's
// bounds in metres hold exactly the samples whose halved coordinates truncate into it (its first
// column and row start at the range's own low edge, for samples just below zero), and the walk
// never turns back: x, y and z keep the sign of their steps, and rounding keeps that order, so a
// later sample can leave the tile, or come down to its top, only on the side its walk moves to,
// and a sample that leaves a tile lies in the next one that way (a step is under a tile long)
// unless it has left the range.
template <bool XRises, bool YRises, bool ZRises>
SIGHT_SCALAR_WALK Sample WalkPlainSamples(const PlainWalk& walk, Sample s, int32_t end, float& v)
{
    constexpr int32_t kShift = SightFloor::kTileShift;
    constexpr float kTile = SightFloor::kTileMetres;
    const bool unitFactor = walk.baseFactor == 1.0f;
    if (s.k >= end || (!walk.surelyInside && !walk.range.Holds(s.x, s.y)))
        return s;
    // The edge of tile column (or row) t that the walk moves towards, the range's own where it
    // comes first.
    const auto edgeX = [&walk](int32_t t) {
        return XRises ? std::min(static_cast<float>(t + 1) * kTile, walk.range.highX)
                      : (t == 0 ? walk.range.lowX : static_cast<float>(t) * kTile);
    };
    const auto edgeY = [&walk](int32_t t) {
        return YRises ? std::min(static_cast<float>(t + 1) * kTile, walk.range.highY)
                      : (t == 0 ? walk.range.lowY : static_cast<float>(t) * kTile);
    };
    int32_t tileI = static_cast<int32_t>(s.x * 0.5f) >> kShift;
    int32_t tileJ = static_cast<int32_t>(s.y * 0.5f) >> kShift;
    size_t tile = static_cast<size_t>(tileI) * walk.tops.rows + static_cast<size_t>(tileJ);
    float toX = edgeX(tileI), toY = edgeY(tileJ);
    const auto inTile = [&toX, &toY](const Sample& t) {
        return (XRises ? t.x < toX : t.x >= toX) && (YRises ? t.y < toY : t.y >= toY);
    };
    for (;;) {
        const float top = walk.tops.tops[tile];
        bool inside = true;
        if (unitFactor && s.z > top) {
            // With a factor of one a sample in clear air changes nothing but the walk.
            do {
                ++s.k, s.x += walk.stepX, s.y += walk.stepY, s.z += walk.stepZ;
            } while (s.k < end && (inside = inTile(s)) && (ZRises || s.z > top));
            if (s.k >= end)
                return s;
        }
        if (inside) {
            // Each sample's cell is weighed as PlainFactor tells; a line that has not closed stays
            // open under a factor of one.
            const uint16_t* cells = walk.tops.CellsOf(tile);
            // Kept apart from v meanwhile: v might be one of the floats read here.
            float visibility = v;
            do {
                const size_t within = SightFloor::ClearTops::Within(static_cast<int32_t>(s.x * 0.5f),
                                                                    static_cast<int32_t>(s.y * 0.5f));
                float f;
                if (!PlainFactor(walk, cells[within], s.z, f))
                    break;
                const float next = visibility * f;
                if (!(next > walk.openAbove))
                    break;
                visibility = next;
                ++s.k, s.x += walk.stepX, s.y += walk.stepY, s.z += walk.stepZ;
            } while (s.k < end && inTile(s));
            v = visibility;
            // A sample still in the tile is one that was not plain.
            if (s.k >= end || inTile(s))
                return s;
        }
        // Into the next tile along x, y or both, unless the sample has left the range.
        if (XRises ? !(s.x < toX) : !(s.x >= toX)) {
            if (!XRises && tileI == 0)
                return s;
            tileI += XRises ? 1 : -1;
            tile = XRises ? tile + walk.tops.rows : tile - walk.tops.rows;
            toX = edgeX(tileI);
            if (XRises ? !(s.x < toX) : !(s.x >= toX))
                return s;
        }
        if (YRises ? !(s.y < toY) : !(s.y >= toY)) {
            if (!YRises && tileJ == 0)
                return s;
            tileJ += YRises ? 1 : -1;
            tile = YRises ? tile + 1 : tile - 1;
            toY = edgeY(tileJ);
            if (YRises ? !(s.y < toY) : !(s.y >= toY))
                return s;
        }
    }
}

template <bool XRises>
Sample WalkPlainSamples(const PlainWalk& walk, bool yRises, bool zRises, Sample s, int32_t end, float& v)
{
    if (yRises)
        return zRises ? WalkPlainSamples<XRises, true, true>(walk, s, end, v)
                      : WalkPlainSamples<XRises, true, false>(walk, s, end, v);
    return zRises ? WalkPlainSamples<XRises, false, true>(walk, s, end, v)
                  : WalkPlainSamples<XRises, false, false>(walk, s, end, v);
}

// The same walk for a run whose every sample surely lies in the range, and so on the grid: each
// sample finds its tile and cell from its own coordinates, as the full test does, so the walk keeps
// no tile edges and passes from one clear tile to the next without leaving its loop. With a factor
// of one a sample above its tile's top is only stepped over; any other is weighed in its cell, which
// gives the same (a factor of one) wherever the top would have let it pass.
template <bool UnitFactor>
SIGHT_SCALAR_WALK SIGHT_OWN_REGISTERS Sample WalkPlainSamplesInside(const PlainWalk& walk, Sample s,
                                                                    int32_t end, float& v)
{
    constexpr int32_t kShift = SightFloor::kTileShift;
    const float* const tops = walk.tops.tops;
    const auto rows = static_cast<uint32_t>(walk.tops.rows);
    const float stepX = walk.stepX, stepY = walk.stepY, stepZ = walk.stepZ;
    int32_t k = s.k;
    float x = s.x, y = s.y, z = s.z;
    // Every sample lies on the grid, so its halved coordinates truncate to indices of at least zero.
    const auto tileOf = [rows](uint32_t i, uint32_t j) { return (i >> kShift) * rows + (j >> kShift); };
    // Kept apart from v meanwhile: v might be one of the floats read here.
    float visibility = v;
    while (k < end) {
        auto i = static_cast<uint32_t>(static_cast<int32_t>(x * 0.5f));
        auto j = static_cast<uint32_t>(static_cast<int32_t>(y * 0.5f));
        if (UnitFactor) {
            // Clear air: only the walk moves on.
            while (z > tops[tileOf(i, j)]) {
                ++k, x += stepX, y += stepY, z += stepZ;
                if (k >= end) {
                    v = visibility;
                    return {k, x, y, z};
                }
                i = static_cast<uint32_t>(static_cast<int32_t>(x * 0.5f));
                j = static_cast<uint32_t>(static_cast<int32_t>(y * 0.5f));
            }
        }
        const uint16_t* cells = walk.tops.CellsOf(tileOf(i, j));
        const size_t within = SightFloor::ClearTops::Within(static_cast<int32_t>(i), static_cast<int32_t>(j));
        float f;
        if (!PlainFactor(walk, cells[within], z, f))
            break;
        const float next = visibility * f;
        if (!(next > walk.openAbove))
            break;
        visibility = next;
        ++k, x += stepX, y += stepY, z += stepZ;
    }
    v = visibility;
    return {k, x, y, z};
}

} // namespace

bool Battlefield::FindHeavyFireNearLine(float x1, float y1, float x2, float y2) const
{
    if (cellEffect_.IsEmpty())
        return false;
    // Most of a battle burns nowhere: then no line needs the cells along it looked at.
    if (heavyFireCells_ < 0) {
        const uint8_t* level = cellEffect_.As<uint8_t>();
        heavyFireCells_ = static_cast<int32_t>(
            std::count_if(level, level + cellEffect_.Count(), [](uint8_t value) { return value > 4; }));
    }
    if (heavyFireCells_ == 0)
        return false;
    auto cellOf = [](float v, int32_t count) {
        const int64_t index = TruncToIndex(v * 0.05f);
        return static_cast<int32_t>(std::clamp<int64_t>(index, 0, count - 1));
    };
    const int32_t lowX = cellOf(std::min(x1, x2), width_);
    const int32_t highX = cellOf(std::max(x1, x2), width_);
    const int32_t lowY = cellOf(std::min(y1, y2), height_);
    const int32_t highY = cellOf(std::max(y1, y2), height_);
    const PlaneLine line(x1, y1, x2, y2);
    const uint8_t* levels = cellEffect_.As<uint8_t>();

    // Only the cells within reach of the line are visited, not the whole box: in each column of
    // the grid (held contiguously) the run of cells around the line's crossing, a cell wider on
    // each side for rounding.
    const float halfRun =
        line.dx != 0.0f ? kFireReach * line.length / std::fabs(line.dx) + kCellMetres : 0.0f;
    const float slope = line.dx != 0.0f ? line.dy / line.dx : 0.0f;
    for (int32_t cx = lowX; cx <= highX; ++cx) {
        const float centreX = cx * kCellMetres + kCellMetres * 0.5f;
        int32_t fromY = lowY;
        int32_t toY = highY;
        if (line.dx != 0.0f) {
            const float crossing = y1 + (centreX - x1) * slope;
            const float from = (crossing - halfRun) * 0.05f;
            const float to = (crossing + halfRun) * 0.05f;
            // Compared as floats first: a crossing far off the map (or none) is no index.
            fromY = !(from > lowY) ? lowY : (from > highY ? highY + 1 : static_cast<int32_t>(from));
            toY = !(to < highY) ? highY : (to < lowY ? lowY - 1 : static_cast<int32_t>(to));
        }
        const uint8_t* column = levels + static_cast<size_t>(cx) * height_;
        for (int32_t cy = fromY; cy <= toY; ++cy) {
            // Eight cells at a time: a byte above 4 sets its top bit once 0x7B is added (and a
            // byte so large that it carries has its own top bit set already).
            if (cy + 8 <= toY + 1) {
                uint64_t word;
                std::memcpy(&word, column + cy, sizeof word);
                if (((word | (word + 0x7B7B7B7B7B7B7B7Bull)) & 0x8080808080808080ull) == 0) {
                    cy += 7;
                    continue;
                }
            }
            if (column[cy] <= 4)
                continue;
            const float centreY = cy * kCellMetres + kCellMetres * 0.5f;
            if (line.DistanceTo(centreX, centreY) < kFireReach)
                return true;
        }
    }
    return false;
}

bool Battlefield::TraceLineOfSight(bool lowerTarget, bool stopWhenBlocked, bool physicalOnly, float x1,
                                   float y1, float z1, float x2, float y2, float z2, float& visibility,
                                   float& distance, float* outX, float* outY, float* outZ)
{
    if (lowerTarget)
        z2 -= kLowerTarget;
    // Every line is sampled from its lower end, so that A to B and B to A meet the same samples.
    const bool swapped = x1 > x2 || (x1 == x2 && y1 > y2);
    SightLine line;
    line.stopWhenBlocked = stopWhenBlocked;
    line.physicalOnly = physicalOnly;
    line.wantsStopPoint = outX && outY && outZ;
    if (swapped) {
        line.x1 = x2, line.y1 = y2, line.z1 = z2, line.x2 = x1, line.y2 = y1, line.z2 = z1;
    } else {
        line.x1 = x1, line.y1 = y1, line.z1 = z1, line.x2 = x2, line.y2 = y2, line.z2 = z2;
    }
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float dz = z2 - z1;
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(distance <= kMaxSightMetres)) {
        visibility = 0.0f;
        return false;
    }
    line.distance = distance;
    visibility = SampleSightLine(line);

    const bool wantsPoint = outX && outY && outZ;
    if (wantsPoint && line.stopped && !swapped) {
        *outX = line.stopX, *outY = line.stopY, *outZ = line.stopZ;
    } else if (wantsPoint && swapped && visibility == 0.0f) {
        // The blocking point the caller wants is the first one seen from its own end.
        SightLine retrace = line;
        retrace.x1 = x1, retrace.y1 = y1, retrace.z1 = z1, retrace.x2 = x2, retrace.y2 = y2, retrace.z2 = z2;
        SampleSightLine(retrace);
        if (retrace.stopped) {
            *outX = retrace.stopX, *outY = retrace.stopY, *outZ = retrace.stopZ;
        } else {
            *outX = (x1 + 999.0f * x2) * 0.001f;
            *outY = (y1 + 999.0f * y2) * 0.001f;
            *outZ = (z1 + 999.0f * z2) * 0.001f;
        }
    }
    return true;
}

SIGHT_SCALAR_WALK float Battlefield::SampleSightLine(SightLine& line)
{
    const SightConditions& conditions = sightConditions_;
    const float x1 = line.x1, y1 = line.y1, z1 = line.z1;
    const float distance = line.distance;
    line.stopped = false;
    if (!(kSampleMetres < distance))
        return 1.0f;
    const float perMetre = kSampleMetres / distance;
    const float stepX = (line.x2 - x1) * perMetre;
    const float stepY = (line.y2 - y1) * perMetre;
    const float stepZ = (line.z2 - z1) * perMetre;
    const uint16_t* fine = fine_.IsEmpty() ? nullptr : fine_.As<uint16_t>();
    const float heightScale = static_cast<float>(3.0 * kHeightStep * heightUnit_);
    const float heightBase = static_cast<float>(-3.0 * heightUnit_);

    SightSampleRun run;
    run.x = x1, run.y = y1, run.z = z1 + kEyeHeight;
    run.stepX = stepX, run.stepY = stepY, run.stepZ = stepZ;
    // One sample at each even metre short of the far end.
    run.count = static_cast<int32_t>(std::ceil(distance * 0.5f)) - 1;

    sightFloor_.Refresh(fine, fineWidth_, fineHeight_, heightScale, heightBase);

    // A line asked again while nothing that decides it has changed is answered as before. A line
    // that counts only the ground is decided by its ends, its kind and the map; any other by what
    // stands beside it too, which is gathered and weighed before the kept answer is taken.
    const bool memoed = answerMemoEnabled_ && !line.wantsStopPoint;
    const SightAnswerMemo::Line asked{
        x1, y1, z1, line.x2, line.y2, line.z2, line.stopWhenBlocked, line.physicalOnly};
    const SightAnswerMemo::Entry* kept = nullptr;
    float keptVisibility = 0.0f;
    if (memoed) {
        answerMemo_.SetContext({sightFloor_.Generation(), conditions.season, conditions.weatherIndex,
                                conditions.sightFactor, widthMetres_, heightMetres_, heightScale, heightBase,
                                fineWidth_, fineHeight_});
        const bool siblings = conditions.sightFactor >= 0.0f && conditions.sightFactor <= 1.0f;
        kept = answerMemo_.FindAnswer(asked, siblings, kBlockedBelow, keptVisibility);
        if (kept && (line.physicalOnly || kept->regardless)) {
            ++answersReused_;
            return keptVisibility;
        }
    }

    // A sample at or under ground that stops lines closes the line whatever came before it, so
    // such a sample anywhere answers at once when no stop point is wanted. (A kept answer that
    // still has to be weighed was not closed so.)
    if (!line.wantsStopPoint && !kept) {
        if (sightFloor_.FindsGroundBlock(run, widthMetres_, heightMetres_, heightScale, heightBase)) {
            if (memoed)
                answerMemo_.KeepRegardless(asked, 0.0f);
            return 0.0f;
        }
    }

    // What thickens the air along the line is gathered once; a clear line skips it per sample.
    // The units beside a kept line need not be gathered while the battle names the screening
    // units as it did when the answer was kept: they are the kept ones then.
    bool fireNear = false;
    lineUnits_.clear();
    lineSmoke_.clear();
    const uint64_t screens =
        memoed && kept && sightUnits_ && !line.physicalOnly ? sightUnits_->ScreenGeneration() : 0;
    const bool keptUnits = kept && SightAnswerMemo::SameScreens(*kept, screens);
    if (!line.physicalOnly) {
        if (sightUnits_ && !keptUnits)
            sightUnits_->CollectUnitsNearLine(lineUnits_, x1, y1, line.x2, line.y2);
        if (smokeClouds_ && smokeClouds_->Count() > 0)
            SmokeCloudList::CollectNearLine(*smokeClouds_, conditions, lineSmoke_, x1, y1, line.x2, line.y2);
        fireNear = FindHeavyFireNearLine(x1, y1, line.x2, line.y2);
    }
    if (keptUnits) {
        if (!fireNear && SightAnswerMemo::SameSmoke(*kept, lineSmoke_)) {
            ++answersReused_;
            return keptVisibility;
        }
        lineUnits_.assign(kept->units, kept->units + kept->unitCount);
    }
    // A heavy fire's cells are not kept with an answer, so a line near one is always walked.
    if (!memoed || fireNear)
        return WalkSightLine(line, run, fireNear);
    if (kept && !keptUnits && SightAnswerMemo::SameSurroundings(*kept, lineUnits_, lineSmoke_)) {
        ++answersReused_;
        return keptVisibility;
    }
    const float visibility = WalkSightLine(line, run, fireNear);
    // The walk marks the clouds it has passed; they are kept as gathered.
    for (SmokeCrossing& cloud : lineSmoke_)
        cloud.state = 0;
    // Units and smoke only thin the air: a line closed with neither beside it stays closed.
    if (visibility == 0.0f && lineUnits_.empty() && lineSmoke_.empty())
        answerMemo_.KeepRegardless(asked, visibility);
    else
        answerMemo_.Keep(asked, visibility, lineUnits_, lineSmoke_,
                         sightUnits_ && !line.physicalOnly ? sightUnits_->ScreenGeneration() : 0);
    return visibility;
}

SIGHT_SCALAR_WALK float Battlefield::WalkSightLine(SightLine& line, const SightSampleRun& run, bool fireNear)
{
    const SightConditions& conditions = sightConditions_;
    const float x1 = run.x, y1 = run.y;
    const float distance = line.distance;
    const float stepX = run.stepX, stepY = run.stepY, stepZ = run.stepZ;
    const uint16_t* fine = fine_.IsEmpty() ? nullptr : fine_.As<uint16_t>();
    const float heightScale = static_cast<float>(3.0 * kHeightStep * heightUnit_);
    const float heightBase = static_cast<float>(-3.0 * heightUnit_);
    const float haze = sight::kHaze[std::clamp(conditions.weatherIndex, 0, 3)];
    // A unit screens only the few samples beside it: the runs of samples that may pass near some
    // unit, in order and joined where they meet, so that the others skip the units.
    lineScreenSpans_.clear();
    for (const UnitScreen& unit : lineUnits_) {
        int32_t from = 0, to = 0;
        if (run.SpanNear(unit.x, unit.y, unit.radius, from, to))
            lineScreenSpans_.push_back({from, to});
    }
    std::sort(lineScreenSpans_.begin(), lineScreenSpans_.end());
    size_t joined = 0;
    for (const ScreenSpan& span : lineScreenSpans_) {
        if (joined > 0 && span.first <= lineScreenSpans_[joined - 1].last + 1)
            lineScreenSpans_[joined - 1].last = std::max(lineScreenSpans_[joined - 1].last, span.last);
        else
            lineScreenSpans_[joined++] = span;
    }
    lineScreenSpans_.resize(joined);
    lineScreenSpans_.push_back({INT32_MAX, INT32_MAX});
    const ScreenSpan* screenSpan = lineScreenSpans_.data();
    const bool smokeOrFire = fireNear || !lineSmoke_.empty();

    if (transparencySeason_ != conditions.season) {
        for (int32_t type = 0; type < 64; ++type) {
            const float p = sight::kObstacles[type].sight;
            sightTransparency_[type] = sight::ThinsInSeason(type, conditions.season) ? p * 0.4f + 0.6f : p;
        }
        transparencySeason_ = conditions.season;
    }
    const float* transparency = sightTransparency_;
    const float baseFactor = line.physicalOnly ? 1.0f : conditions.sightFactor;
    const bool bothInside = x1 >= 0.0f && y1 >= 0.0f && x1 < widthMetres_ && y1 < heightMetres_ &&
                            line.x2 >= 0.0f && line.y2 >= 0.0f && line.x2 < widthMetres_ &&
                            line.y2 < heightMetres_;
    // A sample is looked at when it lies on the fine grid (its halved coordinates truncate to an
    // index inside) and, unless both ends are on the map, on the map too: one range a coordinate.
    const float gridX = static_cast<float>(2 * static_cast<int64_t>(fineWidth_));
    const float gridY = static_cast<float>(2 * static_cast<int64_t>(fineHeight_));
    const float lowX = bothInside ? std::nextafter(-2.0f, 0.0f) : 0.0f;
    const float lowY = lowX;
    const float highX = bothInside ? gridX : std::min(widthMetres_, gridX);
    const float highY = bothInside ? gridY : std::min(heightMetres_, gridY);
    // A line well inside needs no test a sample.
    const SampleRange range{lowX, highX, lowY, highY};
    const bool surelyInside = SurelyInside(run, range);
    // Past this every sample is skipped (the range above needs a grid at least a cell wide).
    if (!fine || fineWidth_ <= 0 || fineHeight_ <= 0)
        return 1.0f;
    // Samples within kNearEndMetres of either end, by index: the first four, and from nearTail on.
    constexpr int32_t kNearStartSamples = 4;
    int32_t nearTail = run.count;
    while (nearTail > 0 && distance - static_cast<float>(2 * nearTail) < kNearEndMetres)
        --nearTail;

    const PlainWalk walk{sightFloor_.Tops(),
                         range,
                         surelyInside,
                         baseFactor,
                         line.stopWhenBlocked ? kBlockedAtOrUnder : 0.0f,
                         transparency,
                         heightScale,
                         heightBase,
                         stepX,
                         stepY,
                         stepZ};
    const bool xRises = stepX >= 0.0f;
    const bool yRises = stepY >= 0.0f;
    const bool zRises = stepZ >= 0.0f;
    bool entered = false;
    bool inside = false;
    bool previousWall = false;
    bool nearEnd = false;
    bool graceUsed = false;
    float v = 1.0f;
    float x = x1, y = y1, z = run.z;
    for (int32_t k = 0; k < run.count; ++k, x += stepX, y += stepY, z += stepZ) {
        while (k > screenSpan->last)
            ++screenSpan;
        // Most samples of a line pass in the open, away from both ends, units, smoke and fire,
        // and outside buildings: in clear air above everything in their tile or their own cell
        // each takes only the sight factor, through an obstacle that factor and what the obstacle
        // lets pass, as the full test below would give them, until one is not so plain or would
        // close the line. Once one has been taken so, the full test's grace and wall state is
        // clear.
        if (!inside && !entered && !smokeOrFire) {
            const int32_t plainEnd = std::min(nearTail, screenSpan->first);
            const int32_t plainFrom = k;
            if (k >= kNearStartSamples && k < plainEnd) {
                const Sample from{k, x, y, z};
                Sample to;
                if (surelyInside)
                    to = baseFactor == 1.0f ? WalkPlainSamplesInside<true>(walk, from, plainEnd, v)
                                            : WalkPlainSamplesInside<false>(walk, from, plainEnd, v);
                else
                    to = xRises ? WalkPlainSamples<true>(walk, yRises, zRises, from, plainEnd, v)
                                : WalkPlainSamples<false>(walk, yRises, zRises, from, plainEnd, v);
                k = to.k, x = to.x, y = to.y, z = to.z;
            }
            if (k != plainFrom)
                graceUsed = previousWall = false;
            if (k >= run.count)
                break;
        }
        const bool firstSample = k == 0;
        if (k < kNearStartSamples || k >= nearTail) {
            nearEnd = !graceUsed;
        } else {
            nearEnd = false;
            graceUsed = false;
        }
        if (!surelyInside && !range.Holds(x, y)) {
            previousWall = false;
            continue;
        }
        const bool unitsHere = k >= screenSpan->first;
        const auto i = static_cast<int32_t>(x * 0.5f);
        const auto j = static_cast<int32_t>(y * 0.5f);
        const uint16_t cell = sightFloor_.CellAt(i, j);
        const int32_t type = cell >> 10;
        const float ground = (cell & kHeightIndexMask) * heightScale + heightBase;

        float f = baseFactor;
        bool hazeHere = smokeOrFire || unitsHere;
        bool wallHere = false;
        bool insideHere = false;
        const SampleClass sampleClass = sight::kClasses[type];
        if (z <= ground && sampleClass != SampleClass::kNeverBlocks) {
            f = 0.0f;
        } else if (sampleClass == SampleClass::kStructure && z <= ground + sight::StructureHeight(type)) {
            if (type == 50) {
                f = 0.0f;
            } else if (inside || firstSample) {
                f *= type == 46 ? 0.966f : 0.88f;
            } else {
                // A line that enters a building cannot come out of it into the open again.
                entered = true;
                f *= nearEnd ? 0.95f : 0.45f;
                graceUsed = graceUsed || nearEnd;
            }
            insideHere = true;
            hazeHere = false;
        } else if (sampleClass == SampleClass::kOpen || sampleClass == SampleClass::kStructure) {
            if (entered)
                f = 0.0f;
        } else if (sampleClass == SampleClass::kObstacle) {
            if (entered) {
                f = 0.0f;
            } else if (z <= ground + sight::kObstacles[type].height) {
                if (type == sight::kWallType) {
                    // A wall two samples thick is counted once.
                    wallHere = true;
                    if (!previousWall)
                        f = nearEnd ? f * transparency[type] : 0.0f;
                } else {
                    f *= transparency[type];
                }
            }
        }
        if (inside && !insideHere) {
            f *= nearEnd ? 0.95f : 0.45f;
            graceUsed = graceUsed || nearEnd;
        }
        inside = insideHere;
        previousWall = wallHere;

        if (hazeHere && f > 0.0f) {
            float count = 0.0f;
            for (SmokeCrossing& cloud : lineSmoke_) {
                if (cloud.state == 2)
                    continue;
                if (std::fabs(x - cloud.x) <= cloud.radius && std::fabs(y - cloud.y) <= cloud.radius) {
                    cloud.state = 1;
                    count += cloud.weight;
                } else if (cloud.state == 1) {
                    cloud.state = 2;
                }
            }
            if (unitsHere) {
                for (const UnitScreen& unit : lineUnits_) {
                    const float ux = x - unit.x;
                    const float uy = y - unit.y;
                    if (std::fabs(ux) <= unit.radius && std::fabs(uy) <= unit.radius &&
                        ux * ux + uy * uy <= unit.radius * unit.radius)
                        count += 3.0f;
                }
            }
            if (fireNear) {
                const int32_t cx = std::min(static_cast<int32_t>(x * 0.05f), width_ - 1);
                const int32_t cy = std::min(static_cast<int32_t>(y * 0.05f), height_ - 1);
                const uint8_t level = cellEffect_.At<uint8_t>(cx, cy);
                if (level >= 5) {
                    const float reach = level == 5 ? 4.0f : 8.0f;
                    if (std::fabs(x - (cx * kCellMetres + kCellMetres * 0.5f)) <= reach &&
                        std::fabs(y - (cy * kCellMetres + kCellMetres * 0.5f)) <= reach)
                        count += 1.0f;
                }
            }
            if (count > 0.0f)
                f *= std::pow(haze, count);
        }

        v *= f;
        if (line.stopWhenBlocked && v < kBlockedBelow) {
            line.stopped = true;
            line.stopX = x;
            line.stopY = y;
            line.stopZ = std::max(z - kEyeHeight, static_cast<float>(GroundHeight(x, y)));
            return 0.0f;
        }
        // Nothing brings a closed line back; the remaining samples cannot change the answer.
        if (v == 0.0f)
            return 0.0f;
    }
    return v;
}

int32_t Battlefield::FindCoverObstacle(float x1, float y1, float z1, float x2, float y2, float z2) const
{
    if (cells_.IsEmpty() || !(x2 >= 0.0f) || !(y2 >= 0.0f))
        return -1;
    const int64_t cx = TruncToIndex(x2 * 0.05f);
    const int64_t cy = TruncToIndex(y2 * 0.05f);
    if (cx >= width_ || cy >= height_)
        return -1;
    const CellRecord& cell = cells_.At<CellRecord>(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    const float dz = z1 - z2;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if ((cell.flags & kCellShapeBits) == 0 || !(length < 5000.0f) || length <= 0.0f)
        return -1;
    const int32_t ownType = TerrainAt(x2, y2);
    const float perMetre = 1.0f / length;
    for (float t = kSampleMetres; t <= 15.0f; t += kSampleMetres) {
        const float x = x2 + dx * perMetre * t;
        const float y = y2 + dy * perMetre * t;
        const float z = z2 + kEyeHeight + dz * perMetre * t;
        const int32_t type = TerrainAt(x, y);
        if (type == ownType && t < 5.0f)
            continue;
        const float ground = static_cast<float>(GroundHeight(x, y));
        if ((type == 42 || type == 43 || type == 44) && z <= ground + 2.4f)
            return type;
        if (type == sight::kWallType && z <= ground + 4.5f)
            return type;
    }
    return -1;
}
