// While an order is plotted, an enemy vehicle under the pointer stays the target of infantry that
// may close with it: out of set-up, infantry of speed class 4, a vehicle taking orders that is not
// a pillbox, within 50 m of where the infantry believes it stands. Anything else enemy is no
// target for the plotted path.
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
        bool ordersFlag;
        bool target;
    };
    const Case cases[] = {
        {"a tank 40 m off", kPanzerIV, 40.0f, 4, false, true, true},
        {"a tank at 50 m", kPanzerIV, 50.0f, 4, false, true, true},
        {"a tank 60 m off", kPanzerIV, 60.0f, 4, false, true, false},
        {"a pillbox 40 m off", kPillbox, 40.0f, 4, false, true, false},
        {"slower infantry", kPanzerIV, 40.0f, 3, false, true, false},
        {"in set-up", kPanzerIV, 40.0f, 4, true, true, false},
        {"a vehicle taking no orders", kPanzerIV, 40.0f, 4, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleUnit* vehicle = Make(c.type, kGermanForce, 300.0f, 300.0f);
        vehicle->kindOrderFlag = c.ordersFlag ? 1 : 0;
        InfantryUnit* team = Infantry(*vehicle, c.metres, c.speedClass);
        battle_->inSetup = c.inSetup ? 1 : 0;
        EXPECT_EQ(BattleViewPane::IsCloseAssaultTarget(*battle_, *team, *vehicle), c.target);
        team->side = vehicle->side;
        EXPECT_FALSE(BattleViewPane::IsCloseAssaultTarget(*battle_, *team, *vehicle)) << "a friend";
        battle_->inSetup = 0;
    }
}

} // namespace
