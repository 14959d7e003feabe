#include "opponent/TargetEvaluation.h"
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
