#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScenarioBuild.h"
#include "shell/Game.h"
#include "support/TempDir.h"
#include "unitkinds/UnitKinds.h"
#include "unitkinds/UnregisterUnitKinds.h"
#include "units/GameDataTables.h"

// What the scenario tool needs to run inside a test: the game's tables, the unit kinds and a Game
// for the battle it builds, all given back afterwards; a folder for what it writes.
class ScenarioToolFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadGameDataTables());
        RegisterUnitKinds();
        game_ = new Game;
    }
    void TearDown() override
    {
        delete game_;
        UnregisterUnitKinds();
        FreeGameDataTables();
    }

    // Writes TEXT as a scenario source and makes OUT (and PICTURE, when named) from it.
    bool Make(const std::string& text, const std::string& out, ScenarioError& error,
              const std::string& picture = "")
    {
        const std::string source = dir_.File("test.txt");
        WriteWholeFile(source, std::vector<unsigned char>(text.begin(), text.end()));
        return MakeScenario(source, out, picture, error);
    }

    TempDir dir_;
    Game* game_ = nullptr;
};
