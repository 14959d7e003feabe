/*
 * Lays the barrel, turns the unit and measures how well it sees a point. Gun laying takes the aim
 * point from GetTargetPosition, works out the elevation its flight time calls for, and stores that
 * as the wanted value, which the barrel must reach before the aim countdown may run on. Turning
 * works through turnSpeed and facing and tells its caller when the turn is finished. The setters
 * raise gUnitPanelRedraw when a value really changes, so an unchanged state costs no redraw.
 */
#include <algorithm>
#include <cmath>

#include "framework/Random.h"
#include "map/Battlefield.h"
#include "units/Geometry.h"
#include "units/Unit.h"
#include "units/weapons/WeaponRatings.h"

// Expects to be called once a step: aimTime loses 0.025 in a call. While firing, the countdown
// stops at the settle time until the barrel has reached its wanted elevation. A unit without a
// firing weapon just counts down.
void Unit::UpdateGunElevation(bool firing)
{
    const bool armed = HasFiringWeapon(false, false);
    if (firing && !armed) {
        aimTime = aimTime > 0.025f ? aimTime - 0.025f : 0.0f;
        return;
    }
    const bool atAircraft = target && target->kind == kAircraft;
    const float settle = atAircraft ? 0.5f : 1.5f;
    if (firing && aimTime < settle && barrelElevation != wantedBarrelElevation)
        return;

    // The window is as wide as one countdown step, so the gun is laid about once per shot, not on
    // every call. Out of action it is laid only while no elevation has been set.
    const bool layNow =
        firing ? aimTime >= settle && aimTime < settle + 0.025f : wantedBarrelElevation == 0.0f;
    if (layNow) {
        float px = 0.0f;
        float py = 0.0f;
        float height = 0.0f;
        GetTargetPosition(&px, &py, &height);
        if (target && target->kind == kVehicle)
            height += 1.5f;
        int32_t weapon = kNoWeapon;
        int32_t shotKind = 0;
        int32_t round = static_cast<int32_t>(roundKind);
        bool ready = true;
        if (firing) {
            GetWeapon(&weapon, &shotKind, 0);
            // A unit with no round chosen, or none left of the chosen kind, chooses afresh and
            // keeps the choice: the next shots and the flash of its fire follow it.
            if (round >= kNoRound || round < 0 || (round < kAmmoTypes && ammunition[round] == 0)) {
                round = ChooseAmmunition(target, 1);
                roundKind = static_cast<uint32_t>(round);
            }
            ready = round != kNoRound;
        }
        if (ready) {
            float distance = 0.0f;
            const auto steps = static_cast<float>(
                ShotFlightTime(weapon, shotKind, round, nullptr, px, py, height, &distance));
            // f is the share of the path covered by its first 2 metres, and the parabola f - f*f
            // gives the height gained there. At 500 m, 40 steps and level aim, f is 0.004, drop
            // about 0.0194 and the angle about 0.56 degrees before tilt.
            const float f = 2.0f / std::max(distance, 0.001f);
            const float drop = (0.25f - (0.5f - f) * (0.5f - f)) * 0.00305f * steps * steps;
            float e = std::atan(0.5f * ((height - GetElevation() - 2.0f) * f + drop)) * 57.29578f +
                      GetTiltAlongTurret();
            e = std::clamp(e, -12.0f, atAircraft ? 50.0f : 20.0f);
            if (e != wantedBarrelElevation) {
                wantedBarrelElevation = e;
                gUnitPanelRedraw = true;
            }
        }
    }
    if (firing)
        aimTime = aimTime > 0.025f ? aimTime - 0.025f : 0.0f;
}

// Returns true once the unit faces the point, or has its back to it with reverse set. Until then
// it sets turnSpeed and returns false, so it has to be called again.
bool Unit::TurnTowards(float px, float py, bool reverse)
{
    float heading = facing;
    if (reverse) {
        heading += 180.0f;
        if (heading >= 360.0f)
            heading -= 360.0f;
    }
    const float rate = GetTurnRate();
    if (!IsWithinBearing(heading, rate, px, py)) {
        const float delta = facing - HeadingDegrees(px - x, py - y);
        // Picks the shorter way round. Facing 350 with the point at 10 gives delta 340, so the
        // rate stays positive and the turn passes through 360.
        float wanted = delta < -180.0f || (delta > 0.0f && delta <= 180.0f) ? -rate : rate;
        if (reverse)
            wanted = -wanted;
        if (wanted != turnSpeed) {
            turnSpeed = wanted;
            gUnitPanelRedraw = true;
        }
        return false;
    }
    // The rest is less than one turn step, so the facing snaps to the exact bearing; turning on at
    // full rate would swing past it.
    if (!IsWithinBearing(heading, 0.03f, px, py)) {
        float newFacing = HeadingDegrees(px - x, py - y);
        if (reverse) {
            newFacing += 180.0f;
            if (newFacing >= 360.0f)
                newFacing -= 360.0f;
        }
        facing = newFacing;
        gUnitPanelRedraw = true;
    }
    StopTurning();
    return true;
}

void Unit::StopTurning()
{
    if (turnSpeed != 0.0f) {
        turnSpeed = 0.0f;
        gUnitPanelRedraw = true;
    }
}

// The line is traced from the point back to the unit's eye. With fromAbove the answer is a plain 1
// or 0; otherwise visibility is floored at 0.3, and without plain the range 0.3 to 1 is squeezed
// into 0.72 to 1.
float Unit::TraceSightTo(float px, float py, float height, bool, bool fromAbove, bool, int32_t, bool plain,
                         float* rawVisibility)
{
    const float eye = GetElevation() + GetEyeHeightOffset();
    float visible = 1.0f;
    bool clear = true;
    if (Battlefield* map = Battlefield::Current()) {
        float reached = 0.0f;
        clear = map->TraceLineOfSight(false, false, false, px, py, fromAbove ? height + 10.0f : height, x, y,
                                      eye, visible, reached);
    }
    // Handed out before the floor is applied, so a caller can still tell a wholly hidden point, 0,
    // from a glimpse.
    if (rawVisibility)
        *rawVisibility = visible;
    if (fromAbove)
        return clear && visible != 0.0f ? 1.0f : 0.0f;
    // Even a glimpse through cover counts for something.
    visible = std::max(visible, 0.3f);
    return plain ? visible : 0.72f + 0.4f * (visible - 0.3f);
}

float Unit::RollValueAtPosition(int32_t)
{
    if (!active && kind != kVehicle)
        return 0.0f;
    float value = GetValue(0, 0);
    if (IsArtillerySpotter())
        value = std::min(value, 15.0f);
    return RandomUnit() * TerrainCoverFactor(x, y) * value;
}
