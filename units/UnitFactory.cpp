/*
 * Keeps one maker function per unit kind and uses it to make units, blank on request or from a
 * kind byte in a stream. References between units are stored as 16-bit ids, found by searching the
 * current scenario's lists and turned back into units by the battle. Makers must be registered
 * before units are made, and the battle must be in place before ids are resolved.
 */
#include "units/UnitFactory.h"

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "units/Unit.h"

namespace {
UnitMaker gUnitMakers[4] = {nullptr, nullptr, nullptr, nullptr};

int32_t GroupRefOf(const Scenario& scenario, const Unit* unit)
{
    for (int side = 0; side < 2; ++side) {
        // Side 0 starts at kGroupIdBase and side 1 at twice that; the third unit of a side's
        // second group gets its base plus one stride plus 2.
        int32_t base = (side + 1) * Scenario::kGroupIdBase;
        const ObjectList& groups = scenario.UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g, base += Scenario::kGroupIdStride) {
            auto* group = static_cast<UnitGroup*>(groups.GetAt(g));
            const int index = group->Units().IndexOf(unit);
            if (index >= 0)
                return base + index;
        }
    }
    return 0;
}
} // namespace

void RegisterUnitKind(int32_t kind, UnitMaker maker)
{
    if (kind >= 0 && kind < 4)
        gUnitMakers[kind] = maker;
}

Unit* MakeUnitOfKind(int32_t kind)
{
    if (kind < 0 || kind > 3 || !gUnitMakers[kind])
        return nullptr;
    return gUnitMakers[kind]();
}

Unit* CreateUnitOfKind(FileStream& stream)
{
    const uint8_t kind = stream.ReadUInt8();
    if (stream.HasError() || kind > 3 || !gUnitMakers[kind]) {
        stream.SetError();
        return nullptr;
    }
    Unit* unit = gUnitMakers[kind]();
    unit->Read(stream);
    return unit;
}

int32_t UnitRefOf(const Unit* unit)
{
    if (!unit)
        return 0;
    const Scenario* units = gBattle ? static_cast<Scenario*>(gBattle) : gOperation;
    if (units) {
        const int index = units->UnitList().IndexOf(unit);
        // The place is stored from 1 up, because 0 means no unit.
        if (index >= 0)
            return index + 1;
    }
    // Units waiting off the map: the operation keeps the groups that span its battles.
    const Scenario* groups = gOperation ? static_cast<Scenario*>(gOperation) : gBattle;
    const int32_t id = groups ? GroupRefOf(*groups, unit) : 0;
    return id < 1 ? 0 : id;
}

void WriteUnitRef(FileStream& stream, const Unit* unit)
{
    stream.WriteUInt16(static_cast<uint16_t>(UnitRefOf(unit)));
}

int32_t ReadUnitRef(FileStream& stream)
{
    // The cast brings the sign back: a stored 65535 reads as -1.
    return static_cast<int16_t>(stream.ReadUInt16());
}

Unit* ReadUnitRefResolved(FileStream& stream)
{
    const int32_t id = ReadUnitRef(stream);
    return gBattle ? gBattle->FindUnitById(id) : nullptr;
}
