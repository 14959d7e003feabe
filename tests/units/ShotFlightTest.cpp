#include <algorithm>
#include <cmath>

#include "tests/units/FireFixture.h"

namespace {

class ShotFlightTest : public FireTest {};

TEST_F(ShotFlightTest, RangeBandsByDayAndNight)
{
    EXPECT_EQ(RangeBandValue(10.0f), 35);
    EXPECT_EQ(RangeBandValue(2.0f), 35);
    EXPECT_EQ(RangeBandValue(225.0f), 0);
    EXPECT_EQ(RangeBandValue(117.5f), 8);
    gBattle->lightCondition = 3;
    EXPECT_EQ(RangeBandValue(125.0f), 0);
    EXPECT_EQ(RangeBandValue(67.5f), 8);
}

TEST_F(ShotFlightTest, OnMapMortarShellsAlwaysWhistleTheFirstSound)
{
    GiveFlatMap();
    Weapon(10).kind = 5;
    Weapon(10).artilleryClass = 3;
    Weapon(10).calibre = 81.0f;
    FireUnit* unit = MakeUnit(Unit::kInfantry, 20, 20);
    unit->shotKind = 5;
    for (int i = 0; i < 20; ++i) {
        const int before = Events();
        ShotRecord* shot = unit->ResolveShotAtTarget(nullptr, 5, 10, 0, 0, 80, 200, 150, 150, 0);
        ASSERT_NE(shot, nullptr);
        int whistles = 0;
        for (int e = before; e < Events(); ++e) {
            if (EventAt(e)->soundCode == 26) {
                ++whistles;
                EXPECT_EQ(EventAt(e)->soundNumber, 620u);
                EXPECT_EQ(EventAt(e)->height, 10.0f);
                EXPECT_EQ(EventAt(e)->dueStep, 100 + static_cast<int>(200 - 40 * 2.93f));
            }
        }
        EXPECT_EQ(whistles, 1);
        EXPECT_FALSE(std::isnan(shot->landingX));
        EXPECT_FALSE(std::isnan(shot->landingY));
    }
}

TEST_F(ShotFlightTest, CalledInShellsStrayLongestAlongTheLineFromTheEnemysEdge)
{
    // The long error of a called-in shell (32.8 m against 9.184 m a unit of spread) lies across the
    // edge of the side opposite the shooter: x for edges 0 and 2, y for 1 and 3. Here the two sides
    // hold edges at right angles, so the two readings of "opposite" part.
    GiveFlatMap();
    Weapon(10).kind = 5;
    Weapon(10).artilleryClass = 1;
    Weapon(10).calibre = 105.0f;
    struct Case {
        uint8_t sideByte;
        int32_t owners[4];
        bool longAlongX;
    };
    // Side 0 holds edge 0 and side 1 edge 1, or the other way round; a non-zero side byte is side 0.
    const Case cases[] = {
        {1, {0, 1, 2, 2}, false},
        {0, {0, 1, 2, 2}, true},
        {1, {1, 0, 2, 2}, true},
        {0, {1, 0, 2, 2}, false},
    };
    for (const Case& c : cases) {
        for (int e = 0; e < 4; ++e)
            gBattle->edgeOwner[e] = c.owners[e];
        FireUnit* unit = MakeUnit(Unit::kInfantry, 20, 20, c.sideByte);
        unit->shotKind = 5;
        double alongX = 0.0;
        double alongY = 0.0;
        for (int i = 0; i < 300; ++i) {
            ShotRecord* shot = unit->ResolveShotAtTarget(nullptr, 5, 10, 0, 1, 80, 200, 150, 150, 0);
            ASSERT_NE(shot, nullptr);
            alongX += std::fabs(shot->offsetX);
            alongY += std::fabs(shot->offsetY);
        }
        const double longer = c.longAlongX ? alongX : alongY;
        const double shorter = c.longAlongX ? alongY : alongX;
        EXPECT_GT(longer, 2.0 * shorter) << int(c.sideByte) << " " << c.owners[0];
    }
}

TEST_F(ShotFlightTest, ABulletBurstSoundsPassingAndStriking)
{
    GiveFlatMap();
    FireUnit* unit = MakeUnit(Unit::kInfantry, 20, 20);
    unit->attack = 30.0f;
    for (int i = 0; i < 30; ++i) {
        const int before = Events();
        unit->ResolveShotAtTarget(nullptr, 0, 10, 1, 0, 10, 50, 120, 20, 0);
        int passing = 0;
        int striking = 0;
        for (int e = before; e < Events(); ++e) {
            passing += EventAt(e)->soundCode == 8;
            striking += EventAt(e)->soundCode == 9;
        }
        EXPECT_GE(passing, 1);
        EXPECT_LE(passing, 2);
        EXPECT_GE(striking, 1);
        EXPECT_LE(striking, 2);
    }
}

TEST_F(ShotFlightTest, AShotBlockedJustAheadReAimsOnceHigher)
{
    Battlefield& map = GiveFlatMap();
    // A bank 10 m in front of the gun, higher than the gun's flat path.
    sightfixture::Paint(map, 28, 0, 34, 200, 0, sightfixture::kGroundIndex + 600);
    FireUnit* unit = MakeUnit(Unit::kVehicle, 20, 51);
    FireUnit* target = MakeUnit(Unit::kInfantry, 180, 51, 1);
    unit->target = target;
    const float ground = sightfixture::GroundMetres();
    ShotRecord* shot = unit->ResolveShotAtTarget(nullptr, 2, 10, 0, 1, 40, 62, 180, 51, ground);
    // Two passes: the side's fire counter grew twice, and the landing is where the second,
    // 0.9 m higher, path stopped: still at the bank.
    EXPECT_EQ(gBattle->fireCounter[kAlliedSide], 6000);
    EXPECT_LT(shot->landingX, 40.0f);
    EXPECT_EQ(Records(), 1);

    // An open field takes one pass.
    gBattle->fireCounter[kAlliedSide] = 0;
    sightfixture::Paint(map, 28, 0, 34, 200, 0);
    unit->ResolveShotAtTarget(nullptr, 2, 10, 0, 1, 40, 62, 180, 51, ground);
    EXPECT_EQ(gBattle->fireCounter[kAlliedSide], 3000);
}

// A gun 160 m from its aim point on open ground lifts its aim over what rises between. The path
// to the aim is traced; when it ends more than 1 m short, the aim is raised by 0.25 m, 0.5 m, ... up
// to 5 m: the first raise that reaches is taken; the search stops at the first raise whose path
// ends farther off than the one before, and then, as when no raise reaches, the raise that came
// closest stands.
TEST_F(ShotFlightTest, AGunLiftsItsAimOverTheRiseInFrontOfIt)
{
    const float ground = sightfixture::GroundMetres();
    // Squared ground distance from the aim point to where the path to the raised aim ends.
    auto missBy = [&](Battlefield& map, Unit& gun, float raise) {
        float ex = 180.0f, ey = 51.0f, ez = ground + raise;
        map.TraceBallisticPath(40, gun.x, gun.y, gun.GetElevation(), ex, ey, ez);
        return (ex - 180.0f) * (ex - 180.0f) + (ey - 51.0f) * (ey - 51.0f);
    };
    struct Case {
        int bank;  // height steps of a bank 8 to 14 m ahead of the gun (0: none)
        int slope; // height steps a slope from 20 to 150 m ahead of the gun climbs (0: none)
        float raise;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, 0.0f, "open ground: the path reaches"},
        {75, 0, 0.25f, "a low bank, cleared by the first raise"},
        {0, 60, 2.25f, "a gentle slope, cleared by the ninth raise"},
        {0, 150, 5.0f, "a steep slope: each raise comes closer, none reaches"},
        {0, 250, 3.0f, "a steeper slope: the path to 3.25 m ends farther off than to 3 m"},
    };
    for (const Case& c : cases) {
        Battlefield& map = GiveFlatMap();
        if (c.bank > 0)
            sightfixture::Paint(map, 28, 0, 34, 200, 0,
                                static_cast<uint16_t>(sightfixture::kGroundIndex + c.bank));
        for (int i = 40; c.slope > 0 && i < 170; i += 2)
            sightfixture::Paint(map, static_cast<float>(i), 0, static_cast<float>(i + 2), 200, 0,
                                static_cast<uint16_t>(sightfixture::kGroundIndex + (i - 40) * c.slope / 130));
        FireUnit* gun = MakeUnit(Unit::kVehicle, 20, 51);
        if (c.slope == 250) {
            // What makes the case: a later raise would come closer still.
            ASSERT_GT(missBy(map, *gun, 3.25f), missBy(map, *gun, 3.0f));
            ASSERT_LT(missBy(map, *gun, 5.0f), missBy(map, *gun, 3.0f));
        }
        float px = 180.0f, py = 51.0f, height = ground;
        gun->ClearArcOverCrest(40, &px, &py, &height);
        EXPECT_NEAR(height - ground, c.raise, 1e-4f) << c.what;
        EXPECT_EQ(px, 180.0f) << c.what;
        EXPECT_EQ(py, 51.0f) << c.what;
    }
}

TEST_F(ShotFlightTest, ExpectedShotsAreNeverShort)
{
    FireUnit* unit = MakeUnit(Unit::kInfantry, 0, 0);
    FireUnit* target = MakeUnit(Unit::kInfantry, 0, 0, 1);
    unit->target = target;
    for (int shotKind : {0, 1, 2, 3, 4, 5, 7, 9}) {
        for (float d = 20.0f; d < 2000.0f; d *= 1.7f) {
            const float p = d / std::sqrt(2.0f);
            target->x = p;
            target->y = p;
            float dx = 0.0f;
            float dy = 0.0f;
            unit->ComputeShotDispersion(true, false, target, p, p, 60, shotKind, false, 1, &dx, &dy);
            const float range = std::sqrt((p + dx) * (p + dx) + (p + dy) * (p + dy));
            EXPECT_GE(range, d - 0.01f) << shotKind << " at " << d;
        }
    }
}

// The typical error of a fully ranged shell (quality level 2, aim level 4, by day, shot kind 2,
// round kind 2, half a second of flight, nothing moving, the target in full view) at 100 m:
// sigma = 0.021 x (1 + 0.5) = 0.0315; across the line alpha = W(0.2) x sigma x K = 0.014446
// degrees; along it the typical shot goes long by 8 x tan(sigma) x 100 x W(0.25) x K x 2.5 =
// 0.77008 m, W(u) being (-ln(1 - u))^1.6667 and K 5.58659.
TEST_F(ShotFlightTest, TheTypicalErrorOfARangedShellByTheNumbers)
{
    FireUnit* unit = MakeUnit(Unit::kInfantry, 100, 100);
    FireUnit* target = MakeUnit(Unit::kInfantry, 200, 100, 1);
    unit->target = target;
    unit->aimCounter = 4;
    ASSERT_EQ(unit->GetAimLevel(target, 2), 4);
    ASSERT_FLOAT_EQ(unit->QualityDispersionFactor(), 1.0f);
    float dx = 0.0f;
    float dy = 0.0f;
    unit->ComputeShotDispersion(true, false, target, 200, 100, 20, 2, false, 2, &dx, &dy);
    EXPECT_NEAR(dx, 0.770075f, 2e-4f);
    EXPECT_NEAR(dy, 100.770078f * std::sin(0.014446f * 0.0174533f), 2e-5f);
}

// The same shell by night and at a new target: by night the spread doubles, and the first shots
// at a target (aim level 0, factor 6.0) spread six times as wide as fully ranged ones (1.0).
// alpha = W(0.2) x sigma x K across the line; the typical long error is
// 8 x tan(sigma) x d x W(0.25) x K x 2.5, never above min(0.33 d, 185) + 15.
TEST_F(ShotFlightTest, NightAndANewTargetWidenTheSpreadByTheirFactors)
{
    const double k = 5.58659;
    const double w1 = std::pow(-std::log(1.0 - 0.2), 1.6667);
    const double w2 = std::pow(-std::log(1.0 - 0.25), 1.6667);
    const double d = 100.0;
    struct Case {
        int light;
        int16_t aimCounter;
        double sigma;
    } cases[] = {
        {1, 4, 0.0315},
        {3, 4, 0.063},
        {1, 0, 0.189},
        {3, 0, 0.378},
    };
    for (const Case& c : cases) {
        gBattle->lightCondition = c.light;
        FireUnit* unit = MakeUnit(Unit::kInfantry, 100, 100);
        FireUnit* target = MakeUnit(Unit::kInfantry, 200, 100, 1);
        unit->target = target;
        unit->aimCounter = c.aimCounter;
        ASSERT_EQ(unit->GetAimLevel(target, 2), c.aimCounter);
        const double alpha = w1 * c.sigma * k;
        const double gamma = std::min(8.0 * std::tan(c.sigma * 0.0174532925) * d * w2 * k * 2.5,
                                      std::min(0.33 * d, 185.0) + 15.0);
        const double range = d + gamma;
        float dx = 0.0f;
        float dy = 0.0f;
        unit->ComputeShotDispersion(true, false, target, 200, 100, 20, 2, false, 2, &dx, &dy);
        EXPECT_NEAR(dx, range * std::cos(alpha * 0.0174532925) - d, 2e-3) << c.light << " " << c.aimCounter;
        EXPECT_NEAR(dy, range * std::sin(alpha * 0.0174532925), 2e-4) << c.light << " " << c.aimCounter;
    }
}

TEST_F(ShotFlightTest, RangeErrorsStayWithinTheirCaps)
{
    FireUnit* unit = MakeUnit(Unit::kInfantry, 500, 500);
    FireUnit* target = MakeUnit(Unit::kInfantry, 0, 0, 1);
    unit->target = target;
    SeedRandom(1234);
    int shorts = 0;
    for (int i = 0; i < 10000; ++i) {
        const int shotKind = (i % 8 == 6) ? 9 : i % 8;
        const float d = 10.0f + static_cast<float>(i % 97) * 25.0f;
        const float angle = static_cast<float>(i) * 0.37f;
        const float px = 500.0f + d * std::cos(angle);
        const float py = 500.0f + d * std::sin(angle);
        target->x = px;
        target->y = py;
        unit->aimCounter = static_cast<int16_t>(i % 5);
        float dx = 0.0f;
        float dy = 0.0f;
        unit->ComputeShotDispersion(false, false, i % 3 == 0 ? nullptr : target, px, py, 20 + i % 300,
                                    shotKind == 8 ? 2 : shotKind, i % 2 == 0, i % 4, &dx, &dy);
        const float lx = px + dx - 500.0f;
        const float ly = py + dy - 500.0f;
        const float range = std::sqrt(lx * lx + ly * ly);
        ASSERT_GE(range, 0.7f * d - 0.01f) << i;
        ASSERT_LE(range, d + 185.0f + 30.0f + 0.01f) << i;
        shorts += range < d;
    }
    EXPECT_GT(shorts, 2000);
}

TEST_F(ShotFlightTest, NoModelGivesANaN)
{
    FireUnit* ground = MakeUnit(Unit::kInfantry, 100, 100);
    FireUnit* plane = MakeUnit(Unit::kAircraft, 100, 100);
    FireUnit* other = MakeUnit(Unit::kInfantry, 100, 100, 1);
    FireUnit* enemyPlane = MakeUnit(Unit::kAircraft, 100, 100, 1);
    other->speed = 0.3f;
    for (FireUnit* shooter : {ground, plane}) {
        for (Unit* aimed :
             {static_cast<Unit*>(nullptr), static_cast<Unit*>(other), static_cast<Unit*>(enemyPlane)}) {
            shooter->target = aimed;
            for (int shotKind = 0; shotKind < 10; ++shotKind) {
                for (float d : {0.0f, 0.5f, 30.0f, 900.0f, 5000.0f}) {
                    for (int expected = 0; expected < 2; ++expected) {
                        for (int t0 : {0, 2, 400}) {
                            float dx = 1.0f;
                            float dy = 1.0f;
                            shooter->ComputeShotDispersion(expected != 0, false, aimed, 100 + d, 100, t0,
                                                           shotKind, true, 0, &dx, &dy);
                            ASSERT_FALSE(std::isnan(dx) || std::isnan(dy) || std::isinf(dx) || std::isinf(dy))
                                << shotKind << " " << d << " " << t0;
                        }
                    }
                }
            }
        }
    }
    // The artillery spread never meets ln 0.
    GiveFlatMap();
    ground->target = nullptr;
    ground->areaTarget = 1;
    ground->areaX = 150;
    ground->areaY = 150;
    for (int i = 0; i < 500; ++i) {
        ShotRecord* shot = ground->ResolveShotAtTarget(nullptr, 5, 10, 0, 5, 80, 200, 150, 150, 0);
        ASSERT_TRUE(std::isfinite(shot->landingX) && std::isfinite(shot->landingY));
    }
}

} // namespace

TEST_F(ShotFlightTest, EachRoundAShooterScattersCountsForItsOwnSide)
{
    GiveFlatMap();
    const float ground = sightfixture::GroundMetres();
    // Side byte 1 is the Axis, side number 0; byte 0 the Allies, number 1.
    const struct {
        int32_t sideByte;
        SideNumber own;
    } cases[] = {{1, kAxisSide}, {0, kAlliedSide}};
    for (const auto& c : cases) {
        gBattle->fireCounter[kAxisSide] = gBattle->fireCounter[kAlliedSide] = 0;
        FireUnit* unit = MakeUnit(Unit::kInfantry, 20, 51, c.sideByte);
        unit->target = MakeUnit(Unit::kInfantry, 120, 51, 1 - c.sideByte);
        unit->ResolveShotAtTarget(nullptr, 0, 10, 0, 0, 10, 50, 120, 51, ground);
        EXPECT_EQ(gBattle->fireCounter[c.own], 3000) << "side byte " << c.sideByte;
        EXPECT_EQ(gBattle->fireCounter[c.own.Other()], 0) << "side byte " << c.sideByte;
    }
}
