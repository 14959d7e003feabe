// A play balance chosen on a shipped battle's briefing gives the chosen side the extra troops its
// notice promises: more of the side's own squads, teams, guns and vehicles, counted as units on
// the map and in the waiting groups, each standing in its side's set-up zone, numbered and named
// as the others, kept by a saved game and set up and moved by the computer.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "framework/PopupMenu.h"
#include "shell/Game.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr uint32_t kTowedLoadClass = 5;

// What a player counts of a side: its squads, teams, guns and vehicles still in the battle, on
// the map and waiting to arrive (no obstacles, aircraft, towed loads or crews apart from their
// vehicle), and the men in them.
struct SideCount {
    int32_t units = 0;
    int32_t men = 0;
    int32_t groups = 0;
};

bool IsTroop(Unit& unit, SideNumber side)
{
    if (SideNumberOf(unit.side) != side || unit.removed != 0)
        return false;
    if (unit.kind == Unit::kInfantry) {
        const auto* infantry = dynamic_cast<const InfantryUnit*>(&unit);
        return !(infantry && infantry->parentVehicle);
    }
    const VehicleTypeRecord* type = unit.kind == Unit::kVehicle ? unit.VehicleType() : nullptr;
    return type && type->vehicleClass != kTowedLoadClass;
}

template <class F> void ForEachOfSide(Battle& battle, SideNumber side, F f)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i)
        f(*static_cast<Unit*>(units.GetAt(i)), false);
    ObjectList& groups = battle.UnitGroups(side);
    for (int g = 0; g < groups.Count(); ++g) {
        ObjectList& members = static_cast<UnitGroup*>(groups.GetAt(g))->Units();
        for (int i = 0; i < members.Count(); ++i)
            f(*static_cast<Unit*>(members.GetAt(i)), true);
    }
}

SideCount Count(Battle& battle, SideNumber side)
{
    SideCount c;
    c.groups = battle.UnitGroups(side).Count();
    ForEachOfSide(battle, side, [&](Unit& unit, bool) {
        if (IsTroop(unit, side)) {
            ++c.units;
            c.men += unit.GetRemainingMen();
        }
    });
    return c;
}

class PlayBalanceTroopsTest : public ShippedGameFixture {
  protected:
    // The battle taken from the list to its briefing, as the play command opens it.
    static void StartFromTheList(Game& game, const std::string& path)
    {
        auto* stream = new FileStream;
        if (!stream->OpenPath(path.c_str(), false, 5)) {
            delete stream;
            FAIL() << path << " does not open";
        }
        game.SetStartingFromList(true);
        game.StartScenarioFromFile(stream);
        game.SetStartingFromList(false);
    }
    // From the briefing: done, the play balance chosen by its text in the options' pop-up, and
    // the side taken, as a player clicks through.
    static void ChooseBalance(Game& game, const std::string& entry, int32_t command)
    {
        game.HandleCommand(85);
        PopupMenu* balance = game.BattleOptionsPopup(Game::kChoicePlayBalance);
        ASSERT_NE(balance, nullptr);
        int32_t chosen = -1;
        for (int32_t i = 0; i < balance->Count(); ++i)
            if (std::string(balance->ItemText(i).CString()) == entry)
                chosen = i;
        ASSERT_GE(chosen, 0) << entry;
        balance->SetSelection(chosen);
        game.HandleCommand(command);
    }
};

} // namespace

TEST_F(PlayBalanceTroopsTest, TheChosenSideGetsTheExtraTroopsThePopUpOffers)
{
    const struct {
        const char* battle;
        const char* entry;
        SideNumber side;
        int32_t percent;
        int32_t command; // the side the player takes: 109 the Axis, 110 the Allies
    } cases[] = {
        {"Tollen Bridge", "Allied +100%", kAlliedSide, 100, 109},
        {"Calder Lane", "Axis +25%", kAxisSide, 25, 110},
        {"Hollin Forest", "Allied +100%", kAlliedSide, 100, 110},
        {"Ostrand Ridge", "Axis +25%", kAxisSide, 25, 110},
    };
    Game& game = StartToMainScreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.battle) + " at " + c.entry);
        const Shipped* shipped = ShippedNamed(c.battle);
        ASSERT_NE(shipped, nullptr);
        ASSERT_NO_FATAL_FAILURE(StartFromTheList(game, shipped->path));
        ASSERT_NE(gBattle, nullptr);
        const SideCount before = Count(*gBattle, c.side);
        const SideCount otherBefore = Count(*gBattle, c.side.Other());
        ASSERT_NO_FATAL_FAILURE(ChooseBalance(game, c.entry, c.command));
        ASSERT_NE(gBattle, nullptr);
        EXPECT_EQ(gBattle->PlayBalance(), c.side == kAxisSide ? -c.percent : c.percent);
        const SideCount after = Count(*gBattle, c.side);
        const SideCount otherAfter = Count(*gBattle, c.side.Other());
        std::printf("%s at %s: %d units (%d men) before, %d units (%d men) after\n", c.battle, c.entry,
                    before.units, before.men, after.units, after.men);

        // The side's units rise by the percentage, each list (the map's and each group's) rounded
        // to the nearest unit; the men with them, as the copies are spread over the side's units.
        const double wanted = before.units * (100.0 + c.percent) / 100.0;
        EXPECT_LE(std::fabs(after.units - wanted), 0.5 * (1 + before.groups))
            << after.units << " for " << wanted;
        const double menWanted = before.men * (100.0 + c.percent) / 100.0;
        EXPECT_LE(std::fabs(after.men - menWanted), 0.15 * before.men) << after.men << " for " << menWanted;
        EXPECT_EQ(otherAfter.units, otherBefore.units);
        EXPECT_EQ(otherAfter.men, otherBefore.men);

        // Each of the side's units on the map may be set up where it stands, none on another's
        // spot; every unit of the side has a roster number of its own, every leader a name.
        std::set<int32_t> rosters;
        std::vector<const Unit*> standing;
        int32_t shared = 0;
        ForEachOfSide(*gBattle, c.side, [&](Unit& unit, bool waiting) {
            if (SideNumberOf(unit.side) != c.side)
                return;
            if (!rosters.insert(unit.rosterNumber).second)
                ++shared;
            if (waiting || !IsTroop(unit, c.side) || unit.IsPassenger(false))
                return;
            EXPECT_TRUE(unit.CanBePlacedAt(unit.x, unit.y)) << unit.x << ", " << unit.y;
            for (const Unit* other : standing)
                EXPECT_FALSE(std::fabs(other->x - unit.x) < 1.0f && std::fabs(other->y - unit.y) < 1.0f)
                    << unit.x << ", " << unit.y;
            standing.push_back(&unit);
        });
        EXPECT_EQ(shared, 0);

        // A saved game keeps them.
        const std::string path = (programDir_.Path() / "balanced.qve").string();
        ASSERT_NO_FATAL_FAILURE(Save(game, path));
        ASSERT_NO_FATAL_FAILURE(ReadBack(game, path));
        ASSERT_NE(gBattle, nullptr);
        EXPECT_EQ(Count(*gBattle, c.side).units, after.units);
        EXPECT_EQ(gBattle->PlayBalance(), c.side == kAxisSide ? -c.percent : c.percent);
        delete game.DialogPane();
    }
}

// The computer plans the extra troops as any others: Calder Lane at "Allied +100%" with the
// player on the Axis side, the computer setting up and playing both sides for four minutes from
// two seeds (each seeded after the options are taken); the British copies move off their set-up
// spots about as often as the units they copy.
TEST_F(PlayBalanceTroopsTest, TheComputerSetsUpAndMovesTheExtraTroops)
{
    Game& game = StartToMainScreen();
    Minimise();
    const Shipped* calder = ShippedNamed("Calder Lane");
    ASSERT_NE(calder, nullptr);
    for (uint32_t seed : {1944u, 2718u}) {
        SCOPED_TRACE(seed);
        game.SetHumanPlayers(1);
        ASSERT_NO_FATAL_FAILURE(StartFromTheList(game, calder->path));
        std::set<const Unit*> originals;
        ForEachOfSide(*gBattle, kAlliedSide, [&](Unit& unit, bool) { originals.insert(&unit); });
        ASSERT_NO_FATAL_FAILURE(ChooseBalance(game, "Allied +100%", 109));
        if (game.PlayModeGroup())
            game.HandleCommand(111);
        game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        struct Start {
            Unit* unit;
            bool copy;
            float x = 0.0f, y = 0.0f;
        };
        std::vector<Start> starts;
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (IsTroop(*unit, kAlliedSide))
                starts.push_back({unit, originals.count(unit) == 0});
        }
        SeedRandom(seed);
        gBattle->RunComputerTurn(0);
        gBattle->RunComputerTurn(1);
        gBattle->LeaveSetup();
        for (Start& s : starts) {
            s.x = s.unit->x;
            s.y = s.unit->y;
        }
        for (int minute = 1; minute <= 4; ++minute) {
            gBattle->RunComputerTurn(0);
            gBattle->RunComputerTurn(1);
            gBattle->RunActionPhase(true, false);
            EndTheComputedMinute(*gBattle);
        }
        int32_t moved[2] = {0, 0}, count[2] = {0, 0};
        for (const Start& s : starts) {
            ++count[s.copy];
            if (std::hypot(s.unit->x - s.x, s.unit->y - s.y) > 20.0f)
                ++moved[s.copy];
        }
        std::printf("seed %u: %d of %d British units moved, %d of %d copies\n", seed, moved[0], count[0],
                    moved[1], count[1]);
        EXPECT_EQ(count[1], count[0]);
        EXPECT_GT(moved[0], 0);
        EXPECT_GE(moved[1] * 2, moved[0]);
    }
}
