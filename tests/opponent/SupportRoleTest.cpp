#include <gtest/gtest.h>

#include "opponent/PlanningGlobals.h"
#include "opponent/UnitOperations.h"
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
        return weaponAnswer;
    }
    bool firing = false;
    bool wideFiring = false;
    int32_t weaponAnswer = 0;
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

TEST(SupportRoleTest, FightingUnitsAreInfantryWithTheirOwnWeapon)
{
    RoleUnit u(Unit::kInfantry);
    u.weaponAnswer = 1;
    EXPECT_FALSE(IsFightingUnit(u, false));
    EXPECT_TRUE(IsFightingUnit(u, true));
    u.weaponAnswer = 2;
    EXPECT_TRUE(IsFightingUnit(u, false));
    RoleUnit v(Unit::kVehicle);
    v.weaponAnswer = 5;
    EXPECT_FALSE(IsFightingUnit(v, true));
}
