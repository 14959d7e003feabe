// A grenadier squad, its MG 42 its best arm, ordered onto a parked truck 100 m away in the open,
// over several seeds each set after loading: the truck loses its driver and is knocked out at least
// about as often when the squad fires at the truck as when it fires at the ground the truck stands
// on. A burst at a vehicle counts as a hand charge only when its round is one; a machine gun's
// burst is an ordinary burst, which a soft truck feels at any range the gun reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "shell/ShippedGameFixture.h"
#include "support/ProvingGround.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kGrenadierSquad = 250;
constexpr int32_t kCckwTruck = 27;
// The fire order of the orders menu: a click on a unit fires at it, on the ground at the point.
constexpr int32_t kFireOrder = 38;
constexpr int kMinutes = 3;

struct TruckTally {
    int bursts = 0; // the squad's bursts in the minutes
    int crewLost = 0;
    int knockedOut = 0;

    void Add(const TruckTally& t)
    {
        bursts += t.bursts;
        crewLost += t.crewLost;
        knockedOut += t.knockedOut;
    }
};

class ProvingMachineGunOnTheTruckTest : public ShippedGameFixture {
  protected:
    ProvingMachineGunOnTheTruckTest() : ShippedGameFixture(1024, 768) {}

    // The squad ordered onto the truck, or onto its ground, by the player holding the Axis; then
    // the minutes computed with no other orders on either side.
    static TruckTally Fire(Game& game, const std::string& path, uint32_t seed, bool atTheTruck)
    {
        TruckTally tally;
        OpenAgainstTheComputer(game, path, kAxisSide.Value(), seed);
        if (!gBattle)
            return tally;
        Battle& battle = *gBattle;
        battle.LeaveSetup();
        Unit* squad = UnitNear(battle, kAxisSide, Unit::kInfantry, kGrenadierSquad, 300.0f, 860.0f);
        auto* truck = dynamic_cast<VehicleUnit*>(
            UnitNear(battle, kAlliedSide, Unit::kVehicle, kCckwTruck, 200.0f, 860.0f));
        EXPECT_NE(squad, nullptr);
        EXPECT_NE(truck, nullptr);
        if (!squad || !truck)
            return tally;
        Battlefield& map = *battle.GetBattlefield();
        battle.SelectUnit(squad);
        map.ApplyMenuOrder(kFireOrder, 0);
        map.cursorUnit = atTheTruck ? truck : nullptr;
        map.cursorPoint[0] = truck->x;
        map.cursorPoint[1] = truck->y;
        map.cursorPoint[2] = static_cast<float>(map.GroundHeight(truck->x, truck->y));
        map.AssignTarget();
        gBattleShell->SetScreenMode(kScreenModeNone);
        battle.SelectUnit(nullptr);
        EXPECT_EQ(squad->target, atTheTruck ? truck : nullptr);
        EXPECT_EQ(squad->areaTarget != 0, !atTheTruck);

        for (int minute = 0; minute < kMinutes && truck->active; ++minute) {
            battle.RunActionPhase(true, false);
            ObjectList& events = battle.EventList();
            for (int e = 0; e < events.Count(); ++e) {
                auto* event = static_cast<BattleEvent*>(events.GetAt(e));
                if (event->kind == BattleEvent::EventShot && event->shooter == squad)
                    ++tally.bursts;
            }
            EndTheComputedMinute(battle);
        }
        tally.crewLost = std::max(truck->Type().crew - truck->GetRemainingMen(), 0);
        tally.knockedOut = truck->knockedOut ? 1 : 0;
        return tally;
    }
};

} // namespace

TEST_F(ProvingMachineGunOnTheTruckTest, ASquadsMachineGunHurtsATruckItFiresAtAsItHurtsTheGroundUnderIt)
{
    Game& game = StartToMainScreen();
    Minimise();
    std::string error;
    const std::string path = MakeProvingGround(programDir_.Path(), "Machine_Gun_On_The_Truck", error);
    ASSERT_FALSE(path.empty()) << error;
    TruckTally targeted;
    TruckTally area;
    for (const uint32_t seed : {1944u, 7u, 42u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 13u, 14u}) {
        const TruckTally t = Fire(game, path, seed, true);
        const TruckTally a = Fire(game, path, seed, false);
        std::printf("seed %u: at the truck %d bursts, crew lost %d, knocked out %d; at its ground %d bursts, "
                    "crew lost %d, knocked out %d\n",
                    seed, t.bursts, t.crewLost, t.knockedOut, a.bursts, a.crewLost, a.knockedOut);
        targeted.Add(t);
        area.Add(a);
    }
    std::printf(
        "at the truck: %d bursts, crew lost %d, knocked out %d; at its ground: %d bursts, crew lost %d, "
        "knocked out %d\n",
        targeted.bursts, targeted.crewLost, targeted.knockedOut, area.bursts, area.crewLost, area.knockedOut);
    ASSERT_GT(targeted.bursts, 0) << "the squad fires at the truck";
    ASSERT_GT(area.bursts, 0) << "the squad fires at the truck's ground";
    ASSERT_GT(area.knockedOut, 0) << "the bursts at the ground reach the truck";
    EXPECT_GT(targeted.crewLost, 0) << "the bursts at the truck reach it";
    EXPECT_GE(2 * targeted.knockedOut, area.knockedOut);
}
