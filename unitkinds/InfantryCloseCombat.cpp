// Infantry weapons for short range and special tasks: close assault, grenades,
// charges and thrown antitank weapons, clearing mines, the antitank weapons
// fired at longer range, and the artillery spotter's fire task with its aim
// error.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleQueries.h"
#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/UnitNearPoint.h"
#include "unitkinds/FortificationUnit.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/fire/ArmourPenetration.h"
#include "units/fire/TrialFire.h"

namespace {

constexpr int32_t kEmplacedClass = 6;
constexpr int32_t kGrenade = 192;
constexpr int32_t kGrenadeCovered = 193;
constexpr int32_t kDemolitionCharge = 194;
constexpr int32_t kDemolitionChargeCovered = 195;
constexpr int32_t kCharge = 196;
constexpr int32_t kChargeCovered = 197;
constexpr float kStepsPerMetre = 2.85714f;
// The round kind an antitank launcher fires at armour.
constexpr int32_t kHollowCharge = 3;
// Smoke rounds, the kind a smoke call asks for.
constexpr int32_t kSmokeRoundKind = 5;

bool OnSnowOrBuilding(int32_t terrain)
{
    return terrain >= 45 && terrain <= 50;
}

bool IsEmplaced(const Unit* unit)
{
    const VehicleTypeRecord* type = unit ? unit->VehicleType() : nullptr;
    return type && type->vehicleClass == static_cast<uint32_t>(kEmplacedClass);
}

// Whether the vehicle's armour leaves no gap a thrown weapon could find: roof plates over both
// the turret and the hull (armour coverage 0; an open vehicle is 2).
bool FullyCovered(Unit* unit)
{
    auto* vehicle = dynamic_cast<VehicleUnit*>(unit);
    return vehicle && vehicle->GetArmorCoverage(0) == 0;
}

} // namespace

void InfantryUnit::CloseAssault()
{
    auto* enemy = dynamic_cast<InfantryUnit*>(target);
    if (!enemy || !enemy->active || enemy->captured || secondCountdown != 0.0f)
        return;
    if (std::fabs(enemy->x - x) > 15.0f || std::fabs(enemy->y - y) > 15.0f)
        return;
    if (OnSnowOrBuilding(GetTerrainType()) != OnSnowOrBuilding(enemy->GetTerrainType()) ||
        enemy->heightAboveGround != heightAboveGround)
        return;
    const float dz = enemy->GetElevation() - GetElevation();
    const float d = std::sqrt((enemy->x - x) * (enemy->x - x) + (enemy->y - y) * (enemy->y - y) + dz * dz);
    if (d > 15.0f)
        return;
    const float p = d <= 7.5f ? 1.2f : (1.0f - d * 0.0666667f) * 2.4f;
    const float q = std::max(0.25f, 1.0f - stress * 0.003f);
    if (!(RandomUnit() < p * q) || !CanSeeUnit(enemy, nullptr))
        return;
    if (enemy->InflictCasualties(GetRemainingMen(), ScaleByQuality(1.0f, false) * 0.00055f, false, false,
                                 false)) {
        // A man felled hand to hand: no minute with that in it counts as quiet for the side.
        if (gBattle)
            gBattle->fireCounter[SideNumberOf(side)] += 99999;
        PostSoundEvent(16);
        RollVoiceSound(35, 50, 0.0f, 1.5f);
        RollVoiceSound(35, 50, 0.0f, 1.5f);
        enemy->linkedUnit = nullptr;
        if (enemy->GetMoraleState() < 3)
            enemy->SetStress(enemy->stress + 65.0f, false);
        enemy->spottedLevel = std::max(enemy->spottedLevel, 5);
        enemy->observation = 1;
        if (enemy->IsEffective())
            spottedLevel = 5;
    }
    hide = 0;
    float ex = 0.0f;
    float ey = 0.0f;
    const bool enemyBusyNearby =
        enemy->GetTargetPosition(&ex, &ey, nullptr) && std::hypot(ex - enemy->x, ey - enemy->y) <= 15.0f;
    if (!enemyBusyNearby)
        enemy->target = this;
    const bool betweenStoreys = heightAboveGround > 0.0f && heightAboveGround < 1.0f;
    if ((speed != 0.0f || betweenStoreys) &&
        (d < 5.0f || RelativeBearingToUnit(enemy, false, true) > 44.0f)) {
        ClearWaypoints();
        StopMotion(false);
    }
}

InfantryUnit::ThrownItem InfantryUnit::ChooseThrownItem(Unit* aimed, float d, float* chance)
{
    const bool hasAntitank = antitankCount > 0 && antitankWeapon >= 198 && antitankWeapon <= 201;
    const bool armoured = aimed && aimed->IsArmored(0, 0);
    const bool emplaced = IsEmplaced(aimed);
    const bool demolitionType = Type().demolition != 0;
    *chance = 0.0f;
    // Men who are no sappers keep their charges from armour their antitank weapon can reach,
    // and charges are wasted on men already beaten or when grenades are plentiful.
    const bool antitankInstead =
        armoured && !demolitionType && hasAntitank && (antitankWeapon == 198 || antitankWeapon == 201);
    const bool grenadesInstead =
        aimed && aimed->kind == kInfantry && (!aimed->IsEffective() || explosiveCount > 9);
    const bool chargeRefused = antitankInstead || grenadesInstead;
    if (assaultLevel > 0 && d <= 30.0f && speed == 0.0f && !chargeRefused) {
        *chance = (1.4f - d * 0.0133333f) * (demolitionType ? 0.0015f : 0.001f);
        return ThrownItem::kCharge;
    }
    if (hasAntitank && aimed && armoured && (antitankWeapon == 198 || antitankWeapon == 199 || !emplaced)) {
        if (antitankWeapon == 200)
            *chance = (1.2f - d * 0.00666667f) * 0.001f;
        else if (antitankWeapon == 201)
            *chance = (2.0f - d * 0.06f) * 0.001f;
        else
            *chance = (1.4f - d * 0.0133333f) * 0.0015f;
        return ThrownItem::kAntitank;
    }
    if (aimed && explosiveCount > 0) {
        const float g = std::min(1.0f, 1.5f - d * 0.025f);
        *chance = armoured ? g * 0.000075f * 7.0f : g * static_cast<float>(explosiveCount + 8) * 0.000075f;
        return ThrownItem::kGrenade;
    }
    return ThrownItem::kNone;
}

void InfantryUnit::ThrowAtTarget()
{
    if (aimTimer != 0.0f || (!target && !areaTarget))
        return;
    const bool hasAntitank = antitankCount > 0 && antitankWeapon >= 198 && antitankWeapon <= 201;
    if (explosiveCount == 0 && assaultLevel == 0 && !hasAntitank)
        return;
    if (target && (!target->active || target->IsCaptured()))
        return;
    float px = 0.0f;
    float py = 0.0f;
    float height = 0.0f;
    if (!GetTargetPosition(&px, &py, &height))
        return;
    if (std::fabs(px - x) > 40.0f || std::fabs(py - y) > 40.0f)
        return;
    const float rise = std::max(0.0f, (target ? target->GetElevation() : height) - GetElevation());
    const float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y) + rise * rise);
    if (d > 40.0f)
        return;
    if (target ? !CanSeeUnit(target, nullptr) : !CanSeePoint(px, py))
        return;
    float chance = 0.0f;
    const ThrownItem item = ChooseThrownItem(target, d, &chance);
    if (item == ThrownItem::kNone)
        return;
    const bool armoured = target && target->IsArmored(0, 0);
    const bool emplaced = IsEmplaced(target);
    const bool demolitionType = Type().demolition != 0;
    const bool covered = armoured && FullyCovered(target);
    if (target) {
        chance *= (1.0f - std::fabs(target->speed * 40.0f) * 0.222222f) *
                  (1.0f - 0.007f * std::min(stress, 110.0f));
        if (demolitionType)
            chance *= emplaced ? 3.0f : 1.5f;
        else if (IsGenericInfantryType())
            chance *= emplaced ? 1.0f : 3.0f;
        if (item == ThrownItem::kGrenade && covered) {
            if (d > 40.0f)
                chance = 0.0f;
            chance *= static_cast<float>(GetLevelFor(1)) * 0.12f + 0.36f;
            if (emplaced)
                chance *= 0.5f;
        }
    }
    if (!(RandomUnit() < chance))
        return;
    if (!target && gBattle && FindUnitInRect(gBattle->UnitList(), px, py, SideNumberOf(side), nullptr, 7.0f))
        return;

    int32_t flight = static_cast<int32_t>(std::lround(d * kStepsPerMetre));
    int32_t weapon = kGrenade;
    switch (item) {
    case ThrownItem::kCharge:
        --assaultLevel;
        flight = static_cast<int32_t>(std::lround(d * kStepsPerMetre * 1.4f));
        weapon = demolitionType ? (covered ? kDemolitionChargeCovered : kDemolitionCharge)
                                : (covered ? kChargeCovered : kCharge);
        break;
    case ThrownItem::kAntitank:
        --antitankCount;
        weapon = static_cast<int32_t>(antitankWeapon);
        break;
    default:
        --explosiveCount;
        weapon = covered ? kGrenadeCovered : kGrenade;
        break;
    }
    const int32_t shotKind = weapon == 200 ? 9 : 8;
    const int32_t arrival = flight + (item == ThrownItem::kAntitank ? 60 : 140);
    BattleEvent* event = CreateProjectileEvent(shotKind, weapon, flight, 60, d);
    ResolveShotAtTarget(event, shotKind, weapon, 0, 0, flight, arrival, px, py, height);
    ShowThrow();
    if (weapon == 200)
        if (BattleEvent* sound = PostSoundEvent(17))
            sound->dueStep += arrival;
    gUnitChanged = 1;
}

void InfantryUnit::ShowThrow()
{
    aimTimer = 1.5f;
    if (orderType != 2) {
        const bool betweenStoreys = heightAboveGround > 0.0f && heightAboveGround < 1.0f;
        SetFigurePose(speed != 0.0f || betweenStoreys ? 8 : 9);
    }
    hide = 0;
}

void InfantryUnit::ClearMines()
{
    if (aimTimer != 0.0f || !gBattle)
        return;
    const float chance =
        static_cast<float>(GetRemainingMen()) * 0.1f * (1.0f - stress * 0.008f) * 0.8f * 0.000416667f;
    if (!(RandomUnit() < chance))
        return;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* mines = dynamic_cast<FortificationUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (!mines || mines->side == side || !mines->active)
            continue;
        const int32_t subtype = mines->Subtype();
        if (subtype < FortificationUnit::kPersonnelMines || subtype > FortificationUnit::kMineChain)
            continue;
        const float d = std::hypot(mines->x - x, mines->y - y);
        if (d > 25.0f)
            continue;
        int32_t arrival = 0;
        if (subtype != FortificationUnit::kMineChain) {
            // A minefield takes a charge, and a sapper's nerve.
            if (Type().demolition == 0 || assaultLevel == 0 || RandomInt(5) >= 2)
                return;
            --assaultLevel;
            const int32_t flight = static_cast<int32_t>(std::lround(d * 1.4f * kStepsPerMetre));
            arrival = flight + 140;
            BattleEvent* event = CreateProjectileEvent(8, kDemolitionCharge, flight, 60, d);
            ResolveShotAtTarget(event, 8, kDemolitionCharge, 0, 0, flight, arrival, mines->x, mines->y,
                                mines->GetElevation());
            ShowThrow();
        }
        mines->active = 0;
        if (BattleEvent* snapshot = mines->SaveSnapshot())
            snapshot->dueStep += arrival + 40;
        gUnitChanged = 1;
        return;
    }
}

void InfantryUnit::FireAntitankWeapon()
{
    if (antitankCount == 0 || antitankWeapon < 101 || antitankWeapon > 105 || lastStep % 80 != 0 || !gBattle)
        return;
    if (GetMoraleState() >= 4 || std::sqrt(stress) > RandomFloat(10.1f))
        return;
    if (gOrderTypeTable.Row(static_cast<int32_t>(orderType)).fireKinds <= 1)
        return;
    kindOrderFlag = 1;
    const int32_t weapon = static_cast<int32_t>(antitankWeapon);
    const float threshold = antitankCount == 1 ? 0.45f : (antitankCount == 2 ? 0.30f : 0.20f);
    ObjectList& units = gBattle->UnitList();
    Unit* chosen = nullptr;
    for (int i = 0; i < units.Count() && !chosen; ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other->side == side || !other->active || !other->IsArmored(0, 0))
            continue;
        if (std::fabs(other->x - x) > 120.0f || std::fabs(other->y - y) > 120.0f ||
            !CanSeeUnit(other, nullptr))
            continue;
        Unit* savedTarget = target;
        target = other;
        float c = EstimateFireChance(kHollowCharge, 0, other, 0, 0);
        target = savedTarget;
        if (other == target)
            c *= 1.5f;
        if (c < threshold || RandomUnit() > c + 0.2f)
            continue;
        if (other == fireTarget) {
            chosen = other;
            break;
        }
        // How much of what the vehicle shows this team the weapon defeats at this distance: the
        // shares of its hit locations as seen from here, each by its armour. The round judged is
        // the hollow charge that will be fired: a launcher's other rounds scratch no armour, and a
        // one-shot launcher has no other.
        auto* vehicle = dynamic_cast<VehicleUnit*>(other);
        if (!vehicle)
            continue;
        const float d = std::hypot(other->x - x, other->y - y);
        const float pen = ArmourPenetrationAtRange(false, d, weapon, kHollowCharge, false, 0, 0.0f, nullptr,
                                                   nullptr, nullptr);
        float armour[kMaxHitLocations] = {};
        int32_t hardness[kMaxHitLocations] = {};
        uint8_t hardFlags[kMaxHitLocations] = {};
        float shares[kMaxHitLocations] = {};
        float slopes[kMaxHitLocations] = {};
        int32_t rows = 0;
        vehicle->GetHitLocations(0, this, false, c, vehicle->IsHullDownFrom(this), armour, hardness,
                                 hardFlags, shares, slopes, &rows, gWeaponTable.Row(weapon).calibre);
        float exposure = 0.0f;
        for (int r = 0; r < std::min(rows, static_cast<int32_t>(kMaxHitLocations)); ++r) {
            if (pen * 0.95f >= armour[r])
                exposure += shares[r];
            else if (pen >= armour[r])
                exposure += shares[r] * 0.75f;
            else if (pen * 1.05f >= armour[r])
                exposure += shares[r] * 0.25f;
        }
        if (exposure >= threshold)
            chosen = other;
    }
    // The rockets that can also be fired at men: now and then, when the team is fit to fight, at
    // a group that is fit to fight too.
    if (!chosen && (weapon == 101 || weapon == 104 || weapon == 105) && RandomInt(3) == 0 && IsEffective()) {
        const float range = gWeaponTable.Row(weapon).maxRange;
        const bool onBuilding = OnSnowOrBuilding(GetTerrainType());
        const float scoreNeeded = antitankCount == 1 ? 0.0f : (antitankCount == 2 ? -6.0f : -12.0f);
        for (int i = 0; i < units.Count() && !chosen; ++i) {
            auto* other = static_cast<Unit*>(units.GetAt(i));
            if (other->side == side || !other->active || other->kind == kFortification ||
                other->kind == kAircraft || other->IsCaptured() || !other->IsEffective())
                continue;
            if (std::fabs(other->x - x) > 60.0f || std::fabs(other->y - y) > 60.0f ||
                other->IsArmored(0, 0) || !CanSeeUnit(other, nullptr))
                continue;
            if (onBuilding && OnSnowOrBuilding(other->GetTerrainType()))
                continue;
            const float dz = other->GetElevation() - GetElevation();
            const float d =
                std::sqrt((other->x - x) * (other->x - x) + (other->y - y) * (other->y - y) + dz * dz);
            if (d < 15.0f || d >= 0.6667f * range)
                continue;
            const float sight =
                other->TraceSightTo(x, y, GetElevation(), false, false, false, 0, false, nullptr);
            // Worth a rocket: a man counts 1.25 and how plainly the target stands in the team's
            // sight (0 to 1) up to 10, less 10. The last rocket (a score of 0 needed) goes to eight
            // men however seen, or to four in half-plain sight; with more rockets left (-6, -12)
            // smaller and better hidden groups are worth one too.
            const float score = static_cast<float>(other->GetRemainingMen()) * 1.25f + sight * 10.0f - 10.0f;
            if (score < scoreNeeded)
                continue;
            if (FindUnitInRect(units, other->x, other->y, SideNumberOf(side), nullptr, 15.0f))
                continue;
            chosen = other;
        }
    }
    if (chosen) {
        Unit* savedTarget = target;
        const uint8_t savedArea = areaTarget;
        target = chosen;
        areaTarget = 0;
        ResolveFireAt(kHollowCharge, 0);
        target = savedTarget;
        areaTarget = savedArea;
        ApplyFiringBlast();
        --antitankCount;
        gUnitChanged = 1;
    }
    kindOrderFlag = 0;
}

void InfantryUnit::SpotForArtillery()
{
    if (nextShotDelay > 0.0f) {
        nextShotDelay = nextShotDelay > 0.025f ? nextShotDelay - 0.025f : 0.0f;
        return;
    }
    const int32_t k = static_cast<int32_t>(aimTime / 30.0f);
    aimTime = aimTime > 0.025f ? aimTime - 0.025f : 0.0f;
    firedWhileMoving = 0;
    int32_t round = kNoRound;
    if (aimTime == 0.0f && CanFireAtTarget(&round)) {
        int32_t rounds = static_cast<int32_t>(Type().FigureKind(1) & 0xFF);
        if (rounds == 0)
            rounds = 4;
        for (int32_t i = 0; i < rounds && ammunition[0] > 0; ++i)
            FireSpotterRound(round);
        return;
    }
    const int32_t weapon = static_cast<int32_t>(Type().weapon);
    const WeaponRecord& row = gWeaponTable.Row(weapon);
    const int32_t halves = row.tubes > 1 ? 3 : 2;
    const int32_t after = static_cast<int32_t>(aimTime / 30.0f);
    const bool crossed = after != k && after < halves;
    if (crossed && spotterCallIdle && IsEffective() && removed == 0 && row.artilleryClass != 3 &&
        CanFireAtTarget(&round) && CanSeePoint(areaX, areaY) && !FindUnitNearPoint(areaX, areaY, side)) {
        gSpottingRound = true;
        FireSpotterRound(round);
        gSpottingRound = false;
    } else if (!spotterCallActive && spotterCallIdle && k > 0) {
        if (spotterMarkX == 0.0f && spotterMarkY == 0.0f && !FindUnitNearPoint(areaX, areaY, side))
            SetAimError(false);
    }
    spotterCallActive = 1;
}

void InfantryUnit::FireSpotterRound(int32_t roundKindChosen)
{
    // The battery's rounds all come from the spotter's missions; a smoke call brings its smoke.
    const int32_t roundKindUsed = roundKindChosen == kSmokeRoundKind ? kSmokeRoundKind : 0;
    const float savedX = areaX;
    const float savedY = areaY;
    areaX += spotterMarkX;
    areaY += spotterMarkY;
    ResolveFireAt(roundKindUsed, 0);
    areaX = savedX;
    areaY = savedY;
    const uint8_t wasPresent = active;
    active = 1;
    UseAmmo(0);
    active = wasPresent;
    ++spotterShotCount;
}

void InfantryUnit::SetAimError(bool close)
{
    const int32_t q = GetQualityLevel();
    const int32_t s = q < 3 ? 450 - 75 * q : 360 - 30 * q;
    // The human side against the computer with the scenario's bonus on calls its fire closer; the
    // computer's observers are not favoured when their calls are set while it plans.
    const bool favoured = HasPlayersExperienceBonus();
    float marks[2] = {};
    for (float& mark : marks) {
        const int32_t a = RandomInt(2 * s + 1) - s;
        const int32_t b = RandomInt(2 * s + 1) - s;
        int32_t e = std::abs(a) < std::abs(b) ? a : b;
        if (favoured)
            e /= 2;
        if (close && RandomUnit() < 0.9f)
            e /= 2;
        mark = static_cast<float>(e);
    }
    spotterMarkX = marks[0];
    spotterMarkY = marks[1];
}
