#pragma once
#include <cmath>
#include <functional>

#include "opponent/ScoringContext.h"
#include "tests/support/TestRow.h"
#include "tests/unitkinds/VehicleFixture.h"
#include "tests/units/TestUnit.h"
#include "units/GameDataTables.h"

// A unit whose weapon is a row of the weapon table and whose attack value and movement a test
// sets; it counts how often its worth is asked.
class ScoringUnit : public TestUnit {
  public:
    explicit ScoringUnit(int32_t unitKind) : TestUnit(unitKind) {}
    int32_t GetWeapon(int32_t* weaponOut, int32_t* shotKind, int32_t) override
    {
        if (weaponOut)
            *weaponOut = weapon;
        if (shotKind)
            *shotKind = weapon == kNoWeapon ? 0 : static_cast<int32_t>(gWeaponTable.Row(weapon).kind);
        return 0;
    }
    float GetAttackValue(float, int32_t*, bool, bool) override { return attack; }
    bool IsWithinWeaponRange(float distance, int32_t flag, float factor) override
    {
        askedRange = distance;
        return TestUnit::IsWithinWeaponRange(distance, flag, factor);
    }
    float GetValue(int32_t, int32_t) override
    {
        ++valueAsked;
        return value;
    }
    bool CanMoveNow() override { return true; }
    int32_t GetSpeedClass() override { return speedClass; }
    // The real scoring, not the test unit's fixed answers.
    void ScoreAgainst(Unit* other, bool engage) override { Unit::ScoreAgainst(other, engage); }
    int32_t speedClass = 4;
    float attack = 0.0f;
    float value = 100.0f;
    float askedRange = -1.0f;
    int valueAsked = 0;
};

class ScoringFixture : public VehicleFixture {
  protected:
    static constexpr int kTestWeapon = 150;

    void SetUp() override
    {
        VehicleFixture::SetUp();
        gScoring = ScoringContext();
        gBestTargetScore = -1.0f;
        gBestTargetUnit = nullptr;
    }
    // The test weapon row: its kind and ranges, anti-aircraft when asked.
    WeaponRecord& MakeWeapon(uint32_t kind, float minRange, float maxRange, bool antiAircraft = false)
    {
        WeaponRecord& w = TestRow(gWeaponTable, kTestWeapon);
        w.kind = kind;
        w.minRange = minRange;
        w.maxRange = maxRange;
        w.calibre = 75.0f;
        w.flags = 0;
        w.antiAircraft = antiAircraft ? 1 : 0;
        return w;
    }
    // A test unit of the kind and side at the point, added to the battle.
    ScoringUnit* MakeUnit(int32_t kind, uint8_t side, float px, float py, int32_t weapon = Unit::kNoWeapon)
    {
        auto* u = new ScoringUnit(kind);
        u->side = SideByte(side);
        u->x = px;
        u->y = py;
        u->active = 1;
        u->spottedLevel = 2;
        u->weapon = weapon;
        u->hasWeapon = weapon != Unit::kNoWeapon;
        battle_->AddUnit(u);
        return u;
    }
    // Stress that puts a unit in the morale state.
    static float StressFor(int state)
    {
        static const float kStress[8] = {0.0f, 20.0f, 45.0f, 80.0f, 200.0f, 450.0f, 700.0f, 1000.0f};
        return kStress[state];
    }
};
