#include "unitkinds/VehicleArmourSum.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "unitkinds/StrikeAngleMemo.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// The rated point lies this far from the vehicle in each direction.
constexpr float kRatingDistance = 1.0f;
// The hit rating's fixed round: a 75 mm armour-piercing capped shot of a tank gun.
constexpr float kRatingCalibre = 75.0f;
constexpr int32_t kRatingShotKind = 2;
constexpr int32_t kRatingRoundIndex = 1;
constexpr int32_t kRatingRoundType = 8;

// The sum is kept, keyed by all it reads: the bytes of the rated vehicle's type row, the two
// fields the summing type adds (its turret and its front plate bonus), the rated vehicle's kind,
// place, facing, elevation and armour condition, and the date. Turret, pitch and roll are set
// level while it is worked out, and the ratings strike without any draw, so nothing else decides
// it. One slot a hash, overwritten by the next key that falls there. The row's bytes are kept
// in the slot and compared there in place, after the small fields, so a hit copies nothing.
struct SumKey {
    uint32_t x = 0, y = 0, facing = 0, height = 0, condition = 0;
    int32_t kind = 0;
    int32_t date = 0;
    uint32_t turretAndBonus = 0;
    bool operator==(const SumKey&) const = default;
};

struct SumSlot {
    bool used = false;
    SumKey key;
    std::array<uint8_t, sizeof(VehicleTypeRecord)> row{};
    float sum = 0.0f;
};

// About 200 kB: enough for the vehicles of a big battle between their moves.
constexpr size_t kSlots = 256;

SumSlot& SlotFor(const SumKey& key)
{
    static std::array<SumSlot, kSlots> slots;
    uint64_t h = 0xCBF29CE484222325ull;
    for (const uint64_t v : {uint64_t{key.x} << 32 | key.y, uint64_t{key.facing} << 32 | key.height,
                             uint64_t{key.condition} << 32 | static_cast<uint32_t>(key.date),
                             uint64_t{key.turretAndBonus} << 32 | static_cast<uint32_t>(key.kind)})
        h = (h ^ v) * 0x9E3779B97F4A7C15ull + (h >> 29);
    return slots[static_cast<size_t>(h >> 56) % kSlots];
}

} // namespace

float VehicleArmourSumWorkedOut(const VehicleTypeRecord& record, VehicleUnit& rated)
{
    const float keptTurret = rated.turretAngle;
    const float keptPitch = rated.pitch;
    const float keptRoll = rated.roll;
    rated.turretAngle = rated.pitch = rated.roll = 0.0f;
    // Rated at the vehicle's own elevation, so that high ground does not rate it as struck from below.
    const float height = rated.GetElevation();
    auto term = [&](float direction, int32_t location, int32_t aspect) {
        const float a = (rated.facing + direction) * 0.0174533f;
        const float px = rated.x + kRatingDistance * std::cos(a);
        const float py = rated.y + kRatingDistance * std::sin(a);
        return rated.GetArmourAt(px, py, height, 0, location, aspect, true, kRatingCalibre, kRatingShotKind,
                                 kRatingRoundIndex, kRatingRoundType, nullptr);
    };
    float sum = 0.0f;
    {
        // The terms share three points, and the vehicle stays as it is while they are summed.
        const StrikeAngleMemo angles(rated);
        sum = term(0.0f, 2, 0) * 3.6f + term(0.0f, 1, 0) * 8.1f;
        sum += term(90.0f, 2, 1) * 2.4f + term(90.0f, 1, 1) * 5.4f;
        sum += term(180.0f, 2, 2) * 0.6f + term(180.0f, 1, 2) * 1.35f;
        if (record.hasTurret) {
            sum += term(0.0f, 0, 0) * 18.0f * 0.35f * ((record.flags & 0x4000) ? 1.17f : 1.0f);
            sum += term(90.0f, 0, 1) * 4.2f;
            sum += term(180.0f, 0, 2) * 1.05f;
        }
        sum += term(180.0f, 3, 0) * 0.4f + term(180.0f, 4, 0) * 0.6f;
    }
    rated.turretAngle = keptTurret;
    rated.pitch = keptPitch;
    rated.roll = keptRoll;
    return sum;
}

float VehicleArmourSum(const VehicleTypeRecord& record, VehicleUnit& rated)
{
    SumKey key;
    key.x = std::bit_cast<uint32_t>(rated.x);
    key.y = std::bit_cast<uint32_t>(rated.y);
    key.facing = std::bit_cast<uint32_t>(rated.facing);
    key.height = std::bit_cast<uint32_t>(rated.GetElevation());
    key.condition = std::bit_cast<uint32_t>(rated.conditionFactors[0]);
    key.kind = rated.kind;
    key.date = CurrentScenarioDate();
    key.turretAndBonus = (record.hasTurret ? 1u : 0u) | ((record.flags & 0x4000) ? 2u : 0u);
    SumSlot& slot = SlotFor(key);
    const VehicleTypeRecord& row = rated.Type();
    if (slot.used && slot.key == key && std::memcmp(slot.row.data(), &row, slot.row.size()) == 0)
        return slot.sum;
    slot.key = key;
    std::memcpy(slot.row.data(), &row, slot.row.size());
    slot.sum = VehicleArmourSumWorkedOut(record, rated);
    slot.used = true;
    return slot.sum;
}
