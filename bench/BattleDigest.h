#pragma once
// What a computed minute came to, folded into one number: work that makes the computation
// faster must leave it as it was.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "units/Unit.h"

inline uint64_t ComputedMinuteDigest(Battle& battle)
{
    uint64_t digest = 1469598103934665603ull;
    const auto fold = [&digest](uint32_t value) {
        for (int k = 0; k < 4; ++k, value >>= 8)
            digest = (digest ^ (value & 0xFF)) * 1099511628211ull;
    };
    for (int i = 0; i < battle.EventList().Count(); ++i) {
        const auto* event = static_cast<const BattleEvent*>(battle.EventList().GetAt(i));
        fold(event->kind);
        fold(static_cast<uint32_t>(event->dueStep));
        fold(std::bit_cast<uint32_t>(event->x));
        fold(std::bit_cast<uint32_t>(event->y));
    }
    for (int i = 0; i < battle.UnitList().Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(battle.UnitList().GetAt(i));
        fold(std::bit_cast<uint32_t>(unit->x));
        fold(std::bit_cast<uint32_t>(unit->y));
        fold(static_cast<uint32_t>(unit->casualties));
    }
    return digest;
}

// The digest as two counters, each exact in a double.
inline void ReportMinuteDigest(benchmark::State& state, Battle& battle)
{
    const uint64_t digest = ComputedMinuteDigest(battle);
    state.counters["digestHigh"] = static_cast<double>(digest >> 32);
    state.counters["digestLow"] = static_cast<double>(digest & 0xFFFFFFFFu);
}
