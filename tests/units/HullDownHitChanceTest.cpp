// A gun's chance against a tank shrinks only when the tank shows just its turret (hull-down),
// not whenever the tank can see the gun.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "framework/PString.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "tests/unitkinds/VehicleFixture.h"

namespace {

class HullDownHitChanceTest : public VehicleFixture {
  protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        // Flat open ground, 1,000 by 200 m.
        battle_->SetBattlefield(BuildMap(50, 10, CellSource()).release());
    }
    // A tank facing the other across 600 m, each the other's target and fully laid on it.
    VehicleUnit* Tank(int type, int force, float px, float facing)
    {
        VehicleUnit* tank = Make(type, force, px, 100.0f);
        tank->facing = facing;
        tank->active = 1;
        tank->spottedLevel = 5;
        tank->aimCounter = 4;
        return tank;
    }
    float Chance(VehicleUnit& shooter, VehicleUnit& target)
    {
        return shooter.EstimateFireChance(shooter.ChooseAmmunition(&target, 0), 0, &target, 0, 0);
    }
};

// The angle x that a gun's chance P = 1 - e^-(0.33 x)^0.7 stands for, and back.
float AngleOfChance(float p)
{
    return std::pow(-std::log(1.0f - p), 1.0f / 0.7f) / 0.33f;
}
float ChanceOfAngle(float x)
{
    return 1.0f - std::exp(-std::pow(0.33f * x, 0.7f));
}

TEST_F(HullDownHitChanceTest, OnlyAHullDownTankIsTheSmallerMark)
{
    VehicleUnit* panzer = Tank(kPanzerIV, kGermanForce, 200.0f, 0.0f);
    VehicleUnit* sherman = Tank(kSherman, kUsForce, 800.0f, 180.0f);
    panzer->target = sherman;
    sherman->target = panzer;
    ASSERT_TRUE(panzer->CanSeeUnit(sherman, nullptr));
    ASSERT_TRUE(sherman->CanSeeUnit(panzer, nullptr));

    // On open ground each sees the other whole: no cut of the silhouette.
    ASSERT_FALSE(sherman->HasLineOfSightTo(panzer));
    ASSERT_FALSE(panzer->HasLineOfSightTo(sherman));
    EXPECT_FALSE(IsHullDownToward(*sherman, *panzer));
    const float openAtSherman = Chance(*panzer, *sherman);
    const float openAtPanzer = Chance(*sherman, *panzer);

    // Both dug in hull-down: each shows the other only 0.4 of its size.
    panzer->emplaced = 1;
    sherman->emplaced = 1;
    ASSERT_TRUE(sherman->HasLineOfSightTo(panzer));
    ASSERT_TRUE(panzer->HasLineOfSightTo(sherman));
    const float downAtSherman = Chance(*panzer, *sherman);
    const float downAtPanzer = Chance(*sherman, *panzer);
    // The fire chance and the targeting line ask the same question; a unit that is not a vehicle is
    // never hull-down.
    EXPECT_TRUE(IsHullDownToward(*sherman, *panzer));
    EXPECT_TRUE(IsHullDownToward(*panzer, *sherman));
    InfantryUnit* team = MakeTeam(4, 1, 700.0f, 100.0f);
    EXPECT_FALSE(IsHullDownToward(*team, *panzer));
    std::printf("hit chances at 600 m: open %.3f / %.3f, hull-down %.3f / %.3f\n", openAtSherman,
                openAtPanzer, downAtSherman, downAtPanzer);

    // Everything else alike, the angle the size subtends (a small one: 2 S / D) grows by 1 / 0.4
    // out of the hull-down position.
    EXPECT_NEAR(openAtSherman, ChanceOfAngle(AngleOfChance(downAtSherman) / 0.4f), 0.003f);
    EXPECT_NEAR(openAtPanzer, ChanceOfAngle(AngleOfChance(downAtPanzer) / 0.4f), 0.003f);
    EXPECT_GT(openAtSherman, downAtSherman + 0.15f);
    EXPECT_GT(openAtPanzer, downAtPanzer + 0.15f);
}

// The kill estimate on the targeting line asks the target's hit locations with its hull-down
// answer toward the shooter: a tank that shows only its turret offers no lower hull, exactly as
// one whose own hull-down byte is set.
TEST_F(HullDownHitChanceTest, TheKillEstimateLeavesOutTheLowerHullOfATankShowingOnlyItsTurret)
{
    VehicleUnit* panzer = Tank(kPanzerIV, kGermanForce, 200.0f, 0.0f);
    VehicleUnit* sherman = Tank(kSherman, kUsForce, 800.0f, 180.0f);
    panzer->target = sherman;
    sherman->target = panzer;
    const float open = panzer->TargetingInfoText(nullptr, 1, sherman);

    panzer->emplaced = 1;
    sherman->emplaced = 1;
    ASSERT_TRUE(sherman->HasLineOfSightTo(panzer));
    PString63 text;
    const float turretOnly = panzer->TargetingInfoText(&text, 1, sherman);
    sherman->hiddenHull = 1;
    const float hullByte = panzer->TargetingInfoText(nullptr, 1, sherman);
    std::printf("kill estimate at 600 m: open %.2f, turret showing %.2f (%s), hull-down byte %.2f\n", open,
                turretOnly, text.CString(), hullByte);
    EXPECT_FLOAT_EQ(turretOnly, hullByte);
    EXPECT_NE(turretOnly, open) << "the lower hull's share moves to the turret and upper hull";
}

} // namespace
