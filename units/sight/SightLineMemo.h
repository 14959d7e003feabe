#pragma once
#include <cstdint>

#include "units/sight/GroundHeightMemo.h"

class Battlefield;

// Plain sight lines between two points (no lowered target, no stop point, every screen counted)
// remembered while one memo is open, so that work asking the same line several times traces it
// once. The computer's scoring asks each candidate's line three times: whether the scorer sees
// it, how well the candidate's fire would reach the scorer and how well the scorer's would reach
// the candidate. A memo is only right while nothing a line can meet changes: open one only
// around work that moves no unit and changes nothing on the map. Memos nest; the innermost
// answers. With none open every line is traced. An open memo also keeps a ground height memo
// open, under the same rule.
class SightLineMemo {
  public:
    SightLineMemo();
    ~SightLineMemo();
    SightLineMemo(const SightLineMemo&) = delete;
    SightLineMemo& operator=(const SightLineMemo&) = delete;

    // Battlefield::TraceLineOfSight(false, false, false, ...) through the open memo, if any.
    static bool Trace(Battlefield& map, float x1, float y1, float z1, float x2, float y2, float z2,
                      float& visibility, float& distance);

    // Lines answered from this memo without tracing.
    int32_t SharedCount() const { return shared_; }

    // While any memo is open no unit moves or changes: a number for the time the outermost one
    // is open, new each time one opens, and 0 while none is. What is worked out from the units
    // for one such time holds through it.
    static uint64_t StillPeriod();

  private:
    // A line's two ends to the bit, three pairs of coordinates to a word, so that a line is
    // matched by three word compares: only a line asked with exactly the same ends is the same.
    struct Key {
        uint64_t a, b, c;
    };
    struct Line {
        const Battlefield* map;
        Key key;
        float visibility, distance;
        bool clear;
    };
    // A scoring pass keeps a few lines in play at once: the candidate's own and those of the
    // units already firing at it.
    static constexpr int32_t kLines = 8;

    static Key KeyOf(float x1, float y1, float z1, float x2, float y2, float z2);
    const Line* Find(const Battlefield& map, float x1, float y1, float z1, float x2, float y2,
                     float z2) const;
    void Keep(const Battlefield& map, const Key& key, bool clear, float visibility, float distance);

    Line lines_[kLines] = {};
    int32_t count_ = 0;
    int32_t next_ = 0;
    int32_t shared_ = 0;
    SightLineMemo* outer_ = nullptr;
    GroundHeightMemo heights_;
};
