#include <cmath>
#include <utility>

#include "map/GroundMark.h"
#include "tests/opponent/RouteFixture.h"

namespace {

class RouteCostGridTest : public RouteFixture {};

TEST_F(RouteCostGridTest, UniformBlockOpensWithItsQuarterCentres)
{
    const uint8_t* grid = Grid(0);
    int open = 0, grass = 0;
    for (int i = 10; i < 20; ++i)
        for (int j = 30; j < 40; ++j) {
            open += Cost(grid, i, j) == Battlefield::kRouteOpen;
            grass += Cost(grid, i, j) == 80;
        }
    EXPECT_EQ(open, 96);
    EXPECT_EQ(grass, 4);
    for (int i : {12, 17})
        for (int j : {32, 37})
            EXPECT_EQ(Cost(grid, i, j), 80) << i << ", " << j;
}

// A cell of types 51 to 54 closes when any cell of the 3 x 3 at and before it (x - 2 .. x,
// y - 2 .. y) is of another type: the walls on the near sides close, the cells whose own 3 x 3
// lies inside the block keep their cost, however near the block's far edge they stand.
TEST_F(RouteCostGridTest, WallCellsCloseWhereTheCellsAtAndBeforeThemAreOfAnotherType)
{
    FillBox(30, 30, 39, 39, kBuilding);
    const uint8_t* grid = Grid(0);
    struct Cell {
        int i, j;
        uint8_t cost;
        const char* why;
    };
    const Cell cells[] = {
        {30, 35, 255, "x - 1 and x - 2 lie outside the block"},
        {31, 35, 255, "x - 2 lies outside the block"},
        {35, 30, 255, "y - 1 and y - 2 lie outside the block"},
        {35, 31, 255, "y - 2 lies outside the block"},
        {38, 35, 80, "the far side: its 3 x 3 at and before it is all of the block"},
        {39, 35, 80, "the far edge itself"},
        {35, 38, 80, "the far side along y"},
        {35, 39, 80, "the far edge along y"},
        {34, 35, 80, "a room keeps its cost"},
        {35, 34, 80, "a room keeps its cost"},
        {32, 32, 255, "the inner corner: a closed cell along x and one along y"},
        {33, 33, 220, "beside the inner corner: a cell the corner pass closed closes no other"},
        {34, 34, 80, "a room behind the inner corner keeps its cost"},
        {32, 35, 220, "the margin beside the near wall"},
        {29, 35, 220, "the margin outside the near wall"},
        {40, 35, 80, "beside the far edge, nothing closed near"},
        {27, 35, 80, "not next to a closed cell"},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(Cost(grid, c.i, c.j), c.cost) << c.i << ", " << c.j << ": " << c.why;
}

// A bridge deck (type 51) across water, seven cells wide and two cells longer than the water at each
// end: only its near edges close; its far end, where the cells past it are dry ground, stays open.
TEST_F(RouteCostGridTest, ABridgeDeckStaysOpenBeyondItsNearEdges)
{
    FillBox(40, 40, 59, 59, 37);
    FillBox(38, 48, 61, 54, kBuilding);
    const uint8_t* grid = Grid(0);
    for (int i = 40; i <= 61; ++i)
        EXPECT_LT(Cost(grid, i, 52), 255) << i;
}

TEST_F(RouteCostGridTest, CornerContactClosesTheDiagonal)
{
    SetFine(50, 50, kClosedType);
    SetFine(51, 51, kClosedType);
    const uint8_t* grid = Grid(0);
    EXPECT_EQ(Cost(grid, 51, 50), 255);
    EXPECT_EQ(Cost(grid, 50, 51), 255);
    EXPECT_EQ(Cost(grid, 52, 52), 220);
    EXPECT_EQ(Cost(grid, 54, 54), 80);
}

// The ground condition softens the fields for vehicles: wet, mud, light snow and snow (3, 4, 6, 7)
// make grass cost 18, deep mud and deep snow (5, 8) 28; the weather alone changes nothing, so thick
// fog (weather 5) over dry ground leaves grass at 12.
TEST_F(RouteCostGridTest, SoftGroundRaisesTheVehiclesCostsAndTheWeatherDoesNot)
{
    const struct {
        int ground;
        int weather;
        int planningClass;
        uint8_t cost;
    } cases[] = {{1, 0, 2, 12}, {3, 0, 2, 18}, {5, 0, 2, 28}, {4, 0, 4, 18}, {7, 0, 3, 18},
                 {8, 0, 2, 28}, {6, 6, 2, 18}, {0, 0, 2, 12}, {2, 2, 2, 12}, {1, 4, 2, 12},
                 {1, 5, 2, 12}, {1, 3, 3, 12}, {0, 0, 0, 80}, {5, 0, 0, 80}};
    for (const auto& c : cases) {
        field_.battle.SetGroundCondition(c.ground);
        field_.battle.weatherCode = c.weather;
        const uint8_t* grid = Grid(c.planningClass);
        // A quarter centre keeps the uniform block's cost.
        EXPECT_EQ(Cost(grid, 12, 12), c.cost) << c.ground << " " << c.weather << " " << c.planningClass;
    }
}

TEST_F(RouteCostGridTest, HedgesOpenToTheAlliedTracksAfterJune1944)
{
    FillBox(40, 40, 49, 49, 41);
    const struct {
        int side;
        int date;
        uint8_t cost;
    } cases[] = {{1, 4407, 80}, {1, 4406, 255}, {0, 4407, 255}, {0, 4501, 255}, {1, 4501, 80}};
    for (const auto& c : cases) {
        field_.battle.date = c.date;
        const uint8_t* grid = Grid(2, c.side);
        EXPECT_EQ(Cost(grid, 42, 42), c.cost) << c.side << " " << c.date;
        EXPECT_EQ(Cost(grid, 45, 45), c.cost == 80 ? Battlefield::kRouteOpen : 255)
            << c.side << " " << c.date;
    }
    // The first side to build a class decides until the grids are freed.
    field_.battle.date = 4407;
    Grid(2, 1);
    Map().BuildRouteCostGrid(kAxisSide, 2);
    EXPECT_EQ(Cost(Map().RouteCostGrid(2), 42, 42), 80);
}

TEST_F(RouteCostGridTest, RoadsNarrowForVehicles)
{
    // A road (type 17 costs vehicles 10) nine cells wide across the map.
    FillBox(0, 40, 99, 48, 17);
    const uint8_t* grid = Grid(3);
    EXPECT_EQ(Cost(grid, 5, 40), 18);
    EXPECT_EQ(Cost(grid, 5, 41), 18);
    EXPECT_EQ(Cost(grid, 5, 42), 10);
    EXPECT_EQ(Cost(grid, 5, 46), 10);
    EXPECT_EQ(Cost(grid, 5, 47), 18);
}

// A 20-m cell whose state is above 4 (burning) raises the fine cells from 10 times its index to
// 10 times the next index, both ends included, to 254; a state of 4 leaves them alone.
TEST_F(RouteCostGridTest, BurningCellsAreAvoidedForEveryClass)
{
    Map().CellEffectLevel(3, 4) = 5;
    Map().CellEffectLevel(6, 6) = 4;
    for (int planningClass = 0; planningClass < Battlefield::kPlanningClasses; ++planningClass) {
        const uint8_t* grid = Grid(planningClass);
        const struct {
            int i, j;
            bool avoided;
        } cells[] = {
            {30, 40, true},  {40, 50, true},  {30, 50, true},  {40, 40, true},
            {35, 45, true},  {29, 45, false}, {41, 45, false}, {35, 39, false},
            {35, 51, false}, {65, 65, false}, {60, 60, false},
        };
        for (const auto& c : cells)
            EXPECT_EQ(Cost(grid, c.i, c.j) == Battlefield::kRouteAvoid, c.avoided)
                << "class " << planningClass << ", cell " << c.i << ", " << c.j;
    }
}

// Mine fields in place mark a box from trunc((x - 10) / 2) and trunc((y - 10) / 2) to ten cells
// further as 254: anti-personnel fields for the foot classes, anti-tank fields and chains for the
// vehicle classes; the side's own fields always, the enemy's once made out (seen at level 2).
TEST_F(RouteCostGridTest, MineFieldsTheSideKnowsAreAvoidedByTheClassesTheyHurt)
{
    const struct {
        int planningClass;
        int subtype;
        int planningSide;
        int spotted;
        uint8_t active;
        bool avoided;
    } cases[] = {
        {0, 4, 0, 0, 1, true},  // own anti-personnel field, unseen by the enemy
        {1, 4, 0, 0, 1, true},  //
        {0, 4, 1, 0, 1, false}, // the enemy's, not seen
        {0, 4, 1, 1, 1, false}, // the enemy's, seen but not made out
        {0, 4, 1, 2, 1, true},  // the enemy's, made out
        {0, 4, 1, 5, 1, true},  //
        {2, 4, 0, 0, 1, false}, // anti-personnel mines do not stop vehicles
        {4, 4, 0, 0, 1, false}, //
        {0, 5, 0, 0, 1, false}, // anti-tank mines do not stop men
        {1, 6, 0, 0, 1, false}, //
        {2, 5, 0, 0, 1, true},  //
        {3, 6, 0, 0, 1, true},  //
        {4, 5, 1, 2, 1, true},  //
        {4, 6, 1, 1, 1, false}, //
        {0, 4, 0, 0, 0, false}, // a field no longer in place
        {0, 3, 0, 5, 1, false}, // a target reference point is no mine field
    };
    for (const auto& c : cases) {
        auto* field = new TestUnit(Unit::kFortification);
        field->typeIndex = c.subtype;
        // Laid by the Axis (side 0).
        field->side = kAxisByte;
        field->spottedLevel = c.spotted;
        field->active = c.active;
        field->x = 105.0f;
        field->y = 65.0f;
        field_.battle.AddUnit(field);
        const uint8_t* grid = Grid(c.planningClass, c.planningSide);
        // trunc(95 / 2) = 47 and trunc(55 / 2) = 27: the box runs from (47, 27) to (57, 37).
        for (const auto& corner :
             {std::pair{47, 27}, std::pair{57, 37}, std::pair{47, 37}, std::pair{52, 32}})
            EXPECT_EQ(Cost(grid, corner.first, corner.second) == Battlefield::kRouteAvoid, c.avoided)
                << "class " << c.planningClass << ", subtype " << c.subtype << ", side " << c.planningSide
                << ", seen " << c.spotted << ", cell " << corner.first << ", " << corner.second;
        for (const auto& outside :
             {std::pair{46, 32}, std::pair{58, 32}, std::pair{52, 26}, std::pair{52, 38}})
            EXPECT_NE(Cost(grid, outside.first, outside.second), Battlefield::kRouteAvoid)
                << "class " << c.planningClass << ", cell " << outside.first << ", " << outside.second;
        field->active = 0;
    }
}

TEST_F(RouteCostGridTest, NegativeClassMakesEmptyGridsAndFreeingDropsThem)
{
    Map().BuildRouteCostGrid(kAlliedSide, -1);
    for (int c = 0; c < Battlefield::kPlanningClasses; ++c) {
        ASSERT_NE(Map().RouteCostGrid(c), nullptr);
        EXPECT_FALSE(Map().RouteCostGridBuilt(c));
        EXPECT_EQ(Map().RouteCostGrid(c)[0], 0);
    }
    Map().FreeRouteCostGrids();
    EXPECT_EQ(Map().RouteCostGrid(0), nullptr);
}

TEST_F(RouteCostGridTest, CratersCountWhileTheTerrainIsPutBack)
{
    const uint16_t before = Map().FineCell(55, 55);
    Grid(0);
    EXPECT_EQ(Map().FineCell(55, 55), before);
}

// A large crater laid by a blast counts as crater ground over the square of fine cells from
// trunc((x - r) / 2) to trunc((x + r) / 2) + 1, both ends included: for a mark 4 m across at
// (30, 30), cells 14 to 17 each way. On grass men cross crater ground at 28 where open grass
// costs them 80.
TEST_F(RouteCostGridTest, ACraterCountsOverItsSquareBothEndsIncluded)
{
    // The blast size whose mark is 4 m across (size = blast^0.6 x 0.093).
    const float blast = std::pow(4.0f / 0.093f, 1.0f / 0.6f);
    const GroundMark* crater =
        Map().AddImpactEvents(30.0f, 30.0f, blast, true, false, false, 0.0f, kAxisSide, false);
    ASSERT_NE(crater, nullptr);
    ASSERT_EQ(crater->kind, 2);
    ASSERT_FLOAT_EQ(crater->radius, 2.0f);
    const uint8_t* grid = Grid(0);
    for (int i = 12; i <= 19; ++i)
        for (int j = 12; j <= 19; ++j) {
            const bool inside = i >= 14 && i <= 17 && j >= 14 && j <= 17;
            EXPECT_EQ(Cost(grid, i, j), inside ? 28 : 80) << i << ", " << j;
        }
}

TEST_F(RouteCostGridTest, SightLinesAnswerAsBeforeOnceCratersWereCounted)
{
    // A belt of woods for the lines to weigh, and a crater where they cross it.
    FillBox(20, 0, 29, Map().FineHeight() - 1, 20);
    ASSERT_NE(Map().AddImpactEvents(50.0f, 50.0f, 400.0f, true, false, false, 0.0f, kAxisSide, false),
              nullptr);
    const struct {
        float x1, y1, x2, y2;
    } lines[] = {{10.0f, 50.0f, 190.0f, 50.0f},
                 {50.0f, 10.0f, 52.0f, 190.0f},
                 {5.0f, 5.0f, 150.0f, 120.0f},
                 {120.0f, 60.0f, 30.0f, 46.0f}};
    const auto trace = [this](float x1, float y1, float x2, float y2) {
        float visibility = -1.0f, distance = -1.0f;
        Map().TraceLineOfSight(false, false, false, x1, y1, static_cast<float>(Map().SurfaceHeight(x1, y1)),
                               x2, y2, static_cast<float>(Map().SurfaceHeight(x2, y2)), visibility, distance);
        return visibility;
    };
    std::vector<float> before;
    for (const auto& l : lines)
        before.push_back(trace(l.x1, l.y1, l.x2, l.y2));
    for (int planningClass = 0; planningClass < Battlefield::kPlanningClasses; ++planningClass) {
        Grid(planningClass);
        for (size_t k = 0; k < std::size(lines); ++k)
            EXPECT_EQ(trace(lines[k].x1, lines[k].y1, lines[k].x2, lines[k].y2), before[k])
                << "line " << k << ", class " << planningClass;
    }
}

} // namespace
