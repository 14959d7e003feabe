// The battle view's mouse and idle handling: presses resolved by picking, the band selection, the
// plotting modes' presses and releases, and the scrolling at the screen edges.
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/PointerList.h"
#include "framework/Rect.h"
#include "framework/Timing.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "render/Renderer.h"
#include "shell/BattleSceneSignature.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

int32_t gPressedWaypoint = -1;

namespace {

constexpr int32_t kOrdersMode = 0;
constexpr int32_t kReplayMode = 8;
constexpr int32_t kAlertMode = 13;
constexpr int32_t kBandMode = 14;
constexpr int32_t kReplayFinished = 13;
// Below this width the control panel's bottom-right corner does not scroll the view.
constexpr int32_t kNarrowScreen = 1000;
constexpr int32_t kCornerWidth = 40;
constexpr int32_t kCornerHeight = 45;
// The share of the screen, from the top, where the side edges turn the camera.
constexpr float kTurnZone = 0.65f;
constexpr float kEdgeTurn = -3.0f * 0.24f;
constexpr float kEdgeSideways = 0.3f;
constexpr float kEdgeAhead = 0.52f;

int32_t Mode()
{
    return gBattleShell->ScreenMode();
}

ObjectList* Units()
{
    return gBattle ? &gBattle->UnitList() : nullptr;
}

template <typename F> void ForEachUnit(F&& visit)
{
    ObjectList* units = Units();
    for (int i = 0; units && i < units->Count(); ++i)
        visit(static_cast<Unit*>(units->GetAt(i)));
}

bool InsideMap(const Battlefield& map)
{
    return map.cursorPoint[0] >= 0.0f && map.cursorPoint[1] >= 0.0f &&
           map.cursorPoint[0] < map.WidthMetres() && map.cursorPoint[1] < map.HeightMetres();
}

// The local player commands it: its own uncaptured units and the enemy's captured ones.
bool IsControllable(Unit& unit)
{
    return unit.IsLocalPlayers();
}

// The headquarters or superior is the unit, and the player sees it.
void MarkSubordinates(Unit* hq)
{
    const bool leaveOutPassengers = gBattleShell->LeavesPassengersOut();
    ForEachUnit([&](Unit* unit) {
        if (unit == hq || (unit->headquarters != hq && unit->linkedUnit != hq))
            return;
        if (unit->GetVisibleStatus(false) == 0)
            return;
        if (leaveOutPassengers && unit->IsPassenger(false))
            return;
        gBattle->SetGroupMark(unit, 2);
    });
}

void ClearUnitMarks()
{
    ForEachUnit([](Unit* unit) { gBattle->SetGroupMark(unit, 0); });
}

// A band with Shift adds to the group: the units of the last band become members.
void PromoteUnitMarks()
{
    ForEachUnit([](Unit* unit) {
        if (gBattle->GroupMark(unit) == 1)
            gBattle->SetGroupMark(unit, 2);
    });
}

} // namespace

void BattleViewPane::PickAt(int32_t x, int32_t y)
{
    if (!battlefield)
        return;
    battlefield->InvalidateView();
    BeginPick(x, y);
    battlefield->DrawScene();
    ResolvePick();
    battlefield->DrawScene();
    EndPick();
    battlefield->InvalidateView();
    if (StorePickPoint())
        Invalidate();
}

bool BattleViewPane::StorePickPoint()
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!battlefield || !gRenderer || !gRenderer->GetPickPoint(x, y, z))
        return false;
    const MapStructure* item = battlefield->SelectedItem(x, y);
    battlefield->cursorPoint[0] = x;
    battlefield->cursorPoint[1] = y;
    const auto ground = static_cast<float>(battlefield->GroundHeight(x, y));
    const float floor = ground + static_cast<float>(Battlefield::kUpperFloorHeight);
    // A hit on a structure from its upper floor's height up stands on that floor.
    battlefield->cursorPoint[2] = item && item->hitElevated && z >= floor ? floor : ground;
    float sx = x, sy = y;
    gRenderer->ProjectPoint(&sx, &sy, battlefield->cursorPoint[2], true);
    battlefield->cursorScreen[0] = static_cast<int32_t>(sx);
    battlefield->cursorScreen[1] = static_cast<int32_t>(sy);
    return true;
}

void BattleViewPane::MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control)
{
    Battle* battle = gBattle;
    Battlefield* map = battlefield;
    if (!battle || !map)
        return;
    const int32_t mode = Mode();
    if (mode == 2 || mode == 3) {
        TrackMouseFlagged();
        return;
    }
    if (mode != kOrdersMode && mode != kReplayMode)
        return;
    const bool ordersAllowed = mode == kOrdersMode && !(gGame && gGame->IsNetExchangeBusy());

    gPressedWaypoint = battle->selectedIndex;
    battle->selectedIndex = -1;
    map->MarkerEnabled(true);
    map->InvalidateView();
    BeginPick(x, y);
    Draw();
    ResolvePick();
    Draw();
    EndPick();
    map->InvalidateView();
    Unit* hit = map->MarkerUnit();
    Invalidate();

    if (map->PlacementKind() != 0) {
        if (StorePickPoint() && InsideMap(*map))
            map->ClickImpact(map->cursorPoint[0], map->cursorPoint[1]);
    } else if (battle->selectedIndex >= 0) {
        battle->groupSelection = 0;
        TrackMouseFlagged();
    } else if (control || (gApplication && gApplication->IsControlDown())) {
        if (hit && hit != map->LockedUnit()) {
            map->LockViewToUnit(hit);
        } else if (StorePickPoint() && InsideMap(*map)) {
            // The camera jumps there; a lock on the unit stays.
            Unit* locked = map->LockedUnit();
            map->CentreCameraOn(map->cursorPoint[0], map->cursorPoint[1]);
            map->SetFollowTarget(locked);
        }
    } else if (hit) {
        PressUnit(hit, ordersAllowed, doubleClick, shift, x, y);
    } else if (!ordersAllowed) {
        battle->SelectUnit(nullptr);
    } else {
        if (shift) {
            PromoteUnitMarks();
        } else {
            ClearUnitMarks();
            battle->SelectUnit(nullptr);
        }
        map->SetSecondCorner(static_cast<float>(x), static_cast<float>(y));
        TrackMouse();
    }
    map->MarkerEnabled(false);
}

void BattleViewPane::PressUnit(Unit* unit, bool ordersAllowed, bool doubleClick, bool shift, int32_t x,
                               int32_t y)
{
    Battle* battle = gBattle;
    Battlefield* map = battlefield;
    bool wholeCommand =
        doubleClick && ordersAllowed && unit->IsSeenByViewer() && unit->IsHeadquarters(nullptr);
    if (wholeCommand && unit->kind == Unit::kVehicle)
        wholeCommand = unit->CountSubordinates(true) != 0;
    const bool controllable = IsControllable(*unit);
    const bool leaveOutPassengers = gBattleShell->LeavesPassengersOut();
    if (shift && ordersAllowed && controllable && !(leaveOutPassengers && unit->IsPassenger(false))) {
        if (unit == battle->selectedUnit && !wholeCommand) {
            if (battle->groupSelection) {
                battle->SetGroupMark(unit, 0);
                Unit* next = nullptr;
                ForEachUnit([&](Unit* other) {
                    if (!next && battle->GroupMark(other) != 0 && other->GetVisibleStatus(false) != 0)
                        next = other;
                });
                if (next)
                    battle->SelectUnit(next);
                else
                    battle->groupSelection = 0;
            } else {
                battle->SelectUnit(nullptr);
            }
        } else if (battle->groupSelection && battle->GroupMark(unit) != 0 && !wholeCommand) {
            battle->SetGroupMark(unit, 0);
        } else {
            battle->groupSelection = 1;
            if (battle->selectedUnit)
                battle->SetGroupMark(battle->selectedUnit, 2);
            battle->SelectUnit(unit);
            battle->SetGroupMark(unit, 2);
            if (wholeCommand)
                MarkSubordinates(unit);
        }
        return;
    }
    const bool fresh =
        wholeCommand || !battle->groupSelection || battle->GroupMark(unit) == 0 || !controllable;
    if (fresh)
        ClearUnitMarks();
    battle->SelectUnit(unit);
    if (wholeCommand) {
        battle->groupSelection = 1;
        battle->SetGroupMark(unit, 2);
        MarkSubordinates(unit);
        return;
    }
    if (fresh)
        battle->groupSelection = 0;
    map->plotOrigin[0] = unit->x;
    map->plotOrigin[1] = unit->y;
    map->plotOrigin[2] = unit->GetElevation();
    map->plotOriginScreen[0] = x;
    map->plotOriginScreen[1] = y;
    TrackMouseFlagged();
}

bool BattleViewPane::IsCloseAssaultTarget(const Battle& battle, Unit& selected, Unit& target)
{
    const auto* vehicle = dynamic_cast<const VehicleUnit*>(&target);
    return !battle.inSetup && target.side != selected.side && selected.kind == Unit::kInfantry && vehicle &&
           vehicle->CanActOnOrders() && vehicle->Type().vehicleClass != VehicleUnit::kPillboxClass &&
           selected.GetSpeedClass() == 4 && selected.DistanceToApparentPositionOf(&target) <= 50.0f;
}

void BattleViewPane::MouseStillDown(int32_t x, int32_t y, bool, bool)
{
    Battle* battle = gBattle;
    Battlefield* map = battlefield;
    if (!battle || !map)
        return;
    map->cursorUnit = nullptr;
    const int32_t mode = Mode();
    Unit* selected = battle->selectedUnit;
    switch (mode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 11: {
        map->MarkerEnabled(true);
        PickAt(x, y);
        Unit* target = map->MarkerUnit();
        map->MarkerEnabled(false);
        if (!target || !selected)
            break;
        if ((mode == 4 && !selected->CanTarget(target)) || (mode == 2 && map->plotOrderCode == 33) ||
            (mode == 2 && selected->IsCaptured()))
            break;
        if (mode == 2 || mode == 3 || mode == 9 || mode == 11) {
            if (!IsCloseAssaultTarget(*battle, *selected, *target)) {
                // A friendly unit under the pointer is only offered as a ride: one that cannot carry
                // the unit, or that carries it already, is no target. The test must not act on it.
                if (target->side != selected->side)
                    break;
                if (!target->CanCarry(selected, 0, battle->inSetup != 0 ? 1 : 0))
                    break;
                const auto* rider = dynamic_cast<const InfantryUnit*>(selected);
                if (rider && rider->carrier == target)
                    break;
            }
        }
        map->cursorUnit = target;
        break;
    }
    case 5:
    case 6:
    case 10:
    case 12:
        PickAt(x, y);
        if (mode == 5 && selected) {
            if (gApplication && gApplication->IsShiftDown())
                selected->SetCoverArcToMapEdge(map->cursorPoint[0], map->cursorPoint[1]);
            else if (gApplication && gApplication->IsControlDown())
                selected->SetCoverArcToward(map->cursorPoint[0], map->cursorPoint[1]);
            else
                selected->SetCoverArcPoint(false, map->cursorPoint[0], map->cursorPoint[1]);
        } else if (mode == 6 && selected) {
            selected->SetCoverArcPoint(true, map->cursorPoint[0], map->cursorPoint[1]);
        }
        break;
    case 7:
        if (selected) {
            PickAt(x, y);
            // The marker a pick hit may belong to another unit's path: only the selected unit's
            // own waypoints move.
            const int32_t index = battle->selectedIndex;
            if (index >= 0 && index < selected->waypointCount)
                selected->MoveWaypointTo(index, map->cursorPoint[0], map->cursorPoint[1]);
        }
        break;
    case kBandMode:
        // Only the corner moves: the units are marked by the next frame, each by its drawn
        // rectangle, so the units framed on the screen are the ones the release takes.
        map->plotOriginScreen[0] = x;
        map->plotOriginScreen[1] = y;
        Invalidate();
        break;
    default:
        break;
    }
}

void BattleViewPane::MouseUp(int32_t, int32_t, bool rightButton)
{
    Battle* battle = gBattle;
    Battlefield* map = battlefield;
    if (!battle || !map)
        return;
    const int32_t mode = Mode();
    Unit* selected = battle->selectedUnit;
    bool placed = false;
    switch (mode) {
    case 0:
        if (gPressedWaypoint == battle->selectedIndex)
            battle->selectedIndex = -1;
        gPressedWaypoint = -1;
        break;
    case 2:
        if (rightButton && !map->cursorUnit && !battle->plottingOrder && selected &&
            selected->RemainingWaypointsFor(map->plotOrderCode) != 0) {
            TrackMouse();
            return;
        }
        map->PlaceWaypoint(true);
        break;
    case 3:
        TrackMouse();
        if (!rightButton) {
            map->plotOrderCode = 20;
            map->PlaceWaypoint(false);
            map->plotOrderCode = 29;
            gBattleShell->SetScreenMode(2);
            Invalidate();
        }
        map->cursorUnit = nullptr;
        return;
    case 4:
        map->AssignTarget();
        break;
    case 5: {
        const bool shift = gApplication && gApplication->IsShiftDown();
        const bool control = gApplication && gApplication->IsControlDown();
        if (shift || control) {
            if (selected) {
                if (shift)
                    selected->SetCoverArcToMapEdge(map->cursorPoint[0], map->cursorPoint[1]);
                else
                    selected->SetCoverArcToward(map->cursorPoint[0], map->cursorPoint[1]);
            }
            gBattleShell->SetScreenMode(kOrdersMode);
        } else {
            gBattleShell->SetScreenMode(6);
            TrackMouse();
        }
        break;
    }
    case 6:
        gBattleShell->SetScreenMode(kOrdersMode);
        break;
    case 7:
        battle->selectedIndex = -1;
        break;
    case 9:
        placed = map->PlaceSetupOrder(true, false);
        break;
    case 10:
        map->PlaceSetupOrder(false, false);
        break;
    case 11:
        if (map->cursorUnit)
            map->PlaceSetupOrder(true, true);
        break;
    case 12:
        map->MarkNearestItem();
        break;
    case kBandMode: {
        int count = 0;
        Unit* last = nullptr;
        ForEachUnit([&](Unit* unit) {
            if (battle->GroupMark(unit) != 0) {
                ++count;
                last = unit;
            }
        });
        battle->groupSelection = count > 1 ? 1 : 0;
        if (last && !battle->selectedUnit)
            battle->SelectUnit(last);
        break;
    }
    default:
        break;
    }
    const int32_t now = Mode();
    if (now == 9 && placed && !battle->plottingOrder && battle->selectedUnit &&
        !battle->selectedUnit->IsPassenger(false) && !map->IsMenuOpen()) {
        map->ApplyMenuOrder(59, 0);
    } else if (now != 6 && now != kReplayMode) {
        gBattleShell->SetScreenMode(kOrdersMode);
    }
    if (battle->plottingOrder)
        battle->ApplyOrderToGroup();
    map->cursorUnit = nullptr;
    Invalidate();
}

void BattleViewPane::RightMouseDown(int32_t, int32_t)
{
    Battle* battle = gBattle;
    Battlefield* map = battlefield;
    if (!battle || !map)
        return;
    const int32_t mode = Mode();
    Unit* selected = battle->selectedUnit;
    if (mode == kOrdersMode && selected) {
        if (battle->selectedIndex < 0) {
            map->OpenOrdersMenu(1);
        } else {
            gBattleShell->SetScreenMode(7);
            TrackMouse();
        }
        return;
    }
    // A press that cannot add a waypoint does nothing; plotting goes on.
    if ((mode == 2 || mode == 3) && selected && !map->cursorUnit && !battle->plottingOrder &&
        selected->RemainingWaypointsFor(map->plotOrderCode) != 0) {
        if (mode == 3)
            map->plotOrderCode = 20;
        // A halt-type waypoint ends the path as surely as the last one allowed.
        const bool done = map->PlaceWaypoint(false);
        if (mode == 3)
            map->plotOrderCode = 29;
        if (done || selected->RemainingWaypointsFor(map->plotOrderCode) == 0) {
            if (gApplication)
                gApplication->ReleaseMouse();
            gBattleShell->SetScreenMode(kOrdersMode);
        }
        if (Mode() == 3)
            gBattleShell->SetScreenMode(2);
        Invalidate();
    }
}

bool BattleViewPane::EdgeScroll()
{
    if (!gApplication || !battlefield)
        return false;
    const int32_t ex = gApplication->EdgeScrollX();
    const int32_t ey = gApplication->EdgeScrollY();
    const int32_t w = gApplication->ScreenWidth();
    const int32_t h = gApplication->ScreenHeight();
    int32_t cx = 0, cy = 0;
    gApplication->CursorPosition(cx, cy);
    if (ex == 0 && ey == 0)
        return false;
    if (w < kNarrowScreen && ((cx >= w - kCornerWidth && ey == 1) || (cy >= h - kCornerHeight && ex == 1)))
        return false;
    if (ex != 0) {
        if (!gApplication->IsShiftDown() && static_cast<float>(cy) < static_cast<float>(h) * kTurnZone)
            battlefield->CameraRotateStep(static_cast<float>(ex) * kEdgeTurn);
        else
            battlefield->CameraMove(ex < 0 ? 1 : 2, kEdgeSideways);
    }
    if (ey != 0)
        battlefield->CameraMove(ey < 0 ? 3 : 4, kEdgeAhead);
    return true;
}

void BattleViewPane::Idle()
{
    Battle* battle = gBattle;
    const int32_t mode = Mode();
    if (battle && mode == kReplayMode)
        battle->ProcessReplayEffects();
    bool scrolling = false;
    // On the plain display the view is a still plain colour: redrawn each pass, it would have
    // every window over it drawn again with it.
    const bool drawing3D = gApplication && gApplication->IsDrawing3D();
    if (IsVisible() && mode != kAlertMode && drawing3D) {
        scrolling = EdgeScroll();
        // A still scene is not drawn again: the frame on the screen is the same.
        if (!scrolling && (!battlefield || BattleSceneChanged(*battlefield, TickCount())))
            Invalidate();
    }
    // The rules raise the panel's flag wherever they change what the panel shows of a unit (its
    // morale, sight, fire, fatigue, load): the panel catches up here, once for all of them.
    if (battle && gUnitPanelRedraw) {
        gUnitPanelRedraw = false;
        battle->UpdatePanel();
    }
    if (gGame && gApplication && battlefield && battlefield->ChatField())
        gGame->ExpireChatLines(gApplication->FrameTimeStamp());
    if (gApplication)
        gApplication->SetBusy(scrolling ||
                              (mode == kReplayMode && battle && battle->playbackMode != kReplayFinished));
    // A framed dialog over the view is drawn again with it, or the redrawn scene would cover it.
    if (gGame) {
        if (Pane* dialog = gGame->DialogPane())
            dialog->Invalidate();
    }
    // A side flag raised in the battle or its operation becomes the Game's request, once.
    const SideNumber own = gBattleShell->LocalSide() == 1 ? kAlliedSide : kAxisSide;
    const bool raised = (battle && battle->sideFlag[own]) || (gOperation && gOperation->sideFlag[own]);
    if (raised) {
        if (battle)
            battle->sideFlag[own] = 0;
        if (gOperation)
            gOperation->sideFlag[own] = 0;
        gBattleShell->RaiseSideRequest(own);
    }
}
