/*
 * Checks where a unit may stand and how it is placed: entry against move speed, closed map edges
 * and burning cells, the height it keeps on a type of terrain, bailing out and turning in place. A
 * BattleMap supplies the field for each test, and a ClosedEdge installs an operation in gOperation
 * for as long as it lives. Function fields on the unit replace the speed or the entry answer where
 * the terrain should play no part.
 */
#include <gtest/gtest.h>

#include "units/BattleMapFixture.h"
#include "units/TestUnit.h"

namespace {

// An operation whose attacker is the side whose side byte is 0, advancing towards the edge.
struct ClosedEdge {
    explicit ClosedEdge(int32_t edge)
    {
        operation.advanceDirection = edge;
        operation.sideCode = 1;
        gOperation = &operation;
    }
    // Sets the global to null and not to an earlier value, so only one ClosedEdge should be alive
    // at a time.
    ~ClosedEdge() { gOperation = nullptr; }
    Operation operation;
};

TEST(UnitPlacementTest, NoMoveSpeedMeansNoEntryWhateverTheEdges)
{
    BattleMap field;
    TestUnit unit;
    unit.moveSpeedAt = [](float, float) { return 0.0f; };
    EXPECT_FALSE(unit.CanEnter(50.0f, 50.0f, 0));
    // This point is off the map, where entry is otherwise allowed while no operation closes the
    // edge. The missing speed must refuse it all the same.
    EXPECT_FALSE(unit.CanEnter(-1.0f, 50.0f, 0));
}

TEST(UnitPlacementTest, ClosedEdgeHoldsOnlyItsSideAndItsEdge)
{
    BattleMap field;
    TestUnit closedSide;
    closedSide.side = SideByte(0);
    TestUnit otherSide;
    otherSide.side = SideByte(1);
    // Without an operation the map edges close nothing.
    EXPECT_TRUE(closedSide.CanEnter(-1.0f, 50.0f, 0));
    // The check without an operation has to come before this line, because the edge stays closed
    // until the end of the test.
    ClosedEdge operation(2);
    EXPECT_FALSE(closedSide.CanEnter(-1.0f, 50.0f, 0));
    EXPECT_TRUE(closedSide.CanEnter(50.0f, -1.0f, 0));
    EXPECT_TRUE(otherSide.CanEnter(-1.0f, 50.0f, 0));
    EXPECT_TRUE(closedSide.CanEnter(50.0f, 50.0f, 0));
}

TEST(UnitPlacementTest, EachClosedEdgeRefusesItsOwnSide)
{
    BattleMap field;
    TestUnit unit;
    unit.side = SideByte(0);
    struct Case {
        int32_t edge;
        float x, y;
        bool allowed;
    };
    // Edge 0 lies beyond the largest x, 1 below y 0 and 3 beyond the largest y; edge 2, below x 0,
    // has its own test above. The value 7 closes neither of the two edges crossed at (-1, -1).
    const Case cases[] = {{0, 201.0f, 50.0f, false}, {0, -1.0f, 50.0f, true},   {1, 50.0f, -1.0f, false},
                          {1, 50.0f, 201.0f, true},  {3, 50.0f, 201.0f, false}, {3, -1.0f, 50.0f, true},
                          {7, -1.0f, -1.0f, true}};
    for (const Case& c : cases) {
        ClosedEdge operation(c.edge);
        EXPECT_EQ(unit.CanEnter(c.x, c.y, 0), c.allowed) << "edge " << c.edge << " at " << c.x << ", " << c.y;
    }
}

TEST(UnitPlacementTest, BurningCellRefusedOnlyWhenAsked)
{
    BattleMap field;
    // Cell (2, 2) covers 40 to 60 m both ways, so it holds the point (50, 50). The third argument
    // of CanEnter decides whether its effect level counts.
    field.map().CellEffectLevel(2, 2) = 5;
    TestUnit unit;
    EXPECT_FALSE(unit.CanEnter(50.0f, 50.0f, 1));
    EXPECT_TRUE(unit.CanEnter(50.0f, 50.0f, 0));
}

TEST(UnitPlacementTest, ReplacedHeightsFollowTheTerrain)
{
    BattleMap field;
    field.SetType(30.0f, 30.0f, 48);
    field.SetType(70.0f, 70.0f, 52);
    struct Case {
        float x, y, height, expected;
    };
    // Type 48 keeps a height of 1. Type 52 keeps -1 but not 1, and the untouched ground at (110,
    // 110) keeps neither, so what does not fit the terrain becomes 0.
    const Case cases[] = {{30.0f, 30.0f, 1.0f, 1.0f},
                          {110.0f, 110.0f, 1.0f, 0.0f},
                          {70.0f, 70.0f, -1.0f, -1.0f},
                          {70.0f, 70.0f, 1.0f, 0.0f},
                          {110.0f, 110.0f, -1.0f, 0.0f}};
    for (const Case& c : cases) {
        TestUnit unit;
        unit.x = c.x;
        unit.y = c.y;
        unit.heightAboveGround = c.height;
        unit.SettleHeightAboveGround();
        EXPECT_EQ(unit.heightAboveGround, c.expected) << c.x << " height " << c.height;
    }
}

TEST(UnitPlacementTest, BailOutInABlockedAreaTriesTwoHundredRadiiAndGivesUp)
{
    BattleMap field;
    TestUnit unit;
    unit.x = unit.y = 100.0f;
    unit.waypointCount = 3;
    unit.canEnter = [](float, float) { return false; };
    unit.BailOut();
    // One place is tried for each radius, hence 200 questions. The path is still there afterwards,
    // as the bail-out did not take place.
    EXPECT_EQ(unit.enterAsked, 200);
    EXPECT_EQ(unit.waypointCount, 3);
}

TEST(UnitPlacementTest, TurningInPlaceFacesThePoint)
{
    BattleMap field;
    TestUnit unit;
    unit.x = unit.y = 100.0f;
    // With the third argument false the unit turns and does not move. The point lies straight
    // along y, which is a heading of 90 degrees.
    EXPECT_EQ(unit.RepositionTo(100.0f, 150.0f, false, nullptr, false), 1);
    EXPECT_FLOAT_EQ(unit.facing, 90.0f);
    EXPECT_EQ(unit.x, 100.0f);
}
} // namespace
