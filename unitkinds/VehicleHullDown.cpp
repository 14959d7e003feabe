// The bow guns a vehicle can still use and whether it stands hull-down toward a point or a unit,
// as the plotting feedback shows them.
#include <algorithm>

#include "map/Battlefield.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/weapons/SmallArmRules.h"

namespace {
constexpr int32_t kNoBowArm = 73;
} // namespace

int32_t VehicleUnit::BowSmallArm() const
{
    return static_cast<int32_t>(Type().mg1SmallArm);
}

int32_t VehicleUnit::UsableBowGunCount()
{
    const VehicleTypeRecord& type = Type();
    const int32_t arm = BowSmallArm();
    if (arm == kNoBowArm || casualties != 0 || emplaced)
        return 0;
    const int32_t pool = std::clamp(SmallArmClassCode(arm), 0, 2);
    if (specialRounds[pool] == 0)
        return 0;
    return type.mg1Count;
}

bool VehicleUnit::IsHullDownTowardPoint(float px, float py)
{
    if (emplaced)
        return true;
    Battlefield* map = Battlefield::Current();
    if (!map)
        return false;
    const float ground = static_cast<float>(map->GroundHeight(px, py));
    const float z = GetElevation();
    float upper = 0.0f, lower = 0.0f, distance = 0.0f;
    if (!map->TraceLineOfSight(false, true, true, px, py, ground, x, y, z, upper, distance))
        return false;
    map->TraceLineOfSight(true, true, true, px, py, ground, x, y, z, lower, distance);
    // The turret is seen and the hull, 1.36 m lower, is not.
    return upper > 0.0f && lower <= 0.0f;
}

bool VehicleUnit::HasLineOfSightTo(Unit* other)
{
    if (!other || Type().vehicleClass == kPillboxClass)
        return false;
    if (!CanSeeUnit(other, nullptr))
        return false;
    if (!IsHullDownTowardPoint(other->x, other->y))
        return false;
    if (auto* vehicle = dynamic_cast<VehicleUnit*>(other))
        return vehicle->IsHullDownTowardPoint(x, y);
    return true;
}

bool IsHullDownToward(Unit& vehicle, Unit& other)
{
    auto* tank = vehicle.kind == Unit::kVehicle ? dynamic_cast<VehicleUnit*>(&vehicle) : nullptr;
    return tank && tank->HasLineOfSightTo(&other);
}
