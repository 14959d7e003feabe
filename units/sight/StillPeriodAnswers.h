#pragma once
#include <cstdint>

#include "units/sight/SightLineMemo.h"

// A few answers kept while one still period lasts (see SightLineMemo::StillPeriod), each with the
// key of every input it was worked out from: the last Size kept, the oldest given up first. A new
// period starts empty; outside one nothing is kept or found. Same(a, b) tells whether two keys are
// the same question.
template <class Key, class Answer, int32_t Size, bool (*Same)(const Key&, const Key&)>
class StillPeriodAnswers {
  public:
    static bool Keeping() { return SightLineMemo::StillPeriod() != 0; }

    const Answer* Find(const Key& key)
    {
        if (!Open())
            return nullptr;
        for (int32_t i = 0; i < count_; ++i)
            if (Same(kept_[i].key, key))
                return &kept_[i].answer;
        return nullptr;
    }
    void Keep(const Key& key, const Answer& answer)
    {
        if (!Open())
            return;
        kept_[next_] = {key, answer};
        next_ = (next_ + 1) % Size;
        if (count_ < Size)
            ++count_;
    }

  private:
    // False outside a still period; empties what an earlier period kept.
    bool Open()
    {
        const uint64_t still = SightLineMemo::StillPeriod();
        if (still == 0)
            return false;
        if (stillPeriod_ != still) {
            stillPeriod_ = still;
            count_ = 0;
            next_ = 0;
        }
        return true;
    }

    struct Kept {
        Key key;
        Answer answer;
    };
    uint64_t stillPeriod_ = 0;
    Kept kept_[Size] = {};
    int32_t count_ = 0;
    int32_t next_ = 0;
};
