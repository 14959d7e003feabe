// Start-up cost of the game data: unpacking the block into the fourteen tables, and the checked
// lookup that every rule makes against reading a record directly.
#include <benchmark/benchmark.h>

#include "units/GameDataTables.h"

static void LoadTheBlock(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadGameDataTables());
    FreeGameDataTables();
}
BENCHMARK(LoadTheBlock)->Unit(benchmark::kMillisecond);

static void CheckedWeaponLookup(benchmark::State& state)
{
    LoadGameDataTables();
    int64_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gWeaponTable.Row(n % 240).calibre);
        ++n;
    }
    FreeGameDataTables();
}
BENCHMARK(CheckedWeaponLookup);
