/*
 * Turns a map's codes and cell heights into what the battle uses: level water, corner heights,
 * ground pieces, steep edges, block height ranges, trees and decoration tables. The steps lean on
 * each other through the cell records and the corner grid. Water has to be levelled before the
 * corners are built, because its flag and lowered heights go into them. BuildCornerHeights
 * rewrites every corner, so the flattening in ClassifyCells must follow it, and the steep edges
 * and block ranges read the result. PlaceFeatures needs the terrain codes that ClassifyCells sets
 * through BuildBaseLayer.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/GameContext.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/TreeItem.h"

namespace {

bool IsWaterLike(int32_t code)
{
    return code == 18 || code == 19 || code == 37 || code == 40 || (code >= 63 && code <= 66) ||
           (code >= 144 && code <= 152);
}

// The two families of cells that the water levelling evens out; 0 for the rest.
int LevellingPass(int32_t code)
{
    if (IsWaterLike(code))
        return 1;
    // A family of its own, so that such cells beside water are not pulled down to the water's
    // height.
    if (code >= 129 && code <= 143)
        return 2;
    return 0;
}

// Shape, rotation and mirroring of each linear feature piece.
struct Piece {
    int8_t shape;
    int8_t rotation;
    uint8_t mirrored;
};

// Indexed by a second code less the first code of its run, so 117 in the run from 114 takes entry
// 3, shape 1 with rotation 1. The runs from 63 and 171 have 50 codes each and never reach the last
// six entries.
const Piece kPieces[56] = {
    {0, 0, 0},  {0, 1, 0},  {1, 0, 0},  {1, 1, 0},  {2, 0, 0},  {2, 1, 0},  {2, 2, 0},  {2, 3, 0},
    {2, 0, 1},  {2, 1, 1},  {2, 2, 1},  {2, 3, 1},  {3, 0, 0},  {3, 0, 1},  {3, 2, 1},  {3, 2, 0},
    {3, 3, 0},  {3, 1, 1},  {3, 3, 1},  {3, 1, 0},  {4, 0, 0},  {4, 0, 1},  {4, 1, 0},  {4, 1, 1},
    {5, 0, 0},  {5, 2, 0},  {5, 3, 0},  {5, 1, 0},  {6, 0, 0},  {7, 0, 1},  {7, 1, 0},  {7, 3, 0},
    {7, 2, 1},  {7, 0, 0},  {7, 1, 1},  {7, 3, 1},  {7, 2, 0},  {8, 0, 0},  {8, 2, 0},  {8, 1, 0},
    {8, 3, 0},  {9, 0, 0},  {10, 0, 0}, {10, 3, 0}, {10, 2, 0}, {10, 1, 0}, {11, 0, 0}, {11, 3, 0},
    {11, 2, 0}, {11, 1, 0}, {13, 0, 0}, {13, 1, 0}, {13, 2, 0}, {13, 3, 0}, {14, 0, 0}, {14, 1, 0},
};

// Base shape and rotation by which of the neighbours at x - 1, x + 1, y + 1, y - 1 differ
// (bit 3 to bit 0 in that order).
struct BaseTile {
    int8_t shape;
    int8_t rotation;
};
// The shape follows from how many neighbours differ: 0 for none, 1 for one, 3 for two opposite, 2
// for two adjacent, 4 for three, 5 for all four. With only x + 1 differing the index is 4, which
// gives shape 1 with rotation 1.
const BaseTile kNeighbourTiles[16] = {
    {0, 0}, {1, 2}, {1, 0}, {3, 0}, {1, 1}, {2, 1}, {2, 0}, {4, 1},
    {1, 3}, {2, 2}, {2, 3}, {4, 3}, {3, 1}, {4, 2}, {4, 0}, {5, 0},
};

// A set of second codes from 64 to 127, one bit each.
constexpr uint64_t CodeSet(std::initializer_list<int32_t> singles,
                           std::initializer_list<std::pair<int32_t, int32_t>> ranges)
{
    // Code 64 is bit 0 and 127 is bit 63. A code outside that span would shift by an impossible
    // count, which the compiler rejects because the sets are constexpr.
    uint64_t set = 0;
    for (int32_t s : singles)
        set |= uint64_t{1} << (s - 64);
    for (const auto& r : ranges)
        for (int32_t c = r.first; c <= r.second; ++c)
            set |= uint64_t{1} << (c - 64);
    return set;
}

bool InCodeSet(uint64_t set, int32_t c)
{
    // Codes below 64 wrap round to huge numbers, so the single test bit < 64 turns away both ends
    // and keeps the shift in range.
    const auto bit = static_cast<uint32_t>(c - 64);
    return bit < 64 && ((set >> bit) & 1) != 0;
}

} // namespace

// Floods from each cell not yet taken through its eight neighbours of the same family and sets the
// whole region to its lowest height: touching cells at 12, 10.5 and 11 all end at 10.5. Parts that
// meet only at a corner count as one region.
void Battlefield::LevelWater()
{
    if (!sourceCodes_)
        return;
    std::vector<uint8_t> taken(static_cast<size_t>(width_) * height_, 0);
    std::vector<std::pair<int32_t, int32_t>> region;
    std::vector<std::pair<int32_t, int32_t>> pending;
    for (int pass = 1; pass <= 2; ++pass) {
        for (int32_t x = width_ - 1; x >= 0; --x) {
            for (int32_t y = height_ - 1; y >= 0; --y) {
                if (taken[x * height_ + y] || LevellingPass(SourceCode(x, y)) != pass)
                    continue;
                region.clear();
                pending.assign(1, {x, y});
                taken[x * height_ + y] = 1;
                float lowest = Elevation(x, y);
                while (!pending.empty()) {
                    const auto [cx, cy] = pending.back();
                    pending.pop_back();
                    region.push_back({cx, cy});
                    lowest = std::min(lowest, Elevation(cx, cy));
                    for (int dx = -1; dx <= 1; ++dx) {
                        for (int dy = -1; dy <= 1; ++dy) {
                            const int32_t nx = cx + dx, ny = cy + dy;
                            if (!IsCellInside(nx, ny) || taken[nx * height_ + ny] ||
                                LevellingPass(SourceCode(nx, ny)) != pass)
                                continue;
                            // Cells are marked when they are queued, not when they are visited, so
                            // that no cell enters the region twice.
                            taken[nx * height_ + ny] = 1;
                            pending.push_back({nx, ny});
                        }
                    }
                }
                // The lowest height is known only when the region is complete, so the writing
                // waits until here. The flag makes BuildCornerHeights cap the corners and keeps
                // FlattenCodeCell from moving them for a neighbour.
                for (const auto& [cx, cy] : region) {
                    Elevation(cx, cy) = lowest;
                    Cell(cx, cy).flags |= kCellLevelledWater;
                }
            }
        }
    }
}

// Gives each corner a height from the cells that touch it: one at the map's four corners, two
// along the borders, four inside. Inside, summits and hollows pull the corner to the extreme of
// its four cells. The water cap comes after that, and the coarse terrain is derived last because
// it copies the finished corners.
void Battlefield::BuildCornerHeights()
{
    const int32_t w = width_, h = height_;
    // Built at every load: the grids are read and written directly. A cell (x, y) is at x * h + y,
    // a corner (x, y) at x * (h + 1) + y.
    const float* elevation = elevation_.As<float>();
    float* corners = cornerHeight_.As<float>();
    const size_t elevationStride = elevation_.Columns();
    const size_t cornerStride = cornerHeight_.Columns();
    const auto cellHeight = [&](int32_t x, int32_t y) {
        return elevation[static_cast<size_t>(x) * elevationStride + y];
    };
    const auto corner = [&](int32_t x, int32_t y) -> float& {
        return corners[static_cast<size_t>(x) * cornerStride + y];
    };
    for (int32_t x = 1; x < w; ++x) {
        corner(x, 0) = (cellHeight(x - 1, 0) + cellHeight(x, 0)) * 0.5f;
        corner(x, h) = (cellHeight(x - 1, h - 1) + cellHeight(x, h - 1)) * 0.5f;
    }
    for (int32_t y = 1; y < h; ++y) {
        corner(0, y) = (cellHeight(0, y - 1) + cellHeight(0, y)) * 0.5f;
        corner(w, y) = (cellHeight(w - 1, y - 1) + cellHeight(w - 1, y)) * 0.5f;
    }
    corner(0, 0) = cellHeight(0, 0);
    corner(0, h) = cellHeight(0, h - 1);
    corner(w, h) = cellHeight(w - 1, h - 1);
    corner(w, 0) = cellHeight(w - 1, 0);

    // A cell's mark: how many neighbours lie below it when none lies above (a summit), or minus
    // how many lie above when none lies below (a hollow).
    std::vector<int> marks(static_cast<size_t>(w) * h, 0);
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
            const float e = cellHeight(x, y);
            int lower = 0, higher = 0;
            const auto compare = [&](float other) {
                lower += other < e ? 1 : 0;
                higher += !(other < e) && other > e ? 1 : 0;
            };
            if (x > 0)
                compare(cellHeight(x - 1, y));
            if (x < w - 1)
                compare(cellHeight(x + 1, y));
            if (y > 0)
                compare(cellHeight(x, y - 1));
            if (y < h - 1)
                compare(cellHeight(x, y + 1));
            // Only the four side neighbours count, and equal ones go into neither tally. A cell at
            // 10 among 8, 8, 9 and 10 is marked 3, one among 12, 11, 10 and 10 is marked -2, and
            // flat or sloping ground gets 0.
            marks[static_cast<size_t>(x) * h + y] = higher == 0 ? lower : (lower == 0 ? -higher : 0);
        }
    }
    for (int32_t x = 1; x < w; ++x) {
        for (int32_t y = 1; y < h; ++y) {
            const float e[4] = {cellHeight(x - 1, y - 1), cellHeight(x - 1, y), cellHeight(x, y),
                                cellHeight(x, y - 1)};
            const int* lowX = marks.data() + static_cast<size_t>(x - 1) * h + y;
            const int* highX = marks.data() + static_cast<size_t>(x) * h + y;
            const int m[4] = {lowX[-1], lowX[0], highX[0], highX[-1]};
            // The strongest mark on either side decides. Cells at 10, 8, 8 and 8 with marks 4, 0,
            // 0 and 0 give the corner 10 rather than the average 8.5. Equal strength, as on plain
            // ground, falls back to the average.
            const int summit = std::max(std::max(std::max(std::max(0, m[0]), m[1]), m[2]), m[3]);
            const int hollow = std::max(std::max(std::max(std::max(0, -m[0]), -m[1]), -m[2]), -m[3]);
            float value;
            // The highest (lowest) corner by the first of equals, as a search through them finds.
            if (summit > hollow)
                value = std::max(std::max(std::max(e[0], e[1]), e[2]), e[3]);
            else if (hollow > summit)
                value = std::min(std::min(std::min(e[0], e[1]), e[2]), e[3]);
            else
                value = (e[0] + e[1] + e[2] + e[3]) * 0.25f;
            corner(x, y) = value;
        }
    }
    // Water lies flat: no corner of a levelled water cell stands above its surface. The corners
    // around dry cells are left as the marks made them: no further pass smooths them, so that a
    // summit or a hollow keeps the height of its cell and the fine grid follows the map's own
    // heights.
    const CellRecord* cells = cells_.As<CellRecord>();
    const size_t cellStride = cells_.Columns();
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
            if (!(cells[static_cast<size_t>(x) * cellStride + y].flags & kCellLevelledWater))
                continue;
            const float level = cellHeight(x, y);
            // Corners are only lowered here, so one shared by two levelled regions ends at the
            // lower of them whichever cell comes first.
            for (int dx = 0; dx <= 1; ++dx)
                for (int dy = 0; dy <= 1; ++dy)
                    if (corner(x + dx, y + dy) > level)
                        corner(x + dx, y + dy) = level;
        }
    }
    BuildLowDetailTerrain();
}

// Makes a coarser copy of the corners in blocks of 4 x 4 cells, keeping each block's corners and
// centre and interpolating the rest. Corners changed afterwards, as by FlattenCodeCell, do not
// show in it until it is built again.
void Battlefield::BuildLowDetailTerrain()
{
    const int32_t w = width_, h = height_;
    const float* corners = cornerHeight_.As<float>();
    float* lowCorners = lowCornerHeight_.As<float>();
    float* lowCells = lowCellHeight_.As<float>();
    const size_t cornerStride = cornerHeight_.Columns();
    const size_t lowCornerStride = lowCornerHeight_.Columns();
    const size_t lowCellStride = lowCellHeight_.Columns();
    const auto corner = [&](int32_t x, int32_t y) {
        return corners[static_cast<size_t>(x) * cornerStride + y];
    };
    const auto lowCorner = [&](int32_t x, int32_t y) -> float& {
        return lowCorners[static_cast<size_t>(x) * lowCornerStride + y];
    };
    for (int32_t cx = 0; cx <= w; ++cx) {
        for (int32_t cy = 0; cy <= h; ++cy) {
            const int32_t ox = cx % 4, oy = cy % 4;
            const int32_t x0 = cx - ox, y0 = cy - oy;
            const bool anchor = (ox == 0 && oy == 0) || (ox == 2 && oy == 2) || cx == w || cy == h;
            // Blocks cut by the far edges keep the full detail.
            if (anchor || x0 + 4 > w || y0 + 4 > h) {
                lowCorner(cx, cy) = corner(cx, cy);
                continue;
            }
            // A 3 x 3 lattice over the block: its corners and centre are real, the edge midpoints
            // halfway between their block corners; every other corner is bilinear on it.
            float g[3][3];
            g[0][0] = corner(x0, y0);
            g[2][0] = corner(x0 + 4, y0);
            g[0][2] = corner(x0, y0 + 4);
            g[2][2] = corner(x0 + 4, y0 + 4);
            g[1][1] = corner(x0 + 2, y0 + 2);
            g[1][0] = (g[0][0] + g[2][0]) * 0.5f;
            g[1][2] = (g[0][2] + g[2][2]) * 0.5f;
            g[0][1] = (g[0][0] + g[0][2]) * 0.5f;
            g[2][1] = (g[2][0] + g[2][2]) * 0.5f;
            // Here a and b choose the half of the block, tx and ty the place within it. For ox =
            // 3, oy = 0 and block corners at 10 and 14 along x, the edge midpoint is 12 and the
            // result 13.
            const int a = std::min(ox / 2, 1), b = std::min(oy / 2, 1);
            const float tx = (ox - 2 * a) * 0.5f, ty = (oy - 2 * b) * 0.5f;
            const float low = g[a][b] + (g[a + 1][b] - g[a][b]) * tx;
            const float high = g[a][b + 1] + (g[a + 1][b + 1] - g[a][b + 1]) * tx;
            lowCorner(cx, cy) = low + (high - low) * ty;
        }
    }
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
            float& cell = lowCells[static_cast<size_t>(x) * lowCellStride + y];
            // A cell's middle is halfway along one diagonal, and the diagonal alternates like a
            // chessboard: cell (0, 0) uses corners (0, 0) and (1, 1), cell (0, 1) uses (1, 1) and
            // (0, 2). Only corners with an even x + y are read.
            if (((x + y) & 1) == 0)
                cell = (lowCorner(x, y) + lowCorner(x + 1, y + 1)) * 0.5f;
            else
                cell = (lowCorner(x + 1, y) + lowCorner(x, y + 1)) * 0.5f;
        }
    }
}

// Copies each cell's source codes, splits the linear features into kind and piece, then levels the
// corners under certain codes before the base layer is laid. The first loop has to finish before
// the second starts, since FlattenCodeCell looks at the stored codes of neighbours on every side.
void Battlefield::ClassifyCells()
{
    for (int32_t x = 0; x < width_; ++x) {
        for (int32_t y = 0; y < height_; ++y) {
            CellRecord& cell = Cell(x, y);
            cell.storedTerrainCode = SourceCode(x, y);
            const int32_t second = sourceSecondCodes_->At<uint8_t>(x, y);
            cell.storedSecondCode = static_cast<uint8_t>(second);
            cell.secondCode = 0;
            int32_t piece = -1;
            if (second >= 63 && second <= 112)
                cell.secondCode = 13, piece = second - 63;
            else if (second >= 114 && second <= 169)
                cell.secondCode = 14, piece = second - 114;
            else if (second >= 171 && second <= 220)
                cell.secondCode = 15, piece = second - 171;
            // A second code outside the three runs, such as 113 or 170, leaves the cell without a
            // feature, and its shape fields are not touched.
            if (piece >= 0) {
                cell.featureShape = kPieces[piece].shape;
                cell.featureRotation = kPieces[piece].rotation;
                cell.featureMirror = kPieces[piece].mirrored;
            }
        }
    }
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const CellRecord& cell = Cell(x, y);
            const int32_t code = cell.storedTerrainCode;
            const int32_t second = cell.storedSecondCode;
            // The first match wins, so a cell coded 79 to 143 that also holds a straight piece is
            // flattened as a structure. The straight pieces are the first two of each run, and the
            // last argument says whether the slope is checked along y (1) or along x (2).
            if (code >= 79 && code <= 143)
                FlattenCodeCell(x, y, true, 0);
            else if (code == 19 || code == 37 || code == 40 || (code >= 63 && code <= 66))
                FlattenCodeCell(x, y, false, 0);
            else if (second == 63 || second == 114 || second == 171)
                FlattenCodeCell(x, y, false, 1);
            else if (second == 64 || second == 115 || second == 172)
                FlattenCodeCell(x, y, false, 2);
        }
    }
    // Runs after the flattening because that can clear a structure's stored code, and a cleared
    // cell must get no structure.
    BuildBaseLayer();
}

// Brings the cell's four corners to its own height, or leaves all of them as they are: every check
// runs before the first corner is written. A straightPiece of 0 skips the slope tests, and
// structure says whether a refusal also removes the cell's code.
void Battlefield::FlattenCodeCell(int32_t x, int32_t y, bool structure, int32_t straightPiece)
{
    if (!IsCellInside(x, y))
        return;
    const float e = Elevation(x, y);
    float* corners[4] = {&CornerHeight(x, y), &CornerHeight(x, y + 1), &CornerHeight(x + 1, y + 1),
                         &CornerHeight(x + 1, y)};
    if (*corners[0] == e && *corners[1] == e && *corners[2] == e && *corners[3] == e)
        return;
    // A straight piece on a slope follows the slope instead of cutting a step into it.
    if (straightPiece == 1 && y > 0 && y < height_ - 1 &&
        (Elevation(x, y - 1) != e || Elevation(x, y + 1) != e))
        return;
    if (straightPiece == 2 && x > 0 && x < width_ - 1 &&
        (Elevation(x - 1, y) != e || Elevation(x + 1, y) != e))
        return;
    // For each corner, in the order of the array above, the three other cells that share it.
    static const int kSharers[4][3][2] = {
        {{-1, 0}, {-1, -1}, {0, -1}},
        {{-1, 0}, {-1, 1}, {0, 1}},
        {{1, 0}, {1, 1}, {0, 1}},
        {{1, 0}, {1, -1}, {0, -1}},
    };
    for (int c = 0; c < 4; ++c) {
        // A corner already at the right height will not move, so the cells round it have no say.
        if (*corners[c] == e)
            continue;
        for (const auto& step : kSharers[c]) {
            const int32_t nx = x + step[0], ny = y + step[1];
            if (!IsCellInside(nx, ny))
                continue;
            const CellRecord& other = Cell(nx, ny);
            // Code 0 can also be a structure cleared earlier in the same pass, which no longer
            // holds its corners.
            if (other.storedTerrainCode == 0)
                continue;
            // Levelled water must not have its surface bent, nor a cell coded 79 to 152 at another
            // height lose its level ground. One at the same height wants the corner just where
            // this cell puts it.
            const bool blocks =
                (other.flags & kCellLevelledWater) ||
                (other.storedTerrainCode >= 79 && other.storedTerrainCode <= 152 && Elevation(nx, ny) != e);
            if (blocks) {
                if (structure) {
                    // The structure cannot stand level here, so its code goes and BuildBaseLayer
                    // places nothing on the cell.
                    Cell(x, y).storedTerrainCode = 0;
                    CellEffectLevel(x, y) = 0;
                }
                return;
            }
        }
    }
    for (float* corner : corners)
        if (*corner != e)
            *corner = e;
}

// Lets BuildBaseLayer treat related neighbours as one surface: 63 to 66 and 144 to 149 join up
// with 37, or with 40 when the ground condition is 4 or more. The stored code itself does not
// change.
int32_t Battlefield::CountsAsCode(int32_t code) const
{
    if ((code >= 63 && code <= 66) || (code >= 144 && code <= 149))
        return GroundConditionNow() >= 4 ? 40 : 37;
    if (code == 150 || code == 151)
        return 14;
    return code;
}

// Chooses each cell's base terrain, shape and rotation from its stored code, then places what
// stands on it. The random rotations are drawn in the order of the loops, y outside and x inside,
// so another order would hand the cells other draws.
void Battlefield::BuildBaseLayer()
{
    const bool heavyGround = GroundConditionNow() >= 4;
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            CellRecord& cell = Cell(x, y);
            cell.flags &= static_cast<uint8_t>(~kCellShapeBits);
            int32_t code = cell.storedTerrainCode;
            // Only the local code changes. The stored one is still needed further down to place
            // the structures of 144 to 149.
            if (code >= 144 && code <= 149)
                code = heavyGround ? 40 : 37;
            cell.terrainCode = 0;
            cell.baseShape = 0;
            cell.baseRotation = 0;
            if (code == 150 || code == 151) {
                cell.baseRotation = static_cast<int8_t>(RandomInt(4));
            } else if (code == 1) {
                cell.terrainCode = 1;
            } else if (code == 63 || code == 64) {
                cell.terrainCode = 38;
                cell.baseRotation = code == 63 ? 1 : 0;
            } else if (code == 65 || code == 66) {
                cell.terrainCode = 39;
                cell.baseRotation = code == 65 ? 1 : 0;
            } else if (code == 67 || code == 68) {
                cell.terrainCode = 17;
                cell.baseRotation = code == 67 ? 0 : 1;
            } else if (code >= 69 && code <= 72) {
                // The four codes are the four rotations of one shape: 71 is shape 3 with rotation
                // 2.
                cell.terrainCode = 17, cell.baseShape = 3, cell.baseRotation = static_cast<int8_t>(code - 69);
            } else if (code >= 73 && code <= 76) {
                cell.terrainCode = 17, cell.baseShape = 4, cell.baseRotation = static_cast<int8_t>(code - 73);
            } else if (code == 77) {
                cell.terrainCode = 17, cell.baseShape = 2;
            } else if (code == 78) {
                cell.terrainCode = 17, cell.baseShape = 1;
            } else if (code == 4 || (code >= 19 && code <= 24) || code == 37 || code == 40) {
                // The order of the steps has to match the bits of kNeighbourTiles: the first ends
                // in bit 3, the last in bit 0. If only (x, y + 1) differs, the pattern is 2, which
                // is shape 1 with rotation 0. Neighbours beyond the map count as the same, so the
                // map's border draws no edge.
                static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
                int pattern = 0;
                for (const auto& step : kSteps) {
                    pattern <<= 1;
                    const int32_t nx = x + step[0], ny = y + step[1];
                    if (IsCellInside(nx, ny) && CountsAsCode(Cell(nx, ny).storedTerrainCode) != code)
                        pattern |= 1;
                }
                cell.terrainCode = code;
                cell.baseShape = kNeighbourTiles[pattern].shape;
                cell.baseRotation = kNeighbourTiles[pattern].rotation;
            } else if (code >= 2 && code <= 78) {
                cell.terrainCode = code;
                cell.baseRotation = static_cast<int8_t>(RandomInt(4));
            }
            const int32_t stored = cell.storedTerrainCode;
            if (stored >= 79 && stored <= 151)
                PlaceCodeStructures(x, y, stored);
            else if (stored > 152)
                PlaceCodeTerrainObjects(x, y, stored);
        }
    }
    // The cells around a terrain object that hold no shape of their own border on one.
    for (int32_t x = 0; x < width_; ++x) {
        for (int32_t y = 0; y < height_; ++y) {
            // Cells marked 2 in this pass do not match the 1 tested here, so the border stays one
            // cell wide.
            if ((Cell(x, y).flags & kCellShapeBits) != 1)
                continue;
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (!IsCellInside(x + dx, y + dy))
                        continue;
                    CellRecord& near = Cell(x + dx, y + dy);
                    if ((near.flags & kCellShapeBits) == 0)
                        near.flags = static_cast<uint8_t>(near.flags | 2);
                }
            }
        }
    }
}

// Adds to the cell's corner flags and clears none. A flag lies at corner * 3 + kind, with the
// corners counted (x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y).
void Battlefield::SetCornerFlagsFrom(CellRecord& cell, int32_t below, int32_t above)
{
    // The second codes of the cells below (at y - 1) and above (at y + 1) join this cell's
    // corners to the linear features of each kind; -1 where the map ends. A kind's codes are its
    // shapes' numbers raised by the kind's offset.
    static constexpr int32_t kReduction[3] = {51, 0, 108};
    static constexpr uint64_t kBelowLowX =
        CodeSet({66, 68, 73, 76, 79, 84, 85, 100, 102, 103, 104, 109, 112}, {{92, 95}});
    static constexpr uint64_t kBelowHighX = CodeSet({65, 69, 74, 75, 80, 83, 86, 104, 111, 112}, {{96, 102}});
    static constexpr uint64_t kAboveLowX =
        CodeSet({65, 67, 72, 78, 81, 83, 86, 103, 104, 109, 110}, {{96, 101}});
    static constexpr uint64_t kAboveHighX =
        CodeSet({66, 70, 71, 77, 82, 84, 85, 110, 111}, {{92, 95}, {101, 104}});
    // Kind 0 takes the codes from 114, kind 1 those from 63, kind 2 those from 171. A code of 117
    // below becomes 66 for kind 0, which sets the corner at low x, and falls outside the sets for
    // the other two kinds.
    for (int k = 0; k < 3; ++k) {
        if (below >= 0) {
            const int32_t c = below - kReduction[k];
            if (InCodeSet(kBelowLowX, c))
                cell.cornerFlags[0 * 3 + k] = 1;
            if (InCodeSet(kBelowHighX, c))
                cell.cornerFlags[3 * 3 + k] = 1;
        }
        if (above >= 0) {
            const int32_t c = above - kReduction[k];
            if (InCodeSet(kAboveLowX, c))
                cell.cornerFlags[1 * 3 + k] = 1;
            if (InCodeSet(kAboveHighX, c))
                cell.cornerFlags[2 * 3 + k] = 1;
        }
    }
}

void Battlefield::StampSteepEdges()
{
    if (fine_.IsEmpty() || elevation_.IsEmpty() || cornerHeight_.IsEmpty())
        return;
    // A cell's edge is marked where the edge's two corners and the cell's own height rise more
    // than 6.5 m: gently up to 12 m, steeply beyond (and where the heights are no numbers).
    // Each edge runs along whole fine cells: its marking is the line of fine samples at its even
    // metres, eleven from corner to corner, the same cells a thin triangle stamped along it holds.
    // The gentler marking goes first, so that where both meet the steeper one shows; each in the
    // order of the cells, row by row, and of the edges round a cell.
    struct Edge {
        int32_t x, y;
        int8_t side;
    };
    std::vector<Edge> gentle, steep;
    const float* elevation = elevation_.As<float>();
    const float* corners = cornerHeight_.As<float>();
    const size_t elevationStride = elevation_.Columns();
    const size_t cornerStride = cornerHeight_.Columns();
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const float e = elevation[static_cast<size_t>(x) * elevationStride + y];
            const float* low = corners + static_cast<size_t>(x) * cornerStride + y;
            const float* high = low + cornerStride;
            // Round the cell: (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1), and back.
            const float ring[5] = {low[0], high[0], high[1], low[1], low[0]};
            for (int8_t side = 0; side < 4; ++side) {
                const float ka = ring[side], kb = ring[side + 1];
                // The cell's own height counts as well as the edge's two ends: a cell at 20 with
                // ends at 13 and 16 rises 7 m and is marked gently. The cell across the edge makes
                // its own test with its own height, so one edge can be stamped twice.
                const float rise = std::max(std::max(e, ka), kb) - std::min(std::min(e, ka), kb);
                if (rise <= 6.5f)
                    continue;
                (rise <= 12.0f ? gentle : steep).push_back({x, y, side});
            }
        }
    }
    for (const auto& [edges, type] : {std::pair{&gentle, 27}, std::pair{&steep, 36}})
        for (const Edge& edge : *edges)
            StampCellEdge(edge.x, edge.y, edge.side, type);
    // The grid was written past the sight floor's notes.
    sightFloor_.Invalidate();
}

// Writes the type along one edge of the cell, one fine cell wide, and keeps the height bits of the
// fine cells it passes. With ten fine cells to a cell, side 2 of cell (3, 4) is the line y = 50
// from x = 30 to 40.
void Battlefield::StampCellEdge(int32_t x, int32_t y, int side, int32_t type)
{
    // Sides 0 and 2 run along x at the cell's low and high y, sides 1 and 3 along y at its high
    // and low x.
    const bool alongX = side == 0 || side == 2;
    const int64_t fixed =
        static_cast<int64_t>(kFinePerCell) * (alongX ? y + (side == 2 ? 1 : 0) : x + (side == 1 ? 1 : 0));
    const int64_t first = static_cast<int64_t>(kFinePerCell) * (alongX ? x : y);
    const int64_t fixedLimit = alongX ? fineHeight_ : fineWidth_;
    // The extra one takes in the far corner, and the limit drops it where the grid ends.
    const int64_t runLimit = std::min<int64_t>(first + kFinePerCell + 1, alongX ? fineWidth_ : fineHeight_);
    if (fixed >= fixedLimit)
        return;
    auto* fine = fine_.As<uint16_t>();
    const auto stride = static_cast<int64_t>(fineHeight_);
    for (int64_t k = first; k < runLimit; ++k) {
        uint16_t& cell = alongX ? fine[k * stride + fixed] : fine[fixed * stride + k];
        cell =
            static_cast<uint16_t>(((FineTypeAfter(cell >> 10, type) & 63) << 10) | (cell & kHeightIndexMask));
    }
}

// Finds the lowest and highest ground of each block of 4 x 4 cells and builds ever coarser levels
// of the height difference on top. A failed allocation ends the work there, and the grids after it
// are not built.
void Battlefield::BuildHeightPyramid()
{
    for (auto& row : textureVariation_)
        for (uint8_t& value : row)
            value = static_cast<uint8_t>(RandomInt(5) + 3);

    const int32_t bw = (width_ + 3) / 4, bh = (height_ + 3) / 4;
    if (!blockRelief_.Allocate(2, bw, bh) || !blockLowest_.Allocate(4, bw, bh) ||
        !blockHighest_.Allocate(4, bw, bh) || !blockVisibility_.Allocate(1, bw, bh))
        return;
    blockVisibility_.Clear();
    for (int32_t bx = 0; bx < bw; ++bx) {
        for (int32_t by = 0; by < bh; ++by) {
            float lowest = 9.0e20f, highest = -9.0e20f;
            const int32_t x1 = std::min(4 * bx + 4, width_), y1 = std::min(4 * by + 4, height_);
            // Corners run one further than cells, since a block also takes in the corners on its
            // far sides. Neighbouring blocks both count the corners between them.
            for (int32_t x = 4 * bx; x <= x1; ++x) {
                for (int32_t y = 4 * by; y <= y1; ++y) {
                    lowest = std::min(lowest, CornerHeight(x, y));
                    highest = std::max(highest, CornerHeight(x, y));
                    if (x < x1 && y < y1) {
                        lowest = std::min(lowest, Elevation(x, y));
                        highest = std::max(highest, Elevation(x, y));
                    }
                }
            }
            blockLowest_.At<float>(bx, by) = lowest;
            blockHighest_.At<float>(bx, by) = highest;
            const float decimetres = (highest - lowest) * 10.0f;
            // Whole decimetres, cut off: 12.34 m becomes 123. The value is held within 0 to 65535
            // first because converting a float outside the range of the type is undefined.
            blockRelief_.At<uint16_t>(bx, by) = static_cast<uint16_t>(
                decimetres >= 65535.0f ? 65535.0f : (decimetres > 0.0f ? decimetres : 0.0f));
        }
    }
    const Array2D* below = &blockRelief_;
    for (Array2D& level : pyramid_) {
        const uint32_t lw = below->Rows(), lh = below->Columns();
        // Halved and rounded up, never below 1: 5 x 3 blocks become 3 x 2, then 2 x 1, then 1 x 1.
        const uint32_t nw = std::max<uint32_t>((lw + 1) / 2, 1), nh = std::max<uint32_t>((lh + 1) / 2, 1);
        if (!level.Allocate(2, nw, nh))
            return;
        for (uint32_t x = 0; x < nw; ++x) {
            for (uint32_t y = 0; y < nh; ++y) {
                uint16_t most = 0;
                // The largest of up to four, skipping those missing at an odd edge, so that a
                // coarse value is never less than one beneath it.
                for (uint32_t dx = 0; dx < 2; ++dx)
                    for (uint32_t dy = 0; dy < 2; ++dy)
                        if (2 * x + dx < lw && 2 * y + dy < lh)
                            most = std::max(most, below->At<uint16_t>(2 * x + dx, 2 * y + dy));
                level.At<uint16_t>(x, y) = most;
            }
        }
        below = &level;
    }
}

void Battlefield::PlaceFeatures()
{
    if (cells_.IsEmpty())
        return;
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y) {
            const int32_t code = Cell(x, y).terrainCode;
            // These are the derived terrain codes, not the stored ones. Code 19 draws first and
            // gets its tree only on a 0, while the other codes make no such draw.
            if (code == 20 || code == 21 || code == 22 || code == 30 || code == 31 || code == 32)
                PlaceCellFeatures(x, y);
            else if (code == 19 && RandomInt(3) == 0)
                PlaceCellFeatures(x, y);
        }
    }
}

// Puts up to a set number of trees on the cell, at random places that are neither on an excluded
// terrain type nor crowded. Each has 26 tries, after which it is dropped, so a cell can end with
// fewer.
void Battlefield::PlaceCellFeatures(int32_t x, int32_t y)
{
    const int32_t code = Cell(x, y).terrainCode;
    int count = 0, kind = 0;
    switch (code) {
    case 19:
        count = 1, kind = 0;
        break;
    case 20:
    case 30:
        count = 2, kind = 1;
        break;
    case 21:
    case 31:
        count = 5, kind = 2;
        break;
    case 22:
    case 32:
        count = 4, kind = 1;
        break;
    default:
        return;
    }
    const bool large = code == 22 || code == 32;
    const uint8_t look = code == 19 ? 2 : (large ? 0 : 1);
    const int32_t detail = gGameContext ? gGameContext->ModelDetail() : 0;
    // Marks where this cell's trees begin in the shared list, so that crowding and layer concern
    // this cell alone.
    const int first = featureItems_->Count();
    for (int item = 0; item < count; ++item) {
        for (int attempt = 0; attempt < 26; ++attempt) {
            float dx, dy;
            // The second item is kept off the border, so that no wooded cell looks bare in its middle.
            if (item == 1) {
                dx = (RandomFloat(0.5f) + 0.25f) * kCellMetres;
                dy = (RandomFloat(0.5f) + 0.25f) * kCellMetres;
            } else {
                dx = (RandomFloat(0.8f) + 0.1f) * kCellMetres;
                dy = (RandomFloat(0.8f) + 0.1f) * kCellMetres;
            }
            const float px = x * kCellMetres + dx, py = y * kCellMetres + dy;
            // The ground as built, not the craters of a battle in play: a save read back must stand
            // its woods where they stood.
            const int32_t type = BuiltTerrainAt(px, py);
            if ((type >= 5 && type <= 8) || (type >= 13 && type <= 15) || (type >= 51 && type <= 61))
                continue;
            bool crowded = false;
            for (int k = first; k < featureItems_->Count() && !crowded; ++k) {
                const auto* other = static_cast<const TreeItem*>(featureItems_->GetAt(k));
                // Crowded means within 2 m on both axes: 1 m apart in x but 3 m in y is far
                // enough.
                crowded = std::fabs(other->x - px) <= 2.0f && std::fabs(other->y - py) <= 2.0f;
            }
            if (crowded)
                continue;
            auto* feature = new TreeItem;
            feature->x = px;
            feature->y = py;
            feature->kind = kind;
            feature->height = static_cast<float>(GroundHeight(px, py)) - 0.2f;
            feature->large = large ? 1 : 0;
            feature->mirrored = RandomInt(2) == 0 ? 1 : 0;
            feature->yaw = RandomFloat(360.0f);
            feature->size = (RandomFloat(0.5f) + 0.8f) * 9.0f;
            feature->variant = static_cast<uint8_t>(RandomInt(detail == 0 ? 20 : (detail == 1 ? 4 : 2)));
            feature->look = look;
            // Counts the trees really placed, not the loop's items, so a dropped one leaves no
            // gap. A fourth and a fifth both get 3.
            const int placed = featureItems_->Count() - first;
            feature->layer = static_cast<uint8_t>(placed < 3 ? placed : 3);
            featureItems_->Append(feature);
            break;
        }
    }
}

// All but the steps are random, and the loops take their draws in turn, so adding, removing or
// moving a draw changes which values the later entries get.
void Battlefield::BuildDecorationTables()
{
    // Thirteen whole-number steps spread over 1100, fractions cut off: 0, 84, 169 and on to 1015.
    for (int i = 0; i < 13; ++i)
        decorationSteps[i] = (1100 * i) / 13;
    for (auto& offset : decorationOffsets) {
        offset[0] = RandomFloat(1.0f) - 0.5f;
        offset[1] = -RandomFloat(1.0f);
    }
    for (float& angle : decorationAngles)
        angle = RandomFloat(360.0f);
    for (float& tilt : decorationTilts) {
        // The size lies between 15 and 30 and the sign is drawn apart from it, so no tilt comes
        // near zero.
        const float size = RandomFloat(15.0f) + 15.0f;
        tilt = RandomInt(2) == 0 ? -size : size;
    }
    for (int r = 463; r >= 0; --r) {
        for (int k = 0; k < 4; ++k)
            decorationRecords[r][k] = RandomFloat(20.0f) - 10.0f;
        decorationRecords[r][4] = RandomFloat(3.5f) + 0.5f;
        decorationRecords[r][5] = RandomFloat(3.0f);
    }
    for (int r = 463; r >= 0; --r)
        decorationKinds[r] = static_cast<uint8_t>(RandomInt(4));
}

// Takes the lowest cell height along each side, in the order low x, high y, high x, low y. The
// corner cells count for two sides. An empty map leaves all four at 9.0e20, a start value that
// real heights undercut.
void Battlefield::ComputeEdgeMinima()
{
    for (float& minimum : edgeMinimum_)
        minimum = 9.0e20f;
    if (elevation_.IsEmpty())
        return;
    for (int32_t y = 0; y < height_; ++y) {
        edgeMinimum_[0] = std::min(edgeMinimum_[0], Elevation(0, y));
        edgeMinimum_[2] = std::min(edgeMinimum_[2], Elevation(width_ - 1, y));
    }
    for (int32_t x = 0; x < width_; ++x) {
        edgeMinimum_[1] = std::min(edgeMinimum_[1], Elevation(x, height_ - 1));
        edgeMinimum_[3] = std::min(edgeMinimum_[3], Elevation(x, 0));
    }
}
