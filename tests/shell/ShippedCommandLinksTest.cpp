// The shipped battles' squads are in command where their descriptions put them: beside their own
// platoon's headquarters at the start, and still after the computer has set up both sides and a
// minute has been played.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "units/Unit.h"

namespace {

// The steps of one computed minute.
constexpr int32_t kMinuteSteps = 2400;
// A squad this close to where the description put it still stands there.
constexpr float kStillThere = 10.0f;

struct SquadPlace {
    Unit* unit;
    float x, y;
};

// The battle's squads, where they stand now.
std::vector<SquadPlace> Squads(Battle& battle)
{
    std::vector<SquadPlace> squads;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kInfantry && unit->active && unit->IsSquad())
            squads.push_back({unit, unit->x, unit->y});
    }
    return squads;
}

void RefreshLinks(Battle& battle)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i)
        static_cast<Unit*>(units.GetAt(i))->UpdateCommandLink();
}

} // namespace

class ShippedCommandLinksTest : public ShippedGameFixture {};

// Every squad of a shipped battle answers to the headquarters of its own platoon (or, without one,
// of its company), and stands in command of it where the description puts it.
TEST_F(ShippedCommandLinksTest, EverySquadStartsInCommandOfItsOwnHeadquarters)
{
    Game& game = StartToMainScreen();
    ASSERT_FALSE(shipped_.empty());
    for (const Shipped& s : shipped_) {
        ASSERT_TRUE(LoadAsFromTheList(game, s.path)) << s.file;
        Battle& battle = *gBattle;
        RefreshLinks(battle);
        const std::vector<SquadPlace> squads = Squads(battle);
        ASSERT_GE(squads.size(), 4u) << s.file;
        for (const SquadPlace& squad : squads) {
            Unit& u = *squad.unit;
            int32_t level = 0;
            ASSERT_NE(u.linkedUnit, nullptr) << s.file << ": a squad at (" << u.x << ", " << u.y << ")";
            EXPECT_TRUE(u.linkedUnit->IsHeadquarters(&level)) << s.file;
            EXPECT_EQ(u.linkedUnit->side, u.side) << s.file;
            EXPECT_EQ(u.headquarters, u.linkedUnit) << s.file << ": the squad at (" << u.x << ", " << u.y
                                                    << ") is out of command of its superior at ("
                                                    << u.linkedUnit->x << ", " << u.linkedUnit->y << ")";
        }
    }
}

// After the computer has set up both sides and played one turn for each, the squads still standing
// where the description put them, beside their headquarters, are in command.
TEST_F(ShippedCommandLinksTest, SquadsStillInPlaceAfterAMinuteAreInCommand)
{
    Game& game = StartToMainScreen();
    int allInPlace = 0;
    for (const Shipped& s : shipped_) {
        ASSERT_TRUE(LoadAsFromTheList(game, s.path)) << s.file;
        Battle& battle = *gBattle;
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(0);
        const std::vector<SquadPlace> squads = Squads(battle);
        std::map<Unit*, std::pair<float, float>> headquarters;
        for (const SquadPlace& squad : squads)
            if (Unit* superior = squad.unit->linkedUnit)
                headquarters[superior] = {superior->x, superior->y};
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.inSetup = 0;
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.RunActionPhase(true, false);
        for (int step = 0; step <= kMinuteSteps; step += 40)
            battle.StepReplayTo(step);
        RefreshLinks(battle);
        int inPlace = 0, inCommand = 0;
        for (const SquadPlace& squad : squads) {
            Unit& u = *squad.unit;
            if (!u.active || u.IsCaptured() || std::hypot(u.x - squad.x, u.y - squad.y) > kStillThere)
                continue;
            // A squad whose headquarters fell or moved off in the minute may well be out of command.
            Unit* superior = u.linkedUnit;
            if (superior && (!superior->active || !superior->IsEffective()))
                continue;
            const auto start = headquarters.find(superior);
            if (superior && start != headquarters.end() &&
                std::hypot(superior->x - start->second.first, superior->y - start->second.second) >
                    kStillThere)
                continue;
            ++inPlace;
            if (u.IsInCommand())
                ++inCommand;
            else
                ADD_FAILURE() << s.file << ": the squad at (" << u.x << ", " << u.y << ") is out of command";
        }
        std::printf("%s: %d of %zu squads still in place, %d of them in command\n", s.file.c_str(), inPlace,
                    squads.size(), inCommand);
        allInPlace += inPlace;
    }
    EXPECT_GE(allInPlace, 6);
}
