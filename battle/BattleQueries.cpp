#include "battle/BattleQueries.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ReplayClock.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "unitkinds/FortificationUnit.h"
#include "units/SideTypes.h"
#include "units/Unit.h"

namespace {
constexpr float kNearUnitSpan = 3.0f;
constexpr float kPointRadius = 2.0f;

Unit* UnitAt(const PointerList& units, int i)
{
    return static_cast<Unit*>(units.GetAt(i));
}

} // namespace

bool UnitScreensSight(const Unit& unit)
{
    return unit.kind == Unit::kVehicle && unit.active && unit.removed == 0;
}

bool ScreensNearLine(float x, float y, float x1, float y1, float x2, float y2)
{
    return ScreenLineTest(x1, y1, x2, y2).Near(x, y);
}

ScreenLineTest::ScreenLineTest(float x1, float y1, float x2, float y2)
    : lowX_(std::min(x1, x2) - kScreenBoxMargin), highX_(std::max(x1, x2) + kScreenBoxMargin),
      lowY_(std::min(y1, y2) - kScreenBoxMargin), highY_(std::max(y1, y2) + kScreenBoxMargin), x1_(x1),
      y1_(y1), dx_(static_cast<double>(x2) - x1), dy_(static_cast<double>(y2) - y1),
      length_(dx_ == 0.0 ? 0.0 : std::sqrt(dx_ * dx_ + dy_ * dy_))
{
}

float ScreenRadius(const Unit& unit)
{
    return std::max(unit.halfX, unit.halfY);
}

void CollectUnitsNearLine(const PointerList& units, PointerList& result, float x1, float y1, float x2,
                          float y2)
{
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitAt(units, i);
        if (UnitScreensSight(*unit) && ScreensNearLine(unit->x, unit->y, x1, y1, x2, y2))
            result.Append(unit);
    }
}

bool FindUnitInRect(const PointerList& units, float x, float y, std::optional<SideNumber> side,
                    const Unit* excluded, float radius)
{
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitAt(units, i);
        if (unit == excluded || !unit->active)
            continue;
        if (side && !(SideNumberOf(unit->side) == *side))
            continue;
        if (unit->DistanceToGroundPoint(x, y) < radius)
            return true;
    }
    return false;
}

bool FindNearestUnit(const PointerList& units, Unit** result, Unit* unit, bool standingOnly)
{
    Unit* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < units.Count(); ++i) {
        Unit* other = UnitAt(units, i);
        if (other == unit || other->kind != Unit::kVehicle)
            continue;
        if (other->side != unit->side && !unit->CanSee(other))
            continue;
        if (standingOnly &&
            !(other->waypointCount < 1 || (other->waypointCount == 1 && other->LastOrderIs17())))
            continue;
        const float dx = std::fabs(other->x - unit->x);
        const float dy = std::fabs(other->y - unit->y);
        if (dx > kNearUnitSpan || dy > kNearUnitSpan)
            continue;
        const float distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = other;
            bestDistance = distance;
        }
    }
    if (result)
        *result = best;
    return best != nullptr;
}

int32_t CurrentReplayStep()
{
    return gReplayStep;
}

float RangeFalloff(int32_t recordClass, float x, int32_t adjustment)
{
    int32_t level = recordClass;
    switch (recordClass) {
    case 0:
        level = 1;
        break;
    case 6:
        level = 2;
        break;
    case 7:
        level = 3;
        break;
    case 8:
        level = 4;
        if (adjustment < 1)
            adjustment = 0;
        break;
    default:
        break;
    }
    level += adjustment;
    if (level < 0 || (level == 0 && adjustment < 0))
        return 1.0f;
    static const float kShift[6] = {5.0f, 2.5f, 0.0f, -2.0f, 1.0f, 15.0f};
    static const float kWidth[6] = {30.0f, 23.5f, 15.0f, 10.0f, 11.0f, 20.5f};
    level = std::min(level, 5);
    const float t = (x + kShift[level]) / kWidth[level];
    return std::clamp(std::exp(-(t * t)), 0.01f, 1.0f);
}

// --- The Battle's side of the searches. ---

Unit* Battle::FindUnitAtPoint(float px, float py, int32_t key, const Unit* excluded) const
{
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitAt(units, i);
        if (unit == excluded || !unit->active || unit->removed != 0)
            continue;
        // A rider sits in its carrier, at the carrier's point: the carrier is what stands there.
        if (unit->IsPassenger(false))
            continue;
        if (key == 1 && unit->kind != Unit::kVehicle)
            continue;
        const float dx = unit->x - px;
        const float dy = unit->y - py;
        if (dx * dx + dy * dy < kPointRadius * kPointRadius)
            return unit;
    }
    return nullptr;
}

bool Battle::FindRevealedMinefield(float px, float py, bool antitank) const
{
    constexpr float kReach = 12.0f;
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitAt(units, i);
        if (unit->kind != Unit::kFortification)
            continue;
        const auto* field = static_cast<const FortificationUnit*>(unit);
        if (!field->revealedThisPhase)
            continue;
        const int32_t subtype = field->Subtype();
        const bool wanted =
            antitank ? subtype == FortificationUnit::kTankMines || subtype == FortificationUnit::kMineChain
                     : subtype == FortificationUnit::kPersonnelMines;
        if (wanted && std::fabs(field->x - px) <= kReach && std::fabs(field->y - py) <= kReach)
            return true;
    }
    return false;
}

int32_t Battle::MapEdgeOfSide(SideNumber side) const
{
    // The edge owners are side numbers.
    const int32_t* o = edgeOwner;
    const int32_t s = side.Value();
    const int32_t other = side.Other().Value();
    if (o[2] == s && o[0] == other)
        return 2;
    if (o[0] == s && o[2] == other)
        return 0;
    if (o[1] == s && o[3] == other)
        return 1;
    if (o[3] == s && o[1] == other)
        return 3;
    for (int32_t edge : {2, 0, 1, 3}) {
        int owned = 0;
        for (int e = 0; e < 4; ++e)
            owned += o[e] == s ? 1 : 0;
        if (o[edge] == s && owned == 1)
            return edge;
    }
    return side == kAxisSide ? 2 : 0;
}

int32_t Battle::UnitCount() const
{
    return UnitList().Count();
}

void Battle::UnitPosition(int32_t index, float& px, float& py) const
{
    const Unit* unit = UnitAt(UnitList(), index);
    px = unit ? unit->x : 0.0f;
    py = unit ? unit->y : 0.0f;
}

int32_t Battle::LastChangeStep(int32_t index) const
{
    // Outside the computed minute units are moved by hand and by orders at any time: no cached
    // answer is trusted then.
    const Unit* unit = UnitAt(UnitList(), index);
    if (!unit || !computing)
        return INT32_MAX;
    return static_cast<int32_t>(unit->lastMovedStep);
}

void Battle::CollectUnitsNearLine(std::vector<UnitScreen>& out, float x1, float y1, float x2, float y2) const
{
    // Asked for every sight line: the units go straight into the caller's buffer, with no list of
    // their own made and freed each time. Only vehicles screen, and a battle of men alone has
    // none to find; otherwise the list is searched as ScreeningUnits finds best.
    const ObjectList& units = UnitList();
    if (Unit::VehiclesAlive() == 0) {
        // A unit whose kind was changed after it was made would slip past the count.
        for (int i = 0; i < units.Count(); ++i)
            assert(!UnitScreensSight(*UnitAt(units, i)));
        return;
    }
    screening_.Collect(units, out, x1, y1, x2, y2);
}

uint64_t Battle::ScreenGeneration() const
{
    return screening_.Generation(UnitList());
}

bool Battle::IsMarkedSelected(const Unit* unit) const
{
    return GroupMark(unit) != 0;
}

void Battle::SetMarkedSelected(Unit* unit, bool marked)
{
    SetGroupMark(unit, marked ? 2 : 0);
}

int32_t Battle::GroupMark(const Unit* unit) const
{
    if (markedSelection_->Contains(unit))
        return 2;
    return std::find(provisionalMarks_.begin(), provisionalMarks_.end(), unit) != provisionalMarks_.end() ? 1
                                                                                                          : 0;
}

void Battle::SetGroupMark(Unit* unit, int32_t mark)
{
    markedSelection_->Remove(unit, false);
    std::erase(provisionalMarks_, unit);
    if (mark == 2)
        markedSelection_->Append(unit);
    else if (mark != 0)
        provisionalMarks_.push_back(unit);
}

void Battle::IssueOrderToSelection(int32_t orderCode)
{
    if (!selectedUnit)
        return;
    switch (orderCode) {
    case 34:
    case 35:
    case 36:
    case 41:
    case 42:
    case 43:
    case 49:
    case 55:
    case 56:
    case 61:
    case 62: {
        // The order is the group's: only its marked units take it. The unit selected need not be
        // one of them (a band drawn with Shift keeps a lone selection unmarked, the next-unit key
        // walks out of the group), and a lone selection never comes here: the orders menu gives
        // its order to that unit directly.
        ObjectList& units = UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            Unit* unit = UnitAt(units, i);
            if (IsMarkedSelected(unit) && unit->IsCommandAllowed(orderCode)) {
                selectedUnit = unit;
                gBattleShell->ApplyMenuOrder(orderCode);
            }
        }
        return;
    }
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 29:
    case 30:
    case 31:
    case 32:
    case 37:
        selectedUnit->ClearWaypoints();
        [[fallthrough]];
    case 38:
    case 40:
    case 44:
    case 58:
    case 59:
        orderOriginX = selectedUnit->x;
        orderOriginY = selectedUnit->y;
        plottingOrder = 1;
        plottedOrderCode = orderCode;
        gBattleShell->ApplyMenuOrder(orderCode);
        return;
    default:
        return;
    }
}

void Battle::ApplyOrderToGroup()
{
    Unit* lead = selectedUnit;
    if (!lead)
        return;
    const int32_t order = plottedOrderCode;
    const Battlefield* map = GetBattlefield();
    auto onMap = [map](float px, float py) {
        return map && px >= 0.0f && py >= 0.0f && px < map->WidthMetres() && py < map->HeightMetres();
    };
    float destX = lead->x;
    float destY = lead->y;
    if (order == 58 || order == 59) {
        destX = clickX;
        destY = clickY;
    } else {
        lead->GetLastWaypoint(&destX, &destY, nullptr);
    }
    const float shiftX = destX - orderOriginX;
    const float shiftY = destY - orderOriginY;
    ObjectList& units = UnitList();
    for (int i = units.Count() - 1; i >= 0; --i) {
        Unit* unit = UnitAt(units, i);
        if (unit == lead || !IsMarkedSelected(unit))
            continue;
        const float px = unit->x + shiftX;
        const float py = unit->y + shiftY;
        const bool movement = (order >= 20 && order <= 27) || (order >= 29 && order <= 32) || order == 37;
        if (movement) {
            int32_t given = order;
            if (order == 20 && unit->kind == Unit::kVehicle && !lead->kindOrderFlag &&
                unit->IsCommandAllowed(26))
                given = 26;
            if (!unit->IsCommandAllowed(given))
                continue;
            if (onMap(px, py) || !onMap(destX, destY)) {
                unit->ClearWaypoints();
                unit->IssueOrder(px, py, given, nullptr, false, false, true, true);
            }
        } else if (order == 38 || order == 40 || order == 44) {
            if (unit->IsCommandAllowed(order))
                unit->SetTarget(nullptr, destX, destY, order == 44 ? 1 : 0, 0);
        } else if (order == 58 || order == 59) {
            unit->IssueOrder(unit->x + clickX - orderOriginX, unit->y + clickY - orderOriginY, order, nullptr,
                             false, false, false, true);
        }
    }
    plottingOrder = 0;
    gBattleShell->UpdatePanel();
}

void Battle::RefreshDisplay()
{
    Battlefield* map = GetBattlefield();
    if (statusPanel) {
        ComputeSideScores(true, false, nullptr, nullptr, nullptr);
        if (map)
            map->NotifyCameraChanged();
        gBattleShell->UpdatePanel();
    }
    if (map) {
        map->SetFollowTarget(nullptr);
        map->InvalidateView();
        map->plotOrderCode = 0;
    }
    SelectUnit(nullptr);
}
