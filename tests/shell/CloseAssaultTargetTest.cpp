// While an order is plotted, an enemy vehicle under the pointer stays the target of infantry that
// may close with it: out of set-up, infantry of speed class 4, a vehicle that can act on orders (in
// action and not marked for removal) and is not a pillbox, within 50 m of where the infantry
// believes it stands. Anything else enemy is no target for the plotted path.
#include <gtest/gtest.h>

#include "shell/BattleViewPane.h"
#include "tests/unitkinds/VehicleFixture.h"

namespace {

class CloseAssaultTargetTest : public VehicleFixture {
  protected:
    // A fast infantry team of the other side from the vehicle, `metres` east of it.
    InfantryUnit* Infantry(VehicleUnit& vehicle, float metres, uint32_t speedClass)
    {
        InfantryUnit* team = MakeTeam(4, 1, vehicle.x + metres, vehicle.y);
        auto& row = TestRow(gInfantryTypeTable, team->typeIndex);
        row.speedClass = static_cast<decltype(row.speedClass)>(speedClass);
        team->side = SideByte(vehicle.side == kAlliedByte ? 1 : 0);
        return team;
    }
};

TEST_F(CloseAssaultTargetTest, OnlyAnEnemyVehicleThatIsNoPillboxNearAFastTeam)
{
    struct Case {
        const char* what;
        int type;
        float metres;
        uint32_t speedClass;
        bool inSetup;
        // The vehicle's state: in action, marked for removal, and whether its gun holds a target.
        uint8_t active;
        uint32_t removed;
        uint8_t gunOnTarget;
        bool target;
    };
    const Case cases[] = {
        {"a tank 40 m off", kPanzerIV, 40.0f, 4, false, 1, 0, 1, true},
        {"a tank at 50 m", kPanzerIV, 50.0f, 4, false, 1, 0, 1, true},
        {"a tank 60 m off", kPanzerIV, 60.0f, 4, false, 1, 0, 1, false},
        {"a pillbox 40 m off", kPillbox, 40.0f, 4, false, 1, 0, 1, false},
        {"slower infantry", kPanzerIV, 40.0f, 3, false, 1, 0, 1, false},
        {"in set-up", kPanzerIV, 40.0f, 4, true, 1, 0, 1, false},
        {"a tank whose gun holds no target", kPanzerIV, 40.0f, 4, false, 1, 0, 0, true},
        {"a tank out of action", kPanzerIV, 40.0f, 4, false, 0, 0, 1, false},
        {"a tank marked for removal", kPanzerIV, 40.0f, 4, false, 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleUnit* vehicle = Make(c.type, kGermanForce, 300.0f, 300.0f);
        vehicle->active = c.active;
        vehicle->removed = c.removed;
        vehicle->kindOrderFlag = c.gunOnTarget;
        InfantryUnit* team = Infantry(*vehicle, c.metres, c.speedClass);
        battle_->inSetup = c.inSetup ? 1 : 0;
        EXPECT_EQ(BattleViewPane::IsCloseAssaultTarget(*battle_, *team, *vehicle), c.target);
        team->side = vehicle->side;
        EXPECT_FALSE(BattleViewPane::IsCloseAssaultTarget(*battle_, *team, *vehicle)) << "a friend";
        battle_->inSetup = 0;
    }
}

} // namespace
