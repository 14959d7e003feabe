#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/SightSampleRun.h"

// The fine grid as sight reads it, kept in 16-m tiles of 8 x 8 cells: a copy of the cells, tile by
// tile, and for each tile the top of the highest thing in it (ground, a building's walls, an
// obstacle): a sample above that, outside a building, is in clear air. A line with a
// sample surely at or under the ground of a cell that stops lines is closed before its samples
// are walked: a few samples spread along it find most such lines over rolling ground.
class SightFloor {
  public:
    static constexpr int32_t kTileShift = 3;
    static constexpr int32_t kTileCells = 1 << kTileShift;
    static constexpr float kTileMetres = 2.0f * kTileCells;

    // Every tile is worked out again before the next answer.
    void Invalidate()
    {
        generation_ = NextGeneration();
        stale_ = true;
    }
    // The fine cell may have changed: its tile is worked out again before the next answer.
    void NoteChange(int32_t i, int32_t j)
    {
        generation_ = NextGeneration();
        if (stale_)
            return;
        const int64_t tx = i >> kTileShift, ty = j >> kTileShift;
        if (i < 0 || j < 0 || tx >= columns_ || ty >= rows_)
            return;
        const size_t tile = static_cast<size_t>(tx * rows_ + ty);
        if (dirty_[tile])
            return;
        dirty_[tile] = 1;
        changed_.push_back(static_cast<int32_t>(tile));
    }
    // A number that moves on whenever the grid as sight reads it may have changed: what was worked
    // out from the floor under one number holds while it stays. Numbers are never given twice,
    // to any floor, so that a floor made where another stood never matches its answers.
    uint64_t Generation() const { return generation_; }
    // Brings the tiles up to date with the fine grid (column-major, fineHeight cells a column),
    // taking the ground of height index h as h * heightScale + heightBase. Asked before every
    // line, and nearly always nothing has changed: that is told here, the work done elsewhere.
    void Refresh(const uint16_t* fine, int32_t fineWidth, int32_t fineHeight, float heightScale,
                 float heightBase)
    {
        if (stale_ || !changed_.empty() || !fine || fineWidth != fineWidth_ || fineHeight != fineHeight_ ||
            heightScale != heightScale_ || heightBase != heightBase_)
            Rework(fine, fineWidth, fineHeight, heightScale, heightBase);
    }
    // The fine cell (i, j), which must lie on the grid, from the tiles' own copy of the grid:
    // tile by tile, each tile's cells together, so that a line crossing the grid's columns reads
    // a few cache lines a tile instead of one a sample. Up to date after Refresh.
    uint16_t CellAt(int32_t i, int32_t j) const
    {
        const auto tile = static_cast<size_t>(i >> kTileShift) * static_cast<size_t>(rows_) +
                          static_cast<size_t>(j >> kTileShift);
        return cellStore_[cellOffset_ + (tile << (2 * kTileShift)) + Within(i, j)];
    }
    // Heights above every place in a tile where the sampling loop finds ground, a building's walls
    // or an obstacle, with room for rounding: a sample above its tile's meets nothing but air
    // there. Read through a copy of this, valid until the next Refresh or change note.
    struct ClearTops {
        const float* tops = nullptr;
        // The copy of the grid, as CellAt reads it.
        const uint16_t* cells = nullptr;
        // Tiles a column of tiles: tile (ti, tj) is ti * rows + tj.
        size_t rows = 0;
        // A tile's cells, read at Within(i, j): a walk through one tile finds its place there once.
        const uint16_t* CellsOf(size_t tile) const { return cells + (tile << (2 * kTileShift)); }
        static size_t Within(int32_t i, int32_t j) { return SightFloor::Within(i, j); }
    };
    ClearTops Tops() const
    {
        return {tops_.data(), cellStore_.data() + cellOffset_, static_cast<size_t>(rows_)};
    }
    // Each tile's clear top as worked out last (minus infinity for a tile where nothing ever
    // stops a line), for whoever checks them.
    const std::vector<float>& TileTops() const { return tops_; }
    // True when some sample of the run surely lies on the grid, inside x < limitX and y < limitY,
    // at or below the ground of a cell that stops a line, taking the ground of height index h as
    // h * heightScale + heightBase. False says nothing. Up to date after Refresh.
    bool FindsGroundBlock(const SightSampleRun& run, float limitX, float limitY, float heightScale,
                          float heightBase) const;

  private:
    // A line's samples, as bounds straight in the sample's number k: between low + k lowRate and
    // high + k highRate in halved metres, at or under top + k topRate; the end of the grid and the
    // map in halved metres.
    struct ProbeLine {
        double lowI, lowIRate, highI, highIRate;
        double lowJ, lowJRate, highJ, highJRate;
        double top, topRate;
        double endI, endJ;
    };
    // Whether one of the line's probe samples surely meets ground that stops it; kChecked tests
    // each such sample for lying inside the grid and the map.
    template <bool kChecked>
    bool ProbesFindGround(const ProbeLine& line, int64_t last, float heightScale, float heightBase) const;

    // Where the fine cell (i, j) lies among its tile's cells.
    static size_t Within(int32_t i, int32_t j)
    {
        return static_cast<size_t>(((i & (kTileCells - 1)) << kTileShift) | (j & (kTileCells - 1)));
    }
    void Rework(const uint16_t* fine, int32_t fineWidth, int32_t fineHeight, float heightScale,
                float heightBase);
    void RefreshTile(const uint16_t* fine, int32_t tile);

    std::vector<float> tops_;
    // The copy of the grid CellAt reads, and where in it the first tile starts (on a cache line).
    std::vector<uint16_t> cellStore_;
    size_t cellOffset_ = 0;
    // For each block of 2 x 2 cells, the lowest height index among them, or kNoBlockGround when
    // one of them never stops a line: the probes read this, a quarter of the grid's size, so that
    // it stays near the processor while the walks stream through the cells.
    static constexpr uint16_t kNoBlockGround = 0xFFFF;
    std::vector<uint16_t> blockGround_;
    int64_t blockRows_ = 0;
    std::vector<uint8_t> dirty_;
    std::vector<int32_t> changed_;
    int64_t columns_ = 0;
    int64_t rows_ = 0;
    int32_t fineWidth_ = 0;
    int32_t fineHeight_ = 0;
    float heightScale_ = 0.0f;
    float heightBase_ = 0.0f;
    bool stale_ = true;
    static uint64_t NextGeneration();
    uint64_t generation_ = NextGeneration();
};
