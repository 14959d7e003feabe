/*
 * Builds small maps from per-cell functions and checks what the terrain build derives from them:
 * water levels, corner heights, edge stamps, ground pieces, feature items, and the coarser grids
 * and low-detail heights. Each test sets just the CellSource functions it needs, lets BuildMap do
 * the work and reads the finished Battlefield. Cells are 20 m wide, and cell (x, y) lies between
 * corners (x, y) and (x + 1, y + 1), so a map has one more corner than cells each way. The random
 * generator and gBattle are global, so tests that depend on them seed or set them first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MapFixture.h"
#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/TreeItem.h"

namespace {

// A plain copy of an item's fields. The defaulted comparison is exact, floats included, so two
// lists are equal only if the build repeated every value bit for bit.
struct ItemKey {
    float x, y, height, size, yaw;
    int kind, large, mirrored, variant, look;
    bool operator==(const ItemKey&) const = default;
};

// Keeps the order of the map's list, so comparing two results also compares the order in which the
// items were placed.
std::vector<ItemKey> Items(const Battlefield& map)
{
    std::vector<ItemKey> items;
    for (int k = 0; k < map.FeatureItems()->Count(); ++k) {
        const auto* f = static_cast<const TreeItem*>(map.FeatureItems()->GetAt(k));
        items.push_back(
            {f->x, f->y, f->height, f->size, f->yaw, f->kind, f->large, f->mirrored, f->variant, f->look});
    }
    return items;
}

CellSource WoodedSource()
{
    CellSource source;
    source.elevation = [](int x, int y) { return static_cast<float>(x + 2 * y); };
    // Walks the table by (3x + y) mod 9, so cell (1, 2) takes entry 5, code 32. Columns three
    // apart repeat, and a 6 x 6 map meets each code several times.
    source.code = [](int x, int y) {
        static const int kCodes[] = {20, 21, 22, 30, 31, 32, 19, 0, 5};
        return kCodes[(x * 3 + y) % 9];
    };
    return source;
}

} // namespace

TEST(TerrainBuild, LakeIsLevelledToItsLowestCell)
{
    // The three water cells start at 5, 3 and 4, so the middle one sets the level, while the land
    // at 10 keeps its height.
    CellSource source;
    source.elevation = [](int x, int y) {
        if (y == 1 && x >= 1 && x <= 3)
            return std::vector<float>{5, 3, 4}[x - 1];
        return 10.0f;
    };
    source.code = [](int x, int y) { return (y == 1 && x >= 1 && x <= 3) ? 37 : 0; };
    auto map = BuildMap(5, 3, source);
    for (int x = 1; x <= 3; ++x) {
        EXPECT_EQ(map->Elevation(x, 1), 3.0f) << x;
        EXPECT_TRUE(map->Cell(x, 1).flags & kCellLevelledWater) << x;
    }
    EXPECT_EQ(map->Elevation(0, 1), 10.0f);
    EXPECT_FALSE(map->Cell(0, 1).flags & kCellLevelledWater);
    // No corner of the water stands above it.
    for (int x = 1; x <= 4; ++x)
        EXPECT_LE(map->CornerHeight(x, 1), 3.0f);
}

TEST(TerrainBuild, DiagonalWaterCellsFormOneRegionPerFamily)
{
    // The diagonal cells start at 10, 12 and 14 and touch only at their corners; all ending at 10
    // shows that a region spreads diagonally. Cell (2, 0) with code 130 also touches the centre by
    // a corner, yet keeps its own 12, though it is still flagged as levelled.
    CellSource source;
    source.elevation = [](int x, int y) { return static_cast<float>(10 + x + y); };
    // 18 and 152 are one family; the 130 cell is levelled with its own kind only.
    source.code = [](int x, int y) {
        if (x == y)
            return x == 1 ? 152 : 18;
        return (x == 2 && y == 0) ? 130 : 0;
    };
    auto map = BuildMap(3, 3, source);
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(map->Elevation(d, d), 10.0f) << d;
    EXPECT_EQ(map->Elevation(2, 0), 12.0f);
    EXPECT_TRUE(map->Cell(2, 0).flags & kCellLevelledWater);
}

TEST(TerrainBuild, SingleRaisedCellRaisesItsInnerCorners)
{
    CellSource source;
    source.elevation = [](int x, int y) { return (x == 1 && y == 1) ? 8.0f : 2.0f; };
    auto map = BuildMap(3, 3, source);
    // These are the four corners of the raised cell. A plain mean would give (8 + 2 + 2 + 2) / 4 =
    // 3.5, so the value 8 shows that the peak wins over its neighbours.
    for (auto [x, y] : {std::pair{1, 1}, {1, 2}, {2, 2}, {2, 1}})
        EXPECT_EQ(map->CornerHeight(x, y), 8.0f) << x << "," << y;
    // Border corners take the mean of their two edge cells; map corners the corner cell.
    EXPECT_EQ(map->CornerHeight(1, 0), 2.0f);
    EXPECT_EQ(map->CornerHeight(0, 0), 2.0f);

    // A single sunken cell (mark -4) pulls them down instead.
    source.elevation = [](int x, int y) { return (x == 1 && y == 1) ? -4.0f : 2.0f; };
    map = BuildMap(3, 3, source);
    // Here the mean would be 0.5; the sunken cell pulls the corner all the way down to its own
    // height.
    EXPECT_EQ(map->CornerHeight(2, 2), -4.0f);
}

TEST(TerrainBuild, CornersWithoutADominantMarkTakeTheMean)
{
    CellSource source;
    // A plain slope: every inner cell has both higher and lower neighbours.
    source.elevation = [](int x, int) { return 4.0f * x; };
    auto map = BuildMap(4, 3, source);
    // Corner (2, 1) lies between cells of 4, 4, 8 and 8, hence 6. Corner (1, 0) on the border has
    // only cells of 0 and 4 beside it, hence 2, and both cells beside corner (4, 1) are 12.
    EXPECT_EQ(map->CornerHeight(2, 1), 6.0f);
    EXPECT_EQ(map->CornerHeight(1, 0), 2.0f);
    EXPECT_EQ(map->CornerHeight(4, 1), 12.0f);
}

TEST(TerrainBuild, SteepEdgesAreStamped)
{
    // A rise of 6 leaves the edge unstamped, 7 stamps type 27 and 13 stamps type 36. The fine grid
    // has a 2 m step, so column 10 is x = 20 m and rows 10 to 20 run from y = 20 to 40 m.
    for (auto [rise, type] : {std::pair{7.0f, 27}, {13.0f, 36}, {6.0f, 0}}) {
        CellSource source;
        source.elevation = [rise = rise](int x, int y) { return (x == 1 && y == 1) ? rise : 0.0f; };
        auto map = BuildMap(3, 3, source);
        // The edge x = 20 m beside the raised cell, y from 20 to 40 m.
        for (int j = 10; j <= 20; ++j)
            EXPECT_EQ(FineType(*map, 10, j), type) << rise << " " << j;
        // Away from every edge nothing is stamped.
        EXPECT_EQ(FineType(*map, 15, 15), 0) << rise;
        // Point (5, 15) is the middle of the lower cell beside the edge, as (15, 15) is the middle
        // of the raised one; the stamp must reach neither.
        EXPECT_EQ(FineType(*map, 5, 15), 0) << rise;
    }
}

TEST(TerrainBuild, SecondCodesTakeTheirPieces)
{
    // The stored codes probe both ends of the feature ranges: 63 and 112 give 13, 169 gives 14 and
    // 220 gives 15, while 113, 170 and 221 give no feature. A shape of -1 marks the rows without a
    // piece, whose shape, rotation and mirror are not checked.
    struct Case {
        int stored, code, shape, rotation, mirrored;
    } cases[] = {
        {63, 13, 0, 0, 0},        {63 + 29, 13, 7, 0, 1}, {112, 13, 11, 1, 0},  {113, 0, -1, -1, -1},
        {114 + 55, 14, 14, 1, 0}, {114 + 8, 14, 2, 0, 1}, {170, 0, -1, -1, -1}, {171 + 17, 15, 3, 1, 1},
        {220, 15, 11, 1, 0},      {221, 0, -1, -1, -1},   {5, 0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        CellSource source;
        source.second = [&c](int, int) { return c.stored; };
        auto map = BuildMap(1, 1, source);
        const CellRecord& cell = map->Cell(0, 0);
        EXPECT_EQ(cell.storedSecondCode, c.stored);
        EXPECT_EQ(cell.secondCode, c.code) << c.stored;
        if (c.shape >= 0) {
            EXPECT_EQ(cell.featureShape, c.shape) << c.stored;
            EXPECT_EQ(cell.featureRotation, c.rotation) << c.stored;
            EXPECT_EQ(cell.featureMirror, c.mirrored) << c.stored;
        }
    }
}

TEST(TerrainBuild, BaseLayerByNeighbours)
{
    // The shape follows the number and position of the differing neighbours: none gives 0, one
    // gives 1, two adjacent sides give 2, two opposite sides give 3, three give 4 and all four
    // give 5. The rotation then turns the piece to the sides concerned.
    struct Case {
        const char* pattern; // neighbours x - 1, x + 1, y + 1, y - 1 (E same, D different)
        int shape, rotation;
    } cases[] = {
        {"EEEE", 0, 0}, {"EEED", 1, 2}, {"EEDE", 1, 0}, {"EEDD", 3, 0}, {"EDEE", 1, 1}, {"EDED", 2, 1},
        {"EDDE", 2, 0}, {"EDDD", 4, 1}, {"DEEE", 1, 3}, {"DEED", 2, 2}, {"DEDE", 2, 3}, {"DEDD", 4, 3},
        {"DDEE", 3, 1}, {"DDED", 4, 2}, {"DDDE", 4, 0}, {"DDDD", 5, 0},
    };
    for (const Case& c : cases) {
        CellSource source;
        source.code = [&c](int x, int y) {
            // Maps a cell to its place in the pattern, with -1 for the middle. The map's corner
            // cells also get a slot here, so the check on x and y below gives them code 0 before
            // the pattern is read.
            const int slot = x == 0 ? 0 : x == 2 ? 1 : y == 2 ? 2 : y == 0 ? 3 : -1;
            if (slot < 0)
                return 21;
            if (x != 1 && y != 1)
                return 0;
            return c.pattern[slot] == 'E' ? 21 : 5;
        };
        auto map = BuildMap(3, 3, source);
        EXPECT_EQ(map->Cell(1, 1).terrainCode, 21);
        EXPECT_EQ(map->Cell(1, 1).baseShape, c.shape) << c.pattern;
        EXPECT_EQ(map->Cell(1, 1).baseRotation, c.rotation) << c.pattern;
    }
    // Water codes count as the water they lie in; a lone cell at the map edge is whole.
    CellSource source;
    source.code = [](int x, int) { return x == 0 ? 37 : 64; };
    auto map = BuildMap(2, 1, source);
    // The left cell stays whole although its only neighbour ends up with the different code 38,
    // and its remaining sides lie on the map edge.
    EXPECT_EQ(map->Cell(0, 0).baseShape, 0);
    EXPECT_EQ(map->Cell(1, 0).terrainCode, 38);
}

TEST(TerrainBuild, CodeTableOfTheBaseLayer)
{
    struct Case {
        int stored, terrain, shape, rotation;
    } cases[] = {
        {1, 1, 0, 0},   {63, 38, 0, 1}, {64, 38, 0, 0}, {65, 39, 0, 1}, {66, 39, 0, 0},
        {67, 17, 0, 0}, {68, 17, 0, 1}, {71, 17, 3, 2}, {76, 17, 4, 3}, {77, 17, 2, 0},
        {78, 17, 1, 0}, {85, 0, 0, 0},  {152, 0, 0, 0}, {200, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CellSource source;
        // A map of one cell has no neighbours to shape it, so the piece and rotation come from the
        // stored code alone. Codes 63 and 64, for instance, share terrain 38 and differ only in
        // rotation.
        source.code = [&c](int, int) { return c.stored; };
        auto map = BuildMap(1, 1, source);
        EXPECT_EQ(map->Cell(0, 0).terrainCode, c.terrain) << c.stored;
        EXPECT_EQ(map->Cell(0, 0).baseShape, c.shape) << c.stored;
        EXPECT_EQ(map->Cell(0, 0).baseRotation, c.rotation) << c.stored;
    }
    // 144 to 149 are water, or marsh on heavy ground.
    CellSource source;
    source.code = [](int, int) { return 146; };
    EXPECT_EQ(BuildMap(1, 1, source)->Cell(0, 0).terrainCode, 37);
    Battle battle;
    battle.settingB = 4;
    // The build reads the ground setting through this global. It points at a local object, so it
    // has to be cleared before the test returns or later tests would follow a dead pointer.
    gBattle = &battle;
    EXPECT_EQ(BuildMap(1, 1, source)->Cell(0, 0).terrainCode, 40);
    gBattle = nullptr;
}

TEST(TerrainBuild, CornerFlagsFromTheNeighboursSecondCodes)
{
    CellSource source;
    // Feature kind 1 (second code 13) above and below the middle cell.
    source.second = [](int, int y) { return y == 0 ? 66 : (y == 2 ? 65 : 0); };
    auto map = BuildMap(1, 3, source);
    // Flags are indexed by corner * 3 + feature, so index 1 within each group of three belongs to
    // second code 13.
    const CellRecord& cell = map->Cell(0, 1);
    EXPECT_EQ(cell.cornerFlags[0 * 3 + 1], 1); // 66 below: corner 0
    EXPECT_EQ(cell.cornerFlags[3 * 3 + 1], 0);
    EXPECT_EQ(cell.cornerFlags[1 * 3 + 1], 1); // 65 above: corner 1
    EXPECT_EQ(cell.cornerFlags[2 * 3 + 1], 0);
    // The same pieces of the other two features line up after their reductions.
    source.second = [](int, int y) { return y == 0 ? 66 + 51 : (y == 2 ? 65 + 108 : 0); };
    // Taking 51 from 117 and 108 from 173 leaves the same 66 and 65 as before. The first now
    // belongs to feature 0 and the second to feature 2, so the same corners are flagged in
    // different columns.
    map = BuildMap(1, 3, source);
    EXPECT_EQ(map->Cell(0, 1).cornerFlags[0 * 3 + 0], 1);
    EXPECT_EQ(map->Cell(0, 1).cornerFlags[1 * 3 + 2], 1);
}

TEST(TerrainBuild, StructureCodeOnASlopeLevelsItsCorners)
{
    CellSource source;
    source.elevation = [](int x, int) { return 2.0f * x; };
    source.code = [](int x, int) { return x == 1 ? 80 : 0; };
    auto map = BuildMap(3, 1, source);
    // The cells stand at 0, 2 and 4, so plain means would put these corners at 1 and 3. Both take
    // the structure cell's own height of 2 instead.
    EXPECT_EQ(map->CornerHeight(1, 0), 2.0f);
    EXPECT_EQ(map->CornerHeight(2, 1), 2.0f);
    EXPECT_EQ(map->Cell(1, 0).storedTerrainCode, 80);

    // Beside levelled water the structure cannot be levelled and is dropped.
    source.code = [](int x, int) { return x == 1 ? 80 : (x == 2 ? 37 : 0); };
    map = BuildMap(3, 1, source);
    EXPECT_EQ(map->Cell(1, 0).storedTerrainCode, 0);
}

TEST(TerrainBuild, FeaturePassRepeatsForTheSameMap)
{
    SeedRandom(1234);
    auto first = BuildMap(6, 6, WoodedSource());
    // The generator's state after the first build is kept, because the second build must not only
    // place the same items but also draw equally often from the shared sequence.
    const uint32_t after = gRandom.State();
    SeedRandom(1234);
    auto second = BuildMap(6, 6, WoodedSource());
    EXPECT_EQ(gRandom.State(), after);
    const auto items = Items(*first);
    EXPECT_EQ(items, Items(*second));
    // Guards the loops below, which would pass without checking anything if the list were empty.
    ASSERT_GT(items.size(), 40u);
    for (const ItemKey& item : items) {
        // Dividing by the 20 m cell size and truncating finds the item's cell: x = 47 lies in cell
        // 2. The expected kind, look and size class then follow from that cell's terrain code.
        const int cx = static_cast<int>(item.x / 20), cy = static_cast<int>(item.y / 20);
        const int code = first->Cell(cx, cy).terrainCode;
        EXPECT_EQ(item.kind, code == 19 ? 0 : (code == 21 || code == 31) ? 2 : 1);
        EXPECT_EQ(item.look, code == 19 ? 2 : (code == 22 || code == 32) ? 0 : 1);
        EXPECT_EQ(item.large, code == 22 || code == 32);
        EXPECT_GE(item.size, 0.8f * 9.0f);
        EXPECT_LT(item.size, 1.3f * 9.0f);
        EXPECT_LT(item.variant, 20);
        // Items are sunk 0.2 m into the ground at their own position, not at the height of the
        // cell's middle.
        EXPECT_NEAR(item.height, first->GroundHeight(item.x, item.y) - 0.2, 1e-4);
    }
    for (size_t a = 0; a < items.size(); ++a) {
        for (size_t b = a + 1; b < items.size(); ++b) {
            const bool sameCell = static_cast<int>(items[a].x / 20) == static_cast<int>(items[b].x / 20) &&
                                  static_cast<int>(items[a].y / 20) == static_cast<int>(items[b].y / 20);
            if (sameCell) {
                // Two items of one cell must be more than 2 m apart along at least one axis:
                // offsets of 3 and 0 pass, 1.5 and 2 do not. Pairs from different cells are not
                // held to this.
                EXPECT_FALSE(std::fabs(items[a].x - items[b].x) <= 2 &&
                             std::fabs(items[a].y - items[b].y) <= 2);
            }
        }
    }

    // The map alone chooses them: the game's generator neither moves them nor is moved by them.
    SeedRandom(99);
    // Passing false leaves FinishTerrain to the test, so the generator's state can be taken right
    // before the items are placed. The new seed of 99 must not change them.
    auto again = BuildMap(6, 6, WoodedSource(), false);
    const uint32_t beforeFeatures = gRandom.State();
    again->FinishTerrain();
    EXPECT_EQ(gRandom.State(), beforeFeatures);
    EXPECT_EQ(Items(*again), items);
    CellSource shifted = WoodedSource();
    shifted.elevation = [](int x, int y) { return static_cast<float>(x + 2 * y + 3); };
    EXPECT_NE(Items(*BuildMap(6, 6, shifted)), items);
}

TEST(TerrainBuild, DecorationTables)
{
    SeedRandom(7);
    auto map = BuildMap(2, 2, {});
    EXPECT_EQ(map->decorationSteps[0], 0);
    EXPECT_EQ(map->decorationSteps[1], 84);
    EXPECT_EQ(map->decorationSteps[12], 1015);
    // The checks are on ranges, not on particular values drawn after the seed. The first offset
    // may be -0.5 but not 0.5, and the second is never positive.
    for (const auto& offset : map->decorationOffsets) {
        EXPECT_GE(offset[0], -0.5f);
        EXPECT_LT(offset[0], 0.5f);
        EXPECT_LE(offset[1], 0.0f);
    }
    // Tilts lean 15 to just under 30 either way; nothing between -15 and 15 is allowed, so no
    // decoration stands nearly upright.
    for (float tilt : map->decorationTilts)
        EXPECT_TRUE((tilt >= 15.0f && tilt < 30.0f) || (tilt <= -15.0f && tilt > -30.0f)) << tilt;
    for (uint8_t kind : map->decorationKinds)
        EXPECT_LT(kind, 4);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            EXPECT_GE(map->TextureVariation(i, j), 3);
            EXPECT_LE(map->TextureVariation(i, j), 7);
        }
}

TEST(TerrainBuild, EdgeMinimaAndPyramid)
{
    CellSource source;
    source.elevation = [](int x, int y) { return static_cast<float>(10 * x + y); };
    auto map = BuildMap(9, 5, source);
    // The height 10x + y tells the sides apart: along y = 4 the lowest cell is 4 and along x = 8
    // it is 80. Both sides through cell (0, 0) have a minimum of 0.
    EXPECT_EQ(map->EdgeMinimum(0), 0.0f);
    EXPECT_EQ(map->EdgeMinimum(1), 4.0f);
    EXPECT_EQ(map->EdgeMinimum(2), 80.0f);
    EXPECT_EQ(map->EdgeMinimum(3), 0.0f);
    // Blocks of 4 x 4 cells: 3 x 2 of them, then halvings down to one.
    EXPECT_EQ(map->BlockRelief().Rows(), 3u);
    EXPECT_EQ(map->BlockRelief().Columns(), 2u);
    // Halving rounds up, so three rows become two and then one, and a level already at one row
    // stays there.
    EXPECT_EQ(map->PyramidLevel(0).Rows(), 2u);
    EXPECT_EQ(map->PyramidLevel(1).Rows(), 1u);
    EXPECT_EQ(map->PyramidLevel(2).Rows(), 1u);
    EXPECT_LE(map->BlockLowest().At<float>(0, 0), 0.0f);
    // Block (0, 0) covers cells 0 to 3 each way, whose highest is 10 * 3 + 3 = 33.
    EXPECT_GE(map->BlockHighest().At<float>(0, 0), 33.0f);
    // The last block is the partly filled one at the far corner; the top of the pyramid must not
    // fall below it, so a cut-off edge block still counts.
    EXPECT_GE(map->PyramidLevel(2).At<uint16_t>(0, 0), map->BlockRelief().At<uint16_t>(2, 1));
}

TEST(TerrainBuild, LowDetailTerrainKeepsAnchorsAndInterpolatesBetween)
{
    CellSource source;
    // Uneven heights make a skipped or wrongly weighted interpolation show up, which a flat map or
    // an even slope would hide.
    source.elevation = [](int x, int y) { return static_cast<float>((x * 7 + y * 3) % 11); };
    auto map = BuildMap(8, 8, source);
    // Besides the anchors inside the grid, the points (8, 3) and (5, 8) on the far borders keep
    // their full height, whereas the row y = 0 is interpolated between its anchors below.
    for (auto [x, y] : {std::pair{0, 0}, {4, 4}, {2, 2}, {6, 2}, {8, 3}, {5, 8}})
        EXPECT_EQ(map->LowDetailCornerHeight(x, y), map->CornerHeight(x, y)) << x << "," << y;
    const float a = map->CornerHeight(4, 0), b = map->CornerHeight(8, 0);
    // Corner 5 is one step from anchor 4 and three from anchor 8, so the nearer height weighs
    // three times as much. With a = 8 and b = 5 the three corners come to 7.25, 6.5 and 5.75.
    EXPECT_FLOAT_EQ(map->LowDetailCornerHeight(5, 0), (3 * a + b) / 4);
    EXPECT_FLOAT_EQ(map->LowDetailCornerHeight(6, 0), (a + b) / 2);
    EXPECT_FLOAT_EQ(map->LowDetailCornerHeight(7, 0), (a + 3 * b) / 4);
    // A cell's height is the mean along one diagonal, and the diagonal flips from cell to cell:
    // (0, 0) and (1, 0) both use their shared corner (1, 1), each with the corner opposite to it.
    EXPECT_FLOAT_EQ(map->LowDetailCellHeight(0, 0),
                    (map->LowDetailCornerHeight(0, 0) + map->LowDetailCornerHeight(1, 1)) / 2);
    EXPECT_FLOAT_EQ(map->LowDetailCellHeight(1, 0),
                    (map->LowDetailCornerHeight(2, 0) + map->LowDetailCornerHeight(1, 1)) / 2);
}
