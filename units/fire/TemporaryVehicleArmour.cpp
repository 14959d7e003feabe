#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "framework/Random.h"

#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/fire/ArmourPenetration.h"
#include "units/fire/ArmourValueSearch.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// The force that owns the temporary vehicle unless the first is asked for.
constexpr int32_t kRatingForce = 29;
constexpr int32_t kRatingQuality = 2;
// Smoke and other rounds that are never fired at armour.
constexpr uint32_t kSmokeProjectile = 15;
constexpr uint32_t kMarkerProjectile = 16;
// The reference plate is struck square on its front upper hull.
constexpr int32_t kStruckLocation = 1;
constexpr int32_t kStruckFace = 0;
constexpr int32_t kStrikeMode = 1;

struct Trial {
    VehicleUnit* vehicle;
    float range;
    float calibre;
    int32_t roundKind;
    int32_t weapon;
    int32_t roundType;
};

bool RoundDefeatsPlate(void* context)
{
    const Trial& trial = *static_cast<const Trial*>(context);
    VehicleUnit& vehicle = *trial.vehicle;
    StruckPlate plate;
    const float armour = vehicle.GetArmourAt(vehicle.x + trial.range, vehicle.y, vehicle.GetElevation(),
                                             kStrikeMode, kStruckLocation, kStruckFace, true, trial.calibre,
                                             0, trial.roundKind, trial.roundType, &plate);
    const float pen =
        ArmourPenetrationAtRange(false, trial.range, trial.weapon, trial.roundKind, plate.hardFlag,
                                 plate.hardness, plate.thicknessRatio, nullptr, nullptr, nullptr);
    return pen >= armour;
}

// Every answer is kept, keyed by all that decides it: the call's own values (to the bit), the
// date, the bytes of the rows the trials read (the weapon's, its rounds' and the reference type's
// beside the plates the search writes), and the generator's state where the reference type lets a
// draw decide a plate (a poor-plate roll or an extra front plate). The vehicle's set-up draws are
// put back afterwards, so outside those two the generator decides nothing. A kept answer also
// gives back the plates the search left on the reference type.
constexpr size_t kPlatesAt = offsetof(VehicleTypeRecord, packed148);
constexpr size_t kPlatesEnd = kPlatesAt + sizeof VehicleTypeRecord::packed148;
constexpr size_t kRowBytes = sizeof(VehicleTypeRecord) - sizeof VehicleTypeRecord::packed148 +
                             sizeof(WeaponRecord) + WeaponRecord::kRoundRowCount * sizeof(RoundRecord);

struct SearchKey {
    std::array<uint8_t, kRowBytes> rows{};
    uint32_t draws = 0;
    int32_t date = 0;
    uint32_t range = 0;
    uint32_t angle = 0;
    uint32_t calibre = 0;
    int32_t roundKind = 0;
    int32_t weapon = 0;
    bool forceZero = false;
    bool drawsDecide = false;
    bool operator==(const SearchKey&) const = default;
};

struct SearchKeyHash {
    size_t operator()(const SearchKey& key) const
    {
        // The rows seldom differ between keys of the same call values: they are left to the
        // comparison, which keeps the hash cheap.
        uint64_t h = 0xCBF29CE484222325ull;
        for (const uint64_t v :
             {uint64_t{key.draws}, uint64_t{static_cast<uint32_t>(key.date)},
              uint64_t{key.range} << 32 | key.angle, uint64_t{key.calibre},
              uint64_t{static_cast<uint32_t>(key.roundKind)} << 32 | static_cast<uint32_t>(key.weapon),
              uint64_t{key.forceZero} << 1 | uint64_t{key.drawsDecide}})
            h = (h ^ v) * 0x9E3779B97F4A7C15ull + (h >> 29);
        return static_cast<size_t>(h);
    }
};

struct SearchAnswer {
    float kept = 0.0f;
    uint8_t plates[sizeof VehicleTypeRecord::packed148] = {};
};

// Enough for every weapon, round kind and force of a few dates (a key holds the rows, about 1.2 kB,
// so the memo stays under about 5 MB); past it the memo starts again.
constexpr size_t kMemoLimit = 4096;

std::unordered_map<SearchKey, SearchAnswer, SearchKeyHash>& Memo()
{
    static std::unordered_map<SearchKey, SearchAnswer, SearchKeyHash> memo;
    return memo;
}

uint64_t gAskings = 0;

bool DrawsDecide(const VehicleTypeRecord& reference)
{
    return reference.extraPlatePercent != 0 || reference.armourQuality == 4 || reference.armourQuality == 5;
}

SearchKey KeyOf(const VehicleTypeRecord& reference, bool forceZero, float range, float angle, float calibre,
                int32_t roundKind, int32_t weapon)
{
    SearchKey key;
    key.forceZero = forceZero;
    key.range = std::bit_cast<uint32_t>(range);
    key.angle = std::bit_cast<uint32_t>(angle);
    key.calibre = std::bit_cast<uint32_t>(calibre);
    key.roundKind = roundKind;
    key.weapon = weapon;
    key.date = CurrentScenarioDate();
    key.drawsDecide = DrawsDecide(reference);
    key.draws = key.drawsDecide ? gRandom.State() : 0;

    const auto* type = reinterpret_cast<const uint8_t*>(&reference);
    uint8_t* out = key.rows.data();
    const auto take = [&out](const void* bytes, size_t size) {
        std::memcpy(out, bytes, size);
        out += size;
    };
    take(type, kPlatesAt);
    take(type + kPlatesEnd, sizeof(VehicleTypeRecord) - kPlatesEnd);
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    take(&record, sizeof record);
    for (int i = 0; i < WeaponRecord::kRoundRowCount; ++i)
        take(&gRoundTable.Row(record.RoundRow(i)), sizeof(RoundRecord));
    return key;
}

} // namespace

float ArmourValueWorkedOut(bool forceZero, float range, float angle, float calibre, int32_t roundKind,
                           int32_t weapon)
{
    VehicleTypeRecord* reference = gVehicleTypeTable.FindMutable(kReferenceVehicleType);
    if (!reference)
        return 0.0f;
    // The information views ask this too: the temporary vehicle's set-up draws must not move the
    // simulation's generator, or a look at a data sheet would change the battle.
    const uint32_t drawsBefore = gRandom.State();
    auto vehicle = std::make_unique<VehicleUnit>();
    vehicle->InitialiseFromType(kReferenceVehicleType, forceZero ? 0 : kRatingForce, kRatingQuality, 0.0f,
                                0.0f, 0.0f);
    const int32_t row = FindWeaponRound(0, weapon, roundKind, nullptr);
    const RoundRecord* round = gRoundTable.Find(row);
    const uint32_t projectile = round ? round->projectile : 0;
    float kept = 0.0f;
    if (projectile != kSmokeProjectile && projectile != kMarkerProjectile) {
        Trial trial{vehicle.get(), range, calibre, roundKind, weapon, static_cast<int32_t>(projectile)};
        kept = SearchDefeatedArmour(*reference, angle, RoundDefeatsPlate, &trial);
    }
    gRandom.Seed(drawsBefore);
    return kept;
}

float ArmourValueOnTemporaryVehicle(bool forceZero, float range, float angle, float calibre,
                                    int32_t roundKind, int32_t weapon)
{
    ++gAskings;
    VehicleTypeRecord* reference = gVehicleTypeTable.FindMutable(kReferenceVehicleType);
    if (!reference)
        return 0.0f;
    const SearchKey key = KeyOf(*reference, forceZero, range, angle, calibre, roundKind, weapon);
    auto& memo = Memo();
    if (const auto found = memo.find(key); found != memo.end()) {
        std::memcpy(reference->packed148, found->second.plates, sizeof found->second.plates);
        return found->second.kept;
    }
    SearchAnswer answer;
    answer.kept = ArmourValueWorkedOut(forceZero, range, angle, calibre, roundKind, weapon);
    std::memcpy(answer.plates, reference->packed148, sizeof answer.plates);
    if (memo.size() >= kMemoLimit)
        memo.clear();
    memo.emplace(key, answer);
    return answer.kept;
}

uint64_t TemporaryVehicleArmourAskings()
{
    return gAskings;
}

bool TemporaryVehicleArmourDraws()
{
    const VehicleTypeRecord* reference = gVehicleTypeTable.Find(kReferenceVehicleType);
    return reference && DrawsDecide(*reference);
}
