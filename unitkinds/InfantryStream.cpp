// The infantry record in the game-state stream, its four unit links, and what the infantry adds
// to the replay's unit-state snapshot.
#include <algorithm>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/FileStream.h"
#include "framework/Random.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/StreamFormat.h"
#include "units/UnitFactory.h"

namespace {

constexpr int kReservedBytes = 29;
constexpr int kSpotterValues = 8;

uint8_t Bit(bool set, int bit)
{
    return static_cast<uint8_t>(set ? 1u << bit : 0u);
}

bool BitOf(uint8_t byte, int bit)
{
    return ((byte >> bit) & 1u) != 0;
}

// The stream keeps the antitank weapon in a byte; 199 and 201 trade places in its order.
uint8_t AntitankWeaponByte(uint32_t weapon)
{
    switch (weapon) {
    case 102:
        return 1;
    case 103:
        return 2;
    case 104:
        return 3;
    case 105:
        return 4;
    case 198:
        return 5;
    case 199:
        return 8;
    case 200:
        return 7;
    case 201:
        return 6;
    default:
        return 0;
    }
}

uint32_t AntitankWeaponFromByte(uint8_t byte)
{
    static constexpr uint32_t kWeapons[9] = {101, 102, 103, 104, 105, 198, 201, 200, 199};
    return byte < 9 ? kWeapons[byte] : 101u;
}

// Member slots of a record written before the level that stored their count: three types always
// had a fixed number.
int32_t OldSlotCount(int32_t type, int32_t typeSlots)
{
    switch (type) {
    case 249:
        return 2;
    case 280:
        return 4;
    case 699:
        return 1;
    default:
        return typeSlots;
    }
}

// A stored count is truncated toward zero; what is no count at all reads as none.
uint32_t ShotCountFromFloat(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 4294967040.0f ? 4294967040u : static_cast<uint32_t>(value);
}

} // namespace

void InfantryUnit::Write(FileStream& stream)
{
    Unit::Write(stream);
    stream.WriteZeros(kReservedBytes);
    stream.WriteUInt8(onSkis ? 1 : 0);
    stream.WriteUInt8(static_cast<uint8_t>(sewerCounter & 0xFF));
    stream.WriteUInt8(Bit(turnStartBarrageFlags[0], 0) | Bit(spotterCallActive, 1) | Bit(hiding, 2) |
                      Bit(turnStartBarrageFlags[1], 3));
    stream.WriteUInt8(
        static_cast<uint8_t>(((fitness & 3) << 3) | Bit(isLargerHalf, 5) | Bit(captured, 6) | Bit(freed, 7)));
    stream.WriteUInt8(static_cast<uint8_t>((antitankCount & 7) | ((assaultLevel & 7) << 3) |
                                           Bit(fireState, 6) | Bit(spotterCallIdle, 7)));
    stream.WriteUInt8(AntitankWeaponByte(antitankWeapon));
    stream.WriteUInt8(explosiveCount);
    const InfantryTypeRecord& type = Type();
    if (type.category != 0)
        stream.WriteUInt16(streamWord);
    // Only four member slots exist, whatever the type's row says.
    const int32_t slots = std::clamp<int32_t>(type.slots, 0, kMemberSlots);
    stream.WriteUInt8(static_cast<uint8_t>(slots));
    for (int32_t i = 0; i < slots; ++i)
        stream.WriteUInt8(memberCounts[i]);
    for (int32_t i = 0; i < slots; ++i)
        stream.WriteUInt8(static_cast<uint8_t>(memberSmallArms[i] & 0xFF));
    if (IsArtillerySpotter()) {
        const float values[kSpotterValues] = {turnStartBarrage[0], turnStartBarrage[1],
                                              spotterMarkX,        spotterMarkY,
                                              turnStartBarrage[2], static_cast<float>(spotterShotCount),
                                              turnStartBarrage[3], turnStartBarrage[4]};
        for (float value : values)
            stream.WriteFloat32(value);
    }
    WriteUnitRef(stream, carrier);
    WriteUnitRef(stream, boardingVehicle);
    WriteUnitRef(stream, parentVehicle);
    WriteUnitRef(stream, splitPartner);
}

void InfantryUnit::Read(FileStream& stream)
{
    Unit::Read(stream);
    if (stream.HasError())
        return;
    // The rest of the record follows the type: without its row nothing further can be read.
    const InfantryTypeRecord* typeRow = gInfantryTypeTable.Find(typeIndex);
    if (!typeRow) {
        stream.SetError();
        return;
    }
    const InfantryTypeRecord& type = *typeRow;
    const uint8_t level = gStreamFormatLevel;
    stream.Skip(kReservedBytes);
    onSkis = BitOf(stream.ReadUInt8(), 0);
    sewerCounter = static_cast<int8_t>(stream.ReadUInt8());
    // The base step brings the unit out of the sewers by this count.
    arrivalCountdown = sewerCounter;
    uint8_t b = stream.ReadUInt8();
    turnStartBarrageFlags[1] = BitOf(b, 3);
    hiding = BitOf(b, 2);
    spotterCallActive = BitOf(b, 1);
    turnStartBarrageFlags[0] = BitOf(b, 0);
    b = stream.ReadUInt8();
    freed = BitOf(b, 7);
    captured = BitOf(b, 6);
    isLargerHalf = BitOf(b, 5);
    fitness = (b >> 3) & 3u;
    b = stream.ReadUInt8();
    spotterCallIdle = BitOf(b, 7);
    fireState = BitOf(b, 6);
    assaultLevel = (b >> 3) & 7;
    antitankCount = b & 7;
    const uint8_t antitankByte = stream.ReadUInt8();
    const bool rollAntitank = level == 0;
    if (!rollAntitank)
        antitankWeapon = AntitankWeaponFromByte(antitankByte);
    explosiveCount = stream.ReadUInt8();
    if (type.category != 0)
        streamWord = stream.ReadUInt16();

    const int32_t slots =
        level >= 2 ? static_cast<int8_t>(stream.ReadUInt8()) : OldSlotCount(typeIndex, type.slots);
    if (stream.HasError())
        return;
    // A unit has four member slots; a record that claims more (or fewer than none) is damaged.
    if (slots < 0 || slots > kMemberSlots) {
        stream.SetError();
        return;
    }
    for (int32_t i = 0; i < slots; ++i)
        memberCounts[i] = stream.ReadUInt8();
    for (int32_t i = 0; i < slots; ++i) {
        const int32_t code = static_cast<int8_t>(stream.ReadUInt8());
        const uint32_t typeCode = type.SlotSmallArm(i);
        if (code == 0) {
            memberSmallArms[i] = DefaultSmallArm();
            continue;
        }
        // A stored arm stands when it is the type's, when the type's arm is one chosen by date,
        // or when the type leaves the slot to the side's default; anything else follows the
        // type as it is now.
        const SmallArmRecord* stored = gSmallArmTable.Find(code);
        const bool keep = stored && (static_cast<uint32_t>(code) == typeCode ||
                                     gSmallArmTable.Row(typeCode).substitution != 0 ||
                                     (typeCode == 0 && (code == 68 || code == 69)));
        memberSmallArms[i] = keep ? static_cast<uint32_t>(code) : typeCode;
    }
    for (int32_t i = slots; i < kMemberSlots; ++i) {
        memberCounts[i] = 0;
        memberSmallArms[i] = kNoSmallArm;
    }

    if (active && GetRemainingMen() <= 0)
        active = 0;
    if (active && type.countsFollowMen != 0) {
        const int32_t men = GetRemainingMen();
        int32_t sum = 0;
        for (uint8_t count : memberCounts)
            sum += count;
        // Round-robin from the first slot, one man a slot, until the counts match the men or a
        // whole pass changes nothing.
        while (sum != men) {
            bool changed = false;
            for (int32_t i = 0; i < kMemberSlots && sum != men; ++i) {
                if (sum > men && memberCounts[i] > 0) {
                    --memberCounts[i];
                    --sum;
                    changed = true;
                } else if (sum < men && memberCounts[i] < type.SlotMax(i)) {
                    ++memberCounts[i];
                    ++sum;
                    changed = true;
                }
            }
            if (!changed)
                break;
        }
    }

    if (IsArtillerySpotter()) {
        float values[kSpotterValues];
        for (float& value : values)
            value = stream.ReadFloat32();
        turnStartBarrage[0] = values[0];
        turnStartBarrage[1] = values[1];
        spotterMarkX = values[2];
        spotterMarkY = values[3];
        turnStartBarrage[2] = values[4];
        spotterShotCount = ShotCountFromFloat(values[5]);
        turnStartBarrage[3] = values[6];
        turnStartBarrage[4] = values[7];
    }
    for (int16_t& id : storedInfantryLinks)
        id = static_cast<int16_t>(ReadUnitRef(stream));
    carrier = boardingVehicle = parentVehicle = nullptr;
    splitPartner = nullptr;
    if (stream.HasError())
        return;
    if (rollAntitank)
        RollAntitankWeapons();
    SetGunBox();
}

void InfantryUnit::SyncPeriodIndexWithVehicle()
{
    if (parentVehicle && parentVehicle->kind == kVehicle)
        periodIndex = parentVehicle->periodIndex;
}

void InfantryUnit::ResolveReferences(Scenario* scenario)
{
    Unit::ResolveReferences(scenario);
    const Scenario* owner = scenario ? scenario : gBattle;
    Unit* links[4] = {};
    for (int i = 0; i < 4; ++i)
        links[i] = owner ? owner->FindUnitById(storedInfantryLinks[i]) : nullptr;
    carrier = links[0];
    boardingVehicle = links[1];
    parentVehicle = links[2];
    splitPartner = dynamic_cast<InfantryUnit*>(links[3]);
    if (gBattle)
        DropBlockedWaypoints();
    if (splitPartner) {
        // The partner's half of the squad's men, counted the way the split made it; men beyond the
        // type's head count are lost.
        const int32_t halves = GetStartingMen() + (isLargerHalf ? 0 : 1);
        const int32_t partnerShare = halves / 2;
        const int32_t excess = GetRemainingMen() + partnerShare - Type().men;
        if (excess > 0)
            InflictCasualties(excess, 1.0f, true, false, false);
    }
}

void InfantryUnit::LinkReferencesToCopies()
{
    Unit::LinkReferencesToCopies();
    Unit** links[3] = {&carrier, &boardingVehicle, &parentVehicle};
    for (Unit** link : links)
        *link = *link ? (*link)->copy : nullptr;
    splitPartner = splitPartner ? dynamic_cast<InfantryUnit*>(splitPartner->copy) : nullptr;
}

void InfantryUnit::UnlinkReferencesFromCopies()
{
    Unit::UnlinkReferencesFromCopies();
    Unit** links[3] = {&carrier, &boardingVehicle, &parentVehicle};
    for (Unit** link : links)
        *link = gBattle ? gBattle->FindUnitByKey(*link) : nullptr;
    splitPartner = gBattle ? dynamic_cast<InfantryUnit*>(gBattle->FindUnitByKey(splitPartner)) : nullptr;
}

BattleEvent* InfantryUnit::SaveSnapshot()
{
    BattleEvent* event = Unit::SaveSnapshot();
    if (!event)
        return nullptr;
    UnitSnapshotData& s = event->snapshot;
    InfantrySnapshotPart& part = s.infantry;
    part.figureDownMark = 0;
    if (casualtyMark) {
        const int32_t figures = CountFigureItemsSeen();
        part.figureDownMark = static_cast<uint8_t>((1 + RandomInt(figures >= 2 ? figures : 1)) & 3);
        casualtyMark = 0;
    }
    part.antitankCount = antitankCount & 7;
    part.assaultLevel = assaultLevel & 7;
    part.explosiveCount = explosiveCount;
    part.orderType = static_cast<uint8_t>(orderType & 15);
    part.fatigueLevel = static_cast<uint8_t>(FatigueLevel() & 7);
    part.captured = captured ? 1 : 0;
    part.freed = freed ? 1 : 0;
    part.fireState = fireState ? 1 : 0;
    part.onSkis = onSkis ? 1 : 0;
    for (int i = 0; i < kMemberSlots; ++i)
        part.memberCounts[i] = memberCounts[i];
    // The action rides in the five order bits of the packed word, in place of the first
    // waypoint's order type.
    constexpr int kOrderShift = UnitSnapshotData::kOrderShift;
    s.packed = (s.packed & ~(31u << kOrderShift)) | ((orderType & 31u) << kOrderShift);
    return event;
}

void InfantryUnit::RestoreSnapshot(BattleEvent* record)
{
    if (!record)
        return;
    const UnitSnapshotData& s = record->snapshot;
    const InfantrySnapshotPart& part = s.infantry;
    if (part.figureDownMark != 0)
        AdjustFigurePose(part.figureDownMark - 1);
    antitankCount = part.antitankCount;
    assaultLevel = part.assaultLevel;
    explosiveCount = part.explosiveCount;
    // From the five order bits of the packed word, which the save above fills with the action and
    // every stored record carries: the four of the infantry part cannot tell following a vehicle
    // (16) from turning on the spot (0), and the replay would show the wrong action. The base
    // restore below puts the same five bits into its own order field.
    constexpr int kOrderShift = UnitSnapshotData::kOrderShift;
    orderType = (s.packed >> kOrderShift) & 31u;
    smallField = (smallField & ~7u) | (part.fatigueLevel & 7u);
    captured = part.captured;
    freed = part.freed;
    fireState = part.fireState;
    onSkis = part.onSkis;
    for (int i = 0; i < kMemberSlots; ++i)
        memberCounts[i] = part.memberCounts[i];
    Unit::RestoreSnapshot(record);
}

void InfantryUnit::AdjustFigurePose(int32_t figure)
{
    if (figure < 0 || figure >= kFigures || GetVisibleStatus(false) <= 4)
        return;
    // The man sags: his body leans over and both arms come down.
    figurePose.bodyLean[figure] += 40.0f;
    figurePose.shoulderRaiseLeft[figure] -= 30.0f;
    figurePose.shoulderRaiseRight[figure] -= 30.0f;
}
