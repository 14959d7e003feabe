#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/PlanGroup.h"
#include "shell/GameFixture.h"
#include "units/Unit.h"

namespace {

// The first shipped scenario the build made, copied where the game looks for scenarios.
std::string CopyFirstShipped(const std::filesystem::path& programFolder)
{
    const std::filesystem::path from = std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios";
    const std::filesystem::path to = programFolder / "Scenarios";
    std::filesystem::create_directories(to);
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(from))
        if (entry.path().extension() == ".qve")
            found.push_back(entry.path());
    if (found.empty())
        return {};
    std::sort(found.begin(), found.end());
    std::filesystem::copy_file(found.front(), to / found.front().filename(),
                               std::filesystem::copy_options::overwrite_existing);
    return (to / found.front().filename()).string();
}

bool LoadScenario(Game& game, const std::string& path, uint32_t seed)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 5))
        return false;
    game.SetStartingFromList(true);
    SeedRandom(seed);
    const bool read = game.ReadSavedGame(in, nullptr);
    game.SetStartingFromList(false);
    in.Close();
    return read;
}

// FNV-1a over the plain values that make a battle's state.
struct Digest {
    uint64_t value = 1469598103934665603ull;
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    template <typename T> void Add(T v) { Add(&v, sizeof v); }
};

uint64_t StateDigest(Battle& battle)
{
    Digest d;
    d.Add(gRandom.State());
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        d.Add(unit->x);
        d.Add(unit->y);
        d.Add(unit->facing);
        d.Add(unit->stress);
        d.Add(unit->present);
        d.Add(unit->casualties);
        d.Add(unit->hide);
        d.Add(unit->waypointCount);
        for (int32_t w = 0; w < unit->waypointCount && w < Unit::kMaxWaypoints; ++w) {
            d.Add(unit->waypoints[w].x);
            d.Add(unit->waypoints[w].y);
            d.Add(unit->waypoints[w].orderType);
        }
    }
    for (ObjectList* plan : battle.planGroups) {
        if (!plan)
            continue;
        for (int g = 0; g < plan->Count(); ++g) {
            auto* group = static_cast<PlanGroup*>(plan->GetAt(g));
            d.Add(group->kind);
            for (int i = 0; i < group->Count(); ++i)
                d.Add(units.IndexOf(group->GetAt(i)));
        }
    }
    return d.value;
}

} // namespace

class WholeBattleTest : public GameFixture {
  protected:
    void SetUp() override
    {
        Open(1024, 768);
        scenario_ = CopyFirstShipped(programDir_.Path());
    }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // Every waypoint of a side's unit is ground the unit may enter (exit points past an edge
    // aside); no unit stands in two groups.
    void CheckOrders(Battle& battle, int turn)
    {
        const Battlefield& map = *battle.GetBattlefield();
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (!unit->present)
                continue;
            for (int32_t w = 0; w < unit->waypointCount; ++w) {
                const float x = unit->waypoints[w].x;
                const float y = unit->waypoints[w].y;
                if (x < 0.0f || y < 0.0f || x >= map.WidthMetres() || y >= map.HeightMetres())
                    continue;
                EXPECT_TRUE(unit->CanEnter(x, y, 0)) << "turn " << turn << ": unit " << i << " waypoint " << w
                                                     << " at (" << x << ", " << y << ")";
            }
        }
        std::set<RootObject*> grouped;
        for (ObjectList* plan : battle.planGroups) {
            if (!plan)
                continue;
            for (int g = 0; g < plan->Count(); ++g) {
                auto* group = static_cast<PlanGroup*>(plan->GetAt(g));
                for (int i = 0; i < group->Count(); ++i)
                    EXPECT_TRUE(grouped.insert(group->GetAt(i)).second)
                        << "turn " << turn << ": a unit in two groups";
            }
        }
    }

    int OrderedUnits(Battle& battle, int32_t side)
    {
        int n = 0;
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->present && (unit->side != 0 ? 0 : 1) == side && unit->waypointCount > 0)
                ++n;
        }
        return n;
    }

    // The computer plans both sides: their set-up, then turns of orders, each followed by the
    // computed minute run to its end. The minutes are driven here rather than through the turn
    // commands, so that the end-of-battle rules do not stop the battle before the turns are played.
    std::vector<uint64_t> PlayBattle(Game& game, int turns)
    {
        std::vector<uint64_t> digests;
        EXPECT_TRUE(LoadScenario(game, scenario_, 4321));
        if (!gBattle)
            return digests;
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(0);
        game.SetFogOfWar(0);
        Battle& battle = *gBattle;
        EXPECT_TRUE(battle.inSetup);
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.inSetup = 0;
        battle.PrepareFirstTurn();
        digests.push_back(StateDigest(battle));
        std::printf("set-up: digest %016llx\n", static_cast<unsigned long long>(digests.back()));
        ObjectList& units = battle.UnitList();
        for (int turn = 1; turn <= turns; ++turn) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            CheckOrders(battle, turn);
            const int ordered0 = OrderedUnits(battle, 0);
            const int ordered1 = OrderedUnits(battle, 1);
            battle.RunActionPhase(true, false);
            battle.StepReplayTo(battle.ReplayEndStep(false) + 10);
            for (int i = 0; i < units.Count(); ++i)
                static_cast<Unit*>(units.GetAt(i))->SaveTurnStartState();
            battle.EventList().RemoveAll(true);
            ++battle.currentTurn;
            digests.push_back(StateDigest(battle));
            std::printf("turn %d: side 0 ordered %d, side 1 ordered %d, digest %016llx\n", turn, ordered0,
                        ordered1, static_cast<unsigned long long>(digests.back()));
        }
        return digests;
    }

    std::string scenario_;
};

TEST_F(WholeBattleTest, TheComputerPlaysBothSidesAlikeFromOneSeed)
{
    ASSERT_FALSE(scenario_.empty());
    Game& game = StartToMainScreen();
    const std::vector<uint64_t> first = PlayBattle(game, 3);
    ASSERT_GE(first.size(), 2u);
    const std::vector<uint64_t> second = PlayBattle(game, 3);
    EXPECT_EQ(first, second);
}
