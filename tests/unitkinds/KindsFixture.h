#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "shell/Game.h"
#include "support/TempDir.h"
#include "tests/unitkinds/UnregisterUnitKinds.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"
#include "units/UnitFactory.h"

// Fortification and aircraft tests: the game data, the real unit kinds and a current battle past
// its set-up on a flat open map of w x h cells (20 m each).
class KindsFixture : public ::testing::Test {
  protected:
    // Forces of the two sides: nation 0 (side byte 1) and nation 5 (side byte 0).
    static constexpr int kAxisForce = 29;
    static constexpr int kAlliedForce = 0;

    void SetUp() override
    {
        ASSERT_TRUE(LoadGameDataTables());
        RegisterUnitKinds();
        battle_ = std::make_unique<Battle>();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
        battle_->inSetup = 0;
        battle_->stepClock = 0;
        gBattle = battle_.get();
        game_ = std::make_unique<Game>();
        game_->SetLocalSide(0);
        gGame = game_.get();
        gGameContext = game_.get();
        SeedRandom(2468);
    }
    void TearDown() override
    {
        gBattle = nullptr;
        battle_.reset();
        gGame = nullptr;
        gGameContext = nullptr;
        game_.reset();
        UnregisterUnitKinds();
        FreeGameDataTables();
    }

    Battlefield& Map() { return *battle_->GetBattlefield(); }
    // Gives the fine cell (2 m) under the point a terrain type, keeping its height.
    void SetType(float px, float py, int type)
    {
        uint16_t& cell = Map().FineCell(static_cast<int>(px * 0.5f), static_cast<int>(py * 0.5f));
        cell = static_cast<uint16_t>((type << 10) | (cell & Battlefield::kHeightIndexMask));
    }
    // The bytes a unit writes.
    std::vector<unsigned char> Written(Unit& unit)
    {
        return WrittenBytes(dir_.File("unit.bin"), [&](FileStream& out) { unit.Write(out); });
    }
    // Reads a record (its kind byte first) into the unit; whether the stream kept clear of errors.
    bool ReadInto(Unit& unit, const std::vector<unsigned char>& bytes)
    {
        return ReadUnitRecord(dir_.File("read.bin"), unit, bytes);
    }

    std::unique_ptr<Battle> battle_;
    std::unique_ptr<Game> game_;
    TempDir dir_;
};
