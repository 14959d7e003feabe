// What a shot does to men on foot: who falls and what they carried, how much the survivors are
// shaken, whether their gun is wrecked, and their first reaction.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryTallies.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRatings.h"

namespace {

constexpr uint32_t kSpecialWeapon = 188;

// Green men take fright far more readily, and far less predictably, than veterans: the spread
// and steepness of the stress a hit brings, by level 0..8.
constexpr float kSpread[9] = {28.0f, 24.0f, 20.0f, 16.0f, 11.0f, 8.2f, 7.7f, 7.2f, 6.7f};
constexpr float kExponent[9] = {2.0f, 2.9f, 4.0f, 6.0f, 8.0f, 10.0f, 11.0f, 12.0f, 13.0f};

int32_t LevelRow(int32_t level)
{
    return level >= 0 && level <= 8 ? level : 2;
}

bool IsClimbing(float heightLevel)
{
    return heightLevel > 0.0f && heightLevel < 1.0f;
}

// The man hit by a draw over the slots, walked from the last slot to the first.
int32_t SlotOfMan(const uint8_t counts[InfantryUnit::kMemberSlots], int32_t man)
{
    for (int32_t slot = InfantryUnit::kMemberSlots - 1; slot >= 0; --slot) {
        if (man < counts[slot])
            return slot;
        man -= counts[slot];
    }
    return -1;
}

bool IsSpecialArm(uint32_t smallArm)
{
    return gSmallArmTable.Row(static_cast<int32_t>(smallArm)).armClass != 0;
}

} // namespace

float InfantryHitStressBracket(int32_t level, float u)
{
    const int32_t row = LevelRow(level);
    return kSpread[row] * std::pow(u, kExponent[row]) + 1.0f;
}

void InfantryUnit::TakeHit(float strength, int32_t blastCount, ShotRecord* item)
{
    if (gFiringUnit && gFiringUnit != this && gFiringUnit->side != side)
        fireTarget = gFiringUnit;
    const int32_t shotKind = item ? item->shotKind : 0;
    const float fromX = item ? item->startX : x;
    const float fromY = item ? item->startY : y;
    const InfantryTypeRecord& type = Type();
    if (type.weapon == kSpecialWeapon)
        strength *= 1.5f;

    float chance = 0.0f;
    int32_t lost = 0;
    if (GetRemainingMen() > 0) {
        chance = strength / 1100.0f;
        const int32_t before = casualties;
        InflictCasualties(GetRemainingMen() + 1 + blastCount, chance, false, shotKind == 7, shotKind == 6);
        lost = casualties - before;
    }
    if (!active) {
        CheckWeaponKnockout(strength, item);
        pendingChange = 1;
        return;
    }
    if (shotKind == 5) {
        if (BattleEvent* cry = RollVoiceSound(17, static_cast<int32_t>(chance * 150.0f), 0.0f, 1.0f))
            cry->dueStep = static_cast<int16_t>(std::max(1, cry->dueStep - 60));
    }

    const int32_t level = GetLevelFor(0);
    const int32_t row = LevelRow(level);
    const float u = RandomUnit();
    float s = std::pow(std::max(strength, 0.0f), 0.7f) * InfantryHitStressBracket(level, u) * 1.3f;
    const bool hasMoveOrder = waypointCount >= 2 || (waypointCount == 1 && waypoints[0].orderType != 17);
    if (hasMoveOrder && (speed != 0.0f || IsClimbing(heightAboveGround) || turnSpeed != 0.0f))
        s *= gOrderTypeTable.Row(waypoints[0].orderType).stressFactor;
    switch (shotKind) {
    case 6:
        s = s * 1.85f + 50.0f;
        break;
    case 7:
        s *= 2.0f;
        break;
    case 0:
        // Fire from the flank or rear is the more frightening.
        s *= ScaledRangeFactor(RelativeBearingFromHere(facing, fromX, fromY, true));
        break;
    default:
        break;
    }
    const int32_t sizeClass = item ? item->attackClass : 0;
    if (sizeClass == 1)
        s *= 1.067f;
    else if (sizeClass == 2 || sizeClass == 3)
        s *= 1.2f;
    s += static_cast<float>((9 - level) * lost * 2);
    if ((parentVehicle || type.weapon == kSpecialWeapon) && IsEffective())
        s *= 2.0f;
    else if (splitPartner)
        s *= 1.33f;
    if (fireState && IsEffective())
        s *= 2.0f;
    s *= 2.0f;
    SetStress(stress + s, shotKind == 6);

    CheckWeaponKnockout(strength, item);
    if (!active) {
        pendingChange = 1;
        return;
    }
    TakeNearMiss();
    RollVoiceSound(20, static_cast<int32_t>(static_cast<float>(GetRemainingMen()) * kSpread[row] * 0.03f),
                   0.0f, 3.0f);
    if (!IsPassenger(false)) {
        const bool directed = shotKind == 0 || shotKind == 1 || shotKind == 2 || shotKind == 3 ||
                              shotKind == 9 || shotKind == 7;
        ReactToFire(shotKind == 6 && strength > 50.0f, directed, fromX, fromY, false);

        // Men fired upon by a rifle they can place turn to face it.
        const bool idle = waypointCount == 0 || (waypointCount == 1 && LastOrderIs17());
        if (shotKind == 0 && item && item->locatable && idle && !target && !areaTarget &&
            type.sizeClass <= 3 && RelativeBearingFromHere(facing, fromX, fromY, true) >= 60.0f) {
            const Battlefield* map = Battlefield::Current();
            const uint8_t waypointByte = hide;
            Waypoint& w = waypoints[0];
            w = Waypoint();
            w.x = fromX;
            w.y = fromY;
            w.height = map ? static_cast<float>(map->GroundHeight(fromX, fromY)) : 0.0f;
            w.orderType = kHaltOrderType;
            w.plotState = 1;
            w.upperFloor = heightAboveGround > 0.5f ? 1 : 0;
            w.hide = waypointByte;
            waypointCount = 1;
        }
    }
    pendingChange = 1;
}

void InfantryUnit::TakeNearMiss()
{
    if (stress > 5.0f && stress < 20.0f) {
        SetStress(20.0f, false);
        pendingChange = 1;
    }
}

bool InfantryUnit::InflictCasualties(int32_t draws, float chance, bool silent, bool atMostOne,
                                     bool mixedCries)
{
    const InfantryTypeRecord& type = Type();
    const int32_t headCount = type.men;
    const int32_t remaining = headCount - casualties;
    int32_t hits = 0;
    for (int32_t i = 0; i < draws; ++i)
        if (RandomUnit() < chance)
            ++hits;
    if (atMostOne)
        hits = std::min(hits, 1);
    if (hits <= 0)
        return false;

    const int32_t survivors = remaining - hits;
    if (survivors > 0) {
        // How well the men can hold on to what they carry: moving men less, shaken men less still.
        int32_t p = 2;
        if (speed != 0.0f || IsClimbing(heightAboveGround))
            p = 1;
        if (!IsEffective())
            p -= 1;

        int32_t special = 0;
        int32_t total = 0;
        if (type.countsFollowMen) {
            for (int slot = 0; slot < kMemberSlots; ++slot) {
                total += memberCounts[slot];
                if (memberCounts[slot] > 0 && IsSpecialArm(memberSmallArms[slot]))
                    special += memberCounts[slot];
            }
            // Machine guns and the like never outnumber half of the survivors: their men fall first.
            while (survivors < 2 * special && special > 0 && total > 0) {
                const int32_t slot = SlotOfMan(memberCounts, RandomInt(total));
                if (slot < 0 || !IsSpecialArm(memberSmallArms[slot]))
                    continue;
                --memberCounts[slot];
                --special;
                --total;
            }
            // The caps on the items below count the special arms as the thinning left them: a
            // gunner lost in these last removals still takes his share of the items' room.
            while (total > survivors) {
                int32_t redraws = 0;
                for (;;) {
                    const int32_t slot = SlotOfMan(memberCounts, RandomInt(total));
                    if (slot < 0)
                        break;
                    if (!IsSpecialArm(memberSmallArms[slot]) || redraws >= p) {
                        --memberCounts[slot];
                        --total;
                        break;
                    }
                    ++redraws;
                }
            }
        }

        float f = 1.0f - static_cast<float>(survivors) / static_cast<float>(remaining);
        if (p == 1)
            f *= 0.75f;
        else if (p == 2)
            f *= 0.5f;
        int32_t assault = assaultLevel;
        for (int32_t i = assaultLevel; i > 0; --i)
            if (RandomUnit() < f)
                --assault;
        assault = std::clamp(assault, 0, std::max(survivors - special, 0));
        assaultLevel = static_cast<uint8_t>(assault);
        int32_t antitank = antitankCount;
        for (int32_t i = antitankCount; i > 0; --i)
            if (RandomUnit() < f)
                --antitank;
        antitank = std::clamp(antitank, 0, std::max(2 * (survivors - assaultLevel - special), 0));
        antitankCount = static_cast<uint8_t>(antitank);
        explosiveCount = static_cast<uint8_t>(explosiveCount - (explosiveCount * hits) / remaining);
    }

    hits = std::min(hits, std::max(remaining, 0));
    if (gFiringUnit) {
        if (spottedLevel >= 5 && active)
            InfantryTally::AddMen(gFiringUnit->killTally, hits);
        InfantryTally::AddMen(gFiringUnit->hitTally, hits);
    }
    casualties += hits;
    if (casualties < headCount) {
        bool canBeImmobilised = false;
        bool weaponKindOne = false;
        if (GetCrewLossRules(&canBeImmobilised, &weaponKindOne)) {
            // A crew short of hands serves its weapon more slowly.
            if (nextShotDelay > 0.0f && HasAmmunition() && gBattle && gBattle->IsStarted())
                nextShotDelay += 5.0f * static_cast<float>(hits);
            if (canBeImmobilised && GetRemainingMen() == 1 && !weaponKindOne && headCount > 2) {
                StopMotion(false);
                ClearWaypoints();
                if (!IsCaptured())
                    immobilised = 1;
            }
        }
    } else {
        casualties = headCount;
        Deactivate();
    }
    if (!silent) {
        casualtyMark = 1;
        for (int32_t i = 0; i < hits; ++i) {
            const int32_t code = mixedCries && RandomInt(2) == 0 ? 19 : 18;
            RollVoiceSound(code, 100, 0.0f, 1.5f);
        }
    }
    if (gBattle && gBattle->IsStarted())
        pendingChange = 1;
    return true;
}

void InfantryUnit::CheckWeaponKnockout(float strength, ShotRecord* item)
{
    const int32_t shotKind = item ? item->shotKind : 0;
    const bool special = item && item->special;
    if (!((shotKind != 0 && shotKind != 7) || special) || !HasFiringWeapon(true, false))
        return;
    const bool firing = HasFiringWeapon(false, false);
    float p = strength;
    if (shotKind == 1 && firing)
        p *= 4.0f;
    else if (shotKind == 3 && firing)
        p *= 2.0f;
    else if (shotKind == 0)
        p *= 0.5f;
    if (!(RandomUnit() < p * 0.005f))
        return;
    if (gFiringUnit) {
        InfantryTally::AddWeapon(gFiringUnit->hitTally, firing);
        if (spottedLevel > 2)
            InfantryTally::AddWeapon(gFiringUnit->killTally, firing);
    }
    weaponKnockedOut = 1;
    CreateCrewTeam(false, false);
}
