// The reaction clock counts up one a step from its start, and a unit looks for a new target once
// it has run long enough. A unit kept from looking for a long time (a team still setting up its
// weapon, a squad that broke and ran) must look as soon as it may: however long it waited, its
// clock never reads as "not yet". Watched in the shipped battles played computer against
// computer, step by step, for longer than the clock's 16 bits can count signed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

    struct Play {
        std::string battle;
        uint32_t seed;
    };

    // Totals over the plays.
    struct Totals {
        int plays = 0;
        int64_t fell = 0, fellElsewhere = 0, longWaiters = 0, freeAfter = 0, notYet = 0, searched = 0;
        std::string firstElsewhere;
        std::string firstNotYet;
    };

    // The shipped battles and seeds in turn, twenty minutes each, the computer giving both sides'
    // orders, until units free to look after a long wait have been seen `enough` times and one of
    // them has looked (every play when `enough` is 0).
    void PlayShipped(const std::vector<Play>& plays, int64_t enough)
    {
        // 32,768 steps are 13 minutes 39 seconds: a unit kept from looking since the first step
        // passes them in the fourteenth minute.
        constexpr int kTurns = 20;
        Totals all;
        Game& game = StartToMainScreen();
        Minimise();
        const std::vector<Shipped> shipped = CopyShipped(programDir_.Path());
        for (const Play& play : plays) {
            if (enough > 0 && all.freeAfter >= enough && all.searched > 0)
                break;
            const auto file = std::find_if(shipped.begin(), shipped.end(),
                                           [&](const Shipped& s) { return s.file == play.battle; });
            EXPECT_NE(file, shipped.end()) << play.battle << " is shipped";
            if (file == shipped.end())
                continue;
            const std::string name = play.battle + " seed " + std::to_string(play.seed);
            SCOPED_TRACE(name);
            Battle* battle = OpenAgainstTheComputer(game, file->path);
            EXPECT_NE(battle, nullptr);
            if (!battle)
                continue;
            game.SetScreenMode(kScreenModeNone);
            SeedRandom(play.seed);
            ClockWatcher watcher(name);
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
            std::printf("%-20s seed %4u, %2d minutes: %lld units waited %d steps; free to look after it %lld "
                        "unit-steps, %lld of them not yet; %lld searches after it\n",
                        play.battle.c_str(), play.seed, turn, static_cast<long long>(watcher.longWaiters),
                        kLongWait, static_cast<long long>(watcher.freeAfterLongWait),
                        static_cast<long long>(watcher.notYet),
                        static_cast<long long>(watcher.searchedAfterLongWait));
            ++all.plays;
            all.fell += watcher.fell;
            all.fellElsewhere += watcher.fellElsewhere;
            all.longWaiters += watcher.longWaiters;
            all.freeAfter += watcher.freeAfterLongWait;
            all.notYet += watcher.notYet;
            all.searched += watcher.searchedAfterLongWait;
            if (all.firstElsewhere.empty())
                all.firstElsewhere = watcher.firstElsewhere;
            if (all.firstNotYet.empty())
                all.firstNotYet = watcher.firstNotYet;
        }
        std::printf("All %d plays: %lld falls of a clock, %lld not to a fresh start; %lld units waited %d "
                    "steps, free to look after it %lld unit-steps, %lld of them not yet; %lld searches "
                    "after it\n",
                    all.plays, static_cast<long long>(all.fell), static_cast<long long>(all.fellElsewhere),
                    static_cast<long long>(all.longWaiters), kLongWait, static_cast<long long>(all.freeAfter),
                    static_cast<long long>(all.notYet), static_cast<long long>(all.searched));
        // Whatever the draw: a clock falls only to a fresh start, and a unit free to look after
        // however long a wait is never told "not yet".
        EXPECT_EQ(all.fellElsewhere, 0) << "the first: " << all.firstElsewhere;
        EXPECT_EQ(all.notYet, 0) << "the first: " << all.firstNotYet;
        // And the plays did show the moment watched: a unit free to look after a long wait, and
        // one looking then.
        EXPECT_GT(all.freeAfter, 0) << "no unit free to look after a long wait in " << all.plays << " plays";
        EXPECT_GT(all.searched, 0) << "no search after a long wait in " << all.plays << " plays";
    }
};

// A long wait ending with the unit free to look comes only in some battles from some seeds, and
// which ones moves with every rule of play mended: the battles and seeds below are played in turn
// until the moment has come twice, most often within the first two or three plays.
TEST_F(ReactionClockInPlayTest, ALongWaitNeverReadsAsNotYet)
{
    PlayShipped({{"Calder Lane", 1944},
                 {"Brennet Crossroads", 42},
                 {"Hollin Forest", 1944},
                 {"Wessel Crossing", 42},
                 {"Calder Lane", 7},
                 {"Brennet Crossroads", 1944},
                 {"Hollin Forest", 42},
                 {"Wessel Crossing", 7},
                 {"Calder Lane", 42},
                 {"Tollen Bridge", 42},
                 {"Brennet Crossroads", 7},
                 {"Hollin Forest", 7}},
                2);
}

// Every shipped battle over three seeds: a longer run, for tools and by hand.
TEST_F(ReactionClockInPlayTest, DISABLED_OverEveryShippedBattleALongWaitNeverReadsAsNotYet)
{
    std::vector<Play> plays;
    for (const std::string& file : ShippedFiles({".qve"}))
        for (uint32_t seed : {1944u, 7u, 42u})
            plays.push_back({std::filesystem::path(file).stem().string(), seed});
    PlayShipped(plays, 0);
}

} // namespace
