#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "map/MapFixture.h"
#include "units/TestUnit.h"

namespace {
// A flat 200 m map whose fine cells from x0 to x1 (metres) are of the given type.
struct ObstacleWorld {
    ObstacleWorld(float x0, float x1, int type)
    {
        auto map = BuildMap(10, 10, CellSource());
        for (int i = 0; i < map->FineWidth(); ++i)
            for (int j = 0; j < map->FineHeight(); ++j)
                if (i * 2.0f >= x0 && i * 2.0f < x1)
                    map->FineCell(i, j) = static_cast<uint16_t>((map->FineCell(i, j) & 0x3FF) | (type << 10));
        battle.SetBattlefield(map.release());
        gBattle = &battle;
    }
    ~ObstacleWorld() { gBattle = nullptr; }

    // An obstacle of the side given: by default the enemy's of a unit of the default side.
    TestUnit* AddWire(float x, float y, int subtype, SideByte side = SideByte().Other())
    {
        auto* wire = new TestUnit(Unit::kFortification);
        wire->typeIndex = subtype;
        wire->side = side;
        wire->x = x;
        wire->y = y;
        battle.AddUnit(wire);
        return wire;
    }

    Battle battle;
};
} // namespace

TEST(Obstacle, UnseenWireGivesTheNearestFreePoint)
{
    ObstacleWorld world(100, 120, 10);
    TestUnit* wire = world.AddWire(112, 52, 2);
    world.AddWire(60, 52, 2);
    TestUnit asker;
    float fx = -1, fy = -1;
    EXPECT_EQ(asker.FindObstacleAtPoint(110, 50, &fx, &fy), wire);
    // +x first: the stripe ends at 120.
    EXPECT_EQ(fx, 120);
    EXPECT_EQ(fy, 50);

    // Once the enemy has seen it, it is no obstacle to plan around.
    wire->spottedLevel = 1;
    EXPECT_EQ(asker.FindObstacleAtPoint(110, 50, &fx, &fy), nullptr);
}

TEST(Obstacle, OnlyRoadblocksAndWireWithinFiftyMetresCount)
{
    ObstacleWorld world(100, 120, 11);
    world.AddWire(110, 50, 1);
    world.AddWire(110, 101, 0);
    TestUnit asker;
    float fx = -1, fy = -1;
    EXPECT_EQ(asker.FindObstacleAtPoint(110, 50, &fx, &fy), nullptr);
    EXPECT_EQ(fx, -1);
    // Open ground holds no obstacle whatever stands there.
    EXPECT_EQ(asker.FindObstacleAtPoint(50, 101, &fx, &fy), nullptr);
}

TEST(Obstacle, SearchStopsAtNinetyNineMetres)
{
    ObstacleWorld world(0, 200, 12);
    TestUnit* block = world.AddWire(100, 100, 0);
    TestUnit asker;
    float fx = -1, fy = -1;
    EXPECT_EQ(asker.FindObstacleAtPoint(100, 100, &fx, &fy), block);
    // No free point within reach: the last point tried, 99 m along -y.
    EXPECT_EQ(fx, 100);
    EXPECT_EQ(fy, 1);
}

TEST(Obstacle, SetupZoneIsTheOtherSidesMarkerNearby)
{
    ObstacleWorld world(0, 0, 0);
    TestUnit* marker = world.AddWire(50, 50, 3);
    marker->side = SideByte(1);
    TestUnit unit;
    unit.side = SideByte(0);
    unit.x = 60;
    unit.y = 60;
    EXPECT_TRUE(unit.IsInSetupZone());
    unit.x = 70;
    EXPECT_FALSE(unit.IsInSetupZone());
    // Exactly at the marker's reach still counts.
    unit.y = 50;
    EXPECT_TRUE(unit.IsInSetupZone());
    unit.x = 70.01f;
    EXPECT_FALSE(unit.IsInSetupZone());
    unit.y = 60;
    unit.x = 60;
    unit.side = SideByte(1);
    EXPECT_FALSE(unit.IsInSetupZone());
}
