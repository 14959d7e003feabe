// A vehicle's reaction to the enemies that threaten it: rating each as a danger, facing the worst,
// backing off, laying smoke and searching for ground the worst cannot observe; and getting the
// crew out of a vehicle that stands on burning ground.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/EscapeNode.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/UnitDistance.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr float kRadians = 0.017453292519943295f;
constexpr int32_t kPlainMoveOrder = 4;
constexpr int32_t kReverseOrder = 10;
constexpr int32_t kSecondaryFireOrder = 11;
constexpr int32_t kHuntOrder = 12;
constexpr int32_t kEngageFromHaltOrder = 13;
constexpr int32_t kDelayedMoveOrder = 14;
constexpr int32_t kRotateOnlyOrder = 17;
constexpr int32_t kMoveCode = 20;
constexpr int32_t kFaceCode = 37;
constexpr int32_t kWireGuidedKind = 4;
constexpr uint32_t kLightClass = 3;
constexpr uint32_t kStaticClass = 5;
// Type flag: the crew keeps to its orders rather than reacting to threats.
constexpr uint32_t kSteadyCrewFlag = 0x400;
constexpr int32_t kSmokeDischarger = 2;
constexpr int32_t kCloseDefenceWeapon = 3;
// Escape smoke is the battle's plain smoke at a point, as a burning wreck gives off.
constexpr float kEscapeSmokeMark = 0.0f;
// Ammunition kinds tried, in order, when the one chosen has no round at the date.
constexpr int32_t kRoundFallbacks[] = {3, 1, 0, 2};
// The search loop counts up before it compares, so this bound is exclusive: counting from zero,
// each direction gets at most seven rounds.
constexpr int32_t kEscapeRounds = 8;

// A lone waypoint with kRotateOnlyOrder turns the vehicle on the spot and does not count as
// movement. With two or more waypoints the answer is true whatever their order types are.
bool HasMovementOrder(const Unit& unit)
{
    return unit.waypointCount >= 2 ||
           (unit.waypointCount == 1 && unit.waypoints[0].orderType != kRotateOnlyOrder);
}

// Without waypoints the result is -1, which equals none of the order constants, so callers can
// compare it without checking the count first.
int32_t FirstOrder(const Unit& unit)
{
    return unit.waypointCount > 0 ? unit.waypoints[0].orderType : -1;
}

// The lower edges belong to the map and the upper ones do not: on a map 1000 metres wide, 0 is
// inside and 1000 is outside. Without a current battlefield every point counts as inside.
bool InsideMap(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    return !map || (px >= 0.0f && py >= 0.0f && px < map->WidthMetres() && py < map->HeightMetres());
}

float GroundAt(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    return map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
}

// The angle between two headings, 0..180.
float HeadingGap(float a, float b)
{
    return std::fabs(WrapHalfTurn(a - b));
}

} // namespace

void VehicleUnit::CheckThreats()
{
    ReactToThreats();
}

// Rates one unit and keeps it in threatScan if it beats the worst found so far. The result
// therefore depends on ScanThreats having reset threatScan first, and on this vehicle's current
// facing and buttonedUp, which ReactToThreats changes for the time of a scan.
void VehicleUnit::RateThreat(Unit* other)
{
    if (!other || other == this || !other->active || other->side == side || !other->HasAmmunition())
        return;
    // An enemy that can neither move now nor target this vehicle is no danger; being capable of
    // one of the two keeps it in the rating.
    if (!other->CanMoveNow() && !other->CanTarget(this))
        return;
    const bool aiming = other->target == this;
    const bool spotter = other->IsArtillerySpotter();
    const bool wireGuided = other->GetWeaponKind() == kWireGuidedKind;
    // Spotters and wire-guided weapons already aiming at this vehicle are rated even when unseen.
    // Others must be visible to this side at status 2 if they aim at it or the reaction is forced,
    // otherwise at status 3.
    if (!spotter && !(wireGuided && aiming)) {
        const int32_t needed = aiming || forceThreatReaction ? 2 : 3;
        if (other->GetVisibleStatusFor(side, false) < needed || !other->IsActive() ||
            other->kind == kFortification || other->kind == kAircraft || !other->IsEffective() ||
            !CanSeeUnit(other, nullptr))
            return;
    }

    float danger = 0.0f;
    bool callsFire = false;
    if (spotter) {
        // Only a barrage called down near the vehicle counts: not smoke, nor a spotter's own weapon.
        const bool calling = other->areaTarget && !other->smokeFire && other->aimTime == 0.0f;
        // Armour halves the distance at which called fire matters: a barrage centred 70 away is
        // ignored by an armoured vehicle but rated by an unarmoured one.
        const float reach = IsArmored(0, 0) ? 50.0f : 100.0f;
        if (!calling || HasMovementOrder(*other) || std::hypot(other->areaX - x, other->areaY - y) > reach)
            return;
        // With armour coverage the danger is a flat 0.25; without it the other's figure is scaled
        // by 0.005, so 80 becomes 0.4.
        danger = GetArmorCoverage(0) != 0
                     ? 0.25f
                     : other->TargetingInfoText(nullptr, other->ChooseAmmunition(this, 0), this) * 0.005f;
        callsFire = true;
    } else {
        // A wire-guided weapon counts once it aims at this vehicle and its aimCounter has reached
        // 2. A forced reaction waits for neither.
        if (wireGuided && (!aiming || other->aimCounter < 2) && !forceThreatReaction)
            return;
        // A buttoned-up crew may overlook infantry, the more easily the less the team can do: it
        // is noticed at 33, 50 or 70 percent. Only a full scan rolls for this, so the rescans in
        // ReactToThreats cannot lose a team by chance.
        if (threatScan.full && buttonedUp && other->kind == kInfantry) {
            int32_t chance = 50;
            if (!other->HasFiringWeapon(false, false))
                chance = 33;
            else if (const auto* team = dynamic_cast<InfantryUnit*>(other); team && team->antitankCount > 0)
                chance = 70;
            if (RandomInt(100) >= chance)
                return;
        }
        int32_t k = other->ChooseAmmunition(this, 0);
        // Zero danger can never win the strict comparison at the end, so an enemy without a
        // suitable round drops out unless the close-range rule below raises it. Under a forced
        // reaction 0.01 is enough to make it the worst when nothing else is found.
        if (k == kNoRound) {
            danger = forceThreatReaction ? 0.01f : 0.0f;
        } else {
            // Ammunition kind 2 is rated as kind 1. If the weapon has no round of the chosen kind,
            // the fallbacks are tried in order, and a weapon with none of them ends the rating.
            if (k == 2)
                k = 1;
            int32_t weapon = kNoWeapon;
            other->GetWeapon(&weapon, nullptr, 0);
            if (FindWeaponRound(2, weapon, k, nullptr) <= 0) {
                k = -1;
                for (int32_t fallback : kRoundFallbacks)
                    if (FindWeaponRound(2, weapon, fallback, nullptr) > 0) {
                        k = fallback;
                        break;
                    }
                if (k < 0)
                    return;
            }
            danger = MountFireDanger(other, k) * (aiming ? 1.0f : 0.6f);
        }
        // Vehicles of the light class with a usable secondary weapon treat any enemy vehicle
        // nearby as full danger. A full scan draws the limit from 300 upwards by as much as 100; a
        // rescan uses 400, so its answer does not vary by chance.
        if (danger < 1.0f && other->kind == kVehicle && Type().vehicleClass == kLightClass &&
            HasUsableSecondary(true)) {
            const float reach = 300.0f + (threatScan.full ? RandomFloat(100.0f) : 100.0f);
            if (UnitEyeDistance(*this, *other) < reach)
                danger = 1.0f;
        }
        // The reductions from here on multiply. A danger of 1.0 from an effective enemy at morale
        // state 4, with this vehicle 130 degrees off its bearing, becomes 1.0 * 0.5 * 0.4 = 0.2.
        if (!other->IsEffective())
            danger *= 0.3f;
        const int32_t morale = other->GetMoraleState();
        if (morale == 4)
            danger *= 0.5f;
        else if (morale == 3)
            danger *= 0.75f;
        const float off = other->RelativeBearingToUnit(this, true, true);
        if (off > 150.0f)
            danger *= 0.3f;
        else if (off > 120.0f)
            danger *= 0.4f;
        else if (off > 90.0f)
            danger *= 0.6f;
        else if (off > 60.0f)
            danger *= 0.8f;
    }
    // The comparison is strict, so of two equal dangers the one earlier in the unit list stays.
    if (danger > threatScan.danger) {
        threatScan.worst = other;
        threatScan.danger = danger;
        threatScan.spotter = callsFire;
        threatScan.aiming = aiming;
    }
}

// Starts a new rating over all units of the battle. The previous result is lost, so a caller that
// rescans must copy what it still needs first. Without a battle the scan stays empty.
void VehicleUnit::ScanThreats(bool full)
{
    threatScan = ThreatScan{};
    threatScan.full = full;
    if (!gBattle)
        return;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i)
        RateThreat(static_cast<Unit*>(units.GetAt(i)));
}

// Decides whether the crew reacts at all, scans for the worst threat, then moves out of called
// fire, turns, escapes or changes its first order. A reaction uses up alerted and
// forceThreatReaction; a vehicle that stays still keeps alerted for the next check. The
// burning-ground test at the end runs in both cases.
void VehicleUnit::ReactToThreats()
{
    if (!HasMovementOrder(*this) && GetMoraleState() > 4)
        forceThreatReaction = 1;
    const bool forced = forceThreatReaction != 0;
    const uint32_t typeClass = Type().vehicleClass;
    bool still = false;
    if (!forced) {
        const int32_t first = FirstOrder(*this);
        const int32_t second = waypointCount > 1 ? waypoints[1].orderType : -1;
        // Any one of these keeps the vehicle to what it is doing. The random tests come into play
        // only where the earlier ones fail: an unalerted crew sits out one check in four, and an
        // unarmoured vehicle without kSteadyCrewFlag on a plain or reverse move ignores threats
        // half the time.
        still = (spottedLevel < 2 && GetArmorCoverage(0) == 0) || (!alerted && RandomInt(4) == 0) ||
                typeClass == kStaticClass || typeClass == kPillboxClass ||
                (buttonedUp && !alerted && RandomInt(2) != 0 && GetArmorCoverage(0) == 0) ||
                first == kDelayedMoveOrder || second == kDelayedMoveOrder ||
                ((first == kPlainMoveOrder || first == kReverseOrder) &&
                 (IsArmored(0, 0) || (Type().flags & kSteadyCrewFlag) || RandomInt(2) != 0));
    }
    if (!still) {
        alerted = 0;
        // The danger this crew tolerates in this check, drawn afresh each time; with a weapon in
        // slot 0 the upper limit is higher.
        const float t = RandomFloat(HasWeapon(0) ? 0.4f : 0.3f);
        // Threats are rated as if the hatches were closed. The true state is put back at the end
        // of this block, so no path may leave the block early.
        const uint8_t wasButtoned = buttonedUp;
        buttonedUp = 1;
        // A forced reaction scans without the chance of overlooking infantry.
        ScanThreats(!forced);
        Unit* worst = threatScan.worst;
        const float danger = threatScan.danger;
        const bool worstAims = threatScan.aiming;
        if (worst && threatScan.spotter) {
            // Out from under the fire called down on the vehicle.
            const float d = (30.0f + RandomFloat(30.0f)) * (IsArmored(0, 0) ? 1.0f : 2.0f);
            // The point lies within 30 degrees either side of the facing, 30 to 60 away for an
            // armoured vehicle and twice that for others.
            const float b = (facing + RandomFloat(60.0f) - 30.0f) * kRadians;
            const float px = x + d * std::cos(b);
            const float py = y + d * std::sin(b);
            // A point off the map is refused unless morale is above 5, when the crew may run off
            // the edge.
            if (InsideMap(px, py) || GetMoraleState() > 5)
                IssueOrder(px, py, kMoveCode, nullptr, true, false, true, true);
        } else if (worst) {
            bool flee = false;
            float own = 0.0f;
            if ((danger >= 0.05f || forced) && (danger >= t || forced)) {
                const float saved = speed;
                // The vehicle's own fire is scored as if it stood still, so its present movement
                // does not count against fighting back. The speed is restored right after.
                speed = 0.0f;
                if (worst == target || ChooseAmmunition(worst, 0) != kNoRound)
                    own = ScoreFireOption(worst);
                // A different target already engaged counts as well, so the better of the two
                // chances weighs against fleeing.
                if (target && target != worst && target->active && target->IsArmed())
                    own = std::max(own, ScoreFireOption(target));
                speed = saved;
                // The crew flees once the danger reaches 1.8 to 2.6 times its own chance. With own
                // at 0.2 and a factor of 2.0, a danger of 0.4 makes it flee and 0.39 does not;
                // with no answer at all (own 0) it always flees.
                flee = forced || !(danger < (RandomFloat(0.8f) + 1.8f) * own);
            }
            const int32_t first = FirstOrder(*this);
            const float toWorst = HeadingDegrees(worst->x - x, worst->y - y);
            // A vehicle whose current move already ends out of the worst's fire is left to finish
            // it, even when the reaction is forced.
            if ((flee || first == kSecondaryFireOrder || first == kHuntOrder) && !WaypointIsHidden(worst)) {
                if (flee) {
                    // The facing is turned toward the worst only for the rescan, to learn how much
                    // danger would remain with the front presented. It must be restored before any
                    // order is given, and threatScan now holds the rescan's result, which is why
                    // the first result was copied.
                    const float savedFacing = facing;
                    facing = toWorst;
                    ScanThreats(false);
                    facing = savedFacing;
                    const bool eased =
                        !threatScan.worst || threatScan.danger < t || threatScan.worst == turnStartTarget;
                    // If turning the front is enough, a halted armoured vehicle merely turns. In
                    // the other case it looks for cover, urgently when forced or when its own
                    // chance is below 0.2.
                    if (!forced && eased) {
                        if (IsArmored(0, 0) && waypointCount == 0 && Type().leftTraverse >= 0)
                            IssueOrder(worst->x, worst->y, kFaceCode, nullptr, true, false, true, true);
                    } else {
                        PlanEscape(worst, forced || own < 0.2f, toWorst);
                    }
                    if (areaTarget)
                        ClearTarget(true, true);
                } else if (waypointCount > 0 && first != kRotateOnlyOrder && first != kHuntOrder) {
                    const float savedFacing = facing;
                    facing = toWorst;
                    // Turning the front helps too little if more than 0.6 of the danger remains:
                    // with 0.5 before, 0.35 exceeds 0.3 and the first leg becomes
                    // kEngageFromHaltOrder. At 0.3 or less the vehicle goes on with a plain move.
                    const float faced = MountFireDanger(worst, worst->ChooseAmmunition(this, 0));
                    facing = savedFacing;
                    if (faced > 0.6f * danger)
                        waypoints[0].orderType = kEngageFromHaltOrder;
                    else if (first != kReverseOrder)
                        waypoints[0].orderType = kPlainMoveOrder;
                } else if (!HasMovementOrder(*this) && IsArmored(0, 0) && Type().leftTraverse >= 0) {
                    const float savedFacing = facing;
                    facing = toWorst;
                    ScanThreats(false);
                    facing = savedFacing;
                    if (!threatScan.worst || threatScan.danger < 0.7f * danger)
                        IssueOrder(worst->x, worst->y, kFaceCode, nullptr, true, false, true, true);
                }
                // Still aimed at and without a route, the vehicle shifts 20 to 50 roughly forward.
                // The test is made anew here, so a route just laid by PlanEscape prevents it,
                // while a rotate-only order does not.
                if (worstAims && !HasMovementOrder(*this)) {
                    const float d = 20.0f + RandomFloat(30.0f);
                    const float b = (facing + RandomFloat(60.0f) - 30.0f) * kRadians;
                    const float px = x + d * std::cos(b);
                    const float py = y + d * std::sin(b);
                    if (InsideMap(px, py))
                        IssueOrder(px, py, kMoveCode, nullptr, true, false, true, true);
                }
            }
        }
        buttonedUp = wasButtoned;
        forceThreatReaction = 0;
    }
    // A height above ground between 0 and 1 counts as standing even when the speed is not zero.
    const bool standing = speed == 0.0f || (heightAboveGround > 0.0f && heightAboveGround < 1.0f);
    if (const Battlefield* map = Battlefield::Current();
        standing && map && map->TestCellEffect(x, y, nullptr))
        BailOut();
}

// True when the route's near end is out of the worst's fire. Only the first two waypoints are
// considered, and only within 100 of the vehicle; if the second is that near, it is tested in
// place of the first. No waypoint, or a rotate-only one, is never hidden.
bool VehicleUnit::WaypointIsHidden(Unit* worst)
{
    if (!worst || waypointCount <= 0 || waypoints[0].orderType == kRotateOnlyOrder)
        return false;
    const Waypoint& first = waypoints[0];
    if (std::hypot(first.x - x, first.y - y) > 100.0f)
        return false;
    float px = first.x;
    float py = first.y;
    if (waypointCount > 1 && std::hypot(waypoints[1].x - x, waypoints[1].y - y) <= 100.0f) {
        px = waypoints[1].x;
        py = waypoints[1].y;
    }
    return !worst->IsPointInFireRange(px, py, 1);
}

// Grows the tree by one layer per call: an unexpanded node gets its children, an expanded one
// passes the call down to them. From a root with one child, the next layers hold up to 3, 9 and 27
// nodes. The first sheltered point stops the whole search, so shallow cover is found before deeper
// cover.
void VehicleUnit::ExpandEscapeNode(EscapeSearch& search, EscapeNode* node, bool wide)
{
    if (search.found)
        return;
    if (node->expanded) {
        for (std::unique_ptr<EscapeNode>& child : node->children) {
            if (search.found)
                break;
            if (child)
                ExpandEscapeNode(search, child.get(), true);
        }
        return;
    }
    static constexpr float kOffsets[EscapeNode::kChildren] = {0.0f, -30.0f, 30.0f};
    const int count = wide ? EscapeNode::kChildren : 1;
    for (int i = 0; i < count && !search.found; ++i) {
        auto child = std::make_unique<EscapeNode>(node, node->bearing + kOffsets[i] * kRadians);
        // Broken crews may also consider points off the map.
        bool keep = search.broken || InsideMap(child->x, child->y);
        // The step is sampled at one third, two thirds and its end, so an obstacle in between
        // blocks it too. A blocked step leaves its child slot null, which the walks over children
        // must allow for.
        for (int part = 1; keep && part <= 3; ++part) {
            const float f = static_cast<float>(part) / 3.0f;
            keep = CanEnter(node->x + (child->x - node->x) * f, node->y + (child->y - node->y) * f, 1);
        }
        if (!keep)
            continue;
        EscapeNode* kept = child.get();
        node->children[i] = std::move(child);
        // The parent owns the child; foundNode only points to it and is valid as long as the root
        // lives. Without a worst there is nothing to hide from and no node is ever found.
        if (search.worst && !search.worst->IsPointInFireRange(kept->x, kept->y, 1)) {
            search.found = true;
            search.foundNode = kept;
        }
    }
    // Set even when every child was refused, so a dead end is not tried again in later rounds.
    node->expanded = 1;
}

// Lays smoke, searches for cover ahead and behind, and overwrites the waypoints with the chosen
// route. The heading is the direction to the worst, in degrees; worst may be null, which leaves
// only the fallback moves.
void VehicleUnit::PlanEscape(Unit* worst, bool urgent, float heading)
{
    // 1. Smoke to cover the move.
    const int32_t device = static_cast<int32_t>(Type().smokeDevice);
    if (device != 0) {
        // By default smoke appears at the vehicle itself with a chance of 0.4. The two special
        // devices raise this to 0.7 and place it 25 ahead along the computed heading, or 10 toward
        // the worst.
        float chance = 0.4f;
        float sx = x;
        float sy = y;
        if (device == kSmokeDischarger) {
            chance = 0.7f;
            const float b = ComputeHeading() * kRadians;
            sx = x + 25.0f * std::cos(b);
            sy = y + 25.0f * std::sin(b);
        } else if (device == kCloseDefenceWeapon && worst) {
            chance = 0.7f;
            const float b = HeadingDegrees(worst->x - x, worst->y - y) * kRadians;
            sx = x + 10.0f * std::cos(b);
            sy = y + 10.0f * std::sin(b);
        }
        if (RandomUnit() < chance) {
            const Battlefield* map = Battlefield::Current();
            // A point off the map gets terrain 0, which permits smoke; codes 45 to 50 rule it out.
            const int32_t terrain = map && InsideMap(sx, sy) ? map->TerrainAt(sx, sy) : 0;
            if (terrain < 45 || terrain > 50) {
                if (gBattle)
                    gBattle->PostMapMarks(sx, sy, kEscapeSmokeMark);
                PostSmokeDeviceSound();
            }
        }
    }
    // 2.
    if (gBattle)
        gBattle->escapeThisStep = 1;
    // 3. In a hurry the vehicle swings to face what it runs from.
    if (urgent && HeadingGap(heading, facing) <= 60.0f)
        facing = Wrap360(heading);

    // 4. Search ahead, then behind.
    EscapeSearch searches[2];
    // The roots own both trees and must outlive the copying of the route below, since foundNode
    // points into them.
    std::unique_ptr<EscapeNode> roots[2];
    for (int s = 0; s < 2; ++s) {
        EscapeSearch& search = searches[s];
        search.worst = worst;
        search.vehicle = this;
        search.broken = GetMoraleState() > 5;
        roots[s] = std::make_unique<EscapeNode>(x, y, (facing + (s == 0 ? 0.0f : 180.0f)) * kRadians);
        EscapeNode* root = roots[s].get();
        // The first round gives the root a single child straight along its bearing; each later
        // round adds one layer, so the counter tells how deep the cover lies.
        while (!search.found && ++search.iterations < kEscapeRounds) {
            if (!root->expanded) {
                ExpandEscapeNode(search, root, false);
            } else {
                for (std::unique_ptr<EscapeNode>& child : root->children) {
                    if (search.found)
                        break;
                    if (child)
                        ExpandEscapeNode(search, child.get(), true);
                }
            }
        }
    }

    // 5. Choose.
    const EscapeSearch& ahead = searches[0];
    const EscapeSearch& behind = searches[1];
    int chosen = -1;
    if (ahead.found && behind.found) {
        // In a hurry the vehicle reverses if the worst is in its front half. Otherwise forward is
        // preferred unless it took at least two rounds more: 5 against 3 goes backward, 4 against
        // 3 goes forward.
        const bool backward =
            urgent ? HeadingGap(heading, facing) <= 90.0f : ahead.iterations > behind.iterations + 1;
        chosen = backward ? 1 : 0;
    } else if (behind.found) {
        chosen = 1;
    } else if (ahead.found) {
        chosen = 0;
    }
    if (chosen >= 0) {
        const EscapeSearch& search = searches[chosen];
        const int32_t order = chosen == 1 ? kReverseOrder : kPlainMoveOrder;
        // Read before the waypoints are replaced, so the later comparison can tell whether the
        // direction of travel changes; if so, the vehicle starts again from a standstill.
        const bool wasReversing = IsReversing();
        const int32_t count = std::min(search.foundNode->Depth(), WaypointLimit());
        waypointCount = count;
        int32_t i = count - 1;
        // Nodes know only their parents, so the route is filled from its end backward. The root is
        // left out because it is the vehicle's own position.
        for (const EscapeNode* node = search.foundNode; node && node->parent && i >= 0;
             node = node->parent, --i) {
            Waypoint& w = waypoints[i];
            w = Waypoint{};
            w.x = node->x;
            w.y = node->y;
            w.height = GroundAt(node->x, node->y);
            w.orderType = order;
        }
        if (IsReversing() != wasReversing)
            speed = 0.0f;
    } else if (!HasMovementOrder(*this)) {
        // 6. No cover within reach: straight back, turning the front to the worst.
        if (urgent) {
            const bool worstAhead = !worst || RelativeBearingTo(worst->x, worst->y, false, true) <= 90.0f;
            const float b = (facing + (worstAhead ? 180.0f : 0.0f)) * kRadians;
            // Tries ever shorter distances, each three quarters of the last, such as 100, 75 and
            // 56.25, and takes the first point that can be entered. If none down to 5 will do, no
            // order is given.
            for (float d = 80.0f + RandomFloat(40.0f); d >= 5.0f; d *= 0.75f) {
                const float px = x + d * std::cos(b);
                const float py = y + d * std::sin(b);
                if (!InsideMap(px, py) || !CanEnter(px, py, 1))
                    continue;
                const bool wasReversing = IsReversing();
                waypointCount = 1;
                Waypoint& w = waypoints[0];
                w = Waypoint{};
                w.x = px;
                w.y = py;
                w.height = GroundAt(px, py);
                w.orderType = kReverseOrder;
                if (!wasReversing)
                    speed = 0.0f;
                break;
            }
        }
    } else if (waypoints[0].orderType != kReverseOrder) {
        // A vehicle already on the move without cover in reach keeps its route, with its first leg
        // as a plain move.
        waypoints[0].orderType = kPlainMoveOrder;
    }

    // 7. A long route that closes on the worst is laid out to keep the front toward it.
    if (worst && waypointCount > 3) {
        float previous = UnitEyeDistance(*this, *worst);
        for (int32_t i = 0; i < waypointCount; ++i) {
            const float d = worst->DistanceToGroundPoint(waypoints[i].x, waypoints[i].y);
            // A leg triggers this if it ends within 100 of the worst and over 7.5 nearer than the
            // point before: from 95 to 85 does, from 95 to 90 does not. One such leg is enough, as
            // the order covers the movement as a whole.
            if (d < 100.0f && d < previous - 7.5f) {
                SetMovementOrder(worst, kPlainMoveOrder, false, 0.0f, 0.0f);
                break;
            }
            previous = d;
        }
    }
    // 8. The trees go with the roots.
}
