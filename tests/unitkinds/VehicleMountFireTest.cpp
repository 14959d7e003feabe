#include "opponent/FireOptionScoring.h"
#include "tests/unitkinds/VehicleFixture.h"

namespace {

constexpr uint32_t kNoArm = 73;

class VehicleMountFireTest : public VehicleFixture {};

} // namespace

TEST_F(VehicleMountFireTest, MountsAddToTheMainWeaponAndPutBackTheSecondWeapon)
{
    VehicleUnit* tank = Make(kSherman, kUsForce, 100.0f, 100.0f);
    InfantryUnit* team = MakeTeam(6, 2, 250.0f, 100.0f);
    team->side = SideByte(tank->side.IsAxis() ? 0 : 1);
    tank->alternateWeapon = 0;
    tank->selectedSmallArm = 42;
    const float main = ScoreFireOption(*tank, *team, 0, false, true, true, 0, 1, false);
    const float both = tank->ScoreMountFire(team, 0, false, true, true, 0, 1, false);
    EXPECT_GE(both, main);
    EXPECT_EQ(tank->alternateWeapon, 0);
    EXPECT_EQ(tank->selectedSmallArm, 42u);
    // The base unit scores its main weapon alone.
    EXPECT_FLOAT_EQ(team->ScoreMountFire(tank, 0, false, true, true, 0, 1, false),
                    ScoreFireOption(*team, *tank, 0, false, true, true, 0, 1, false));
}

TEST_F(VehicleMountFireTest, AMountOutOfReachIsNeverPicked)
{
    // A vehicle with machine guns only: what it scores comes from its mounts.
    VehicleTypeRecord& row = TestType(kSherman);
    row.mainWeapon = kNoWeapon;
    const SmallArmRecord* arm = gSmallArmTable.Find(static_cast<int32_t>(row.mg1SmallArm));
    ASSERT_NE(arm, nullptr);
    row.mg2SmallArm = row.mg3SmallArm = kNoArm;
    row.mg2Count = row.mg3Count = 0;
    const float range = static_cast<float>(arm->range);
    const struct {
        float distance;
        bool zero;
    } cases[] = {{range, true}, {range + 10.0f, true}, {range * 0.25f, false}};
    for (const auto& c : cases) {
        VehicleUnit* carrier = Make(kTestType, kUsForce, 100.0f, 100.0f);
        carrier->specialRounds[0] = carrier->specialRounds[1] = carrier->specialRounds[2] = 100;
        InfantryUnit* team = MakeTeam(6, 2, 100.0f + c.distance, 100.0f);
        team->side = SideByte(carrier->side.IsAxis() ? 0 : 1);
        const float s = carrier->ScoreMountFire(team, 0, false, true, false, 0, 1, false);
        if (c.zero)
            EXPECT_FLOAT_EQ(s, 0.0f) << c.distance;
        else
            EXPECT_GE(s, 0.0f) << c.distance;
        EXPECT_EQ(carrier->alternateWeapon, 0);
        carrier->removed = 1;
        team->removed = 1;
    }
}

TEST_F(VehicleMountFireTest, SpecialWeaponAndUsableGun)
{
    VehicleTypeRecord& row = TestType(kSherman);
    row.mg1SmallArm = row.mg2SmallArm = row.mg3SmallArm = kNoArm;
    VehicleUnit* gunOnly = Make(kTestType, kUsForce);
    EXPECT_FALSE(gunOnly->HasSpecialWeapon(0));
    EXPECT_TRUE(gunOnly->HasUsableGun(true));
    row.mainWeapon = kNoWeapon;
    VehicleUnit* unarmed = Make(kTestType, kUsForce);
    EXPECT_FALSE(unarmed->HasUsableGun(true));
    EXPECT_EQ(unarmed->FirstMountRounds(), 0);
}

TEST_F(VehicleMountFireTest, TheSecondMountLeavesTheMainGunsTargetOnlyWhereTheTypeFreesIt)
{
    // While the main gun has a target, a round chosen for it, and no secondary weapon has been
    // handed one, the second mount holds its fire unless the type frees it; the gun's long reach
    // has nothing to do with it. A main gun with no round left for the target chooses none (11)
    // and leaves the mount free.
    struct Case {
        uint8_t frees;
        uint8_t longReach;
        bool roundsLeft;
        bool fires;
    };
    const Case cases[] = {{0, 0, true, false}, {0, 1, true, false}, {1, 0, true, true},
                          {1, 1, true, true},  {0, 0, false, true}, {1, 0, false, true}};
    for (const Case& c : cases) {
        VehicleTypeRecord& row = TestType(kSherman);
        ASSERT_NE(row.mg2SmallArm, kNoArm);
        ASSERT_GT(row.mg2Count, 0);
        row.mount1Free = c.frees;
        row.longReach = c.longReach;
        VehicleUnit* tank = Make(kTestType, kUsForce);
        InfantryUnit* team = MakeTeam(6, 2, 400.0f, 300.0f);
        tank->target = team;
        tank->noSecondary = 1;
        if (!c.roundsLeft) {
            for (int32_t kind = 0; kind < Unit::kAmmoTypes; ++kind)
                while (tank->ammunition[kind] > 0)
                    tank->UseAmmo(kind);
        }
        // The choice the gun laying keeps for the target.
        tank->roundKind = static_cast<uint32_t>(tank->ChooseAmmunition(team, 1));
        ASSERT_EQ(tank->roundKind == static_cast<uint32_t>(Unit::kNoRound), !c.roundsLeft);
        ASSERT_TRUE(tank->HasWeapon(0));
        EXPECT_EQ(tank->UsableGunsMount1(true) > 0, c.fires)
            << int(c.frees) << " " << int(c.longReach) << " " << c.roundsLeft;
        // Outside the fire step the mount counts whatever the main gun does.
        EXPECT_GT(tank->UsableGunsMount1(false), 0);
    }
}

// The mounts are tried in a fixed order (flame on the second, first, then third mount; a machine
// gun or flame on the third against armour; then any arm on the second, first, third), each only
// within its reach and with rounds: the mounts' score is the fire option of the mount picked.
TEST_F(VehicleMountFireTest, TheMountsAreTriedInTheirOrder)
{
    constexpr uint32_t kMachineGun = 20; // class 3, reach 1500
    constexpr uint32_t kOtherMachineGun = 21;
    constexpr uint32_t kPistols = 8;     // class 0, reach 50
    constexpr uint32_t kShortFlame = 58; // class 4, reach 35
    constexpr uint32_t kFlame = 59;      // class 4, reach 45
    struct Case {
        const char* name;
        uint32_t first, second, third;
        int8_t secondCount;
        float distance;
        uint32_t picked;
    };
    const Case cases[] = {
        {"flame on the second mount first", kMachineGun, kFlame, kShortFlame, 2, 30.0f, kFlame},
        {"flame on the first before any arm on the second", kShortFlame, kMachineGun, kOtherMachineGun, 2,
         30.0f, kShortFlame},
        {"flame on the third before any arm on the second", kPistols, kMachineGun, kFlame, 2, 30.0f, kFlame},
        {"a flame out of reach is passed over", kShortFlame, kMachineGun, kFlame, 2, 40.0f, kFlame},
        {"no flame: the second mount", kPistols, kMachineGun, kOtherMachineGun, 2, 30.0f, kMachineGun},
        {"a second mount without rounds: the first", kPistols, kFlame, kMachineGun, 0, 30.0f, kPistols},
        {"only the third reaches", kPistols, kPistols, kMachineGun, 2, 60.0f, kMachineGun},
    };
    for (const Case& c : cases) {
        VehicleTypeRecord& row = TestType(kSherman);
        row.mainWeapon = kNoWeapon;
        row.mg1SmallArm = c.first;
        row.mg2SmallArm = c.second;
        row.mg3SmallArm = c.third;
        row.mg2Count = c.secondCount;
        row.mg3Count = 2;
        VehicleUnit* carrier = Make(kTestType, kUsForce, 100.0f, 100.0f);
        carrier->specialRounds[0] = carrier->specialRounds[1] = carrier->specialRounds[2] = 100;
        InfantryUnit* team = MakeTeam(6, 2, 100.0f + c.distance, 100.0f);
        team->side = SideByte(carrier->side.IsAxis() ? 0 : 1);
        const float mounts = carrier->ScoreMountFire(team, 0, false, true, false, 0, 1, false);
        carrier->alternateWeapon = 1;
        carrier->selectedSmallArm = c.picked;
        const float expected = ScoreFireOption(*carrier, *team, 0, false, true, false, 0, 1, false);
        carrier->alternateWeapon = 0;
        EXPECT_GT(expected, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(mounts, expected) << c.name;
        carrier->removed = 1;
        team->removed = 1;
    }
}
