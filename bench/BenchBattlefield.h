#pragma once
// The 2 km battlefield and the infantry type the battle-computation benchmarks fill it with.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"

// 100 x 100 cells (2 x 2 km) of rolling ground with patches of cover, the same on every run.
inline Battlefield* BuildRollingBenchMap()
{
    constexpr int kCells = 100;
    auto* map = new Battlefield;
    map->Allocate(kCells, kCells);
    for (int x = 0; x < kCells; ++x) {
        for (int y = 0; y < kCells; ++y) {
            const float elevation = 20.0f + 10.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f);
            const int code = (x / 6 + y / 4) % 5 == 0 ? 20 + (x + y) % 3 : 0;
            map->SetCellSource(x, y, elevation, static_cast<uint8_t>(code), 0);
        }
    }
    map->BuildTerrain();
    map->FinishTerrain();
    return map;
}

// An empty battle of June 1944 on the rolling map, past its set-up, with the shared generator
// seeded: the current battle until the caller lets it go.
inline std::unique_ptr<Battle> NewBenchBattle(uint32_t seed)
{
    SeedRandom(seed);
    auto battle = std::make_unique<Battle>();
    gBattle = battle.get();
    battle->SetBattlefield(BuildRollingBenchMap());
    battle->date = 4406;
    battle->inSetup = 0;
    return battle;
}

// The first plain infantry type of 1944 that has men and a weapon of its members (-1 for none).
inline int32_t BenchTeamType()
{
    for (int32_t i = 0; i < gInfantryTypeTable.Count(); ++i) {
        const InfantryTypeRecord& row = gInfantryTypeTable.Row(i);
        if (row.men >= 4 && row.slots >= 1 && row.date <= 4406 &&
            row.weapon == static_cast<uint32_t>(kNoWeapon))
            return i;
    }
    return -1;
}

// The game data loaded and the unit kinds registered: the benchmark's infantry type, or -1 with
// the benchmark skipped (and the data freed) when there is no data or no such type.
inline int32_t PrepareBenchTeam(benchmark::State& state)
{
    if (!LoadGameDataTables()) {
        state.SkipWithError("no game data");
        return -1;
    }
    RegisterUnitKinds();
    const int32_t type = BenchTeamType();
    if (type < 0) {
        state.SkipWithError("no infantry type for the benchmark");
        FreeGameDataTables();
    }
    return type;
}
