#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/BenchDisplay.h"
#include "framework/Application.h"
#include "framework/Folders.h"
#include "framework/PictureResource.h"
#include "render/BoundingBox.h"
#include "render/Renderer.h"

// Target: a frame of 50,000 primitives at 1024 x 768, half of them batched fans of models wholly in
// view and half textured ground quads through the general path, front end and device together
// (the device's workers on every core) in under 16 ms.

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kQuads = 25000;
constexpr int kFans = 25000;

void Put16(std::ofstream& f, uint16_t v)
{
    f.put(char(v & 0xFF)).put(char(v >> 8));
}
void Put32(std::ofstream& f, uint32_t v)
{
    Put16(f, uint16_t(v & 0xFFFF));
    Put16(f, uint16_t(v >> 16));
}

// A 64 x 64 checkered 24-bit bitmap as the ground's texture.
void WriteChecker(const std::filesystem::path& path)
{
    std::ofstream f(path, std::ios::binary);
    const int n = 64, row = n * 3;
    f.put('B').put('M');
    Put32(f, 54 + row * n);
    Put32(f, 0);
    Put32(f, 54);
    Put32(f, 40);
    Put32(f, n);
    Put32(f, n);
    Put16(f, 1);
    Put16(f, 24);
    for (int i = 0; i < 6; ++i)
        Put32(f, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool dark = ((x / 8) + (y / 8)) & 1;
            f.put(char(dark ? 0x30 : 0x40)).put(char(dark ? 0x60 : 0x90)).put(char(dark ? 0x40 : 0x70));
        }
}

struct Scene {
    std::filesystem::path folder;
    PictureResource* ground = nullptr;
    std::vector<float> fanCentres; // x, y, ground z of each model
    Scene()
    {
        folder = std::filesystem::temp_directory_path() / "kestrin-primitives-bench";
        std::filesystem::create_directories(folder / "Demo Data" / "BMP");
        WriteChecker(folder / "Demo Data" / "BMP" / "700.bmp");
        SetProgramFolder(folder);
        if (!StartHeadless3D(kWidth, kHeight))
            return;
        ground = new PictureResource;
        ground->Load(2, 700, 0, 0);
        Camera();
        // Models: small discs standing on the ground, kept only where wholly in view.
        uint32_t seed = 99;
        auto next = [&](float lo, float hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * float(seed >> 8) * (1.0f / 16777216.0f);
        };
        while (fanCentres.size() < 3 * size_t(kFans)) {
            const float x = next(-60, 60), y = next(30, 160);
            BoundingBox box;
            box.Set(x, y, 0, 1.2f, 1.2f, 1.2f);
            bool partly = true;
            if (box.IsVisible(&partly) && !partly)
                fanCentres.insert(fanCentres.end(), {x, y, 0});
        }
    }
    ~Scene()
    {
        delete ground;
        delete gApplication;
        gApplication = nullptr;
        std::filesystem::remove_all(folder);
    }
    void Camera()
    {
        Renderer& r = *gRenderer;
        r.SetProjection(0, 0, kWidth, kHeight, 60, 1, 2000);
        r.LookAt(0, -20, 30, 0, 90, 0, 0, 0, 1);
    }
    void Frame()
    {
        Renderer& r = *gRenderer;
        r.BeginFrame();
        Camera();
        // Ground: 125 x 200 tiles of 1.6 by 1 m, each its own quad.
        r.SetTexture(ground);
        for (int row = 0; row < 200; ++row) {
            const float y0 = 10.0f + row, y1 = y0 + 1.0f;
            for (int col = 0; col < kQuads / 200; ++col) {
                const float x0 = -100.0f + 1.6f * col, x1 = x0 + 1.6f;
                r.DrawTexturedQuad(x0, y0, 0, 0, 0, x0, y1, 0, 0, 1, x1, y1, 0, 1, 1, x1, y0, 0, 1, 0);
            }
        }
        // Models: a standing disc of six triangles each, batched.
        static const float disc[8][3] = {{0, 0, 0.6f},       {0.5f, 0, 0.6f},  {0.25f, 0, 1.03f},
                                         {-0.25f, 0, 1.03f}, {-0.5f, 0, 0.6f}, {-0.25f, 0, 0.17f},
                                         {0.25f, 0, 0.17f},  {0.5f, 0, 0.6f}};
        r.SetColor(0.3f, 0.5f, 0.2f);
        for (size_t i = 0; i < fanCentres.size(); i += 3) {
            r.PushMatrix();
            r.Translate(fanCentres[i], fanCentres[i + 1], fanCentres[i + 2]);
            r.DrawFan(false, 6, &disc[0][0]);
            r.PopMatrix();
        }
        r.EndFrame();
    }
};

void BM_FrameOf50000Primitives(benchmark::State& state)
{
    Scene scene;
    if (!gRenderer) {
        state.SkipWithError("no renderer");
        return;
    }
    for (auto _ : state)
        scene.Frame();
    state.SetItemsProcessed(state.iterations() * (kQuads + kFans));
}
BENCHMARK(BM_FrameOf50000Primitives)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
