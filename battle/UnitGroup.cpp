#include "battle/UnitGroup.h"

#include "battle/Scenario.h"
#include "framework/FileStream.h"
#include "units/Unit.h"

UnitGroup::UnitGroup()
{
    units_.Initialize();
}

UnitGroup::~UnitGroup() = default;

void UnitGroup::Write(FileStream& stream)
{
    stream.WriteUInt32(static_cast<uint32_t>(arrivalTurn));
    stream.WriteFloat32(chance);
    stream.WriteFloat32(x);
    stream.WriteFloat32(y);
    units_.Write(stream);
    stream.WriteUInt8(0);
}

void UnitGroup::Read(FileStream& stream)
{
    ClearUnits();
    arrivalTurn = static_cast<int32_t>(stream.ReadUInt32());
    chance = stream.ReadFloat32();
    x = stream.ReadFloat32();
    y = stream.ReadFloat32();
    if (!Scenario::ReadUnitList(stream, units_))
        return;
    stream.Skip(stream.ReadUInt8());
}

void UnitGroup::ClearUnits()
{
    units_.RemoveAll(true);
}

void UnitGroup::ReleaseUnitData()
{
    for (int i = 0; i < units_.Count(); ++i)
        static_cast<Unit*>(units_.GetAt(i))->ReleaseHandles();
}
