#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "MapFixture.h"

namespace {

// The plain rules, cell by cell through the map's own accessors, that the terrain build must
// match to the bit.

void CornerHeightsByTheRule(Battlefield& map)
{
    const int w = map.Width(), h = map.Height();
    for (int x = 1; x < w; ++x) {
        map.CornerHeight(x, 0) = (map.Elevation(x - 1, 0) + map.Elevation(x, 0)) * 0.5f;
        map.CornerHeight(x, h) = (map.Elevation(x - 1, h - 1) + map.Elevation(x, h - 1)) * 0.5f;
    }
    for (int y = 1; y < h; ++y) {
        map.CornerHeight(0, y) = (map.Elevation(0, y - 1) + map.Elevation(0, y)) * 0.5f;
        map.CornerHeight(w, y) = (map.Elevation(w - 1, y - 1) + map.Elevation(w - 1, y)) * 0.5f;
    }
    map.CornerHeight(0, 0) = map.Elevation(0, 0);
    map.CornerHeight(0, h) = map.Elevation(0, h - 1);
    map.CornerHeight(w, h) = map.Elevation(w - 1, h - 1);
    map.CornerHeight(w, 0) = map.Elevation(w - 1, 0);
    std::vector<int> marks(static_cast<size_t>(w) * h, 0);
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            int lower = 0, higher = 0;
            for (const auto& step : kSteps) {
                const int nx = x + step[0], ny = y + step[1];
                if (!map.IsCellInside(nx, ny))
                    continue;
                if (map.Elevation(nx, ny) < map.Elevation(x, y))
                    ++lower;
                else if (map.Elevation(nx, ny) > map.Elevation(x, y))
                    ++higher;
            }
            marks[x * h + y] = higher == 0 ? lower : (lower == 0 ? -higher : 0);
        }
    }
    for (int x = 1; x < w; ++x) {
        for (int y = 1; y < h; ++y) {
            const float e[4] = {map.Elevation(x - 1, y - 1), map.Elevation(x - 1, y), map.Elevation(x, y),
                                map.Elevation(x, y - 1)};
            const int m[4] = {marks[(x - 1) * h + y - 1], marks[(x - 1) * h + y], marks[x * h + y],
                              marks[x * h + y - 1]};
            int summit = 0, hollow = 0;
            for (int k = 0; k < 4; ++k) {
                summit = std::max(summit, m[k]);
                hollow = std::max(hollow, -m[k]);
            }
            float value;
            if (summit > hollow)
                value = std::max({e[0], e[1], e[2], e[3]});
            else if (hollow > summit)
                value = std::min({e[0], e[1], e[2], e[3]});
            else
                value = (e[0] + e[1] + e[2] + e[3]) * 0.25f;
            map.CornerHeight(x, y) = value;
        }
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            if (!(map.Cell(x, y).flags & kCellLevelledWater))
                continue;
            const float level = map.Elevation(x, y);
            for (int dx = 0; dx <= 1; ++dx)
                for (int dy = 0; dy <= 1; ++dy)
                    if (map.CornerHeight(x + dx, y + dy) > level)
                        map.CornerHeight(x + dx, y + dy) = level;
        }
    }
    for (int cx = 0; cx <= w; ++cx) {
        for (int cy = 0; cy <= h; ++cy) {
            const int ox = cx % 4, oy = cy % 4;
            const int x0 = cx - ox, y0 = cy - oy;
            const bool anchor = (ox == 0 && oy == 0) || (ox == 2 && oy == 2) || cx == w || cy == h;
            if (anchor || x0 + 4 > w || y0 + 4 > h) {
                map.LowDetailCornerHeight(cx, cy) = map.CornerHeight(cx, cy);
                continue;
            }
            float g[3][3];
            g[0][0] = map.CornerHeight(x0, y0);
            g[2][0] = map.CornerHeight(x0 + 4, y0);
            g[0][2] = map.CornerHeight(x0, y0 + 4);
            g[2][2] = map.CornerHeight(x0 + 4, y0 + 4);
            g[1][1] = map.CornerHeight(x0 + 2, y0 + 2);
            g[1][0] = (g[0][0] + g[2][0]) * 0.5f;
            g[1][2] = (g[0][2] + g[2][2]) * 0.5f;
            g[0][1] = (g[0][0] + g[0][2]) * 0.5f;
            g[2][1] = (g[2][0] + g[2][2]) * 0.5f;
            const int a = std::min(ox / 2, 1), b = std::min(oy / 2, 1);
            const float tx = (ox - 2 * a) * 0.5f, ty = (oy - 2 * b) * 0.5f;
            const float low = g[a][b] + (g[a + 1][b] - g[a][b]) * tx;
            const float high = g[a][b + 1] + (g[a + 1][b + 1] - g[a][b + 1]) * tx;
            map.LowDetailCornerHeight(cx, cy) = low + (high - low) * ty;
        }
    }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            map.LowDetailCellHeight(x, y) =
                ((x + y) & 1) == 0
                    ? (map.LowDetailCornerHeight(x, y) + map.LowDetailCornerHeight(x + 1, y + 1)) * 0.5f
                    : (map.LowDetailCornerHeight(x + 1, y) + map.LowDetailCornerHeight(x, y + 1)) * 0.5f;
}

bool InList(int c, std::initializer_list<int> singles, std::initializer_list<std::pair<int, int>> ranges)
{
    for (int s : singles)
        if (c == s)
            return true;
    for (const auto& r : ranges)
        if (c >= r.first && c <= r.second)
            return true;
    return false;
}

// The corner flags of a cell between cells of the given second codes (-1: none there).
void CornerFlagsByTheRule(CellRecord& cell, int below, int above)
{
    static const int kReduction[3] = {51, 0, 108};
    for (int k = 0; k < 3; ++k) {
        if (below >= 0) {
            const int c = below - kReduction[k];
            if (InList(c, {66, 68, 73, 76, 79, 84, 85, 100, 102, 103, 104, 109, 112}, {{92, 95}}))
                cell.cornerFlags[0 * 3 + k] = 1;
            if (InList(c, {65, 69, 74, 75, 80, 83, 86, 104, 111, 112}, {{96, 102}}))
                cell.cornerFlags[3 * 3 + k] = 1;
        }
        if (above >= 0) {
            const int c = above - kReduction[k];
            if (InList(c, {65, 67, 72, 78, 81, 83, 86, 103, 104, 109, 110}, {{96, 101}}))
                cell.cornerFlags[1 * 3 + k] = 1;
            if (InList(c, {66, 70, 71, 77, 82, 84, 85, 110, 111}, {{92, 95}, {101, 104}}))
                cell.cornerFlags[2 * 3 + k] = 1;
        }
    }
}

std::vector<float> Grid(Battlefield& map, float& (Battlefield::*at)(int32_t, int32_t), int width, int height)
{
    std::vector<float> values;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            values.push_back((map.*at)(x, y));
    return values;
}

void ExpectSameBits(const std::vector<float>& got, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(std::memcmp(&got[k], &expected[k], sizeof(float)), 0)
            << what << " " << k << ": " << got[k] << " against " << expected[k];
}

} // namespace

// Corner heights and the low-detail terrain over random maps: heights from a few values so that
// summits, hollows and equal neighbours are common, levelled water here and there, and on one map
// heights that are no numbers or endless. Every value matches the plain rule to the bit.
TEST(CornerHeights, EveryCornerAndLowDetailHeightAsThePlainRule)
{
    struct Case {
        int width, height;
        bool oddHeights;
    };
    std::mt19937 random(1940);
    const auto draw = [&random](int count) { return static_cast<int>(random() % uint32_t(count)); };
    int summits = 0, hollows = 0;
    for (const Case& c : {Case{1, 1, false}, Case{2, 7, false}, Case{13, 9, false}, Case{21, 18, false},
                          Case{12, 12, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto map = BuildMap(c.width, c.height, {}, false);
        ASSERT_TRUE(map);
        for (int x = 0; x < c.width; ++x)
            for (int y = 0; y < c.height; ++y) {
                map->Elevation(x, y) = static_cast<float>(draw(7)) * 1.3f - 2.0f;
                CellRecord& cell = map->Cell(x, y);
                cell.flags = static_cast<uint8_t>(draw(5) == 0 ? kCellLevelledWater : 0);
            }
        if (c.oddHeights) {
            map->Elevation(4, 5) = std::numeric_limits<float>::quiet_NaN();
            map->Elevation(7, 2) = std::numeric_limits<float>::infinity();
            map->Elevation(0, 11) = -std::numeric_limits<float>::infinity();
        }
        const int w = c.width, h = c.height;
        map->BuildCornerHeights();
        const auto corners = Grid(*map, &Battlefield::CornerHeight, w + 1, h + 1);
        const auto lowCorners = Grid(*map, &Battlefield::LowDetailCornerHeight, w + 1, h + 1);
        const auto lowCells = Grid(*map, &Battlefield::LowDetailCellHeight, w, h);
        for (int x = 0; x <= w; ++x)
            for (int y = 0; y <= h; ++y)
                map->CornerHeight(x, y) = map->LowDetailCornerHeight(x, y) = -77.0f;
        CornerHeightsByTheRule(*map);
        ExpectSameBits(corners, Grid(*map, &Battlefield::CornerHeight, w + 1, h + 1), "corner");
        ExpectSameBits(lowCorners, Grid(*map, &Battlefield::LowDetailCornerHeight, w + 1, h + 1),
                       "low corner");
        ExpectSameBits(lowCells, Grid(*map, &Battlefield::LowDetailCellHeight, w, h), "low cell");
        for (int x = 1; x < w; ++x)
            for (int y = 1; y < h; ++y) {
                const float e[4] = {map->Elevation(x - 1, y - 1), map->Elevation(x - 1, y),
                                    map->Elevation(x, y), map->Elevation(x, y - 1)};
                const float corner = map->CornerHeight(x, y);
                summits += corner == *std::max_element(e, e + 4) && corner != *std::min_element(e, e + 4);
                hollows += corner == *std::min_element(e, e + 4) && corner != *std::max_element(e, e + 4);
            }
    }
    EXPECT_GT(summits, 50);
    EXPECT_GT(hollows, 50);
}

// A cell's corners join the linear features of the cells below and above it as the lists of shapes
// say, for every pair of second codes and at the map's edges.
TEST(CornerHeights, CornerFlagsForEverySecondCodeAsTheShapeLists)
{
    int set = 0;
    for (int below = -1; below < 256; ++below) {
        for (int above : {-1, below, 255 - below, (below * 7 + 3) % 256}) {
            CellRecord got{}, expected{};
            Battlefield::SetCornerFlagsFrom(got, below, above);
            CornerFlagsByTheRule(expected, below, above);
            for (int k = 0; k < 12; ++k) {
                ASSERT_EQ(got.cornerFlags[k], expected.cornerFlags[k])
                    << "below " << below << ", above " << above << ", flag " << k;
                set += got.cornerFlags[k];
            }
        }
    }
    EXPECT_GT(set, 300);
}
