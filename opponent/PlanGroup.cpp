#include "opponent/PlanGroup.h"

#include "framework/FileStream.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

PlanGroup::PlanGroup()
{
    Initialize();
    // The units belong to the Battle; a group only names them.
    DisownItems();
}

PlanGroup::~PlanGroup() = default;

void PlanGroup::Write(FileStream& stream)
{
    stream.WriteUInt16(static_cast<uint16_t>(kind));
    stream.WriteUInt32(static_cast<uint32_t>(Count()));
    for (int i = 0; i < Count(); ++i)
        WriteUnitRef(stream, static_cast<Unit*>(GetAt(i)));
}

void PlanGroup::GiveOrders() {}

void PlanGroup::SplitGarrison(ObjectList&) {}

void PlanGroup::MarkTarget() {}

void PlanGroup::ChooseObjective(ObjectList&, bool) {}

Unit* PlanGroup::AnchorUnit()
{
    return nullptr;
}

void PlanGroup::UpdateCentre() {}
