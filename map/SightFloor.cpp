#include "map/SightFloor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "map/SightTables.h"

namespace {

// The low ten bits of a fine cell are its height index, the top six its type.
constexpr uint16_t kHeightBits = 0x3FF;
constexpr int32_t kTypeShift = 10;
// Room for the double arithmetic of the bounds themselves.
constexpr double kPositionSlack = 1.0e-6;
// Room for a ground height worked out with or without a fused multiply and add.
constexpr double kGroundSlack = 1.0e-3;
// Room above a tile's top for the same, relative to the height and at least this.
constexpr double kTopRelativeSlack = 1.0e-6;

// How far above its ground a cell's type holds a line back: a building's walls, an obstacle's
// height; nothing above the ground for open types. Never for types no line is ever stopped by.
float RisesAboveGround(int32_t type)
{
    switch (sight::kClasses[type]) {
    case sight::SampleClass::kStructure:
        return sight::StructureHeight(type);
    case sight::SampleClass::kObstacle:
        return sight::kObstacles[type].height;
    default:
        return 0.0f;
    }
}

// The samples a line is tried at, in sixteenths of it: the middle first, then the quarters, the
// eighths and the sixteenths between them.
constexpr int64_t kProbeSixteenths[] = {8, 4, 12, 2, 6, 10, 14};

// A top raised by room for the rounding of the sampling loop's own sums.
float WithRoom(float top)
{
    if (!std::isfinite(top))
        return top;
    const double room = kGroundSlack + kTopRelativeSlack * std::fabs(static_cast<double>(top));
    return static_cast<float>(static_cast<double>(top) + room);
}

std::atomic<uint64_t> gFloorGenerations{0};

} // namespace

uint64_t SightFloor::NextGeneration()
{
    return gFloorGenerations.fetch_add(1, std::memory_order_relaxed) + 1;
}

void SightFloor::RefreshTile(const uint16_t* fine, int32_t tile)
{
    const int64_t tx = tile / rows_, ty = tile % rows_;
    const int64_t i0 = tx * kTileCells, j0 = ty * kTileCells;
    const int64_t i1 = std::min<int64_t>(i0 + kTileCells, fineWidth_);
    const int64_t j1 = std::min<int64_t>(j0 + kTileCells, fineHeight_);
    float top = -std::numeric_limits<float>::infinity();
    uint16_t* copy = cellStore_.data() + cellOffset_ + (static_cast<size_t>(tile) << (2 * kTileShift));
    for (int64_t i = i0; i < i1; ++i) {
        const uint16_t* column = fine + i * fineHeight_;
        for (int64_t j = j0; j < j1; ++j) {
            const uint16_t cell = column[j];
            const auto within = static_cast<size_t>(((i - i0) << kTileShift) + (j - j0));
            copy[within] = cell;
            const int32_t type = cell >> kTypeShift;
            if (sight::kClasses[type] == sight::SampleClass::kNeverBlocks)
                continue;
            // As the sampling loop works out the ground and what stands on it.
            const float ground = (cell & kHeightBits) * heightScale_ + heightBase_;
            top = std::max(top, ground + RisesAboveGround(type));
        }
    }
    tops_[tile] = WithRoom(top);
    // The tile's blocks: a tile's first cell starts a block, and cells past the grid's edge are
    // never asked about.
    for (int64_t i = i0; i < i1; i += 2) {
        for (int64_t j = j0; j < j1; j += 2) {
            uint16_t low = kNoBlockGround - 1;
            for (int64_t bi = i; bi < std::min(i + 2, i1); ++bi) {
                for (int64_t bj = j; bj < std::min(j + 2, j1); ++bj) {
                    const uint16_t cell = fine[bi * fineHeight_ + bj];
                    const bool never =
                        sight::kClasses[cell >> kTypeShift] == sight::SampleClass::kNeverBlocks;
                    low = never || low == kNoBlockGround ? kNoBlockGround
                                                         : std::min<uint16_t>(low, cell & kHeightBits);
                }
            }
            blockGround_[static_cast<size_t>((i >> 1) * blockRows_ + (j >> 1))] = low;
        }
    }
}

void SightFloor::Rework(const uint16_t* fine, int32_t fineWidth, int32_t fineHeight, float heightScale,
                        float heightBase)
{
    generation_ = NextGeneration();
    if (!fine || fineWidth <= 0 || fineHeight <= 0) {
        tops_.clear();
        cellStore_.clear();
        blockGround_.clear();
        blockRows_ = 0;
        cellOffset_ = 0;
        dirty_.clear();
        changed_.clear();
        columns_ = rows_ = 0;
        fineWidth_ = fineHeight_ = 0;
        stale_ = true;
        return;
    }
    // Past an eighth of the tiles one sweep over the grid costs no more than tile by tile.
    if (stale_ || fineWidth != fineWidth_ || fineHeight != fineHeight_ || heightScale != heightScale_ ||
        heightBase != heightBase_ || changed_.size() > dirty_.size() / 8) {
        fineWidth_ = fineWidth;
        fineHeight_ = fineHeight;
        heightScale_ = heightScale;
        heightBase_ = heightBase;
        columns_ = (fineWidth + kTileCells - 1) >> kTileShift;
        rows_ = (fineHeight + kTileCells - 1) >> kTileShift;
        const auto tiles = static_cast<size_t>(columns_ * rows_);
        tops_.assign(tiles, 0.0f);
        // A cache line's worth more, to start the first tile on one.
        constexpr size_t kLine = 64;
        cellStore_.assign((tiles << (2 * kTileShift)) + kLine / sizeof(uint16_t), 0);
        const size_t offset = (kLine - reinterpret_cast<uintptr_t>(cellStore_.data()) % kLine) % kLine;
        cellOffset_ = offset / sizeof(uint16_t);
        blockRows_ = (fineHeight + 1) >> 1;
        blockGround_.assign(static_cast<size_t>(((fineWidth + 1) >> 1) * blockRows_), kNoBlockGround);
        dirty_.assign(tiles, 0);
        changed_.clear();
        for (int32_t tile = 0; tile < static_cast<int32_t>(tiles); ++tile)
            RefreshTile(fine, tile);
        stale_ = false;
        return;
    }
    for (const int32_t tile : changed_) {
        RefreshTile(fine, tile);
        dirty_[static_cast<size_t>(tile)] = 0;
    }
    changed_.clear();
}

template <bool kChecked>
bool SightFloor::ProbesFindGround(const ProbeLine& line, int64_t last, float heightScale,
                                  float heightBase) const
{
    const uint16_t* blocks = blockGround_.data();
    const auto blockRows = static_cast<size_t>(blockRows_);
    // The lowest ground of the cells of the block holding cell (i, j), as the sampling loop works
    // a ground out (the lowest index gives the lowest ground, the scale being positive), or minus
    // infinity where one of them never stops a line.
    const auto groundOf = [&](int32_t i, int32_t j) {
        const uint16_t low = blocks[static_cast<size_t>(i >> 1) * blockRows + static_cast<size_t>(j >> 1)];
        if (low == kNoBlockGround)
            return -std::numeric_limits<float>::infinity();
        return static_cast<float>(low) * heightScale + heightBase;
    };
    for (const int64_t part : kProbeSixteenths) {
        const auto k = static_cast<double>((last * part) >> 4);
        // Halved, as the sampling loop finds a sample's cell by halving and truncating.
        const double lowI = line.lowI + k * line.lowIRate, highI = line.highI + k * line.highIRate;
        const double lowJ = line.lowJ + k * line.lowJRate, highJ = line.highJ + k * line.highJRate;
        if constexpr (kChecked) {
            if (!(lowI >= 0.0 && highI < line.endI && lowJ >= 0.0 && highJ < line.endJ))
                continue;
        }
        // The sample's error is under half a metre: it lies in one cell or in two beside each other.
        const auto i0 = static_cast<int32_t>(lowI), i1 = static_cast<int32_t>(highI);
        const auto j0 = static_cast<int32_t>(lowJ), j1 = static_cast<int32_t>(highJ);
        float ground = groundOf(i0, j0);
        if (((i0 ^ i1) | (j0 ^ j1)) >> 1 != 0) [[unlikely]]
            ground = std::min({ground, groundOf(i1, j0), groundOf(i0, j1), groundOf(i1, j1)});
        if (line.top + k * line.topRate <= static_cast<double>(ground))
            return true;
    }
    return false;
}

bool SightFloor::FindsGroundBlock(const SightSampleRun& run, float limitX, float limitY, float heightScale,
                                  float heightBase) const
{
    if (run.count <= 0 || cellStore_.empty() || !(heightScale > 0.0f))
        return false;
    const double x0 = run.x, y0 = run.y, z0 = run.z;
    const double sx = run.stepX, sy = run.stepY, sz = run.stepZ;
    if (!std::isfinite(x0 + y0 + z0 + sx + sy + sz + heightBase + heightScale) || !(limitX > 0.0f) ||
        !(limitY > 0.0f))
        return false;
    const int64_t last = run.count - 1;
    const auto lastD = static_cast<double>(last);
    // Sample k of the loop lies within k additions' rounding of the exact point x0 + k sx. Every
    // partial sum stays within half a metre of its exact point (checked next), so these bound
    // the magnitude of each of them and so the rounding of each addition. Each magnitude is
    // finite (the start and steps are, and a count of samples times a float step stays far
    // inside a double) and at least one, as the unchecked bound asks.
    const double endX = x0 + lastD * sx, endY = y0 + lastD * sy, endZ = z0 + lastD * sz;
    const double ux = SightSampleRun::UncheckedAdditionErrorBound(std::max(std::fabs(x0), std::fabs(endX)) +
                                                                  std::fabs(sx) + 1.0);
    const double uy = SightSampleRun::UncheckedAdditionErrorBound(std::max(std::fabs(y0), std::fabs(endY)) +
                                                                  std::fabs(sy) + 1.0);
    const double uz = SightSampleRun::UncheckedAdditionErrorBound(std::max(std::fabs(z0), std::fabs(endZ)) +
                                                                  std::fabs(sz) + 1.0);
    if (lastD * std::max({ux, uy, uz}) > 0.5)
        return false;
    // Sample k lies between low + k lowRate and high + k highRate (halved in the plane), and at or
    // under top + k topRate with room for the ground's own rounding: the exact point and its
    // error bound, taken together.
    ProbeLine line;
    line.lowI = (x0 - kPositionSlack) * 0.5, line.lowIRate = (sx - ux) * 0.5;
    line.highI = (x0 + kPositionSlack) * 0.5, line.highIRate = (sx + ux) * 0.5;
    line.lowJ = (y0 - kPositionSlack) * 0.5, line.lowJRate = (sy - uy) * 0.5;
    line.highJ = (y0 + kPositionSlack) * 0.5, line.highJRate = (sy + uy) * 0.5;
    line.top = z0 + kPositionSlack + kGroundSlack, line.topRate = sz + uz;
    line.endI = std::min<double>(limitX, 2.0 * fineWidth_) * 0.5;
    line.endJ = std::min<double>(limitY, 2.0 * fineHeight_) * 0.5;
    // The bounds are straight in k, so a line whose ends lie well inside the grid and the map
    // has every sample inside, and needs no test a sample.
    constexpr double kInside = 1.0e-6;
    const double lastLowI = line.lowI + lastD * line.lowIRate,
                 lastHighI = line.highI + lastD * line.highIRate;
    const double lastLowJ = line.lowJ + lastD * line.lowJRate,
                 lastHighJ = line.highJ + lastD * line.highJRate;
    const bool inside =
        std::min(line.lowI, lastLowI) >= kInside && std::max(line.highI, lastHighI) < line.endI - kInside &&
        std::min(line.lowJ, lastLowJ) >= kInside && std::max(line.highJ, lastHighJ) < line.endJ - kInside;
    return inside ? ProbesFindGround<false>(line, last, heightScale, heightBase)
                  : ProbesFindGround<true>(line, last, heightScale, heightBase);
}
