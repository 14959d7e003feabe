// What an order chosen in the battle screen's menus does to the selected unit, and what the
// presses of a plotting mode place.
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ObjectiveFlag.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kOrdersMode = 0;
constexpr int32_t kAreaFireMode = 4;
// The order type of a waypoint that only halts the unit.
constexpr int32_t kHaltOrderType = 17;

void Beep()
{
    if (gApplication)
        gApplication->Beep();
}

void RefreshPanel()
{
    if (gBattle)
        gBattle->UpdatePanel();
}

bool HideStateSet(const Unit& unit)
{
    if (unit.waypointCount > 0)
        return unit.waypoints[unit.waypointCount - 1].hide != 0;
    return unit.hide != 0;
}

bool ChangesWaypointType(int32_t code)
{
    switch (code) {
    case 20:
    case 21:
    case 22:
    case 23:
    case 25:
    case 26:
    case 27:
    case 29:
    case 30:
    case 31:
        return true;
    default:
        return false;
    }
}

} // namespace

// The nearest item's search starts here so that any item on the map is nearer.
float gNearestItemDistance = 999999.0f;

void Battlefield::BeginPlotting(int32_t screenMode)
{
    Unit* unit = gBattle ? gBattle->selectedUnit : nullptr;
    if (viewPane_)
        viewPane_->SetRendererViewport();
    if (unit) {
        unit->GetScreenPosition(&plotOriginScreen[0], &plotOriginScreen[1]);
        plotOrigin[0] = unit->x;
        plotOrigin[1] = unit->y;
        plotOrigin[2] = unit->GetElevation();
    }
    gBattleShell->SetScreenMode(screenMode);
    if (viewPane_)
        viewPane_->TrackMouse();
}

void Battlefield::ApplyMenuOrder(int32_t code, int32_t editing)
{
    Battle* battle = gBattle;
    Unit* unit = battle ? battle->selectedUnit : nullptr;
    if (!unit)
        return;
    if (code == 55 || code == 56) {
        if (HideStateSet(*unit) != (code == 55))
            return;
        code = 36;
    }
    BattleShell& shell = *gBattleShell;
    if (editing) {
        if (ChangesWaypointType(code)) {
            unit->SetWaypointOrderType(code);
            unit->ComputeCommandDelay(false, false);
            if (shell.ScreenMode() != 7)
                battle->selectedIndex = -1;
        } else {
            Beep();
        }
        return;
    }
    if (battle->inSetup && setupPlacing && code == 59) {
        setupPlacing = 0;
        if (!battle->groupSelection)
            shell.SetScreenMode(kOrdersMode);
        return;
    }
    auto* vehicle = dynamic_cast<VehicleUnit*>(unit);
    auto* infantry = dynamic_cast<InfantryUnit*>(unit);
    switch (code) {
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 37:
        unit->DeleteLastWaypoint();
        // Only the path goes: a unit under way keeps its speed until the new path says otherwise.
        while (unit->waypointCount > 0 && unit->RemainingWaypointsFor(code) == 0) {
            if (unit->waypointCount == 1)
                unit->ClearWaypoints();
            else
                unit->RemoveLastWaypoint();
        }
        plotOrderCode = code;
        shell.SetScreenMode(code == 29 ? 3 : 2);
        if (viewPane_)
            viewPane_->TrackMouse();
        return;
    case 34:
        unit->ClearWaypoints();
        unit->StopMotion(true);
        return;
    case 35:
        unit->hide = 0;
        unit->pauseCount = unit->pauseCount >= 5 ? 0 : unit->pauseCount + 1;
        // A pause changes the unit's orders as a new waypoint does, so the command delay is
        // worked out again as after any change to the waypoints; the pause's own 10 seconds a
        // step are added when the minute begins.
        unit->ComputeCommandDelay(false, false);
        RefreshPanel();
        return;
    case 36:
        unit->IssueOrder(0.0f, 0.0f, 36, nullptr, false, false, false, true);
        RefreshPanel();
        return;
    case 38:
    case 40:
    case 44:
        plotSmoke = code == 44 ? 1 : 0;
        unit->offMapFire = code == 40 ? 1 : 0;
        BeginPlotting(kAreaFireMode);
        return;
    case 39:
        unit->ToggleHoldFire();
        RefreshPanel();
        return;
    case 41:
        unit->AdvanceAim();
        RefreshPanel();
        return;
    case 42:
        if (shell.ScreenMode() == kAreaFireMode) {
            shell.SetScreenMode(kOrdersMode);
            plotSmoke = 0;
        }
        ResetOriginalTarget();
        return;
    case 43:
        if (shell.ScreenMode() == kAreaFireMode) {
            shell.SetScreenMode(kOrdersMode);
            plotSmoke = 0;
        } else {
            // The player's own clearing lifts a hold too: the unit is free to choose again.
            unit->ClearTarget(true, true);
            unit->holdFire = 0;
            RefreshPanel();
        }
        return;
    case 45:
    case 46:
        unit->ClearCoverArc();
        unit->arcKind = code == 46 ? 1 : 0;
        // A unit told to watch an arc does not go to ground at the end of its path; a lone halt
        // waypoint keeps what it says.
        if (unit->waypointCount >= 2 ||
            (unit->waypointCount == 1 && unit->waypoints[0].orderType != kHaltOrderType))
            unit->waypoints[unit->waypointCount - 1].hide = 0;
        shell.SetScreenMode(5);
        if (viewPane_)
            viewPane_->TrackMouse();
        RefreshPanel();
        return;
    case 47:
        unit->ClearCoverArc();
        return;
    case 48:
        BeginPlotting(1);
        return;
    case 49:
        if (vehicle) {
            vehicle->ToggleHatch(false, 60.0f);
            RefreshPanel();
        }
        return;
    case 50:
        if (infantry) {
            infantry->SplitTeam();
            RefreshPanel();
        }
        return;
    case 57:
        BeginPlotting(9);
        return;
    case 58:
        setupPlacing = 1;
        BeginPlotting(9);
        return;
    case 59:
        BeginPlotting(10);
        return;
    case 60:
        BeginPlotting(11);
        return;
    case 61:
        if (vehicle) {
            if (vehicle->IsArmored(0, 0))
                vehicle->ToggleClosedUp();
        } else if (infantry) {
            infantry->ToggleHiding();
        }
        return;
    case 62:
        unit->deploymentState = unit->deploymentState == 7 ? 0 : 7;
        return;
    case 63:
        BeginPlotting(12);
        return;
    default:
        return;
    }
}

bool Battlefield::PlaceWaypoint(bool final)
{
    Unit* unit = gBattle ? gBattle->selectedUnit : nullptr;
    if (!unit)
        return true;
    Unit* hover = plotOrderCode == 0 || plotOrderCode == 37 ? nullptr : cursorUnit;
    unit->IssueOrder(cursorPoint[0], cursorPoint[1], plotOrderCode, hover, !final, false, true, true);
    RefreshPanel();
    return unit->LastOrderIs17() || unit->RemainingWaypointsFor(plotOrderCode) == 0;
}

void Battlefield::AssignTarget()
{
    Unit* unit = gBattle ? gBattle->selectedUnit : nullptr;
    if (unit)
        unit->SetTarget(cursorUnit, cursorPoint[0], cursorPoint[1], plotSmoke, 0);
    plotSmoke = 0;
    RefreshPanel();
}

bool Battlefield::PlaceSetupOrder(bool allowCarrier, bool flag)
{
    Unit* unit = gBattle ? gBattle->selectedUnit : nullptr;
    if (!unit)
        return false;
    Unit* target = allowCarrier && cursorUnit && cursorUnit->kind == Unit::kVehicle ? cursorUnit : nullptr;
    const bool placed = unit->RepositionTo(cursorPoint[0], cursorPoint[1], allowCarrier, target, flag) != 0;
    // The carriage is taken up only for men who now ride a carrier; the unit a crew answers to
    // (its own vehicle) is no carrier, and the crew stays where it was put.
    auto* rider = unit->kind == Unit::kInfantry ? dynamic_cast<InfantryUnit*>(unit) : nullptr;
    if (placed && rider && rider->carrier && gBattle)
        gBattle->BoardCarrier(rider->carrier, unit);
    RefreshPanel();
    return placed;
}

void Battlefield::MarkNearestItem()
{
    if (!gBattle)
        return;
    gNearestItemDistance = 999999.0f;
    ObjectiveFlag* nearest = nullptr;
    ObjectList& flags = gBattle->ObjectiveFlags();
    for (int i = 0; i < flags.Count(); ++i) {
        ObjectiveFlag& item = *static_cast<ObjectiveFlag*>(flags.GetAt(i));
        item.marked = 0;
        const float dx = item.x - cursorPoint[0];
        const float dy = item.y - cursorPoint[1];
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < gNearestItemDistance) {
            gNearestItemDistance = d;
            nearest = &item;
        }
    }
    if (nearest)
        nearest->marked = 1;
}

void Battlefield::ResetOriginalTarget()
{
    Unit* unit = gBattle ? gBattle->selectedUnit : nullptr;
    if (unit && unit->IsArtillerySpotter()) {
        unit->SetTarget(nullptr, unit->turnStartAreaX, unit->turnStartAreaY, unit->smokeFire, 0);
        // The fire task goes back to what it was at the turn's start: smoke or not, and the
        // variant of area fire.
        unit->smokeFire = unit->turnStartSmokeFire;
        if (auto* team = dynamic_cast<InfantryUnit*>(unit))
            unit->offMapFire = team->turnStartBarrageFlags[0];
    }
    plotSmoke = 0;
    RefreshPanel();
}
