#pragma once
// The headless 3-D display the drawing benchmarks measure on.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "battle/Battle.h"

#include "framework/Application.h"
#include "framework/Folders.h"
#include "map/Battlefield.h"
#include "platform/Display.h"
#include "render/Renderer.h"
#include "shell/Game.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"

// Makes gApplication with an unseen window of w x h and starts its renderer on the 3-D display;
// false when the machine cannot.
inline bool StartHeadless3D(int w, int h)
{
    gApplication = new Application;
    platform::DisplayOptions options;
    options.headless = true;
    options.windowWidth = w;
    options.windowHeight = h;
    if (!gApplication->CreateMainWindow(options) || !gApplication->StartRenderer())
        return false;
    gApplication->SetDrawing3D(true);
    return true;
}

// The generated pictures lie beside the build's programs, one folder up from the benchmarks'.
inline void UseBuildProgramFolder()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        SetProgramFolder(self.parent_path().parent_path());
}

// The display a battle-drawing benchmark measures on: the build's pictures and a headless 3-D
// display of w x h whose frames run at 60 a second.
inline bool StartBattleBenchDisplay(int w, int h)
{
    UseBuildProgramFolder();
    if (!StartHeadless3D(w, h))
        return false;
    gApplication->SetFramesPerSecond(60.0f);
    gApplication->SetFrameDelta(16);
    return true;
}

// The display a unit-drawing benchmark measures on: the battle display above with the game data
// read and the unit kinds registered.
inline bool StartUnitBenchDisplay(int w, int h)
{
    UseBuildProgramFolder();
    if (!StartHeadless3D(w, h) || !LoadGameDataTables())
        return false;
    RegisterUnitKinds();
    return true;
}

// Starts a frame over the whole w x h display with the unit benchmarks' projection (60 degrees,
// 1 m to 2 km); false when the display cannot draw.
inline bool BeginUnitBenchFrame(int w, int h)
{
    Renderer& r = *gRenderer;
    if (!r.BeginFrame())
        return false;
    r.SetProjection(0, 0, w, h, 60, 1, 2000);
    return true;
}

// The camera the model benchmarks look from: above the near edge, down toward the models.
inline void LookAtBenchModels()
{
    gRenderer->LoadIdentity();
    gRenderer->LookAt(195.0f, 80.0f, 60.0f, 195.0f, 200.0f, 10.0f, 0.0f, 0.0f, 1.0f);
}

// The game and battle a unit-drawing benchmark draws in, on the unit display of w x h; both go
// with the display when it is done. battle stays null when the machine cannot show it.
struct UnitBenchBattle {
    Game* game = nullptr;
    Battle* battle = nullptr;
    UnitBenchBattle(int w, int h)
    {
        if (!StartUnitBenchDisplay(w, h))
            return;
        game = new Game;
        gGame = game;
        gGameContext = game;
        battle = new Battle;
        battle->date = 4406;
        gBattle = battle;
    }
    ~UnitBenchBattle()
    {
        gBattle = nullptr;
        delete battle;
        gGame = nullptr;
        gGameContext = nullptr;
        delete game;
        FreeGameDataTables();
        delete gApplication;
        gApplication = nullptr;
    }
    UnitBenchBattle(const UnitBenchBattle&) = delete;
    UnitBenchBattle& operator=(const UnitBenchBattle&) = delete;
};

// A square battlefield of cells x cells whose ground stands at height(x, y), built and handed to
// the battle; heightUnit 0 keeps the map's default unit.
template <class Height>
Battlefield* BuildBenchBattlefield(Battle& battle, int cells, float heightUnit, Height height)
{
    return BuildBenchBattlefield(battle, cells, heightUnit, height, [](int, int) { return 0; });
}

// The same with a terrain code for every cell.
template <class Height, class Code>
Battlefield* BuildBenchBattlefield(Battle& battle, int cells, float heightUnit, Height height, Code code)
{
    auto* map = new Battlefield;
    if (heightUnit > 0.0f)
        map->SetHeightUnit(heightUnit);
    map->Allocate(cells, cells);
    for (int x = 0; x < cells; ++x)
        for (int y = 0; y < cells; ++y)
            map->SetCellSource(x, y, height(x, y), static_cast<uint8_t>(code(x, y)), 0);
    map->BuildTerrain();
    map->FinishTerrain();
    battle.SetBattlefield(map);
    return map;
}

// Runs frame() for every iteration and reports the frames a second.
template <class Frame> void MeasureFrames(benchmark::State& state, Frame frame)
{
    for (auto _ : state)
        frame();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
