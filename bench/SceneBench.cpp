#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "battle/Battle.h"
#include "bench/BenchDisplay.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "map/Wind.h"
#include "platform/Device3D.h"
#include "render/Renderer.h"
#include "shell/Game.h"

// Target: a whole battlefield frame of a generated 2 x 2 km map at 1024 x 768, seen from level 1,
// with every scene pass built so far, at 60 frames a second or better (under 16.7 ms) at the
// default options, the device's workers on every core. The heaviest options (unlimited horizon,
// extreme fog in thick fog, the most camera shake) are measured beside it, and so is an "Extreme"
// blizzard seen from level 0, where the most snow falls around the camera. The map carries woods,
// scattered trees, brush and fields; a last run shows every tree layer and decoration with the
// best smoke over twenty burning cells in view. One more run looks over a village of 100
// structures of every kind (a fifth of them ruins), with building shadows, through the structure
// passes.

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCells = 100;
// The time stamp of the measured picture's frame; any fixed figure gives the same picture every run.
constexpr uint32_t kFrameTimeStamp = 100000;

struct Scene {
    Game* game = nullptr;
    Battle* battle = nullptr;
    Pane* pane = nullptr;
    float yaw = 0.0f;
    int32_t level = 1;
    float eyeX = 1000.0f, eyeY = 300.0f, heading = 1.2f;
    Scene()
    {
        if (!StartBattleBenchDisplay(kWidth, kHeight))
            return;
        game = new Game;
        // A battle draws its wind's direction as it is made, which turns the snow, the smoke and the
        // trees' sway: the generator stands at its start first, not where the clock left it.
        Reseed();
        battle = new Battle;
        gBattle = battle;
        Reseed();
        Battlefield* map = BuildBenchBattlefield(
            *battle, kCells, 1.0f,
            [](int x, int y) { return 20.0f + 12.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f); },
            [](int x, int y) {
                const float wood = std::hypot(x - 55.0f, y - 30.0f), copse = std::hypot(x - 35.0f, y - 25.0f);
                if (wood < 10.0f)
                    return 21;
                if (copse < 5.0f)
                    return 22;
                if (wood < 14.0f)
                    return 20;
                if (x >= 40 && x < 50 && y >= 5 && y < 15)
                    return 24;
                return (x / 7 + y / 5) % 4 == 0 ? 23 : 0;
            });
        pane = new Pane;
        pane->Place(nullptr, 0, 0, kWidth, kHeight);
        map->SetViewPane(pane);
        map->LoadGraphics();
        map->SetCamera(kAxisSide, eyeX, eyeY, heading, 1);
    }
    ~Scene()
    {
        gBattle = nullptr;
        delete battle;
        delete game;
        delete gApplication;
        gApplication = nullptr;
    }
    void Heaviest()
    {
        game->SetOption(kOptionHorizon, 0);
        game->SetOption(kOptionWeatherGraphics, 3);
        game->SetOption(kOptionCameraShake, 2);
        battle->weatherCode = 5;
        battle->GetBattlefield()->SetShakeAmplitude(0.3f);
    }
    void Blizzard()
    {
        game->SetOption(kOptionWeatherGraphics, 3);
        battle->weatherCode = 7;
        battle->conditionL = 3;
        level = 0;
    }
    void TreesAndFire()
    {
        game->SetOption(kOptionTreeDisplay, 4);
        game->SetOption(kOptionTerrainElements, 4);
        game->SetOption(kOptionSmokeGraphics, 2);
        Battlefield* map = battle->GetBattlefield();
        for (int k = 0; k < 20; ++k)
            map->CellEffectLevel(46 + k % 5, 18 + k / 5) = static_cast<uint8_t>(k % 4 == 0 ? 3 : 6);
    }
    void Village()
    {
        Battlefield* map = battle->GetBattlefield();
        static constexpr int kKinds[] = {45, 47, 65, 48, 49, 46, 64, 50, 52, 53};
        for (int k = 0; k < 100; ++k) {
            const int cx = 30 + k % 10 * 2, cy = 16 + k / 10 * 2;
            const float x = (cx + 0.5f) * 20.0f, y = (cy + 0.5f) * 20.0f, s = 4.8f;
            const float corners[4][2] = {{x - s, y - s}, {x - s, y + s}, {x + s, y + s}, {x + s, y - s}};
            auto* structure = new MapStructure(map);
            structure->Init(kKinds[k % 10], static_cast<float>(map->GroundHeight(x, y)), 0, corners, true);
            structure->destroyed = k % 5 == 4 ? 1 : 0;
            map->Structures()->AddToEnd(structure);
            structure->LoadGraphics(true);
        }
        map->StampMapStructures();
        game->SetOption(kOptionBuildingShadows, 1);
        eyeX = 800.0f;
        eyeY = 260.0f;
        heading = 1.4f;
    }
    void Frame()
    {
        Battlefield* map = battle->GetBattlefield();
        // The camera turns a little every frame, so the blocks are classified every frame.
        yaw += 0.002f;
        map->SetCamera(kAxisSide, eyeX, eyeY, heading + std::sin(yaw) * 0.3f, level);
        map->InvalidateView();
        if (!gRenderer->BeginFrame())
            return;
        pane->SetRendererViewport();
        map->DrawScene();
        gRenderer->EndFrame();
    }
    // Both generators and the wind as they stand at start, so that a picture draws the same in every run.
    static void Reseed()
    {
        SeedRandom(1944);
        gPresentationRandom.Seed(4711);
        gWindGust = gWindGustRate = gWindSwaySin = gTreeSwayRangeSq = 0.0f;
        gWindSwayScale = 1.0f;
        // The trees sway on the frame's time stamp, which the application takes from the clock.
        if (gApplication)
            gApplication->SetFrameTimeStamp(kFrameTimeStamp);
        // The flames' frame and the sound beat outlive a scene: the benchmark makes several in a run.
        gFlameAnimationFrame = 0.0f;
        gSceneSoundBeat = 0;
    }
    // FNV-1a over the pixels of the first frame, seen with the camera unturned, so that a faster build
    // can be held to the same picture.
    uint64_t PictureDigest()
    {
        Reseed();
        yaw = 0.0f;
        Battlefield* map = battle->GetBattlefield();
        map->SetCamera(kAxisSide, eyeX, eyeY, heading, level);
        map->InvalidateView();
        if (!gRenderer->BeginFrame())
            return 0;
        pane->SetRendererViewport();
        map->DrawScene();
        platform::FinishAllDrawing();
        const platform::Surface565& frame = gApplication->Frame();
        uint64_t digest = 1469598103934665603ull;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const uint16_t p = frame.Row(y)[x];
                digest = (digest ^ (p & 0xFF)) * 1099511628211ull;
                digest = (digest ^ (p >> 8)) * 1099511628211ull;
            }
        gRenderer->EndFrame();
        return digest;
    }
};

enum class SceneOptions { kDefault, kHeaviest, kBlizzard, kTreesAndFire, kVillage };

void RunScene(benchmark::State& state, SceneOptions options)
{
    Scene scene;
    if (!gRenderer || !scene.battle) {
        state.SkipWithError("no renderer");
        return;
    }
    if (options == SceneOptions::kHeaviest)
        scene.Heaviest();
    else if (options == SceneOptions::kBlizzard)
        scene.Blizzard();
    else if (options == SceneOptions::kTreesAndFire)
        scene.TreesAndFire();
    else if (options == SceneOptions::kVillage)
        scene.Village();
    const uint64_t digest = scene.PictureDigest();
    MeasureFrames(state, [&] { scene.Frame(); });
    state.counters["digestHigh"] = static_cast<double>(digest >> 32);
    state.counters["digestLow"] = static_cast<double>(digest & 0xFFFFFFFFu);
}

void BM_SceneFrameAtDefaultOptions(benchmark::State& state)
{
    RunScene(state, SceneOptions::kDefault);
}
BENCHMARK(BM_SceneFrameAtDefaultOptions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneFrameAtHeaviestOptions(benchmark::State& state)
{
    RunScene(state, SceneOptions::kHeaviest);
}
BENCHMARK(BM_SceneFrameAtHeaviestOptions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneFrameInAnExtremeBlizzard(benchmark::State& state)
{
    RunScene(state, SceneOptions::kBlizzard);
}
BENCHMARK(BM_SceneFrameInAnExtremeBlizzard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneFrameWithEveryTreeAndTwentyFires(benchmark::State& state)
{
    RunScene(state, SceneOptions::kTreesAndFire);
}
BENCHMARK(BM_SceneFrameWithEveryTreeAndTwentyFires)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneFrameOverAHundredStructures(benchmark::State& state)
{
    RunScene(state, SceneOptions::kVillage);
}
BENCHMARK(BM_SceneFrameOverAHundredStructures)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
