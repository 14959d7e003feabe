/*
 * Grades a unit's situation on overlapping fuzzy sets and turns the grades into two scores.
 * FuzzifyUnitSituation spreads each measurement over the grades of a list; the two scoring
 * functions join the lists through small rule tables, take the weighted mean grade and adjust it
 * for the unit's type, cover and the turn. The filling must come first, because it may also give
 * the unit a target that both scores read. Where a unit has no target, a temporary copy may search
 * for one, so that the search does not disturb the unit.
 */
#include "opponent/SituationAssessment.h"

#include <memory>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "opponent/FireOptionScoring.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/ScoringContext.h"
#include "opponent/TargetEvaluation.h"
#include "opponent/UnitCopy.h"
#include "opponent/UnitOperations.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitDistance.h"

namespace {

using L = WeightedChoiceList;

// The rule tables, row by the first judgement's set, column by the second's.
constexpr int8_t kThreatExposure[4][4] = {{3, 3, 3, 3}, {5, 4, 3, 3}, {6, 5, 3, 3}, {6, 5, 4, 3}};
constexpr int8_t kStressExposure[5][4] = {
    {3, 3, 3, 3}, {3, 3, 3, 2}, {3, 3, 2, 1}, {3, 2, 1, 0}, {3, 2, 1, 0}};
constexpr int8_t kDistanceFirePower[4][4] = {{3, 2, 1, 0}, {3, 2, 1, 0}, {2, 2, 1, 0}, {2, 2, 1, 0}};
// Grade 3 leaves the other grade as it is. (1, 2) gives 1, (4, 5) gives 5 and (2, 5) gives 2 + 5 -
// 3 = 4. The table is symmetric, so the order of the two grades does not matter.
constexpr int8_t kGradeCombine[7][7] = {{0, 0, 0, 0, 1, 2, 3}, {0, 1, 1, 1, 2, 3, 4}, {0, 1, 2, 2, 3, 4, 5},
                                        {0, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 4, 5, 6}, {2, 3, 4, 5, 5, 5, 6},
                                        {3, 4, 5, 6, 6, 6, 6}};
constexpr int8_t kStressThreat[5][4] = {{3, 2, 2, 1}, {2, 2, 1, 1}, {2, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}};
constexpr int8_t kExposureFirePower[4][4] = {{3, 2, 1, 0}, {3, 2, 0, 0}, {2, 1, 0, 0}, {2, 1, 0, 0}};

template <int R, int C> int8_t Look(const int8_t (&table)[R][C], int8_t row, int8_t column)
{
    // An index outside the table gives 3 instead of reading past it; 3 is the neutral grade of
    // GradeCombineRule.
    if (row < 0 || row >= R || column < 0 || column >= C)
        return 3;
    return table[row][column];
}

int8_t ThreatExposureRule(int8_t threat, int8_t exposure)
{
    return Look(kThreatExposure, threat, exposure);
}
int8_t StressExposureRule(int8_t stress, int8_t exposure)
{
    return Look(kStressExposure, stress, exposure);
}
int8_t DistanceFirePowerRule(int8_t distance, int8_t firePower)
{
    return Look(kDistanceFirePower, distance, firePower);
}
int8_t StressThreatRule(int8_t stress, int8_t threat)
{
    return Look(kStressThreat, stress, threat);
}
int8_t ExposureFirePowerRule(int8_t exposure, int8_t firePower)
{
    return Look(kExposureFirePower, exposure, firePower);
}
int8_t GradeReachRule(int8_t grade, int8_t reach)
{
    // In its one use the grade is at most 3, since it combines two judgements of 0 to 3 and so is
    // the lower of them. With a reach of 0 to 3 the sum stays within 0 to 6.
    return static_cast<int8_t>(grade + reach);
}

// The rule over (rows, columns) into a new judgement.
L Apply(WeightedChoiceList::Rule rule, const L& rows, const L& columns)
{
    L out;
    // The receiver supplies the columns and the argument the rows. Swapping them would transpose
    // the lookup, which matters for each table except the symmetric kGradeCombine.
    columns.Combine(rule, rows, out);
    return out;
}

// Neighbouring grades overlap, so a value between two peaks counts for both: a stress of 25 lies
// between the peaks at 15 and 35 and belongs to grades 1 and 2.
void FillStress(L& l, float v)
{
    l.AddTrapezoid(0, v, L::kLowest, L::kLowEdge, 0.0f, 5.0f);
    l.AddTrapezoid(1, v, 0.0f, 15.0f, 15.0f, 35.0f);
    l.AddTrapezoid(2, v, 15.0f, 35.0f, 35.0f, 65.0f);
    l.AddTrapezoid(3, v, 35.0f, 65.0f, 65.0f, 105.0f);
    l.AddTrapezoid(4, v, 65.0f, 105.0f, L::kHighEdge, L::kHighest);
}
// The limits must satisfy 0 < a < b < c, since each one ends a slope of one grade and begins a
// slope of the next.
void FillFour(L& l, float v, float a, float b, float c)
{
    l.AddTrapezoid(0, v, L::kLowest, L::kLowEdge, 0.0f, a);
    l.AddTrapezoid(1, v, 0.0f, a, a, b);
    l.AddTrapezoid(2, v, a, b, b, c);
    l.AddTrapezoid(3, v, b, c, L::kHighEdge, L::kHighest);
}
// The grades run against the value: a sight value of 0.95 or more is grade 0, the most exposed,
// and the lowest values are grade 3.
void FillExposure(L& l, float v)
{
    l.AddTrapezoid(0, v, 0.5f, 0.95f, L::kHighEdge, L::kHighest);
    l.AddTrapezoid(1, v, 0.25f, 0.5f, 0.5f, 0.95f);
    l.AddTrapezoid(2, v, 0.1f, 0.25f, 0.25f, 0.5f);
    l.AddTrapezoid(3, v, L::kLowest, L::kLowEdge, 0.1f, 0.25f);
}
// Grades start at the neutral 3, so a missed opportunity can raise the primary score but its
// absence cannot lower it. A value of 0 leaves the threat and exposure grade unchanged in
// GradeCombineRule.
void FillOpportunity(L& l, float v)
{
    l.AddTrapezoid(3, v, L::kLowest, L::kLowEdge, 0.1f, 0.3f);
    l.AddTrapezoid(4, v, 0.0f, 0.3f, 0.3f, 0.7f);
    l.AddTrapezoid(5, v, 0.3f, 0.7f, 0.7f, 1.5f);
    l.AddTrapezoid(6, v, 0.7f, 1.5f, L::kHighEdge, L::kHighest);
}

// The result is taken off the distance to the planned point, so a larger allowance makes the point
// count as nearer and -100 makes it count as farther. With an allowance of 300, a point 700 m away
// has a reach value of 400, which lies between the limits 200 and 600 and so in grades 1 and 2.
float ReachAllowance(Unit& u)
{
    if (u.kind == Unit::kInfantry) {
        int32_t weapon = Unit::kNoWeapon;
        int32_t shotKind = 0;
        const int32_t armed = u.GetWeapon(&weapon, &shotKind, 0);
        // The kind the weapon question reports, not the weapon's row: a team that has its
        // anti-tank weapon out answers kind 1 whatever that weapon's own row says.
        switch (shotKind) {
        case 0:
            return armed != 0 ? 150.0f : (u.IsHeadquarters(nullptr) ? 300.0f : 0.0f);
        case 1:
        case 6:
        case 9:
            return 200.0f;
        case 2:
        case 3:
            return 300.0f;
        case 4:
            return 350.0f;
        case 5:
            return 500.0f;
        case 7:
            return -100.0f;
        default:
            return 0.0f;
        }
    }
    if (u.IsArmored(0, 0))
        return u.HasWeapon(0) ? 300.0f : 550.0f;
    return 900.0f;
}

// Works in both directions: it weighs the fire of units aiming at the assessed unit, and the
// assessed unit's own fire on its target. The ammunition is the shooter's choice for that target.
float MountFire(Unit& shooter, Unit& target)
{
    return shooter.ScoreMountFire(&target, shooter.ChooseAmmunition(&target, 0), false, true, true, 0, 1,
                                  false);
}

// The ammunition the squad still carries, as a share of what it takes to fight.
float AmmunitionFactor(Unit& u)
{
    if (u.kind != Unit::kInfantry || !u.IsSquad())
        return 1.0f;
    // Five rounds give 0.2 + 0.8 * 5 / 15 = 0.47 and 15 give 1. An empty squad keeps 0.2, and more
    // than 15 rounds earn nothing extra.
    const float f = 0.2f + 0.8f * static_cast<float>(u.ammunition[0]) / 15.0f;
    return f > 1.0f ? 1.0f : f;
}

// A copy of the unit for a trial target search: a new unit of its kind given the unit's common
// state and then its kind's own fields. The constructor's figure and look draws are put back, so
// the shared generator moves only as the search itself draws. The copy owns only what it made
// for itself; it shares none of the unit's memory blocks and is in no list.
std::unique_ptr<Unit> MakeAssessmentCopy(Unit& u)
{
    const uint32_t drawsBefore = gRandom.State();
    std::unique_ptr<Unit> copy;
    if (InfantryUnit* infantry = AsInfantry(u)) {
        auto made = std::make_unique<InfantryUnit>();
        CopyUnitCoreFields(made.get(), &u);
        made->CopyOwnFields(*infantry);
        // The copy stands ready to fire: it searches as a unit that is not lying hidden.
        made->orderType = 1;
        copy = std::move(made);
    } else if (VehicleUnit* vehicle = AsVehicle(u)) {
        auto made = std::make_unique<VehicleUnit>();
        CopyUnitCoreFields(made.get(), &u);
        made->CopyOwnFields(*vehicle);
        copy = std::move(made);
    }
    gRandom.Seed(drawsBefore);
    return copy;
}

// Lets the copy pick a target, grades its fire on that target into sets.firePower and returns the
// target, or null when it found none. The copy does not own the returned unit, so the caller can
// use it after the copy is destroyed.
Unit* EstimateFireEffectByCopy(Unit& copy, SituationSets& sets, float factor)
{
    // No route, no target and no target kept from the turn's start: the search starts afresh.
    copy.waypointCount = 0;
    copy.target = nullptr;
    copy.turnStartTarget = nullptr;
    copy.ChooseTargetThisStep(true);
    Unit* t = copy.target;
    if (t) {
        const float k = IsFightingUnit(copy, false) ? 2.0f : 1.0f;
        const float d = UnitDistance3D(copy, *t);
        const int32_t ammunition = copy.ChooseAmmunition(t, 0);
        ScoreFireOptionInto(copy, sets.firePower, *t, ammunition, false, false, false,
                            factor * k * copy.GetDistanceFactor(d), false);
    } else {
        sets.firePower.Add(0, 1.0f, false);
    }
    // The copy lets go of the units it names before it goes: its target (taken above) and the
    // riders, which belong to the unit it was copied from.
    copy.target = nullptr;
    copy.passengers[0] = nullptr;
    copy.passengers[1] = nullptr;
    return t;
}

bool OnCover(Unit& u)
{
    return u.TerrainPropertyAt(1);
}

bool SeesAreaTarget(Unit& u)
{
    return u.areaTarget && u.CanSeePoint(u.areaX, u.areaY);
}

// Turn 10 of 40 gives 0.25 + 0.25 = 0.5. Callers apply it only while EarlyInBattle holds, and at
// that limit of 0.75 the factor reaches 1, so the scaling fades out without a jump.
float EarlyTurnFactor()
{
    if (!gBattle || gBattle->lastTurn <= 0)
        return 1.0f;
    return static_cast<float>(gBattle->currentTurn) / static_cast<float>(gBattle->lastTurn) + 0.25f;
}

bool EarlyInBattle()
{
    return gBattle &&
           static_cast<float>(gBattle->currentTurn) < 0.75f * static_cast<float>(gBattle->lastTurn);
}

} // namespace

int8_t GradeCombineRule(int8_t first, int8_t second)
{
    return Look(kGradeCombine, first, second);
}

void FuzzifyUnitSituation(Unit& u, SituationSets& sets, float distance)
{
    FillStress(sets.stress, u.stress);
    FillFour(sets.distance, distance, 200.0f, 450.0f, 2000.0f);
    FillFour(sets.reach, distance - ReachAllowance(u), 200.0f, 600.0f, 2000.0f);

    float threat = 0.0f;
    Unit* worst = nullptr;
    if (gBattle) {
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* e = static_cast<Unit*>(units.GetAt(i));
            if (!e || !e->active || e->target != &u)
                continue;
            threat += MountFire(*e, u);
            // This ends up as the last unit in the list that aims at u, whatever its share of the
            // threat; the exposure below is traced to its position.
            worst = e;
        }
    }
    // A negative sum counts as no threat.
    threat = threat < 0.0f ? 0.0f : threat;
    FillFour(sets.threat, threat, 0.2f, 0.7f, 3.0f);

    // Armoured vehicles get a fixed grade, with no sight trace. Other units are judged by the
    // sight line to a unit aiming at them, or by the general sight score of their position when
    // none does.
    if (u.kind != Unit::kInfantry && u.IsArmored(0, 0)) {
        sets.exposure.Add(1, 1.0f, false);
    } else if (worst) {
        FillExposure(sets.exposure, u.TraceSightTo(worst->x, worst->y, worst->GetElevation(), false, false,
                                                   false, worst->GetWeaponKind(), false, nullptr));
    } else {
        FillExposure(sets.exposure, u.SightScoreAt(u.x, u.y, true));
    }

    const float f = AmmunitionFactor(u);
    Unit* target = u.target;
    if (target) {
        // A headquarters this close to its target takes the top fire-power grade whatever its
        // weapon and ammunition would score.
        if (u.kind == Unit::kInfantry && u.IsHeadquarters(nullptr) && UnitDistance3D(u, *target) < 150.0f) {
            sets.firePower.Add(3, 1.0f, false);
        } else {
            const float g = u.GetDistanceFactor(UnitDistance3D(u, *target)) * f;
            ScoreFireOptionInto(u, sets.firePower, *target, u.ChooseAmmunition(target, 0), false, false,
                                false, g, false);
        }
    } else if (u.IsPassenger(false) || u.IsArtillerySpotter()) {
        // Without a target of their own, passengers and spotters are not sent through the trial
        // search. A spotter that sees its called point has full fire power, the others none.
        sets.firePower.Add(u.IsArtillerySpotter() && SeesAreaTarget(u) ? 3 : 0, 1.0f, false);
    } else if (u.kind == Unit::kInfantry || u.kind == Unit::kVehicle) {
        if (std::unique_ptr<Unit> copy = MakeAssessmentCopy(u))
            target = EstimateFireEffectByCopy(*copy, sets, f);
        else // not one of the two unit classes: nothing to copy, no fire to estimate
            sets.firePower.Add(0, 1.0f, false);
    }

    // The target may be the unit's own or the one the copy found; either one can send an armoured
    // unit to fight.
    sets.skipAssessment = target && u.IsArmored(0, 0) && target->HasFiringWeapon(false, true) ? 1 : 0;
    // For units that fail this test, a target found by the copy only feeds the fire-power grade
    // and is not handed over.
    if (target && (sets.skipAssessment || IsFightingUnit(u, false))) {
        u.SetTarget(target, 0.0f, 0.0f, 0, 2);
        // The planner's choice: the vehicle's main weapon takes the target on at once.
        if (VehicleUnit* vehicle = AsVehicle(u))
            vehicle->SetEngageFlag(1);
    }
}

float ScoreSituationPrimary(Unit& u, SituationSets& sets)
{
    if (u.GetSpeedClass() < 2 || u.aimTime == 99.0f)
        return 0.0f;
    float best = 0.0f;
    // Other targets are looked for only when the unit has none or its fire on the present one
    // scores below 0.25.
    if (!u.target || MountFire(u, *u.target) < 0.25f) {
        ObjectList* units = gBattle ? &gBattle->UnitList() : nullptr;
        for (int i = 0; units && i < units->Count(); ++i) {
            auto* e = static_cast<Unit*>(units->GetAt(i));
            if (!e || !e->active || e == u.target || e == &u || e->kind == Unit::kFortification ||
                !e->IsActive() || e->IsPassenger(false) || !u.CanTarget(e))
                continue;
            // What counts is an enemy within weapon range that the unit cannot see now, so best
            // measures fire that the present position denies it.
            if (!u.IsWithinWeaponRange(UnitDistance3D(u, *e), 0, 0.5f) || u.CanSeeUnit(e, nullptr))
                continue;
            const float v = ScoreFireOption(u, *e, u.ChooseAmmunition(e, 0), false, true, true, 0, 1, false);
            if (v > best)
                best = v;
        }
    }
    L opportunity;
    FillOpportunity(opportunity, best);
    // r1 and r2 lie in 3 to 6 and press the score up; r3, r4 and r5 lie in 0 to 3 and hold it
    // down. r6 therefore adds the two sides and takes off 3: an r5 of 1 and an r2 of 5 give 3.
    const L r1 = Apply(ThreatExposureRule, sets.threat, sets.exposure);
    const L r2 = Apply(GradeCombineRule, opportunity, r1);
    const L r3 = Apply(StressExposureRule, sets.stress, sets.exposure);
    const L r4 = Apply(DistanceFirePowerRule, sets.distance, sets.firePower);
    const L r5 = Apply(GradeCombineRule, r3, r4);
    const L r6 = Apply(GradeCombineRule, r5, r2);
    float s = r6.WeightedMeanIndex();

    const bool opponent = gSideCodeIsOpponent;
    const bool cover = OnCover(u);
    if (u.kind == Unit::kVehicle) {
        if (!u.target)
            s += 0.5f;
        if (!opponent)
            s += 1.0f;
        if (u.HasFiringWeapon(false, true)) {
            VehicleUnit* v = AsVehicle(u);
            s += v && v->HasTurret() ? 1.0f : 0.5f;
        }
    } else if (u.kind == Unit::kInfantry && u.IsSquad()) {
        s -= opponent ? 0.6f : 1.5f;
    } else if (u.kind == Unit::kInfantry && u.IsHeadquarters(nullptr)) {
        s -= opponent ? 0.6f : 0.3f;
    } else if (u.IsArtillerySpotter()) {
        // In cover with its called point in sight, a spotter gets a score so low that the later
        // adjustments cannot lift it back among ordinary scores.
        if (SeesAreaTarget(u))
            s = cover ? -9999.0f : s * 0.5f;
        else
            s *= 0.75f;
    } else if (IsFightingUnit(u, true) && cover) {
        // The deduction for being in cover: an opponent unit of speed class 2 with a target loses
        // 1.2 + 0.5 = 1.7.
        float k = !opponent ? 0.2f : (u.GetSpeedClass() <= 2 ? 1.2f : 0.6f);
        if (u.target)
            k += 0.5f;
        s -= k;
    }
    // The scaling comes before the last two adjustments, so the bonus for open ground and the
    // deduction for aiming count in full on any turn.
    if (opponent && EarlyInBattle())
        s *= EarlyTurnFactor();
    if (opponent && u.kind == Unit::kInfantry && !cover)
        s += 1.0f;
    if (u.target)
        s -= 0.5f * static_cast<float>(u.aimCounter);
    return s;
}

// The distance goes unused here because it already entered through sets.reach.
float ScoreSituationSecondary(Unit& u, SituationSets& sets, float)
{
    if (u.GetSpeedClass() < 2 || u.aimTime == 99.0f)
        return 0.0f;
    if (u.kind == Unit::kVehicle && gBattle) {
        const int32_t t = u.GetTerrainType();
        // This value outweighs whatever the grading could give, so a vehicle on these terrain
        // types skips it altogether.
        if (t >= 51 && t <= 61)
            return 9999.0f;
    }
    if (u.IsArtillerySpotter() && gBattle) {
        // A spotter scores 0 through turn 3; in turns 4 to 6 a random draw decides whether it is
        // graded at all, so repeated calls can differ.
        if (gBattle->currentTurn < 4)
            return 0.0f;
        if (gBattle->currentTurn < 7 && RandomInt(2) == 0)
            return 0.0f;
    }
    // q1, q2 and q3 stay within 0 to 3 and reach adds up to 3 more. Grades of 2 and 3 combine to
    // 2, and a reach of 3 makes that 5.
    const L q1 = Apply(StressThreatRule, sets.stress, sets.threat);
    const L q2 = Apply(ExposureFirePowerRule, sets.exposure, sets.firePower);
    const L q3 = Apply(GradeCombineRule, q1, q2);
    const L q4 = Apply(GradeReachRule, q3, sets.reach);
    float s = q4.WeightedMeanIndex();

    const bool opponent = gSideCodeIsOpponent;
    const bool cover = OnCover(u);
    if (u.kind == Unit::kInfantry) {
        // For a fighting team the small bonus needs both no target and a side other than the
        // opponent's; in the other cases it loses 0.9.
        if (u.IsSquad())
            s += 0.15f;
        else if (u.IsHeadquarters(nullptr))
            s -= 0.2f;
        else if (IsFightingUnit(u, true))
            s += !u.target && !opponent ? 0.3f : -0.9f;
        if (!u.target && !u.areaTarget)
            s += 0.5f;
        // This replaces what was added so far, but the adjustments below still apply, so a spotter
        // in cover need not end at 0.
        if (u.IsArtillerySpotter() && SeesAreaTarget(u))
            s = cover ? 0.0f : s * 0.5f;
        if (!cover)
            s += 1.5f;
    } else if (!u.HasFiringWeapon(false, true) && !u.passengers[0] && !u.passengers[1]) {
        s -= 0.5f;
    }
    // The bonus for side code 2 is reached only when the early scaling was not applied.
    if (opponent && EarlyInBattle())
        s *= EarlyTurnFactor();
    else if (gBattle && gBattle->sideCode == 2)
        s += 1.5f;
    // This comes on top of the 1.5 already added above, so such infantry out of cover gains 3 in
    // all.
    if (!opponent && u.kind == Unit::kInfantry && !cover)
        s += 1.5f;
    return s;
}

void AssessUnitSituation(Unit& unit, float distance, float* primary, float* secondary)
{
    // Both scores share one filling of the sets, so the target search and any change of target
    // happen once per assessment.
    SituationSets sets;
    FuzzifyUnitSituation(unit, sets, distance);
    if (sets.skipAssessment) {
        if (primary)
            *primary = 0.0f;
        if (secondary)
            *secondary = 0.0f;
        return;
    }
    // Either pointer may be null, and the score it stands for is then not computed.
    if (primary)
        *primary = ScoreSituationPrimary(unit, sets);
    if (secondary)
        *secondary = ScoreSituationSecondary(unit, sets, distance);
}
