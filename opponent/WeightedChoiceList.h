#pragma once
#include <cstdint>
#include <cstring>

#include "framework/RootObject.h"

// A graded judgement: up to eleven (category index, weight) pairs in the order they were added.
// A measured quantity becomes one or two categories by trapezoid memberships; two judgements
// combine through a rule over their category pairs; a judgement reduces to a weighted mean.
class WeightedChoiceList : public RootObject {
  public:
    static constexpr int kCapacity = 11;
    // Corners that make the first and last categories of a partition open-ended.
    static constexpr float kLowest = -3.4e38f;
    static constexpr float kLowEdge = -3.366e38f;
    static constexpr float kHighEdge = 3.366e38f;
    static constexpr float kHighest = 3.4e38f;

    // The rule of a combination: the other list's index first, this list's second.
    using Rule = int8_t (*)(int8_t otherIndex, int8_t thisIndex);

    WeightedChoiceList() = default;
    ~WeightedChoiceList() override = default;
    WeightedChoiceList(const WeightedChoiceList& other) : RootObject(other) { CopyFrom(other); }
    WeightedChoiceList& operator=(const WeightedChoiceList& other)
    {
        CopyFrom(other);
        return *this;
    }

    // Sets (or with accumulate adds to) the pair of that index, else appends; a twelfth index is
    // dropped.
    void Add(int8_t index, float weight, bool accumulate);
    // Appends (index, membership) when the value lies strictly between t0 and t3.
    void AddTrapezoid(int8_t index, float value, float t0, float t1, float t2, float t3);
    // Writes into out the rule's combination of other with this list; out may be either list.
    void Combine(Rule rule, const WeightedChoiceList& other, WeightedChoiceList& out) const;
    // The same through any callable rule, which the compiler can see through when it is known
    // where the combination is asked.
    template <class RuleFunction>
    void CombineBy(RuleFunction rule, const WeightedChoiceList& other, WeightedChoiceList& out) const;
    float TotalWeight() const;
    // Weighted mean of values[index]; 0 for a list without weight.
    float WeightedMeanOf(const float* values) const;
    // Weighted mean of the indexes, a grade on their scale; 0 for a list without weight.
    float WeightedMeanIndex() const;

    int Count() const { return count_; }
    int8_t IndexAt(int i) const { return indexes_[i]; }
    float WeightAt(int i) const { return weights_[i]; }
    // The weight of the category, 0 when absent.
    float WeightOf(int8_t index) const;

  private:
    void CopyFrom(const WeightedChoiceList& other);

    int8_t count_ = 0;
    int8_t indexes_[kCapacity] = {};
    float weights_[kCapacity] = {};
};

template <class RuleFunction>
void WeightedChoiceList::CombineBy(RuleFunction rule, const WeightedChoiceList& other,
                                   WeightedChoiceList& out) const
{
    // The pairs are met in the same order as the plain sum over every pair, and each product is
    // summed into its category as Add would (first seen first, a twelfth category dropped), so
    // every weight comes out the same to the bit. Only this list's pairs with weight take part,
    // gathered once; the result is built in plain arrays and written to out at the end, as out may
    // be either list.
    int8_t mine[kCapacity];
    float mineWeights[kCapacity];
    int m = 0;
    for (int i = 0; i < count_; ++i) {
        if (weights_[i] > 0.0f) {
            mine[m] = indexes_[i];
            mineWeights[m] = weights_[i];
            ++m;
        }
    }
    int8_t indexes[kCapacity] = {};
    float weights[kCapacity] = {};
    int n = 0;
    const int otherCount = other.count_;
    for (int j = 0; j < otherCount; ++j) {
        const float w = other.weights_[j];
        if (!(w > 0.0f))
            continue;
        const int8_t o = other.indexes_[j];
        for (int k = 0; k < m; ++k) {
            const float p = mineWeights[k] * w;
            if (!(p > 0.0f))
                continue;
            const auto c = static_cast<int8_t>(rule(o, mine[k]));
            int f = 0;
            while (f < n && indexes[f] != c)
                ++f;
            if (f < n) {
                weights[f] = weights[f] + p;
            } else if (n < kCapacity) {
                indexes[n] = c;
                weights[n] = p;
                ++n;
            }
        }
    }
    out.count_ = static_cast<int8_t>(n);
    std::memcpy(out.indexes_, indexes, sizeof indexes);
    std::memcpy(out.weights_, weights, sizeof weights);
}
