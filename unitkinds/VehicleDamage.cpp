// Every rule that harms a vehicle ends here: crew losses, knock-out, fire and explosion, riders
// hurt, the crew's decision to leave, subsystem damage and the crew's shock.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

namespace {

// Vehicles of this class never burn or explode, take no crew shock, and lose their crew at once
// instead of by countdown.
constexpr int32_t kTowedClass = 5;
// Stress at which a crew panics: the first climb past it breaks the crew.
constexpr float kPanicStress = 350.0f;
// A crew member beside the gun or the driver takes them up for this long (seconds), and a crew
// making ready to leave for much longer.
constexpr float kCasualtyBusyTime = 30.0f;
constexpr float kLeavingBusyTime = 300.0f;
// The secondary blast of an exploding vehicle: a heavy and a light charge, 1.5 m above the hull.
constexpr int32_t kArmouredExplosionWeapon = 80;
constexpr int32_t kSoftExplosionWeapon = 71;
constexpr float kExplosionLift = 1.5f;
// A shaken crew looks round for threats within this many steps (two seconds).
constexpr int32_t kHitReactionSteps = 80;

// Notices outside 0 to 6 are dropped rather than written past the flags, and without a battle
// nothing is recorded.
void SetNotice(int32_t notice)
{
    if (gBattle && notice >= 0 && notice < 7)
        gBattle->hitReportFlags[notice] = 1;
}

} // namespace

// The order matters: knock-out and smoke are marked first, then the crew and riders are hurt, then
// the crew decides whether to go, and last come sounds, hatch and shock, which read whether the
// vehicle is still active. A severity of zero means the caller wants no shock added here.
void VehicleUnit::ApplyDamage(bool knockOut, bool fire, bool explodes, float crewChance, bool driverSpared,
                              bool singleCasualty, float bailChance, float severity, bool bailAtOnce)
{
    const VehicleTypeRecord& record = Type();
    const bool towed = record.vehicleClass == kTowedClass;
    const bool pillbox = record.vehicleClass == kPillboxClass;

    bool burningNow = fire;
    // This comes before the towed case below, so a towed gun hit by fire is still knocked out
    // although it does not burn.
    if (fire)
        knockOut = true;
    if (towed) {
        burningNow = false;
        explodes = false;
    }
    // Set before anything deactivates the vehicle: Deactivate clears the sight cache only for a
    // smoking one, and CrewLeaves marks only one that is not smoking as abandoned.
    if (burningNow)
        smoking = 1;
    if (knockOut)
        MarkKnockedOut();

    int32_t added = 0;
    bool dropTarget = false;
    if (GetRemainingMen() > 0) {
        // The number of draws is fixed before the loop raises the casualties. A crew of 5 with 1
        // already lost gets 4 draws, so a chance of 0.25 costs one man on average.
        const int32_t draws = singleCasualty ? 1 : record.crew - casualties;
        for (int32_t i = 0; i < draws; ++i)
            if (RandomUnit() < crewChance) {
                ++casualties;
                ++added;
            }
        if (added > 0) {
            // With the driver spared, the loss falls on the gun. A single survivor cannot serve
            // the gun either, so a driver hit that leaves one man stops both firing and moving.
            if (driverSpared || GetRemainingMen() == 1) {
                fireBlockTime = kCasualtyBusyTime;
                aimCounter = 0;
                dropTarget = true;
            }
            if (!driverSpared) {
                moveBlockTime = kCasualtyBusyTime;
                SwerveOnDriverHit();
            }
            // Losing the last man knocks the vehicle out even when the round itself did not.
            if (casualties >= record.crew) {
                knockOut = true;
                MarkKnockedOut();
            }
            // A crew shut in under a full roof is not heard.
            if (!(buttonedUp && GetArmorCoverage(0) == 0))
                for (int32_t i = 0; i < added; ++i) {
                    const int32_t code = fire && RandomInt(2) == 0 ? 19 : 18;
                    RollVoiceSound(code, 100, 0.0f, 1.0f);
                }
        }
    }

    if (!singleCasualty)
        for (int slot = 1; slot >= 0; --slot) {
            // The cast gives null for an empty slot as well as for a rider that is not infantry,
            // and both are passed over.
            auto* rider = dynamic_cast<InfantryUnit*>(passengers[slot]);
            if (!rider)
                continue;
            if (explodes)
                rider->TakePassengerCasualties(1.0f);
            else if (rider->IsPassenger(true))
                rider->TakePassengerCasualties(crewChance);
        }

    bool leave = false;
    if (knockOut) {
        // These are losses in all, not from this hit, so a crew already two men down decides to
        // leave again at each later hit, which shortens a countdown already running.
        leave = true;
    } else if (casualties >= (pillbox ? 3 : 2)) {
        leave = true;
    } else if (singleCasualty || pillbox || added == 0) {
        leave = false;
    } else if (RandomUnit() < bailChance || !IsArmored(0, 0)) {
        // A higher level holds the crew in, damage drives it out. At level 2 the chance is 0.6563
        // - 0.2276 = 0.43; once immobilised q falls to 0 and it is 0.66. From q = 6 upward the
        // chance is below zero and the crew stays.
        const int32_t q = GetLevelFor(0) - (gunDestroyed ? 1 : 0) - (immobilised ? 2 : 0);
        leave = RandomUnit() < 0.6563f - 0.1138f * static_cast<float>(q);
    }

    // With no survivors there is nobody to put on the ground, so this bypasses CrewLeaves and its
    // crew team.
    if (explodes || GetRemainingMen() <= 0) {
        Deactivate();
    } else if (leave) {
        if (smoking || towed || bailAtOnce)
            CrewLeaves();
        else
            ScheduleAbandon(severity, true);
    } else if (dropTarget) {
        ClearTarget(false, false);
    }

    if (knockOut && burningNow) {
        PostSoundEvent(5);
        if (explodes)
            PostExplosion();
    } else if (active && !buttonedUp && CanUseTopWeapon(nullptr)) {
        bool close = added > 0;
        if (!close) {
            // A vehicle with a weapon in slot 0 shuts its hatch from a chance of 0.005 to 0.035,
            // one without from 0.12 to 0.22. A crew chance of 0.1 without losses thus closes the
            // first and leaves the second open.
            const float threshold = HasWeapon(0) ? 0.005f + RandomFloat(0.03f) : 0.12f + RandomFloat(0.1f);
            close = crewChance > threshold;
        }
        if (close)
            ToggleHatch(true, 75.0f);
    }

    // A crew already counting down to leave is not shaken further. Severity 0.5 with a crew chance
    // of 0.1 gives 360 * 0.5 + 40 = 220.
    if (active && bailOutDelay < 0 && severity > 0.0f)
        AddCrewShock(360.0f * std::max(severity, 2.0f * crewChance) + 40.0f, true, true);
    pendingChange = 1;
}

// ApplyDamage may come here twice for one hit, so the first call alone sets the marker and later
// ones leave that step as it was.
void VehicleUnit::MarkKnockedOut()
{
    if (knockedOut)
        return;
    knockedOut = 1;
    // From the knock-out on the vehicle no longer counts as effective.
    disabledMarker = gBattle ? std::max(gBattle->stepClock, 0) : 0;
}

void VehicleUnit::PostExplosion()
{
    PostFireSoundEvent(0, kNoWeapon, 0, x, y);
    const float elevation = GetElevation();
    if (gBattle) {
        BattleEvent* fireball = gBattle->AddEvent(0);
        fireball->kind = BattleEvent::EventShot;
        fireball->shooter = this;
        fireball->targetUnit = this;
        fireball->x = fireball->endX = x;
        fireball->y = fireball->endY = y;
        fireball->height = fireball->endHeight = elevation;
        fireball->spread = 50.0f + RandomFloat(20.0f);
        fireball->arc = 0.0f;
        fireball->flightSteps = 0;
        fireball->modelCode = 1;
        fireball->shotClass = 1;
        fireball->visibleInFlight = hiddenHull ? 0 : 1;
        fireball->flagB = 0;
        fireball->alwaysVisible = 0;

        // The blast starts and lands at the same point, so it has no path to travel and goes off
        // over the wreck.
        ShotRecord* blast = gBattle->AddTimedItem(this, this, 1, side, 1);
        blast->shotKind = 2;
        blast->weapon = IsArmored(0, 0) ? kArmouredExplosionWeapon : kSoftExplosionWeapon;
        blast->roundKind = 0;
        blast->topAttack = 1;
        blast->startX = blast->landingX = x;
        blast->startY = blast->landingY = y;
        blast->startHeight = blast->landingHeight = elevation + kExplosionLift;
    }
}

// A value of 5 stops the vehicle for good; any other value wrecks the gun. Repeating damage
// already done changes nothing and brings no second shock.
void VehicleUnit::DamageSubsystem(int32_t which)
{
    bool newly = false;
    if (which == 5) {
        if (!immobilised) {
            immobilised = 1;
            waypointCount = 0;
            if (active)
                PostSoundEvent(21);
            SetNotice(kImmobilisedNotice);
            newly = true;
        }
    } else if (!gunDestroyed) {
        gunDestroyed = 1;
        // A wrecked gun is the main weapon out of action: it chooses no round, its turret no
        // longer traverses, the crew does not set it to engage, and the battle no longer counts
        // it among the guns in action.
        mainWeaponOut = 1;
        aimCounter = 0;
        ClearTarget(false, false);
        SetNotice(kGunDamagedNotice);
        newly = true;
    }
    if (newly)
        AddCrewShock(50.0f, true, false);
    pendingChange = 1;
}

// Strength 50 against toughness 50 gives 50 * 1.4 / 120 = 0.58 before scaling. For location 5
// toughness counts as 50 at most, so very tough vehicles are still stopped, and the floor of 1
// keeps the divisor positive.
void VehicleUnit::RollSubsystemDamage(float strength, int32_t which, float scale)
{
    int32_t t = Type().toughness;
    if (which == 5 && t > 50)
        t = 50;
    float c = strength * 1.4f / static_cast<float>(std::max(t + 70, 1)) * scale;
    if (which == 5)
        ScaleByClass(&c, false, false);
    if (RandomUnit() < c)
        DamageSubsystem(which);
}

// Each earlier loss multiplies the shock in turn. The two lines of each pair meet at the limit (3
// * 100 = 2 * 100 + 100), so a slight indirect shock is not lifted by the whole constant. An
// indirect 40 with casualties becomes 120, and with the vehicle immobilised as well 290.
void VehicleUnit::AddCrewShock(float amount, bool hit, bool direct)
{
    if (Type().vehicleClass == kTowedClass)
        return;
    if (hit) {
        alerted = 1;
        soundTimer = std::min(soundTimer, kHitReactionSteps);
    }
    if (casualties > 0)
        amount = direct || amount > 100.0f ? 2.0f * amount + 100.0f : 3.0f * amount;
    if (immobilised)
        amount = direct || amount > 12.5f ? 2.0f * amount + 50.0f : 6.0f * amount;
    if (gunDestroyed)
        amount = direct || amount > 25.0f ? 2.0f * amount + 50.0f : 4.0f * amount;
    const float q = static_cast<float>(GetLevelFor(0));
    // The level scales the shock by about 2.75 at level 0 and almost exactly 1 at level 3, with a
    // random factor centred on 1 on top.
    amount *= (RandomUnit() + 0.5f) * 2.7502f * std::exp(-0.33723f * q);
    const float before = stress;
    SetStress(stress + amount, false);
    // Comparing stress before and after fires this only on the climb past the limit, not again
    // while the crew stays above it.
    if (before < kPanicStress && stress >= kPanicStress) {
        forceThreatReaction = alerted = 1;
        soundTimer = std::min(soundTimer / 2, kHitReactionSteps);
    }
    gUnitChanged = 1;
}

void VehicleUnit::ScheduleAbandon(float severity, bool urgent)
{
    if (GetRemainingMen() <= 0) {
        Deactivate();
        return;
    }
    // The wait is in seconds. The urgent one is mostly short with a long tail, from 2 up to 145;
    // the other is spread evenly from 5 to 65.
    int32_t delay =
        urgent ? static_cast<int32_t>(2.0 * std::pow(3.0, 0.1 * RandomIntFrom1(39))) : RandomInt(61) + 5;
    if (severity > 0.65f) {
        // The curve shortens the wait up to a severity of 1; a round far beyond the armour gives
        // more, where the curve would climb without bound and overflow the step count.
        const float s = std::min(severity, 1.0f);
        // The curve is 1 at severity 0.65 and falls to 0.3 at 1, so a wait of 100 seconds becomes
        // 30.
        delay =
            static_cast<int32_t>(static_cast<float>(delay) * (3.985507f * s * s - 8.576087f * s + 4.89058f));
    }
    // There are 40 steps to a second, and 5 seconds are added to every wait: 30 seconds becomes
    // 1400 steps, or 466 for a soft vehicle.
    int32_t steps = (delay + 5) * 40;
    // A soft vehicle is left far sooner: nothing holds the crew in it.
    if (!IsArmored(0, 0))
        steps /= 3;
    if (bailOutDelay < 0) {
        bailOutFlag = urgent ? 1 : 0;
        bailOutDelay = steps;
        crewUnit = gFiringUnit;
    } else {
        bailOutFlag = urgent || bailOutFlag ? 1 : 0;
        // A further hit can only hasten the leaving: with 1000 steps left the new count is at most
        // 600.
        bailOutDelay = static_cast<int32_t>(std::min(static_cast<float>(steps), 0.6f * bailOutDelay));
        if (!crewUnit)
            crewUnit = gFiringUnit;
    }
    fireBlockTime = moveBlockTime = kLeavingBusyTime;
    aimCounter = 0;
    pendingChange = 1;
}

// Returns true on the step the countdown runs out. A count of 1 drops to 0 and ends in the same
// call, and a count already at 0 ends at once.
bool VehicleUnit::StepAbandonCountdown()
{
    if (bailOutDelay < 0)
        return false;
    if (bailOutDelay > 0)
        --bailOutDelay;
    if (bailOutDelay > 0)
        return false;
    // Cleared before the call, because CrewLeaves returns early for an inactive vehicle and would
    // leave the count at 0, ending again on every step.
    bailOutDelay = -1;
    CrewLeaves();
    return true;
}

// The kick is random to either side, up to the full turn rate. Below a speed of 0.125 it shrinks
// in proportion, so 0.0625 gives half, and a standing vehicle gets none.
void VehicleUnit::SwerveOnDriverHit()
{
    if (speed == 0.0f)
        return;
    const float s = std::fabs(speed);
    float kick = (RandomFloat(2.0f) - 1.0f) * GetTurnRate();
    if (s < 0.125f)
        kick *= 8.0f * s;
    turnSpeed += kick;
}

void VehicleUnit::CrewLeaves()
{
    if (!active)
        return;
    // The team is made while the vehicle is still active; Deactivate afterwards also clears the
    // crewUnit link.
    CreateCrewTeam(true, true);
    if (!smoking)
        abandoned = 1;
    bailOutDelay = -1;
    Deactivate();
    pendingChange = 1;
}

// A soft vehicle is always knocked out, and one coin decides fire and explosion together. An
// armoured one is immobilised, with a crew chance that falls with weight: 0.12 at weight 50, none
// from 150.
void VehicleUnit::TakeMineHit(bool)
{
    if (!IsArmored(0, 0)) {
        const bool coin = RandomInt(2) == 0;
        ApplyDamage(true, coin, coin, 0.4f, false, false, 1.0f, 1.0f, false);
        return;
    }
    DamageSubsystem(5);
    const float chance = std::max(0.18f - static_cast<float>(Type().weight) * 0.0012f, 0.0f);
    ApplyDamage(false, false, false, chance, false, false, 1.0f, 0.0f, false);
}

void VehicleUnit::Deactivate()
{
    // Tested before the active check, so a wreck that only now starts to burn still has the sight
    // lines around it worked out anew.
    if (smoking)
        if (Battlefield* map = Battlefield::Current())
            map->InvalidateSightCacheNear(x, y, smokeHeight);
    if (!active)
        return;
    SetActionMode(2);
    aimTime = 0.0f;
    if (speed == 0.0f)
        turnSpeed = 0.0f;
    SwerveOnDriverHit();
    // On terrain type 37 a towed vehicle takes whatever rides on it out of action too.
    if (Type().vehicleClass == kTowedClass && GetTerrainType() == 37)
        for (Unit* rider : passengers)
            if (rider)
                rider->Deactivate();
    // Past the active check, so a vehicle is credited once. The kill tally gets 0xFFFF in place of
    // the type when the vehicle was spotted below level 5, while the hit tally gets the true type
    // either way.
    if (Unit* shooter = gFiringUnit) {
        const auto code = static_cast<uint16_t>(typeIndex);
        shooter->killTally.AddEntry(spottedLevel < 5 ? uint16_t{0xFFFF} : code);
        shooter->hitTally.AddEntry(code);
    }
    crewUnit = nullptr;
    Unit::Deactivate();
}
