#pragma once
// The last armour hit the replay reported on a vehicle, read by name from where the vehicle keeps
// it: the values location, face, penetration and casualties (the block's fifth value is never
// filled by a hit report); the flags in the places of the hit notices (shell broke up in the
// partial-hit notice's), the plain hit in the last.
#include <cstdint>

class VehicleUnit;

struct VehicleHitRecord {
    int32_t step = -1;
    // 0 turret or superstructure, 1 upper hull, 2 lower hull, 3 and 4 top, 5 running gear, 6 weapon.
    int32_t location = 0;
    // 0 front, 1 side, 2 rear (a pillbox's rear door).
    int32_t face = 0;
    // 0 none, 1 partial, 2 full.
    int32_t penetration = 0;
    int32_t casualties = 0;
    bool immobilised = false;
    bool damaged = false;
    bool shellBrokeUp = false;
    bool ricochet = false;
    bool weakPoint = false;
    bool flaking = false;
    bool plainHit = false;
};

VehicleHitRecord LastHitRecord(const VehicleUnit& vehicle);
void StoreLastHitRecord(VehicleUnit& vehicle, const VehicleHitRecord& record);
