// Houses that fall in the minute, and the replay that shows them: the village of Tollen under a
// tank platoon's guns and the heavy battalion's shells, played by the computer on both sides with
// fog of war. However the player ends the replay of each minute (done at once, watched step by
// step to its end, jumped through, or watched, rewound and left part way), the done command leaves
// the battle's generator in the same state, and the battle goes on the same: two players who
// watch differently never part. The house falls at the point the replay reseeds the generator
// with, and the dust of its fall keeps a watched replay running past its last event.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/ShippedGameFixture.h"
#include "support/ProvingGround.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kDone = 10, kRewind = 11, kBack = 12, kForward = 14;
constexpr int kMinutes = 16;

enum Watching { kDoneAtOnce, kWatchedStepByStep, kJumpedThrough, kRewoundAndLeftPartWay };

struct Course {
    std::vector<uint32_t> afterDone; // the battle's generator after each done
    int housesFallen = 0;
    int firstFall = 0; // the minute of the first
    int losses[2] = {0, 0};
};

int Losses(const Unit& unit)
{
    if (unit.kind != Unit::kInfantry && unit.kind != Unit::kVehicle)
        return 0;
    return unit.casualties + (unit.active ? 0 : 1);
}

class ProvingGunsOnTollenTest : public ShippedGameFixture {
  protected:
    ProvingGunsOnTollenTest() : ShippedGameFixture(1024, 768) {}

    // The battle from the seed, the computer giving both sides' orders, each minute's replay
    // ended as told through the replay's own commands.
    static Course Play(Game& game, const std::string& path, uint32_t seed, Watching watching)
    {
        Course course;
        OpenAgainstTheComputer(game, path, 0, seed);
        if (!gBattle)
            return course;
        Battle& battle = *gBattle;
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.LeaveSetup();
        for (int minute = 1; minute <= kMinutes && !battle.IsOver() && !battle.endReport; ++minute) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            ObjectList& events = battle.EventList();
            for (int e = 0; e < events.Count(); ++e) {
                if (static_cast<BattleEvent*>(events.GetAt(e))->kind != BattleEvent::EventStructureHit)
                    continue;
                ++course.housesFallen;
                if (course.firstFall == 0)
                    course.firstFall = minute;
            }
            const int32_t end = battle.ReplayEndStep(false) + 10;
            switch (watching) {
            case kDoneAtOnce:
                break;
            case kWatchedStepByStep:
                for (int32_t step = 1; step <= end; ++step)
                    battle.StepReplayTo(step);
                break;
            case kJumpedThrough:
                for (int i = 0; i < 20; ++i)
                    battle.SetPlaybackMode(kForward);
                break;
            case kRewoundAndLeftPartWay:
                for (int i = 0; i < 20; ++i)
                    battle.SetPlaybackMode(kForward);
                battle.SetPlaybackMode(kRewind);
                for (int i = 0; i < 3; ++i)
                    battle.SetPlaybackMode(kForward);
                battle.SetPlaybackMode(kBack);
                break;
            }
            battle.HandleBattleCommand(kDone);
            course.afterDone.push_back(gRandom.State());
        }
        for (int i = 0; i < battle.UnitList().Count(); ++i) {
            const auto* unit = static_cast<const Unit*>(battle.UnitList().GetAt(i));
            course.losses[unit->side.IsAxis() ? 1 : 0] += Losses(*unit);
        }
        return course;
    }

    // Plays each seed's battle once for each way of ending the replays and compares the courses.
    void CompareWatchings(std::initializer_list<uint32_t> seeds)
    {
        Game& game = StartToMainScreen();
        Minimise();
        std::string error;
        const std::string path = MakeProvingGround(programDir_.Path(), "Guns_On_Tollen", error);
        ASSERT_FALSE(path.empty()) << error;
        int fallen = 0;
        for (const uint32_t seed : seeds) {
            SCOPED_TRACE(seed);
            std::vector<Course> courses;
            for (const Watching w : {kDoneAtOnce, kWatchedStepByStep, kJumpedThrough, kRewoundAndLeftPartWay})
                courses.push_back(Play(game, path, seed, w));
            ASSERT_EQ(courses.size(), 4u);
            for (size_t w = 0; w < courses.size(); ++w) {
                const Course& c = courses[w];
                std::printf("seed %u, replay ended %zu: houses fallen %d (first in minute %d), losses %d/%d, "
                            "generator after the last done %08x\n",
                            seed, w, c.housesFallen, c.firstFall, c.losses[0], c.losses[1],
                            c.afterDone.empty() ? 0u : c.afterDone.back());
            }
            fallen += courses[0].housesFallen;
            for (size_t w = 1; w < courses.size(); ++w) {
                SCOPED_TRACE(w);
                EXPECT_EQ(courses[w].afterDone, courses[0].afterDone);
                EXPECT_EQ(courses[w].housesFallen, courses[0].housesFallen);
                EXPECT_EQ(courses[w].losses[0], courses[0].losses[0]);
                EXPECT_EQ(courses[w].losses[1], courses[0].losses[1]);
            }
        }
        std::printf("houses fallen over the seeds: %d\n", fallen);
    }
};

} // namespace

// The comparisons hold in every seed, a house fallen or not: the step counter the replay left
// behind parted the battles with no house down, and a fallen house's dust keeps a replay running
// longer still. Houses fall here in about one battle in eight (seed 5 brought one down in minute 11
// before a struck vehicle's round burst where it stood); how many fell is printed, and the longer
// run plays more seeds.
TEST_F(ProvingGunsOnTollenTest, HowTheReplayOfAFallenHouseIsWatchedLeavesTheBattleAlone)
{
    CompareWatchings({5});
}

// The same over more seeds, fallen houses or none: a longer run, for tools and by hand.
TEST_F(ProvingGunsOnTollenTest, DISABLED_HowTheReplayIsWatchedLeavesTheBattleAloneOverMoreSeeds)
{
    CompareWatchings({5, 7, 1944});
}
