#include "opponent/WeightedChoiceList.h"

#include <cstring>

void WeightedChoiceList::CopyFrom(const WeightedChoiceList& other)
{
    if (&other == this)
        return;
    // Every slot, those past the count too: fixed sizes the compiler copies in a few moves.
    count_ = other.count_;
    std::memcpy(indexes_, other.indexes_, sizeof indexes_);
    std::memcpy(weights_, other.weights_, sizeof weights_);
}

void WeightedChoiceList::Add(int8_t index, float weight, bool accumulate)
{
    for (int i = 0; i < count_; ++i) {
        if (static_cast<uint8_t>(indexes_[i]) == static_cast<uint8_t>(index)) {
            weights_[i] = accumulate ? weights_[i] + weight : weight;
            return;
        }
    }
    if (count_ < kCapacity) {
        indexes_[count_] = index;
        weights_[count_] = weight;
        ++count_;
    }
}

void WeightedChoiceList::AddTrapezoid(int8_t index, float value, float t0, float t1, float t2, float t3)
{
    if (count_ >= kCapacity)
        return;
    // Strict tests: a vertical edge never divides by zero and no pair of weight 0 is stored.
    if (!(value > t0) || !(value < t3))
        return;
    float w;
    if (value <= t1)
        w = (value - t0) / (t1 - t0);
    else if (value < t2)
        w = 1.0f;
    else
        w = 1.0f - (value - t2) / (t3 - t2);
    indexes_[count_] = index;
    weights_[count_] = w;
    ++count_;
}

void WeightedChoiceList::Combine(Rule rule, const WeightedChoiceList& other, WeightedChoiceList& out) const
{
    CombineBy(rule, other, out);
}

float WeightedChoiceList::TotalWeight() const
{
    long double sum = 0.0L;
    for (int i = 0; i < count_; ++i)
        sum += weights_[i];
    return static_cast<float>(sum);
}

float WeightedChoiceList::WeightedMeanOf(const float* values) const
{
    float s = 0.0f;
    for (int i = 0; i < count_; ++i)
        s = s + values[indexes_[i]] * weights_[i];
    const float t = TotalWeight();
    return t == 0.0f ? 0.0f : s / t;
}

float WeightedChoiceList::WeightedMeanIndex() const
{
    float s = 0.0f;
    for (int i = 0; i < count_; ++i)
        s = s + static_cast<float>(indexes_[i]) * weights_[i];
    const float t = TotalWeight();
    // A list without weight has no mean; 0 keeps every grade built on it a number.
    return t == 0.0f ? 0.0f : s / t;
}

float WeightedChoiceList::WeightOf(int8_t index) const
{
    for (int i = 0; i < count_; ++i)
        if (indexes_[i] == index)
            return weights_[i];
    return 0.0f;
}
