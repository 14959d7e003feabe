#include "map/SightFloor.h"

#include <algorithm>
#include <cmath>

#include "map/SightTables.h"

namespace {

// The low ten bits of a fine cell are its height index, the top six its type.
constexpr uint16_t kHeightBits = 0x3FF;
constexpr int32_t kTypeShift = 10;
// Room for the double arithmetic of the bounds themselves.
constexpr double kPositionSlack = 1.0e-6;
// Room for a ground height worked out with or without a fused multiply and add.
constexpr double kGroundSlack = 1.0e-3;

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
    uint16_t* copy = cellStore_.data() + cellOffset_ + (static_cast<size_t>(tile) << (2 * kTileShift));
    for (int64_t i = i0; i < i1; ++i) {
        const uint16_t* column = fine + i * fineHeight_;
        for (int64_t j = j0; j < j1; ++j) {
            const uint16_t cell = column[j];
            copy[((i - i0) << kTileShift) + (j - j0)] = cell;
            neverStops =
                neverStops || sight::kClasses[cell >> kTypeShift] == sight::SampleClass::kNeverBlocks;
            lowest = std::min<uint16_t>(lowest, cell & kHeightBits);
        }
    }
    floor_[tile] = neverStops ? kNoFloor : lowest;
}

void SightFloor::Refresh(const uint16_t* fine, int32_t fineWidth, int32_t fineHeight)
{
    if (!fine || fineWidth <= 0 || fineHeight <= 0) {
        floor_.clear();
        cellStore_.clear();
        cellOffset_ = 0;
        dirty_.clear();
        changed_.clear();
        columns_ = rows_ = 0;
        fineWidth_ = fineHeight_ = 0;
        stale_ = true;
        return;
    }
    // Past an eighth of the tiles one sweep over the grid costs no more than tile by tile.
    if (stale_ || fineWidth != fineWidth_ || fineHeight != fineHeight_ ||
        changed_.size() > floor_.size() / 8) {
        fineWidth_ = fineWidth;
        fineHeight_ = fineHeight;
        columns_ = (fineWidth + kTileCells - 1) >> kTileShift;
        rows_ = (fineHeight + kTileCells - 1) >> kTileShift;
        floor_.assign(static_cast<size_t>(columns_ * rows_), kNoFloor);
        // A cache line's worth more, to start the first tile on one.
        constexpr size_t kLine = 64;
        cellStore_.assign((floor_.size() << (2 * kTileShift)) + kLine / sizeof(uint16_t), 0);
        const size_t offset = (kLine - reinterpret_cast<uintptr_t>(cellStore_.data()) % kLine) % kLine;
        cellOffset_ = offset / sizeof(uint16_t);
        dirty_.assign(floor_.size(), 0);
        changed_.clear();
        for (int32_t tile = 0; tile < static_cast<int32_t>(floor_.size()); ++tile)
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

    // Tile by tile along the line, as a grid walk: within a tile the lowest sample is at one end
    // of its run, and the one next to it is tried too in case the end lies too near the tile's
    // edge to be sure. A tile whose floor is plainly above the lowest sample is passed over
    // before the careful test; the walk only proposes, the careful test decides.
    constexpr double kFar = 1.0e30;
    int64_t tx = FloorToInt(x0 * kInverseTile), ty = FloorToInt(y0 * kInverseTile);
    const int64_t stepTx = sx > 0.0 ? 1 : -1, stepTy = sy > 0.0 ? 1 : -1;
    const double deltaX = sx != 0.0 ? kTileMetres / std::fabs(sx) : kFar;
    const double deltaY = sy != 0.0 ? kTileMetres / std::fabs(sy) : kFar;
    double nextX = sx != 0.0 ? (static_cast<double>(tx + (sx > 0.0 ? 1 : 0)) * kTileMetres - x0) / sx : kFar;
    double nextY = sy != 0.0 ? (static_cast<double>(ty + (sy > 0.0 ? 1 : 0)) * kTileMetres - y0) / sy : kFar;
    int64_t k = 0;
    while (k <= last) {
        const double leave = std::min(nextX, nextY);
        const int64_t end = leave >= lastD ? last : static_cast<int64_t>(std::max(leave, -1.0));
        if (end >= k) {
            const int32_t index = FloorIndex(tx, ty);
            if (index >= 0) {
                const int64_t low = sz < 0.0 ? end : k;
                const double ground = static_cast<float>(index) * heightScale + heightBase;
                if (z0 + static_cast<double>(low) * sz <= ground) {
                    const int64_t next = sz < 0.0 ? low - 1 : low + 1;
                    if (blockedAt(low) || (next >= k && next <= end && blockedAt(next)))
                        return true;
                }
            }
            k = end + 1;
        }
        if (nextX < nextY) {
            tx += stepTx;
            nextX += deltaX;
        } else {
            ty += stepTy;
            nextY += deltaY;
        }
    }
    return false;
}
