#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "MapFixture.h"
#include "map/ShapeMasks.h"

namespace {

using Picture = std::vector<std::string>;

// The fine cells of coarse cell (0, 0) as a picture: row 0 at high y, column 0 at low x.
Picture Draw(Battlefield& map, int type)
{
    Picture picture(10, std::string(10, '.'));
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            if (FineType(map, i, j) == type)
                picture[9 - j][i] = 'X';
    return picture;
}

Picture PaintFeature(int shape, int rotation, bool mirror)
{
    auto map = BuildMap(1, 1, {});
    CellRecord& cell = map->Cell(0, 0);
    cell.secondCode = 13;
    cell.featureShape = static_cast<int16_t>(shape);
    cell.featureRotation = static_cast<int8_t>(rotation);
    cell.featureMirror = mirror ? 1 : 0;
    map->PaintFeatureShapes(13);
    return Draw(*map, 13);
}

const Picture kLowXLowY = {"..........", "..........", "..........", "..........", "..........",
                           "..........", "X.........", "XX........", "XXX.......", "XXXX......"};
const Picture kLowXHighY = {"XXXX......", "XXX.......", "XX........", "X.........", "..........",
                            "..........", "..........", "..........", "..........", ".........."};
const Picture kHighXHighY = {"......XXXX", ".......XXX", "........XX", ".........X", "..........",
                             "..........", "..........", "..........", "..........", ".........."};
const Picture kHighXLowY = {"..........", "..........", "..........", "..........", "..........",
                            "..........", ".........X", "........XX", ".......XXX", "......XXXX"};

} // namespace

TEST(FineGrid, SizeFollowsTheMapInMetres)
{
    auto map = BuildMap(20, 10, {});
    EXPECT_EQ(map->WidthMetres(), 400.0f);
    EXPECT_EQ(map->FineWidth(), 200);
    EXPECT_EQ(map->FineHeight(), 100);
    EXPECT_EQ(Battlefield::FineCellsFor(399.96f), 200);
    EXPECT_EQ(Battlefield::FineCellsFor(200.0f), 100);
}

TEST(FineGrid, MaskOrientationsForEachRotationAndMirror)
{
    EXPECT_EQ(PaintFeature(12, 0, false), kLowXLowY);
    EXPECT_EQ(PaintFeature(12, 1, false), kLowXHighY);
    EXPECT_EQ(PaintFeature(12, 2, false), kHighXHighY);
    EXPECT_EQ(PaintFeature(12, 3, false), kHighXLowY);
    // Mirroring turns the picture over left to right.
    EXPECT_EQ(PaintFeature(12, 0, true), kHighXLowY);
    EXPECT_EQ(PaintFeature(12, 1, true), kLowXLowY);
    EXPECT_EQ(PaintFeature(12, 2, true), kLowXHighY);
    EXPECT_EQ(PaintFeature(12, 3, true), kHighXHighY);

    const Picture wideStraight = {"..XXXXXX..", "..XXXXXX..", "..XXXXXX..", "..XXXXXX..", "..XXXXXX..",
                                  "..XXXXXX..", "..XXXXXX..", "..XXXXXX..", "..XXXXXX..", "..XXXXXX.."};
    const Picture turned = {"..........", "..........", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
                            "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "..........", ".........."};
    EXPECT_EQ(PaintFeature(0, 0, false), wideStraight);
    EXPECT_EQ(PaintFeature(0, 1, false), turned);
}

TEST(FineGrid, CornerMaskFillsTheTenCellsNearestItsCorner)
{
    for (int c = 0; c < 4; ++c) {
        int count = 0;
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j < 10; ++j) {
                int column = 0, row = 0;
                MapPositionRotate(c, false, i, j, column, row);
                const int di = c <= 1 ? i : 9 - i;
                const int dj = (c == 0 || c == 3) ? j : 9 - j;
                EXPECT_EQ(CornerMaskAt(row, column), di + dj <= 3) << c << " " << i << "," << j;
                count += CornerMaskAt(row, column);
            }
        }
        EXPECT_EQ(count, 10);
    }
}

TEST(FineGrid, BaseShapesByCode)
{
    // Code 25 always takes the rounded shape 6; code 17 always fills the cell.
    CellSource source;
    source.code = [](int x, int y) { return x == 1 && y == 1 ? 25 : 0; };
    auto map = BuildMap(3, 3, source);
    EXPECT_EQ(FineType(*map, 10, 10), 0);
    EXPECT_EQ(FineType(*map, 13, 10), 25);
    EXPECT_EQ(FineType(*map, 15, 15), 25);

    source.code = [](int x, int y) { return x == 1 && y == 1 ? 20 : 0; };
    map = BuildMap(3, 3, source);
    EXPECT_EQ(map->Cell(1, 1).baseShape, 5);
    EXPECT_EQ(FineType(*map, 10, 10), 0);
    EXPECT_EQ(FineType(*map, 15, 15), 20);

    source.code = [](int, int) { return 17; };
    map = BuildMap(3, 3, source);
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            ASSERT_EQ(FineType(*map, i, j), 17);
}

TEST(FineGrid, SetFineCellWriteRule)
{
    struct Case {
        int old, type, expected;
    } cases[] = {
        {0, 10, 10},  {20, 10, 11}, {21, 10, 11}, {22, 10, 12}, {40, 10, 40}, {30, 10, 10}, {19, 10, 19},
        {25, 10, 25}, {0, 9, 9},    {34, 9, 9},   {35, 9, 35},  {9, 9, 9},    {20, 27, 30}, {25, 27, 35},
        {1, 27, 28},  {2, 27, 29},  {13, 27, 13}, {14, 27, 14}, {3, 27, 3},   {0, 27, 27},  {45, 27, 27},
        {13, 36, 13}, {14, 36, 14}, {3, 36, 36},  {20, 36, 36}, {20, 5, 5},   {51, 44, 44},
    };
    auto map = BuildMap(1, 1, {});
    for (const Case& c : cases) {
        map->FineCell(4, 4) = static_cast<uint16_t>((c.old << 10) | 321);
        map->SetFineCell(4, 4, c.type, c.type << 10, 999);
        EXPECT_EQ(FineType(*map, 4, 4), c.expected) << c.old << " <- " << c.type;
        EXPECT_EQ(map->FineCell(4, 4) & 0x3FF, 321) << c.old << " <- " << c.type;
    }
    // Cells off the grid are passed over.
    map->SetFineCell(-1, 4, 27, 27 << 10, 0);
    map->SetFineCell(4, 10, 51, 51 << 10, 0);
    map->SetFineCell(10, 0, 51, 51 << 10, 0);
    // Buildings are the one write that takes the height too.
    for (int type : {51, 55, 61}) {
        map->FineCell(4, 4) = static_cast<uint16_t>((20 << 10) | 321);
        map->SetFineCell(4, 4, type, type << 10, 999);
        EXPECT_EQ(map->FineCell(4, 4), (type << 10) | 999);
    }
}

TEST(FineGrid, HeightIndexOfAnElevation)
{
    Battlefield map;
    const float unit = map.HeightUnit();
    EXPECT_EQ(map.HeightIndexOf(54.0f * unit), 1023);
    EXPECT_EQ(map.HeightIndexOf(500.0f), 1023);
    EXPECT_EQ(map.HeightIndexOf(-3.0f * unit), 0);
    EXPECT_EQ(map.HeightIndexOf(-100.0f), 0);
    EXPECT_EQ(map.HeightIndexOf(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(map.HeightIndexOf(0.0f), 53); // 1,024 x 3 / 57
}

TEST(FineGrid, StampShapeWritesTheSamplePointsInside)
{
    auto map = BuildMap(2, 2, {});
    // A triangle smaller than 2 m holding no even-metre point changes nothing.
    const float a[3] = {0.5f, 0.5f, 0}, b[3] = {1.5f, 0.5f, 0}, c[3] = {0.5f, 1.5f, 0};
    const std::vector<uint16_t> before(map->FineWidth() * map->FineHeight());
    map->StampShape(a, b, c, 10, 0.0f);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            ASSERT_EQ(FineType(*map, i, j), 0);

    // A right triangle with legs of 10 m over the low corner.
    const float p[3] = {0, 0, 0}, q[3] = {10, 0, 0}, r[3] = {0, 10, 0};
    map->StampShape(p, q, r, 10, 0.0f);
    EXPECT_EQ(FineType(*map, 1, 1), 10);
    EXPECT_EQ(FineType(*map, 2, 2), 10);
    EXPECT_EQ(FineType(*map, 4, 4), 0);
    EXPECT_EQ(FineType(*map, 8, 1), 0);

    // A line (a triangle without area) marks the cells along it.
    const float s[3] = {30, 4, 0}, t[3] = {30, 12, 0};
    map->StampShape(s, t, t, 27, 0.0f);
    for (int j = 2; j <= 6; ++j)
        EXPECT_EQ(FineType(*map, 15, j), 27) << j;
    EXPECT_EQ(FineType(*map, 15, 7), 0);
    EXPECT_EQ(FineType(*map, 14, 4), 0);

    // Points far off the map and NaN corners are handled without running away.
    const float far0[3] = {-1e8f, -1e8f, 0}, far1[3] = {1e8f, -1e8f, 0}, far2[3] = {0, 1e8f, 0};
    map->StampShape(far0, far1, far2, 9, 0.0f);
    EXPECT_EQ(FineType(*map, 10, 10), 9);
    const float bad[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    map->StampShape(bad, q, r, 36, 0.0f);
    EXPECT_EQ(FineType(*map, 1, 1), 9);
}

TEST(FineGrid, FillCoarseCellWritesAllHundredCells)
{
    auto map = BuildMap(2, 2, {});
    map->FillCoarseCell(1, 0, 51, 10.0f);
    const uint16_t index = map->HeightIndexOf(10.0f);
    for (int i = 10; i < 20; ++i)
        for (int j = 0; j < 10; ++j)
            ASSERT_EQ(map->FineCell(i, j), (51 << 10) | index);
    EXPECT_EQ(FineType(*map, 9, 0), 0);
    EXPECT_EQ(FineType(*map, 10, 10), 0);
    map->FillCoarseCell(2, 0, 51, 10.0f); // off the map: nothing
    map->FillCoarseCell(-1, 0, 51, 10.0f);
}

TEST(FineGrid, CoarseTriangleHeightFollowsTheCornerHeights)
{
    auto map = BuildMap(2, 2, {});
    map->Elevation(0, 0) = 4.0f;
    for (int x = 0; x <= 2; ++x)
        for (int y = 0; y <= 2; ++y)
            map->CornerHeight(x, y) = 4.0f;
    EXPECT_FLOAT_EQ(map->CoarseTriangleHeight(7.0f, 5.0f), 4.1f);
    map->CornerHeight(0, 0) = 0.0f;
    // On the low-x low-y corner the surface meets that corner's height.
    EXPECT_NEAR(map->CoarseTriangleHeight(1.0f, 1.0f), 0.1f, 1e-5);
    // At the centre, the cell's own elevation.
    EXPECT_NEAR(map->CoarseTriangleHeight(11.0f, 11.0f), 4.1f, 1e-5);
    EXPECT_EQ(map->CoarseTriangleHeight(-30.0f, 5.0f), 0.0f);
}

TEST(FineGrid, CornerJoinAlreadyPaintedClearsItsFlag)
{
    auto map = BuildMap(1, 1, {});
    CellRecord& cell = map->Cell(0, 0);
    cell.cornerFlags[0 * 3 + 1] = 1; // corner 0, feature 13
    map->ApplyCellTypes();
    EXPECT_EQ(Draw(*map, 13), kLowXLowY);
    EXPECT_EQ(cell.cornerFlags[1], 1);
    // A second pass finds the join painted, clears the flag and paints nothing new.
    map->FineCell(3, 0) = 0;
    map->ApplyCellTypes();
    EXPECT_EQ(cell.cornerFlags[1], 0);
    EXPECT_EQ(FineType(*map, 3, 0), 0);
}

// Each fine cell holds the height of the coarse surface at its centre and, where its cell's base
// shape (turned and mirrored) covers it, the cell's type: checked cell by cell against the coarse
// surface on uneven ground. The first map gives its cells every shape, turn (odd ones too) and
// mirror under a type that keeps them; the others mix in the types that choose their own shape,
// two of them as long as a map can be, so that every fine line's centre is seen to lie in its own
// coarse cell.
TEST(FineGrid, EveryFineCellHoldsTheCoarseSurfaceAndItsCellsShape)
{
    struct Case {
        int width, height;
        bool everyType;
    };
    for (const Case& c : {Case{12, 10, false}, Case{7, 17, true}, Case{Battlefield::kMaxCells, 2, true},
                          Case{3, Battlefield::kMaxCells, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto map = BuildMap(c.width, c.height, {}, false);
        ASSERT_TRUE(map);
        std::mt19937 random(1944);
        const auto draw = [&random](int count) { return static_cast<int>(random() % uint32_t(count)); };
        for (int x = 0; x < c.width; ++x)
            for (int y = 0; y < c.height; ++y) {
                const int k = x * c.height + y;
                map->Elevation(x, y) = static_cast<float>(draw(4000)) / 37.0f - 20.0f;
                CellRecord& cell = map->Cell(x, y);
                cell.terrainCode = c.everyType ? draw(45) : 20;
                cell.baseShape = static_cast<int16_t>(k % 9 - 1);
                cell.baseRotation = static_cast<int8_t>((k / 9) % 6 - 1);
                cell.baseMirror = static_cast<uint8_t>((k / 54) % 2);
                cell.secondCode = 0;
            }
        for (int x = 0; x <= c.width; ++x)
            for (int y = 0; y <= c.height; ++y)
                map->CornerHeight(x, y) = static_cast<float>(draw(4000)) / 41.0f - 15.0f;
        map->BuildFineGrid();
        ASSERT_EQ(map->FineWidth(), 10 * c.width);
        ASSERT_EQ(map->FineHeight(), 10 * c.height);
        int typed = 0;
        for (int fi = 0; fi < map->FineWidth(); ++fi)
            for (int fj = 0; fj < map->FineHeight(); ++fj) {
                const int x = fi / 10, i = fi % 10, y = fj / 10, j = fj % 10;
                const CellRecord& cell = map->Cell(x, y);
                int shape = cell.baseShape;
                if (cell.terrainCode <= 3 || cell.terrainCode == 17 || cell.terrainCode == 23 ||
                    cell.terrainCode == 38 || cell.terrainCode == 39)
                    shape = 0;
                else if (cell.terrainCode == 25)
                    shape = 6;
                int column = 0, row = 0;
                MapPositionRotate(cell.baseRotation, cell.baseMirror != 0, i, j, column, row);
                const float z = map->CoarseTriangleHeight(20.0f * x + 1 + 2 * i, 20.0f * y + 1 + 2 * j);
                uint16_t expected = map->HeightIndexOf(z);
                if (BaseMaskAt(shape, row, column)) {
                    expected = static_cast<uint16_t>(((cell.terrainCode & 63) << 10) |
                                                     (expected & Battlefield::kHeightIndexMask));
                    ++typed;
                }
                ASSERT_EQ(map->FineCell(fi, fj), expected) << "fine cell " << fi << ", " << fj;
            }
        EXPECT_GT(typed, 1000);
    }
}

// Painting a feature gives its type to exactly the fine cells its cell's shape mask (turned and
// mirrored) covers, over every shape, turn (odd ones too) and mirror, and keeps every height;
// the cells of other features are left alone.
TEST(FineGrid, PaintedFeaturesCoverTheirShapesMasks)
{
    const int width = 16, height = 15;
    auto map = BuildMap(width, height, {}, false);
    ASSERT_TRUE(map);
    std::mt19937 random(1945);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const int k = x * height + y;
            CellRecord& cell = map->Cell(x, y);
            cell.secondCode = k % 5 == 4 ? 14 : 13;
            cell.featureShape = static_cast<int16_t>(k % (kFeatureShapeCount + 2) - 1);
            cell.featureRotation = static_cast<int8_t>((k / 17) % 6 - 1);
            cell.featureMirror = static_cast<uint8_t>((k / 7) % 2);
        }
    std::vector<uint16_t> before;
    for (int i = 0; i < map->FineWidth(); ++i)
        for (int j = 0; j < map->FineHeight(); ++j) {
            map->FineCell(i, j) = static_cast<uint16_t>(random() & 0xFFFF);
            before.push_back(map->FineCell(i, j));
        }
    map->PaintFeatureShapes(13);
    int painted = 0;
    for (int fi = 0; fi < map->FineWidth(); ++fi)
        for (int fj = 0; fj < map->FineHeight(); ++fj) {
            const CellRecord& cell = map->Cell(fi / 10, fj / 10);
            int column = 0, row = 0;
            MapPositionRotate(cell.featureRotation, cell.featureMirror != 0, fi % 10, fj % 10, column, row);
            const uint16_t old = before[static_cast<size_t>(fi * map->FineHeight() + fj)];
            const bool covered = cell.secondCode == 13 && FeatureMaskAt(cell.featureShape, row, column);
            const auto expected = static_cast<uint16_t>(covered ? ((13 << 10) | (old & 0x3FF)) : old);
            ASSERT_EQ(map->FineCell(fi, fj), expected) << "fine cell " << fi << ", " << fj;
            painted += covered;
        }
    EXPECT_GT(painted, 2000);
}
