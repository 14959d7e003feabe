/*
 * Saves and restores the computer player's plans for both sides as one run of unlabelled values.
 * Writer and reader walk kSideNumbers in the same order and must agree on each field's width and
 * place, so a change to one needs the same change in the other. The reader fills a plain state
 * object with unit ids and leaves the Battle alone, checking each count before it allocates.
 */
#include "opponent/ComputerPlayerState.h"

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "opponent/PlanGroup.h"
#include "units/UnitFactory.h"

bool HasComputerPlayerState(const Battle& battle)
{
    return battle.planGroups[kAxisSide] != nullptr || battle.planGroups[kAlliedSide] != nullptr;
}

void WriteComputerPlayerState(const Battle& battle, FileStream& stream)
{
    for (const SideNumber side : kSideNumbers) {
        ObjectList* plan = battle.planGroups[side];
        stream.WriteUInt8(plan ? 1 : 0);
        if (!plan)
            continue;
        stream.WriteUInt8(1);
        stream.WriteUInt32(static_cast<uint32_t>(plan->Count()));
        for (int i = 0; i < plan->Count(); ++i)
            static_cast<PlanGroup*>(plan->GetAt(i))->Write(stream);
    }
}

bool ReadComputerPlayerState(FileStream& stream, ComputerPlayerState& state)
{
    for (const SideNumber side : kSideNumbers) {
        // Emptied first, so a reused state object does not keep groups for a side that has no plan
        // in this stream.
        state.present[side] = false;
        state.groups[side].clear();
        if (stream.ReadUInt8() == 0)
            continue;
        state.present[side] = true;
        stream.ReadUInt8(); // the list's owns flag: a plan always owns its groups
        const uint32_t count = stream.ReadUInt32();
        // A group takes at least its kind and its unit count.
        if (stream.HasError() || count > stream.GetRemaining() / 6) {
            stream.SetError();
            return false;
        }
        state.groups[side].resize(count);
        for (ComputerPlayerState::Group& group : state.groups[side]) {
            group.kind = static_cast<int16_t>(stream.ReadUInt16());
            const uint32_t units = stream.ReadUInt32();
            // The check allows two bytes an id: with 10 bytes left, a count of 6 is refused before
            // the resize.
            if (stream.HasError() || units > stream.GetRemaining() / 2) {
                stream.SetError();
                return false;
            }
            group.unitIds.resize(units);
            for (int32_t& id : group.unitIds)
                id = ReadUnitRef(stream);
        }
    }
    return !stream.HasError();
}
