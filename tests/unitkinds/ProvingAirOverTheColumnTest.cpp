// A German fighter-bomber over the American task force of the open-country battle: the
// half-tracks' .50s on their ring mounts fire at it, and it takes damage, breaks off or is shot
// down, played computer against computer over several seeds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "support/ProvingGround.h"
#include "unitkinds/AirUnit.h"
#include "units/Unit.h"

namespace {

// The shipped M3A1 half-track's row.
constexpr int32_t kHalfTrackType = 26;

struct AirTally {
    int halfTrackBursts = 0; // shots at the aircraft by the half-tracks
    int otherBursts = 0;     // by anyone else
    int damaged = 0;         // aircraft that took damage
    int brokeOff = 0;        // aircraft that broke off a run damaged
    int shotDown = 0;
};

} // namespace

class ProvingAirOverTheColumnTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // The whole battle, computer against computer with the player's default fog of war, the
    // shared generator seeded after loading; every minute's events read for fire at aircraft.
    AirTally Play(Game& game, const std::string& path, uint32_t seed)
    {
        AirTally tally;
        Battle* battle = OpenAgainstTheComputer(game, path);
        EXPECT_NE(battle, nullptr);
        if (!battle)
            return tally;
        game.SetScreenMode(kScreenModeNone);
        SeedRandom(seed);
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        battle->inSetup = 0;
        battle->PrepareFirstTurn();
        ObjectList& units = battle->UnitList();
        bool brokeOff = false;
        while (!battle->IsOver() && !battle->endReport && battle->currentTurn <= battle->lastTurn) {
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            battle->RunActionPhase(true, false);
            ObjectList& events = battle->EventList();
            for (int e = 0; e < events.Count(); ++e) {
                auto* event = static_cast<BattleEvent*>(events.GetAt(e));
                if (event->kind != BattleEvent::EventShot || !event->shooter || !event->targetUnit ||
                    event->targetUnit->kind != Unit::kAircraft)
                    continue;
                if (event->shooter->kind == Unit::kVehicle && event->shooter->typeIndex == kHalfTrackType)
                    ++tally.halfTrackBursts;
                else
                    ++tally.otherBursts;
            }
            for (int i = 0; i < units.Count(); ++i)
                if (auto* air = dynamic_cast<AirUnit*>(static_cast<Unit*>(units.GetAt(i))))
                    brokeOff = brokeOff || air->flightState == AirUnit::kBreakingOff;
            battle->HandleBattleCommand(10); // done with the replay
        }
        for (int i = 0; i < units.Count(); ++i) {
            auto* air = dynamic_cast<AirUnit*>(static_cast<Unit*>(units.GetAt(i)));
            if (!air)
                continue;
            tally.damaged += air->damage > 0 ? 1 : 0;
            tally.shotDown += air->active ? 0 : 1;
        }
        tally.brokeOff = brokeOff ? 1 : 0;
        return tally;
    }
};

TEST_F(ProvingAirOverTheColumnTest, TheHalfTracksFireTheirFiftiesAtTheAircraft)
{
    Game& game = StartToMainScreen();
    Minimise();
    std::string error;
    const std::string path = MakeProvingGround(programDir_.Path(), "Air_Over_The_Column", error);
    ASSERT_FALSE(path.empty()) << error;
    AirTally all;
    for (const uint32_t seed : {1944u, 7u, 42u}) {
        const AirTally t = Play(game, path, seed);
        std::printf("seed %u: half-track bursts at the aircraft %d, others %d, damaged %d, broke off %d, "
                    "shot down %d\n",
                    seed, t.halfTrackBursts, t.otherBursts, t.damaged, t.brokeOff, t.shotDown);
        all.halfTrackBursts += t.halfTrackBursts;
        all.otherBursts += t.otherBursts;
        all.damaged += t.damaged;
        all.brokeOff += t.brokeOff;
        all.shotDown += t.shotDown;
    }
    EXPECT_GT(all.halfTrackBursts, 0) << "the half-tracks' .50s answer the aircraft";
}
