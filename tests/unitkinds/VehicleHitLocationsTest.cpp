#include <cmath>
#include <memory>

#include "tests/unitkinds/VehicleFixture.h"
#include "units/sight/SightLineMemo.h"

namespace {

class VehicleHitLocationsTest : public VehicleFixture {
  protected:
    struct Table {
        int32_t count = 0;
        float armour[Unit::kMaxHitLocations] = {};
        int32_t hardness[Unit::kMaxHitLocations] = {};
        uint8_t hardFlags[Unit::kMaxHitLocations] = {};
        float shares[Unit::kMaxHitLocations] = {};
        float slopes[Unit::kMaxHitLocations] = {};
    };
    Table Locations(VehicleUnit& target, Unit& shooter, bool rear, bool hullDown, float calibre = 75.0f,
                    int32_t typeVariant = 0)
    {
        Table t;
        target.GetHitLocations(typeVariant, &shooter, rear, 0.5f, hullDown, t.armour, t.hardness, t.hardFlags,
                               t.shares, t.slopes, &t.count, calibre);
        return t;
    }
};

TEST_F(VehicleHitLocationsTest, AspectSplitByBearing)
{
    VehicleUnit* tank = Make(kSherman, kGermanForce, 500.0f, 500.0f);
    const struct {
        float bearing;
        int32_t aspect;
        float share;
    } cases[] = {{0.0f, 0, 0.0f},           {19.0f, 0, 0.0f},          {30.0f, 0, 1.0f / 3.0f},
                 {34.0f, 0, 14.0f / 30.0f}, {50.0f, 0, 50.0f / 70.0f}, {71.0f, 1, 1.0f},
                 {109.0f, 1, 1.0f},         {150.0f, 2, 1.0f / 3.0f},  {161.0f, 2, 0.0f},
                 {180.0f, 2, 0.0f}};
    for (const auto& c : cases) {
        const float r = c.bearing * 0.017453292519943295f;
        float t = -1.0f;
        EXPECT_EQ(tank->ClassifyAspect(500.0f + 100.0f * std::cos(r), 500.0f + 100.0f * std::sin(r), false,
                                       true, &t),
                  c.aspect)
            << c.bearing;
        EXPECT_NEAR(t, c.share, 1e-4f) << c.bearing;
    }
    EXPECT_EQ(tank->ClassifyAspect(400.0f, 500.0f, false, false, nullptr), 2);
    EXPECT_EQ(tank->ClassifyAspect(600.0f, 510.0f, false, false, nullptr), 0);
}

TEST_F(VehicleHitLocationsTest, FrontOnSharesByPart)
{
    ASSERT_NE(Row(kSherman).hasTurret, 0);
    VehicleUnit* tank = Make(kSherman, kGermanForce, 500.0f, 500.0f);
    VehicleUnit* shooter = Make(kSherman, kUsForce, 900.0f, 505.0f);
    const Table front = Locations(*tank, *shooter, false, false);
    ASSERT_EQ(front.count, 6);
    const float expected[6] = {0.33333f, 0.53333f, 0.13333f, 0.0f, 0.0f, 0.0f};
    for (int r = 0; r < 6; ++r) {
        EXPECT_FLOAT_EQ(front.shares[r], expected[r]) << r;
        EXPECT_FALSE(std::isnan(front.slopes[r])) << r;
    }
    EXPECT_GT(front.armour[1], 0.0f);
    EXPECT_GT(front.slopes[1], 0.0f);
    const Table rear = Locations(*tank, *shooter, true, false);
    ASSERT_EQ(rear.count, 9);
    EXPECT_FLOAT_EQ(rear.shares[6], 0.33333f);
    EXPECT_FLOAT_EQ(rear.shares[8], 0.13333f);
    // Side-on, hull and turret: everything on the side rows.
    VehicleUnit* flank = Make(kSherman, kUsForce, 502.0f, 800.0f);
    const Table side = Locations(*tank, *flank, false, false);
    for (int r = 0; r < 3; ++r) {
        EXPECT_FLOAT_EQ(side.shares[r], 0.0f) << r;
        EXPECT_FLOAT_EQ(side.shares[r + 3], expected[r]) << r;
    }
}

TEST_F(VehicleHitLocationsTest, HullDownWithoutTurretArmourShowsTheUpperHullOnly)
{
    TestType(kSherman).hasTurret = 0;
    VehicleUnit* gun = Make(kTestType, kGermanForce, 500.0f, 500.0f);
    VehicleUnit* shooter = Make(kSherman, kUsForce, 650.0f, 650.0f);
    const Table t = Locations(*gun, *shooter, true, true);
    ASSERT_EQ(t.count, 9);
    float sum = 0.0f;
    for (int r = 0; r < 9; ++r) {
        if (r % 3 != 1) {
            EXPECT_EQ(t.shares[r], 0.0f) << r;
        }
        sum += t.shares[r];
    }
    // Quartering (45 degrees) splits the hull between front and side; the rear row takes all.
    EXPECT_NEAR(sum, 2.0f, 1e-5f);
    // The base unit writes nothing.
    InfantryUnit* team = MakeTeam(3, 1);
    Table none;
    none.count = 77;
    team->GetHitLocations(0, shooter, true, 0.5f, false, none.armour, none.hardness, none.hardFlags,
                          none.shares, none.slopes, &none.count, 75.0f);
    EXPECT_EQ(none.count, 77);
}

TEST_F(VehicleHitLocationsTest, OwnHullDownByteHidesTheLowerHull)
{
    VehicleUnit* tank = Make(kSherman, kGermanForce, 500.0f, 500.0f);
    VehicleUnit* shooter = Make(kSherman, kUsForce, 900.0f, 505.0f);
    const struct {
        uint8_t hullDownByte;
        bool hullDownFlag;
        float shares[3];
    } cases[] = {{0, false, {0.33333f, 0.53333f, 0.13333f}},
                 {1, false, {0.73684f, 0.26316f, 0.0f}},
                 {0, true, {0.73684f, 0.26316f, 0.0f}},
                 {1, true, {0.73684f, 0.26316f, 0.0f}}};
    for (const auto& c : cases) {
        tank->hiddenHull = c.hullDownByte;
        const Table t = Locations(*tank, *shooter, false, c.hullDownFlag);
        for (int r = 0; r < 3; ++r)
            EXPECT_FLOAT_EQ(t.shares[r], c.shares[r])
                << int(c.hullDownByte) << " " << c.hullDownFlag << " " << r;
    }
}

TEST_F(VehicleHitLocationsTest, ThePlatesAreThoseOfTheTypeTheVariantNames)
{
    // A Panzer IV that its enemy has made out only as far as its first believed type, a Sherman
    // (spotted level 4), is weighed with the Sherman's plates when the believed type is asked for
    // (variant 1), and with its own when its own type is asked for (variant 0) or once it has
    // been made out fully (level 5).
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 500.0f, 500.0f);
    VehicleUnit* sherman = Make(kSherman, kGermanForce, 500.0f, 500.0f);
    VehicleUnit* panzer = Make(kPanzerIV, kGermanForce, 500.0f, 500.0f);
    for (VehicleUnit* v : {tank, sherman, panzer}) {
        v->facing = 30.0f;
        v->turretAngle = 0.0f;
    }
    tank->believedType[0] = kSherman;
    // Quartering from behind: shares on the side and rear rows as well.
    VehicleUnit* shooter = Make(kSherman, kUsForce, 300.0f, 650.0f);
    const auto same = [](const Table& a, const Table& b) {
        if (a.count != b.count)
            return false;
        for (int r = 0; r < a.count; ++r) {
            if (a.shares[r] != b.shares[r])
                return false;
            if (a.shares[r] > 0.0f && (a.armour[r] != b.armour[r] || a.hardness[r] != b.hardness[r] ||
                                       a.hardFlags[r] != b.hardFlags[r] || a.slopes[r] != b.slopes[r]))
                return false;
        }
        return true;
    };
    const auto asked = [&](VehicleUnit& v, int32_t variant) {
        SeedRandom(9);
        return Locations(v, *shooter, true, false, 75.0f, variant);
    };
    ASSERT_FALSE(same(asked(*sherman, 0), asked(*panzer, 0))) << "the two types' plates differ";
    const struct {
        int32_t level;
        int32_t variant;
        VehicleUnit* like;
    } cases[] = {{4, 1, sherman}, {4, 0, panzer}, {5, 1, panzer}};
    for (const bool keeping : {false, true}) {
        // A still period keeps answers; the one for the believed type is not the one for the own.
        std::unique_ptr<SightLineMemo> still = keeping ? std::make_unique<SightLineMemo>() : nullptr;
        for (const auto& c : cases) {
            tank->spottedLevel = c.level;
            EXPECT_TRUE(same(asked(*tank, c.variant), asked(*c.like, 0)))
                << keeping << " " << c.level << " " << c.variant;
        }
    }
}

} // namespace

// An emplaced gun (type class 6) shows no turret; its upper hull takes the factor of the hit
// factor h and the side share t, (1 - t) x (0.0735294 h + 0.0625) below h 0.85 and
// (1 - t) x (5.833334 h - 4.833334) from it, and its lower hull the rest.
TEST_F(VehicleHitLocationsTest, AnEmplacedGunSharesItsHullByTheHitFactor)
{
    VehicleTypeRecord& row = TestType(kSherman);
    row.vehicleClass = 6;
    VehicleUnit* gun = Make(kTestType, kGermanForce, 500.0f, 500.0f);
    gun->facing = 0.0f;
    gun->turretAngle = 0.0f;
    VehicleUnit* front = Make(kSherman, kUsForce, 900.0f, 505.0f);
    VehicleUnit* flank = Make(kSherman, kUsForce, 502.0f, 800.0f);
    const struct {
        Unit* shooter;
        float hitFactor;
        float shares[6];
    } cases[] = {
        {front, 0.5f, {0.0f, 0.0992647f, 0.9007353f, 0.0f, 0.0f, 0.0f}},
        {front, 0.9f, {0.0f, 0.4166666f, 0.5833334f, 0.0f, 0.0f, 0.0f}},
        {front, 1.0f, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {flank, 0.5f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        Table t;
        gun->GetHitLocations(0, c.shooter, false, c.hitFactor, false, t.armour, t.hardness, t.hardFlags,
                             t.shares, t.slopes, &t.count, 75.0f);
        ASSERT_EQ(t.count, 6);
        for (int r = 0; r < 6; ++r)
            EXPECT_NEAR(t.shares[r], c.shares[r], 1e-5f) << c.hitFactor << " row " << r;
    }
}
