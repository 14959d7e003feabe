#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/Random.h"
#include "map/Battlefield.h"

namespace {

constexpr int kCells = 100; // 2 x 2 km

// Rolling hills with a lake, woods, roads and a few steep banks.
void FillTwoKilometreMap(Battlefield& map)
{
    map.Allocate(kCells, kCells);
    for (int x = 0; x < kCells; ++x) {
        for (int y = 0; y < kCells; ++y) {
            float elevation = 20.0f + 12.0f * std::sin(x * 0.13f) * std::cos(y * 0.09f);
            if (x % 23 == 0)
                elevation += 9.0f;
            int code = 0;
            if ((x - 60) * (x - 60) + (y - 40) * (y - 40) < 60)
                code = 37;
            else if ((x / 7 + y / 5) % 4 == 0)
                code = 20 + (x + y) % 3;
            else if ((x * 7 + y) % 13 == 0)
                code = 5;
            const int second = (y == 50) ? 64 : (x == 30 ? 114 : 0);
            map.SetCellSource(x, y, elevation, static_cast<uint8_t>(code), static_cast<uint8_t>(second));
        }
    }
}

void BM_TerrainBuildTwoKilometres(benchmark::State& state)
{
    for (auto _ : state) {
        SeedRandom(42);
        auto map = std::make_unique<Battlefield>();
        FillTwoKilometreMap(*map);
        map->BuildTerrain();
        map->FinishTerrain();
        benchmark::DoNotOptimize(map->FineCell(500, 500));
    }
}
BENCHMARK(BM_TerrainBuildTwoKilometres)->Unit(benchmark::kMillisecond);

void BM_FineGridTwoKilometres(benchmark::State& state)
{
    SeedRandom(42);
    Battlefield map;
    FillTwoKilometreMap(map);
    map.BuildTerrain();
    for (auto _ : state) {
        map.BuildFineGrid();
        map.ApplyCellTypes();
        benchmark::DoNotOptimize(map.FineCell(500, 500));
    }
}
BENCHMARK(BM_FineGridTwoKilometres)->Unit(benchmark::kMillisecond);

void BM_GroundHeightMillion(benchmark::State& state)
{
    SeedRandom(42);
    Battlefield map;
    FillTwoKilometreMap(map);
    map.BuildTerrain();
    map.FinishTerrain();
    constexpr int kQueries = 1000000;
    std::vector<float> xs(kQueries), ys(kQueries);
    RandomStream random(7);
    for (int k = 0; k < kQueries; ++k) {
        xs[k] = random.Float(2000.0f);
        ys[k] = random.Float(2000.0f);
    }
    for (auto _ : state) {
        double sum = 0.0;
        for (int k = 0; k < kQueries; ++k)
            sum += map.GroundHeight(xs[k], ys[k]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_GroundHeightMillion)->Unit(benchmark::kMillisecond);

} // namespace
