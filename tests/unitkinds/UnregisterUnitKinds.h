#pragma once
#include <cstdint>

#include "units/UnitFactory.h"

// Takes every unit kind's maker and set-up away again: a test that registered the real kinds
// leaves the process as it found it, for the tests that run after it.
inline void UnregisterUnitKinds()
{
    for (int32_t kind = 0; kind < 4; ++kind) {
        RegisterUnitKind(kind, nullptr);
        RegisterUnitSetUp(kind, nullptr);
    }
}
