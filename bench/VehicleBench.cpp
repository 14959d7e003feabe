/*
 * Times the drawing of a block of vehicles and their shadows. The constructor of Vehicles places
 * them on gently waving ground and keeps typed pointers beside the battle's own unit list. Frame
 * walks those pointers, giving each vehicle its own transform, and MeasureFrames runs it once the
 * benchmark has checked that the renderer and battle exist.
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
#include "unitkinds/UnitKinds.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

// Target: 40 vehicles of the six tracked models and the open-topped one at full detail, each with
// its crew and shadow, in well under a frame's 16.7 ms at 1024 x 768.

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kVehicles = 40;
// A type of each model: 102, 36, 126, 128, 127, 225, 43.
constexpr int kTypes[7] = {1, 2, 20, 21, 22, 23, 24};
// Model units to metres as the unit pass scales a vehicle near the camera.
constexpr float kModelScale = 28.867f;

struct Vehicles : UnitBenchBattle {
    std::vector<VehicleUnit*> units;
    Vehicles() : UnitBenchBattle(kWidth, kHeight)
    {
        if (!battle)
            return;
        battle->inSetup = 0;
        Battlefield* map =
            BuildBenchBattlefield(*battle, 20, 1.0f, [](int x, int) { return 10.0f + std::sin(x * 0.3f); });
        map->LoadSoldierTextures();
        // Eight vehicles to a row and five rows, from (150, 150) to (234, 206). Forty is not a
        // multiple of seven, so the first five types appear six times and the last two five times.
        for (int i = 0; i < kVehicles; ++i) {
            auto* unit = new VehicleUnit();
            unit->InitialiseFromType(kTypes[i % 7], 29, 3, 150.0f + 12.0f * static_cast<float>(i % 8),
                                     150.0f + 14.0f * static_cast<float>(i / 8),
                                     30.0f * static_cast<float>(i));
            unit->InitialiseForType();
            unit->active = 1;
            unit->spottedLevel = 5;
            // Turret and barrel are given angles other than zero, so they are posed apart from the
            // hull.
            unit->turretAngle = 30.0f;
            unit->barrelElevation = 10.0f;
            battle->UnitList().Append(unit);
            units.push_back(unit);
        }
    }
    void Frame()
    {
        Renderer& r = *gRenderer;
        if (!BeginUnitBenchFrame(kWidth, kHeight))
            return;
        LookAtBenchModels();
        for (VehicleUnit* unit : units) {
            // Push and pop keep one vehicle's transform from carrying over into the next.
            r.PushMatrix();
            r.Translate(unit->x, unit->y, unit->GetElevation() + 0.09f);
            // A vehicle facing 90 degrees is drawn unturned; one facing 0 is turned by -90.
            r.RotateZ(unit->facing - 90.0f);
            r.Scale(kModelScale, kModelScale, kModelScale);
            // The size of 10.0f is the same for each vehicle, whatever its distance from the
            // camera.
            unit->Draw(true, kModelScale, 10.0f);
            r.PopMatrix();
            // Called after the pop, so the shadow does not inherit the vehicle's matrix and is
            // handed the scale as an argument.
            unit->DrawShadow(kModelScale, true);
        }
        r.EndFrame();
    }
};

void BM_FortyVehiclesAtFullDetail(benchmark::State& state)
{
    Vehicles vehicles;
    if (!gRenderer || !vehicles.battle) {
        state.SkipWithError("no renderer or game data");
        return;
    }
    MeasureFrames(state, [&] { vehicles.Frame(); });
}
BENCHMARK(BM_FortyVehiclesAtFullDetail)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
