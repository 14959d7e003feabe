/*
 * Keeps strike angles at one vehicle in a small ring while a memo is open on the calling thread.
 * The constructor puts the new memo in front and the destructor brings back the one before it, so
 * memos must close in the reverse order of opening, as block scope ensures. Both lookups search
 * the ring and on a miss work the angle out and keep it.
 */
#include "unitkinds/StrikeAngleMemo.h"

#include <bit>

#include "unitkinds/VehicleUnit.h"

namespace {

thread_local StrikeAngleMemo* gOpenMemo = nullptr;

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

} // namespace

StrikeAngleMemo::StrikeAngleMemo(const VehicleUnit& vehicle) : vehicle_(vehicle), outer_(gOpenMemo)
{
    gOpenMemo = this;
}

StrikeAngleMemo::~StrikeAngleMemo()
{
    gOpenMemo = outer_;
}

StrikeAngleMemo* StrikeAngleMemo::For(const VehicleUnit& vehicle)
{
    // An outer memo is not searched, so its vehicle gets no kept angles while a memo for another
    // vehicle is open inside it.
    return gOpenMemo && &gOpenMemo->vehicle_ == &vehicle ? gOpenMemo : nullptr;
}

const StrikeAngleMemo::Entry* StrikeAngleMemo::Find(const Entry& key) const
{
    for (int32_t i = 0; i < count_; ++i) {
        const Entry& e = entries_[i];
        if (e.kind == key.kind && e.px == key.px && e.py == key.py && e.height == key.height)
            return &e;
    }
    return nullptr;
}

void StrikeAngleMemo::Keep(const Entry& entry)
{
    entries_[next_] = entry;
    // Once all eight entries are full the oldest gives way: the ninth angle lands at index 0.
    next_ = (next_ + 1) % kEntries;
    if (count_ < kEntries)
        ++count_;
}

float StrikeAngleMemo::Bearing(VehicleUnit& vehicle, float px, float py, bool turret)
{
    StrikeAngleMemo* memo = For(vehicle);
    if (!memo)
        return vehicle.RelativeBearingTo(px, py, turret, true);
    const Entry key{turret ? kTurretBearing : kHullBearing, Bits(px), Bits(py), 0, 0.0f};
    if (const Entry* kept = memo->Find(key))
        return kept->angle;
    Entry entry = key;
    entry.angle = vehicle.RelativeBearingTo(px, py, turret, true);
    memo->Keep(entry);
    return entry.angle;
}

float StrikeAngleMemo::FromAbove(VehicleUnit& vehicle, float px, float py, float height)
{
    StrikeAngleMemo* memo = For(vehicle);
    if (!memo)
        return vehicle.ImpactAngleFromAbove(px, py, height);
    const Entry key{kFromAbove, Bits(px), Bits(py), Bits(height), 0.0f};
    if (const Entry* kept = memo->Find(key))
        return kept->angle;
    Entry entry = key;
    entry.angle = vehicle.ImpactAngleFromAbove(px, py, height);
    memo->Keep(entry);
    return entry.angle;
}
