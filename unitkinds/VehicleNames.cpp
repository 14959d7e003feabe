// A vehicle's name as the viewing player knows it, the type the enemy believes it to be, and the
// small questions asked of its type row: armour cover, armoured or not, effective, seen, marker.
#include <algorithm>

#include "framework/PString.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// String resource ids for a contact not yet identified; AppendDisplayName picks one by generic
// type when the visible status is below 3.
enum : int {
    kTruckContact = 5800,
    kLightArmourContact = 5801,
    kTankContact = 5802,
    kPillboxContact = 5803,
};

// Types below this row are real vehicles; the rows from it on are the generic and reference types.
constexpr int32_t kRealTypeRows = 428;
// Far below the loose score of 1, yet still above the starting best of -1000. A strict search over
// a family with no row in date therefore returns its first row, and outScore reads -101.
constexpr int32_t kOutOfDateScore = -99;
// The delay a closed-up crew saves: six seconds of steps.
constexpr int32_t kButtonedDelay = 240;
constexpr uint32_t kNoRadioFlag = 0x10000;
constexpr uint32_t kTraverseLimited = 5;
constexpr uint32_t kFlameClass = 4;

// The armour values the rules number 1 to 6: front turret, front lower hull, rear upper hull,
// rear lower hull, turret roof, hull roof.
int16_t ArmourValue(const VehicleTypeRecord& type, int n)
{
    // Only 1 to 5 are matched; 6 and any other number read the hull roof.
    switch (n) {
    case 1:
        return type.Armour(0);
    case 2:
        return type.Armour(2);
    case 3:
        return type.Armour(7);
    case 4:
        return type.Armour(8);
    case 5:
        return type.roofTurret;
    default:
        return type.roofHull;
    }
}

bool IsFlameWeapon(uint32_t weapon)
{
    // The sentinel is ruled out first so that Row is not asked for it; the cast lets it compare
    // equal to the unsigned field.
    return weapon != static_cast<uint32_t>(kNoWeapon) &&
           gWeaponTable.Row(static_cast<int32_t>(weapon)).kind == 6;
}

bool IsFlameSmallArm(uint32_t smallArm)
{
    return smallArm != static_cast<uint32_t>(kNoSmallArm) &&
           gSmallArmTable.Row(static_cast<int32_t>(smallArm)).armClass == kFlameClass;
}

} // namespace

int16_t VehicleArmourValue(const VehicleTypeRecord& type, int n)
{
    return ArmourValue(type, n);
}

const VehicleTypeRecord& VehicleUnit::GetTypeRecord(int32_t variant)
{
    if (variant == 0)
        return Type();
    // Variant 2 asks for the viewer's status now; any other non-zero variant uses the stored
    // spottedLevel. Status 5 gives the real row, 4 and 3 the first two believed types, and
    // everything else the third, which SetBelievedTypes fills with the generic type.
    const int32_t status = variant == 2 ? GetVisibleStatus(true) : spottedLevel;
    int32_t type = typeIndex;
    if (status == 5)
        type = typeIndex;
    else if (status == 4)
        type = static_cast<int32_t>(believedType[0]);
    else if (status == 3)
        type = static_cast<int32_t>(believedType[1]);
    else
        type = static_cast<int32_t>(believedType[2]);
    // A believed index with no row falls back to the real record, so callers need no null check.
    const VehicleTypeRecord* record = gVehicleTypeTable.Find(type);
    return record ? *record : Type();
}

// Keeps the highest score in the family; on a tie the lower row stays. A row in date whose
// DateOffsetClass is 3 scores 5 and reports 3, while one out of date scores 1 in a loose search
// and reports -1. No match also reports -1, so only the returned index tells these two apart.
int32_t VehicleUnit::FindTypeForDate(bool strict, int32_t date, uint32_t family, int32_t* outScore)
{
    int32_t best = -1;
    int32_t bestScore = -1000;
    const int32_t rows = std::min(kRealTypeRows, gVehicleTypeTable.Count());
    for (int32_t i = 0; i < rows; ++i) {
        const VehicleTypeRecord& record = gVehicleTypeTable.Row(i);
        if (record.family != family)
            continue;
        int32_t score = 1;
        if (date >= record.firstDate && date <= record.lastDate)
            score = DateOffsetClass(record.firstDate, record.availability) + 2;
        else if (strict)
            score = kOutOfDateScore;
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    if (outScore)
        *outScore = best < 0 ? -1 : bestScore - 2;
    return best;
}

void VehicleUnit::SetBelievedTypes()
{
    const VehicleTypeRecord& record = Type();
    // Must be set before the searches below: FindTypeForDate receives it and GetGenericType(true)
    // reads it.
    identityCode = record.family;
    const int32_t best = FindTypeForDate(false, CurrentScenarioDate(), identityCode, nullptr);
    // A generic or reference type has no real row in its family: it is believed to be itself.
    believedType[0] = static_cast<uint32_t>(best < 0 ? typeIndex : best);
    believedType[1] = believedType[0];
    believedType[2] = GetGenericType(true);
}

uint32_t VehicleUnit::GetApparentFamily()
{
    // The owner, and a viewer at status 4 or more, gets the true family; others get identityCode,
    // which matches it right after SetBelievedTypes.
    if (IsLocalPlayers() || GetVisibleStatus(true) > 3)
        return Type().family;
    return identityCode;
}

uint32_t VehicleUnit::GetGenericType(bool believed)
{
    const uint32_t family = believed ? identityCode : GetApparentFamily();
    const VehicleNameRecord* name = gVehicleNameTable.Find(static_cast<int32_t>(family));
    return name ? name->genericType : static_cast<uint32_t>(kGenericTankType);
}

void VehicleUnit::AppendDisplayName(PString& text, bool longForm)
{
    const int32_t status = GetVisibleStatus(true);
    if (status >= 5) {
        text.AppendCString(longForm ? Type().name : Type().shortName);
        return;
    }
    if (status >= 3) {
        // Statuses 3 and 4 name the family, not the exact type. If the family has no name row,
        // status 4 appends nothing and status 3 just the question mark.
        const VehicleNameRecord* name = gVehicleNameTable.Find(static_cast<int32_t>(GetApparentFamily()));
        if (name)
            text.AppendResource(static_cast<int>(name->nameString));
        if (status == 3)
            text.AppendChar('?');
        return;
    }
    switch (GetGenericType(false)) {
    case kGenericPillboxType:
        text.AppendResource(kPillboxContact);
        break;
    case kGenericTruckType:
        text.AppendResource(kTruckContact);
        break;
    case kGenericLightArmourType:
        text.AppendResource(kLightArmourContact);
        break;
    default:
        text.AppendResource(kTankContact);
        break;
    }
}

// Counts the roofs that lack armour: 0 when turret and hull roof both have at least 1, 2 when
// neither does. A turret roof of 2 over a hull roof of 0 gives 1.
int32_t VehicleUnit::GetArmorCoverage(int32_t variant)
{
    const VehicleTypeRecord& record = GetTypeRecord(variant);
    const bool turretRoof = ArmourValue(record, 5) >= 1;
    const bool hullRoof = ArmourValue(record, 6) >= 1;
    if (turretRoof && hullRoof)
        return 0;
    if (!turretRoof && !hullRoof)
        return 2;
    return 1;
}

// The quick test reads the front lower hull alone. The thorough one reads both rear hull values,
// plus the front turret where there is a turret, and skips the front lower hull, so passing one
// test does not imply passing the other.
bool VehicleUnit::IsArmored(int32_t variant, int32_t thorough)
{
    const VehicleTypeRecord& record = GetTypeRecord(variant);
    if (!thorough)
        return ArmourValue(record, 2) > 0;
    if (ArmourValue(record, 3) <= 0 || ArmourValue(record, 4) <= 0)
        return false;
    return !record.hasTurret || ArmourValue(record, 1) > 0;
}

bool VehicleUnit::IsEffective()
{
    return active && disabledMarker < 0;
}

bool VehicleUnit::IsSeenByViewer()
{
    return disabledMarker < 0 && Unit::IsSeenByViewer();
}

int32_t VehicleUnit::GetMarkerClass()
{
    const VehicleTypeRecord& record = Type();
    if (record.vehicleClass == kPillboxClass)
        return 8;
    if (IsSquad())
        return record.markerFlag ? 4 : 9;
    return record.markerFlag ? 11 : 12;
}

int32_t VehicleUnit::GetPlanningClass()
{
    const uint32_t typeClass = Type().vehicleClass;
    if (typeClass >= 1 && typeClass <= 3)
        return 3;
    return typeClass == 4 ? 2 : 4;
}

int32_t VehicleUnit::GetSupportRoundKind()
{
    return Type().mainWeaponClass;
}

void VehicleUnit::RollDelay()
{
    Unit::RollDelay();
    if (buttonedUp && Type().vehicleClass != kPillboxClass) {
        // The clock counts up to the moment the crew acts and is read as signed: starting below
        // the roll keeps the whole wait instead of wrapping round to a clock that reads as ready.
        const int32_t clock = static_cast<int16_t>(reactionCountdown) - kButtonedDelay;
        // A roll of 100 becomes -140, which the unsigned field holds as 65396; code reading it
        // must cast to int16_t to get the sign back.
        reactionCountdown = static_cast<uint16_t>(static_cast<int16_t>(clock));
    }
}

bool VehicleUnit::GetTurretTraverseClass() const
{
    return Type().traverseClass != kTraverseLimited;
}

bool VehicleUnit::HasHeavyWeapon(int32_t variant)
{
    // True only for flame weapons: a main weapon of kind 6, or one of the three small arms in the
    // flame class.
    const VehicleTypeRecord& record = GetTypeRecord(variant);
    return IsFlameWeapon(record.mainWeapon) || IsFlameSmallArm(record.mg1SmallArm) ||
           IsFlameSmallArm(record.mg2SmallArm) || IsFlameSmallArm(record.mg3SmallArm);
}

bool VehicleUnit::HasRadio() const
{
    return (Type().flags & kNoRadioFlag) == 0;
}

bool VehicleUnit::IsSquad()
{
    // Both helpers get variant 0, so the real type is judged. Front lower hull armour is required,
    // then a flame weapon, an mg1Count of 2 or more, or a weapon of kind 2, 3 or 6.
    if (!IsArmored(0, 0))
        return false;
    if (HasHeavyWeapon(0) || Type().mg1Count >= 2)
        return true;
    int32_t weapon = kNoWeapon;
    int32_t weaponKind = 0;
    GetWeapon(&weapon, &weaponKind, 0);
    if (weapon == kNoWeapon)
        return false;
    const uint32_t k = gWeaponTable.Row(weapon).kind;
    return k == 2 || k == 3 || k == 6;
}

int32_t VehicleUnit::GetBasicLoad(int32_t* load)
{
    const int32_t basic = Type().mainWeaponLoad;
    if (load)
        *load = basic;
    return basic;
}
