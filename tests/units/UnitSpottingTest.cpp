#include <cstdlib>

#include "framework/Random.h"
#include "units/UnitRulesFixture.h"
#include "units/sight/SpottingRecord.h"

class UnitSpottingTest : public UnitRulesTest {
  protected:
    void SetUp() override
    {
        UnitRulesTest::SetUp();
        // The screen shows side byte 0's view: units of side byte 1 are the enemy.
        game_.SetLocalSide(1);
        game_.SetViewingSide(1);
    }
};

TEST_F(UnitSpottingTest, WithoutFogOfWarEveryUnitIsFullyIdentified)
{
    game_.SetFogOfWar(0);
    for (int level = 0; level <= 5; ++level) {
        TestUnit* unit = Add(Unit::kInfantry, 1, 50, 50);
        unit->spottedLevel = level;
        unit->contactLost = 1;
        unit->refound = 1;
        unit->UpdateSpottedLevel(true, false);
        EXPECT_EQ(unit->spottedLevel, 5);
        EXPECT_EQ(unit->contactLost, 0);
        EXPECT_EQ(unit->refound, 0);
    }
}

TEST_F(UnitSpottingTest, AFirstVagueSightingIsShownNearTheTruthAndOnTheMap)
{
    game_.SetFogOfWar(3);
    const float width = battle_->GetBattlefield()->WidthMetres();
    const float height = battle_->GetBattlefield()->HeightMetres();
    const float corners[3][2] = {{5, 5}, {width - 5, height - 5}, {100, 100}};
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SeedRandom(seed);
        const float* at = corners[seed % 3];
        TestUnit* unit = Add(Unit::kInfantry, 1, at[0], at[1]);
        unit->proposedLevel = 1;
        unit->UpdateSpottedLevel(true, false);
        ASSERT_EQ(unit->spottedLevel, 1);
        EXPECT_LE(std::abs(unit->positionErrorX), 40);
        EXPECT_LE(std::abs(unit->positionErrorY), 40);
        float ax = -1;
        float ay = -1;
        EXPECT_FALSE(unit->GetApparentPosition(&ax, &ay, nullptr));
        EXPECT_LE(std::abs(ax - unit->x), 40.0f);
        EXPECT_LE(std::abs(ay - unit->y), 40.0f);
        EXPECT_GE(ax, 0.0f);
        EXPECT_LE(ax, width);
        EXPECT_GE(ay, 0.0f);
        EXPECT_LE(ay, height);
    }
}

TEST_F(UnitSpottingTest, WithFogSettingOneAnyContactIdentifiesFully)
{
    game_.SetFogOfWar(1);
    for (int proposal = 0; proposal <= 5; ++proposal) {
        TestUnit* unit = Add(Unit::kInfantry, 1, 50, 50);
        unit->proposedLevel = proposal;
        unit->UpdateSpottedLevel(true, false);
        EXPECT_EQ(unit->spottedLevel, proposal > 0 ? 5 : 0) << proposal;
    }
}

TEST_F(UnitSpottingTest, LostContactKeepsAnIdentifiedUnitWhereItWasLastSeen)
{
    game_.SetFogOfWar(3);
    TestUnit* identified = Add(Unit::kInfantry, 1, 60, 70);
    identified->spottedLevel = 3;
    TestUnit* vague = Add(Unit::kInfantry, 1, 90, 90);
    vague->spottedLevel = 1;
    for (TestUnit* unit : {identified, vague})
        unit->UpdateSpottedLevel(true, false);

    EXPECT_EQ(identified->spottedLevel, 3);
    EXPECT_EQ(identified->contactLost, 1);
    identified->x = 150;
    identified->y = 20;
    float ax = 0;
    float ay = 0;
    EXPECT_TRUE(identified->GetApparentPosition(&ax, &ay, nullptr));
    EXPECT_FLOAT_EQ(ax, 60.0f);
    EXPECT_FLOAT_EQ(ay, 70.0f);

    EXPECT_EQ(vague->spottedLevel, 0);
    EXPECT_EQ(vague->contactLost, 0);
}

TEST_F(UnitSpottingTest, AtNightAUnitAHundredAndFiftyMetresOffIsNeverMadeOutBetterThanThree)
{
    game_.SetFogOfWar(3);
    for (int light : {1, 3}) {
        battle_->lightCondition = light;
        for (int quality = 0; quality <= 8; ++quality) {
            TestUnit* observer = Add(Unit::kInfantry, 0, 20, 20);
            observer->spottedLevel = 3;
            observer->quality = quality;
            for (int level = 0; level <= 3; ++level) {
                TestUnit* seen = Add(Unit::kInfantry, 1, 170, 20);
                seen->spottedLevel = level;
                seen->signature = 1000.0f;
                const int32_t proposal = seen->ProposeSpottedLevel(0.0f, 1.0f, observer);
                if (light == 3) {
                    EXPECT_LE(proposal, 3) << quality << " " << level;
                } else if (quality == 8) {
                    // By day the best observer makes the same unit out at level 4.
                    EXPECT_EQ(proposal, 4) << level;
                }
            }
        }
    }
}

TEST_F(UnitSpottingTest, FogSettingTwoTurnsLevelFourIntoFive)
{
    TestUnit* observer = Add(Unit::kInfantry, 0, 20, 20);
    observer->spottedLevel = 3;
    observer->quality = 8;
    TestUnit* seen = Add(Unit::kInfantry, 1, 170, 20);
    seen->signature = 1000.0f;
    game_.SetFogOfWar(3);
    EXPECT_EQ(seen->ProposeSpottedLevel(0.0f, 1.0f, observer), 4);
    game_.SetFogOfWar(2);
    EXPECT_EQ(seen->ProposeSpottedLevel(0.0f, 1.0f, observer), 5);
}

TEST_F(UnitSpottingTest, WhileTheTimerRunsOnlyAMovingUnitIsCheckedEveryFortySteps)
{
    game_.SetFogOfWar(3);
    TestUnit* still = Add(Unit::kInfantry, 1, 50, 50);
    TestUnit* moving = Add(Unit::kInfantry, 1, 80, 50);
    for (TestUnit* unit : {still, moving}) {
        unit->spottedLevel = 2;
        unit->spotTimer = 500;
        unit->proposedLevel = 4;
    }
    moving->speed = 0.1f;
    // The unit's own step counter sets the pace; the battle's clock, set out of step with it
    // here, plays no part.
    battle_->stepClock = 41;
    for (TestUnit* unit : {still, moving})
        unit->lastStep = 40;
    for (TestUnit* unit : {still, moving})
        unit->UpdateSpottedLevel(false, false);
    EXPECT_EQ(still->spottedLevel, 2);
    EXPECT_EQ(moving->spottedLevel, 4);
    moving->spottedLevel = 2;
    moving->spotTimer = 500;
    moving->proposedLevel = 5;
    moving->lastStep = 41;
    battle_->stepClock = 80;
    moving->UpdateSpottedLevel(false, false);
    EXPECT_EQ(moving->spottedLevel, 2);
    EXPECT_EQ(moving->spotTimer, 499);
}

namespace {

// A unit whose enemy makes it out at one level where it stands now and at another when it looks
// at the place where it last knew the unit to be (the unit taken as standing idle there).
class TwoPlaceUnit : public TestUnit {
  public:
    int32_t ComputeSpottedLevel(bool atOldPlace, Unit*) override
    {
        return atOldPlace ? levelAtOldPlace : levelWhereItStands;
    }
    int32_t levelWhereItStands = 0;
    int32_t levelAtOldPlace = 0;
};

} // namespace

TEST_F(UnitSpottingTest, AUnitOutOfContactIsFoundAgainWhereItStandsNotWhereItWas)
{
    // An identified unit the enemy lost sight of, due for a full check. Cases: seen where it
    // stands now, at the place it was last known, at both, at neither.
    game_.SetFogOfWar(3);
    const struct {
        int32_t whereItStands;
        int32_t atOldPlace;
        int32_t level;
        uint8_t contactLost;
        uint8_t refound;
    } cases[] = {
        // Made out where it stands: contact is back at the new level.
        {4, 0, 4, 0, 0},
        {4, 2, 4, 0, 0},
        // Not made out where it stands, but the enemy sees its old place empty: it is no longer
        // shown there, and keeps its level.
        {0, 2, 3, 0, 1},
        // Seen nowhere: it stays where the enemy last knew it.
        {0, 0, 3, 1, 0},
    };
    for (const auto& c : cases) {
        auto* unit = new TwoPlaceUnit;
        unit->side = SideByte(1);
        unit->active = 1;
        unit->x = 150;
        unit->y = 150;
        battle_->AddUnit(unit);
        unit->spottedLevel = 3;
        unit->contactLost = 1;
        unit->lastKnownX = 20;
        unit->lastKnownY = 20;
        unit->levelWhereItStands = c.whereItStands;
        unit->levelAtOldPlace = c.atOldPlace;
        unit->UpdateSpottedLevel(true, false);
        EXPECT_EQ(unit->spottedLevel, c.level) << c.whereItStands << " " << c.atOldPlace;
        EXPECT_EQ(unit->contactLost, c.contactLost) << c.whereItStands << " " << c.atOldPlace;
        EXPECT_EQ(unit->refound, c.refound) << c.whereItStands << " " << c.atOldPlace;
        float ax = 0;
        float ay = 0;
        EXPECT_EQ(unit->GetApparentPosition(&ax, &ay, nullptr), c.contactLost == 1);
        EXPECT_FLOAT_EQ(ax, c.contactLost ? 20.0f : 150.0f);
    }
}

TEST(SpottingScale, ATenthPlusTwoTruncated)
{
    EXPECT_EQ(ScaleAndRound(0.0f), 2);
    EXPECT_EQ(ScaleAndRound(99.0f), 11);
    EXPECT_EQ(ScaleAndRound(-25.0f), 0);
}

TEST_F(UnitSpottingTest, AnObserverOutOfSightAndHearingAddsNothing)
{
    game_.SetFogOfWar(3);
    TestUnit* observer = Add(Unit::kInfantry, 0, 10, 10);
    observer->spottedLevel = 3;
    TestUnit* seen = Add(Unit::kInfantry, 1, 190, 190);
    seen->signature = 50.0f;
    EXPECT_EQ(seen->ProposeSpottedLevel(20.0f, 1.0f, observer), 0);
    // Heard but not seen.
    EXPECT_EQ(seen->ProposeSpottedLevel(400.0f, 1.0f, observer), 1);
}

TEST_F(UnitSpottingTest, TheSoldiersWhoCallOutASightingStayInTheBattle)
{
    // Enemy soldiers who see a unit being made out are the ones who may shout about it; choosing
    // one among them must leave every one of them in the battle.
    game_.SetFogOfWar(1);
    TestUnit* watchers[3] = {Add(Unit::kInfantry, 0, 60, 50), Add(Unit::kInfantry, 0, 50, 60),
                             Add(Unit::kInfantry, 0, 40, 50)};
    const int32_t count = battle_->UnitList().Count();
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SeedRandom(seed);
        TestUnit* unit = Add(Unit::kInfantry, 1, 50, 50);
        unit->proposedLevel = 3;
        unit->UpdateSpottedLevel(true, false);
        ASSERT_EQ(unit->spottedLevel, 5);
        for (TestUnit* watcher : watchers)
            EXPECT_EQ(watcher->side.Raw(), 0);
        EXPECT_EQ(battle_->UnitList().Count(), count + static_cast<int32_t>(seed));
    }
}

TEST_F(UnitSpottingTest, SnowOnTheGroundCutsHowFarAUnitIsHeard)
{
    // A unit that cannot be seen (no signature) is heard out to the hearing distance, 0.7 of it
    // when the ground condition is light snow, snow or deep snow (6 to 8). The season of the
    // date plays no part.
    game_.SetFogOfWar(3);
    battle_->weatherCode = 0;
    TestUnit* observer = Add(Unit::kInfantry, 0, 10, 10);
    observer->spottedLevel = 3;
    TestUnit* seen = Add(Unit::kInfantry, 1, 110, 10);
    seen->signature = 0.0f;
    seen->spottedLevel = 0;
    for (int32_t ground = 0; ground <= 8; ++ground) {
        for (int32_t season = 0; season <= 3; ++season) {
            battle_->SetGroundCondition(ground);
            battle_->season = season;
            const bool snow = ground >= 6;
            // 100 m off: heard with a hearing distance of 120 m, not with 0.7 x 120 = 84 m.
            EXPECT_EQ(seen->ProposeSpottedLevel(120.0f, 1.0f, observer), snow ? 0 : 1)
                << "ground " << ground << " season " << season;
            // 0.7 x 150 = 105 m still reaches it.
            EXPECT_EQ(seen->ProposeSpottedLevel(150.0f, 1.0f, observer), 1)
                << "ground " << ground << " season " << season;
        }
    }
}
