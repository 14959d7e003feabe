#include "opponent/GroupOrders.h"

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "opponent/ComputerThinkingWindow.h"
#include "opponent/Distance.h"
#include "opponent/ObjectiveAdvance.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/SituationAssessment.h"
#include "opponent/WorkList.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

uint8_t gObjectiveFixed = 0;
float gSupportRadius = 60.0f;

namespace {

// Turning toward the target.
constexpr int32_t kOrderFace = 37;
// A waypoint of this order type alone does not make a squad a moving one.
constexpr int32_t kOrderTypeStill = 17;
// A unit heading for a fixed objective and this close to it is not held back.
constexpr float kFixedObjectiveReach = 150.0f;
// Enemy infantry this close to a unit that ran into contact on its way keeps it where it is.
constexpr float kContactReach = 100.0f;
constexpr float kHiddenScore = -9999.0f;

// One rated unit of the group.
class UnitRating : public RootObject {
  public:
    explicit UnitRating(Unit* u) : unit(u) {}
    Unit* unit;
    float primary = 0.0f;
    float secondary = 0.0f;
    float combined = 0.0f;
    float distance = 0.0f;
};

// What the callbacks of one group's orders share.
struct RunContext {
    WorkList* ratings = nullptr;
    PointerList* moved = nullptr;
    int32_t limit = 0;
    ObjectiveGroup* objective = nullptr;
    bool secondaryWanted = false;
    bool earlyTurn = false;
    PlanGroup* group = nullptr;
    int32_t ratedAtStart = 0;
    Unit* subject = nullptr;
};

void AdvanceProgress()
{
    if (gThinkingWindow)
        gThinkingWindow->Advance();
}

bool OnAvoidedGround(Unit& unit)
{
    const int32_t terrain = unit.GetTerrainType();
    return unit.kind == Unit::kVehicle && terrain >= 51 && terrain <= 61;
}

bool IsInfantrySquad(Unit& unit)
{
    return unit.kind == Unit::kInfantry && unit.IsSquad();
}

float Distance3DBetween(Unit& a, Unit& b)
{
    return Distance3D(a.x, a.y, a.GetElevation(), b.x, b.y, b.GetElevation());
}

float MenShare(Unit& unit)
{
    const int32_t starting = unit.GetStartingMen();
    // A unit that never had men has no share of them left.
    if (starting <= 0)
        return 0.0f;
    return static_cast<float>(unit.GetRemainingMen()) / static_cast<float>(starting);
}

bool IsArmedInfantry(Unit& unit)
{
    if (unit.IsSquad())
        return true;
    int32_t weapon = Unit::kNoWeapon;
    unit.GetWeapon(&weapon, nullptr, 0);
    return weapon != Unit::kNoWeapon;
}

// An enemy squad or armed team near the unit (across the ground), able and at least half strong.
bool IsNearbyEnemyInfantry(RootObject* item, void* context)
{
    auto& enemy = *static_cast<Unit*>(item);
    Unit& unit = *static_cast<Unit*>(context);
    if (enemy.kind != Unit::kInfantry || !enemy.active || SideNumberOf(enemy.side) == gPlannedSide)
        return false;
    if (!enemy.IsEffective() || MenShare(enemy) < 0.5f || !IsArmedInfantry(enemy))
        return false;
    return Distance2D(enemy.x, enemy.y, unit.x, unit.y) <= kContactReach;
}

// A squad of the unit's side under way close by (the unit itself counts).
bool IsMovingSquadNear(RootObject* item, void* context)
{
    auto& other = *static_cast<Unit*>(item);
    Unit& unit = *static_cast<Unit*>(context);
    if (!other.active || other.side != unit.side || !IsInfantrySquad(other))
        return false;
    const bool moving = other.waypointCount >= 2 ||
                        (other.waypointCount == 1 && other.waypoints[0].orderType != kOrderTypeStill);
    return moving && other.IsEffective() && Distance3DBetween(other, unit) <= gSupportRadius;
}

// A squad of the group close to the lone mover that goes along with it when it can.
bool IsFollowerNear(RootObject* item, void* context)
{
    auto& rating = *static_cast<UnitRating*>(item);
    auto& run = *static_cast<RunContext*>(context);
    Unit& unit = *rating.unit;
    if (!IsInfantrySquad(unit) || Distance2D(unit.x, unit.y, run.subject->x, run.subject->y) > gSupportRadius)
        return false;
    if (!(RandomUnit() < 0.75f * rating.secondary))
        return false;
    return run.group->AdvanceUnit(unit, *run.objective, nullptr) != 0;
}

void RateGroupUnit(RootObject* item, void* context)
{
    auto& rating = *static_cast<UnitRating*>(item);
    auto& run = *static_cast<RunContext*>(context);
    Unit& unit = *rating.unit;
    rating.distance =
        run.objective ? unit.DistanceToGroundPoint(run.objective->centreX, run.objective->centreY) : 0.0f;
    rating.secondary = 0.0f;
    run.group->AssessUnit(unit, rating.distance, &rating.primary,
                          run.secondaryWanted ? &rating.secondary : nullptr);
    if (run.earlyTurn && gBattle && gBattle->lastTurn > 0) {
        const int32_t terrain = unit.GetTerrainType();
        const float ratio = static_cast<float>(gBattle->currentTurn) / static_cast<float>(gBattle->lastTurn);
        // Early on, units in good cover are readier to stay there.
        if (terrain >= 5 && terrain <= 8 && ratio < 0.333f)
            rating.primary = rating.primary * ratio * 3.0f;
    }
}

} // namespace

float FrontRunnerShare(Unit& unit)
{
    if (unit.kind == Unit::kInfantry) {
        if (unit.IsHeadquarters(nullptr))
            return 0.45f;
        if (unit.IsArtillerySpotter())
            return 0.64f;
        return unit.HasWeapon(0) ? 0.5f : 0.25f;
    }
    if (unit.kind == Unit::kVehicle) {
        if (!unit.IsArmored(0, 0))
            return 0.75f;
        auto* vehicle = dynamic_cast<VehicleUnit*>(&unit);
        switch (vehicle ? vehicle->GetArmorCoverage(0) : -1) {
        case 2:
            return 0.7f;
        case 1:
            return 0.55f;
        case 0:
            return unit.HasWeapon(0) ? 0.35f : 0.45f;
        default:
            return 0.25f;
        }
    }
    return 0.25f;
}

namespace {

// The units nearest the objective want to push on less, so the group does not string out.
void DampenFrontRunners(int index, RootObject* item, void* context)
{
    auto& rating = *static_cast<UnitRating*>(item);
    auto& run = *static_cast<RunContext*>(context);
    if (gObjectiveFixed && rating.distance < kFixedObjectiveReach)
        return;
    Unit& unit = *rating.unit;
    const float share = FrontRunnerShare(unit);
    if (!(static_cast<float>(index + 1) < static_cast<float>(run.ratings->Count()) * share))
        return;
    const int32_t terrain = unit.GetTerrainType();
    if (unit.kind == Unit::kVehicle && (terrain == 13 || terrain == 14 || (terrain >= 51 && terrain <= 61)))
        return;
    rating.secondary *= 0.2f;
}

void CombineScores(RootObject* item, void*)
{
    auto& rating = *static_cast<UnitRating*>(item);
    rating.combined = rating.primary - 0.5f * rating.secondary;
}

void CombineScoresHidingStill(RootObject* item, void* context)
{
    CombineScores(item, context);
    auto& rating = *static_cast<UnitRating*>(item);
    if (rating.unit->hide)
        rating.combined = kHiddenScore;
}

int CompareDistanceAscending(RootObject* a, RootObject* b, void*)
{
    const float da = static_cast<UnitRating*>(a)->distance;
    const float db = static_cast<UnitRating*>(b)->distance;
    return da < db ? -1 : (da > db ? 1 : 0);
}

int CompareCombinedDescending(RootObject* a, RootObject* b, void*)
{
    const float ca = static_cast<UnitRating*>(a)->combined;
    const float cb = static_cast<UnitRating*>(b)->combined;
    return ca > cb ? -1 : (ca < cb ? 1 : 0);
}

int CompareSecondaryDescending(RootObject* a, RootObject* b, void*)
{
    const float sa = static_cast<UnitRating*>(a)->secondary;
    const float sb = static_cast<UnitRating*>(b)->secondary;
    return sa > sb ? -1 : (sa < sb ? 1 : 0);
}

// The best-placed units below the limit move to better ground when their situation asks for it.
bool TryPlanMovement(int index, RootObject* item, void* context)
{
    auto& rating = *static_cast<UnitRating*>(item);
    auto& run = *static_cast<RunContext*>(context);
    if (index >= run.limit)
        return false;
    bool ask = rating.primary > 3.0f;
    if (!ask)
        ask = rating.primary >= 2.0f + RandomFloat(0.2f) && rating.secondary < 2.3f + RandomFloat(0.4f);
    if (!ask || rating.unit->PlanMovement(true, false) == 0)
        return false;
    AdvanceProgress();
    return true;
}

bool TryAdvanceToObjective(int index, RootObject* item, void* context)
{
    auto& rating = *static_cast<UnitRating*>(item);
    auto& run = *static_cast<RunContext*>(context);
    Unit& unit = *rating.unit;
    const float t = 0.8f * rating.secondary - 1.3f;
    bool tries = index < run.limit && RandomUnit() < t;
    if (!tries)
        tries = OnAvoidedGround(unit);
    if (!tries)
        return false;
    uint8_t contact = 0;
    if (run.group->AdvanceUnit(unit, *run.objective, &contact) == 0)
        return false;
    if (contact && gBattle && gBattle->UnitList().FindFirst(IsNearbyEnemyInfantry, &unit)) {
        // Ran into the enemy on the way: hold here rather than walk into them.
        unit.ClearWaypoints();
        return false;
    }
    run.moved->Append(&unit);
    AdvanceProgress();
    return true;
}

int32_t CountGroupUnitsNear(PlanGroup& group, Unit& unit)
{
    int32_t n = 0;
    for (int i = 0; i < group.Count(); ++i) {
        auto* other = static_cast<Unit*>(group.GetAt(i));
        if (other != &unit && Distance2D(other->x, other->y, unit.x, unit.y) <= gSupportRadius)
            ++n;
    }
    return n;
}

// A squad that set off alone takes a nearby squad of the group along, or, with a target and
// friends about it, stays with them. Only the look for a squad already under way near it counts
// the height between them; who goes along and who is about is measured across the ground.
void SupportLoneInfantry(RootObject* item, void* context)
{
    Unit& unit = *static_cast<Unit*>(item);
    auto& run = *static_cast<RunContext*>(context);
    if (unit.kind != Unit::kInfantry || !gBattle)
        return;
    if (gBattle->UnitList().FindFirst(IsMovingSquadNear, &unit))
        return;
    run.subject = &unit;
    const int index = run.ratings->FindIndex(
        [](int, RootObject* rating, void* c) { return IsFollowerNear(rating, c); }, &run);
    if (index >= 0) {
        run.ratings->RemoveAt(index, true);
        AdvanceProgress();
        return;
    }
    if (!unit.target)
        return;
    if (run.ratedAtStart >= 4 + RandomInt(4) && CountGroupUnitsNear(*run.group, unit) >= 2)
        unit.ClearWaypoints();
}

bool AdvanceStrongSquad(RootObject* item, void* context)
{
    auto& rating = *static_cast<UnitRating*>(item);
    auto& run = *static_cast<RunContext*>(context);
    Unit& unit = *rating.unit;
    if (!IsInfantrySquad(unit) || unit.GetRemainingMen() <= 4)
        return false;
    if (run.group->AdvanceUnit(unit, *run.objective, nullptr) == 0)
        return false;
    AdvanceProgress();
    return true;
}

void PlanPoolMove(RootObject* item, void* context)
{
    auto& rating = *static_cast<UnitRating*>(item);
    rating.unit->PlanIdleMove(*static_cast<int32_t*>(context));
    AdvanceProgress();
}

// A unit left without a move stops where it is; an armoured one with a gun faces its target.
void SettleUnmovedUnit(RootObject* item, void*)
{
    Unit& unit = *static_cast<UnitRating*>(item)->unit;
    unit.ClearWaypoints();
    if (unit.kind == Unit::kVehicle && (unit.passengers[0] || unit.passengers[1])) {
        for (Unit* rider : unit.passengers)
            if (rider)
                rider->PlanMovement(true, true);
        unit.replanWord = 1;
    }
    if (unit.IsArmored(0, 0) && unit.HasFiringWeapon(false, false) && unit.IsCommandAllowed(kOrderFace) &&
        unit.target)
        unit.IssueOrder(unit.target->x, unit.target->y, kOrderFace, nullptr, true, false, false, true);
    AdvanceProgress();
}

void HeadForObjective(RunContext& run)
{
    WorkList& ratings = *run.ratings;
    gObjectiveFixed = run.objective->fixed;
    run.secondaryWanted = true;
    run.earlyTurn = false;
    ratings.ForEach(RateGroupUnit, &run);
    ratings.Sort(CompareDistanceAscending, nullptr);
    ratings.ForEachIndexed(DampenFrontRunners, &run);
    ratings.ForEach(CombineScores, &run);
    ratings.Sort(CompareCombinedDescending, nullptr);
    run.limit = ratings.Count() / 2 > 1 ? ratings.Count() / 2 : 1;
    ratings.RemoveIfIndexed(TryPlanMovement, &run, true);

    ratings.Sort(CompareSecondaryDescending, nullptr);
    const auto m = static_cast<int32_t>(static_cast<float>(ratings.Count()) * 0.75f);
    run.limit = m > 1 ? m : 1;
    ratings.RemoveIfIndexed(TryAdvanceToObjective, &run, true);

    gSupportRadius = 60.0f;
    run.moved->ForEach(SupportLoneInfantry, &run);

    const float bar = 0.6f + RandomFloat(0.1f);
    if (run.ratedAtStart > 0 &&
        static_cast<float>(ratings.Count()) / static_cast<float>(run.ratedAtStart) > bar)
        ratings.RemoveIf(AdvanceStrongSquad, &run, true);
}

// Holding an objective or released: only the units whose place has grown bad move.
void HoldGround(RunContext& run)
{
    WorkList& ratings = *run.ratings;
    run.secondaryWanted = false;
    run.earlyTurn = true;
    ratings.ForEach(RateGroupUnit, &run);
    ratings.ForEach(CombineScoresHidingStill, &run);
    ratings.Sort(CompareCombinedDescending, nullptr);
    run.limit = ratings.Count() / 2;
    ratings.RemoveIfIndexed(TryPlanMovement, &run, true);
}

} // namespace

void PlanGroup::AssessUnit(Unit& unit, float distance, float* primary, float* secondary)
{
    AssessUnitSituation(unit, distance, primary, secondary);
}

int32_t PlanGroup::AdvanceUnit(Unit& unit, ObjectiveGroup& objective, uint8_t* contact)
{
    return PlanAdvanceToObjective(unit, objective, contact);
}

bool IsRatedForOrders(Unit& unit)
{
    if (!unit.active || unit.kind == Unit::kFortification || unit.kind == Unit::kAircraft)
        return false;
    // A captured unit serves the side that holds it.
    if ((SideNumberOf(unit.side) == gPlannedSide) == unit.IsCaptured())
        return false;
    if (unit.kind == Unit::kInfantry && unit.IsPassenger(false))
        return false;
    if (unit.GetMoraleState() >= 5)
        return false;
    // A vehicle carried by another is left out too. No vehicle of the game rides another, so a
    // vehicle always answers no here.
    if (unit.kind == Unit::kVehicle && unit.IsPassenger(false))
        return false;
    return true;
}

void PlanGroup::GiveOrders()
{
    WorkList ratings;
    PointerList moved;
    moved.Initialize();
    moved.DisownItems();
    RunContext run;
    run.ratings = &ratings;
    run.moved = &moved;
    run.group = this;
    for (int i = 0; i < Count(); ++i) {
        auto* unit = static_cast<Unit*>(GetAt(i));
        if (!unit || !IsRatedForOrders(*unit))
            continue;
        unit->replanWord = 0;
        unit->commandDelay = 0.0f;
        ratings.Append(new UnitRating(unit));
    }
    run.ratedAtStart = ratings.Count();
    ObjectList* objectives = gBattle ? gBattle->objectiveGroups : nullptr;
    auto objectiveAt = [objectives](int32_t index) -> ObjectiveGroup* {
        if (!objectives || index < 0 || index >= objectives->Count())
            return nullptr;
        return static_cast<ObjectiveGroup*>(objectives->GetAt(index));
    };

    if (kind >= kPlanHeading) {
        run.objective = objectiveAt(kind - kPlanHeading);
        if (run.objective)
            HeadForObjective(run);
    } else if (kind >= kPlanHolding) {
        run.objective = objectiveAt(kind - kPlanHolding);
        if (run.objective)
            HoldGround(run);
    } else if (kind == kPlanReleased) {
        HoldGround(run);
    } else if (kind == kPlanDropouts || kind == kPlanPool) {
        int32_t flag = kind == kPlanPool ? 1 : 0;
        ratings.ForEach(PlanPoolMove, &flag);
        ratings.RemoveAll(true);
    }
    ratings.ForEach(SettleUnmovedUnit, nullptr);
    ratings.RemoveAll(true);
}
