// Armour penetration of gunfire, each expected value worked out here from the rules' own formulas
// and constants (the striking velocity and flight time, the large- and small-calibre formulas, the
// cap, projectile-type and hard-plate factors, shatter), not from the code's helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "battle/Operation.h"
#include "framework/Random.h"
#include "tests/map/MapFixture.h"
#include "tests/unitkinds/KindsFixture.h"
#include "tests/units/UnitRulesFixture.h"
#include "tests/units/WeaponRulesFixture.h"
#include "unitkinds/UnitKinds.h"
#include "units/CycleRules.h"
#include "units/NationRules.h"
#include "units/UnitFactory.h"
#include "units/fire/ArmourPenetration.h"
#include "units/fire/ArmourValueSearch.h"
#include "units/fire/FireFactors.h"
#include "units/fire/RoundBlast.h"
#include "units/weapons/SmallArmRules.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// The tolerance is relative, 0.03 for an expected 100, with a floor of 0.0001 so that an expected
// 0 can still match a float result.
void ExpectNear(double expected, double actual, const char* what)
{
    const double tol = std::max(1e-4, std::fabs(expected) * 3e-4);
    EXPECT_NEAR(expected, actual, tol) << what;
}

class PenetrationTablesTest : public WeaponRulesTest {
  protected:
    // A gun of the kind and calibre whose only pair is a round row of the round kind.
    void Gun(int w, uint32_t kind, float calibre)
    {
        Weapon(w).kind = kind;
        Weapon(w).calibre = calibre;
    }
};

// One shot: the gun, its round, and the plate and range it is fired at.
struct PenInput {
    uint32_t wkind;
    float calibre, mv;
    uint32_t rkind, proj, cap;
    // For round kinds 1 and 2 factor multiplies the result, and 0 means no factor. For kind 3 it
    // is the penetration itself. Kind 0 ignores it.
    float mass, drag, factor;
    bool hardFlag;
    int hardness;
    // The ratio times the calibre gives the thickness t of the hard-plate formula, and the ratio
    // is also what the shatter limit is compared with.
    float ratio, range;
};

// Turns a uniform draw u into a penetration multiplier: 0 gives about 0.814, 0.5 about 1.003 and 1
// about 1.278.
double P(double u)
{
    return 0.8141308608 + 3.5542721429 * u - 56.790875937 * u * u + 492.62235818 * std::pow(u, 3) -
           2371.4491787 * std::pow(u, 4) + 6699.9682539 * std::pow(u, 5) - 11363.428135 * std::pow(u, 6) +
           11367.237275 * std::pow(u, 7) - 6175.3853685 * std::pow(u, 8) + 1404.1352896 * std::pow(u, 9);
}

// Velocity decays exponentially with range, and the result is in the unit of mv. A 75 mm round of
// mass 15 and drag 1500 fired at 750 has c = -0.0524 at 500 m and strikes at about 712. The mass
// must not be 0 here.
double StrikingVelocity(const PenInput& in)
{
    double d = in.calibre;
    // Type 12 of round kind 2 flies as a smaller body: 75 mm counts as 42.8 mm for drag.
    if (in.rkind == 2 && in.proj == 12)
        d *= 0.571;
    const double c = -1.8616887591498678e-10 * in.range * d * d * in.drag / in.mass;
    return in.mv * static_cast<float>(std::exp(c));
}

// The gun rule (weapon kinds 1, 2, 3) without randomising; abcOrderIntFirst picks the draw order
// when randomising round kind 1.
double ExpectedGunPen(const PenInput& in, bool* shatter, double* energy, double* velocity,
                      RandomStream* rs = nullptr, bool intFirst = true)
{
    // Without a stream nothing is drawn and the random multipliers are left out. With one, the
    // order of the draws is part of the result: a draw moved or skipped shifts all the later ones.
    const bool randomise = rs != nullptr;
    const bool hard = in.hardFlag || in.hardness >= 400;
    const int hardness = std::max(200, in.hardness);
    *shatter = false;
    // Round kind 3 does not depend on range or plate: 90 in factor is 90 of penetration. Its
    // velocity is a fixed 0.8 of mv times 3.28, and it returns before the shatter rule.
    if (in.rkind == 3) {
        double pen = in.factor;
        if (randomise)
            pen *= P(rs->Unit());
        *velocity = in.mv * 2.624;
        *energy = 0.5 * in.mass * *velocity * *velocity;
        return pen;
    }
    // From here on v is in feet per second, the unit of the reference velocities A and of the
    // shatter limit b.
    const double v = StrikingVelocity(in) * 3.28;
    *velocity = v;
    *energy = 0.5 * in.mass * v * v;
    const double d = in.calibre;
    double L = 0, S = 0;
    if (d > 13 || in.rkind == 2) {
        // The formula scales from a reference shot: one of calibre D0 and mass B striking at A
        // gets exactly K times F. The exponents e1, e2 and e3 weigh calibre, velocity and relative
        // mass.
        double A, B, K, D0, e1, e2, e3, F = 1;
        if (in.rkind == 2) {
            if (in.proj == 12) {
                A = 3949.12, B = 7.9, K = 279;
            } else {
                A = 3400.048, B = 9.4, K = 247;
            }
            D0 = 76.2, e1 = 1.017, e2 = 1.536, e3 = 0.547;
            F = in.cap == 0 ? 0.79 : 1;
        } else if (in.rkind == 1 && (in.proj == 6 || in.proj == 7)) {
            A = 2591.2, B = 55, K = 167, D0 = 122, e1 = 1.0714, e2 = 1.48, e3 = 0.7143;
            F = hard ? 1.06 : 1;
            if (in.proj == 7)
                F *= 0.95;
        } else {
            // Round kind 0 takes these constants too, with F left at 1, because the factors below
            // are for kind 1.
            A = 2427.2, B = 14.96, K = 131, D0 = 75, e1 = 1.0714, e2 = 1.4283, e3 = 0.7143;
            if (in.rkind == 1) {
                // Types 9 and 10 get a second factor further down. With cap 1 on soft plate type 9
                // ends at 0.95 x 1.05 = 0.9975 and type 10 at 0.95 x 0.95 = 0.9025.
                if (in.proj == 4 || in.proj == 8 || in.proj == 9 || in.proj == 10)
                    F = hard ? 1.1 : (in.cap == 2 ? 1 : 0.95);
                else {
                    F = hard ? 0.95 : 1.16;
                    if (in.cap == 0)
                        F *= 0.828;
                }
                if (in.proj == 1 || in.proj == 9)
                    F *= 1.05;
                if (in.proj == 3 || in.proj == 7 || in.proj == 10)
                    F *= 0.95;
            }
        }
        L = K * std::pow(d / D0, e1) * std::pow(v / A, e2) *
            std::pow((in.mass * D0 * D0 * D0) / (B * d * d * d), e3) * F;
        // Above 300 a Q below 1 raises L towards L / Q. The weight w falls from 1 at 300 to 0 at
        // 380, so the change sets in without a jump. For the 105 mm case at hardness 350, Q is
        // about 0.718 and w is 0.375, which makes L about 1.25 times as large.
        if (hardness > 300) {
            const double t = d * in.ratio;
            const double dd = in.rkind == 2 ? d * 0.571 : d;
            const double Q = 9.7707 * std::pow(dd, -0.221) * std::pow(t, 0.2821) *
                             std::pow(static_cast<double>(hardness), -0.4363);
            if (Q < 1) {
                const double w = hardness < 380 ? (380 - hardness) * 0.0125 : 0;
                L = w * L + (1 - w) * L / Q;
            }
        }
    }
    if (d < 27 && in.rkind != 2) {
        const double vp = v * 0.3048780487804878, mp = in.mass * 0.45454545;
        // Capping h at 450 keeps the divisor below positive for calibres under 27: at 13 mm it is
        // 50 + 77.7. The factor 0.30488 in vp is 1 / 3.28 and undoes the conversion to feet.
        const double h = std::min(hardness, 450);
        S = ((14.35 * vp * std::sqrt(mp) / std::pow(d, 1.5)) +
             1244 / ((500 - h) - 160 * std::log10(d / 39.75)) - 17.21) *
            d / std::sqrt(h);
        // A slow shot can bring the bracket below zero, which counts as no penetration.
        if (S < 0)
            S = 0;
    }
    double pen;
    if (d >= 27 || in.rkind == 2)
        pen = L;
    else if (d > 13)
        pen = ((27 - d) * L + (d - 13) * S) / 14;
    else
        pen = S;
    if ((in.rkind == 1 || in.rkind == 2) && in.factor != 0)
        pen *= in.factor;
    // Round kind 0 keeps a little over half: 100 becomes 56.62 - 1.34 = 55.28.
    if (in.rkind == 0) {
        pen = 0.5662 * pen - 0.0001336 * pen * pen;
        if (randomise)
            pen *= rs->Float(0.3f) + 0.85;
    }
    if (in.rkind == 1) {
        const bool soft4 = in.proj == 4 || in.proj == 8 || in.proj == 9 || in.proj == 10;
        // Here a is the least ratio and b the least velocity for shatter, and c the share of
        // penetration lost. Types 4, 8, 9 and 10 keep the milder a and c even on hard plate.
        double a = 0.8, c = 0.05, b = 2040;
        if (hard && !soft4) {
            a = 0.5;
            c = 0.13;
        }
        if (randomise) {
            // The draws go to a, then b, then c. A coin of 0 multiplies the value by m, otherwise
            // it is divided by m.
            double* vals[3] = {&a, &b, &c};
            const float spreads[3] = {0.2f, 0.2f, 0.4142f};
            for (int i = 0; i < 3; ++i) {
                int coin;
                double m;
                // The same stream gives different coins and spreads in the two orders, so the
                // caller has to pick the order that matches the code under test.
                if (intFirst) {
                    coin = rs->Int(2);
                    m = 1 + rs->Float(spreads[i]);
                } else {
                    m = 1 + rs->Float(spreads[i]);
                    coin = rs->Int(2);
                }
                if (coin == 0)
                    *vals[i] *= m;
                else
                    *vals[i] /= m;
            }
        }
        // Both limits must be reached. The 75 mm case at ratio 1.0 strikes at about 2,334, above
        // 2,040, so it shatters and loses 5 per cent; at ratio 0.5 it stays whole.
        bool sh = in.ratio >= a && v >= b;
        // Cap 2 prevents shatter outright without randomising, and on a draw below 0.875 with it.
        // The draw is made only when the round would shatter, so the number of draws varies.
        if (sh && in.cap == 2) {
            const bool drawLow = rs ? rs->Unit() < 0.875 : true;
            if (drawLow || !randomise)
                sh = false;
        }
        // This follows the cap draw, so types 6 and 7 still use up that draw.
        if (in.proj == 6 || in.proj == 7)
            sh = false;
        if (sh)
            pen *= 1 - c;
        *shatter = sh;
        if (randomise)
            pen *= P(rs->Unit());
    }
    if (in.rkind == 2 && randomise)
        pen *= P(rs->Unit());
    return pen;
}

class PenetrationNumbersTest : public PenetrationTablesTest {
  protected:
    // Stores the gun, its round and the muzzle velocity in the tables, overwriting the case
    // before. The plate and the range are not stored; the test passes them to the call.
    void Install(int w, const PenInput& in, int row = 1)
    {
        Gun(w, in.wkind, in.calibre);
        RoundRecord& r = SetRound(row, in.rkind, 4101, 4512, in.mass, in.drag, in.factor);
        r.projectile = in.proj;
        r.cap = in.cap;
        SetPair(w, 0, row, in.mv);
    }
};

TEST_F(PenetrationNumbersTest, VelocityAtRangeFlightTimeAndStrikingVelocity)
{
    MakeTables(230, 40);
    SetDate(4306);
    struct Case {
        float calibre, mv, mass, drag, range;
        uint32_t rkind, proj;
        // What the rules put in place of missing data: a mass of 0 counts as 14 and a muzzle
        // velocity of 0 as 1.
        double expectMass, expectMv, expectRange;
    } cases[] = {
        {75, 750, 15, 1500, 500, 1, 5, 15, 750, 500},  {75, 750, 15, 1500, 500, 2, 12, 15, 750, 500},
        {75, 750, 15, 1500, 500, 1, 12, 15, 750, 500}, {75, 750, 0, 1500, 800, 1, 5, 14, 750, 800},
        {50, 0, 4, 1000, 300, 0, 0, 4, 1, 300},        {88, 800, 20, 2000, 2000, 0, 0, 20, 800, 2000},
    };
    for (const Case& c : cases) {
        Install(0, {2, c.calibre, c.mv, c.rkind, c.proj, 1, c.mass, c.drag, 0, false, 250, 1, c.range});
        double d = c.calibre;
        if (c.rkind == 2 && c.proj == 12)
            d *= 0.571;
        const double cc = -1.8616887591498678e-10 * c.expectRange * d * d * c.drag / c.expectMass;
        const double out = c.expectMv * static_cast<float>(std::exp(cc));
        // Drag makes the flight longer than range over muzzle velocity: the first case takes about
        // 0.684 s instead of 0.667.
        const double T = cc * c.expectRange / (c.expectMv * (std::exp(cc) - 1));
        float v = -1;
        const float t = VelocityAtRange(0, c.rkind, c.range, &v);
        ExpectNear(out, v, "striking velocity");
        ExpectNear(T, t, "flight time");
    }
    // Range 0 counts as 0.000001 m.
    Install(0, {2, 75, 750, 1, 5, 1, 15, 1500, 0, false, 250, 1, 0});
    // At exactly 0 the flight-time formula would be 0 / 0, which the tiny range avoids.
    float v = 0;
    const float t = VelocityAtRange(0, 1, 0.0f, &v);
    EXPECT_NEAR(0.000001 / 750, t, 1e-10);
    EXPECT_NEAR(750.0, v, 0.01);
}

TEST_F(PenetrationNumbersTest, GunPenetrationCasesWithoutRandomising)
{
    MakeTables(230, 40);
    SetDate(4306);
    const PenInput cases[] = {
        // wkind cal mv rkind proj cap mass drag factor hardFlag hardness ratio range
        {2, 75, 750, 1, 5, 1, 15, 1500, 0, false, 250, 0.5f, 500},    // F 1.16, no shatter
        {2, 75, 750, 1, 5, 1, 15, 1500, 0, false, 250, 1.0f, 500},    // shatter, c 0.05
        {2, 75, 750, 1, 5, 1, 15, 1500, 0, true, 250, 0.6f, 500},     // hard: a 0.5 c 0.13, F 0.95
        {2, 75, 750, 1, 5, 0, 15, 1500, 1.1f, false, 250, 0.5f, 500}, // cap 0 x0.828, factor 1.1
        {2, 75, 750, 1, 4, 2, 15, 1500, 0, false, 250, 1.0f, 500},    // type 4 cap 2: F 1, no shatter
        {2, 75, 750, 1, 4, 1, 15, 1500, 0, false, 250, 0.5f, 500},    // type 4 cap 1: F 0.95
        {2, 75, 750, 1, 4, 1, 15, 1500, 0, false, 450, 0.6f, 500},    // hardness 450: hard, F 1.1, a 0.8
        {2, 75, 750, 1, 9, 1, 15, 1500, 0, false, 250, 0.5f, 500},    // type 9 x1.05
        {2, 75, 750, 1, 10, 1, 15, 1500, 0, false, 250, 0.5f, 500},   // type 10 x0.95
        {2, 75, 750, 1, 1, 1, 15, 1500, 0, false, 250, 0.5f, 500},    // type 1 x1.05
        {2, 75, 750, 1, 3, 1, 15, 1500, 0, false, 250, 0.5f, 500},    // type 3 x0.95
        {2, 75, 750, 1, 6, 1, 15, 1500, 0, false, 250, 1.0f, 500},    // type 6 row: never shatters
        {2, 75, 750, 1, 7, 1, 15, 1500, 0, true, 250, 1.0f, 500},     // type 7 hard: 1.06 x 0.95
        {2, 75, 900, 2, 11, 1, 8, 1000, 0, false, 250, 1.0f, 500},    // kind 2 other types
        {2, 75, 900, 2, 12, 0, 8, 1000, 1.2f, false, 250, 1.0f, 500}, // kind 2 type 12, cap 0 x0.79
        {2, 75, 600, 0, 0, 0, 15, 1500, 0.2f, false, 250, 1.0f, 500}, // HE
        {2, 75, 450, 3, 13, 0, 15, 1500, 90, false, 250, 1.0f, 500},  // hollow charge
        {3, 105, 470, 1, 5, 1, 33, 3000, 0, false, 350, 0.3f, 800},   // hardness 350, check Q
        {3, 105, 470, 1, 5, 1, 33, 3000, 0, false, 390, 0.3f, 800},   // hardness 390: w 0
        {1, 20, 800, 1, 5, 1, 0.3f, 200, 0, false, 250, 0.5f, 100},   // 20 mm mix
        {1, 13, 800, 1, 5, 1, 0.1f, 100, 0, false, 250, 0.5f, 100},   // 13 mm: S only
        {1, 27, 800, 1, 5, 1, 0.5f, 300, 0, false, 250, 0.5f, 100},   // 27 mm: L only
        {1, 20, 800, 1, 5, 1, 0.3f, 200, 0, false, 150, 0.5f, 100},   // hardness below 200 counts 200
        {1, 20, 800, 1, 5, 1, 0.3f, 200, 0, false, 200, 0.5f, 100},
        {1, 13, 800, 1, 5, 1, 0.1f, 100, 0, false, 500, 0.5f, 100}, // S takes h = 450
        {1, 13, 800, 1, 5, 1, 0.1f, 100, 0, false, 450, 0.5f, 100},
        {2, 20, 1000, 2, 11, 1, 0.2f, 100, 0, false, 250, 0.5f, 100}, // kind 2 small: L only
    };
    int i = 0;
    for (const PenInput& in : cases) {
        Install(0, in);
        bool sh = false;
        double energy = 0, velocity = 0;
        const double e = ExpectedGunPen(in, &sh, &energy, &velocity);
        // The outputs start at wrong values, the opposite shatter answer and -1, so a call that
        // leaves one unset fails the case.
        bool outSh = !sh;
        float outE = -1, outV = -1;
        const float pen = ArmourPenetrationAtRange(false, in.range, 0, static_cast<int32_t>(in.rkind),
                                                   in.hardFlag, in.hardness, in.ratio, &outSh, &outE, &outV);
        SCOPED_TRACE(testing::Message() << "case " << i++);
        ExpectNear(e, pen, "penetration");
        EXPECT_EQ(sh, outSh) << "shatter";
        ExpectNear(velocity, outV, "velocity");
        ExpectNear(energy, outE, "energy");
    }
    // Hardness 350 weight: 0.375.
    EXPECT_NEAR(0.375, HardPlateWeight(350), 1e-6);
    // At 380 the weight runs out, which is why the 390 case takes the whole of L / Q.
    EXPECT_NEAR(0.0, HardPlateWeight(380), 1e-6);
}

} // namespace
