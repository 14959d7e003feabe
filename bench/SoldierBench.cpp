#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "bench/BenchDisplay.h"
#include "framework/Application.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "shell/Game.h"
#include "shell/GameOptions.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"

// Target: 60 squads of three men at mixed levels of detail (a tenth at the finest, the rest spread
// over the coarser levels as a battlefield view has them), with their shadows, in well under a
// frame's 16.7 ms at 1024 x 768.

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSquads = 60;
constexpr int kSquadType = 20;
// A spare row of the type table made a squad of three figure groups.
constexpr int kThreeManType = 760;
constexpr float kModelScale = 0.0125f;

struct Squads : UnitBenchBattle {
    std::vector<InfantryUnit*> units;
    Squads() : UnitBenchBattle(kWidth, kHeight)
    {
        if (!battle)
            return;
        Battlefield* map =
            BuildBenchBattlefield(*battle, 20, 1.0f, [](int x, int) { return 10.0f + std::sin(x * 0.3f); });
        map->LoadSoldierTextures();
        // A rifle squad shows one figure; a squad carrying a support weapon shows all three men.
        InfantryTypeRecord* three = gInfantryTypeTable.FindMutable(kThreeManType);
        const InfantryTypeRecord* squad = gInfantryTypeTable.Find(kSquadType);
        if (!three || !squad)
            return;
        *three = *squad;
        for (uint32_t& kind : three->figureKind)
            kind = 4;
        game->SetOption(kOptionThirdSquadMember, 1);
        for (int i = 0; i < kSquads; ++i) {
            auto* unit = new InfantryUnit();
            unit->InitialiseFromType(kThreeManType, 0, 3, 150.0f + 10.0f * static_cast<float>(i % 10),
                                     150.0f + 12.0f * static_cast<float>(i / 10),
                                     30.0f * static_cast<float>(i));
            // Their uniforms and weapons' pictures, as a battle sets its units up.
            unit->InitialiseForType();
            unit->active = 1;
            battle->UnitList().Append(unit);
            units.push_back(unit);
        }
    }
    void Frame()
    {
        Renderer& r = *gRenderer;
        if (!BeginUnitBenchFrame(kWidth, kHeight))
            return;
        LookAtBenchModels();
        // A tenth of the squads near enough for the finest figures, the rest spread out.
        static constexpr float kSizes[10] = {0.012f, 0.008f, 0.005f,  0.004f,  0.004f,
                                             0.003f, 0.003f, 0.0022f, 0.0022f, 0.0015f};
        for (size_t i = 0; i < units.size(); ++i) {
            InfantryUnit* unit = units[i];
            r.PushMatrix();
            r.Translate(unit->x, unit->y, unit->GetElevation());
            r.Scale(kModelScale, kModelScale, kModelScale);
            unit->Draw(true, kModelScale, kSizes[i % 10]);
            r.PopMatrix();
        }
        r.EndFrame();
    }
};

void BM_SixtySquadsAtMixedLevels(benchmark::State& state)
{
    Squads squads;
    if (!gRenderer || !squads.battle) {
        state.SkipWithError("no renderer or game data");
        return;
    }
    MeasureFrames(state, [&] { squads.Frame(); });
    // How many men stand in the frame, so a figure is read with its load.
    int men = 0;
    for (InfantryUnit* unit : squads.units)
        men += unit->GetFigureGroupCount();
    state.counters["men"] = men;
}
BENCHMARK(BM_SixtySquadsAtMixedLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
