#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/ObjectiveFlag.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanningGlobals.h"
#include "tests/battle/BattleFixture.h"

namespace {

class ObjectivePlanningTest : public ::testing::Test {
  protected:
    ObjectivePlanningTest()
    {
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
        battle().sideCode = 2;
        SeedRandom(7);
    }
    Battle& battle() { return *fixture_.battle; }
    float Width() { return battle().GetBattlefield()->WidthMetres(); }
    float Height() { return battle().GetBattlefield()->HeightMetres(); }
    ObjectiveFlag* Point(float x, float y, int32_t kind = 0)
    {
        auto* point = new ObjectiveFlag(x, y, kind);
        battle().ObjectiveFlags().Append(point);
        return point;
    }
    ObjectiveGroup* GroupAt(int i)
    {
        return static_cast<ObjectiveGroup*>(battle().objectiveGroups->GetAt(i));
    }
    int GroupCount() { return battle().objectiveGroups ? battle().objectiveGroups->Count() : -1; }

    BattleFixture fixture_{40, 40};
};

} // namespace

TEST_F(ObjectivePlanningTest, ABattleWithoutPointsOrSetupAreasGetsOneGroupAtTheCentre)
{
    battle().PlanObjectives();
    ASSERT_EQ(GroupCount(), 1);
    ObjectiveGroup* group = GroupAt(0);
    EXPECT_FLOAT_EQ(group->centreX, Width() / 2.0f);
    EXPECT_FLOAT_EQ(group->centreY, Height() / 2.0f);
    ASSERT_EQ(battle().ObjectiveFlags().Count(), 1);
    EXPECT_EQ(static_cast<ObjectiveFlag*>(battle().ObjectiveFlags().GetAt(0))->sizeClass, 2);
    EXPECT_FLOAT_EQ(group->weight, 1.0f) << "the only point carries the whole value";
}

TEST_F(ObjectivePlanningTest, ASecondCallChangesNothing)
{
    Point(100.0f, 100.0f);
    Point(600.0f, 600.0f);
    battle().PlanObjectives();
    ObjectList* groups = battle().objectiveGroups;
    const int count = GroupCount();
    const uint32_t state = gRandom.State();
    battle().PlanObjectives();
    EXPECT_EQ(battle().objectiveGroups, groups);
    EXPECT_EQ(GroupCount(), count);
    EXPECT_EQ(gRandom.State(), state) << "nothing drawn";
    EXPECT_EQ(battle().ObjectiveFlags().Count(), 2);
}

TEST_F(ObjectivePlanningTest, PointsMergeAtUpTo125MetresAndFixedGroupsNever)
{
    struct Case {
        const char* name;
        float apart;
        int32_t secondKind;
        int groups;
    };
    const Case cases[] = {
        {"125 m apart merge", 125.0f, 0, 1},
        {"126 m apart stay apart", 126.0f, 0, 2},
        {"an own set-up point is never merged", 20.0f, 3, 2},
    };
    for (const Case& c : cases) {
        DeleteAndNull(battle().objectiveGroups);
        battle().ObjectiveFlags().RemoveAll(true);
        ObjectiveFlag* a = Point(200.0f, 300.0f, 1);
        ObjectiveFlag* b = Point(200.0f + c.apart, 300.0f, c.secondKind);
        battle().PlanObjectives();
        ASSERT_EQ(GroupCount(), c.groups) << c.name;
        if (c.groups == 1) {
            // The large flag (300) pulls the centre three times as hard as the small one (100).
            EXPECT_NEAR(GroupAt(0)->centreX, (a->x * 300.0f + b->x * 100.0f) / 400.0f, 0.01f) << c.name;
            EXPECT_EQ(GroupAt(0)->Count(), 2) << c.name;
        }
        if (c.secondKind == 3) {
            EXPECT_FALSE(GroupAt(0)->fixed) << c.name;
            EXPECT_TRUE(GroupAt(1)->fixed) << c.name;
        }
    }
}

TEST_F(ObjectivePlanningTest, WeightsShareTheValueAndGrowInTheEnemysHalf)
{
    // Side 1 owns edge 2 (x = width), side 0 edge 0: the enemy's half is x below the middle.
    battle().edgeOwner[0] = 0;
    battle().edgeOwner[2] = 1;
    Point(Width() * 0.25f, 300.0f, 1);
    Point(Width() * 0.75f, 300.0f, 0);
    battle().PlanObjectives();
    ASSERT_EQ(GroupCount(), 2);
    EXPECT_FLOAT_EQ(GroupAt(0)->PositionFactor(), 1.5f);
    EXPECT_FLOAT_EQ(GroupAt(0)->weight, 1.5f * 0.75f);
    EXPECT_FLOAT_EQ(GroupAt(1)->PositionFactor(), 1.0f);
    EXPECT_FLOAT_EQ(GroupAt(1)->weight, 0.25f);
}

TEST_F(ObjectivePlanningTest, AZeroTotalGivesEachGroupItsPlaceFactorOverTheGroupCount)
{
    battle().edgeOwner[0] = 0;
    battle().edgeOwner[2] = 1;
    // Side-bound flags that score nothing for the planned side, and no key flag drawn for a
    // defender: the points are worth 0 in all.
    gSideCodeIsOpponent = true;
    battle().sideCode = 0;
    for (int i = 0; i < 6; ++i) {
        ObjectiveFlag* flag = Point(100.0f + 130.0f * static_cast<float>(i), 400.0f, 0);
        flag->sideBound = 1;
        flag->fullValue = 0;
    }
    // A worthless point is still taken one time in four: a seed that takes some.
    for (uint32_t seed = 1; seed < 20 && GroupCount() <= 0; ++seed) {
        DeleteAndNull(battle().objectiveGroups);
        SeedRandom(seed);
        battle().PlanObjectives();
    }
    const int count = GroupCount();
    ASSERT_GT(count, 0);
    EXPECT_LT(count, 6);
    for (int i = 0; i < count; ++i) {
        ObjectiveGroup* group = GroupAt(i);
        EXPECT_FLOAT_EQ(group->weight, group->PositionFactor() / static_cast<float>(count));
        EXPECT_TRUE(std::isfinite(group->centreX));
    }
    EXPECT_FALSE(battle().keyPointChosen) << "a defender leaves the key flag alone";
}

TEST_F(ObjectivePlanningTest, TheKeyFlagIsDrawnOnceAndKeptAfterALoad)
{
    for (int i = 0; i < 3; ++i)
        Point(100.0f + 200.0f * static_cast<float>(i), 400.0f, 0)->sideBound = 1;
    battle().PlanObjectives();
    int keys = 0;
    for (int i = 0; i < 3; ++i)
        keys += static_cast<ObjectiveFlag*>(battle().ObjectiveFlags().GetAt(i))->fullValue;
    EXPECT_EQ(keys, 1);
    // As after a load: no groups, the mark not kept, but a flag is marked the key already.
    DeleteAndNull(battle().objectiveGroups);
    battle().keyPointChosen = 0;
    std::vector<uint8_t> before;
    for (int i = 0; i < 3; ++i)
        before.push_back(static_cast<ObjectiveFlag*>(battle().ObjectiveFlags().GetAt(i))->fullValue);
    battle().PlanObjectives();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<ObjectiveFlag*>(battle().ObjectiveFlags().GetAt(i))->fullValue, before[i]);
}

TEST_F(ObjectivePlanningTest, WithoutARouteTheSetupAreaPointIsTheMiddleOfTheEdge)
{
    struct Case {
        const char* name;
        int ownArea;
        int otherArea;
        float x;
        float y;
        int32_t kind;
    };
    // Side 1's edge is 2 (x = width), side 0's edge 0.
    const float w = Width();
    const float h = Height();
    const Case cases[] = {
        {"own area: on the own edge", 1, 0, w, h / 2.0f, 3},
        // The along-edge coordinate is already the middle, so any r leaves it there.
        {"the other side's area: into the map", 0, 1, 0.35f * w, h / 2.0f, 2},
    };
    for (const Case& c : cases) {
        DeleteAndNull(battle().objectiveGroups);
        battle().ObjectiveFlags().RemoveAll(true);
        battle().UnitList().RemoveAll(true);
        battle().sideSetupArea[kAlliedSide] = static_cast<uint8_t>(c.ownArea);
        battle().sideSetupArea[kAxisSide] = static_cast<uint8_t>(c.otherArea);
        TestUnit* lead = fixture_.Add(Unit::kInfantry, 0, 300.0f, 300.0f);
        lead->mayLead = 1;
        lead->canEnter = [](float, float) { return false; };
        Point(300.0f, 300.0f, 0);
        battle().PlanObjectives();
        ASSERT_EQ(GroupCount(), 2) << c.name;
        ObjectiveGroup* group = GroupAt(1);
        EXPECT_TRUE(group->fixed) << c.name;
        auto* point = static_cast<ObjectiveFlag*>(group->GetAt(0));
        EXPECT_FLOAT_EQ(point->x, c.x) << c.name;
        EXPECT_FLOAT_EQ(point->y, c.y) << c.name;
        EXPECT_EQ(point->sizeClass, c.kind) << c.name;
        EXPECT_EQ(battle().ObjectiveFlags().Count(), 2) << c.name;
    }
}

TEST_F(ObjectivePlanningTest, AnOperationScoredByObjectivesMergesEveryPoint)
{
    Operation operation;
    gOperation = &operation;
    operation.scoringKind = 2;
    Point(100.0f, 100.0f, 0);
    Point(150.0f, 100.0f, 0);
    Point(600.0f, 600.0f, 0);
    const uint32_t state = gRandom.State();
    battle().PlanObjectives();
    EXPECT_EQ(GroupCount(), 2);
    EXPECT_EQ(gRandom.State(), state) << "every point is taken without a draw";
    EXPECT_EQ(battle().ObjectiveFlags().Count(), 3) << "no front-line points";
    gOperation = nullptr;
}

// In an operation scored by its front, the computer's first call of the battle, in its set-up,
// adds points a little behind the front. The front lies (line - offset) cells from the edge the attacker
// comes from, counted from the far side for edges 1 and 2; a cell is 20 m. The defender takes two points 0.75
// depth beyond it, at a quarter and three quarters across the map; the attacker one or two, the last 2.5
// to 3.5 depths beyond it in the middle half across, another 0.75 to 1.75 depths.
TEST_F(ObjectivePlanningTest, AnOperationScoredByTheFrontAddsPointsBehindTheFront)
{
    struct Case {
        int32_t edge;
        float front; // metres along the advance axis, from x = 0 or y = 0
        float sense; // +1 when the points lie toward larger coordinates
        bool alongX;
    };
    // A 40-cell map; line 10, offsets A = 2 and B = 3.
    const Case cases[] = {
        {0, (10 - 2) * 20.0f, 1.0f, true},
        {1, (40 - 10 - 3) * 20.0f, -1.0f, false},
        {2, (40 - 10 - 2) * 20.0f, -1.0f, true},
        {3, (10 - 3) * 20.0f, 1.0f, false},
    };
    const float depth = 100.0f;
    for (const Case& c : cases) {
        for (const bool defender : {true, false}) {
            SCOPED_TRACE(testing::Message() << "edge " << c.edge << (defender ? " defender" : " attacker"));
            DeleteAndNull(battle().objectiveGroups);
            battle().ObjectiveFlags().RemoveAll(true);
            Operation operation;
            gOperation = &operation;
            operation.scoringKind = 0;
            operation.advanceDirection = c.edge;
            operation.advance = 10;
            operation.windowX = 2;
            operation.windowY = 3;
            operation.depth = depth;
            gSideCodeIsOpponent = defender;
            battle().PlanObjectives();
            gOperation = nullptr;
            ObjectList& points = battle().ObjectiveFlags();
            const float size = c.alongX ? Height() : Width();
            if (defender) {
                ASSERT_EQ(points.Count(), 2);
                for (int k = 0; k < 2; ++k) {
                    auto* point = static_cast<ObjectiveFlag*>(points.GetAt(k));
                    const float along = c.alongX ? point->x : point->y;
                    const float across = c.alongX ? point->y : point->x;
                    EXPECT_EQ(point->sizeClass, 2);
                    EXPECT_FLOAT_EQ(along, c.front + c.sense * 0.75f * depth);
                    EXPECT_FLOAT_EQ(across, size * (k == 0 ? 0.25f : 0.75f));
                }
            } else {
                ASSERT_GE(points.Count(), 1);
                ASSERT_LE(points.Count(), 2);
                for (int k = 0; k < points.Count(); ++k) {
                    auto* point = static_cast<ObjectiveFlag*>(points.GetAt(k));
                    const bool last = k == points.Count() - 1;
                    const float beyond = c.sense * ((c.alongX ? point->x : point->y) - c.front) / depth;
                    const float across = c.alongX ? point->y : point->x;
                    EXPECT_EQ(point->sizeClass, 2);
                    EXPECT_GE(beyond, last ? 2.5f - 1e-4f : 0.75f - 1e-4f);
                    EXPECT_LT(beyond, last ? 3.5f + 1e-4f : 1.75f + 1e-4f);
                    if (last) {
                        EXPECT_GE(across, size * 0.25f);
                        EXPECT_LE(across, size * 0.75f);
                    }
                }
            }
            EXPECT_EQ(GroupCount(), points.Count()) << "each point a group of its own";
        }
    }
}

// Merging takes in the other group's points and moves the centre to their mean weighted by each
// point's worth to the planned side: a small flag counts 100, a large one 300. Points worth
// nothing to it (flags whose score goes wholly to the other side) meet at their plain mean.
TEST_F(ObjectivePlanningTest, AMergedGroupCentresOnItsPointsWeightedByTheirWorth)
{
    struct Case {
        const char* name;
        int32_t firstKind;
        int32_t secondKind;
        bool worthless;
        float centreX;
    };
    const Case cases[] = {
        {"small and large", 0, 1, false, 300.0f},
        {"two small", 0, 0, false, 200.0f},
        {"large and small", 1, 0, false, 100.0f},
        {"worth nothing", 0, 1, true, 200.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectiveFlag* a = Point(0.0f, 100.0f, c.firstKind);
        ObjectiveFlag* b = Point(400.0f, 100.0f, c.secondKind);
        for (ObjectiveFlag* p : {a, b})
            p->sideBound = c.worthless ? 1 : 0;
        ObjectiveGroup first;
        ObjectiveGroup second;
        first.Init(a);
        second.Init(b);
        first.subList->Append(new ObjectiveGroup);
        first.Merge(second);
        ASSERT_EQ(first.Count(), 2);
        EXPECT_EQ(first.GetAt(1), b);
        EXPECT_EQ(first.subList->Count(), 0) << "the pair cache is emptied";
        EXPECT_FLOAT_EQ(first.centreX, c.centreX);
        EXPECT_FLOAT_EQ(first.centreY, 100.0f);
        battle().ObjectiveFlags().RemoveAll(true);
    }
}

// The groups are not saved: a game loaded during the battle groups the saved points again,
// those the set-up made behind the front among them, and makes no more.
TEST_F(ObjectivePlanningTest, AnOperationBattleLoadedUnderWayRegroupsItsPointsWithoutAddingMore)
{
    Operation operation;
    gOperation = &operation;
    operation.scoringKind = 0;
    operation.advance = 10;
    operation.depth = 100.0f;
    Point(100.0f, 100.0f, 0);
    Point(300.0f, 150.0f, 2);
    Point(300.0f, 650.0f, 2);
    battle().inSetup = 0;
    battle().PlanObjectives();
    gOperation = nullptr;
    EXPECT_EQ(battle().ObjectiveFlags().Count(), 3);
    EXPECT_EQ(GroupCount(), 3);
}
