#include "VehicleFixture.h"
#include "map/MapFixture.h"

namespace {

// What a shot does to the shooter itself: the back blast in a room, and a close burst that makes
// an open crew close its hatches.
class FireHooksTest : public VehicleFixture {
  protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
    }
    void SetType(float px, float py, int type)
    {
        Battlefield& map = *battle_->GetBattlefield();
        uint16_t& cell = map.FineCell(static_cast<int>(px * 0.5f), static_cast<int>(py * 0.5f));
        cell = static_cast<uint16_t>((type << 10) | (cell & Battlefield::kHeightIndexMask));
    }
    static void AimAt(Unit& unit, float px, float py)
    {
        unit.areaTarget = 1;
        unit.areaX = px;
        unit.areaY = py;
    }
};

TEST_F(FireHooksTest, AnAntitankRoundFiredInsideABuildingShakesTheTeam)
{
    for (bool inside : {false, true}) {
        InfantryUnit* team = MakeTeam(3, 2, 201.0f, 201.0f);
        if (inside)
            SetType(team->x, team->y, 46);
        team->kindOrderFlag = 1;
        team->antitankWeapon = 102;
        int32_t weapon = 0;
        int32_t shotKind = 0;
        team->GetWeapon(&weapon, &shotKind, 0);
        ASSERT_EQ(shotKind, 1);
        AimAt(*team, 260.0f, 201.0f);
        team->stress = 0.0f;
        team->ResolveFireAt(1, 0);
        EXPECT_EQ(team->stress >= 150.0f, inside) << inside;
    }
}

TEST_F(FireHooksTest, ACloseBurstOfItsOwnButtonsAnOpenCrewUp)
{
    struct Case {
        float distance;
        int32_t roundKind;
        bool buttons;
    };
    for (const Case& c :
         {Case{30.0f, 0, true}, Case{60.0f, 0, false}, Case{20.0f, 1, true}, Case{30.0f, 1, false}}) {
        // A gun vehicle whose crew works from an open mount.
        TestType(kPanzerIV);
        gVehiclePartTable.FindMutable(static_cast<int32_t>(Row(kTestType).modelCode))->exposedMount = 1;
        VehicleUnit* tank = Make(kTestType, kGermanForce, 200.0f, 200.0f);
        tank->buttonedUp = 0;
        bool buttoned = true;
        ASSERT_TRUE(tank->CanUseTopWeapon(&buttoned));
        int32_t weapon = 0;
        int32_t shotKind = 0;
        tank->GetWeapon(&weapon, &shotKind, 0);
        ASSERT_TRUE(shotKind == 2 || shotKind == 3) << shotKind;
        AimAt(*tank, 200.0f + c.distance, 200.0f);
        tank->ResolveFireAt(c.roundKind, 0);
        EXPECT_EQ(tank->buttonedUp != 0, c.buttons) << c.distance << " " << c.roundKind;
        battle_->UnitList().Remove(tank, true);
    }
}

// The shipped models: a crew that can work a weapon from an open hatch or an open top may open and
// close its hatches under fire; a truck's, the pillbox's and a closed crew's may not.
TEST_F(FireHooksTest, TheShippedTypesWithAnOpenMountUseTheirTopWeapon)
{
    constexpr int kHalftrack = 6;
    constexpr int kTiger = 3;
    struct Case {
        int type;
        bool open;
    };
    for (const Case& c :
         {Case{kPanzerIV, true}, Case{kTiger, true}, Case{kSherman, true}, Case{kHalftrack, true},
          Case{kOpelBlitz, false}, Case{kCckw, false}, Case{kPillbox, false}}) {
        VehicleUnit* vehicle = Make(c.type);
        vehicle->buttonedUp = 0;
        EXPECT_EQ(vehicle->CanUseTopWeapon(nullptr), c.open) << c.type;
    }
}

} // namespace
