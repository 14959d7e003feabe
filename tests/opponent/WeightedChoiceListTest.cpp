#include <gtest/gtest.h>

#include "opponent/WeightedChoiceList.h"

namespace {

using WCL = WeightedChoiceList;

int8_t SumRule(int8_t other, int8_t self)
{
    return static_cast<int8_t>(other + self);
}

// The typical fire-score partition, so that any value falls in one or two categories.
WCL FireScorePartition(float v)
{
    WCL list;
    list.AddTrapezoid(0, v, WCL::kLowest, WCL::kLowEdge, 0.0f, 0.07f);
    list.AddTrapezoid(1, v, 0.0f, 0.07f, 0.07f, 0.25f);
    list.AddTrapezoid(2, v, 0.07f, 0.25f, 0.25f, 2.0f);
    list.AddTrapezoid(3, v, 0.25f, 1.95f, WCL::kHighEdge, WCL::kHighest);
    return list;
}

struct TrapezoidCase {
    float value;
    int count;
    float weight;
};

TEST(WeightedChoiceListTest, TrapezoidEdges)
{
    // Corners 1, 2, 4, 6.
    const TrapezoidCase cases[] = {
        {1.0f, 0, 0.0f}, {6.0f, 0, 0.0f}, {0.5f, 0, 0.0f}, {7.0f, 0, 0.0f}, {1.5f, 1, 0.5f},
        {2.0f, 1, 1.0f}, {3.0f, 1, 1.0f}, {4.0f, 1, 1.0f}, {5.0f, 1, 0.5f},
    };
    for (const TrapezoidCase& c : cases) {
        WCL list;
        list.AddTrapezoid(4, c.value, 1.0f, 2.0f, 4.0f, 6.0f);
        ASSERT_EQ(list.Count(), c.count) << c.value;
        if (c.count) {
            EXPECT_FLOAT_EQ(list.WeightAt(0), c.weight) << c.value;
        }
    }
    // Vertical edges divide by nothing.
    WCL list;
    list.AddTrapezoid(0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(list.Count(), 0);
    list.AddTrapezoid(0, 1.0f, 0.0f, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FLOAT_EQ(list.WeightAt(0), 1.0f);
    // The same index twice gives two pairs.
    list.AddTrapezoid(0, 1.0f, 0.0f, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(list.Count(), 2);
}

TEST(WeightedChoiceListTest, ElevenPairsAtMost)
{
    WCL list;
    for (int i = 0; i < 11; ++i)
        list.Add(static_cast<int8_t>(i), 1.0f, false);
    ASSERT_EQ(list.Count(), 11);
    list.AddTrapezoid(20, 0.5f, 0.0f, 1.0f, 1.0f, 2.0f);
    list.Add(12, 1.0f, false);
    EXPECT_EQ(list.Count(), 11);
    EXPECT_EQ(list.WeightOf(12), 0.0f);
    // An index already present still updates.
    list.Add(3, 0.25f, false);
    EXPECT_FLOAT_EQ(list.WeightOf(3), 0.25f);
    list.Add(3, 0.5f, true);
    EXPECT_FLOAT_EQ(list.WeightOf(3), 0.75f);
}

TEST(WeightedChoiceListTest, EmptyListHasNoWeightAndNoMean)
{
    WCL list;
    const float values[] = {5.0f};
    EXPECT_EQ(list.TotalWeight(), 0.0f);
    EXPECT_EQ(list.WeightedMeanOf(values), 0.0f);
    EXPECT_EQ(list.WeightedMeanIndex(), 0.0f);
}

TEST(WeightedChoiceListTest, MeanIndexAndMeanOf)
{
    WCL list;
    list.Add(1, 0.25f, false);
    list.Add(2, 0.75f, false);
    EXPECT_FLOAT_EQ(list.WeightedMeanIndex(), 1.75f);
    const float values[] = {0.0f, 10.0f, 20.0f};
    EXPECT_FLOAT_EQ(list.WeightedMeanOf(values), 17.5f);
}

TEST(WeightedChoiceListTest, CombineSumsProductsAndSkipsEmptyWeights)
{
    // 0.16 falls half in category 1 and half in 2.
    WCL a = FireScorePartition(0.16f);
    ASSERT_EQ(a.Count(), 2);
    EXPECT_FLOAT_EQ(a.WeightOf(1), 0.5f);
    EXPECT_FLOAT_EQ(a.WeightOf(2), 0.5f);
    WCL b;
    b.Add(0, 0.4f, false);
    b.Add(1, 0.6f, false);
    b.Add(5, 0.0f, false);
    b.Add(6, -1.0f, false);
    WCL out;
    a.Combine(SumRule, b, out);
    // Result 1: 0.5 x 0.4; 2: 0.5 x 0.6 + 0.5 x 0.4; 3: 0.5 x 0.6.
    ASSERT_EQ(out.Count(), 3);
    EXPECT_FLOAT_EQ(out.WeightOf(1), 0.2f);
    EXPECT_FLOAT_EQ(out.WeightOf(2), 0.5f);
    EXPECT_FLOAT_EQ(out.WeightOf(3), 0.3f);
    // Other first: pairs of b in the outer loop give result order 1, 2, 3.
    EXPECT_EQ(out.IndexAt(0), 1);
    EXPECT_EQ(out.IndexAt(1), 2);
    // Into itself.
    a.Combine(SumRule, b, a);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_FLOAT_EQ(a.WeightOf(2), 0.5f);
    // Products that round to 0 are dropped.
    WCL tiny, tiny2;
    tiny.Add(0, 1e-30f, false);
    tiny2.Add(0, 1e-30f, false);
    tiny.Combine(SumRule, tiny2, out);
    EXPECT_EQ(out.Count(), 0);
}

TEST(WeightedChoiceListTest, OpenEndedCategoriesTakeExtremeValues)
{
    EXPECT_FLOAT_EQ(FireScorePartition(-5.0f).WeightOf(0), 1.0f);
    EXPECT_FLOAT_EQ(FireScorePartition(3.0f).WeightOf(3), 1.0f);
    EXPECT_EQ(FireScorePartition(3.0f).Count(), 1);
}

} // namespace
