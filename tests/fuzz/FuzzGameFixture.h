#pragma once
// A Game with the game's data tables and unit kinds, and a folder for the files a case writes:
// what the fuzz targets drive, for the tests that read their seeds and findings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "shell/Game.h"
#include "support/TempDir.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"

class FuzzGameFixture : public ::testing::Test {
  protected:
    using Bytes = std::vector<unsigned char>;

    // A finding kept in a target's committed corpus as finding-<name>.
    static Bytes Finding(const std::string& target, const std::string& name)
    {
        const std::filesystem::path path =
            std::filesystem::path(KESTRIN_TEST_DATA).parent_path().parent_path() / "fuzz" / "corpus" /
            target / ("finding-" + name);
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << path;
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A finding of a target whose first byte chooses the road the rest takes: the rest written to
    // file in the case's folder, where the target's reader finds it.
    struct FoundFile {
        std::string path;
        unsigned char road = 0;
    };
    FoundFile FindingFile(const std::string& target, const std::string& name, const std::string& file)
    {
        const Bytes input = Finding(target, name);
        FoundFile found;
        found.path = dir_.File(file);
        if (input.size() < 2) {
            ADD_FAILURE() << "finding-" << name << " of " << target << " holds no road and file";
            return found;
        }
        found.road = input[0];
        WriteWholeFile(found.path, Bytes(input.begin() + 1, input.end()));
        return found;
    }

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
