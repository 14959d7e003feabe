#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "tests/support/TestRow.h"
#include "tests/unitkinds/UnitKindsFixture.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"

// Infantry tests: the game data, a battle with a date and ground, and type rows made to measure
// on free rows of the tables.
class InfantryFixture : public UnitKindsFixture {
  protected:
    InfantryFixture() : UnitKindsFixture(12345) {}

    // The shots the shooter has among the battle's events.
    static int CountShots(Battle& battle, const Unit* shooter)
    {
        int n = 0;
        for (int i = 0; i < battle.EventList().Count(); ++i) {
            const auto* event = static_cast<BattleEvent*>(battle.EventList().GetAt(i));
            if (event->kind == BattleEvent::EventShot && event->shooter == shooter)
                ++n;
        }
        return n;
    }

    // Rows the tests fill in as they need.
    static constexpr int kTestType = 700;
    static constexpr int kTestWeapon = 150;
    static constexpr int kTestOrder = 17;

    InfantryTypeRecord& TestType() { return TestRow(gInfantryTypeTable, kTestType); }
    // A plain team of the given men in one member slot, without a main weapon.
    InfantryTypeRecord& MakeTeam(int men, uint32_t smallArm = 1)
    {
        InfantryTypeRecord& row = TestType();
        std::memset(&row, 0, sizeof(row));
        std::strcpy(row.name, "Test team");
        std::strcpy(row.shortName, "Test tm");
        row.men = static_cast<int16_t>(men);
        row.weapon = kNoWeapon;
        row.slots = 1;
        for (uint32_t& arm : row.slotSmallArm)
            arm = kNoSmallArm;
        row.slotSmallArm[0] = smallArm;
        row.slotMax[0] = static_cast<int16_t>(men);
        row.speedClass = 3;
        row.engagementRange = 30;
        row.date = 4001;
        return row;
    }
    WeaponRecord& MakeWeapon(uint32_t weaponKind, uint32_t model = 5, float calibre = 75.0f)
    {
        WeaponRecord& w = TestRow(gWeaponTable, kTestWeapon);
        w.kind = weaponKind;
        w.figureModel = model;
        w.calibre = calibre;
        w.flags = 0;
        return w;
    }
    OrderTypeRecord& MakeOrder(int pace, int exertion = 0, uint32_t fatigueLimit = 5)
    {
        OrderTypeRecord& o = TestRow(gOrderTypeTable, kTestOrder);
        o.pace = static_cast<int8_t>(pace);
        o.exertion = static_cast<int8_t>(exertion);
        o.fatigueLimit = fatigueLimit;
        o.aimClass = 0;
        return o;
    }
    // A unit of the type, added to the battle (which owns it).
    InfantryUnit* Make(int type, int force = kUsForce, float px = 100.0f, float py = 100.0f)
    {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(type, force, 3, px, py, 0.0f);
        battle_->AddUnit(unit);
        return unit;
    }
    std::string Name(InfantryUnit& unit, bool longForm)
    {
        PString255 text;
        unit.AppendDisplayName(text, longForm);
        return std::string(text.CString());
    }
};
