#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "shell/Game.h"
#include "tests/map/SightFixture.h"
#include "tests/support/TestRow.h"
#include "tests/units/TestUnit.h"
#include "tests/units/WeaponRulesFixture.h"
#include "units/fire/TrialFire.h"

// A unit whose weapon, shot kind, small-arms class and a few kind answers a test sets.
class FireUnit : public TestUnit {
  public:
    explicit FireUnit(int32_t unitKind = kInfantry) : TestUnit(unitKind) {}
    int32_t GetWeapon(int32_t* weaponOut, int32_t* shotKindOut, int32_t) override
    {
        if (weaponOut)
            *weaponOut = weapon;
        if (shotKindOut)
            *shotKindOut = shotKind;
        return smallArmsClass;
    }
    float GetCloseRangeFactor() override { return hook70; }
    float GetAttackValue(float, int32_t*, bool, bool) override { return attack; }
    float GetFireRange(bool, int32_t) override { return 3.0f; }
    float GetTurnRate() override { return 5.0f; }
    float GetElevation() override { return ownElevation ? elevation : TestUnit::GetElevation(); }

    int32_t shotKind = 2;
    int32_t smallArmsClass = 0;
    float hook70 = 1.0f;
    float attack = 0.0f;
    bool ownElevation = false;
    float elevation = 0.0f;
};

// Our game data, a battle at step 100 with a gun (weapon 10, shot kind 2, 75 mm) whose rounds of
// kinds 0 to 3 are all valid, and units made on demand and owned by the battle.
class FireTest : public WeaponRulesTest {
  protected:
    void SetUp() override
    {
        WeaponRulesTest::SetUp();
        gGame = &game_;
        gGameContext = &game_;
        // A new Game has no side chosen; these battles are played from side 0.
        game_.SetLocalSide(0);
        SetDate(4306);
        gBattle->stepClock = 100;
        gBattle->lightCondition = 1;
        MakeTables(222, 6);
        for (int kindOfRound = 0; kindOfRound < 4; ++kindOfRound) {
            SetRound(kindOfRound + 1, static_cast<uint32_t>(kindOfRound), 4101, 4512, 15.0f, 1500.0f, 1.0f);
            SetPair(10, kindOfRound, kindOfRound + 1, 700.0f);
        }
        WeaponRecord& gun = Weapon(10);
        gun.kind = 2;
        gun.calibre = 75.0f;
        gun.minRange = 0.0f;
        gun.maxRange = 3000.0f;
        gun.flags = 0;
        SeedRandom(7);
    }
    void TearDown() override
    {
        gSimulationOnly = false;
        gNoSideEffects = false;
        gGame = nullptr;
        gGameContext = nullptr;
        WeaponRulesTest::TearDown();
    }

    FireUnit* MakeUnit(int32_t unitKind, float px, float py, int32_t sideByte = 0)
    {
        auto* unit = new FireUnit(unitKind);
        unit->x = px;
        unit->y = py;
        unit->side = SideByte(static_cast<uint8_t>(sideByte));
        unit->active = 1;
        unit->quality = 2;
        unit->weapon = 10;
        gBattle->UnitList().Append(unit);
        return unit;
    }
    // A vehicle of a type with a 2.5 m silhouette.
    FireUnit* MakeVehicle(float px, float py, int32_t sideByte = 1)
    {
        FireUnit* unit = MakeUnit(Unit::kVehicle, px, py, sideByte);
        unit->typeIndex = 1;
        VehicleTypeRecord& type = TestRow(gVehicleTypeTable, 1);
        type.size = 2.5f;
        type.vehicleClass = 4;
        type.crew = 5;
        type.flags = 0;
        return unit;
    }
    // A flat open map of 10 by 10 cells given to the battle.
    Battlefield& GiveFlatMap()
    {
        gBattle->SetBattlefield(sightfixture::FlatMap(10).release());
        return *gBattle->GetBattlefield();
    }
    int Events() const { return gBattle->EventList().Count(); }
    BattleEvent* EventAt(int i) const { return static_cast<BattleEvent*>(gBattle->EventList().GetAt(i)); }
    int Records() const { return gBattle->TimedItems(0).Count(); }
    ShotRecord* LastRecord() const
    {
        ObjectList& list = gBattle->TimedItems(0);
        return static_cast<ShotRecord*>(list.GetAt(list.Count() - 1));
    }

    Game game_;
};
