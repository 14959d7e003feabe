#pragma once
#include <cstdint>
#include <vector>

#include "map/SightUnits.h"
#include "map/SmokeCloudList.h"

// Answers of sampled sight lines kept from one question to the next, so that a line asked again
// while nothing that decides it has changed is not walked again. A line's answer is decided by
// its two ends, what kind of line it is, the map's floor and conditions (held here as a context:
// a new context forgets every answer), and for lines that count more than the ground by the
// units and smoke clouds beside it: those are kept with the answer and must be found again, to
// the bit, for it to hold. Lines beside a heavy fire, or beside more units or clouds than an
// entry holds, are never kept. A few answers hold whatever stands beside the line: a line closed
// with nothing beside it stays closed, since units and smoke only thin the air further.
//
// The table has a fixed number of slots, each line going to one slot by its ends; a newer line
// takes the slot over. It is made at the first store.
class SightAnswerMemo {
  public:
    static constexpr int32_t kMaxUnits = 4;
    static constexpr int32_t kMaxSmoke = 2;
    static constexpr int32_t kSlotBits = 12;
    static constexpr int32_t kSlots = 1 << kSlotBits;

    // Everything about the map, outside the line and what stands beside it, that an answer
    // depends on.
    struct Context {
        uint64_t floorGeneration = 0;
        int32_t season = 0;
        int32_t weatherIndex = 0;
        float sightFactor = 0.0f;
        float widthMetres = 0.0f, heightMetres = 0.0f;
        float heightScale = 0.0f, heightBase = 0.0f;
        int32_t fineWidth = 0, fineHeight = 0;
    };

    // A line as it is sampled (from its lower end), and its kind.
    struct Line {
        float x1, y1, z1, x2, y2, z2;
        bool stopWhenBlocked;
        bool physicalOnly;
    };

    struct Entry {
        uint32_t ends[6];
        // The context the answer was worked out in; 0 for an empty slot.
        uint32_t epoch;
        uint8_t kind;
        // Whether the answer holds whatever stands beside the line.
        uint8_t regardless;
        uint8_t unitCount;
        uint8_t smokeCount;
        float visibility;
        // The number naming the screening units the units below were gathered from (0: none
        // given): while the battle gives the same number, the same units stand beside the line.
        uint64_t screens;
        UnitScreen units[kMaxUnits];
        SmokeCrossing smoke[kMaxSmoke];
    };

    // Forgets every answer when the context differs from the one before. Asked before each line.
    void SetContext(const Context& context);

    // The kept answer of the line in the present context, or null.
    const Entry* Find(const Line& line) const;
    // The answer the line can be given from what is kept, in visibility, and the entry it comes
    // from (to be weighed like the line's own), or null. Besides the line's own answer, a line
    // that counts more than the ground can take that of the same line asked with the other
    // stopping rule, where it decides this one: while every factor along a line is at most one,
    // its visibility only falls sample by sample, so a line stopped once under blockedBelow is
    // the same line ending under it. Asked only with siblings when that holds.
    const Entry* FindAnswer(const Line& line, bool siblings, float blockedBelow, float& visibility) const;
    // Whether the units and smoke now beside the line are those the entry was kept with.
    static bool SameSurroundings(const Entry& entry, const std::vector<UnitScreen>& units,
                                 const std::vector<SmokeCrossing>& smoke);
    // The same for the smoke alone, for a line whose units are known to be the entry's.
    static bool SameSmoke(const Entry& entry, const std::vector<SmokeCrossing>& smoke);
    // Whether the entry's units were gathered while the screening units were those named by a
    // number (not 0), so that they are the units beside the line now.
    static bool SameScreens(const Entry& entry, uint64_t screens)
    {
        return screens != 0 && entry.screens == screens;
    }

    // Keeps an answer that holds whatever stands beside the line.
    void KeepRegardless(const Line& line, float visibility);
    // Keeps an answer with the units and smoke beside the line (smoke as collected, before the
    // walk marks it) and the number of the screening units they were gathered from, unless there
    // are more than an entry holds.
    void Keep(const Line& line, float visibility, const std::vector<UnitScreen>& units,
              const std::vector<SmokeCrossing>& smoke, uint64_t screens = 0);
    // Whether Keep would keep a line with this much beside it.
    static bool Fits(size_t units, size_t smoke) { return units <= kMaxUnits && smoke <= kMaxSmoke; }

    // Forgets everything and gives the memory back.
    void Clear();
    // Every slot as it stands (an epoch of 0 is empty), for whoever checks them.
    const std::vector<Entry>& Entries() const { return table_; }
    // Bytes held by the table.
    size_t MemoryUse() const { return table_.size() * sizeof(Entry) + tags_.size() * sizeof(uint32_t); }

  private:
    static uint8_t KindOf(const Line& line);
    static uint64_t HashOf(const uint32_t (&ends)[6], uint8_t kind);
    static size_t SlotOf(uint64_t hash) { return static_cast<size_t>(hash >> (64 - kSlotBits)); }
    // A short mark of the line and context a slot holds, from the hash bits that did not pick the
    // slot: a line whose mark differs is surely not there, which is told without reading the entry.
    uint32_t TagOf(uint64_t hash) const { return static_cast<uint32_t>(hash) ^ epoch_ * 0x9E3779B9u; }
    static void EndsOf(const Line& line, uint32_t (&ends)[6]);
    Entry* Slot(const Line& line);

    std::vector<Entry> table_;
    // Each slot's mark, apart from the entries: most lines asked are not kept, and the marks of
    // every slot fit in a corner of the processor's cache where the entries do not.
    std::vector<uint32_t> tags_;
    Context context_;
    // The number of the present context; entries of other numbers are stale. Never 0.
    uint32_t epoch_ = 1;
};
