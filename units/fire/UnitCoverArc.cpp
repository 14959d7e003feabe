/*
 * Lays a unit's cover arc and tests points and enemies against it. The arc is two end points kept
 * as offsets from the unit, so the tests follow its current position. The other two setters work
 * through SetCoverArcPoint, and the first point must be laid before the second, because the first
 * resets both ends and the second is checked against it. The readers turn the ends back into
 * headings and take the short way between them.
 */
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "units/Geometry.h"
#include "units/Unit.h"

namespace {

constexpr float kDegrees = 0.017453292519943295f;
constexpr float kNearestRay = 15.0f;
constexpr float kFarthestRay = 6000.0f;
// Degrees that make an arc 6 m wide at a distance of one metre.
constexpr float kWidthAtOneMetre = 343.7746770883197f;

float Length(float dx, float dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

// Counter-clockwise when the turn from a1 to a2 is positive the short way round.
bool TurnsCounterClockwise(float d)
{
    // True when the short way from a1 to a2 runs towards falling headings: 10 to 350 gives d =
    // 340, and 50 to 20 gives -30. Exactly half a turn is false either way.
    return d > 180.0f || (d > -180.0f && d < 0.0f);
}

} // namespace

void Unit::SetCoverArcPoint(bool second, float px, float py)
{
    float dx = px - x;
    float dy = py - y;
    float r = Length(dx, dy);
    float heading = HeadingDegrees(dx, dy);
    // The distance is brought into range along the same heading, so the direction asked for is
    // kept.
    if (r < kNearestRay || r > kFarthestRay) {
        r = std::clamp(r, kNearestRay, kFarthestRay);
        dx = r * std::cos(heading * kDegrees);
        dy = r * std::sin(heading * kDegrees);
    }
    if (second) {
        const float a1 = HeadingDegrees(arcX1, arcY1);
        float a2 = heading;
        float d = a2 - a1;
        const bool ccw = TurnsCounterClockwise(d);
        if (a2 < a1)
            a2 += 360.0f;
        d = a2 - a1;
        if (d > 180.0f)
            d -= 360.0f;
        d = std::fabs(d);
        // Keeps the arc at least about 6 m wide at its shorter end, and at least 2 degrees. At 100
        // m that is 3.44 degrees: ends at 40 and 41 are 1 apart, so the second moves on to 43.44,
        // away from the first.
        const float w = std::max(2.0f, kWidthAtOneMetre / std::min(r, Length(arcX1, arcY1)));
        if (d < w) {
            heading = ccw ? a2 - (w - d) : a2 + (w - d);
            dx = r * std::cos(heading * kDegrees);
            dy = r * std::sin(heading * kDegrees);
        }
    }
    coverArcSet = 1;
    coverArcToEdge = 0;
    // In set-up a unit out of command may lay an arc, but it holds only once it is in command.
    coverArcInForce = (gBattle && !gBattle->IsStarted() && !IsInCommand()) ? 0 : 1;
    // The first point sets both ends, so until the second is laid the arc has no width and
    // IsInsideCoverArc finds nothing in it.
    if (second) {
        arcX2 = dx;
        arcY2 = dy;
    } else {
        arcX1 = arcX2 = dx;
        arcY1 = arcY2 = dy;
    }
}

void Unit::SetCoverArcToward(float px, float py)
{
    const float h = HeadingDegrees(px - x, py - y);
    const float d = Length(px - x, py - y);
    // Each side stays just short of 90 degrees: at a full half turn the short way between the ends
    // would be undecided, and the arc could face backwards.
    SetCoverArcPoint(false, x + d * std::cos((h - 89.99f) * kDegrees),
                     y + d * std::sin((h - 89.99f) * kDegrees));
    SetCoverArcPoint(true, x + d * std::cos((h + 89.99f) * kDegrees),
                     y + d * std::sin((h + 89.99f) * kDegrees));
}

void Unit::SetCoverArcToMapEdge(float px, float py)
{
    const float h = HeadingDegrees(px - x, py - y);
    const Battlefield* map = Battlefield::Current();
    const float w = map ? map->WidthMetres() : 0.0f;
    const float hgt = map ? map->HeightMetres() : 0.0f;
    // The radius must reach the farthest map corner ahead, and also the points where the arc's two
    // side rays leave the map.
    float r = 0.0f;
    const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, hgt}, {w, 0.0f}, {w, hgt}};
    for (const auto& c : corners)
        if (RelativeBearing(h, x, y, c[0], c[1], true) <= 90.0f)
            r = std::max(r, Length(c[0] - x, c[1] - y));
    for (const float a : {h - 89.99f, h + 89.99f}) {
        const float cx = std::cos(a * kDegrees);
        const float cy = std::sin(a * kDegrees);
        // Where the ray meets the lines x = 0, x = w, y = 0 and y = h.
        const float ts[4] = {cx != 0.0f ? (0.0f - x) / cx : -1.0f, cx != 0.0f ? (w - x) / cx : -1.0f,
                             cy != 0.0f ? (0.0f - y) / cy : -1.0f, cy != 0.0f ? (hgt - y) / cy : -1.0f};
        for (const float t : ts) {
            // Skips crossings behind the unit, and the -1 that marks a ray parallel to that
            // border.
            if (t < 0.0f)
                continue;
            const float ix = x + t * cx;
            const float iy = y + t * cy;
            if (ix >= -0.01f && ix <= w + 0.01f && iy >= -0.01f && iy <= hgt + 0.01f)
                r = std::max(r, t);
        }
    }
    r += 20.0f;
    SetCoverArcPoint(false, x + r * std::cos((h - 89.99f) * kDegrees),
                     y + r * std::sin((h - 89.99f) * kDegrees));
    SetCoverArcPoint(true, x + r * std::cos((h + 89.99f) * kDegrees),
                     y + r * std::sin((h + 89.99f) * kDegrees));
    // Set last, because each SetCoverArcPoint call clears it.
    coverArcToEdge = 1;
}

// A unit without an arc accepts every point. The rejected flag is raised for a target the armour
// arc refuses, not for a point outside the arc, so the caller can tell the two apart.
bool Unit::IsInsideCoverArc(float px, float py, Unit* arcTarget, bool* rejected)
{
    if (rejected)
        *rejected = false;
    if (!coverArcSet)
        return true;
    if (arcKind && arcTarget) {
        // Armour without a gun of its own still counts when this unit has a round for it: the
        // choice of round its fire would make against that target is the test of its class.
        const bool refused =
            !arcTarget->IsArmored(1, 0) ||
            (HasAnyWeaponMount(0) && !arcTarget->HasWeapon(1) && ChooseAmmunition(arcTarget, 1) == kNoRound);
        if (refused) {
            if (rejected)
                *rejected = true;
            return false;
        }
    }
    const float a1 = HeadingDegrees(arcX1, arcY1);
    const float a2 = HeadingDegrees(arcX2, arcY2);
    // Also keeps the division by hi - lo below from being by zero.
    if (a1 == a2)
        return false;
    float lo = a1, hi = a2;
    float loLength = Length(arcX1, arcY1), hiLength = Length(arcX2, arcY2);
    if (TurnsCounterClockwise(a2 - a1)) {
        std::swap(lo, hi);
        std::swap(loLength, hiLength);
    }
    // Lets an arc cross heading 0: ends at 350 and 10 become 350 and 370, and a bearing of 5 is
    // then tested as 365.
    if (hi < lo)
        hi += 360.0f;
    float b = HeadingDegrees(px - x, py - y);
    if (b < lo || b > hi)
        b += 360.0f;
    if (b < lo || b > hi)
        return false;
    // The reach runs evenly from one end to the other: with ends at 100 and 200 m, the middle of
    // the arc reaches 150 m.
    const float t = (b - lo) / (hi - lo);
    return Length(px - x, py - y) <= (1.0f - t) * loLength + t * hiLength;
}

// The point lies one metre from the unit, so it gives the arc's direction and not the middle of
// its area.
void Unit::GetCoverArcCentrePoint(float* outX, float* outY) const
{
    const float a1 = HeadingDegrees(arcX1, arcY1);
    const float a2 = HeadingDegrees(arcX2, arcY2);
    float m = (a1 + a2) * 0.5f;
    // The plain mean of 350 and 10 is 180, the wrong side; half a turn more gives 360.
    if (std::fabs(a1 - a2) >= 180.0f)
        m += 180.0f;
    *outX = x + std::cos(m * kDegrees);
    *outY = y + std::sin(m * kDegrees);
}

// The enemy itself is passed to the arc test, so an armour arc also refuses targets of the wrong
// class.
bool Unit::SeesEnemyInArc(Unit* other)
{
    return other && other->side != side && other->IsActive() && other->active != 0 &&
           IsInsideCoverArc(other->x, other->y, other, nullptr) && CanSeeUnit(other, nullptr);
}
