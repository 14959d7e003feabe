/*
 * Checks that an armoured vehicle holding an armed target is taken out of grading and set to
 * engage, while the same vehicle with an unarmed target keeps its engage flag clear.
 */
#include <gtest/gtest.h>

#include "opponent/PlanningGlobals.h"
#include "opponent/SituationAssessment.h"
#include "tests/opponent/ScoringFixture.h"

namespace {

class SituationEngagementTest : public ScoringFixture {
  protected:
    void SetUp() override
    {
        ScoringFixture::SetUp();
        gPlannedSide = kAxisSide;
        gSideCodeIsOpponent = false;
    }
};

} // namespace

// An armoured unit whose target can shoot back is not graded: it fights that target, and a
// vehicle's main weapon takes it on at once.
TEST_F(SituationEngagementTest, AnArmouredUnitFacingAnArmedTargetEngagesIt)
{
    VehicleUnit* tank = Make(kSherman, kUsForce, 100.0f, 100.0f);
    ASSERT_TRUE(tank->IsArmored(0, 0));
    for (bool armed : {true, false}) {
        ScoringUnit* gun = MakeUnit(Unit::kInfantry, 1, 400.0f, 100.0f);
        gun->firingWeapon = armed;
        tank->target = gun;
        // The tank serves both passes, so the flag left at 1 by the armed pass must be cleared
        // before the unarmed one expects 0.
        tank->SetEngageFlag(0);
        // Starting from -1 proves that the call itself writes the 0.0 scores.
        float primary = -1.0f;
        float secondary = -1.0f;
        SituationSets sets;
        FuzzifyUnitSituation(*tank, sets, 300.0f);
        EXPECT_EQ(sets.skipAssessment, armed ? 1 : 0);
        AssessUnitSituation(*tank, 300.0f, &primary, &secondary);
        if (armed) {
            EXPECT_FLOAT_EQ(primary, 0.0f);
            EXPECT_FLOAT_EQ(secondary, 0.0f);
            EXPECT_EQ(tank->target, gun);
            EXPECT_EQ(tank->engage, 1);
        } else {
            EXPECT_EQ(tank->engage, 0) << "an unarmed target is graded like any other";
        }
    }
}
