/*
 * Rates the main gun, machine guns and flame arms of a vehicle type, and keeps the answers in a
 * fixed table while one still period lasts. FindVehicleArmsWorth builds a key from the row and the
 * question, then gives back the slot's answer or has WorkOutVehicleArmsWorth fill it anew. The
 * working may also leave its mark on the plates of the reference type, so the slot stores those
 * bytes too and a hit writes them back.
 */
#include "unitkinds/VehicleArmsWorth.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/Random.h"
#include "units/GameDataTables.h"
#include "units/fire/FireFactors.h"
#include "units/sight/SightLineMemo.h"
#include "units/weapons/SmallArmRules.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr uint32_t kFlameClass = 4;
constexpr int32_t kTraverseLimited = 5;
constexpr int32_t kRearMachineGun = 48;

struct Key {
    const VehicleTypeRecord* record = nullptr;
    uint32_t shotsPerMinute = 0;
    int32_t supportKind = 0;
    int32_t nation = 0;
    int32_t date = 0;
    uint32_t draws = 0;
    uint8_t flags = 0;
    bool operator==(const Key&) const = default;
};

struct Slot {
    // Zero marks a slot never filled; it cannot match, because FindVehicleArmsWorth returns before
    // the lookup when the period is 0.
    uint64_t stillPeriod = 0;
    Key key;
    VehicleArmsWorth worth;
    // Whether the working asked for a temporary vehicle's armour, and the plates it left.
    bool asked = false;
    uint8_t plates[sizeof VehicleTypeRecord::packed148] = {};
};

// A scoring pass weighs a few vehicles; a battle's vehicles in one period fit with room to spare.
constexpr size_t kSlots = 64;

Slot& SlotFor(const Key& key)
{
    static std::array<Slot, kSlots> slots;
    uint64_t h = 0xCBF29CE484222325ull;
    for (const uint64_t v : {uint64_t{std::bit_cast<uintptr_t>(key.record)},
                             uint64_t{key.shotsPerMinute} << 32 | static_cast<uint32_t>(key.supportKind),
                             uint64_t{static_cast<uint32_t>(key.nation)} << 32 | key.flags})
        h = (h ^ v) * 0x9E3779B97F4A7C15ull + (h >> 29);
    // The top six bits pick one of the 64 slots. Date and draws are compared but not hashed, so an
    // answer for a new date overwrites the old one in the same slot.
    return slots[static_cast<size_t>(h >> 58) % kSlots];
}

} // namespace

VehicleArmsWorth WorkOutVehicleArmsWorth(const VehicleTypeRecord& record, const VehicleArmsQuestion& question)
{
    VehicleArmsWorth worth;
    if (question.hasGun) {
        float traverse = 0.0f;
        // Limits of 10 and 20 add up to 30 and give 0.9 + 0.000667 * 30 = 0.92. The cap at 45
        // holds this branch to about 0.93, below the 0.96 that class 0 gets.
        if (record.traverseClass == static_cast<uint32_t>(kTraverseLimited))
            traverse = 0.9f + 0.000667f * std::min(45.0f, static_cast<float>(std::abs(record.leftTraverse) +
                                                                             std::abs(record.rightTraverse)));
        else
            traverse = 0.96f + 0.02f * static_cast<float>(record.traverseClass);
        worth.mainGun =
            WeaponFirepowerAtRange(static_cast<int32_t>(record.mainWeapon), question.shotsPerMinute,
                                   static_cast<float>(record.mainWeaponLoad), question.supportKind,
                                   question.lateRow, question.nation, true, traverse);
    }

    // Machine guns by pool of rounds, and flame.
    const VehiclePartRecord* part = gVehiclePartTable.Find(static_cast<int32_t>(record.modelCode));
    const bool exposedMount = part && part->exposedMount != 0;
    const uint32_t arms[3] = {record.mg1SmallArm, record.mg2SmallArm, record.mg3SmallArm};
    const int32_t counts[3] = {record.mg1Count, record.mg2Count, record.mg3Count};
    int32_t poolSize[2] = {0, 0};
    // The guns on each pool must all be counted before the second loop can share out the rounds.
    // The first mount takes one share whatever its count, though its firepower is still multiplied
    // by that count.
    for (int i = 0; i < 3; ++i) {
        if (arms[i] == static_cast<uint32_t>(kNoSmallArm))
            continue;
        const int32_t pool = SmallArmClassCode(static_cast<int32_t>(arms[i]));
        if (pool < 2)
            poolSize[pool] += i == 0 ? 1 : counts[i];
    }
    const int32_t poolRounds[2] = {record.ordinaryRounds, record.mgRounds};
    float machineGuns = 0.0f;
    float flame = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (arms[i] == static_cast<uint32_t>(kNoSmallArm))
            continue;
        const int32_t s = static_cast<int32_t>(arms[i]);
        const float c = static_cast<float>(counts[i]);
        // Flame arms take no share of a pool; their own rounds scale the total once, after the
        // loop.
        if (gSmallArmTable.Row(s).armClass == kFlameClass) {
            float w = 0.14f;
            if (i == 0)
                w *= 0.8f;
            else if (i == 2 && !record.thirdMountFlag)
                w *= 0.25f;
            flame += c * w * SmallArmFirepowerAtRange(s, 1.0f, 4);
            continue;
        }
        float w = 0.2f;
        if (i == 0)
            w *= 0.8f;
        else if (i == 2 && exposedMount && !record.thirdMountFlag)
            w *= 0.3f;
        float f = c * w * SmallArmFirepowerAtRange(s, 150.0f, 4);
        if (i == 2 && s == kRearMachineGun)
            f *= record.crew <= 3 ? 0.25f : 0.5f;
        const int32_t pool = SmallArmClassCode(s);
        // A pool of no guns has no rounds to share out.
        const int32_t n = poolSize[pool] > 0 ? poolRounds[pool] / poolSize[pool] : 0;
        // With 200 rounds between two guns, n is 100, left is 0.5 and the factor is 0.875. No
        // rounds give 0, and 200 a gun give 1.
        const float left = 1.0f - 0.005f * static_cast<float>(n);
        machineGuns += f * (1.0f - left * left * left);
    }
    worth.machineGuns = machineGuns;
    // Settled before the rounds scale the term, so flame with no rounds still counts as flame. The
    // factor 0.0125 is 1/80: 40 rounds halve the term.
    worth.hasFlame = flame != 0.0f;
    if (worth.hasFlame && record.flameRounds < 80)
        flame *= static_cast<float>(record.flameRounds) * 0.0125f;
    worth.flame = flame;
    worth.exposedMount = exposedMount;
    return worth;
}

VehicleArmsWorth FindVehicleArmsWorth(const VehicleTypeRecord& record, const VehicleArmsQuestion& question)
{
    const uint64_t still = SightLineMemo::StillPeriod();
    if (still == 0)
        return WorkOutVehicleArmsWorth(record, question);
    Key key;
    key.record = &record;
    key.date = CurrentScenarioDate();
    if (question.hasGun) {
        key.shotsPerMinute = std::bit_cast<uint32_t>(question.shotsPerMinute);
        key.supportKind = question.supportKind;
        key.nation = question.nation;
        const bool draws = TemporaryVehicleArmourDraws();
        // The generator's state enters the key only when a draw can decide a plate; otherwise any
        // draw made elsewhere would spoil the kept answer. Flag 4 tells a real state of 0 from no
        // draws.
        key.draws = draws ? gRandom.State() : 0;
        key.flags = static_cast<uint8_t>(1 | (question.lateRow ? 2 : 0) | (draws ? 4 : 0));
    }
    Slot& slot = SlotFor(key);
    // Slots from an earlier period are not cleared; their old period number makes them miss.
    if (slot.stillPeriod == still && slot.key == key) {
        if (slot.asked)
            if (VehicleTypeRecord* reference = gVehicleTypeTable.FindMutable(kReferenceVehicleType))
                std::memcpy(reference->packed148, slot.plates, sizeof slot.plates);
        return slot.worth;
    }
    // A changed count after the working shows that it asked for the temporary vehicle's armour.
    // Only then do the reference plates need keeping.
    const uint64_t askingsBefore = TemporaryVehicleArmourAskings();
    slot.worth = WorkOutVehicleArmsWorth(record, question);
    slot.asked = TemporaryVehicleArmourAskings() != askingsBefore;
    if (slot.asked)
        if (const VehicleTypeRecord* reference = gVehicleTypeTable.Find(kReferenceVehicleType))
            std::memcpy(slot.plates, reference->packed148, sizeof slot.plates);
    slot.key = key;
    slot.stillPeriod = still;
    return slot.worth;
}
