#include <cmath>

#include "../map/MapFixture.h"
#include "VehicleFixture.h"

namespace {

class VehicleValueTest : public VehicleFixture {
  protected:
    // The value before the last steps (x 0.82 + 15 and the unit's quality and nation factor).
    static float BeforeLastSteps(VehicleUnit& v, float value)
    {
        const float scale = v.ScaleByQualityAndNation(1.0f);
        return (value / scale - 15.0f) / 0.82f;
    }
    // A soft truck with no armour at all.
    VehicleTypeRecord& BareTruck()
    {
        VehicleTypeRecord& row = TestType(kOpelBlitz);
        std::memset(row.packed148, 0, sizeof(row.packed148));
        row.roofTurret = row.roofHull = 0;
        row.flags = 0;
        return row;
    }
};

TEST_F(VehicleValueTest, ALoadIsWorthTen)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.vehicleClass = 5;
    VehicleUnit* load = Make(kTestType);
    EXPECT_EQ(load->GetValue(0, 0), 10.0f);
    EXPECT_EQ(load->GetValue(1, 0), 10.0f);
}

TEST_F(VehicleValueTest, WithoutArmourTheValueLosesThirtyOrFifteenPercent)
{
    BareTruck();
    VehicleUnit* plain = Make(kTestType);
    const float without = BeforeLastSteps(*plain, plain->GetValue(0, 0));
    Row(kTestType).flags = 0x400;
    VehicleUnit* flagged = Make(kTestType);
    const float with = BeforeLastSteps(*flagged, flagged->GetValue(0, 0));
    EXPECT_NEAR(with / without, 0.85f / 0.7f, 1e-4f);
}

TEST_F(VehicleValueTest, APillboxWithoutAWeaponIsWorthAnEighthBeforeTheLastSteps)
{
    VehicleUnit* pillbox = Make(kPillbox);
    const VehicleTypeRecord& row = Row(kPillbox);
    const float before = 5.0f + static_cast<float>(row.passengerCapacity) +
                         static_cast<float>(row.passengerPlaces) * (row.passengerProtected ? 5.0f : 2.0f);
    EXPECT_NEAR(BeforeLastSteps(*pillbox, pillbox->GetValue(0, 0)), before * 0.125f, 1e-4f);
}

TEST_F(VehicleValueTest, TheCopyRatesTheTypeNotTheVehicleAndLeavesTheGeneratorAlone)
{
    VehicleUnit* tank = Make(kPanzerIV);
    const uint32_t drawsBefore = gRandom.State();
    const float fresh = tank->GetValue(1, 0);
    EXPECT_EQ(gRandom.State(), drawsBefore);
    const float own = tank->GetValue(0, 0);
    tank->casualties = 3;
    EXPECT_FLOAT_EQ(tank->GetValue(1, 0), fresh);
    // Rated on itself, a crew short of men reloads slower and the vehicle is worth less.
    EXPECT_LT(tank->GetValue(0, 0), own);
    EXPECT_EQ(gRandom.State(), drawsBefore);
    EXPECT_GT(fresh, 15.0f);
}

TEST_F(VehicleValueTest, ATankRatesTheSameOnAHillAsOnTheFlat)
{
    float values[2] = {};
    for (int hill = 0; hill < 2; ++hill) {
        CellSource source;
        source.elevation = [hill](int, int) { return hill ? 40.0f : 0.0f; };
        std::unique_ptr<Battlefield> map = BuildMap(32, 32, source);
        ASSERT_TRUE(map);
        battle_->SetBattlefield(map.release());
        VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 200.0f, 200.0f + 30.0f * static_cast<float>(hill));
        values[hill] = tank->GetValue(0, 0);
    }
    EXPECT_FLOAT_EQ(values[1], values[0]);
}

TEST_F(VehicleValueTest, MachineGunsOfAnEmptyPoolAddNothing)
{
    VehicleTypeRecord& row = BareTruck();
    row.mg1SmallArm = 42;
    row.mg1Count = 0;
    row.mgRounds = 40;
    VehicleUnit* v = Make(kTestType);
    const float value = v->GetValue(0, 0);
    EXPECT_TRUE(std::isfinite(value));
    row.mg1SmallArm = kNoSmallArm;
    VehicleUnit* without = Make(kTestType);
    EXPECT_FLOAT_EQ(without->GetValue(0, 0), value);
}

TEST_F(VehicleValueTest, FightingStrengthAndAmmunitionValue)
{
    EXPECT_FLOAT_EQ(Make(kOpelBlitz)->GetFightingStrength(), 5.0f);
    VehicleUnit* tank = Make(kPanzerIV);
    EXPECT_NEAR(tank->GetFightingStrength(), tank->GetValue(0, 0) * 0.05f + 20.0f, 1e-4f);
    int32_t current = 0;
    int32_t full = 0;
    EXPECT_FALSE(tank->AddAmmunitionValue(&current, &full));
    EXPECT_EQ(full, static_cast<int32_t>(std::round(tank->GetValue(0, 0))));
    EXPECT_GT(current, 0);
    EXPECT_LE(current, full);
}

} // namespace
