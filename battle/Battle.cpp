#include "battle/Battle.h"

#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "units/Geometry.h"
#include "units/Unit.h"

Battle* gBattle = nullptr;

namespace {
constexpr uint32_t kLeftMapMark = 3;
} // namespace

Battle::Battle()
{
    events_ = new ObjectList;
    events_->Initialize();
    for (auto& list : timedItems_) {
        list = new ObjectList;
        list->Initialize();
    }
    SetGroundCondition(1);
    season = SeasonOfDate(date);
    direction = static_cast<float>(RandomInt(16)) * 22.5f;
}

Battle::~Battle()
{
    if (gBattle == this)
        gBattle = nullptr;
    DeleteAndNull(events_);
    for (auto& list : timedItems_)
        DeleteAndNull(list);
}

bool Battle::IsOver() const
{
    return Scenario::IsOver() || sideState[0] == 2 || sideState[1] == 2;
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
        sideHasUnits[unit->side ? 0 : 1] = 1;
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
    return nullptr;
}

void Battle::SelectUnit(Unit* unit)
{
    selectedUnit = unit;
    selectedIndex = -1;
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
    const int side = isSideZero ? 0 : 1;
    if (!exitFlag[side])
        return false;
    return EdgeOfPoint(x, y) == exitEdge[side];
}

bool Battle::IsSideAtEdge(float x, float y, bool isSideZero) const
{
    return edgeOwner[EdgeOfPoint(x, y)] == (isSideZero ? 0 : 1);
}
