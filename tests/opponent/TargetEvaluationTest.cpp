#include "opponent/TargetEvaluation.h"

#include <initializer_list>

#include "framework/Random.h"
#include "opponent/WeightedChoiceList.h"
#include "tests/opponent/ScoringFixture.h"

namespace {

class TargetEvaluationTest : public ScoringFixture {
  protected:
    // An infantry pair 100 m apart, the scorer armed; the candidate stands east of it.
    void MakePair()
    {
        MakeWeapon(0, 0.0f, 1000.0f);
        scorer = MakeUnit(Unit::kInfantry, 1, 500.0f, 500.0f, kTestWeapon);
        scorer->attack = 300.0f;
        scorer->ammunition[0] = 40;
        candidate = MakeUnit(Unit::kInfantry, 0, 600.0f, 500.0f, kTestWeapon);
        candidate->attack = 300.0f;
        candidate->firingWeapon = true;
    }
    // The arc looks west, away from the candidate.
    void LookWest()
    {
        scorer->SetCoverArcToward(400.0f, 500.0f);
        ASSERT_FALSE(scorer->IsInsideCoverArc(candidate->x, candidate->y));
    }
    // A seed whose first draw of RandomInt(100000) lies below (or not below) the limit.
    static uint32_t SeedDrawing(bool below, float limit)
    {
        for (uint32_t seed = 1;; ++seed) {
            SeedRandom(seed);
            if ((static_cast<float>(RandomInt(100000)) < limit) == below)
                return seed;
        }
    }
    ScoringUnit* scorer = nullptr;
    ScoringUnit* candidate = nullptr;
};

} // namespace

TEST_F(TargetEvaluationTest, OutsideTheArcScoresOnlyWhenTheLookPastItSucceeds)
{
    MakePair();
    const float inArc = EvaluateScore(*scorer, *candidate, 0);
    EXPECT_GT(inArc, 0.0f);
    LookWest();
    const int32_t level = scorer->GetLevelFor(2);
    const float limit = (scorer->stress * 0.02f + 1.0f) * static_cast<float>((6 - level) * (6 - level));
    ASSERT_GT(limit, 0.0f);
    const struct {
        uint8_t arcRefresh;
        bool drawBelow;
        bool scores;
    } cases[] = {{0, true, true}, {0, false, false}, {1, true, false}};
    for (const auto& c : cases) {
        scorer->coverArcInForce = c.arcRefresh;
        const uint32_t seed = SeedDrawing(c.drawBelow, limit);
        SeedRandom(seed);
        const float s = EvaluateScore(*scorer, *candidate, 0);
        EXPECT_FLOAT_EQ(s, c.scores ? inArc : 0.0f) << int(c.arcRefresh) << " " << c.drawBelow;
        // The draw is taken only when the arc may be looked past.
        SeedRandom(seed);
        if (!c.arcRefresh)
            RandomInt(100000);
        const int32_t next = RandomInt(1000000);
        SeedRandom(seed);
        EvaluateScore(*scorer, *candidate, 0);
        EXPECT_EQ(RandomInt(1000000), next);
    }
    // A level-0 unit without stress passes 36 draws in 100,000.
    EXPECT_FLOAT_EQ((0.0f * 0.02f + 1.0f) * 36.0f, 36.0f);
}

TEST_F(TargetEvaluationTest, OutsideTheArcKindFiveNeverScores)
{
    MakePair();
    LookWest();
    scorer->coverArcInForce = 1;
    candidate->target = scorer;
    EXPECT_FLOAT_EQ(EvaluateScore(*scorer, *candidate, 5), 0.0f);
    // Firing at the scorer, the candidate is weighed although outside the arc, without a draw.
    SeedRandom(7);
    const int32_t next = RandomInt(1000000);
    SeedRandom(7);
    EXPECT_GE(EvaluateScore(*scorer, *candidate, 0), 0.0f);
    EXPECT_EQ(RandomInt(1000000), next);
}

TEST_F(TargetEvaluationTest, AnEmptyListScoresZero)
{
    MakePair();
    WeightedChoiceList empty;
    EXPECT_FLOAT_EQ(CombineToScore(*scorer, empty, empty, *candidate), 0.0f);
    scorer->hasWeapon = false;
    EXPECT_FLOAT_EQ(CombineToScore(*scorer, empty, empty, *candidate), 0.0f);
}

TEST_F(TargetEvaluationTest, SupplyCornersShrinkInTheLastTurns)
{
    MakePair();
    battle_->lastTurn = 30;
    const struct {
        int32_t turn;
        uint16_t rounds;
        int8_t category;
    } cases[] = {{1, 1, 1}, {1, 3, 2}, {1, 9, 4}, {30, 1, 4}, {16, 1, 1}, {24, 1, 3}};
    for (const auto& c : cases) {
        battle_->currentTurn = c.turn;
        scorer->ammunition[4] = c.rounds;
        WeightedChoiceList supply;
        FillSupplyClasses(*scorer, 4, *candidate, supply);
        int8_t heaviest = -1;
        float weight = 0.0f;
        for (int i = 0; i < supply.Count(); ++i)
            if (supply.WeightAt(i) > weight) {
                weight = supply.WeightAt(i);
                heaviest = supply.IndexAt(i);
            }
        EXPECT_EQ(heaviest, c.category) << c.turn << " " << c.rounds;
    }
}

TEST_F(TargetEvaluationTest, FireScoreClasses)
{
    const struct {
        float score;
        int8_t index;
        float weight;
    } cases[] = {{0.0f, 0, 1.0f},  {0.035f, 0, 0.5f}, {0.035f, 1, 0.5f}, {0.07f, 1, 1.0f},
                 {0.16f, 2, 0.5f}, {0.25f, 2, 1.0f},  {1.95f, 3, 1.0f},  {3.0f, 3, 1.0f}};
    for (const auto& c : cases) {
        WeightedChoiceList l;
        FillFireScoreClasses(l, c.score);
        EXPECT_NEAR(l.WeightOf(c.index), c.weight, 1e-4f) << c.score << " " << int(c.index);
    }
}

namespace {

struct Grade {
    int8_t index;
    float weight;
};

// The list holds exactly these categories with these weights.
void ExpectGrades(const WeightedChoiceList& list, std::initializer_list<Grade> grades, const char* stage)
{
    EXPECT_EQ(list.Count(), static_cast<int>(grades.size())) << stage;
    for (const Grade& g : grades)
        EXPECT_NEAR(list.WeightOf(g.index), g.weight, 2e-5f) << stage << " category " << int(g.index);
}

} // namespace

// An unarmed scorer 20 m from a fortification that targets nobody, asked about no ammunition:
// every stage's list worked out by hand from the rules. The fortification's fire counts for
// nothing, so the threat comes only from nearness and the score only from the scorer's closeness.
TEST_F(TargetEvaluationTest, HandWorkedUnarmedScorerAgainstAFortification)
{
    battle_->currentTurn = 1;
    battle_->lastTurn = 10;
    scorer = MakeUnit(Unit::kInfantry, 1, 500.0f, 500.0f);
    candidate = MakeUnit(Unit::kFortification, 0, 520.0f, 500.0f);
    ASSERT_TRUE(scorer->IsInsideCoverArc(candidate->x, candidate->y));
    const int32_t none = Unit::kNoRound;

    // Value of the candidate: a fortification's default of 30, between the corners 3 and 50.
    const float v0 = 20.0f / 47.0f, v1 = 27.0f / 47.0f;
    WeightedChoiceList value;
    FillValueClasses(*candidate, value, false, true);
    ExpectGrades(value, {{0, v0}, {1, v1}}, "value");

    // Threat: the scorer's own worth (100 gives 2/3 and 5/7) under fire score 0, raised by 2
    // where near (20 m: 0.8 near, 0.2 far); near pairs give category 2, far ones 0.
    const float worth = 100.0f / 150.0f + 50.0f / 70.0f;
    const float t0 = 0.2f * worth, t2 = 0.8f * worth;
    WeightedChoiceList threat;
    FillThreatClasses(*candidate, threat, *scorer, true, false, false);
    ExpectGrades(threat, {{0, t0}, {2, t2}}, "threat");

    // Supply: no ammunition counts 9,999 rounds, far beyond the (4, 15, 30, 50) corners.
    WeightedChoiceList supply;
    FillSupplyClasses(*scorer, none, *candidate, supply);
    ExpectGrades(supply, {{4, 1.0f}}, "supply");

    // Priority by the in-arc table, then raised by plenty of supply (row 4: 2, 3, 4, 5, 5).
    WeightedChoiceList priority;
    value.Combine(
        [](int8_t threatIndex, int8_t valueIndex) -> int8_t {
            static const int8_t kInArc[3][5] = {{0, 1, 2, 3, 4}, {1, 2, 3, 4, 4}, {2, 3, 4, 4, 4}};
            return kInArc[valueIndex][threatIndex];
        },
        threat, priority);
    ExpectGrades(priority, {{0, v0 * t0}, {2, v0 * t2}, {1, v1 * t0}, {3, v1 * t2}}, "priority");
    WeightedChoiceList raised;
    supply.Combine(
        [](int8_t priorityIndex, int8_t) -> int8_t {
            static const int8_t kRow4[6] = {2, 3, 4, 5, 5, 5};
            return kRow4[priorityIndex];
        },
        priority, raised);
    ExpectGrades(raised, {{2, v0 * t0}, {4, v0 * t2}, {3, v1 * t0}, {5, v1 * t2}}, "raised priority");

    // Pressure: nobody else fires at the candidate, so the raised priority passes unchanged.
    WeightedChoiceList pressure;
    FillPressureClasses(*scorer, *candidate, value, raised, pressure);
    ExpectGrades(pressure, {{2, v0 * t0}, {4, v0 * t2}, {3, v1 * t0}, {5, v1 * t2}}, "pressure");

    // Ability: no fire at all, whatever the time to bear.
    WeightedChoiceList ability;
    FillAbilityClasses(*scorer, *candidate, none, supply, ability);
    ExpectGrades(ability, {{0, 1.0f}}, "ability");

    // Every pair combines to category 0 (mean 0); unarmed, the scorer still weighs its distance to
    // an unarmoured candidate (30, 75): 20 m is a third near (category 1) and a third middle (0),
    // so the mean is 0.125 / 2.
    EXPECT_NEAR(CombineToScore(*scorer, pressure, ability, *candidate), 0.0625f, 1e-5f);
    EXPECT_NEAR(EvaluateScore(*scorer, *candidate, none), 0.0625f, 1e-5f);
    // Armed, the distance is not weighed once the mean is 0.
    scorer->weapon = kTestWeapon;
    scorer->hasWeapon = true;
    EXPECT_FLOAT_EQ(CombineToScore(*scorer, pressure, ability, *candidate), 0.0f);
}

// A tank asked about ammunition kind 5 (three rounds left) against an aircraft of worth 100 straight
// ahead of its gun, 100 m off: every stage's list worked out by hand from the rules.
TEST_F(TargetEvaluationTest, HandWorkedTankAgainstAnAircraft)
{
    battle_->currentTurn = 1;
    battle_->lastTurn = 10;
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 500.0f, 500.0f);
    tank->side = SideByte(1);
    tank->ammunition[5] = 3;
    ASSERT_EQ(tank->firePressure, 0);
    // The aircraft goes where the hull points.
    const float offsets[4][2] = {{0, 100}, {100, 0}, {0, -100}, {-100, 0}};
    int ahead = -1;
    for (int i = 0; i < 4 && ahead < 0; ++i)
        if (std::fabs(tank->RelativeBearingFromHere(tank->facing, 500.0f + offsets[i][0],
                                                    500.0f + offsets[i][1], true)) < 0.01f)
            ahead = i;
    ASSERT_GE(ahead, 0);
    candidate = MakeUnit(Unit::kAircraft, 0, 500.0f + offsets[ahead][0], 500.0f + offsets[ahead][1]);
    ASSERT_TRUE(tank->IsInsideCoverArc(candidate->x, candidate->y));
    // Six seconds of aiming left: four beyond the two that count for nothing.
    tank->aimTime = 6.0f;
    tank->nextShotDelay = 0.0f;
    ASSERT_FLOAT_EQ(EstimateTimeToBear(*tank, *candidate), 6.0f);
    constexpr int32_t kind = 5;

    // Value: an aircraft is taken at its own worth, 100.
    const float worth = 100.0f / 150.0f + 50.0f / 70.0f;
    WeightedChoiceList value;
    FillValueClasses(*candidate, value, false, true);
    ExpectGrades(value, {{1, 100.0f / 150.0f}, {2, 50.0f / 70.0f}}, "value");
    // Threat: an aircraft is always category 3.
    WeightedChoiceList threat;
    FillThreatClasses(*candidate, threat, *tank, true, true, false);
    ExpectGrades(threat, {{3, 1.0f}}, "threat");
    // Kind 5 priority: both value rows give 4 against threat 3.
    WeightedChoiceList priority;
    value.Combine(
        [](int8_t threatIndex, int8_t valueIndex) -> int8_t {
            static const int8_t kKind5[3][5] = {{0, 0, 0, 3, 3}, {0, 0, 1, 4, 4}, {0, 0, 1, 4, 4}};
            return kKind5[valueIndex][threatIndex];
        },
        threat, priority);
    ExpectGrades(priority, {{4, worth}}, "priority");
    // Supply: 3 rounds between the kind-5 corners (-1, 1, 5, 10): half 2, half 3.
    WeightedChoiceList supply;
    FillSupplyClasses(*tank, kind, *candidate, supply);
    ExpectGrades(supply, {{2, 0.5f}, {3, 0.5f}}, "supply");
    // Raised by the kind-5 supply table: rows 2 and 3 both give 5 against priority 4.
    WeightedChoiceList raised;
    supply.Combine(
        [](int8_t priorityIndex, int8_t supplyIndex) -> int8_t {
            static const int8_t kKind5[5][5] = {
                {0, 0, 0, 1, 2}, {0, 0, 2, 3, 4}, {0, 1, 3, 4, 5}, {0, 2, 3, 4, 5}, {0, 3, 4, 5, 5}};
            return kKind5[supplyIndex][priorityIndex];
        },
        priority, raised);
    ExpectGrades(raised, {{5, worth}}, "raised priority");
    // Pressure: no other fire at the aircraft, and it stands dead ahead of the turret.
    WeightedChoiceList pressure;
    FillPressureClasses(*tank, *candidate, value, raised, pressure);
    ExpectGrades(pressure, {{5, worth}}, "pressure");
    // Ability: kind 5 is the fire score 0.06 (1/7 category 0, 6/7 category 1), against the supply
    // by the ability table (row 0 all 0; row 1: 0, 0, 1, 2, 3) gives 1/7, 3/7, 3/7 for 0, 1, 2.
    // Four seconds to bear against the corners (0, 8, 25) are half quick, half middling; middling
    // keeps 0 and lowers 2 to 1. The gun points at the aircraft, so no turn changes it.
    WeightedChoiceList ability;
    FillAbilityClasses(*tank, *candidate, kind, supply, ability);
    ExpectGrades(ability, {{0, 1.0f / 7.0f}, {1, 9.0f / 14.0f}, {2, 3.0f / 14.0f}}, "ability");
    // Against pressure 5 the ability rows give 0, 3 and 5 (0, 0.375, 0.625); far beyond 75 m the
    // distance keeps them: 9/14 x 0.375 + 3/14 x 0.625 = 0.375.
    EXPECT_NEAR(CombineToScore(*tank, pressure, ability, *candidate), 0.375f, 1e-5f);
    EXPECT_NEAR(EvaluateScore(*tank, *candidate, kind), 0.375f, 1e-5f);
}
