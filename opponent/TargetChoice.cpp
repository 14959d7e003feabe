// Which target a unit engages, and with which ammunition.
#include "opponent/TargetChoice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/SightCacheDrops.h"
#include "opponent/FireOptionScoring.h"
#include "opponent/ScoringContext.h"
#include "opponent/ScoringPassUnits.h"
#include "opponent/TargetEvaluation.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitDistance.h"
#include "units/UnitsNear.h"
#include "units/sight/SightLineMemo.h"

namespace {

constexpr uint32_t kNoArm = 73;
constexpr uint32_t kPillboxClass = 6;
constexpr uint32_t kLightTowedClass = 5;
// An aircraft is engaged as if this much closer: its low passes bring it within reach.
constexpr float kAircraftReach = 900.0f;
// An idle unit's search for a shot looks no farther than this.
constexpr float kNearbyReach = 100.0f;
// An infantry unit whose chosen action is order state 2 looks no farther than this.
constexpr float kOrderStateTwoReach = 100.0f;
constexpr int32_t kSecondaryKind = 11;
// Fire by a unit this close is near whether seen or not; within the second reach, if seen.
constexpr float kNearFireReach = 50.0f;
constexpr float kSeenFireReach = 100.0f;
// A friend this close to a target would be struck by blast fire at it.
constexpr float kFriendReach = 20.0f;

bool IsVehicle(Unit& u)
{
    return AsVehicle(u) != nullptr;
}

// Whether fire kept on the target still counts for more: anything but a vehicle, or a vehicle the
// hit code has not disabled. Only the disabling settles it (not IsEffective, which asks whether
// the unit is active besides): a wreck draws no more shots for having drawn them before.
bool FightsOn(Unit& t)
{
    const VehicleUnit* vehicle = AsVehicle(t);
    return !vehicle || vehicle->disabledMarker < 0;
}
bool IsInfantry(Unit& u)
{
    return AsInfantry(u) != nullptr;
}
uint32_t VehicleClass(Unit& u)
{
    const VehicleTypeRecord* type = u.VehicleType();
    return type ? type->vehicleClass : 0xFFFFFFFFu;
}
// Terrain types 45 to 50 are the structure cells: buildings, walls, bridges and the like.
bool OnStructureCell(Unit& u)
{
    const int32_t terrain = u.GetTerrainType();
    return terrain >= 45 && terrain <= 50;
}
Unit* VehicleLink(Unit& u)
{
    return IsInfantry(u) ? static_cast<InfantryUnit&>(u).parentVehicle : nullptr;
}
bool AntiAircraftArm(uint32_t arm)
{
    const SmallArmRecord* record = arm == kNoArm ? nullptr : gSmallArmTable.Find(static_cast<int32_t>(arm));
    return record && record->antiAircraft != 0;
}

// Whether U may fire at an aircraft at all.
bool CanFireAtAircraft(Unit& u)
{
    if (IsVehicle(u) &&
        static_cast<VehicleUnit&>(u).Type().mainWeapon == static_cast<uint32_t>(Unit::kNoWeapon)) {
        auto& vehicle = static_cast<VehicleUnit&>(u);
        const VehicleTypeRecord& type = vehicle.Type();
        if (vehicle.SecondMountRounds(true) != 0 && AntiAircraftArm(type.mg2SmallArm))
            return true;
        return vehicle.ThirdMountRounds(true) != 0 && AntiAircraftArm(type.mg3SmallArm);
    }
    const int32_t w = u.GetWeaponIndex();
    return w != Unit::kNoWeapon && gWeaponTable.Row(w).antiAircraft != 0;
}

} // namespace

bool IsTargetedByAnyone(Unit& u)
{
    if (!gBattle)
        return false;
    ObjectList& units = gBattle->UnitList();
    if (ScoringPassUnits* pass = ScoringPassUnits::OpenFor(units))
        return !pass->FiringAt(u).empty();
    for (int i = 0; i < units.Count(); ++i)
        if (static_cast<Unit*>(units.GetAt(i))->target == &u)
            return true;
    return false;
}

bool HasNearbyFire(Unit& u)
{
    if (!gBattle)
        return false;
    const bool armoured = u.IsArmored(0, 0);
    ObjectList& units = gBattle->UnitList();
    // Only units within the farther reach on each axis can pass the distance test, and they come
    // in list order, so the same lines are looked at in the same order as over the whole list.
    std::vector<int32_t> near;
    FindUnitsNear(units, u.x, u.y, kSeenFireReach, near);
    for (const int32_t i : near) {
        auto* x = static_cast<Unit*>(units.GetAt(i));
        if (!x->target || !(x->IsActive() || x->side == u.side) || x->IsArmored(0, 0) != armoured)
            continue;
        const float d = UnitDistance3D(u, *x);
        if (d < kNearFireReach || (d <= kSeenFireReach && (x == &u || u.CanSeeUnit(x, nullptr))))
            return true;
    }
    return false;
}

bool FriendCloseTo(Unit& u, Unit& t)
{
    if (!gBattle)
        return false;
    ObjectList& units = gBattle->UnitList();
    std::vector<int32_t> near;
    FindUnitsNear(units, t.x, t.y, kFriendReach, near);
    for (const int32_t i : near) {
        auto* x = static_cast<Unit*>(units.GetAt(i));
        // The friend counts by its own active byte, whether or not the enemy has made it out: the
        // firer knows where its own side stands.
        if (x == &u || x == gScoring.beingScored || !x->active || x->side == t.side)
            continue;
        if (!(IsInfantry(*x) || IsVehicle(*x)) || x->IsCaptured() || x->IsArmored(0, 0))
            continue;
        const float dx = x->x - t.x;
        const float dy = x->y - t.y;
        if (dx > -kFriendReach && dx < kFriendReach && dy > -kFriendReach && dy < kFriendReach &&
            dx * dx + dy * dy <= kFriendReach * kFriendReach)
            return true;
    }
    return false;
}

namespace {

SideNumber LocalSideNumber()
{
    return SideNumber(gBattleShell ? gBattleShell->LocalSide() : 0);
}
bool OnePlayerGame()
{
    return gBattleShell && gBattleShell->HumanPlayers() == 1;
}

void ScoreAgainstBody(Unit& u, Unit& t, bool engage, float d, bool m, bool h, bool n);

// The distance the scoring weighs a candidate at: an aircraft as if nearer by its low passes.
float ScoringDistance(Unit& u, Unit& t)
{
    const float d = UnitDistance3D(u, t);
    return t.kind == Unit::kAircraft ? std::max(d - kAircraftReach, 1.0f) : d;
}

// Whether the scorer's line to the candidate need not be traced at all. The search turns the
// candidate away by its distance whatever the line shows, so the answer would serve only the
// map's sight cache, and there it would be stale from the start. Tracing has no other lasting
// effect (it draws nothing from the generator), so leaving it out changes no answer.
bool LineServesNothing(Unit& u, Unit& x)
{
    if (gScoring.evaluationPass) {
        if (!(UnitDistance3D(u, x) > kNearbyReach))
            return false;
    } else if (u.IsWithinWeaponRange(ScoringDistance(u, x), 1, 1.0f)) {
        return false;
    }
    const Battlefield* map = Battlefield::Current();
    if (!map || !gBattle)
        return false;
    ObjectList& units = gBattle->UnitList();
    return SightCacheDropsPair(*map, u.IndexIn(units), x.IndexIn(units));
}

} // namespace

float Unit::ScoreMountFire(Unit* other, int32_t kind, bool wide, bool substitute, bool morale,
                           int32_t selector, int32_t armourVariant, bool closeBonus)
{
    return other ? ::ScoreFireOption(*this, *other, kind, wide, substitute, morale, selector, armourVariant,
                                     closeBonus)
                 : 0.0f;
}

void EvaluateBestKind(Unit& u, Unit& t, float& best, int32_t& bestKind, int32_t k)
{
    float s = EvaluateScore(u, t, k);
    if (!(s > best))
        return;
    if (k == 2 && bestKind == 1) {
        const uint16_t saved = u.ammunition[1];
        u.ammunition[1] = 99;
        const float plenty = EvaluateScore(u, t, 1);
        u.ammunition[1] = saved;
        if (plenty > s)
            return;
    }
    if (k == 5 && t.GetSpeedClass() > 1) {
        const bool covered = !IsVehicle(t) && t.TerrainPropertyAt(1);
        const bool hullDown = IsVehicle(t) && static_cast<VehicleUnit&>(t).IsHullDownFrom(&u);
        if (!covered && !hullDown)
            s *= 0.5f;
    }
    if (s > best) {
        best = s;
        bestKind = k;
    }
}

int32_t RunAmmunitionOrder(Unit& u, Unit& t, float* outBest)
{
    float best = 0.0f;
    int32_t bestKind = 0;
    const bool armouredAtAll = t.IsArmored(1, 0);
    const bool armoured = armouredAtAll && VehicleClass(t) != kPillboxClass;
    auto has = [&u](int k) { return u.ammunition[k] != 0; };
    if (has(0)) {
        EvaluateBestKind(u, t, best, bestKind, 0);
        if (has(1) && armoured)
            best *= 0.75f;
    }
    if (has(1) && (!has(0) || armoured))
        EvaluateBestKind(u, t, best, bestKind, 1);
    if (has(2) && (armoured || (!has(0) && !has(1) && !has(3))))
        EvaluateBestKind(u, t, best, bestKind, 2);
    if (has(3) && (!has(0) || armouredAtAll))
        EvaluateBestKind(u, t, best, bestKind, 3);
    if (has(4))
        EvaluateBestKind(u, t, best, bestKind, 4);
    if (outBest)
        *outBest = best;
    return bestKind;
}

// No step of the battle calls this: the target scoring tries the kinds in the same order
// (RunAmmunitionOrder) against each candidate it weighs, weighs smoke and the secondary weapon
// after, and keeps the kind only for the candidate it takes; this sets it at once, for the present
// target alone.
void Unit::ChooseAmmunitionForTarget()
{
    if (!target || !HasWeapon(0))
        return;
    if (IsVehicle(*this) && !kindOrderFlag && !IsVehicle(*target))
        return;
    float best = 0.0f;
    const int32_t k = RunAmmunitionOrder(*this, *target, &best);
    roundKind = static_cast<uint32_t>(best > 0.0f ? k : 0);
}

void ConsiderNearbyTarget(Unit& u, Unit& t)
{
    if (!(IsInfantry(t) || (IsVehicle(t) && !u.IsArmored(0, 0))))
        return;
    if (UnitDistance3D(u, t) > kNearbyReach)
        return;
    const float s = EvaluateScore(u, t, 0);
    if (s > gBestTargetScore) {
        gBestTargetScore = s;
        gBestTargetUnit = &t;
    }
}

void ConsiderNearbyCandidate(Unit& x, Unit& u)
{
    if (&x == &u || x.kind == Unit::kFortification || !x.IsActive() || x.IsPassenger(true) ||
        u.IsPassenger(false))
        return;
    if (!u.CanTarget(&x))
        return;
    if (!x.active && !(u.keepTarget && u.target == &x))
        return;
    if (LineServesNothing(u, x))
        return;
    if (!u.CanSee(&x))
        return;
    if (gScoring.terrainExclusion && OnStructureCell(x))
        return;
    bool offered = CanFireAtPoint(u, x);
    if (!offered && IsInfantry(u) && IsInfantry(x) && UnitDistance3D(u, x) <= 15.0f &&
        u.RelativeBearingFromHere(u.facing, x.x, x.y, true) < 85.0f)
        offered = true;
    if (!offered)
        return;
    if (gScoring.evaluationPass)
        ConsiderNearbyTarget(u, x);
    else
        u.ScoreAgainst(&x, true);
}

Unit* FindBestNearbyTarget(Unit& u)
{
    gScoring.evaluationPass = true;
    gBestTargetScore = 0.01f;
    gBestTargetUnit = nullptr;
    gScoring.terrainExclusion = false;
    if (gBattle) {
        const SightLineMemo lines;
        ObjectList& units = gBattle->UnitList();
        ScoringPassUnits pass(units);
        for (int i = 0; i < units.Count(); ++i)
            ConsiderNearbyCandidate(*static_cast<Unit*>(units.GetAt(i)), u);
    }
    gScoring.evaluationPass = false;
    return gBestTargetUnit;
}

float MinimumTargetScore(Unit& u, Unit& t, bool engage, float d, bool m, bool h, bool n, int32_t bestKind,
                         bool secondaryChosen, float* score)
{
    Unit* second = SecondTarget(u);
    float threshold = 0.0f;
    if (!engage) {
        threshold = -0.0001f;
    } else if (second == &t && !h && !u.areaTarget) {
        threshold = 0.02f;
    } else {
        if (u.areaTarget) {
            if (IsVehicle(u) && static_cast<VehicleUnit&>(u).HasSpecialWeapon(0))
                threshold = 0.85f;
            else
                threshold = u.smokeFire ? 0.35f : 0.7f;
        } else if (SecondaryWeaponFlag(u) || secondaryChosen) {
            threshold = 0.04f;
        } else {
            if (m) {
                const int32_t w = u.GetWeaponIndex();
                const float calibre = w == Unit::kNoWeapon ? 0.0f : gWeaponTable.Row(w).calibre;
                threshold = calibre < 41.0f ? 0.17f : 0.27f;
            } else {
                threshold = 0.08f;
            }
            if (second && second != &t)
                threshold = std::max(threshold, 0.5f);
            if (IsInfantry(u) && static_cast<InfantryUnit&>(u).IsGenericInfantryType() && IsInfantry(t))
                threshold = std::max(threshold, 0.25f);
        }
        // e.
        if (bestKind == 5)
            threshold = std::max(threshold, 0.15f);
        // f.
        if (m && u.target && u.target != &t && u.target->IsArmored(1, 0) && u.IsArmored(0, 0))
            threshold = std::max(threshold, 0.45f);
        // g.
        if (IsVehicle(u) && !SecondaryWeaponFlag(u) && u.firePressure > 0 && second != &t)
            threshold = std::max(threshold, 0.17f);
        // h.
        if (u.spottedLevel <= 1 && !u.coverArcSet && !(IsInfantry(u) && IsVehicle(t) && d <= 40.0f)) {
            const bool computerSide = OnePlayerGame() && SideNumberOf(u.side) != LocalSideNumber();
            float need = 0.0f;
            if (IsInfantry(u)) {
                const auto& inf = static_cast<InfantryUnit&>(u);
                if (inf.Type().weapon == static_cast<uint32_t>(Unit::kNoWeapon))
                    need = computerSide ? 0.45f : 0.35f;
                else if (u.GetWeaponKind() == 1)
                    need = computerSide ? 0.65f : 0.6f;
                else
                    need = computerSide ? 0.6f : 0.5f;
            } else {
                need = computerSide ? 0.4f : 0.3f;
            }
            threshold = std::max(threshold, need);
        }
        // i.
        if (h) {
            if (IsTargetedByAnyone(u)) {
                threshold = std::min(threshold, 0.4125f);
            } else {
                threshold = std::max(threshold, n ? 0.55f : 0.75f);
                int32_t level = 0;
                if (d > (n ? 100.0f : 50.0f))
                    *score = 0.0f;
                else if (u.IsHeadquarters(&level))
                    threshold *= 1.25f;
            }
        }
    }
    return threshold;
}

void Unit::ScoreAgainst(Unit* candidate, bool engage)
{
    if (!candidate)
        return;
    Unit& t = *candidate;
    // 1.
    if (engage && GetMoraleState() == 4 && !IsNearUnit(&t))
        return;
    // 2.
    if (t.kind == kAircraft) {
        if (SecondaryWeaponFlag(*this)) {
            if (!IsVehicle(*this))
                return;
        } else if (!CanFireAtAircraft(*this)) {
            return;
        }
        engage = false;
    }
    // 3.
    const float d = ScoringDistance(*this, t);
    if (!IsWithinWeaponRange(d, 1, 1.0f))
        return;
    if (kind == kInfantry && InfantryOrderState(*this) == 2 && d > kOrderStateTwoReach)
        return;
    const bool m = !SecondaryWeaponFlag(*this) && HasWeapon(0);
    const bool h = engage && hide != 0 &&
                   (IsHiddenUnit(*this, true) || (HasMovementOrder(*this) && !target && !IsInMotion(*this)));
    const bool n = engage && IsHiddenUnit(*this, true) && HasNearbyFire(*this);
    // 4.
    if (h && !SecondTarget(*this) && !n && !IsActive() && d > (m ? 120.0f : 40.0f))
        return;
    // 5.
    gScoring.assaultRule = engage ? 1 : 0;
    ScoreAgainstBody(*this, t, engage, d, m, h, n);
    // 13.
    gScoring.assaultRule = 1;
}

namespace {

void ScoreAgainstBody(Unit& u, Unit& t, bool engage, float d, bool m, bool h, bool n)
{
    float b = 0.0f;
    int32_t bestKind = 0;
    bool secondaryChosen = false;
    Unit* second = SecondTarget(u);
    if (m) {
        // 6.
        const bool skip = second == &t && !IsVehicle(t) && IsVehicle(u) && !u.kindOrderFlag;
        if (!skip) {
            bestKind = RunAmmunitionOrder(u, t, &b);
            if (u.ammunition[5] != 0 && b < 0.6f && !IsInMotion(t) && t.HasAmmunition() &&
                (!second || b <= 0.0f) && (IsVehicle(t) || t.GetSpeedClass() <= 1 || t.TerrainPropertyAt(1)))
                EvaluateBestKind(u, t, b, bestKind, 5);
            if (engage && IsVehicle(u) && !t.IsArmored(0, 0) &&
                static_cast<VehicleUnit&>(u).SecondMountRounds(true) != 0) {
                auto& vehicle = static_cast<VehicleUnit&>(u);
                vehicle.selectedSmallArm = vehicle.Type().mg2SmallArm;
                SetSecondaryWeaponFlag(u, true);
                gScoring.secondaryWeaponSwitch = true;
                const float s2 = EvaluateScore(u, t, 0);
                SetSecondaryWeaponFlag(u, false);
                gScoring.secondaryWeaponSwitch = false;
                float factor = 0.85f;
                if (second == &t)
                    factor = 1.8f;
                else if (t.target == &u)
                    factor = 1.12f;
                else if (t.HasFiringWeapon(false, false))
                    factor = 0.95f;
                else if (b < 0.2f)
                    factor = 0.65f;
                else if (b < 0.4f)
                    factor = 0.75f;
                if (s2 >= factor * b) {
                    b = s2;
                    bestKind = kSecondaryKind;
                    secondaryChosen = true;
                }
            }
            if (IsInfantry(t) && VehicleLink(t) && second != &t)
                b *= 0.2f;
        }
    } else if (IsVehicle(u) && !SecondaryWeaponFlag(u)) {
        // 7 a.
        auto& vehicle = static_cast<VehicleUnit&>(u);
        const VehicleTypeRecord& type = vehicle.Type();
        SetSecondaryWeaponFlag(u, true);
        uint32_t arm = kNoArm;
        if (vehicle.SecondMountRounds(true) != 0)
            arm = type.mg2SmallArm;
        else if (vehicle.ThirdMountRounds(true) != 0)
            arm = type.mg3SmallArm;
        else if (!(IsVehicle(u) && vehicle.IsHullDownFrom(&t)))
            arm = type.mg1SmallArm;
        if (arm != kNoArm) {
            vehicle.selectedSmallArm = arm;
            b = EvaluateScore(u, t, 0);
        }
        SetSecondaryWeaponFlag(u, false);
        if (IsInfantry(t) && VehicleLink(t) && d > 60.0f)
            b *= 0.3f;
    } else {
        // 7 b.
        b = EvaluateScore(u, t, 0);
    }
    // 8.
    if (IsVehicle(u) && !SecondaryWeaponFlag(u) && IsInMotion(u) && !t.IsArmored(1, 0) &&
        t.kind != Unit::kAircraft && !t.HasFiringWeapon(false, false) && u.HasFiringWeapon(true, false))
        b *= 0.4f;
    if (IsInfantry(t) && d > 60.0f) {
        if (VehicleLink(t)) {
            b *= 0.5f;
        } else if (static_cast<InfantryUnit&>(t).Type().category != 0) {
            const int32_t start = t.GetStartingMen();
            const float r =
                start > 0 ? static_cast<float>(t.GetRemainingMen()) / static_cast<float>(start) : 1.0f;
            if (r < 0.75f)
                b *= r * 1.3333f;
        }
        if (bestKind == 5) {
            const int32_t morale = t.GetMoraleState();
            if (morale >= 5)
                b = 0.0f;
            else if (morale == 4)
                b *= 0.35f;
        }
    }
    if (IsVehicle(t) && VehicleClass(t) == kLightTowedClass && t.GetTerrainType() != 37)
        b *= 0.5f;
    // 9.
    if (engage) {
        const bool secondaryFlag = SecondaryWeaponFlag(u);
        if (u.keepTarget && u.target == &t && !secondaryFlag) {
            b = std::min(b, 0.5f);
        } else if (u.target == &t && !secondaryFlag && FightsOn(t)) {
            const float shots = static_cast<float>(u.aimCounter);
            if (second == &t)
                b *= 2.0f;
            else if (!second)
                b *= m ? 1.15f + 0.1f * shots : 1.05f;
            else
                b *= m ? 1.1f + 0.06f * shots : 1.1f;
        } else if (t.contactLost) {
            b *= 0.5f;
        }
        if (second == &t && b > 0.0f && b < 0.4f)
            b = 0.4f;
    }
    // 10.
    if (!(b > gBestTargetScore))
        return;
    // 11.
    const float threshold = MinimumTargetScore(u, t, engage, d, m, h, n, bestKind, secondaryChosen, &b);
    // 12.
    if (!(b > threshold))
        return;
    gScoring.beingScored = &u;
    if (m && bestKind == 0 && u.GetWeaponKind() != 6 && FriendCloseTo(u, t))
        return;
    gBestTargetScore = b;
    gBestTargetUnit = &t;
    if (m)
        u.roundKind = static_cast<uint32_t>(secondaryChosen ? kSecondaryKind : bestKind);
}

} // namespace

bool Unit::ChooseTargetThisStep(bool force)
{
    // 1. A unit holding its fire keeps the target it was given.
    if ((aimTime == 99.0f && !IsArtillerySpotter()) || HoldsFire())
        return false;
    bool searched = false;
    bool changed = false;
    // 2.
    if (force || ReactionTimeElapsed()) {
        // 3.
        RollDelay();
        if (!IsArtillerySpotter()) {
            // 4.
            const Battlefield* map = Battlefield::Current();
            if (areaTarget && map && map->TestCellEffect(areaX, areaY, nullptr))
                ClearTarget(false, false);
            // 5.
            gBestTargetUnit = nullptr;
            if (CanFireFromPosition()) {
                // A unit that a structure under it keeps from firing (a crewed antitank gun, weapon
                // kind 1, on a structure cell) passes over the candidates that stand on one. No
                // shipped battle places such a gun so.
                gScoring.terrainExclusion = IsFiringFromBuilding();
                gBestTargetScore = -1.0f;
                if (gBattle) {
                    // Scoring moves nothing and changes no unit's target, so each candidate's
                    // line is traced once for all the questions asked about it, and who is
                    // armoured and who fires at whom is worked out once for the pass.
                    const SightLineMemo lines;
                    ObjectList& units = gBattle->UnitList();
                    ScoringPassUnits pass(units);
                    for (int i = 0; i < units.Count(); ++i)
                        ConsiderNearbyCandidate(*static_cast<Unit*>(units.GetAt(i)), *this);
                }
                searched = true;
            }
            // 6.
            Unit* best = gBestTargetUnit;
            if (best != target) {
                if (!best && target && target->active && !target->IsActive() && target->contactLost &&
                    !target->refound) {
                    // The target slipped out of sight where it was last seen: fire goes on at that
                    // spot, as the firer's side saw it last, whichever side the machine computing
                    // the minute belongs to.
                    float px = 0.0f;
                    float py = 0.0f;
                    target->GetApparentPositionFor(SideNumberOf(FightingSide()).Value() == 0, &px, &py,
                                                   nullptr);
                    areaX = px;
                    areaY = py;
                    target = nullptr;
                    areaTarget = 1;
                } else if (best && roundKind == 5) {
                    smokeFire = 1;
                    areaTarget = 1;
                    target = nullptr;
                    if (IsVehicle(*this))
                        kindOrderFlag = 1;
                    const float heading =
                        IsVehicle(*best) ? static_cast<VehicleUnit&>(*best).ComputeHeading() : best->facing;
                    const float r = heading * 0.017453292519943295f;
                    float px = best->x + 8.0f * std::cos(r);
                    float py = best->y + 8.0f * std::sin(r);
                    if (!CanSeePoint(px, py)) {
                        px = best->x + 4.0f * std::cos(r);
                        py = best->y + 4.0f * std::sin(r);
                        if (!CanSeePoint(px, py)) {
                            px = best->x;
                            py = best->y;
                        }
                    }
                    areaX = px;
                    areaY = py;
                    changed = true;
                } else {
                    // With nothing accepted the unit lets its target go, so that it neither lays on
                    // nor fires at a unit its own judgement refuses (gone from sight, beyond reach,
                    // no longer worth a round). Fire at a point is untouched: a unit firing at one
                    // holds no target, so its search finding nothing changes nothing, and an
                    // observer's call for fire never comes this way.
                    target = best;
                    keepTarget = 0;
                    areaTarget = 0;
                    smokeFire = 0;
                    if (best)
                        hide = 0;
                    changed = true;
                }
            }
        }
    }
    // 7. The second weapon's byte that the all-targets byte asks to be clear is the
    // secondary-weapon flag itself, so among vehicles scored with the main weapon it always is.
    if (IsVehicle(*this) && !SecondaryWeaponFlag(*this) && !areaTarget &&
        !(target && target == SecondTarget(*this) && !changed))
        kindOrderFlag = target && !static_cast<VehicleUnit&>(*this).alternateWeapon && HasWeapon(0) &&
                                roundKind != static_cast<uint32_t>(kNoRound)
                            ? 1
                            : 0;
    // 8.
    if (changed) {
        if (!SecondaryWeaponFlag(*this)) {
            ResetAim();
            aimCounter = 0;
        }
        gUnitPanelRedraw = true;
    }
    // 9.
    if (areaTarget && !IsArtillerySpotter() && !IsAmmunitionLow(*this)) {
        bool stop = false;
        if (smokeFire) {
            stop = ammunition[5] == 0;
        } else if (IsVehicle(*this) && kindOrderFlag) {
            if (ChooseAmmunition(nullptr, 1) == kNoRound) {
                if (static_cast<VehicleUnit&>(*this).HasUsableSecondary(true))
                    kindOrderFlag = 0;
                else
                    stop = true;
            }
        } else {
            stop = ChooseAmmunition(nullptr, 1) == kNoRound;
        }
        if (stop) {
            target = nullptr;
            areaTarget = 0;
            smokeFire = 0;
            gUnitPanelRedraw = true;
        }
    }
    return searched;
}
