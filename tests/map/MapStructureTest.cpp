/*
 * Checks how map structures and terrain objects are made from cell codes, how they take blasts and
 * fall, what a fall does to units and ground, and how they are picked, occupied and saved.
 * FlatMapWith lays cell codes over level ground; StructureBattle adds a battle, one stamped
 * structure and units that count their hits. Tests that need a battle publish it through the
 * global gBattle and clear it when done. Cells are 20 m square, so cell (x, y) has its centre at
 * (20x + 10, 20y + 10). Tests of random results seed the generator, draw in the same order as the
 * tested code, and seed it again before the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "MapFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/FileStream.h"
#include "framework/Random.h"
#include "map/MapMark.h"
#include "map/MapStructure.h"
#include "map/TerrainFeature.h"
#include "support/TempDir.h"
#include "units/TestUnit.h"

namespace {

// The cast is unchecked, so k must be an index already in the list. The order is the one in which
// the map added its structures, which several tests below rely on.
MapStructure* StructureAt(Battlefield& map, int k)
{
    return static_cast<MapStructure*>(map.Structures()->GetAt(k));
}

TerrainFeature* ObjectAt(Battlefield& map, int k)
{
    return static_cast<TerrainFeature*>(map.TerrainObjects()->GetAt(k));
}

// The callback gets a cell's column and row and returns its code. Elevation is 10 m everywhere, so
// slopes play no part in the result.
std::unique_ptr<Battlefield> FlatMapWith(int width, int height, std::function<int(int, int)> code)
{
    CellSource source;
    source.elevation = [](int, int) { return 10.0f; };
    source.code = std::move(code);
    // Seeding before the build gives any random choice made while loading the same result on each
    // run. It also resets the shared generator, so a test that wants its own seed must set it
    // after calling this.
    SeedRandom(7);
    return BuildMap(width, height, source);
}

// Corners are compared index by index, x then y, so the same outline listed from another starting
// corner fails.
void ExpectCorners(const float actual[4][2], const float expected[4][2])
{
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(actual[c][0], expected[c][0]) << "corner " << c;
        EXPECT_FLOAT_EQ(actual[c][1], expected[c][1]) << "corner " << c;
    }
}

// A unit that records the hits it takes.
class HitUnit : public TestUnit {
  public:
    using TestUnit::TestUnit;
    // Nothing is passed on to TestUnit, so a hit leaves the unit's other state alone and a test
    // can tell being hit from being removed.
    void TakeHit(float strength, int32_t, ShotRecord*) override
    {
        ++hits;
        lastStrength = strength;
    }
    int hits = 0;
    float lastStrength = 0.0f;
};

// A battle on a flat 3 x 3 map with one structure of the kind filling the middle cell, in the
// map's own structure list.
struct StructureBattle {
    // The map must be in the battle before its pointer is fetched, and gBattle is set before the
    // structure is made. release() gives up the smart pointer's hold on the map, and this fixture
    // deletes neither the map, the structure nor the units itself.
    explicit StructureBattle(int32_t kind)
    {
        battle.SetBattlefield(FlatMapWith(3, 3, [](int, int) { return 0; }).release());
        map = battle.GetBattlefield();
        gBattle = &battle;
        // Corners run from low x, low y to low x, high y, then high x, high y, then high x, low y.
        // The other tests pass their cells to Init in the same order.
        const float cell[4][2] = {{20, 20}, {20, 40}, {40, 40}, {40, 20}};
        structure = new MapStructure(map);
        structure->Init(kind, 10.0f, 0, cell, false);
        // Stamping writes the structure's kind into the ground grid. Without it TerrainAt would
        // still report the bare cell under the structure.
        structure->StampFootprint();
        map->Structures()->Append(structure);
    }
    // The body runs before the members are destroyed, so gBattle is already null when the battle
    // itself goes.
    ~StructureBattle() { gBattle = nullptr; }
    // The fields are filled in before AddUnit, so the battle receives a unit that is already
    // active and in place. The returned pointer is for inspection.
    HitUnit* Add(float x, float y, uint8_t sideByte = 0, int32_t kind = Unit::kInfantry)
    {
        auto* unit = new HitUnit(kind);
        unit->active = 1;
        unit->side = SideByte(sideByte);
        unit->x = x;
        unit->y = y;
        battle.AddUnit(unit);
        return unit;
    }
    Battle battle;
    Battlefield* map = nullptr;
    MapStructure* structure = nullptr;
};

} // namespace

TEST(MapStructure, Code80MakesACollapsedSmallDiamond)
{
    auto map = FlatMapWith(3, 3, [](int x, int y) { return x == 0 && y == 0 ? 80 : 0; });
    ASSERT_EQ(map->Structures()->Count(), 1);
    MapStructure* s = StructureAt(*map, 0);
    EXPECT_EQ(s->kind, 65);
    EXPECT_EQ(s->variant, 1);
    EXPECT_TRUE(s->destroyed);
    // Each corner lies 4.949749 m, or 3.5 times the square root of 2, from the cell's centre at
    // (10, 10). That makes a square with 7 m sides standing on its point, with corner 0 towards
    // low y.
    const float expected[4][2] = {{10, 5.050251f}, {5.050251f, 10}, {10, 14.949749f}, {14.949749f, 10}};
    ExpectCorners(s->corners, expected);
    EXPECT_EQ(s->cellX, 0);
    EXPECT_EQ(s->cellY, 0);
    // Its rubble is what the fine grid shows once the map is stamped.
    EXPECT_EQ(map->TerrainAt(10.0f, 10.0f), 26);
}

TEST(MapStructure, Code91TurnsItsDiamondAQuarter)
{
    auto map = FlatMapWith(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 91 : 0; });
    ASSERT_EQ(map->Structures()->Count(), 1);
    MapStructure* s = StructureAt(*map, 0);
    EXPECT_EQ(s->kind, 45);
    EXPECT_FALSE(s->destroyed);
    // Corner 0 now points towards low x instead of low y: 30 - 7.07107 = 22.92893. The reach of
    // 7.07107 m, 5 times the square root of 2, gives sides of 10 m.
    EXPECT_FLOAT_EQ(s->corners[0][0], 30.0f - 7.07107f);
    EXPECT_FLOAT_EQ(s->corners[0][1], 30.0f);
}

TEST(MapStructure, RuinCodes87And88DifferOnlyInTheirRuinWalls)
{
    // Column 1 becomes structure 0 and column 3 structure 1. Both are built already fallen, so no
    // Collapse call is needed here.
    auto map = FlatMapWith(4, 1, [](int x, int) { return x == 1 ? 87 : (x == 3 ? 88 : 0); });
    ASSERT_EQ(map->Structures()->Count(), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(StructureAt(*map, k)->kind, 49);
        EXPECT_TRUE(StructureAt(*map, k)->destroyed);
    }
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(StructureAt(*map, 0)->ruinWalls[side], 0) << side;
}

TEST(MapStructure, BridgeRowMakesApproachesOnlyAtItsEnds)
{
    auto map = FlatMapWith(5, 3, [](int x, int y) { return y == 1 && x >= 1 && x <= 3 ? 144 : 0; });
    // Three bridge cells and two approaches. The middle cell has a bridge on either side and gets
    // none.
    ASSERT_EQ(map->Structures()->Count(), 5);
    // An approach (56) comes straight after the bridge cell (51) it belongs to, so the end cells
    // are at 0 and 3 and their approaches at 1 and 4.
    const int kinds[5] = {51, 56, 51, 51, 56};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(StructureAt(*map, k)->kind, kinds[k]) << k;
    // Towards -x from the first cell, towards +x from the last.
    EXPECT_FLOAT_EQ(StructureAt(*map, 1)->corners[2][0], 30.0f - 28.0f);
    // The last bridge cell is at column 3, whose centre is x = 70, so the far end of its approach
    // is at 98. The first, at column 1, has its approach end at x = 2.
    EXPECT_FLOAT_EQ(StructureAt(*map, 4)->corners[2][0], 70.0f + 28.0f);
}

TEST(MapStructure, LoneBridgeAlongYMakesBothApproachesHighYFirst)
{
    // The bridge at (1, 1) has code 40 above and below it along y, and no other bridge, so both of
    // its ends need an approach.
    auto map = FlatMapWith(3, 3, [](int x, int y) { return x == 1 ? (y == 1 ? 145 : 40) : 0; });
    ASSERT_EQ(map->Structures()->Count(), 3);
    EXPECT_EQ(StructureAt(*map, 0)->kind, 51);
    EXPECT_EQ(StructureAt(*map, 1)->kind, 56);
    EXPECT_EQ(StructureAt(*map, 2)->kind, 56);
    // The list order is part of what is checked: the approach reaching y = 58 comes before the one
    // reaching y = 2.
    EXPECT_FLOAT_EQ(StructureAt(*map, 1)->corners[2][1], 30.0f + 28.0f);
    EXPECT_FLOAT_EQ(StructureAt(*map, 2)->corners[2][1], 30.0f - 28.0f);
}

TEST(MapStructure, Code153IsAStraightWallAndCode154TheSameTurned)
{
    auto map =
        FlatMapWith(4, 4, [](int x, int y) { return x == 2 && y == 1 ? 153 : (x == 0 && y == 3 ? 154 : 0); });
    ASSERT_EQ(map->TerrainObjects()->Count(), 2);
    // Row 1 is listed before row 3 although its column is higher, so object 0 is the wall at (2,
    // 1) and object 1 the one at (0, 3).
    TerrainFeature* along = ObjectAt(*map, 0);
    EXPECT_EQ(along->kind, 42);
    EXPECT_EQ(along->first, 1);
    EXPECT_EQ(along->doubling, 0);
    // The wall is 1.5 m thick, 0.75 m either side of the centre line x = 50, and runs the full 20
    // m of the cell along y.
    const float straight[4][2] = {{49.25f, 20}, {49.25f, 40}, {50.75f, 40}, {50.75f, 20}};
    ExpectCorners(along->corners, straight);
    // Cell (0, 3) has its centre line at y = 70, so the turned wall lies between 69.25 and 70.75
    // and runs along x.
    const float turned[4][2] = {{0, 70.75f}, {20, 70.75f}, {20, 69.25f}, {0, 69.25f}};
    ExpectCorners(ObjectAt(*map, 1)->corners, turned);
    EXPECT_EQ(map->Cell(2, 1).flags & kCellShapeBits, 1);
    // The wall reaches the ground grid too: its own centre point reads as its kind.
    EXPECT_EQ(map->TerrainAt(50.0f, 30.0f), 42);
}

TEST(MapStructure, TerrainObjectCodeGroups)
{
    struct Case {
        int code;
        int objects;
        int kind;
    };
    // Codes on either side of the groups are included to pin their limits. Where the object count
    // is 0 the kind column is a filler and is not compared.
    const Case cases[] = {{168, 2, 42}, {169, 3, 42}, {215, 1, 43}, {184, 1, 44}, {152, 0, 0},
                          {183, 0, 0},  {214, 0, 0},  {245, 0, 0},  {246, 0, 0}};
    for (const Case& c : cases) {
        auto map = FlatMapWith(3, 3, [&](int x, int y) { return x == 1 && y == 1 ? c.code : 0; });
        ASSERT_EQ(map->TerrainObjects()->Count(), c.objects) << c.code;
        EXPECT_EQ(map->Structures()->Count(), 0) << c.code;
        if (c.objects > 0) {
            // Where a code makes two or three objects, just the first one's kind is compared.
            EXPECT_EQ(ObjectAt(*map, 0)->kind, c.kind) << c.code;
            EXPECT_EQ(map->Cell(1, 1).flags & kCellShapeBits, 1) << c.code;
        }
    }
    // A fence is a fifth of a wall's thickness.
    auto fence = FlatMapWith(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 215 : 0; });
    const TerrainFeature* f = ObjectAt(*fence, 0);
    // Corners 0 and 2 are diagonal, so their x values differ by the thickness: 0.3 m against the
    // 1.5 m of the wall made by code 153.
    EXPECT_NEAR(f->corners[2][0] - f->corners[0][0], 0.3f, 1e-6f);
}

TEST(MapStructure, CollapseTurnsBuildingsIntoRuinsOnce)
{
    auto map = FlatMapWith(3, 3, [](int, int) { return 0; });
    const float cell[4][2] = {{20, 20}, {20, 40}, {40, 40}, {40, 20}};
    MapStructure building(map.get());
    building.Init(51, 10.0f, 0, cell, false);
    // True here goes with a change of kind: a building of kind 51 becomes ruin kind 60. A second
    // call finds it fallen, returns false and changes nothing.
    EXPECT_TRUE(building.Collapse(true));
    EXPECT_EQ(building.kind, 60);
    EXPECT_TRUE(building.destroyed);
    EXPECT_FALSE(building.Collapse(true));
    EXPECT_EQ(building.kind, 60);

    MapStructure wall(map.get());
    wall.Init(46, 10.0f, 0, cell, false);
    wall.StampFootprint();
    EXPECT_EQ(map->TerrainAt(30, 30), 46);
    // Kind 46 keeps its kind, so the result is false although the structure does fall. With false
    // passed in, the ground grid is left as it was and still reads 46.
    EXPECT_FALSE(wall.Collapse(false));
    EXPECT_TRUE(wall.destroyed);
    EXPECT_EQ(map->TerrainAt(30, 30), 46);

    MapStructure other(map.get());
    other.Init(46, 10.0f, 0, cell, false);
    // The same fall with true passed in rewrites the ground as rubble, 26, over the 46 stamped by
    // the wall before it.
    EXPECT_FALSE(other.Collapse(true));
    // Points half a metre inside both edges and one at the centre show that the rubble covers the
    // cell's whole width.
    for (float x : {20.5f, 30.0f, 39.5f})
        EXPECT_EQ(map->TerrainAt(x, 30), 26) << x;
}

TEST(MapStructure, FarAndWeakBlastsDoNothing)
{
    auto map = FlatMapWith(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 121 : 0; });
    ASSERT_EQ(map->Structures()->Count(), 1);
    MapStructure* s = StructureAt(*map, 0);
    EXPECT_EQ(s->kind, 49);
    // The generator's state is kept to show that a blast without effect draws no random number. A
    // stray draw would shift all later rolls.
    const uint32_t before = gRandom.State();
    // At 40.1 m even a power of a million does nothing, so distance alone rules this blast out.
    s->BlastAt(1.0e6f, 50.0f + 40.1f, 50.0f);
    EXPECT_EQ(s->damage, 0.0f);
    // 30 m from the centre: 200 x 0.5 - 20 x 8 leaves nothing.
    s->BlastAt(200.0f, 50.0f, 80.0f);
    EXPECT_EQ(s->damage, 0.0f);
    EXPECT_EQ(gRandom.State(), before);
    // The same power at the centre does wear the structure, so the zero above came from distance
    // and not from the power being too small.
    s->BlastAt(200.0f, 50.0f, 50.0f);
    EXPECT_GT(s->damage, 0.0f);

    MapStructure strong(map.get());
    const float cell[4][2] = {{0, 0}, {0, 20}, {20, 20}, {20, 0}};
    strong.Init(53, 10.0f, 0, cell, false);
    // Kind 53 has a strength of 20,000. Even at its full 1.15 times, a blast of 2,000 adds no more
    // than 2,300, so the structure must stand.
    strong.BlastAt(2000.0f, 10.0f, 10.0f);
    EXPECT_FALSE(strong.destroyed);
}

TEST(MapStructure, WallMaskCodes)
{
    MapStructure all(nullptr);
    const float cell[4][2] = {{0, 0}, {0, 20}, {20, 20}, {20, 0}};
    all.Init(46, 0.0f, 0, cell, false);
    // The ruin walls start at 1, so the zeros checked below must have been written by SetWalls.
    for (uint8_t& wall : all.ruinWalls)
        wall = 1;
    // The mask is the code less 129, one bit a side, and a clear bit sets that side's flag to 1.
    // Code 129 leaves all four bits clear.
    all.SetWalls(129);
    for (int side = 0; side < 4; ++side) {
        EXPECT_EQ(all.sideFlags[side], 1) << side;
        EXPECT_EQ(all.ruinWalls[side], 0) << side;
    }
    MapStructure none(nullptr);
    none.Init(46, 0.0f, 0, cell, false);
    // 144 is 129 + 15: all four bits are set, so no side gets its flag.
    none.SetWalls(144);
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(none.sideFlags[side], 0) << side;
    // Bit 0 clear, the others set: only the high-y side is closed.
    MapStructure one(nullptr);
    one.Init(46, 0.0f, 0, cell, false);
    one.SetWalls(129 + 14);
    EXPECT_EQ(one.sideFlags[0], 1);
    EXPECT_EQ(one.sideFlags[1] + one.sideFlags[2] + one.sideFlags[3], 0);
}

// Solid blocks standing side by side are joined: the join, from the first block's far side to
// 2.1 m short of the next block's centre, is one mass that nothing sees into. A block with no
// block beyond it keeps its own ground.
TEST(MapStructure, SideBySideBlocksAreJoinedWhenTheMapLoads)
{
    // Codes 121 and 125 make the two solid block kinds (49 and 64): a pair along y at column 1, a
    // pair along x at row 4 and one block alone.
    auto map = FlatMapWith(7, 7, [](int x, int y) {
        if (x == 1 && (y == 1 || y == 2))
            return 121;
        if (y == 4 && (x == 3 || x == 4))
            return 125;
        if (x == 5 && y == 1)
            return 121;
        return 2;
    });
    ASSERT_TRUE(map);
    struct Case {
        const char* where;
        float x, y;
        int type;
    };
    // Along y the blocks are centred at y = 30 and 50, so the join ends at 50 - 2.1 = 47.9: 45
    // reads 50 and 55 keeps 49. Along x the second centre is at 90 and the join ends at 87.9,
    // between the samples at 85 and 95.
    const Case cases[] = {
        {"first block of the pair along y", 30.0f, 30.0f, 50},
        {"the join inside the second along y", 30.0f, 45.0f, 50},
        {"the second's far side along y", 30.0f, 55.0f, 49},
        {"first block of the pair along x", 70.0f, 90.0f, 50},
        {"the join inside the second along x", 85.0f, 90.0f, 50},
        {"the second's far side along x", 95.0f, 90.0f, 49},
        {"the block alone", 110.0f, 30.0f, 49},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map->TerrainAt(c.x, c.y), c.type) << c.where;
}

TEST(MapStructure, OccupancySpreadsOnceToKind46Neighbours)
{
    auto map =
        FlatMapWith(4, 4, [](int x, int y) { return x <= 2 && y <= 2 ? 130 : (x == 3 && y == 3 ? 130 : 0); });
    // Nine cells form a solid block and the tenth, at (3, 3), touches it just by a corner.
    ASSERT_EQ(map->Structures()->Count(), 10);
    MapStructure* middle = map->FindStructureAtCell(1, 1);
    ASSERT_NE(middle, nullptr);
    // The marked cell goes to 0 and its eight neighbours, diagonal ones included, to 2.
    middle->MarkOccupied(false);
    EXPECT_EQ(middle->occupancy, 0);
    for (int x = 0; x <= 2; ++x) {
        for (int y = 0; y <= 2; ++y) {
            if (x != 1 || y != 1) {
                EXPECT_EQ(map->FindStructureAtCell(x, y)->occupancy, 2) << x << "," << y;
            }
        }
    }
    // (3, 3) touches (2, 2), which has just been changed, yet keeps its starting value of 1. The
    // marking goes one step out and does not run on from neighbour to neighbour.
    EXPECT_EQ(map->FindStructureAtCell(3, 3)->occupancy, 1);

    // A point on no structure changes nothing.
    map->MarkStructureOccupiedAt(75.0f, 5.0f, true);
    EXPECT_EQ(map->FindStructureAtCell(3, 3)->occupancy, 1);

    // Upstairs after downstairs stays at 0; both orders end there.
    MapStructure* corner = map->FindStructureAtCell(3, 3);
    // The argument tells upstairs (true) from downstairs (false). Marking upstairs afterwards sets
    // upperOccupant without raising occupancy again.
    corner->MarkOccupied(false);
    corner->MarkOccupied(true);
    EXPECT_EQ(corner->occupancy, 0);
    EXPECT_EQ(corner->upperOccupant, 1);
}

TEST(MapStructure, FindStructureAtPointAndCell)
{
    auto map =
        FlatMapWith(3, 3, [](int x, int y) { return x == 1 && y == 2 ? 121 : (x == 2 && y == 0 ? 145 : 0); });
    // Two null pointers would also compare equal, so the check after this one is needed to show
    // that a structure was really found.
    EXPECT_EQ(map->FindStructureAt(30.0f, 50.0f), map->FindStructureAtCell(1, 2));
    ASSERT_NE(map->FindStructureAtCell(1, 2), nullptr);
    EXPECT_EQ(map->FindStructureAt(10.0f, 10.0f), nullptr);
    EXPECT_EQ(map->FindStructureAtCell(0, 0), nullptr);
    // A bridge is found within its box grown by 1.5 m.
    EXPECT_EQ(map->FindStructureAt(45.0f, 10.0f), map->FindStructureAtCell(2, 0));
    EXPECT_EQ(map->FindStructureAtCell(2, 0)->kind, 51);
}

TEST(MapStructure, StreamFormIs28Bytes)
{
    auto map = FlatMapWith(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 121 : 0; });
    MapStructure* s = StructureAt(*map, 0);
    // The fields are set by hand so that the written record does not depend on how the map was
    // built. Ruin walls 1, 0, 1, 1 read differently backwards, so a reversed order would show.
    s->damage = 12.5f;
    s->linkX = 1;
    s->linkY = 0;
    s->destroyed = 1;
    s->ruinWalls[0] = 1;
    s->ruinWalls[1] = 0;
    s->ruinWalls[2] = 1;
    s->ruinWalls[3] = 1;
    TempDir dir;
    const std::string path = dir.File("s.bin");
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 0));
        s->Write(out);
        // The file must be closed before it is read back, or bytes still held in the stream could
        // be absent from it.
        ASSERT_TRUE(out.Close());
    }
    std::vector<unsigned char> expected = {0, 1, 0, 1, 0, 250, 5, 11};
    // The rest of the record, up to 28 bytes, must be zero. Comparing whole vectors checks the
    // length as well.
    expected.resize(28, 0);
    EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST(MapStructure, WallOnABendingSlopeIsSplitInTwo)
{
    CellSource source;
    // The ground rises 10 m over the first step along y and 20 m over the second, so the slope
    // changes along the wall's length.
    source.elevation = [](int, int y) { return y == 0 ? 0.0f : (y == 1 ? 10.0f : 30.0f); };
    source.code = [](int x, int y) { return x == 1 && y == 1 ? 153 : 0; };
    SeedRandom(7);
    auto hollow = BuildMap(3, 3, source);
    ASSERT_EQ(hollow->TerrainObjects()->Count(), 2);
    // The first object keeps its low-y end but is cut back to the middle of the cell at y = 30.
    // The second carries on from 30 to 40, so the halves meet without a gap.
    const TerrainFeature* whole = ObjectAt(*hollow, 0);
    const TerrainFeature* half = ObjectAt(*hollow, 1);
    EXPECT_FLOAT_EQ(whole->corners[1][1], 30.0f);
    EXPECT_FLOAT_EQ(half->corners[0][1], 30.0f);
    EXPECT_FLOAT_EQ(half->corners[2][1], 40.0f);

    // Just the elevation is replaced; the code callback stays in the source. The same wall on
    // level ground remains one object.
    source.elevation = [](int, int) { return 10.0f; };
    auto flat = BuildMap(3, 3, source);
    EXPECT_EQ(flat->TerrainObjects()->Count(), 1);
}

TEST(MapStructure, ACollapseBuriesTheUnitsOnItsRuinAndResettlesPathsThroughIt)
{
    Battle battle;
    battle.SetBattlefield(FlatMapWith(3, 3, [](int, int) { return 0; }).release());
    Battlefield* map = battle.GetBattlefield();
    gBattle = &battle;
    const float cell[4][2] = {{20, 20}, {20, 40}, {40, 40}, {40, 20}};
    MapStructure building(map);
    // This building is not put in the map's structure list, so what follows depends on its own
    // outline and the stamped ground.
    building.Init(51, 10.0f, 0, cell, false);
    building.StampFootprint();
    auto* inside = new TestUnit;
    inside->active = 1;
    inside->x = inside->y = 30.0f;
    battle.AddUnit(inside);
    auto* outside = new TestUnit;
    outside->active = 1;
    outside->x = outside->y = 50.0f;
    outside->waypointCount = 2;
    // 999 is a height the ground does not have, so a changed value shows which waypoint was
    // settled again. (25, 25) is inside the falling cell, (55, 55) is not.
    outside->waypoints[0] = Waypoint{25.0f, 25.0f, 999.0f};
    outside->waypoints[1] = Waypoint{55.0f, 55.0f, 999.0f};
    battle.AddUnit(outside);

    EXPECT_TRUE(building.TakeDamage(1.0e6f));
    EXPECT_EQ(building.kind, 60);
    ASSERT_EQ(map->TerrainAt(30.0f, 30.0f), 60);
    EXPECT_FALSE(inside->active);
    // A buried unit is made inactive and also moved to a negative x, off the map.
    EXPECT_LT(inside->x, 0.0f);
    EXPECT_TRUE(outside->active);
    EXPECT_EQ(outside->x, 50.0f);
    // The waypoint in the ruin takes the ground height read after the fall, while its neighbour in
    // the path keeps 999.
    EXPECT_FLOAT_EQ(outside->waypoints[0].height, static_cast<float>(map->GroundHeight(25.0f, 25.0f)));
    EXPECT_EQ(outside->waypoints[1].height, 999.0f);
    // A building of kind 51 leaves the smallest dust mark, at its centre.
    ASSERT_EQ(map->SmokeClouds()->Count(), 1);
    const auto* mark = static_cast<const MapMark*>(map->SmokeClouds()->GetAt(0));
    EXPECT_EQ(mark->radius, 8.0f);
    EXPECT_EQ(mark->x, 30.0f);
    EXPECT_EQ(mark->y, 30.0f);
    gBattle = nullptr;
}

TEST(MapStructure, TheCollapseMarksGrowWithWhatFell)
{
    // Dust marks of 16, 12 and 8 m for a large, middling and small fall.
    const struct {
        int32_t kind;
        float radius;
    } cases[] = {{46, 16.0f}, {49, 16.0f}, {48, 12.0f}, {54, 12.0f}, {45, 8.0f}, {58, 8.0f}};
    for (const auto& c : cases) {
        Battle battle;
        battle.SetBattlefield(FlatMapWith(3, 3, [](int, int) { return 0; }).release());
        gBattle = &battle;
        const float cell[4][2] = {{20, 20}, {20, 40}, {40, 40}, {40, 20}};
        MapStructure structure(battle.GetBattlefield());
        structure.Init(c.kind, 10.0f, 0, cell, false);
        // The blow is far above 20,000, the highest strength among the kinds, so each structure
        // falls at once and leaves its single mark.
        EXPECT_TRUE(structure.TakeDamage(1.0e7f)) << c.kind;
        PointerList& marks = *battle.GetBattlefield()->SmokeClouds();
        ASSERT_EQ(marks.Count(), 1) << c.kind;
        EXPECT_EQ(static_cast<const MapMark*>(marks.GetAt(0))->radius, c.radius) << c.kind;
        gBattle = nullptr;
    }
}

TEST(MapStructure, ABlastPassesToTheUnitsInsideOnlyABadlyShakenStructureOnItsRoll)
{
    // A blast too weak to bring the building down; whether its occupants are hit depends on the
    // damage already done and on the roll drawn after the damage.
    const struct {
        float ratio;
        bool mayHit;
    } cases[] = {{0.75f, true}, {0.3f, false}};
    for (const auto& c : cases) {
        int hitSeeds = 0, missSeeds = 0;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            StructureBattle scene(51);
            // The blast of 10 is cut to a tenth and adds at most 1.15 points, so the structure
            // stays up even when it starts at 300 of 400.
            scene.structure->damage = scene.structure->Strength() * c.ratio;
            HitUnit* inside = scene.Add(30.0f, 30.0f);
            // The vehicle is on the other side, which shows that a blast passed inside does not
            // pick out one side.
            HitUnit* vehicle = scene.Add(25.0f, 35.0f, 1, Unit::kVehicle);
            // A fortification inside the outline is left out even when the roll passes.
            HitUnit* work = scene.Add(31.0f, 31.0f, 0, Unit::kFortification);
            HitUnit* outside = scene.Add(50.0f, 30.0f);
            SeedRandom(seed);
            // The blast draws a number for its damage first and rolls for the occupants second.
            // This draw is thrown away so that the next one lines up with that roll.
            RandomFloat(1.0f);
            const bool rollPasses = RandomInt(100) < 50;
            // Seeding again puts the generator back where the prediction began. Without it BlastAt
            // would go on from the draws made here.
            SeedRandom(seed);
            scene.structure->BlastAt(10.0f, 30.0f, 30.0f);
            ASSERT_FALSE(scene.structure->destroyed);
            const bool hit = c.mayHit && rollPasses;
            EXPECT_EQ(inside->hits, hit ? 1 : 0) << c.ratio << " seed " << seed;
            EXPECT_EQ(vehicle->hits, hit ? 1 : 0) << c.ratio << " seed " << seed;
            EXPECT_EQ(work->hits, 0);
            EXPECT_EQ(outside->hits, 0);
            if (hit) {
                EXPECT_FLOAT_EQ(inside->lastStrength, 1.0f); // 10 x its small-charge share of 0.1
            }
            (rollPasses ? hitSeeds : missSeeds) += 1;
        }
        // The seeds cover both outcomes of the roll.
        EXPECT_GT(hitSeeds, 0);
        EXPECT_GT(missSeeds, 0);
    }
}

TEST(MapStructure, AFallingWallHitsTheUnitsInItAndThoseThatCannotStayMoveOff)
{
    StructureBattle scene(48);
    HitUnit* caught = scene.Add(30.0f, 30.0f, 1);
    HitUnit* stuck = scene.Add(32.0f, 28.0f, 0);
    // No point is acceptable to this unit, so the fallen wall is ground it cannot stay on.
    stuck->canEnter = [](float, float) { return false; };
    HitUnit* away = scene.Add(50.0f, 50.0f, 0);
    // This unit refuses all ground as well but stands in another cell, which shows that the fall
    // concerns just the units in the structure.
    away->canEnter = [](float, float) { return false; };

    EXPECT_TRUE(scene.structure->TakeDamage(1.0e7f));
    ASSERT_TRUE(scene.structure->destroyed);
    EXPECT_TRUE(caught->active);
    EXPECT_EQ(caught->hits, 1);
    // The units are hit with 400, which is the strength of kind 48, and not with the far larger
    // damage that brought it down.
    EXPECT_EQ(caught->lastStrength, 400.0f);
    EXPECT_EQ(stuck->hits, 1);
    EXPECT_EQ(away->hits, 0);
    // The unit on ground it can no longer hold has a way out; the others keep what they had.
    EXPECT_EQ(caught->waypointCount, 0);
    EXPECT_EQ(away->waypointCount, 0);
    ASSERT_EQ(stuck->waypointCount, 1);
    // The way out must lead more than 14 m from where the unit stood, close to the 14.14 m from a
    // cell's centre to its corner.
    EXPECT_GT(std::hypot(stuck->waypoints[0].x - 32.0f, stuck->waypoints[0].y - 28.0f), 14.0f);
}

TEST(MapStructure, TheBattleKeepsEachStructureThatFellWhileComputingOnceForTheEndOfTheMinute)
{
    StructureBattle scene(51);
    auto* second = new MapStructure(scene.map);
    const float cell[4][2] = {{0, 0}, {0, 20}, {20, 20}, {20, 0}};
    second->Init(52, 10.0f, 0, cell, false);
    // The fixture's structure was added first, so it has index 0 and this one index 1.
    scene.map->Structures()->Append(second);

    // Outside the computed minute nothing is kept.
    EXPECT_TRUE(second->TakeDamage(1.0e7f));
    EXPECT_TRUE(scene.map->CollapseList().empty());

    // Both flags are set by hand to put the battle in the middle of a computed minute, when falls
    // are collected.
    scene.battle.computing = 1;
    scene.battle.eventsAllowed = 1;
    EXPECT_TRUE(scene.structure->TakeDamage(1.0e7f));
    EXPECT_FALSE(scene.structure->TakeDamage(1.0e7f));
    // Noting the same structure again must not add a second entry. The list holds indexes into the
    // map's structures, here 0.
    scene.battle.NoteStructureCollapse(*scene.structure);
    ASSERT_EQ(scene.map->CollapseList().size(), 1u);
    EXPECT_EQ(scene.map->CollapseList()[0], 0);

    // Collects the cell records in list order, so the newest is last. The pointers still belong to
    // the battle's event list.
    auto cellRecords = [&scene]() {
        std::vector<const BattleEvent*> found;
        for (int k = 0; k < scene.battle.EventList().Count(); ++k) {
            const auto* event = static_cast<const BattleEvent*>(scene.battle.EventList().GetAt(k));
            if (event->kind == BattleEvent::EventCellRecord)
                found.push_back(event);
        }
        return found;
    };
    // Counting beforehand keeps records posted earlier, if there are any, out of the result.
    const size_t before = cellRecords().size();
    // Posting turns each kept index into one cell record at the structure's centre and empties the
    // list.
    scene.map->PostCollapseEvents();
    EXPECT_TRUE(scene.map->CollapseList().empty());
    const auto after = cellRecords();
    ASSERT_EQ(after.size(), before + 1);
    const BattleEvent* event = after.back();
    EXPECT_EQ(event->x, 30.0f);
    EXPECT_EQ(event->y, 30.0f);
    EXPECT_EQ(event->destroyed, 1);
    scene.battle.computing = 0;
    scene.battle.eventsAllowed = 0;
}

TEST(MapStructure, APickedPointIsPulledTowardTheCellAndLiesUpstairsOnlyOverAnUpperFloor)
{
    // The structure fills the middle cell (20..40 in both axes, centre (30, 30)).
    struct Case {
        int32_t kind;
        bool destroyed;
        float x, y;
        float pulledX, pulledY;
        uint8_t elevated;
    };
    const Case cases[] = {
        {49, false, 21.0f, 39.0f, 22.3f, 37.7f, 1}, // heavy building, near a corner
        {49, false, 29.5f, 30.8f, 30.0f, 30.0f, 1}, // within 1.3 m of the centre: onto it
        {48, false, 25.0f, 34.0f, 26.3f, 32.7f, 1}, // light building
        {46, false, 38.0f, 30.0f, 36.7f, 30.0f, 1}, // factory
        {45, false, 25.0f, 25.0f, 26.3f, 26.3f, 0}, // a shed has no upper floor
        {53, false, 25.0f, 36.0f, 26.3f, 34.7f, 0}, // a bridge's deck is its ground
        {49, true, 25.0f, 25.0f, 26.3f, 26.3f, 0},  // fallen: nothing to stand on up there
        {49, false, 17.0f, 30.0f, 18.3f, 30.0f, 0}, // a ray beyond the outline stays off it
    };
    for (const Case& c : cases) {
        StructureBattle b(c.kind);
        if (c.destroyed)
            b.structure->Collapse(true);
        // The flag starts at the opposite of the expected value, so a call that left it alone
        // would fail in each row.
        b.structure->hitElevated = static_cast<uint8_t>(1 - c.elevated);
        float x = c.x, y = c.y;
        // The point is changed in place, so copies are passed and the table's own values stay fit
        // for the messages below.
        b.structure->UpdateHitState(x, y);
        EXPECT_NEAR(x, c.pulledX, 1e-4f) << c.kind << " at " << c.x << "," << c.y;
        EXPECT_NEAR(y, c.pulledY, 1e-4f) << c.kind << " at " << c.x << "," << c.y;
        EXPECT_EQ(b.structure->hitElevated, c.elevated) << c.kind << " at " << c.x << "," << c.y;
    }
}

TEST(MapStructure, TheMapsSelectedItemLivesOnlyWhileTheMarkerIsOn)
{
    StructureBattle b(49);
    Battlefield& map = *b.map;
    float x = 21.0f, y = 39.0f;
    map.SetSelectedItem(b.structure);
    // An item set while the marker is off is not given back, and the point passed in is left
    // unchanged.
    EXPECT_EQ(map.SelectedItem(x, y), nullptr) << "the marker is off";
    EXPECT_FLOAT_EQ(x, 21.0f);

    map.MarkerEnabled(true);
    // Switching the marker on does not bring back the item set earlier; it has to be set again.
    EXPECT_EQ(map.SelectedItem(x, y), nullptr);
    EXPECT_FLOAT_EQ(y, 39.0f) << "no item, no pull";
    map.SetSelectedItem(b.structure);
    // Asking for the item also pulls the point toward its centre and updates hitElevated, so this
    // query has side effects on its arguments and on the structure.
    EXPECT_EQ(map.SelectedItem(x, y), b.structure);
    EXPECT_FLOAT_EQ(x, 22.3f);
    EXPECT_FLOAT_EQ(y, 37.7f);
    EXPECT_EQ(b.structure->hitElevated, 1);

    // Switching the marker off forgets the item, as switching it on does.
    map.MarkerEnabled(false);
    EXPECT_EQ(map.SelectedItem(x, y), nullptr);
    map.MarkerEnabled(true);
    map.SetSelectedItem(b.structure);
    // The marker is already on here. Switching it on again still drops the item.
    map.MarkerEnabled(true);
    EXPECT_EQ(map.SelectedItem(x, y), nullptr);
}

TEST(MapStructure, EachKindFallsAtItsOwnStrength)
{
    // A ruin can be stronger than the building it came from: kind 51 falls at 400, but the kind 60
    // it turns into is listed at 1,100.
    const struct {
        int32_t kind;
        float strength;
    } rows[] = {{45, 135.0f},   {46, 750.0f},   {47, 250.0f},   {48, 400.0f},   {49, 1100.0f}, {50, 1100.0f},
                {51, 400.0f},   {52, 700.0f},   {53, 20000.0f}, {54, 20000.0f}, {55, 1100.0f}, {56, 20000.0f},
                {57, 20000.0f}, {58, 20000.0f}, {59, 1100.0f},  {60, 1100.0f},  {61, 1100.0f}, {62, 1100.0f},
                {63, 1100.0f},  {64, 1100.0f},  {65, 80.0f}};
    const float cell[4][2] = {{0, 0}, {0, 20}, {20, 20}, {20, 0}};
    for (const auto& row : rows) {
        MapStructure s(nullptr);
        s.Init(row.kind, 0.0f, 0, cell, false);
        EXPECT_FLOAT_EQ(s.Strength(), row.strength) << row.kind;
        s.damage = row.strength * 0.5f;
        // The ratio is the damage taken over the kind's strength; for kind 46, 375 of 750 gives
        // 0.5.
        EXPECT_FLOAT_EQ(s.Ratio(), 0.5f) << row.kind;
    }
}

// A blast's share of power: half, less 8 points a metre beyond 10 m, unless it burst on the
// structure; a small remainder is cut by the rising share; the structure then takes 1.15 times
// that, as the mean of the full points and a random part of them.
TEST(MapStructure, ABlastWearsAStructureByItsPowerAndDistance)
{
    auto map = FlatMapWith(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 121 : 0; });
    ASSERT_EQ(map->Structures()->Count(), 1);
    MapStructure* s = StructureAt(*map, 0);
    ASSERT_EQ(s->kind, 49);
    // The cut applies to small powers. The share reaches 1 at about 44.3, so 45 passes whole, and
    // below about 11.1 it stays at the least value of 0.1.
    const auto share = [](float p) { return std::clamp((p * 0.0004095f + 0.0044493f) * p, 0.1f, 1.0f); };
    const struct {
        float power, x, y;
        float p; // the power the structure feels, before the 1.15
    } rows[] = {
        // On the structure itself: the whole power.
        {200.0f, 50.0f, 50.0f, 200.0f},
        {45.0f, 45.0f, 55.0f, 45.0f},
        // 40 of 45: cut to 0.8332 of itself.
        {40.0f, 50.0f, 50.0f, 40.0f * share(40.0f)},
        // 5 is cut to the least share, a tenth.
        {5.0f, 50.0f, 50.0f, 0.5f},
        // 20 m away, off the structure: 200 x 0.5 - 10 x 8 = 20, then cut to 0.2528 of itself.
        {200.0f, 50.0f, 70.0f, 20.0f * share(20.0f)},
        // 12 m away: 400 x 0.5 - 2 x 8 = 184.
        {400.0f, 62.0f, 50.0f, 184.0f},
    };
    for (const auto& row : rows) {
        // Damage adds up on the same structure, so it is cleared before each row.
        s->damage = 0.0f;
        SeedRandom(11);
        const float points = row.p * 1.15f;
        // The result lies between half and all of the points. A power of 200 gives 230 points, so
        // 115 to 230 of damage, well under the 1,100 at which the structure would fall.
        const float expected = (RandomFloat(points) + points) * 0.5f;
        SeedRandom(11);
        s->BlastAt(row.power, row.x, row.y);
        EXPECT_NEAR(s->damage, expected, 1e-3f) << row.power << " at " << row.x << "," << row.y;
        EXPECT_FALSE(s->destroyed);
    }
    // The points past the strength bring it down: a wall of 1,100 with 1,099 taken falls to
    // any blast that adds more than one.
    s->damage = 1099.0f;
    SeedRandom(11);
    EXPECT_TRUE(s->TakeDamage(10.0f));
    EXPECT_TRUE(s->destroyed);
    EXPECT_EQ(map->TerrainAt(50.0f, 50.0f), 26);
    // A fallen structure takes no second fall, so further damage returns false.
    EXPECT_FALSE(s->TakeDamage(10.0f));
}

TEST(MapStructure, SavedStateRestoresDamageLinksRuinWallsAndTheFall)
{
    auto map = FlatMapWith(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 121 : 0; });
    MapStructure* s = StructureAt(*map, 0);
    // Read into a standing structure: a fallen one is marked fallen and loses its joins.
    s->ApplySavedState(false, true, 300.0f, true, true, 0x9);
    EXPECT_FLOAT_EQ(s->damage, 300.0f);
    EXPECT_EQ(s->destroyed, 1);
    EXPECT_EQ(s->linkY + s->linkX, 0);
    // Bits 3 to 0 are ruin walls 0 to 3.
    const uint8_t walls[4] = {1, 0, 0, 1};
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(s->ruinWalls[side], walls[side]) << side;

    // Back to a turn start at which it had fallen: it falls again, its cell a ruin.
    auto other = FlatMapWith(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 121 : 0; });
    MapStructure* t = StructureAt(*other, 0);
    ASSERT_EQ(other->TerrainAt(30.0f, 30.0f), 49);
    // With the first argument true the fall is carried out on the map as well, turning the cell's
    // ground from 49 to 26. The ruin walls read afterwards are still the saved ones: 0x6 is 0110,
    // walls 1 and 2.
    t->ApplySavedState(true, true, 1200.0f, false, false, 0x6);
    EXPECT_EQ(t->destroyed, 1);
    EXPECT_EQ(other->TerrainAt(30.0f, 30.0f), 26);
    EXPECT_EQ(t->ruinWalls[1] + t->ruinWalls[2], 2);
    EXPECT_EQ(t->ruinWalls[0] + t->ruinWalls[3], 0);
}

TEST(MapStructure, APointIsPulledAtMostOneAndAThirdMetresTowardTheCentre)
{
    MapStructure s(nullptr);
    const float cell[4][2] = {{20, 20}, {20, 40}, {40, 40}, {40, 20}};
    s.Init(46, 0.0f, 0, cell, false);
    // The limit of 1.3 m holds for each axis separately, so the first point moves about 1.84 m
    // along the diagonal. In the second, 0.5 and 0.8 are within the limit and the point lands on
    // the centre without overshooting. The third starts outside the cell and is pulled by the same
    // amount, not brought to the edge.
    const struct {
        float x, y, toX, toY;
    } rows[] = {{20.0f, 39.0f, 21.3f, 37.7f}, {29.5f, 30.8f, 30.0f, 30.0f}, {45.0f, 30.0f, 43.7f, 30.0f}};
    for (const auto& row : rows) {
        float x = row.x, y = row.y;
        s.SnapToCell(x, y);
        EXPECT_FLOAT_EQ(x, row.toX);
        EXPECT_FLOAT_EQ(y, row.toY);
    }
}
