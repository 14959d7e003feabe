#include "unitkinds/VehiclesNear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "battle/BattleFixture.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"

namespace {

// What a walk of the whole list keeps when it asks only vehicles: the vehicles within reach on
// both axes, in list order.
std::vector<int32_t> PlainScan(const PointerList& units, float x, float y, float reach)
{
    std::vector<int32_t> out;
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        if (dynamic_cast<const VehicleUnit*>(unit) && std::fabs(unit->x - x) <= reach &&
            std::fabs(unit->y - y) <= reach)
            out.push_back(i);
    }
    return out;
}

Unit* Made(bool vehicle, float x, float y)
{
    Unit* unit = vehicle ? static_cast<Unit*>(new VehicleUnit()) : static_cast<Unit*>(new InfantryUnit());
    unit->x = x, unit->y = y, unit->active = 1;
    return unit;
}

} // namespace

// Vehicles and men move by writing their places; between questions the list changes (a unit
// deleted and another of the other class made, often at its address; swaps; a unit taken out
// and put back elsewhere). Every answer is ascending, holds only vehicles, and after the
// caller's own test is the plain walk's.
TEST(VehiclesNear, AnswersAsThePlainWalkWhileUnitsMoveAndTheListChanges)
{
    BattleFixture f(40, 40);
    PointerList& units = f.battle->UnitList();
    std::mt19937 random(86);
    std::uniform_real_distribution<float> place(-20.0f, 820.0f);
    std::uniform_real_distribution<float> step(-15.0f, 15.0f);
    std::uniform_real_distribution<float> reach(0.0f, 200.0f);
    for (int k = 0; k < 150; ++k)
        f.battle->AddUnit(Made(k % 3 == 0, place(random), place(random)));
    const auto any = [&units, &random]() {
        return std::uniform_int_distribution<int>(0, units.Count() - 1)(random);
    };
    int sameAddress = 0;
    for (int round = 0; round < 60; ++round) {
        for (int q = 0; q < 25; ++q) {
            const float x = place(random), y = place(random), r = q % 5 == 0 ? 8.0f : reach(random);
            std::vector<int32_t> near{-7};
            FindVehiclesNear(units, x, y, r, near);
            ASSERT_EQ(near.front(), -7) << "what was in the buffer stays";
            std::vector<int32_t> kept;
            for (size_t k = 1; k < near.size(); ++k) {
                const int32_t i = near[k];
                if (k > 1) {
                    ASSERT_LT(near[k - 1], i) << "round " << round;
                }
                const auto* unit = static_cast<const Unit*>(units.GetAt(i));
                ASSERT_NE(dynamic_cast<const VehicleUnit*>(unit), nullptr) << "round " << round;
                if (std::fabs(unit->x - x) <= r && std::fabs(unit->y - y) <= r)
                    kept.push_back(i);
            }
            ASSERT_EQ(kept, PlainScan(units, x, y, r)) << "round " << round << " query " << q;
        }
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if ((i + round) % 3 == 0)
                unit->x += step(random), unit->y += step(random);
        }
        switch (round % 4) {
        case 0: {
            const int i = any();
            const Unit* old = static_cast<const Unit*>(units.GetAt(i));
            const bool wasVehicle = dynamic_cast<const VehicleUnit*>(old) != nullptr;
            const float x = old->x, y = old->y;
            units.SetAt(i, nullptr, true);
            Unit* made = Made(!wasVehicle, x, y);
            sameAddress += made == old;
            units.SetAt(i, made, false);
            break;
        }
        case 1:
            units.Swap(any(), any());
            break;
        case 2: {
            auto* unit = static_cast<Unit*>(units.GetAt(any()));
            units.Remove(unit, false);
            units.InsertAt(unit, any());
            break;
        }
        default:
            break;
        }
    }
    RecordProperty("madeAtADeletedUnitsAddress", sameAddress);
}
