// How men under fire react on their own, without an order: they drop their target, abandon a
// gun, hurry on, go to ground in the nearest cover or fall back towards their own side's edge.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"

namespace {

// Degrees to radians, pi / 180; the bearings in this code are in degrees and are turned only for
// the sine and cosine.
constexpr float kRadians = 0.0174533f;
// Nine bearings span the escape arc, both ends included, so it is cut into eight equal steps.
constexpr int32_t kRetreatDirections = 9;
constexpr int32_t kAllDirections = 36;
// The nearest edge is sought from farther than any map.
constexpr float kNoEdge = 9999999.0f;
// A retreat leg with nothing better found.
constexpr float kFallbackDistance = 101.0f;

// Strictly between the storeys: 0 is the ground and 1 the upper floor, and a unit standing on
// either is not climbing.
bool IsClimbing(float heightLevel)
{
    return heightLevel > 0.0f && heightLevel < 1.0f;
}

// The far edges are exclusive, so a point exactly at the map's width or height is outside. Without
// a map no point is inside.
bool InsideMap(const Battlefield* map, float px, float py)
{
    return map && px >= 0.0f && py >= 0.0f && px < map->WidthMetres() && py < map->HeightMetres();
}

// Any move class but 0 counts as cover here. Without a map nothing covers, so every search that
// needs cover fails.
bool Covers(const Battlefield* map, float px, float py)
{
    return map && map->MoveClassAt(px, py, false) != 0;
}

// Fills count unit vectors for evenly stepped bearings in degrees. Both arrays must have room for
// count entries, and bearings past 360 do no harm, since sine and cosine repeat.
void Directions(float first, float step, int32_t count, float* dx, float* dy)
{
    for (int32_t i = 0; i < count; ++i) {
        const float a = (first + step * static_cast<float>(i)) * kRadians;
        dx[i] = std::cos(a);
        dy[i] = std::sin(a);
    }
}

} // namespace

// Tells whether an enemy stands within radius of x0, y0 and within 45 degrees of the line towards
// x1, y1. The second point gives a direction only: an enemy well beyond it still counts if the
// radius reaches him.
bool InfantryUnit::EnemyInDirection(bool sideIsZero, float radius, float x0, float y0, float x1, float y1)
{
    if (!gBattle)
        return false;
    const float heading = HeadingDegrees(x1 - x0, y1 - y0);
    const ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* other = static_cast<const Unit*>(units.GetAt(i));
        if (other && MatchEnemyInDirection(*other, sideIsZero, radius, x0, y0, heading))
            return true;
    }
    return false;
}

bool InfantryUnit::MatchEnemyInDirection(const Unit& other, bool sideIsZero, float radius, float x0, float y0,
                                         float heading)
{
    if (!other.active)
        return false;
    // The other side: its side byte is set (side 0) exactly when this side's is not.
    if ((other.side.IsAxis()) == sideIsZero)
        return false;
    const float dx = other.x - x0;
    const float dy = other.y - y0;
    // The two axis tests throw out most distant units before the square root is taken; the last
    // one rounds the box to a circle.
    if (std::fabs(dx) > radius || std::fabs(dy) > radius || std::sqrt(dx * dx + dy * dy) > radius)
        return false;
    return RelativeBearing(heading, x0, y0, other.x, other.y, true) <= 45.0f;
}

// Samples the line about every 20 metres and stops at the first covered point. The start is not
// sampled but the end is, so a unit already in cover does not match on its own place.
bool InfantryUnit::PathMeetsMoveClass(float x0, float y0, float x1, float y1)
{
    const Battlefield* map = Battlefield::Current();
    if (!map)
        return false;
    const float length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    // Rounds the count up to nearly the next whole number: 50 metres gives 2.5 + 0.99, so 3
    // samples about 17 metres apart. The minimum of 1 keeps a zero length from dividing by zero.
    const int32_t samples = std::max(1, static_cast<int32_t>(length * 0.05f + 0.99f));
    for (int32_t i = 1; i <= samples; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(samples);
        if (Covers(map, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t))
            return true;
    }
    return false;
}

// Tries rings 10 metres apart, nearest first, and on each ring the directions in array order. The
// first point that passes wins, so the order of the directions is a preference. On failure the
// outputs keep what the caller put in them.
bool InfantryUnit::FindOpenDirection(bool needMoveClass, const float* dirX, const float* dirY, int32_t count,
                                     float* outX, float* outY, bool anyPoint, float startDistance,
                                     float endDistance)
{
    const Battlefield* map = Battlefield::Current();
    const bool ownSideIsZero = side.IsAxis();
    // The extra 0.1 keeps the last ring in the search despite rounding. An end below the start
    // searches nothing.
    const float limit = endDistance + 0.1f;
    for (float d = startDistance; d <= limit; d += 10.0f) {
        for (int32_t i = 0; i < count; ++i) {
            const float px = x + d * dirX[i];
            const float py = y + d * dirY[i];
            if (needMoveClass && !Covers(map, px, py))
                continue;
            if (!CanEnter(px, py, 1))
                continue;
            // The radius grows with the ring, so an enemy up to 80 metres beyond the point, seen
            // from the unit, still rules it out.
            if (EnemyInDirection(ownSideIsZero, d + 80.0f, x, y, px, py))
                continue;
            if (!anyPoint && !InsideMap(map, px, py))
                continue;
            *outX = px;
            *outY = py;
            return true;
        }
    }
    return false;
}

// The morale state decides the reaction: below 3 the men hurry on or may seek cover, at 3 and 4
// they seek it urgently, at 5 they retreat only if exposed or if HasWeapon188 holds, and from 6 on
// they retreat or may leave their weapon. forceBroken counts as 6 whatever the real state.
void InfantryUnit::ReactToFire(bool forceBroken, bool directed, float fromX, float fromY, bool noCover)
{
    const int32_t state = forceBroken ? 6 : GetMoraleState();
    if (state == 4) {
        // At state 4 the men hold on to a unit target that is near, but give up a distant one and
        // any area target.
        if ((target && !IsNearUnit(target)) || areaTarget)
            ClearTarget(false, false);
    } else if (state >= 5) {
        ClearTarget(false, false);
        // Only a delay already running is lengthened, and never shortened; a unit ready to fire is
        // left as it is.
        if (nextShotDelay > 0.0f && HasAmmunition() && !IsArtillerySpotter())
            nextShotDelay = std::max(nextShotDelay, GetFireRange(true, false));
        orderType = 0;
    }

    // A unit in state 5 that is hidden and lacks the weapon passes this test and matches no branch
    // further down, so it stays where it is.
    if (!IsCaptured() &&
        (state >= 6 || (state == 5 && (!IsHiddenFrom(1, directed, fromX, fromY) || HasWeapon188())))) {
        if (GetSpeedClass() < 2 || !CanMoveNow()) {
            // Half the men or more are gone: with 10 at the start, 5 casualties give 10 <= 10. At
            // state 6 this is needed before the crew leaves its weapon; from 7 on it is not.
            const bool lostHalf = GetStartingMen() <= 2 * casualties;
            if (state >= 6 && HasFiringWeapon(true, false) && (state >= 7 || lostHalf)) {
                RollVoiceSound(21, GetRemainingMen() * 9, 0.0f, 3.0f);
                CreateCrewTeam(false, false);
            }
        } else {
            Retreat(true, true);
        }
        // No cover is sought after this, even when the retreat found no place and returned false.
        return;
    }
    if (GetSpeedClass() <= 1 || noCover)
        return;
    const bool moving =
        waypointCount >= 2 || (waypointCount == 1 && waypoints[0].orderType != kHaltOrderType);
    // Men on the move have their command delay cut to 50 less their stress: at stress 30 at most
    // 20 is left, and from 50 on none.
    if (state < 3) {
        if (moving)
            commandDelay = std::min(commandDelay, std::max(0.0f, 50.0f - stress));
        else
            SeekCover(0, directed ? 1 : 0, fromX, fromY, nullptr);
    } else if (state <= 4) {
        // Only state 3 may carry on, and only when the unit is really moving under an order whose
        // keepsMoving is 0; state 4 breaks off for cover regardless.
        const bool inMotion = speed != 0.0f || IsClimbing(heightAboveGround);
        const bool keepsGoing = state == 3 && moving && inMotion && CurrentOrder().keepsMoving == 0;
        if (!keepsGoing)
            SeekCover(1, directed ? 1 : 0, fromX, fromY, nullptr);
    }
}

// Widens the search in steps: covered points towards the unit's own edge, then covered points all
// round, then both again farther out. Only a broken unit goes on to open ground. Returns true when
// a retreat is under way or has been ordered.
bool InfantryUnit::Retreat(bool broken, bool keepClose)
{
    if (GetSpeedClass() < 2)
        return false;
    const Battlefield* map = Battlefield::Current();
    const bool ownSideIsZero = side.IsAxis();
    const int32_t ownSide = ownSideIsZero ? 0 : 1;

    // A retreat already running is left alone while it still heads for an edge of the unit's own
    // side and no enemy within 80 metres lies that way. Otherwise each hit would plan it afresh.
    if (waypointCount == 1 && gOrderTypeTable.Row(waypoints[0].orderType).retreatFlag > 0 &&
        commandDelay <= 0.0f) {
        const float wx = waypoints[0].x;
        const float wy = waypoints[0].y;
        const int32_t edge = map ? map->EdgeInDirection(x, y, HeadingDegrees(wx - x, wy - y)) : -1;
        if (gBattle && edge >= 0 && gBattle->edgeOwner[edge] == ownSide &&
            !EnemyInDirection(ownSideIsZero, 80.0f, x, y, wx, wy))
            return true;
    }

    // The escape span: the bearings from the unit to the two ends of its side's nearest edge.
    float nearest = kNoEdge;
    // Without a map or a battle the span shrinks to one bearing, straight behind the unit.
    float first = facing + 180.0f;
    float second = facing + 180.0f;
    if (map && gBattle) {
        for (int32_t edge = 0; edge < 4; ++edge) {
            if (gBattle->edgeOwner[edge] != ownSide)
                continue;
            float b1 = 0.0f;
            float b2 = 0.0f;
            float distance = 0.0f;
            map->DistanceToEdge(x, y, edge, b1, b2, distance);
            if (distance < nearest) {
                nearest = distance;
                first = b1;
                second = b2;
            }
        }
        // The exact comparison holds because nearest keeps its starting value until an owned edge
        // replaces it.
        if (nearest == kNoEdge) {
            // A side without an edge of its own falls back over the edge its reinforcements use.
            float distance = 0.0f;
            map->DistanceToEdge(x, y, gBattle->MapEdgeOfSide(SideNumber(ownSide)), first, second, distance);
        }
    }
    // Keeps the span from running backwards across north: 350 to 10 becomes 350 to 370, which
    // gives steps of 2.5 degrees and a middle of 360.
    if (second < first)
        second += 360.0f;
    float spanX[kRetreatDirections];
    float spanY[kRetreatDirections];
    Directions(first, (second - first) / 8.0f, kRetreatDirections, spanX, spanY);
    float allX[kAllDirections];
    float allY[kAllDirections];
    bool allBuilt = false;
    const auto buildAll = [&] {
        // Built at most once, and only when the first search fails, so the random number is drawn
        // only then. The random start keeps units from all favouring the same bearing; later
        // searches reuse the same order.
        if (!allBuilt)
            Directions(static_cast<float>(RandomInt(kAllDirections) * 10), 10.0f, kAllDirections, allX, allY);
        allBuilt = true;
    };

    float px = x;
    float py = y;
    bool found = FindOpenDirection(true, spanX, spanY, kRetreatDirections, &px, &py, broken,
                                   broken && !keepClose ? 40.0f : 20.0f, 90.0f);
    if (!found) {
        buildAll();
        found = FindOpenDirection(true, allX, allY, kAllDirections, &px, &py, broken, broken ? 40.0f : 10.0f,
                                  60.0f);
    }
    if (!found) {
        // Better men search less far: level 4 gives 200 - 90 = 110, so rings at 100 and 110, while
        // level 5 gives 99 and this search finds nothing.
        const float end =
            broken ? std::trunc(200.0f - 45.0f * std::sqrt(static_cast<float>(std::max(GetLevelFor(0), 0))))
                   : 200.0f;
        found = FindOpenDirection(true, spanX, spanY, kRetreatDirections, &px, &py, broken, 100.0f, end);
    }
    if (!found) {
        buildAll();
        found = FindOpenDirection(true, allX, allY, kAllDirections, &px, &py, broken, 70.0f,
                                  broken ? 101.0f : 150.0f);
    }
    if (!found) {
        if (!broken)
            return false;
        // Short of state 7 the men stay put, lose their path and gain a tenth more stress. The
        // state is asked afresh here, so a caller's forceBroken does not count.
        if (keepClose && GetMoraleState() < 7) {
            ClearWaypoints();
            SetStress(stress * 1.1f, false);
            return false;
        }
        // The all-round directions are certain to be built by now, since the search just before
        // needed them.
        found = FindOpenDirection(false, allX, allY, kAllDirections, &px, &py, broken, 70.0f, 101.0f);
        if (!found) {
            // Nothing open anywhere: straight for the middle of the escape span.
            const float middle = std::round((first + second) * 0.5f / 10.0f) * 10.0f * kRadians;
            // This point has passed none of the tests for entry, enemies or the map's bounds.
            px = x + kFallbackDistance * std::cos(middle);
            py = y + kFallbackDistance * std::sin(middle);
        }
    }

    ClearWaypoints();
    commandDelay = 0.0f;
    // Fresh men run for it; tired ones (more fatigue points than their speed class allows) only
    // fall back at a walk.
    const int32_t speedClass = GetSpeedClass();
    // Speed class 4 allows 25 points: at 24 the men run, at 25 they walk.
    const bool run = speedClass >= 2 && static_cast<float>(speedClass) * 6.25f > FatiguePoints();
    IssueOrder(px, py, run ? 31 : 30, nullptr, true, false, false, false);
    if (active)
        RollVoiceSound(21, GetRemainingMen() * 20, 0.0f, 3.0f);
    return true;
}

// Scores covered points on a grid around the unit, the lowest score winning, and orders a move to
// the best. A mode other than 0 is urgent: it skips the stress roll and accepts any score.
void InfantryUnit::SeekCover(int32_t mode, int32_t flag, float px, float py, Unit* shooter)
{
    const bool urgent = mode != 0;
    const bool directed = flag != 0;
    float fromX = px;
    float fromY = py;
    if (shooter && px == 0.0f && py == 0.0f) {
        fromX = shooter->x;
        fromY = shooter->y;
    }
    if (IsHiddenFrom(1, directed, fromX, fromY))
        return;
    // The calmer the men, the likelier they ignore it: at stress 25 about half the rolls end here.
    if (!urgent && stress < RandomFloat(50.0f))
        return;
    Battlefield* map = Battlefield::Current();
    if (!map)
        return;

    // A unit already on its way keeps to a path that soon reaches cover.
    const bool moving =
        waypointCount >= 2 || (waypointCount == 1 && waypoints[0].orderType != kHaltOrderType);
    if (moving) {
        const int32_t speedClass = GetSpeedClass();
        const float limit = speedClass == 3 ? 30.0f : speedClass == 4 ? 50.0f : 20.0f;
        float walked = 0.0f;
        float ax = x;
        float ay = y;
        for (int32_t i = 0; i < waypointCount && walked < limit; ++i) {
            const Waypoint& w = waypoints[i];
            if (w.orderType == kHaltOrderType)
                continue;
            const float length = std::sqrt((w.x - ax) * (w.x - ax) + (w.y - ay) * (w.y - ay));
            float bx = w.x;
            float by = w.y;
            // The leg that crosses the limit is tested only up to it: with 20 metres walked, a
            // limit of 30 and a leg of 30, t is 1/3.
            if (walked + length > limit && length > 0.0f) {
                const float t = (limit - walked) / length;
                bx = ax + (w.x - ax) * t;
                by = ay + (w.y - ay) * t;
            }
            if (PathMeetsMoveClass(ax, ay, bx, by))
                return;
            walked += length;
            ax = w.x;
            ay = w.y;
        }
    }

    float tx = 0.0f;
    float ty = 0.0f;
    float th = 0.0f;
    const bool hasTarget = GetTargetPosition(&tx, &ty, &th);
    const bool sawTarget = hasTarget && CanSeePoint(tx, ty);
    float kept = 0.0f;
    float targetHeading = 0.0f;
    float targetGround = 0.0f;
    if (hasTarget) {
        const float d = std::sqrt((tx - x) * (tx - x) + (ty - y) * (ty - y));
        // The distance runs without a jump: 6 metres up to 30, a fifth of the range between, such
        // as 10 at 50, and 20 from 100 on.
        kept = d >= 100.0f ? 20.0f : d > 30.0f ? 0.2f * d : 6.0f;
        targetHeading = HeadingDegrees(tx - x, ty - y);
        targetGround = static_cast<float>(map->GroundHeight(tx, ty));
    }

    const bool ownSideIsZero = side.IsAxis();
    // Without urgency a point must score below 20 to be worth the move.
    float best = urgent ? 9e20f : 20.0f;
    float bestX = 0.0f;
    float bestY = 0.0f;
    bool won = false;
    const float ox = x;
    const float oy = y;
    // Covers 60 metres each way in steps of 5, or 25 by 25 points. The bound of 61 lets the last
    // step in despite rounding.
    for (float gx = ox - 60.0f; gx <= ox + 61.0f; gx += 5.0f) {
        for (float gy = oy - 60.0f; gy <= oy + 61.0f; gy += 5.0f) {
            if (!Covers(map, gx, gy) || !InsideMap(map, gx, gy) || !CanEnter(gx, gy, 1))
                continue;
            const float d = std::sqrt((gx - ox) * (gx - ox) + (gy - oy) * (gy - oy));
            // Not towards the target, beyond the distance the men keep from it.
            if (hasTarget && d > kept && RelativeBearing(targetHeading, ox, oy, gx, gy, true) < 60.0f)
                continue;
            float c = SightScoreAt(gx, gy);
            // How well the target's men see the unit where it stands: one value for every point,
            // it tempers how much the point's own score counts against its distance.
            if (hasTarget)
                c = (c + TraceSightTo(tx, ty, targetGround, false, false, false, 0, false, nullptr)) * 0.5f;
            if (EnemyInDirection(ownSideIsZero, 40.0f, ox, oy, gx, gy))
                c *= 0.333f;
            else if (EnemyInDirection(ownSideIsZero, 100.0f, ox, oy, gx, gy))
                c *= 0.666f;
            // Distance raises the cost, and the added 10 keeps a point close by from costing
            // nothing: a score of 1 costs 20 at 10 metres and 50 at 40.
            c *= 10.0f + d;
            // A random factor from 0.75 to 1.25 keeps units from all choosing the same spot.
            c *= RandomFloat(0.5f) + 0.75f;
            // The unit is put on the point for a moment, because the firing and elevation tests
            // read its own position. It must be put back before the next point is scored.
            x = gx;
            y = gy;
            if (!CanFireFromPosition()) {
                c *= urgent ? 2.0f : 3.0f;
            } else if (sawTarget && !urgent) {
                float visibility = 0.0f;
                float reached = 0.0f;
                const bool clear = map->TraceLineOfSight(false, false, false, gx, gy, GetElevation(), tx, ty,
                                                         th, visibility, reached);
                if (!clear || visibility <= 0.0f)
                    c *= 2.25f;
            }
            x = ox;
            y = oy;
            if (c < best) {
                best = c;
                bestX = gx;
                bestY = gy;
                won = true;
            }
        }
    }

    if (!won) {
        // With no cover to be had, an urgent unit gives up a path that begins with order 3 or 4
        // and stops.
        if (urgent && waypointCount > 0 && (waypoints[0].orderType == 3 || waypoints[0].orderType == 4))
            ClearWaypoints();
        return;
    }
    commandDelay = 0.0f;
    IssueOrder(bestX, bestY, IsCommandAllowed(30) ? 30 : 20, nullptr, true, true, false, false);
    if (active)
        RollVoiceSound(20, GetRemainingMen() * 3, 0.0f, 0.25f);
    // Under urgency a first order of 3 becomes 4, and everything after that first waypoint is
    // dropped.
    if (urgent && waypointCount > 0) {
        if (waypoints[0].orderType == 3)
            waypoints[0].orderType = 4;
        if (waypoints[0].orderType == 4)
            waypointCount = 1;
    }
}

void InfantryUnit::TakeMineHit(bool lessened)
{
    InflictCasualties(1, 1.0f, false, false, false);
    // A unit the mine has just eliminated does not react: it has left the battle, and a reaction
    // would hand a retreat or cover order to nobody, as a hit that ends a unit gives none either.
    if (!active) {
        pendingChange = 1;
        return;
    }
    // Each level takes off a tenth: at level 5 the 40 to 140 points of stress become 20 to 70.
    float f = 1.0f - 0.1f * static_cast<float>(GetLevelFor(0));
    if (lessened)
        f *= 0.33f;
    SetStress(stress + (RandomFloat(100.0f) + 40.0f) * f, false);
    // The last argument rules out seeking cover, so the men may drop their target or retreat but
    // do not run for cover.
    if (!IsPassenger(false))
        ReactToFire(false, false, 0.0f, 0.0f, true);

    // Men who have found a mine field pick their way through the rest of it.
    const bool moving =
        waypointCount >= 2 || (waypointCount == 1 && waypoints[0].orderType != kHaltOrderType);
    const bool inMotion = speed != 0.0f || IsClimbing(heightAboveGround);
    if (moving && inMotion && IsEffective() && IsCommandAllowed(30)) {
        constexpr float kCarefulLeg = 20.0f;
        constexpr int32_t kCarefulOrder = 2;
        float walked = 0.0f;
        float ax = x;
        float ay = y;
        for (int32_t i = 0; i < waypointCount; ++i) {
            Waypoint& w = waypoints[i];
            if (w.orderType == kHaltOrderType || w.orderType == 15 || w.orderType == 16)
                break;
            const float length = std::sqrt((w.x - ax) * (w.x - ax) + (w.y - ay) * (w.y - ay));
            // Whole legs that fit in the first 20 metres take the careful order as they are.
            if (walked + length <= kCarefulLeg) {
                w.orderType = kCarefulOrder;
                walked += length;
                ax = w.x;
                ay = w.y;
                continue;
            }
            // The leg that passes 20 metres is split there: after 12 metres walked, a leg of 16
            // gives t = 8/16, halfway along. With the path already full, the leg keeps its order
            // unsplit.
            if (waypointCount < WaypointLimit() && length > 0.0f) {
                const float t = (kCarefulLeg - walked) / length;
                // Moves the waypoints up from the end so that none is overwritten. The old one
                // stays in slot i as well, and the new mark inherits its remaining fields.
                for (int32_t j = waypointCount; j > i; --j)
                    waypoints[j] = waypoints[j - 1];
                ++waypointCount;
                Waypoint& mark = waypoints[i];
                mark.x = ax + (waypoints[i + 1].x - ax) * t;
                mark.y = ay + (waypoints[i + 1].y - ay) * t;
                const Battlefield* map = Battlefield::Current();
                mark.height = map ? static_cast<float>(map->GroundHeight(mark.x, mark.y)) : 0.0f;
                mark.orderType = kCarefulOrder;
                mark.plotState &= ~1;
            }
            break;
        }
    }
    pendingChange = 1;
}

// Acts only on terrain 45 to 50. Bit 4 of the weapon's flags exempts a unit unless kindOrderFlag
// is set, and antitank weapon 101 exempts it in either case.
void InfantryUnit::ApplyFiringBlast()
{
    const int32_t terrain = GetTerrainType();
    if (terrain < 45 || terrain > 50)
        return;
    const InfantryTypeRecord& type = Type();
    const bool blastFlag = type.weapon != static_cast<uint32_t>(kNoWeapon) &&
                           (gWeaponTable.Row(static_cast<int32_t>(type.weapon)).flags & 4) != 0;
    if ((!kindOrderFlag && blastFlag) || antitankWeapon == 101)
        return;
    // Raises stress to at least 150 rather than adding to it, so repeated shots do not pile up
    // here.
    SetStress(std::max(stress, 150.0f), false);
    if (!IsArtillerySpotter() && HasAmmunition())
        nextShotDelay = std::max(nextShotDelay, 2.5f * GetFireRange(true, false));
    // The dust and smoke in the room spoil the aim taken so far.
    aimCounter = 0;
    // The back-blast may set the building alight.
    if (Battlefield* map = Battlefield::Current())
        map->RollImpactAt(x, y, 0.013f, false);
}
