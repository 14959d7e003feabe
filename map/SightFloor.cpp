#include "map/SightFloor.h"

#include <algorithm>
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

// Tiles a side of the coarser squares a line is first walked over; their highest tile floors are
// kept after the tiles' floors in the same list, square columns after square columns.
constexpr int32_t kSquareShift = 2;
constexpr double kSquareMetres = SightFloor::kTileMetres * (1 << kSquareShift);

// The line is first tried at the samples that split it into this many equal parts, and in halves
// and quarters of that on the way.
constexpr int64_t kProbeParts = 8;

// A top raised by room for the rounding of the sampling loop's own sums.
float WithRoom(float top)
{
    if (!std::isfinite(top))
        return top;
    const double room = kGroundSlack + kTopRelativeSlack * std::fabs(static_cast<double>(top));
    return static_cast<float>(static_cast<double>(top) + room);
}

int64_t SquaresFor(int64_t tiles)
{
    return (tiles + (1 << kSquareShift) - 1) >> kSquareShift;
}

int64_t FloorToInt(double v)
{
    const auto truncated = static_cast<int64_t>(v);
    return static_cast<double>(truncated) > v ? truncated - 1 : truncated;
}

} // namespace

void SightFloor::RefreshTile(const uint16_t* fine, int32_t tile)
{
    const int64_t tx = tile / rows_, ty = tile % rows_;
    const int64_t i0 = tx * kTileCells, j0 = ty * kTileCells;
    const int64_t i1 = std::min<int64_t>(i0 + kTileCells, fineWidth_);
    const int64_t j1 = std::min<int64_t>(j0 + kTileCells, fineHeight_);
    uint16_t lowest = kHeightBits;
    bool neverStops = false;
    float top = -std::numeric_limits<float>::infinity();
    uint16_t* copy = cellStore_.data() + cellOffset_ + (static_cast<size_t>(tile) << (2 * kTileShift));
    float* cellTops = cellTops_.data() + (static_cast<size_t>(tile) << (2 * kTileShift));
    for (int64_t i = i0; i < i1; ++i) {
        const uint16_t* column = fine + i * fineHeight_;
        for (int64_t j = j0; j < j1; ++j) {
            const uint16_t cell = column[j];
            const auto within = static_cast<size_t>(((i - i0) << kTileShift) + (j - j0));
            copy[within] = cell;
            const int32_t type = cell >> kTypeShift;
            lowest = std::min<uint16_t>(lowest, cell & kHeightBits);
            if (sight::kClasses[type] == sight::SampleClass::kNeverBlocks) {
                neverStops = true;
                cellTops[within] = -std::numeric_limits<float>::infinity();
                continue;
            }
            // As the sampling loop works out the ground and what stands on it.
            const float ground = (cell & kHeightBits) * heightScale_ + heightBase_;
            const float cellTop = ground + RisesAboveGround(type);
            cellTops[within] = WithRoom(cellTop);
            top = std::max(top, cellTop);
        }
    }
    floor_[tile] = neverStops ? kNoFloor : lowest;
    tops_[tile] = WithRoom(top);
}

void SightFloor::Refresh(const uint16_t* fine, int32_t fineWidth, int32_t fineHeight, float heightScale,
                         float heightBase)
{
    if (!fine || fineWidth <= 0 || fineHeight <= 0) {
        floor_.clear();
        tops_.clear();
        cellTops_.clear();
        cellStore_.clear();
        cellOffset_ = 0;
        dirty_.clear();
        changed_.clear();
        columns_ = rows_ = 0;
        fineWidth_ = fineHeight_ = 0;
        stale_ = true;
        return;
    }
    // A square's floor is the highest of its tiles' floors.
    const auto refreshSquare = [this](int64_t qx, int64_t qy) {
        constexpr int64_t kSide = int64_t{1} << kSquareShift;
        uint16_t highest = kNoFloor;
        for (int64_t tx = qx * kSide; tx < std::min(columns_, (qx + 1) * kSide); ++tx)
            for (int64_t ty = qy * kSide; ty < std::min(rows_, (qy + 1) * kSide); ++ty) {
                const uint16_t value = floor_[static_cast<size_t>(tx * rows_ + ty)];
                if (value != kNoFloor && (highest == kNoFloor || value > highest))
                    highest = value;
            }
        floor_[static_cast<size_t>(columns_ * rows_ + qx * SquaresFor(rows_) + qy)] = highest;
    };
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
        floor_.assign(tiles + static_cast<size_t>(SquaresFor(columns_) * SquaresFor(rows_)), kNoFloor);
        tops_.assign(tiles, 0.0f);
        // Cells past the grid's edge in its last tiles are never asked about.
        cellTops_.assign(tiles << (2 * kTileShift), std::numeric_limits<float>::infinity());
        // A cache line's worth more, to start the first tile on one.
        constexpr size_t kLine = 64;
        cellStore_.assign((tiles << (2 * kTileShift)) + kLine / sizeof(uint16_t), 0);
        const size_t offset = (kLine - reinterpret_cast<uintptr_t>(cellStore_.data()) % kLine) % kLine;
        cellOffset_ = offset / sizeof(uint16_t);
        dirty_.assign(tiles, 0);
        changed_.clear();
        for (int32_t tile = 0; tile < static_cast<int32_t>(tiles); ++tile)
            RefreshTile(fine, tile);
        for (int64_t qx = 0; qx < SquaresFor(columns_); ++qx)
            for (int64_t qy = 0; qy < SquaresFor(rows_); ++qy)
                refreshSquare(qx, qy);
        stale_ = false;
        return;
    }
    for (const int32_t tile : changed_) {
        RefreshTile(fine, tile);
        dirty_[static_cast<size_t>(tile)] = 0;
    }
    for (const int32_t tile : changed_)
        refreshSquare((tile / rows_) >> kSquareShift, (tile % rows_) >> kSquareShift);
    changed_.clear();
}

bool SightFloor::FindsGroundBlock(const SightSampleRun& run, float limitX, float limitY, float heightScale,
                                  float heightBase) const
{
    if (run.count <= 0 || floor_.empty() || !(heightScale > 0.0f))
        return false;
    const double x0 = run.x, y0 = run.y, z0 = run.z;
    const double sx = run.stepX, sy = run.stepY, sz = run.stepZ;
    if (!std::isfinite(x0 + y0 + z0 + sx + sy + sz + heightBase) || !(limitX > 0.0f) || !(limitY > 0.0f))
        return false;
    const int64_t last = run.count - 1;
    const auto lastD = static_cast<double>(last);
    // Sample k of the loop lies within k additions' rounding of the exact point x0 + k sx. Every
    // partial sum stays within half a metre of its exact point (checked next), so these bound
    // the magnitude of each of them and so the rounding of each addition.
    const double ux = SightSampleRun::AdditionErrorBound(std::max(std::fabs(x0), std::fabs(x0 + lastD * sx)) +
                                                         std::fabs(sx) + 1.0);
    const double uy = SightSampleRun::AdditionErrorBound(std::max(std::fabs(y0), std::fabs(y0 + lastD * sy)) +
                                                         std::fabs(sy) + 1.0);
    const double uz = SightSampleRun::AdditionErrorBound(std::max(std::fabs(z0), std::fabs(z0 + lastD * sz)) +
                                                         std::fabs(sz) + 1.0);
    if (lastD * std::max({ux, uy, uz}) > 0.5)
        return false;
    const double maxX = std::min<double>(limitX, 2.0 * fineWidth_);
    const double maxY = std::min<double>(limitY, 2.0 * fineHeight_);
    constexpr double kInverseTile = 1.0 / kTileMetres;

    // Whether sample k surely lies inside one tile and below the lowest ground of it.
    auto blockedAt = [&](int64_t k) {
        const auto kd = static_cast<double>(k);
        const double X = x0 + kd * sx, Y = y0 + kd * sy, Z = z0 + kd * sz;
        const double ex = kd * ux + kPositionSlack, ey = kd * uy + kPositionSlack,
                     ez = kd * uz + kPositionSlack;
        if (!(X - ex >= 0.0 && X + ex < maxX && Y - ey >= 0.0 && Y + ey < maxY))
            return false;
        const auto tx = static_cast<int64_t>((X - ex) * kInverseTile);
        const auto ty = static_cast<int64_t>((Y - ey) * kInverseTile);
        if (static_cast<int64_t>((X + ex) * kInverseTile) != tx ||
            static_cast<int64_t>((Y + ey) * kInverseTile) != ty)
            return false;
        const int32_t index = FloorIndex(tx, ty);
        if (index < 0)
            return false;
        // As the sampling loop works out a cell's ground.
        const float ground = static_cast<float>(index) * heightScale + heightBase;
        return Z + ez + kGroundSlack <= ground;
    };

    // Ground that closes a line mostly rises over a long stretch of it, under many samples: a few
    // samples spread evenly along the line, the middle first, find most such lines before any walk.
    for (int64_t parts = 2; parts <= kProbeParts; parts *= 2)
        for (int64_t part = 1; part < parts; part += 2)
            if (blockedAt(last * part / parts))
                return true;

    // Square by square and, where a square's highest floor is not plainly under the lowest sample
    // in it, tile by tile along that part of the line, as grid walks: within a tile the lowest
    // sample is at one end of its run, and the one next to it is tried too in case the end lies
    // too near the tile's edge to be sure. A tile whose floor is plainly above the lowest sample
    // is passed over before the careful test; the walks only propose, the careful test decides.
    // A walk over squares of the given side from sample `from` to `to` calls visit(column, row,
    // first, last sample) for each square until it says it is done.
    const auto walk = [&](double side, int64_t from, int64_t to, const auto& visit) {
        constexpr double kFar = 1.0e30;
        const double inverse = 1.0 / side;
        const auto fromD = static_cast<double>(from);
        const auto toD = static_cast<double>(to);
        int64_t cx = FloorToInt((x0 + fromD * sx) * inverse), cy = FloorToInt((y0 + fromD * sy) * inverse);
        const int64_t stepCx = sx > 0.0 ? 1 : -1, stepCy = sy > 0.0 ? 1 : -1;
        const double deltaX = sx != 0.0 ? side / std::fabs(sx) : kFar;
        const double deltaY = sy != 0.0 ? side / std::fabs(sy) : kFar;
        double nextX = sx != 0.0 ? (static_cast<double>(cx + (sx > 0.0 ? 1 : 0)) * side - x0) / sx : kFar;
        double nextY = sy != 0.0 ? (static_cast<double>(cy + (sy > 0.0 ? 1 : 0)) * side - y0) / sy : kFar;
        int64_t k = from;
        while (k <= to) {
            const double leave = std::min(nextX, nextY);
            const int64_t end = leave >= toD ? to : static_cast<int64_t>(std::max(leave, -1.0));
            if (end >= k) {
                if (visit(cx, cy, k, end))
                    return true;
                k = end + 1;
            }
            if (nextX < nextY) {
                cx += stepCx;
                nextX += deltaX;
            } else {
                cy += stepCy;
                nextY += deltaY;
            }
        }
        return false;
    };
    // Whether the lowest of samples k to end may lie at or under the floor of the given index.
    const auto mayBeUnder = [&](int32_t index, int64_t k, int64_t end) {
        const int64_t low = sz < 0.0 ? end : k;
        const double ground = static_cast<float>(index) * heightScale + heightBase;
        return z0 + static_cast<double>(low) * sz <= ground;
    };
    const auto tile = [&](int64_t tx, int64_t ty, int64_t k, int64_t end) {
        const int32_t index = FloorIndex(tx, ty);
        if (index < 0 || !mayBeUnder(index, k, end))
            return false;
        const int64_t low = sz < 0.0 ? end : k;
        const int64_t next = sz < 0.0 ? low - 1 : low + 1;
        return blockedAt(low) || (next >= k && next <= end && blockedAt(next));
    };
    const int64_t squareColumns = SquaresFor(columns_), squareRows = SquaresFor(rows_);
    const auto square = [&](int64_t qx, int64_t qy, int64_t k, int64_t end) {
        if (qx < 0 || qy < 0 || qx >= squareColumns || qy >= squareRows)
            return false;
        const uint16_t highest = floor_[static_cast<size_t>(columns_ * rows_ + qx * squareRows + qy)];
        // A sample further each way, for the rounding of the two walks' borders.
        return highest != kNoFloor &&
               mayBeUnder(highest, std::max<int64_t>(k - 1, 0), std::min<int64_t>(end + 1, last)) &&
               walk(kTileMetres, k, end, tile);
    };
    return walk(kSquareMetres, 0, last, square);
}
