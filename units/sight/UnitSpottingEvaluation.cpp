// At which level the enemy makes a unit out: each effective enemy weighs distance, how far the
// unit shows and is heard, its own quality, stress, optics and the light and weather.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "units/GameDataTables.h"
#include "units/NationRules.h"
#include "units/Unit.h"
#include "units/UnitDistance.h"
#include "units/fire/CraterFigures.h"
#include "units/sight/SpottingRecord.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// Sight distance with no battle to give one.
constexpr float kOpenVisibility = 10000.0f;
constexpr uint32_t kInfantryFlashFlag = 0x10;
constexpr int32_t kNight = 3;
// The temperatures (setting B) at which the light changes.
constexpr int32_t kHot = 0;
constexpr int32_t kExtremeCold = 5;

float Visibility()
{
    // A battle not given a visibility yet sees as far as open country.
    if (!gBattle || gBattle->visibilityRange <= 0.0f)
        return kOpenVisibility;
    return gBattle->visibilityRange;
}

int32_t LightCondition()
{
    return gBattle ? gBattle->lightCondition : 1;
}

// Whether the observer counts as the observed unit's enemy (a captured unit fights for the
// other side).
bool IsEnemyOf(Unit& observer, Unit& observed)
{
    return observer.side != observed.FightingSide();
}

void OfferToObserver(Unit& candidate, SpottingRecord& record)
{
    if (&candidate == record.observed || candidate.kind == Unit::kFortification ||
        candidate.kind == Unit::kAircraft)
        return;
    if (!candidate.IsEffective() || !IsEnemyOf(candidate, *record.observed))
        return;
    candidate.EvaluateSpotting(record);
}

// How far the unit's last firing shows (flash) and is heard at the least. A gun (kinds 2 and 3)
// shows by the weight of its round, except in the hands of an antitank infantry type (flag 0x10);
// a vehicle's gun has no such type and shows by its round.
void FiringSignature(Unit& unit, float& flash, float& hearing)
{
    int32_t weapon = Unit::kNoWeapon;
    unit.GetWeapon(&weapon, nullptr, 0);
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    switch (record.kind) {
    case 1:
        flash = (record.flags & 4) ? 30.0f : 300.0f;
        hearing = (record.flags & 4) ? 50.0f : 600.0f;
        break;
    case 2:
    case 3:
        if (unit.kind == Unit::kInfantry &&
            (gInfantryTypeTable.Row(unit.typeIndex).flags & kInfantryFlashFlag)) {
            flash = 75.0f;
            hearing = 500.0f;
        } else {
            const int32_t roundKind = unit.roundKind == static_cast<uint32_t>(Unit::kNoRound)
                                          ? 0
                                          : static_cast<int32_t>(unit.roundKind);
            // p is the round's weight class: the round row holds pounds, read here as a power of
            // two (the base-2 logarithm), so the flash grows as pounds^0.38 and the report as
            // pounds^0.28455: a 20 mm round shows 325 m, a 75 mm shell 1.4 km, an 88's 1.7 km,
            // heard 1.1, 3.3 and 3.7 km. Taken as plain pounds, a 75 mm tank gun would flash 15 km
            // and an 88 100 km, and every gun that fired would be made out across the map.
            const float p =
                RoundWeightClass(gRoundTable.Row(FindWeaponRound(1, weapon, roundKind, nullptr)).mass);
            flash = std::exp2(0.38f * p) * 550.0f;
            hearing = std::exp2(0.28455f * p) * 1600.0f;
        }
        break;
    case 4:
        flash = 200.0f;
        hearing = 200.0f;
        break;
    case 5:
        flash = 0.0f;
        hearing = 30.0f;
        break;
    case 6:
        flash = 600.0f;
        hearing = 300.0f;
        break;
    case 7:
        flash = 50.0f;
        hearing = 400.0f;
        break;
    case 8:
        flash = 30.0f;
        hearing = 50.0f;
        break;
    case 9:
        flash = 100.0f;
        hearing = 50.0f;
        break;
    default:
        flash = unit.side.IsAxis() && LightCondition() == 1 ? 125.0f : 250.0f;
        hearing = 600.0f;
        break;
    }
}

} // namespace

int32_t Unit::ProposeSpottedLevel(float range, float factor, Unit* observer)
{
    float flash = 0.0f;
    if (fireFlash > 0) {
        float hearing = 0.0f;
        FiringSignature(*this, flash, hearing);
        const int32_t light = LightCondition();
        if (light == kNight)
            flash *= 2.5f;
        else if (light == 0 || light == 2)
            flash *= 1.5f;
        range = std::max(range, hearing);
    }
    SpottingRecord record;
    record.range = range;
    record.flash = flash;
    record.factor = factor;
    record.observed = this;
    if (observer) {
        OfferToObserver(*observer, record);
    } else if (gBattle) {
        ObjectList& units = gBattle->UnitList();
        for (int32_t i = 0; i < units.Count(); ++i)
            OfferToObserver(*static_cast<Unit*>(units.GetAt(i)), record);
    }
    return record.level;
}

void Unit::EvaluateSpotting(SpottingRecord& record)
{
    Unit& u = *record.observed;
    const float v = Visibility();
    const float d = UnitDistance3D(*this, u);
    float s = std::min(u.GetSpottingRange(this) * record.factor, v);
    float a = s == 0.0f ? 0.0f : record.flash + s;
    float b = record.range;
    const float a0 = a;
    ApplyFireModifiers(&u, &a, &b);
    a = std::min(a, v + record.flash);
    if (a0 != 0.0f)
        s = s * a / a0;

    const float q = static_cast<float>(GetQualityLevel());
    // Snow on the ground (light snow, snow, deep snow: ground conditions 6 to 8) deadens sound.
    // The battle's ground condition governs, not the season of its date: a winter battle on bare,
    // dry ground carries sound as well as any other, and a snowfield muffles it whatever the month.
    if (gBattle && gBattle->GroundCondition() >= 6 && gBattle->GroundCondition() <= 8)
        b *= 0.7f;
    switch (gBattle ? gBattle->weatherCode : 0) {
    case 6:
        b *= 0.7f;
        break;
    case 2:
    case 3:
    case 7:
        b *= 0.6f;
        break;
    case 5:
        b *= 0.8f;
        break;
    default:
        break;
    }
    const float t = (a + 5.0f * s) * 0.1666667f * 0.6f;

    int32_t level = 0;
    if (d <= a) {
        if (u.kind == kVehicle && kind == kVehicle && (CanObserve(&u) || HasFiringWeapon(false, false))) {
            const float f = 0.217f * q - 0.0156f * q * q + 0.2f;
            level = d <= t * 0.15f * f ? 5 : (d <= t * f ? 4 : 3);
        } else if (u.kind == kVehicle) {
            float f = 0.125f * q + 0.2f;
            if (CanObserve(&u))
                f *= 0.5f;
            level = d <= t * 0.15f * f ? 5 : (d <= t * f ? 4 : (d <= a * 2.5f * f ? 3 : 2));
        } else {
            float f = 0.04182f * q + 0.1077f;
            if (CanObserve(&u))
                f *= 0.4f;
            level = d <= t * 0.4f * f ? 5 : (d <= t * f ? 4 : (d <= a * 2.0f * f ? 3 : 2));
        }
        if (LightCondition() == kNight && level > 3 && d > 100.0f)
            level = 3;
        if (level > 2 && d > v)
            level = 2;
    }
    const int32_t heard = d > b ? 0 : (d <= a ? 2 : 1);
    level = std::max(level, heard);
    if (level <= 1 && u.IsActive() && d <= a * 1.1f)
        level = u.spottedLevel;
    else if (level == 0 && d <= b * 1.1f && u.spottedLevel == 1)
        level = 1;
    if (level == 4 && (gGameContext ? gGameContext->FogOfWar() : 0) <= 2)
        level = 5;
    record.level = std::max(record.level, level);
}

void Unit::ApplyFireModifiers(Unit* observed, float* sight, float* hearing)
{
    if (observed && observed == target) {
        *sight *= 2.0f;
    } else if (fireFlash >= 1) {
        float tx = 0.0f;
        float ty = 0.0f;
        if (GetTargetPosition(&tx, &ty, nullptr) && DistanceToGroundPoint(tx, ty) > 50.0f)
            *sight *= 0.5f;
    }
    if (firePressure > 0)
        *hearing *= std::max(0.0f, 1.0f - static_cast<float>(firePressure) * 0.0001f);
    float t = stress;
    if (IsIdleOrder(1))
        t = std::max(t, 80.0f);
    if (t != 0.0f) {
        t = std::min(t, 200.0f);
        const float g = 1.8182e-5f * t * t - 0.0077091f * t + 1.0f;
        *sight *= g;
        *hearing *= g;
    }
    *sight *= LightFactor();
}

float Unit::LightFactor()
{
    const int32_t c = GetOpticsClass();
    const int32_t date = CurrentScenarioDate();
    float y = static_cast<float>(date / 100 - 41) * 0.02f + 0.96f;
    const float qf = static_cast<float>(quality);
    // Heat haze dims what the less practised eyes make out; bitter cold clears the air for good
    // optics and numbs the men without them.
    const int32_t temperature = CurrentTemperature();
    if (temperature == kHot) {
        y *= (7.0f - qf) * (7.0f - qf) * -0.002f * (c != 0 ? 2.0f : 1.0f) + 1.0f;
    } else if (temperature == kExtremeCold) {
        if (c == 0)
            y *= (6.0f - qf) * (6.0f - qf) * -0.002f + 1.0f;
        else
            y *= (qf + 1.0f) * 0.02f + 1.0f;
    } else {
        int32_t n = 0;
        if (c == 1 || c == 5)
            n = 2;
        else if (c == 2 || c == 3)
            n = 1;
        else if (c == 4 || c == 6)
            n = 3;
        if (quality < n)
            y *= static_cast<float>(n - quality) * -0.05f + 1.0f;
    }
    const float v = Visibility();
    auto midRange = [v](float a, float b, float k) { return a * v * v + b * v + k; };
    float optics = 0.95f;
    switch (c) {
    case 1:
        optics = v >= 750.0f ? 1.025f : 1.0f;
        break;
    case 2:
    case 3:
        optics = 1.0f;
        break;
    case 4:
        optics = v <= 6000.0f ? 1.0f : (v < 15000.0f ? midRange(-7.9127e-10f, 2.7728e-5f, 0.86212f) : 1.1f);
        break;
    case 5:
        if (v < 750.0f)
            optics = midRange(-1.4815e-7f, 0.00037778f, 0.8f);
        else if (v <= 6000.0f)
            optics = 1.0f;
        else
            optics = v < 15000.0f ? midRange(-7.9127e-10f, 2.7728e-5f, 0.86212f) : 1.1f;
        break;
    case 6:
        if (v < 750.0f)
            optics = midRange(-2.2222e-7f, 0.00056667f, 0.7f);
        else if (v <= 6000.0f)
            optics = 1.0f;
        else
            optics = v < 15000.0f ? midRange(-1.1905e-9f, 4.1667e-5f, 0.79286f) : 1.15f;
        break;
    default:
        break;
    }
    return y * optics;
}

float Unit::SightFactor(float distance, float height)
{
    const int32_t c = GetOpticsClass();
    float b = c == 3 ? 0.91f : 0.95f;
    if (gBattle)
        b *= 1.0f - (1.0f - 1.5f / LightFactor()) * distance / Visibility();
    if (height != 0.0f) {
        float angle = 25.0f;
        if (c == 1 || c == 5)
            angle = 8.0f;
        else if (c == 4)
            angle = 19.0f;
        else if (c == 6)
            angle = 7.0f;
        // Degrees to radians over 240: the slope at which the height is still made out.
        const float t = std::tan(angle * 0.0130900f) * std::max(distance, 200.0f) / height;
        if (t < 10.0f)
            b *= 1.4f - 0.04f * t;
    }
    return b;
}

int32_t ScaleAndRound(float x)
{
    return static_cast<int32_t>(x * 0.1f + 2.0f);
}

float Unit::ScaleByQualityAndNation(float value)
{
    // Poor crews of vehicles, aircraft and spotters lose less than poor riflemen; good ones and
    // unarmed men feel their quality more. The factor is raised to the power (q^0.6, q^1.45), not
    // taken as a power of two: 2^(0.6 q) would make a poor crew better than an average one and
    // jump from 1 to 2.7 just above an average quality.
    float q = ScaleByQuality(1.0f, false);
    if (q < 1.0f && (kind == kVehicle || kind == kAircraft || IsArtillerySpotter()))
        q = std::pow(q, 0.6f);
    else if (q > 1.0f || (kind == kInfantry && !HasWeapon(0)))
        q = std::pow(q, 1.45f);
    float result = value * q;
    if (NationHasFeature(GetNationCode()) && kind != kFortification && kind != kAircraft)
        result *= 1.04f;
    if (side == kAlliedByte) {
        const int32_t weaponKind = GetWeaponKind();
        if (weaponKind == 2 || weaponKind == 3)
            result *= 0.9f;
    }
    return result;
}
