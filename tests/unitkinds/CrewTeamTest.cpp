#include <cmath>

#include "VehicleFixture.h"
#include "map/MapFixture.h"
#include "tests/support/TestRow.h"
#include "unitkinds/InfantryBoarding.h"

namespace {

class CrewTeamTest : public VehicleFixture {
  protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
    }
};

TEST_F(CrewTeamTest, ACrewLeavingItsVehicleScattersAndTakesTheCarriedArms)
{
    VehicleUnit* truck = Make(kOpelBlitz, kGermanForce, 200.0f, 200.0f);
    const int32_t men = truck->GetRemainingMen();
    ASSERT_GE(men, 1);
    // German crews are rows 379 on, by their size; this one's men have no arm of their own.
    InfantryTypeRecord& crewRow = TestRow(gInfantryTypeTable, 379 + men - 1);
    crewRow.slotSmallArm[0] = kNoSmallArm;
    truck->selectedSmallArm = 1;
    Unit* crew = truck->CreateCrewTeam(false, false);
    ASSERT_NE(crew, nullptr);
    auto* team = dynamic_cast<InfantryUnit*>(crew);
    ASSERT_NE(team, nullptr);
    if (team->memberCounts[0] > 0) {
        EXPECT_NE(team->memberSmallArms[0], static_cast<uint32_t>(kNoSmallArm));
    }
    ASSERT_TRUE(HasMoveOrder(*team));
    const Waypoint& w = team->waypoints[team->waypointCount - 1];
    const float d = std::hypot(w.x - truck->x, w.y - truck->y);
    EXPECT_GE(d, 5.0f - 1e-3f);
    EXPECT_LE(d, 10.0f + 1e-3f);
}

} // namespace
