#pragma once
#include <cstdint>

#include "framework/Array2D.h"
#include "framework/RootObject.h"

class SightUnits;

// What a lookup of the sight cache answers for a pair of units.
struct SightCacheAnswer {
    bool seen = false;
    float visibility = 0.0f;
    // Whether the pair's two direction flags were stored.
    bool flagsGiven = false;
    // The flag stored for the asking unit (the first of the pair asked about).
    bool flag = false;
};

// Answers of sight lines between pairs of units, kept for the rest of a turn. Pairs are named by
// the units' indices in the battle's unit list, lower index first; the table is sized by the list
// as it stood at the first store, so units added later are simply never cached.
class SightCache : public RootObject {
  public:
    // Visibility is kept in 16 bits at this scale.
    static constexpr float kVisibilityScale = 65000.0f;
    // The step field is wide enough for every step of an action phase, so no real step can read
    // as empty or wrap to an earlier one.
    static constexpr uint16_t kEmptyStep = 0xFFFF;

    struct Entry {
        uint16_t step;
        uint16_t visibility;
        uint8_t bits;
    };
    static constexpr uint8_t kLowerFlag = 0x01;
    static constexpr uint8_t kHigherFlag = 0x02;
    static constexpr uint8_t kFlagsGiven = 0x04;
    static constexpr uint8_t kSeen = 0x08;

    // False when the table cannot be had; the cache then stays unusable.
    bool Create(int32_t size);
    int32_t Size() const { return size_; }
    bool Holds(int32_t index) const { return index >= 0 && index < size_; }

    // A negative visibility keeps the visibility stored before. Asked for every traced line, so
    // made where it is called.
    void Store(int32_t a, int32_t b, int32_t step, bool seen, float visibility, bool flagsGiven, bool flagA,
               bool flagB)
    {
        if (!Holds(a) || !Holds(b))
            return;
        const bool lower = a <= b;
        Entry& entry = lower ? At(a, b) : At(b, a);
        if (!(visibility < 0.0f))
            entry.visibility = StoredVisibility(visibility);
        const bool flagLower = lower ? flagA : flagB;
        const bool flagHigher = lower ? flagB : flagA;
        entry.bits = static_cast<uint8_t>((flagLower ? kLowerFlag : 0) | (flagHigher ? kHigherFlag : 0) |
                                          (flagsGiven ? kFlagsGiven : 0) | (seen ? kSeen : 0));
        entry.step = StoredStep(step);
    }
    // The pair's entry when one is stored, else null, for a caller that asks for the units' last
    // changes only when there is an entry to weigh them against.
    const Entry* Find(int32_t a, int32_t b) const
    {
        if (!Holds(a) || !Holds(b))
            return nullptr;
        const Entry& entry = a <= b ? At(a, b) : At(b, a);
        return entry.step == kEmptyStep ? nullptr : &entry;
    }
    // What a found entry answers the asker (a of the pair; askerIsLower when a <= b).
    static void Answer(const Entry& entry, bool askerIsLower, SightCacheAnswer& answer)
    {
        answer.seen = (entry.bits & kSeen) != 0;
        answer.visibility = entry.visibility * (1.0f / kVisibilityScale);
        answer.flagsGiven = (entry.bits & kFlagsGiven) != 0;
        answer.flag = (entry.bits & (askerIsLower ? kLowerFlag : kHigherFlag)) != 0;
    }
    // Empties every stored pair whose line between the units passes within the radius of the point.
    void InvalidateNear(const SightUnits& units, float x, float y, float radius);
    // How many pairs hold an answer.
    int32_t StoredCount() const;

    // The step as stored: negative steps (the orders phase) as 0, never the empty mark.
    static uint16_t StoredStep(int32_t step)
    {
        if (step < 0)
            return 0;
        if (step >= kEmptyStep)
            return kEmptyStep - 1;
        return static_cast<uint16_t>(step);
    }
    // A visibility as stored: at most 1 (a visibility that is no number as 1), scaled and
    // rounded. Compared rather than through fmin, which is a library call.
    static uint16_t StoredVisibility(float visibility)
    {
        const float capped = visibility < 1.0f ? visibility : 1.0f;
        return static_cast<uint16_t>(capped * kVisibilityScale + 0.5f);
    }

  private:
    Entry& At(int32_t lower, int32_t higher) const { return table_.At<Entry>(lower, higher); }

    Array2D table_;
    int32_t size_ = 0;
};
