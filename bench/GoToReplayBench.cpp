// The player's wait after GO in every shipped battle, in a real window on the machine's desktop:
// from the end-of-orders command (the computer's orders, the computed minute with its progress
// pane) to the first frame of the replay on the screen. Beside it, the same turn with the window
// minimised (the rules' own time, nothing presented) and with every progress frame presented (the
// thinking window and the progress pane drawing a frame at each change of their bars).
//
// Needs a desktop: run under Xvfb (a headless or dummy display presents nothing and would measure
// nothing); without one the benchmarks skip themselves. The target: under 0.5 s, or within 1.5
// times the rules' own time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "framework/FramePacer.h"
#include "framework/Pane.h"
#include "framework/Random.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Events.h"
#include "shell/Game.h"
#include "support/ScenarioSeed.h"
#include "support/ScriptedInput.h"

namespace {

enum class Way { Paced, EveryFrame, Minimised };

std::filesystem::path BuildFolder()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path().parent_path();
}

// The shipped battles the build made, by name.
std::vector<std::filesystem::path> ShippedBattles()
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(BuildFolder() / "Scenarios", error))
        if (entry.path().extension() == ".qve")
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// A desktop the game's window can show on: not headless, not the dummy driver.
bool HasDesktop()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::strcmp(driver, "dummy") == 0)
        return false;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// The game in a real window of 1024 x 768 at its main screen, with a fresh data folder; false
// when the window cannot be made.
bool StartGame(const std::filesystem::path& dataFolder)
{
    SetUserDataFolder(dataFolder);
    SetProgramFolder(BuildFolder());
    gGameNotStarted = 1;
    gApplication = new Application;
    platform::DisplayOptions options;
    options.windowed = true;
    options.windowWidth = 1024;
    options.windowHeight = 768;
    if (!gApplication->CreateMainWindow(options))
        return false;
    // The start picture's fade runs on a clock moved by hand; the turn itself on the real one.
    platform::SetManualClock(true, 100000);
    gApplication->StartClient(new Game);
    if (gGameNotStarted)
        gApplication->EndDisplayTest(true, true);
    platform::AdvanceManualClock(10);
    gApplication->EventStep();
    scripted::Click(512, 384);
    for (int i = 0; i < 20; ++i)
        gApplication->EventStep();
    platform::SetManualClock(false, 0);
    return gGame != nullptr;
}

void StopGame()
{
    Application* a = gApplication;
    DeleteAndNull(a);
    gApplication = nullptr;
    platform::ClearEvents();
}

// The battle loaded as the list starts it, against the computer on side 0, its screen open and
// its set-up ended: the first orders phase, ready for GO.
bool ReadyForFirstTurn(const std::filesystem::path& file)
{
    Game& game = *gGame;
    FileStream in;
    if (!in.OpenPath(file.string().c_str(), false, 5))
        return false;
    game.SetStartingFromList(true);
    SeedRandom(SeedOf(file.string()));
    const bool read = game.ReadSavedGame(in, nullptr);
    game.SetStartingFromList(false);
    in.Close();
    if (!read || !gBattle)
        return false;
    game.SetHumanPlayers(1);
    game.SetPlayKind(kPlayOneMachine);
    game.SetLocalSide(0);
    gBattle->OpenBattleScreen(true, false);
    gBattle->HandleBattleCommand(9);
    gApplication->DrawFrame();
    return !gBattle->inSetup;
}

void SetMinimised(bool minimised)
{
    platform::Event e;
    e.kind = minimised ? platform::EventKind::Deactivate : platform::EventKind::Activate;
    platform::InjectEvent(e);
    gApplication->EventStep();
}

void GoToReplay(benchmark::State& state, const std::filesystem::path& file, Way way)
{
    if (!HasDesktop()) {
        state.SkipWithError("no desktop: run under Xvfb");
        return;
    }
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("kestrin-go-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    FramePacer::SetSharedInterval(way == Way::EveryFrame ? 0 : FramePacer::kDefaultInterval);
    double total = 0.0;
    for (auto _ : state) {
        // A fresh game each time, so that every turn starts from the same state.
        if (!StartGame(data) || !ReadyForFirstTurn(file)) {
            StopGame();
            state.SkipWithError("the game's window or the battle could not be set up");
            break;
        }
        if (way == Way::Minimised)
            SetMinimised(true);
        const auto start = std::chrono::steady_clock::now();
        gBattle->HandleBattleCommand(9);
        // The main loop's next frame is the replay's first.
        gApplication->DrawFrame();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        StopGame();
    }
    FramePacer::SetSharedInterval(FramePacer::kDefaultInterval);
    if (state.iterations() > 0)
        state.counters["go_to_replay_ms"] = 1000.0 * total / static_cast<double>(state.iterations());
    std::error_code error;
    std::filesystem::remove_all(data, error);
}

// One benchmark for each shipped battle and each way of waiting.
const bool gRegistered = [] {
    const struct {
        Way way;
        const char* name;
    } ways[] = {{Way::Paced, "paced"}, {Way::EveryFrame, "every_frame"}, {Way::Minimised, "rules_only"}};
    for (const auto& file : ShippedBattles()) {
        for (const auto& w : ways) {
            std::string battle = file.stem().string();
            std::replace(battle.begin(), battle.end(), ' ', '_');
            const std::string name = "GoToReplay/" + battle + "/" + w.name;
            benchmark::RegisterBenchmark(
                name.c_str(), [file, way = w.way](benchmark::State& state) { GoToReplay(state, file, way); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    return true;
}();

} // namespace
