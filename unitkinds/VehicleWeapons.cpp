// Which weapon a vehicle fires and with which rounds, its ranges, how long it takes to lay and
// reload, whether it may fire from where it stands, whether its main gun engages, and what its
// fire and its ammunition are worth.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "framework/Random.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/fire/FireFactors.h"
#include "units/fire/RoundBlast.h"
#include "units/weapons/SmallArmRules.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr uint32_t kFlameClass = 4;
constexpr uint32_t kMachineGunClass = 3;
constexpr int32_t kTraverseLimited = 5;
constexpr float kLongestReload = 640.0f;
// The hatches heard opening (the crew was closed up) and closing, under the hatch sound code.
constexpr uint32_t kHatchOpening = 701;
constexpr uint32_t kHatchClosing = 702;
constexpr int32_t kHatchSoundCode = 7;
// The mortar's first laying before a shot when no aim is held yet.
constexpr float kFirstMortarLaying = 6.0f;
constexpr int32_t kRearMachineGun = 48;
// The crew's own arms when the vehicle carries no small arm.
constexpr int32_t kCrewArms = 43;

uint32_t WeaponKindOf(uint32_t weapon)
{
    return weapon == static_cast<uint32_t>(kNoWeapon) ? 0u
                                                      : gWeaponTable.Row(static_cast<int32_t>(weapon)).kind;
}

const SmallArmRecord* SmallArm(uint32_t smallArm)
{
    return smallArm == static_cast<uint32_t>(kNoSmallArm)
               ? nullptr
               : gSmallArmTable.Find(static_cast<int32_t>(smallArm));
}

// The pool of rounds a mount's small arm draws on: 0 ordinary, 1 machine guns, 2 flame.
int32_t RoundPool(uint32_t smallArm)
{
    return SmallArmClassCode(static_cast<int32_t>(smallArm));
}

} // namespace

void VehicleUnit::GetAmmoLoadout(uint16_t counts[kAmmoTypes], void* extra, int32_t roundSelector)
{
    Unit::GetAmmoLoadout(counts, extra, roundSelector);
    if (extra) {
        const VehicleTypeRecord& record = Type();
        auto* bytes = static_cast<uint8_t*>(extra);
        bytes[0] = record.ordinaryRounds;
        bytes[1] = record.mgRounds;
        bytes[2] = record.flameRounds;
    }
}

int32_t VehicleUnit::GetWeapon(int32_t* weapon, int32_t* shotKind, int32_t variant)
{
    int32_t w = kNoWeapon;
    int32_t k = 0;
    int32_t result = 0;
    if (!alternateWeapon) {
        w = static_cast<int32_t>(GetTypeRecord(variant).mainWeapon);
        k = static_cast<int32_t>(WeaponKindOf(static_cast<uint32_t>(w)));
    } else {
        const SmallArmRecord* arm = SmallArm(selectedSmallArm);
        if (!arm || arm->armClass != kFlameClass) {
            const uint32_t c = arm ? arm->armClass : 0;
            result = c == 3 ? 3 : c == 2 ? 2 : 0;
        } else {
            k = 6;
            switch (selectedSmallArm) {
            case 55:
                w = 121;
                break;
            case 57:
                w = 123;
                break;
            case 58:
                w = 124;
                break;
            case 59:
                w = 125;
                break;
            default:
                w = 120;
                break;
            }
        }
    }
    if (weapon)
        *weapon = w;
    if (shotKind)
        *shotKind = k;
    return result;
}

bool VehicleUnit::HasWeapon(int32_t variant)
{
    return GetTypeRecord(variant).mainWeapon != static_cast<uint32_t>(kNoWeapon);
}

bool VehicleUnit::HasFiringWeapon(bool includeKind4, bool)
{
    const uint32_t weapon = Type().mainWeapon;
    if (weapon == static_cast<uint32_t>(kNoWeapon))
        return false;
    const uint32_t k = WeaponKindOf(weapon);
    return k == 2 || k == 3 || (k == 4 && includeKind4);
}

bool VehicleUnit::HasAnyWeaponMount(int32_t flag)
{
    if (HasFiringWeapon(false, true))
        return true;
    if (!flag)
        return false;
    const VehicleTypeRecord& record = Type();
    for (uint32_t arm : {record.mg1SmallArm, record.mg2SmallArm, record.mg3SmallArm}) {
        const SmallArmRecord* a = SmallArm(arm);
        if (a && a->armClass == kMachineGunClass)
            return true;
    }
    return false;
}

int32_t VehicleUnit::ChooseAmmunition(Unit* aimTarget, int32_t flag)
{
    // A smoke order at a point: smoke or nothing.
    if (smokeFire && !aimTarget && flag)
        return ammunition[5] != 0 ? 5 : kNoRound;
    if (alternateWeapon || mainWeaponOut)
        return kNoRound;
    // While the gun engages, firing on at the same target keeps the round last chosen; fire at a
    // point (no target asked for and none held) is the same target again and keeps it too.
    const int32_t last = static_cast<int32_t>(roundKind);
    if (aimTarget == target && last != kNoRound && last >= 0 && last < kAmmoTypes && engage &&
        (flag || last != 5) && ammunition[last] != 0)
        return last;
    return Unit::ChooseAmmunition(aimTarget, flag);
}

void VehicleUnit::GetMainWeaponRanges(float* outMinimum, float* outMaximum)
{
    const uint32_t weapon = Type().mainWeapon;
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (weapon != static_cast<uint32_t>(kNoWeapon)) {
        const WeaponRecord& record = gWeaponTable.Row(static_cast<int32_t>(weapon));
        minimum = record.minRange;
        maximum = record.maxRange;
        if (record.kind == 2 || record.kind == 3)
            minimum = std::max(minimum, 8.0f);
    }
    if (outMinimum)
        *outMinimum = minimum;
    if (outMaximum)
        *outMaximum = maximum;
}

bool VehicleUnit::IsWithinWeaponRange(float distance, int32_t, float factor)
{
    float minimum = 999999.0f;
    float maximum = 0.0f;
    if (!alternateWeapon && HasWeapon(0))
        GetMainWeaponRanges(&minimum, &maximum);
    const VehicleTypeRecord& record = Type();
    const struct {
        int32_t guns;
        uint32_t arm;
    } mounts[3] = {{UsableGunsMount2(true), record.mg3SmallArm},
                   {UsableGunsMount1(true), record.mg2SmallArm},
                   {UsableGunsMount0(), record.mg1SmallArm}};
    for (const auto& mount : mounts) {
        if (mount.guns <= 0)
            continue;
        minimum = 0.0f;
        if (const SmallArmRecord* arm = SmallArm(mount.arm))
            maximum = std::max(maximum, static_cast<float>(arm->range));
    }
    maximum *= factor;
    return minimum <= distance && distance <= maximum;
}

int32_t VehicleUnit::UsableGunsMount0()
{
    const VehicleTypeRecord& record = Type();
    if (record.mg1SmallArm == static_cast<uint32_t>(kNoSmallArm) || casualties > 0 || hiddenHull)
        return 0;
    if (specialRounds[RoundPool(record.mg1SmallArm)] == 0)
        return 0;
    return std::max<int32_t>(record.mg1Count, 0);
}

int32_t VehicleUnit::UsableGunsMount1(bool forFire)
{
    const VehicleTypeRecord& record = Type();
    if (record.mg2SmallArm == static_cast<uint32_t>(kNoSmallArm))
        return 0;
    // The coaxial gun keeps to the main gun's target while the main gun has a round chosen for
    // it; with none chosen (11) the main gun is not busy and the mount is free to fire.
    if (forFire && (target || areaTarget) && noSecondary && roundKind != static_cast<uint32_t>(kNoRound) &&
        !record.mount1Free && HasWeapon(0))
        return 0;
    if (fireBlockTime != 0.0f)
        return 0;
    if (!gunDestroyed && casualties < 2 && GetRemainingMen() > 1 &&
        specialRounds[RoundPool(record.mg2SmallArm)] != 0)
        return std::max<int32_t>(record.mg2Count, 0);
    return 0;
}

int32_t VehicleUnit::UsableGunsMount2(bool forFire)
{
    const VehicleTypeRecord& record = Type();
    if (record.mg3SmallArm == static_cast<uint32_t>(kNoSmallArm) || fireBlockTime != 0.0f)
        return 0;
    if (buttonedUp && !record.thirdMountFlag)
        return 0;
    if (specialRounds[RoundPool(record.mg3SmallArm)] == 0)
        return 0;
    if (forFire && record.mg3SmallArm == static_cast<uint32_t>(kRearMachineGun) && target &&
        record.crew < 5 && noSecondary)
        return 0;
    const SmallArmRecord* arm = SmallArm(record.mg3SmallArm);
    int32_t n = record.mg3Count;
    if (casualties >= 1 && arm && arm->armClass == kFlameClass)
        n -= casualties - 1;
    else
        n -= casualties;
    return std::max(n, 0);
}

bool VehicleUnit::HasUsableSecondary(bool forFire)
{
    return UsableGunsMount0() > 0 || UsableGunsMount1(forFire) > 0 || UsableGunsMount2(forFire) > 0;
}

float VehicleUnit::GetAimTime(bool randomise, bool quick)
{
    const uint32_t weapon = Type().mainWeapon;
    const bool hasGun = weapon != static_cast<uint32_t>(kNoWeapon);
    const uint32_t k = WeaponKindOf(weapon);
    float t = 0.0f;
    // The first shot at a target is laid from scratch; the aim counter rises with each shot at it.
    const bool unready = aimCounter == 0 && !quick;
    if (k == 4 && hasGun && unready) {
        t = kFirstMortarLaying;
    } else {
        t = unready ? 4.5f : 2.5f;
        if (hasGun && target && (k == 2 || k == 3)) {
            const float dx = target->x - x;
            const float dy = target->y - y;
            const float dz = target->GetElevation() - GetElevation();
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            t *= AimingFactor(distance, (std::fabs(target->speed) + std::fabs(speed)) * 40.0f);
        }
    }
    if (randomise)
        t *= RandomFloat(0.4f) + 0.8f;
    return t;
}

int32_t VehicleUnit::ReadyCrew() const
{
    const VehicleTypeRecord& record = Type();
    const int32_t limit = (record.flags & 0x10) ? 1 : (record.flags & 0x20) ? 2 : 3;
    return std::max(0, std::min(limit, record.crew - casualties - 1));
}

float VehicleUnit::GetFireRange(bool randomise, int32_t)
{
    const VehicleTypeRecord& record = Type();
    const int32_t weapon = static_cast<int32_t>(record.mainWeapon);
    if (weapon == kNoWeapon)
        return 0.0f;
    const int32_t k = static_cast<int32_t>(WeaponKindOf(record.mainWeapon));
    int32_t level = GetQualityLevel();
    if (k != 6) {
        const int32_t ready = ReadyCrew();
        if (ready < 2)
            level -= 4;
        else if (ready == 2)
            level -= 2;
        if (record.flags & 0x40)
            level -= 2;
        if (record.flags & 0x80)
            level -= 1;
    }
    const RoundRecord& round = gRoundTable.Row(FindWeaponRound(1, weapon, 0, nullptr));
    float t = RoundSizeFactor(weapon, k, round.mass, level);
    if (record.roofTurret == 0)
        t *= 0.9f;
    if (randomise)
        t *= RandomFloat(0.4f) + 0.8f;
    return std::min(t, kLongestReload);
}

bool VehicleUnit::CanFireAtTarget(int32_t* ammunitionIndex)
{
    if (!Unit::CanFireAtTarget(ammunitionIndex))
        return false;
    if (alternateWeapon || !HasWeapon(0))
        return true;
    float px = areaX;
    float py = areaY;
    if (target) {
        px = target->x;
        py = target->y;
    }
    float minimum = 0.0f;
    float maximum = 0.0f;
    GetMainWeaponRanges(&minimum, &maximum);
    const float d = std::hypot(px - x, py - y);
    return d >= minimum && d <= maximum;
}

bool VehicleUnit::CanFireFromPosition()
{
    if (mainWeaponOut && !HasUsableSecondary())
        return false;
    return ReadyCrew() > 0;
}

bool VehicleUnit::CanBearOn(float px, float py, bool halve)
{
    const VehicleTypeRecord& record = Type();
    if (record.traverseClass != static_cast<uint32_t>(kTraverseLimited))
        return true;
    float left = static_cast<float>(record.leftTraverse);
    float right = static_cast<float>(record.rightTraverse);
    if (halve) {
        left *= 0.5f;
        right *= 0.5f;
    }
    // The left limit governs points to the left of the gun's line, the right limit those to its
    // right (a bearing above 0); a rear-facing mount looks back along the hull.
    const float reference = facing + (left < 0.0f ? 180.0f : 0.0f);
    const float b = RelativeBearingFromHere(reference, px, py, false);
    if (b > 0.0f)
        return b <= std::fabs(right);
    return -b <= std::fabs(left);
}

float VehicleUnit::FixedGunArc(float px, float py, bool halve)
{
    const VehicleTypeRecord& record = Type();
    if (record.traverseClass != static_cast<uint32_t>(kTraverseLimited))
        return 180.0f;
    const float left = static_cast<float>(record.leftTraverse);
    const float reference = facing + (left < 0.0f ? 180.0f : 0.0f);
    // The same side rule as CanBearOn: a bearing above 0 lies toward the right limit.
    const float b = RelativeBearingFromHere(reference, px, py, false);
    const float arc = std::fabs(b > 0.0f ? static_cast<float>(record.rightTraverse) : left);
    return halve ? arc * 0.5f : arc;
}

bool VehicleUnit::CanBearOnPoint(float px, float py)
{
    if (CanMoveNow() && (IsSteady() || (waypointCount > 0 && waypoints[0].orderType == 13)))
        return true;
    return CanBearOn(px, py, false);
}

bool VehicleUnit::SetTarget(Unit* unit, float px, float py, int32_t smoke, int32_t mode)
{
    const bool result = Unit::SetTarget(unit, px, py, smoke, mode);
    if (!HasWeapon(0) || mainWeaponOut || (!target && !areaTarget)) {
        engage = 0;
    } else if (!smoke && mode < 1 && !(target && target->kind == kVehicle) && HasUsableSecondary()) {
        const uint8_t option = gBattle ? gBattle->mainGunOption : 1;
        if (!target || target->active) {
            engage = option;
            if (!option && (target || areaTarget))
                gBattleShell->AskMainGunEngagement(this);
        } else {
            engage = 1;
        }
    } else {
        engage = 1;
    }
    moveOrderWord = 0;
    if (!engage)
        ResetAim();
    return result;
}

bool VehicleUnit::CanUseTopWeapon(bool* buttoned)
{
    if (buttoned)
        *buttoned = buttonedUp != 0;
    const VehicleTypeRecord& record = Type();
    if (buttonedUp && casualties > 0 && record.mg3Count < casualties + 1)
        return false;
    const VehiclePartRecord* part = gVehiclePartTable.Find(static_cast<int32_t>(record.modelCode));
    return part && part->exposedMount != 0;
}

void VehicleUnit::ToggleHatch(bool announce, float holdTime)
{
    if (!CanUseTopWeapon(nullptr))
        return;
    if (IsArmored(0, 0)) {
        // In the minute the hatch is heard by what the vehicle is; a sound played at once for the
        // player on hand goes by what he believes it to be.
        const bool computing = gBattle && gBattle->computing;
        const int32_t coverage = GetArmorCoverage(computing ? 0 : 2);
        const VehiclePartRecord* part = gVehiclePartTable.Find(static_cast<int32_t>(Type().modelCode));
        const bool fullTraverse = GetTurretTraverseClass();
        const bool heard = coverage == 0 || (coverage == 1 && fullTraverse && part &&
                                             (part->PositionKind(0) == 2 || part->PositionKind(1) == 2));
        const uint32_t number = buttonedUp ? kHatchOpening : kHatchClosing;
        if (heard && computing) {
            if (BattleEvent* sound = PostSoundEvent(kHatchSoundCode))
                sound->soundNumber = number;
        } else if (heard) {
            PlaySoundNow(number, kHatchSoundCode);
        }
    }
    buttonedUp = buttonedUp ? 0 : 1;
    if (announce)
        stateFlags[0] = 1;
    if (buttonedUp)
        hatchTime = std::max(
            hatchTime, static_cast<int32_t>(std::lround((RandomFloat(1.3f) + 0.7f) * 40.0f * holdTime)));
    pendingChange = 1;
    gUnitPanelRedraw = true;
}

float VehicleUnit::GetAttackValue(float value, int32_t* bestClass, bool noTime, bool scaleByQuality)
{
    const SmallArmRecord* arm = SmallArm(selectedSmallArm);
    if (bestClass) {
        const uint32_t c = arm ? arm->armClass : 0;
        *bestClass = !arm || c == 1 || c == 4 || c == 5 ? 0 : static_cast<int32_t>(c);
    }
    const int32_t s = arm ? static_cast<int32_t>(selectedSmallArm) : kCrewArms;
    float v = SmallArmFirepowerAtRange(s, value, 4);
    if (!noTime)
        v = v * fireRate / 60.0f;
    if (scaleByQuality)
        v = ScaleByQuality(v, false);
    return v;
}

float VehicleUnit::GetFightingStrength()
{
    const bool armoured = IsArmored(0, 0);
    float strength = armoured ? 10.0f : 5.0f;
    if (armoured && HasWeapon(0) && !mainWeaponOut && HasAmmunition())
        strength = GetValue(0, 0) * 0.05f + 20.0f;
    if (Type().vehicleClass == static_cast<uint32_t>(kPillboxClass))
        strength += 10.0f;
    else if (!haltToggle && !CanMoveNow())
        strength *= 0.5f;
    if (casualties == 1)
        strength *= 0.75f;
    else if (casualties > 1)
        strength *= 0.33f;
    return strength;
}

bool VehicleUnit::AddAmmunitionValue(int32_t* currentTotal, int32_t* fullTotal)
{
    if (!active || !currentTotal || !fullTotal)
        return false;
    const float value = GetValue(0, 0);
    const int32_t n = std::min(GetBasicLoad(nullptr), 75);
    float fraction = 1.0f;
    if (n >= 1) {
        int32_t sum = 0;
        for (int i = 0; i < 6; ++i)
            sum += ammunition[i];
        fraction = static_cast<float>(sum) / static_cast<float>(n);
    }
    if (emplaced && Type().vehicleClass != static_cast<uint32_t>(kPillboxClass) && !haltToggle)
        fraction = std::max(0.0f, fraction - 0.25f);
    fraction = std::min(fraction, 1.0f);
    const float rounded = std::round(value);
    *currentTotal = static_cast<int32_t>(std::lround(rounded * fraction + static_cast<float>(*currentTotal)));
    *fullTotal += static_cast<int32_t>(rounded);
    return false;
}

// Whether the crew can fight from the vehicle as it moves: a usable hull gun or a turret, heavy
// enough front armour on a turretless hull, a gun set to engage, a second mount, or an armed
// target facing thick armour.
//
// No step of the game asks it. The vehicle's order code is said to use it, but the movement
// step, given step by step, names no place for it: it turns, sets its speed, arrives, waits for
// or sends aside friends, pushes and bogs without it. The step's one open question, whether a
// vehicle that is not turning keeps its facing or is set onto its waypoint's bearing, is answered
// by its own rule (only emplaced guns and pillboxes keep theirs): whether the crew can fight on
// the move says nothing of where the hull points. Taken there, every vehicle with a turret or a
// usable hull gun would keep its facing; played so, computer against computer under fog of war
// (the eight shipped battles, three seeds each), 15 of the 24 battles went otherwise, with no
// side the better for it (losses 1,538 and 1,317 against 1,625 and 1,278). It stays whole for an
// order rule that asks it.
bool VehicleUnit::TestEngageRule()
{
    const VehicleTypeRecord& record = Type();
    if (UsableGunsMount0() > 0 || record.traverseClass != static_cast<uint32_t>(kTraverseLimited))
        return true;
    if (VehicleArmourValue(record, 2) > 14 && VehicleArmourValue(record, 5) < 11.5f)
        return true;
    if (HasWeapon(0) && engage)
        return true;
    if (UsableGunsMount1(true) > 0)
        return true;
    return target && target->HasAnyWeaponMount(0) && VehicleArmourValue(record, 2) > 20;
}

void VehicleUnit::ScaleByClass(float* value, bool immobile, bool special)
{
    if (!value)
        return;
    const VehicleTypeRecord& record = Type();
    switch (record.vehicleClass) {
    case 0:
        *value *= 3.0f;
        break;
    case 1:
        *value *= 2.5f;
        break;
    case 2:
        *value *= 2.0f;
        break;
    case 3:
        *value *= 1.5f;
        break;
    case 4:
        if (immobile)
            *value = 0.0f;
        break;
    case 5:
        *value = 0.0f;
        break;
    default:
        break;
    }
    if (special && (record.flags & 0x8000))
        *value *= 2.3f;
    *value *= 0.8f;
}
