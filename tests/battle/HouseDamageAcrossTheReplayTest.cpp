// A house hit and left standing keeps the damage the minute did it: the minute is computed, the
// map goes back to the turn's start for the replay, and the replay brings the damage back. After
// the replay's done, in the next turn and in the game saved then and read back, each structure
// stands as the minute left it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "shell/ShippedGameFixture.h"
#include "support/ProvingGround.h"

namespace {

struct StructureState {
    float damage = 0.0f;
    uint8_t destroyed = 0;
};

std::vector<StructureState> StructuresOf(Battle& battle)
{
    std::vector<StructureState> states;
    PointerList* all = battle.GetBattlefield()->Structures();
    for (int i = 0; all && i < all->Count(); ++i) {
        const auto* s = static_cast<const MapStructure*>(all->GetAt(i));
        states.push_back({s->damage, s->destroyed});
    }
    return states;
}

// The map's structures as the last step of the minute left them, before the replay's rewind.
class MinuteEnd : public BattleStepObserver {
  public:
    void AfterStep(Battle& battle, int32_t) override { computed = StructuresOf(battle); }
    std::vector<StructureState> computed;
};

class HouseDamageAcrossTheReplayTest : public ShippedGameFixture {};

} // namespace

TEST_F(HouseDamageAcrossTheReplayTest, AHouseHitAndStandingKeepsItsDamageThroughTheReplayAndTheSavedGame)
{
    Game& game = StartToMainScreen();
    Minimise();
    std::string error;
    const std::string path = MakeProvingGround(programDir_.Path(), "Guns_On_Tollen", error);
    ASSERT_FALSE(path.empty()) << error;
    const std::string saved = userDir_.File("between.qvf");
    int hitAndStanding = 0, lostAfterDone = 0, lostNextTurn = 0, lostRead = 0;
    // A house hit and left standing is a moment of play: the seeds (each set after loading) are
    // tried in turn from the first known to bring it until one brings it, the rest of that seed's
    // minutes played and checked too.
    int seedsWithout = 0;
    for (const uint32_t seed : {2u, 1u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u}) {
        if (hitAndStanding > 0)
            break;
        SCOPED_TRACE(seed);
        OpenAgainstTheComputer(game, path, 0, seed);
        ASSERT_NE(gBattle, nullptr);
        MinuteEnd watch;
        gBattle->stepObserver = &watch;
        gBattle->RunComputerTurn(0);
        gBattle->RunComputerTurn(1);
        gBattle->LeaveSetup();
        for (int minute = 1; minute <= 8 && !gBattle->IsOver() && !gBattle->endReport; ++minute) {
            Battle& battle = *gBattle;
            const std::vector<StructureState> before = StructuresOf(battle);
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            const std::vector<StructureState> computed = watch.computed;
            EndTheComputedMinute(battle);
            const std::vector<StructureState> afterDone = StructuresOf(battle);
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            const std::vector<StructureState> nextTurn = StructuresOf(battle);
            const uint32_t generator = gRandom.State();
            ASSERT_NO_FATAL_FAILURE(Save(game, saved));
            battle.stepObserver = nullptr;
            ASSERT_NO_FATAL_FAILURE(ReadBack(game, saved));
            ASSERT_NE(gBattle, nullptr);
            game.SetScreenMode(kScreenModeNone);
            gBattle->stepObserver = &watch;
            SeedRandom(generator);
            const std::vector<StructureState> read = StructuresOf(*gBattle);
            ASSERT_EQ(computed.size(), before.size());
            ASSERT_EQ(read.size(), before.size());
            for (size_t s = 0; s < before.size(); ++s) {
                if (!(computed[s].damage > before[s].damage) || computed[s].destroyed)
                    continue;
                ++hitAndStanding;
                // The saved game keeps damage to a twentieth of a point.
                const auto same = [&](const StructureState& state, float within) {
                    return std::fabs(state.damage - computed[s].damage) <= within && !state.destroyed;
                };
                lostAfterDone += same(afterDone[s], 0.0f) ? 0 : 1;
                lostNextTurn += same(nextTurn[s], 0.0f) ? 0 : 1;
                lostRead += same(read[s], 0.05f) ? 0 : 1;
                std::printf(
                    "seed %u minute %d structure %zu kind %d: damage %.2f -> %.2f computed, %.2f after "
                    "done, %.2f next turn, %.2f read back\n",
                    seed, minute, s,
                    static_cast<const MapStructure*>(
                        gBattle->GetBattlefield()->Structures()->GetAt(static_cast<int>(s)))
                        ->kind,
                    before[s].damage, computed[s].damage, afterDone[s].damage, nextTurn[s].damage,
                    read[s].damage);
                EXPECT_TRUE(same(afterDone[s], 0.0f)) << "minute " << minute << " structure " << s;
                EXPECT_TRUE(same(nextTurn[s], 0.0f)) << "minute " << minute << " structure " << s;
                EXPECT_TRUE(same(read[s], 0.05f)) << "minute " << minute << " structure " << s;
            }
        }
        if (gBattle)
            gBattle->stepObserver = nullptr;
        seedsWithout += hitAndStanding == 0 ? 1 : 0;
    }
    std::printf(
        "structures hit and left standing: %d (after %d seeds without one); damage lost or changed after "
        "done %d, in the next turn %d, read back %d\n",
        hitAndStanding, seedsWithout, lostAfterDone, lostNextTurn, lostRead);
    EXPECT_GT(hitAndStanding, 0) << "no structure was hit and left standing in " << seedsWithout << " seeds";
}
