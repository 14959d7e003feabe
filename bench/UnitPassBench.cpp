/*
 * Times the units pass over a block of infantry seen by a camera that stays put. The constructor
 * of Units sets options, builds rolling ground and places the squads, then links them to their
 * targets. Frame reuses that state unchanged, so each measured frame draws the same scene.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "bench/BenchDisplay.h"
#include "framework/Application.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "shell/Game.h"
#include "shell/GameOptions.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"

// Target: the units pass over 200 units (squads of both sides, a quarter of them with a plotted
// path and a target, bases and labels on) through the scene's own camera at 1024 x 768, in well
// under a frame's 16.7 ms.

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kUnits = 200;
constexpr int kSquadType = 20;

struct Units : UnitBenchBattle {
    // Stays null when the base class could not provide a battle. Frame uses it unchecked, so the
    // benchmark must test battle first.
    Battlefield* map = nullptr;
    Units() : UnitBenchBattle(kWidth, kHeight)
    {
        if (!battle)
            return;
        game->SetLocalSide(0);
        game->SetOption(ShowBasesOption, 1);
        game->SetOption(WarningLabelsOption, 1);
        game->SetOption(ShowVehiclesOption, 1);
        game->SetOption(ZoomOption, 1);
        battle->inSetup = 0;
        map = BuildBenchBattlefield(*battle, 30, 1.0f, [](int x, int y) {
            return 10.0f + 3.0f * std::sin(x * 0.3f) * std::cos(y * 0.2f);
        });
        map->LoadSoldierTextures();
        map->SetCamera(kAxisSide, 300.0f, 120.0f, 90.0f * 0.017453292f, 3);
        for (int i = 0; i < kUnits; ++i) {
            auto* unit = new InfantryUnit();
            // Twenty squads to a row and ten rows: x runs from 150 to 435 and y from 150 to 375.
            // Even and odd indices get different forces, so neighbours in a row are opponents.
            const float px = 150.0f + 15.0f * static_cast<float>(i % 20);
            const float py = 150.0f + 25.0f * static_cast<float>(i / 20);
            unit->InitialiseFromType(kSquadType, i % 2 ? 0 : 29, 3, px, py, 30.0f * static_cast<float>(i));
            unit->active = 1;
            unit->spottedLevel = 5;
            // Fifty squads get a bent path: the first, at (150, 150), goes to (158, 160) and then
            // (150, 170). Each waypoint takes its height from the ground at its own position.
            if (i % 4 == 0) {
                unit->waypointCount = 2;
                unit->waypoints[0] = {
                    px + 8.0f, py + 10.0f, static_cast<float>(map->GroundHeight(px + 8, py + 10)), 4, 0,
                    0,         0};
                unit->waypoints[1] = {
                    px, py + 20.0f, static_cast<float>(map->GroundHeight(px, py + 20)), 4, 1, 0, 0};
            }
            battle->UnitList().Append(unit);
        }
        // Done in a second loop because a squad's partner, the next in the list, does not exist
        // yet when the squad is made. Each even squad targets the odd one after it, 0 to 1 and 2
        // to 3, so the squads with paths have targets too. The indices rely on the list holding
        // just these units in order.
        for (int i = 0; i + 1 < kUnits; i += 2)
            static_cast<Unit*>(battle->UnitList().GetAt(i))->target =
                static_cast<Unit*>(battle->UnitList().GetAt(i + 1));
        game->SetOption(ShowAllPathsTargetsOption, 3);
    }
    void Frame()
    {
        Renderer& r = *gRenderer;
        if (!BeginUnitBenchFrame(kWidth, kHeight))
            return;
        map->SetUpSceneCamera();
        map->UpdateBlockVisibility();
        map->DrawUnitOverlays();
        // The deferred pool has to be drawn after the overlays and before the frame ends.
        r.DrawDeferredPool();
        r.EndFrame();
    }
};

void BM_UnitPassOverTwoHundredUnits(benchmark::State& state)
{
    Units units;
    if (!gRenderer || !units.battle) {
        state.SkipWithError("no renderer or game data");
        return;
    }
    MeasureFrames(state, [&] { units.Frame(); });
}
BENCHMARK(BM_UnitPassOverTwoHundredUnits)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
