#include <gtest/gtest.h>

#include "battle/BattleFixture.h"

namespace {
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
    const Case cases[] = {
        {31, 31, true, -1}, {31, 7, false, 0}, {7, 31, false, 1}, {20, 6, true, -1}, {0, 0, true, -1}};
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    for (const Case& c : cases) {
        BattleFixture f;
        ObjectiveFlag* flag = AddFlag(*f.battle, 100, 100);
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
    f.Add(Unit::kInfantry, 1, 100, 100)->men = 50;
    f.battle->sideState[kAxisSide] = 2;
    f.battle->changeMark = 0;
    flag->UpdateHolder(false);
    EXPECT_FALSE(flag->contested);
    EXPECT_EQ(flag->holder, 5) << "side 1 has no units left";
    EXPECT_EQ(f.battle->changeMark, 1);
}

TEST(ObjectiveFlag, StrengthFallsOffAndSkipsFortificationsAndAircraft)
{
    BattleFixture f;
    const PerSideNumber<bool> pass{{true, true}};
    TestUnit* near = f.Add(Unit::kInfantry, 1, 120, 100);
    near->men = 10;
    EXPECT_EQ(ControlStrengthAt(*near, 100, 100, false, pass), 10);
    near->x = 162.5f;
    EXPECT_EQ(ControlStrengthAt(*near, 100, 100, false, pass), 5);
    near->x = 200.0f;
    EXPECT_EQ(ControlStrengthAt(*near, 100, 100, false, pass), 0);
    for (int32_t kind : {Unit::kFortification, Unit::kAircraft}) {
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
        EXPECT_LT(flag.x, 150.0f);
        EXPECT_GE(flag.y, 50.0f);
        EXPECT_LT(flag.y, 150.0f);
    }
}
