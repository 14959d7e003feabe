// The air-support kind: its type, stream, sortie preparation, value and the small slot answers.
#include "unitkinds/AirUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/FileStream.h"
#include "framework/PString.h"
#include "framework/Random.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"

namespace {

// Base of the role names: AppendDisplayName adds the role, clamped to 0 to 4, so the resources
// used are 400 to 404.
constexpr int32_t kRoleStrings = 400;

// Worth of one gun in GetValue, before airframe quality and passes are applied. A class outside 9
// to 18 counts 1.5, the same as class 9.
float GunFactor(int32_t gunClass)
{
    switch (gunClass) {
    case 9:
        return 1.5f;
    case 10:
        return 2.5f;
    case 11:
        return 3.0f;
    case 12:
        return 2.0f;
    case 13:
        return 3.5f;
    case 14:
        return 7.5f;
    case 15:
        return 8.0f;
    case 16:
        return 2.5f;
    case 17:
        return 16.0f;
    case 18:
        return 45.0f;
    default:
        return 1.5f;
    }
}

// GetValue takes an eighth of this for each item carried, so two of kind 4 give 330 * 0.125 * 2 =
// 82.5 before its other factors.
float OrdnanceFactor(int32_t kind)
{
    switch (kind) {
    case 2:
        return 110.0f;
    case 3:
        return 220.0f;
    case 4:
        return 330.0f;
    case 5:
        return 350.0f;
    case 6:
        return 550.0f;
    case 7:
        return 1100.0f;
    case 8:
        return 120.0f;
    case 20:
        return 22.0f;
    default:
        return 5.0f;
    }
}

// A load needs both a nonzero kind and a positive count; either one alone leaves the slot empty.
bool LoadPresent(const AircraftTypeRecord& type, int32_t slot)
{
    return type.OrdnanceKind(slot) != 0 && type.OrdnanceCount(slot) > 0;
}

} // namespace

AirUnit::AirUnit() : Unit(kAircraft)
{
    Set(0.0f, 0.0f, 0.0f, 20.0f, 20.0f, 5.0f);
}

AirUnit::~AirUnit() = default;

const AircraftTypeRecord& AirUnit::Type() const
{
    return gAircraftTypeTable.Row(gAircraftTypeTable.Contains(typeIndex) ? typeIndex : 0);
}

// Scaled from a speed of 10, where k is 1 and both legs take 480 steps. The 105-step term is added
// here and subtracted in DepartureSteps, so a speed of 20 gives 187 steps in and 292 out, after
// truncation. The floor of 1 on speed prevents a division by zero.
int32_t AirUnit::ApproachSteps() const
{
    const float k = 10.0f / static_cast<float>(std::max<int32_t>(Type().speed, 1));
    return static_cast<int32_t>(480.0f * k + 105.0f * (k - 1.0f));
}

int32_t AirUnit::DepartureSteps() const
{
    const float k = 10.0f / static_cast<float>(std::max<int32_t>(Type().speed, 1));
    return static_cast<int32_t>(480.0f * k - 105.0f * (k - 1.0f));
}

// Settles the payload first, then counts its loads, then rolls the spare passes, because the pass
// formula depends on whether any load is carried. With a firstLoadChance of 0 nothing is rolled
// for the payload, and payloadChoice and loadIndex stay as they were.
void AirUnit::PrepareSortie()
{
    const AircraftTypeRecord& type = Type();
    const int32_t chance = type.firstLoadChance;
    if (chance > 0) {
        // The load to drop first goes with the payload: a battle saved in set-up carries the load
        // of the payload rolled before, and an aircraft choosing its first load with the second
        // load's slot kept would drop the second load's ordnance in the first load's numbers.
        if (RandomInt(100) < chance) {
            payloadChoice = 0;
            loadIndex = 0;
        } else {
            payloadChoice = 1;
            loadIndex = 1;
        }
    }
    int32_t loads = 0;
    if (payloadChoice == 0) {
        loads = LoadPresent(type, 0) ? 1 : 0;
    } else {
        // The second payload starts at slot 1, an undecided one at slot 0. Counting stops at the
        // first empty slot, so a load behind a gap adds no pass.
        for (int32_t slot = payloadChoice == 1 ? 1 : 0; slot < 3 && LoadPresent(type, slot); ++slot)
            ++loads;
    }
    int32_t p = type.passes;
    if (loads == 0) {
        if (p > 2)
            p = RandomIntFrom1((p + 1) / 2) + p / 2;
    } else {
        const float first = RandomUnit();
        const float second = RandomUnit();
        // Taking the larger of two rolls favours high pass counts. With p 4, less 1 and r 0.9, 3 *
        // 0.9 + 0.5 truncates to 3. The clamp matters when less exceeds p.
        const float r = std::max(first, second);
        const int32_t less = RandomInt(3);
        p = std::max(0, static_cast<int32_t>(static_cast<float>(p - less) * r + 0.5f));
    }
    // Each load gets a pass of its own on top of the rolled ones, so two loads and p 3 allow 5.
    passesAllowed = static_cast<int8_t>(loads + p);
}

// Only damage beyond damageAtTurnStart counts, and a higher quality level softens it. At quality 3
// the multiplier is 8.75 - 3.75 = 5, so 10 new damage on durability 100 gives 1.5.
float AirUnit::GetDamageFactor()
{
    const int32_t durability = std::max<int32_t>(Type().durability, 1);
    return 1.0f + static_cast<float>(damage - damageAtTurnStart) *
                      (8.75f - 1.25f * static_cast<float>(GetQualityLevel())) /
                      static_cast<float>(durability);
}

void AirUnit::RefreshAttackRunFactor()
{
    attackRunFactor = GetDamageFactor();
}

// Starts at 50, adds guns and ordnance slot by slot, and takes 0.8 of the sum before scaling for
// quality and nation. Both arguments are ignored.
float AirUnit::GetValue(int32_t, int32_t)
{
    const AircraftTypeRecord& type = Type();
    // Airframe quality is 1 at speed 12 and durability 190. Guns scale with q, ordnance only with
    // its square root.
    const float q = std::sqrt(static_cast<float>(type.speed) / 12.0f *
                              static_cast<float>(type.durability + 100) / 290.0f);
    const int32_t passes = type.passes;
    float v = 50.0f;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t count = type.GunCount(i);
        if (count <= 0)
            continue;
        float g = GunFactor(type.GunClass(i)) * static_cast<float>(count) * q;
        // Guns whose slot has no load gain from every pass: four passes give 0.75 * 4 + 0.5 = 3.5.
        // Guns sharing a slot with a load lose one pass to it, giving about 2 for four passes.
        if (!LoadPresent(type, i)) {
            if (passes >= 2)
                g *= 0.75f * static_cast<float>(passes) + (passes % 2 == 0 ? 0.5f : 0.25f);
        } else if (passes >= 3) {
            g *= 0.66667f * static_cast<float>(passes - 1);
        }
        v += g;
    }
    const int32_t chance = type.firstLoadChance;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t count = type.OrdnanceCount(i);
        if (count <= 0)
            continue;
        float o = OrdnanceFactor(type.OrdnanceKind(i)) * 0.125f * static_cast<float>(count) * std::sqrt(q);
        // Weights each load by the odds PrepareSortie uses: at a chance of 30, slot 0 counts 0.3
        // and slots 1 and 2 count 0.7. At 0 there is no choice between payloads, so all count in
        // full.
        if (chance != 0)
            o *= i == 0 ? static_cast<float>(chance) * 0.01f : static_cast<float>(100 - chance) * 0.01f;
        v += o;
    }
    return ScaleByQualityAndNation(v * 0.8f);
}

float AirUnit::GetAvailabilityFactor()
{
    return 1.0f;
}

// Field order and widths must match Read exactly. damageAtTurnStart is not written here.
void AirUnit::Write(FileStream& stream)
{
    Unit::Write(stream);
    stream.WriteZeros(kReservedBytes);
    stream.WriteUInt8(static_cast<uint8_t>(flightState));
    stream.WriteUInt8(static_cast<uint8_t>(passesMade));
    stream.WriteUInt8(static_cast<uint8_t>(passesAllowed));
    stream.WriteUInt8(static_cast<uint8_t>(loadIndex));
    stream.WriteUInt8(static_cast<uint8_t>(payloadChoice));
    stream.WriteUInt8(static_cast<uint8_t>(attackKind));
    stream.WriteUInt32(static_cast<uint32_t>(damage));
}

// Out-of-range bytes fall back to inert values: gone, no load left, payload undecided. The signed
// casts matter, since a passesMade or payloadChoice of -1 is stored as 255. On a stream error it
// returns before preparing a sortie or refreshing the factor.
void AirUnit::Read(FileStream& stream)
{
    Unit::Read(stream);
    stream.Skip(kReservedBytes);
    flightState = static_cast<int8_t>(stream.ReadUInt8());
    if (flightState < kWaiting || flightState > kGone)
        flightState = kGone;
    passesMade = static_cast<int8_t>(stream.ReadUInt8());
    passesAllowed = static_cast<int8_t>(stream.ReadUInt8());
    loadIndex = static_cast<int8_t>(stream.ReadUInt8());
    if (loadIndex < 0 || loadIndex > 3)
        loadIndex = 3;
    payloadChoice = static_cast<int8_t>(stream.ReadUInt8());
    if (payloadChoice < -1 || payloadChoice > 1)
        payloadChoice = -1;
    attackKind = static_cast<int8_t>(stream.ReadUInt8());
    damage = static_cast<int32_t>(stream.ReadUInt32());
    if (stream.HasError())
        return;
    // A scenario's aircraft get fresh loads and passes; a battle under way keeps its own. A
    // battle being read prepares them once it knows its phase.
    if (!gBattle || (gBattle->inSetup && !Battle::ReadingUnitsOfABattle()))
        PrepareSortie();
    // The factor derives from damage, so it is worked out again after the stored damage is in.
    RefreshAttackRunFactor();
}

bool AirUnit::BringOntoMap()
{
    return true;
}

int32_t AirUnit::GetMarkerClass()
{
    return 6;
}

bool AirUnit::AddAmmunitionValue(int32_t*, int32_t*)
{
    return true;
}

float AirUnit::RollValueAtPosition(int32_t)
{
    return -1.0f;
}

bool AirUnit::IsMobile()
{
    return false;
}

// The crew counts as one man, so a single casualty leaves none.
int32_t AirUnit::GetRemainingMen()
{
    return 1 - casualties;
}

bool AirUnit::IsSeenByViewer()
{
    return false;
}

void AirUnit::RecoverStress() {}

void AirUnit::AppendDisplayName(PString& text, bool longForm)
{
    const AircraftTypeRecord& type = Type();
    // The extra zeroed byte ends the string even when the name fills its whole array.
    char name[sizeof type.name + 1] = {};
    std::memcpy(name, type.name, sizeof type.name);
    text.AppendCString(name);
    if (longForm) {
        text.AppendChar(' ');
        text.AppendResource(kRoleStrings + std::clamp<int32_t>(type.role, 0, 4));
    }
}

// Only gun classes 9 and 10 have a value here; other mounts give 0 and class 0. Two guns of class
// 9 give 60 and class 2. Range and assault play no part.
float AirUnit::GetAttackValue(float, int32_t* bestClass, bool, bool scaleByQuality)
{
    const AircraftTypeRecord& type = Type();
    const int32_t gunClass = type.GunClass(firingMount);
    const float guns = static_cast<float>(type.GunCount(firingMount));
    float value = 0.0f;
    int32_t cls = 0;
    if (gunClass == 9) {
        value = 30.0f * guns;
        cls = 2;
    } else if (gunClass == 10) {
        value = 40.0f * guns;
        cls = 3;
    }
    if (bestClass)
        *bestClass = cls;
    return scaleByQuality ? ScaleByQuality(value, true) : value;
}

// While a burst is being resolved it reports firingWeapon and its shot kind and returns 0.
// Otherwise it returns the class of the mount in firingMount, asking for no quality scaling
// because the value is discarded.
int32_t AirUnit::GetWeapon(int32_t* weapon, int32_t* shotKind, int32_t)
{
    const int32_t w = firingWeapon;
    if (weapon)
        *weapon = w;
    if (shotKind)
        *shotKind = w == kNoWeapon ? 0 : firingShotKind;
    if (w != kNoWeapon)
        return 0;
    int32_t cls = 0;
    GetAttackValue(0.0f, &cls, false, false);
    return cls;
}

BattleEvent* AirUnit::SaveSnapshot()
{
    BattleEvent* record = Unit::SaveSnapshot();
    if (record)
        record->snapshot.kindByte = static_cast<uint8_t>(flightState);
    return record;
}

void AirUnit::RestoreSnapshot(BattleEvent* record)
{
    Unit::RestoreSnapshot(record);
    // The byte is unsigned, so only the upper bound needs a clamp.
    if (record)
        flightState = std::min<int32_t>(record->snapshot.kindByte, kGone);
}

void AirUnit::UpdateSpottedLevel(bool, bool) {}

// UpdateSpottedLevel does nothing for aircraft, so this answers with the stored level whoever the
// viewer is.
int32_t AirUnit::ComputeSpottedLevel(bool, Unit*)
{
    return spottedLevel;
}

void AirUnit::DrawOverlay(int32_t, bool, float, float) {}

void AirUnit::ApplyModelScale(float*, float, float, float) {}

// One call moves the aircraft by speed along its facing in degrees: 0 is towards +x, 90 towards
// +y.
void AirUnit::ExecuteOrder()
{
    constexpr float kRadians = 0.0174533f;
    x += std::cos(facing * kRadians) * speed;
    y += std::sin(facing * kRadians) * speed;
}

void RegisterAirKind()
{
    RegisterUnitKind(Unit::kAircraft, [] { return static_cast<Unit*>(new AirUnit()); });
}
