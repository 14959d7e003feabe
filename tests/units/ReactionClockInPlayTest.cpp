// The reaction clock counts up one a step from its start, and a unit looks for a new target once
// it has run long enough. A unit kept from looking for a long time (a team still setting up its
// weapon, a squad that broke and ran) must look as soon as it may: however long it waited, its
// clock never reads as "not yet". Watched in the shipped battles played computer against
// computer, step by step, for longer than the clock's 16 bits can count signed.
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
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"

namespace {

// A clock falls only to a fresh start: a roll (a buttoned-up crew's 240 steps below zero at the
// lowest), or a rule's 800 or 1,200 steps, counted on by the step that set it.
constexpr int32_t kLowestStart = -240;
constexpr int32_t kHighestStart = 1201;
// Longer than any wait the rule gives ((n + 2) x 40 steps, n at most 22), and past the top of a
// signed 16-bit count.
constexpr int32_t kLongWait = 32768;

// Infantry the step may let look for a target: in play and present, not carried, steady enough,
// not captured, its weapon set up, not holding its fire, not under a count of seconds, and not
// closing in on a point to assault.
bool FreeToLook(InfantryUnit& unit)
{
    return unit.active && unit.removed == 0 && unit.IsPresent() && !unit.IsPassenger(false) &&
           unit.GetMoraleState() < 5 && !unit.captured && !unit.freed && unit.nextShotDelay >= 0.0f &&
           !unit.HoldsFire() && unit.aimTime != 99.0f && unit.secondCountdown == 0.0f && !unit.areaTarget;
}

class ClockWatcher : public BattleStepObserver {
  public:
    explicit ClockWatcher(std::string name) : name_(std::move(name)) {}

    void AfterStep(Battle& battle, int32_t step) override
    {
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            Unit* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind != Unit::kInfantry && unit->kind != Unit::kVehicle)
                continue;
            if (!unit->active || unit->removed != 0) {
                seen_.erase(unit);
                continue;
            }
            const int32_t clock = static_cast<int16_t>(unit->reactionCountdown);
            auto found = seen_.find(unit);
            if (found == seen_.end()) {
                seen_[unit] = {clock, 0};
                continue;
            }
            Seen& was = found->second;
            if (clock < was.clock && clock >= kLowestStart && clock <= kHighestStart) {
                ++fell;
                if (was.waited >= kLongWait)
                    ++searchedAfterLongWait;
                was.waited = 0;
            } else {
                if (clock < was.clock) {
                    ++fellElsewhere;
                    if (firstElsewhere.empty())
                        firstElsewhere = name_ + " step " + std::to_string(step) + ": " +
                                         std::to_string(was.clock) + " -> " + std::to_string(clock);
                }
                ++was.waited;
            }
            was.clock = clock;
            if (was.waited == kLongWait)
                ++longWaiters;
            if (was.waited >= kLongWait && unit->kind == Unit::kInfantry) {
                auto* infantry = static_cast<InfantryUnit*>(unit);
                if (!FreeToLook(*infantry))
                    continue;
                ++freeAfterLongWait;
                if (!infantry->ReactionTimeElapsed()) {
                    ++notYet;
                    if (firstNotYet.empty())
                        firstNotYet = name_ + " step " + std::to_string(step) + ": waited " +
                                      std::to_string(was.waited) + " steps, clock reads " +
                                      std::to_string(clock);
                }
            }
        }
    }

    struct Seen {
        int32_t clock;
        int32_t waited;
    };
    std::string name_;
    std::map<Unit*, Seen> seen_;
    int64_t fell = 0;
    int64_t fellElsewhere = 0;
    int64_t longWaiters = 0;
    int64_t freeAfterLongWait = 0;
    int64_t notYet = 0;
    int64_t searchedAfterLongWait = 0;
    std::string firstElsewhere;
    std::string firstNotYet;
};

class ReactionClockInPlayTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // The named shipped battles (all of them when none is named) over the seeds, twenty minutes
    // each, the computer giving both sides' orders.
    void PlayShipped(std::initializer_list<std::string> battles, std::initializer_list<uint32_t> seeds)
    {
        // 32,768 steps are 13 minutes 39 seconds: a unit kept from looking since the first step
        // passes them in the fourteenth minute.
        constexpr int kTurns = 20;
        Game& game = StartToMainScreen();
        Minimise();
        int64_t fell = 0, fellElsewhere = 0, longWaiters = 0, freeAfter = 0, notYet = 0, searched = 0;
        std::string firstElsewhere;
        std::string firstNotYet;
        for (const Shipped& file : CopyShipped(programDir_.Path())) {
            for (uint32_t seed : seeds) {
                if (battles.size() != 0 &&
                    std::find(battles.begin(), battles.end(), file.file) == battles.end())
                    continue;
                SCOPED_TRACE(file.file + " seed " + std::to_string(seed));
                Battle* battle = OpenAgainstTheComputer(game, file.path);
                ASSERT_NE(battle, nullptr);
                game.SetScreenMode(kScreenModeNone);
                SeedRandom(seed);
                ClockWatcher watcher(file.file + " seed " + std::to_string(seed));
                battle->stepObserver = &watcher;
                battle->RunComputerTurn(0);
                battle->RunComputerTurn(1);
                battle->LeaveSetup();
                int turn = 0;
                for (; turn < kTurns && !battle->IsOver() && !battle->endReport; ++turn) {
                    battle->RunComputerTurn(0);
                    battle->RunComputerTurn(1);
                    battle->RunActionPhase(true, false);
                    EndTheComputedMinute(*battle);
                }
                battle->stepObserver = nullptr;
                std::printf(
                    "%-20s seed %4u, %2d minutes: %lld units waited %d steps; free to look after it %lld "
                    "unit-steps, %lld of them not yet; %lld searches after it\n",
                    file.file.c_str(), seed, turn, static_cast<long long>(watcher.longWaiters), kLongWait,
                    static_cast<long long>(watcher.freeAfterLongWait), static_cast<long long>(watcher.notYet),
                    static_cast<long long>(watcher.searchedAfterLongWait));
                fell += watcher.fell;
                fellElsewhere += watcher.fellElsewhere;
                longWaiters += watcher.longWaiters;
                freeAfter += watcher.freeAfterLongWait;
                notYet += watcher.notYet;
                searched += watcher.searchedAfterLongWait;
                if (firstElsewhere.empty())
                    firstElsewhere = watcher.firstElsewhere;
                if (firstNotYet.empty())
                    firstNotYet = watcher.firstNotYet;
            }
        }
        std::printf(
            "All: %lld falls of a clock, %lld not to a fresh start; %lld units waited %d steps, free to "
            "look after it %lld unit-steps, %lld of them not yet; %lld searches after it\n",
            static_cast<long long>(fell), static_cast<long long>(fellElsewhere),
            static_cast<long long>(longWaiters), kLongWait, static_cast<long long>(freeAfter),
            static_cast<long long>(notYet), static_cast<long long>(searched));
        // The battles do keep some units from looking that long, and let them look again after.
        EXPECT_GT(longWaiters, 0);
        EXPECT_GT(freeAfter, 0);
        EXPECT_EQ(fellElsewhere, 0) << "the first: " << firstElsewhere;
        EXPECT_EQ(notYet, 0) << "the first: " << firstNotYet;
        EXPECT_GT(searched, 0);
    }
};

// Two battles whose seeds keep units from looking past the clock's half and free them after.
TEST_F(ReactionClockInPlayTest, ALongWaitNeverReadsAsNotYet)
{
    PlayShipped({"Brennet Crossroads", "Hollin Forest"}, {7});
}

// Every shipped battle over three seeds: a longer run, for tools and by hand.
TEST_F(ReactionClockInPlayTest, DISABLED_OverEveryShippedBattleALongWaitNeverReadsAsNotYet)
{
    PlayShipped({}, {1944, 7, 42});
}

} // namespace
