// A hit that shakes a vehicle's crew brings its next look round for threats (turning to face,
// backing away, smoke, an escape to cover) within 80 steps, two seconds: the timer that counts
// the steps to that look round is cut to at most 80. Watched in the shipped battles played
// computer against computer, step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/Game.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kMostSteps = 80;

// Each step the timer counts down one a tick; only a look round draws it afresh (80 steps or
// more) and so makes it rise against that count. A hit on the crew sets the alerted flag: a
// newly set flag is a shaken crew (one that looked round, and so cleared the flag, in the very
// step it was shaken is not seen). The ticks are the vehicle's own step counter.
class LookRoundWatcher : public BattleStepObserver {
  public:
    explicit LookRoundWatcher(std::string name) : name_(std::move(name)) {}

    void AfterStep(Battle& battle, int32_t step) override
    {
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            VehicleUnit* vehicle = static_cast<Unit*>(units.GetAt(i))->AsVehicleUnit();
            if (!vehicle)
                continue;
            auto found = seen_.find(vehicle);
            if (found == seen_.end()) {
                seen_[vehicle] = {vehicle->soundTimer, vehicle->alerted, vehicle->lastStep, -1};
                continue;
            }
            Seen& was = found->second;
            const int32_t ticks = static_cast<int32_t>(
                vehicle->lastStep >= was.ticks ? vehicle->lastStep - was.ticks : vehicle->lastStep);
            const int32_t counted = was.timer - ticks;
            // A cut only lowers the timer; a fresh draw is 80 steps or more above what is left.
            const bool lookedRound =
                ticks > 0 && (vehicle->soundTimer > counted ||
                              (vehicle->soundTimer >= kMostSteps && vehicle->soundTimer != counted));
            if (!vehicle->active || vehicle->removed) {
                if (was.waiting >= 0)
                    ++unfinished;
                was.waiting = -1;
            } else if (was.waiting >= 0) {
                was.waiting += ticks;
                if (lookedRound) {
                    Finish(was.waiting, step);
                    was.waiting = -1;
                }
            }
            if (vehicle->active && !vehicle->removed && vehicle->alerted && !was.alerted) {
                ++shaken;
                if (lookedRound) {
                    Finish(0, step);
                } else {
                    timerSum += vehicle->soundTimer;
                    if (vehicle->soundTimer > kMostSteps) {
                        ++overCap;
                        if (firstOver.empty())
                            firstOver = name_ + " step " + std::to_string(step) + ": timer " +
                                        std::to_string(vehicle->soundTimer);
                    }
                    if (was.waiting < 0)
                        was.waiting = 0;
                }
            }
            was.timer = vehicle->soundTimer;
            was.alerted = vehicle->alerted;
            was.ticks = vehicle->lastStep;
        }
    }

    void Finish(int32_t waited, int32_t step)
    {
        ++lookedRound;
        waitSum += waited;
        if (waited > kMostSteps) {
            ++late;
            if (firstLate.empty())
                firstLate = name_ + " step " + std::to_string(step) + ": waited " + std::to_string(waited);
        }
    }

    struct Seen {
        int32_t timer;
        uint8_t alerted;
        uint32_t ticks;
        int32_t waiting;
    };
    std::string name_;
    std::map<VehicleUnit*, Seen> seen_;
    int64_t shaken = 0;
    int64_t overCap = 0;
    int64_t timerSum = 0;
    int64_t lookedRound = 0;
    int64_t late = 0;
    int64_t waitSum = 0;
    int64_t unfinished = 0;
    std::string firstOver;
    std::string firstLate;
};

class ShakenCrewLooksRoundTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // Every shipped battle's first minutes over the seeds, the computer giving both sides' orders.
    void PlayEveryShippedBattle(std::initializer_list<uint32_t> seeds)
    {
        constexpr int kTurns = 6;
        Game& game = StartToMainScreen();
        Minimise();
        int64_t shaken = 0, overCap = 0, timerSum = 0, lookedRound = 0, late = 0, waitSum = 0;
        std::string firstOver;
        std::string firstLate;
        for (const Shipped& file : CopyShipped(programDir_.Path())) {
            for (uint32_t seed : seeds) {
                SCOPED_TRACE(file.file + " seed " + std::to_string(seed));
                Battle* battle = OpenAgainstTheComputer(game, file.path);
                ASSERT_NE(battle, nullptr);
                game.SetScreenMode(kScreenModeNone);
                SeedRandom(seed);
                LookRoundWatcher watcher(file.file + " seed " + std::to_string(seed));
                battle->stepObserver = &watcher;
                battle->RunComputerTurn(0);
                battle->RunComputerTurn(1);
                battle->LeaveSetup();
                for (int turn = 0; turn < kTurns && !battle->IsOver() && !battle->endReport; ++turn) {
                    battle->RunComputerTurn(0);
                    battle->RunComputerTurn(1);
                    battle->RunActionPhase(true, false);
                    EndTheComputedMinute(*battle);
                }
                battle->stepObserver = nullptr;
                std::printf(
                    "%-16s seed %4u: %lld crews shaken, %lld with the timer above 80, %lld looked round "
                    "(%lld after more than 80 steps)\n",
                    file.file.c_str(), seed, static_cast<long long>(watcher.shaken),
                    static_cast<long long>(watcher.overCap), static_cast<long long>(watcher.lookedRound),
                    static_cast<long long>(watcher.late));
                shaken += watcher.shaken;
                overCap += watcher.overCap;
                timerSum += watcher.timerSum;
                lookedRound += watcher.lookedRound;
                late += watcher.late;
                waitSum += watcher.waitSum;
                if (firstOver.empty())
                    firstOver = watcher.firstOver;
                if (firstLate.empty())
                    firstLate = watcher.firstLate;
            }
        }
        std::printf(
            "All: %lld crews shaken, the timer above 80 after %lld (mean timer %.1f); %lld looked round, "
            "mean wait %.1f steps, %lld after more than 80\n",
            static_cast<long long>(shaken), static_cast<long long>(overCap),
            shaken ? double(timerSum) / double(shaken) : 0.0, static_cast<long long>(lookedRound),
            lookedRound ? double(waitSum) / double(lookedRound) : 0.0, static_cast<long long>(late));
        EXPECT_GT(shaken, 20);
        EXPECT_GT(lookedRound, 20);
        EXPECT_EQ(overCap, 0) << "the first: " << firstOver;
        EXPECT_EQ(late, 0) << "the first: " << firstLate;
    }
};

TEST_F(ShakenCrewLooksRoundTest, AShakenCrewLooksRoundWithinEightySteps)
{
    PlayEveryShippedBattle({1944});
}

// The same over three seeds: a longer run, for tools and by hand.
TEST_F(ShakenCrewLooksRoundTest, DISABLED_OverThreeSeedsAShakenCrewLooksRoundWithinEightySteps)
{
    PlayEveryShippedBattle({1944, 7, 42});
}

} // namespace
