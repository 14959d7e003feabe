// In a game by e-mail either player's machine may compute a minute: the same orders from the same
// seed must give the same minute whichever side the computing machine's player holds. Under the
// fog of war each player sees the enemy only where his own side has made it out; that belief may
// shape what his screen shows, never how the minute is fought.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/Game.h"
#include "units/Unit.h"

namespace {

class EmailMinuteEitherMachineTest : public ShippedGameFixture {
  protected:
    EmailMinuteEitherMachineTest() : ShippedGameFixture(1024, 768) {}
};

// One computed minute as the replay will show it: each event's kind, step, place, sound and
// unit, then the shared generator's state after the minute.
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
    }
    char state[32];
    std::snprintf(state, sizeof state, "generator %08x\n", gRandom.State());
    return record + state;
}

} // namespace

// Brennet Crossroads, the computer giving both sides' orders, from seed 42: in the sixth minute a
// German infantry unit's target, an American unit, slips out of its sight, and the Germans fire on
// at the place where they last saw it. Computed on the American player's machine, that place was
// the American unit's true one (his own unit, which he sees where it is): the fire fell 51 m off,
// and the battle went otherwise from there.
TEST_F(EmailMinuteEitherMachineTest, TheSameOrdersGiveTheSameMinutesOnEitherPlayersMachine)
{
    constexpr uint32_t kSeed = 42;
    constexpr int kMinutes = 6;
    Game& game = StartToMainScreen();
    Minimise();
    const Shipped* shipped = ShippedNamed("Brennet Crossroads");
    ASSERT_NE(shipped, nullptr);
    std::vector<std::string> minutes[2];
    for (int32_t local = 0; local < 2; ++local) {
        SCOPED_TRACE("the computing machine's player on side " + std::to_string(local));
        OpenAgainstTheComputer(game, shipped->path, local, kSeed);
        ASSERT_NE(game.FogOfWar(), 0);
        game.SetHumanPlayers(2);
        game.SetPlayKind(kPlayEmail);
        SeedRandom(kSeed);
        Battle& battle = *gBattle;
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.LeaveSetup();
        for (int minute = 1; minute <= kMinutes && !battle.IsOver(); ++minute) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            minutes[local].push_back(MinuteRecord(battle));
            EndTheComputedMinute(battle);
        }
    }
    ASSERT_EQ(minutes[0].size(), static_cast<size_t>(kMinutes));
    ASSERT_EQ(minutes[1].size(), static_cast<size_t>(kMinutes));
    for (size_t m = 0; m < minutes[0].size(); ++m) {
        const std::string& a = minutes[0][m];
        const std::string& b = minutes[1][m];
        if (a == b)
            continue;
        // The first line that differs, with its number: the whole minute is thousands of lines.
        size_t at = 0;
        int line = 1;
        while (at < a.size() && at < b.size() && a[at] == b[at]) {
            if (a[at] == '\n')
                ++line;
            ++at;
        }
        const size_t from = a.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t start = from == std::string::npos ? 0 : from + 1;
        ADD_FAILURE() << "minute " << m + 1 << ", line " << line << ": side 0's machine gave \""
                      << a.substr(start, a.find('\n', start) - start) << "\", side 1's \""
                      << b.substr(start, b.find('\n', start) - start) << "\"";
        break;
    }
}
