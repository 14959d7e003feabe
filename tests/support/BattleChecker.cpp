#include "support/BattleChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <sstream>

#include "battle/BattleEvent.h"
#include "battle/Operation.h"
#include "battle/ShotRecord.h"
#include "battle/UnitGroup.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapMark.h"
#include "map/MapStructure.h"
#include "map/SightAnswerMemo.h"
#include "map/SightFloor.h"
#include "unitkinds/AirUnit.h"
#include "unitkinds/FortificationUnit.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/fire/CraterFigures.h"
#include "units/fire/RoundBlast.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr float kMostStress = 1500.0f;
constexpr float kStepSeconds = 0.025f;
constexpr float kMphToMetresPerSecond = 0.4473f;
constexpr int32_t kStepsAMinute = Battle::kMinuteSteps + 1;
// The chance below which a sound rule is taken never to reach a bound.
constexpr double kNeverChance = 1e-6;
// A ground mark covers no more than one 20 m cell: half of it, as the marks keep their size.
constexpr float kWidestMarkRadius = 10.0f;
// The fine cells are 2 m: a cell whose centre is this near a mark's edge may take its type.
constexpr float kFineCellReach = 1.5f;
constexpr size_t kFailuresKept = 40;
// A blast shakes a building whose centre lies within 40 m; the centre lies within half a 20 m cell
// of the building's middle.
constexpr float kBlastReach = 50.0f;
// A countdown's step, and the slack of float sums of it.
constexpr float kCountdownStep = 0.025f;
constexpr float kCountdownSlack = 1e-3f;
// A unit's reaction clock falls only to a fresh start: a roll (a buttoned-up crew's 240 steps
// below zero at the lowest), or a rule's 800 or 1,200 steps, counted on by the step that set it.
constexpr int32_t kLowestClockStart = -240;
constexpr int32_t kHighestClockStart = 1201;
// The vehicle order that holds a delay at a floor while its gun fires (the delayed move).
constexpr int32_t kDelayedMoveOrder = 14;
// A reaction to fire cuts a moving unit's delay to at most 50 s less its stress.
constexpr float kReactionDelayCut = 50.0f;
// How near fire, an enemy or a tank must come to count as keeping a unit's stress up: well past
// the reach of a near miss, a blast, a close assault and the run-over threat.
constexpr float kFireReach = 250.0f;
constexpr float kEnemyReach = 150.0f;
constexpr float kTrackReach = 100.0f;
// A steady unit whose stress climbs to the steadiness mark is held just under it.
constexpr float kSteadyHold = 349.0f;
// The steadiness mark a steady unit's roll holds it under, and the roll's answer for steady.
constexpr float kSteadinessMark = 350.0f;
constexpr uint32_t kSteadyRoll = 2;

bool Finite(float v)
{
    return std::isfinite(v);
}

// An obstacle's footprint, stamped into the ground as its terrain type.
struct StampedObstacle {
    int32_t type = 0;
    float xs[4] = {};
    float ys[4] = {};

    // Whether the point lies within the footprint, or within reach of its edges.
    bool Covers(float x, float y, float reach) const
    {
        bool inside[2] = {true, true};
        for (int e = 0; e < 4; ++e) {
            const float ex = xs[(e + 1) % 4] - xs[e];
            const float ey = ys[(e + 1) % 4] - ys[e];
            const float length = std::hypot(ex, ey);
            if (length <= 0.0f)
                continue;
            const float side = (ex * (y - ys[e]) - ey * (x - xs[e])) / length;
            inside[0] = inside[0] && side >= -reach;
            inside[1] = inside[1] && side <= reach;
        }
        return inside[0] || inside[1];
    }
};
// The landings that score the ground: shells, bombs and rockets (shot kinds 1 to 5) and a charge
// placed by hand (8). A mark's event is due four steps after the step it was laid at.
constexpr int32_t kChargeShot = 8;
constexpr int32_t kMarkEventDelay = 4;
constexpr int32_t kSmokeRound = 5;

bool LaysMarks(int32_t shotKind)
{
    return (shotKind >= 1 && shotKind <= 5) || shotKind == kChargeShot;
}

// The widest mark (m across) a landing of the weapon's round may leave: the mark of the weapon's
// high-explosive round (a charge's own blast for a charge). A round of another kind bursts with a
// tenth of its weight as filler, cut by its kind's fraction: so one heavier than the shell (a
// canister load), or of a weapon with no shell, is held to the mark of its own weight burst
// whole. A smoke round is held to the shell alone.
float HighExplosiveMarkAcross(int32_t shotKind, int32_t weapon, int32_t roundKind)
{
    float blast = LandingMarkBlast(shotKind, weapon, 0);
    const int32_t row = shotKind == kChargeShot || roundKind == kSmokeRound
                            ? 0
                            : FindWeaponRound(2, weapon, roundKind, nullptr);
    if (row != 0) {
        const WeaponRecord& record = gWeaponTable.Row(weapon);
        blast =
            std::max(blast, BurstStrength(gRoundTable.Row(row).mass, 0.1f, static_cast<int32_t>(record.kind),
                                          static_cast<int32_t>(record.barrels), 0));
    }
    return blast > 0.0f ? ImpactMarkAcross(blast) : 0.0f;
}

// Whether the enemy has the unit in sight: spotted, and the contact not lost since.
bool InEnemySight(const Unit& unit)
{
    return unit.spottedLevel > 2 && !unit.contactLost;
}

} // namespace

BattleChecker::BattleChecker(std::string name, bool unitsEveryStep)
    : name_(std::move(name)), unitsEveryStep_(unitsEveryStep)
{
}

BattleChecker::~BattleChecker()
{
    Detach();
}

int32_t BattleChecker::ArrivalRollsBound(float chance)
{
    if (!(chance > 0.0f))
        return 0;
    if (chance >= 1.0f)
        return 1;
    // The group fails a roll when the draw is above its chance.
    return static_cast<int32_t>(std::ceil(std::log(kNeverChance) / std::log1p(-static_cast<double>(chance))));
}

float BattleChecker::LongestSetupSeconds(int32_t typeIndex, int32_t quality)
{
    // The set-up time by the weapon's weight class (or, for lighter weapons, the team's speed
    // class), less for better men and for types set up quickly; a minute of it at factor 1, the
    // most any rule imposes.
    const InfantryTypeRecord& type = gInfantryTypeTable.Row(typeIndex);
    float b = 0.5f;
    switch (type.sizeClass) {
    case 4:
        b = 1.25f;
        break;
    case 5:
        b = 1.5f;
        break;
    case 6:
    case 7:
        b = 2.0f;
        break;
    case 8:
        b = 4.0f;
        break;
    case 9:
        b = 8.0f;
        break;
    case 10:
        b = 20.0f;
        break;
    default:
        b = type.speedClass == 1 ? 1.0f : type.speedClass == 2 ? 0.8f : 0.5f;
        break;
    }
    const float q = static_cast<float>(std::min(quality, 5));
    float t = (0.026667f * q * q - 0.30333f * q + 1.5f) * b;
    if (type.flags & 0x2)
        t *= 0.6f;
    return 60.0f * t;
}

int32_t BattleChecker::BoggedMinutesBound(int32_t quality)
{
    // The crew's roll a step: (0.002 q + 0.01) per second of the step; the minute it sank in
    // counts whole as well.
    const double chance = (0.002 * quality + 0.01) * kStepSeconds;
    const double perMinute = -std::log1p(-chance) * kStepsAMinute;
    return static_cast<int32_t>(std::ceil(-std::log(kNeverChance) / perMinute)) + 1;
}

void BattleChecker::Attach(Battle& battle)
{
    Detach();
    battle_ = &battle;
    battle.stepObserver = this;
    seen_.clear();
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        Seen s;
        s.men = unit->GetRemainingMen();
        s.casualties = unit->casualties;
        std::copy(std::begin(unit->ammunition), std::end(unit->ammunition), s.ammunition);
        if (auto* infantry = dynamic_cast<InfantryUnit*>(unit))
            s.splitPartner = infantry->splitPartner;
        s.side = unit->side.IsAxis() ? 0 : 1;
        seen_[unit] = s;
    }
    phase_ = "set-up";
    turn_ = battle.currentTurn;
    minuteEvents_.clear();
    landings_.clear();
    struckRounds_.clear();
    lastStepStructures_.clear();
    minuteStructures_.clear();
    firePoints_.clear();
    aimedAt_.clear();
    stepStates_.clear();
    stressAtStart_.clear();
    disturbed_.clear();
    failedRolls_.clear();
    step_ = -1;
    waiting_.clear();
    NoteWaitingGroups();
    // Each side's men as the battle starts: in the list and still to come; none lost yet.
    waitingMen_.clear();
    for (const SideNumber side : {kAxisSide, kAlliedSide}) {
        ObjectList& groups = battle.UnitGroups(side);
        for (int g = 0; g < groups.Count(); ++g) {
            ObjectList& members = static_cast<UnitGroup*>(groups.GetAt(g))->Units();
            for (int i = 0; i < members.Count(); ++i) {
                auto* unit = static_cast<Unit*>(members.GetAt(i));
                waitingMen_[unit] = {unit->side.IsAxis() ? 0 : 1, unit->GetRemainingMen()};
            }
        }
    }
    for (int side = 0; side < 2; ++side) {
        sideLost_[side] = 0;
        sideTotal_[side] = 0;
    }
    for (const auto& [unit, s] : seen_)
        sideTotal_[s.side] += std::max(s.men, 0);
    sideSeen_ = seen_;
    stressAtEnd_.clear();
    pathBoxes_.clear();
    for (const auto& [unit, w] : waitingMen_)
        sideTotal_[w.first] += w.second;
    TakeMapBaseline(true);
}

void BattleChecker::Detach()
{
    if (battle_ && battle_->stepObserver == this)
        battle_->stepObserver = nullptr;
    battle_ = nullptr;
}

int64_t BattleChecker::Checks() const
{
    int64_t n = 0;
    for (const auto& [name, t] : tallies_)
        n += t.checks;
    return n;
}

int64_t BattleChecker::Broken() const
{
    int64_t n = 0;
    for (const auto& [name, t] : tallies_)
        n += t.broken;
    return n;
}

std::string BattleChecker::Summary() const
{
    std::ostringstream out;
    out << name_ << ": " << Checks() << " checks, " << Broken() << " broken";
    // KESTRIN_CHECKER_TALLIES set: every invariant's tally, held or not.
    const bool every = std::getenv("KESTRIN_CHECKER_TALLIES") != nullptr;
    for (const auto& [name, t] : tallies_)
        if (t.broken > 0 || every)
            out << "; " << name << " " << t.broken << " of " << t.checks;
    return out.str();
}

bool BattleChecker::Broke(const char* invariant, const std::string& what)
{
    ++tallies_[invariant].broken;
    // One line for each invariant and unit (or map thing): a state broken for many steps on end
    // is told once, with the step it was first seen.
    const std::string key = std::string(invariant) + what.substr(0, what.find(" ("));
    if (!told_.insert(key).second)
        return false;
    if (failures_.size() < kFailuresKept) {
        std::ostringstream out;
        out << name_ << ", turn " << turn_ << " " << phase_;
        if (step_ >= 0)
            out << " step " << step_;
        out << ": " << invariant << ": " << what;
        failures_.push_back(out.str());
    }
    return false;
}

std::string BattleChecker::Where(const Unit* unit) const
{
    std::ostringstream out;
    const int index = battle_ ? battle_->UnitList().IndexOf(unit) : -1;
    out << "unit " << index << " (kind " << unit->kind << ", type " << unit->typeIndex << ", side byte "
        << (unit->side.IsAxis() ? 0 : 1) << ", at " << unit->x << ", " << unit->y << ")";
    return out.str();
}

void BattleChecker::AfterStep(Battle& battle, int32_t step)
{
    if (&battle != battle_)
        return;
    NoteLandings(step);
    CheckStruckRounds();
    NoteStructures();
    if (!unitsEveryStep_ && step % 40 != 39)
        return;
    phase_ = "minute";
    turn_ = battle.currentTurn;
    if (step == 0) {
        // The stress each unit starts the minute with, past the orders' own (a panic order raises
        // it as the minute begins); the first step has taken its first recovery round.
        stressAtStart_.clear();
        stressAtEnd_.clear();
        disturbed_.clear();
        pathBoxes_.clear();
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if ((unit->kind == Unit::kInfantry || unit->kind == Unit::kVehicle) && unit->active &&
                unit->removed == 0 && unit->stress > 0.0f)
                stressAtStart_[unit] = unit->stress;
            // A waiting aircraft comes at the latest when no more than four turns remain: its
            // first step of the minute rolled, with the battle's length as it stands now.
            if (auto* aircraft = dynamic_cast<AirUnit*>(unit); aircraft && unit->active && unit->removed == 0)
                Check("a waiting aircraft comes once four turns remain",
                      !(aircraft->flightState == AirUnit::kWaiting &&
                        battle.lastTurn - battle.currentTurn <= 4),
                      [&] {
                          return std::string(Where(unit) + " still waiting, turn " +
                                             std::to_string(battle.currentTurn) + " of " +
                                             std::to_string(battle.lastTurn));
                      });
        }
    }
    CheckUnits(step);
    if (unitsEveryStep_ && step <= Battle::kMinuteSteps && (step == 0 || step % 40 == 39))
        NoteDisturbances(step);
    if (step == Battle::kMinuteSteps) {
        stressAtEnd_.clear();
        for (const auto& [unit, stress] : stressAtStart_) {
            const auto* infantry =
                unit->kind == Unit::kInfantry ? static_cast<const InfantryUnit*>(unit) : nullptr;
            // Still in play, unseen, and not a squad's half (a split or rejoin mixes the halves'
            // stress).
            if (!disturbed_.count(unit) && unit->active && unit->removed == 0 && !InEnemySight(*unit) &&
                !(infantry && infantry->splitPartner))
                stressAtEnd_[unit] = unit->stress;
        }
    }
    // The clouds are taken away each second of the minute, not in the tail after it: one whose
    // time runs out there goes at the next minute's first second.
    if (step % 40 == 39 && step <= Battle::kMinuteSteps)
        CheckClouds(step);
}

void BattleChecker::CheckClouds(int32_t step)
{
    Battlefield* map = battle_->GetBattlefield();
    PointerList* clouds = map ? map->SmokeClouds() : nullptr;
    if (!clouds)
        return;
    // Smoke and flames last their own time: each second of the minute takes away the clouds whose
    // time has run, so none stands past its end.
    const int32_t now = battle_->currentTurn * Battle::kMinuteSteps + step;
    for (int i = 0; i < clouds->Count(); ++i) {
        const auto* cloud = static_cast<const MapMark*>(clouds->GetAt(i));
        Check("smoke and flames end with their time", cloud->startStep + cloud->lifetime > now, [&] {
            return std::string("cloud at " + std::to_string(cloud->x) + ", " + std::to_string(cloud->y) +
                               " from step " + std::to_string(cloud->startStep) + " for " +
                               std::to_string(cloud->lifetime));
        });
    }
}

void BattleChecker::CheckUnits(int32_t step)
{
    step_ = step;
    ObjectList& units = battle_->UnitList();
    const bool countdowns = unitsEveryStep_ && step >= 0 && step <= Battle::kMinuteSteps;
    if (countdowns && stepStates_.size() < static_cast<size_t>(units.Count()))
        stepStates_.resize(static_cast<size_t>(units.Count()));
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        CheckUnit(*unit, i);
        if (countdowns)
            CheckCountdowns(*unit, i, step);
    }
}

void BattleChecker::CheckCountdowns(Unit& unit, int32_t index, int32_t step)
{
    auto* infantry = unit.kind == Unit::kInfantry ? static_cast<InfantryUnit*>(&unit) : nullptr;
    StepState now;
    now.unit = &unit;
    now.step = step;
    now.delay = unit.commandDelay;
    // The step counts the command delay down for every unit in play, and for infantry waiting off
    // the map whose time to come has begun; a fortification's own step keeps none.
    now.delayRuns = unit.kind != Unit::kFortification && unit.active &&
                    (unit.removed == 0 || (infantry && unit.removed == 3 && unit.arrivalCountdown == 0));
    now.readiness = unit.nextShotDelay;
    now.stress = unit.stress;
    now.inPlay = unit.active && unit.removed == 0;
    now.clock = static_cast<int16_t>(unit.reactionCountdown);
    now.standsSteady = infantry && unit.active && unit.removed == 0 && !infantry->carrier &&
                       !infantry->boardingVehicle && !infantry->captured && !infantry->freed &&
                       unit.waypointCount == 0 && unit.GetMoraleState() <= 3;
    StepState& before = stepStates_[static_cast<size_t>(index)];
    const bool follows = before.unit == &unit && before.step == step - 1;
    if (follows && before.delayRuns && now.delayRuns && before.delay > 0.0f) {
        // The command delay counts down a step's 25 ms every step, whatever the enemy does: it
        // never stands still or runs slow, and falls faster only to 0 (orders cleared) or to the
        // reaction's cut. Rules may add to it at any step. A vehicle on the delayed move holds it
        // at a floor while its gun fires; that is the order's own rule.
        const float expected = before.delay <= kCountdownStep ? 0.0f : before.delay - kCountdownStep;
        const float d = now.delay;
        const bool held = unit.kind == Unit::kVehicle && unit.waypointCount > 0 &&
                          unit.waypoints[0].orderType == kDelayedMoveOrder;
        const bool stood = d > 0.0f && std::fabs(d - before.delay) <= kCountdownSlack && !held;
        const bool slow = d < before.delay - kCountdownSlack && d > expected + kCountdownSlack && !held;
        const bool fast = d < expected - kCountdownSlack && d > 0.0f && d > kReactionDelayCut;
        Check("the command delay counts down every step", !(stood || slow || fast), [&] {
            return std::string(Where(&unit) + " delay " + std::to_string(before.delay) + " -> " +
                               std::to_string(d));
        });
    }
    if (follows && before.standsSteady && now.standsSteady && before.readiness < 0.0f &&
        now.stress >= before.stress) {
        // A set-up time counts back a step's 25 ms every step the team stands steady (no orders,
        // not carried, not pinned or worse): its end is then sure, whatever the enemy does. A step
        // whose stress fell is left out: the recovery came after the fire step, which may have
        // seen the team shaken.
        const float expected = before.readiness < -kCountdownStep ? before.readiness + kCountdownStep : 0.0f;
        Check("a set-up time counts back while the team stands steady",
              std::fabs(now.readiness - expected) <= kCountdownSlack, [&] {
                  return std::string(Where(&unit) + " set-up " + std::to_string(before.readiness) + " -> " +
                                     std::to_string(now.readiness));
              });
    }
    if (follows && before.inPlay && now.inPlay && now.stress < before.stress) {
        // Stress falls only in a recovery round, run when the unit's step counter (as the round's
        // test read it, one below its count now) is a whole number of 160 steps, for the kinds
        // that recover; or to nothing (a surrender, a liberation), or to just under the
        // steadiness mark by a steady unit's roll as it crosses it. A steady unit held there may
        // take more in the same step (a hit's second shock) and so end it a little above the
        // hold, yet below where it began.
        const bool recovered =
            (unit.kind == Unit::kInfantry || unit.kind == Unit::kVehicle) && (unit.lastStep - 1) % 160 == 0;
        const bool held =
            unit.steadiness == kSteadyRoll && now.stress >= kSteadyHold && now.stress < kSteadinessMark;
        Check("stress falls only in a recovery round", recovered || now.stress == 0.0f || held, [&] {
            return std::string(Where(&unit) + " stress " + std::to_string(before.stress) + " -> " +
                               std::to_string(now.stress) + " at its step " + std::to_string(unit.lastStep));
        });
    }
    if (follows && before.inPlay && now.inPlay && now.clock < before.clock) {
        // The reaction clock counts up, as the step reads it, however long the unit waits: it
        // falls only when a rule starts it afresh, never by running past its top.
        Check("the reaction clock falls only to a fresh start",
              now.clock >= kLowestClockStart && now.clock <= kHighestClockStart, [&] {
                  return std::string(Where(&unit) + " clock " + std::to_string(before.clock) + " -> " +
                                     std::to_string(now.clock));
              });
    }
    if (infantry && now.readiness < 0.0f && !(follows && now.readiness >= before.readiness)) {
        // No set-up time is longer than the rule's for the type and quality at its full factor
        // (looked at when it is set: counting back only shortens it).
        const float longest = LongestSetupSeconds(unit.typeIndex, unit.GetQualityLevel());
        Check("a set-up time within the rule's length", -now.readiness <= longest * 1.0001f + kCountdownSlack,
              [&] {
                  return std::string(Where(&unit) + " set-up " + std::to_string(now.readiness) +
                                     " of at most " + std::to_string(longest));
              });
    }
    before = now;
}

void BattleChecker::NoteDisturbances(int32_t step)
{
    (void)step;
    if (stressAtStart_.empty())
        return;
    Battlefield* map = battle_->GetBattlefield();
    ObjectList& units = battle_->UnitList();
    for (const auto& [unit, stress] : stressAtStart_) {
        if (disturbed_.count(unit))
            continue;
        const auto* infantry =
            unit->kind == Unit::kInfantry ? static_cast<const InfantryUnit*>(unit) : nullptr;
        // In the enemy's sight (spotted, and the contact not lost since), or standing in a burning
        // cell (the men bail out of it shaken).
        bool kept = InEnemySight(*unit) || (map && map->TestCellEffect(unit->x, unit->y, nullptr));
        for (int i = 0; i < units.Count() && !kept; ++i) {
            const auto* other = static_cast<const Unit*>(units.GetAt(i));
            if (other == unit || !other->active || other->removed != 0)
                continue;
            const float dx = other->x - unit->x;
            const float dy = other->y - unit->y;
            const float d2 = dx * dx + dy * dy;
            // An enemy near (it may fire, assault or take the men prisoner); an armoured vehicle
            // of either side near enough to threaten to run the men over.
            if (other->side != unit->side && other->kind != Unit::kAircraft &&
                d2 <= kEnemyReach * kEnemyReach)
                kept = true;
            else if (other->kind == Unit::kVehicle && d2 <= kTrackReach * kTrackReach &&
                     !(infantry && (infantry->carrier == other || infantry->boardingVehicle == other)))
                kept = true;
        }
        if (kept)
            disturbed_.insert(unit);
    }
    // Where each unit went this minute, for the fire that fell near its path.
    for (const auto& [unit, stress] : stressAtStart_) {
        auto [at, fresh] = pathBoxes_.try_emplace(unit, PathBox{unit->x, unit->y, unit->x, unit->y});
        if (!fresh) {
            at->second.minX = std::min(at->second.minX, unit->x);
            at->second.minY = std::min(at->second.minY, unit->y);
            at->second.maxX = std::max(at->second.maxX, unit->x);
            at->second.maxY = std::max(at->second.maxY, unit->y);
        }
    }
}

void BattleChecker::CheckStressEases()
{
    for (const auto& [shaken, end] : stressAtEnd_) {
        const Unit* unit = shaken;
        auto start = stressAtStart_.find(unit);
        auto box = pathBoxes_.find(unit);
        if (start == stressAtStart_.end() || box == pathBoxes_.end() || aimedAt_.count(unit))
            continue;
        const PathBox& b = box->second;
        bool fireNear = false;
        for (const EventPoint& p : firePoints_) {
            if (p.x >= b.minX - kFireReach && p.x <= b.maxX + kFireReach && p.y >= b.minY - kFireReach &&
                p.y <= b.maxY + kFireReach) {
                fireNear = true;
                break;
            }
        }
        if (fireNear)
            continue;
        // A minute with no enemy fire near and no enemy in sight or reach: every recovery round
        // takes some stress off (the round's amount is above 0 at any strength, side morale and
        // threat), and nothing but fire, the enemy and a tank's tracks puts it back. So a shaken,
        // pinned or broken unit is calmer after the minute than it began it.
        const float before = start->second;
        const float after = end;
        Check("stress eases in a minute free of the enemy", after < before || after == 0.0f, [&] {
            return std::string(Where(unit) + " stress " + std::to_string(before) + " -> " +
                               std::to_string(after));
        });
    }
    stressAtStart_.clear();
    stressAtEnd_.clear();
    disturbed_.clear();
    pathBoxes_.clear();
}

void BattleChecker::CheckArrivals()
{
    // A reinforcement group rolls to come at every turn start from its turn on; one that fails
    // more rolls than its chance makes all but sure has a roll that does not run. In an operation
    // groups come by its battles, not by turns. A group of turn 0 or chance 0 never comes: that is
    // the scenario's choice, not checked.
    if (gOperation || battle_->IsOver())
        return;
    for (const SideNumber side : {kAxisSide, kAlliedSide}) {
        ObjectList& groups = battle_->UnitGroups(side);
        for (int g = 0; g < groups.Count(); ++g) {
            const auto* group = static_cast<const UnitGroup*>(groups.GetAt(g));
            const int32_t bound = ArrivalRollsBound(group->chance);
            if (group->arrivalTurn <= 0 || bound == 0 || battle_->currentTurn < group->arrivalTurn)
                continue;
            const int32_t failed = ++failedRolls_[group];
            Check("a group comes within the rolls its chance allows", failed < bound, [&] {
                return "group " + std::to_string(g) + " of side " +
                       std::to_string(side == kAxisSide ? 0 : 1) + " from turn " +
                       std::to_string(group->arrivalTurn) + " at chance " + std::to_string(group->chance) +
                       " failed " + std::to_string(failed) + " rolls, bound " + std::to_string(bound);
            });
        }
    }
}

void BattleChecker::CheckCrewsOut()
{
    // A crew that leaves its vehicle or weapon gets out at once, or after its bail-out delay (the
    // minute's end brings in one whose delay runs past it): once the replay has shown the minute,
    // every crew made in it is in the fight, or lost with all its men, a prisoner or gone from the
    // field. Only that way out of the fight marks the men left as lost.
    ObjectList& units = battle_->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* crew = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (!crew || !crew->crewServing || !crew->parentVehicle)
            continue;
        Check("a crew that got out is in the fight",
              crew->active || crew->GetRemainingMen() <= 0 || crew->IsCaptured() || crew->removed != 0, [&] {
                  return Where(crew) + " out of the fight with " + std::to_string(crew->GetRemainingMen()) +
                         " men, from " + Where(crew->parentVehicle);
              });
    }
}

void BattleChecker::CheckSightCaches()
{
    Battlefield* map = battle_->GetBattlefield();
    if (!map)
        return;
    // The sight floor's tile tops and the kept sight answers: minus infinity where a tile never
    // stops a line, by design; never a value that is no number or plus infinity.
    auto sound = [](float v) { return !std::isnan(v) && v != std::numeric_limits<float>::infinity(); };
    const std::vector<float>& tops = map->SightFloorTiles().TileTops();
    size_t bad = 0;
    for (const float top : tops)
        bad += sound(top) ? 0 : 1;
    Check("sight caches hold no NaN nor plus infinity", bad == 0,
          [&] { return std::to_string(bad) + " of " + std::to_string(tops.size()) + " sight floor tiles"; });
    bad = 0;
    size_t kept = 0;
    for (const SightAnswerMemo::Entry& entry : map->SightAnswers().Entries()) {
        if (entry.epoch == 0)
            continue;
        ++kept;
        bool ok = sound(entry.visibility);
        for (int u = 0; u < entry.unitCount && u < SightAnswerMemo::kMaxUnits; ++u)
            ok = ok && sound(entry.units[u].x) && sound(entry.units[u].y) && sound(entry.units[u].radius);
        for (int c = 0; c < entry.smokeCount && c < SightAnswerMemo::kMaxSmoke; ++c)
            ok = ok && sound(entry.smoke[c].x) && sound(entry.smoke[c].y) && sound(entry.smoke[c].radius) &&
                 sound(entry.smoke[c].weight);
        bad += ok ? 0 : 1;
    }
    Check("sight caches hold no NaN nor plus infinity", bad == 0,
          [&] { return std::to_string(bad) + " of " + std::to_string(kept) + " kept sight answers"; });
}

void BattleChecker::CheckUnit(Unit& unit, int32_t index)
{
    (void)index;
    // A unit's stress stays within 0..1500, so its morale state is one of the eight.
    if (!Check("stress in 0..1500", unit.stress >= 0.0f && unit.stress <= kMostStress,
               [&] { return std::string(Where(&unit) + " stress " + std::to_string(unit.stress)); }))
        return;

    // No unit field a stream writes is NaN or infinite.
    const float fields[] = {unit.x,
                            unit.y,
                            unit.facing,
                            unit.heightAboveGround,
                            unit.speed,
                            unit.turnSpeed,
                            unit.secondCountdown,
                            unit.nextShotDelay,
                            unit.commandDelay,
                            unit.aimTime,
                            unit.barrelElevation,
                            unit.areaX,
                            unit.areaY,
                            unit.lastKnownX,
                            unit.lastKnownY,
                            unit.threat};
    bool finite = true;
    for (float f : fields)
        finite = finite && Finite(f);
    for (int w = 0; w < unit.waypointCount && w < Unit::kMaxWaypoints; ++w)
        finite = finite && Finite(unit.waypoints[w].x) && Finite(unit.waypoints[w].y);
    if (!Check("unit fields finite", finite, [&] { return std::string(Where(&unit)); }))
        return;

    // The facing is a heading in degrees, kept in [0, 360) by every rule that turns a unit.
    Check("facing in [0, 360)", unit.facing >= 0.0f && unit.facing < 360.0f,
          [&] { return std::string(Where(&unit) + " facing " + std::to_string(unit.facing)); });

    // Casualties: recorded casualties <= casualties <= starting men.
    const int32_t starting = unit.GetStartingMen();
    Check("recorded <= casualties <= starting men",
          unit.recordedCasualties <= unit.casualties && unit.casualties <= starting && unit.casualties >= 0,
          [&] {
              return std::string(Where(&unit) + " recorded " + std::to_string(unit.recordedCasualties) +
                                 ", casualties " + std::to_string(unit.casualties) + ", starting " +
                                 std::to_string(starting));
          });

    // Ammunition: no counter above the type's basic load, the load's shares together no more than
    // the load (a counter run below 0 shows here as a huge count); none grows during a battle.
    int32_t load = -1;
    if (unit.kind == Unit::kVehicle)
        load = gVehicleTypeTable.Row(unit.typeIndex).mainWeaponLoad;
    else if (unit.kind == Unit::kInfantry && !unit.IsArtillerySpotter())
        load = gInfantryTypeTable.Row(unit.typeIndex).load;
    if (load >= 0) {
        int32_t shares = 0;
        int32_t most = 0;
        for (int k = 0; k <= 5; ++k) {
            shares += unit.ammunition[k];
            most = std::max<int32_t>(most, unit.ammunition[k]);
        }
        Check("ammunition within the type's load", shares <= std::max(load, 0) && most <= std::max(load, 0),
              [&] {
                  return std::string(Where(&unit) + " rounds " + std::to_string(shares) + " of a load of " +
                                     std::to_string(load));
              });
    }
    auto seen = seen_.find(&unit);
    if (seen != seen_.end()) {
        bool grew = false;
        for (int k = 0; k < Unit::kAmmoTypes; ++k)
            grew = grew || unit.ammunition[k] > seen->second.ammunition[k];
        Check("ammunition never grows in a battle", !grew, [&] { return std::string(Where(&unit)); });
    }

    // Speed: no faster than the type goes on a road (a vehicle), or than men go at a run on skis.
    if (unit.kind == Unit::kVehicle) {
        const float top = static_cast<float>(gVehicleTypeTable.Row(unit.typeIndex).roadSpeed) *
                          kMphToMetresPerSecond * kStepSeconds;
        Check("speed within the type's", std::fabs(unit.speed) <= top * 1.0001f + 1e-6f, [&] {
            return std::string(Where(&unit) + " speed " + std::to_string(unit.speed) + " of at most " +
                               std::to_string(top));
        });
    } else if (unit.kind == Unit::kInfantry) {
        auto& infantry = static_cast<InfantryUnit&>(unit);
        if (!infantry.carrier) {
            // The fastest foot pace (8 mph) on a road (1.111 times); on skis at most 4.8 times
            // that, three times again downhill.
            const float top =
                8.0f * 1.111f * kMphToMetresPerSecond * kStepSeconds * (infantry.onSkis ? 4.8f * 3.0f : 1.0f);
            Check("speed within the type's", std::fabs(unit.speed) <= top * 1.0001f, [&] {
                return std::string(Where(&unit) + " speed " + std::to_string(unit.speed) + " of at most " +
                                   std::to_string(top));
            });
        }
    }

    // Position: on the map, unless a rule holds the unit off it (an aircraft waiting, on its run or
    // gone; a unit moved out of play, gone over its edge or not yet come on; a unit buried under a
    // ruin or otherwise out of the fight, held off the map until it is taken out).
    Battlefield* map = battle_->GetBattlefield();
    if (map && unit.kind != Unit::kAircraft && unit.active && unit.removed == 0) {
        Check("position on the map",
              unit.x >= 0.0f && unit.y >= 0.0f && unit.x <= map->WidthMetres() &&
                  unit.y <= map->HeightMetres(),
              [&] { return std::string(Where(&unit)); });
    }
    // A rider stands at its carrier's point (a step behind it at most, as the list moves them).
    if (auto* infantry = dynamic_cast<InfantryUnit*>(&unit); infantry && infantry->carrier && unit.active) {
        const Unit& carrier = *infantry->carrier;
        const float lag = std::fabs(carrier.speed) + 0.01f;
        Check("a rider stands at its carrier's point",
              std::fabs(unit.x - carrier.x) <= lag && std::fabs(unit.y - carrier.y) <= lag,
              [&] { return std::string(Where(&unit) + " rides " + Where(&carrier)); });
    }
}

void BattleChecker::NoteWaitingGroups()
{
    for (const SideNumber side : {kAxisSide, kAlliedSide}) {
        ObjectList& groups = battle_->UnitGroups(side);
        for (int g = 0; g < groups.Count(); ++g) {
            ObjectList& members = static_cast<UnitGroup*>(groups.GetAt(g))->Units();
            for (int i = 0; i < members.Count(); ++i)
                waiting_.insert(static_cast<const Unit*>(members.GetAt(i)));
        }
    }
}

void BattleChecker::CheckLedger(bool replayed)
{
    ObjectList& units = battle_->UnitList();
    std::map<const Unit*, Seen> now;
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        auto* infantry = dynamic_cast<InfantryUnit*>(unit);
        Seen s;
        s.men = unit->GetRemainingMen();
        s.casualties = unit->casualties;
        std::copy(std::begin(unit->ammunition), std::end(unit->ammunition), s.ammunition);
        s.splitPartner = infantry ? infantry->splitPartner : nullptr;
        s.side = unit->side.IsAxis() ? 0 : 1;
        auto before = seen_.find(unit);
        if (before == seen_.end()) {
            // Men come into the battle only from a vehicle whose crew gets out (no more than its
            // crew), from the half of a squad that splits (no more than the squad had), or with
            // a group that arrives.
            const Unit* from = nullptr;
            int32_t fromMen = 0;
            if (infantry && infantry->parentVehicle && seen_.count(infantry->parentVehicle)) {
                from = infantry->parentVehicle;
                fromMen = infantry->parentVehicle->GetStartingMen();
            } else if (infantry && infantry->splitPartner && seen_.count(infantry->splitPartner)) {
                from = infantry->splitPartner;
                fromMen = seen_[infantry->splitPartner].men;
            }
            // A group that arrives brings its men as the scenario or the operation gave them.
            const bool arrived = waiting_.count(unit) != 0;
            Check("men come only from a crew, a split or an arriving group",
                  arrived || (from && s.men <= fromMen), [&] {
                      return std::string(Where(unit) + " with " + std::to_string(s.men) + " men" +
                                         (from ? " from " + Where(from) + " with " + std::to_string(fromMen)
                                               : std::string()));
                  });
        } else {
            // A unit's men only fall, but for a squad whose other half rejoins it.
            const bool rejoin = before->second.splitPartner || s.splitPartner;
            Check("a unit's men only fall, but by a rejoin", s.men <= before->second.men || rejoin, [&] {
                return std::string(Where(unit) + " men " + std::to_string(before->second.men) + " -> " +
                                   std::to_string(s.men));
            });
            s.boggedMinutes = before->second.boggedMinutes;
        }
        now[unit] = s;
    }
    // The sides' men are counted on the replayed state: after the minute is computed, the units
    // are back at the turn's start, but the crews made in it are already in the list.
    if (replayed) {
        CheckSideMen(now);
        sideSeen_ = now;
        // A unit that came is counted from now on as one in the list (its place in memory may
        // later serve another, once it is gone).
        for (const auto& [unit, s] : now)
            waiting_.erase(unit);
    }
    seen_ = std::move(now);
    NoteWaitingGroups();
}

void BattleChecker::CheckSideMen(const std::map<const Unit*, Seen>& now)
{
    // Each side's men: those in the battle's list (on the map, off it, out of the fight), those
    // still to come and those lost add up to what the side began with. A unit's men are its
    // type's less its casualties, so the lost are the casualties taken, less the men who left a
    // unit alive to make another: a crew out of its vehicle (which counts them in its casualties
    // as it is put out of the fight), a team split off its squad. A rejoined half leaves the list
    // with its men, who go into the squad that took it back (its casualties fall by them); a group
    // that comes brings its men from those still to come. Men leave the list and the groups in no
    // other way, and the lost never come back.
    std::map<const Unit*, std::pair<int, int32_t>> waitingNow;
    for (const SideNumber side : {kAxisSide, kAlliedSide}) {
        ObjectList& groups = battle_->UnitGroups(side);
        for (int g = 0; g < groups.Count(); ++g) {
            ObjectList& members = static_cast<UnitGroup*>(groups.GetAt(g))->Units();
            for (int i = 0; i < members.Count(); ++i) {
                auto* unit = static_cast<Unit*>(members.GetAt(i));
                waitingNow[unit] = {unit->side.IsAxis() ? 0 : 1, unit->GetRemainingMen()};
            }
        }
    }
    int64_t alive[2] = {0, 0};
    int64_t lost[2] = {0, 0};
    for (const auto& [unit, s] : now) {
        alive[s.side] += std::max(s.men, 0);
        auto before = sideSeen_.find(unit);
        if (before != sideSeen_.end())
            lost[s.side] += s.casualties - before->second.casualties;
        else if (!waiting_.count(unit))
            lost[s.side] -= std::max(s.men, 0);
    }
    for (const auto& [unit, w] : waitingNow)
        alive[w.first] += w.second;
    for (const auto& [gone, last] : sideSeen_) {
        const Seen& s = last;
        if (now.count(gone) || s.men <= 0)
            continue;
        // Gone from the list with men: only a half that rejoined its squad.
        const bool rejoined = s.splitPartner && now.count(s.splitPartner);
        Check("men leave the battle only as losses", rejoined, [&] {
            return "a unit of side byte " + std::to_string(s.side) + " left the list with " +
                   std::to_string(s.men) + " men";
        });
        lost[s.side] += s.men;
    }
    for (const auto& [gone, entry] : waitingMen_) {
        const std::pair<int, int32_t>& w = entry;
        if (waitingNow.count(gone) || now.count(gone))
            continue;
        Check("men leave the battle only as losses", w.second <= 0, [&] {
            return "a unit still to come of side byte " + std::to_string(w.first) + " went with " +
                   std::to_string(w.second) + " men";
        });
        lost[w.first] += w.second;
    }
    for (int side = 0; side < 2; ++side) {
        Check("a side's lost men stay lost", lost[side] >= 0, [&] {
            std::string out =
                "side byte " + std::to_string(side) + " lost " + std::to_string(lost[side]) + " men:";
            for (const auto& [unit, s] : now) {
                if (s.side != side)
                    continue;
                auto before = sideSeen_.find(unit);
                const int32_t change = before != sideSeen_.end() ? s.casualties - before->second.casualties
                                       : waiting_.count(unit)    ? 0
                                                                 : -std::max(s.men, 0);
                if (change != 0)
                    out += " " + Where(unit) + " men " + std::to_string(s.men) + " casualties " +
                           std::to_string(s.casualties) + " change " + std::to_string(change) +
                           (before == sideSeen_.end() ? " new" : "") + ";";
                if (before == sideSeen_.end())
                    if (auto* inf = dynamic_cast<InfantryUnit*>(const_cast<Unit*>(unit))) {
                        if (inf->parentVehicle) {
                            auto pv = sideSeen_.find(inf->parentVehicle);
                            out += " parent " + Where(inf->parentVehicle) + " active " +
                                   std::to_string(inf->parentVehicle->active) + " cas " +
                                   std::to_string(inf->parentVehicle->casualties) + " seen " +
                                   (pv != sideSeen_.end() ? std::to_string(pv->second.casualties) + "/" +
                                                                std::to_string(pv->second.men)
                                                          : std::string("no"));
                        }
                        if (inf->splitPartner)
                            out += " partner " + Where(inf->splitPartner);
                    }
            }
            return out;
        });
        sideLost_[side] += lost[side];
        Check("a side's men add up", alive[side] + sideLost_[side] == sideTotal_[side], [&] {
            return "side byte " + std::to_string(side) + ": " + std::to_string(alive[side]) +
                   " in the battle or to come + " + std::to_string(sideLost_[side]) + " lost, of " +
                   std::to_string(sideTotal_[side]);
        });
    }
    waitingMen_ = std::move(waitingNow);
}

void BattleChecker::CheckTimers()
{
    ObjectList& units = battle_->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* vehicle = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (!vehicle)
            continue;
        Seen& s = seen_[vehicle];
        // A bogged vehicle's crew rolls every step to free it or wreck its running gear: it does
        // not stand bogged past the minutes that roll makes all but sure.
        if (vehicle->active && vehicle->removed == 0 && vehicle->bogged && !vehicle->immobilised)
            ++s.boggedMinutes;
        else
            s.boggedMinutes = 0;
        const int32_t bound = BoggedMinutesBound(vehicle->GetQualityLevel());
        Check("bogged no longer than its roll allows", s.boggedMinutes <= bound, [&] {
            return std::string(Where(vehicle) + " bogged " + std::to_string(s.boggedMinutes) +
                               " minutes, quality " + std::to_string(vehicle->GetQualityLevel()) +
                               ", bound " + std::to_string(bound));
        });
    }
}

void BattleChecker::TakeMapBaseline(bool terrain)
{
    if (terrain)
        terrain_.clear();
    destroyed_.clear();
    damage_.clear();
    Battlefield* map = battle_ ? battle_->GetBattlefield() : nullptr;
    if (!map)
        return;
    sweptInSetup_ = battle_->inSetup != 0;
    const int32_t w = map->FineWidth();
    const int32_t h = map->FineHeight();
    if (terrain) {
        terrain_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                terrain_[static_cast<size_t>(j) * w + i] =
                    map->TerrainAt(static_cast<float>(i) * 2.0f + 1.0f, static_cast<float>(j) * 2.0f + 1.0f);
    }
    burning_.assign(static_cast<size_t>(map->Width()) * static_cast<size_t>(map->Height()), 0);
    for (int32_t j = 0; j < map->Height(); ++j)
        for (int32_t i = 0; i < map->Width(); ++i)
            map->TestCellEffect(static_cast<float>(i) * 20.0f + 10.0f, static_cast<float>(j) * 20.0f + 10.0f,
                                &burning_[static_cast<size_t>(j) * map->Width() + i]);
    if (PointerList* structures = map->Structures()) {
        for (int s = 0; s < structures->Count(); ++s) {
            const auto* structure = static_cast<const MapStructure*>(structures->GetAt(s));
            destroyed_.push_back(structure->destroyed);
            damage_.push_back(structure->damage);
        }
    }
}

void BattleChecker::CheckMap()
{
    Battlefield* map = battle_->GetBattlefield();
    if (!map)
        return;
    step_ = -1;
    // A ground mark is a crater, a hole or debris: never wider than one 20 m cell.
    std::vector<const GroundMark*> marks;
    for (PointerList* list : {map->GroundMarks(), map->SecondGroundMarks()}) {
        if (!list)
            continue;
        for (int i = 0; i < list->Count(); ++i) {
            const auto* mark = static_cast<const GroundMark*>(list->GetAt(i));
            marks.push_back(mark);
            // No map field a stream writes is NaN or infinite.
            Check("map fields finite",
                  Finite(mark->x) && Finite(mark->y) && Finite(mark->depth) && Finite(mark->angle),
                  [&] { return "mark at " + std::to_string(mark->x) + ", " + std::to_string(mark->y); });
            Check("a ground mark no wider than a 20 m cell",
                  Finite(mark->radius) && mark->radius <= kWidestMarkRadius, [&] {
                      return std::string("mark at " + std::to_string(mark->x) + ", " +
                                         std::to_string(mark->y) + " radius " + std::to_string(mark->radius) +
                                         " m");
                  });
        }
    }

    // What the minute did, where: the points its events lie at, by kind. The map shows what the
    // minute did only once its replay is done, when the events are gone: they were taken when
    // the minute was computed.
    auto eventNear = [&](std::initializer_list<int> kinds, float x, float y, float reach) {
        for (const EventPoint& event : minuteEvents_) {
            if (std::find(kinds.begin(), kinds.end(), event.kind) != kinds.end() &&
                std::fabs(event.x - x) <= reach && std::fabs(event.y - y) <= reach)
                return true;
        }
        return false;
    };

    // A cell takes fire only from a round or a blast that lands on it, or from a fire spreading
    // from a cell near it.
    const int32_t cw = map->Width();
    const int32_t ch = map->Height();
    if (burning_.size() == static_cast<size_t>(cw) * static_cast<size_t>(ch)) {
        for (int32_t j = 0; j < ch; ++j) {
            for (int32_t i = 0; i < cw; ++i) {
                uint8_t level = 0;
                const float x = static_cast<float>(i) * 20.0f + 10.0f;
                const float y = static_cast<float>(j) * 20.0f + 10.0f;
                map->TestCellEffect(x, y, &level);
                if (level == 0 || burning_[static_cast<size_t>(j) * cw + i] != 0)
                    continue;
                bool spread = false;
                for (int32_t dj = -2; dj <= 2 && !spread; ++dj)
                    for (int32_t di = -2; di <= 2 && !spread; ++di)
                        spread = map->IsCellInside(i + di, j + dj) &&
                                 burning_[static_cast<size_t>(j + dj) * cw + i + di] != 0;
                const bool struck = eventNear({BattleEvent::EventImpact, BattleEvent::EventShot,
                                               BattleEvent::EventLargeEffect, BattleEvent::EventStructureHit},
                                              x, y, 30.0f);
                Check("cells burn only where a round, a blast or a fire set them", spread || struck, [&] {
                    return "cell " + std::to_string(i) + ", " + std::to_string(j) + " level " +
                           std::to_string(level);
                });
            }
        }
    }

    if (PointerList* clouds = map->SmokeClouds()) {
        for (int i = 0; i < clouds->Count(); ++i) {
            const auto* cloud = static_cast<const MapMark*>(clouds->GetAt(i));
            Check("map fields finite",
                  Finite(cloud->x) && Finite(cloud->y) && Finite(cloud->radius) && Finite(cloud->driftX) &&
                      Finite(cloud->driftY),
                  [&] { return "cloud at " + std::to_string(cloud->x) + ", " + std::to_string(cloud->y); });
        }
    }

    // Structures: damage grows only where the minute hit them (a round's end, its impact, the
    // report of a blast, whose burst may leave no mark), and a fallen structure stays down.
    PointerList* structures = map->Structures();
    const int count = structures ? structures->Count() : 0;
    if (static_cast<size_t>(count) == damage_.size()) {
        for (int s = 0; s < count; ++s) {
            const auto* structure = static_cast<const MapStructure*>(structures->GetAt(s));
            const bool grew = structure->damage > damage_[s] + 1e-3f;
            Check("structure damage only by hits",
                  !grew || eventNear({BattleEvent::EventStructureHit, BattleEvent::EventImpact,
                                      BattleEvent::EventLargeEffect, BattleEvent::EventShot,
                                      BattleEvent::EventSound},
                                     structure->CentreX(), structure->CentreY(), kBlastReach),
                  [&] {
                      return "structure " + std::to_string(s) + " kind " + std::to_string(structure->kind) +
                             " at " + std::to_string(structure->CentreX()) + ", " +
                             std::to_string(structure->CentreY()) + " damage " + std::to_string(damage_[s]) +
                             " -> " + std::to_string(structure->damage);
                  });
            Check("structure damage only grows, a fallen one stays down",
                  structure->damage + 1e-3f >= damage_[s] && structure->destroyed >= destroyed_[s], [&] {
                      return std::string("structure " + std::to_string(s) + " kind " +
                                         std::to_string(structure->kind) + " damage " +
                                         std::to_string(damage_[s]) + " -> " +
                                         std::to_string(structure->damage));
                  });
        }
    }

    // The roadblocks and wire stamp their footprints into the ground as the set-up ends, each cell
    // taking the type the stamp leaves on its ground: wire in woods is wire in woods, not open wire.
    std::vector<StampedObstacle> obstacles;
    if (sweptInSetup_ && !battle_->inSetup) {
        ObjectList& units = battle_->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            const auto* obstacle = dynamic_cast<const FortificationUnit*>(static_cast<Unit*>(units.GetAt(i)));
            if (!obstacle || (obstacle->Subtype() != FortificationUnit::kRoadblock &&
                              obstacle->Subtype() != FortificationUnit::kWire))
                continue;
            StampedObstacle stamped;
            stamped.type = obstacle->Subtype() == FortificationUnit::kRoadblock
                               ? FortificationUnit::kRoadblockTerrain
                               : FortificationUnit::kWireTerrain;
            float xs[8], ys[8];
            obstacle->ComputeFootprint(xs, ys, true);
            std::copy(xs, xs + 4, stamped.xs);
            std::copy(ys, ys + 4, stamped.ys);
            obstacles.push_back(stamped);
        }
    }

    // The ground's type changes only under a mark laid on it, where a structure fell, or under an
    // obstacle stamped as the set-up ended.
    const int32_t w = map->FineWidth();
    const int32_t h = map->FineHeight();
    // The sweep keeps what it reads as the next baseline: the fine grid is read once a check.
    const bool swept = terrain_.size() == static_cast<size_t>(w) * static_cast<size_t>(h);
    if (swept) {
        int64_t changed = 0;
        int64_t unexplained = 0;
        std::string first;
        for (int32_t j = 0; j < h; ++j) {
            for (int32_t i = 0; i < w; ++i) {
                const float x = static_cast<float>(i) * 2.0f + 1.0f;
                const float y = static_cast<float>(j) * 2.0f + 1.0f;
                const int32_t type = map->TerrainAt(x, y);
                const size_t at = static_cast<size_t>(j) * w + i;
                if (type == terrain_[at])
                    continue;
                const int32_t was = terrain_[at];
                terrain_[at] = type;
                ++changed;
                bool explained = false;
                // A mark lies on the square its radius spans about its point, as the map reads
                // the ground under it: a wide mark's corners reach past the circle of its radius.
                for (const GroundMark* mark : marks) {
                    const float reach = mark->radius + kFineCellReach;
                    if (std::fabs(mark->x - x) <= reach && std::fabs(mark->y - y) <= reach) {
                        explained = true;
                        break;
                    }
                }
                if (!explained) {
                    const MapStructure* structure = map->FindStructureAt(x, y);
                    explained = structure && structure->destroyed;
                }
                for (const StampedObstacle& obstacle : obstacles) {
                    if (explained)
                        break;
                    explained = type == Battlefield::FineTypeAfter(was, obstacle.type) &&
                                obstacle.Covers(x, y, kFineCellReach);
                }
                if (!explained && unexplained++ == 0)
                    first = "cell " + std::to_string(i) + ", " + std::to_string(j) + " type " +
                            std::to_string(was) + " -> " + std::to_string(type);
            }
        }
        Check("terrain changes only under a mark, a fallen structure or a stamped obstacle", unexplained == 0,
              [&] {
                  return std::string(std::to_string(unexplained) + " of " + std::to_string(changed) +
                                     " changed cells, first " + first);
              });
    }
    TakeMapBaseline(!swept);
}

void BattleChecker::NoteLandings(int32_t step)
{
    // The rounds the next step lands: those of the first list due by then (the second list's
    // join the first only after the next step's landings). The minute's tail, where the rounds
    // still in flight land, starts a step further on.
    std::vector<Landing>& next = landings_[step];
    ObjectList& items = battle_->TimedItems(0);
    for (int i = 0; i < items.Count(); ++i) {
        const auto* item = static_cast<const ShotRecord*>(items.GetAt(i));
        if (item->dueTime > step + 2 || item->marker || !LaysMarks(item->shotKind))
            continue;
        Landing landing;
        landing.x = landing.carrierX = item->landingX;
        landing.y = landing.carrierY = item->landingY;
        landing.reach = 0.01f;
        if (item->followsCarrier) {
            const Unit* rider = item->carrier.unit;
            landing.carrierX = (rider ? rider->x : item->carrier.x) + item->carrier.stepX;
            landing.carrierY = (rider ? rider->y : item->carrier.y) + item->carrier.stepY;
            landing.reach = 1.0f + std::fabs(item->carrier.stepX) + std::fabs(item->carrier.stepY);
        }
        landing.shotKind = item->shotKind;
        landing.weapon = item->weapon;
        landing.roundKind = item->roundKind;
        next.push_back(landing);
    }
}

void BattleChecker::CheckStruckRounds()
{
    // How far a vehicle may move in the one step between the gun's firing and this look.
    constexpr float kOneStepsTravel = 1.0f;
    std::set<const void*> now;
    for (int list = 0; list < 2; ++list) {
        ObjectList& items = battle_->TimedItems(list);
        for (int i = 0; i < items.Count(); ++i) {
            const auto* item = static_cast<const ShotRecord*>(items.GetAt(i));
            Unit* vehicle = item->struckUnit;
            if (!vehicle)
                continue;
            now.insert(item);
            if (struckRounds_.count(item))
                continue;
            // The round was aimed at the vehicle where it stood; the hit leaves it there, and its
            // burst and report are taken from that point.
            const float off = std::hypot(item->landingX - vehicle->x, item->landingY - vehicle->y);
            Check("a round that struck a vehicle lands where the vehicle stood", off <= kOneStepsTravel, [&] {
                return Where(vehicle) + " struck by weapon " + std::to_string(item->weapon) + " shot kind " +
                       std::to_string(item->shotKind) + ", landing at " + std::to_string(item->landingX) +
                       ", " + std::to_string(item->landingY) + " (" + std::to_string(off) + " m off)";
            });
        }
    }
    struckRounds_ = std::move(now);
}

void BattleChecker::CheckMarksByWeapon()
{
    step_ = -1;
    ObjectList& events = battle_->EventList();
    for (int e = 0; e < events.Count(); ++e) {
        const auto* event = static_cast<const BattleEvent*>(events.GetAt(e));
        // The works dug in are marks of their own kind, laid by no round.
        if (event->kind != BattleEvent::EventDebrisAdded || event->markKind == 3)
            continue;
        const int32_t step = event->dueStep - kMarkEventDelay;
        // The rounds noted last before the step the mark was laid at.
        const Landing* by = nullptr;
        auto landed = landings_.lower_bound(step);
        landed = landed == landings_.begin() ? landings_.end() : std::prev(landed);
        for (size_t i = 0; landed != landings_.end() && i < landed->second.size() && !by; ++i) {
            const Landing& l = landed->second[i];
            if (std::hypot(l.x - event->x, l.y - event->y) <= l.reach ||
                std::hypot(l.carrierX - event->x, l.carrierY - event->y) <= l.reach)
                by = &l;
        }
        const auto where = [&] {
            return "mark at " + std::to_string(event->x) + ", " + std::to_string(event->y) + " step " +
                   std::to_string(step) + " " + std::to_string(event->size) + " m across";
        };
        // Ground marks are laid where rounds land (the works dug in apart).
        if (!Check("every ground mark is a landing round's", by != nullptr, where))
            continue;
        // A landing scores the ground no wider than its weapon's high explosive does.
        const float bound = HighExplosiveMarkAcross(by->shotKind, by->weapon, by->roundKind);
        Check("a ground mark no wider than its weapon's high explosive's", event->size <= bound * 1.0001f,
              [&] {
                  return where() + ", weapon " + std::to_string(by->weapon) + " round kind " +
                         std::to_string(by->roundKind) + " shot kind " + std::to_string(by->shotKind) +
                         ", its high explosive's " + std::to_string(bound) + " m";
              });
    }
    landings_.clear();
}

void BattleChecker::NoteStructures()
{
    Battlefield* map = battle_->GetBattlefield();
    PointerList* structures = map ? map->Structures() : nullptr;
    const int count = structures ? structures->Count() : 0;
    lastStepStructures_.resize(static_cast<size_t>(count));
    for (int s = 0; s < count; ++s) {
        const auto* structure = static_cast<const MapStructure*>(structures->GetAt(s));
        lastStepStructures_[static_cast<size_t>(s)] = {structure->damage, structure->destroyed};
    }
}

void BattleChecker::CheckReplayedStructures()
{
    Battlefield* map = battle_->GetBattlefield();
    PointerList* structures = map ? map->Structures() : nullptr;
    if (!structures || minuteStructures_.size() != static_cast<size_t>(structures->Count()))
        return;
    // The next turn starts from the replayed map: every structure stands there as the minute left
    // it, hit and standing or fallen.
    for (int s = 0; s < structures->Count(); ++s) {
        const auto* structure = static_cast<const MapStructure*>(structures->GetAt(s));
        const StructureState& computed = minuteStructures_[static_cast<size_t>(s)];
        Check("the replay leaves each structure as the minute did",
              structure->damage == computed.damage && structure->destroyed == computed.destroyed, [&] {
                  return "structure " + std::to_string(s) + " kind " + std::to_string(structure->kind) +
                         " damage " + std::to_string(computed.damage) + " in the minute, " +
                         std::to_string(structure->damage) + " after the replay";
              });
    }
    minuteStructures_.clear();
}

void BattleChecker::AfterTurn(const char* when)
{
    if (!battle_)
        return;
    phase_ = when;
    CheckUnits(-1);
    step_ = -1;
    CheckLedger(std::string(when) == "after the replay");
    CheckMap();
}

void BattleChecker::CheckShotEnd(const BattleEvent& shot, float endX, float endY)
{
    // Nothing the fire code writes sends a round to the map's corner, unless something there is
    // aimed at: a shot whose end was never written would.
    constexpr float kCorner = 1.0f;
    constexpr float kStandsThere = 5.0f;
    bool wrong = std::hypot(endX, endY) <= kCorner;
    if (wrong) {
        ObjectList& units = battle_->UnitList();
        for (int i = 0; i < units.Count() && wrong; ++i) {
            const auto* unit = static_cast<const Unit*>(units.GetAt(i));
            wrong = std::hypot(unit->x - endX, unit->y - endY) > kStandsThere;
        }
    }
    Check("a replayed shot heads for the map's corner only where a unit stands", !wrong, [&] {
        return std::string("a shot of model ") + std::to_string(shot.modelCode) + " due at step " +
               std::to_string(shot.dueStep) + " from " + std::to_string(shot.x) + ", " +
               std::to_string(shot.y) +
               (shot.shooter ? " by " + Where(shot.shooter) : std::string(" without a shooter")) +
               " ends at " + std::to_string(endX) + ", " + std::to_string(endY);
    });
}

void BattleChecker::AfterMinute()
{
    if (!battle_)
        return;
    turn_ = battle_->currentTurn;
    minuteEvents_.clear();
    firePoints_.clear();
    aimedAt_.clear();
    // The units a shot may name as its target (a unit gone from the list is read no more).
    std::set<const Unit*> inList;
    ObjectList& units = battle_->UnitList();
    for (int i = 0; i < units.Count(); ++i)
        inList.insert(static_cast<const Unit*>(units.GetAt(i)));
    ObjectList& events = battle_->EventList();
    for (int e = 0; e < events.Count(); ++e) {
        const auto* event = static_cast<const BattleEvent*>(events.GetAt(e));
        // A shot is drawn from its shooter to where it ends (the unit aimed at, while it names
        // one); it strikes at the end.
        float endX = event->x, endY = event->y, endHeight = 0.0f;
        if (event->kind == BattleEvent::EventShot) {
            Battle::ShotTargetPoint(*event, &endX, &endY, &endHeight);
            CheckShotEnd(*event, endX, endY);
        }
        minuteEvents_.push_back({event->kind, endX, endY});
        // Fire near a unit: where rounds were fired from and fell, what burst, what was hit.
        if (event->kind == BattleEvent::EventShot) {
            firePoints_.push_back({event->kind, event->x, event->y});
            firePoints_.push_back({event->kind, endX, endY});
            if (event->targetUnit) {
                aimedAt_.insert(event->targetUnit);
                // A shot at a unit keeps no end of its own (the replay draws it to the unit): it
                // falls wherever the unit stood, and its burst reaches the men beside it.
                const Unit* target = event->targetUnit;
                if (!inList.count(target))
                    continue;
                firePoints_.push_back({event->kind, target->x, target->y});
                if (const auto box = pathBoxes_.find(target); box != pathBoxes_.end()) {
                    firePoints_.push_back({event->kind, box->second.minX, box->second.minY});
                    firePoints_.push_back({event->kind, box->second.maxX, box->second.maxY});
                }
            }
        } else if (event->kind == BattleEvent::EventImpact || event->kind == BattleEvent::EventLargeEffect ||
                   event->kind == BattleEvent::EventStructureHit) {
            firePoints_.push_back({event->kind, event->x, event->y});
        }
    }
    phase_ = "after the minute";
    CheckMarksByWeapon();
    minuteStructures_ = std::move(lastStepStructures_);
    lastStepStructures_.clear();
    AfterTurn("after the minute");
    CheckTimers();
    CheckStressEases();
    CheckSightCaches();
}

void BattleChecker::AfterReplay()
{
    AfterTurn("after the replay");
    CheckReplayedStructures();
    if (battle_) {
        CheckArrivals();
        CheckCrewsOut();
    }
}

void ExpectNoneBroken(const BattleChecker& checker)
{
    std::printf("%s\n", checker.Summary().c_str());
    for (const std::string& failure : checker.Failures())
        std::printf("  %s\n", failure.c_str());
    std::fflush(stdout);
    EXPECT_EQ(checker.Broken(), 0) << checker.Summary();
}
