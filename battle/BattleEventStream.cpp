// The stored form of a battle event: a head, then each kind's own part and its padding.
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/FileStream.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {
constexpr int32_t kPadding = 8;
constexpr int32_t kUnitStatePadding = 16;
constexpr float kMaxLevel = 1500.0f;
constexpr int kManBytes = 4;

// The padding must still be there: a stream that ends inside it is cut short.
void SkipPadding(FileStream& stream, int32_t n)
{
    if (static_cast<uint64_t>(n) > stream.GetRemaining())
        stream.SetError();
    else
        stream.Skip(n);
}

bool Bit(uint8_t byte, int bit)
{
    return ((byte >> bit) & 1) != 0;
}

uint8_t Flag(bool set, int bit)
{
    return static_cast<uint8_t>(set ? 1u << bit : 0u);
}

// Stored ids name units of the current battle; an id that names none reads as none.
Unit* ReadUnit(FileStream& stream)
{
    return ReadUnitRefResolved(stream);
}

// How many per-man bytes the infantry type stores.
int32_t StoredManBytes(const Unit& unit)
{
    const int32_t men = gInfantryTypeTable.Row(unit.typeIndex).men;
    return men < 0 ? 0 : men;
}

// Three weapons for a type with support weapons or a headquarters, else one. A type's support
// weapons are listed after its first: more than one listed weapon is what marks such a type.
int32_t StoredWeapons(Unit& unit)
{
    int32_t level = 0;
    const bool supportWeapons = gInfantryTypeTable.Row(unit.typeIndex).listedWeapons > 1;
    return supportWeapons || unit.IsHeadquarters(&level) ? 3 : 1;
}

// The snapshot's packed word: casualties (5 bits), status (3), removed (2), first order type (5),
// then the nine flags. Their places follow the unit's own snapshot.
constexpr int kStatusShift = 5;
constexpr int kRemovedShift = 8;
constexpr int kOrderShift = 10;
constexpr int kFlagShift = 15;
enum PackedFlag {
    kImmobilised,
    kAreaTarget,
    kOffMapFire,
    kKeepTarget,
    kContactLost,
    kRefound,
    kHide,
    kImmobilisedFlag,
    kCoverArc
};

uint32_t Field(uint32_t packed, int shift, uint32_t mask)
{
    return (packed >> shift) & mask;
}

bool PackedFlagSet(uint32_t packed, PackedFlag flag)
{
    return Field(packed, kFlagShift + flag, 1) != 0;
}

uint32_t PackedFlagBit(bool set, PackedFlag flag)
{
    return set ? 1u << (kFlagShift + flag) : 0u;
}
} // namespace

void BattleEvent::Write(FileStream& stream)
{
    stream.WriteUInt8(static_cast<uint8_t>(kind));
    stream.WriteUInt16(static_cast<uint16_t>(dueStep));
    if (kind == EventUnitState) {
        stream.WriteFloat32(snapshot.x);
        stream.WriteFloat32(snapshot.y);
        stream.WriteFixed16(snapshot.heightAboveGround, 3.0f);
        WriteUnitState(stream);
        stream.WriteZeros(kUnitStatePadding);
        return;
    }
    stream.WriteFloat32(x);
    stream.WriteFloat32(y);
    stream.WriteFixed16(height, 3.0f);
    switch (kind) {
    case EventShot:
        WriteUnitRef(stream, shooter);
        WriteUnitRef(stream, targetUnit);
        stream.WriteFixed16(endX, 3.0f);
        stream.WriteFixed16(endY, 3.0f);
        stream.WriteFixed16(endHeight, 3.0f);
        stream.WriteFixed16(arc, 150.0f);
        stream.WriteUInt16(static_cast<uint16_t>(flightSteps));
        stream.WriteUInt8(static_cast<uint8_t>(modelCode));
        stream.WriteFixed16(spread, 1000.0f);
        stream.WriteUInt8(static_cast<uint8_t>(Flag(visibleInFlight, 4) | Flag(flagB, 3) |
                                               Flag(alwaysVisible, 2) | (shotClass & 3)));
        break;
    case EventSound:
        WriteUnitRef(stream, sourceUnit);
        stream.WriteUInt32(soundNumber);
        stream.WriteUInt8(static_cast<uint8_t>(soundCode));
        stream.WriteFixed16(volume, 1000.0f);
        for (const SideNumber side : kSideNumbers)
            for (float v : sidePosition[side])
                stream.WriteFixed16(v, 3.0f);
        stream.WriteUInt8(static_cast<uint8_t>(Flag(playAlways, 2) | Flag(heard[kAxisSide], 1) |
                                               Flag(heard[kAlliedSide], 0)));
        break;
    case EventMarkAdded:
        stream.WriteUInt32(static_cast<uint32_t>(value));
        stream.WriteUInt16(static_cast<uint16_t>(markKind));
        stream.WriteFixed16(size, 100.0f);
        stream.WriteFixed16(spread, 1000.0f);
        stream.WriteUInt8(static_cast<uint8_t>(markClass));
        break;
    case EventDebrisAdded:
        // The map's mark travels as the debris record: size and angle as the offsets, depth as
        // the mass, mark kind and value as the debris kind and variant.
        stream.WriteFixed16(size, 50.0f);
        stream.WriteFixed16(angle, 50.0f);
        stream.WriteFixed16(depth, 1000000.0f);
        stream.WriteUInt8(static_cast<uint8_t>(markKind));
        stream.WriteUInt8(static_cast<uint8_t>(value));
        break;
    case EventCellRecord:
        stream.WriteFloat32(damagePoints);
        stream.WriteUInt8(destroyed ? 1 : 0);
        break;
    case EventUnitAction: {
        WriteUnitRef(stream, actionUnit);
        for (uint8_t v : actionValues)
            stream.WriteUInt8(v);
        static const int kBits[7] = {7, 6, 5, 4, 2, 1, 0};
        uint8_t flags = 0;
        for (int i = 0; i < 7; ++i)
            flags |= Flag(actionFlags[i], kBits[i]);
        stream.WriteUInt8(flags);
        break;
    }
    case EventLargeEffect:
        stream.WriteFloat32(effectValues[0]);
        stream.WriteFloat32(effectValues[1]);
        stream.WriteUInt8(
            static_cast<uint8_t>(Flag(visibleToSide[kAxisSide], 1) | Flag(visibleToSide[kAlliedSide], 0)));
        break;
    default:
        return;
    }
    stream.WriteZeros(kPadding);
}

void BattleEvent::Read(FileStream& stream)
{
    kind = static_cast<int8_t>(stream.ReadUInt8());
    dueStep = static_cast<int16_t>(stream.ReadUInt16());
    x = stream.ReadFloat32();
    y = stream.ReadFloat32();
    height = stream.ReadFixed16(3.0f);
    if (kind < EventUnitState || kind > kLastKind) {
        stream.SetError();
        return;
    }
    switch (kind) {
    case EventUnitState:
        snapshot = UnitSnapshotData{};
        snapshot.x = x;
        snapshot.y = y;
        snapshot.heightAboveGround = height;
        ReadUnitState(stream);
        SkipPadding(stream, kUnitStatePadding);
        return;
    case EventShot: {
        shooter = ReadUnit(stream);
        targetUnit = ReadUnit(stream);
        endX = stream.ReadFixed16(3.0f);
        endY = stream.ReadFixed16(3.0f);
        endHeight = stream.ReadFixed16(3.0f);
        arc = stream.ReadFixed16(150.0f);
        flightSteps = static_cast<int16_t>(stream.ReadUInt16());
        modelCode = stream.ReadUInt8();
        spread = stream.ReadFixed16(1000.0f);
        const uint8_t flags = stream.ReadUInt8();
        visibleInFlight = Bit(flags, 4);
        flagB = Bit(flags, 3);
        alwaysVisible = Bit(flags, 2);
        shotClass = flags & 3;
        break;
    }
    case EventSound: {
        sourceUnit = ReadUnit(stream);
        soundNumber = stream.ReadUInt32();
        soundCode = stream.ReadUInt8();
        volume = stream.ReadFixed16(1000.0f);
        for (const SideNumber side : kSideNumbers)
            for (float& v : sidePosition[side])
                v = stream.ReadFixed16(3.0f);
        const uint8_t flags = stream.ReadUInt8();
        playAlways = Bit(flags, 2);
        heard[kAxisSide] = Bit(flags, 1);
        heard[kAlliedSide] = Bit(flags, 0);
        break;
    }
    case EventMarkAdded:
        value = static_cast<int32_t>(stream.ReadUInt32());
        markKind = static_cast<int16_t>(stream.ReadUInt16());
        size = stream.ReadFixed16(100.0f);
        spread = stream.ReadFixed16(1000.0f);
        markClass = static_cast<int8_t>(stream.ReadUInt8());
        break;
    case EventDebrisAdded:
        size = stream.ReadFixed16(50.0f);
        angle = stream.ReadFixed16(50.0f);
        depth = stream.ReadFixed16(1000000.0f);
        markKind = static_cast<int8_t>(stream.ReadUInt8());
        value = static_cast<int8_t>(stream.ReadUInt8());
        break;
    case EventCellRecord:
        damagePoints = stream.ReadFloat32();
        destroyed = stream.ReadUInt8() != 0;
        break;
    case EventUnitAction: {
        actionUnit = ReadUnit(stream);
        for (uint8_t& v : actionValues)
            v = stream.ReadUInt8();
        const uint8_t flags = stream.ReadUInt8();
        static const int kBits[7] = {7, 6, 5, 4, 2, 1, 0};
        for (int i = 0; i < 7; ++i)
            actionFlags[i] = Bit(flags, kBits[i]);
        break;
    }
    case EventLargeEffect: {
        effectValues[0] = stream.ReadFloat32();
        effectValues[1] = stream.ReadFloat32();
        const uint8_t flags = stream.ReadUInt8();
        visibleToSide[kAxisSide] = Bit(flags, 1);
        visibleToSide[kAlliedSide] = Bit(flags, 0);
        break;
    }
    default:
        // The kind is not stored: an impact read back is a light one.
        heavy = 0;
        return;
    }
    SkipPadding(stream, kPadding);
}

void BattleEvent::WriteUnitState(FileStream& stream)
{
    const UnitSnapshotData& s = snapshot;
    Unit* unit = s.unit;
    const int32_t unitKind = unit ? unit->kind : Unit::kFortification;
    const bool landUnit = unitKind == Unit::kInfantry || unitKind == Unit::kVehicle;
    const uint32_t packed = s.packed;
    WriteUnitRef(stream, unit);
    WriteUnitRef(stream, s.linkedUnit);
    stream.WriteFixed16(s.facing, 90.0f);
    stream.WriteFixed16(s.speed, 7500.0f);
    stream.WriteFixed16(s.turnSpeed, 1000.0f);
    stream.WriteUInt16(static_cast<uint16_t>(s.aimPair[0]));
    stream.WriteUInt16(static_cast<uint16_t>(s.aimPair[1]));
    if (landUnit) {
        const bool pair = s.links[0] || s.links[1];
        stream.WriteUInt8(pair ? 1 : 0);
        if (pair) {
            WriteUnitRef(stream, s.links[0]);
            WriteUnitRef(stream, s.links[1]);
        }
    }
    stream.WriteUInt16(static_cast<uint16_t>(s.rate));
    const uint32_t status = Field(packed, kStatusShift, 7);
    const bool areaPoint = s.areaX != 0.0f || s.areaY != 0.0f;
    const bool secondPoint = s.apparentX != 0.0f || s.apparentY != 0.0f;
    stream.WriteUInt8(static_cast<uint8_t>(Field(packed, 0, 31)));
    stream.WriteUInt8(static_cast<uint8_t>((Field(packed, kRemovedShift, 3) << 6) |
                                           Flag(PackedFlagSet(packed, kImmobilised), 5) |
                                           Field(packed, kOrderShift, 31)));
    stream.WriteUInt8(static_cast<uint8_t>(Flag(areaPoint, 7) | Flag(PackedFlagSet(packed, kAreaTarget), 6) |
                                           Flag(PackedFlagSet(packed, kOffMapFire), 5) |
                                           Flag(PackedFlagSet(packed, kKeepTarget), 4) |
                                           Flag(PackedFlagSet(packed, kContactLost), 3) | status));
    if (areaPoint) {
        stream.WriteFixed16(s.areaX, 3.0f);
        stream.WriteFixed16(s.areaY, 3.0f);
    }
    if (status == 1) {
        stream.WriteUInt8(static_cast<uint8_t>(s.positionError[0]));
        stream.WriteUInt8(static_cast<uint8_t>(s.positionError[1]));
    }
    if (unitKind == Unit::kAircraft) {
        stream.WriteUInt8(s.kindByte);
    } else {
        stream.WriteFixed16(s.fraction, 10000.0f);
        if (landUnit) {
            // A vehicle's level is not kept: it reads back 0 whatever was written.
            stream.WriteFixed16(unitKind == Unit::kVehicle ? 0.0f : s.stress, 10.0f);
            stream.WriteFloat32(s.aimTime);
            WriteUnitRef(stream, s.target);
            if (unitKind == Unit::kInfantry) {
                const InfantrySnapshotPart& p = s.infantry;
                stream.WriteUInt8(p.explosiveCount);
                const int32_t men = StoredManBytes(*unit);
                for (int32_t i = 0; i < men; ++i)
                    stream.WriteUInt8(i < kManBytes ? p.memberCounts[i] : 0);
                stream.WriteUInt8(static_cast<uint8_t>(Flag(p.captured, 7) | ((p.fatigueLevel & 7) << 4) |
                                                       (p.orderType & 15)));
                stream.WriteUInt8(static_cast<uint8_t>(((p.figureDownMark & 3) << 6) |
                                                       ((p.antitankCount & 7) << 3) | (p.assaultLevel & 7)));
                for (int32_t i = StoredWeapons(*unit) - 1; i >= 0; --i) {
                    stream.WriteUInt16(p.weapons[i].word);
                    stream.WriteUInt8(p.weapons[i].first);
                    stream.WriteUInt8(p.weapons[i].second);
                }
            } else {
                const VehicleSnapshotPart& p = s.vehicle;
                stream.WriteUInt16(static_cast<uint16_t>(p.disabledMarker));
                stream.WriteFixed16(p.turretAngle, 90.0f);
                stream.WriteFixed16(p.turretTurnRate, 1000.0f);
                stream.WriteUInt8(static_cast<uint8_t>(Flag(p.carriedFlag2, 0) | Flag(p.buttonedUp, 1) |
                                                       Flag(p.floatPairSet, 2)));
                for (int i = 2; i >= 0; --i)
                    stream.WriteUInt8(p.damageBytes[i]);
            }
        }
    }
    if (unit && unit->HasWeapon(0))
        stream.WriteUInt16Array(s.ammunition, Unit::kAmmoTypes);
    else
        stream.WriteUInt16(s.ammunition[0]);
    const uint8_t vehicleFlags[3] = {s.vehicle.carriedFlag1, s.vehicle.mainWeaponOut, 0};
    const uint8_t infantryFlags[3] = {s.infantry.freed, s.infantry.fireState, s.infantry.onSkis};
    const uint8_t* kindFlags = unitKind == Unit::kInfantry ? infantryFlags : vehicleFlags;
    const bool kindHasFlags = landUnit;
    stream.WriteUInt8(
        static_cast<uint8_t>(Flag(PackedFlagSet(packed, kRefound), 7) | ((s.presence & 3) << 5) |
                             Flag(kindHasFlags && kindFlags[0], 4) | Flag(kindHasFlags && kindFlags[1], 3) |
                             Flag(PackedFlagSet(packed, kHide), 2) |
                             Flag(PackedFlagSet(packed, kImmobilisedFlag), 1) | Flag(secondPoint, 0)));
    stream.WriteUInt8(static_cast<uint8_t>(Flag(PackedFlagSet(packed, kCoverArc), 1) |
                                           Flag(kindHasFlags && kindFlags[2], 0)));
    if (secondPoint) {
        stream.WriteFloat32(s.apparentX);
        stream.WriteFloat32(s.apparentY);
    }
}

void BattleEvent::ReadUnitState(FileStream& stream)
{
    UnitSnapshotData& s = snapshot;
    const int32_t id = ReadUnitRef(stream);
    Unit* unit = gBattle ? gBattle->FindUnitById(id) : nullptr;
    // The layout of the rest follows the unit: without it nothing further can be read.
    if (!unit) {
        stream.SetError();
        return;
    }
    s.unit = unit;
    const int32_t unitKind = unit->kind;
    const bool landUnit = unitKind == Unit::kInfantry || unitKind == Unit::kVehicle;
    s.linkedUnit = ReadUnit(stream);
    s.facing = stream.ReadFixed16(90.0f);
    s.speed = stream.ReadFixed16(7500.0f);
    s.turnSpeed = stream.ReadFixed16(1000.0f);
    s.aimPair[0] = static_cast<int16_t>(stream.ReadUInt16());
    s.aimPair[1] = static_cast<int16_t>(stream.ReadUInt16());
    if (landUnit && stream.ReadUInt8() == 1) {
        s.links[0] = ReadUnit(stream);
        s.links[1] = ReadUnit(stream);
    }
    s.rate = static_cast<int16_t>(stream.ReadUInt16());
    const uint8_t p = stream.ReadUInt8();
    const uint8_t q = stream.ReadUInt8();
    const uint8_t r = stream.ReadUInt8();
    const uint32_t status = r & 7;
    uint32_t packed = (p & 31u) | (status << kStatusShift) |
                      (static_cast<uint32_t>(q >> 6) << kRemovedShift) | ((q & 31u) << kOrderShift);
    packed |= PackedFlagBit(Bit(q, 5), kImmobilised) | PackedFlagBit(Bit(r, 6), kAreaTarget) |
              PackedFlagBit(Bit(r, 5), kOffMapFire) | PackedFlagBit(Bit(r, 4), kKeepTarget) |
              PackedFlagBit(Bit(r, 3), kContactLost);
    if (Bit(r, 7)) {
        s.areaX = stream.ReadFixed16(3.0f);
        s.areaY = stream.ReadFixed16(3.0f);
    }
    if (status == 1) {
        s.positionError[0] = static_cast<int8_t>(stream.ReadUInt8());
        s.positionError[1] = static_cast<int8_t>(stream.ReadUInt8());
    }
    if (unitKind == Unit::kAircraft) {
        s.kindByte = stream.ReadUInt8();
    } else {
        s.fraction = stream.ReadFixed16(10000.0f);
        if (landUnit) {
            const float level = stream.ReadFixed16(10.0f);
            s.stress = level > kMaxLevel ? kMaxLevel : (level < 0.0f ? 0.0f : level);
            s.aimTime = stream.ReadFloat32();
            s.target = ReadUnit(stream);
            if (unitKind == Unit::kInfantry) {
                InfantrySnapshotPart& part = s.infantry;
                part.explosiveCount = stream.ReadUInt8();
                const int32_t men = StoredManBytes(*unit);
                if (static_cast<uint64_t>(men) > stream.GetRemaining()) {
                    stream.SetError();
                    return;
                }
                // A type of more than four men stores a byte for each; the event keeps four.
                for (int32_t i = 0; i < men; ++i) {
                    const uint8_t b = stream.ReadUInt8();
                    if (i < kManBytes)
                        part.memberCounts[i] = b;
                }
                const uint8_t packedA = stream.ReadUInt8();
                part.captured = Bit(packedA, 7);
                part.fatigueLevel = (packedA >> 4) & 7;
                part.orderType = packedA & 15;
                const uint8_t packedB = stream.ReadUInt8();
                part.figureDownMark = packedB >> 6;
                part.antitankCount = (packedB >> 3) & 7;
                part.assaultLevel = packedB & 7;
                for (int32_t i = StoredWeapons(*unit) - 1; i >= 0; --i) {
                    part.weapons[i].word = stream.ReadUInt16();
                    part.weapons[i].first = stream.ReadUInt8();
                    part.weapons[i].second = stream.ReadUInt8();
                }
            } else {
                s.stress = 0.0f;
                VehicleSnapshotPart& part = s.vehicle;
                part.disabledMarker = static_cast<int16_t>(stream.ReadUInt16());
                part.turretAngle = stream.ReadFixed16(90.0f);
                part.turretTurnRate = stream.ReadFixed16(1000.0f);
                const uint8_t bits = stream.ReadUInt8();
                part.carriedFlag2 = Bit(bits, 0);
                part.buttonedUp = Bit(bits, 1);
                part.floatPairSet = Bit(bits, 2);
                for (int i = 2; i >= 0; --i)
                    part.damageBytes[i] = stream.ReadUInt8();
            }
        }
    }
    if (unit->HasWeapon(0))
        stream.ReadUInt16Array(s.ammunition, Unit::kAmmoTypes);
    else
        s.ammunition[0] = stream.ReadUInt16();
    const uint8_t t = stream.ReadUInt8();
    const uint8_t u = stream.ReadUInt8();
    packed |= PackedFlagBit(Bit(t, 7), kRefound) | PackedFlagBit(Bit(t, 2), kHide) |
              PackedFlagBit(Bit(t, 1), kImmobilisedFlag) | PackedFlagBit(Bit(u, 1), kCoverArc);
    s.packed = packed;
    s.presence = (t >> 5) & 3;
    if (unitKind == Unit::kInfantry) {
        s.infantry.freed = Bit(t, 4);
        s.infantry.fireState = Bit(t, 3);
        s.infantry.onSkis = Bit(u, 0);
    } else if (unitKind == Unit::kVehicle) {
        s.vehicle.carriedFlag1 = Bit(t, 4);
        s.vehicle.mainWeaponOut = Bit(t, 3);
    }
    if (Bit(t, 0)) {
        s.apparentX = stream.ReadFloat32();
        s.apparentY = stream.ReadFloat32();
    }
}
