#include <cmath>

#include "framework/Random.h"
#include "tests/units/WeaponRulesFixture.h"
#include "units/fire/ArmourPenetration.h"
#include "units/fire/FireFactors.h"
#include "units/fire/RoundBlast.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"

namespace {

using WeaponRulesSweepTest = WeaponRulesTest;

struct Plate {
    bool hardFlag;
    int32_t hardness;
    float thicknessRatio;
};

const Plate kPlates[] = {
    {false, 0, 0.0f}, {false, 250, 1.0f}, {false, 350, 0.2f}, {true, 450, 0.0f}, {true, 500, 2.5f}};
const int32_t kRoundKinds[] = {0, 1, 2, 3, 4, 5, 11};

// Every rule over every weapon, round kind and small arm of our data, at ranges 0 to 4,000 m and
// at dates across the war: nothing may come out as NaN or infinity, randomised or not.
TEST_F(WeaponRulesSweepTest, NoRuleGivesNaNOrInfinity)
{
    SeedRandom(1234);
    long checked = 0;
    for (int32_t date : {4106, 4306, 4512}) {
        SetDate(date);
        for (int32_t weapon = 0; weapon < gWeaponTable.Count(); ++weapon) {
            const uint32_t weaponKind = gWeaponTable.Row(weapon).kind;
            for (int32_t kind : kRoundKinds) {
                ASSERT_TRUE(std::isfinite(RoundBlastStrength(weapon, kind))) << weapon << " " << kind;
                ASSERT_TRUE(std::isfinite(RoundBlastFalloff(weapon, kind))) << weapon << " " << kind;
                for (int32_t range = 0; range <= 4000; range += 50) {
                    float velocity = 0;
                    const float time = VelocityAtRange(weapon, kind, static_cast<float>(range), &velocity);
                    ASSERT_TRUE(std::isfinite(time) && std::isfinite(velocity))
                        << weapon << " " << kind << " " << range;
                    for (const Plate& plate : kPlates)
                        for (bool randomise : {false, true}) {
                            bool shatter = false;
                            float energy = 0, striking = 0;
                            const float pen = ArmourPenetrationAtRange(
                                randomise, static_cast<float>(range), weapon, kind, plate.hardFlag,
                                plate.hardness, plate.thicknessRatio, &shatter, &energy, &striking);
                            ASSERT_TRUE(std::isfinite(pen) && std::isfinite(energy) &&
                                        std::isfinite(striking))
                                << weapon << " " << kind << " " << range << " " << plate.hardness;
                            ASSERT_GE(pen, 0.0f);
                            ++checked;
                        }
                }
            }
            for (bool pointBlank : {false, true})
                ASSERT_GE(WeaponBlastRating(weapon, pointBlank), 0) << weapon;
            const float roundSize = gRoundTable.Row(FindWeaponRound(0, weapon, 0, nullptr)).mass;
            for (int32_t level = 0; level <= 8; ++level)
                ASSERT_TRUE(std::isfinite(
                    RoundSizeFactor(weapon, static_cast<int32_t>(weaponKind), roundSize, level)));
            int32_t shares[6];
            for (int32_t entry = 0; entry < 4; ++entry)
                for (bool late : {false, true}) {
                    WeaponAmmoInfo(weapon, late, entry, shares);
                    for (int32_t share : shares) {
                        ASSERT_GE(share, 0) << weapon;
                        ASSERT_LE(share, 100) << weapon;
                    }
                }
        }
        for (int32_t attackClass = 0; attackClass <= 4; ++attackClass)
            for (int32_t range = 0; range <= 4000; range += 500)
                ASSERT_TRUE(std::isfinite(
                    SpecialWeaponPenetration(attackClass, static_cast<float>(range), false, 250, 1.0f)));
    }
    for (int32_t arm = 0; arm < gSmallArmTable.Count(); ++arm)
        for (int32_t mode = 0; mode <= 3; ++mode)
            for (int32_t range = 0; range <= 4000; range += 10)
                ASSERT_TRUE(std::isfinite(SmallArmFirepowerAtRange(arm, static_cast<float>(range), mode)));
    EXPECT_GT(checked, 1000000);
}

} // namespace
