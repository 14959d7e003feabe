#pragma once
#include <cstdint>

#include "framework/RootObject.h"

class FileStream;
class PointerList;

// One vehicle type credited to a unit: how many of that type it knocked out (or hit).
class KillTallyEntry : public RootObject {
  public:
    KillTallyEntry() = default;
    KillTallyEntry(uint16_t entryCode, uint8_t entryCount) : code(entryCode), count(entryCount) {}

    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    // A vehicle type index, or 0xFFFF when the victim was never identified.
    uint16_t code = 0;
    uint8_t count = 1;
};

// A unit's record of vehicles knocked out (or hit), by vehicle type. The entry list is made on
// first use.
class KillTally : public RootObject {
  public:
    // One entry per 16-bit code at most: a stored list longer than that cannot be ours.
    static constexpr uint32_t kMaxEntries = 65536;

    KillTally() = default;
    ~KillTally() override;
    KillTally(const KillTally&) = delete;
    KillTally& operator=(const KillTally&) = delete;

    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    // Raises the count of the entry with this code, or appends one with count 1.
    void AddEntry(uint16_t code);
    // Adds the other tally's counters and every one of its credits.
    void Add(const KillTally& other);
    // Empties the tally and drops its list.
    void Clear();
    // Whether any counter or credit is set: an empty tally has nothing to show.
    bool HasAny() const;

    PointerList* Entries() const { return entries_; }
    int EntryCount() const;
    KillTallyEntry* EntryAt(int index) const;

    uint16_t first = 0;
    uint16_t second = 0;
    uint8_t small[3] = {0, 0, 0};

  private:
    PointerList* entries_ = nullptr;
};
