#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "battle/Battle.h"
#include "bench/BattleDigest.h"
#include "bench/BenchBattlefield.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {

constexpr int kUnitsPerSide = 100;
constexpr int kAxisForce = 29;
constexpr int kAlliedForce = 0;

// A 200-unit battle: two lines of infantry 600 m apart, every unit moving towards the other
// side, so that sight and fire have their most work to do.
std::unique_ptr<Battle> BuildBattle(int32_t type)
{
    auto battle = NewBenchBattle(7);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> along(200.0f, 1800.0f);
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kUnitsPerSide; ++i) {
            auto* unit = new InfantryUnit();
            const float y = side == 0 ? 700.0f : 1300.0f;
            unit->InitialiseFromType(type, side == 0 ? kAxisForce : kAlliedForce, 3, along(random), y, 0.0f);
            unit->active = 1;
            unit->waypointCount = 1;
            unit->waypoints[0] = {unit->x, side == 0 ? 1000.0f : 1000.0f};
            unit->waypoints[0].orderType = 4;
            battle->AddUnit(unit);
        }
    }
    return battle;
}

void ActionPhase200Units(benchmark::State& state)
{
    const int32_t type = PrepareBenchTeam(state);
    if (type < 0)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Battle> battle = BuildBattle(type);
        state.ResumeTiming();
        battle->RunActionPhase(true, true);
        state.PauseTiming();
        state.counters["events"] = battle->EventList().Count();
        ReportMinuteDigest(state, *battle);
        gBattle = nullptr;
        battle.reset();
        state.ResumeTiming();
    }
    FreeGameDataTables();
}

} // namespace

BENCHMARK(ActionPhase200Units)->Unit(benchmark::kMillisecond)->Iterations(1);
