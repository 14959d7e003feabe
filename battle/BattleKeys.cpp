// The battle screen's keys and the walk to the next unit.
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kOrdersMode = 0;
constexpr int32_t kWaypointMode = 2;
constexpr int32_t kReplayMode = 8;
// The game's command that shows the local player's briefing during a battle.
constexpr int32_t kBriefingCommand = 95;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr int32_t kNetwork = 2;
// Arrow codes 1 and 2 move sideways, 3 and 4 ahead and back.
constexpr float kSidewaysStep = 0.15f;
constexpr float kAheadStep = 0.4f;
constexpr float kPitchStep = 0.24f;
constexpr uint8_t kPauseMessage = 15;
constexpr uint8_t kResumeMessage = 16;

bool IsPlottingMode(int32_t mode)
{
    return (mode >= 1 && mode <= 6) || (mode >= 9 && mode <= 12);
}

bool IsOnMap(const Unit& unit, const Battlefield& map)
{
    return unit.x >= 0.0f && unit.x < map.WidthMetres() && unit.y >= 0.0f && unit.y < map.HeightMetres();
}

bool IsEligible(Unit& unit, SideByte side, bool inSetup, const Battlefield* map)
{
    if (unit.FightingSide() != side)
        return false;
    if (unit.kind == Unit::kFortification && !inSetup)
        return false;
    if (unit.kind == Unit::kAircraft || unit.removed)
        return false;
    const bool onMap = map && IsOnMap(unit, *map);
    if (!onMap && !unit.IsMobile())
        return false;
    return !unit.ArrivesWithParent();
}

} // namespace

void Battle::ValidateSelection()
{
    Battlefield* map = GetBattlefield();
    auto keeps = [map](Unit* unit) {
        return unit->GetVisibleStatus(true) != 0 && map && IsOnMap(*unit, *map) && !unit->ArrivesWithParent();
    };
    if (selectedUnit && !keeps(selectedUnit))
        SelectUnit(nullptr);
    if (map && map->HighlightedUnit() && !keeps(map->HighlightedUnit()))
        map->SetHighlightedUnit(nullptr);
}

void Battle::SelectNextUnit(bool forward)
{
    Battlefield* map = GetBattlefield();
    if (map && map->IsMenuOpen())
        return;
    ObjectList& units = UnitList();
    const int count = units.Count();
    const int step = forward ? 1 : -1;
    Unit* found = nullptr;
    if (selectedUnit) {
        const SideByte side = selectedUnit->FightingSide();
        const int start = selectedUnit->IndexIn(units);
        if (start >= 0 && (selectedUnit->IsLocalPlayers() || IsOver())) {
            for (int i = (start + step + count) % count; i != start; i = (i + step + count) % count) {
                auto* unit = static_cast<Unit*>(units.GetAt(i));
                if (IsEligible(*unit, side, inSetup != 0, map)) {
                    found = unit;
                    break;
                }
            }
        }
    } else if (count > 0) {
        const SideByte side = SideByteOf(SideNumber(gBattleShell->LocalSide()));
        for (int i = forward ? 0 : count - 1; i >= 0 && i < count; i += step) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (IsEligible(*unit, side, inSetup != 0, map)) {
                found = unit;
                break;
            }
        }
    }
    if (!found)
        return;
    SelectUnit(found);
    if (map) {
        const bool following = map->LockedUnit() != nullptr;
        map->CentreViewOn(found->x, found->y, found->GetElevation());
        if (following)
            map->SetFollowTarget(found);
    }
}

void Battle::HandleKey(uint8_t key, bool ctrl, bool shift)
{
    ValidateSelection();
    Battlefield* map = GetBattlefield();
    if (!map)
        return;
    BattleShell& shell = *gBattleShell;
    const int32_t mode = shell.ScreenMode();
    if (key >= 1 && key <= 4) {
        map->CameraMove(key, key <= 2 ? kSidewaysStep : kAheadStep);
        return;
    }
    switch (key) {
    case '.':
    case '>':
        map->CameraRotateStep(-kPitchStep);
        return;
    case ',':
    case '<':
        map->CameraRotateStep(kPitchStep);
        return;
    case '/':
        map->CameraRotate(180.0f);
        return;
    case kEnter:
        map->ToggleUnitInfoWindow();
        return;
    default:
        break;
    }
    // The keypad's digits and signs arrive with the Alt flag: they drive the camera as the key
    // help lists; the number row chooses the view level.
    const bool keypad = shift || ctrl;
    if (key >= '1' && key <= '9' && !keypad) {
        map->SetCameraLevel(key - '1');
        return;
    }
    if (keypad && ((key >= '2' && key <= '9') || key == '-' || key == '+')) {
        map->HandleCameraKey(key);
        return;
    }
    if (key == ' ') {
        if (!selectedUnit || mode != kOrdersMode) {
            if (IsPlottingMode(mode)) {
                if ((mode == 5 || mode == 6) && selectedUnit)
                    selectedUnit->ClearCoverArc();
                shell.SetScreenMode(kOrdersMode);
                plottingOrder = 0;
                map->plotOrderCode = 0;
            }
        } else {
            // Unlike the right press, the key keeps a picked waypoint: its edit menu opens.
            map->OpenOrdersMenu(0);
        }
        return;
    }
    if (key == kBackspace) {
        if (mode == kWaypointMode && selectedUnit) {
            selectedUnit->RemoveLastWaypoint();
        } else if (mode == kOrdersMode) {
            map->CloseOrdersMenu();
            if (groupSelection) {
                selectedIndex = -1;
                ObjectList& units = UnitList();
                for (int i = 0; i < units.Count(); ++i) {
                    auto* unit = static_cast<Unit*>(units.GetAt(i));
                    if (IsMarkedSelected(unit))
                        unit->ClearWaypoints();
                }
            } else if (selectedUnit && selectedUnit->IsSeenByViewer()) {
                if (selectedIndex >= 0)
                    selectedUnit->RemoveWaypointAt(selectedIndex);
                else
                    selectedUnit->RemoveLastWaypoint();
            }
        }
        map->InvalidateView();
        return;
    }
    if (key == kTab) {
        map->SetHighlightedUnit(selectedUnit);
        return;
    }
    if (key >= 'A' && key <= 'z' && !ctrl && selectedUnit && IsOnMap(*selectedUnit, *map) &&
        mode != kReplayMode) {
        map->OpenPopup(key);
        return;
    }
    if (ctrl && (key == 'p' || key == 'P')) {
        // The turn clock runs from its start until the turn ends or a waiver both players asked
        // for stops it; the timer-running flag only says whether it ran when the orders ended.
        if (shell.PlayKind() == kNetwork && shell.TurnTimeLimit() != 0 && shell.TurnStartTime() != 0 &&
            controlPanel && (mode == kOrdersMode || mode == kReplayMode) && !IsOver()) {
            if (shell.TogglePauseRequest()) {
                const uint8_t message[1] = {kPauseMessage};
                shell.NetSendMessage(message, 1);
            } else {
                const uint8_t message[2] = {kResumeMessage, 0};
                shell.NetSendMessage(message, 2);
            }
        }
        return;
    }
    const bool saveKey = ctrl && (key == 's' || key == 'S');
    const bool reportUp =
        endReportPane && endReportPane->IsVisible() && (!gOperation || gOperation->IsOver());
    if (!PanelTakesCommands() && !(saveKey && (mode == kOrdersMode || mode == kReplayMode) && reportUp))
        return;
    if (key == '+' || key == '=') {
        SelectNextUnit(true);
    } else if (key == '-' || key == '_') {
        SelectNextUnit(false);
    } else if (key == '\\') {
        if (!map->IsMenuOpen() && IsOver() && endReportPane && !gOperation)
            shell.SwapPlayers();
    } else if (saveKey) {
        shell.GameCommand(90);
    } else if (ctrl && key == 'c') {
        shell.GameCommand(106);
    } else if (ctrl && (key == 'u' || key == 'U')) {
        shell.GameCommand(103);
    } else if (ctrl && (key == 'b' || key == 'B')) {
        OpenBriefing();
    }
}

bool Battle::PanelTakesCommands() const
{
    const int32_t mode = gBattleShell->ScreenMode();
    return (mode == kOrdersMode || mode == kReplayMode) && controlPanel && controlPanel->IsVisible();
}

void Battle::OpenBriefing()
{
    if (PanelTakesCommands())
        gBattleShell->GameCommand(kBriefingCommand);
}
