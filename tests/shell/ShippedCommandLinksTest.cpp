// The shipped battles' squads are in command where their descriptions put them: beside their own
// platoon's headquarters at the start, and still after the computer has set up both sides and a
// minute has been played. Every other unit (machine-gun, mortar, anti-tank, sniper and observer
// teams, vehicles) starts in command too.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/Folders.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "support/PngWriter.h"
#include "units/Unit.h"

namespace {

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

// The shipped operations, copied where the game looks, beside the battles.
std::vector<Shipped> CopyShippedOperations(const std::filesystem::path& programFolder)
{
    std::vector<Shipped> found;
    const std::filesystem::path from = std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios";
    const std::filesystem::path to = programFolder / "Scenarios";
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        if (entry.path().extension() != ".qvf")
            continue;
        std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
        found.push_back({entry.path().stem().string(), (to / entry.path().filename()).string()});
    }
    return found;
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
        battle.LeaveSetup();
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.RunActionPhase(true, false);
        for (int step = 0; step <= Battle::kMinuteSteps; step += 40)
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

// Every fighting unit of every shipped battle and of the operation's first battle starts in
// command: a squad of its platoon's headquarters, a vehicle of its platoon's command vehicle (or
// of a headquarters near it), a command vehicle of itself. The units that join the operation's
// later battles answer to a headquarters of their own side, or are one.
TEST_F(ShippedCommandLinksTest, EveryVehicleAndSquadStartsInCommandInEveryShippedBattle)
{
    Game& game = StartToMainScreen();
    std::vector<Shipped> files = shipped_;
    const std::vector<Shipped> operations = CopyShippedOperations(programDir_.Path());
    ASSERT_GE(operations.size(), 1u);
    files.insert(files.end(), operations.begin(), operations.end());
    for (const Shipped& s : files) {
        SCOPED_TRACE(s.file);
        ASSERT_TRUE(LoadAsFromTheList(game, s.path));
        Battle& battle = *gBattle;
        RefreshLinks(battle);
        ObjectList& units = battle.UnitList();
        int vehicles = 0;
        for (int i = 0; i < units.Count(); ++i) {
            auto* u = static_cast<Unit*>(units.GetAt(i));
            if (!u->active || u->IsPassenger(false))
                continue;
            const bool vehicle = u->kind == Unit::kVehicle;
            if (!vehicle && !(u->kind == Unit::kInfantry && u->IsSquad()))
                continue;
            vehicles += vehicle ? 1 : 0;
            EXPECT_TRUE(u->IsInCommand())
                << (vehicle ? "the vehicle" : "the squad") << " of type " << u->typeIndex << " at (" << u->x
                << ", " << u->y << ") starts with no headquarters";
        }
        std::printf("%s: %d vehicles on the map\n", s.file.c_str(), vehicles);
        for (int side = 0; side < 2; ++side) {
            ObjectList& groups = battle.UnitGroups(SideNumber(side));
            for (int g = 0; g < groups.Count(); ++g) {
                ObjectList& members = static_cast<UnitGroup*>(groups.GetAt(g))->Units();
                for (int i = 0; i < members.Count(); ++i) {
                    auto* u = static_cast<Unit*>(members.GetAt(i));
                    if (u->kind != Unit::kVehicle && !(u->kind == Unit::kInfantry && u->IsSquad()))
                        continue;
                    int32_t level = 0;
                    if (u->IsHeadquarters(&level))
                        continue;
                    ASSERT_NE(u->linkedUnit, nullptr) << "a unit of type " << u->typeIndex << " in group "
                                                      << g << " of side " << side << " answers to nobody";
                    EXPECT_TRUE(u->linkedUnit->IsHeadquarters(&level));
                    EXPECT_EQ(u->linkedUnit->side, u->side);
                }
            }
        }
    }
}

// Every unit of every shipped battle and operation starts in command as a real order of battle
// would have it: the squads of their platoon headquarters; the machine guns, mortars, anti-tank
// teams, snipers and observers of the headquarters they are attached to (a platoon's, or the
// company's), standing within its reach; the vehicles of their command vehicle. None reads "NO HQ"
// when the player first looks.
TEST_F(ShippedCommandLinksTest, NoUnitOfAShippedBattleStartsOutOfCommand)
{
    Game& game = StartToMainScreen();
    std::vector<Shipped> files = shipped_;
    const std::vector<Shipped> operations = CopyShippedOperations(programDir_.Path());
    ASSERT_GE(operations.size(), 1u);
    files.insert(files.end(), operations.begin(), operations.end());
    int units = 0;
    for (const Shipped& s : files) {
        SCOPED_TRACE(s.file);
        ASSERT_TRUE(LoadAsFromTheList(game, s.path));
        Battle& battle = *gBattle;
        RefreshLinks(battle);
        ObjectList& list = battle.UnitList();
        std::string outOfCommand;
        int count = 0;
        for (int i = 0; i < list.Count(); ++i) {
            auto* u = static_cast<Unit*>(list.GetAt(i));
            if (!u->active || u->IsPassenger(false) ||
                (u->kind != Unit::kInfantry && u->kind != Unit::kVehicle))
                continue;
            ++units;
            if (u->IsInCommand())
                continue;
            ++count;
            outOfCommand += "\n  side " + std::to_string(static_cast<int>(u->side.Raw())) +
                            (u->kind == Unit::kVehicle ? " vehicle" : " infantry") + " type " +
                            std::to_string(u->typeIndex) + " at (" + std::to_string(static_cast<int>(u->x)) +
                            ", " + std::to_string(static_cast<int>(u->y)) + ")";
        }
        EXPECT_EQ(count, 0) << "units out of command at the start:" << outOfCommand;
    }
    EXPECT_GE(units, 200);
}

// Calder Lane's set-up as the German player first sees it, the company's heavy machine gun team
// chosen: its panel reads "IN COMMAND", not "NO HQ". The picture is saved for a person to look at.
TEST_F(ShippedCommandLinksTest, CalderLaneSetUpShowsTheHeavyMachineGunInCommand)
{
    Game& game = StartToMainScreen();
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    const auto calder = std::find_if(shipped_.begin(), shipped_.end(),
                                     [](const Shipped& s) { return s.file == "Calder Lane"; });
    ASSERT_NE(calder, shipped_.end());
    ASSERT_TRUE(LoadAsFromTheList(game, calder->path));
    game.SetHumanPlayers(1);
    game.SetPlayKind(0);
    game.SetLocalSide(0);
    game.SetFogOfWar(0);
    Battle& battle = *gBattle;
    battle.OpenBattleScreen(true, false);
    game.SetScreenMode(0);
    ASSERT_TRUE(battle.inSetup);
    RefreshLinks(battle);
    // The German heavy machine gun team (the HMG 42 row of the infantry types).
    constexpr int32_t kHeavyMachineGun = 253;
    Unit* gun = nullptr;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count() && !gun; ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        if (u->kind == Unit::kInfantry && u->side.IsAxis() && u->typeIndex == kHeavyMachineGun)
            gun = u;
    }
    ASSERT_NE(gun, nullptr);
    EXPECT_TRUE(gun->IsInCommand());
    Battlefield& map = *battle.GetBattlefield();
    constexpr float kRadians = 0.017453292f;
    const float a = 180.0f * kRadians;
    map.SetCamera(kAlliedSide, gun->x - 60.0f * std::cos(a), gun->y - 60.0f * std::sin(a), a, 2);
    map.InvalidateView();
    battle.SelectUnit(gun);
    app().DrawFrame();
    const platform::Surface565& f = app().Frame();
    EXPECT_TRUE(WritePng565("command-links-Calder_Lane-setup.png", f.pixels, f.width, f.height, f.pitch));
}
