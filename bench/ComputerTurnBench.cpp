#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "bench/BenchBattlefield.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "opponent/PlanGroup.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"

namespace {

constexpr int kUnitsPerSide = 100;
constexpr int kGroups = 5;
constexpr int kAxisForce = 29;
constexpr int kAlliedForce = 0;

// Two lines of 100 infantry 600 m apart on a 2 km map, three flags between them; side 1's units
// in five groups that have not chosen an objective yet, or, at set-up, a zone behind each line.
std::unique_ptr<Battle> BuildBattle(int32_t type, bool setup)
{
    SeedRandom(7);
    auto battle = std::make_unique<Battle>();
    gBattle = battle.get();
    Battlefield* map = BuildRollingBenchMap();
    battle->SetBattlefield(map);
    if (setup) {
        // The computer places its units itself.
        battle->deploymentField = 1;
        // Each side sets up in the 400 m strip behind its line: side byte 0 in zone 1, side byte 1
        // in zone 4.
        for (int i = 0; i < map->Width(); ++i) {
            for (int j = 0; j < map->Height(); ++j) {
                const int code = j >= 60 ? 1 : j < 40 ? 4 : 0;
                map->Cell(i, j).flags = static_cast<uint8_t>(
                    (map->Cell(i, j).flags & ((1 << kCellZoneShift) - 1)) | (code << kCellZoneShift));
            }
        }
    }
    battle->date = 4406;
    battle->inSetup = setup ? 1 : 0;
    battle->currentTurn = setup ? 1 : 2;
    battle->edgeOwner[1] = 1;
    battle->edgeOwner[3] = 0;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> along(200.0f, 1800.0f);
    for (const float x : {500.0f, 1000.0f, 1500.0f})
        battle->ObjectiveFlags().Append(new ObjectiveFlag(x, 1000.0f, 0));
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kUnitsPerSide; ++i) {
            auto* unit = new InfantryUnit();
            const float y = side == 0 ? 700.0f : 1300.0f;
            unit->InitialiseFromType(type, side == 0 ? kAxisForce : kAlliedForce, 3, along(random), y, 0.0f);
            unit->active = 1;
            battle->AddUnit(unit);
        }
    }
    if (!setup) {
        auto* plan = new ObjectList;
        plan->Initialize();
        for (int g = 0; g < kGroups; ++g) {
            auto* group = new PlanGroup;
            plan->Append(group);
        }
        ObjectList& units = battle->UnitList();
        int n = 0;
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->side == kAlliedByte)
                static_cast<PlanGroup*>(plan->GetAt(n++ % kGroups))->Append(unit);
        }
        battle->planGroups[kAlliedSide] = plan;
    }
    return battle;
}

void RunTurn(benchmark::State& state, bool setup)
{
    const int32_t type = PrepareBenchTeam(state);
    if (type < 0)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Battle> battle = BuildBattle(type, setup);
        std::vector<float> startX;
        for (int i = 0; i < battle->UnitList().Count(); ++i)
            startX.push_back(static_cast<Unit*>(battle->UnitList().GetAt(i))->x);
        state.ResumeTiming();
        battle->RunComputerTurn(1);
        state.PauseTiming();
        int ordered = 0;
        ObjectList& units = battle->UnitList();
        for (int i = 0; i < units.Count(); ++i)
            ordered += static_cast<Unit*>(units.GetAt(i))->waypointCount > 0 ? 1 : 0;
        state.counters["units with orders"] = ordered;
        int moved = 0;
        for (int i = 0; i < units.Count(); ++i)
            moved += static_cast<Unit*>(units.GetAt(i))->x != startX[static_cast<size_t>(i)] ? 1 : 0;
        state.counters["units moved"] = moved;
        gBattle = nullptr;
        battle.reset();
        state.ResumeTiming();
    }
    FreeGameDataTables();
}

// One whole computer turn giving orders to a side of 100 units.
void ComputerTurnOrders100Units(benchmark::State& state)
{
    RunTurn(state, false);
}

// The set-up turn of the same side.
void ComputerTurnSetup100Units(benchmark::State& state)
{
    RunTurn(state, true);
}

} // namespace

BENCHMARK(ComputerTurnOrders100Units)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ComputerTurnSetup100Units)->Unit(benchmark::kMillisecond)->Iterations(1);
