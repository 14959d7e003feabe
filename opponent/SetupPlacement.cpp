#include "opponent/SetupPlacement.h"

#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Array2D.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "opponent/Distance.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/StandingState.h"
#include "opponent/UnitOperations.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/sight/SightScore.h"

namespace {

constexpr float kCellSize = 20.0f;
// What a point rated off the map or out of bounds answers.
constexpr float kUnusable = -999.0f;
constexpr float kCannotFire = -1.0f;
// Friends closer than this crowd a point; the cube of what is left of it, summed, caps at the
// full crowding.
constexpr float kCrowdingReach = 30.0f;
constexpr float kFullCrowding = 16000.0f;
// How far a parked unit was moved out of the way along x.
constexpr float kParkedOffset = 99999.0f;
// Beyond this the battle's sight no longer pulls the depth preference toward 1.
constexpr float kLongSight = 500.0f;

struct UnitFlags {
    bool mobileArmouredGun = false;
    bool depthMinded = false;
    bool supportWeapon = false;
    bool spotter = false;
    bool fighting = false;
};

UnitFlags FlagsOf(Unit& unit)
{
    UnitFlags f;
    f.mobileArmouredGun = unit.IsArmored(0, 0) && unit.HasFiringWeapon(false, false) && unit.CanMoveNow();
    f.depthMinded = unit.kind == Unit::kVehicle || unit.HasFiringWeapon(true, true);
    f.supportWeapon = unit.HasFiringWeapon(false, true);
    f.spotter = unit.IsArtillerySpotter();
    f.fighting = IsFightingUnit(unit, false);
    return f;
}

// The near and far percentages of the point's cell; 0 outside the map's grid.
void SightAt(const Array2D& sightMap, float x, float y, float& nearPct, float& farPct)
{
    nearPct = 0.0f;
    farPct = 0.0f;
    const auto i = static_cast<int64_t>(x / kCellSize);
    const auto j = static_cast<int64_t>(y / kCellSize);
    if (x < 0.0f || y < 0.0f || sightMap.IsEmpty() || sightMap.ElementSize() != 2 || !sightMap.InBounds(i, j))
        return;
    const uint16_t value = sightMap.At<uint16_t>(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
    nearPct = static_cast<float>(value & 0xFF);
    farPct = static_cast<float>(value >> 8);
}

float ViewOf(float nearPct, float farPct)
{
    return 0.667f * farPct + 0.333f * nearPct;
}

float CrowdingAt(Unit& unit, float x, float y)
{
    CrowdingRecord record;
    record.x = x;
    record.y = y;
    record.unit = &unit;
    if (gBattle && gPlannedSide.IsValid() && gBattle->planGroups[gPlannedSide])
        gBattle->planGroups[gPlannedSide]->ForEach(SumCrowding, &record);
    return std::min(record.sum, kFullCrowding);
}

// The preference along one axis: from the side's own edge at the far end or the near end, softened
// where nobody holds the other end.
float AxisDepthFactor(SideNumber sideNumber, float position, float size, int32_t farEdge, int32_t nearEdge)
{
    // Edge owners are side numbers, or 2 for an edge nobody holds.
    const int32_t side = sideNumber.Value();
    if (!gBattle || size <= 0.0f)
        return 1.0f;
    const int32_t farOwner = gBattle->edgeOwner[farEdge];
    const int32_t nearOwner = gBattle->edgeOwner[nearEdge];
    const float ratio = std::clamp(position / size, 0.0f, 1.0f);
    float f = 1.0f;
    if (farOwner == side && nearOwner != side) {
        f = std::pow(ratio, 0.76f);
        if (nearOwner == 2)
            f = (f + 1.0f) * 0.5f;
    } else if (nearOwner == side && farOwner != side) {
        f = std::pow(1.0f - ratio, 0.76f);
        if (farOwner == 2)
            f = (f + 1.0f) * 0.5f;
    }
    return f;
}

// The objective view of a point in an operation whose battles are scored by objectives: the
// nearer the nearest objective group, the better, more so when it can be seen.
float ObjectiveViewFactor(Battlefield& map, float x, float y)
{
    if (!gOperation || gOperation->scoringKind != 2 || !gBattle)
        return 1.0f;
    float d = 0.0f;
    ObjectiveGroup* group = gBattle->NearestObjectiveGroup(x, y, &d);
    if (!group)
        return 1.0f;
    if (d >= 1000.0f)
        return 0.1f;
    float visibility = 0.0f;
    float length = 0.0f;
    const bool traced = map.TraceLineOfSight(
        false, false, false, x, y, static_cast<float>(map.GroundHeight(x, y)), group->centreX, group->centreY,
        static_cast<float>(map.SurfaceHeight(group->centreX, group->centreY)), visibility, length);
    if (traced && visibility > 0.0f && length > 0.0f)
        return -6.94e-12f * d * d * d * d + 1.48e-8f * d * d * d - 9.152e-6f * d * d + 0.0003875f * d + 1.0f;
    return -1.915e-9f * d * d * d + 4.409e-6f * d * d - 0.003394f * d + 1.0f;
}

// A sample point of a cell: its centre moved by up to half the spread on each axis.
void SamplePoint(float cx, float cy, float spread, float& x, float& y)
{
    x = cx + (RandomFloat(spread) - spread * 0.5f);
    y = cy + (RandomFloat(spread) - spread * 0.5f);
}

// The best of the view over the cells around (i, j) that the unit could fire from, at least 0.05.
float NeighbourViewFactor(Unit& unit, Battlefield& map, Array2D& sightMap, int32_t i, int32_t j)
{
    const int32_t reach = gSideCodeIsOpponent ? 3 : 2;
    float g = 0.05f;
    for (int32_t di = -reach; di <= reach; ++di) {
        for (int32_t dj = -reach; dj <= reach; ++dj) {
            if ((di == 0 && dj == 0) || !map.IsCellInside(i + di, j + dj))
                continue;
            const float x = (static_cast<float>(i + di) + 0.5f) * kCellSize;
            const float y = (static_cast<float>(j + dj) + 0.5f) * kCellSize;
            if (!unit.CanEnter(x, y, 1))
                continue;
            unit.SetPosition(x, y);
            if (!unit.CanFireFromPosition())
                continue;
            float n = 0.0f;
            float f = 0.0f;
            SightAt(sightMap, x, y, n, f);
            g = std::max(g, ViewOf(n, f) * 0.01f);
        }
    }
    return g;
}

int32_t ZoneCodeOf(Battlefield& map, int32_t i, int32_t j)
{
    return map.Cell(i, j).flags >> kCellZoneShift;
}

} // namespace

bool IsUnitZoneCode(const Unit& unit, int32_t zoneCode)
{
    if (unit.setupZone != 0)
        return zoneCode == static_cast<int32_t>(unit.setupZone);
    if (unit.side == kAlliedByte)
        return zoneCode >= 1 && zoneCode <= 3;
    return zoneCode >= 4 && zoneCode <= 6;
}

float SetupDepthProduct(SideNumber side, float x, float y)
{
    Battlefield* map = Battlefield::Current();
    if (!map || !gBattle)
        return 1.0f;
    float p = AxisDepthFactor(side, y, map->HeightMetres(), 1, 3) *
              AxisDepthFactor(side, x, map->WidthMetres(), 2, 0);
    const float sight = gBattle->visibilityRange;
    if (sight < kLongSight) {
        const float k = 1.0f - 0.002f * sight;
        p = p * (1.0f - k) + k;
    }
    return p;
}

void AddCrowding(RootObject* item, void* context)
{
    auto& record = *static_cast<CrowdingRecord*>(context);
    auto* unit = static_cast<Unit*>(item);
    if (!unit || unit == record.unit)
        return;
    const float dx = unit->x - record.x;
    const float dy = unit->y - record.y;
    if (std::fabs(dx) > kCrowdingReach || std::fabs(dy) > kCrowdingReach)
        return;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < kCrowdingReach) {
        const float left = kCrowdingReach - d;
        record.sum += left * left * left;
    }
}

void SumCrowding(RootObject* group, void* record)
{
    if (group)
        static_cast<ObjectList*>(group)->ForEach(AddCrowding, record);
}

namespace {

// What a point's rating is made of besides the unit's sight score there: the answer itself when the
// point is off the map, out of reach or no place to fire from.
struct PointFactors {
    float answer = 0.0f;
    bool rated = false;
    bool vehicle = false;
    float view = 0.0f;
    float crowd = 1.0f;
    float ground = 1.0f;
    float objective = 1.0f;
};

PointFactors PreparePoint(Unit* unit, Array2D& sightMap, float x, float y, bool supportWeapon, bool spotter,
                          bool fighting)
{
    PointFactors f;
    Battlefield* map = Battlefield::Current();
    if (!map || !unit) {
        f.answer = kUnusable;
        return f;
    }
    if (x < 0.0f || y < 0.0f || x >= map->WidthMetres() || y >= map->HeightMetres() ||
        !unit->CanEnter(x, y, 1)) {
        f.answer = kUnusable;
        return f;
    }
    unit->SetPosition(x, y);
    if (!unit->CanFireFromPosition()) {
        f.answer = kCannotFire;
        return f;
    }
    f.rated = true;

    const bool infantry = unit->kind == Unit::kInfantry;
    int32_t mode = 0;
    if (!unit->CanMoveNow()) {
        mode = 1;
    } else if (infantry && supportWeapon) {
        if (!gSideCodeIsOpponent) {
            mode = 1;
        } else {
            int32_t weapon = Unit::kNoWeapon;
            unit->GetWeapon(&weapon, nullptr, 0);
            if (weapon == Unit::kNoWeapon || !gWeaponTable.Find(weapon))
                mode = 2;
            else if (gWeaponTable.Row(weapon).kind == 6)
                mode = 4;
            else
                mode = gWeaponTable.Row(weapon).maxRange > 600.0f ? 1 : 2;
        }
    } else if (infantry) {
        if (spotter || fighting)
            mode = 1;
        else
            mode = gSideCodeIsOpponent ? 0 : 3;
    } else {
        // A vehicle's hull is seen whatever the ground; only a good deal of cover counts.
        f.vehicle = true;
        mode = 4;
    }

    float n = 0.0f;
    float farPct = 0.0f;
    SightAt(sightMap, x, y, n, farPct);
    switch (mode) {
    case 0:
        f.view = n;
        break;
    case 1:
        f.view = ViewOf(n, farPct);
        break;
    case 2:
        f.view = std::max(n - 0.333f * farPct, 0.0f);
        break;
    case 3:
        f.view = 0.0f;
        break;
    default:
        f.view = 100.0f - ViewOf(n, farPct);
        break;
    }
    f.crowd = (kFullCrowding - CrowdingAt(*unit, x, y)) / kFullCrowding;
    const int32_t t = map->TerrainAt(x, y);
    if (t == 19 || t == 38 || t == 39)
        f.ground = 0.1f;
    else if (t == 4 && unit->kind == Unit::kVehicle)
        f.ground = 0.3f;
    f.objective = ObjectiveViewFactor(*map, x, y);
    return f;
}

// How much the unit's exposure at a point weighs: least near a sight score of 1.05, most in full
// cover. Above 0 for every score.
float ExposureWeight(bool vehicle, float e)
{
    if (vehicle)
        e = std::pow(std::max(e, 0.25f), 0.3f);
    return 7.569f * e * e - 15.95f * e + 9.189f;
}

// The rating from its parts and the exposure weight. The factors of 1 multiply exactly, so the
// product is the same whichever factors apply.
float RatingOf(const PointFactors& f, float weight)
{
    float s = (f.view + 10.0f) * weight;
    s *= f.crowd;
    s *= f.ground;
    s *= f.objective;
    return s;
}

// Bounds of the exposure weight over sight scores from 0 to 2 (an infantry unit's lies within 0 to
// 1.005): the weight is least, 0.786, at 1.054 and largest at the ends.
constexpr float kLeastExposureWeight = 0.78f;
constexpr float kMostExposureWeight = 9.2f;
// Far more than the rounding of a mean of eight sight lines, far less than the weight's slope.
constexpr float kScoreMargin = 0.002f;

// Whether the unit's view is weighed over the ground its men spread across: for the side the
// computer plans, all but vehicles.
bool SpreadSight(const Unit& unit)
{
    return gSideCodeIsOpponent && unit.kind != Unit::kVehicle;
}

// Whether the unit's sight score is known to lie within 0 to 2 before it is worked out: an
// infantry unit's is a mean of visibilities (at most 1, as no sample clears the air) times its
// concealment (at most 1), plus 0.005.
bool SightScoreIsBounded(const Unit& unit)
{
    const Battlefield* map = Battlefield::Current();
    return dynamic_cast<const InfantryUnit*>(&unit) && map && map->GetSightConditions().sightFactor <= 1.0f;
}

// One sample point of a cell in the set-up search, with the factors the search scales its
// rating by (1 where a factor does not apply).
struct SetupCandidate {
    PointFactors factors;
    bool usable = false;
    bool boundedSight = false;
    // The exposure weight, once the sight score is worked out.
    bool weighed = false;
    float weight = 0.0f;
    float centre = 1.0f;
    float depth = 1.0f;
    float chance = 1.0f;

    void Prepare(Unit* unit, Array2D& sightMap, float x, float y, const UnitFlags& flags)
    {
        factors = PreparePoint(unit, sightMap, x, y, flags.supportWeapon, flags.spotter, flags.fighting);
        usable = factors.rated || factors.answer != kUnusable;
        boundedSight = SightScoreIsBounded(*unit) && !factors.vehicle;
        // Any other unit's sight score is worked out at once, standing where it is rated.
        if (factors.rated && !boundedSight) {
            weight = ExposureWeight(factors.vehicle, unit->SightScoreAt(x, y, SpreadSight(*unit)));
            weighed = true;
        }
    }
    // The scaled rating with the exposure weight given, multiplied in the search's order.
    float Scaled(float exposureWeight) const
    {
        float r = factors.rated ? RatingOf(factors, exposureWeight) : factors.answer;
        r *= centre;
        r *= depth;
        r *= chance;
        return r;
    }
    // The scaled rating; the unit's sight score is worked out here. The unit is not moved.
    float Rating(Unit* unit, float x, float y)
    {
        if (!factors.rated)
            return Scaled(0.0f);
        if (!weighed) {
            weight = ExposureWeight(factors.vehicle, unit->SightScoreAt(x, y, SpreadSight(*unit)));
            weighed = true;
        }
        return Scaled(weight);
    }
    // Whether the rating could come out above the best. Every factor multiplies monotonically,
    // so the ratings at the exposure weight's two bounds bound it.
    bool MayExceed(float best) const
    {
        if (!factors.rated)
            return Scaled(0.0f) > best;
        if (weighed)
            return Scaled(weight) > best;
        if (!boundedSight)
            return true;
        return MayExceedWithin(kMostExposureWeight, best);
    }
    // The scaled rating when it could come out above the best, else no more than the best. The
    // sight lines are traced one by one and given up once those traced show the rating cannot
    // rise above the best.
    float RatingAbove(Unit* unit, float x, float y, float best)
    {
        if (!factors.rated || weighed || !boundedSight)
            return Rating(unit, x, y);
        BoundedTrace trace{this, best};
        const float score = SightScoreAt(*unit, x, y, SpreadSight(*unit), &BoundedTrace::GiveUp, &trace);
        if (score < 0.0f)
            return best;
        weight = ExposureWeight(factors.vehicle, score);
        weighed = true;
        return Scaled(weight);
    }

  private:
    bool MayExceedWithin(float mostWeight, float best) const
    {
        return !(Scaled(kLeastExposureWeight) <= best && Scaled(mostWeight) <= best);
    }

    struct BoundedTrace {
        const SetupCandidate* candidate;
        float best;

        // The score can only rise from the least it can still come to, and the weight falls as it
        // rises; a little is taken off the score against rounding.
        static bool GiveUp(float leastScore, void* context)
        {
            const auto& trace = *static_cast<const BoundedTrace*>(context);
            const float e = leastScore - kScoreMargin;
            const float mostWeight = e > 0.0f && e < 1.05f ? ExposureWeight(false, e) : kMostExposureWeight;
            return !trace.candidate->MayExceedWithin(mostWeight, trace.best);
        }
    };
};

} // namespace

float RateSetupPosition(Unit* unit, Array2D& sightMap, float x, float y, bool supportWeapon, bool spotter,
                        bool fighting)
{
    const PointFactors f = PreparePoint(unit, sightMap, x, y, supportWeapon, spotter, fighting);
    if (!f.rated)
        return f.answer;
    return RatingOf(f, ExposureWeight(f.vehicle, unit->SightScoreAt(x, y, SpreadSight(*unit))));
}

float ObjectiveReachRadius(Unit* unit)
{
    if (!unit || unit->kind != Unit::kInfantry || IsFightingUnit(*unit, false))
        return 200.0f;
    return 100.0f;
}

void PlaceUnitInSetupZone(Unit* unit, Array2D& sightMap, bool noCentreWeight)
{
    Battlefield* map = Battlefield::Current();
    if (!unit || !map)
        return;
    StandingState standing(*unit);
    const UnitFlags flags = FlagsOf(*unit);
    const float w = map->WidthMetres();
    const float h = map->HeightMetres();
    const float halfW = w * 0.5f;
    const float halfH = h * 0.5f;
    const float diagonal = halfW * halfW + halfH * halfH;

    float best = -9e20f;
    float bestX = 0.0f;
    float bestY = 0.0f;
    bool found = false;
    for (int32_t i = map->Width() - 1; i >= 0; --i) {
        for (int32_t j = map->Height() - 1; j >= 0; --j) {
            if (!IsUnitZoneCode(*unit, ZoneCodeOf(*map, i, j)))
                continue;
            const float cx = (static_cast<float>(i) + 0.5f) * kCellSize;
            const float cy = (static_cast<float>(j) + 0.5f) * kCellSize;
            float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
            SamplePoint(cx, cy, 6.0f, x1, y1);
            SamplePoint(cx, cy, 18.0f, x2, y2);
            // The points' sight scores, by far the dearest part, are worked out last, and only for
            // a point that could still beat the best: every other factor and every draw comes
            // first, in the same order, and bounds the rating.
            SetupCandidate second;
            SetupCandidate first;
            second.Prepare(unit, sightMap, x2, y2, flags);
            const bool usable2 = second.usable;
            bool usable1 = false;
            if (gSideCodeIsOpponent) {
                first.Prepare(unit, sightMap, x1, y1, flags);
                usable1 = first.usable;
            }
            if (gSideCodeIsOpponent) {
                if (!noCentreWeight && diagonal > 0.0f) {
                    const float ddx = std::fabs(halfW - x2);
                    const float ddy = std::fabs(halfH - y2);
                    const float weight = 1.0f - 0.5f * std::sqrt((ddx * ddx + ddy * ddy) / diagonal);
                    first.centre = weight;
                    second.centre = weight;
                }
                if (flags.depthMinded) {
                    const float p = SetupDepthProduct(gPlannedSide, x2, y2);
                    first.depth = p;
                    second.depth = p;
                }
            } else if (!flags.spotter) {
                const float p = SetupDepthProduct(gPlannedSide.Other(), x2, y2);
                first.depth = p;
                second.depth = p;
            }
            first.chance = 0.8f + RandomFloat(0.4f);
            second.chance = 0.8f + RandomFloat(0.4f);
            // Of the two points the first is looked at first and keeps a tie; either is taken only
            // when it rates above the best so far.
            auto offer = [&](float rating, float px, float py) {
                if (rating > best) {
                    best = rating;
                    bestX = px;
                    bestY = py;
                    found = true;
                }
            };
            if (flags.mobileArmouredGun) {
                // Only the ratings' signs decide the view factor: both are worked out in full.
                float r1 = usable1 ? first.Rating(unit, x1, y1) : -900000.0f;
                float r2 = second.Rating(unit, x2, y2);
                if (r1 > 0.0f || r2 > 0.0f) {
                    const float g = NeighbourViewFactor(*unit, *map, sightMap, i, j);
                    if (r1 > 0.0f)
                        r1 *= g;
                    if (r2 > 0.0f)
                        r2 *= g;
                }
                if (usable1)
                    offer(r1, x1, y1);
                if (usable2)
                    offer(r2, x2, y2);
                continue;
            }
            // A point rated unusable is never taken, however the factors have scaled it; one whose
            // rating cannot rise above the best is not rated in full.
            if (usable1 && first.MayExceed(best))
                offer(first.RatingAbove(unit, x1, y1, best), x1, y1);
            if (usable2 && second.MayExceed(best))
                offer(second.RatingAbove(unit, x2, y2, best), x2, y2);
        }
    }
    if (found && best >= kCannotFire) {
        standing.Restore();
        unit->SetPosition(bestX, bestY);
        return;
    }
    // The ratings moved the unit about; it goes back to where it stood, and from there, when it
    // was only parked out of the way, back onto the map.
    standing.Restore();
    if (unit->x >= kParkedOffset)
        unit->SetPosition(unit->x - kParkedOffset, unit->y);
}

int32_t PlaceUnitAtObjective(Unit* unit, Array2D& sightMap, ObjectiveGroup* group)
{
    Battlefield* map = Battlefield::Current();
    if (!unit || !map || !group)
        return 0;
    StandingState standing(*unit);
    const UnitFlags flags = FlagsOf(*unit);
    const float reach = ObjectiveReachRadius(unit);
    float best = -9e20f;
    float bestX = 0.0f;
    float bestY = 0.0f;
    bool found = false;
    for (int32_t i = map->Width() - 1; i >= 0; --i) {
        for (int32_t j = map->Height() - 1; j >= 0; --j) {
            if (!IsUnitZoneCode(*unit, ZoneCodeOf(*map, i, j)))
                continue;
            const float cx = (static_cast<float>(i) + 0.5f) * kCellSize;
            const float cy = (static_cast<float>(j) + 0.5f) * kCellSize;
            const float d = Distance2D(cx, cy, group->centreX, group->centreY);
            if (d > reach)
                continue;
            float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
            SamplePoint(cx, cy, 6.0f, x1, y1);
            SamplePoint(cx, cy, 18.0f, x2, y2);
            const float r2 =
                RateSetupPosition(unit, sightMap, x2, y2, flags.supportWeapon, flags.spotter, flags.fighting);
            const float r1 =
                RateSetupPosition(unit, sightMap, x1, y1, flags.supportWeapon, flags.spotter, flags.fighting);
            const bool usable1 = r1 != kUnusable;
            const bool usable2 = r2 != kUnusable;
            if (!usable1 && !usable2)
                continue;
            const bool takeSecond = usable2 && (!usable1 || r2 > r1);
            const float rating = (takeSecond ? r2 : r1) * (1.0f - 0.6f * d / reach);
            if (rating > best) {
                best = rating;
                bestX = takeSecond ? x2 : x1;
                bestY = takeSecond ? y2 : y1;
                found = true;
            }
        }
    }
    standing.Restore();
    if (!found || best < 0.0f)
        return 0;
    unit->SetPosition(bestX, bestY);
    return 1;
}
