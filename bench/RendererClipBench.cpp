#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "render/Renderer.h"

// Targets on one core: ClassifyBox at 10 million boxes a second, ClipPolygonNear on triangles that
// cross two planes at 5 million a second.

namespace {

struct Rng {
    uint32_t seed = 4242;
    float Next(float lo, float hi)
    {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) * (1.0f / 16777216.0f);
    }
};

// A battlefield camera: 20 m up, looking out over the map.
void SetCamera(Renderer& r)
{
    r.SetProjection(0, 0, 1024, 768, 60, 1, 2000);
    r.LookAt(500, 400, 20, 600, 700, 0, 0, 0, 1);
}

void BM_ClassifyBox(benchmark::State& state)
{
    Renderer r;
    SetCamera(r);
    // Map blocks and units all over the map: inside, outside and across the edges.
    struct Box {
        float c[3], h[3];
    };
    std::vector<Box> boxes(4096);
    Rng rng;
    for (Box& b : boxes)
        b = {{rng.Next(0, 1600), rng.Next(0, 1600), rng.Next(0, 30)},
             {rng.Next(1, 40), rng.Next(1, 40), rng.Next(1, 15)}};
    size_t i = 0;
    int32_t sum = 0;
    for (auto _ : state) {
        const Box& b = boxes[i++ & 4095];
        sum += r.ClassifyBox(b.c[0], b.c[1], b.c[2], b.h[0], b.h[1], b.h[2]);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyBox);

void BM_ClipTriangleAcrossTwoPlanes(benchmark::State& state)
{
    Renderer r;
    r.SetProjection(0, 0, 1024, 768, 90, 1, 2000);
    // Triangles with one corner behind the near plane and beyond the left plane: cut by both.
    std::vector<std::array<float, 12>> tris(1024);
    Rng rng;
    for (auto& t : tris) {
        const float d0 = rng.Next(-5, 0.5f), d1 = rng.Next(10, 50), d2 = rng.Next(10, 50);
        t = {-rng.Next(10, 30), rng.Next(-1, 1), d0, 0, rng.Next(-5, 5), rng.Next(-5, 5), d1, 0,
             rng.Next(-5, 5),   rng.Next(-5, 5), d2, 0};
    }
    size_t i = 0;
    int kept = 0;
    for (auto _ : state) {
        const auto& t = tris[i++ & 1023];
        r.polygonCount = 3;
        for (int k = 0; k < 3; ++k) {
            const float d = t[k * 4 + 2];
            r.polygon[k][0] = t[k * 4] * r.xProjection;
            r.polygon[k][1] = t[k * 4 + 1] * r.yProjection;
            r.polygon[k][2] = d * r.depthScale + r.depthOffset;
            r.polygon[k][3] = d;
        }
        kept += r.ClipPolygonNear() ? 1 : 0;
    }
    benchmark::DoNotOptimize(kept);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClipTriangleAcrossTwoPlanes);

} // namespace
