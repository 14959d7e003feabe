#include "unitkinds/HitLocationMemo.h"

#include <bit>
#include <cstring>

#include "unitkinds/VehicleUnit.h"
#include "units/sight/SightLineMemo.h"

namespace {

// A scoring pass keeps a few pairs in play at once: the candidate and the scorer each way, each
// with a calibre or two, and the units already firing at the candidate.
constexpr int32_t kAnswers = 16;
static_assert(HitLocationMemo::kRows == Unit::kMaxHitLocations);

struct Kept {
    HitLocationMemo::Key key;
    HitLocationMemo::Answer answer;
};

struct Answers {
    uint64_t stillPeriod = 0;
    Kept kept[kAnswers] = {};
    int32_t count = 0;
    int32_t next = 0;
};

Answers gAnswers;

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

bool SameKey(const HitLocationMemo::Key& a, const HitLocationMemo::Key& b)
{
    return a.vehicle == b.vehicle && a.flags == b.flags && std::memcmp(a.bits, b.bits, sizeof(a.bits)) == 0;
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

bool HitLocationMemo::Keeping()
{
    return SightLineMemo::StillPeriod() != 0;
}

HitLocationMemo::Key HitLocationMemo::KeyOf(const VehicleUnit& vehicle, float shooterX, float shooterY,
                                            float shooterHeight, float hitFactor, float calibre, bool hidden,
                                            bool rearRows, bool sharedOnly)
{
    Key key{};
    key.vehicle = &vehicle;
    const float values[12] = {
        vehicle.x,     vehicle.y,    vehicle.facing, vehicle.turretAngle,
        vehicle.pitch, vehicle.roll, shooterX,       shooterY,
        shooterHeight, hitFactor,    calibre,        static_cast<float>(vehicle.typeIndex)};
    for (int i = 0; i < 12; ++i)
        key.bits[i] = Bits(values[i]);
    key.flags = static_cast<uint8_t>((hidden ? 1 : 0) | (rearRows ? 2 : 0) | (sharedOnly ? 4 : 0));
    return key;
}

const HitLocationMemo::Answer* HitLocationMemo::Find(const Key& key)
{
    const Answers* answers = Open();
    if (!answers)
        return nullptr;
    for (int32_t i = 0; i < answers->count; ++i)
        if (SameKey(answers->kept[i].key, key))
            return &answers->kept[i].answer;
    return nullptr;
}

void HitLocationMemo::Keep(const Key& key, const Answer& answer)
{
    Answers* answers = Open();
    if (!answers)
        return;
    answers->kept[answers->next] = {key, answer};
    answers->next = (answers->next + 1) % kAnswers;
    if (answers->count < kAnswers)
        ++answers->count;
}
