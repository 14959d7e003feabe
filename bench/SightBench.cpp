#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/SightCache.h"
#include "map/SightUnits.h"

namespace {

constexpr int kCells = 100; // 2 x 2 km
constexpr int kUnits = 120;

// Rolling hills with woods, orchards and fields, and a village of stone and timber houses every
// few hundred metres.
std::unique_ptr<Battlefield> BuildTwoKilometreMap()
{
    SeedRandom(42);
    auto map = std::make_unique<Battlefield>();
    map->Allocate(kCells, kCells);
    for (int x = 0; x < kCells; ++x) {
        for (int y = 0; y < kCells; ++y) {
            const float elevation = 20.0f + 10.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f);
            int code = 0;
            if ((x / 6 + y / 4) % 3 == 0)
                code = 20 + (x + y) % 3;
            map->SetCellSource(x, y, elevation, static_cast<uint8_t>(code), 0);
        }
    }
    map->BuildTerrain();
    map->FinishTerrain();
    std::mt19937 random(5);
    std::uniform_int_distribution<int> size(5, 12);
    for (int vx = 100; vx < 2000; vx += 350) {
        for (int vy = 150; vy < 2000; vy += 400) {
            for (int house = 0; house < 8; ++house) {
                const int i0 = vx / 2 + (house % 4) * 14;
                const int j0 = vy / 2 + (house / 4) * 16;
                const int type = 45 + house % 4;
                const int w = size(random), h = size(random);
                for (int i = i0; i < i0 + w; ++i)
                    for (int j = j0; j < j0 + h; ++j)
                        if (map->IsFineInside(i, j))
                            map->FineCell(i, j) =
                                static_cast<uint16_t>((type << 10) | (map->FineCell(i, j) & 0x3FF));
            }
        }
    }
    return map;
}

class BenchUnits : public SightUnits {
  public:
    struct Place {
        float x, y, z;
    };
    std::vector<Place> places;

    int32_t UnitCount() const override { return static_cast<int32_t>(places.size()); }
    void UnitPosition(int32_t index, float& x, float& y) const override
    {
        x = places[index].x;
        y = places[index].y;
    }
    int32_t LastChangeStep(int32_t) const override { return -1; }
    // As the battle does: the units whose screen can reach the segment, in list order. The box
    // test keeps about half the units of a long line in no pattern a branch could follow, so the
    // units inside are first listed without one, and only they are measured.
    void CollectUnitsNearLine(std::vector<UnitScreen>& out, float x1, float y1, float x2,
                              float y2) const override
    {
        const float dx = x2 - x1, dy = y2 - y1;
        const float length2 = dx * dx + dy * dy;
        const float lowX = std::min(x1, x2) - 2.0f, highX = std::max(x1, x2) + 2.0f;
        const float lowY = std::min(y1, y2) - 2.0f, highY = std::max(y1, y2) + 2.0f;
        inBox_.resize(places.size());
        size_t count = 0;
        for (size_t k = 0; k < places.size(); ++k) {
            const Place& p = places[k];
            const bool outside = (p.x < lowX) | (p.x > highX) | (p.y < lowY) | (p.y > highY);
            inBox_[count] = static_cast<int32_t>(k);
            count += !outside;
        }
        for (size_t n = 0; n < count; ++n) {
            const Place& p = places[static_cast<size_t>(inBox_[n])];
            float u = length2 > 0.0f ? ((p.x - x1) * dx + (p.y - y1) * dy) / length2 : 0.0f;
            u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
            const float ex = x1 + u * dx - p.x, ey = y1 + u * dy - p.y;
            if (ex * ex + ey * ey < 4.0f)
                out.push_back({p.x, p.y, 1.5f});
        }
    }

  private:
    mutable std::vector<int32_t> inBox_;
};

struct Scene {
    std::unique_ptr<Battlefield> map = BuildTwoKilometreMap();
    BenchUnits units;
    std::vector<float> points; // x1 y1 z1 x2 y2 z2 per query

    Scene()
    {
        std::mt19937 random(9);
        std::uniform_real_distribution<float> place(0.0f, kCells * 20.0f);
        for (int k = 0; k < kUnits; ++k) {
            const float x = place(random), y = place(random);
            units.places.push_back({x, y, static_cast<float>(map->GroundHeight(x, y))});
        }
        map->SetSightUnits(&units);
        for (int k = 0; k < 4096; ++k) {
            for (int end = 0; end < 2; ++end) {
                const float x = place(random), y = place(random);
                points.insert(points.end(), {x, y, static_cast<float>(map->GroundHeight(x, y))});
            }
        }
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void TraceRandomPoints(benchmark::State& state, bool stopWhenBlocked)
{
    Scene& scene = TheScene();
    scene.map->DeleteSightCache();
    size_t k = 0;
    double open = 0.0;
    double metres = 0.0;
    for (auto _ : state) {
        const float* p = &scene.points[k];
        float visibility = 0.0f, distance = 0.0f;
        scene.map->TraceLineOfSight(false, stopWhenBlocked, false, p[0], p[1], p[2], p[3], p[4], p[5],
                                    visibility, distance);
        open += visibility > 0.0f;
        metres += distance;
        k = (k + 6) % scene.points.size();
    }
    state.SetItemsProcessed(state.iterations());
    // Length of line asked about per second, whether sampled to its end or stopped early.
    state.counters["metres"] = benchmark::Counter(metres, benchmark::Counter::kIsRate);
    state.counters["open"] = open / static_cast<double>(state.iterations());
}

// Sight between random points of the map, the whole line sampled.
void BM_SightRandomPoints(benchmark::State& state)
{
    TraceRandomPoints(state, false);
}
BENCHMARK(BM_SightRandomPoints);

// The same, stopping where the line is blocked, as spotting asks.
void BM_SightRandomPointsStopWhenBlocked(benchmark::State& state)
{
    TraceRandomPoints(state, true);
}
BENCHMARK(BM_SightRandomPointsStopWhenBlocked);

// Sight between pairs of units: traced every time, or answered from the cache when it holds the
// pair (the first asking of each pair traces and stores).
void UnitPairs(benchmark::State& state, bool useCache)
{
    Scene& scene = TheScene();
    scene.map->DeleteSightCache();
    SightConditions conditions;
    conditions.step = 1000;
    scene.map->SetSightConditions(conditions);
    int a = 0, b = 1;
    int64_t hits = 0;
    for (auto _ : state) {
        SightCacheAnswer answer;
        if (useCache && scene.map->LookUpSightCache(a, b, answer)) {
            ++hits;
            benchmark::DoNotOptimize(answer.visibility);
        } else {
            const auto& pa = scene.units.places[a];
            const auto& pb = scene.units.places[b];
            float visibility = 0.0f, distance = 0.0f;
            scene.map->TraceLineOfSight(false, false, false, pa.x, pa.y, pa.z, pb.x, pb.y, pb.z, visibility,
                                        distance);
            if (useCache)
                scene.map->StoreSightCache(a, b, visibility > 0.0f, visibility, false, false, false);
        }
        if (++b == kUnits) {
            a = (a + 1) % kUnits;
            b = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    scene.map->DeleteSightCache();
}

void BM_SightUnitPairsWithoutCache(benchmark::State& state)
{
    UnitPairs(state, false);
}
BENCHMARK(BM_SightUnitPairsWithoutCache);

void BM_SightUnitPairsWithCache(benchmark::State& state)
{
    UnitPairs(state, true);
}
BENCHMARK(BM_SightUnitPairsWithCache);

// A whole action phase of sight checks as the unit rules ask them: 100 units a side on the 2-km
// map, each re-checking every enemy once in 40 steps (spread over the steps by its place in the
// list), through the cache; the argument is the percentage of units moving (4 m/s) every step. A
// moving unit's cached pairs are stale from its move on, so they are traced again. One
// iteration is one phase: its time is the phase's sight cost.
class PhaseUnits : public BenchUnits {
  public:
    std::vector<int32_t> lastMoved;
    int32_t LastChangeStep(int32_t index) const override { return lastMoved[index]; }
};

void BM_SightWholePhase(benchmark::State& state)
{
    constexpr int kSide = 100;
    constexpr int kSteps = 2401;
    constexpr int kRecheck = 40;
    Scene& scene = TheScene();
    const int movingPercent = static_cast<int>(state.range(0));
    PhaseUnits units;
    std::vector<float> headings;
    std::mt19937 random(13);
    std::uniform_real_distribution<float> along(100.0f, kCells * 20.0f - 100.0f);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    for (int k = 0; k < 2 * kSide; ++k) {
        // The two sides face each other across the middle of the map.
        const float x = along(random);
        const float y = (k % 2 == 0 ? 300.0f : 1700.0f) + along(random) * 0.1f;
        units.places.push_back({x, y, static_cast<float>(scene.map->GroundHeight(x, y))});
        headings.push_back(turn(random));
    }
    const std::vector<PhaseUnits::Place> start = units.places;
    int64_t traces = 0, asked = 0;
    // Every answer given, from the cache or a trace, folded into one number: a faster trace
    // must leave it as it was.
    uint64_t digest = 1469598103934665603ull;
    const auto fold = [&digest](uint32_t value) {
        for (int k = 0; k < 4; ++k, value >>= 8)
            digest = (digest ^ (value & 0xFF)) * 1099511628211ull;
    };
    for (auto _ : state) {
        units.places = start;
        units.lastMoved.assign(units.places.size(), -1);
        scene.map->SetSightUnits(&units);
        scene.map->DeleteSightCache();
        for (int step = 0; step < kSteps; ++step) {
            SightConditions conditions;
            conditions.step = step;
            scene.map->SetSightConditions(conditions);
            for (size_t k = 0; k < units.places.size(); ++k) {
                if (static_cast<int>(k % 100) >= movingPercent)
                    continue;
                auto& p = units.places[k];
                p.x = std::clamp(p.x + 0.1f * std::cos(headings[k]), 1.0f, kCells * 20.0f - 1.0f);
                p.y = std::clamp(p.y + 0.1f * std::sin(headings[k]), 1.0f, kCells * 20.0f - 1.0f);
                p.z = static_cast<float>(scene.map->GroundHeight(p.x, p.y));
                units.lastMoved[k] = step;
            }
            for (int a = 0; a < 2 * kSide; ++a) {
                if ((step + a) % kRecheck != 0)
                    continue;
                for (int b = 1 - a % 2; b < 2 * kSide; b += 2) {
                    ++asked;
                    SightCacheAnswer answer;
                    if (scene.map->LookUpSightCache(a, b, answer)) {
                        fold(answer.seen);
                        fold(std::bit_cast<uint32_t>(answer.visibility));
                        continue;
                    }
                    const auto& pa = units.places[a];
                    const auto& pb = units.places[b];
                    float visibility = 0.0f, distance = 0.0f;
                    scene.map->TraceLineOfSight(false, false, false, pa.x, pa.y, pa.z, pb.x, pb.y, pb.z,
                                                visibility, distance);
                    scene.map->StoreSightCache(a, b, visibility > 0.0f, visibility, false, false, false);
                    fold(visibility > 0.0f);
                    fold(std::bit_cast<uint32_t>(visibility));
                    ++traces;
                }
            }
        }
    }
    scene.map->DeleteSightCache();
    scene.map->SetSightUnits(&scene.units);
    const double phases = static_cast<double>(state.iterations());
    state.counters["traces"] = static_cast<double>(traces) / phases;
    state.counters["asked"] = static_cast<double>(asked) / phases;
    // Shown in parts small enough for a counter to hold exactly.
    state.counters["digestHigh"] = static_cast<double>(digest >> 32);
    state.counters["digestLow"] = static_cast<double>(digest & 0xFFFFFFFFu);
}
BENCHMARK(BM_SightWholePhase)->Arg(30)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
