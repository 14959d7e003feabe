// What follows a battle's report: for an operation that goes on, the next battle on the same map,
// with the units still fighting, the turns and side states begun anew, and the reserves and
// arriving groups of the operation brought in; otherwise the finished battlefield, shown for good.
#include <algorithm>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/EndReportPane.h"
#include "battle/ObjectiveFlag.h"
#include "battle/Operation.h"
#include "battle/ReplayClock.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/CycleRules.h"
#include "units/Unit.h"

namespace {
constexpr int32_t kOrdersScreenMode = 0;
constexpr int32_t kPaused = 13;

// Out of the fight at the end of a battle: dead, knocked out, gone from the map or taken.
bool OutOfTheFight(Unit* unit)
{
    if (unit->kind == Unit::kFortification)
        return false;
    // Units the enemy never found are still in the fight.
    return !unit->active || unit->IsCaptured();
}

// The report counts men, not vehicles, so the crew of every vehicle still in the fight at the end
// climbed out as a team of its own and left the vehicle standing empty. That vehicle was not lost:
// its crew climbs back in before the next battle, and the team is gone; a vehicle lost in the
// fight stays behind and its crew fights on on foot. Getting back in undoes what climbing out did:
// the vehicle is in the fight again and its losses are the men its crew no longer has; a bail-out
// still pending when the battle ended is called off, as the crew never left under fire. The
// vehicle then has its crew made up and sheds the last fight like any other survivor. Answers the
// crew, which leaves the battle.
Unit* ClimbBackIn(Battle& battle, Unit* unit)
{
    auto* vehicle = dynamic_cast<VehicleUnit*>(unit);
    Unit* crew = vehicle ? battle.CrewOutForTheCount(vehicle) : nullptr;
    if (!crew)
        return nullptr;
    const int32_t crewSize = vehicle->GetStartingMen();
    const int32_t men = std::min(crew->GetRemainingMen(), crewSize);
    vehicle->active = 1;
    vehicle->casualties = crewSize - men;
    vehicle->bailOutDelay = -1;
    vehicle->bailOutFlag = 0;
    vehicle->pendingChange = 1;
    return crew;
}
} // namespace

bool Battle::ContinueOperation()
{
    Operation* operation = gOperation;
    if (!operation || operation->IsOver()) {
        // Nothing is fought on this ground again: every mark still hidden is revealed now, so the
        // field looked at after the report is the whole truth. Between an operation's battles the
        // hidden marks stay hidden, as the next battle's set-up goes on over them.
        if (Battlefield* map = GetBattlefield())
            map->ProcessStructureRemovals(true);
        if (endReport)
            endReport->SetVisible(false);
        ShowBattlefield(true);
        return false;
    }
    if (!endReport)
        return false;
    DeleteEndReport();

    ObjectList& units = UnitList();
    std::vector<Unit*> backIn;
    for (int i = 0; i < units.Count(); ++i) {
        if (Unit* crew = ClimbBackIn(*this, static_cast<Unit*>(units.GetAt(i))))
            backIn.push_back(crew);
    }
    std::vector<Unit*> gone;
    for (int i = units.Count() - 1; i >= 0; --i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (OutOfTheFight(unit) || std::find(backIn.begin(), backIn.end(), unit) != backIn.end()) {
            units.RemoveAt(i, false);
            gone.push_back(unit);
        }
    }
    // Nothing may point at a unit that goes: links, riders, the plans, the selection, the sounds.
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        unit->DropStaleReferences(units);
        for (Unit*& passenger : unit->passengers) {
            for (Unit* dropped : gone) {
                if (passenger == dropped)
                    passenger = nullptr;
            }
        }
    }
    for (Unit* dropped : gone) {
        if (selectedUnit == dropped)
            SelectUnit(nullptr);
        RemoveUnitFromPlan(dropped);
        DropQueuedSounds(dropped);
        delete dropped;
    }
    // The computer's plans were for the last battle's ground and forces. It plans the next one
    // afresh at its set-up, with the survivors and the groups that arrive for it; an old plan
    // would leave the newcomers in no group and the survivors where the last fight left them.
    DeleteAndNull(planGroups[kAxisSide]);
    DeleteAndNull(planGroups[kAlliedSide]);
    // So were its objective groups and the points it made for them (kinds 2 and 3: behind the
    // last front, at its own set-up edge): its first turn in the next battle groups the flags
    // afresh, and the flags themselves stay with whoever holds them.
    DeleteAndNull(objectiveGroups);
    ObjectList& points = ObjectiveFlags();
    for (int i = points.Count() - 1; i >= 0; --i) {
        const int32_t kind = static_cast<ObjectiveFlag*>(points.GetAt(i))->sizeClass;
        if (kind == 2 || kind == 3)
            points.RemoveAt(i, true);
    }

    // The survivors start the battle with what they have left, and what their supply gives back.
    // A unit carries over its place, its men, its weapons and rounds, its quality, its damage (a gun
    // knocked out, tracks broken) and its fatigue. What belonged to the last fight goes: orders and
    // routes, targets, stress, the command delay, what the enemy had made out of a unit that can
    // move, and a vehicle's gun laying, turret angle and block times.
    // Before that, some of the men hit in the battle come back to their teams (up to four in ten of
    // the battle's losses), and a vehicle still in the fight has its crew made up. The returns are
    // drawn from the game's generator, only on the machine that sets up the next battle: in network
    // play the host, whose battle the guest then takes whole; in e-mail play after both machines
    // have seeded the generator from the same turn file. The report's figure of returning men is
    // the report's own estimate, drawn before any of this and kept in the operation's tallies; the
    // men put back here are drawn afresh for each team and need not add up to it.
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kInfantry || unit->kind == Unit::kVehicle) {
            unit->ReturnWounded(true);
            unit->ResetState();
        }
        unit->recordedCasualties = static_cast<int16_t>(unit->casualties);
        if (unit->kind != Unit::kFortification)
            unit->RefillAmmunition();
        // Holding a unit where it stands (state 7) is for one set-up: the scenario's start, or the
        // computer keeping the scenario's places when it does not set up freely. The next battle
        // is set up afresh, so a survivor may be placed anywhere in its side's first zone (4 for
        // the Axis, 1 for the Allies, as for a group that arrives). A fortification keeps the state
        // the scenario gave it, so one held in place stays where it was built; a zone the scenario
        // named still names the same ground.
        if (unit->kind != Unit::kFortification && unit->setupZone == 7)
            unit->setupZone = unit->side.IsAxis() ? 4 : 1;
    }

    events_->RemoveAll(true);
    effects_->RemoveAll(true);
    currentTurn = 1;
    inSetup = 1;
    for (int side = 0; side < 2; ++side) {
        sideState[SideNumber(side)] = 0;
        sideSetup[SideNumber(side)] = 0;
        sideWordA[SideNumber(side)] = 0;
        sideCapturedMen[SideNumber(side)] = 0;
    }
    outcomeFlag = 0;
    handOverPending = 0;
    if (operation->dayCycleLength > 0) {
        lightCondition =
            CyclePhaseCode(operation->BattleNumber(), operation->dayCycleLength, operation->dayCycleOffset);
        SetUpVisibility();
    }
    // The battle is fought on the operation's whole map: its window only says where groups enter.
    operation->windowX = 0;
    operation->windowY = 0;
    // The survivors are set up afresh near where the last battle left them, each apart from the
    // units around it as any set-up places units; the groups that arrive next keep clear of them
    // in turn. Two vehicles that ended the last fight side by side do not begin the next one inside
    // each other.
    for (int i = 0; i < units.Count(); ++i)
        static_cast<Unit*>(units.GetAt(i))->BringOntoMap();
    operation->PrepareUnitGroups();
    for (int i = 0; i < units.Count(); ++i)
        static_cast<Unit*>(units.GetAt(i))->SaveTurnStartState();
    ResetReplayCounters();
    gReplayStep = -1;
    gReplayPrevStep = -1;
    playbackMode = kPaused;

    ShowBattlefield(true);
    if (replayPane)
        replayPane->SetVisible(false);
    if (ordersPane)
        ordersPane->SetVisible(true);
    gBattleShell->SetScreenMode(kOrdersScreenMode);
    ComputeSideScores(true, false, nullptr, nullptr, nullptr);
    return true;
}
