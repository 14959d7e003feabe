#pragma once
#include <cstdint>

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
