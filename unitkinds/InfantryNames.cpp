// An infantry unit's names, the labels of contacts known only in part, the generic type a poorly
// identified unit is shown as, and the weapon queries those rest on.
#include <algorithm>
#include <cstring>

#include "framework/PString.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/weapons/SmallArmRules.h"
#include "units/weapons/WeaponRounds.h"

bool gNoWeaponsSwitch = false;

namespace {

enum : int {
    kArtillerySpotter = 1110,
    kArtySpotter = 1111,
    kTeamSuffix = 1112,
    kSquadSuffix = 1113,
    kSquadShortSuffix = 1114,
    kSquadContact = 1115,
    kMachineGunContact = 1116,
    kCrewContact = 1117,
    kAntitankContact = 1118,
    kFlameContact = 1119,
    kGunContact = 1120,
    kLightGunContact = 1121,
    kMortarContact = 1122,
    kInfantryContact = 1123,
    kInfantrySounds = 1124,
    kGunSounds = 1125,
};

// The antitank-type bit of the type's flags: an antitank crew's gun counts as a firing or
// direct-fire weapon only when the caller asks for it (not the accuracy bit, 0x10000).
constexpr uint32_t kAntitankTypeFlag = 0x10;

// Adds a squad's suffix unless the type's name already ends in it ("Rifle Squad" is not
// "Rifle Squad Squad").
void AppendSuffix(PString& text, int32_t suffix)
{
    PString31 word;
    word.AppendResource(suffix);
    const int n = word.Length();
    const int length = text.Length();
    if (n > 0 && length >= n && std::memcmp(text.CString() + (length - n), word.CString(), n) == 0)
        return;
    text.Append(word);
}
constexpr uint32_t kNoFigureModel = 33;
constexpr float kHeavyGunCalibre = 60.0f;

// The generic types a poorly identified unit is shown as, by nation row and year 41 to 45.
constexpr int32_t kArmedTypes[7][5] = {
    {337, 339, 339, 340, 340}, {539, 539, 539, 539, 539}, {637, 637, 637, 637, 637},
    {735, 735, 735, 735, 735}, {851, 851, 850, 850, 854}, {97, 97, 98, 98, 98},
    {35, 36, 37, 37, 37},
};
constexpr int32_t kPlainTypes[7][5] = {
    {247, 247, 247, 248, 249}, {497, 498, 499, 499, 499}, {599, 600, 601, 601, 601},
    {699, 699, 699, 699, 699}, {801, 802, 802, 803, 803}, {11, 13, 15, 16, 16},
    {35, 36, 37, 37, 37},
};

// Nations 7 and 8 fought with the equipment of 4 and 5.
int32_t NationRow(int32_t nation)
{
    if (nation == 7)
        return 4;
    if (nation == 8)
        return 5;
    return nation;
}

int32_t SmallArmClass(uint32_t smallArm)
{
    const uint32_t c = gSmallArmTable.Row(static_cast<int32_t>(smallArm)).armClass;
    return c == 4 || c == 5 ? 0 : static_cast<int32_t>(c);
}

// The highest small-arm class among the type's member slots, the unit's own arms where the level
// shows them.
int32_t BestMemberClass(const InfantryTypeRecord& type, const InfantryUnit& unit, int32_t level)
{
    int32_t best = 0;
    const int32_t slots = std::clamp<int32_t>(type.slots, 0, InfantryUnit::kMemberSlots);
    for (int i = 0; i < slots; ++i) {
        const uint32_t arm = level >= 4 && unit.memberCounts[i] >= 1
                                 ? unit.memberSmallArms[i]
                                 : static_cast<uint32_t>(ResolveSmallArmCode(
                                       static_cast<int32_t>(type.slotSmallArm[i]), false));
        best = std::max(best, SmallArmClass(arm));
    }
    return best;
}

} // namespace

int32_t InfantryUnit::GetApparentTypeIndex(int32_t mode)
{
    if (mode == 0)
        return typeIndex;
    const int32_t level = mode == 2 ? GetVisibleStatus(true) : spottedLevel;
    if (level >= 3)
        return typeIndex;
    const bool armed = HasFiringWeapon(false, false) && spottedLevel > 1;
    const int32_t nation = GetNationCode();
    if (nation < 0 || nation > 8)
        return armed ? 339 : 248;
    // Dates outside the war's years take the nearest year.
    const int32_t year = std::clamp(CurrentScenarioDate() / 100, 41, 45) - 41;
    const int32_t row = NationRow(nation);
    const int32_t type = armed ? kArmedTypes[row][year] : kPlainTypes[row][year];
    return type < gInfantryTypeTable.Count() ? type : typeIndex;
}

const InfantryTypeRecord& InfantryUnit::GetApparentTypeRecord(int32_t mode)
{
    return gInfantryTypeTable.Row(GetApparentTypeIndex(mode));
}

uint32_t InfantryUnit::GetWeaponModelId(float* scale)
{
    const uint32_t weapon = Type().weapon;
    if (weapon == static_cast<uint32_t>(kNoWeapon)) {
        if (scale)
            *scale = 1.0f;
        return kNoFigureModel;
    }
    const WeaponRecord& record = gWeaponTable.Row(static_cast<int32_t>(weapon));
    if (scale)
        *scale = record.modelScale;
    return record.figureModel;
}

bool InfantryUnit::FacesRearWhenCarried()
{
    if (!HasFiringWeapon(false, false))
        return false;
    const uint16_t flags = gWeaponTable.Row(static_cast<int32_t>(Type().weapon)).flags;
    return (flags & 3) != 3;
}

bool InfantryUnit::IsArmed()
{
    return HasFiringWeapon(true, false);
}

int32_t InfantryUnit::GetMarkerClass()
{
    if (IsArtillerySpotter())
        return 3;
    if (IsHeadquarters(nullptr))
        return 1;
    if (HasFiringWeapon(true, false))
        return 2;
    return IsSplittableSquad() ? 0 : 10;
}

bool InfantryUnit::IsUnarmed()
{
    if (Type().weapon == static_cast<uint32_t>(kNoWeapon))
        return true;
    return !HasFiringWeapon(false, false);
}

bool InfantryUnit::IsArtillerySpotter()
{
    const uint32_t weapon = Type().weapon;
    return weapon != static_cast<uint32_t>(kNoWeapon) &&
           gWeaponTable.Row(static_cast<int32_t>(weapon)).kind == 5;
}

bool InfantryUnit::HasAnyWeaponMount(int32_t flag)
{
    const uint32_t weapon = Type().weapon;
    if (weapon != static_cast<uint32_t>(kNoWeapon)) {
        const uint32_t k = gWeaponTable.Row(static_cast<int32_t>(weapon)).kind;
        return k == 1 || k == 2 || k == 3 || k == 9;
    }
    return flag != 0 && Type().slots > 0 &&
           gSmallArmTable.Row(static_cast<int32_t>(memberSmallArms[0])).armClass == 3;
}

bool InfantryUnit::CanFireFromPosition()
{
    const uint32_t weapon = Type().weapon;
    if (weapon == static_cast<uint32_t>(kNoWeapon) ||
        gWeaponTable.Row(static_cast<int32_t>(weapon)).kind != 4)
        return true;
    const int32_t terrain = GetTerrainType();
    return terrain < 45 || terrain > 50;
}

bool InfantryUnit::HasFiringWeapon(bool includeKind4, bool ignoreFlag16)
{
    const InfantryTypeRecord& type = Type();
    if (type.weapon == static_cast<uint32_t>(kNoWeapon))
        return false;
    const uint32_t k = gWeaponTable.Row(static_cast<int32_t>(type.weapon)).kind;
    if (k == 2 || k == 3)
        return ignoreFlag16 || (type.flags & kAntitankTypeFlag) == 0;
    return includeKind4 && k == 4;
}

bool InfantryUnit::HasWeapon(int32_t variant)
{
    return GetApparentTypeRecord(variant).weapon != static_cast<uint32_t>(kNoWeapon);
}

int32_t InfantryUnit::GetWeapon(int32_t* weapon, int32_t* shotKind, int32_t variant)
{
    int32_t w = kNoWeapon;
    int32_t k = 0;
    int32_t best = 0;
    if (gNoWeaponsSwitch) {
        // Nothing: the views that ask with the switch on want the unit as if unarmed.
    } else if (kindOrderFlag) {
        w = static_cast<int32_t>(antitankWeapon);
        k = 1;
    } else {
        const InfantryTypeRecord& type = GetApparentTypeRecord(variant);
        if (type.weapon != static_cast<uint32_t>(kNoWeapon)) {
            w = static_cast<int32_t>(type.weapon);
            k = static_cast<int32_t>(gWeaponTable.Row(w).kind);
        } else {
            const int32_t level = variant == 0   ? 5
                                  : variant == 2 ? GetVisibleStatus(true)
                                                 : GetVisibleStatusFor(side.Other(), true);
            best = BestMemberClass(type, *this, level);
        }
    }
    if (weapon)
        *weapon = w;
    if (shotKind)
        *shotKind = k;
    return best;
}

void InfantryUnit::AppendDisplayName(PString& text, bool longForm)
{
    const int32_t v = GetVisibleStatus(true);
    const InfantryTypeRecord& type = Type();
    if (v >= 4) {
        if (!IsLocalPlayers() && IsArtillerySpotter()) {
            text.AppendResource(longForm ? kArtillerySpotter : kArtySpotter);
            return;
        }
        text.AppendCString(longForm ? type.name : type.shortName);
        if (IsSplittableSquad()) {
            if (longForm)
                AppendSuffix(text, splitPartner ? kTeamSuffix : kSquadSuffix);
            else if (splitPartner && text.Length() <= 12)
                AppendSuffix(text, kTeamSuffix);
            else if (!splitPartner && text.Length() <= 13)
                AppendSuffix(text, kSquadShortSuffix);
        }
        return;
    }
    if (v == 3) {
        if (IsSplittableSquad() || IsHeadquarters(nullptr)) {
            text.AppendResource(kSquadContact);
            return;
        }
        if (IsGenericInfantryType()) {
            text.AppendResource(kInfantryContact);
            return;
        }
        int32_t weapon = kNoWeapon;
        int32_t weaponKind = 0;
        GetWeapon(&weapon, &weaponKind, 0);
        // Kinds without a label of their own read by the members' arms, as an unarmed team does.
        int32_t id = BestMemberClass(type, *this, 5) > 1 ? kMachineGunContact : kCrewContact;
        switch (weaponKind) {
        case 1:
        case 9:
            id = kAntitankContact;
            break;
        case 2:
        case 3:
            if (type.flags & kAntitankTypeFlag)
                id = kAntitankContact;
            else
                id = gWeaponTable.Row(weapon).calibre >= kHeavyGunCalibre ? kGunContact : kLightGunContact;
            break;
        case 4:
            id = kMortarContact;
            break;
        case 5:
            id = longForm ? kArtillerySpotter : kArtySpotter;
            break;
        case 6:
            id = kFlameContact;
            break;
        default:
            break;
        }
        text.AppendResource(id);
        return;
    }
    const bool gun = HasFiringWeapon(false, false);
    if (v == 2)
        text.AppendResource(gun ? kGunContact : kInfantryContact);
    else
        text.AppendResource(gun ? kGunSounds : kInfantrySounds);
}
