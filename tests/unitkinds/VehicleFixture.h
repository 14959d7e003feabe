#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "battle/Battle.h"
#include "framework/PString.h"
#include "framework/Random.h"
#include "tests/support/TestRow.h"
#include "tests/unitkinds/UnitKindsFixture.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"

// Vehicle tests: the game data, a battle with a date, and a free type row made to measure.
class VehicleFixture : public UnitKindsFixture {
  protected:
    VehicleFixture() : UnitKindsFixture(4242) {}

    static constexpr int kPanzerIV = 1;
    static constexpr int kOpelBlitz = 7;
    static constexpr int kSherman = 20;
    static constexpr int kStugIIIG = 4;
    static constexpr int kCckw = 27;
    static constexpr int kPillbox = 428;
    static constexpr int kGenericTruck = 429;
    // A free row of the type table the tests fill in.
    static constexpr int kTestType = 400;
    static constexpr int kTestInfantry = 700;

    VehicleTypeRecord& Row(int type) { return TestRow(gVehicleTypeTable, type); }
    // The test row as a copy of a real type.
    VehicleTypeRecord& TestType(int from)
    {
        VehicleTypeRecord& row = Row(kTestType);
        row = Row(from);
        return row;
    }
    // A vehicle of the type, added to the battle (which owns it).
    // Without a place given, each vehicle stands 50 m from the last so that none blocks another.
    VehicleUnit* Make(int type, int force = kGermanForce, float px = -1.0f, float py = 100.0f)
    {
        if (px < 0.0f) {
            px = 100.0f + 50.0f * static_cast<float>(placed_);
            ++placed_;
        }
        auto* vehicle = new VehicleUnit();
        vehicle->InitialiseFromType(type, force, 3, px, py, 0.0f);
        vehicle->spottedLevel = 2;
        battle_->AddUnit(vehicle);
        return vehicle;
    }
    // An infantry team of the men and size class, added to the battle.
    InfantryUnit* MakeTeam(int men, uint32_t sizeClass, float px = 100.0f, float py = 100.0f)
    {
        InfantryTypeRecord& row = TestRow(gInfantryTypeTable, kTestInfantry + men);
        std::memset(&row, 0, sizeof(row));
        std::strcpy(row.name, "Test team");
        std::strcpy(row.shortName, "Test tm");
        row.men = static_cast<int16_t>(men);
        row.weapon = kNoWeapon;
        row.slots = 1;
        for (uint32_t& arm : row.slotSmallArm)
            arm = kNoSmallArm;
        row.slotSmallArm[0] = 1;
        row.slotMax[0] = static_cast<int16_t>(men);
        row.speedClass = 3;
        row.sizeClass = sizeClass;
        row.engagementRange = 30;
        row.date = 4001;
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(kTestInfantry + men, kGermanForce, 3, px, py, 0.0f);
        unit->spottedLevel = 2;
        battle_->AddUnit(unit);
        return unit;
    }
    std::string Name(VehicleUnit& vehicle, bool longForm)
    {
        PString255 text;
        vehicle.AppendDisplayName(text, longForm);
        return std::string(text.CString());
    }
    static float RoadStep(const VehicleTypeRecord& type)
    {
        return static_cast<float>(type.roadSpeed) * 0.4473f * 0.025f;
    }

    int placed_ = 0;
};
