#include <gtest/gtest.h>

#include "battle/ShotRecord.h"
#include "framework/PointerList.h"
#include "tests/unitkinds/VehicleFixture.h"

class VehicleMachineGunBurstTest : public VehicleFixture {};

// A burst from a vehicle's machine gun reaches the men around where it lands with the strength the
// fire rules give it.
TEST_F(VehicleMachineGunBurstTest, AHullGunBurstCarriesStrength)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.mg1Count = 1;
    row.mg2SmallArm = row.mg3SmallArm = kNoSmallArm;
    VehicleUnit* tank = Make(kTestType);
    tank->specialRounds[0] = tank->specialRounds[1] = tank->specialRounds[2] = 200;
    InfantryUnit* enemy = MakeTeam(4, 1, tank->x + 80.0f, tank->y);
    enemy->side = SideByte(tank->side.IsAxis() ? 0 : 1);
    battle_->stepClock = 100;
    // The mount's timer, rolled within the first second, runs out and the gun fires.
    for (int step = 0; step < 41 && tank->dutyTimers[0] <= 1.0f; ++step)
        tank->FireSmallArms();
    int bursts = 0;
    for (int list = 0; list < 2; ++list) {
        ObjectList& items = battle_->TimedItems(list);
        for (int i = 0; i < items.Count(); ++i) {
            auto* shot = static_cast<ShotRecord*>(items.GetAt(i));
            if (shot->shooter != tank || shot->shotKind != 0)
                continue;
            ++bursts;
            EXPECT_GT(shot->attackValue, 0.0f);
        }
    }
    EXPECT_EQ(bursts, 1);
}
