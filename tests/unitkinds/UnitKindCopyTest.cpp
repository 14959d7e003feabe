// Each kind's own fields copied from one unit to another, and the computer's trial copy of a unit
// that takes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "map/MapFixture.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/SituationAssessment.h"
#include "tests/unitkinds/VehicleFixture.h"

namespace {

class UnitKindCopyTest : public VehicleFixture {
  protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        battle_->SetBattlefield(BuildMap(30, 30, CellSource()).release());
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
    }
};

} // namespace

TEST_F(UnitKindCopyTest, AnInfantryCopyTakesTheUnitsOwnStateButNotItsPictures)
{
    InfantryUnit* from = MakeTeam(6, 1, 120.0f, 80.0f);
    VehicleUnit* carrier = Make(kOpelBlitz, kGermanForce, 140.0f, 80.0f);
    from->carrier = carrier;
    from->memberCounts[1] = 3;
    from->captured = 1;
    from->orderType = 6;
    from->spotterShotCount = 4;
    from->storedInfantryLinks[2] = 17;
    from->figureOffset[2][1] = 0.25f;
    from->uniformNumbers[0][3] = 4321;

    InfantryUnit to;
    to.CopyOwnFields(*from);
    EXPECT_EQ(to.carrier, carrier);
    EXPECT_EQ(to.memberCounts[1], 3);
    EXPECT_EQ(to.captured, 1);
    EXPECT_EQ(to.orderType, 6u);
    EXPECT_EQ(to.spotterShotCount, 4u);
    EXPECT_EQ(to.storedInfantryLinks[2], 17);
    EXPECT_FLOAT_EQ(to.figureOffset[2][1], 0.25f);
    EXPECT_EQ(to.figureSeed, from->figureSeed);
    // The looks it loaded are the unit's own: the copy loaded none.
    EXPECT_EQ(to.uniformNumbers[0][3], -1);
    EXPECT_EQ(to.uniformPictures[0][3], nullptr);
    // Onto itself, nothing changes.
    from->CopyOwnFields(*from);
    EXPECT_EQ(from->memberCounts[1], 3);
}

TEST_F(UnitKindCopyTest, AVehicleCopyTakesTheVehiclesOwnStateButNotItsPictures)
{
    VehicleUnit* from = Make(kSherman, kUsForce, 100.0f, 100.0f);
    InfantryUnit* crew = MakeTeam(3, 1, 104.0f, 100.0f);
    from->turretAngle = 35.0f;
    from->knockedOut = 1;
    from->specialRounds[1] = 41;
    from->crewUnit = crew;
    from->threatScan.worst = crew;
    from->threatScan.danger = 0.75f;
    from->hitReportValues[4] = 9;
    from->bailOutDelay = 30;
    from->closeDefenceTimer = 12;
    from->crewFigureNumbers[1] = 77;

    VehicleUnit to;
    to.CopyOwnFields(*from);
    EXPECT_FLOAT_EQ(to.turretAngle, 35.0f);
    EXPECT_EQ(to.knockedOut, 1);
    EXPECT_EQ(to.specialRounds[1], 41);
    EXPECT_EQ(to.crewUnit, crew);
    EXPECT_EQ(to.threatScan.worst, crew);
    EXPECT_FLOAT_EQ(to.threatScan.danger, 0.75f);
    EXPECT_EQ(to.hitReportValues[4], 9);
    EXPECT_EQ(to.bailOutDelay, 30);
    EXPECT_EQ(to.closeDefenceTimer, 12);
    EXPECT_FLOAT_EQ(to.smokeHeight, from->smokeHeight);
    // The pictures stay behind.
    EXPECT_EQ(to.crewFigureNumbers[1], 0u);
    for (const auto& texture : to.bodyTextures)
        EXPECT_EQ(texture, nullptr);
}

// A vehicle without a target is rated through a copy of itself: the vehicle, its riders, its blocks
// and the battle's list stay as they were, and the copy's own draws are put back.
TEST_F(UnitKindCopyTest, TheAssessmentCopyOfAVehicleLeavesItAndItsRidersAlone)
{
    VehicleUnit* vehicle = Make(kCckw, kUsForce, 200.0f, 200.0f);
    vehicle->active = 1;
    InfantryUnit* rider = MakeTeam(6, 1, 200.0f, 200.0f);
    rider->active = 1;
    rider->carrier = vehicle;
    vehicle->passengers[0] = rider;
    uint8_t block[4] = {1, 2, 3, 4};
    vehicle->moreBlocks[0] = new uint8_t[4];
    std::copy(std::begin(block), std::end(block), vehicle->moreBlocks[0]);
    const int units = battle_->UnitList().Count();
    const float turret = vehicle->turretAngle;

    float primary = 0.0f;
    float secondary = 0.0f;
    AssessUnitSituation(*vehicle, 500.0f, &primary, &secondary);
    EXPECT_EQ(battle_->UnitList().Count(), units);
    EXPECT_EQ(vehicle->passengers[0], rider);
    EXPECT_EQ(rider->carrier, vehicle);
    ASSERT_NE(vehicle->moreBlocks[0], nullptr);
    EXPECT_EQ(vehicle->moreBlocks[0][3], 4);
    EXPECT_FLOAT_EQ(vehicle->turretAngle, turret);
    EXPECT_FLOAT_EQ(vehicle->x, 200.0f);
    EXPECT_EQ(vehicle->target, nullptr);
}
