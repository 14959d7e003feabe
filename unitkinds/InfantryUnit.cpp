/*
 * Builds infantry units and decides what they carry into the field. The constructor rolls the
 * looks of the three figures, then InitialiseFromType copies men and small arms from the type's
 * table row and rolls ratings, antitank weapons and explosives from type, nation and scenario
 * date. The steps share the unit's own fields and run in a fixed order, since later ones read what
 * earlier ones stored. The remaining queries answer from the type row, the casualties and the
 * links to other units. RegisterInfantryKind hands the unit factory both the maker and the set-up.
 */
#include "unitkinds/InfantryUnit.h"

#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/PictureResource.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "units/CycleRules.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"
#include "units/sight/GroundHeightMemo.h"
#include "units/weapons/SmallArmRules.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr float kRadians = 0.0174533f;
constexpr uint32_t kGenericFlag = 0x20;
constexpr int32_t kNoFigureModel = 33;
// The antitank rifle grenade: the first of the antitank weapons fired at range.
constexpr uint32_t kRifleGrenadeWeapon = 101;

// The chance that a squad of nine men has a fired antitank weapon in the month, and how those
// weapons split between the three kinds of the later war.
struct MonthRow {
    int32_t month;
    // Applied to each of four separate draws, not once to the squad: 0.581633 in 4412 gives a
    // nine-man squad about 2.3 weapons on average.
    float chance;
    // Weights of weapons 103, 104 and 105 in turn. What they leave short of 1 falls to weapon 102,
    // about 0.028 in 4412 and everything in 4307 and 4308.
    float shares[3];
};

// MonthRowOf computes a row's place from the date, so the months must stay in order without a gap.
constexpr MonthRow kMonthTable[] = {
    {4307, 0.00183677f, {0.0f, 0.0f, 0.0f}},
    {4308, 0.00049215f, {0.0f, 0.0f, 0.0f}},
    {4309, 0.0317191f, {0.498442f, 0.0f, 0.0f}},
    {4310, 0.0683518f, {0.647923f, 0.0f, 0.0f}},
    {4311, 0.0915866f, {0.663223f, 0.0f, 0.0f}},
    {4312, 0.111451f, {0.665966f, 0.0f, 0.0f}},
    {4401, 0.13037f, {0.666518f, 0.0f, 0.0f}},
    {4402, 0.148957f, {0.666634f, 0.0f, 0.0f}},
    {4403, 0.167376f, {0.66666f, 0.0f, 0.0f}},
    {4404, 0.185676f, {0.666665f, 0.0f, 0.0f}},
    {4405, 0.190236f, {0.666666f, 0.0f, 0.0f}},
    {4406, 0.191375f, {0.666667f, 0.0f, 0.0f}},
    {4407, 0.19166f, {0.666667f, 0.0f, 0.0f}},
    {4408, 0.191731f, {0.666667f, 0.0f, 0.0f}},
    {4409, 0.191749f, {0.666667f, 0.0f, 0.0f}},
    {4410, 0.228016f, {0.138885f, 0.625004f, 0.0625004f}},
    {4411, 0.293005f, {0.0266658f, 0.760001f, 0.14f}},
    {4412, 0.581633f, {0.00323929f, 0.753159f, 0.215258f}},
    {4501, 0.9f, {0.000511466f, 0.75725f, 0.225487f}},
    {4502, 0.890584f, {0.00012929f, 0.762383f, 0.228288f}},
    {4503, 0.806101f, {0.0000358979f, 0.763088f, 0.228808f}},
    {4504, 0.69796f, {0.0000104438f, 0.767444f, 0.230199f}},
    {4505, 0.587364f, {0.00000313088f, 0.768695f, 0.230598f}},
};
constexpr int32_t kMonthRows = static_cast<int32_t>(sizeof(kMonthTable) / sizeof(kMonthTable[0]));

// The month's row for a date after 4306; months the table lacks take the nearest row (a date past
// the last month its last row).
const MonthRow& MonthRowOf(int32_t date)
{
    // Dates are year times 100 plus month, so each new year needs its own offset to close the jump
    // from 12 to 101. 4312 gives 5, 4401 gives 6, 4412 gives 17 and 4501 gives 18.
    int32_t k = date < 4400 ? date - 4307 : date < 4500 ? date - 4395 : date - 4483;
    k = std::clamp(k, 0, kMonthRows - 1);
    return kMonthTable[k];
}

bool Draw(float chance)
{
    return RandomUnit() < chance;
}

// Each draw is independent, so the result runs from 0 to times and averages times multiplied by
// chance.
int32_t Draws(int32_t times, float chance)
{
    int32_t n = 0;
    for (int i = 0; i < times; ++i)
        if (Draw(chance))
            ++n;
    return n;
}

// Distance and bearing are rolled separately. The distance is not weighted by area, so points lie
// denser near the centre than at the rim.
void PolarRoll(float radiusLimit, float out[2])
{
    const float r = RandomFloat(radiusLimit);
    const float a = RandomFloat(360.0f) * kRadians;
    out[0] = r * std::cos(a);
    out[1] = r * std::sin(a);
}

} // namespace

InfantryUnit::InfantryUnit() : Unit(kInfantry)
{
    kind = kInfantry;
    // These rolls come from the shared generator. Adding, dropping or reordering one changes every
    // later roll in the program.
    for (float& scale : figureScale)
        scale = 0.9f + RandomFloat(0.2f);
    figureSeed = RandomInt(32767);
    if (RandomInt(2) == 0)
        figureSeed = -figureSeed;
    figureAngle = RandomFloat(360.0f);
    for (auto& offset : figureOffset)
        PolarRoll(0.3f, offset);
    for (auto& drift : figureDrift)
        PolarRoll(0.00225f, drift);
    for (float& scale : figureHeightScale)
        scale = 0.97f + RandomFloat(0.06f);
    // The drawing pass culls with this box, in figure units: the men stand about the unit's point.
    Set(0.0f, 0.0f, -10.0f, 300.0f, 300.0f, 160.0f);
}

InfantryUnit::~InfantryUnit() = default;

// Independent of IsSplittableSquad: a row may answer true to both, so the order of the tests
// matters. RollExplosives asks for a squad first, while the nation 0 fallback in
// RollAntitankWeapons asks for a generic type first.
bool InfantryUnit::IsGenericInfantryType() const
{
    return (Type().flags & kGenericFlag) != 0;
}

bool InfantryUnit::IsSplittableSquad() const
{
    return Type().category != 0;
}

bool InfantryUnit::HasAssaultFlag() const
{
    return Type().assault != 0;
}

// The type's assault flag settles it at once. A generic type without antitank weapons also
// qualifies in any nation; other generic types and squads qualify only in nations 0 and 1.
bool InfantryUnit::IsAssaultCapable()
{
    if (HasAssaultFlag())
        return true;
    const bool generic = IsGenericInfantryType();
    if (generic && antitankCount == 0)
        return true;
    if (!IsSplittableSquad() && !generic)
        return false;
    return GetNationCode() == 0 || GetNationCode() == 1;
}

void InfantryUnit::InitialiseFromType(int32_t type, int32_t newForceIndex, int32_t newQuality, float px,
                                      float py, float newFacing)
{
    // Must come first, because Type() finds the row through this index.
    typeIndex = type;
    // The links are dropped on this side only; the units they pointed to are not told.
    parentVehicle = boardingVehicle = carrier = nullptr;
    splitPartner = nullptr;
    captured = freed = 0;
    Initialise(px, py, newFacing, newForceIndex, newQuality);

    const InfantryTypeRecord& record = Type();
    // A damaged row may claim more member slots than a unit has, or fewer than none.
    const int32_t slots = std::clamp<int32_t>(record.slots, 0, kMemberSlots);
    // Runs over all member slots, not just the used ones, so nothing of an earlier type or of the
    // default small arm 73 remains.
    for (int i = 0; i < kMemberSlots; ++i) {
        if (i < slots) {
            memberCounts[i] = static_cast<uint8_t>(record.slotMax[i] & 0xFF);
            memberSmallArms[i] = static_cast<uint32_t>(
                ResolveSmallArmCode(static_cast<int32_t>(record.slotSmallArm[i]), true));
        } else {
            memberCounts[i] = 0;
            memberSmallArms[i] = kNoSmallArm;
        }
    }
    CheckSkis();
    // A held unit gets its members and skis but keeps its leadership, antitank weapons, assault
    // level, explosives and box as they were.
    if (hold)
        return;

    int32_t level = 0;
    if (IsHeadquarters(&level)) {
        // A level 1 headquarters has its first rating rolled with -1 and its second with +1;
        // higher levels swap the two.
        const int32_t first = level == 1 ? -1 : 1;
        const int32_t bonus[4] = {first, -first, 0, 0};
        uint8_t ratings = 0;
        // Four ratings of 0 to 3 share one byte, two bits each, the first lowest. Rolls of 1, 2, 0
        // and 3 give 1 + 8 + 0 + 192 = 201. The mask keeps a larger roll from spilling into its
        // neighbour.
        for (int i = 0; i < 4; ++i)
            ratings = static_cast<uint8_t>(ratings | ((RollSmallCount(quality, bonus[i]) & 3) << (2 * i)));
        leadership = ratings;
    }
    // Has to precede the assault test, which reads antitankCount for generic types.
    RollAntitankWeapons();
    // Level 2 takes both the assault flag and a squad; a flagged team of category 0 gets 1.
    if (IsAssaultCapable())
        assaultLevel = HasAssaultFlag() && IsSplittableSquad() ? 2 : 1;
    else
        assaultLevel = 0;
    // Clamped before narrowing, so 110 men at 2.5 each store 255 rather than a wrapped 275, and a
    // negative count stores 0.
    explosiveCount = static_cast<uint8_t>(std::clamp(RollExplosives(), 0, 255));
    SetGunBox();
}

// Sets the flag afresh on each call from the force, the type and the present ground, so forceIndex
// and typeIndex must already be set.
void InfantryUnit::CheckSkis()
{
    const bool allowed = gForceTable.Row(forceIndex).allowsSkis != 0;
    onSkis = allowed && Type().sizeClass < 3 && IsSnowCondition(CurrentGroundCondition()) ? 1 : 0;
}

// Draws nothing at random: the men left are multiplied by a factor and the fraction is cut off.
// Nine men of a squad get 22, five of a headquarters 8, three of a generic type 12. The first
// matching test wins.
int32_t InfantryUnit::RollExplosives()
{
    const int32_t men = GetRemainingMen();
    if (IsSplittableSquad())
        return static_cast<int32_t>(static_cast<float>(men) * 2.5f);
    if (IsHeadquarters(nullptr))
        return static_cast<int32_t>(static_cast<float>(men) * 1.75f);
    if (IsGenericInfantryType())
        return men * 4;
    return 0;
}

// Settles both the number of antitank weapons and their single kind. Each nation's branch may pick
// a kind before it knows whether any draw succeeds, and the last lines put the default back when
// none did.
void InfantryUnit::RollAntitankWeapons()
{
    antitankCount = 0;
    const bool squad = IsSplittableSquad();
    const bool generic = IsGenericInfantryType();
    const bool hq = IsHeadquarters(nullptr);
    // Other units leave before the generator is touched.
    if (!squad && !generic && !hq) {
        antitankWeapon = kDefaultAntitankWeapon;
        return;
    }
    const int32_t date = CurrentScenarioDate();
    // Taken from the type's full strength, not the men left: nine men give 1, six give 0.667.
    const float menShare = static_cast<float>(Type().men) / 9.0f;
    int32_t count = 0;
    const auto capNonSquad = [&] {
        if (!squad)
            count = std::min(count, 2);
    };

    switch (GetNationCode()) {
    case 0: {
        if (date > 4306) {
            const MonthRow& row = MonthRowOf(date);
            float p = row.chance;
            // Generic types skip the scaling by men but still take the halving below unless they
            // are squads. A headquarters of six in 4501 gets 0.9 * 0.667 * 0.5 = 0.3 a draw.
            if (!generic)
                p *= menShare;
            if (!squad)
                p *= 0.5f;
            count = Draws(4, p);
            capNonSquad();
            if (count > 0) {
                // One roll picks the kind for all the unit's weapons by walking down the shares.
                // In 4412 a roll of 0.5 passes the first share, leaving 0.4968, which is below
                // 0.753159, so the weapon is 104. A roll that outlasts all three keeps 102.
                float r = RandomUnit();
                antitankWeapon = 102;
                for (int i = 0; i < 3; ++i) {
                    if (row.shares[i] > r) {
                        antitankWeapon = static_cast<uint32_t>(103 + i);
                        break;
                    }
                    r -= row.shares[i];
                }
            }
        }
        // The older weapons, for dates up to 4306 and for later units whose draws all failed. A
        // headquarters that is neither generic nor a squad keeps a chance of 0 here.
        if (count == 0) {
            float p = 0.0f;
            if (generic) {
                p = 0.5f;
                // Weapon 198 gives way to 201 by date: alone before 4211, nine in ten in 4211 and
                // 4212, about a third from 4301.
                if (date < 4211)
                    antitankWeapon = 198;
                else if (date < 4213)
                    antitankWeapon = RandomInt(100) < 90 ? 198 : 201;
                else
                    antitankWeapon = RandomInt(100) < 33 ? 198 : 201;
            } else if (squad) {
                p = 0.25f;
                // The test includes its limit, so 25 values in 1000 pass here and 13 in the next
                // year's test. Those squads keep the chance of 0.25; the rest get weapon 101 at
                // 0.3.
                if (date >= 4301 && date <= 4312 && RandomInt(1000) <= 24)
                    antitankWeapon = 201;
                else if (date >= 4401 && date <= 4412 && RandomInt(1000) <= 12)
                    antitankWeapon = 201;
                else {
                    p = 0.3f;
                    antitankWeapon = 101;
                }
            }
            count = Draws(4, p);
            // Four draws at 0.5 all fail once in 16 times; a generic type then still gets one. The
            // limit of two does not apply here, so it may hold four.
            if (generic)
                count = std::max(count, 1);
        }
        break;
    }
    case 5:
    case 1:
    case 8:
    case 6: {
        const int32_t nation = GetNationCode();
        if (nation == 5 && generic && date > 4305) {
            antitankWeapon = 199;
            // All four draws fail about 32 times in 100 (0.75 to the fourth power), and the unit
            // then takes the roll below.
            count = Draws(4, 0.25f);
        } else if (nation == 1 && date > 4404) {
            antitankWeapon = RandomInt(2) == 0 ? 102 : 103;
            // From 4408 on the chance stays at 0.16.
            float p = date == 4405 ? 0.014f : date == 4406 ? 0.007f : date == 4407 ? 0.092f : 0.16f;
            if (!squad)
                p *= 0.5f;
            count = Draws(2, p);
            capNonSquad();
        }
        // Also reached by nations 6 and 8 at any date, and by nations 5 and 1 before their dates.
        // It replaces whatever kind was picked above.
        if (count == 0) {
            if (!generic) {
                float p = menShare * 0.3f;
                if (!squad)
                    p *= 0.5f;
                count = Draws(4, p);
            } else {
                // Two to four without a chance of failure, so a generic type of these nations
                // never goes without.
                count = 2 + RandomInt(3);
            }
            antitankWeapon = kDefaultAntitankWeapon;
        }
        // The weapons of this roll, 199 and 200, are the Soviet antitank hand grenade and the
        // incendiary bottle in our weapon table and on the data sheet, which our nation codes 5
        // (American) and 6 (British) never carried: their squads fired antitank grenades from
        // their rifles. They draw as the others do (the generator keeps its course) and carry
        // weapon 101, the one the sheet calls "Rifle Grenade" and the close-combat rules fire at
        // range. A saved unit keeps its antitank weapon as one of nine numbers, so no other
        // rifle-grenade row of the table could be stored here.
        if ((nation == 5 || nation == 6) && count > 0)
            antitankWeapon = kRifleGrenadeWeapon;
        break;
    }
    case 4:
    case 7:
        if (date >= 4401 && date <= 4412) {
            antitankWeapon = 102;
            // From 4401 to 4408 the chance is 0.3, then it falls month by month. Outside 4401 to
            // 4412 these nations get nothing.
            float p = date == 4409   ? 0.2f
                      : date == 4410 ? 0.15f
                      : date == 4411 ? 0.1f
                      : date == 4412 ? 0.05f
                                     : 0.3f;
            if (!squad && !generic)
                p *= 0.3f;
            count = Draws(4, p);
            capNonSquad();
        }
        break;
    case 2:
        // Works out at one unit in ten with none, three with one and six with two. The generator
        // is used only once type and date have passed.
        if (generic && date > 4404 && RandomUnit() < 0.9f) {
            antitankWeapon = 102;
            count = RandomInt(3) == 0 ? 1 : 2;
        }
        break;
    default:
        break;
    }
    // No branch yields more than 4, so the narrowing loses nothing.
    antitankCount = static_cast<uint8_t>(count);
    if (antitankCount == 0)
        antitankWeapon = kDefaultAntitankWeapon;
}

// Widens the box set by the constructor for weapon kinds 2 and 3 that have a figure model; any
// other unit's box is left as it stands.
void InfantryUnit::SetGunBox()
{
    const int32_t weaponKind = GetWeaponKind();
    if ((weaponKind == 2 || weaponKind == 3) && GetWeaponModelId(nullptr) != kNoFigureModel)
        Set(0.0f, 0.0f, -10.0f, 500.0f, 700.0f, 160.0f);
}

void InfantryUnit::InitialiseForType()
{
    // A unit riding with the vehicle it belongs to shares its counters: both are rolled from
    // the vehicle's seed, so the pair looks alike on every machine.
    const bool ridesWithParent = parentVehicle && !crewServing;
    if (!ridesWithParent) {
        Unit::InitialiseForType();
    } else {
        // The seeded roll follows the base set-up so that it has the last word on the counters.
        // The parent's nameCode and formationWord must be final by then.
        if (gBattle && gBattle->GetBattlefield())
            Unit::InitialiseForType();
        RollCountersFromSeed(parentVehicle->nameCode, parentVehicle->formationWord);
    }
    LoadUniformPictures();
    LoadModelPictures();
}

// There is no floor at zero, so callers that store the result must clamp it themselves.
int32_t InfantryUnit::GetRemainingMen()
{
    return Type().men - casualties;
}

bool InfantryUnit::IsCaptured()
{
    return captured != 0;
}

bool InfantryUnit::WasFreed()
{
    return freed != 0;
}

// The loose question is met by any carrier. The strict one also needs an armoured carrier whose
// type protects its passengers, and a carrier without a type record fails it.
bool InfantryUnit::IsPassenger(bool strict)
{
    if (!carrier)
        return false;
    if (!strict)
        return true;
    if (!carrier->IsArmored(0, 0))
        return false;
    const VehicleTypeRecord* type = carrier->VehicleType();
    return type && type->passengerProtected != 0;
}

float InfantryUnit::GetElevation()
{
    // Heights under -0.5 are left to the base class. Otherwise one unit of height counts as 6 of
    // elevation, so 1.5 stands 9 above the ground, or above 0 when there is no map.
    if (heightAboveGround < -0.5f)
        return Unit::GetElevation();
    const Battlefield* map = Battlefield::Current();
    const float ground = map ? GroundHeightMemo::GroundAt(*map, x, y) : 0.0f;
    return ground + heightAboveGround * 6.0f;
}

bool InfantryUnit::IsSteady()
{
    // Order type 17 is unsteady whatever its table row says.
    return orderType != 17 && gOrderTypeTable.Row(static_cast<int32_t>(orderType)).retreatFlag == 0;
}

bool InfantryUnit::IsHeadquarters(int32_t* level)
{
    // Read as a signed byte, so a stored 255 becomes -1: no headquarters, and the level reported
    // is 0.
    const int32_t l = static_cast<int8_t>(Type().hqLevel);
    if (level)
        *level = l > 0 ? l : 0;
    return l > 0;
}

bool InfantryUnit::IsSquad()
{
    return IsSplittableSquad();
}

bool IsSnowCondition(int32_t groundCondition)
{
    return groundCondition >= 6 && groundCondition <= 8;
}

int32_t CurrentGroundCondition()
{
    // With neither a battle nor an operation the result is 0, which is not snow, so CheckSkis
    // leaves units off skis.
    if (gBattle)
        return gBattle->GroundCondition();
    if (gOperation)
        return gOperation->GroundCondition();
    return 0;
}

void RegisterInfantryKind()
{
    RegisterUnitKind(Unit::kInfantry, [] { return static_cast<Unit*>(new InfantryUnit()); });
    // The set-up starts units at the origin facing 0 and ignores its last argument. The unit must
    // not be null: a failed cast falls through to the base set-up, which uses the pointer.
    RegisterUnitSetUp(Unit::kInfantry,
                      [](Unit* unit, int32_t type, int32_t forceIndex, int32_t quality, int32_t) {
                          if (auto* infantry = dynamic_cast<InfantryUnit*>(unit)) {
                              infantry->InitialiseFromType(type, forceIndex, quality, 0.0f, 0.0f, 0.0f);
                          } else {
                              unit->typeIndex = type;
                              unit->Initialise(0.0f, 0.0f, 0.0f, forceIndex, quality);
                          }
                      });
}
