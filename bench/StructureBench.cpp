/*
 * Times the drawing of a ten by ten grid of map structures on flat ground under a slowly swaying
 * camera. Village does the untimed set-up in its constructor: display, game, battle, map,
 * structures, then pane and graphics. Its Frame is what gets measured, and it needs that set-up to
 * have succeeded, so the benchmark checks the renderer and battle first.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "battle/Battle.h"
#include "bench/BenchDisplay.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "render/Renderer.h"
#include "shell/Game.h"

// Target: 100 structures of every kind (a fifth of them ruins) drawn after the scene's camera
// set-up at 1024 x 768 from level 1, at 60 frames a second or better (under 16.7 ms) with room to
// spare for the rest of the scene. Moves into the scene benchmark once the structure pass walks
// the list.

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCells = 40;

// If the display does not start, the constructor returns early and the pointers stay null, which
// the benchmark tests before calling Frame.
struct Village {
    Game* game = nullptr;
    Battle* battle = nullptr;
    Pane* pane = nullptr;
    float yaw = 0.0f;
    Village()
    {
        if (!StartBattleBenchDisplay(kWidth, kHeight))
            return;
        game = new Game;
        battle = new Battle;
        gBattle = battle;
        Battlefield* map = BuildBenchBattlefield(*battle, kCells, 0.0f, [](int, int) { return 10.0f; });
        static constexpr int kKinds[] = {45, 47, 65, 48, 49, 46, 64, 50, 52, 53};
        for (int k = 0; k < 100; ++k) {
            // Centres are 40 m apart, from (210, 130) for k = 0 to (570, 490) for k = 99. Each
            // footprint is 9.6 m square and stays inside its own 20 m cell.
            const int cx = 10 + k % 10 * 2, cy = 6 + k / 10 * 2;
            const float x = (cx + 0.5f) * 20.0f, y = (cy + 0.5f) * 20.0f, s = 4.8f;
            const float corners[4][2] = {{x - s, y - s}, {x - s, y + s}, {x + s, y + s}, {x + s, y - s}};
            auto* structure = new MapStructure(map);
            structure->Init(kKinds[k % 10], 10.0f, 0, corners, true);
            // The kind repeats every ten and the ruins every five, so ruins fall in grid columns 4
            // and 9: twenty in all, of kinds 49 and 53.
            structure->destroyed = k % 5 == 4 ? 1 : 0;
            map->Structures()->AddToEnd(structure);
        }
        map->StampMapStructures();
        pane = new Pane;
        pane->Place(nullptr, 0, 0, kWidth, kHeight);
        map->SetViewPane(pane);
        map->LoadGraphics();
        game->SetOption(kOptionBuildingShadows, 1);
        map->SetCamera(0, 400.0f, 60.0f, 1.4f, 1);
    }
    ~Village()
    {
        // Cleared before the delete so that the global never points at a freed battle.
        gBattle = nullptr;
        delete battle;
        delete game;
        delete gApplication;
        gApplication = nullptr;
    }
    void Frame()
    {
        Battlefield* map = battle->GetBattlefield();
        yaw += 0.002f;
        // The angle swings between 1.2 and 1.6, one full cycle taking about 3140 frames, so
        // successive frames do not draw the same view.
        map->SetCamera(0, 400.0f, 60.0f, 1.4f + std::sin(yaw) * 0.2f, 1);
        map->InvalidateView();
        if (!gRenderer->BeginFrame())
            return;
        pane->SetRendererViewport();
        map->SetUpSceneCamera();
        map->UpdateBlockVisibility();
        PointerList& structures = *map->Structures();
        for (int32_t i = 0; i < structures.Count(); ++i) {
            auto* structure = static_cast<MapStructure*>(structures.GetAt(i));
            structure->occupancy = structure->destroyed ? 0 : 1;
            structure->Draw();
        }
        gRenderer->EndFrame();
    }
};

void BM_HundredStructures(benchmark::State& state)
{
    Village village;
    if (!gRenderer || !village.battle) {
        state.SkipWithError("no renderer");
        return;
    }
    MeasureFrames(state, [&] { village.Frame(); });
}
// Real time is reported instead of processor time, so time spent waiting within a frame counts as
// well.
BENCHMARK(BM_HundredStructures)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
