#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"

namespace {

TEST(BattleEventTest, DueStepIsTheClockPlusTheDelayNeverBelowZero)
{
    Battle battle;
    struct Case {
        int32_t clock, delay, due;
    };
    for (const Case& c :
         {Case{3, -5, 0}, Case{0, 0, 0}, Case{2395, 10, 2405}, Case{-1, 1, 0}, Case{100, 0, 100}}) {
        battle.stepClock = c.clock;
        BattleEvent* event = battle.AddEvent(c.delay);
        EXPECT_EQ(event->dueStep, c.due) << c.clock << " " << c.delay;
    }
    // Appended in posting order, owned by the battle.
    ASSERT_EQ(battle.EventList().Count(), 5);
    EXPECT_EQ(static_cast<BattleEvent*>(battle.EventList().GetAt(2))->dueStep, 2405);
    EXPECT_TRUE(battle.EventList().OwnsItems());
}

} // namespace
