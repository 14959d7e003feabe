#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapItemLookup.h"
#include "shell/Game.h"

namespace {

GroundMark* Mark(PointerList& list, float x, float y, float radius)
{
    auto* mark = new GroundMark;
    mark->x = x, mark->y = y, mark->radius = radius, mark->kind = 2;
    list.Append(mark);
    return mark;
}

} // namespace

TEST(MapItemLookup, FirstInListOrderInsideTheSquareNotTheNearest)
{
    ObjectList list;
    list.Initialize();
    EXPECT_EQ(FindMapItemNear(&list, 0, 0), nullptr);
    EXPECT_EQ(FindMapItemNear(nullptr, 0, 0), nullptr);
    GroundMark* wide = Mark(list, 10, 10, 5);
    GroundMark* exact = Mark(list, 12, 12, 1);
    EXPECT_EQ(FindMapItemNear(&list, 12, 12), wide);
    // The test is a square: a corner of it is farther than the radius but still inside.
    EXPECT_EQ(FindMapItemNear(&list, 15, 15), wide);
    EXPECT_EQ(FindMapItemNear(&list, 15.01f, 10), nullptr);
    list.Remove(wide, true);
    EXPECT_EQ(FindMapItemNear(&list, 12, 12), exact);
}

TEST(MapItemLookup, OwnSideSwitchHidesOtherPlayersHiddenMarks)
{
    Game game;
    gGame = &game;
    gGameContext = &game;
    Battle battle;
    auto* map = new Battlefield;
    battle.SetBattlefield(map);
    gBattle = &battle;

    ObjectList list;
    list.Initialize();
    GroundMark* hidden = Mark(list, 10, 10, 3);
    hidden->discoverable = 1;
    hidden->ownerSide = kAlliedByte; // the player with side number 1
    GroundMark* open = Mark(list, 11, 11, 3);

    game.SetLocalSide(0);
    EXPECT_EQ(FindMapItemNear(&list, 10, 10), hidden);
    EXPECT_EQ(map->LastItemFlag(), 1);
    gMapItemLookupOwnSide = 1;
    EXPECT_EQ(FindMapItemNear(&list, 10, 10), open);
    EXPECT_EQ(map->LastItemFlag(), 0);
    game.SetLocalSide(1);
    EXPECT_EQ(FindMapItemNear(&list, 10, 10), hidden);
    game.SetLocalSide(0);
    hidden->revealed = 1;
    EXPECT_EQ(FindMapItemNear(&list, 10, 10), hidden);

    gMapItemLookupOwnSide = 0;
    gBattle = nullptr;
    gGame = nullptr;
    gGameContext = nullptr;
}
