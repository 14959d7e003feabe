/*
 * Decides which side holds a map objective and what it is worth, and stores flags in a stream.
 * UpdateHolder sums ControlStrengthAt over the battle's units for each side and turns the two sums
 * into a holder and a contested mark. It reads the battle's side states and unit list, so a battle
 * must exist when it runs; ValueForSide copes without one. Read and Write must keep the same field
 * order and sizes, since ReadList relies on a fixed record length.
 */
#include "battle/ObjectiveFlag.h"

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "units/Unit.h"

namespace {
constexpr int32_t kFullStrengthRange = 25;
constexpr int32_t kStrengthRange = 100;
constexpr int32_t kStrengthPerMan = 1;
constexpr int32_t kArmedVehicleStrength = 10;
constexpr int32_t kUnarmedVehicleStrength = 4;
// The nation code given when a side without units takes a flag.
constexpr int32_t kNoSideOneUnits = 5;

// The nation of the first unit of the side in the list, or the fallback.
int32_t FirstNationOfSide(SideNumber side, int32_t fallback)
{
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (SideNumberOf(unit->side) == side)
            return unit->GetNationCode();
    }
    return fallback;
}
} // namespace

int32_t ControlStrengthAt(Unit& unit, float px, float py, bool visibleOnly,
                          const PerSideNumber<bool>& passFlags)
{
    if (unit.kind == Unit::kFortification || unit.kind == Unit::kAircraft)
        return 0;
    if (!unit.active || unit.removed != 0 || unit.IsCaptured())
        return 0;
    if (visibleOnly && !passFlags[SideNumberOf(unit.side)] && unit.GetVisibleStatus(false) == 0)
        return 0;
    const float d = unit.DistanceToGroundPoint(px, py);
    // The negated comparison also turns away a distance that is not a number; exactly 100 m gives
    // nothing too.
    if (!(d < static_cast<float>(kStrengthRange)))
        return 0;
    int32_t base = 0;
    if (unit.kind == Unit::kVehicle) {
        base = unit.HasWeapon(0) || unit.IsArmed() ? kArmedVehicleStrength : kUnarmedVehicleStrength;
    } else {
        const int32_t men = unit.GetRemainingMen();
        base = men > 0 ? men * kStrengthPerMan : 0;
    }
    if (d <= static_cast<float>(kFullStrengthRange))
        return base;
    // At 62.5 m the share is (100 - 62.5) / 75 = 0.5, so an armed vehicle counts 5. The cast drops
    // the fraction: nine men there count 4.
    const float share =
        (static_cast<float>(kStrengthRange) - d) / static_cast<float>(kStrengthRange - kFullStrengthRange);
    return static_cast<int32_t>(static_cast<float>(base) * share);
}

ObjectiveFlag::ObjectiveFlag()
{
    // Takes two draws from the generator, x first.
    x = RandomFloat(100.0f) + 50.0f;
    y = RandomFloat(100.0f) + 50.0f;
}

void ObjectiveFlag::Write(FileStream& stream)
{
    stream.WriteFloat32(x);
    stream.WriteFloat32(y);
    stream.WriteUInt8(static_cast<uint8_t>(sizeClass));
    stream.WriteUInt8(contested ? 1 : 0);
    stream.WriteUInt8(static_cast<uint8_t>(holder));
    stream.WriteUInt8(sideBound ? 1 : 0);
    stream.WriteUInt8(fullValue ? 1 : 0);
}

void ObjectiveFlag::Read(FileStream& stream)
{
    x = stream.ReadFloat32();
    y = stream.ReadFloat32();
    // Goes through a signed byte so that negative values survive: -1 is stored as 255 and comes
    // back as -1.
    sizeClass = static_cast<int8_t>(stream.ReadUInt8());
    contested = stream.ReadUInt8() != 0;
    holder = static_cast<int8_t>(stream.ReadUInt8());
    sideBound = stream.ReadUInt8() != 0;
    fullValue = stream.ReadUInt8() != 0;
}

bool ObjectiveFlag::ReadList(FileStream& stream, ObjectList& list)
{
    stream.ReadUInt8();
    const uint32_t count = stream.ReadUInt32();
    // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 30 bytes
    // left at most 2 flags are accepted, and a bad count is refused before anything is allocated.
    if (stream.HasError() || count > stream.GetRemaining() / kStreamBytes) {
        stream.SetError();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Read over defaults without drawing: loading a battle leaves the generator alone.
        auto* flag = new ObjectiveFlag(kForReading);
        flag->Read(stream);
        list.Append(flag);
    }
    // Flags appended before a later read failed stay in the list.
    return !stream.HasError();
}

void ObjectiveFlag::UpdateHolder(bool visibleOnly)
{
    const uint8_t wasContested = contested;
    const int32_t wasHolder = holder;
    if (gBattle->sideState[kAlliedSide] == 2) {
        contested = 0;
        holder = FirstNationOfSide(kAxisSide, 0);
    } else if (gBattle->sideState[kAxisSide] == 2) {
        contested = 0;
        holder = FirstNationOfSide(kAlliedSide, kNoSideOneUnits);
    } else {
        PerSideNumber<bool> pass{{!visibleOnly, !visibleOnly}};
        PerSideNumber<int32_t> sums;
        ObjectList& units = gBattle->UnitList();
        // The first sweep counts only what is seen. When a side comes to 0 its pass flag is set,
        // and the second sweep sums afresh with that side's unseen units included; a side that did
        // show strength is still counted by its seen units alone.
        for (int sweep = 0; sweep < 2; ++sweep) {
            sums[kAxisSide] = sums[kAlliedSide] = 0;
            for (int i = 0; i < units.Count(); ++i) {
                auto* unit = static_cast<Unit*>(units.GetAt(i));
                const int32_t strength = ControlStrengthAt(*unit, x, y, visibleOnly, pass);
                if (strength != 0)
                    sums[SideNumberOf(unit->side)] += strength;
            }
            if (!visibleOnly || (sums[kAxisSide] != 0 && sums[kAlliedSide] != 0))
                break;
            // What the player cannot see still holds ground where the player sees nothing.
            if (sums[kAlliedSide] == 0)
                pass[kAxisSide] = true;
            if (sums[kAxisSide] == 0)
                pass[kAlliedSide] = true;
        }
        const int32_t a = sums[kAxisSide];
        const int32_t b = sums[kAlliedSide];
        // Two sides above 30 contest the flag whatever the ratio, even 200 against 31. Otherwise a
        // side needs more than four times the other: 21 against 5 takes the flag, 20 against 5
        // leaves it contested. With nobody near, 0 against 0 is contested too, and holder keeps
        // its last nation.
        if (a > kContestedStrength && b > kContestedStrength) {
            contested = 1;
        } else if (a > 4 * b) {
            contested = 0;
            holder = FirstNationOfSide(kAxisSide, 0);
        } else if (b > 4 * a) {
            contested = 0;
            holder = FirstNationOfSide(kAlliedSide, kNoSideOneUnits);
        } else {
            contested = 1;
        }
    }
    if (contested != wasContested || holder != wasHolder)
        gBattle->changeMark = 1;
}

float ObjectiveFlag::ValueForSide(bool isSideZero, bool visibleOnly) const
{
    if (sideBound) {
        const bool owned = gBattle && gBattle->Attacks(kAxisSide);
        const float base = gBattle ? static_cast<float>(gBattle->scoreBase) : 0.0f;
        if (owned == isSideZero || !visibleOnly)
            return fullValue ? base : 0.0f;
        // Here the base is split evenly: 1000 points over 4 flags give 250 each. An empty list
        // counts as one flag to keep the divisor above zero.
        const int count = gBattle ? gBattle->ObjectiveFlags().Count() : 1;
        return base / static_cast<float>(count > 0 ? count : 1);
    }
    if (sizeClass == 1)
        return 300.0f;
    if (sizeClass == 0)
        return 100.0f;
    return 0.01f;
}
