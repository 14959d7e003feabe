/*
 * Checks how a unit's cover arc is set, limited, tested and cleared. A test puts a unit at (100,
 * 100), gives it a ray or a direction, then reads the stored ends or asks IsInsideCoverArc about
 * points on the map. The ends are offsets from the unit, so lengths and headings are measured from
 * it and not from the map's origin. With arcKind at 1 the target unit and the gun's rounds also
 * decide the answer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "units/BattleMapFixture.h"
#include "units/Geometry.h"
#include "units/TestUnit.h"

namespace {

float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

class ArmouredTestUnit : public TestUnit {
  public:
    ArmouredTestUnit() : TestUnit(kVehicle) {}
    bool IsArmored(int32_t, int32_t) override { return true; }
    bool HasWeapon(int32_t) override { return true; }
};

TEST(CoverArcTest, NearRayIsPushedOutTo15Metres)
{
    BattleMap field;
    TestUnit unit;
    unit.x = unit.y = 100.0f;
    unit.SetCoverArcPoint(false, 103.0f, 104.0f);
    // The offset (3, 4) is 5 m long, so it is stretched threefold to (9, 12) and its heading
    // stays.
    EXPECT_FLOAT_EQ(Length(unit.arcX1, unit.arcY1), 15.0f);
    EXPECT_NEAR(HeadingDegrees(unit.arcX1, unit.arcY1), HeadingDegrees(3.0f, 4.0f), 1e-3f);
    // Until a second ray is given, both ends of the arc are the same.
    EXPECT_EQ(unit.arcX2, unit.arcX1);
    EXPECT_EQ(unit.coverArcSet, 1);
    // The upper limit: an offset of 9,900 m is cut to 6,000 m.
    unit.SetCoverArcPoint(false, 10000.0f, 100.0f);
    EXPECT_FLOAT_EQ(Length(unit.arcX1, unit.arcY1), 6000.0f);
}

TEST(CoverArcTest, NarrowArcIsWidenedToSixMetres)
{
    BattleMap field;
    TestUnit unit;
    unit.x = unit.y = 100.0f;
    unit.SetCoverArcPoint(false, 200.0f, 100.0f);
    const float a = 1.0f * 0.017453292f;
    unit.SetCoverArcPoint(true, 100.0f + 100.0f * std::cos(a), 100.0f + 100.0f * std::sin(a));
    // Six metres at a distance of 100 m is about 0.06 radians, or 3.44 degrees, so the second ray
    // turns from 1 degree to that and keeps its length.
    EXPECT_NEAR(HeadingDegrees(unit.arcX2, unit.arcY2), 3.44f, 0.01f);
    EXPECT_NEAR(Length(unit.arcX2, unit.arcY2), 100.0f, 1e-3f);
}

TEST(CoverArcTest, InsideTestsFollowTheWedge)
{
    BattleMap field;
    TestUnit unit;
    unit.x = unit.y = 100.0f;
    EXPECT_TRUE(unit.IsInsideCoverArc(0.0f, 0.0f));
    // A half-plane facing +x out to 50 m.
    unit.SetCoverArcToward(150.0f, 100.0f);
    EXPECT_TRUE(unit.IsInsideCoverArc(140.0f, 100.0f));
    // The offset (10, 30) is 31.6 m long and about 72 degrees off +x, within the 90 degrees on
    // either side.
    EXPECT_TRUE(unit.IsInsideCoverArc(110.0f, 130.0f));
    EXPECT_FALSE(unit.IsInsideCoverArc(60.0f, 100.0f));
    EXPECT_FALSE(unit.IsInsideCoverArc(160.0f, 100.0f));
    float cx = 0.0f, cy = 0.0f;
    unit.GetCoverArcCentrePoint(&cx, &cy);
    EXPECT_NEAR(cx, 101.0f, 1e-4f);
    EXPECT_NEAR(cy, 100.0f, 1e-4f);
    unit.ClearCoverArc();
    EXPECT_TRUE(unit.IsInsideCoverArc(60.0f, 100.0f));
}

TEST(CoverArcTest, ArcToTheMapEdgeReachesPastTheFarCorners)
{
    BattleMap field;
    TestUnit unit;
    unit.x = unit.y = 100.0f;
    unit.SetCoverArcToMapEdge(150.0f, 100.0f);
    EXPECT_EQ(unit.coverArcToEdge, 1);
    // This corner is 140 m away, far past the 50 m of the point that gave the direction.
    EXPECT_TRUE(unit.IsInsideCoverArc(199.0f, 199.0f));
    EXPECT_TRUE(unit.IsInsideCoverArc(199.0f, 1.0f));
    EXPECT_FALSE(unit.IsInsideCoverArc(1.0f, 100.0f));
}

TEST(CoverArcTest, ArmourArcRefusesInfantry)
{
    BattleMap field;
    ArmouredTestUnit gun;
    gun.x = gun.y = 100.0f;
    gun.SetCoverArcToward(150.0f, 100.0f);
    gun.arcKind = 1;
    TestUnit infantry;
    infantry.x = 140.0f;
    infantry.y = 100.0f;
    bool rejected = false;
    // The infantry stands 40 m ahead, inside the wedge, so the refusal comes from what it is and
    // not from where it is.
    EXPECT_FALSE(gun.IsInsideCoverArc(infantry.x, infantry.y, &infantry, &rejected));
    EXPECT_TRUE(rejected);
    ArmouredTestUnit tank;
    tank.x = 140.0f;
    tank.y = 100.0f;
    EXPECT_TRUE(gun.IsInsideCoverArc(tank.x, tank.y, &tank, &rejected));
    // The flag was still true from the call before, so an accepted target must write false.
    EXPECT_FALSE(rejected);
}
// A gun in a vehicle: it has a weapon mount and carries rounds as a test gives them.
class MountedGun : public ArmouredTestUnit {
  public:
    bool HasAnyWeaponMount(int32_t) override { return true; }
};

// An armoured vehicle with no gun of its own, a half-track say.
class UnarmedArmour : public TestUnit {
  public:
    UnarmedArmour() : TestUnit(kVehicle) {}
    bool IsArmored(int32_t, int32_t) override { return true; }
    bool HasWeapon(int32_t) override { return false; }
};

TEST(CoverArcTest, ArmourArcTakesUnarmedArmourThatTheGunHasRoundsFor)
{
    BattleMap field;
    MountedGun gun;
    gun.x = gun.y = 100.0f;
    gun.SetCoverArcToward(150.0f, 100.0f);
    gun.arcKind = 1;
    UnarmedArmour carrier;
    carrier.x = 140.0f;
    carrier.y = 100.0f;
    // Armour-piercing, high explosive, and nothing: the rounds a gun could fire at the carrier
    // decide whether the arc lets it engage the carrier.
    const struct {
        uint16_t ap;
        uint16_t he;
        bool inside;
    } cases[] = {{10, 0, true}, {0, 10, true}, {0, 0, false}};
    for (const auto& c : cases) {
        for (uint16_t& count : gun.ammunition)
            count = 0;
        gun.ammunition[1] = c.ap;
        gun.ammunition[0] = c.he;
        // Starts at the opposite of the expected flag, so a call that left it unwritten would
        // fail.
        bool rejected = c.inside;
        EXPECT_EQ(gun.IsInsideCoverArc(carrier.x, carrier.y, &carrier, &rejected), c.inside)
            << c.ap << " AP, " << c.he << " HE";
        EXPECT_EQ(rejected, !c.inside);
    }
}
} // namespace
