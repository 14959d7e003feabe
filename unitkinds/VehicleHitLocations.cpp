/*
 * Works out the armour a shooter would meet on each part and side of a vehicle, together with the
 * share of hits each plate would take. The rows come from the bearing to the shooter, which splits
 * hits between the near face and the side, and from fixed shares for turret, upper hull and lower
 * hull. Answers can be kept in a memo and reused; plates whose armour involves a random draw are
 * struck again on reuse, so a kept answer uses up the same random numbers as a fresh one. A last
 * step copies the rows into the caller's arrays.
 */
#include <algorithm>
#include <cmath>

#include "framework/Random.h"
#include "unitkinds/HitLocationMemo.h"
#include "unitkinds/StrikeAngleMemo.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/fire/FireFactors.h"

namespace {

constexpr float kRadians = 0.017453292519943295f;
constexpr uint32_t kEmplacedClass = 6;
constexpr float kDefaultCalibre = 75.0f;

// The values are used as they stand: they index the part shares and are handed to GetArmourAt as
// location and face, so they must not be renumbered.
enum Part : int32_t { kTurret = 0, kUpperHull = 1, kLowerHull = 2 };
enum Aspect : int32_t { kFront = 0, kSide = 1, kRear = 2 };

// One plate of the hit locations, struck from the point at the shooter's height, of the type
// the variant picks (the vehicle's own, or the one its enemy believes it to be).
void StrikeRow(VehicleUnit& vehicle, int32_t part, int32_t aspect, float px, float py, float height, float c,
               bool emplaced, int32_t typeVariant, HitLocationMemo::Answer& answer, int32_t r)
{
    StruckPlate plate;
    const float value = vehicle.GetArmourAt(px, py, height, 1, part, aspect, true, c, 2, emplaced ? 0 : 1, 8,
                                            &plate, typeVariant);
    // The plate reports its thickness as a multiple of the calibre, so multiplying by c gives it
    // back. Armour worth 100 on a plate 50 thick then has a slope factor of 2.
    const float thickness = plate.thicknessRatio * c;
    answer.armour[r] = value;
    answer.hardness[r] = plate.hardness;
    answer.hardFlags[r] = plate.hardFlag ? 1 : 0;
    // A plate without thickness has no slope to speak of.
    answer.slopeFactors[r] = thickness > 0.0f ? value / thickness : 0.0f;
}

// The caller's arrays must hold as many rows as the answer has: nine with rear rows, six without.
void CopyOut(const HitLocationMemo::Answer& answer, float* armour, int32_t* intDescriptors,
             uint8_t* byteDescriptors, float* shares, float* slopeFactors, int32_t* count)
{
    const auto n = static_cast<size_t>(answer.count);
    std::copy_n(answer.armour, n, armour);
    std::copy_n(answer.hardness, n, intDescriptors);
    std::copy_n(answer.hardFlags, n, byteDescriptors);
    std::copy_n(answer.shares, n, shares);
    std::copy_n(answer.slopeFactors, n, slopeFactors);
    *count = answer.count;
}

} // namespace

float VehicleUnit::ComputeHeading() const
{
    // std::fmod keeps the sign of its argument, so -30 stays -30 until the correction makes it
    // 330; 370 becomes 10.
    float h = std::fmod(facing + turretAngle, 360.0f);
    if (h < 0.0f)
        h += 360.0f;
    return h;
}

// Without split the answer is only front or rear. With it, a caller that passes sideShare gets the
// share of hits that fall on the side and no random draw; one that passes null has the side picked
// by chance in that proportion.
int32_t VehicleUnit::ClassifyAspect(float px, float py, bool useTurret, bool split, float* sideShare)
{
    const float a = StrikeAngleMemo::Bearing(*this, px, py, useTurret && HasTurret());
    if (!split) {
        if (sideShare)
            *sideShare = 0.0f;
        return a > 90.0f ? kRear : kFront;
    }
    int32_t aspect;
    float t;
    if (a <= 20.0f) {
        aspect = kFront;
        t = 0.0f;
    } else if (a >= 160.0f) {
        aspect = kRear;
        t = 0.0f;
    } else if (a >= 70.0f && a <= 110.0f) {
        aspect = kSide;
        t = 1.0f;
    } else {
        const bool rear = a > 90.0f;
        const float folded = rear ? 180.0f - a : a;
        aspect = rear ? kRear : kFront;
        // Both slopes give 0.5 at 35 degrees, so the share rises without a jump. A bearing of 130
        // folds to 50 and gives the rear with a side share of 0.71.
        t = folded <= 35.0f ? (folded - 20.0f) / 30.0f : folded / 70.0f;
    }
    if (sideShare)
        *sideShare = t;
    else if (aspect != kSide && RandomFloat(1.0f) < t)
        aspect = kSide;
    return aspect;
}

void VehicleUnit::GetHitLocations(int32_t typeVariant, Unit* shooter, bool rearRows, float hitFactor,
                                  bool hullDown, float* armour, int32_t* intDescriptors,
                                  uint8_t* byteDescriptors, float* shares, float* slopeFactors,
                                  int32_t* count, float calibre)
{
    FindHitLocations(shooter, rearRows, hitFactor, hullDown, armour, intDescriptors, byteDescriptors, shares,
                     slopeFactors, count, calibre, false, typeVariant);
}

// Unlike GetHitLocations, plates that get no share of the hits are left at zero here, unless their
// armour involves a draw.
void VehicleUnit::GetSharedHitLocations(Unit* shooter, bool rearRows, float hitFactor, bool hullDown,
                                        float* armour, int32_t* intDescriptors, uint8_t* byteDescriptors,
                                        float* shares, float* slopeFactors, int32_t* count, float calibre,
                                        int32_t typeVariant)
{
    FindHitLocations(shooter, rearRows, hitFactor, hullDown, armour, intDescriptors, byteDescriptors, shares,
                     slopeFactors, count, calibre, true, typeVariant);
}

void VehicleUnit::FindHitLocations(Unit* shooter, bool rearRows, float hitFactor, bool hullDown,
                                   float* armour, int32_t* intDescriptors, uint8_t* byteDescriptors,
                                   float* shares, float* slopeFactors, int32_t* count, float calibre,
                                   bool sharedOnly, int32_t typeVariant)
{
    // Without a shooter the outputs, the count included, are left as the caller had them.
    if (!shooter)
        return;
    if (!HitLocationMemo::Keeping()) {
        HitLocationMemo::Answer answer{};
        WorkOutHitLocations(*shooter, rearRows, hitFactor, hullDown, answer, calibre, sharedOnly,
                            typeVariant);
        CopyOut(answer, armour, intDescriptors, byteDescriptors, shares, slopeFactors, count);
        return;
    }
    const bool emplaced = Type().vehicleClass == kEmplacedClass;
    // The default goes in before the key is made, so a calibre of zero and one of 75 find the same
    // kept answer.
    const float c = calibre <= 0.0f ? kDefaultCalibre : calibre;
    const float height = shooter->GetElevation();
    // The hit factor only shares the plates of an emplaced type out.
    const HitLocationMemo::Key key =
        HitLocationMemo::KeyOf(*this, GetTypeRecord(typeVariant), shooter->x, shooter->y, height,
                               emplaced ? hitFactor : 0.0f, c, hullDown || hiddenHull, rearRows, sharedOnly);
    // A kept answer is copied into this one before its plates are struck again, so fresh draws
    // never alter what the memo holds.
    HitLocationMemo::Answer answer{};
    if (const HitLocationMemo::Answer* kept = HitLocationMemo::Find(key)) {
        answer = *kept;
        // The plates that may draw are struck again, in row order, as working it out would.
        for (int32_t r = 0; r < answer.count; ++r)
            if (answer.drawRows & (1u << r))
                StrikeRow(*this, answer.parts[r], answer.aspects[r], answer.pointX[r], answer.pointY[r],
                          height, c, emplaced, typeVariant, answer, r);
    } else {
        WorkOutHitLocations(*shooter, rearRows, hitFactor, hullDown, answer, calibre, sharedOnly,
                            typeVariant);
        HitLocationMemo::Keep(key, answer);
    }
    CopyOut(answer, armour, intDescriptors, byteDescriptors, shares, slopeFactors, count);
}

// Goes past the memo and strikes every plate the vehicle can show, whether or not a hit is shared
// to it.
void VehicleUnit::GetHitLocationsWorkedOut(Unit* shooter, bool rearRows, float hitFactor, bool hullDown,
                                           float* armour, int32_t* intDescriptors, uint8_t* byteDescriptors,
                                           float* shares, float* slopeFactors, int32_t* count, float calibre,
                                           int32_t typeVariant)
{
    if (!shooter)
        return;
    HitLocationMemo::Answer answer{};
    WorkOutHitLocations(*shooter, rearRows, hitFactor, hullDown, answer, calibre, false, typeVariant);
    CopyOut(answer, armour, intDescriptors, byteDescriptors, shares, slopeFactors, count);
}

// Fills a row for every part and aspect, empty ones included, and marks those that draw in
// drawRows so that FindHitLocations can repeat just them.
void VehicleUnit::WorkOutHitLocations(Unit& shooter, bool rearRows, float hitFactor, bool hullDown,
                                      HitLocationMemo::Answer& answer, float calibre, bool sharedOnly,
                                      int32_t typeVariant)
{
    const VehicleTypeRecord& type = Type();
    const bool hidden = hullDown || hiddenHull;
    const float c = calibre <= 0.0f ? kDefaultCalibre : calibre;
    const bool turretArmour = type.hasTurret != 0;
    const bool emplaced = type.vehicleClass == kEmplacedClass;
    // Only a front plate of the turret (of a fully traversing type) or of the upper hull (of one
    // without) may meet an extra plate, drawn for.
    const bool traverse = GetTurretTraverseClass();
    // The plates are weighed as the variant's type has them, its extra plates too; the table
    // itself (which parts there are) is the vehicle's own.
    const bool extraPlates = GetTypeRecord(typeVariant).extraPlatePercent > 0;

    // The aspects and the rows share their points, and nothing moves while they are weighed.
    const StrikeAngleMemo angles(*this);
    // Passing these makes ClassifyAspect return shares instead of drawing, so this step uses no
    // random numbers.
    float turretSide = 0.0f, hullSide = 0.0f;
    const int32_t turretAspect = ClassifyAspect(shooter.x, shooter.y, true, true, &turretSide);
    const int32_t hullAspect = ClassifyAspect(shooter.x, shooter.y, false, true, &hullSide);

    // Share of each part: turret, upper hull, lower hull.
    float factor[3];
    // In each case the three shares add up to 1. An emplaced type has no turret row and divides
    // its hits between the two hull parts by the hit factor.
    if (emplaced) {
        const float f = PiecewiseLinearFactor(hitFactor, hullSide);
        factor[kTurret] = 0.0f;
        factor[kUpperHull] = f;
        factor[kLowerHull] = 1.0f - f;
    } else if (!hidden) {
        factor[kTurret] = turretArmour ? 0.33333f : 0.0f;
        factor[kUpperHull] = turretArmour ? 0.53333f : 0.83333f;
        factor[kLowerHull] = turretArmour ? 0.13333f : 0.16667f;
    } else {
        factor[kTurret] = turretArmour ? 0.73684f : 0.0f;
        factor[kUpperHull] = turretArmour ? 0.26316f : 1.0f;
        factor[kLowerHull] = 0.0f;
    }

    // Rear rows are struck from a point just behind the turret or the hull.
    const float turretHeading = ComputeHeading() * kRadians;
    const float hullHeading = facing * kRadians;
    // One unit back along the heading: at heading 0 the point is at x - 1 with y unchanged, so the
    // plate is met from the rear wherever the shooter stands.
    const float behindTurretX = x - std::cos(turretHeading), behindTurretY = y - std::sin(turretHeading);
    const float behindHullX = x - std::cos(hullHeading), behindHullY = y - std::sin(hullHeading);
    struct Row {
        int32_t part;
        int32_t aspect;
        float share;
        float px, py;
    };
    // With a hull side share of 0.3 and an unhidden turreted vehicle, the upper hull gets 0.7 *
    // 0.53333 = 0.373 on the near face and 0.16 on the side. Rear rows carry the full part share
    // on top, so with them the total exceeds 1.
    const Row rows[kMaxHitLocations] = {
        {kTurret, turretAspect, 1.0f - turretSide, shooter.x, shooter.y},
        {kUpperHull, hullAspect, 1.0f - hullSide, shooter.x, shooter.y},
        {kLowerHull, hullAspect, 1.0f - hullSide, shooter.x, shooter.y},
        {kTurret, kSide, turretSide, shooter.x, shooter.y},
        {kUpperHull, kSide, hullSide, shooter.x, shooter.y},
        {kLowerHull, kSide, hullSide, shooter.x, shooter.y},
        {kTurret, kRear, 1.0f, behindTurretX, behindTurretY},
        {kUpperHull, kRear, 1.0f, behindHullX, behindHullY},
        {kLowerHull, kRear, 1.0f, behindHullX, behindHullY},
    };
    const int32_t n = rearRows ? 9 : 6;
    const float height = shooter.GetElevation();
    answer.drawRows = 0;
    for (int32_t r = 0; r < n; ++r) {
        const Row& row = rows[r];
        const bool asked = row.part == kTurret ? turretArmour : row.part == kLowerHull ? !hidden : true;
        // Cleared before the row can be skipped, so an absent plate reads as zero. Part, aspect
        // and point are filled in regardless, since a repeated strike takes them from the answer.
        answer.armour[r] = 0.0f;
        answer.hardness[r] = 0;
        answer.hardFlags[r] = 0;
        answer.slopeFactors[r] = 0.0f;
        answer.shares[r] = 0.0f;
        answer.parts[r] = row.part;
        answer.aspects[r] = row.aspect;
        answer.pointX[r] = row.px;
        answer.pointY[r] = row.py;
        if (!asked)
            continue;
        // Only row 0 or row 1 can satisfy this, and never both, because one needs a fully
        // traversing turret and the other its absence.
        const bool plated = row.aspect == kFront &&
                            ((row.part == kTurret && traverse) || (row.part == kUpperHull && !traverse));
        const bool draws = extraPlates && plated;
        if (draws)
            answer.drawRows |= 1u << r;
        const float share = row.share * factor[row.part];
        // A plate no hit is shared to is only struck when asked for every row, or when it draws.
        if (sharedOnly && !(share > 0.0f) && !draws)
            continue;
        StrikeRow(*this, row.part, row.aspect, row.px, row.py, height, c, emplaced, typeVariant, answer, r);
        answer.shares[r] = share;
    }
    // Skipped rows are counted too, so a row's index always stands for the same part.
    answer.count = n;
}
