// The unit's record in the game-state stream, and turning stored links back into units.
#include <cmath>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"
#include "units/weapons/WeaponRounds.h"

namespace {
uint8_t Bit(bool set, int bit)
{
    return static_cast<uint8_t>(set ? 1u << bit : 0u);
}

bool BitOf(uint8_t byte, int bit)
{
    return (byte >> bit) & 1u;
}

// The ratings byte is stored with its four 2-bit groups in the opposite order; the swap is its
// own inverse.
uint8_t ReverseBitPairs(uint8_t value)
{
    return static_cast<uint8_t>(((value & 0x03) << 6) | ((value & 0x0C) << 2) | ((value & 0x30) >> 2) |
                                ((value & 0xC0) >> 6));
}

constexpr int kReservedBytes = 48;

// A place on or off the map lies within a thousand kilometres of its corner: the off-map places
// the game itself uses lie within tens of kilometres, and beyond this the rules' cell arithmetic
// no longer fits its integers.
constexpr float kFarthestCoordinate = 1.0e6f;

// Reads one coordinate of a place; a value that is not a number or lies beyond any map damages
// the stream.
float ReadCoordinate(FileStream& stream)
{
    const float value = stream.ReadFloat32();
    if (!(std::fabs(value) <= kFarthestCoordinate))
        stream.SetError();
    return value;
}

// The record stores the facing in ninetieths of a degree.
constexpr float kFacingScale = 90.0f;

// Into [0, 360) by whole turns; a facing that is no number at all becomes 0. So does one a hair
// short of a full turn that the record's ninetieths would round up to 360: read back, that would
// be a facing of 360, which the next writing stores as 0, and a game read back would no longer
// write the bytes it was read from.
float NormalisedFacing(float facing)
{
    if (!std::isfinite(facing))
        return 0.0f;
    float normal = std::fmod(facing, 360.0f);
    if (normal < 0.0f)
        normal += 360.0f;
    if (static_cast<double>(normal) * kFacingScale + 0.5 >= 360.0 * kFacingScale)
        return 0.0f;
    return normal;
}
} // namespace

void Unit::Write(FileStream& stream)
{
    // Orders plotted while the battle is still in set-up are the plan the men had before the first
    // shot: the set-up's GO writes its autosave (and an e-mail set-up its turn file) through here,
    // and the ordered units move off at once in the first minute. Once set-up is over a save must
    // leave the delay alone: every GO autosaves before its minute is computed, and the e-mail turn
    // file, the TCP/IP orders and a game saved in the orders phase carry the delay of that turn's
    // orders to the minute that counts it down. The battle's in-set-up byte is the flag.
    if (gBattle && gBattle->inSetup)
        commandDelay = 0.0f;
    facing = NormalisedFacing(facing);

    stream.WriteUInt8(static_cast<uint8_t>(kind));
    stream.WriteUInt8(Bit(active, 7) | Bit(immobilised, 6) | Bit(areaTarget, 5) | Bit(smokeFire, 4) |
                      Bit(hide, 3) | Bit(offMapFire, 2) | Bit(arcKind, 1) | Bit(exitFlag, 0));
    stream.WriteUInt8(static_cast<uint8_t>(((casualties & 15) << 4) | Bit(keepTarget, 3) | (pauseCount & 7)));
    stream.WriteUInt8(static_cast<uint8_t>(((quality & 15) << 4) | (roundKind & 15)));
    stream.WriteUInt8(static_cast<uint8_t>(Bit(contactLost, 7) | Bit(side.IsAxis(), 6) |
                                           ((setupZone & 7) << 3) | (spottedLevel & 7)));
    stream.WriteUInt8(
        static_cast<uint8_t>(((removed & 3) << 6) | ((smallField & 7) << 3) | (aimCounter & 7)));
    stream.WriteUInt8(static_cast<uint8_t>(Bit(observation, 7) | ((groupingValue & 3) << 5) |
                                           Bit(refound, 4) | Bit(turning, 3) | (spottingPhase & 7)));
    stream.WriteUInt8(static_cast<uint8_t>(Bit(firedThisStep, 7) | Bit(weaponKnockedOut, 6) |
                                           ((steadiness & 3) << 4) | (recordedCasualties & 15)));
    stream.WriteFloat32(x);
    stream.WriteFloat32(y);
    stream.WriteFixed16(facing, kFacingScale);
    stream.WriteFixed16(heightAboveGround, 10000.0f);
    stream.WriteFixed16(stress, 10.0f);
    stream.WriteUInt16Array(ammunition, kAmmoTypes);
    stream.WriteFixed16(commandDelay, 20.0f);
    stream.WriteFixed16(turnStartDelay, 20.0f);
    if (contactLost) {
        stream.WriteFloat32(lastKnownX);
        stream.WriteFloat32(lastKnownY);
    }
    if (spottedLevel == 0 || spottedLevel == 1) {
        stream.WriteUInt8(static_cast<uint8_t>(positionErrorX));
        stream.WriteUInt8(static_cast<uint8_t>(positionErrorY));
    }
    stream.WriteUInt16(static_cast<uint16_t>(fireFlash));
    stream.WriteUInt8(static_cast<uint8_t>(forceIndex));
    stream.WriteUInt8(0);
    stream.WriteFixed16(threat, 10.0f);
    stream.WriteUInt16(static_cast<uint16_t>(typeIndex));
    if (areaTarget) {
        stream.WriteFloat32(areaX);
        stream.WriteFloat32(areaY);
    }
    const uint8_t turnStartArea = turnStartAreaTarget ? (turnStartSmokeFire ? 2 : 1) : 0;
    stream.WriteUInt8(turnStartArea);
    if (turnStartArea) {
        stream.WriteFloat32(turnStartAreaX);
        stream.WriteFloat32(turnStartAreaY);
    }
    stream.WriteUInt32(formationWord);
    stream.WriteUInt16(rosterNumber);
    stream.WriteUInt16(reactionCountdown);
    stream.WriteFixed16(speed, 7500.0f);
    stream.WriteFixed16(turnSpeed, 1000.0f);
    stream.WriteFixed16(secondCountdown, 500.0f);
    stream.WriteFloat32(aimTime);
    stream.WriteFixed16(nextShotDelay, 50.0f);
    stream.WriteUInt16(static_cast<uint16_t>(spotTimer));
    stream.WriteUInt16(static_cast<uint16_t>(soundTimer));
    stream.WriteUInt16(nameCode);
    if (nameCode == kOwnNameCode) {
        if (!ownName)
            ownName = new PString15;
        ownName->Write(stream);
    }
    if (HasFiringWeapon(false, false)) {
        stream.WriteFixed16(barrelElevation, 200.0f);
        stream.WriteFixed16(wantedBarrelElevation, 200.0f);
    }
    const int32_t count =
        waypointCount < 0 ? 0 : (waypointCount > kMaxWaypoints ? kMaxWaypoints : waypointCount);
    stream.WriteUInt8(static_cast<uint8_t>(count));
    for (int i = count - 1; i >= 0; --i) {
        const Waypoint& point = waypoints[i];
        stream.WriteFloat32(point.x);
        stream.WriteFloat32(point.y);
        stream.WriteUInt8(static_cast<uint8_t>(((point.orderType & 31) << 3) | ((point.plotState + 1) & 7)));
        stream.WriteUInt8(Bit(point.upperFloor, 1) | Bit(point.hide, 0));
        const TurnStartWaypoint& start = turnStartWaypoints[i];
        stream.WriteFloat32(start.x);
        stream.WriteFloat32(start.y);
        stream.WriteUInt8(start.upperFloor ? 1 : 0);
    }
    WriteUnitRef(stream, target);
    WriteUnitRef(stream, orderedTarget);
    WriteUnitRef(stream, turnStartTarget);
    WriteUnitRef(stream, headquarters);
    WriteUnitRef(stream, linkedUnit);
    killTally.Write(stream);
    hitTally.Write(stream);
    stream.WriteUInt32(timeStamp);
    stream.WriteUInt8(ReverseBitPairs(leadership));
    stream.WriteUInt8(coverArcSet ? 1 : 0);
    if (coverArcSet) {
        stream.WriteUInt8(coverArcInForce);
        stream.WriteUInt8(coverArcToEdge);
        stream.WriteFloat32(arcX1);
        stream.WriteFloat32(arcY1);
        stream.WriteFloat32(arcX2);
        stream.WriteFloat32(arcY2);
    }
    stream.WriteUInt8(kept ? 1 : 0);
    stream.WriteUInt8(turnStartAimCounter);
    // The first of the reserved bytes carries the hold-fire order; games saved before it read 0.
    stream.WriteUInt8(holdFire ? 1 : 0);
    stream.WriteZeros(kReservedBytes - 1);
    stream.WriteUInt8(0);
}

void Unit::Read(FileStream& stream)
{
    uint8_t b = stream.ReadUInt8();
    active = BitOf(b, 7);
    immobilised = BitOf(b, 6);
    areaTarget = BitOf(b, 5);
    smokeFire = BitOf(b, 4);
    hide = BitOf(b, 3);
    offMapFire = BitOf(b, 2);
    arcKind = BitOf(b, 1);
    exitFlag = BitOf(b, 0);
    b = stream.ReadUInt8();
    casualties = b >> 4;
    keepTarget = BitOf(b, 3);
    pauseCount = b & 7;
    b = stream.ReadUInt8();
    quality = b >> 4;
    roundKind = b & 15;
    b = stream.ReadUInt8();
    contactLost = BitOf(b, 7);
    side = SideByte(BitOf(b, 6));
    setupZone = (b >> 3) & 7;
    spottedLevel = b & 7;
    b = stream.ReadUInt8();
    removed = b >> 6;
    smallField = (b >> 3) & 7;
    aimCounter = static_cast<int16_t>(b & 7);
    b = stream.ReadUInt8();
    observation = BitOf(b, 7);
    groupingValue = static_cast<int8_t>((b >> 5) & 3);
    refound = BitOf(b, 4);
    turning = BitOf(b, 3);
    spottingPhase = static_cast<int8_t>(b & 7);
    b = stream.ReadUInt8();
    firedThisStep = BitOf(b, 7);
    weaponKnockedOut = BitOf(b, 6);
    steadiness = (b >> 4) & 3;
    recordedCasualties = static_cast<int16_t>(b & 15);

    x = ReadCoordinate(stream);
    y = ReadCoordinate(stream);
    // A record from an older game may hold a whole turn, one from elsewhere a negative facing: the
    // unit faces the same way within a single turn.
    facing = NormalisedFacing(stream.ReadFixed16(kFacingScale));
    heightAboveGround = stream.ReadFixed16(10000.0f);
    stress = stream.ReadFixed16(10.0f);
    if (stress > kMaxStress)
        stress = kMaxStress;
    else if (stress < 0.0f)
        stress = 0.0f;
    stream.ReadUInt16Array(ammunition, kAmmoTypes);
    // A count stored negative stands for its size.
    for (uint16_t& count : ammunition)
        if (count > 0x8000)
            count = static_cast<uint16_t>(65536 - count);
    commandDelay = stream.ReadFixed16(20.0f);
    turnStartDelay = stream.ReadFixed16(20.0f);
    if (contactLost) {
        lastKnownX = ReadCoordinate(stream);
        lastKnownY = ReadCoordinate(stream);
    }
    if (spottedLevel == 0 || spottedLevel == 1) {
        positionErrorX = static_cast<int8_t>(stream.ReadUInt8());
        positionErrorY = static_cast<int8_t>(stream.ReadUInt8());
    } else {
        positionErrorX = positionErrorY = 0;
    }
    fireFlash = static_cast<int16_t>(stream.ReadUInt16());
    forceIndex = stream.ReadUInt8();
    stream.ReadUInt8();
    threat = stream.ReadFixed16(10.0f);
    typeIndex = stream.ReadUInt16();
    if (areaTarget) {
        areaX = ReadCoordinate(stream);
        areaY = ReadCoordinate(stream);
    }
    const uint8_t turnStartArea = stream.ReadUInt8();
    turnStartAreaTarget = turnStartArea != 0;
    turnStartSmokeFire = turnStartArea == 2;
    if (turnStartArea) {
        turnStartAreaX = ReadCoordinate(stream);
        turnStartAreaY = ReadCoordinate(stream);
    }
    formationWord = stream.ReadUInt32();
    rosterNumber = stream.ReadUInt16();
    reactionCountdown = stream.ReadUInt16();
    speed = stream.ReadFixed16(7500.0f);
    turnSpeed = stream.ReadFixed16(1000.0f);
    secondCountdown = stream.ReadFixed16(500.0f);
    aimTime = stream.ReadFloat32();
    nextShotDelay = stream.ReadFixed16(50.0f);
    spotTimer = static_cast<int16_t>(stream.ReadUInt16());
    soundTimer = static_cast<int16_t>(stream.ReadUInt16());
    nameCode = stream.ReadUInt16();
    if (nameCode == kOwnNameCode) {
        if (!ownName)
            ownName = new PString15;
        ownName->Read(stream);
    } else {
        DeleteAndNull(ownName);
    }
    if (HasFiringWeapon(false, false)) {
        barrelElevation = stream.ReadFixed16(200.0f);
        wantedBarrelElevation = stream.ReadFixed16(200.0f);
    }
    const uint8_t count = stream.ReadUInt8();
    // Fifty plotted and one for replanning: anything more would run past the waypoint slots.
    if (count > kMaxWaypoints) {
        waypointCount = 0;
        stream.SetError();
        return;
    }
    waypointCount = count;
    for (int i = count - 1; i >= 0; --i) {
        Waypoint& point = waypoints[i];
        point.x = ReadCoordinate(stream);
        point.y = ReadCoordinate(stream);
        b = stream.ReadUInt8();
        point.orderType = b >> 3;
        point.plotState = (b & 7) - 1;
        b = stream.ReadUInt8();
        point.upperFloor = BitOf(b, 1);
        point.hide = BitOf(b, 0);
        TurnStartWaypoint& start = turnStartWaypoints[i];
        start.x = ReadCoordinate(stream);
        start.y = ReadCoordinate(stream);
        start.upperFloor = stream.ReadUInt8() != 0;
    }
    for (int16_t& id : storedLinks)
        id = static_cast<int16_t>(ReadUnitRef(stream));
    target = orderedTarget = turnStartTarget = headquarters = linkedUnit = nullptr;
    killTally.Read(stream);
    if (stream.HasError())
        return;
    hitTally.Read(stream);
    if (stream.HasError())
        return;
    timeStamp = stream.ReadUInt32();

    // Rounds that the weapon cannot fire at this date are not carried.
    const uint8_t savedCrewServing = crewServing;
    crewServing = 0;
    const int32_t weapon = GetWeaponIndex();
    crewServing = savedCrewServing;
    if (weapon != kNoWeapon) {
        const int32_t weaponKind = static_cast<int32_t>(gWeaponTable.Row(weapon).kind);
        if (weaponKind >= 2 && weaponKind <= 4)
            for (int i = 0; i < kAmmoTypes; ++i)
                if (ammunition[i] != 0 && FindWeaponRound(2, weapon, i, nullptr) == 0)
                    ammunition[i] = 0;
    }

    leadership = ReverseBitPairs(stream.ReadUInt8());
    coverArcSet = stream.ReadUInt8() == 1;
    if (coverArcSet) {
        coverArcInForce = stream.ReadUInt8();
        coverArcToEdge = stream.ReadUInt8();
        arcX1 = stream.ReadFloat32();
        arcY1 = stream.ReadFloat32();
        arcX2 = stream.ReadFloat32();
        arcY2 = stream.ReadFloat32();
    }
    kept = stream.ReadUInt8() != 0;
    turnStartAimCounter = stream.ReadUInt8();
    holdFire = stream.ReadUInt8() != 0 ? 1 : 0;
    stream.Skip(kReservedBytes - 1);
    const int8_t extension = static_cast<int8_t>(stream.ReadUInt8());
    if (extension > 0)
        stream.Skip(extension);

    RefreshPeriodIndex();
    const int32_t startingMen = GetStartingMen();
    if (casualties > startingMen)
        casualties = startingMen;
    if (recordedCasualties > casualties)
        recordedCasualties = static_cast<int16_t>(casualties);
}

void Unit::ResolveReferences(Scenario* scenario)
{
    const Scenario* owner = scenario ? scenario : gBattle;
    Unit** links[5] = {&target, &orderedTarget, &turnStartTarget, &headquarters, &linkedUnit};
    for (int i = 0; i < 5; ++i)
        *links[i] = owner ? owner->FindUnitById(storedLinks[i]) : nullptr;

    Battlefield* map = scenario ? scenario->GetBattlefield() : nullptr;
    if (!map && gBattle)
        map = gBattle->GetBattlefield();
    if (!map)
        return;
    for (int i = 0; i < waypointCount && i < kMaxWaypoints; ++i) {
        Waypoint& point = waypoints[i];
        point.height = static_cast<float>(point.upperFloor ? map->SurfaceHeight(point.x, point.y)
                                                           : map->GroundHeight(point.x, point.y));
    }
}

void Unit::LinkReferencesToCopies()
{
    linksAreCopies = 1;
    Unit** links[5] = {&target, &orderedTarget, &turnStartTarget, &headquarters, &linkedUnit};
    for (Unit** link : links)
        *link = *link ? (*link)->copy : nullptr;
}

void Unit::UnlinkReferencesFromCopies()
{
    linksAreCopies = 0;
    Unit** links[5] = {&target, &orderedTarget, &turnStartTarget, &headquarters, &linkedUnit};
    for (Unit** link : links)
        *link = gBattle ? gBattle->FindUnitByKey(*link) : nullptr;
}

void Unit::DropStaleReferences(const PointerList& list)
{
    Unit** links[5] = {&target, &orderedTarget, &turnStartTarget, &headquarters, &linkedUnit};
    for (Unit** link : links)
        if (*link && !list.Contains(*link))
            *link = nullptr;
}

void Unit::ValidateReferences()
{
    if (gOperation)
        DropStaleReferences(gOperation->UnitList());
}
