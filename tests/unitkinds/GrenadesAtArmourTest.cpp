// Hand grenades thrown by infantry at armour, through the men's own throw and the battle's landing
// of what they threw: which weapon they throw at a vehicle with roof plates over turret and hull
// and at one open on top, and what it does to each.
#include <vector>

#include "battle/ShotRecord.h"
#include "map/MapFixture.h"
#include "tests/unitkinds/InfantryFixture.h"
#include "unitkinds/VehicleUnit.h"

namespace {

class GrenadesAtArmourTest : public InfantryFixture {
  protected:
    // The 1944 infantry of the generic type, which throws three times as readily as a named one.
    static constexpr int kInfantry = 16;
    static constexpr int kClosedTank = 1;
    static constexpr int kOpenHalfTrack = 6;
    static constexpr int kHandGrenades = 192;
    static constexpr int kGrenadeBundle = 193;

    struct Tally {
        std::vector<int> weapons;
        int knockedOut = 0;
        int immobilised = 0;
    };

    void SetUp() override
    {
        InfantryFixture::SetUp();
        battle_->SetBattlefield(BuildMap(30, 30, CellSource()).release());
        battle_->stepClock = 0;
    }

    // Each throw is made by fresh infantry 15 m from a fresh vehicle of the type, both standing
    // still; the battle lands the item the men filed, and the vehicle's state afterwards is
    // counted. The pair then leaves the map, so that no later throw finds it.
    Tally Throw(int vehicleType, int throws)
    {
        Tally tally;
        for (int n = 0; n < throws; ++n) {
            auto* vehicle = new VehicleUnit();
            vehicle->InitialiseFromType(vehicleType, kGermanForce, 3, 315.0f, 300.0f, 90.0f);
            vehicle->active = 1;
            vehicle->spottedLevel = 5;
            battle_->AddUnit(vehicle);
            auto* squad = new InfantryUnit();
            squad->InitialiseFromType(kInfantry, kUsForce, 3, 300.0f, 300.0f, 0.0f);
            squad->active = 1;
            squad->spottedLevel = 5;
            battle_->AddUnit(squad);
            squad->target = vehicle;
            EXPECT_GT(squad->explosiveCount, 0);

            ObjectList& filed = battle_->TimedItems(0);
            const int before = filed.Count();
            const uint8_t grenades = squad->explosiveCount;
            for (int i = 0; i < 200000 && squad->explosiveCount == grenades; ++i)
                squad->ThrowAtTarget();
            EXPECT_EQ(squad->explosiveCount, grenades - 1);
            if (filed.Count() != before + 1) {
                ADD_FAILURE() << "no item filed, throw " << n;
                return tally;
            }
            auto* item = static_cast<ShotRecord*>(filed.GetAt(before));
            filed.RemoveAt(before, false);
            tally.weapons.push_back(item->weapon);
            battle_->ResolveTimedItem(item);
            delete item;
            tally.knockedOut += vehicle->knockedOut;
            tally.immobilised += vehicle->immobilised;
            vehicle->active = 0;
            squad->active = 0;
            battle_->EventList().RemoveAll(true);
        }
        return tally;
    }
};

TEST_F(GrenadesAtArmourTest, ClosedTankTakesTheBundleAndOpenHalfTrackTheGrenades)
{
    // A tank with roof plates over its turret and its hull takes the grenade bundle.
    const Tally tank = Throw(kClosedTank, 80);
    for (const int weapon : tank.weapons)
        EXPECT_EQ(weapon, kGrenadeBundle);
    // An open half-track takes the plain grenades, lobbed in over its sides.
    const Tally halfTrack = Throw(kOpenHalfTrack, 80);
    for (const int weapon : halfTrack.weapons)
        EXPECT_EQ(weapon, kHandGrenades);

    // The bundle stops the closed tank about every other time (the plain grenades never did);
    // the grenades knock the open half-track out far more often than not (the bundle hardly
    // ever did).
    EXPECT_GE(tank.immobilised, 25) << "knocked out " << tank.knockedOut;
    EXPECT_GE(halfTrack.knockedOut, 40) << "immobilised " << halfTrack.immobilised;
}

} // namespace
