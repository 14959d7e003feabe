#include <gtest/gtest.h>

#include <vector>

#include "MapFixture.h"
#include "framework/Random.h"
#include "map/MapStructure.h"
#include "map/TerrainFeature.h"

namespace {

// A level 5 x 5 map at 10 m with plain ground everywhere, ready for a cell to be set up by hand.
std::unique_ptr<Battlefield> LevelMap()
{
    CellSource source;
    source.elevation = [](int, int) { return 10.0f; };
    return BuildMap(5, 5, source);
}

struct Corner {
    int x, y;
};

// The four corners of cell (x, y) in the order (x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y).
std::vector<float> CornersOf(Battlefield& map, int x, int y)
{
    return {map.CornerHeight(x, y), map.CornerHeight(x, y + 1), map.CornerHeight(x + 1, y + 1),
            map.CornerHeight(x + 1, y)};
}

} // namespace

// A cell that already lies level is left alone.
TEST(CodeBuilders, ALevelCellIsLeftAsItIs)
{
    auto map = LevelMap();
    map->Cell(2, 2).storedTerrainCode = 121;
    map->CellEffectLevel(2, 2) = 3;
    map->FlattenCodeCell(2, 2, true, 0);
    EXPECT_EQ(map->Cell(2, 2).storedTerrainCode, 121);
    EXPECT_EQ(map->CellEffectLevel(2, 2), 3);
    EXPECT_EQ(CornersOf(*map, 2, 2), (std::vector<float>{10, 10, 10, 10}));
}

// A structure cell with a raised corner beside a structure cell at another elevation cannot be
// levelled: it loses its code and its effect level, and every corner stays, even one that the
// builder could have levelled before it met the blocking cell.
TEST(CodeBuilders, AStructureThatCannotBeLevelledIsDropped)
{
    auto map = LevelMap();
    map->Cell(2, 2).storedTerrainCode = 121;
    map->CellEffectLevel(2, 2) = 3;
    map->CornerHeight(2, 2) = 12.0f; // first in order, its three neighbours plain code 20
    map->CornerHeight(3, 3) = 11.0f; // third in order, blocked by (x + 1, y) below
    for (Corner c : {Corner{1, 2}, Corner{1, 1}, Corner{2, 1}})
        map->Cell(c.x, c.y).storedTerrainCode = 20;
    map->Cell(3, 2).storedTerrainCode = 129;
    map->Elevation(3, 2) = 14.0f;
    map->FlattenCodeCell(2, 2, true, 0);
    EXPECT_EQ(map->Cell(2, 2).storedTerrainCode, 0);
    EXPECT_EQ(map->CellEffectLevel(2, 2), 0);
    EXPECT_EQ(CornersOf(*map, 2, 2), (std::vector<float>{12, 10, 11, 10}));

    // The same neighbour at the cell's own elevation does not block.
    map->Cell(2, 2).storedTerrainCode = 121;
    map->Elevation(3, 2) = 10.0f;
    map->FlattenCodeCell(2, 2, true, 0);
    EXPECT_EQ(map->Cell(2, 2).storedTerrainCode, 121);
    EXPECT_EQ(CornersOf(*map, 2, 2), (std::vector<float>{10, 10, 10, 10}));
}

// From the map as it loads: the dropped code makes no structure.
TEST(CodeBuilders, ADroppedStructureCodeMakesNoStructure)
{
    // Cell (1, 1) holds code 121 at 10 m; its neighbour (0, 1) holds code 129 at 14 m, which
    // raises their shared corners above 10 m.
    CellSource source;
    source.elevation = [](int x, int y) { return x == 0 && y == 1 ? 14.0f : 10.0f; };
    source.code = [](int x, int y) { return x == 1 && y == 1 ? 121 : (x == 0 && y == 1 ? 129 : 0); };
    auto map = BuildMap(3, 3, source);
    EXPECT_EQ(map->Cell(1, 1).storedTerrainCode, 0);
    ASSERT_EQ(map->Structures()->Count(), 1);
    EXPECT_EQ(static_cast<MapStructure*>(map->Structures()->GetAt(0))->kind, 46);
}

// A raised corner whose three other cells hold plain terrain, at any elevation, is levelled to
// the cell, and the neighbours share the new height.
TEST(CodeBuilders, ARaisedCornerAmongPlainCellsIsLevelled)
{
    auto map = LevelMap();
    map->Cell(2, 2).storedTerrainCode = 121;
    map->CornerHeight(2, 2) = 12.0f;
    const float heights[3] = {14.0f, 3.0f, 7.0f};
    int k = 0;
    for (Corner c : {Corner{1, 2}, Corner{1, 1}, Corner{2, 1}}) {
        map->Cell(c.x, c.y).storedTerrainCode = 20;
        map->Elevation(c.x, c.y) = heights[k++];
    }
    map->FlattenCodeCell(2, 2, true, 0);
    EXPECT_EQ(map->Cell(2, 2).storedTerrainCode, 121);
    EXPECT_EQ(CornersOf(*map, 2, 2), (std::vector<float>{10, 10, 10, 10}));
    EXPECT_EQ(CornersOf(*map, 1, 1)[2], 10.0f);
}

// Water-like cells do not lose their code; beside levelled water they keep their corners.
TEST(CodeBuilders, WaterBesideLevelledWaterKeepsItsCorners)
{
    auto map = LevelMap();
    map->Cell(2, 2).storedTerrainCode = 37;
    map->CornerHeight(2, 2) = 12.0f;
    map->Cell(1, 1).storedTerrainCode = 37;
    map->Cell(1, 1).flags |= kCellLevelledWater;
    map->CellEffectLevel(2, 2) = 3;
    map->FlattenCodeCell(2, 2, false, 0);
    EXPECT_EQ(map->Cell(2, 2).storedTerrainCode, 37);
    EXPECT_EQ(map->CellEffectLevel(2, 2), 3);
    EXPECT_EQ(CornersOf(*map, 2, 2)[0], 12.0f);
}

// A straight piece on a slope along its own line keeps its corners; at the map edge the slope
// test is skipped.
TEST(CodeBuilders, AStraightPieceOnASlopeFollowsIt)
{
    struct Case {
        int x, y, piece;
        Corner before, after; // the cells whose elevation differs from the piece's
        bool levelled;
    } cases[] = {
        {2, 2, 1, {2, 1}, {2, 3}, false}, // along y, slope along y
        {2, 2, 2, {1, 2}, {3, 2}, false}, // along x, slope along x
        {2, 2, 1, {1, 2}, {3, 2}, true},  // along y, the slope runs across it
        {2, 0, 1, {2, 1}, {2, 1}, true},  // along y at the map's edge
        {0, 2, 2, {1, 2}, {1, 2}, true},  // along x at the map's edge
    };
    for (const Case& c : cases) {
        auto map = LevelMap();
        map->Elevation(c.before.x, c.before.y) = 16.0f;
        map->Elevation(c.after.x, c.after.y) = 4.0f;
        map->CornerHeight(c.x + 1, c.y + 1) = 13.0f;
        map->FlattenCodeCell(c.x, c.y, false, c.piece);
        EXPECT_EQ(map->CornerHeight(c.x + 1, c.y + 1), c.levelled ? 10.0f : 13.0f)
            << c.x << "," << c.y << " piece " << c.piece;
    }
}

// Every terrain-object shape at turn 0, with the corners, the first and doubling flags and the
// list order (main object first, then the extra objects last made first) that the shape table
// gives, for a wall at cell (1, 1).
TEST(CodeBuilders, TerrainObjectShapesAsTheShapeTable)
{
    const float w = 0.75f, d = 0.5303325f, dd = 2 * d;
    struct Object {
        float xy[8];
        int first, doubling;
    };
    const Object S = {{10 - w, 0, 10 - w, 20, 10 + w, 20, 10 + w, 0}, 1, 0};
    const Object G = {{-d, d, 20 - d, 20 + d, 20 + d, 20 - d, d, -d}, 1, 1};
    const Object A = {{10 + w, 10 + w, 20, 10 + w, 20, 10 - w, 10 + w, 10 - w}, 0, 0};
    const Object B = {{10 - w, 10 - w, 0, 10 - w, 0, 10 + w, 10 - w, 10 + w}, 0, 0};
    const Object P = {{d, 20 + d, 10, 10 + dd, 10 - dd, 10, -d, 20 - d}, 0, 1};
    const Object Q = {{20 - d, -d, 10, 10 - dd, 10 + dd, 10, 20 + d, d}, 0, 1};
    Object bentA = A;
    bentA.doubling = 1;
    struct Case {
        int code;
        std::vector<Object> objects;
    } cases[] = {
        {153 + 0, {S}},
        {153 + 2, {G}},
        {153 + 4, {{{-d, d, 10 - w, 20, 10 + w, 20, d, -d}, 1, 1}}},
        {153 + 8, {{{20 - d, -d, 10 - w, 20, 10 + w, 20, 20 + d, d}, 1, 1}}},
        {153 + 12, {S, A}},
        {153 + 16, {S, A, B}},
        {153 + 17, {G, P}},
        {153 + 21, {G, P, Q}},
        {153 + 22, {{{10 - w, 0, 10 - w, 10 + w, 10 + w, 10 + w, 10 + w, 0}, 0, 1}, bentA}},
        {153 + 27,
         {{{-d, d, 10, 10 + dd, 10, 10 - dd, d, -d}, 0, 1},
          {{10, 10 + dd, 20 + d, d, 20 - d, -d, 10, 10 - dd}, 0, 1}}},
    };
    for (const Case& c : cases) {
        CellSource source;
        source.code = [&c](int x, int y) { return x == 1 && y == 1 ? c.code : 0; };
        auto map = BuildMap(3, 3, source);
        ASSERT_EQ(map->TerrainObjects()->Count(), static_cast<int>(c.objects.size())) << c.code;
        for (size_t k = 0; k < c.objects.size(); ++k) {
            const auto* object =
                static_cast<TerrainFeature*>(map->TerrainObjects()->GetAt(static_cast<int>(k)));
            const Object& want = c.objects[k];
            EXPECT_EQ(object->kind, 42) << c.code;
            EXPECT_EQ(object->first, want.first) << c.code << " object " << k;
            EXPECT_EQ(object->doubling, want.doubling) << c.code << " object " << k;
            for (int corner = 0; corner < 4; ++corner) {
                EXPECT_NEAR(object->corners[corner][0], want.xy[2 * corner] + 20.0f, 1e-5f)
                    << c.code << " object " << k << " corner " << corner;
                EXPECT_NEAR(object->corners[corner][1], want.xy[2 * corner + 1] + 20.0f, 1e-5f)
                    << c.code << " object " << k << " corner " << corner;
            }
        }
    }
}

// One cell of every structure code from 79 to 143 on level ground: kind, variant byte, the
// footprint turned by the row's quarter turn about the cell centre, and whether it is rubble at
// once.
TEST(CodeBuilders, StructureCodesAsTheCodeTable)
{
    enum Shape { kSmallSquare, kSquare, kSmallDiamond, kDiamond, kDiagonalBlock, kSideBlock, kFullCell };
    const float shapes[7][4][2] = {
        {{-3.36f, -3.36f}, {-3.36f, 3.36f}, {3.36f, 3.36f}, {3.36f, -3.36f}},
        {{-4.8f, -4.8f}, {-4.8f, 4.8f}, {4.8f, 4.8f}, {4.8f, -4.8f}},
        {{0, -4.949749f}, {-4.949749f, 0}, {0, 4.949749f}, {4.949749f, 0}},
        {{0, -7.07107f}, {-7.07107f, 0}, {0, 7.07107f}, {7.07107f, 0}},
        {{-1.3f, -10}, {-10, -1.3f}, {1.3f, 10}, {10, 1.3f}},
        {{-10, -6.15f}, {-10, 6.15f}, {6.0f, 6.15f}, {6.0f, -6.15f}},
        {{-10, -10}, {-10, 10}, {10, 10}, {10, -10}},
    };
    struct Row {
        int code;
        Shape shape;
        int variant, kind, turn; // kind -1: 47 or 45 at random
        bool rubble;
    };
    std::vector<Row> rows = {
        {79, kSmallSquare, 0, 65, 0, true},   {80, kSmallDiamond, 1, 65, 0, true},
        {81, kSquare, 0, -1, 0, true},        {82, kDiamond, 1, -1, 0, true},
        {83, kSideBlock, 0, 48, 0, true},     {84, kDiagonalBlock, 1, 48, 0, true},
        {85, kDiagonalBlock, 1, 48, 1, true}, {86, kSideBlock, 0, 48, 1, true},
        {87, kFullCell, 0, 49, 0, true},      {88, kFullCell, 0, 49, 0, true},
    };
    const struct {
        int first;
        Shape odd, even;
        int kind;
    } groups[] = {{89, kDiamond, kSquare, 45},
                  {97, kSmallDiamond, kSmallSquare, 65},
                  {105, kDiagonalBlock, kSideBlock, 48},
                  {113, kDiamond, kSquare, 47}};
    for (const auto& g : groups) {
        for (int turn = 0; turn < 4; ++turn) {
            rows.push_back({g.first + 2 * turn, g.odd, 1, g.kind, turn, false});
            rows.push_back({g.first + 2 * turn + 1, g.even, 0, g.kind, turn, false});
        }
    }
    for (int turn = 0; turn < 4; ++turn) {
        rows.push_back({121 + turn, kFullCell, 0, 49, turn, false});
        rows.push_back({125 + turn, kFullCell, 0, 64, turn, false});
    }
    for (int code = 129; code <= 143; ++code)
        rows.push_back({code, kFullCell, 0, 46, 0, false});
    ASSERT_EQ(rows.size(), 65u);

    for (const Row& row : rows) {
        CellSource source;
        source.elevation = [](int, int) { return 10.0f; };
        source.code = [&row](int x, int y) { return x == 1 && y == 2 ? row.code : 0; };
        auto map = BuildMap(3, 4, source);
        ASSERT_EQ(map->Structures()->Count(), 1) << row.code;
        const auto* s = static_cast<MapStructure*>(map->Structures()->GetAt(0));
        // Rubble may have changed its kind in the collapse.
        if (!row.rubble) {
            EXPECT_EQ(s->kind, row.kind) << row.code;
        }
        EXPECT_EQ(s->variant, row.variant) << row.code;
        EXPECT_EQ(s->destroyed != 0, row.rubble) << row.code;
        EXPECT_EQ(s->cellX, 1) << row.code;
        EXPECT_EQ(s->cellY, 2) << row.code;
        for (int c = 0; c < 4; ++c) {
            const float x = shapes[row.shape][c][0], y = shapes[row.shape][c][1];
            // Quarter turns: 1 gives (y, -x), 2 gives (-x, -y), 3 gives (-y, x).
            const float turned[4][2] = {{x, y}, {y, -x}, {-x, -y}, {-y, x}};
            EXPECT_FLOAT_EQ(s->corners[c][0], turned[row.turn][0] + 30.0f) << row.code << " corner " << c;
            EXPECT_FLOAT_EQ(s->corners[c][1], turned[row.turn][1] + 50.0f) << row.code << " corner " << c;
        }
    }
}
