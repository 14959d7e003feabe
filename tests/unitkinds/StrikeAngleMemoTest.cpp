#include "unitkinds/StrikeAngleMemo.h"

#include <bit>
#include <cstdint>
#include <random>

#include "tests/unitkinds/VehicleFixture.h"

namespace {

class StrikeAngleMemoTest : public VehicleFixture {
  protected:
    static uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
};

// Points asked again and again, more of them than the memo keeps, at a few heights each, with
// the turret turned off the hull and the hull tilted: every kept angle is the worked-out one.
TEST_F(StrikeAngleMemoTest, KeptAnglesAreTheWorkedOutOnes)
{
    std::mt19937 random(85);
    std::uniform_real_distribution<float> around(0.0f, 1000.0f);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> tilt(-12.0f, 12.0f);
    for (int round = 0; round < 20; ++round) {
        VehicleUnit* tank =
            Make(round % 2 ? kSherman : kPanzerIV, kGermanForce, around(random), around(random));
        tank->facing = angle(random) + 180.0f;
        tank->turretAngle = angle(random);
        tank->pitch = tilt(random);
        tank->roll = tilt(random);
        float xs[12], ys[12];
        for (int p = 0; p < 12; ++p)
            xs[p] = around(random), ys[p] = around(random);
        const float heights[3] = {0.0f, 2.5f, 40.0f};
        const StrikeAngleMemo memo(*tank);
        for (int k = 0; k < 200; ++k) {
            const int p = static_cast<int>(random() % 12);
            const float h = heights[random() % 3];
            const bool turret = random() % 2 == 0;
            ASSERT_EQ(Bits(StrikeAngleMemo::FromAbove(*tank, xs[p], ys[p], h)),
                      Bits(tank->ImpactAngleFromAbove(xs[p], ys[p], h)))
                << "round " << round << ", ask " << k;
            ASSERT_EQ(Bits(StrikeAngleMemo::Bearing(*tank, xs[p], ys[p], turret)),
                      Bits(tank->RelativeBearingTo(xs[p], ys[p], turret, true)))
                << "round " << round << ", ask " << k;
        }
    }
}

// Only the vehicle the memo was opened for is answered from it, and only while it is open.
TEST_F(StrikeAngleMemoTest, AnotherVehicleOrAClosedMemoWorksTheAngleOut)
{
    VehicleUnit* tank = Make(kSherman, kGermanForce, 500.0f, 500.0f);
    VehicleUnit* other = Make(kSherman, kGermanForce, 500.0f, 500.0f);
    {
        const StrikeAngleMemo memo(*tank);
        const float seen = StrikeAngleMemo::Bearing(*tank, 600.0f, 520.0f, false);
        EXPECT_EQ(Bits(seen), Bits(tank->RelativeBearingTo(600.0f, 520.0f, false, true)));
        other->facing += 40.0f;
        EXPECT_EQ(Bits(StrikeAngleMemo::Bearing(*other, 600.0f, 520.0f, false)),
                  Bits(other->RelativeBearingTo(600.0f, 520.0f, false, true)));
        EXPECT_NE(Bits(StrikeAngleMemo::Bearing(*other, 600.0f, 520.0f, false)), Bits(seen));
    }
    tank->facing += 40.0f;
    EXPECT_EQ(Bits(StrikeAngleMemo::Bearing(*tank, 600.0f, 520.0f, false)),
              Bits(tank->RelativeBearingTo(600.0f, 520.0f, false, true)));
}

} // namespace
