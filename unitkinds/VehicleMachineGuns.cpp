// The vehicle's small arms beside its main gun: three mounts, each with its reload timer, its arc
// and its own search for a target.
#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleQueries.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "opponent/ScoringPassUnits.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitDistance.h"
#include "units/UnitsNear.h"
#include "units/sight/SightLineMemo.h"
#include "units/weapons/SmallArmRules.h"

namespace {

constexpr uint32_t kNarrowPintleFlag = 0x100;
constexpr uint32_t kCoaxialAntiAircraftFlag = 0x100000;
constexpr uint32_t kFlameClass = 4;
// The machine gun in the back of the turret.
constexpr int32_t kRearMachineGun = 48;
constexpr float kStep = 0.025f;
// A mount that found nothing to fire at looks again after this long (seconds).
constexpr float kRetryTime = 1.0f;
// Friends this close to a target keep a machine gun off it.
constexpr float kFriendlyRadius = 20.0f;

float Normalise(float degrees)
{
    degrees = std::fmod(degrees, 360.0f);
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

} // namespace

float VehicleUnit::SmallArmsReloadFactor(float distance)
{
    if (distance >= 150.0f)
        return 1.0f;
    return std::clamp(distance * 0.00481f + 0.2778f, 0.35f, 1.0f);
}

void VehicleUnit::FireSmallArms()
{
    // The machine guns hold with the main gun: their timers wait until the hold is lifted.
    if ((casualties > 0 && GetRemainingMen() < 2 && CanMoveNow()) || HoldsFire())
        return;
    const bool hadTarget = target != nullptr;
    const uint8_t keptArc = coverArcSet;
    if (hadTarget)
        coverArcSet = 0;
    const VehicleTypeRecord& record = Type();
    const uint32_t mountArms[3] = {record.mg1SmallArm, record.mg2SmallArm, record.mg3SmallArm};

    for (int mount = 0; mount < 3; ++mount) {
        float& timer = dutyTimers[mount];
        timer -= kStep;
        if (timer <= kStep)
            timer = 0.0f;
        if (timer == 0.0f) {
            const uint32_t arm = mountArms[mount];
            const SmallArmRecord* armRecord = gSmallArmTable.Find(static_cast<int32_t>(arm));
            selectedSmallArm = arm;
            int32_t n = 0;
            float base = 0.0f;
            switch (mount) {
            case 0:
                n = UsableGunsMount0();
                base = n > 0 && armRecord && armRecord->armClass == kFlameClass ? 7.0f : 11.0f;
                break;
            case 1:
                n = UsableGunsMount1(true);
                base = 10.0f;
                break;
            default:
                n = UsableGunsMount2(true);
                base = buttonedUp ? 16.0f : 8.0f;
                break;
            }
            if (n > 0 && armRecord) {
                float direction = facing;
                float arc = 22.5f;
                bool turretMount = false;
                if (mount == 1) {
                    direction = Normalise(facing + turretAngle);
                    arc = 5.0f;
                    turretMount = true;
                } else if (mount == 2) {
                    if (arm == static_cast<uint32_t>(kRearMachineGun)) {
                        // The gun in the back of the turret looks the other way from the main gun.
                        direction = Normalise(facing + turretAngle + 180.0f);
                    } else {
                        arc = record.flags & kNarrowPintleFlag ? 40.0f : 181.0f;
                    }
                }
                // The search scores its candidates as this machine gun, not as the main gun: the
                // alternate-weapon flag, which the burst fires under, stands from the search on.
                const uint8_t keptAlternate = alternateWeapon;
                alternateWeapon = 1;
                const bool antiAir =
                    (mount == 2 || (mount == 1 && (record.flags & kCoaxialAntiAircraftFlag))) &&
                    armRecord->antiAircraft != 0;
                Unit* found = nullptr;
                if (!FindSmallArmsTarget(direction, arc, static_cast<float>(armRecord->range), turretMount,
                                         &found, mount == 0, antiAir)) {
                    timer = kRetryTime;
                } else {
                    // Scoring the candidates tries the vehicle's other mounts on the same field:
                    // the guns that fire, and are heard, are this mount's.
                    selectedSmallArm = arm;
                    FireMount(mount, arm, n, base, found);
                }
                alternateWeapon = keptAlternate;
            }
        }
        if (!noSecondary && !HasUsableSecondary(true))
            noSecondary = 1;
    }
    selectedSmallArm = kNoSmallArm;
    if (hadTarget)
        coverArcSet = keptArc;
}

void VehicleUnit::FireMount(int32_t mount, uint32_t arm, int32_t n, float base, Unit* found)
{
    uint8_t& rounds = specialRounds[std::clamp(SmallArmClassCode(static_cast<int32_t>(arm)), 0, 2)];
    if (rounds < n) {
        n = rounds;
        rounds = 0;
    } else {
        rounds = static_cast<uint8_t>(rounds - n);
    }
    Unit* keptTarget = target;
    const uint8_t keptArea = areaTarget;
    const uint8_t keptAlternate = alternateWeapon;
    target = found;
    if (found)
        areaTarget = 0;
    alternateWeapon = 1;
    // A burst's strength is the gun's firepower scaled by how often the mount fires: rounds a
    // minute at the mount's base reload time.
    fireRate = 60.0f / base;
    for (int32_t i = n - 1; i >= 0; --i)
        ResolveFireAt(kNoRound, 20 * i);
    alternateWeapon = keptAlternate;
    float r = base * (0.8f + 0.4f * RandomUnit());
    float distance = 0.0f;
    if (found) {
        const float dx = found->x - x;
        const float dy = found->y - y;
        const float dz = found->GetElevation() - GetElevation();
        distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    } else {
        distance = DistanceToGroundPoint(areaX, areaY);
    }
    r *= SmallArmsReloadFactor(distance);
    dutyTimers[mount] = r;
    target = keptTarget;
    areaTarget = keptArea;
    if (!target && !areaTarget && !HasWeapon(0) && found) {
        target = found;
        noSecondary = 0;
    }
}

bool VehicleUnit::FindSmallArmsTarget(float direction, float arc, float range, bool turretMount, Unit** out,
                                      bool hullMount, bool antiAir)
{
    if (out)
        *out = nullptr;
    if (areaTarget && !smokeFire && IsWithinBearing(direction, arc, areaX, areaY) &&
        DistanceToGroundPoint(areaX, areaY) <= range && CanSeePoint(areaX, areaY))
        return true;
    if (!gBattle)
        return false;
    ObjectList& units = gBattle->UnitList();
    const SmallArmRecord* arm = gSmallArmTable.Find(static_cast<int32_t>(selectedSmallArm));
    const bool keepClear = !arm || arm->armClass == kFlameClass;
    gBestTargetScore = -1.0f;
    gBestTargetUnit = nullptr;
    // Only units within the mount's range can pass the tests below, and what they ask before
    // the range changes nothing: the units near enough, in list order, are all the loop needs
    // to see. The list is the search's own, as scoring a target asks a great deal on the way.
    std::vector<int32_t> near;
    FindUnitsNear(units, x, y, range, near);
    // The search moves nothing and changes no unit's target: each candidate's lines, and who is
    // armoured and who fires at whom, are worked out once for all the questions of the search.
    const SightLineMemo lines;
    ScoringPassUnits pass(units);
    for (const int32_t i : near) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        if (turretMount && u != target)
            continue;
        if (u == this || u->side == side || !u->active || !u->IsActive())
            continue;
        if ((u->kind == kAircraft && !antiAir) || u->kind == kFortification)
            continue;
        if (u->IsCaptured() || u->IsPassenger(true))
            continue;
        if (UnitDistance3D(*this, *u) >= range || !IsWithinBearing(direction, arc, u->x, u->y))
            continue;
        if (!CanSee(u))
            continue;
        if (hullMount && IsHullDownTo(u))
            continue;
        if (keepClear && FindUnitInRect(units, u->x, u->y, SideNumberOf(side), this, kFriendlyRadius))
            continue;
        // Weighed as the vehicle's own target choice: with a main gun that is the gun's score,
        // bearing and time to bear included, unless the coaxial gun is free to take the candidate.
        // So a vehicle without a free coaxial gun fires its other mounts only where its main gun
        // would engage too, whatever the mount's own arc.
        ScoreAgainst(u, true);
    }
    Unit* best = gBestTargetUnit;
    if (out)
        *out = best;
    return best != nullptr;
}
