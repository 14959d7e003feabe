/*
 * Checks the kill estimate and wording that a gun's TargetingInfoText gives for one plated target.
 * The fixture works out the gun's penetration first, and each test then sets the plate's armour as
 * a fraction or multiple of it, so the outcome follows from the ratio and not from fixed armour
 * figures.
 */
#include <string>

#include "framework/PString.h"
#include "tests/units/FireFixture.h"
#include "units/fire/ArmourPenetration.h"
#include "units/fire/TargetingText.h"

namespace {

// A vehicle with one hit location whose armour a test sets.
class PlatedVehicle : public FireUnit {
  public:
    PlatedVehicle() : FireUnit(kVehicle) {}
    void GetHitLocations(int32_t, Unit*, bool, float, bool, float* armourOut, int32_t* hardnessOut,
                         uint8_t* hardFlags, float* chances, float* thicknessOut, int32_t* count,
                         float) override
    {
        *count = 1;
        chances[0] = 0.5f;
        armourOut[0] = armour;
        thicknessOut[0] = 60.0f;
        hardnessOut[0] = 250;
        hardFlags[0] = 0;
    }
    float armour = 50.0f;
};

class TargetingInfoTest : public FireTest {
  protected:
    void SetUp() override
    {
        FireTest::SetUp();
        gun_ = MakeVehicle(100, 100, 0);
        target_ = new PlatedVehicle;
        target_->x = 500;
        target_->y = 100;
        target_->side = SideByte(1);
        target_->typeIndex = 1;
        gBattle->UnitList().Append(target_);
        gun_->target = target_;
        float velocity = 0.0f;
        // The inputs must match the scene: 400 is the distance from x 100 to x 500, and 250 and 60
        // are the plate's hardness and thickness. If either side changes alone, the tests' ratios
        // no longer hold.
        pen_ = ArmourPenetrationAtRange(false, 400.0f, 10, 1, false, 250, 60.0f / 75.0f, nullptr, nullptr,
                                        &velocity);
    }
    std::string Text(float* estimate)
    {
        PString63 text;
        *estimate = gun_->TargetingInfoText(&text, 1, target_);
        return text.CString();
    }

    FireUnit* gun_ = nullptr;
    PlatedVehicle* target_ = nullptr;
    float pen_ = 0.0f;
};

TEST_F(TargetingInfoTest, ADefeatedPlateScalesByTheRateOfFire)
{
    ASSERT_GT(pen_, 0.0f);
    // Penetration is 1.2 times the armour, past the 1.15 that earns full weight. The estimate
    // comes to about 194.5, well above the 90 that reads Excellent.
    target_->armour = pen_ / 1.2f;
    float estimate = 0.0f;
    EXPECT_EQ(Text(&estimate), "Kill: Excellent");
    // One location of chance 0.5 counts whole; three seconds and a tenth a shot is 3.9 shots in
    // the 12 seconds that the estimate reckons with.
    EXPECT_NEAR(estimate, 0.5f * (60.0f / 3.1f * 0.2f) * 100.49f, 0.01f);
}

TEST_F(TargetingInfoTest, ArmourTooThickGivesNone)
{
    target_->armour = pen_ * 2.0f;
    // Starts at 1 so that the zero below must come from the call.
    float estimate = 1.0f;
    EXPECT_EQ(Text(&estimate), "Kill: None");
    EXPECT_EQ(estimate, 0.0f);
    EXPECT_EQ(gun_->TargetingInfoText(nullptr, 1, nullptr), 0.0f);
}

TEST_F(TargetingInfoTest, TheKindsEffectEstimateCounts)
{
    target_->armour = pen_ / 1.2f;
    gPenetrationEffectEstimate = [](Unit*, int32_t, int32_t, int32_t, float, float) { return 0.0f; };
    const float estimate = gun_->TargetingInfoText(nullptr, 1, target_);
    // The hook is global, so it is cleared before the check, or later tests would run with it.
    gPenetrationEffectEstimate = nullptr;
    EXPECT_NEAR(estimate, 0.13636f * 0.5f * (60.0f / 3.1f * 0.2f) * 100.49f, 0.01f);
}

} // namespace
