/*
 * Checks how a unit's quality turns into the level used for a task: the side's bonus first, then
 * the ratings of a headquarters, then the level without one, with effectiveness and distance at
 * the end. LeaderUnit answers two virtual queries from plain flags, so a test unit can lead or
 * carry a radio weapon on demand. The tests change shared battle and game state directly, which
 * the fixture puts in place before each one and unhooks afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle/Battle.h"
#include "shell/Game.h"
#include "tests/units/WeaponRulesFixture.h"
#include "units/TestUnit.h"

namespace {

// A unit that is a headquarters when told so.
class LeaderUnit : public TestUnit {
  public:
    using TestUnit::TestUnit;
    bool IsHeadquarters(int32_t*) override { return leads; }
    bool HasWeapon188() override { return carriesRadioWeapon; }
    bool leads = false;
    bool carriesRadioWeapon = false;
};

class UnitQualityTest : public WeaponRulesTest {
  protected:
    void SetUp() override
    {
        // gBattle is used by the tests but not set here, so the base set-up has to run before
        // anything else.
        WeaponRulesTest::SetUp();
        gGame = &game_;
        gGameContext = &game_;
        game_.SetLocalSide(0);
        SetDate(4306);
    }
    void TearDown() override
    {
        // game_ is a member and dies with the fixture, so both globals must be cleared or they
        // would dangle into the next test.
        gGame = nullptr;
        gGameContext = nullptr;
        WeaponRulesTest::TearDown();
    }
    Game game_;
};

TEST_F(UnitQualityTest, QualityBonusOnlyForTheLocalSideAgainstTheComputer)
{
    gBattle->qualityBonus = 2;
    LeaderUnit own;
    // Side bytes run opposite to side numbers: with local side 0, the unit with side byte 1 gets
    // the bonus.
    own.side = SideByte(1);
    own.quality = 7;
    LeaderUnit enemy;
    enemy.side = SideByte(0);
    enemy.quality = 5;
    game_.SetHumanPlayers(1);
    // 7 + 2 would be 9; the level is capped at 8.
    EXPECT_EQ(own.GetQualityLevel(), 8);
    EXPECT_EQ(enemy.GetQualityLevel(), 5);
    game_.SetHumanPlayers(2);
    EXPECT_EQ(own.GetQualityLevel(), 7);
    game_.SetHumanPlayers(1);
    gBattle->qualityBonus = -1;
    // A negative bonus is not applied: 7 stays 7 and does not drop to 6.
    EXPECT_EQ(own.GetQualityLevel(), 7);
}

TEST_F(UnitQualityTest, HeadquartersLeadershipByUse)
{
    LeaderUnit hq;
    hq.leads = true;
    hq.quality = 3;
    // Ratings: use 3 bits 0-1 = 1, use 1 bits 2-3 = 2, use 0 bits 4-5 = 1, use 2 bits 6-7 = 3.
    hq.leadership = static_cast<uint8_t>(1 | (2 << 2) | (1 << 4) | (3 << 6));
    EXPECT_EQ(hq.GetLevelFor(0), 3 + 2 * 1 + 1);
    EXPECT_EQ(hq.GetLevelFor(1), 3 + 2);
    EXPECT_EQ(hq.GetLevelFor(2), 3 + 3 + 1);
    EXPECT_EQ(hq.GetLevelFor(3), 3 + 1 + 1);
    // Use 7 has no rating of its own and gives the same level as use 0.
    EXPECT_EQ(hq.GetLevelFor(7), 6);
    hq.quality = 7;
    // 7 + 3 + 1 makes 11, again capped at 8.
    EXPECT_EQ(hq.GetLevelFor(2), 8);
}

TEST_F(UnitQualityTest, LinkedHeadquartersAddsItsLeadershipWhileEffective)
{
    LeaderUnit hq;
    hq.leads = true;
    hq.active = 1;
    hq.leadership = static_cast<uint8_t>(2 | (1 << 2) | (2 << 4) | (1 << 6));
    LeaderUnit enemy;
    LeaderUnit unit;
    unit.quality = 3;
    unit.headquarters = &hq;
    unit.target = &enemy;
    // The linked unit gets the use 0 rating of 2 once; the doubling seen for the headquarters
    // itself would give 8 here.
    EXPECT_EQ(unit.GetLevelFor(0), 3 + 2 + 1);
    EXPECT_EQ(unit.GetLevelFor(1), 3 + 1);
    EXPECT_EQ(unit.GetLevelFor(2), 3 + 1 + 1);
    EXPECT_EQ(unit.GetLevelFor(3), 3 + 2 + 1);
    // A broken headquarters leads nobody.
    hq.stress = 400.0f;
    EXPECT_EQ(unit.GetLevelFor(0), 3);
}

TEST_F(UnitQualityTest, CommandLevelWithoutHeadquarters)
{
    // A vehicle type without a radio (the tables are loaded afresh for every test).
    gVehicleTypeTable.FindMutable(0)->flags |= 0x10000;
    LeaderUnit vehicle(Unit::kVehicle);
    vehicle.typeIndex = 0;
    vehicle.quality = 3;
    // Without a radio, use 3 loses one level, 3 to 2, while use 0 is untouched.
    EXPECT_EQ(vehicle.GetLevelFor(3), 2);
    EXPECT_EQ(vehicle.GetLevelFor(0), 3);
    vehicle.quality = 0;
    // The deduction stops at 0 and never makes the level negative.
    EXPECT_EQ(vehicle.GetLevelFor(3), 0);
    LeaderUnit squad;
    squad.quality = 3;
    squad.carriesRadioWeapon = true;
    EXPECT_EQ(squad.GetLevelFor(3), 4);
    EXPECT_EQ(squad.GetLevelFor(0), 3);
    LeaderUnit fort(Unit::kFortification);
    fort.quality = 4;
    fort.leads = true;
    EXPECT_EQ(fort.GetLevelFor(0), 4);
}

TEST_F(UnitQualityTest, EffectiveAndDistance)
{
    LeaderUnit unit;
    unit.active = 1;
    EXPECT_TRUE(unit.IsEffective()) << "whether or not the enemy has identified it";
    unit.spottedLevel = 5;
    EXPECT_TRUE(unit.IsEffective());
    unit.stress = 350.0f;
    EXPECT_FALSE(unit.IsEffective());
    unit.stress = 0.0f;
    unit.active = 0;
    EXPECT_FALSE(unit.IsEffective()) << "out of the battle";
    unit.x = 10;
    unit.y = 20;
    // A 3-4-5 triangle: the offsets 3 and 4 give 5.
    EXPECT_FLOAT_EQ(unit.DistanceToGroundPoint(13, 24), 5.0f);
}

} // namespace
