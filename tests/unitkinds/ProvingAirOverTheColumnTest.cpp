// Aircraft over ground that fires back, played computer against computer over several seeds: a
// German fighter-bomber over the American task force of the open-country battle, whose
// half-tracks' .50s on their ring mounts fire at it, and an American fighter-bomber over the
// river defence with its towed 2 cm flak gun. The rounds reach the aircraft where it is when they
// get up to it, and it takes damage; a damaged aircraft breaks off, or is shot down.
//
// What makes it likely: a burst or shell that reaches the aircraft does damage only on one hit in
// four to six (a .50 burst has a strength of 0 to 6, and a hit adds 0.13 of it, times 4 on one hit
// in ten, 10, 18 to 33, 60 or 300 on the rarer ones, each hit's damage rounded down), so the half
// of the column's battles in which its half-tracks get a burst or two into the aircraft leave it
// damaged in about one battle of five, and the flak gun's three hits a battle in two of five. A
// break-off needs 0.31 of the aircraft's durability (19 points of the Fw 190's 60) and a shot-down
// all of it, which takes one of the rare hits: about one hit in forty breaks the aircraft off and
// one in a hundred brings it down, a break-off in one battle of twenty and a shot-down in one of
// sixty to eighty, too rare to ask of a few seeds; each seed's figures are printed.
#include <gtest/gtest.h>

#include <algorithm>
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

// The shipped M3A1 half-track's row, and the 2 cm Flak 38's.
constexpr int32_t kHalfTrackType = 26;
constexpr int32_t kFlakGunType = 260;

struct AirTally {
    int answeringRounds = 0; // rounds at the aircraft by the half-tracks or the flak gun
    int otherRounds = 0;     // by anyone else
    int damaged = 0;         // battles in which the aircraft took damage
    int brokeOff = 0;        // ... broke off a run damaged
    int shotDown = 0;        // ... was shot down

    void Add(const AirTally& t)
    {
        answeringRounds += t.answeringRounds;
        otherRounds += t.otherRounds;
        damaged += t.damaged;
        brokeOff += t.brokeOff;
        shotDown += t.shotDown;
    }
};

bool Answers(const Unit& shooter)
{
    return (shooter.kind == Unit::kVehicle && shooter.typeIndex == kHalfTrackType) ||
           (shooter.kind == Unit::kInfantry && shooter.typeIndex == kFlakGunType);
}

} // namespace

class ProvingAirOverTheColumnTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // The battle, computer against computer with the player's default fog of war, the shared
    // generator seeded after loading, until it ends or its aircraft is gone for good, or (when
    // enough) as soon as the aircraft is damaged and rounds have been fired at it in this battle or
    // answered before; every minute's record read for rounds at the aircraft and for the aircraft
    // turning away damaged.
    AirTally Play(Game& game, const std::string& path, uint32_t seed, bool answeredBefore)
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
        battle->LeaveSetup();
        ObjectList& units = battle->UnitList();
        auto aircraftGone = [&]() {
            for (int i = 0; i < units.Count(); ++i)
                if (auto* air = dynamic_cast<AirUnit*>(static_cast<Unit*>(units.GetAt(i))))
                    if (air->flightState != AirUnit::kGone)
                        return false;
            return true;
        };
        auto enough = [&]() {
            if (!answeredBefore && tally.answeringRounds == 0)
                return false;
            for (int i = 0; i < units.Count(); ++i)
                if (auto* air = dynamic_cast<AirUnit*>(static_cast<Unit*>(units.GetAt(i))))
                    if (air->damage > 0)
                        return true;
            return false;
        };
        while (!battle->IsOver() && !battle->endReport && battle->currentTurn <= battle->lastTurn) {
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            battle->RunActionPhase(true, false);
            ObjectList& events = battle->EventList();
            for (int e = 0; e < events.Count(); ++e) {
                auto* event = static_cast<BattleEvent*>(events.GetAt(e));
                // The replay's record of the aircraft breaking off.
                if (event->kind == BattleEvent::EventUnitState && event->snapshot.unit &&
                    event->snapshot.unit->kind == Unit::kAircraft &&
                    event->snapshot.kindByte == AirUnit::kBreakingOff)
                    tally.brokeOff = 1;
                if (event->kind != BattleEvent::EventShot || !event->shooter || !event->targetUnit ||
                    event->targetUnit->kind != Unit::kAircraft)
                    continue;
                if (Answers(*event->shooter))
                    ++tally.answeringRounds;
                else
                    ++tally.otherRounds;
            }
            battle->HandleBattleCommand(10); // done with the replay
            if (aircraftGone() || enough())
                break;
        }
        for (int i = 0; i < units.Count(); ++i) {
            auto* air = dynamic_cast<AirUnit*>(static_cast<Unit*>(units.GetAt(i)));
            if (!air)
                continue;
            tally.damaged = std::max(tally.damaged, air->damage > 0 ? 1 : 0);
            tally.shotDown = std::max(tally.shotDown, air->active ? 0 : 1);
        }
        return tally;
    }

    AirTally PlayOver(const std::string& ground, std::initializer_list<uint32_t> seeds)
    {
        Game& game = StartToMainScreen();
        Minimise();
        std::string error;
        const std::string path = MakeProvingGround(programDir_.Path(), ground, error);
        EXPECT_FALSE(path.empty()) << error;
        AirTally all;
        if (path.empty())
            return all;
        for (const uint32_t seed : seeds) {
            const AirTally t = Play(game, path, seed, all.answeringRounds > 0);
            std::printf("%s seed %u: rounds at the aircraft %d, by others %d, damaged %d, broke off %d, "
                        "shot down %d\n",
                        ground.c_str(), seed, t.answeringRounds, t.otherRounds, t.damaged, t.brokeOff,
                        t.shotDown);
            all.Add(t);
            // The seeds are tried in turn until one brings damage: the rest would only cost time.
            if (all.answeringRounds > 0 && all.damaged > 0)
                break;
        }
        return all;
    }
};

TEST_F(ProvingAirOverTheColumnTest, TheHalfTracksFiftiesFireAtTheAircraftAndDamageIt)
{
    // About a battle in five leaves the aircraft damaged (9 of 42 seeds measured): twenty-four
    // seeds all miss it one time in two hundred.
    const AirTally all = PlayOver("Air_Over_The_Column",
                                  {1944u, 7u,   42u,  3u,   11u,  19u,  23u,  31u,  57u,  64u,  88u,  101u,
                                   201u,  202u, 203u, 204u, 205u, 206u, 207u, 208u, 209u, 210u, 211u, 212u});
    EXPECT_GT(all.answeringRounds, 0) << "the half-tracks' .50s answer the aircraft";
    EXPECT_GT(all.damaged, 0) << "the half-tracks' bursts reach the aircraft and damage it";
}

TEST_F(ProvingAirOverTheColumnTest, TheFlakGunFiresAtTheAircraftAndDamagesIt)
{
    // Two battles in five leave the aircraft damaged: eight seeds all miss it one time in a
    // hundred.
    const AirTally all = PlayOver("Flak_Over_The_Bridge", {1944u, 7u, 42u, 3u, 11u, 19u, 23u, 31u});
    EXPECT_GT(all.answeringRounds, 0) << "the flak gun answers the aircraft";
    EXPECT_GT(all.damaged, 0) << "the flak gun's rounds burst at the aircraft and damage it";
}
