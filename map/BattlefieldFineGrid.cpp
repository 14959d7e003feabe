#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "map/Battlefield.h"
#include "map/GridIndex.h"
#include "map/ShapeMasks.h"

namespace {

bool IsBuildingType(int32_t type)
{
    return type >= 51 && type <= 61;
}

// The least and greatest of three, the first of equals (or of values that do not compare), as
// std::min and std::max over a list give them, without walking a list.
template <typename T> T Least(T a, T b, T c)
{
    return std::min(std::min(a, b), c);
}
template <typename T> T Greatest(T a, T b, T c)
{
    return std::max(std::max(a, b), c);
}

// The fine cells a coarse cell's shape covers, one mask for each shape, turn and mirror, worked
// out the first time it is asked: a mask holds `covered` where the shape covers the fine cell and
// nothing elsewhere. A shape or turn out of the tables' range is worked out afresh each time.
template <int kShapes, bool (*kCovers)(int, int, int)> class ShapeMaskCache {
  public:
    using Mask = std::array<uint16_t, Battlefield::kFinePerCell * Battlefield::kFinePerCell>;
    explicit ShapeMaskCache(uint16_t covered) : covered_(covered) {}

    const Mask& For(int shape, int rotation, bool mirror)
    {
        if (shape < 0 || shape >= kShapes || rotation < 0 || rotation >= 4) {
            Make(shape, rotation, mirror, odd_);
            return odd_;
        }
        std::unique_ptr<Mask>& kept = kept_[static_cast<size_t>((shape * 4 + rotation) * 2 + mirror)];
        if (!kept) {
            kept = std::make_unique<Mask>();
            Make(shape, rotation, mirror, *kept);
        }
        return *kept;
    }

  private:
    void Make(int shape, int rotation, bool mirror, Mask& mask) const
    {
        constexpr int kFine = Battlefield::kFinePerCell;
        for (int i = 0; i < kFine; ++i) {
            for (int j = 0; j < kFine; ++j) {
                int column = 0, row = 0;
                MapPositionRotate(rotation, mirror, i, j, column, row);
                mask[static_cast<size_t>(i * kFine + j)] = kCovers(shape, row, column) ? covered_ : 0;
            }
        }
    }

    uint16_t covered_;
    std::array<std::unique_ptr<Mask>, kShapes * 4 * 2> kept_;
    Mask odd_{};
};

// Writes a type over a fine cell, keeping its height.
uint16_t WithType(uint16_t cell, int32_t type)
{
    return static_cast<uint16_t>(((type & 63) << 10) | (cell & Battlefield::kHeightIndexMask));
}

// The heights a coarse cell's surface is made of: its centre and its four corners.
struct CellHeights {
    float centre;
    float lowXLowY, highXHighY, highXLowY, lowXHighY;
};

// The surface over one of a coarse cell's four triangles: its height at a point is base + slopeX * (x less
// the cell's middle) + slopeY * (y less it) + 0.1. A triangle without area stands at 0.1 everywhere.
struct TrianglePlane {
    float base;
    float slopeX, slopeY;
};

// The triangle of coarse cell (ix, iy) that holds a point beyond the cell's diagonal from its low corner
// (far) and above the other diagonal (second).
TrianglePlane PlaneOfTriangle(const CellHeights& heights, int32_t ix, int32_t iy, bool far, bool second)
{
    constexpr float kCell = Battlefield::kCellMetres;
    const float x0 = ix * kCell;
    const float y0 = iy * kCell;
    const float mx = (ix + 0.5f) * kCell;
    const float my = (iy + 0.5f) * kCell;
    const float mz = heights.centre;
    const float ax = far ? x0 + kCell : x0, ay = far ? y0 + kCell : y0;
    const float az = far ? heights.highXHighY : heights.lowXLowY;
    const float bx = second ? x0 : x0 + kCell, by = second ? y0 + kCell : y0;
    const float bz = second ? heights.lowXHighY : heights.highXLowY;
    const float ux = ax - mx, uy = ay - my, uz = az - mz;
    const float vx = bx - mx, vy = by - my, vz = bz - mz;
    const float det = ux * vy - uy * vx;
    if (det == 0.0f)
        return TrianglePlane{0.0f, 0.0f, 0.0f};
    return TrianglePlane{mz, (uz * vy - uy * vz) / det, (ux * vz - uz * vx) / det};
}

// The height of the coarse surface at (px, py), the point CoarseTriangleHeight takes less a metre,
// over coarse cell (ix, iy) of the heights given.
float TriangleHeightInCell(const CellHeights& heights, int32_t ix, int32_t iy, float px, float py)
{
    constexpr float kCell = Battlefield::kCellMetres;
    const float x0 = ix * kCell;
    const float y0 = iy * kCell;
    const bool far = !((px - x0) + (py - y0) <= kCell);
    const bool second = !((py - y0) <= (px - x0));
    const TrianglePlane plane = PlaneOfTriangle(heights, ix, iy, far, second);
    const float mx = (ix + 0.5f) * kCell;
    const float my = (iy + 0.5f) * kCell;
    return plane.base + plane.slopeX * (px - mx) + plane.slopeY * (py - my) + 0.1f;
}

} // namespace

float Battlefield::CoarseTriangleHeight(float x, float y)
{
    const float px = x - 1.0f;
    const float py = y - 1.0f;
    int64_t cx = TruncToIndex(px * 0.05f);
    int64_t cy = TruncToIndex(py * 0.05f);
    cx = std::min<int64_t>(cx, width_ - 1);
    cy = std::min<int64_t>(cy, height_ - 1);
    if (!IsCellInside(static_cast<int32_t>(cx), static_cast<int32_t>(cy)) || elevation_.IsEmpty())
        return 0.0f;
    const auto ix = static_cast<int32_t>(cx);
    const auto iy = static_cast<int32_t>(cy);
    const CellHeights heights{Elevation(ix, iy), CornerHeight(ix, iy), CornerHeight(ix + 1, iy + 1),
                              CornerHeight(ix + 1, iy), CornerHeight(ix, iy + 1)};
    return TriangleHeightInCell(heights, ix, iy, px, py);
}

void Battlefield::BuildFineGrid()
{
    // Costs read from the old terrain no longer hold.
    FreeRouteCostGrids();
    fineWidth_ = FineCellsFor(widthMetres_);
    fineHeight_ = FineCellsFor(heightMetres_);
    sightFloor_.Invalidate();
    if (!fine_.Allocate(2, fineWidth_, fineHeight_) || cells_.IsEmpty() || elevation_.IsEmpty() ||
        cornerHeight_.IsEmpty()) {
        fineWidth_ = fineHeight_ = 0;
        fine_.Free();
        return;
    }
    fine_.Clear();
    // Every fine cell's height is the coarse surface's at its centre, the same sums as
    // CoarseTriangleHeight works out for that point. The grid is built at every load and holds a
    // hundred fine cells a coarse one, so what can be is worked out once: for each coarse cell,
    // the slopes of its four triangles; for each shape, turn and mirror, its mask.
    // Fine line k of a coarse cell (its column or row) has its centre 2k metres past the cell's
    // low edge and 2k - 10 past its middle, exactly so in floats on any map (at most kMaxCells
    // wide): every fine cell reads the surface of the coarse cell it belongs to, and the offsets
    // that CoarseTriangleHeight works out from the point are the same for every cell.
    const int32_t fineColumns = std::max(std::min(fineWidth_, width_ * kFinePerCell), 0);
    const int32_t fineRows = std::max(std::min(fineHeight_, height_ * kFinePerCell), 0);
    // The grids are read directly: the corners are allocated one larger than the cells each way.
    const float* elevation = elevation_.As<float>();
    const float* corners = cornerHeight_.As<float>();
    const size_t elevationStride = elevation_.Columns();
    const size_t cornerStride = cornerHeight_.Columns();
    const CellRecord* cells = cells_.As<CellRecord>();
    const size_t cellStride = cells_.Columns();

    // A base shape's mask holds all bits where it covers the fine cell.
    ShapeMaskCache<kBaseShapeCount, BaseMaskAt> masks(0xFFFF);
    auto* fine = fine_.As<uint16_t>();
    const auto stride = static_cast<size_t>(fineHeight_);
    const float unit = heightUnit_;

    for (int32_t x = 0; x < width_; ++x) {
        const int32_t firstColumn = kFinePerCell * x;
        const int32_t columnCount = std::min<int32_t>(kFinePerCell, fineColumns - firstColumn);
        for (int32_t y = 0; y < height_; ++y) {
            const CellRecord& cell = cells[static_cast<size_t>(x) * cellStride + y];
            const int32_t code = cell.terrainCode;
            int shape = cell.baseShape;
            if (code <= 3 || code == 17 || code == 23 || code == 38 || code == 39)
                shape = 0;
            else if (code == 25)
                shape = 6;
            const auto* mask = &masks.For(shape, cell.baseRotation, cell.baseMirror != 0);
            const auto typeBits = static_cast<uint16_t>((code & 63) << 10);
            const int32_t firstRow = kFinePerCell * y;
            const int32_t rowCount = std::min<int32_t>(kFinePerCell, fineRows - firstRow);
            const size_t centre = static_cast<size_t>(x) * elevationStride + y;
            const size_t corner = static_cast<size_t>(x) * cornerStride + y;
            const CellHeights heights{elevation[centre], corners[corner], corners[corner + cornerStride + 1],
                                      corners[corner + cornerStride], corners[corner + 1]};
            const TrianglePlane planes[4] = {
                PlaneOfTriangle(heights, x, y, false, false), PlaneOfTriangle(heights, x, y, false, true),
                PlaneOfTriangle(heights, x, y, true, false), PlaneOfTriangle(heights, x, y, true, true)};
            // The loop over the fine cells is kept to sums and comparisons of floats.
            float columnLow = 0.0f;
            for (int32_t i = 0; i < columnCount; ++i, columnLow += 2.0f) {
                const float columnMiddle = columnLow - 0.5f * kCellMetres;
                uint16_t* out = fine + static_cast<size_t>(firstColumn + i) * stride + firstRow;
                const uint16_t* covered = mask->data() + i * kFinePerCell;
                float rowLow = 0.0f;
                for (int32_t j = 0; j < rowCount; ++j, rowLow += 2.0f) {
                    const float rowMiddle = rowLow - 0.5f * kCellMetres;
                    const bool far = !((columnLow + rowLow) <= kCellMetres);
                    const bool second = !(rowLow <= columnLow);
                    const TrianglePlane& plane =
                        far ? (second ? planes[3] : planes[2]) : (second ? planes[1] : planes[0]);
                    const float z =
                        plane.base + plane.slopeX * columnMiddle + plane.slopeY * rowMiddle + 0.1f;
                    *out++ = static_cast<uint16_t>(HeightIndexFor(z, unit) | (typeBits & *covered++));
                }
            }
        }
    }
    PaintFeatureShapes(13);
    PaintFeatureShapes(14);
    PaintFeatureShapes(15);
}

void Battlefield::PaintFeatureShapes(int32_t code)
{
    if (fine_.IsEmpty() || cells_.IsEmpty())
        return;
    // Every cell painted takes the same type, so the order of the cells does not matter. The
    // grids are read directly and each shape, turn and mirror's mask is worked out once.
    // A feature's mask holds the type bits where it covers the fine cell.
    ShapeMaskCache<kFeatureShapeCount, FeatureMaskAt> masks(0xFC00);
    const CellRecord* cells = cells_.As<CellRecord>();
    const size_t cellStride = cells_.Columns();
    auto* fine = fine_.As<uint16_t>();
    const auto fineStride = static_cast<size_t>(fineHeight_);
    const auto typeBits = static_cast<uint16_t>((code & 63) << 10);
    bool painted = false;
    for (int32_t x = width_ - 1; x >= 0; --x) {
        const int32_t firstColumn = kFinePerCell * x;
        const int32_t columnCount = std::min(kFinePerCell, fineWidth_ - firstColumn);
        for (int32_t y = height_ - 1; y >= 0; --y) {
            const CellRecord& cell = cells[static_cast<size_t>(x) * cellStride + y];
            if (cell.secondCode != code)
                continue;
            const auto* mask = &masks.For(cell.featureShape, cell.featureRotation, cell.featureMirror != 0);
            const int32_t firstRow = kFinePerCell * y;
            const int32_t rowCount = std::min(kFinePerCell, fineHeight_ - firstRow);
            for (int32_t i = 0; i < columnCount; ++i) {
                uint16_t* line = fine + static_cast<size_t>(firstColumn + i) * fineStride + firstRow;
                const uint16_t* covered = mask->data() + i * kFinePerCell;
                for (int32_t j = 0; j < rowCount; ++j)
                    line[j] = static_cast<uint16_t>((line[j] & ~covered[j]) | (typeBits & covered[j]));
            }
            painted = true;
        }
    }
    // The grid was written past the sight floor's notes.
    if (painted)
        sightFloor_.Invalidate();
}

void Battlefield::ApplyCellTypes()
{
    if (cells_.IsEmpty())
        return;
    CellRecord* cells = cells_.As<CellRecord>();
    const size_t cellStride = cells_.Columns();
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            CellRecord& cell = cells[static_cast<size_t>(x) * cellStride + y];
            if (cell.storedTerrainCode >= 121 && cell.storedTerrainCode <= 128)
                continue;
            const int32_t below =
                y > 0 ? cells[static_cast<size_t>(x) * cellStride + y - 1].storedSecondCode : -1;
            const int32_t above =
                y < height_ - 1 ? cells[static_cast<size_t>(x) * cellStride + y + 1].storedSecondCode : -1;
            SetCornerFlagsFrom(cell, below, above);
        }
    }
    if (fine_.IsEmpty() || fineWidth_ == 0 || fineHeight_ == 0)
        return;
    static const int32_t kFeatureOfKind[3] = {14, 13, 15};
    for (int k = 0; k < 3; ++k) {
        const int32_t type = kFeatureOfKind[k];
        for (int32_t x = width_ - 1; x >= 0; --x) {
            for (int32_t y = height_ - 1; y >= 0; --y) {
                CellRecord& cell = cells[static_cast<size_t>(x) * cellStride + y];
                for (int c = 0; c < 4; ++c) {
                    uint8_t& flag = cell.cornerFlags[c * 3 + k];
                    if (!flag)
                        continue;
                    const int32_t pi = kFinePerCell * x + (c <= 1 ? 1 : 8);
                    const int32_t pj = kFinePerCell * y + ((c == 0 || c == 3) ? 1 : 8);
                    // Already joined: a second pass over the same map must not paint it again.
                    if (IsFineInside(pi, pj) && (FineCell(pi, pj) >> 10) == type) {
                        flag = 0;
                        continue;
                    }
                    for (int i = 0; i < kFinePerCell; ++i) {
                        for (int j = 0; j < kFinePerCell; ++j) {
                            int column = 0, row = 0;
                            MapPositionRotate(c, false, i, j, column, row);
                            const int32_t fi = kFinePerCell * x + i;
                            const int32_t fj = kFinePerCell * y + j;
                            if (CornerMaskAt(row, column) && IsFineInside(fi, fj))
                                FineCell(fi, fj) = WithType(FineCell(fi, fj), type);
                        }
                    }
                }
            }
        }
    }
}

void Battlefield::SetFineCell(int32_t i, int32_t j, int32_t type, int32_t typeShifted, uint16_t heightIndex)
{
    // Footprints of structures near the map edge reach past it; those cells do not exist.
    if (!IsFineInside(i, j))
        return;
    uint16_t& cell = FineCell(i, j);
    if (IsBuildingType(type)) {
        cell = static_cast<uint16_t>((typeShifted & 0xFC00) | (heightIndex & kHeightIndexMask));
        return;
    }
    cell = WithType(cell, FineTypeAfter(cell >> 10, type));
}

int32_t Battlefield::FineTypeAfter(int32_t old, int32_t type)
{
    switch (type) {
    case 10:
        if (old == 20 || old == 21)
            return 11;
        if (old == 22)
            return 12;
        return IsBasicTerrainType(old) ? 10 : old;
    case 9:
        return IsBasicTerrainType(old) ? 9 : old;
    case 27:
        if (old >= 20 && old <= 25)
            return old + 10;
        if (old == 1)
            return 28;
        if (old == 2)
            return 29;
        return old != 13 && old != 14 && old != 3 ? 27 : old;
    case 36:
        return old != 13 && old != 14 ? 36 : old;
    default:
        return type;
    }
}

void Battlefield::FillCoarseCell(int32_t cx, int32_t cy, int32_t type, float z)
{
    if (!IsCellInside(cx, cy) || fine_.IsEmpty())
        return;
    const uint16_t height = IsBuildingType(type) ? HeightIndexOf(z) : 0;
    for (int32_t i = kFinePerCell * cx + 9; i >= kFinePerCell * cx; --i)
        for (int32_t j = kFinePerCell * cy + 9; j >= kFinePerCell * cy; --j)
            if (IsFineInside(i, j))
                SetFineCell(i, j, type, type << 10, height);
}

void Battlefield::StampShape(const float p0[3], const float p1[3], const float p2[3], int32_t type, float z)
{
    if (fine_.IsEmpty())
        return;
    const float minX = Least(p0[0], p1[0], p2[0]);
    const float maxX = Greatest(p0[0], p1[0], p2[0]);
    const float minY = Least(p0[1], p1[1], p2[1]);
    const float maxY = Greatest(p0[1], p1[1], p2[1]);
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
        return;
    // Sample points are the even metres; the first is the one nearest the low edge.
    const int64_t i0 = TruncToIndex(minX * 0.5f + 0.5f);
    const int64_t j0 = TruncToIndex(minY * 0.5f + 0.5f);
    const uint16_t height = IsBuildingType(type) ? HeightIndexOf(z) : 0;
    // Only samples that land in the grid can change anything, so the walk starts and ends there.
    const int64_t firstI = std::max<int64_t>(i0, 0);
    const int64_t firstJ = std::max<int64_t>(j0, 0);
    for (int64_t j = firstJ; j < fineHeight_ && 2.0f * static_cast<float>(j) <= maxY; ++j) {
        for (int64_t i = firstI; i < fineWidth_ && 2.0f * static_cast<float>(i) <= maxX; ++i) {
            if (PointInTriangle(2.0 * i, 2.0 * j, p0, p1, p2))
                SetFineCell(static_cast<int32_t>(i), static_cast<int32_t>(j), type, type << 10, height);
        }
    }
}

bool Battlefield::PointInTriangle(double px, double py, const float p0[3], const float p1[3],
                                  const float p2[3])
{
    const double xs[3] = {p0[0], p1[0], p2[0]};
    const double ys[3] = {p0[1], p1[1], p2[1]};
    const double minX = Least(xs[0], xs[1], xs[2]), maxX = Greatest(xs[0], xs[1], xs[2]);
    const double minY = Least(ys[0], ys[1], ys[2]), maxY = Greatest(ys[0], ys[1], ys[2]);
    if (px < minX || px > maxX || py < minY || py > maxY)
        return false;

    // A triangle without area (a line stamped as a shape) holds the points on its edges.
    const double area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
    if (std::fabs(area) < 1e-6) {
        for (int e = 0; e < 3; ++e) {
            const double ax = xs[e], ay = ys[e];
            const double dx = xs[(e + 1) % 3] - ax, dy = ys[(e + 1) % 3] - ay;
            const double length2 = dx * dx + dy * dy;
            if (length2 < 1e-12) {
                if (std::fabs(px - ax) < 1e-4 && std::fabs(py - ay) < 1e-4)
                    return true;
                continue;
            }
            const double u = ((px - ax) * dx + (py - ay) * dy) / length2;
            const double off = std::fabs((px - ax) * dy - (py - ay) * dx) / std::sqrt(length2);
            if (u >= -1e-5 && u <= 1.00001 && off < 1e-4)
                return true;
        }
        return false;
    }

    // Parity of the crossings of a ray; a ray grazing a vertex is replaced by a steeper one.
    double slope = 1.0;
    for (int ray = 0; ray < 6; ++ray, slope += 100.0) {
        int crossings = 0;
        bool grazed = false;
        for (int e = 0; e < 3 && !grazed; ++e) {
            const double ax = xs[e], ay = ys[e];
            const double dx = xs[(e + 1) % 3] - ax, dy = ys[(e + 1) % 3] - ay;
            const double denom = dy - slope * dx;
            if (std::fabs(denom) < 1e-12)
                continue;
            const double u = (slope * (ax - px) - (ay - py)) / denom;
            if (u < -1e-7 || u > 1.0000001)
                continue;
            if (u <= 1e-7 || u >= 0.9999999) {
                grazed = true;
                break;
            }
            if (ax + u * dx - px >= 0.0)
                ++crossings;
        }
        if (!grazed)
            return crossings == 1;
    }
    return true;
}
