/*
 * Finds the thickest plate still defeated by writing trial thicknesses into the reference record
 * and asking the callback about each, overshooting and turning back in shrinking steps. The
 * callback has to judge that same record, since the thickness is not passed to it.
 */
#include "units/fire/ArmourValueSearch.h"

#include <cstddef>
#include <cstring>

#include "units/GameDataTables.h"

namespace {

// No round of the period defeats more; the search stops there whatever the trial says.
constexpr int kMaxTrials = 1000;

void SetPlates(VehicleTypeRecord& reference, float t, float angle)
{
    // A trial that never fails takes t to 999 x 50 = 49,950, more than 16 bits hold.
    const int16_t thickness = static_cast<int16_t>(t < 32767.0f ? t : 32767.0f);
    const int16_t slope = static_cast<int16_t>(angle);
    auto* bytes = reinterpret_cast<uint8_t*>(&reference);
    for (int i = 0; i < VehicleTypeRecord::kArmourCount; ++i) {
        std::memcpy(bytes + offsetof(VehicleTypeRecord, packed148) + 4 * i, &thickness, sizeof thickness);
        std::memcpy(bytes + offsetof(VehicleTypeRecord, packed148) + 2 + 4 * i, &slope, sizeof slope);
    }
}

} // namespace

float SearchDefeatedArmour(VehicleTypeRecord& reference, float angle, ArmourTrial trial, void* context)
{
    float t = 0.0f;
    float step = 50.0f;
    float kept = 0.0f;
    bool previous = true;
    for (int n = 0; n < kMaxTrials && (step > 0.0f || step < -0.5f); ++n) {
        SetPlates(reference, t, angle);
        const bool defeats = trial(context);
        if (defeats && t > kept)
            kept = t;
        // If plates up to 120 mm are defeated, 150 fails and the step becomes -20; 130 fails, 110
        // passes and the step becomes 8.
        if (defeats != previous)
            step *= -0.4f;
        previous = defeats;
        // Keeps the thickness above 0 by going down to 0.7 t instead. A failure at 0 makes the
        // step 0, which ends the search with 0.
        if (step < 0.0f && t + step <= 0.0f)
            step = -0.3f * t;
        t += step;
    }
    return kept;
}
