/*
 * Turns a question about a vehicle's plates into a bit-exact key and files the answer under it in
 * one store shared by the whole program. KeyOf builds the key that both Find and Keep take. Find
 * and Keep pass straight to that store, which matches keys through SameKey.
 */
#include "unitkinds/HitLocationMemo.h"

#include <bit>
#include <cstring>

#include "unitkinds/VehicleUnit.h"
#include "units/sight/StillPeriodAnswers.h"

namespace {

// A scoring pass keeps a few pairs in play at once: the candidate and the scorer each way, each
// with a calibre or two, and the units already firing at the candidate.
constexpr int32_t kAnswers = 16;
// The header sizes its answer arrays without seeing Unit, so the two row counts are held equal
// here.
static_assert(HitLocationMemo::kRows == Unit::kMaxHitLocations);

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

bool SameKey(const HitLocationMemo::Key& a, const HitLocationMemo::Key& b)
{
    // Comparing bits makes 0.0 and -0.0 different keys, though the floats compare equal.
    return a.vehicle == b.vehicle && a.armourType == b.armourType && a.flags == b.flags &&
           std::memcmp(a.bits, b.bits, sizeof(a.bits)) == 0;
}

StillPeriodAnswers<HitLocationMemo::Key, HitLocationMemo::Answer, kAnswers, SameKey> gAnswers;

} // namespace

bool HitLocationMemo::Keeping()
{
    return decltype(gAnswers)::Keeping();
}

HitLocationMemo::Key HitLocationMemo::KeyOf(const VehicleUnit& vehicle, const VehicleTypeRecord& armourType,
                                            float shooterX, float shooterY, float shooterHeight,
                                            float hitFactor, float calibre, bool hidden, bool rearRows,
                                            bool sharedOnly)
{
    Key key{};
    key.vehicle = &vehicle;
    key.armourType = &armourType;
    // The count must match Key::bits; the type index stays exact as a float up to 16777216.
    const float values[12] = {
        vehicle.x,     vehicle.y,    vehicle.facing, vehicle.turretAngle,
        vehicle.pitch, vehicle.roll, shooterX,       shooterY,
        shooterHeight, hitFactor,    calibre,        static_cast<float>(vehicle.typeIndex)};
    for (int i = 0; i < 12; ++i)
        key.bits[i] = Bits(values[i]);
    // One bit per flag keeps combinations distinct: hidden with sharedOnly gives 1 | 4 = 5.
    key.flags = static_cast<uint8_t>((hidden ? 1 : 0) | (rearRows ? 2 : 0) | (sharedOnly ? 4 : 0));
    return key;
}

const HitLocationMemo::Answer* HitLocationMemo::Find(const Key& key)
{
    return gAnswers.Find(key);
}

void HitLocationMemo::Keep(const Key& key, const Answer& answer)
{
    gAnswers.Keep(key, answer);
}
