// What a vehicle is worth as one number: room for passengers, the main gun's firepower at its
// rate of fire, machine guns and flame with their rounds, the armour all round, mobility and
// size, and the type's flags; and how readily the type is to be had.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Random.h"
#include "unitkinds/VehicleArmourSum.h"
#include "unitkinds/VehicleArmsWorth.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/fire/FireFactors.h"
#include "units/weapons/SmallArmRules.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// Who has a type how readily: five rows of 60 bytes, the first that fits the unit's force and the
// scenario's region counts.
constexpr int kAvailabilityRows = 5;
constexpr int32_t kAnyForce = 51;
constexpr int32_t kAnyRegion = 4;
// The stride is taken from the first two rows' offsets, and the asserts below pin the fifth row to
// the same layout, since rows are reached by address and not by field name.
constexpr size_t kAvailabilityRowBytes =
    offsetof(VehicleTypeRecord, availRow2Enabled) - offsetof(VehicleTypeRecord, availRow1Enabled);
static_assert(kAvailabilityRowBytes == 60);
static_assert(offsetof(VehicleTypeRecord, availRow5Enabled) ==
              offsetof(VehicleTypeRecord, availRow1Enabled) + 4 * kAvailabilityRowBytes);
static_assert(offsetof(VehicleTypeRecord, availRow5Months) - offsetof(VehicleTypeRecord, availRow5Enabled) ==
              offsetof(VehicleTypeRecord, availRow1Months) - offsetof(VehicleTypeRecord, availRow1Enabled));

struct AvailabilityRow {
    bool enabled;
    int32_t region;
    int32_t force;
    // Points into the type record itself, so a row must not outlive the record it was read from.
    const uint8_t* months;
};

AvailabilityRow AvailabilityRowOf(const VehicleTypeRecord& record, int row)
{
    // This is the record's start moved on by whole rows, not the row's own start, so the first
    // row's offsets can be added unchanged: row 2 moves it 120 bytes.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&record) + row * kAvailabilityRowBytes;
    uint16_t force = 0;
    // The force takes two bytes and is copied out, which needs no alignment at that address; the
    // region is a single byte.
    std::memcpy(&force, base + offsetof(VehicleTypeRecord, availRow1Force), sizeof force);
    return {base[offsetof(VehicleTypeRecord, availRow1Enabled)] != 0,
            base[offsetof(VehicleTypeRecord, availRow1Region)], force,
            base + offsetof(VehicleTypeRecord, availRow1Months)};
}

constexpr int32_t kLoadClass = 5;

float PowerPerWeight(const VehicleTypeRecord& record)
{
    // A type without weight has no power per weight rather than an endless one.
    return record.weight > 0 ? static_cast<float>(record.enginePower) / static_cast<float>(record.weight)
                             : 0.0f;
}

// The armour-quality factor a fresh vehicle of the type may expect at the date.
float ExpectedArmourQuality(const VehicleTypeRecord& record)
{
    if (CurrentScenarioDate() < 4403)
        return 1.0f;
    if (record.armourQuality == 4)
        return 0.9475f;
    if (record.armourQuality == 5)
        return 0.895f;
    return 1.0f;
}

} // namespace

float VehicleUnit::ArmourSum(VehicleUnit& rated)
{
    return VehicleArmourSum(Type(), rated);
}

// Points are added up first, then multiplied by flags, armour and mobility, and last scaled by
// quality and nation. With useCopy set, a fresh unit of the same type, force and quality is rated,
// so this unit's casualties and held target do not slow the rate of fire.
float VehicleUnit::GetValue(int32_t useCopy, int32_t)
{
    const VehicleTypeRecord& record = Type();
    if (record.vehicleClass == static_cast<uint32_t>(kLoadClass))
        return 10.0f;

    std::unique_ptr<VehicleUnit> copy;
    if (useCopy) {
        // The copy's set-up draws must not move the simulation's generator.
        const uint32_t drawsBefore = gRandom.State();
        copy = std::make_unique<VehicleUnit>();
        copy->InitialiseFromType(typeIndex, forceIndex, quality, 0.0f, 0.0f, 0.0f);
        gRandom.Seed(drawsBefore);
    }
    VehicleUnit& rated = copy ? *copy : *this;
    float keptFactors[5];
    // The copy runs to the end of conditionFactors, so keptFactors must be at least as long. A
    // return added between here and the restoring copy at the end would leave a live unit's
    // factors unrestored.
    std::copy(std::begin(rated.conditionFactors), std::end(rated.conditionFactors), keptFactors);
    if (copy)
        rated.conditionFactors[0] = ExpectedArmourQuality(record);

    // Ten capacity and four places give 5 + 10 + 20 = 35 when protected, 5 + 10 + 8 = 23 when not.
    float v = 5.0f + static_cast<float>(record.passengerCapacity) +
              static_cast<float>(record.passengerPlaces) * (record.passengerProtected ? 5.0f : 2.0f);

    VehicleArmsQuestion question;
    question.hasGun = HasWeapon(0);
    if (question.hasGun) {
        // GetFireRange gives a reload time here, not a distance. Neither call randomises, so the
        // value is repeatable: 7.5 for reloading and 2.5 for laying make a cycle of 10, or 6 shots
        // per minute.
        const float cycle = rated.GetFireRange(false, 0) + rated.GetAimTime(false, true);
        question.shotsPerMinute = cycle > 0.0f ? 60.0f / cycle : 0.0f;
        question.supportKind = GetSupportRoundKind();
        question.lateRow = side.IsAxis();
        question.nation = GetNationCode();
    }
    const VehicleArmsWorth arms = FindVehicleArmsWorth(record, question);
    if (question.hasGun)
        v += arms.mainGun;
    const bool exposedMount = arms.exposedMount;
    v += arms.machineGuns;
    if (arms.hasFlame)
        v += arms.flame;

    const uint32_t flags = record.flags;
    // Flags 0x10, 0x20, 0x40 and 0x80 can also slow the reload in GetFireRange, so they weigh here
    // on top of a lower rate of fire. Weapon kind 6 is spared that there.
    if (flags & 0x10)
        v *= GetWeaponKind() == 6 ? 0.95f : 0.76f;
    if (flags & 0x40)
        v *= 0.94f;
    if (flags & 0x80)
        v *= 0.97f;
    if (flags & 0x20)
        v *= 0.85f;
    if (flags & 0x8)
        v *= 1.03f;
    if (flags & 0x8000)
        v *= 0.985f;

    // A pillbox skips armour, size and mobility altogether; its value rests on whether the type
    // has a main gun.
    if (record.vehicleClass == static_cast<uint32_t>(kPillboxClass)) {
        v *= HasWeapon(0) ? 1.9f : 0.125f;
    } else {
        float a = ArmourSum(rated);
        const int32_t coverage = GetArmorCoverage(0);
        if (coverage == 1)
            a *= 0.95f;
        else if (coverage == 2)
            a *= 0.9f;
        if (flags & 0x2)
            a *= 0.97f;
        if (flags & 0x1)
            a *= 0.97f;
        // Dividing by 0.65 raises a turretless type's armour by about 54 percent.
        if (!record.hasTurret)
            a /= 0.65f;
        a /= 34.0f;
        // An armour figure of 100 gives p of about 1.88, while one near zero gives about 0.99.
        // Exactly zero takes the harsher branch below instead.
        if (a != 0.0f) {
            const float p = 2.098339e-09f * a * a * a * a - 1.138539e-06f * a * a * a +
                            1.818574e-04f * a * a - 4.0511e-05f * a + 0.9932406f;
            // A size of zero or less counts as 1, which keeps the division below defined.
            const float size = record.size > 0.0f ? record.size : 1.0f;
            v = v * p / std::pow(size, 0.2f);
            if (exposedMount && rated.HasFiringWeapon(false, true))
                v *= record.gunSteady ? 1.025f : 0.975f;
        } else {
            v *= (flags & 0x400) ? 0.85f : 0.7f;
        }
        if (record.equipmentClass == 3)
            v *= 1.03f;
        else if (record.equipmentClass != 0)
            v *= 1.02f;
        // Neutral at a road speed of 16; 40 gives 1.06.
        v *= static_cast<float>(record.roadSpeed) * 0.0025f + 0.96f;
        // Neutral at 11 power per weight; a type without weight gets 0.912.
        v *= (PowerPerWeight(record) - 11.0f) * 0.008f + 1.0f;
        // Neutral at 12, and 8 gives 1.05. A class 4 type with zero pressure matches no branch and
        // is left as it is.
        if (record.vehicleClass == 4 && record.groundPressure != 0.0f)
            v *= (12.0f - record.groundPressure) * 0.0125f + 1.0f;
        else if (record.vehicleClass == 1)
            v *= 0.94f;
        else if (record.vehicleClass == 0)
            v *= 0.88f;
    }

    // Draws values together around 83: 100 becomes 97, and 50 becomes 56.
    v = v * 0.82f + 15.0f;
    if (!stateFlags[2] && IsSquad()) {
        v *= 0.95f;
        if (flags & 0x10000)
            v *= 0.94f;
    }
    const float result = ScaleByQualityAndNation(v);
    // This matters for a live unit only, as a copy is destroyed on return.
    std::copy(std::begin(keptFactors), std::end(keptFactors), rated.conditionFactors);
    return result;
}

float VehicleUnit::GetAvailabilityFactor()
{
    // A running battle takes precedence over the operation.
    const Scenario* scenario = gBattle ? static_cast<const Scenario*>(gBattle) : gOperation;
    if (!scenario || scenario->RaritySetting() == 2)
        return 1.0f;
    const VehicleTypeRecord& record = Type();
    if (scenario->RaritySetting() == 1)
        return DateTableFactor(record.perBattle);
    const int32_t region = scenario->Region();
    // The first match wins, so a row open to any force and any region hides all rows after it.
    // With no match, the type's general availability is used.
    for (int row = 0; row < kAvailabilityRows; ++row) {
        const AvailabilityRow r = AvailabilityRowOf(record, row);
        if (r.enabled && (r.force == forceIndex || r.force == kAnyForce) &&
            (r.region == region || r.region == kAnyRegion))
            return AgeFactorForDate(record.firstDate, r.months);
    }
    return AgeFactorForDate(record.firstDate, record.availability);
}
