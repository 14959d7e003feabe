/*
 * Checks how a unit's stress rises, is held and recovers, and how the unit takes on targets,
 * spends rounds and aims. Tests place units in a battle through Add, write their fields directly
 * to reach the wanted state, call a rule and read the fields back. Several rules draw from the
 * shared generator gRandom, so those tests seed it and compare its state afterwards: a state equal
 * to the seed shows that the call left the shared sequence where it was. Such a seeding has to
 * stand between the set-up and the call it measures.
 */
#include "framework/Random.h"
#include "units/UnitRulesFixture.h"

class UnitStressTest : public UnitRulesTest {};

// Going from 300 to 400 crosses the threshold of 350 while steadiness is still 0, which makes the
// unit roll. The result is stored as a non-zero value, so a second crossing finds it and draws
// nothing.
TEST_F(UnitStressTest, TheSteadinessRollHappensOnceOnly)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    unit->stress = 300.0f;
    SeedRandom(7);
    unit->SetStress(400.0f, true);
    EXPECT_NE(gRandom.State(), 7u);
    EXPECT_NE(unit->steadiness, 0u);
    EXPECT_FLOAT_EQ(unit->stress, 400.0f);

    unit->SetStress(300.0f, true);
    // Read after the drop back to 300, so that the comparison covers the second rise alone.
    const uint32_t before = gRandom.State();
    unit->SetStress(400.0f, true);
    EXPECT_EQ(gRandom.State(), before);
}

TEST_F(UnitStressTest, ASteadyUnitIsHeldJustBelowTheThresholdUnlessKept)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    unit->steadiness = 2;
    unit->stress = 340.0f;
    // With the last argument false, the rise to 800 stops at 349, one below the threshold of 350.
    // With true, the same steady unit takes the full 800.
    unit->SetStress(800.0f, false);
    EXPECT_FLOAT_EQ(unit->stress, 349.0f);
    // The first call left 349, so the start is put back to give both calls the same conditions.
    unit->stress = 340.0f;
    unit->SetStress(800.0f, true);
    EXPECT_FLOAT_EQ(unit->stress, 800.0f);
}

TEST_F(UnitStressTest, StressIsKeptWithinItsBounds)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    // Steadiness 1 counts as already rolled but is not the steady outcome 2. The unit is therefore
    // not held at 349, and the upper bound of 1500 can be reached.
    unit->steadiness = 1;
    unit->SetStress(2000.0f, false);
    EXPECT_FLOAT_EQ(unit->stress, 1500.0f);
    unit->SetStress(-5.0f, false);
    EXPECT_FLOAT_EQ(unit->stress, 0.0f);
}

TEST_F(UnitStressTest, RecoveryAtNoStressDrawsNothing)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    unit->stress = 0.0f;
    SeedRandom(11);
    unit->RecoverStress();
    EXPECT_EQ(gRandom.State(), 11u);
    EXPECT_FLOAT_EQ(unit->stress, 0.0f);
}

TEST_F(UnitStressTest, ACapturedUnitRecoversToNoMoreThanTheThreshold)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    unit->captured = true;
    // 900 and 1500 start above the threshold of 350 and must come down to it in a single call; 5
    // checks that a small value does not go below 0.
    for (float start : {5.0f, 900.0f, 1500.0f}) {
        unit->stress = start;
        unit->RecoverStress();
        EXPECT_GE(unit->stress, 0.0f);
        EXPECT_LE(unit->stress, 350.0f);
    }
}

// The battle keeps each side's morale value and steadiness setting, side 0 the Axis and side 1
// the Allies; a unit recovers by, and rolls its steadiness from, its own side's.
TEST_F(UnitStressTest, EachSideRecoversByItsOwnMoraleValue)
{
    // The side number given to Add is not the index of the morale array: the unit added with 1
    // follows the Axis slot, and the one added with 0 the Allied slot.
    TestUnit* axis = Add(Unit::kInfantry, 1, 20, 20);
    TestUnit* allied = Add(Unit::kInfantry, 0, 40, 20);
    struct Case {
        float axisMorale, alliedMorale;
    };
    // The second case swaps the two values, so a lead that came from anything but morale would
    // fail one of them.
    for (const Case c : {Case{1.0f, 0.0f}, Case{0.0f, 1.0f}}) {
        battle_->sideMorale[kAxisSide] = c.axisMorale;
        battle_->sideMorale[kAlliedSide] = c.alliedMorale;
        for (TestUnit* unit : {axis, allied}) {
            unit->steadiness = 1;
            unit->stress = 600.0f;
            // Reseeding before each unit gives both the same random sequence, which leaves morale
            // as the difference between them.
            SeedRandom(5);
            unit->RecoverStress();
        }
        // A side at morale 1 recovers fully; at 0 by a factor exp(-2).
        const float axisRecovered = 600.0f - axis->stress;
        const float alliedRecovered = 600.0f - allied->stress;
        // Full recovery against exp(-2), about 0.135, is a ratio of about 7.4, so a fivefold lead
        // is a bound with some room.
        if (c.axisMorale > c.alliedMorale)
            EXPECT_GT(axisRecovered, alliedRecovered * 5.0f);
        else
            EXPECT_GT(alliedRecovered, axisRecovered * 5.0f);
    }
}

TEST_F(UnitStressTest, EachSideRollsItsSteadinessByItsOwnSetting)
{
    TestUnit* axis = Add(Unit::kInfantry, 1, 20, 20);
    TestUnit* allied = Add(Unit::kInfantry, 0, 40, 20);
    // Setting 4 makes a unit steady by chance 0.5 whatever its quality; setting 0 leaves the
    // quality rule's small chance.
    battle_->sideSteadiness[kAxisSide] = 4;
    battle_->sideSteadiness[kAlliedSide] = 0;
    SeedRandom(3);
    int steady[2] = {0, 0};
    for (int roll = 0; roll < 400; ++roll) {
        for (TestUnit* unit : {axis, allied}) {
            // Steadiness goes back to 0 and stress below 350 before each turn; otherwise the unit
            // would keep its first result and not roll again.
            unit->steadiness = 0;
            unit->stress = 300.0f;
            unit->SetStress(400.0f, true);
            if (unit->steadiness == 2)
                ++steady[unit == axis ? 0 : 1];
        }
    }
    // Chance 0.5 over 400 rolls gives about 200 steady results with a standard deviation of 10, so
    // 150 lies far below the expected spread. The other side must stay under 80, a fifth of its
    // rolls.
    EXPECT_GT(steady[0], 150);
    EXPECT_LT(steady[1], 80);
}

class UnitTargetsTest : public UnitRulesTest {};

TEST_F(UnitTargetsTest, ATargetOutOfRangeClearsEveryEngagement)
{
    TestUnit* shooter = Add(Unit::kInfantry, 0, 20, 20);
    TestUnit* enemy = Add(Unit::kInfantry, 1, 120, 20);
    TestUnit* old = Add(Unit::kInfantry, 1, 30, 20);
    // The enemy stands 100 away, twice this range. The old target, area flag and order are filled
    // in beforehand so that their clearing can be seen.
    shooter->weaponRange = 50.0f;
    shooter->target = old;
    shooter->orderedTarget = old;
    shooter->areaTarget = 1;
    EXPECT_FALSE(shooter->SetTarget(enemy, 0.0f, 0.0f, 0, 0));
    EXPECT_EQ(shooter->target, nullptr);
    EXPECT_EQ(shooter->areaTarget, 0);
    EXPECT_EQ(shooter->orderedTarget, nullptr);
}

// A player's fire order (mode 0) lifts the cover arc when the order falls outside it; an armour
// arc counts a target that is not armour as outside, wherever it stands. The computer's orders
// (mode 2) leave the arc alone.
TEST_F(UnitTargetsTest, AFireOrderOutsideTheCoverArcLiftsIt)
{
    struct Case {
        const char* what;
        uint8_t arcKind;
        bool armouredTarget;
        float targetX;
        int32_t mode;
        bool arcStays;
    };
    const Case cases[] = {
        {"infantry inside a plain arc", 0, false, 40.0f, 0, true},
        {"infantry behind the unit", 0, false, 0.0f, 0, false},
        {"infantry inside an armour arc", 1, false, 40.0f, 0, false},
        {"armour inside an armour arc", 1, true, 40.0f, 0, true},
        {"infantry inside an armour arc, the computer's order", 1, false, 40.0f, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New units in each pass, so an arc lifted in one case cannot affect the next.
        TestUnit* shooter = Add(Unit::kInfantry, 0, 20, 20);
        TestUnit* enemy = Add(Unit::kInfantry, 1, c.targetX, 20);
        enemy->armoured = c.armouredTarget;
        enemy->hasWeapon = true;
        // A half-plane facing +x, out to 50 m.
        shooter->SetCoverArcToward(70.0f, 20.0f);
        shooter->arcKind = c.arcKind;
        ASSERT_EQ(shooter->coverArcSet, 1);
        // The order is accepted in all five cases; only the fate of the arc differs.
        EXPECT_TRUE(shooter->SetTarget(enemy, c.targetX, 20.0f, 0, c.mode));
        EXPECT_EQ(shooter->coverArcSet != 0, c.arcStays);
    }
}

TEST_F(UnitTargetsTest, ASpotterToldToEngageAUnitFiresAtItsPlace)
{
    TestUnit* spotter = Add(Unit::kInfantry, 0, 20, 20);
    spotter->artillerySpotter = true;
    TestUnit* enemy = Add(Unit::kInfantry, 1, 120, 80);
    // The coordinates passed are 0, 0, yet the area ends up at 120, 80: the place is taken from
    // the enemy unit, and no unit target is kept.
    EXPECT_TRUE(spotter->SetTarget(enemy, 0.0f, 0.0f, 1, 0));
    EXPECT_EQ(spotter->target, nullptr);
    EXPECT_EQ(spotter->areaTarget, 1);
    EXPECT_FLOAT_EQ(spotter->areaX, 120.0f);
    EXPECT_FLOAT_EQ(spotter->areaY, 80.0f);
}

TEST_F(UnitTargetsTest, UsingNoRoundChangesNothing)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    // Every slot gets a different count, so a round taken from any of them would show.
    for (int i = 0; i < Unit::kAmmoTypes; ++i)
        unit->ammunition[i] = static_cast<uint16_t>(i + 3);
    unit->aimTime = 4.0f;
    SeedRandom(5);
    unit->UseAmmo(Unit::kNoRound);
    EXPECT_EQ(gRandom.State(), 5u);
    for (int i = 0; i < Unit::kAmmoTypes; ++i)
        EXPECT_EQ(unit->ammunition[i], i + 3);
    EXPECT_FLOAT_EQ(unit->aimTime, 4.0f);
    EXPECT_EQ(unit->pendingChange, 0);
}

// A round fired by an armed vehicle whose crew is aboard may draw a crew call; with the crew out of
// the vehicle nothing is rolled. Serving a crew weapon has no say in it.
TEST_F(UnitTargetsTest, AVehicleRollsItsFiringCallOnlyWithItsCrewAboard)
{
    struct Case {
        uint8_t crewOut;
        uint8_t crewServing;
        bool rolls;
    };
    for (const Case& c : {Case{0, 0, true}, Case{0, 1, true}, Case{1, 0, false}}) {
        TestUnit* vehicle = Add(Unit::kVehicle, 0, 20, 20);
        vehicle->hasWeapon = true;
        vehicle->ammunition[0] = 20;
        vehicle->ammunition[1] = 5;
        vehicle->crewOut = c.crewOut;
        vehicle->crewServing = c.crewServing;
        SeedRandom(5);
        vehicle->UseAmmo(1);
        // The round is spent in all three cases, 5 down to 4, whether or not a call is rolled.
        EXPECT_EQ(vehicle->ammunition[1], 4);
        EXPECT_EQ(gRandom.State() != 5u, c.rolls)
            << "crew out " << int(c.crewOut) << ", serving " << int(c.crewServing);
    }
}

TEST_F(UnitTargetsTest, AnAreaTargetWithOnlyArmourPiercingLeftHasNoRound)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 20, 20);
    unit->ammunition[1] = 4;
    unit->areaTarget = 1;
    // The same stock of four rounds is refused for an area and chosen once the area flag is
    // cleared.
    EXPECT_EQ(unit->ChooseAmmunition(nullptr, 1), Unit::kNoRound);
    unit->areaTarget = 0;
    EXPECT_EQ(unit->ChooseAmmunition(nullptr, 1), 1);
}

TEST_F(UnitTargetsTest, ASpottersAimLeavesTheSharedGeneratorWhereItWas)
{
    TestUnit* spotter = Add(Unit::kInfantry, 0, 20, 20);
    spotter->artillerySpotter = true;
    spotter->aimSeconds = 100.0f;
    spotter->randomSeedWord = 4242;
    SeedRandom(99);
    spotter->ResetAim();
    EXPECT_EQ(gRandom.State(), 99u);
    const float first = spotter->aimTime;
    // The aim time may stray a fifth either way from aimSeconds: 80 to 120 for 100.
    EXPECT_GE(first, 80.0f);
    EXPECT_LE(first, 120.0f);
    // The spread comes from the spotter's own seed alone.
    SeedRandom(12345);
    // A second reset under another shared seed must give the same time, so the first reset may not
    // have changed the outcome of the unit's own seed word.
    spotter->ResetAim();
    EXPECT_FLOAT_EQ(spotter->aimTime, first);
    EXPECT_EQ(gRandom.State(), 12345u);
}
