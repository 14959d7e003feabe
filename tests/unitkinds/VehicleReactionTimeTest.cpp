// How long a vehicle's crew takes to answer its target: its own timing, not the infantry's.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestRow.h"
#include "tests/unitkinds/ShippedVehicleTypes.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"

namespace {

// A free row of the type table that the tests fill in.
constexpr int kTestType = 400;

class VehicleReactionTimeTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(LoadGameDataTables()); }
    void TearDown() override { FreeGameDataTables(); }
    std::unique_ptr<VehicleUnit> Make(int type, float x, float y)
    {
        auto v = std::make_unique<VehicleUnit>();
        v->InitialiseFromType(type, 0, 3, x, y, 0.0f);
        v->active = 1;
        return v;
    }
};

} // namespace

TEST_F(VehicleReactionTimeTest, ACrewAnswersAFarTargetAfterNineSecondsAndAShortHandedOneAfterSixteen)
{
    // No battle: the nearest-enemy hurry does not come into it. The target stands 100 m off.
    TestUnit target;
    target.active = 1;
    target.x = 200.0f;
    target.y = 100.0f;
    const struct {
        int32_t casualties;
        uint16_t clock;
        bool ready;
    } cases[] = {
        // Three men free for the gun: (7 + 2) x 40 steps.
        {0, 355, false},
        {0, 360, true},
        // Two men free: the time doubles, (14 + 2) x 40 steps.
        {2, 600, false},
        {2, 635, false},
        {2, 640, true},
    };
    for (const auto& c : cases) {
        auto vehicle = Make(kPanzerIV, 100.0f, 100.0f);
        vehicle->casualties = c.casualties;
        vehicle->target = &target;
        vehicle->reactionCountdown = c.clock;
        EXPECT_EQ(vehicle->ReactionTimeElapsed(), c.ready)
            << "casualties " << c.casualties << ", clock " << c.clock;
    }
}

TEST_F(VehicleReactionTimeTest, AnEmplacedTargetIsAnsweredAtOnce)
{
    auto shooter = Make(kPanzerIV, 100.0f, 100.0f);
    auto pillbox = Make(428, 300.0f, 100.0f);
    auto tank = Make(kPanzerIV, 300.0f, 100.0f);
    ASSERT_TRUE(pillbox->emplaced);
    ASSERT_FALSE(tank->emplaced);
    shooter->reactionCountdown = 1;
    shooter->target = pillbox.get();
    EXPECT_TRUE(shooter->ReactionTimeElapsed());
    shooter->target = tank.get();
    EXPECT_FALSE(shooter->ReactionTimeElapsed());
}

TEST_F(VehicleReactionTimeTest, ACrewOutOfItsVehicleAnswersByHowSteadyItsGunIs)
{
    // No battle: the nearest-enemy hurry does not come into it. Targets at 100 m (far) and 30 m
    // (near); the whole crew is on hand, so nothing doubles. Ready after (n + 2) x 40 steps.
    TestUnit farTarget, nearTarget;
    farTarget.active = nearTarget.active = 1;
    farTarget.x = 200.0f;
    nearTarget.x = 130.0f;
    farTarget.y = nearTarget.y = 100.0f;
    const struct {
        uint8_t crewOut;
        uint8_t gunSteady;
        bool far;
        uint16_t steps;
    } cases[] = {
        {1, 0, true, 520},  // 11 far
        {1, 0, false, 440}, // 9 near
        {1, 1, true, 480},  // 10 far
        {1, 1, false, 320}, // 6 near
        {0, 0, true, 360},  // in the vehicle: 7 far
        {0, 1, false, 200}, // 3 near
    };
    for (const auto& c : cases) {
        VehicleTypeRecord& row = TestRow(gVehicleTypeTable, kTestType);
        row = gVehicleTypeTable.Row(kPanzerIV);
        row.gunSteady = c.gunSteady;
        for (const uint16_t clock : {static_cast<uint16_t>(c.steps - 1), c.steps}) {
            auto vehicle = Make(kTestType, 100.0f, 100.0f);
            vehicle->crewOut = c.crewOut;
            vehicle->target = c.far ? &farTarget : &nearTarget;
            vehicle->reactionCountdown = clock;
            EXPECT_EQ(vehicle->ReactionTimeElapsed(), clock == c.steps)
                << "crew out " << int(c.crewOut) << ", steady " << int(c.gunSteady)
                << (c.far ? ", far" : ", near") << ", clock " << clock;
        }
    }
}

TEST_F(VehicleReactionTimeTest, AVehicleWithNothingToFireNeverAnswers)
{
    TestUnit target;
    target.active = 1;
    target.x = 200.0f;
    target.y = 100.0f;
    // A lorry carries no gun and no machine gun: never, however long it waits.
    VehicleTypeRecord& row = TestRow(gVehicleTypeTable, kTestType);
    row = gVehicleTypeTable.Row(kPanzerIV);
    row.mainWeapon = kNoWeapon;
    row.mg1SmallArm = row.mg2SmallArm = row.mg3SmallArm = kNoSmallArm;
    row.mg1Count = row.mg2Count = row.mg3Count = 0;
    auto lorry = Make(kTestType, 100.0f, 100.0f);
    lorry->target = &target;
    lorry->reactionCountdown = 30000;
    EXPECT_FALSE(lorry->ReactionTimeElapsed());
    // A tank whose gun is out of action still answers with what else it can fire.
    auto tank = Make(kPanzerIV, 100.0f, 100.0f);
    tank->mainWeaponOut = 1;
    tank->target = &target;
    tank->reactionCountdown = 30000;
    EXPECT_TRUE(tank->ReactionTimeElapsed());
}
