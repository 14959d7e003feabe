#include "unitkinds/VehicleArmourSum.h"

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "../map/MapFixture.h"
#include "VehicleFixture.h"

namespace {

class VehicleArmourSumTest : public VehicleFixture {
  protected:
    // Every vehicle asked once through the kept sums and once worked out afresh: the same bits.
    void ExpectKeptSumsWorkedOut(const std::vector<VehicleUnit*>& vehicles, const char* stage)
    {
        for (VehicleUnit* v : vehicles) {
            const VehicleTypeRecord& record = v->Type();
            const float kept = VehicleArmourSum(record, *v);
            const float fresh = VehicleArmourSumWorkedOut(record, *v);
            ASSERT_EQ(std::bit_cast<uint32_t>(kept), std::bit_cast<uint32_t>(fresh))
                << stage << ": type " << v->typeIndex << " at " << v->x << ", " << v->y << " facing "
                << v->facing << ": " << kept << " against " << fresh;
            ++asked_;
        }
    }
    int asked_ = 0;
};

// Vehicles of many types on rolling ground, asked again after moves, turns, a weakened plate,
// rows written in place and a new date: each kept sum is the one worked out afresh. (The sum
// turns with the vehicle, so place and facing seldom change it; the rows and the plate do.)
TEST_F(VehicleArmourSumTest, KeptSumsAreTheWorkedOutOnes)
{
    CellSource source;
    source.elevation = [](int x, int y) { return 10.0f + 8.0f * std::sin(x * 0.4f) * std::cos(y * 0.3f); };
    std::unique_ptr<Battlefield> map = BuildMap(32, 32, source);
    ASSERT_TRUE(map);
    battle_->SetBattlefield(map.release());
    std::mt19937 random(85);
    std::uniform_real_distribution<float> place(20.0f, 600.0f);
    std::uniform_real_distribution<float> turn(0.0f, 360.0f);
    std::vector<VehicleUnit*> vehicles;
    const int types[] = {kPanzerIV, kSherman, kOpelBlitz, kCckw, kGenericTruck, 2, 3,
                         5,         21,       22,         25,    kTestType};
    TestType(kPanzerIV);
    for (int k = 0; k < 48; ++k) {
        VehicleUnit* v =
            Make(types[k % std::size(types)], k % 2 ? kGermanForce : 0, place(random), place(random));
        v->facing = turn(random);
        v->turretAngle = turn(random);
        v->pitch = 3.0f;
        vehicles.push_back(v);
    }
    ExpectKeptSumsWorkedOut(vehicles, "first");
    ExpectKeptSumsWorkedOut(vehicles, "again");
    for (size_t i = 0; i < vehicles.size(); i += 2)
        vehicles[i]->x += 7.5f;
    for (size_t i = 0; i < vehicles.size(); i += 3)
        vehicles[i]->facing = turn(random);
    ExpectKeptSumsWorkedOut(vehicles, "moved and turned");
    vehicles[1]->conditionFactors[0] = 0.8f;
    ExpectKeptSumsWorkedOut(vehicles, "weakened plate");
    // The test row written in place, one field at a time: thicker plates, the front plate bonus.
    VehicleTypeRecord& row = Row(kTestType);
    row.packed148[0] = static_cast<uint8_t>(row.packed148[0] + 40);
    row.roofHull = static_cast<int16_t>(row.roofHull + 30);
    ExpectKeptSumsWorkedOut(vehicles, "thicker plates");
    row.flags ^= 0x4000;
    ExpectKeptSumsWorkedOut(vehicles, "front plate bonus");
    row.hasTurret = 0;
    ExpectKeptSumsWorkedOut(vehicles, "turret gone");
    battle_->date = 4106;
    ExpectKeptSumsWorkedOut(vehicles, "earlier date");
    EXPECT_EQ(asked_, 8 * 48);
}

} // namespace
