#include <memory>

#include "framework/Random.h"

#include "unitkinds/VehicleUnit.h"
#include "units/ArmourPenetration.h"
#include "units/ArmourValueSearch.h"
#include "units/GameDataTables.h"
#include "units/WeaponRatings.h"
#include "units/WeaponRounds.h"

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

} // namespace

float ArmourValueOnTemporaryVehicle(bool forceZero, float range, float angle, float calibre,
                                    int32_t roundKind, int32_t weapon)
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
