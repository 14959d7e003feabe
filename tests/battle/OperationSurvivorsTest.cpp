#include <gtest/gtest.h>

#include <cmath>

#include "battle/Battle.h"
#include "battle/InstalledShell.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/MapFixture.h"
#include "tests/unitkinds/VehicleFixture.h"

namespace {

// The first battle of three of an operation on an open map, fought by real units, its report
// shown: the next battle is set up when the report's continue button is pressed.
class OperationSurvivorsTest : public VehicleFixture {
  protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
        battle_->lastTurn = 30;
        operation_.currentTurn = 1;
        operation_.lastTurn = 3;
        gOperation = &operation_;
    }
    void TearDown() override
    {
        gOperation = nullptr;
        VehicleFixture::TearDown();
    }
    // The report, then the next battle; false when none was set up.
    bool NextBattle()
    {
        battle_->ShowEndReport(false, false);
        return battle_->ContinueOperation();
    }
    InstalledShell shell_;
    Operation operation_;
};

} // namespace

// Between the battles the survivors lose what belonged to the last fight: orders, targets, stress,
// command delay, a vehicle's gun laying and turret angle, and an active vehicle makes up its crew.
// The vehicle here is a load without an engine of its own, whose crew stays by it when the report
// is shown, so that it is still in the fight when the next battle is set up.
TEST_F(OperationSurvivorsTest, TheSurvivorsBeginTheNextBattleWithNothingOfTheLastFightButTheirLosses)
{
    TestType(kSherman).vehicleClass = 5;
    VehicleUnit* tank = Make(kTestType, kUsForce, 300.0f, 200.0f);
    InfantryUnit* team = MakeTeam(6, 1, 100.0f, 200.0f);
    tank->casualties = 2;
    tank->turretAngle = 45.0f;
    tank->fireBlockTime = 3.0f;
    tank->moveBlockTime = 2.0f;
    tank->stress = 120.0f;
    tank->target = team;
    tank->commandDelay = 4.0f;
    team->stress = 300.0f;
    team->target = tank;
    team->commandDelay = 6.0f;
    team->waypointCount = 2;
    team->areaTarget = 1;

    ASSERT_TRUE(NextBattle());
    ASSERT_TRUE(battle_->UnitList().Contains(tank));
    ASSERT_TRUE(battle_->UnitList().Contains(team));
    EXPECT_EQ(tank->casualties, 0) << "the crew is made up";
    EXPECT_EQ(tank->recordedCasualties, 0);
    EXPECT_FLOAT_EQ(tank->turretAngle, tank->Type().leftTraverse < 0 ? 180.0f : 0.0f);
    EXPECT_FLOAT_EQ(tank->fireBlockTime, 0.0f);
    EXPECT_FLOAT_EQ(tank->moveBlockTime, 0.0f);
    for (Unit* unit : {static_cast<Unit*>(tank), static_cast<Unit*>(team)}) {
        EXPECT_FLOAT_EQ(unit->stress, 0.0f);
        EXPECT_EQ(unit->target, nullptr);
        EXPECT_FLOAT_EQ(unit->commandDelay, 0.0f);
        EXPECT_EQ(unit->waypointCount, 0);
        EXPECT_EQ(unit->areaTarget, 0);
    }
}

// Up to four in ten of the men a team lost in the battle come back to it before the next one, a
// man counted when the share is half or more: of five, at most 2. Losses of earlier battles stay
// lost. The draws come from the game's generator, so machines seeded alike agree.
TEST_F(OperationSurvivorsTest, SomeOfTheBattlesWoundedComeBack)
{
    int returned[3] = {0, 0, 0};
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        auto casualtiesAfter = [&]() {
            battle_->UnitList().RemoveAll(true);
            operation_.currentTurn = 1;
            InfantryUnit* team = MakeTeam(10, 1, 100.0f, 200.0f);
            team->recordedCasualties = 2;
            team->casualties = 7;
            SeedRandom(seed);
            EXPECT_TRUE(NextBattle());
            EXPECT_EQ(team->recordedCasualties, team->casualties) << "the next battle counts from here";
            return team->casualties;
        };
        const int32_t first = casualtiesAfter();
        EXPECT_EQ(casualtiesAfter(), first) << "the same seed returns the same men";
        ASSERT_GE(first, 5);
        ASSERT_LE(first, 7);
        ++returned[7 - first];
    }
    // Nothing comes back only when the draw falls below a fiftieth of a man.
    EXPECT_GT(returned[1], 0);
    EXPECT_GT(returned[2], 0);
}
