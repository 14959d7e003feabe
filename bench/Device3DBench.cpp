#include <benchmark/benchmark.h>

#include <cmath>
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
        // The first drawing makes the device's queues; that is not what is measured.
        const TexturedVertex warm[3] = {{0, 0, 1, 1, 0, 0}, {1, 0, 1, 1, 0, 0}, {0, 1, 1, 1, 0, 0}};
        device.Draw(PrimitiveKind::TriangleList, warm, 3);
        device.Flush();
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
    ->Args({8, 1})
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

// A scene of the battlefield's kind drawn straight on the device: a 48 x 48 grid of textured ground
// quads seen from a low, pitched-down eye into the fog, 3000 alpha-tested tree billboards over it
// and 300 small flat-coloured triangles, with the game's filters.
struct BattlefieldScene {
    std::vector<TexturedVertex> ground, trees;
    std::vector<ColorVertex> marks;
    Texture treeTexture;

    BattlefieldScene()
    {
        const float pitch = 0.35f, eyeHeight = 12.0f, focal = 700.0f;
        const float cp = std::cos(pitch), sp = std::sin(pitch);
        // World x right, y up, z ahead; the eye looks down by pitch.
        auto project = [&](float x, float y, float z, float& sx, float& sy, float& sz, float& rhw) {
            const float yc = (y - eyeHeight) * cp + z * sp, zc = z * cp - (y - eyeHeight) * sp;
            if (zc < 1.0f)
                return false;
            rhw = 1.0f / zc;
            sx = kWidth / 2 + x * focal * rhw;
            sy = kHeight / 2 - yc * focal * rhw;
            sz = std::min(std::max((zc - 1.0f) / zc * (1000.0f / 999.0f), 0.0f), 1.0f);
            return true;
        };
        auto quad = [&](std::vector<TexturedVertex>& out, const float(*corner)[5]) {
            TexturedVertex v[4];
            for (int i = 0; i < 4; ++i) {
                if (!project(corner[i][0], corner[i][1], corner[i][2], v[i].x, v[i].y, v[i].z, v[i].rhw))
                    return;
                v[i].u = corner[i][3];
                v[i].v = corner[i][4];
            }
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int i : order)
                out.push_back(v[i]);
        };
        const float cell = 4.0f;
        for (int row = 0; row < 48; ++row)
            for (int col = 0; col < 48; ++col) {
                const float x0 = (col - 24) * cell, z0 = row * cell;
                const float c[4][5] = {{x0, 0, z0 + cell, 0, 0},
                                       {x0 + cell, 0, z0 + cell, 1, 0},
                                       {x0 + cell, 0, z0, 1, 1},
                                       {x0, 0, z0, 0, 1}};
                quad(ground, c);
            }
        Rng rng;
        for (int i = 0; i < 3000; ++i) {
            const float x = rng.Next(190.0f) - 95.0f, z = 6.0f + rng.Next(186.0f);
            const float c[4][5] = {{x - 1.5f, 6.0f, z, 0, 0},
                                   {x + 1.5f, 6.0f, z, 1, 0},
                                   {x + 1.5f, 0, z, 1, 1},
                                   {x - 1.5f, 0, z, 0, 1}};
            quad(trees, c);
        }
        for (int i = 0; i < 300; ++i) {
            const float x = rng.Next(100.0f) - 50.0f, z = 8.0f + rng.Next(90.0f);
            float sx[3], sy[3], sz[3], rhw[3];
            const float p[3][3] = {{x, 1.5f, z}, {x + 1.2f, 0.2f, z}, {x - 1.2f, 0.2f, z}};
            bool visible = true;
            for (int k = 0; k < 3; ++k)
                visible = visible && project(p[k][0], p[k][1], p[k][2], sx[k], sy[k], sz[k], rhw[k]);
            if (visible)
                for (int k = 0; k < 3; ++k)
                    marks.push_back({sx[k], sy[k], sz[k], rhw[k], 0xFF000000u | (rng.seed & 0xFFFFFF)});
        }
        treeTexture.Create(32, 64);
        uint16_t* t = treeTexture.Lock();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool leaves = y < 48 && std::abs(2 * x - 31) * 48 <= y * 32 + 8;
                const bool trunk = y >= 48 && std::abs(2 * x - 31) <= 5;
                t[y * 32 + x] =
                    leaves  ? static_cast<uint16_t>(0x8000 | (4 << 10) | ((14 + (x ^ y) % 5) << 5) | 4)
                    : trunk ? static_cast<uint16_t>(0x8000 | (11 << 10) | (7 << 5) | 3)
                            : 0;
            }
    }
};

void BM_BattlefieldScene(benchmark::State& state)
{
    Screen screen(static_cast<int>(state.range(0)));
    BattlefieldScene scene;
    Device3D& device = screen.device;
    device.SetFog(true);
    device.SetFogRange(60.0f, 200.0f);
    device.SetFogColor(0x8CA0B4);
    for (auto _ : state) {
        screen.Clear();
        device.ClearColor({0, 0, kWidth, kHeight}, 0x8D16);
        device.SetAlphaTest(false);
        device.SetTexture(&screen.texture);
        device.Draw(PrimitiveKind::TriangleList, scene.ground.data(), static_cast<int>(scene.ground.size()));
        device.SetAlphaTest(true);
        device.SetTexture(&scene.treeTexture);
        device.Draw(PrimitiveKind::TriangleList, scene.trees.data(), static_cast<int>(scene.trees.size()));
        device.Draw(PrimitiveKind::TriangleList, scene.marks.data(), static_cast<int>(scene.marks.size()));
        device.Flush();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BattlefieldScene)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
