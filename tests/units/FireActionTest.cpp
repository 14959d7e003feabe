/*
 * Checks what firing computes and what it leaves behind: flight times, model codes, jams, and the
 * events, records, noise and counters of a shot. The tests set a FireUnit's fields, call a
 * calculation or ResolveFireAt, and read the results from the unit and from the global battle. The
 * fixture sets the battle's clock to step 100, builds the weapon tables and seeds the random
 * numbers before each test. The last test repeats the firing under the two trial flags, which the
 * fixture clears again afterwards.
 */
#include <cmath>

#include "tests/units/FireFixture.h"

namespace {

class FireActionTest : public FireTest {};

TEST_F(FireActionTest, FlightTimeRoundsAndNeverFallsBelowTwoSteps)
{
    FireUnit* unit = MakeUnit(Unit::kInfantry, 0, 0);
    struct Case {
        int32_t shotKind;
        float distance;
        int32_t steps;
        int32_t extra;
    } cases[] = {
        {0, 370.0f, 40, 40},                     // bullets at 370 m/s
        {0, 23.2f, 3, 40},                       // 2.51 steps round to 3
        {0, 21.0f, 2, 40},                       // 2.27 steps: below 3 becomes 2
        {0, 0.0f, 2, 40},                        // point-blank
        {7, 37.0f, 4, 40},   {4, 10.0f, 320, 0}, // flame: eight seconds whatever the range
        {6, 100.0f, 96, 30},                     // (0.0216 x 100 + 0.25) x 40 = 96.4
        {8, 100.0f, 2, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start at -1, a value that no case expects, so one left unwritten fails.
        int32_t extra = -1;
        float distance = -1.0f;
        EXPECT_EQ(unit->ShotFlightTime(10, c.shotKind, 1, &extra, c.distance, 0, 0, &distance), c.steps)
            << c.shotKind << " at " << c.distance;
        EXPECT_EQ(extra, c.extra);
        EXPECT_FLOAT_EQ(distance, c.distance);
    }
    // Guns: about distance over muzzle velocity; a rapid-firing gun leaves after 0.2 s.
    int32_t extra = 0;
    // The fixture pairs the gun with 700, so 700 m takes about a second, or 40 steps; the upper
    // bound leaves room for a slower average. The distance output is optional and is passed as
    // null here.
    const int32_t gun = unit->ShotFlightTime(10, 2, 1, &extra, 700, 0, 0, nullptr);
    EXPECT_GE(gun, 40);
    EXPECT_LE(gun, 48);
    EXPECT_EQ(extra, 22);
    // The fixture sets flags to 0, so the call above saw a gun that is not rapid-firing. At 40
    // steps a second the 8 steps expected below are 0.2 s.
    Weapon(10).flags = 1;
    unit->ShotFlightTime(10, 2, 1, &extra, 700, 0, 0, nullptr);
    EXPECT_EQ(extra, 8);
    unit->ShotFlightTime(10, 9, 1, &extra, 700, 0, 0, nullptr);
    EXPECT_EQ(extra, 8);
}

TEST_F(FireActionTest, BurstModelCodesFollowTheAttackValue)
{
    EXPECT_EQ(ProjectileModelCode(0, 10, 500.0f, kAlliedByte), 33);
    EXPECT_EQ(ProjectileModelCode(0, 10, 300.0f, kAlliedByte), 33);
    EXPECT_EQ(ProjectileModelCode(0, 10, 0.0f, kAlliedByte), 22);
    EXPECT_EQ(ProjectileModelCode(8, 201, 0.0f, kAlliedByte), 0);
    EXPECT_EQ(ProjectileModelCode(8, 50, 0.0f, kAlliedByte), 11);
    // The same shot and weapon give another code for the other side.
    EXPECT_EQ(ProjectileModelCode(8, 50, 0.0f, kAxisByte), 12);
    EXPECT_EQ(ProjectileModelCode(9, 200, 0.0f, kAlliedByte), 17);
    EXPECT_EQ(ProjectileModelCode(3, 10, 0.0f, kAlliedByte), 8);
    EXPECT_EQ(ProjectileModelCode(2, 10, 0.0f, kAlliedByte), 1);
    // The flag alone moves shot kind 2 from code 1 to code 4.
    Weapon(10).flags = 1;
    EXPECT_EQ(ProjectileModelCode(2, 10, 0.0f, kAlliedByte), 4);
    EXPECT_EQ(ProjectileModelCode(12, 10, 0.0f, kAlliedByte), 4);

    FireUnit* unit = MakeUnit(Unit::kInfantry, 10, 10);
    unit->attack = 500.0f;
    FireUnit* target = MakeUnit(Unit::kInfantry, 100, 10, 1);
    unit->target = target;
    BattleEvent* event = unit->CreateProjectileEvent(0, 10, 10, 4, 90.0f);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->kind, BattleEvent::EventShot);
    // The battle's clock stands at step 100 and the call asks for a delay of 4 steps.
    EXPECT_EQ(event->dueStep, 104);
    EXPECT_EQ(event->modelCode, 33);
    EXPECT_EQ(event->flightSteps, 29);
    EXPECT_FLOAT_EQ(event->spread, 0.02f);
    EXPECT_EQ(event->targetUnit, target);
    // A shooter with a target unit leaves the end point alone.
    EXPECT_EQ(event->endX, 0.0f);
}

TEST_F(FireActionTest, SmallArmsWithOneRoundLeftNeverJam)
{
    FireUnit* unit = MakeUnit(Unit::kInfantry, 10, 10);
    unit->shotKind = 0;
    unit->smallArmsClass = 2;
    unit->hook70 = 0.0f; // the worst case: 305 in 10,000 before the ground factor
    unit->target = MakeUnit(Unit::kInfantry, 60, 10, 1);
    unit->ammunition[0] = 1;
    for (int i = 0; i < 2000; ++i) {
        unit->ResolveFireAt(0, 0);
        // An aimTime of 99 is the mark of a jam.
        ASSERT_NE(unit->aimTime, 99.0f);
    }
    // The count is set once for all 2,000 shots, so the test relies on ResolveFireAt not using
    // rounds up; at one round the jams would stop.
    unit->ammunition[0] = 2;
    int jams = 0;
    for (int i = 0; i < 2000; ++i) {
        unit->aimTime = 0.0f;
        // A jam clears the target, so it is given again before each shot. Units are listed in the
        // order they were made: the shooter at 0, the target at 1.
        unit->target = static_cast<Unit*>(gBattle->UnitList().GetAt(1));
        unit->ResolveFireAt(0, 0);
        if (unit->aimTime == 99.0f) {
            ++jams;
            EXPECT_GE(unit->nextShotDelay, 20.0f);
            EXPECT_EQ(unit->target, nullptr);
        }
    }
    // 305 in 10,000 on the battle's cool day: about 60 in 2,000.
    EXPECT_GT(jams, 40);
    EXPECT_LT(jams, 160);
}

TEST_F(FireActionTest, AShotLeavesItsEventsRecordNoiseAndAim)
{
    GiveFlatMap();
    FireUnit* unit = MakeUnit(Unit::kInfantry, 20, 20);
    unit->shotKind = 0;
    unit->attack = 40.0f;
    unit->target = MakeUnit(Unit::kInfantry, 120, 20, 1);
    unit->spottedLevel = 3;
    unit->ResolveFireAt(0, 0);
    EXPECT_EQ(unit->firedThisStep, 1);
    EXPECT_EQ(unit->fireFlash, 800);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(LastRecord()->shooter, unit);
    // The units stand at x 20 and x 120, so the band is that of 100 m.
    EXPECT_EQ(LastRecord()->rangeBand, RangeBandValue(100.0f));
    EXPECT_GT(Events(), 2);
    EXPECT_EQ(EventAt(0)->kind, BattleEvent::EventShot);
    EXPECT_EQ(gBattle->noiseStrength, 18000);
    EXPECT_EQ(gBattle->fireCounter[kAlliedSide], 3000);
    EXPECT_EQ(unit->secondCountdown, 2.5f);
    EXPECT_EQ(unit->nextShotDelay, 3.0f);
}

TEST_F(FireActionTest, TrialFireLeavesNoTrace)
{
    GiveFlatMap();
    // Simulation only, both flags, no side effects only.
    for (int flag = 0; flag < 3; ++flag) {
        // Flag 0 gives simulation only, 1 gives both flags and 2 gives no side effects only.
        gSimulationOnly = flag != 2;
        gNoSideEffects = flag != 0;
        for (int shotKind : {0, 2, 3, 5, 6}) {
            FireUnit* unit = MakeUnit(Unit::kInfantry, 20, 20);
            unit->shotKind = shotKind;
            // Only the simulation-only flag keeps small arms from jamming.
            unit->smallArmsClass = flag == 2 ? 0 : 2;
            unit->hook70 = 0.0f;
            unit->ammunition[0] = 50;
            // The aim values start away from zero, so both a reset and a further step of aiming
            // would show below.
            unit->aimCounter = 1;
            unit->aimTime = 1.0f;
            unit->spottedLevel = 0;
            Unit* target = MakeUnit(shotKind == 2 ? Unit::kVehicle : Unit::kInfantry, 300, 20, 1);
            for (int i = 0; i < 50; ++i) {
                unit->target = target;
                unit->ResolveFireAt(shotKind == 5 ? 5 : 1, 0);
            }
            // Events and records are not cleared between the combinations, so one left by an
            // earlier combination also fails the later ones.
            EXPECT_EQ(Events(), 0) << shotKind;
            EXPECT_EQ(Records(), 0);
            EXPECT_EQ(gBattle->noiseStrength, 0);
            EXPECT_EQ(gBattle->fireCounter[kAxisSide] + gBattle->fireCounter[kAlliedSide], 0);
            EXPECT_EQ(unit->aimCounter, 1);
            EXPECT_EQ(unit->aimTime, 1.0f);
            EXPECT_EQ(unit->target, target);
            EXPECT_EQ(unit->spottedLevel, 0);
            // The flash is the one mark that stays when only side effects are switched off;
            // simulation leaves it at 0.
            EXPECT_EQ(unit->fireFlash, flag == 2 ? 800 : 0);
        }
    }
}

} // namespace
