// Where the replay sends each shot: shipped battles fought by the computer on both sides, each
// computed minute replayed through the replay's own commands step by step, and every shot drawn
// at the moment it leaves. A shot aimed at a unit flies at that unit where the replay shows it; no
// shot flies to the map's corner unless something stands there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ReplayClock.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "models/BattleEffect.h"
#include "shell/ShippedGameFixture.h"
#include "units/Unit.h"

namespace {

// How far the drawn target may stand from the unit aimed at when the pass that made the shot
// ends: the unit's own motion of that step and a state its event of the same step put right.
constexpr float kTargetReach = 2.0f;
constexpr float kCornerReach = 1.0f;
constexpr int kMinutes = 3;

struct Tally {
    int atUnits = 0;
    int atTheUnit = 0;
    int atTheCorner = 0;
    std::string first;
};

bool UnitNear(Battle& battle, float x, float y, float reach)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        if (std::hypot(unit->x - x, unit->y - y) <= reach)
            return true;
    }
    return false;
}

// The shots that left at the step, in the order the replay made them, beside their events.
void LookAtShotsLeaving(Battle& battle, int32_t step, Tally& tally)
{
    std::vector<const BattleEvent*> leaving;
    ObjectList& events = battle.EventList();
    for (int i = 0; i < events.Count(); ++i) {
        const auto* event = static_cast<const BattleEvent*>(events.GetAt(i));
        if (event->kind == BattleEvent::EventShot && event->dueStep == step)
            leaving.push_back(event);
    }
    std::vector<const ShotEffect*> made;
    ObjectList& effects = battle.EffectList();
    for (int i = 0; i < effects.Count(); ++i) {
        const auto* shot = dynamic_cast<const ShotEffect*>(static_cast<BattleEffect*>(effects.GetAt(i)));
        if (shot && shot->startStep == step)
            made.push_back(shot);
    }
    ASSERT_EQ(made.size(), leaving.size()) << "step " << step;
    for (size_t i = 0; i < made.size(); ++i) {
        const BattleEvent& event = *leaving[i];
        const ShotEffect& shot = *made[i];
        ASSERT_EQ(shot.shooter, event.shooter);
        if (std::hypot(shot.targetX, shot.targetY) <= kCornerReach &&
            !UnitNear(battle, shot.targetX, shot.targetY, 5.0f)) {
            ++tally.atTheCorner;
            if (tally.first.empty() && event.shooter && event.targetUnit) {
                char line[200];
                std::snprintf(
                    line, sizeof line,
                    "step %d: model %d from (%.0f, %.0f) at a unit at (%.0f, %.0f) flies to (%.0f, %.0f)",
                    step, event.modelCode, event.x, event.y, event.targetUnit->x, event.targetUnit->y,
                    shot.targetX, shot.targetY);
                tally.first = line;
            }
        }
        if (!event.shooter || !event.targetUnit)
            continue;
        ++tally.atUnits;
        const float off = std::hypot(shot.targetX - event.targetUnit->x, shot.targetY - event.targetUnit->y);
        const float heading = std::atan2(shot.targetY - event.y, shot.targetX - event.x) * 57.29578f;
        const float toUnit =
            std::atan2(event.targetUnit->y - event.y, event.targetUnit->x - event.x) * 57.29578f;
        float turn = std::fabs(std::remainder(heading - toUnit, 360.0f));
        if (std::hypot(event.targetUnit->x - event.x, event.targetUnit->y - event.y) < 10.0f)
            turn = 0.0f;
        if (off <= kTargetReach && turn <= 5.0f)
            ++tally.atTheUnit;
    }
}

class ReplayedShotTargetTest : public ShippedGameFixture {};

} // namespace

TEST_F(ReplayedShotTargetTest, AShotAimedAtAUnitFliesAtItInTheReplayAndNoneAtTheCorner)
{
    Game& game = StartToMainScreen();
    const char* names[] = {"Ostrand Ridge", "Calder Lane", "Hollin Forest"};
    const uint32_t seeds[] = {1944, 7, 25};
    Tally all;
    for (const char* name : names) {
        for (uint32_t seed : seeds) {
            const Shipped* shipped = ShippedNamed(name);
            ASSERT_NE(shipped, nullptr) << name;
            OpenAgainstTheComputer(game, shipped->path, 0, seed);
            ASSERT_FALSE(HasFatalFailure());
            Battle& battle = *gBattle;
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.LeaveSetup();
            Tally tally;
            for (int minute = 1; minute <= kMinutes && !battle.IsOver(); ++minute) {
                battle.RunComputerTurn(0);
                battle.RunComputerTurn(1);
                battle.RunActionPhase(true, false);
                // Rewind (11), then the minute step by step as the replay plays it.
                battle.SetPlaybackMode(11);
                const int32_t end = battle.ReplayEndStep(false);
                for (int32_t step = 0; step <= end; ++step) {
                    battle.StepReplayTo(step);
                    LookAtShotsLeaving(battle, step, tally);
                    ASSERT_FALSE(HasFatalFailure());
                }
                EndTheComputedMinute(battle);
            }
            std::printf("%s seed %u: %d shots aimed at units, %d drawn flying at them, %d at the corner\n",
                        name, seed, tally.atUnits, tally.atTheUnit, tally.atTheCorner);
            EXPECT_EQ(tally.atTheUnit, tally.atUnits) << name << " seed " << seed;
            EXPECT_EQ(tally.atTheCorner, 0) << name << " seed " << seed << ": " << tally.first;
            all.atUnits += tally.atUnits;
            all.atTheUnit += tally.atTheUnit;
            all.atTheCorner += tally.atTheCorner;
        }
    }
    // The battles fight in these minutes: the check has shots to look at.
    EXPECT_GT(all.atUnits, 200);
}
