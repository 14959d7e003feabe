#include "unitkinds/HullDownMemo.h"

#include <bit>
#include <cstring>

#include "unitkinds/VehicleUnit.h"
#include "units/sight/StillPeriodAnswers.h"

namespace {

// A scoring pass keeps a few pairs in play at once: the candidate and the scorer each way, and
// the units already firing at the candidate.
constexpr int32_t kAnswers = 16;

bool SameKey(const HullDownMemo::Key& a, const HullDownMemo::Key& b)
{
    return a.vehicle == b.vehicle && a.other == b.other && a.hulls == b.hulls &&
           std::memcmp(a.ends, b.ends, sizeof(a.ends)) == 0;
}

StillPeriodAnswers<HullDownMemo::Key, bool, kAnswers, SameKey> gAnswers;

} // namespace

bool HullDownMemo::Keeping()
{
    return decltype(gAnswers)::Keeping();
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
    // The kind's own answer, the same as a dynamic cast and without a walk of the class tree.
    const VehicleUnit* otherVehicle = other.AsVehicleUnit();
    key.hulls = static_cast<uint8_t>((vehicle.hiddenHull ? 1 : 0) | (otherVehicle ? 2 : 0) |
                                     (otherVehicle && otherVehicle->hiddenHull ? 4 : 0));
    return key;
}

const bool* HullDownMemo::Find(const Key& key)
{
    return gAnswers.Find(key);
}

void HullDownMemo::Keep(const Key& key, bool hullDown)
{
    gAnswers.Keep(key, hullDown);
}
