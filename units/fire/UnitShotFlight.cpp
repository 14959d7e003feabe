/*
 * Decides where a fired round comes down and records it for the battle to carry out when it is
 * due. A shot gets a ShotRecord, then a landing point by scatter or by a hit roll, and flat rounds
 * are traced over the ground to see what stops them. When the path changes length, the flight
 * counts of the event and the record are stretched with it. Trial fire takes the same path with a
 * scratch record, and leaves out the flight sounds, the fire counter and the ammunition-driven end
 * of a fire mission.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/GameContext.h"
#include "battle/ShotRecord.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/Distance.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/NationRules.h"
#include "units/Unit.h"
#include "units/fire/FireFactors.h"
#include "units/fire/RoundBlast.h"
#include "units/fire/TrialFire.h"
#include "units/weapons/WeaponRatings.h"

namespace {

constexpr float kDegrees = 0.017453292f;

// Either flag makes the shot a trial. The code below asks this before it touches the battle's
// counters, sounds or the unit's target.
bool IsTrialFire()
{
    return gSimulationOnly || gNoSideEffects;
}

// The kinds that may be aimed again, a little higher, when the ground stops them close to the gun.
bool IsFlatGunfire(int32_t shotKind)
{
    return shotKind == 1 || shotKind == 2 || shotKind == 3 || shotKind == 9;
}

// A trial shot is worked out on a record that the Battle never sees.
ShotRecord* TrialRecord()
{
    static std::unique_ptr<ShotRecord> record;
    // Replacing the record destroys the one before it, so a trial result holds good only until the
    // next trial shot is filed.
    record = std::make_unique<ShotRecord>();
    return record.get();
}

// The record a shot lands through - a scratch one for trial fire, else the Battle's timed item -
// with what every shot carries filled in.
ShotRecord* FileShot(Unit& shooter, ShotRecord* shot, BattleEvent* event, int32_t shotKind, int32_t weapon,
                     int32_t roundKind, int32_t t1, bool trial)
{
    // A shot passed in is filled again, not filed anew. The second pass of ResolveShotAtTarget
    // relies on this, or one round would land twice.
    if (!shot) {
        if (trial || !gBattle) {
            shot = TrialRecord();
            shot->shooter = &shooter;
            shot->target = shooter.target;
            shot->dueTime = (gBattle ? gBattle->stepClock : 0) + t1;
            shot->side = shooter.side;
        } else {
            shot = gBattle->AddTimedItem(&shooter, shooter.target, t1, shooter.side, 0);
        }
    }
    shot->projectileEvent = event;
    shot->shotKind = shotKind;
    shot->weapon = weapon;
    shot->roundKind = roundKind;
    shot->airShooter = shooter.kind == Unit::kAircraft ? 1 : 0;
    shot->startX = shooter.x;
    shot->startY = shooter.y;
    shot->startHeight = shooter.GetElevation();
    return shot;
}

float GroundAt(const Battlefield* map, float px, float py)
{
    return map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
}

float GroundDistance(float x1, float y1, float x2, float y2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// A round fired at an aircraft bursts where the aircraft is when the round arrives, missed by as
// much as it was aimed off: the aim point is only where the aircraft was when the gun fired, and
// at its speed it is a hundred metres and more from there by the time the round gets up to it.
void FollowAircraft(ShotRecord* shot, Unit* target, bool areaFire, float aimX, float aimY)
{
    if (!target || target->kind != Unit::kAircraft || areaFire)
        return;
    shot->followsCarrier = 1;
    shot->carrier.unit = target;
    // Stores the miss as an offset from the aircraft: aimed at x 100 and landing at x 103, the
    // round bursts 3 m from wherever the aircraft then is. Call it after the last change to the
    // landing point.
    shot->carrier.stepX = shot->landingX - aimX;
    shot->carrier.stepY = shot->landingY - aimY;
}

// A sound of the flight or the landing, heard by both sides where it happens.
void PostFlightSound(int32_t delay, float px, float py, float height, int32_t number, uint16_t code)
{
    if (!gBattle || IsTrialFire())
        return;
    BattleEvent* event = gBattle->AddEvent(delay);
    event->kind = BattleEvent::EventSound;
    event->x = px;
    event->y = py;
    event->height = height;
    event->soundNumber = static_cast<uint32_t>(number);
    event->soundCode = code;
    event->sidePosition.Fill({px, py, height});
    event->heard.Fill(1);
}

// Scales the event's steps, the record's due time and both counts by one factor, so that picture,
// landing and sound keep together. Without an event a scratch count takes its place.
void StretchFlight(float factor, BattleEvent* event, ShotRecord* record, int32_t& t0, int32_t& t1)
{
    int32_t scratch = 0;
    int32_t& count = event ? event->flightSteps : scratch;
    ScaleShotCounts(factor, count, record->dueTime, t1, t0);
}

struct ImpactSearch {
    float radius;
    float px;
    float py;
    Unit* shooter;
};

// The test handed to UnitList().FindFirst, with an ImpactSearch as context. It passes vehicles and
// infantry types of four men or more that are near the impact, known well enough and in the
// shooter's sight.
bool IsUnitNearImpact(RootObject* item, void* context)
{
    auto* unit = static_cast<Unit*>(item);
    const auto* search = static_cast<const ImpactSearch*>(context);
    const bool big = unit->kind == Unit::kVehicle ||
                     (unit->kind == Unit::kInfantry && gInfantryTypeTable.Row(unit->typeIndex).men >= 4);
    if (!big)
        return false;
    const bool onePlayerEnemy = gGameContext && gGameContext->HumanPlayers() == 1 && !unit->IsLocalPlayers();
    if (!((unit->IsActive() && unit->spottedLevel >= 3) || onePlayerEnemy))
        return false;
    const float dx = unit->x - search->px;
    const float dy = unit->y - search->py;
    if (std::fabs(dx) > search->radius || std::fabs(dy) > search->radius)
        return false;
    // The reach is drawn anew for each unit, from 2 to 100 percent of the squared radius. A unit
    // at half the radius therefore counts about three times in four.
    if (dx * dx + dy * dy > (0.02f + RandomFloat(0.98f)) * search->radius * search->radius)
        return false;
    return search->shooter->CanSeeUnit(unit, nullptr);
}

// Returns the base of a sound number, 1100, 1300, 1400 or 1600, to which the caller adds the band
// and a variant. The target's class is looked at first, then units or objects near the impact,
// then the terrain.
int32_t ImpactSoundBase(Unit& shooter, float px, float py, float aimX, float aimY)
{
    Unit* target = shooter.target;
    if (target && target->kind == Unit::kVehicle) {
        const VehicleTypeRecord* type = target->VehicleType();
        if (type && type->vehicleClass == 6)
            return type->toughness > 100 ? 1600 : 1300;
    }
    const Battlefield* map = Battlefield::Current();
    int32_t t = map ? map->TerrainAt(px, py) : 0;
    bool near = false;
    // A failed roll here falls through to the search for nearby units, so these terrains get two
    // ways to count as near.
    if ((t == 26 || t == 9) && RandomUnit() < 0.2f)
        near = true;
    else if (t >= 45 && t <= 50 && RandomUnit() < 0.1f)
        near = true;
    else if (gBattle) {
        // The search radius follows the range: 30 m gives 18 m, and it stays between 8 and 24 m.
        ImpactSearch search{std::clamp(0.6f * shooter.DistanceToGroundPoint(aimX, aimY), 8.0f, 24.0f), px, py,
                            &shooter};
        near = gBattle->UnitList().FindFirst(IsUnitNearImpact, &search) != nullptr;
    }
    if (near)
        return 1100;
    // Terrain 19 is drawn as something else for the sound: 20 in one case of ten, and 23, 37 or 0
    // in three each.
    if (t == 19) {
        const int32_t r = RandomInt(10);
        t = r == 0 ? 20 : (r <= 3 ? 23 : (r <= 6 ? 37 : 0));
    }
    int32_t chance = -1;
    switch (t) {
    case 10:
    case 11:
    case 12:
    case 15:
    case 46:
    case 55:
    case 59:
        return 1100;
    case 1:
    case 6:
    case 28:
        chance = 75;
        break;
    case 7:
    case 20:
    case 23:
    case 24:
    case 30:
    case 33:
    case 34:
        chance = 50;
        break;
    case 21:
    case 22:
    case 31:
    case 32:
    case 44:
        chance = 25;
        break;
    case 41:
    case 43:
        return 1300;
    default:
        return 1400;
    }
    // The chance is the percentage for 1400; the rest of the rolls give 1300.
    return RandomInt(100) < chance ? 1400 : 1300;
}

int32_t BulletSoundCount(int32_t shotKind)
{
    if (shotKind == 7)
        return 1;
    return RandomInt(100) < 67 ? 1 : 2;
}

// The draw (-ln U)^0.742; U never 0, so the tail stays finite.
float ArtilleryDraw()
{
    // At this floor the draw comes to about 7.9, which is the largest error factor a shell can
    // get.
    const float u = std::max(RandomUnit(), 1e-7f);
    return static_cast<float>(std::pow(-std::log(u), 0.742f));
}

} // namespace

// 35 up to 10 m, falling with the square to 0 at 225 m, or at 125 m under light condition 3.
// Halfway, at 117.5 m, f is 0.5 and the result 8.
int32_t RangeBandValue(float distance)
{
    const float far = gBattle && gBattle->lightCondition == 3 ? 125.0f : 225.0f;
    if (distance >= far)
        return 0;
    if (distance <= 10.0f)
        return 35;
    const float f = (far - distance) / (far - 10.0f);
    return static_cast<int32_t>(35.0f * f * f);
}

// Resolves a shot at the held target or an area and returns its record. Kinds 0 and 7, kind 5 and
// round 4 each finish in a branch of their own; the rest go through scatter and the ground trace.
// The loop runs a second time at most once, for a flat shot blocked near the gun.
ShotRecord* Unit::ResolveShotAtTarget(BattleEvent* event, int32_t shotKind, int32_t weapon,
                                      int32_t smallArmsClass, int32_t roundKindUsed, int32_t t0Given,
                                      int32_t t1Given, float px, float py, float height)
{
    const bool trial = IsTrialFire();
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    Battlefield* map = Battlefield::Current();
    ShotRecord* shot = nullptr;
    bool reAimed = false;

    for (;;) {
        // Both counts start from the given values in every pass, because StretchFlight overwrites
        // them further down.
        int32_t t0 = t0Given;
        int32_t t1 = t1Given;
        if (gBattle && !trial)
            gBattle->fireCounter[SideNumberOf(side)] += 3000;
        if (event) {
            // A first guess by shot kind and target; a shot that is traced over the ground below
            // is set to invisible.
            bool visible = shotKind == 0 || shotKind == 6 || shotKind == 7 ||
                           (target && target->kind == kVehicle && !target->hiddenHull);
            if (kind == kAircraft && (shotKind == 1 || shotKind == 2))
                visible = false;
            event->visibleInFlight = visible ? 1 : 0;
            if (shotKind != 0 && shotKind != 6 && shotKind != 7 && shotKind != 9)
                event->spread = RoundBlastFalloff(weapon, roundKindUsed);
        }
        shot = FileShot(*this, shot, event, shotKind, weapon, roundKindUsed, t1, trial);
        shot->landingX = px;
        shot->landingY = py;
        shot->landingHeight = height;

        // These kinds land exactly on the aim point, without scatter. What varies is the attack
        // strength and the sounds.
        if (shotKind == 0 || shotKind == 7) {
            if (shotKind == 0) {
                const float d = Distance3D(shot->startX, shot->startY, shot->startHeight, px, py, height);
                shot->attackValue = GetAttackValue(d, &shot->attackClass, false, true);
                shot->rangeBand = RangeBandValue(d);
                shot->classThreeSmallArms = smallArmsClass == 3 ? 1 : 0;
                shot->areaOrAirFire = areaTarget || kind == kAircraft ? 1 : 0;
                // Set when the shot is aimed at a unit and comes neither from an aircraft nor as
                // area fire.
                shot->locatable = !shot->areaOrAirFire && target ? 1 : 0;
            }
            int32_t band = 0;
            int32_t n = BulletSoundCount(shotKind);
            for (int32_t i = 0; i < n; ++i) {
                // The band of the last shot sound carries over to the impact sounds below, so both
                // ends of the burst sound equally heavy.
                band = RollBand(shotKind == 7 ? 0.0f : shot->attackValue);
                const int32_t number = 1000 + 10 * band + RandomInt(2);
                // The sound sits four fifths of the way to the target. The first comes at 0.7 of
                // t1, a second one at t1.
                PostFlightSound(static_cast<int32_t>(static_cast<float>(t1) * (0.3f * i + 0.7f)),
                                0.2f * x + 0.8f * px, 0.2f * y + 0.8f * py,
                                0.2f * shot->startHeight + 0.8f * height + 1.0f, number, 8);
            }
            n = BulletSoundCount(shotKind);
            for (int32_t i = 0; i < n; ++i) {
                float ix = px;
                float iy = py;
                // Half of the impacts are heard up to 10 m off along each axis, and the terrain is
                // then judged at that shifted place.
                if (RandomInt(2) == 0) {
                    ix += RandomFloat(20.0f) - 10.0f;
                    iy += RandomFloat(20.0f) - 10.0f;
                }
                const int32_t base = ImpactSoundBase(*this, ix, iy, px, py);
                const int32_t number = base + 10 * band + RandomInt(2);
                PostFlightSound(static_cast<int32_t>(static_cast<float>(t1) * (0.3f * i + 1.0f)), ix, iy,
                                height + 1.0f, number, 9);
            }
            FollowAircraft(shot, target, areaTarget != 0, px, py);
            return shot;
        }

        // Shells of kind 5 scatter by two independent errors, long and across, and are not traced
        // over the ground. They land at the surface height of the scattered point.
        if (shotKind == 5) {
            const int32_t artilleryClass = record.artilleryClass;
            const int32_t accuracy = NationDateRow(GetNationCode(), gBattle ? gBattle->date : 4306);
            float spread =
                accuracy == 2 ? (artilleryClass == 3 ? 3.5f : 1.08f) : (artilleryClass == 3 ? 4.0f : 1.25f);
            // A trial or spotting round spreads widest. Off-map fire gets its smaller extra only
            // if neither applies.
            if (gNoSideEffects || gSpottingRound)
                spread += 1.5f;
            else if (offMapFire)
                spread += 0.75f;
            const float r1 = ArtilleryDraw();
            const float r2 = ArtilleryDraw();
            // Normally the error across is much smaller than the long one: a spread of 1.25 with
            // both draws at 1 gives 41 m along and about 11.5 m across. With 32.8 here the pattern
            // is as wide as it is long.
            const float wide = artilleryClass == 3 || offMapFire || roundKindUsed == 5 ? 32.8f : 9.184f;
            float a = 32.8f * spread * r1;
            if (RandomInt(2) == 0)
                a = -a;
            float b = spread * wide * r2;
            if (RandomInt(2) == 0)
                b = -b;
            // The long error runs along the line from the enemy's edge.
            const int32_t edge = gBattle ? gBattle->MapEdgeOfSide(SideNumberOf(side).Other()) : 0;
            // For edges 0 and 2 the long error goes into x, for the others into y.
            const float ox = edge == 0 || edge == 2 ? a : b;
            const float oy = edge == 0 || edge == 2 ? b : a;
            shot->landingX += ox;
            shot->landingY += oy;
            shot->offsetX = ox;
            shot->offsetY = oy;
            shot->landingHeight =
                map ? static_cast<float>(map->SurfaceHeight(shot->landingX, shot->landingY)) : 0.0f;
            if (artilleryClass == 1 && RandomUnit() < 0.75f)
                shot->classOneMarker = 1;

            // Indexed by j, which also picks the sound number 620 + j. Times and sounds have to be
            // kept in the same order.
            static const float kIncomingSeconds[8] = {2.93f,  3.576f, 3.187f, 1.431f,
                                                      1.788f, 3.193f, 1.091f, 0.761f};
            const auto calibre = static_cast<int32_t>(record.calibre);
            int32_t j = 0;
            if (artilleryClass == 3)
                j = 0;
            else if (calibre < 84)
                j = 6 + RandomInt(2);
            else if (calibre < 125)
                j = 3 + RandomInt(3);
            else if (calibre < 180)
                j = 1 + RandomInt(5);
            else
                j = 1 + RandomInt(2);
            // The sound starts its own length before the landing. With t1 at 200 and entry 0,
            // 117.2 steps are taken off and it is due at step 82.
            PostFlightSound(static_cast<int32_t>(static_cast<float>(t1) - 40.0f * kIncomingSeconds[j]),
                            shot->landingX, shot->landingY, 10.0f, 620 + j, artilleryClass == 3 ? 26 : 25);
            if (!trial)
                PostFireSoundEvent(t1, weapon, roundKindUsed, shot->landingX, shot->landingY);
            return shot;
        }

        // Round 4 is turned into a kind 0 shot whose strength comes from the calibre: 75 gives
        // about 799. It lands on the aim point, as it returns before any scatter is added.
        if (roundKindUsed == 4) {
            const float c = record.calibre;
            shot->shotKind = 0;
            shot->attackValue = 1.5f * (0.1292f * c * c - 2.49f * c - 7.246f);
            shot->rangeBand = 0;
            shot->classThreeSmallArms = 0;
            shot->areaOrAirFire = 0;
            return shot;
        }

        float ox = 0.0f;
        float oy = 0.0f;
        // With area fire the target is withheld, so the scatter is worked out for the point and
        // not for a unit.
        ComputeShotDispersion(false, reAimed, areaTarget ? nullptr : target, px, py, t0, shotKind,
                              (record.flags & 1) != 0, roundKindUsed, &ox, &oy);
        // Special shots skip the ground trace below. The weapons named here also have their
        // scatter cut, for 201 to nothing.
        bool special = shotKind == 8;
        if (weapon == 195 || weapon == 197 || weapon == 198 || weapon == 199) {
            ox *= 0.15f;
            oy *= 0.15f;
            special = true;
        } else if (weapon == 200) {
            ox *= 0.6f;
            oy *= 0.6f;
            special = true;
        } else if (weapon == 201) {
            ox = 0.0f;
            oy = 0.0f;
            special = true;
        }
        if (shotKind == 8)
            shot->classThreeSmallArms = 0;
        shot->landingX = px + ox;
        shot->landingY = py + oy;
        shot->offsetX = ox;
        shot->offsetY = oy;
        const float aimDistance = GroundDistance(x, y, px, py);
        // A shot at the gun's own position has no length to compare with, and the division must
        // not be reached. Landing 10 percent farther than aimed stretches the flight by about 11
        // percent.
        if (aimDistance > 0.0f) {
            const float f = static_cast<float>(
                std::pow(GroundDistance(x, y, shot->landingX, shot->landingY) / aimDistance, 1.1f));
            StretchFlight(f, event, shot, t0, t1);
        }

        const bool aircraftDrift = kind == kAircraft && event && event->modelCode == 2;
        if (((roundKindUsed == 5 || areaTarget) && !reAimed) || aircraftDrift) {
            const float m1 = RandomUnit();
            const float m2 = RandomUnit();
            // The larger of two draws pushes the point outward from the middle. The shift is at
            // most 12 m and at most a tenth of the distance, so 8 m at 80 m.
            const float m = std::max(m1, m2);
            const float r = std::min(12.0f * m, 0.1f * Distance3D(x, y, GetElevation(), px, py, height));
            const float angle = RandomFloat(360.0f) * kDegrees;
            const float nx = shot->landingX + r * std::cos(angle);
            const float ny = shot->landingY + r * std::sin(angle);
            bool take = m1 != 0.0f;
            // Round 5 may drift anywhere. Other rounds keep the shift only if the new point has
            // the same terrain as the old one and can be seen from the unit.
            if (take && roundKindUsed != 5 && map) {
                take = map->TerrainAt(nx, ny) == map->TerrainAt(shot->landingX, shot->landingY);
                if (take) {
                    float visible = 0.0f;
                    float reached = 0.0f;
                    map->TraceLineOfSight(false, false, false, x, y, GetElevation() + GetEyeHeightOffset(),
                                          nx, ny, GroundAt(map, nx, ny), visible, reached);
                    take = visible > 0.0f;
                }
            }
            if (take) {
                shot->offsetX += nx - shot->landingX;
                shot->offsetY += ny - shot->landingY;
                shot->landingX = nx;
                shot->landingY = ny;
            }
        }

        const bool atAircraft = target && target->kind == kAircraft && !areaTarget;
        // These take the surface height under the landing point as it is, with no trace of the
        // path.
        if (shotKind == 4 || kind == kAircraft) {
            shot->landingHeight =
                map ? static_cast<float>(map->SurfaceHeight(shot->landingX, shot->landingY)) : 0.0f;
            if (shotKind == 4 && target && target->kind == kInfantry && !trial) {
                // The flight time in seconds sets the voices against the landing, from two seconds
                // to half a second before it.
                const float t = 0.025f * static_cast<float>(t1);
                target->RollVoiceSound(17, 3 * GetRemainingMen(), t - 2.0f, t - 0.5f);
            }
        } else if (!special && !atAircraft && map) {
            // The trace works on these copies and moves them to where the path ends; what it
            // returns scales the flight to match.
            float ex = shot->landingX;
            float ey = shot->landingY;
            float ez = shot->landingHeight;
            const float done = map->TraceBallisticPath(t0, x, y, GetElevation(), ex, ey, ez);
            const float endDistance = GroundDistance(x, y, ex, ey);
            // Both limits must be met. Aimed at 200 m and stopped at 20 m, the shot is tried
            // again; aimed at 40 m and stopped at 22 m, it stands.
            if (!reAimed && IsFlatGunfire(shotKind) && endDistance < 25.0f &&
                endDistance < 0.5f * aimDistance) {
                // Blocked just in front of the gun: aim a little higher once.
                height += 0.9f;
                reAimed = true;
                continue;
            }
            // The event now ends at the traced point, so it has to let go of the unit it was aimed
            // at.
            if (event) {
                event->visibleInFlight = 0;
                event->targetUnit = nullptr;
                event->endX = ex;
                event->endY = ey;
                event->endHeight = ez;
            }
            StretchFlight(done, event, shot, t0, t1);
            shot->landingX = ex;
            shot->landingY = ey;
            shot->landingHeight = ez;
            // The traced end has replaced the scattered point, so the scatter no longer describes
            // where the round lies.
            shot->offsetX = 0.0f;
            shot->offsetY = 0.0f;
        }

        shot->special = special ? 1 : 0;
        // Placed after all scatter, because the distance between landing and aim point is what
        // gets stored.
        if (atAircraft)
            FollowAircraft(shot, target, false, px, py);
        if (shotKind != 6 && !trial)
            PostFireSoundEvent(shotKind == 3 ? t0 + t1 : t1, weapon, roundKindUsed, shot->landingX,
                               shot->landingY);
        // With three or fewer of round 5 left, a round within 5 m of the area's centre ends the
        // mission. A trial must not do this, as it would take the unit's target away.
        if (roundKindUsed == 5 && ammunition[5] <= 3 && !trial &&
            GroundDistance(areaX, areaY, shot->landingX, shot->landingY) <= 5.0f)
            ClearTarget(false, true);
        return shot;
    }
}

// Rolls the hit first and works out a path only for a miss. A hit keeps the target's position as
// landing point and notes the struck unit with the chance it had.
void Unit::ResolveShotAtVehicle(BattleEvent* event, int32_t shotKind, int32_t weapon, int32_t roundKindUsed,
                                int32_t t0Given, int32_t t1Given)
{
    const bool trial = IsTrialFire();
    int32_t t0 = t0Given;
    int32_t t1 = t1Given;
    if (gBattle && !trial)
        gBattle->fireCounter[SideNumberOf(side)] += 3000;
    ShotRecord* shot = FileShot(*this, nullptr, event, shotKind, weapon, roundKindUsed, t1, trial);
    // The round is aimed at the vehicle where it stands: a round that strikes it lands there, and
    // its burst, its report and the map around are taken from that point. Only a miss moves it.
    GetTargetPosition(&shot->landingX, &shot->landingY, &shot->landingHeight);
    if (event)
        event->spread = RoundBlastFalloff(weapon, roundKindUsed);

    float chance = 0.0f;
    if (RollHitOnTarget(roundKindUsed, t0, &chance)) {
        if (!trial)
            aimCounter = 4;
        if (event)
            event->visibleInFlight = target && target->kind == kVehicle && target->hiddenHull ? 0 : 1;
        shot->struckUnit = target;
        shot->hitChance = chance;
        return;
    }
    if (!target)
        return;

    Battlefield* map = Battlefield::Current();
    const float dx = target->x - x;
    const float dy = target->y - y;
    float reach = std::sqrt(dx * dx + dy * dy);
    // Keeps a target on top of the gun from giving a path without length.
    if (reach < 1.0f)
        reach = 1.0f;
    const float startHeight = event ? event->height : GetElevation();
    const float groundUnderTarget = GroundAt(map, target->x, target->y);
    float ex = 0.0f;
    float ey = 0.0f;
    float ez = 0.0f;
    float done = 1.0f;
    // The second attempt draws fresh errors and aims 0.9 higher. It is made when the first path
    // ends within 25 m and before half the distance, and its result is kept whatever it is.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        if (event) {
            event->visibleInFlight = 0;
            event->targetUnit = nullptr;
        }
        // The worse the chance, the wider the miss. A chance of 0.5 gives up to 0.75 degrees
        // either way, halved in half of the cases; kind 1 makes that up to 3.75.
        float bearingError = (2.0f - chance) * (RandomFloat(1.0f) - 0.5f);
        if (RandomInt(2) == 0)
            bearingError *= 0.5f;
        if (shotKind == 1)
            bearingError *= 5.0f;
        else if (shotKind == 9)
            bearingError *= 7.0f;
        const float bearing = (HeadingDegrees(dx, dy) + bearingError) * kDegrees;
        // Weighs the range error. With a chance of 0.5, w is 1.1 at an aimCounter of 0 but 0.1 at
        // 4, so the round falls at most about 2 percent short or 3 percent long.
        const float w = (1.0f - 0.25f * static_cast<float>(aimCounter)) + 0.2f * (1.0f - chance);
        const float m = RandomInt(2) == 0 ? 1.0f - RandomFloat(0.23f) * w : 1.0f + RandomFloat(0.3f) * w;
        ex = x + m * reach * std::cos(bearing);
        ey = y + m * reach * std::sin(bearing);
        // The height follows the straight line from gun to the ground under the target, carried on
        // past it when m is above 1.
        ez = startHeight + m * (groundUnderTarget - startHeight) + (attempt == 1 ? 0.9f : 0.0f);
        done = map ? map->TraceBallisticPath(t0, x, y, GetElevation(), ex, ey, ez) : 1.0f;
        const float endDistance = GroundDistance(x, y, ex, ey);
        if (attempt == 0 && endDistance < 25.0f && endDistance < 0.5f * reach)
            continue;
        break;
    }
    if (event) {
        event->endX = ex;
        event->endY = ey;
        event->endHeight = ez;
    }
    const bool onMap = map && ex >= 0.0f && ey >= 0.0f && ex < map->WidthMetres() && ey < map->HeightMetres();
    // A path that ends on the map at half its length takes about 0.47 of the time; off the map the
    // share is used unchanged.
    const float f = onMap ? static_cast<float>(std::pow(done, 1.1f)) : done;
    StretchFlight(f, event, shot, t0, t1);
    shot->landingX = ex;
    shot->landingY = ey;
    shot->landingHeight = ez;
    if (!trial)
        PostFireSoundEvent(t1, weapon, roundKindUsed, ex, ey);
}

// Looks for the smallest lift of the aim height that brings the round down within 1 m of the aim
// point. Only height is changed, and it stays as it was if no lift improves on the first path.
void Unit::ClearArcOverCrest(int32_t t0, float* px, float* py, float* height)
{
    Battlefield* map = Battlefield::Current();
    if (!map)
        return;
    const float start = GetElevation();
    // Traces with copies, so trying a lift leaves the caller's point alone. The result is a
    // squared distance, and the limit of 1 below is one as well.
    auto missBy = [&](float raise) {
        float ex = *px;
        float ey = *py;
        float ez = *height + raise;
        map->TraceBallisticPath(t0, x, y, start, ex, ey, ez);
        return (ex - *px) * (ex - *px) + (ey - *py) * (ey - *py);
    };
    float best = missBy(0.0f);
    if (best <= 1.0f)
        return;
    float bestRaise = 0.0f;
    float previous = best;
    // Tries lifts from 0.25 to 5 in steps of 0.25 and takes the first that comes close enough.
    for (int32_t i = 1; i <= 20; ++i) {
        const float raise = 0.25f * static_cast<float>(i);
        const float miss = missBy(raise);
        if (miss <= 1.0f) {
            *height += raise;
            return;
        }
        // Once a lift does worse than the one before, the search ends and the best lift so far is
        // used.
        if (miss > previous)
            break;
        if (miss < best) {
            best = miss;
            bestRaise = raise;
        }
        previous = miss;
    }
    *height += bestRaise;
}
