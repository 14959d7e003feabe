#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "battle/Battle.h"
#include "bench/BattleDigest.h"
#include "bench/BenchBattlefield.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

// How the computed minute grows with the size of the battle: 200 to 2,000 units of both kinds on
// one 2 km map, every unit moving or three in ten. The time per unit ("perUnit") is what shows the
// growth: a computation linear in the units keeps it flat.
// Targets: 200 units all moving under 0.6 s on one core; 2,000 under 15 s, with the time per unit
// at 2,000 no more than three times that at 200.

namespace {

constexpr int kAxisForce = 29;
constexpr int kAlliedForce = 0;
// A tank of each side (the Axis medium tank and the Allied one), one unit in five.
constexpr int kAxisTank = 1;
constexpr int kAlliedTank = 20;
constexpr int kVehicleEvery = 5;

// Two deep bands of units 400 m apart across the whole map, each facing the other; a moving unit
// heads for the middle of the map.
std::unique_ptr<Battle> BuildBattle(int32_t infantryType, int units, int movingPercent)
{
    auto battle = NewBenchBattle(17);
    std::mt19937 random(23);
    std::uniform_real_distribution<float> along(60.0f, 1940.0f);
    std::uniform_real_distribution<float> depth(0.0f, 400.0f);
    for (int i = 0; i < units; ++i) {
        const int side = i % 2;
        const float x = along(random);
        const float y = side == 0 ? 400.0f + depth(random) : 1200.0f + depth(random);
        const float facing = side == 0 ? 90.0f : 270.0f;
        const int force = side == 0 ? kAxisForce : kAlliedForce;
        Unit* unit = nullptr;
        if (i % kVehicleEvery == kVehicleEvery - 1) {
            auto* tank = new VehicleUnit();
            tank->InitialiseFromType(side == 0 ? kAxisTank : kAlliedTank, force, 3, x, y, facing);
            unit = tank;
        } else {
            auto* team = new InfantryUnit();
            team->InitialiseFromType(infantryType, force, 3, x, y, facing);
            unit = team;
        }
        unit->active = 1;
        if ((i / 2) % 100 < movingPercent) {
            unit->waypointCount = 1;
            unit->waypoints[0] = Waypoint{};
            unit->waypoints[0].x = x;
            unit->waypoints[0].y = 1000.0f;
            unit->waypoints[0].orderType = 4;
        }
        battle->AddUnit(unit);
    }
    return battle;
}

void ActionPhaseAtScale(benchmark::State& state)
{
    const int units = static_cast<int>(state.range(0));
    const int movingPercent = static_cast<int>(state.range(1));
    const int32_t type = PrepareBenchTeam(state);
    if (type < 0)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Battle> battle = BuildBattle(type, units, movingPercent);
        state.ResumeTiming();
        battle->RunActionPhase(true, true);
        state.PauseTiming();
        state.counters["events"] = battle->EventList().Count();
        ReportMinuteDigest(state, *battle);
        gBattle = nullptr;
        battle.reset();
        state.ResumeTiming();
    }
    // Seconds per unit of the minute.
    state.counters["perUnit"] = benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
    FreeGameDataTables();
}

} // namespace

BENCHMARK(ActionPhaseAtScale)
    ->ArgNames({"units", "movingPercent"})
    ->ArgsProduct({{200, 500, 1000, 2000}, {100, 30}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
