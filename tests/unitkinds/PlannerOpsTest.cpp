#include <gtest/gtest.h>

#include "map/MapFixture.h"
#include "tests/unitkinds/InfantryFixture.h"
#include "unitkinds/VehicleUnit.h"
#include "units/TestUnit.h"

namespace {

constexpr int kSherman = 20;

// A carried unit that counts the moves it is asked to plan and how.
class CountingRider : public TestUnit {
  public:
    CountingRider() : TestUnit(kInfantry) {}
    int32_t PlanMovement(bool wideSearch, bool noBar) override
    {
        ++asked;
        lastWide = wideSearch;
        lastNoBar = noBar;
        return 0;
    }
    int asked = 0;
    bool lastWide = false;
    bool lastNoBar = false;
};

class PlannerOpsTest : public InfantryFixture {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
    }
};

} // namespace

TEST_F(PlannerOpsTest, SquadSmallArmsFadeFromTwoHundredToFourHundredMetres)
{
    MakeTeam(8).category = 1;
    InfantryUnit* squad = Make(kTestType);
    ASSERT_TRUE(squad->IsSquad());
    struct Case {
        float distance;
        float factor;
    } cases[] = {{0.0f, 1.0f},    {200.0f, 1.0f}, {300.0f, 0.5f},
                 {350.0f, 0.25f}, {400.0f, 0.0f}, {900.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(squad->GetDistanceFactor(c.distance), c.factor, 1e-6f) << c.distance;

    MakeTeam(3).category = 0;
    InfantryUnit* team = Make(kTestType);
    EXPECT_FLOAT_EQ(team->GetDistanceFactor(400.0f), 1.0f);
}

TEST_F(PlannerOpsTest, VehiclePlansItselfThenEachCarriedUnit)
{
    auto* tank = new VehicleUnit();
    tank->InitialiseFromType(kSherman, kUsForce, 3, 200.0f, 200.0f, 0.0f);
    tank->active = 1;
    battle_->AddUnit(tank);
    tank->PlanMovement(false, false);
    EXPECT_EQ(tank->replanWord, 0);
    EXPECT_FLOAT_EQ(tank->x, 200.0f);

    auto* rider = new CountingRider;
    battle_->AddUnit(rider);
    tank->passengers[1] = rider;
    tank->PlanMovement(false, false);
    EXPECT_EQ(rider->asked, 1);
    EXPECT_TRUE(rider->lastWide);
    EXPECT_TRUE(rider->lastNoBar);
    EXPECT_EQ(tank->replanWord, 1);
    tank->passengers[1] = nullptr;
}

TEST_F(PlannerOpsTest, VehicleSupportRoleNeedsAMovingGun)
{
    auto* tank = new VehicleUnit();
    tank->InitialiseFromType(kSherman, kUsForce, 3, 200.0f, 200.0f, 0.0f);
    battle_->AddUnit(tank);
    EXPECT_EQ(tank->GetSupportRole(), 4);
    tank->immobilised = 1;
    EXPECT_EQ(tank->GetSupportRole(), 0);
}
