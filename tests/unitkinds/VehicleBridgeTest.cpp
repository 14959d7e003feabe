#include <gtest/gtest.h>

#include <cmath>

#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "tests/unitkinds/VehicleFixture.h"

namespace {

// 240 by 160 m of open ground with a river 40 m wide (x 100 to 140) across it, and a bridge
// carrying the row of cells at y 60 to 80 over the river, its deck running along x about y = 70
// with its approaches on both banks.
constexpr int kCellsX = 12;
constexpr int kCellsY = 8;
constexpr float kRoadY = 70.0f;
constexpr float kFarBankX = 140.0f;
constexpr int kMoveCode = 20;
constexpr int kMinuteSteps = 2400;

CellSource RiverWithBridge()
{
    CellSource source;
    source.code = [](int x, int y) {
        if (x == 5 || x == 6)
            return y == 3 ? 144 : 37;
        return 0;
    };
    return source;
}

bool IsRiver(int32_t terrain)
{
    return terrain == 37 || terrain == 40;
}

} // namespace

using VehicleBridgeTest = VehicleFixture;

// A Sherman on the west bank is ordered over the bridge: once straight along the road, once to the
// middle of the deck and from there obliquely to the far bank, a leg whose straight line leaves
// the deck over the river. On the deck the tank reads the ground ahead of it and halts at the
// deck's edge rather than drive off it; it finds its way along the deck instead. Through the
// played minute it never stands in the river, and it reaches the far bank near its goal.
TEST_F(VehicleBridgeTest, ATankOrderedOverTheBridgeNeverDrivesOffTheDeckIntoTheRiver)
{
    const struct {
        const char* what;
        float deckX;
        float goalX, goalY;
    } cases[] = {
        {"straight along the road", 0.0f, 200.0f, kRoadY},
        {"to mid-deck, then obliquely to the far bank", 120.0f, 200.0f, 120.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        battle_ = std::make_unique<Battle>();
        gBattle = battle_.get();
        battle_->date = 4406;
        battle_->inSetup = 0;
        battle_->stepClock = 0;
        battle_->SetBattlefield(BuildMap(kCellsX, kCellsY, RiverWithBridge()).release());
        const Battlefield& map = *battle_->GetBattlefield();
        ASSERT_TRUE(IsRiver(map.TerrainAt(120.0f, kRoadY + 8.0f)));
        ASSERT_EQ(map.TerrainAt(120.0f, kRoadY), 51);

        VehicleUnit* tank = Make(kSherman, kUsForce, 50.0f, kRoadY);
        tank->active = 1;
        tank->spottedLevel = 5;
        if (c.deckX > 0.0f)
            tank->IssueOrder(c.deckX, kRoadY, kMoveCode, nullptr, true, false, false, true);
        tank->IssueOrder(c.goalX, c.goalY, kMoveCode, nullptr, true, false, false, c.deckX == 0.0f);
        ASSERT_EQ(tank->waypointCount, c.deckX > 0.0f ? 2 : 1);

        battle_->RunActionPhase(true, true);
        bool crossed = false;
        for (int step = 0; step <= kMinuteSteps; step += 10) {
            battle_->StepReplayTo(step);
            ASSERT_FALSE(IsRiver(map.TerrainAt(tank->x, tank->y)))
                << "in the river at (" << tank->x << ", " << tank->y << ") at step " << step;
            crossed = crossed || tank->x > kFarBankX;
        }
        EXPECT_TRUE(crossed);
        EXPECT_LT(std::hypot(tank->x - c.goalX, tank->y - c.goalY), 10.0f)
            << "ended at (" << tank->x << ", " << tank->y << ")";
    }
}

// A vehicle on the deck is held up only by a standing vehicle ahead of it (within 70 degrees of
// its heading): one beside it on the narrow deck is not in its way. Off the bridge any standing
// friend within reach blocks.
TEST_F(VehicleBridgeTest, OnTheDeckOnlyAVehicleAheadStandsInTheWay)
{
    battle_->SetBattlefield(BuildMap(kCellsX, kCellsY, RiverWithBridge()).release());
    const struct {
        const char* what;
        float x, dx, dy;
        int32_t relation;
    } cases[] = {
        {"on the deck, a friend ahead", 120.0f, 2.5f, 0.0f, 3},
        {"on the deck, a friend beside", 120.0f, 0.0f, 2.5f, 0},
        {"on the west bank, a friend beside", 50.0f, 0.0f, 2.5f, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleUnit* mover = Make(kSherman, kUsForce, c.x, kRoadY);
        VehicleUnit* other = Make(kSherman, kUsForce, c.x + c.dx, kRoadY + c.dy);
        mover->active = other->active = 1;
        EXPECT_EQ(other->ClassifyBlocker(mover), c.relation);
        mover->removed = 1;
        other->removed = 1;
    }
}
