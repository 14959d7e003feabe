// How long a vehicle's crew takes to answer its target: its own timing, not the infantry's.
#include <gtest/gtest.h>

#include <memory>

#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"

namespace {

constexpr int kPanzerIV = 1;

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
