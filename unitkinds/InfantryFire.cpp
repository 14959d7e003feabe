// How long an infantry unit takes between shots and to bring its weapon to bear, which round it
// fires, how far its weapons reach, and the set-up time of a gun just put down.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/NationRules.h"
#include "units/fire/RoundBlast.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr int32_t kWeaponRange = 9999;
constexpr uint32_t kSpecialWeapon = 188;
// The antitank-type bit of the type's flags: an antitank crew's gun counts as a firing or
// direct-fire weapon only when the caller asks for it (not the accuracy bit, 0x10000).
constexpr uint32_t kAntitankTypeFlag = 0x10;
constexpr uint32_t kQuickSetupFlag = 0x2;
constexpr float kLongestInterval = 640.0f;
// A unit out of ammunition still waits this long before it is asked again.
constexpr float kEmptyInterval = 39.0f;
// A fire point this near is for the unit's charges, not its fire.
constexpr float kThrowingDistance = 30.0f;

float FatigueAndStressFactor(float fatigue, float stress)
{
    return (fatigue + 400.0f) * 0.0025f * (stress + 100.0f) * 0.01f;
}

} // namespace

bool InfantryUnit::HasWeapon188()
{
    return Type().weapon == kSpecialWeapon;
}

bool InfantryUnit::IsOutOfAmmunition()
{
    return ammunition[0] == 0 && !HasWeapon(0) && !IsArtillerySpotter();
}

bool InfantryUnit::ReactionTimeElapsed()
{
    if (!IsPresent() || IsPassenger(false))
        return false;
    if (areaTarget && assaultLevel > 0 && DistanceToGroundPoint(areaX, areaY) <= kThrowingDistance)
        return false;
    return Unit::ReactionTimeElapsed();
}

bool InfantryUnit::HasAmmunition()
{
    // Men who have run dry still count as armed: they keep a short fire range and fall back on
    // their first round.
    return IsOutOfAmmunition() || Unit::HasAmmunition();
}

bool InfantryUnit::GetCrewLossRules(bool* canBeImmobilised, bool* weaponKindOne)
{
    const InfantryTypeRecord& type = Type();
    const bool none = type.weapon == static_cast<uint32_t>(kNoWeapon);
    const uint32_t k = none ? 0 : gWeaponTable.Row(static_cast<int32_t>(type.weapon)).kind;
    const bool crewWeapon = none ? (type.figureKind[0] == 3 || type.figureKind[0] == 4) : true;
    if ((none || k == 5 || k == 6 || k == 7) && !(none && crewWeapon)) {
        if (canBeImmobilised)
            *canBeImmobilised = false;
        if (weaponKindOne)
            *weaponKindOne = false;
        return false;
    }
    if (canBeImmobilised)
        *canBeImmobilised = type.speedClass > 1;
    if (weaponKindOne)
        *weaponKindOne = !none && k == 1;
    return true;
}

float InfantryUnit::GetCloseRangeFactor()
{
    return TargetCloseFactor();
}

float InfantryUnit::TargetCloseFactor()
{
    if (!target)
        return 1.0f;
    const float d = std::max(DistanceToGroundPoint(target->x, target->y), 10.0f);
    // A target closing inside 120 m draws the men's attention: up to twice the time at 10 m.
    return d >= 120.0f ? 1.0f : 1.0f + (120.0f - d) / 110.0f;
}

// The time in seconds until the unit's next shot, in spite of the name: the fire code keeps it as
// the next-shot delay and rates of fire are 60 / (this + the aim time). The type's "engagement
// range" and the weapon's size factor behind range 9999 are times too (a rifle squad comes to
// under 2 s, an antitank gun to about 4.5 s), and so is the 30 to 60 s a thrown charge now and
// then waits. How far the unit reaches is IsWithinWeaponRange's question, in metres.
float InfantryUnit::GetFireRange(bool randomise, int32_t flag)
{
    const InfantryTypeRecord& type = Type();
    float r = static_cast<float>(type.engagementRange);
    const bool spotter = IsArtillerySpotter();
    if (!spotter) {
        if (HasWeapon188()) {
            r = 20.0f;
        } else if (type.engagementRange == kWeaponRange) {
            const int32_t w = static_cast<int32_t>(type.weapon);
            const WeaponRecord& weapon = gWeaponTable.Row(w);
            const RoundRecord& round = gRoundTable.Row(FindWeaponRound(1, w, 0, nullptr));
            r = RoundSizeFactor(w, static_cast<int32_t>(weapon.kind), round.mass, GetQualityLevel()) * 0.8f;
            if (weapon.flags & 8) {
                if (!randomise || RandomInt(4) != 0)
                    r *= 1.6f;
                else
                    r = RandomFloat(30.0f) + 30.0f;
            }
            if (target && GetWeaponKind() == 3)
                r *= TargetCloseFactor();
        } else if (target && flag == 0) {
            const int32_t k = GetWeaponKind();
            if (k == 0 || k == 6 || k == 7)
                r *= TargetCloseFactor();
        }
        bool immobilisable = false;
        if (casualties > 0 && GetCrewLossRules(&immobilisable, nullptr)) {
            const int32_t remaining = GetRemainingMen();
            if (!immobilisable && remaining > 0)
                r *= std::sqrt(static_cast<float>(type.men + 1) / static_cast<float>(remaining));
            else if (immobilisable && remaining == 1)
                r *= 2.0f;
        }
    }
    r = (FatiguePoints() + 400.0f) * 0.0025f * ((1.2f * std::min(stress, 100.0f) + 100.0f) * 0.01f) * r;
    if (IsOutOfAmmunition())
        r = std::max(r, kEmptyInterval);
    if (randomise)
        r *= RandomFloat(0.4f) + 0.8f;
    return std::min(r, kLongestInterval);
}

float InfantryUnit::GetAimTime(bool randomise, bool flag)
{
    const InfantryTypeRecord& type = Type();
    const bool spotter = IsArtillerySpotter();
    float t = 0.0f;
    if (spotter) {
        if (gBattle && gBattle->IsSetupTurn()) {
            t = 1.0f;
        } else {
            t = 1.0f;
            if (areaTarget)
                t = WeaponDateFactor(GetNationCode(), static_cast<int32_t>(type.weapon),
                                     CanSeePoint(areaX, areaY));
            float q = ScaleByQuality(1.0f, false);
            if (q < 1.0f)
                q *= q;
            t /= q;
        }
    } else if (type.engagementRange == kWeaponRange) {
        const uint32_t k = gWeaponTable.Row(static_cast<int32_t>(type.weapon)).kind;
        const bool unready = aimCounter == 0 && !flag;
        if (unready && k == 4)
            t = 6.0f;
        else
            t = unready || k == 1 || k == 9 ? 4.5f : 2.5f;
        if (target && (k == 2 || k == 3)) {
            const float dx = target->x - x;
            const float dy = target->y - y;
            const float dz = target->GetElevation() - GetElevation();
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            t *= AimingFactor(distance, (std::fabs(target->speed) + std::fabs(speed)) * 40.0f);
        }
    } else if (HasWeapon188()) {
        t = 5.0f;
    } else {
        if (type.flags & kAntitankTypeFlag)
            t = 3.0f;
        else
            t = turnSpeed != 0.0f && speed == 0.0f && waypointCount > 0 ? 0.2f : 0.1f;
        const OrderTypeRecord& order = CurrentOrder();
        if (order.aimClass == 1)
            t += 5.0f;
        else if (order.aimClass == 2)
            t += orderType == 2 ? 8.0f : 4.0f;
        else if (order.pace > 0)
            t += 3.0f;
    }
    if (!spotter)
        t *= FatigueAndStressFactor(FatiguePoints(), stress);
    if (randomise)
        t *= RandomFloat(0.4f) + 0.8f;
    return t;
}

int32_t InfantryUnit::ChooseAmmunition(Unit* aimTarget, int32_t flag)
{
    // A smoke order at a point asks for smoke, which a spotter calls from its own missions; any
    // other fire at a point (the target-armour order too) fires the ordinary rounds.
    if (smokeFire && !aimTarget && flag) {
        if (ammunition[5] != 0 || (IsArtillerySpotter() && ammunition[0] != 0))
            return 5;
        return kNoRound;
    }
    if (kindOrderFlag)
        return 3;
    // Firing on at the same target keeps the round last chosen; fire at a point (no target asked
    // for and none held) keeps it too.
    const int32_t last = static_cast<int32_t>(roundKind);
    if (aimTarget == target && last != kNoRound && last >= 0 && last < kAmmoTypes && (flag || last != 5) &&
        ammunition[last] != 0)
        return last;
    if (IsOutOfAmmunition())
        return 0;
    return Unit::ChooseAmmunition(aimTarget, flag);
}

bool InfantryUnit::IsWithinWeaponRange(float distance, int32_t flag, float factor)
{
    const InfantryTypeRecord& type = Type();
    const bool moving = flag != 0;
    if (moving && speed != 0.0f && GetSpeedClass() < 4) {
        const float most = IsSplittableSquad() ? 40.0f : 0.0f;
        return distance >= 0.0f && distance <= most;
    }
    float least = 0.0f;
    float most = 0.0f;
    if (type.weapon != static_cast<uint32_t>(kNoWeapon)) {
        const WeaponRecord& weapon = gWeaponTable.Row(static_cast<int32_t>(type.weapon));
        least = weapon.minRange;
        most = weapon.maxRange;
    } else {
        const int32_t slots = std::clamp<int32_t>(type.slots, 0, kMemberSlots);
        for (int i = 0; i < slots; ++i) {
            if (memberCounts[i] == 0)
                continue;
            const SmallArmRecord& arm = gSmallArmTable.Row(static_cast<int32_t>(memberSmallArms[i]));
            if (moving && arm.movingCount == 0)
                continue;
            most = std::max(most, static_cast<float>(arm.range));
        }
    }
    most *= factor;
    return least <= distance && distance <= most;
}

void InfantryUnit::ImposeSetupTime(float factor)
{
    if (!HasDirectFireWeapon(false))
        return;
    // The gun weight class is the type's size class, the one the movement reads for guns moved by
    // their crews (4 to 8 light to heavy, 9 and more immobile); the record's gunWeight field is
    // another grade, 0 to 3, that no rule reads.
    float b = 0.5f;
    switch (Type().sizeClass) {
    case 4:
        b = 1.25f;
        break;
    case 5:
        b = 1.5f;
        break;
    case 6:
    case 7:
        b = 2.0f;
        break;
    case 8:
        b = 4.0f;
        break;
    case 9:
        b = 8.0f;
        break;
    case 10:
        b = 20.0f;
        break;
    default: {
        // The type's own speed class: how heavy the weapon is to set up does not change with a
        // unit held in place or led off as prisoners.
        const uint32_t speedClass = Type().speedClass;
        b = speedClass == 1 ? 1.0f : speedClass == 2 ? 0.8f : 0.5f;
        break;
    }
    }
    const float q = static_cast<float>(std::min(GetQualityLevel(), 5));
    float t = (0.026667f * q * q - 0.30333f * q + 1.5f) * b;
    if (Type().flags & kQuickSetupFlag)
        t *= 0.6f;
    const float d = factor * 60.0f * t;
    if (std::fabs(nextShotDelay) < d) {
        nextShotDelay = -d;
        gUnitPanelRedraw = true;
    }
}

bool InfantryUnit::HasDirectFireWeapon(bool anyKind)
{
    int32_t weapon = kNoWeapon;
    int32_t k = 0;
    if (GetWeapon(&weapon, &k, 0) > 1)
        return true;
    if (weapon == kNoWeapon)
        return false;
    if (anyKind)
        return true;
    if (Type().flags & kAntitankTypeFlag)
        return false;
    return !(k == 1 || k == 5 || k == 6 || k == 7 || k == 9);
}

void InfantryUnit::NoteAirTarget(Unit* shooter)
{
    ReactToShooter(shooter);
}

void InfantryUnit::ReactToShooter(Unit* shooter)
{
    if (!shooter || GetSpeedClass() < 2)
        return;
    const float dx = shooter->x - x;
    const float dy = shooter->y - y;
    const float dz = shooter->GetElevation() - GetElevation();
    if (std::sqrt(dx * dx + dy * dy + dz * dz) - 20.0f < RandomFloat(100.0f))
        SeekCover(1, 0, 0.0f, 0.0f, shooter);
}
