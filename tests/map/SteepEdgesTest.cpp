#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "MapFixture.h"

namespace {

// The plain rule of steep-edge marking: every cell edge whose two corners and the cell's own
// height rise more than 6.5 m is stamped as a thin triangle along the edge, first every edge up to
// 12 m as type 27, then every steeper one (or one with no number among its heights) as type 36,
// cells row by row and the edges round each cell in turn.
void MarkSteepEdgesByTheRule(Battlefield& map)
{
    static const int kEdges[4][2][2] = {
        {{0, 0}, {1, 0}},
        {{1, 0}, {1, 1}},
        {{1, 1}, {0, 1}},
        {{0, 1}, {0, 0}},
    };
    for (int type : {27, 36}) {
        for (int y = 0; y < map.Height(); ++y) {
            for (int x = 0; x < map.Width(); ++x) {
                const float e = map.Elevation(x, y);
                for (const auto& edge : kEdges) {
                    const int ax = x + edge[0][0], ay = y + edge[0][1];
                    const int bx = x + edge[1][0], by = y + edge[1][1];
                    const float ka = map.CornerHeight(ax, ay), kb = map.CornerHeight(bx, by);
                    const float rise = std::max({e, ka, kb}) - std::min({e, ka, kb});
                    if (rise <= 6.5f || (rise <= 12.0f ? 27 : 36) != type)
                        continue;
                    const float a[3] = {ax * Battlefield::kCellMetres, ay * Battlefield::kCellMetres, ka};
                    const float b[3] = {bx * Battlefield::kCellMetres, by * Battlefield::kCellMetres, kb};
                    map.StampShape(a, b, b, type, e);
                }
            }
        }
    }
}

std::vector<uint16_t> FineCells(Battlefield& map)
{
    std::vector<uint16_t> cells;
    for (int i = 0; i < map.FineWidth(); ++i)
        for (int j = 0; j < map.FineHeight(); ++j)
            cells.push_back(map.FineCell(i, j));
    return cells;
}

void SetFineCells(Battlefield& map, const std::vector<uint16_t>& cells)
{
    size_t k = 0;
    for (int i = 0; i < map.FineWidth(); ++i)
        for (int j = 0; j < map.FineHeight(); ++j)
            map.FineCell(i, j) = cells[k++];
}

} // namespace

// Over random uneven maps whose fine cells hold every type the marking treats alike or apart, the
// marking leaves each fine cell as the plain rule does, to the bit. Rises are drawn round both
// limits, and one map has heights that are no numbers or endless.
TEST(SteepEdges, MarkEveryFineCellAsThePlainRule)
{
    struct Case {
        int width, height;
        bool oddHeights;
    };
    const int kTypes[] = {0, 1, 2, 3, 5, 9, 13, 14, 20, 21, 22, 23, 24, 25, 27, 28, 30, 35, 36, 40, 51};
    std::mt19937 random(1943);
    const auto draw = [&random](int count) { return static_cast<int>(random() % uint32_t(count)); };
    int gentle = 0, steep = 0;
    for (const Case& c : {Case{1, 1, false}, Case{9, 14, false}, Case{23, 6, false}, Case{16, 16, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto map = BuildMap(c.width, c.height, {}, false);
        ASSERT_TRUE(map);
        // Heights in steps of a quarter metre over 20 m: edges rise from nothing to 20 m.
        for (int x = 0; x < c.width; ++x)
            for (int y = 0; y < c.height; ++y)
                map->Elevation(x, y) = static_cast<float>(draw(81)) * 0.25f;
        for (int x = 0; x <= c.width; ++x)
            for (int y = 0; y <= c.height; ++y)
                map->CornerHeight(x, y) = static_cast<float>(draw(81)) * 0.25f;
        if (c.oddHeights) {
            map->Elevation(3, 4) = std::numeric_limits<float>::quiet_NaN();
            map->CornerHeight(9, 9) = std::numeric_limits<float>::quiet_NaN();
            map->CornerHeight(0, 16) = std::numeric_limits<float>::infinity();
            map->CornerHeight(16, 2) = -std::numeric_limits<float>::infinity();
        }
        map->BuildFineGrid();
        ASSERT_EQ(map->FineWidth(), 10 * c.width);
        for (int i = 0; i < map->FineWidth(); ++i)
            for (int j = 0; j < map->FineHeight(); ++j)
                SetFineType(*map, i, j, kTypes[draw(static_cast<int>(std::size(kTypes)))]);
        const std::vector<uint16_t> before = FineCells(*map);

        MarkSteepEdgesByTheRule(*map);
        const std::vector<uint16_t> expected = FineCells(*map);
        SetFineCells(*map, before);
        map->StampSteepEdges();
        const std::vector<uint16_t> marked = FineCells(*map);

        for (size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(marked[k], expected[k]) << "fine cell " << k / map->FineHeight() << ", "
                                              << k % map->FineHeight() << " was " << before[k];
            gentle += marked[k] != before[k] && (marked[k] >> 10) == 27;
            steep += marked[k] != before[k] && (marked[k] >> 10) == 36;
        }
    }
    EXPECT_GT(gentle, 500);
    EXPECT_GT(steep, 500);
}
