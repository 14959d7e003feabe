/*
 * Finds the scenario files in the build's Scenarios folder, copies them into a test's own folder,
 * and brings a loaded game to the state a test needs. Every load here passes through
 * LoadFromTheListSeeded, so the random generator is seeded just before the file is read. The
 * one-player openers then set players, side and fog before the battle screen opens, and hand back
 * the global battle. Failures to open or read a scenario come back as false or null, while failed
 * folder scans and copies throw.
 */
#include "ShippedScenarioFiles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "shell/Game.h"
#include "support/ScenarioSeed.h"
#include "units/Unit.h"

std::vector<std::string> ShippedFiles(std::initializer_list<std::string_view> extensions)
{
    std::vector<std::string> paths;
    const std::filesystem::path folder = std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        // The match is exact, with the dot and in the same case: ".qve" takes "A.qve" but not
        // "A.QVE".
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            paths.push_back(entry.path().string());
    }
    // A directory iterator promises no order, so sorting gives the same list on each run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<Shipped> CopyShipped(const std::filesystem::path& programFolder)
{
    std::vector<Shipped> shipped;
    const std::filesystem::path to = programFolder / "Scenarios";
    std::filesystem::create_directories(to);
    for (const std::filesystem::path from : ShippedFiles({".qve"})) {
        // Overwriting lets a test copy into the same folder twice; without it the second copy
        // would throw.
        std::filesystem::copy_file(from, to / from.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
        shipped.push_back({from.stem().string(), (to / from.filename()).string()});
    }
    // Path order is not name order: "A 2.qve" comes before "A.qve" because a space sorts before a
    // dot, yet the name "A" comes before "A 2".
    std::sort(shipped.begin(), shipped.end(),
              [](const Shipped& a, const Shipped& b) { return a.file < b.file; });
    return shipped;
}

bool LoadAsFromTheList(Game& game, const std::string& path)
{
    return LoadFromTheListSeeded(game, path, SeedOf(path));
}

bool LoadFromTheListSeeded(Game& game, const std::string& path, uint32_t seed)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 5))
        return false;
    // The flag covers only the read and is cleared even when the read fails. A file that won't
    // open returns earlier, leaving both flag and generator untouched.
    game.SetStartingFromList(true);
    SeedRandom(seed);
    const bool read = game.ReadSavedGame(in, nullptr);
    game.SetStartingFromList(false);
    in.Close();
    return read;
}

namespace {

Battle* OpenOnePlayerGame(Game& game, const std::string& path, bool plainSight, int32_t localSide)
{
    // A good read is not enough: the global battle must exist too, since it is used and returned
    // below.
    if (!LoadFromTheListSeeded(game, path, 1944) || !gBattle)
        return nullptr;
    game.SetHumanPlayers(1);
    game.SetPlayKind(kPlayOneMachine);
    game.SetLocalSide(localSide);
    // Fog is only ever turned off here; otherwise the game's own setting stays.
    if (plainSight)
        game.SetFogOfWar(0);
    gBattle->OpenBattleScreen(true, false);
    return gBattle;
}

} // namespace

Battle* OpenAgainstTheComputer(Game& game, const std::string& path)
{
    return OpenOnePlayerGame(game, path, false, 0);
}

Battle* OpenAgainstTheComputerInPlainSight(Game& game, const std::string& path, int32_t localSide)
{
    return OpenOnePlayerGame(game, path, true, localSide);
}

void EndTheComputedMinute(Battle& battle)
{
    // The player watches the replay to its end and presses done: every step the battle takes
    // between one minute and the next orders phase is the game's own.
    constexpr int32_t kDoneWithReplay = 10;
    battle.StepReplayTo(battle.ReplayEndStep(false) + 10);
    // The frame drawn after the step plays the sounds the replay queued.
    battle.PlayQueuedSounds();
    battle.HandleBattleCommand(kDoneWithReplay);
}

void HostNetworkGameOnAnyPort(Game& game)
{
    game.SetHumanPlayers(2);
    game.SetPlayKind(kPlayNetwork);
    game.SetHost(true);
    game.SetLocalSide(0);
    game.SetNetworkState(0);
    game.SetNetPort(0);
    game.HandleCommand(111);
}

std::string CopyShippedOperation(const std::filesystem::path& programFolder)
{
    const std::filesystem::path from =
        std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios" / "The Drummond Road.qvf";
    const std::filesystem::path to = programFolder / "Scenarios" / "The Drummond Road.qvf";
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to.string();
}

Unit* UnitNear(Battle& battle, SideNumber side, int32_t kind, int32_t type, float px, float py)
{
    Unit* best = nullptr;
    // Any match closer than this replaces it. The strict comparison below keeps the earlier unit
    // in the list when two are equally near.
    float bestDistance = 1e9f;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind != kind || unit->typeIndex != type || SideNumberOf(unit->side) != side ||
            !unit->active)
            continue;
        const float d = std::hypot(unit->x - px, unit->y - py);
        if (d < bestDistance) {
            bestDistance = d;
            best = unit;
        }
    }
    return best;
}

Battlefield* OpenShippedSceneInPlainSight(Game& game, const std::string& name, int32_t localSide)
{
    // The program folder is set before the load and is not put back afterwards, so later code in
    // the same process still sees it.
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    const std::filesystem::path file =
        std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios" / (name + ".qve");
    if (!OpenAgainstTheComputerInPlainSight(game, file.string(), localSide))
        return nullptr;
    Battlefield* map = Battlefield::Current();
    map->SetViewState(Battlefield::kViewDrawn);
    map->SetViewPane(nullptr);
    return map;
}
