// A tank commander keeps his rank when his crew bails out. Hollin Forest as the player meets it:
// the computer sets up and fights both sides, and each Allied tank whose crew leaves it in the
// fight is named on the panel as it was before, the wreck and the crew on foot alike.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

// The name line of the unit panel: the leader's rank and surname.
std::string NameLine(Unit& unit)
{
    PString255 text;
    unit.AppendLeaderName(text, true);
    return text.CString();
}

// The crew that left the vehicle, on foot in the battle.
InfantryUnit* CrewOf(Battle& battle, Unit* vehicle)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* crew = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (crew && crew->parentVehicle == vehicle)
            return crew;
    }
    return nullptr;
}

} // namespace

class UnitRankAfterBailOutTest : public ShippedGameFixture {};

TEST_F(UnitRankAfterBailOutTest, ATankCommanderWhoseCrewBailsOutKeepsHisRank)
{
    Game& game = StartToMainScreen();
    Minimise();
    const Shipped* hollin = ShippedNamed("Hollin Forest");
    ASSERT_NE(hollin, nullptr);
    // A crew bailing out in the first minutes is a moment of play: the seeds (each set after
    // loading) are tried in turn until one brings it.
    int bailedOut = 0;
    for (const uint32_t seed : {2718u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        if (bailedOut > 0)
            break;
        ASSERT_NO_FATAL_FAILURE(OpenAgainstTheComputer(game, hollin->path, 1, seed));
        Battle& battle = *gBattle;
        PlayBothSides(battle, 0);

        // Each Allied tank's name line as the battle begins.
        std::map<Unit*, std::string> named;
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* u = static_cast<Unit*>(units.GetAt(i));
            if (u->kind == Unit::kVehicle && !u->side.IsAxis() && u->active)
                named[u] = NameLine(*u);
        }
        ASSERT_GE(named.size(), 3u);
        for (const auto& [tank, line] : named)
            std::printf("%s\n", line.c_str());

        for (int minute = 1; minute <= 6 && bailedOut == 0; ++minute) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            EndTheComputedMinute(battle);
            for (const auto& [tank, line] : named) {
                InfantryUnit* crew = CrewOf(battle, tank);
                if (!crew || tank->active)
                    continue;
                ++bailedOut;
                SCOPED_TRACE("minute " + std::to_string(minute) + ": " + line);
                EXPECT_EQ(NameLine(*tank), line) << "the wreck";
                EXPECT_EQ(NameLine(*crew), line) << "the crew on foot";
            }
        }
    }
    EXPECT_GE(bailedOut, 1) << "no Allied tank's crew bailed out";
}
