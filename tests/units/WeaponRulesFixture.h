#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "tests/support/TestRow.h"
#include "units/GameDataTables.h"

// Our own game data loaded, a battle of a chosen date, and small tables of weapons and rounds
// made in the test when a case needs a particular row.
class WeaponRulesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(LoadGameDataTables()); }
    void TearDown() override
    {
        NoScenario();
        FreeGameDataTables();
    }

    void SetDate(int32_t date)
    {
        if (!battle_) {
            battle_ = new Battle;
            gBattle = battle_;
        }
        battle_->date = date;
    }
    void NoScenario()
    {
        if (gBattle == battle_)
            gBattle = nullptr;
        delete battle_;
        battle_ = nullptr;
    }

    // Replaces the weapon and round tables with `weapons` and `rounds` rows of defaults.
    void MakeTables(int weapons, int rounds)
    {
        Replace(gWeaponTable, weapons);
        Replace(gRoundTable, rounds);
    }
    WeaponRecord& Weapon(int i) { return TestRow(gWeaponTable, i); }
    RoundRecord& Round(int i) { return TestRow(gRoundTable, i); }
    // Gives the weapon its pair p: a round row and its muzzle velocity.
    void SetPair(int weapon, int p, int32_t row, float velocity)
    {
        auto* bytes = reinterpret_cast<uint8_t*>(&Weapon(weapon));
        std::memcpy(bytes + 12 + 8 * p, &row, 4);
        std::memcpy(bytes + 16 + 8 * p, &velocity, 4);
    }
    // A round row of the kind, valid from `first` to `last`.
    RoundRecord& SetRound(int row, uint32_t kind, int16_t first, int16_t last, float mass = 15.0f,
                          float drag = 1500.0f, float factor = 0.0f)
    {
        RoundRecord& r = Round(row);
        r.kind = kind;
        r.firstDate = first;
        r.lastDate = last;
        r.mass = mass;
        r.drag = drag;
        r.factor = factor;
        return r;
    }

  private:
    template <class Record> static void Replace(GameDataTable<Record>& table, int count)
    {
        auto* block = new uint8_t[sizeof(Record) * count];
        for (int i = 0; i < count; ++i)
            std::memcpy(block + sizeof(Record) * i, &GameDataTable<Record>::Defaults(), sizeof(Record));
        table.Adopt(block, count);
    }

    Battle* battle_ = nullptr;
};
