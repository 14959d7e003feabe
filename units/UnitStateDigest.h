#pragma once
#include <cstddef>
#include <cstdint>

#include "units/Unit.h"

// FNV-1a over plain values: two states folded to the same number are taken to be the same.
struct StateDigest {
    uint64_t value = 14695981039346656037ull;
    void AddBytes(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
    template <typename T> void Add(const T& v) { AddBytes(&v, sizeof v); }
};

// A unit's plotted orders: its waypoints with their order types, plot states and hide marks.
inline void AddUnitOrders(StateDigest& d, const Unit& u)
{
    d.Add(u.waypointCount);
    const int32_t count = u.waypointCount < Unit::kMaxWaypoints ? u.waypointCount : Unit::kMaxWaypoints;
    for (int32_t i = 0; i < count; ++i) {
        const Waypoint& w = u.waypoints[i];
        d.Add(w.x);
        d.Add(w.y);
        d.Add(w.orderType);
        d.Add(w.plotState);
        d.Add(w.hide);
    }
}

// What a unit is and does that shows on the battlefield and plays out in the battle: place,
// facing, stress, presence, what the enemy knows of it, losses, posture and its orders. Its
// links to other units are left to the caller, which knows how to name them (an address serves
// within one run, a place in the unit list across runs); so are its men's figure states, which
// drawing moves on and the rules never read.
inline void AddUnitState(StateDigest& d, const Unit& u)
{
    d.Add(u.x);
    d.Add(u.y);
    d.Add(u.facing);
    d.Add(u.stress);
    d.Add(u.active);
    d.Add(u.removed);
    d.Add(u.spottedLevel);
    d.Add(u.contactLost);
    d.Add(u.casualties);
    d.Add(u.hide);
    d.Add(u.heightAboveGround);
    d.Add(u.barrelElevation);
    AddUnitOrders(d, u);
}
