// The sounds of the action phase: recorded as events that the replay plays, each side hearing a
// unit from where it believes the unit to be.
#include <initializer_list>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/fire/TrialFire.h"
#include "units/sound/SoundChoice.h"
#include "units/weapons/SmallArmRules.h"

namespace {

enum SoundCode : uint16_t {
    kCodeCallOut = 6,
    kCodeSmallBurst = 11,
    kCodeSmallArms = 12,
    kCodeBurst = 15,
    kCodeHeavyBurst = 18,
    kCodeShot = 19,
};

constexpr int32_t kVoiceSoundBase = 30000;
constexpr int32_t kInfantrySlots = InfantryUnit::kMemberSlots;

BattleEvent* NewSoundEvent(int32_t delay)
{
    if (!gBattle)
        return nullptr;
    BattleEvent* event = gBattle->AddEvent(delay);
    event->kind = BattleEvent::EventSound;
    return event;
}

// For side 0 and then side 1: where that side hears the unit from, and how well it knows it.
void SetSidePositions(Unit& unit, BattleEvent& event, PerSideNumber<int32_t>& status)
{
    for (const SideNumber s : kSideNumbers) {
        std::array<float, 3>& p = event.sidePosition[s];
        unit.GetApparentPositionFor(s == kAxisSide, &p[0], &p[1], &p[2]);
        status[s] = unit.GetVisibleStatusFor(SideByteOf(s), false);
    }
}

// The arm whose report a burst of the unit's small arms fire makes.
int32_t SoundingSmallArm(Unit& unit, float range)
{
    if (unit.kind == Unit::kVehicle) {
        // A vehicle is heard with the gun its mount is firing; with none named, its first gun.
        const VehicleUnit* vehicle = unit.AsVehicleUnit();
        if (vehicle && vehicle->selectedSmallArm != static_cast<uint32_t>(kNoSmallArm) &&
            gSmallArmTable.Find(static_cast<int32_t>(vehicle->selectedSmallArm)))
            return static_cast<int32_t>(vehicle->selectedSmallArm);
        const VehicleTypeRecord& type = gVehicleTypeTable.Row(unit.typeIndex);
        for (uint32_t arm : {type.mg1SmallArm, type.mg2SmallArm, type.mg3SmallArm})
            if (arm != static_cast<uint32_t>(kNoSmallArm))
                return static_cast<int32_t>(arm);
        return 1;
    }
    const auto* infantry = dynamic_cast<const InfantryUnit*>(&unit);
    if (!infantry || gSimulationOnly)
        return 1;
    // The men who are left are heard: a slot whose gunners have fallen makes no sound.
    int32_t arms[kInfantrySlots];
    int32_t men[kInfantrySlots];
    for (int i = 0; i < kInfantrySlots; ++i) {
        arms[i] = static_cast<int32_t>(infantry->memberSmallArms[i]);
        men[i] = infantry->memberCounts[i];
    }
    return DrawSoundingSmallArm(arms, men, kInfantrySlots, range, unit.speed != 0.0f);
}

} // namespace

void Unit::PostBattleSoundEvent(int32_t shotKind, int32_t weapon, float range, int32_t delay)
{
    uint16_t code = kCodeShot;
    if (shotKind == 0)
        code = kCodeSmallArms;
    else if (shotKind == 4)
        code = 4;
    // The report of guns and small arms reaches the listener a little after the flash.
    if (shotKind == 0 || shotKind == 7)
        delay += 24;
    else if (shotKind == 6 || shotKind == 9)
        delay += 30;
    float volume = 0.0f;
    int32_t sound;
    if (shotKind == 0) {
        const int32_t arm = SoundingSmallArm(*this, range);
        sound = SmallArmReportSound(static_cast<int32_t>(gSmallArmTable.Row(arm).soundClass));
    } else {
        const WeaponRecord& record = gWeaponTable.Row(weapon);
        sound = record.fireSound;
        if ((shotKind == 2 || shotKind == 3) && !(record.flags & 1))
            volume = record.calibre * 0.0022f;
    }
    if (sound == 0)
        return;
    BattleEvent* event = NewSoundEvent(delay);
    if (!event)
        return;
    event->x = x;
    event->y = y;
    event->height = GetElevation();
    event->soundNumber = static_cast<uint32_t>(sound);
    event->soundCode = code;
    event->volume = volume;
    PerSideNumber<int32_t> status;
    SetSidePositions(*this, *event, status);
    for (const SideNumber s : kSideNumbers) {
        event->heard[s] = status[s] < 3 && shotKind == 4 ? 0 : 1;
        if (status[s] == 0) {
            // A side that cannot see the shooter only roughly knows where the shot came from.
            std::array<float, 3>& p = event->sidePosition[s];
            p[0] += static_cast<float>(RandomInt(201) - 100);
            p[1] += static_cast<float>(RandomInt(201) - 100);
            p[2] -= 200.0f;
        }
    }
}

BattleEvent* Unit::PostExplosionSoundEvent(int32_t delay, int32_t weapon, int32_t roundKind, float px,
                                           float py)
{
    static const float kVolumes[5] = {0.1f, 0.38f, 0.84f, 1.21f, 1.58f};
    if (!gBattle)
        return nullptr;
    int32_t sizeClass = 0;
    bool loud = true;
    if (!ExplosionSoundClass(weapon, roundKind, sizeClass, loud))
        return nullptr;
    const int32_t sound = sizeClass == 0 ? 200 + RandomInt(3) : 209 + RandomInt(5);
    BattleEvent* event = NewSoundEvent(delay);
    const Battlefield* map = Battlefield::Current();
    const float ground = map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
    event->x = px;
    event->y = py;
    event->height = ground;
    event->soundNumber = static_cast<uint32_t>(sound);
    event->soundCode = sizeClass == 0 ? kCodeSmallBurst : (sizeClass == 4 ? kCodeHeavyBurst : kCodeBurst);
    event->volume = loud ? kVolumes[sizeClass] : 0.0f;
    event->sidePosition.Fill({px, py, ground});
    event->heard.Fill(1);
    return event;
}

BattleEvent* Unit::PostSoundEvent(int32_t code)
{
    if (!gBattle)
        return nullptr;
    int32_t sound = 0;
    int32_t later = 0;
    uint16_t storedCode = static_cast<uint16_t>(code);
    switch (code) {
    case 5:
        sound = 300;
        break;
    case 7:
        sound = 701;
        break;
    case 10:
        sound = 710 + RandomInt(2);
        break;
    case 16:
        sound = 902 + RandomInt(3);
        break;
    case 17:
        sound = 331;
        break;
    case 20:
        sound = 700;
        break;
    case 21:
        sound = 310 + RandomIntFrom1(2);
        later = 20;
        break;
    case 22:
        sound = 320;
        break;
    case 23:
        sound = 320;
        storedCode = 22;
        break;
    case 24:
        sound = 290;
        break;
    default:
        break;
    }
    BattleEvent* event = NewSoundEvent(0);
    event->dueStep = static_cast<int16_t>(event->dueStep + later);
    if (code == 5) {
        event->playAlways = 1;
        event->sourceUnit = this;
        // The fire starts up to a second late when the unit's time stamp (its appearance step,
        // which a crew leaving its vehicle takes from its first record) is 0. Only vehicles burn,
        // and a vehicle's stamp stands at 999999 from the minute's start: no step of the
        // minute's computation writes it again (the replay's records do, after the minute). So a
        // wreck's fire starts with the minute and a fire lit in the minute at its step, undrawn.
        if (timeStamp == 0)
            event->dueStep = static_cast<int16_t>(event->dueStep + RandomInt(40));
    }
    event->x = x;
    event->y = y;
    event->height = GetElevation();
    event->soundNumber = static_cast<uint32_t>(sound);
    event->soundCode = storedCode;
    PerSideNumber<int32_t> status;
    SetSidePositions(*this, *event, status);
    for (const SideNumber s : kSideNumbers)
        event->heard[s] = status[s] >= 1 || code == 5 ? 1 : 0;
    return event;
}

BattleEvent* Unit::RollVoiceSound(int32_t code, int32_t chance, float minSeconds, float maxSeconds)
{
    if (kind == kFortification || kind == kAircraft || !gBattle)
        return nullptr;
    if (code != 18)
        chance /= 2;
    if (RandomInt(100) >= chance)
        return nullptr;
    const int32_t n = GetNationCode();
    // Where a nation has few recordings of a particular call, the general one stands in.
    auto general = [&](int32_t from, int32_t to, int32_t generalCode) {
        if (code < from || code > to)
            return;
        const int32_t g = VoiceVariants(n, generalCode);
        const int32_t sum = 2 * VoiceVariants(n, code) + g;
        if (sum > 0 && RandomInt(sum) < g)
            code = generalCode;
    };
    general(24, 27, 23);
    general(6, 9, 5);
    general(1, 4, 0);
    if (code == 19 && VoiceVariants(n, 19) == 0)
        code = 18;
    int32_t sound;
    if (code == 18 && RandomInt(100) < 40) {
        sound = 500 + RandomInt(10);
    } else {
        const int32_t variants = VoiceVariants(n, code);
        if (variants < 1)
            return nullptr;
        sound = kVoiceSoundBase + 10000 * n + 100 * code + RandomInt(variants);
    }
    const int32_t a = static_cast<int32_t>(40.0f * minSeconds);
    const int32_t b = static_cast<int32_t>(40.0f * maxSeconds);
    const int32_t delay = b - a + 1 > 0 ? a + RandomInt(b - a + 1) : a;
    BattleEvent* event = NewSoundEvent(delay);
    event->x = x;
    event->y = y;
    event->height = GetElevation();
    event->soundNumber = static_cast<uint32_t>(sound);
    event->soundCode = kCodeCallOut;
    PerSideNumber<int32_t> status;
    SetSidePositions(*this, *event, status);
    const int32_t needed = code == 18 || code == 19 ? 4 : 1;
    for (const SideNumber s : kSideNumbers)
        event->heard[s] = status[s] >= needed ? 1 : 0;
    return event;
}
