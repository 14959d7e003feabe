/*
 * Checks the battlefield map by itself: the state of a new one, the even map that LoadDefault
 * makes, what a map's construction and destruction do to the game and application, which map
 * counts as current, and the sizes Allocate takes. Cases that point globals at local objects clear
 * them again before those objects go.
 */
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "shell/Game.h"

TEST(Battlefield, NewMapHasTheDefaults)
{
    Battlefield map;
    EXPECT_EQ(map.Width(), 40);
    EXPECT_EQ(map.Height(), 40);
    EXPECT_EQ(map.ViewLevel(kAxisSide), 99);
    EXPECT_EQ(map.ViewLevel(kAlliedSide), 99);
    EXPECT_FLOAT_EQ(map.HeightUnit(), 0.8333333f);
    // The check above allows a few units in the last place; this one wants the very same float.
    EXPECT_EQ(map.HeightUnit(), 0.8333333f);
    EXPECT_EQ(sizeof(CellRecord), 276u);
}

TEST(Battlefield, DefaultLoadGivesAnEvenFortyCellMap)
{
    Battlefield map;
    map.LoadDefault();
    EXPECT_EQ(map.WidthMetres(), 800.0f);
    EXPECT_EQ(map.HeightMetres(), 800.0f);
    // 400 fine cells over 800 m make each 2 m wide, ten to a coarse cell.
    EXPECT_EQ(map.FineWidth(), 400);
    EXPECT_EQ(map.FineHeight(), 400);
    for (int x : {0, 10, 11, 28, 29, 39}) {
        // The zone sits above the three low flag bits. Columns on both sides of each border are
        // tried: 10 and 11, 28 and 29.
        const int zone = map.Cell(x, 5).flags >> 3;
        EXPECT_EQ(zone, x <= 10 ? 4 : (x >= 29 ? 1 : 0)) << x;
    }
    // The fine grid stands 0.1 m above the coarse surface, to within one height step.
    EXPECT_NEAR(map.GroundHeight(400.0f, 400.0f), 15.1, 0.05);
    EXPECT_EQ(map.EdgeMinimum(0), 15.0f);
    EXPECT_EQ(map.FeatureItems()->Count(), 0);
}

TEST(Battlefield, DestructionFreesEverything)
{
    // The sanitizer run reports any leak of grids, lists or list items.
    auto* map = new Battlefield;
    map->LoadDefault();
    auto* mark = new GroundMark;
    // The list owns the mark from here on, so the test does not delete it.
    map->GroundMarks()->Append(mark);
    DeleteAndNull(map);
    EXPECT_EQ(map, nullptr);
}

TEST(Battlefield, ConstructionResetsTheCameraOptionsAndDestructionClearsBusy)
{
    Game game;
    Application application;
    gGame = &game;
    gGameContext = &game;
    gApplication = &application;
    // Set away from 0 first, so that the 0 found later shows the constructor's reset.
    game.SetCameraAngleOption(3);
    application.SetBusy(true);
    {
        Battlefield map;
        EXPECT_EQ(game.CameraAngleOption(), 0);
        EXPECT_EQ(game.CameraStep(), 1);
    }
    EXPECT_EQ(application.BusyLevel(), 0);
    gGame = nullptr;
    gGameContext = nullptr;
    gApplication = nullptr;
}

TEST(Battlefield, CurrentMapIsTheBattlesElseTheOperations)
{
    EXPECT_EQ(Battlefield::Current(), nullptr);
    Operation operation;
    auto* operationMap = new Battlefield;
    operation.SetBattlefield(operationMap);
    gOperation = &operation;
    EXPECT_EQ(Battlefield::Current(), operationMap);
    // An operation's own map goes without derived terrain.
    operationMap->SetOperationMap(true);
    // The map is marked as an operation's before loading, and its fine grid stays at 0 where a
    // default load otherwise gives 400.
    operationMap->LoadDefault();
    EXPECT_FALSE(operationMap->DerivesTerrain());
    EXPECT_EQ(operationMap->FineWidth(), 0);
    EXPECT_EQ(operationMap->GroundHeight(10.0f, 10.0f), 0.0);

    Battle battle;
    auto* battleMap = new Battlefield;
    battle.SetBattlefield(battleMap);
    // Both globals are now set, and the battle's map wins.
    gBattle = &battle;
    EXPECT_EQ(Battlefield::Current(), battleMap);
    gBattle = nullptr;
    gOperation = nullptr;
}

TEST(Battlefield, AllocateRefusesSizesNoMapCanHave)
{
    // The first pair is spelled out so that the bare braces after it take its type.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {531, 10}, {10, 100000}}) {
        Battlefield map;
        EXPECT_FALSE(map.Allocate(w, h)) << w << "x" << h;
    }
    Battlefield map;
    // 530 is the widest taken: 531 was refused above.
    EXPECT_TRUE(map.Allocate(530, 1));
}
