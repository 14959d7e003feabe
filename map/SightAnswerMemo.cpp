/*
 * Remembers the visibility found for sight lines so that a repeated line need not be walked again.
 * The bits of a line's ends and its two flags are hashed to one slot, where a new answer replaces
 * the old one. SetContext must run before lookups whenever the conditions change; it moves the
 * epoch on, which makes older entries stale without touching them. Entries from Keep also record
 * the units and smoke around the line, for the caller to compare through SameSurroundings or
 * SameSmoke.
 */
#include "map/SightAnswerMemo.h"

#include <bit>
#include <cstring>

namespace {

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

bool SameContext(const SightAnswerMemo::Context& a, const SightAnswerMemo::Context& b)
{
    // Floats to the bit: a value that is no number still matches itself.
    return a.floorGeneration == b.floorGeneration && a.season == b.season &&
           a.weatherIndex == b.weatherIndex && Bits(a.sightFactor) == Bits(b.sightFactor) &&
           Bits(a.widthMetres) == Bits(b.widthMetres) && Bits(a.heightMetres) == Bits(b.heightMetres) &&
           Bits(a.heightScale) == Bits(b.heightScale) && Bits(a.heightBase) == Bits(b.heightBase) &&
           a.fineWidth == b.fineWidth && a.fineHeight == b.fineHeight;
}

} // namespace

void SightAnswerMemo::SetContext(const Context& context)
{
    if (SameContext(context, context_))
        return;
    context_ = context;
    if (++epoch_ == 0) {
        // Numbers have come round: old entries could match again, so they go.
        for (Entry& entry : table_)
            entry.epoch = 0;
        // Zero is left for stale entries, so the running epoch skips it.
        epoch_ = 1;
    }
}

uint8_t SightAnswerMemo::KindOf(const Line& line)
{
    // Packs the two flags into 0 to 3, so the same ends walked under different rules are kept as
    // different lines.
    return static_cast<uint8_t>((line.stopWhenBlocked ? 1 : 0) | (line.physicalOnly ? 2 : 0));
}

// Ends are compared as bits, so 0.0 and -0.0 count as different lines; that costs a miss, not a
// wrong answer.
void SightAnswerMemo::EndsOf(const Line& line, uint32_t (&ends)[6])
{
    ends[0] = Bits(line.x1), ends[1] = Bits(line.y1), ends[2] = Bits(line.z1);
    ends[3] = Bits(line.x2), ends[4] = Bits(line.y2), ends[5] = Bits(line.z2);
}

uint64_t SightAnswerMemo::HashOf(const uint32_t (&ends)[6], uint8_t kind)
{
    uint64_t h = kind;
    // Each word is mixed in before the multiply, so order matters and a line walked backwards
    // normally hashes differently. The unsigned product simply wraps.
    for (const uint32_t word : ends)
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h;
}

const SightAnswerMemo::Entry* SightAnswerMemo::Find(const Line& line) const
{
    if (table_.empty())
        return nullptr;
    uint32_t ends[6];
    EndsOf(line, ends);
    const uint8_t kind = KindOf(line);
    const uint64_t hash = HashOf(ends, kind);
    const size_t slot = SlotOf(hash);
    // The small tag array turns away most misses before the larger entry is read.
    if (tags_[slot] != TagOf(hash))
        return nullptr;
    const Entry& entry = table_[slot];
    // Different lines can share a slot and a tag, so the full ends and kind must match too.
    if (entry.epoch != epoch_ || entry.kind != kind || std::memcmp(entry.ends, ends, sizeof ends) != 0)
        return nullptr;
    return &entry;
}

// Looks for the line itself, then, if siblings is set, for the same line walked with the other
// stop rule. Callers should use visibility rather than the entry's own value, as the two can
// differ; it is left unchanged when nothing is found.
const SightAnswerMemo::Entry* SightAnswerMemo::FindAnswer(const Line& line, bool siblings, float blockedBelow,
                                                          float& visibility) const
{
    if (const Entry* own = Find(line)) {
        visibility = own->visibility;
        return own;
    }
    if (!siblings || line.physicalOnly)
        return nullptr;
    Line other = line;
    other.stopWhenBlocked = !line.stopWhenBlocked;
    const Entry* entry = Find(other);
    if (!entry)
        return nullptr;
    if (line.stopWhenBlocked) {
        // Walked to its end: stopped where it first fell under, or open as it ended.
        visibility = entry->visibility < blockedBelow ? 0.0f : entry->visibility;
        return entry;
    }
    // Stopped lines tell nothing of how far under they would have gone.
    if (!(entry->visibility > 0.0f))
        return nullptr;
    visibility = entry->visibility;
    return entry;
}

// Lists are compared place by place, so the same units in another order do not match. Sizes are
// checked first, so the loops stay within what was kept.
bool SightAnswerMemo::SameSurroundings(const Entry& entry, const std::vector<UnitScreen>& units,
                                       const std::vector<SmokeCrossing>& smoke)
{
    if (units.size() != entry.unitCount || smoke.size() != entry.smokeCount)
        return false;
    for (size_t i = 0; i < units.size(); ++i) {
        const UnitScreen& kept = entry.units[i];
        if (Bits(kept.x) != Bits(units[i].x) || Bits(kept.y) != Bits(units[i].y) ||
            Bits(kept.radius) != Bits(units[i].radius))
            return false;
    }
    return SameSmoke(entry, smoke);
}

bool SightAnswerMemo::SameSmoke(const Entry& entry, const std::vector<SmokeCrossing>& smoke)
{
    if (smoke.size() != entry.smokeCount)
        return false;
    for (size_t i = 0; i < smoke.size(); ++i) {
        const SmokeCrossing& kept = entry.smoke[i];
        if (Bits(kept.x) != Bits(smoke[i].x) || Bits(kept.y) != Bits(smoke[i].y) ||
            Bits(kept.radius) != Bits(smoke[i].radius) || Bits(kept.weight) != Bits(smoke[i].weight) ||
            kept.state != smoke[i].state)
            return false;
    }
    return true;
}

// Claims the line's slot, making the table on first use, and overwrites its key. Other fields
// still hold the previous line's data, so the caller must set them.
SightAnswerMemo::Entry* SightAnswerMemo::Slot(const Line& line)
{
    if (table_.empty()) {
        table_.assign(kSlots, Entry{});
        tags_.assign(kSlots, 0);
    }
    uint32_t ends[6];
    EndsOf(line, ends);
    const uint8_t kind = KindOf(line);
    const uint64_t hash = HashOf(ends, kind);
    const size_t slot = SlotOf(hash);
    tags_[slot] = TagOf(hash);
    Entry& entry = table_[slot];
    std::memcpy(entry.ends, ends, sizeof ends);
    entry.kind = kind;
    entry.epoch = epoch_;
    return &entry;
}

void SightAnswerMemo::KeepRegardless(const Line& line, float visibility)
{
    Entry* entry = Slot(line);
    // Marks the answer as holding whatever units or smoke are about; the counts are zeroed to drop
    // the old lists.
    entry->regardless = 1;
    entry->unitCount = 0;
    entry->smokeCount = 0;
    entry->screens = 0;
    entry->visibility = visibility;
}

void SightAnswerMemo::Keep(const Line& line, float visibility, const std::vector<UnitScreen>& units,
                           const std::vector<SmokeCrossing>& smoke, uint64_t screens)
{
    // An entry has fixed room for its lists, so a line with too many is not kept, and the slot's
    // earlier entry stays.
    if (!Fits(units.size(), smoke.size()))
        return;
    Entry* entry = Slot(line);
    entry->regardless = 0;
    entry->unitCount = static_cast<uint8_t>(units.size());
    entry->smokeCount = static_cast<uint8_t>(smoke.size());
    entry->visibility = visibility;
    entry->screens = screens;
    for (size_t i = 0; i < units.size(); ++i)
        entry->units[i] = units[i];
    for (size_t i = 0; i < smoke.size(); ++i)
        entry->smoke[i] = smoke[i];
}

// Gives the memory back as well as emptying the table; the next kept answer makes it anew. With no
// entries left, an epoch that wraps needs no sweep as in SetContext.
void SightAnswerMemo::Clear()
{
    table_.clear();
    table_.shrink_to_fit();
    tags_.clear();
    tags_.shrink_to_fit();
    if (++epoch_ == 0)
        epoch_ = 1;
}
