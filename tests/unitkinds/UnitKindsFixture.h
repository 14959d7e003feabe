#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "tests/unitkinds/UnregisterUnitKinds.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

// What the infantry and vehicle tests share: the game data, the real unit kinds, a battle past
// set-up on a fixed date, and the simulation's generator seeded; all of it undone afterwards.
class UnitKindsFixture : public ::testing::Test {
  protected:
    static constexpr int kUsForce = 0;
    static constexpr int kGermanForce = 29;

    explicit UnitKindsFixture(uint32_t seed) : seed_(seed) {}

    void SetUp() override
    {
        ASSERT_TRUE(LoadGameDataTables());
        RegisterUnitKinds();
        battle_ = std::make_unique<Battle>();
        gBattle = battle_.get();
        battle_->date = 4406;
        battle_->inSetup = 0;
        SeedRandom(seed_);
    }
    void TearDown() override
    {
        if (gBattle == battle_.get())
            gBattle = nullptr;
        battle_.reset();
        UnregisterUnitKinds();
        FreeGameDataTables();
    }

    std::unique_ptr<Battle> battle_;

  private:
    uint32_t seed_;
};
