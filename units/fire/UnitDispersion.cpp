/*
 * Works out how far a shot lands from its aim point, as an offset in metres along the map axes.
 * Fire from or at aircraft takes its own path and returns early. Other fire gathers an error
 * figure from light, flight time, shot kind, movement, aim and visibility, scales it by crew
 * quality, and turns it into a miss around the aim point or along the line of fire. An expected
 * shot puts fixed values in place of most draws, to give a typical miss.
 */
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "units/Geometry.h"
#include "units/Unit.h"

namespace {

constexpr float kDegrees = 0.017453292f;
// Turns a skewed draw into degrees of error (1 / 0.179).
constexpr float kErrorScale = 5.58659f;
const float kAimLevelFactor[5] = {6.0f, 3.6f, 2.2f, 1.4f, 1.0f};

// The inverse of a Weibull distribution of shape 0.6: mostly small errors, now and then a wild one.
float SkewedDraw(float u)
{
    // The draw must stay below 1, where the logarithm has no value. At 0.3 the result is about
    // 0.179, which kErrorScale turns into 1; callers draw no higher than 0.6, which caps the
    // wildest error at about 4.8.
    return static_cast<float>(std::pow(-std::log(1.0f - u), 1.6667f));
}

// Conditions 1 to 3 lengthen the flight time, and with it the errors that grow with time: 100
// steps become 125 in condition 3. Other values change nothing.
int32_t ScaledFlightSteps(int32_t t0)
{
    static const float kFactors[4] = {1.0f, 1.01f, 1.07f, 1.25f};
    const int32_t condition = gBattle ? gBattle->accuracyCondition : 0;
    if (condition >= 1 && condition <= 3)
        return static_cast<int32_t>(static_cast<float>(t0) * kFactors[condition]);
    return t0;
}

float GroundAt(float px, float py)
{
    const Battlefield* map = Battlefield::Current();
    return map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
}

} // namespace

// Callers divide by this, so a larger factor means that spread grows more slowly with flight time.
float RoundSpreadFactor(int32_t roundKind)
{
    if (roundKind == 2)
        return 1.0f;
    return roundKind == 3 ? 1.2f : 1.4f;
}

// A multiplier on the error, smaller for better crews. From level 5 the formula takes over from
// the table: 0.4 at level 5, 0.35 at level 6. Levels below 0 count as 0.
float Unit::QualityDispersionFactor()
{
    static const float kFactors[5] = {2.0f, 1.4f, 1.0f, 0.8f, 0.6f};
    const int32_t level = GetLevelFor(1);
    if (level < 5)
        return kFactors[std::max(level, 0)];
    return 0.4f - 0.05f * static_cast<float>(level - 5);
}

void Unit::ComputeShotDispersion(bool expected, bool reAimed, Unit* aimTarget, float px, float py, int32_t t0,
                                 int32_t shotKind, bool weaponFlag, int32_t roundKindUsed, float* outDx,
                                 float* outDy)
{
    t0 = ScaledFlightSteps(t0);
    const float seconds = 0.025f * static_cast<float>(t0);
    const float bearingToAim = HeadingDegrees(px - x, py - y);
    float dx = 0.0f;
    float dy = 0.0f;

    if ((aimTarget && aimTarget->kind == kAircraft) || kind == kAircraft) {
        // Fire between the ground and the air scatters in an ellipse around the line of fire.
        float spread = 0.03675f;
        float reach = 0.0f;
        if (kind == kAircraft) {
            reach = shotKind == 1 || shotKind == 2 ? 800.0f : 100.0f;
            if (shotKind == 1)
                spread *= 4.0f;
            else if (shotKind == 2)
                spread *= 10.0f;
            // An aircraft's reach is a fixed length for the shot kind, not the distance to the aim
            // point.
            reach *= attackRunFactor;
        } else {
            reach = DistanceToGroundPoint(px, py);
            if (seconds > 0.5f) {
                // Spread grows exponentially after the first half second: a kind 2 round in flight
                // for 1.5 s gives q = 1, about 2.7 times the spread. Time past 5 s adds no more.
                const float q = static_cast<float>(
                    std::pow((std::min(seconds, 5.0f) - 0.5f) / RoundSpreadFactor(roundKindUsed), 1.2f));
                spread *= std::exp(q);
            }
        }
        spread *= QualityDispersionFactor();
        float v = 0.3f;
        if (!expected)
            v = kind == kAircraft ? RandomFloat(0.4f) + 0.1f : RandomFloat(0.6f);
        const float a = std::tan(SkewedDraw(v) * kErrorScale * spread * kDegrees);
        const float phi = expected ? 35.0f : RandomFloat(360.0f);
        // Angles up to 180 fall beyond the aim point and are stretched 14 times along the line of
        // fire. Those above fall short, and are stretched 4 times unless an aircraft fires.
        const float stretch = phi <= 180.0f || kind == kAircraft ? 14.0f : 4.0f;
        const float r1 = a * reach * std::cos(phi * kDegrees);
        const float r2 = a * reach * std::sin(phi * kDegrees);
        float rho = std::sqrt(r1 * r1 + stretch * r2 * stretch * r2);
        float psi = rho > 0.0f ? std::asin(std::clamp(stretch * r2 / rho, -1.0f, 1.0f)) : 0.0f;
        // The arcsine covers just the half turn around zero, so angles on the other side are
        // mirrored into place.
        if (phi > 90.0f && phi < 270.0f)
            psi = 3.14159265f - psi;
        if (phi > 180.0f)
            rho = std::min(rho, 0.5f * reach);
        const float theta = bearingToAim * kDegrees - 1.5707963f + psi;
        *outDx = rho * std::cos(theta);
        *outDy = rho * std::sin(theta);
        return;
    }

    float d = 0.0f;
    // Kinds 8 and 9 from level or higher ground use the flat distance, so the height itself does
    // not widen the miss.
    if ((shotKind == 8 || shotKind == 9) && GetElevation() >= GroundAt(px, py))
        d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
    else
        d = DistanceToGroundPoint(px, py);

    float q = 0.021f;
    if (gBattle && gBattle->lightCondition == 3)
        q *= 2.0f;
    if (shotKind == 2 || shotKind == 3 || shotKind == 9) {
        const float h = (1.0f + std::min(seconds, 3.0f)) / RoundSpreadFactor(roundKindUsed);
        if (h > 1.0f)
            q *= h;
    } else if (shotKind == 6 && seconds > 1.0f) {
        q *= seconds;
    }
    if (shotKind == 4)
        q *= aimTarget && aimTarget->kind == kVehicle ? 11.0f : 9.0f;
    else if (shotKind == 1 || shotKind == 9)
        q *= 3.0f;
    else if (shotKind == 8)
        q *= 0.4f;
    else if (weaponFlag)
        q *= 2.0f;

    if (shotKind != 6 && kind == kVehicle && (speed != 0.0f || IsTurning())) {
        // A vehicle turning on the spot counts as moving at 3: with 0.25 s of flight that gives 3
        // * 1 * 0.8333, or 2.5 times the error.
        const float v = std::max(40.0f * std::fabs(speed), 3.0f);
        q *= v * (seconds + 0.75f) * (seconds + 0.75f) * 0.8333f;
    }
    if (shotKind != 6 && shotKind != 8) {
        // Aim already gained counts for the current target or a bare point. Another active target
        // starts at level 0, six times the error of level 4; an inactive one keeps the middle
        // level.
        int32_t level = 2;
        if (!aimTarget || aimTarget == target)
            level = GetAimLevel(target, shotKind);
        else if (aimTarget->active)
            level = 0;
        const float factor = kAimLevelFactor[std::clamp(level, 0, 4)];
        q *= shotKind == 4 ? factor * 0.5f + 0.5f : factor;
    }
    if (aimTarget) {
        float visible = 1.0f;
        if (Battlefield* map = Battlefield::Current()) {
            float reached = 0.0f;
            map->TraceLineOfSight(false, false, false, x, y, GetElevation() + GetEyeHeightOffset(), px, py,
                                  GroundAt(px, py) + aimTarget->GetEyeHeightOffset(), visible, reached);
        }
        // A target half in view doubles the error; the floor of 0.3 limits this to about 3.3 times
        // and avoids dividing by zero.
        q /= std::max(visible, 0.3f);
    }
    const float sigma = QualityDispersionFactor() * q;
    const float u1 = expected ? 0.2f : RandomFloat(0.4f);
    const float u2 = expected ? 0.25f : RandomFloat(0.5f);
    float range = d;

    if (shotKind == 6 || shotKind == 8) {
        // Bursts scatter around the aim point, never farther than about half the distance.
        dx = u1 * u1 * sigma * 1000.0f;
        // A burst past half the distance is redrawn at 45 to 55 percent of it, so such bursts do
        // not all land at one distance.
        if (dx > 0.5f * d)
            dx = (0.9f + RandomFloat(0.2f)) * 0.5f * d;
        if (RandomInt(2) == 0)
            dx = -dx;
        dy = u2 * u2 * sigma * 1000.0f;
        if (dy > 0.5f * d)
            dy = (0.9f + RandomFloat(0.2f)) * 0.5f * d;
        if (RandomInt(2) == 0)
            dy = -dy;
    } else {
        // The bearing error is held to 1.5 degrees, so the larger misses fall along the range.
        // There, capping sigma at 30 degrees keeps the tangent from running away.
        const float alpha = std::clamp(SkewedDraw(u1) * sigma * kErrorScale, -1.5f, 1.5f);
        float gamma = std::tan(std::min(sigma, 30.0f) * kDegrees) * d * SkewedDraw(u2) * kErrorScale;
        if (shotKind == 1 || shotKind == 2 || shotKind == 3 || shotKind == 9)
            gamma *= 2.5f;
        // About half of the real shots that are not re-aimed fall short. At 500 m with gamma 10
        // the round lands 60 m short, as the limit is at least 100, or else 80 m long.
        if (!expected && !reAimed && RandomInt(2) != 0) {
            gamma = std::max(-6.0f * gamma, (-0.2f - RandomFloat(0.1f)) * d);
        } else {
            const float longest = std::min(0.33f * d, 185.0f) + (expected ? 15.0f : RandomFloat(30.0f));
            gamma = std::min(8.0f * gamma, longest);
        }
        const float bearing = bearingToAim + (RandomInt(2) != 0 ? -alpha : alpha);
        range = d + gamma;
        // The landing point is worked out from the firer, then turned into an offset from the aim
        // point.
        dx = range * std::cos(bearing * kDegrees) + x - px;
        dy = range * std::sin(bearing * kDegrees) + y - py;
    }
    if (expected) {
        dx = std::fabs(dx);
        dy = std::fabs(dy);
    }
    if (aimTarget && aimTarget->speed != 0.0f && shotKind != 6) {
        // The distance the target covers during the flight, with speed counted per step: 0.1 over
        // 40 steps is 4 m, doubled to 8 for most shot kinds. A real shot then shifts by up to 8 m
        // either way on each axis, and an expected one adds 4.
        float lead = std::fabs(aimTarget->speed) * static_cast<float>(t0);
        if (shotKind != 3)
            lead *= 2.0f;
        if (shotKind == 4)
            lead *= 2.5f;
        lead = std::min(lead, 0.4f * range);
        if (expected) {
            dx += 0.5f * lead;
            dy += 0.5f * lead;
        } else {
            dx += RandomFloat(2.0f * lead) - lead;
            dy += RandomFloat(2.0f * lead) - lead;
        }
    }
    *outDx = dx;
    *outDy = dy;
}
