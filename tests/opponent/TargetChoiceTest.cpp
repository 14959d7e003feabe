/*
 * Checks how a unit picks what to fire at: the score a candidate gets, the minimum it must reach,
 * and which candidate is kept as the best. Tests place units on the fixture's battle, call the
 * scoring functions directly or through ScoreAgainst, and read the outcome from return values,
 * from what the scoring units recorded, or from the globals gBestTargetScore, gBestTargetUnit and
 * gScoring. Those globals outlive a single call, so tests that read the best candidate after
 * ScoreAgainst first reset it to -1 and null. Loops that reuse one battle often remove or retire
 * their units, so that an earlier case does not weigh on the next.
 */
#include "opponent/TargetChoice.h"
#include "battle/InstalledShell.h"
#include "framework/PointerList.h"
#include "opponent/TargetEvaluation.h"
#include "tests/opponent/ScoringFixture.h"

namespace {

// A game of one or two people, the first side at this machine.
class PlayersShell : public InstalledShell {
  public:
    int32_t HumanPlayers() const override { return players; }
    // This is a side index, not a side byte: in the one-player threshold test it is side byte 0
    // that is held to the computer's higher minimum, although the local side here is 0.
    int32_t LocalSide() const override { return 0; }
    int32_t players = 1;
};

class TargetChoiceTest : public ScoringFixture {
  protected:
    PlayersShell shell_;
};

} // namespace

// The range asked of the weapon is the distance less 900, but at least 1: 1,500 m gives 600, while
// 900.5 m would give 0.5 and is raised to 1. The last row's -1 lies below that floor, so without
// the anti-aircraft flag no shortened range was asked for.
TEST_F(TargetChoiceTest, AnAircraftCountsNineHundredCloser)
{
    MakeWeapon(0, 0.0f, 2000.0f, true);
    const struct {
        float distance;
        bool antiAircraft;
        float asked;
    } cases[] = {{1000.0f, true, 100.0f},
                 {1500.0f, true, 600.0f},
                 {900.5f, true, 1.0f},
                 {500.0f, true, 1.0f},
                 {1000.0f, false, -1.0f}};
    for (const auto& c : cases) {
        // The table entry is changed in place and shared by all units with this weapon, so it has
        // to be set before the scoring call of each case.
        gWeaponTable.FindMutable(kTestWeapon)->antiAircraft = c.antiAircraft ? 1 : 0;
        ScoringUnit* u = MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f, kTestWeapon);
        ScoringUnit* plane = MakeUnit(Unit::kAircraft, 0, 100.0f + c.distance, 100.0f);
        u->ScoreAgainst(plane, true);
        EXPECT_NEAR(u->askedRange, c.asked, 1e-3f) << c.distance;
        EXPECT_EQ(gScoring.assaultRule, 1);
    }
}

// Kind 2 is measured against what kind 1 would score with plenty of rounds, not with the rounds
// really left. A tank down to its last round of kind 1 therefore does not switch merely because
// supply is short. On a tie kind 2 wins, since only a strictly greater kind 1 score keeps it out.
TEST_F(TargetChoiceTest, KindTwoReplacesKindOneOnlyWhenItBeatsPlentifulKindOne)
{
    VehicleUnit* tank = Make(kSherman, kUsForce, 100.0f, 100.0f);
    VehicleUnit* enemy = Make(kPanzerIV, kGermanForce, 500.0f, 150.0f);
    for (uint16_t rounds : {0, 1, 3, 10, 60}) {
        tank->ammunition[1] = rounds;
        tank->ammunition[2] = 5;
        const float s2 = EvaluateScore(*tank, *enemy, 2);
        // 99 rounds make kind 1 plentiful for this one evaluation; the real count is put back
        // before EvaluateBestKind runs.
        tank->ammunition[1] = 99;
        const float plentiful = EvaluateScore(*tank, *enemy, 1);
        tank->ammunition[1] = rounds;
        float best = -1.0f;
        int32_t bestKind = 1;
        EvaluateBestKind(*tank, *enemy, best, bestKind, 2);
        // Whichever kind wins, the call must leave the tank's round count as it found it.
        EXPECT_EQ(tank->ammunition[1], rounds);
        if (plentiful > s2) {
            EXPECT_EQ(bestKind, 1) << rounds;
            // The -1 passed in survives: when kind 2 loses, neither the score nor the kind is
            // written.
            EXPECT_FLOAT_EQ(best, -1.0f);
        } else {
            EXPECT_EQ(bestKind, 2) << rounds;
            EXPECT_FLOAT_EQ(best, s2);
        }
    }
}

// With no candidate about, the search returns null and leaves the best score at its starting 0.01,
// so a worthless candidate cannot win by default. The evaluation flag must also be down again
// afterwards, even when nothing was found.
TEST_F(TargetChoiceTest, NearbySearchStartsAboveTheFloor)
{
    ScoringUnit* u = MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f);
    EXPECT_EQ(FindBestNearbyTarget(*u), nullptr);
    EXPECT_FLOAT_EQ(gBestTargetScore, 0.01f);
    EXPECT_FALSE(gScoring.evaluationPass);
}

// The cases bracket two limits, 40 m without a main weapon and 120 m with one. A positive
// valueAsked shows that scoring got as far as the candidate's worth; beyond the limit it stops
// before that.
TEST_F(TargetChoiceTest, HiddenInactiveUnitKeepsItsAmbushRange)
{
    MakeWeapon(0, 0.0f, 2000.0f);
    const struct {
        bool mainWeapon;
        float distance;
        bool scored;
    } cases[] = {{false, 39.0f, true}, {false, 41.0f, false}, {true, 119.0f, true}, {true, 121.0f, false}};
    for (const auto& c : cases) {
        ScoringUnit* u =
            MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f, c.mainWeapon ? kTestWeapon : Unit::kNoWeapon);
        u->hide = 1;
        u->spottedLevel = 1;
        u->ammunition[0] = 10;
        ScoringUnit* t = MakeUnit(Unit::kInfantry, 0, 100.0f + c.distance, 100.0f);
        t->spottedLevel = 3;
        u->ScoreAgainst(t, true);
        EXPECT_EQ(t->valueAsked > 0, c.scored) << c.mainWeapon << " " << c.distance;
        // The unit was only ever looked at: take it out of the next cases' way.
        t->active = 0;
        t->removed = 1;
        u->removed = 1;
    }
}

// From the base of 0.5, a hidden unit needs 1.5 times as much (0.75), or 1.1 times with fire
// nearby (0.55); headquarters level 1 adds a quarter to 0.75, giving 0.9375. A candidate beyond 50
// m, or 100 m with fire nearby, is refused, but a unit already targeted is not refused even at 200
// m.
TEST_F(TargetChoiceTest, HiddenUnitMinimumScores)
{
    MakeWeapon(1, 0.0f, 2000.0f);
    const struct {
        bool targeted;
        bool nearbyFire;
        float distance;
        int32_t hqLevel;
        float threshold;
        bool refused;
    } cases[] = {
        {true, false, 30.0f, 0, 0.4125f, false},  {true, false, 200.0f, 0, 0.4125f, false},
        {false, false, 30.0f, 0, 0.75f, false},   {false, false, 50.0f, 0, 0.75f, false},
        {false, false, 51.0f, 0, 0.75f, true},    {false, true, 51.0f, 0, 0.55f, false},
        {false, true, 100.0f, 0, 0.55f, false},   {false, true, 101.0f, 0, 0.55f, true},
        {false, false, 30.0f, 1, 0.9375f, false},
    };
    for (const auto& c : cases) {
        ScoringUnit* u = MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f, kTestWeapon);
        u->headquartersLevel = c.hqLevel;
        ScoringUnit* t = MakeUnit(Unit::kInfantry, 0, 100.0f + c.distance, 100.0f);
        // A second target other than the candidate asks for 0.5 before the hidden rule.
        ScoringUnit* other = MakeUnit(Unit::kInfantry, 0, 500.0f, 500.0f);
        u->turnStartTarget = other;
        ScoringUnit* watcher = MakeUnit(Unit::kInfantry, 0, 900.0f, 900.0f);
        watcher->target = c.targeted ? u : nullptr;
        // Refusal is reported by zeroing this score, not through the returned threshold, so it
        // must start above zero.
        float score = 1.0f;
        const float t0 =
            MinimumTargetScore(*u, *t, true, c.distance, true, true, c.nearbyFire, 0, false, &score);
        EXPECT_FLOAT_EQ(t0, c.threshold) << c.targeted << " " << c.nearbyFire << " " << c.distance;
        EXPECT_EQ(score == 0.0f, c.refused) << c.targeted << " " << c.nearbyFire << " " << c.distance;
        // The watcher lets go of the unit before both are marked removed, so no leftover target
        // makes a later unit look targeted.
        watcher->target = nullptr;
        for (Unit* x : {static_cast<Unit*>(u), static_cast<Unit*>(t), static_cast<Unit*>(other),
                        static_cast<Unit*>(watcher)})
            x->removed = 1;
    }
}

// Only side byte 0 in a one-player game needs 0.4; with two players both sides need 0.3.
TEST_F(TargetChoiceTest, ComputerSideNeedsMoreInAOnePlayerGame)
{
    const struct {
        int32_t players;
        uint8_t sideByte;
        float threshold;
    } cases[] = {{1, 1, 0.3f}, {1, 0, 0.4f}, {2, 1, 0.3f}, {2, 0, 0.3f}};
    for (const auto& c : cases) {
        shell_.players = c.players;
        ScoringUnit* u = MakeUnit(Unit::kVehicle, c.sideByte, 100.0f, 100.0f);
        u->spottedLevel = 1;
        ScoringUnit* t = MakeUnit(Unit::kInfantry, c.sideByte ? 0 : 1, 300.0f, 100.0f);
        float score = 1.0f;
        EXPECT_FLOAT_EQ(MinimumTargetScore(*u, *t, true, 200.0f, false, false, false, 0, false, &score),
                        c.threshold)
            << c.players << " " << int(c.sideByte);
    }
}

// The calls build on one another: fields set on the unit stay set for the later ones, so their
// order matters. The first minimum lies just below zero so that even a score of 0 passes.
TEST_F(TargetChoiceTest, MinimumScoresByCase)
{
    MakeWeapon(1, 0.0f, 2000.0f);
    ScoringUnit* u = MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f, kTestWeapon);
    ScoringUnit* t = MakeUnit(Unit::kInfantry, 0, 200.0f, 100.0f);
    float score = 1.0f;
    // Without engaging anything passes; the second target needs little; firing at an area much.
    EXPECT_FLOAT_EQ(MinimumTargetScore(*u, *t, false, 100.0f, true, false, false, 0, false, &score),
                    -0.0001f);
    u->turnStartTarget = t;
    EXPECT_FLOAT_EQ(MinimumTargetScore(*u, *t, true, 100.0f, true, false, false, 0, false, &score), 0.02f);
    // Cleared so that the next calls measure an ordinary candidate rather than the 0.02 case.
    u->turnStartTarget = nullptr;
    EXPECT_FLOAT_EQ(MinimumTargetScore(*u, *t, true, 100.0f, true, false, false, 0, false, &score), 0.27f);
    EXPECT_FLOAT_EQ(MinimumTargetScore(*u, *t, true, 100.0f, false, false, false, 0, false, &score), 0.08f);
    EXPECT_FLOAT_EQ(MinimumTargetScore(*u, *t, true, 100.0f, true, false, false, 0, true, &score), 0.04f);
    EXPECT_FLOAT_EQ(MinimumTargetScore(*u, *t, true, 100.0f, false, false, false, 5, false, &score), 0.15f);
    u->areaTarget = 1;
    EXPECT_FLOAT_EQ(MinimumTargetScore(*u, *t, true, 100.0f, true, false, false, 0, false, &score), 0.7f);
    // Smoke halves the area-fire minimum from 0.7 to 0.35; areaTarget is still set from the step
    // before.
    u->smokeFire = 1;
    EXPECT_FLOAT_EQ(MinimumTargetScore(*u, *t, true, 100.0f, true, false, false, 0, false, &score), 0.35f);
}

TEST_F(TargetChoiceTest, EngagingTakesTheBestCandidate)
{
    VehicleUnit* tank = Make(kSherman, kUsForce, 100.0f, 100.0f);
    VehicleUnit* enemy = Make(kPanzerIV, kGermanForce, 400.0f, 100.0f);
    tank->spottedLevel = enemy->spottedLevel = 5;
    gBestTargetScore = -1.0f;
    gBestTargetUnit = nullptr;
    tank->ScoreAgainst(enemy, false);
    EXPECT_EQ(gScoring.assaultRule, 1);
    // Accepting nobody is also a valid outcome here; the score is bounded only if a candidate was
    // taken.
    if (gBestTargetUnit) {
        EXPECT_EQ(gBestTargetUnit, enemy);
        EXPECT_GE(gBestTargetScore, 0.0f);
        EXPECT_LE(gBestTargetScore, 2.0f * 1.5f);
    }
    // The choice the vehicle makes keeps its second weapon's flag as it found it.
    EXPECT_EQ(tank->alternateWeapon, 0);
}

TEST_F(TargetChoiceTest, KeepingFireOnAVehicleCountsForMoreOnlyWhileItIsNotDisabled)
{
    // A tank with two shots at an enemy tank and no second target: staying on it multiplies the
    // score by 1.15 + 0.1 x 2 while the enemy has not been disabled, whether or not it is active.
    VehicleUnit* tank = Make(kSherman, kUsForce, 100.0f, 100.0f);
    VehicleUnit* enemy = Make(kPanzerIV, kGermanForce, 400.0f, 100.0f);
    tank->spottedLevel = enemy->spottedLevel = 5;
    // Scores the same enemy with or without it being the current target. Reseeding gives both runs
    // the same random draws, so their ratio shows the bonus alone; -1 means the enemy was not
    // chosen.
    const auto scored = [&](Unit* target) {
        tank->target = target;
        tank->aimCounter = 2;
        gBestTargetScore = -1.0f;
        gBestTargetUnit = nullptr;
        SeedRandom(3);
        tank->ScoreAgainst(enemy, true);
        return gBestTargetUnit == enemy ? gBestTargetScore : -1.0f;
    };
    // A marker of -1 means not disabled and earns 1.15 + 0.2 = 1.35; 0 already counts as disabled,
    // just as 700 does.
    const struct {
        int32_t disabledMarker;
        float factor;
    } cases[] = {{-1, 1.35f}, {0, 1.0f}, {700, 1.0f}};
    for (const auto& c : cases) {
        enemy->disabledMarker = c.disabledMarker;
        const float fresh = scored(nullptr);
        // Without a positive base score the comparison of the two runs would prove nothing.
        ASSERT_GT(fresh, 0.0f) << c.disabledMarker;
        EXPECT_NEAR(scored(enemy), fresh * c.factor, fresh * 1e-4f) << c.disabledMarker;
    }
}

// High explosive is held back from a candidate when a soft unit of the other side stands close to
// it: the friend counts by its active byte, not by whether the enemy has made it out, and it must
// stand strictly within 20 m on each axis and at most 20 m away.
TEST_F(TargetChoiceTest, AFriendCloseToTheCandidateCountsByItsActiveByte)
{
    ScoringUnit* u = MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f);
    ScoringUnit* t = MakeUnit(Unit::kInfantry, 0, 300.0f, 100.0f);
    enum Kind { kTeam, kTank, kTruck };
    const struct {
        const char* name;
        Kind kind;
        float dx;
        float dy;
        uint8_t active;
        int32_t spottedLevel;
        bool captured;
        bool close;
    } cases[] = {
        {"active, made out", kTeam, 10.0f, 0.0f, 1, 2, false, true},
        {"active, not made out by the enemy", kTeam, 10.0f, 0.0f, 1, 0, false, true},
        {"not active, though made out", kTeam, 10.0f, 0.0f, 0, 2, false, false},
        {"14 m on each axis: 392 squared", kTeam, 14.0f, 14.0f, 1, 0, false, true},
        {"15 m on each axis: 450 squared", kTeam, 15.0f, 15.0f, 1, 2, false, false},
        {"20 m on one axis", kTeam, 20.0f, 0.0f, 1, 2, false, false},
        {"captured", kTeam, 10.0f, 0.0f, 1, 2, true, false},
        {"a soft vehicle, not made out", kTruck, 10.0f, 0.0f, 1, 0, false, true},
        {"an armoured vehicle", kTank, 10.0f, 0.0f, 1, 2, false, false},
    };
    for (const auto& c : cases) {
        const float px = 300.0f + c.dx;
        const float py = 100.0f + c.dy;
        Unit* x = c.kind == kTeam
                      ? static_cast<Unit*>(MakeTeam(3, 1, px, py))
                      : static_cast<Unit*>(Make(c.kind == kTank ? kSherman : kOpelBlitz, kUsForce, px, py));
        x->side = SideByte(1);
        x->active = c.active;
        x->spottedLevel = c.spottedLevel;
        // The cast holds only because the captured case is a team; a captured vehicle row would
        // need another way to set this.
        if (c.captured)
            static_cast<InfantryUnit*>(x)->captured = 1;
        ASSERT_EQ(x->IsCaptured(), c.captured) << c.name;
        EXPECT_EQ(FriendCloseTo(*u, *t), c.close) << c.name;
        // Taken off the list so that the next case's answer depends on its own friend alone.
        battle_->UnitList().Remove(x, true);
    }
}
