#pragma once
// A Game with the game's data tables and unit kinds, and a folder for the files a case writes:
// what the fuzz targets drive, for the tests that read their seeds and findings.
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "shell/Game.h"
#include "support/TempDir.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"

class FuzzGameFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadGameDataTables());
        RegisterUnitKinds();
        game_ = new Game;
    }
    void TearDown() override
    {
        delete gOperation;
        gOperation = nullptr;
        delete gBattle;
        gBattle = nullptr;
        delete game_;
        FreeGameDataTables();
    }

    TempDir dir_;
    Game* game_ = nullptr;
};
