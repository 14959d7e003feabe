// In a game by e-mail either player's machine may compute a minute: the same orders from the same
// seed must give the same minute whichever side the computing machine's player holds. Under the
// fog of war each player sees the enemy only where his own side has made it out; that belief may
// shape what his screen shows, never how the minute is fought, nor where each side hears it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "shell/Game.h"
#include "units/Unit.h"

namespace {

// One computed minute as the replay will show it: each event's kind, step, place, sound and
// unit, for a sound also where each side hears it from and whether it hears it at all, then the
// shared generator's state after the minute.
std::string MinuteRecord(Battle& battle)
{
    ObjectList& units = battle.UnitList();
    auto indexOf = [&units](const Unit* unit) {
        for (int i = 0; i < units.Count(); ++i)
            if (units.GetAt(i) == unit)
                return i;
        return -1;
    };
    std::string record;
    ObjectList& events = battle.EventList();
    for (int e = 0; e < events.Count(); ++e) {
        const auto* event = static_cast<const BattleEvent*>(events.GetAt(e));
        char line[160];
        std::snprintf(line, sizeof line, "%d %d %.3f %.3f %.3f %u %d\n", static_cast<int>(event->kind),
                      static_cast<int>(event->dueStep), event->x, event->y, event->height, event->soundNumber,
                      indexOf(event->sourceUnit));
        record += line;
        if (event->kind != BattleEvent::EventSound)
            continue;
        for (const SideNumber s : kSideNumbers) {
            std::snprintf(line, sizeof line, "  side %d hears %d from %.3f %.3f %.3f\n", s.Value(),
                          static_cast<int>(event->heard[s]), event->sidePosition[s][0],
                          event->sidePosition[s][1], event->sidePosition[s][2]);
            record += line;
        }
    }
    char state[32];
    std::snprintf(state, sizeof state, "generator %08x\n", gRandom.State());
    return record + state;
}

// The first line where the two machines' minutes part, with its number (a minute is thousands of
// lines); empty when they agree.
std::string FirstDifference(const std::vector<std::string>& side0, const std::vector<std::string>& side1)
{
    if (side0.size() != side1.size())
        return std::to_string(side0.size()) + " minutes against " + std::to_string(side1.size());
    for (size_t m = 0; m < side0.size(); ++m) {
        const std::string& a = side0[m];
        const std::string& b = side1[m];
        if (a == b)
            continue;
        size_t at = 0;
        int line = 1;
        while (at < a.size() && at < b.size() && a[at] == b[at]) {
            if (a[at] == '\n')
                ++line;
            ++at;
        }
        const size_t from = a.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t start = from == std::string::npos ? 0 : from + 1;
        return "minute " + std::to_string(m + 1) + ", line " + std::to_string(line) +
               ": side 0's machine gave \"" + a.substr(start, a.find('\n', start) - start) +
               "\", side 1's \"" + b.substr(start, b.find('\n', start) - start) + "\"";
    }
    return std::string();
}

class EmailMinuteEitherMachineTest : public ShippedGameFixture {
  protected:
    EmailMinuteEitherMachineTest() : ShippedGameFixture(1024, 768) {}

    // The minutes of the named shipped battle computed on the machine of the player of side
    // local, the computer giving both sides' orders from the seed, as in a game by e-mail.
    std::vector<std::string> ComputedMinutes(Game& game, const char* name, int32_t local, uint32_t seed,
                                             int minutes)
    {
        std::vector<std::string> records;
        const Shipped* shipped = ShippedNamed(name);
        EXPECT_NE(shipped, nullptr) << name;
        if (!shipped)
            return records;
        OpenAgainstTheComputer(game, shipped->path, local, seed);
        if (HasFatalFailure() || !gBattle)
            return records;
        EXPECT_NE(game.FogOfWar(), 0);
        game.SetHumanPlayers(2);
        game.SetPlayKind(kPlayEmail);
        SeedRandom(seed);
        Battle& battle = *gBattle;
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.LeaveSetup();
        for (int minute = 1; minute <= minutes && !battle.IsOver(); ++minute) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            records.push_back(MinuteRecord(battle));
            EndTheComputedMinute(battle);
        }
        return records;
    }

    void ExpectTheSameMinutesOnEitherMachine(Game& game, const char* name, uint32_t seed, int minutes)
    {
        SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed));
        const std::vector<std::string> side0 = ComputedMinutes(game, name, 0, seed, minutes);
        const std::vector<std::string> side1 = ComputedMinutes(game, name, 1, seed, minutes);
        EXPECT_EQ(side0.size(), static_cast<size_t>(minutes));
        EXPECT_EQ(FirstDifference(side0, side1), "");
    }
};

} // namespace

// Brennet Crossroads, the computer giving both sides' orders, from seed 42: in the sixth minute a
// German infantry unit's target, an American unit, slips out of its sight, and the Germans fire on
// at the place where they last saw it. Computed on the American player's machine, that place was
// the American unit's true one (his own unit, which he sees where it is): the fire fell 51 m off,
// and the battle went otherwise from there.
TEST_F(EmailMinuteEitherMachineTest, TheSameOrdersGiveTheSameMinutesOnEitherPlayersMachine)
{
    Game& game = StartToMainScreen();
    Minimise();
    ExpectTheSameMinutesOnEitherMachine(game, "Brennet Crossroads", 42, 6);
}

// Each sound carries, for each side, the place that side hears it from: where that side believes
// its source to be. A unit its enemy has made out only vaguely is heard by the enemy up to 40 m
// off, and by its own side where it is, whichever player's machine computes the minute. Asked
// with the other side's level, the computing machine's player's belief moved the sounds: Hollin
// Forest seed 1944, 14 of 628 sounds in the first minute heard from another place by machine;
// seed 7, 17 of 674; Calder Lane seed 1944, 44 of 1,100 by the sixth minute; Brennet Crossroads
// seed 1944, 12 of 120.
TEST_F(EmailMinuteEitherMachineTest, EachSideHearsASoundFromWhereItsOwnSideBelievesTheSourceOnEitherMachine)
{
    struct Case {
        const char* battle;
        uint32_t seed;
        int minutes;
    };
    Game& game = StartToMainScreen();
    Minimise();
    // The minutes up to the first that parted before, in two of the four cases; the longer run below
    // plays every battle.
    for (const Case& c : {Case{"Hollin Forest", 1944, 2}, Case{"Calder Lane", 1944, 4}})
        ExpectTheSameMinutesOnEitherMachine(game, c.battle, c.seed, c.minutes);
}

// A vehicle whose gun stops it to fire takes its firing posture when it fires, by the gun it
// carries. Asked by the gun its enemy believes it to carry, the posture, and the snapshot that
// records it, came on the owner's machine only: Vessendorf at Night, seeds 1944, 7 and 42, the
// minutes parted in the first minute (an Allied vehicle's snapshot at step 191 for seed 1944).
TEST_F(EmailMinuteEitherMachineTest, AVehicleTakesItsFiringPostureByTheGunItCarriesOnEitherMachine)
{
    Game& game = StartToMainScreen();
    Minimise();
    for (const uint32_t seed : {1944u, 7u})
        ExpectTheSameMinutesOnEitherMachine(game, "Vessendorf at Night", seed, 2);
}

// Opening or closing its hatches, a vehicle is heard by what it is, its roof armour, not by what
// the computing machine's player believes it to be: Wessel Crossing, seed 1944, an Axis
// vehicle's hatch (sound 702) was heard in the second minute only when the Allied player's
// machine computed it (its own side's machine, which knows its roof, made no sound), and with seed 7 in the
// third.
TEST_F(EmailMinuteEitherMachineTest, AHatchIsHeardByWhatTheVehicleIsOnEitherMachine)
{
    Game& game = StartToMainScreen();
    Minimise();
    for (const auto& [seed, minutes] : {std::pair{1944u, 3}, std::pair{7u, 4}})
        ExpectTheSameMinutesOnEitherMachine(game, "Wessel Crossing", seed, minutes);
}

// Every shipped battle over three seeds, six minutes each, computed on either player's machine:
// a longer run, for tools and by hand.
TEST_F(EmailMinuteEitherMachineTest, DISABLED_EveryShippedBattleGivesTheSameMinutesOnEitherMachine)
{
    Game& game = StartToMainScreen();
    Minimise();
    for (const char* battle : {"Brennet Crossroads", "Calder Lane", "Hollin Forest", "Merrow Wood by Night",
                               "Ostrand Ridge", "Tollen Bridge", "Vessendorf at Night", "Wessel Crossing"})
        for (const uint32_t seed : {1944u, 7u, 42u})
            ExpectTheSameMinutesOnEitherMachine(game, battle, seed, 6);
}

// After the first minute of Hollin Forest, each unit the game's own spotting left made out only
// vaguely (level 1) is placed by its enemy up to 40 m off in x and y, never outside the map, and by
// its own side where it stands, on either player's machine. A unit left at that level is a moment
// of play (Hollin Forest seeds 11 to 59: 30 of 49 bring it, seeds 1 to 9 none): the seeds (each
// set after loading) are tried in turn from the first known to bring it until one brings it.
TEST_F(EmailMinuteEitherMachineTest, AVaguelySpottedUnitIsPlacedOffOnlyByItsEnemyOnEitherMachine)
{
    Game& game = StartToMainScreen();
    Minimise();
    int vague = 0;
    int seedsWithout = 0;
    for (uint32_t seed = 10; seed < 22 && vague == 0; ++seed) {
        for (int32_t local = 0; local < 2; ++local) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", the computing machine's player on side " +
                         std::to_string(local));
            ASSERT_EQ(ComputedMinutes(game, "Hollin Forest", local, seed, 1).size(), 1u);
            const Battlefield& map = *Battlefield::Current();
            ObjectList& units = gBattle->UnitList();
            for (int i = 0; i < units.Count(); ++i) {
                Unit& unit = *static_cast<Unit*>(units.GetAt(i));
                if (unit.removed || unit.spottedLevel != 1 || unit.contactLost || unit.refound ||
                    unit.IsCaptured())
                    continue;
                ++vague;
                SCOPED_TRACE("unit " + std::to_string(i));
                const SideNumber own = SideNumberOf(unit.side);
                float px = 0, py = 0;
                unit.GetApparentPositionFor(own == kAxisSide, &px, &py, nullptr);
                EXPECT_EQ(px, unit.x);
                EXPECT_EQ(py, unit.y);
                unit.GetApparentPositionFor(own != kAxisSide, &px, &py, nullptr);
                EXPECT_LE(std::abs(unit.positionErrorX), 40);
                EXPECT_LE(std::abs(unit.positionErrorY), 40);
                EXPECT_EQ(px, std::clamp(unit.x + unit.positionErrorX, 0.0f, map.WidthMetres()));
                EXPECT_EQ(py, std::clamp(unit.y + unit.positionErrorY, 0.0f, map.HeightMetres()));
            }
            std::printf("seed %u, side %d's machine: %d units made out vaguely so far\n", seed, local, vague);
        }
        seedsWithout += vague == 0 ? 1 : 0;
    }
    EXPECT_GT(vague, 0) << "no unit was left made out vaguely after the first minute in " << seedsWithout
                        << " seeds";
}
