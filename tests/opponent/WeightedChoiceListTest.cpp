#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>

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

// The categories the random lists hold: -3 to 12.
constexpr int kLowestCategory = -3;
constexpr int kCategorySpan = 16;

// The rule of the random cases: a table drawn for each case over the categories the lists hold
// (the rule is never asked of others).
int8_t gRuleTable[256][256];
int8_t TableRule(int8_t other, int8_t self)
{
    return gRuleTable[static_cast<uint8_t>(other)][static_cast<uint8_t>(self)];
}

// The combination as a plain sum through Add over every pair, other's pairs outer.
WCL PlainCombine(WCL::Rule rule, const WCL& self, const WCL& other)
{
    WCL result;
    for (int j = 0; j < other.Count(); ++j) {
        if (!(other.WeightAt(j) > 0.0f))
            continue;
        for (int i = 0; i < self.Count(); ++i) {
            if (!(self.WeightAt(i) > 0.0f))
                continue;
            const float p = self.WeightAt(i) * other.WeightAt(j);
            if (p > 0.0f)
                result.Add(rule(other.IndexAt(j), self.IndexAt(i)), p, true);
        }
    }
    return result;
}

WCL RandomList(std::mt19937& random)
{
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float odd[] = {0.0f,   -0.5f,  -0.0f,   std::numeric_limits<float>::quiet_NaN(),
                         1e-30f, 1e-40f, 3.0e38f, std::numeric_limits<float>::infinity()};
    WCL list;
    const int n = pick(random) % 13;
    for (int k = 0; k < n; ++k) {
        const auto index = static_cast<int8_t>(pick(random) % kCategorySpan + kLowestCategory);
        if (pick(random) < 50)
            list.AddTrapezoid(index, unit(random), 0.0f, 0.3f, 0.6f, 1.0f);
        else
            list.Add(index, pick(random) < 15 ? odd[pick(random) % 8] : unit(random), pick(random) < 50);
    }
    return list;
}

// Random lists (repeated categories, weights of 0, below 0, not a number, endless and so small
// that their products vanish) under random rules, some giving more categories than a list
// holds: the combination is the plain sum over every pair, to the bit in every slot, into a
// third list and into either list itself, with the rule as a function or seen through.
TEST(WeightedChoiceListTest, CombineGivesThePlainSumOverEveryPair)
{
    std::mt19937 random(85);
    std::uniform_int_distribution<int> pick(0, 99);
    const auto same = [](const WCL& a, const WCL& b) {
        if (a.Count() != b.Count())
            return false;
        for (int i = 0; i < WCL::kCapacity; ++i)
            if (a.IndexAt(i) != b.IndexAt(i) ||
                std::bit_cast<uint32_t>(a.WeightAt(i)) != std::bit_cast<uint32_t>(b.WeightAt(i)))
                return false;
        return true;
    };
    int full = 0;
    for (int c = 0; c < 4000; ++c) {
        const int spread = pick(random) < 30 ? 40 : 6;
        for (int other = kLowestCategory; other < kLowestCategory + kCategorySpan; ++other)
            for (int self = kLowestCategory; self < kLowestCategory + kCategorySpan; ++self)
                gRuleTable[static_cast<uint8_t>(other)][static_cast<uint8_t>(self)] =
                    static_cast<int8_t>(pick(random) % spread - spread / 4);
        const WCL a = RandomList(random);
        const WCL b = RandomList(random);
        const WCL plain = PlainCombine(TableRule, a, b);
        full += plain.Count() == WCL::kCapacity;
        WCL out = RandomList(random);
        a.Combine(TableRule, b, out);
        ASSERT_TRUE(same(out, plain)) << "case " << c;
        WCL self = a;
        self.Combine(TableRule, b, self);
        ASSERT_TRUE(same(self, plain)) << "case " << c << " into itself";
        WCL into = b;
        a.Combine(TableRule, into, into);
        ASSERT_TRUE(same(into, plain)) << "case " << c << " into the other";
        WCL seen = RandomList(random);
        a.CombineBy([](int8_t o, int8_t t) { return TableRule(o, t); }, b, seen);
        ASSERT_TRUE(same(seen, plain)) << "case " << c << " with the rule seen through";
    }
    EXPECT_GT(full, 20);
}

TEST(WeightedChoiceListTest, OpenEndedCategoriesTakeExtremeValues)
{
    EXPECT_FLOAT_EQ(FireScorePartition(-5.0f).WeightOf(0), 1.0f);
    EXPECT_FLOAT_EQ(FireScorePartition(3.0f).WeightOf(3), 1.0f);
    EXPECT_EQ(FireScorePartition(3.0f).Count(), 1);
}

} // namespace
