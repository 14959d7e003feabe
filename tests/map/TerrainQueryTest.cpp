#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MapFixture.h"
#include "map/GroundMark.h"

namespace {

// A 4 x 4 cell map whose fine grid carries one type everywhere.
std::unique_ptr<Battlefield> UniformMap(int type)
{
    auto map = BuildMap(4, 4, {});
    for (int i = 0; i < map->FineWidth(); ++i)
        for (int j = 0; j < map->FineHeight(); ++j)
            map->FineCell(i, j) = static_cast<uint16_t>((type << 10) | (map->FineCell(i, j) & 0x3FF));
    return map;
}

GroundMark* AddMark(Battlefield& map, float x, float y, float radius, int kind)
{
    auto* mark = new GroundMark;
    mark->x = x;
    mark->y = y;
    mark->radius = radius;
    mark->kind = kind;
    map.GroundMarks()->Append(mark);
    return mark;
}

} // namespace

TEST(TerrainQuery, TerrainAtReadsTheFineCellAndNothingOffTheMap)
{
    auto map = UniformMap(0);
    map->FineCell(0, 0) = static_cast<uint16_t>((17 << 10) | 5);
    map->FineCell(3, 2) = static_cast<uint16_t>(21 << 10);
    EXPECT_EQ(map->TerrainAt(0.0f, 0.0f), 17);
    EXPECT_EQ(map->TerrainAt(7.9f, 5.9f), 21);
    EXPECT_EQ(map->TerrainAt(-0.1f, 5.0f), 0);
    EXPECT_EQ(map->TerrainAt(5.0f, -0.1f), 0);
    EXPECT_EQ(map->TerrainAt(80.0f, 5.0f), 0);
    EXPECT_EQ(map->TerrainAt(5.0f, 1.0e30f), 0);
    EXPECT_EQ(map->TerrainAt(std::numeric_limits<float>::quiet_NaN(), 5.0f), 0);
    EXPECT_EQ(map->TerrainAt(std::numeric_limits<float>::infinity(), 5.0f), 0);
}

TEST(TerrainQuery, CratersChangeGroundTypesByTheTable)
{
    struct Case {
        int ground, kind, expected;
    } cases[] = {
        {20, 3, 8},
        {20, 1, 6},
        {30, 2, 6},
        {21, 1, 7},
        {32, 2, 7},
        {0, 1, 5},
        {13, 2, 5},
        {0, 3, 8},
        {20, 0, 20},
        // Not ground: a crater leaves structures, water and the like alone.
        {40, 3, 40},
        {51, 1, 51},
        {9, 1, 9},
    };
    for (const Case& c : cases) {
        auto map = UniformMap(c.ground);
        AddMark(*map, 30.0f, 30.0f, 4.0f, c.kind);
        EXPECT_EQ(map->TerrainAt(31.0f, 29.0f), c.expected) << c.ground << " kind " << c.kind;
        EXPECT_EQ(map->TerrainAt(40.0f, 30.0f), c.ground);
    }
}

TEST(TerrainQuery, StampCraterCellsWritesTheSquareUnderTheMark)
{
    auto map = UniformMap(20);
    map->FineCell(15, 15) = static_cast<uint16_t>((40 << 10) | 77);
    const uint16_t before = map->FineCell(14, 14);
    GroundMark mark;
    mark.x = 30.0f, mark.y = 30.0f, mark.radius = 2.0f, mark.kind = 1;
    map->StampCraterCells(mark);
    // Cells 14 to 17 each way, both ends included: from the cell holding the near edge of the
    // mark to one past the cell holding its far edge. 13 and 18 are untouched.
    EXPECT_EQ(FineType(*map, 14, 14), 6);
    EXPECT_EQ(map->FineCell(14, 14) & 0x3FF, before & 0x3FF);
    EXPECT_EQ(FineType(*map, 16, 16), 6);
    EXPECT_EQ(FineType(*map, 17, 17), 6);
    EXPECT_EQ(FineType(*map, 17, 14), 6);
    EXPECT_EQ(FineType(*map, 15, 15), 40);
    EXPECT_EQ(FineType(*map, 13, 15), 20);
    EXPECT_EQ(FineType(*map, 18, 15), 20);
    EXPECT_EQ(FineType(*map, 15, 18), 20);

    // Off the map and NaN marks change nothing.
    auto edge = UniformMap(0);
    GroundMark far;
    far.x = -500.0f, far.y = 3.0f, far.radius = 1.0f, far.kind = 2;
    edge->StampCraterCells(far);
    far.x = std::numeric_limits<float>::quiet_NaN();
    edge->StampCraterCells(far);
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(FineType(*edge, 0, j), 0);
}

TEST(TerrainQuery, TerrainClassTable)
{
    for (int type = 0; type < 64; ++type) {
        const bool open = type == 0 || type == 1 || type == 4 || type == 28 || type == 9 || type == 10 ||
                          type == 13 || type == 14 || type == 15 || type == 17 || type == 19 || type == 27 ||
                          (type >= 36 && type <= 44) || (type >= 51 && type <= 61);
        const bool rough =
            type == 2 || type == 3 || type == 23 || type == 24 || type == 29 || type == 33 || type == 34;
        EXPECT_EQ(Battlefield::TerrainClassOf(type, false), open ? 0 : 1) << type;
        EXPECT_EQ(Battlefield::TerrainClassOf(type, true), (open || rough) ? 0 : 1) << type;
    }
}

TEST(TerrainQuery, MoveClassOffTheMapIsOne)
{
    auto map = UniformMap(0);
    EXPECT_EQ(map->MoveClassAt(10.0f, 10.0f, false), 0);
    EXPECT_EQ(map->MoveClassAt(80.0f, 10.0f, false), 1);
    EXPECT_EQ(map->MoveClassAt(10.0f, 80.0f, false), 1);
    EXPECT_EQ(map->MoveClassAt(-0.01f, 10.0f, false), 1);
    EXPECT_EQ(map->MoveClassAt(std::numeric_limits<float>::quiet_NaN(), 10.0f, false), 1);
}

TEST(TerrainQuery, EdgeInDirection)
{
    auto map = BuildMap(10, 5, {}); // 200 x 100 m
    struct Case {
        float x, y, heading;
        int edge;
    } cases[] = {
        {100, 50, 0, 2},
        {100, 50, 90, 1},
        {100, 50, 180, 0},
        {100, 50, 270, 3},
        // The ray meets the near side first.
        {190, 50, 45, 2},
        {100, 90, 30, 1},
        {10, 50, 135, 0},
        {100, 5, 200, 3},
        // Straight along an axis from a point on an edge: the edge ahead, not the one stood on.
        {200, 50, 90, 1},
        {200, 50, 270, 3},
        {0, 50, 90, 1},
        {0, 50, 270, 3},
        {100, 100, 180, 0},
        {100, 0, 180, 0},
        {100, 100, 0, 2},
        {0, 0, -90, 3},
        {200, 100, 450, 1},
        // Points off the map are first brought onto it.
        {-50, 50, 0, 2},
        {500, 500, 225, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map->EdgeInDirection(c.x, c.y, c.heading), c.edge) << c.x << "," << c.y << " " << c.heading;
}

TEST(TerrainQuery, BlockFlaggedNearComparesTheBlocksAround)
{
    auto map = BuildMap(8, 8, {}); // 2 x 2 blocks of 80 m
    Array2D& visibility = map->BlockVisibility();
    ASSERT_EQ(visibility.Rows(), 2u);
    visibility.Clear();
    EXPECT_FALSE(map->BlockFlaggedNear(40, 40, 30));
    visibility.At<uint8_t>(1, 0) = 2;
    EXPECT_FALSE(map->BlockFlaggedNear(40, 40, 30));
    EXPECT_TRUE(map->BlockFlaggedNear(40, 40, 50));
    visibility.At<uint8_t>(0, 0) = 1;
    EXPECT_TRUE(map->BlockFlaggedNear(40, 40, 1));
    // A block outside the grid reads 0.
    visibility.Clear();
    visibility.At<uint8_t>(1, 1) = 2;
    EXPECT_TRUE(map->BlockFlaggedNear(150, 150, 20));
    EXPECT_FALSE(map->BlockFlaggedNear(std::numeric_limits<float>::quiet_NaN(), 10, 5));
}

TEST(TerrainQuery, DistanceToEdgeWithTheBearingsToItsEnds)
{
    auto map = BuildMap(10, 10, {}); // 200 x 200 m
    struct Case {
        int edge;
        float first, second, distanceFromOffCentre;
    } cases[] = {
        {0, 135, 225, 50},
        {1, 45, 135, 60},
        {2, 315, 405, 150},
        {3, 225, 315, 140},
    };
    for (const Case& c : cases) {
        float first = 0, second = 0, distance = 0;
        map->DistanceToEdge(100, 100, c.edge, first, second, distance);
        EXPECT_FLOAT_EQ(distance, 100.0f) << c.edge;
        EXPECT_NEAR(first, c.first, 1e-3) << c.edge;
        EXPECT_NEAR(second, c.second, 1e-3) << c.edge;
        map->DistanceToEdge(50, 140, c.edge, first, second, distance);
        EXPECT_FLOAT_EQ(distance, c.distanceFromOffCentre) << c.edge;
    }
}
