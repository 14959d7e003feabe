#include "battle/Scenario.h"

#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

Scenario::Scenario()
{
    unitList_ = new ObjectList;
    unitList_->Initialize();
    for (ObjectList*& groups : unitGroups_) {
        groups = new ObjectList;
        groups->Initialize();
    }
}

Scenario::~Scenario()
{
    DeleteAndNull(battlefield_);
    DeleteAndNull(unitList_);
    for (ObjectList*& groups : unitGroups_)
        DeleteAndNull(groups);
}

void Scenario::Reset()
{
    SetBattlefield(nullptr);
    flagA = 1;
    scenarioClass = 0;
    settingA = 3;
    settingB = 2;
    battleByte = 0;
    settingK = 1;
    mapValue = 0;
    for (int side = 0; side < 2; ++side) {
        sideValue[side] = 0;
        sideFlag[side] = 0;
        sideHasUnits[side] = 0;
        unitGroups_[side]->RemoveAll(true);
        for (int32_t& value : triples[side])
            value = 0;
    }
    DeleteAndNull(unitList_);
    unitList_ = new ObjectList;
    unitList_->Initialize();
}

void Scenario::SetBattlefield(Battlefield* battlefield)
{
    if (battlefield_ != battlefield)
        DeleteAndNull(battlefield_);
    battlefield_ = battlefield;
}

bool Scenario::IsOver() const
{
    return currentTurn > lastTurn;
}

Unit* Scenario::FindUnitById(int32_t id) const
{
    // Ids come from files and peers: anything that names no list entry names no unit.
    if (id <= 0 || id >= kMaxUnitId)
        return nullptr;
    if (id < kGroupIdBase)
        return static_cast<Unit*>(unitList_->GetAt(id - 1));
    const int32_t side = id / kGroupIdBase - 1;
    const int32_t group = (id - (side + 1) * kGroupIdBase) / kGroupIdStride;
    const int32_t index = id % kGroupIdStride;
    auto* unitGroup = static_cast<UnitGroup*>(unitGroups_[side]->GetAt(group));
    if (!unitGroup)
        return nullptr;
    return static_cast<Unit*>(unitGroup->Units().GetAt(index));
}

bool Scenario::ReadUnitList(FileStream& stream, ObjectList& list)
{
    // The list always owns its units, whatever the stored flag says, so none can leak.
    stream.ReadUInt8();
    const uint32_t count = stream.ReadUInt32();
    // A unit record takes well over one byte, so a count beyond the bytes left is damage.
    if (stream.HasError() || count > stream.GetRemaining()) {
        stream.SetError();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Unit* unit = CreateUnitOfKind(stream);
        if (!unit || stream.HasError()) {
            delete unit;
            stream.SetError();
            return false;
        }
        list.Append(unit);
    }
    return true;
}
