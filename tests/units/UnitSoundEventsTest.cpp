/*
 * Checks the sound events that fire, bursts, fixed sounds and call-outs add to the battle: which
 * number and code they carry, when they fall due, how loud they are, and which side hears them
 * from where. The battle's clock is set to 100, so a due step minus 100 is the delay. Many choices
 * are random, so tests either repeat a call and check the range or reseed to get the same draw
 * twice. Events are read from the returned pointer or from the end of the battle's list.
 */
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/Game.h"
#include "tests/units/WeaponRulesFixture.h"
#include "units/ForceTableForTest.h"
#include "units/TestUnit.h"
#include "units/fire/TrialFire.h"

namespace {

class UnitSoundEventsTest : public WeaponRulesTest {
  protected:
    void SetUp() override
    {
        // The base set-up must come first, because gBattle is written to a few lines below.
        WeaponRulesTest::SetUp();
        gGame = &game_;
        gGameContext = &game_;
        SetDate(4306);
        gBattle->stepClock = 100;
        // A fixed seed makes every random pick, and so each test's outcome, repeatable.
        SeedRandom(11);
    }
    void TearDown() override
    {
        gGame = nullptr;
        gGameContext = nullptr;
        WeaponRulesTest::TearDown();
    }
    int Events() const { return gBattle->EventList().Count(); }
    // Valid only once an event has been posted: with an empty list the index would be -1.
    BattleEvent* Last() const
    {
        return static_cast<BattleEvent*>(gBattle->EventList().GetAt(gBattle->EventList().Count() - 1));
    }
    Game game_;
};

TEST_F(UnitSoundEventsTest, BurstsBySizeClass)
{
    EXPECT_EQ(Unit::PostExplosionSoundEvent(0, 200, 0, 50, 50), nullptr);
    EXPECT_EQ(Unit::PostFireSoundEvent(0, 200, 0, 50, 50), nullptr);
    // A null result also means that nothing was added to the list.
    EXPECT_EQ(Events(), 0);
    BattleEvent* e = Unit::PostExplosionSoundEvent(5, 195, 3, 50, 60);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, BattleEvent::EventSound);
    // The first argument is the delay: 100 + 5.
    EXPECT_EQ(e->dueStep, 105);
    EXPECT_EQ(e->soundCode, 15);
    EXPECT_EQ(e->volume, 0.0f);
    EXPECT_GE(e->soundNumber, 209u);
    EXPECT_LE(e->soundNumber, 213u);
    EXPECT_EQ(e->heard[kAxisSide], 1);
    EXPECT_EQ(e->heard[kAlliedSide], 1);
    EXPECT_EQ(e->sidePosition[kAlliedSide][1], 60.0f);

    MakeTables(222, 3);
    // The two rounds differ only in their last value, 3.9 against 130, and weapons 10 and 11 are
    // paired with one each. The different code and volume below therefore come from that value.
    SetRound(1, 0, 4101, 4512, 3.9f);
    SetRound(2, 0, 4101, 4512, 130.0f);
    SetPair(10, 0, 1, 300.0f);
    SetPair(11, 0, 2, 300.0f);
    // The sound number is drawn at random from a small range, so one call would say little about
    // its bounds.
    for (int i = 0; i < 20; ++i) {
        e = Unit::PostFireSoundEvent(0, 10, 0, 1, 1);
        EXPECT_GE(e->soundNumber, 200u);
        EXPECT_LE(e->soundNumber, 202u);
        EXPECT_EQ(e->soundCode, 11);
        EXPECT_FLOAT_EQ(e->volume, 0.1f);
    }
    e = Unit::PostFireSoundEvent(0, 11, 0, 1, 1);
    EXPECT_EQ(e->soundCode, 18);
    EXPECT_FLOAT_EQ(e->volume, 1.58f);
}

TEST_F(UnitSoundEventsTest, TheCallersNameMakesTheSameBurst)
{
    SeedRandom(5);
    BattleEvent* a = Unit::PostExplosionSoundEvent(0, 1, 0, 10, 10);
    // Reseeding puts the generator back where it was for the first call, so both calls draw the
    // same numbers.
    SeedRandom(5);
    BattleEvent* b = Unit::PostFireSoundEvent(0, 1, 0, 10, 10);
    EXPECT_EQ(a->soundNumber, b->soundNumber);
    EXPECT_EQ(a->soundCode, b->soundCode);
    EXPECT_EQ(a->volume, b->volume);
}

TEST_F(UnitSoundEventsTest, UnseenShootersAreHeardFromABlurredPlace)
{
    game_.SetLocalSide(0);
    // Takes the first infantry type whose first slot can be filled. -1 means none found yet, and
    // the assertion below stops the test before it could be used as an index.
    int infantryType = -1;
    for (int i = 0; i < gInfantryTypeTable.Count() && infantryType < 0; ++i)
        if (gInfantryTypeTable.Row(i).slots > 0 && gInfantryTypeTable.Row(i).SlotMax(0) > 0)
            infantryType = i;
    ASSERT_GE(infantryType, 0);
    TestUnit squad;
    squad.typeIndex = infantryType;
    squad.side = SideByte(0); // the enemy of viewing side 0
    squad.spottedLevel = 0;
    squad.x = 500;
    squad.y = 400;
    // The displacement is random, so the limits are checked over many shots.
    for (int i = 0; i < 40; ++i) {
        squad.PostBattleSoundEvent(0, kNoWeapon, 50.0f, 0);
        BattleEvent* e = Last();
        // The delay passed in is 0, yet the event falls due 24 steps after the clock.
        EXPECT_EQ(e->dueStep, 124);
        EXPECT_EQ(e->soundCode, 12);
        EXPECT_GE(e->soundNumber, 334u);
        // Side 0 does not see the squad: up to 100 m off and lowered.
        EXPECT_LE(std::abs(e->sidePosition[kAxisSide][0] - 500.0f), 100.0f);
        EXPECT_LE(std::abs(e->sidePosition[kAxisSide][1] - 400.0f), 100.0f);
        EXPECT_EQ(e->sidePosition[kAxisSide][2], -200.0f);
        // Its own side hears it where it is.
        EXPECT_EQ(e->sidePosition[kAlliedSide][0], 500.0f);
        EXPECT_EQ(e->heard[kAxisSide], 1);
        EXPECT_EQ(e->heard[kAlliedSide], 1);
    }
    // While the opponent only tries shots out, the squad sounds with small arm 1, the German
    // standard rifle, whose bolt-rifle reports are the general ones.
    gSimulationOnly = true;
    squad.PostBattleSoundEvent(0, kNoWeapon, 50.0f, 0);
    // The flag is global and would change the sounds of later calls if left on.
    gSimulationOnly = false;
    EXPECT_GE(Last()->soundNumber, 401u);
    EXPECT_LE(Last()->soundNumber, 405u);
}

TEST_F(UnitSoundEventsTest, GunReportsAndWhoHearsThem)
{
    game_.SetLocalSide(0);
    TestUnit gun;
    // Side byte 0 belongs to kAlliedSide, so kAxisSide is the enemy that has the gun at spotted
    // level 2.
    gun.side = SideByte(0);
    gun.spottedLevel = 2;
    gun.PostBattleSoundEvent(2, 3, 800.0f, 3);
    BattleEvent* e = Last();
    EXPECT_EQ(e->soundNumber, gWeaponTable.Row(3).fireSound);
    EXPECT_EQ(e->soundCode, 19);
    EXPECT_EQ(e->dueStep, 103);
    // 88 x 0.0022 is 0.1936.
    EXPECT_FLOAT_EQ(e->volume, 88.0f * 0.0022f);
    // Shot kind 4 is heard only by a side that knows the unit well.
    gun.PostBattleSoundEvent(4, 3, 800.0f, 0);
    e = Last();
    EXPECT_EQ(e->soundCode, 4);
    // Level 2 is not enough for the enemy to hear this shot kind; the gun's own side still does.
    EXPECT_EQ(e->heard[kAxisSide], 0);
    EXPECT_EQ(e->heard[kAlliedSide], 1);
    // A silent weapon makes no event.
    const int before = Events();
    gun.PostBattleSoundEvent(2, 201, 10.0f, 0);
    // The count is compared because Last would simply return the previous shot's event.
    EXPECT_EQ(Events(), before);
}

TEST_F(UnitSoundEventsTest, FixedSoundsByCode)
{
    TestUnit unit;
    unit.side = SideByte(0);
    unit.spottedLevel = 0;
    BattleEvent* e = unit.PostSoundEvent(23);
    // The code asked for is not always the one stored: 23 is stored as 22.
    EXPECT_EQ(e->soundCode, 22);
    EXPECT_EQ(e->soundNumber, 320u);
    EXPECT_EQ(e->dueStep, 100);
    e = unit.PostSoundEvent(21);
    // This code brings its own delay of 20 steps: 100 + 20.
    EXPECT_EQ(e->dueStep, 120);
    EXPECT_GE(e->soundNumber, 311u);
    EXPECT_LE(e->soundNumber, 312u);
    // The fire of a burning vehicle: heard by both sides, and spread over up to 40 steps only
    // while the unit's appearance counter is 0, whatever its sound timer holds.
    unit.timeStamp = 5;
    // Both timer values must give step 100, as the appearance counter is 5 and not 0.
    for (const int32_t timer : {5, 0}) {
        unit.soundTimer = timer;
        e = unit.PostSoundEvent(5);
        EXPECT_EQ(e->playAlways, 1);
        EXPECT_EQ(e->sourceUnit, &unit);
        EXPECT_EQ(e->dueStep, 100) << "sound timer " << timer;
        EXPECT_EQ(e->heard[kAxisSide], 1);
    }
    unit.timeStamp = 0;
    unit.soundTimer = 5;
    bool later = false;
    for (int i = 0; i < 20; ++i) {
        e = unit.PostSoundEvent(5);
        EXPECT_GE(e->dueStep, 100);
        EXPECT_LT(e->dueStep, 140);
        // The range checks alone would pass if nothing were ever delayed, so at least one of the
        // 20 events has to come later than step 100.
        later = later || e->dueStep > 100;
    }
    EXPECT_TRUE(later);
    e = unit.PostSoundEvent(99);
    // An unknown code still makes an event, but with sound number 0.
    EXPECT_EQ(e->soundNumber, 0u);
}

TEST_F(UnitSoundEventsTest, CallOutsOfANationWithoutRecordings)
{
    // Replaces the force table with a single force of nation 3, which index 0 then refers to.
    ForceTableForTest forces({3});
    TestUnit unit;
    unit.forceIndex = 0;
    int made = 0;
    // 200 calls go through the 30 codes six times and then through codes 0 to 19 once more, so 18
    // and 19 are each tried seven times.
    for (int i = 0; i < 200; ++i) {
        const int code = i % 30;
        if (BattleEvent* e = unit.RollVoiceSound(code, 100, 0.0f, 1.0f)) {
            ++made;
            EXPECT_TRUE(code == 18 || code == 19) << code;
            EXPECT_GE(e->soundNumber, 500u);
            EXPECT_LE(e->soundNumber, 509u);
            EXPECT_EQ(e->soundCode, 6);
            EXPECT_GE(e->dueStep, 100);
            EXPECT_LE(e->dueStep, 140);
        }
    }
    // The checks in the loop run only when an event is made, so without this the test could pass
    // having checked nothing.
    EXPECT_GT(made, 0);
    TestUnit fort(Unit::kFortification);
    // A fortification makes no call-out, even for a code that works for the squad.
    EXPECT_EQ(fort.RollVoiceSound(18, 100, 0, 0), nullptr);
}

TEST_F(UnitSoundEventsTest, CallOutsOfANationWithRecordings)
{
    // Looks up a force of nation 0 in the loaded table, so the test does not depend on the order
    // of its rows.
    int force = -1;
    for (int i = 0; i < gForceTable.Count() && force < 0; ++i)
        if (gForceTable.Row(i).nation == 0)
            force = i;
    ASSERT_GE(force, 0);
    TestUnit unit;
    unit.forceIndex = force;
    int made = 0;
    for (int i = 0; i < 50; ++i)
        if (BattleEvent* e = unit.RollVoiceSound(10, 100, 1.0f, 1.0f)) {
            ++made;
            EXPECT_GE(e->soundNumber, 31000u);
            EXPECT_LE(e->soundNumber, 31001u);
            // The delay is a fixed 40 steps here, where the third argument is 1; the previous test
            // passes 0 and allows 0 to 40.
            EXPECT_EQ(e->dueStep, 140);
        }
    // The chance of codes other than 18 is halved.
    EXPECT_GT(made, 10);
    // Were the chance not halved, up to all 50 calls could succeed; the upper bound rules that
    // out, and the lower one a chance that is far too small.
    EXPECT_LT(made, 40);
}

} // namespace
