#include <benchmark/benchmark.h>

#include <vector>

#include "platform/Device3D.h"

using namespace platform;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Screen {
    SurfaceBuffer color{kWidth, kHeight};
    std::vector<uint16_t> depth = std::vector<uint16_t>(size_t(kWidth) * kHeight, 0xFFFF);
    Device3D device;
    Texture texture;

    explicit Screen(int workers, TextureFilter mag = TextureFilter::Bilinear)
    {
        device.SetWorkerCount(workers);
        DepthTarget d{depth.data(), kWidth, kHeight, kWidth};
        device.SetTargets(ColorTarget::Of(color.View()), &d);
        texture.Create(256, 256);
        uint16_t* texels = texture.Lock();
        for (int i = 0; i < 256 * 256; ++i)
            texels[i] = static_cast<uint16_t>(0x8000 | ((i * 2654435761u) >> 17));
        // The game's default states: bilinear magnification, point minification, alpha test on.
        device.SetTexture(&texture);
        device.SetMagFilter(mag);
        device.SetMinFilter(TextureFilter::Point);
        device.SetAlphaTest(true);
    }
    void Clear() { device.ClearDepth({0, 0, kWidth, kHeight}, 1.0f); }
};

struct Rng {
    uint32_t seed = 2024;
    float Next(float range)
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) * (1.0f / 16777216.0f) * range;
    }
};

// Screen-filling quads in perspective (a floor receding from the eye), each nearer than the last so
// that every pixel passes the depth test and is written.
void BM_TexturedFillRate(benchmark::State& state)
{
    Screen screen(static_cast<int>(state.range(0)),
                  state.range(1) ? TextureFilter::Bilinear : TextureFilter::Point);
    const int layers = 8;
    int64_t pixels = 0;
    for (auto _ : state) {
        screen.Clear();
        for (int layer = 0; layer < layers; ++layer) {
            const float z = 0.9f - 0.1f * layer;
            const float farW = 40.0f, nearW = 2.0f;
            const TexturedVertex quad[4] = {{0, 0, z, 1 / farW, 0, -8},
                                            {kWidth, 0, z, 1 / farW, 4, -8},
                                            {kWidth, kHeight, z - 0.05f, 1 / nearW, 4, 0},
                                            {0, kHeight, z - 0.05f, 1 / nearW, 0, 0}};
            screen.device.Draw(PrimitiveKind::TriangleFan, quad, 4);
        }
        screen.device.Flush();
        pixels += int64_t(layers) * kWidth * kHeight;
    }
    state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TexturedFillRate)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A frame of small textured triangles (about 47 pixels each) that covers the screen depth
// complexity times over, in random order of depth.
void DrawSmallTriangles(Screen& screen, int count, Rng& rng)
{
    const float side = 9.7f; // right triangles of side 9.7: about 47 pixels
    TexturedVertex v[3];
    for (int i = 0; i < count; ++i) {
        const float x = rng.Next(kWidth - side), y = rng.Next(kHeight - side);
        const float z = rng.Next(1.0f), rhw = 1.0f / (1.0f + 50.0f * z);
        const float u = rng.Next(1.0f), t = rng.Next(1.0f);
        v[0] = {x, y, z, rhw, u, -t};
        v[1] = {x + side, y, z, rhw, u + 0.04f, -t};
        v[2] = {x, y + side, z, rhw, u, -t - 0.04f};
        screen.device.Draw(PrimitiveKind::TriangleList, v, 3);
    }
}

void BM_SmallTriangles(benchmark::State& state)
{
    Screen screen(static_cast<int>(state.range(0)));
    Rng rng;
    const int count = 50000;
    int64_t triangles = 0;
    for (auto _ : state) {
        screen.Clear();
        DrawSmallTriangles(screen, count, rng);
        screen.device.Flush();
        triangles += count;
    }
    state.counters["Mtriangles/s"] = benchmark::Counter(double(triangles) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallTriangles)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The target frame: 50,000 triangles with depth complexity 3 at 1024 x 768, under 16 ms.
void BM_Frame50000DepthComplexity3(benchmark::State& state)
{
    Screen screen(static_cast<int>(state.range(0)));
    Rng rng;
    for (auto _ : state) {
        screen.Clear();
        DrawSmallTriangles(screen, 50000, rng);
        screen.device.Flush();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame50000DepthComplexity3)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
