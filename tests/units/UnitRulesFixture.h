#pragma once
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "map/MapFixture.h"
#include "shell/Game.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"

// Our own game data, a battle of June 1943 on a 200 x 200 m map, a game for its options, and
// test units for every kind the rules make. Units added with Add belong to the battle.
class UnitRulesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadGameDataTables());
        battle_ = new Battle;
        battle_->date = 4306;
        battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
        gBattle = battle_;
        gGame = &game_;
        gGameContext = &game_;
        // A new Game has no side chosen; these battles are played from side 0.
        game_.SetLocalSide(0);
    }
    void TearDown() override
    {
        gGame = nullptr;
        gGameContext = nullptr;
        gBattle = nullptr;
        delete battle_;
        FreeGameDataTables();
    }

    // A present test unit of the kind and side (side byte) at the point, in the battle's list.
    TestUnit* Add(int32_t kind, uint8_t side, float px, float py)
    {
        auto* unit = new TestUnit(kind);
        unit->side = SideByte(side);
        unit->active = 1;
        unit->x = px;
        unit->y = py;
        battle_->AddUnit(unit);
        return unit;
    }

    Battle* battle_ = nullptr;
    Game game_;
    TestUnitKinds kinds_;
};
