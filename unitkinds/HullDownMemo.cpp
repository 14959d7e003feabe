#include "unitkinds/HullDownMemo.h"

#include <bit>
#include <cstring>

#include "unitkinds/VehicleUnit.h"
#include "units/sight/SightLineMemo.h"

namespace {

// A scoring pass keeps a few pairs in play at once: the candidate and the scorer each way, and
// the units already firing at the candidate.
constexpr int32_t kAnswers = 16;

struct Kept {
    HullDownMemo::Key key;
    bool hullDown;
};

struct Answers {
    uint64_t stillPeriod = 0;
    Kept kept[kAnswers] = {};
    int32_t count = 0;
    int32_t next = 0;
};

Answers gAnswers;

bool SameKey(const HullDownMemo::Key& a, const HullDownMemo::Key& b)
{
    return a.vehicle == b.vehicle && a.other == b.other && a.hulls == b.hulls &&
           std::memcmp(a.ends, b.ends, sizeof(a.ends)) == 0;
}

// The answers of the still period now open, or null outside one.
Answers* Open()
{
    const uint64_t still = SightLineMemo::StillPeriod();
    if (still == 0)
        return nullptr;
    if (gAnswers.stillPeriod != still) {
        gAnswers.stillPeriod = still;
        gAnswers.count = 0;
        gAnswers.next = 0;
    }
    return &gAnswers;
}

} // namespace

bool HullDownMemo::Keeping()
{
    return SightLineMemo::StillPeriod() != 0;
}

HullDownMemo::Key HullDownMemo::KeyOf(VehicleUnit& vehicle, Unit& other)
{
    Key key{};
    key.vehicle = &vehicle;
    key.other = &other;
    const float ends[6] = {vehicle.x, vehicle.y, vehicle.GetElevation() + vehicle.GetEyeHeightOffset(),
                           other.x,   other.y,   other.GetElevation() + other.GetEyeHeightOffset()};
    for (int i = 0; i < 6; ++i)
        key.ends[i] = std::bit_cast<uint32_t>(ends[i]);
    const auto* otherVehicle = dynamic_cast<const VehicleUnit*>(&other);
    key.hulls = static_cast<uint8_t>((vehicle.hiddenHull ? 1 : 0) | (otherVehicle ? 2 : 0) |
                                     (otherVehicle && otherVehicle->hiddenHull ? 4 : 0));
    return key;
}

const bool* HullDownMemo::Find(const Key& key)
{
    const Answers* answers = Open();
    if (!answers)
        return nullptr;
    for (int32_t i = 0; i < answers->count; ++i)
        if (SameKey(answers->kept[i].key, key))
            return &answers->kept[i].hullDown;
    return nullptr;
}

void HullDownMemo::Keep(const Key& key, bool hullDown)
{
    Answers* answers = Open();
    if (!answers)
        return;
    answers->kept[answers->next] = {key, hullDown};
    answers->next = (answers->next + 1) % kAnswers;
    if (answers->count < kAnswers)
        ++answers->count;
}
