/*
 * Checks who frees what among the planner's classes, and how units are sorted into planning
 * classes. The first tests build and drop objects by hand, so a wrong owner shows up as a double
 * free or a leak in a sanitizer run. The later ones change a row of a unit type table and ask the
 * same unit again, which works because the answer is looked up at each call and not stored in the
 * unit.
 */
#include <gtest/gtest.h>

#include "opponent/ComputerThinkingWindow.h"
#include "opponent/ComputerTurn.h"
#include "opponent/FirePoint.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/WeightedChoiceList.h"
#include "opponent/WorkList.h"
#include "tests/unitkinds/VehicleFixture.h"

namespace {

TEST(OpponentClassesTest, DeleteAndNullFreesOnceAndClears)
{
    // The planner drops its groups and work lists through DeleteAndNull whether or not it made
    // them this turn: the pointer must be cleared, so the second drop frees nothing twice (the
    // sanitizer run sees a double free).
    auto* group = new PlanGroup;
    auto* objective = new ObjectiveGroup;
    auto* work = new WorkList;
    // The first pass frees the objects; the second hands in the null pointers the first one left.
    for (int pass = 0; pass < 2; ++pass) {
        DeleteAndNull(group);
        DeleteAndNull(objective);
        DeleteAndNull(work);
        EXPECT_EQ(group, nullptr) << pass;
        EXPECT_EQ(objective, nullptr) << pass;
        EXPECT_EQ(work, nullptr) << pass;
    }
}

TEST(OpponentClassesTest, PlanGroupLeavesItsUnitsAlone)
{
    auto* point = new FirePoint();
    {
        // The inner scope destroys the group while the point is still in it.
        PlanGroup group;
        group.Append(point);
        group.kind = 3;
        EXPECT_FALSE(group.OwnsItems());
    }
    // Still ours to delete: the group did not.
    delete point;
    auto* objective = new ObjectiveGroup();
    objective->subList = new PointerList();
    objective->subList->Initialize();
    delete objective;
    auto* work = new WorkList();
    // Unlike the plan group above, the work list is left to free its item: nothing else here
    // deletes this fire point.
    work->Append(new FirePoint());
    delete work;
    auto* window = new ComputerThinkingWindow();
    delete window;
    auto* points = new FirePoint[4];
    delete[] points;
}

class PlanningClassTest : public VehicleFixture {};

TEST_F(PlanningClassTest, InfantryByArmsAndSpeed)
{
    InfantryUnit* slow = MakeTeam(2, 1);
    // For this unarmed team speed class 1 gives planning class 1, and speed class 2 gives 0.
    gInfantryTypeTable.FindMutable(kTestInfantry + 2)->speedClass = 1;
    ASSERT_TRUE(slow->IsUnarmed());
    EXPECT_EQ(slow->GetPlanningClass(), 1);
    gInfantryTypeTable.FindMutable(kTestInfantry + 2)->speedClass = 2;
    EXPECT_EQ(slow->GetPlanningClass(), 0);
    // A negative round kind comes back unchanged.
    gInfantryTypeTable.FindMutable(kTestInfantry + 2)->barrageRoundKind = -3;
    EXPECT_EQ(slow->GetSupportRoundKind(), -3);
}

TEST_F(PlanningClassTest, VehiclesByTypeClass)
{
    TestType(kSherman);
    VehicleUnit* vehicle = Make(kTestType);
    const struct {
        uint32_t typeClass;
        int32_t planning;
    } cases[] = {{0, 4}, {1, 3}, {2, 3}, {3, 3}, {4, 2}, {5, 4}, {6, 4}};
    // Type classes 1 to 3 share planning class 3 and class 4 alone gives 2; 0, 5 and 6 all give 4.
    for (const auto& c : cases) {
        Row(kTestType).vehicleClass = c.typeClass;
        EXPECT_EQ(vehicle->GetPlanningClass(), c.planning) << c.typeClass;
    }
    EXPECT_FALSE(vehicle->WasFreed());
}

TEST_F(PlanningClassTest, ATowedLoadOfTheOtherSideGivesItsHiddenUnitsAway)
{
    TestType(kSherman);
    VehicleUnit* vehicle = Make(kTestType);
    const SideNumber owner = SideNumberOf(vehicle->side);
    battle_->currentTurn = 1;
    EXPECT_NEAR(RevealChanceFor(*battle_, owner.Other()), 0.18f, 1e-6f);
    // Class 5 makes the vehicle a towed load. The chance for the side that does not own it then
    // rises from 0.18 to 1, while the owner's own figure stays at 0.18.
    Row(kTestType).vehicleClass = 5;
    EXPECT_EQ(RevealChanceFor(*battle_, owner.Other()), 1.0f);
    EXPECT_NEAR(RevealChanceFor(*battle_, owner), 0.18f, 1e-6f);
}

} // namespace
