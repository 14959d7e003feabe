#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "map/MapFixture.h"
#include "units/TestUnit.h"

TEST(Battle, NewBattleDefaults)
{
    Battle battle;
    EXPECT_EQ(battle.date, 4306);
    EXPECT_EQ(battle.currentTurn, 1);
    EXPECT_EQ(battle.lastTurn, 30);
    EXPECT_EQ(battle.season, 1);
    EXPECT_EQ(battle.GroundCondition(), 1);
    EXPECT_EQ(battle.setupCode, 3);
    EXPECT_FALSE(battle.IsStarted());
    EXPECT_EQ(battle.UnitList().Count(), 0);
    const int owners[4] = {0, 2, 1, 2};
    for (int edge = 0; edge < 4; ++edge)
        EXPECT_EQ(battle.edgeOwner[edge], owners[edge]);
}

TEST(Battle, OverWhenTurnsAreUsedUpOrASideHasFinished)
{
    Battle battle;
    battle.currentTurn = 30;
    EXPECT_FALSE(battle.IsOver());
    battle.currentTurn = 31;
    EXPECT_TRUE(battle.IsOver());
    battle.currentTurn = 5;
    battle.sideState[1] = 2;
    EXPECT_TRUE(battle.IsOver());
    battle.sideState[1] = 1;
    EXPECT_FALSE(battle.IsOver());
    Operation operation;
    operation.currentTurn = 4;
    operation.lastTurn = 3;
    EXPECT_TRUE(operation.IsOver());
}

TEST(Battle, SetupTurnNeedsASetupPhase)
{
    Battle battle;
    EXPECT_FALSE(battle.IsSetupTurn());
    battle.setupCode = 0;
    EXPECT_TRUE(battle.IsSetupTurn());
    battle.inSetup = 0;
    EXPECT_FALSE(battle.IsSetupTurn());
}

TEST(Battle, EdgesAndExitPoints)
{
    Battle battle;
    battle.SetBattlefield(BuildMap(10, 10, CellSource()).release());
    EXPECT_EQ(battle.EdgeOfPoint(-3, 50), 0);
    EXPECT_EQ(battle.EdgeOfPoint(50, -3), 3);
    EXPECT_EQ(battle.EdgeOfPoint(50, 205), 1);
    EXPECT_EQ(battle.EdgeOfPoint(205, 50), 2);
    EXPECT_FALSE(battle.IsExitPoint(205, 50, true));
    battle.exitFlag[0] = 1;
    EXPECT_TRUE(battle.IsExitPoint(205, 50, true));
    EXPECT_FALSE(battle.IsExitPoint(-3, 50, true));
    EXPECT_TRUE(battle.IsSideAtEdge(-3, 50, true));
    EXPECT_TRUE(battle.IsSideAtEdge(205, 50, false));
    EXPECT_FALSE(battle.IsSideAtEdge(50, 205, false));
}

TEST(Battle, AddedUnitsMarkTheirSideUnlessTheyLeftTheMapBefore)
{
    struct Case {
        uint8_t sideByte;
        uint32_t removed;
        bool side0;
        bool side1;
    };
    const Case cases[] = {
        {1, 0, true, false}, {0, 0, false, true}, {0, 1, false, true}, {1, 3, false, false}};
    for (const Case& c : cases) {
        Battle battle;
        auto* unit = new TestUnit;
        unit->side = c.sideByte;
        unit->removed = c.removed;
        battle.AddUnit(unit);
        EXPECT_EQ(battle.UnitList().Count(), 1) << "the list owns every unit it is given";
        EXPECT_EQ(battle.sideHasUnits[0] != 0, c.side0);
        EXPECT_EQ(battle.sideHasUnits[1] != 0, c.side1);
    }
}
