/*
 * Times the building of a route cost grid and a route search over it, on one generated map whose
 * river can be crossed by road at a single place. MakeRiverMap gives each benchmark its own copy,
 * with the same patches from a fixed seed. The two grid benchmarks differ only in whether the
 * thread's RouteCostMemo is emptied before each build. The search benchmark builds its grid once,
 * outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "framework/PString.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/RouteCostMemo.h"
#include "opponent/RouteSearch.h"
#include "units/Unit.h"

namespace {

constexpr int kCells = 100; // 2 x 2 km, 1,000 x 1,000 fine cells
constexpr int kRiverType = 36;
constexpr int kRoadType = 17;
constexpr int kWoodType = 5;
constexpr int kMudType = 20;
constexpr int kBuildingType = 51;

// A tracked vehicle that may stop anywhere it is sent.
class BenchVehicle : public Unit {
  public:
    BenchVehicle() : Unit(kVehicle) {}
    void TakeHit(float, int32_t, ShotRecord*) override {}
    void AppendDisplayName(PString&, bool) override {}
    void Draw(bool, float, float) override {}
    bool CanEnter(float, float, int32_t) override { return true; }
    // Must stay equal to the class passed to BuildRouteCostGrid below, so that the grid built is
    // the one for this vehicle.
    int32_t GetPlanningClass() override { return 2; }
};

void SetType(Battlefield& map, int i, int j, int type)
{
    // The type sits above the low ten bits, and the mask keeps the cell's height index: river, 36,
    // is stored as 36 << 10 = 36864 plus that index. A type above 63 would not fit the 16 bits.
    uint16_t& cell = map.FineCell(i, j);
    cell = static_cast<uint16_t>((type << 10) | (cell & Battlefield::kHeightIndexMask));
}

// Rolling farmland with woods, muddy fields, villages and roads, cut north to south by a river
// with a single bridge.
std::unique_ptr<Battlefield> MakeRiverMap()
{
    SeedRandom(42);
    auto map = std::make_unique<Battlefield>();
    map->Allocate(kCells, kCells);
    for (int x = 0; x < kCells; ++x)
        for (int y = 0; y < kCells; ++y)
            map->SetCellSource(x, y, 20.0f + 8.0f * std::sin(x * 0.13f) * std::cos(y * 0.09f), 0, 0);
    map->BuildTerrain();
    const int w = map->FineWidth(), h = map->FineHeight();
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int patch = 0; patch < 400; ++patch) {
        const int type = patch % 3 == 0 ? kWoodType : patch % 3 == 1 ? kMudType : kBuildingType;
        const int size = type == kBuildingType ? 8 : 10 + static_cast<int>(next() % 40);
        // Taking the remainder by w - size keeps the whole patch on the map: i0 + size is at most
        // w - 1.
        const int i0 = static_cast<int>(next() % static_cast<uint32_t>(w - size));
        const int j0 = static_cast<int>(next() % static_cast<uint32_t>(h - size));
        for (int i = i0; i < i0 + size; ++i)
            for (int j = j0; j < j0 + size; ++j)
                SetType(*map, i, j, type);
    }
    // Stamped after the patches and before the river, since the last type written to a cell wins.
    for (int i = 0; i < w; ++i)
        for (int j = 298; j < 304; ++j)
            SetType(*map, i, j, kRoadType);
    for (int j = 0; j < h; ++j) {
        // The bank winds within 12 cells of column 500 and the river is 8 cells wide. Rows 296 to
        // 305 become road instead, two more on either side of the road's rows 298 to 303, so the
        // crossing joins up with it.
        const int bank = 500 + static_cast<int>(12.0 * std::sin(j * 0.02));
        for (int i = bank; i < bank + 8; ++i)
            SetType(*map, i, j, j >= 296 && j < 306 ? kRoadType : kRiverType);
    }
    return map;
}

// The grid worked out from the map each time: nothing is kept between builds.
void BM_RouteCostGridTwoKilometres(benchmark::State& state)
{
    auto map = MakeRiverMap();
    for (auto _ : state) {
        RouteCostMemo::OfThisThread().Forget();
        map->FreeRouteCostGrids();
        map->BuildRouteCostGrid(kAlliedSide, 2);
        benchmark::DoNotOptimize(map->RouteCostGrid(2)[500 * 1000 + 500]);
    }
}
BENCHMARK(BM_RouteCostGridTwoKilometres)->Unit(benchmark::kMillisecond);

// A build on a map where nothing the grid follows from changed since the last: the kept grid.
void BM_RouteCostGridTwoKilometresKept(benchmark::State& state)
{
    auto map = MakeRiverMap();
    // The memo belongs to the thread and may hold grids from an earlier benchmark. Emptying it
    // once makes the untimed build below fill it; the loop then frees only the map's own grids.
    RouteCostMemo::OfThisThread().Forget();
    map->BuildRouteCostGrid(kAlliedSide, 2);
    for (auto _ : state) {
        map->FreeRouteCostGrids();
        map->BuildRouteCostGrid(kAlliedSide, 2);
        benchmark::DoNotOptimize(map->RouteCostGrid(2)[500 * 1000 + 500]);
    }
}
BENCHMARK(BM_RouteCostGridTwoKilometresKept)->Unit(benchmark::kMillisecond);

void BM_RouteSearchAcrossTheRiver(benchmark::State& state)
{
    auto map = MakeRiverMap();
    BenchVehicle vehicle;
    map->BuildRouteCostGrid(kAlliedSide, 2);
    RouteRecord route;
    int32_t result = 0;
    for (auto _ : state) {
        // From the west bank to the east, so a route must cross the river.
        result = RouteSearch(*map, vehicle, 100.0f, 1800.0f, 1900.0f, 200.0f, &route, false);
        benchmark::DoNotOptimize(route.count);
    }
    state.counters["found"] = result == kRouteFound ? 1 : 0;
    state.counters["waypoints"] = route.count;
}
BENCHMARK(BM_RouteSearchAcrossTheRiver)->Unit(benchmark::kMillisecond);

} // namespace
