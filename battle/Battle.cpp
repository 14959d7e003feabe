#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/EndReportPane.h"

#include "framework/Application.h"

#include "battle/ObjectiveFlag.h"
#include "battle/UnitGroup.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Geometry.h"
#include "units/Unit.h"

Battle* gBattle = nullptr;

namespace {
constexpr uint32_t kLeftMapMark = 3;
// The screen mode of the battle screen itself.
constexpr int32_t kBattleScreenMode = 8;
} // namespace

Battle::Battle()
{
    MakeLists();
    SetGroundCondition(1);
    season = SeasonOfDate(date);
    direction = static_cast<float>(RandomInt(16)) * 22.5f;
}

Battle::~Battle()
{
    // The battle screen goes with its battle.
    if (controlPanel || (GetBattlefield() && GetBattlefield()->GetBattleView()))
        ReleaseGraphics(false);
    if (gBattle == this)
        gBattle = nullptr;
    // The map's sight rules hold this battle as their units: it must not outlive them.
    if (GetBattlefield() && GetBattlefield()->GetSightUnits() == this)
        GetBattlefield()->SetSightUnits(nullptr);
    DeleteLists();
    DeleteRejoinedUnits();
    DeleteEndReport();
}

void Battle::DeleteEndReport()
{
    // The report hangs below the root pane while there is one; without it the report is its own.
    Pane* root = gApplication ? gApplication->RootPane() : nullptr;
    if (endReport && (!root || root->HasDescendant(endReport)))
        delete endReport;
    endReport = nullptr;
    endReportPane = nullptr;
}

void Battle::MakeLists()
{
    for (ObjectList** list :
         {&events_, &timedItems_[0], &timedItems_[1], &effects_, &inFlight_, &objectives_}) {
        *list = new ObjectList;
        (*list)->Initialize();
    }
    for (PointerList** list : {&shared_, &unitListCopy_, &markedSelection_, &soundQueue_}) {
        *list = new PointerList;
        (*list)->Initialize();
    }
}

void Battle::DeleteLists()
{
    for (ObjectList** list :
         {&events_, &timedItems_[0], &timedItems_[1], &effects_, &inFlight_, &objectives_})
        DeleteAndNull(*list);
    DeleteAndNull(planGroups[kAxisSide]);
    DeleteAndNull(planGroups[kAlliedSide]);
    DeleteAndNull(objectiveGroups);
    for (PointerList** list : {&shared_, &unitListCopy_, &markedSelection_, &soundQueue_}) {
        if (*list)
            (*list)->RemoveAll(false);
        DeleteAndNull(*list);
    }
}

void Battle::Clear()
{
    cleared = 1;
    if (GetBattlefield() && GetBattlefield()->GetSightUnits() == this)
        GetBattlefield()->SetSightUnits(nullptr);
    selectedUnit = nullptr;
    selectedIndex = -1;
    DeleteRejoinedUnits();
    Reset();
    DeleteLists();
    MakeLists();
    SetBattlefield(nullptr);
}

void Battle::SetBattlefield(Battlefield* battlefield)
{
    if (GetBattlefield() && GetBattlefield() != battlefield && GetBattlefield()->GetSightUnits() == this)
        GetBattlefield()->SetSightUnits(nullptr);
    Scenario::SetBattlefield(battlefield);
    if (battlefield)
        battlefield->SetSightUnits(this);
    PassSightConditions();
}

bool Battle::IsOver() const
{
    return Scenario::IsOver() || sideState[kAxisSide] == 2 || sideState[kAlliedSide] == 2;
}

void Battle::ApplySideAdjustment(int32_t value)
{
    sideAdjustment_ = static_cast<int16_t>(value);
    if (sideAdjustment_ == 0)
        return;
    adjustmentApplied[kAxisSide] = 1;
    adjustmentApplied[kAlliedSide] = 1;
    Scenario::ApplySideAdjustment(sideAdjustment_);
}

bool Battle::IsSetupTurn() const
{
    return currentTurn == 1 && inSetup && setupCode != 3;
}

void Battle::AddUnit(Unit* unit)
{
    UnitList().Append(unit);
    // A side's units count once it has any on the map; side byte 1 is side 0. A unit that left
    // the map in an earlier battle (removal mark 3) is kept but counts for neither side.
    if (unit->removed != kLeftMapMark)
        sideHasUnits[SideNumberOf(unit->side)] = 1;
}

void Battle::AddUnit(Unit* unit, float px, float py)
{
    if (unit->kind != Unit::kAircraft) {
        // An arriving unit keeps the heading it comes in with; vehicles look for a road first.
        unit->PlaceNearPoint(px, py, false, true);
        sideHasUnits[SideNumberOf(unit->side)] = 1;
    }
    UnitList().Append(unit);
}

Unit* Battle::FindUnitByKey(const Unit* key) const
{
    if (!key)
        return nullptr;
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit == key || unit->copy == key)
            return unit;
    }
    // A link may name a unit still waiting off the map: it is the battle's unit too.
    for (const SideNumber side : kSideNumbers) {
        const ObjectList& groups = UnitGroups(side);
        for (int g = 0; g < groups.Count(); ++g) {
            const ObjectList& members = static_cast<UnitGroup*>(groups.GetAt(g))->Units();
            for (int i = 0; i < members.Count(); ++i) {
                auto* unit = static_cast<Unit*>(members.GetAt(i));
                if (unit == key || unit->copy == key)
                    return unit;
            }
        }
    }
    return nullptr;
}

void Battle::SelectUnit(Unit* unit)
{
    // With nobody selected there is nobody to plot an order for.
    if (!unit)
        plottingOrder = 0;
    selectedUnit = unit;
    selectedIndex = -1;
    // The status panel shows the unit now selected.
    if (statusPanel)
        gBattleShell->UpdatePanel();
    Battlefield* map = GetBattlefield();
    if (map)
        map->UpdateUnitInfoWindow();
    // Away from the battle screen's own mode the highlight goes with the selection.
    if (!unit && map && gBattleShell && gBattleShell->ScreenMode() != kBattleScreenMode)
        map->SetHighlightedUnit(nullptr);
    if (statusPanel)
        gBattleShell->UpdatePanelButtons();
}

void Battle::BoardCarrier(Unit* carrier, Unit* passenger)
{
    auto* infantry = dynamic_cast<InfantryUnit*>(passenger);
    if (infantry)
        infantry->carrier = carrier;
    passenger->x = carrier->x;
    passenger->y = carrier->y;
    passenger->facing = carrier->facing;
    // A rider already seated keeps its one seat.
    const bool seated = carrier->passengers[0] == passenger || carrier->passengers[1] == passenger;
    if (auto* vehicle = dynamic_cast<VehicleUnit*>(carrier); vehicle && !seated) {
        vehicle->AddPassenger(passenger);
    } else if (!vehicle && !seated) {
        for (Unit*& link : carrier->passengers) {
            if (!link) {
                link = passenger;
                break;
            }
        }
    }
    // From here on the rider goes where the carrier goes, facing as it sits.
    if (infantry)
        infantry->FollowCarrier(false);
}

int32_t Battle::EdgeOfPoint(float x, float y) const
{
    const Battlefield* map = GetBattlefield();
    const float height = map ? map->HeightMetres() : 0.0f;
    if (x <= 0.0f)
        return 0;
    if (y <= 0.0f)
        return 3;
    if (y >= height)
        return 1;
    return 2;
}

bool Battle::IsExitPoint(float x, float y, bool isSideZero) const
{
    const SideNumber side = isSideZero ? kAxisSide : kAlliedSide;
    if (!exitFlag[side])
        return false;
    return EdgeOfPoint(x, y) == exitEdge[side];
}

bool Battle::IsSideAtEdge(float x, float y, bool isSideZero) const
{
    return edgeOwner[EdgeOfPoint(x, y)] == (isSideZero ? 0 : 1);
}
