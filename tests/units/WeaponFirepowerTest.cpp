/*
 * Holds the firepower formula to values worked out by hand. Most tests rewrite one row of the
 * shared weapon table, ask for the firepower at a range and compare it with the expected product
 * or with a second call. Ratios are used where only a weight inside the formula matters, since the
 * common factors then cancel out. The last test leaves the table's rows as they are and runs
 * through all of them.
 */
#include <cmath>

#include "tests/units/WeaponRulesFixture.h"
#include "units/NationRules.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr int kLongSeventyFive = 1;

TEST_F(WeaponRulesTest, FirepowerOfWeaponsRatedByKindAlone)
{
    SetDate(4306);
    WeaponRecord& w = gWeaponTable.FindMutable(kLongSeventyFive)[0];
    struct Case {
        uint32_t kind;
        uint32_t weight;
        float range;
        float expected;
    };
    // Kind 6 gives 83.6 at range 100. At range 5 the close-in factor is 0.0778 * 5 + 0.222 =
    // 0.611, which leaves about 51.1. Kinds 9 and 7 come to plain values of 11 and 16.5.
    const Case cases[] = {
        {6, 400, 100.0f, 20.0f * 0.038f * 110.0f},
        {6, 400, 5.0f, 20.0f * 0.038f * (0.0778f * 5.0f + 0.222f) * 110.0f},
        {9, 400, 100.0f, 11.0f},
        {7, 400, 100.0f, 16.5f},
    };
    for (const Case& c : cases) {
        w.kind = c.kind;
        w.weight = c.weight;
        EXPECT_NEAR(WeaponFirepowerAtRange(kLongSeventyFive, 10.0f, c.range, 0, true, 0, false, 1.0f),
                    c.expected, 1e-3f)
            << c.kind << " at " << c.range;
    }
}

TEST_F(WeaponRulesTest, MortarFirepowerByNationRowAndClass)
{
    SetDate(4306);
    WeaponRecord& w = gWeaponTable.FindMutable(kLongSeventyFive)[0];
    w.kind = 5;
    struct Case {
        int32_t nation;
        int16_t artilleryClass;
        float factor;
    };
    // The class multiplies the nation's factor: for nation 0, class 3 gives 0.96 * 0.6 = 0.576 and
    // class 1 gives 0.96 * 1.3 = 1.248.
    const Case cases[] = {
        {6, 0, 0.89f}, {2, 0, 0.92f}, {0, 0, 0.96f}, {0, 3, 0.96f * 0.6f}, {0, 1, 0.96f * 1.3f},
    };
    for (const Case& c : cases) {
        w.artilleryClass = c.artilleryClass;
        // Blast and date factor come from the rules' own functions, so this test checks how they
        // are combined and not their values.
        const float b = static_cast<float>(WeaponBlastRating(kLongSeventyFive, false));
        const float t = WeaponDateFactor(c.nation, kLongSeventyFive, true);
        const float q = 1.22111f - 0.00152323f * t + 1.46794e-06f * t * t - 4.69374e-10f * t * t * t;
        const float expected = 300.0f * b * 0.000310077519379845f * q * c.factor * 110.0f;
        EXPECT_NEAR(WeaponFirepowerAtRange(kLongSeventyFive, 10.0f, 300.0f, 0, true, c.nation, false, 1.0f),
                    expected, expected * 1e-5f)
            << c.nation << " class " << c.artilleryClass;
    }
}

TEST_F(WeaponRulesTest, FirepowerWeighsBlastAndArmourByKind)
{
    SetDate(4306);
    WeaponRecord& w = gWeaponTable.FindMutable(kLongSeventyFive)[0];
    w.weight = 2000;
    // Writes the kind on each call but leaves the weight as last set through w, which refers to
    // the same row. A hard value of 0 removes the armour part.
    auto fp = [](uint32_t kind, bool noAntiTank, float hard, float range = 500.0f) {
        gWeaponTable.FindMutable(kLongSeventyFive)->kind = kind;
        return WeaponFirepowerAtRange(kLongSeventyFive, 1.0f, range, 0, true, 0, noAntiTank, hard);
    };
    // Without the armour part only the blast weighs: half for antitank guns, a fifth for tank
    // guns, seven tenths as the larger part otherwise.
    const float tank = fp(2, false, 0.0f);
    // The ratios below divide by this value, so the test stops here if it is not positive.
    ASSERT_GT(tank, 0.0f);
    // Half against a fifth is 0.5 / 0.2 = 2.5; on the next line seven tenths against a fifth is
    // 3.5.
    EXPECT_NEAR(fp(1, false, 0.0f) / tank, 2.5f, 1e-4f);
    EXPECT_NEAR(fp(2, true, 0.0f) / tank, 3.5f, 1e-4f);
    // The blast falls off close in: at the muzzle a small fraction of its full worth.
    EXPECT_NEAR(fp(2, true, 0.0f, 0.0f) / fp(2, true, 0.0f, 100.0f), 0.15419f, 1e-4f);
    // With the armour part dominant a tank gun weighs it at 0.8, a general weapon at 0.7.
    EXPECT_NEAR(fp(2, true, 1e6f) / fp(2, false, 1e6f), 0.875f, 1e-3f);
    // Light pieces rate lower.
    const float heavy = fp(2, false, 1.0f);
    // Changed only after the heavy value was taken. The light piece then rates 20 * 0.02066 + 0.2
    // = 0.6132 of it.
    w.weight = 400;
    EXPECT_NEAR(fp(2, false, 1.0f) / heavy, 20.0f * 0.02066f + 0.2f, 1e-4f);
}

TEST_F(WeaponRulesTest, FirepowerIsFiniteForEveryWeapon)
{
    SetDate(4406);
    // Range 0 and size 0 are included because a division or logarithm would break down there. The
    // row number also varies the flag and runs the nation through 0 to 8.
    for (int w = 0; w < gWeaponTable.Count(); ++w)
        for (float range : {0.0f, 50.0f, 400.0f, 4000.0f})
            for (float size : {0.0f, 1.0f, 12.0f}) {
                const float fp = WeaponFirepowerAtRange(w, size, range, 0, w % 2 == 0, w % 9, false, 1.0f);
                EXPECT_TRUE(std::isfinite(fp) && fp >= 0.0f) << w << " " << range << " " << size;
            }
}

} // namespace
