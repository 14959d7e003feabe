#include <string>

#include "opponent/ScoringContext.h"
#include "opponent/TargetChoice.h"
#include "opponent/TargetEvaluation.h"
#include "tests/opponent/ScoringFixture.h"
#include "tests/unitkinds/InfantryFixture.h"

namespace {

// An infantry unit whose weapon reaches any candidate, so that only the order-state rule can stop
// the scoring.
class FarReachingInfantry : public InfantryUnit {
  public:
    bool IsWithinWeaponRange(float, int32_t, float) override { return true; }
};

class InfantryOrderStateTest : public InfantryFixture {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        MakeTeam(5);
        gScoring = ScoringContext();
        gBestTargetScore = -1.0f;
        gBestTargetUnit = nullptr;
    }
    FarReachingInfantry* MakeScorer(uint32_t orderState)
    {
        auto* unit = new FarReachingInfantry();
        unit->InitialiseFromType(kTestType, kUsForce, 3, 100.0f, 100.0f, 0.0f);
        unit->side = SideByte(1);
        unit->active = 1;
        unit->orderType = orderState;
        battle_->AddUnit(unit);
        return unit;
    }
};

// A unit has the priority order when it hides, when its order state is 2, or when it is moving
// (a speed, or a height above ground strictly between 0 and 1) and its first waypoint's order type
// is 2; a unit standing on such a waypoint has not yet taken it up.
TEST_F(InfantryOrderStateTest, HidingAndPriorityFollowTheOrderState)
{
    const struct {
        uint32_t orderState;
        uint8_t hide;
        int32_t firstOrder; // -1: no waypoint
        float speed;
        float height;
        bool hiddenWithFlag;
        bool hiddenWithoutFlag;
        bool priority;
    } cases[] = {
        {0, 1, -1, 0.0f, 0.0f, true, true, true},    {0, 0, -1, 0.0f, 0.0f, false, true, false},
        {1, 1, -1, 0.0f, 0.0f, false, false, false}, {1, 0, -1, 0.0f, 0.0f, false, false, false},
        {2, 0, -1, 0.0f, 0.0f, false, false, true},  {2, 1, -1, 0.0f, 0.0f, false, false, true},
        {1, 0, 2, 0.05f, 0.0f, false, false, true},  {1, 0, 4, 0.05f, 0.0f, false, false, false},
        {1, 0, 2, 0.0f, 0.0f, false, false, false},  {1, 0, 2, 0.0f, 0.5f, false, false, true},
        {1, 0, 2, 0.0f, 1.0f, false, false, false},  {1, 0, 2, -0.05f, 0.0f, false, false, true},
    };
    for (const auto& c : cases) {
        InfantryUnit* u = Make(kTestType);
        u->orderType = c.orderState;
        u->hide = c.hide;
        u->speed = c.speed;
        u->heightAboveGround = c.height;
        u->waypointCount = c.firstOrder < 0 ? 0 : 1;
        u->waypoints[0].orderType = c.firstOrder < 0 ? 0 : c.firstOrder;
        const std::string name = std::to_string(c.orderState) + " " + std::to_string(c.hide) + " " +
                                 std::to_string(c.firstOrder) + " speed " + std::to_string(c.speed) +
                                 " height " + std::to_string(c.height);
        EXPECT_EQ(IsHiddenUnit(*u, true), c.hiddenWithFlag) << name;
        EXPECT_EQ(IsHiddenUnit(*u, false), c.hiddenWithoutFlag) << name;
        EXPECT_EQ(HasPriorityOrder(*u), c.priority) << name;
    }
}

TEST_F(InfantryOrderStateTest, OrderStateTwoLooksNoFartherThanOneHundredMetres)
{
    const struct {
        uint32_t orderState;
        float distance;
        bool scored;
    } cases[] = {{2, 99.0f, true}, {2, 101.0f, false}, {1, 101.0f, true}, {0, 300.0f, true}};
    for (const auto& c : cases) {
        FarReachingInfantry* u = MakeScorer(c.orderState);
        auto* t = new ScoringUnit(Unit::kInfantry);
        t->side = SideByte(0);
        t->x = 100.0f + c.distance;
        t->y = 100.0f;
        t->active = 1;
        t->spottedLevel = 3;
        battle_->AddUnit(t);
        u->ScoreAgainst(t, true);
        EXPECT_EQ(t->valueAsked > 0, c.scored) << c.orderState << " " << c.distance;
        u->removed = 1;
        t->active = 0;
        t->removed = 1;
    }
}

} // namespace
