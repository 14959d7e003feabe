/*
 * Checks how a flag's holder is settled, how a unit's strength at a point fades with distance, and
 * what a flag is worth to a side. The holder tests build a fresh battle, put a flag and units into
 * it, call UpdateHolder and then read contested and holder. The holder is a nation code, which
 * HolderSide turns into side 0 or 1. The side byte given to the fixture's Add runs the other way
 * from the side number: byte 1 makes a unit of side 0, byte 0 one of side 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/BattleFixture.h"

namespace {
// The flag goes into the battle's own list, and the returned pointer is for setting and reading
// fields; no test deletes it. The position is overwritten because a new flag already has one from
// its constructor.
ObjectiveFlag* AddFlag(Battle& battle, float x, float y)
{
    auto* flag = new ObjectiveFlag;
    flag->x = x;
    flag->y = y;
    battle.ObjectiveFlags().Append(flag);
    return flag;
}
} // namespace

TEST(ObjectiveFlag, HolderFollowsTheStrengthAround)
{
    struct Case {
        int32_t side0, side1;
        bool contested;
        int32_t holderSide;
    };
    // A side takes the flag in the cases where it has more than four times the other's men: 31
    // beats 7 (28), but 20 does not beat 6 (24). With 31 on both sides, or nobody at all, the flag
    // is contested.
    const Case cases[] = {
        {31, 31, true, -1}, {31, 7, false, 0}, {7, 31, false, 1}, {20, 6, true, -1}, {0, 0, true, -1}};
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    for (const Case& c : cases) {
        BattleFixture f;
        ObjectiveFlag* flag = AddFlag(*f.battle, 100, 100);
        // A marker that no case expects as a new holder, so finding 99 afterwards shows that
        // UpdateHolder left the field alone.
        flag->holder = 99;
        TestUnit* a = f.Add(Unit::kInfantry, 1, 110, 100);
        a->men = c.side0;
        a->forceIndex = ForceOfSide(0);
        TestUnit* b = f.Add(Unit::kInfantry, 0, 90, 100);
        b->men = c.side1;
        b->forceIndex = ForceOfSide(1);
        flag->UpdateHolder(false);
        EXPECT_EQ(flag->contested != 0, c.contested) << c.side0 << " " << c.side1;
        if (c.holderSide >= 0)
            EXPECT_EQ(flag->HolderSide(), c.holderSide);
        else
            EXPECT_EQ(flag->holder, 99) << "a contested flag keeps its holder";
    }
}

TEST(ObjectiveFlag, ASurrenderedSideLosesEveryFlag)
{
    BattleFixture f;
    ObjectiveFlag* flag = AddFlag(*f.battle, 100, 100);
    // Side 0 has 50 men right on the flag and no opponent there, so by strength it would hold it;
    // its state of 2 overrides that.
    f.Add(Unit::kInfantry, 1, 100, 100)->men = 50;
    f.battle->sideState[kAxisSide] = 2;
    // Cleared first, so that the 1 read below must come from this UpdateHolder call.
    f.battle->changeMark = 0;
    flag->UpdateHolder(false);
    EXPECT_FALSE(flag->contested);
    EXPECT_EQ(flag->holder, 5) << "side 1 has no units left";
    EXPECT_EQ(f.battle->changeMark, 1);
}

TEST(ObjectiveFlag, WhenSideOneHasFinishedEveryFlagGoesToSideZero)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    // Side 1 finished: the flag goes to side 0 under the nation of its first unit, or 0 when side
    // 0 has no unit left.
    for (bool withUnit : {true, false}) {
        BattleFixture f;
        ObjectiveFlag* flag = AddFlag(*f.battle, 100, 100);
        flag->holder = 7;
        // The finished side is the only one with men at the flag, so the result cannot come from
        // strength.
        TestUnit* enemy = f.Add(Unit::kInfantry, 0, 100, 100);
        enemy->men = 50;
        enemy->forceIndex = ForceOfSide(1);
        int32_t nation = 0;
        if (withUnit) {
            // Far outside the flag's reach, this unit adds no strength; it only supplies the
            // nation code the flag should take.
            TestUnit* own = f.Add(Unit::kInfantry, 1, 900, 900);
            own->forceIndex = ForceOfSide(0);
            nation = own->GetNationCode();
        }
        f.battle->sideState[kAlliedSide] = 2;
        flag->UpdateHolder(false);
        EXPECT_FALSE(flag->contested);
        EXPECT_EQ(flag->holder, nation) << withUnit;
        EXPECT_EQ(flag->HolderSide(), 0);
    }
}

// In the viewing player's count only what he sees holds ground; when one side's sum comes to 0
// the count is made again, now also with the unseen units of the side the flag would go to.
TEST(ObjectiveFlag, TheViewingPlayersCountSweepsAgainWhenASideHasNothing)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    struct Case {
        int32_t own;    // men of the viewing side 0 at the flag
        int32_t unseen; // men of side 1 the viewer has not spotted
        int32_t seen;   // men of side 1 the viewer sees
        bool visibleOnly;
        bool contested;
        int32_t holderSide;
    };
    const Case cases[] = {
        {31, 40, 0, false, true, -1}, // the full count: both above 30
        {31, 40, 0, true, false, 0},  // the player sees only his 31: side 1's sum is 0
        {31, 40, 5, true, false, 0},  // 31 against the 5 seen (31 > 20), no second sweep
        {31, 0, 40, true, true, -1},  // seen: both above 30
        {0, 40, 0, true, false, 1},   // nothing of side 0: the second sweep counts the unseen 40
    };
    for (const Case& c : cases) {
        BattleFixture f;
        f.shell.localSide = 0;
        ObjectiveFlag* flag = AddFlag(*f.battle, 100, 100);
        flag->holder = 99;
        auto add = [&f](uint8_t sideByte, int32_t men, int32_t spotted) {
            // A count of 0 adds no unit at all, so that side is truly absent from the flag.
            if (men == 0)
                return;
            TestUnit* u = f.Add(Unit::kInfantry, sideByte, 100, 110);
            u->men = men;
            u->forceIndex = ForceOfSide(sideByte ? 0 : 1);
            // Level 0 is the unseen unit, 2 a seen enemy, and 5 is given to the viewer's own men.
            u->spottedLevel = spotted;
        };
        add(1, c.own, 5);
        add(0, c.unseen, 0);
        add(0, c.seen, 2);
        flag->UpdateHolder(c.visibleOnly);
        const std::string label = std::to_string(c.own) + " " + std::to_string(c.unseen) + " " +
                                  std::to_string(c.seen) + " " + std::to_string(c.visibleOnly);
        EXPECT_EQ(flag->contested != 0, c.contested) << label;
        if (c.holderSide >= 0)
            EXPECT_EQ(flag->HolderSide(), c.holderSide) << label;
        else
            EXPECT_EQ(flag->holder, 99) << label;
    }
}

TEST(ObjectiveFlag, StrengthFallsOffAndSkipsFortificationsAndAircraft)
{
    BattleFixture f;
    const PerSideNumber<bool> pass{{true, true}};
    TestUnit* near = f.Add(Unit::kInfantry, 1, 120, 100);
    near->men = 10;
    EXPECT_EQ(ControlStrengthAt(*near, 100, 100, false, pass), 10);
    // At 20 m all 10 men count, at 62.5 m half of them, and at 100 m none.
    near->x = 162.5f;
    EXPECT_EQ(ControlStrengthAt(*near, 100, 100, false, pass), 5);
    near->x = 200.0f;
    EXPECT_EQ(ControlStrengthAt(*near, 100, 100, false, pass), 0);
    for (int32_t kind : {Unit::kFortification, Unit::kAircraft}) {
        // These stand on the point itself, where distance takes nothing away, so their kind
        // decides the 0.
        TestUnit* other = f.Add(kind, 1, 100, 100);
        EXPECT_EQ(ControlStrengthAt(*other, 100, 100, false, pass), 0);
    }
}

TEST(ObjectiveFlag, Values)
{
    BattleFixture f;
    ObjectiveFlag* flag = AddFlag(*f.battle, 1, 1);
    const std::pair<int32_t, float> sizes[] = {{0, 100.0f}, {1, 300.0f}, {2, 0.01f}};
    for (const auto& [size, value] : sizes) {
        flag->sizeClass = size;
        EXPECT_FLOAT_EQ(flag->ValueForSide(true, true), value);
    }
    // The size class is still 2 from the loop, yet the value is now 900 or 450 instead of 0.01:
    // these two fields take the flag off the plain size values.
    flag->sideBound = 1;
    flag->fullValue = 1;
    AddFlag(*f.battle, 2, 2);
    f.battle->sideCode = 0;
    EXPECT_FLOAT_EQ(flag->ValueForSide(true, true), 900.0f);
    EXPECT_FLOAT_EQ(flag->ValueForSide(false, true), 450.0f);
    EXPECT_FLOAT_EQ(flag->ValueForSide(false, false), 900.0f);
}

TEST(ObjectiveFlag, ANewFlagLiesNearTheOrigin)
{
    for (int i = 0; i < 20; ++i) {
        ObjectiveFlag flag;
        EXPECT_GE(flag.x, 50.0f);
        // The upper limit is exclusive: a coordinate of exactly 150 fails.
        EXPECT_LT(flag.x, 150.0f);
        EXPECT_GE(flag.y, 50.0f);
        EXPECT_LT(flag.y, 150.0f);
    }
}
