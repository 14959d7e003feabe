#include <gtest/gtest.h>

#include "opponent/PlanningGlobals.h"
#include "opponent/UnitOperations.h"
#include "tests/unitkinds/InfantryFixture.h"
#include "units/TestUnit.h"

namespace {

// A unit whose weapon answers a test sets flag by flag.
class RoleUnit : public TestUnit {
  public:
    explicit RoleUnit(int32_t kind) : TestUnit(kind) {}
    bool HasFiringWeapon(bool wide, bool) override { return wide ? wideFiring : firing; }
    int32_t GetWeapon(int32_t* weaponOut, int32_t* shotKind, int32_t variant) override
    {
        Unit::GetWeapon(weaponOut, shotKind, variant);
        if (weaponOut)
            *weaponOut = weaponNumber;
        return weaponAnswer;
    }
    bool firing = false;
    bool wideFiring = false;
    int32_t weaponAnswer = 0;
    int32_t weaponNumber = kNoWeapon;
};

} // namespace

TEST(SupportRoleTest, BaseRolesOrderTheInfantry)
{
    struct Case {
        const char* name;
        int32_t kind;
        bool firing;
        bool wideFiring;
        int32_t weaponAnswer;
        bool spotter;
        bool immobile;
        bool opponent;
        int32_t role;
    } cases[] = {
        {"not infantry", Unit::kFortification, false, false, 0, false, false, false, 0},
        {"a firing weapon", Unit::kInfantry, true, true, 0, false, false, false, 0},
        {"cannot move", Unit::kInfantry, false, false, 2, false, true, false, 0},
        {"a weapon in the wider sense, attacking", Unit::kInfantry, false, true, 0, false, false, false, 1},
        {"a weapon in the wider sense, defending", Unit::kInfantry, false, true, 0, false, false, true, 0},
        {"a fighting unit", Unit::kInfantry, false, false, 2, false, false, false, 2},
        {"an armed unit is not yet a fighting one", Unit::kInfantry, false, false, 1, false, false, false, 3},
        {"an artillery spotter", Unit::kInfantry, false, false, 0, true, false, false, 4},
        {"anyone else", Unit::kInfantry, false, false, 0, false, false, false, 3},
    };
    for (const Case& c : cases) {
        RoleUnit u(c.kind);
        u.firing = c.firing;
        u.wideFiring = c.wideFiring;
        u.weaponAnswer = c.weaponAnswer;
        u.artillerySpotter = c.spotter;
        u.immobilised = c.immobile ? 1 : 0;
        gSideCodeIsOpponent = c.opponent;
        EXPECT_EQ(u.GetSupportRole(), c.role) << c.name;
    }
    gSideCodeIsOpponent = false;
}

// Automatic arms among the men make a fighter; with the flag, so does any weapon the unit
// reports, while a plain arms class of 1 without a weapon does not.
TEST(SupportRoleTest, FightingUnitsAreInfantryWithAutomaticArmsOrTheirOwnWeapon)
{
    struct Case {
        const char* name;
        int32_t kind;
        int32_t weaponNumber;
        int32_t weaponAnswer;
        bool fighting;
        bool fightingWithFlag;
    } cases[] = {
        {"men with a class-1 arm only", Unit::kInfantry, Unit::kNoWeapon, 1, false, false},
        {"men with automatic arms", Unit::kInfantry, Unit::kNoWeapon, 2, true, true},
        {"a weapon of its own", Unit::kInfantry, 29, 0, false, true},
        {"nothing at all", Unit::kInfantry, Unit::kNoWeapon, 0, false, false},
        {"a vehicle", Unit::kVehicle, 29, 5, false, false},
    };
    for (const Case& c : cases) {
        RoleUnit u(c.kind);
        u.weaponNumber = c.weaponNumber;
        u.weaponAnswer = c.weaponAnswer;
        EXPECT_EQ(IsFightingUnit(u, false), c.fighting) << c.name;
        EXPECT_EQ(IsFightingUnit(u, true), c.fightingWithFlag) << c.name;
    }
}

namespace {

class InfantryFightingTypesTest : public InfantryFixture {};

} // namespace

// The shipped infantry types: teams with a weapon of their own (guns, mortars, anti-tank weapons,
// snipers, observers) are fighting units only when the caller takes any weapon; the machine-gun
// team (machine guns among the men) always is; the rifle squad, the headquarters and the
// flamethrower team (no machine gun among their arms) never are.
TEST_F(InfantryFightingTypesTest, ShippedTypesByTheirWeapons)
{
    struct Case {
        int type;
        int force;
        bool fighting;
        bool fightingWithFlag;
    } cases[] = {
        {20, kUsForce, false, false}, {22, kUsForce, true, true},       {23, kUsForce, false, true},
        {24, kUsForce, false, true},  {25, kUsForce, false, true},      {26, kUsForce, false, true},
        {27, kUsForce, false, false}, {30, kUsForce, false, false},     {31, kUsForce, false, true},
        {32, kUsForce, false, true},  {257, kGermanForce, false, true}, {262, kGermanForce, false, true},
    };
    for (const Case& c : cases) {
        InfantryUnit* unit = Make(c.type, c.force);
        EXPECT_EQ(IsFightingUnit(*unit, false), c.fighting) << "type " << c.type;
        EXPECT_EQ(IsFightingUnit(*unit, true), c.fightingWithFlag) << "type " << c.type;
    }
}
