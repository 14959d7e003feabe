/*
 * Decides whether a unit should move, to which nearby point, and with what type of order.
 * PlanMovement gathers a short list of enemies into a MoveContext, rates the present spot and
 * random points in the surrounding 20-wide cells against that list, sets the best target found and
 * hands the best point to RouteUnitToPoint, which searches the route and picks the order type.
 * Ratings are made by really placing the unit on the candidate point, so a trial must end by
 * restoring it. The planningKey on enemy units is shared scratch space, overwritten before each
 * sort.
 */
#include "opponent/MovePlanning.h"

#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/Distance.h"
#include "opponent/FireOptionScoring.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/RouteSearch.h"
#include "opponent/ScoringContext.h"
#include "opponent/StandingState.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"
#include "units/UnitDistance.h"

namespace {

// The order-type row of infantry's plain move, taken when no other type fits.
constexpr int32_t kDefaultInfantryMove = 4;

bool IsInfantryKind(const Unit& u)
{
    return u.kind == Unit::kInfantry;
}

// The infantry type's squad flag.
bool HasSquadFlag(Unit& u)
{
    return IsInfantryKind(u) && u.IsSquad();
}

// The shooter's fire option against the target with the ammunition it would choose.
float FireOptionAgainst(Unit& shooter, Unit& target)
{
    return ScoreFireOption(shooter, target, shooter.ChooseAmmunition(&target, 0), false, true, true, 0, 1,
                           false);
}

float MountFireAgainst(Unit& shooter, Unit& target)
{
    return shooter.ScoreMountFire(&target, shooter.ChooseAmmunition(&target, 0), false, true, true, 0, 1,
                                  false);
}

int32_t QuadrantOf(float dx, float dy)
{
    if (dy > 0.0f)
        return dx > 0.0f ? 0 : 1;
    return dx > 0.0f ? 3 : 2;
}

int CompareKeysDescending(RootObject* a, RootObject* b, void*)
{
    const float ka = static_cast<Unit*>(a)->planningKey;
    const float kb = static_cast<Unit*>(b)->planningKey;
    if (ka > kb)
        return -1;
    return ka < kb ? 1 : 0;
}

void CollectEnemyByQuadrant(RootObject* item, void* context)
{
    auto& c = *static_cast<MoveContext*>(context);
    auto& e = *static_cast<Unit*>(item);
    Unit& u = *c.unit;
    if (!e.active || SideNumberOf(e.side) != c.enemySide || e.kind == Unit::kFortification || !e.IsActive() ||
        e.IsPassenger(true) || !u.CanTarget(&e))
        return;
    if (!u.IsWithinWeaponRange(UnitDistance3D(u, e), 0, 1.2f))
        return;
    c.quadrants[QuadrantOf(e.x - c.x, e.y - c.y)].Append(&e);
}

// The planned unit's ammunition against each enemy is chosen as the enemy is scored, so the keys
// are made one after another in list order.
void KeyTargetValue(UnitWorkList& list, Unit& u)
{
    for (int i = 0; i < list.Count(); ++i) {
        auto& e = *static_cast<Unit*>(list.GetAt(i));
        e.planningKey = FireOptionAgainst(u, e) * e.GetValue(0, 1);
    }
}

void KeyThreatValue(UnitWorkList& list, Unit& u)
{
    for (int i = 0; i < list.Count(); ++i) {
        auto& e = *static_cast<Unit*>(list.GetAt(i));
        e.planningKey = FireOptionAgainst(e, u) + (e.HasAnyWeaponMount(0) ? 0.2f : 0.0f);
    }
}

// The command factor of infantry at the candidate point (the unit stands there).
float CommandFactor(Unit& u, float exposure)
{
    (void)exposure;
    if (!IsInfantryKind(u))
        return 1.0f;
    if (HasSquadFlag(u)) {
        Unit* superior = u.linkedUnit;
        if (superior) {
            const float d = UnitDistance3D(u, *superior);
            // Beyond 50 the factor decays: about 0.98 just past it and about 0.62 at 200.
            if (d > 50.0f)
                return static_cast<float>(1.137 * std::exp(-0.003068 * d));
        }
        return 1.0f;
    }
    if (!u.IsHeadquarters(nullptr) || !gBattle)
        return 1.0f;
    // A friend is near when it stands inside the command radius, halved for one the
    // headquarters cannot see: out of sight, orders carry only by runner. The radius grows with
    // the leader's command class (the low two bits of its leadership byte, as the command links
    // read it), not with its running number in the platoon.
    const float radius = (static_cast<float>(u.leadership & 3) * 25.0f + 50.0f) *
                         (static_cast<float>(u.GetQualityLevel()) * 0.1f + 0.8f);
    ObjectList& units = gBattle->UnitList();
    int32_t total = 0;
    int32_t near = 0;
    for (int i = units.Count() - 1; i >= 0; --i) {
        auto* f = static_cast<Unit*>(units.GetAt(i));
        if (!f || !f->active || !IsInfantryKind(*f) || (f->side.IsAxis()) != (u.side.IsAxis()))
            continue;
        // Infantry linked to this headquarters weighs 10000, so it swamps the others. With two of
        // three linked units near, the result is about 2 * 20000 / 30000 + 0.333, or 1.67; without
        // linked units the plain count of near ones decides.
        const int32_t weight = f->linkedUnit == &u ? 10000 : 1;
        total += weight;
        const float factor = u.CanSeePoint(f->x, f->y) ? 1.0f : 0.5f;
        if (UnitDistance3D(u, *f) < radius * factor)
            near += weight;
    }
    if (total >= 10000)
        return 2.0f * static_cast<float>(near) / static_cast<float>(total) + 0.333f;
    if (near > 1)
        return 1.6f;
    return near == 1 ? 1.1f : 0.6f;
}

// Carries one candidate point through the walk over the selected enemies: RateMovePosition sets
// the inputs, while best, bestEnemy, worstThreat and closeness gather results. startX and startY
// are where the unit stood before the trial.
struct EnemyPass {
    float best = 0.0f;
    Unit* bestEnemy = nullptr;
    Unit* unit = nullptr;
    float exposureFactor = 1.0f;
    float closeness = 1.0f;
    float startX = 0.0f;
    float startY = 0.0f;
    float worstThreat = 0.0f;
    bool canFire = false;
    bool armoured = false;
    bool usableGun = false;
};

void RateEnemyFromPosition(RootObject* item, void* context)
{
    auto& r = *static_cast<EnemyPass*>(context);
    auto& e = *static_cast<Unit*>(item);
    Unit& u = *r.unit;
    const float d = UnitDistance3D(u, e);
    float v = 0.0f;
    if (u.CanSeePoint(e.x, e.y)) {
        v = r.canFire ? MountFireAgainst(u, e) * e.GetValue(0, 1) : 0.0f;
        v *= r.exposureFactor;
        if (r.armoured) {
            float t = FireOptionAgainst(e, u);
            // Near infantry counts as a threat to armour even when its fire scores low: at least
            // 0.5 within 100 if the vehicle has no usable gun, otherwise at least 0.25 within 50.
            if (IsInfantryKind(e) && d < 100.0f && t < 0.5f) {
                if (!r.usableGun)
                    t = 0.5f;
                else if (d < 50.0f && t < 0.25f)
                    t = 0.25f;
            }
            if (t > r.worstThreat)
                r.worstThreat = t;
        }
    }
    const bool plainInfantry = IsInfantryKind(u) && !HasSquadFlag(u);
    if (IsInfantryKind(e) && (plainInfantry || r.armoured)) {
        int32_t weapon = Unit::kNoWeapon;
        int32_t shotKind = 0;
        const int32_t armed = e.GetWeapon(&weapon, &shotKind, 1);
        const bool squad = HasSquadFlag(e);
        if (!plainInfantry || squad || armed != 0) {
            // The kind is the one the enemy shows: what the weapon question above reports for the
            // team as it has been made out, not its true weapon. A team whose anti-tank gun has not
            // been identified keeps the near band.
            const float band = plainInfantry ? 150.0f : ((shotKind == 1 || squad) ? 120.0f : 60.0f);
            const float reach = e.DistanceToGroundPoint(r.startX, r.startY) - 15.0f;
            // Closeness shrinks only when the point is inside the band and more than 15 nearer
            // than the start. A tank that was 150 from a squad has a reach of 135 and a band of
            // 120; at 60 the ratio is 0.5 cubed, 0.125. Enemies out of sight count here too.
            if (d <= band && d < reach) {
                const float q = d / (band < reach ? band : reach);
                const float ratio = q * q * q;
                if (ratio < r.closeness)
                    r.closeness = ratio;
            }
        }
    } else if (!plainInfantry && !r.armoured) {
        // Squads and unarmoured vehicles get here. Infantry within 15 whose morale state is 4 or
        // more adds value even when unseen.
        if (IsInfantryKind(e) && d < 15.0f && e.GetMoraleState() >= 4)
            v += e.GetValue(1, 1);
    }
    if (v > r.best) {
        r.best = v;
        r.bestEnemy = &e;
    }
}

} // namespace

// Rings 0 to 2 count in full, ring 4 at 0.88 and ring 8 at 0.44, so a far cell must score better
// to win. Rings outside the table give 0.
float RingWeight(int32_t r)
{
    static const float kWeights[9] = {1.0f, 1.0f, 1.0f, 0.94f, 0.88f, 0.80f, 0.68f, 0.56f, 0.44f};
    return r >= 0 && r <= 8 ? kWeights[r] : 0.0f;
}

bool IsSegmentOpen(float x1, float y1, float x2, float y2)
{
    Battlefield* map = Battlefield::Current();
    if (!map)
        return false;
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Samples lie at most about 20 apart, ends included: a length of 50 gives 3 steps and 4
    // points, and a length of 0 tests the single point.
    const auto n = static_cast<int32_t>(length * 0.05f + 0.99f);
    for (int32_t i = 0; i <= n; ++i) {
        const float f = n > 0 ? static_cast<float>(i) / static_cast<float>(n) : 0.0f;
        if (map->MoveClassAt(x1 + dx * f, y1 + dy * f, true) == 0)
            return false;
    }
    return true;
}

// Keeps up to three best targets per quadrant, so enemies on one side cannot crowd out the others.
// An armoured unit adds up to two more per quadrant by threat, which makes at most 12 or 20 in
// all.
void CollectMoveEnemies(Unit& unit, MoveContext& context)
{
    context.unit = &unit;
    context.enemySide = SideNumberOf(unit.side).Other();
    context.x = unit.x;
    context.y = unit.y;
    if (!gBattle)
        return;
    gBattle->UnitList().ForEach(CollectEnemyByQuadrant, &context);
    const bool armoured = unit.IsArmored(0, 0);
    for (int q = 3; q >= 0; --q) {
        UnitWorkList& list = context.quadrants[q];
        KeyTargetValue(list, unit);
        list.Sort(CompareKeysDescending, nullptr);
        for (int i = 0; i < list.Count() && i < 3; ++i)
            context.selected.Append(list.GetAt(i));
        if (!armoured)
            continue;
        KeyThreatValue(list, unit);
        list.Sort(CompareKeysDescending, nullptr);
        int added = 0;
        for (int i = 0; i < list.Count() && added < 2; ++i) {
            if (context.selected.Contains(list.GetAt(i)))
                continue;
            context.selected.Append(list.GetAt(i));
            ++added;
        }
    }
}

// Returns the score of standing in the cell, or -1 when no tried point is usable or the cell is
// off the map. On -1 the out values are left as they were, and outTarget is written only for a
// unit that is no artillery spotter and has a best enemy.
float RateMovePosition(Unit& unit, int32_t cx, int32_t cy, MoveContext& context, float, float* outX,
                       float* outY, Unit** outTarget)
{
    Battlefield* map = Battlefield::Current();
    if (!map)
        return -1.0f;
    const bool present = cx == kPresentCell;
    const float centreX = present ? unit.x : (static_cast<float>(cx) + 0.5f) * 20.0f;
    const float centreY = present ? unit.y : (static_cast<float>(cy) + 0.5f) * 20.0f;
    if (!present &&
        (centreX < 0.0f || centreY < 0.0f || centreX >= map->WidthMetres() || centreY >= map->HeightMetres()))
        return -1.0f;
    // Must be made before the first SetPosition: it keeps the starting place, which is read below
    // as places[0] and put back by Restore.
    StandingState standing(unit);
    float px[3] = {centreX, centreX, centreX};
    float py[3] = {centreY, centreY, centreY};
    if (!present) {
        // Cell 3 has its centre at 70; the first try stays within 3 of it and the other two within
        // 9, so they remain inside the 20-wide cell. The present spot is tried unshifted.
        px[0] += RandomFloat(6.0f) - 3.0f;
        py[0] += RandomFloat(6.0f) - 3.0f;
        for (int k = 1; k < 3; ++k) {
            px[k] += RandomFloat(18.0f) - 9.0f;
            py[k] += RandomFloat(18.0f) - 9.0f;
        }
    }
    const bool infantry = IsInfantryKind(unit);
    float e = 9e20f;
    int32_t chosen = 0;
    for (int k = 0; k < 3; ++k) {
        unit.SetPosition(px[k], py[k]);
        const bool usable = unit.CanEnter(px[k], py[k], 1) && unit.CanFireFromPosition();
        // A lower value is better and 2 marks an unusable point. Infantry takes the point with the
        // lowest sight score; other kinds score a flat 0.6, so their first usable point wins.
        float value = 2.0f;
        if (usable)
            value = infantry ? unit.SightScoreAt(px[k], py[k], true) : 0.6f;
        if (value < e) {
            e = value;
            chosen = k;
        }
    }
    if (e > 1.0f) {
        standing.Restore();
        return -1.0f;
    }
    bool exposed = false;
    if (infantry) {
        if (e < 0.05f)
            e = 0.05f;
        exposed = e > 0.62f;
    }
    // The loop leaves the unit on the last point tried, so it goes back to the chosen one before
    // anything is measured from there.
    unit.SetPosition(px[chosen], py[chosen]);
    float command = CommandFactor(unit, e);

    EnemyPass pass;
    pass.unit = &unit;
    pass.exposureFactor = 1.0f - 0.5f * e;
    pass.startX = standing.places[0].x;
    pass.startY = standing.places[0].y;
    pass.canFire = unit.CanFireFromPosition();
    pass.armoured = unit.IsArmored(0, 0);
    if (pass.armoured) {
        VehicleUnit* vehicle = AsVehicle(unit);
        pass.usableGun = vehicle && vehicle->HasUsableGun(true);
    }
    context.selected.ForEach(RateEnemyFromPosition, &pass);

    if (infantry && pass.bestEnemy) {
        const float d = UnitDistance3D(unit, *pass.bestEnemy);
        if (d < 100.0f)
            e = e * e;
        // The exponent runs from 2 at distance 100 down to 1 at 250, so an e of 0.5 counts as 0.25
        // at 100. Nearer than 100, e has been squared first and drops further. The exposed flag
        // and exposureFactor keep the value from before.
        if (d < 250.0f)
            e = std::pow(e, 2.667f - 0.006667f * d);
    }
    float s = 2.0f * (1.0f - e);
    if (unit.IsArtillerySpotter()) {
        if (unit.areaTarget && unit.CanSeePoint(unit.areaX, unit.areaY))
            s *= exposed ? 2.0f : 4.0f;
    } else if (pass.bestEnemy) {
        s += pass.best;
        if (outTarget)
            *outTarget = pass.bestEnemy;
    }
    s *= 1.0f - 0.5f * pass.worstThreat;
    s *= pass.closeness;
    s *= command;
    if (exposed)
        s *= 0.4f;
    if (outX)
        *outX = px[chosen];
    if (outY)
        *outY = py[chosen];
    standing.Restore();
    return s;
}

// Returns 1 when a better point was found and a route asked for, else 0. With noBar the present
// spot is not rated, so the unit goes to the best point of positive score.
int32_t Unit::PlanMovement(bool wideSearch, bool noBar)
{
    MoveContext context;
    CollectMoveEnemies(*this, context);
    const auto cx = static_cast<int32_t>(x * 0.05f);
    const auto cy = static_cast<int32_t>(y * 0.05f);
    float best = -9e20f;
    float bestX = x;
    float bestY = y;
    Unit* bestTarget = nullptr;
    bool moved = false;
    if (!noBar) {
        float px = x;
        float py = y;
        Unit* t = nullptr;
        // The present spot gets a 40 percent bonus, so small gains do not cause a move: if it
        // scores 1.0, a cell must pass 1.4 after its random factor of 0.9 to 1.1.
        best = 1.4f * RateMovePosition(*this, kPresentCell, 0, context, -1.0f, &px, &py, &t);
        bestTarget = t;
    }
    auto tryCell = [&](int32_t dx, int32_t dy, float weight) {
        float px = 0.0f;
        float py = 0.0f;
        Unit* t = nullptr;
        const float score = RateMovePosition(*this, cx + dx, cy + dy, context, best, &px, &py, &t);
        const float product = score * (0.9f + RandomFloat(0.2f)) * weight;
        // A point rated unusable is never taken, however the factors scale it.
        if (score > -1.0f && product > best) {
            best = product;
            bestX = px;
            bestY = py;
            bestTarget = t;
            moved = true;
        }
    };
    for (int32_t dx = -2; dx <= 2; ++dx) {
        for (int32_t dy = -2; dy <= 2; ++dy) {
            if (dx != 0 || dy != 0)
                tryCell(dx, dy, 1.0f);
        }
    }
    const bool vehicle = kind == kVehicle;
    // With wideSearch set, rings 3 and 4 are skipped only for a non-vehicle that has a bar and
    // already beat it with a positive score. Vehicles go on to rings 5 to 8 if the nearer ones
    // gave no positive move.
    if (wideSearch && !(!vehicle && !noBar && moved && best > 0.0f)) {
        for (int32_t dx = -4; dx <= 4; ++dx) {
            for (int32_t dy = -4; dy <= 4; ++dy) {
                const int32_t r = std::max(std::abs(dx), std::abs(dy));
                if (r >= 3)
                    tryCell(dx, dy, RingWeight(r));
            }
        }
        if (vehicle && (!(best > 0.0f) || !moved)) {
            for (int32_t dx = -8; dx <= 8; ++dx) {
                for (int32_t dy = -8; dy <= 8; ++dy) {
                    const int32_t r = std::max(std::abs(dx), std::abs(dy));
                    if (r >= 5)
                        tryCell(dx, dy, RingWeight(r));
                }
            }
        }
    }
    if (!(best > 0.0f))
        return 0;
    // The target is set even when the unit stays put, and before routing, because the order type
    // depends on unit.target.
    if (bestTarget && bestTarget != target)
        SetTarget(bestTarget, 0.0f, 0.0f, 0, 2);
    if (!moved)
        return 0;
    RouteUnitToPoint(*this, bestX, bestY, true, false, nullptr);
    return 1;
}

namespace {

// The vehicle's chance against the target, 0 when it cannot see it.
float TargetingChance(Unit& vehicle, Unit& target)
{
    if (!vehicle.CanSee(&target))
        return 0.0f;
    return vehicle.TargetingInfoText(nullptr, vehicle.ChooseAmmunition(&target, 0), &target);
}

// A turreted vehicle that cannot hurt an armoured, armed target now, not even from its flank,
// but could from the route's end, moves there before it engages.
bool ShouldCloseFirst(Unit& unit, Unit& target, float endX, float endY)
{
    if (TargetingChance(unit, target) >= 0.15f)
        return false;
    // The target is turned to face the unit for one trial and then turned back. The angle is
    // brought into 0 to 360, so -90 becomes 270.
    const float facing = target.facing;
    target.facing = static_cast<float>(std::atan2(unit.y - target.y, unit.x - target.x) * 57.29577951308232);
    if (target.facing < 0.0f)
        target.facing += 360.0f;
    const float faced = TargetingChance(unit, target);
    target.facing = facing;
    if (faced >= 0.15f)
        return false;
    StandingState standing(unit);
    unit.SetPosition(endX, endY);
    const float atEnd = TargetingChance(unit, target);
    standing.Restore();
    return atEnd >= 0.3f;
}

// Changes the route as well as choosing the type, so it has to run before SetRoute. Within 120 of
// the target the route shrinks to its end point, provided command 23 or 24 is allowed.
int32_t InfantryOrderType(Unit& unit, RouteRecord& route, bool engage)
{
    int32_t type = -1;
    if (engage) {
        if (unit.target && UnitDistance3D(unit, *unit.target) <= 120.0f) {
            if (unit.IsCommandAllowed(23))
                type = 7;
            else if (unit.IsCommandAllowed(24))
                type = 6;
            // An empty route has no end point to keep.
            if (type >= 0 && route.count > 0) {
                route.x[0] = route.x[route.count - 1];
                route.y[0] = route.y[route.count - 1];
                route.count = 1;
            }
        }
        if (type < 0 && unit.IsCommandAllowed(22))
            type = 5;
    }
    if (type < 0) {
        if (unit.stress == 0.0f) {
            // The second waypoint count of the stream is not kept apart here: the speed class
            // alone decides for a calm unit.
            type = unit.GetSpeedClass() != 4 ? 4 : kDefaultInfantryMove;
        } else if (unit.IsCommandAllowed(22)) {
            type = 5;
        } else {
            type = kDefaultInfantryMove;
        }
    }
    if (type == 5 && unit.crewServing && unit.stress < 30.0f)
        type = 8;
    return type;
}

} // namespace

// Shifts waypoints at random, leaving the last one in place. It stops at the first waypoint off
// the map or more than 200 along the route; those after it stay as they were.
void SpreadCarefulRoute(Unit& unit, Battlefield& map)
{
    if (unit.GetSpeedClass() <= 2)
        return;
    float prevX = unit.x;
    float prevY = unit.y;
    float walked = 0.0f;
    float ox = 0.0f;
    float oy = 0.0f;
    for (int32_t i = 0; i + 1 < unit.waypointCount; ++i) {
        Waypoint& w = unit.waypoints[i];
        if (w.x < 0.0f || w.y < 0.0f || w.x >= map.WidthMetres() || w.y >= map.HeightMetres())
            return;
        const float seg = std::hypot(w.x - prevX, w.y - prevY);
        walked += seg;
        if (walked > 200.0f)
            return;
        const float wx = w.x;
        const float wy = w.y;
        prevX = wx;
        prevY = wy;
        const int32_t t = map.TerrainAt(wx, wy);
        const Waypoint& next = unit.waypoints[i + 1];
        if (Battlefield::TerrainClassOf(t, false) == 0 && map.MoveClassAt(next.x, next.y, false) != 0 &&
            std::hypot(next.x - wx, next.y - wy) < 40.0f) {
            ox = 0.0f;
            oy = 0.0f;
            continue;
        }
        // With 30 walked on a first leg of 30 the limit is 15; after a second leg of 30 it is 20.
        const float s = std::min({0.5f * walked, 20.0f, seg});
        for (int tries = 0; tries < 20; ++tries) {
            // Each try starts from the last waypoint's offset, so neighbouring points tend to
            // drift the same way. After 20 failed tries the waypoint stays where it was.
            const float ax = std::clamp(ox + RandomFloat(2.0f * s) - s, -s, s);
            const float ay = std::clamp(oy + RandomFloat(2.0f * s) - s, -s, s);
            const float nx = wx + ax;
            const float ny = wy + ay;
            if (map.TerrainAt(nx, ny) != t || nx < 0.0f || ny < 0.0f || nx >= map.WidthMetres() ||
                ny >= map.HeightMetres() || !unit.CanEnter(nx, ny, 1))
                continue;
            w.x = nx;
            w.y = ny;
            w.height = static_cast<float>(map.GroundHeight(nx, ny));
            ox = nx - wx;
            oy = ny - wy;
            break;
        }
    }
}

bool RouteUnitToPoint(Unit& unit, float px, float py, bool engage, bool careful, uint8_t* contact)
{
    if (contact)
        *contact = 0;
    Battlefield* map = Battlefield::Current();
    RouteRecord route;
    // A found route may hold no waypoint (the unit stands on the point's cell already): the unit
    // is then left without route waypoints but an armoured one still halts facing its target.
    if (!map || RouteSearch(*map, unit, unit.x, unit.y, px, py, &route, false) != kRouteFound) {
        unit.waypointCount = 0;
        return false;
    }
    const bool infantry = IsInfantryKind(unit);
    int32_t type = 13;
    if (infantry) {
        type = InfantryOrderType(unit, route, engage);
    } else if (engage) {
        type = unit.HasFiringWeapon(false, true) ? 13 : 4;
        VehicleUnit* vehicle = AsVehicle(unit);
        Unit* t = unit.target;
        // An empty route ends where the vehicle stands, where its chance is already too low.
        if (type == 13 && route.count > 0 && t && vehicle && vehicle->HasTurret() &&
            t->HasFiringWeapon(false, true) && t->IsArmored(0, 0) &&
            ShouldCloseFirst(unit, *t, route.x[route.count - 1], route.y[route.count - 1]))
            type = 4;
    }
    unit.SetRoute(route, type);
    if (!infantry && engage)
        unit.SetMovementOrder(nullptr, type, false, 0.0f, 0.0f);
    if (infantry && !engage && unit.GetSpeedClass() == 4) {
        float fromX = unit.x;
        float fromY = unit.y;
        // Open legs get order type 4; a blocked leg keeps the type it has.
        for (int32_t i = 0; i < unit.waypointCount; ++i) {
            Waypoint& w = unit.waypoints[i];
            if (IsSegmentOpen(fromX, fromY, w.x, w.y))
                w.orderType = 4;
            fromX = w.x;
            fromY = w.y;
        }
    }
    if (contact && infantry && !HasSquadFlag(unit)) {
        float fromX = unit.x;
        float fromY = unit.y;
        float walked = 0.0f;
        // A leg is tested if it starts within the first 60: with legs of 50, 40 and 30 the first
        // two are tested and the third, starting at 90, is not.
        for (int32_t i = 0; i < unit.waypointCount && walked < 60.0f; ++i) {
            const Waypoint& w = unit.waypoints[i];
            if (!IsSegmentOpen(fromX, fromY, w.x, w.y)) {
                *contact = 1;
                return true;
            }
            walked += std::hypot(w.x - fromX, w.y - fromY);
            fromX = w.x;
            fromY = w.y;
        }
    }
    if (unit.target && unit.IsArmored(0, 0))
        unit.IssueOrder(unit.target->x, unit.target->y, 37, nullptr, true, false, false, true);
    // Comes last, so the checks on open legs above ran on the unshifted waypoints.
    if (careful)
        SpreadCarefulRoute(unit, *map);
    return true;
}
