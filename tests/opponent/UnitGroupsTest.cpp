/*
 * Exercises how plan groups pick an anchor and an objective, mark the objective as targeted and
 * split off a garrison at a claimed one. Tests build units, objectives and groups through the
 * fixture's helpers, call a PlanGroup method and mostly read the outcome from the group's kind,
 * which can carry an objective index, as in kPlanHeading + 2. The battle holds the objective list
 * and the plan, while the side flag and the random generator are global, so the fixture sets them
 * all before each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "framework/Random.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/WorkList.h"
#include "tests/battle/BattleFixture.h"

namespace {

// A unit whose mobility a test sets.
class GroupUnit : public TestUnit {
  public:
    explicit GroupUnit(int32_t kind) : TestUnit(kind) {}
    bool CanMoveNow() override { return movable; }
    bool movable = true;
};

class UnitGroupsTest : public ::testing::Test {
  protected:
    UnitGroupsTest()
    {
        gPlannedSide = kAlliedSide;
        // Some tests set this flag to true, and a global outlives the test that changed it, so it
        // is put back for the next one.
        gSideCodeIsOpponent = false;
        SeedRandom(11);
        plan_ = new ObjectList;
        plan_->Initialize();
        battle().planGroups[kAlliedSide] = plan_;
        battle().objectiveGroups = new ObjectList;
        battle().objectiveGroups->Initialize();
    }
    Battle& battle() { return *fixture_.battle; }
    GroupUnit* Add(float x, float y, int32_t kind = Unit::kInfantry)
    {
        auto* unit = new GroupUnit(kind);
        unit->side = SideByte(0);
        unit->x = x;
        unit->y = y;
        unit->active = 1;
        unit->hasWeapon = true;
        battle().AddUnit(unit);
        return unit;
    }
    // Objectives are appended in call order, and that order is the index the group kinds use: the
    // second call's objective is the one meant by kPlanHeading + 1 or kPlanHolding + 1.
    ObjectiveGroup* Objective(float x, float y, float weight, bool claimed = false)
    {
        auto* group = new ObjectiveGroup;
        group->centreX = x;
        group->centreY = y;
        group->weight = weight;
        group->claimed = claimed ? 1 : 0;
        battle().objectiveGroups->Append(group);
        return group;
    }
    PlanGroup* Group(int32_t kind)
    {
        auto* group = new PlanGroup;
        group->kind = kind;
        plan_->Append(group);
        return group;
    }

    // Members are built before the constructor's body runs, so battle() can already be used there.
    BattleFixture fixture_{40, 40};
    ObjectList* plan_ = nullptr;
};

} // namespace

TEST_F(UnitGroupsTest, AGroupWithoutAStuckActiveUnitIsAnchoredAtItsLast)
{
    PlanGroup* group = Group(kPlanFree);
    EXPECT_EQ(group->AnchorUnit(), nullptr);
    GroupUnit* a = Add(10.0f, 10.0f);
    GroupUnit* b = Add(20.0f, 10.0f);
    GroupUnit* c = Add(30.0f, 10.0f);
    group->Append(a);
    group->Append(b);
    group->Append(c);
    EXPECT_EQ(group->AnchorUnit(), c);
    a->movable = false;
    // An anchor must be both active and unable to move. Here a is stuck but inactive, so the last
    // unit c still anchors; b, stuck and active, takes over below.
    a->active = 0;
    EXPECT_EQ(group->AnchorUnit(), c) << "a unit off the battle does not anchor";
    b->movable = false;
    EXPECT_EQ(group->AnchorUnit(), b);
    group->UpdateCentre();
    EXPECT_FLOAT_EQ(group->centreX, 20.0f);
    EXPECT_FLOAT_EQ(group->centreY, 10.0f);
}

TEST_F(UnitGroupsTest, WeightlessAndClaimedObjectivesAreNeverChosen)
{
    // The first two lie at the group's own position and 20 m from it, yet the third, index 2, is
    // chosen from about 850 m away.
    Objective(100.0f, 100.0f, 0.0f);
    Objective(120.0f, 100.0f, 1.0f, true);
    Objective(700.0f, 700.0f, 0.5f);
    PlanGroup* group = Group(kPlanFree);
    group->Append(Add(100.0f, 100.0f));
    group->ChooseObjective(*battle().objectiveGroups, false);
    EXPECT_EQ(group->kind, kPlanHeading + 2);
    EXPECT_TRUE(static_cast<ObjectiveGroup*>(battle().objectiveGroups->GetAt(2))->targeted);

    static_cast<ObjectiveGroup*>(battle().objectiveGroups->GetAt(2))->weight = -1.0f;
    group->kind = kPlanFree;
    const uint32_t state = gRandom.State();
    group->ChooseObjective(*battle().objectiveGroups, false);
    EXPECT_EQ(group->kind, kPlanFree) << "nothing to choose: the kind stays";
    EXPECT_EQ(gRandom.State(), state) << "skipped objectives draw nothing";
}

TEST_F(UnitGroupsTest, AnObjectiveAlreadyAimedAtCostsMore)
{
    ObjectiveGroup* nearer = Objective(200.0f, 100.0f, 1.0f);
    Objective(300.0f, 100.0f, 1.0f);
    nearer->targeted = 1;
    PlanGroup* group = Group(kPlanFree);
    group->Append(Add(100.0f, 100.0f));
    // 100 m x 2.5 against 200 m: the farther one wins whatever the draws (at most 1.25 apart).
    group->ChooseObjective(*battle().objectiveGroups, true);
    EXPECT_EQ(group->kind, kPlanHeading + 1);
    EXPECT_FALSE(static_cast<ObjectiveGroup*>(battle().objectiveGroups->GetAt(1))->targeted) << "noMark";
}

TEST_F(UnitGroupsTest, AnIndexBeyondTheObjectivesIsResetToTheFirst)
{
    Objective(100.0f, 100.0f, 1.0f, false);
    // Only index 0 exists, so 9 points past the list; the call corrects the kind in place and
    // splits off nothing.
    PlanGroup* group = Group(kPlanHeading + 9);
    group->Append(Add(100.0f, 100.0f));
    WorkList split;
    group->SplitGarrison(split);
    EXPECT_EQ(group->kind, kPlanHeading);
    EXPECT_EQ(split.Count(), 0);
}

TEST_F(UnitGroupsTest, GarrisonCasesAtAClaimedObjective)
{
    struct Case {
        const char* name;
        bool otherUnclaimed;
        bool heldAlready;
        bool opponent;
        int32_t kindAfter;
    };
    // The side flag decides how a group is let go when another holds its objective: free for the
    // attacker, released for the defender. In the first case nobody else holds it and no unclaimed
    // objective is left, so the group keeps its heading.
    const Case cases[] = {
        {"all claimed, attacker: nothing happens", false, false, false, kPlanHeading},
        {"another group holds it: free", true, true, false, kPlanFree},
        {"another group holds it, defender: released", true, true, true, kPlanReleased},
        {"all claimed, defender: held by another, released", false, true, true, kPlanReleased},
    };
    for (const Case& c : cases) {
        // Both lists are emptied so that index 0 means this case's own objective and no holding
        // group is left from the case before.
        battle().objectiveGroups->RemoveAll(true);
        plan_->RemoveAll(true);
        gSideCodeIsOpponent = c.opponent;
        Objective(100.0f, 100.0f, 0.5f, true);
        Objective(600.0f, 600.0f, 0.5f, !c.otherUnclaimed);
        if (c.heldAlready)
            Group(kPlanHolding + 0);
        PlanGroup* group = Group(kPlanHeading + 0);
        for (int i = 0; i < 4; ++i)
            group->Append(Add(100.0f + static_cast<float>(i), 100.0f));
        WorkList split;
        group->SplitGarrison(split);
        EXPECT_EQ(group->kind, c.kindAfter) << c.name;
        EXPECT_EQ(group->Count(), 4) << c.name;
        EXPECT_EQ(split.Count(), 0) << c.name;
    }
}

TEST_F(UnitGroupsTest, TooFewMoversStayWholeAsTheGarrison)
{
    Objective(100.0f, 100.0f, 1.0f, true);
    Objective(600.0f, 600.0f, 1.0f, false);
    PlanGroup* group = Group(kPlanHeading + 0);
    for (int i = 0; i < 3; ++i)
        group->Append(Add(100.0f + static_cast<float>(i), 100.0f));
    // 14 units of the side: 14 x 1.0 x 0.3 + 0.99 truncates to 5 needed.
    for (int i = 0; i < 11; ++i)
        Add(700.0f, 700.0f);
    WorkList split;
    group->SplitGarrison(split);
    // Three movers cannot supply the five needed, so no second group is made: this one changes
    // from heading to holding at the same index.
    EXPECT_EQ(group->kind, kPlanHolding + 0);
    EXPECT_EQ(group->Count(), 3);
    EXPECT_EQ(split.Count(), 0);
}

TEST_F(UnitGroupsTest, TheBestScoringWithoutTheMayLeadByteStayAsTheGarrison)
{
    Objective(100.0f, 100.0f, 0.7f, true);
    Objective(600.0f, 600.0f, 1.0f, false);
    PlanGroup* group = Group(kPlanHeading + 0);
    std::vector<GroupUnit*> units;
    // Ten movers, all near and calm; nearer ones score higher.
    for (int i = 0; i < 10; ++i) {
        units.push_back(Add(100.0f + 10.0f * static_cast<float>(i), 100.0f));
        group->Append(units.back());
    }
    // The nearest would stay but leads; an unarmed team far off scores highest of all.
    units[0]->mayLead = 1;
    units[9]->hasWeapon = false;
    units[9]->ammunition[0] = 10;
    // 10 x 0.7 x 0.3 + 0.99 truncates to 3 needed; half the movers is 5, so 3 stay.
    WorkList split;
    // The list gives up ownership of the groups put in it, which leaves the test to delete the
    // garrison itself at the end.
    split.DisownItems();
    group->SplitGarrison(split);
    ASSERT_EQ(split.Count(), 1);
    auto* garrison = static_cast<PlanGroup*>(split.GetAt(0));
    std::set<Unit*> stayed;
    for (int i = 0; i < garrison->Count(); ++i)
        stayed.insert(static_cast<Unit*>(garrison->GetAt(i)));
    // Unit 9 stays for its high score despite standing 90 m off, then units 1 and 2 at 10 m and 20
    // m; unit 0, at the objective itself, goes on because it may lead. A set is compared, so the
    // order within the garrison does not matter.
    EXPECT_EQ(stayed, (std::set<Unit*>{units[9], units[1], units[2]}));
    EXPECT_EQ(garrison->kind, kPlanHeading + 0) << "the garrison takes the heading on";
    EXPECT_EQ(group->kind, kPlanFree);
    EXPECT_EQ(group->Count(), 7);
    EXPECT_GE(group->IndexOf(units[0]), 0);
    delete garrison;
}

TEST_F(UnitGroupsTest, LeadersAmongTheBestGoOnAndADefendersGarrisonHolds)
{
    gSideCodeIsOpponent = true;
    Objective(100.0f, 100.0f, 0.7f, true);
    PlanGroup* group = Group(kPlanHeading + 0);
    std::vector<GroupUnit*> units;
    for (int i = 0; i < 10; ++i) {
        units.push_back(Add(100.0f + 10.0f * static_cast<float>(i), 100.0f));
        units.back()->mayLead = 1;
        group->Append(units.back());
    }
    // Three stay at most; of the three best only the one without the may-lead byte does.
    units[5]->mayLead = 0;
    WorkList split;
    split.DisownItems();
    group->SplitGarrison(split);
    ASSERT_EQ(split.Count(), 1);
    auto* garrison = static_cast<PlanGroup*>(split.GetAt(0));
    // The need is again 3, but the garrison is not filled up with units that may lead: one stays
    // and the other nine are released.
    ASSERT_EQ(garrison->Count(), 1);
    EXPECT_EQ(garrison->GetAt(0), units[5]);
    EXPECT_EQ(garrison->kind, kPlanHolding + 0);
    EXPECT_EQ(group->kind, kPlanReleased);
    EXPECT_EQ(group->Count(), 9);
    delete garrison;
}

TEST_F(UnitGroupsTest, WithoutMoversNothingIsSplit)
{
    // A weightless objective needs nobody, so a group of units that cannot move reaches the near
    // and calm shares with no movers to share among.
    Objective(100.0f, 100.0f, 0.0f, true);
    Objective(600.0f, 600.0f, 1.0f, false);
    PlanGroup* group = Group(kPlanHeading + 0);
    for (int i = 0; i < 3; ++i) {
        GroupUnit* unit = Add(100.0f, 100.0f);
        unit->movable = false;
        group->Append(unit);
    }
    // The need is 3 x 0.0 x 0.3 + 0.99, which truncates to 0, so having no movers does not count
    // as too few. The group must then come through with its heading and all three units unchanged.
    WorkList split;
    group->SplitGarrison(split);
    EXPECT_EQ(group->kind, kPlanHeading + 0);
    EXPECT_EQ(group->Count(), 3);
    EXPECT_EQ(split.Count(), 0);
}

TEST_F(UnitGroupsTest, MarkTargetLeavesFixedObjectivesAlone)
{
    ObjectiveGroup* open = Objective(100.0f, 100.0f, 1.0f);
    ObjectiveGroup* own = Objective(300.0f, 100.0f, 1.0f);
    own->fixed = 1;
    // The first group shows that heading for an ordinary objective marks it. The other two aim at
    // the fixed one, heading for it and holding it, and neither may set its mark.
    Group(kPlanHeading + 0)->MarkTarget();
    Group(kPlanHeading + 1)->MarkTarget();
    Group(kPlanHolding + 1)->MarkTarget();
    EXPECT_TRUE(open->targeted);
    EXPECT_FALSE(own->targeted);
}
