// The day's temperature (setting B, 0 hot to 5 extreme cold), not the state of the ground (0 very
// dry to 8 deep snow), decides the light factor, how often small arms jam and whether the water
// under a bridge is frozen.
#include <cmath>

#include "tests/units/FireFixture.h"
#include "units/fire/FireFactors.h"

namespace {

class OpticsUnit : public FireUnit {
  public:
    int32_t GetOpticsClass() override { return optics; }
    int32_t optics = 0;
};

class TemperatureTest : public FireTest {};

TEST_F(TemperatureTest, LightJamsAndIceFollowTheTemperatureNotTheGround)
{
    Battlefield& map = GiveFlatMap();
    // A bridge of type 52 over the cell at (30, 30), and a unit under it.
    uint16_t& cell = map.FineCell(15, 15);
    cell = static_cast<uint16_t>((52 << 10) | (cell & Battlefield::kHeightIndexMask));
    FireUnit* below = MakeUnit(Unit::kInfantry, 30.0f, 30.0f);
    below->heightAboveGround = -1.0f;

    // Quality 3 in 1943 (year factor 1.0) seen from open country (visibility 10,000 m): optics
    // class 0 takes the factor 0.95, class 1 the factor 1.025.
    OpticsUnit plain, glasses;
    plain.quality = glasses.quality = 3;
    glasses.optics = 1;
    const float hot = 1.0f - 0.002f * 16.0f;             // (7 - 3)^2 x -0.002 + 1
    const float hotWithGlasses = 1.0f - 0.004f * 16.0f;  // the same, doubled for optics
    const float bitter = 1.0f - 0.002f * 9.0f;           // (6 - 3)^2 x -0.002 + 1
    const float bitterWithGlasses = 1.0f + 4.0f * 0.02f; // (3 + 1) x 0.02 + 1

    // A close-range value of 1.0: trunc(23 + 75) = 98 in 10,000 before the temperature.
    const struct {
        int32_t ground;
        int32_t temperature;
        float light;
        float lightWithGlasses;
        int32_t jam;
        int32_t underBridge;
    } cases[] = {
        {1, 0, hot, hotWithGlasses, 294, 37},       // dry and hot: x3, water
        {4, 2, 1.0f, 1.0f, 98, 37},                 // mud on a cool day: unchanged, water
        {7, 4, 1.0f, 1.0f, 122, 40},                // snow, frozen: x1.25, ice
        {1, 5, bitter, bitterWithGlasses, 196, 40}, // dry and extremely cold: x2, ice
    };
    for (const auto& c : cases) {
        gBattle->SetGroundCondition(c.ground);
        gBattle->settingB = c.temperature;
        EXPECT_NEAR(plain.LightFactor(), c.light * 0.95f, 1e-5f) << c.ground << ", " << c.temperature;
        EXPECT_NEAR(glasses.LightFactor(), c.lightWithGlasses * 1.025f, 1e-5f)
            << c.ground << ", " << c.temperature;
        EXPECT_EQ(SmallArmJamChance(1.0f), c.jam) << c.ground << ", " << c.temperature;
        EXPECT_EQ(below->GetTerrainType(), c.underBridge) << c.ground << ", " << c.temperature;
    }
}

} // namespace
