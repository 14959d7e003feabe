// The armoured infantry of the open-country battle riding soft trucks at the front of its zone,
// with two German antitank guns pushed forward: a player who gives no orders leaves the squads
// aboard, the guns knock the trucks out, and the riders get down at once, whatever their morale,
// instead of sitting in the wreck to the battle's end. Over several seeds, each set after loading.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "shell/ShippedGameFixture.h"
#include "support/ProvingGround.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"

namespace {

class ProvingRidersInSoftCarriersTest : public ShippedGameFixture {
  protected:
    ProvingRidersInSoftCarriersTest() : ShippedGameFixture(1024, 768) {}
};

} // namespace

TEST_F(ProvingRidersInSoftCarriersTest, RidersGetDownFromAKnockedOutTruckInTheMinuteItIsHit)
{
    Game& game = StartToMainScreen();
    Minimise();
    std::string error;
    const std::string path = MakeProvingGround(programDir_.Path(), "Riders_In_Soft_Carriers", error);
    ASSERT_FALSE(path.empty()) << error;
    int knockedOutWithRiders = 0;
    int gotDown = 0;
    for (const uint32_t seed : {1944u, 1u, 2u, 3u}) {
        OpenAgainstTheComputer(game, path, kAlliedSide.Value(), seed);
        ASSERT_NE(gBattle, nullptr);
        Battle& battle = *gBattle;
        battle.RunComputerTurn(kAxisSide.Value());
        battle.LeaveSetup();
        ObjectList& units = battle.UnitList();
        for (int minute = 1; minute <= 10 && !battle.IsOver() && !battle.endReport; ++minute) {
            // Who rides a carrier still in action as the minute starts.
            std::map<InfantryUnit*, Unit*> aboard;
            for (int i = 0; i < units.Count(); ++i) {
                auto* rider = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
                if (rider && rider->active && rider->carrier && rider->carrier->active)
                    aboard[rider] = rider->carrier;
            }
            PlayMinuteAgainstTheComputer(battle, kAlliedSide);
            for (const auto& [rider, carrier] : aboard) {
                if (carrier->active || !rider->active)
                    continue;
                ++knockedOutWithRiders;
                gotDown += rider->carrier != carrier ? 1 : 0;
            }
            for (int i = 0; i < units.Count(); ++i) {
                auto* rider = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
                EXPECT_FALSE(rider && rider->active && rider->carrier && !rider->carrier->active)
                    << "seed " << seed << " minute " << minute << ": a squad of " << rider->GetRemainingMen()
                    << " men sits in a knocked-out carrier";
            }
        }
    }
    std::printf("squads aboard a carrier knocked out in the minute: %d, got down in it: %d\n",
                knockedOutWithRiders, gotDown);
    EXPECT_GT(knockedOutWithRiders, 0) << "the proving ground knocks out a carrier with its riders aboard";
    EXPECT_EQ(gotDown, knockedOutWithRiders);
}
