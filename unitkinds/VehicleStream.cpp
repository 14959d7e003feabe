// The vehicle's record in the game-state stream after the common unit fields, and its three unit
// links (the two passengers and the crew unit) through reading, copying and list changes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/StreamFormat.h"
#include "units/UnitFactory.h"

namespace {

// The record's first 26 bytes were reserved; the first four of them now hold the plate factor the
// vehicle drew at set-up, and the fifth a flag byte (bit 0: the crew abandoned the vehicle, the other
// bits zero). Files from before either was kept hold zeros there: whole plate, not abandoned.
constexpr int kReservedBytes = 21;
// The weakest and the strongest plate the set-up draw gives a vehicle of flawed plate; whole plate
// (the factor 1) is written as four zero bytes, so the files of vehicles with whole plate, the
// files from before the factor was kept among them, read and write the same bytes as ever.
constexpr float kWeakestPlate = 0.75f;
constexpr float kStrongestFlawedPlate = 0.9f;
// The identification code that asks the reader to work the identification out again.
constexpr int8_t kRecomputeIdentity = -1;

uint8_t Bit(bool set, int bit)
{
    return static_cast<uint8_t>(set ? 1u << bit : 0u);
}

uint8_t BitOf(uint8_t byte, int bit)
{
    return static_cast<uint8_t>((byte >> bit) & 1u);
}

bool CarriesExtraFloat(const VehicleTypeRecord& type)
{
    return type.subClass == 4 || type.subClass == 5;
}

// Into [-180, 180]; a second pass leaves the value as it is.
float TurretAngleInHalfTurns(float angle)
{
    if (!std::isfinite(angle))
        return 0.0f;
    float a = std::fmod(angle, 360.0f);
    if (a > 180.0f)
        a -= 360.0f;
    else if (a < -180.0f)
        a += 360.0f;
    return a;
}

} // namespace

void VehicleUnit::Write(FileStream& stream)
{
    Unit::Write(stream);
    const VehicleTypeRecord* type = gVehicleTypeTable.Find(typeIndex);
    stream.WriteFloat32(conditionFactors[0] == 1.0f ? 0.0f : conditionFactors[0]);
    stream.WriteUInt8(Bit(abandoned, 0));
    stream.WriteZeros(kReservedBytes);
    stream.WriteUInt16(static_cast<uint16_t>(faceCooldown));
    stream.WriteUInt16(static_cast<uint16_t>(waitSteps));
    stream.WriteUInt8(Bit(cannotCommand, 5) | Bit(forceThreatReaction, 4) | Bit(alerted, 3) |
                      Bit(commandVehicle, 2) | Bit(inactiveMark, 1) | Bit(mayReposition, 0));
    stream.WriteUInt16(static_cast<uint16_t>(bailOutDelay));
    stream.WriteUInt16(rangeQuietTimer);
    stream.WriteUInt8(Bit(knockedOut, 7) | Bit(gunDestroyed, 6) | Bit(smoking, 5) | Bit(haltToggle, 4) |
                      Bit(bogged, 3) | Bit(movingAndTurning, 2) | Bit(buttonedUp, 1) | Bit(weaponsReady, 0));
    stream.WriteUInt8(gScenarioEditorActive ? 0xFF : static_cast<uint8_t>(identityCode));
    stream.WriteUInt16(static_cast<uint16_t>(believedType[0]));
    stream.WriteUInt16(static_cast<uint16_t>(believedType[1]));
    stream.WriteUInt16(static_cast<uint16_t>(believedType[2]));
    stream.WriteFixed16(fireBlockTime, 50.0f);
    stream.WriteFixed16(moveBlockTime, 50.0f);
    stream.WriteFixed16(smokeHeight, 100.0f);
    stream.WriteFixed16(fireRate, 50.0f);
    turretAngle = TurretAngleInHalfTurns(turretAngle);
    stream.WriteFixed16(turretAngle, 90.0f);
    stream.WriteFixed16(turretTurnRate, 1000.0f);
    for (float timer : dutyTimers)
        stream.WriteFixed16(timer, 50.0f);
    for (int i = 2; i >= 0; --i)
        stream.WriteUInt8(specialRounds[i]);
    if (type && CarriesExtraFloat(*type))
        stream.WriteFloat32(extraFloat);
    WriteUnitRef(stream, passengers[0]);
    WriteUnitRef(stream, passengers[1]);
    WriteUnitRef(stream, crewUnit);
}

void VehicleUnit::Read(FileStream& stream)
{
    Unit::Read(stream);
    if (stream.HasError())
        return;
    const VehicleTypeRecord* typeRow = gVehicleTypeTable.Find(typeIndex);
    if (!typeRow) {
        stream.SetError();
        return;
    }
    const VehicleTypeRecord& type = *typeRow;
    // A battle file is written once, when the battle is made, and its vehicles meet the battle with
    // the plate they drew then; a saved game goes on with the plate its vehicles had. No draw gives
    // a factor outside its span: one there comes from a damaged or hand-made file and would make a
    // plate of any strength at all (or none, or of no number), so the record is refused.
    const uint32_t plateBits = stream.ReadUInt32();
    const auto plate = std::bit_cast<float>(plateBits);
    if (plateBits != 0 && !(plate >= kWeakestPlate && plate <= kStrongestFlawedPlate)) {
        stream.SetError();
        return;
    }
    conditionFactors[0] = plateBits == 0 ? 1.0f : plate;
    // An abandoned wreck is no longer there for the battle: neither present, nor selectable, nor a
    // target.
    abandoned = BitOf(stream.ReadUInt8(), 0);
    stream.Skip(kReservedBytes);
    faceCooldown = static_cast<int16_t>(stream.ReadUInt16());
    waitSteps = static_cast<int16_t>(stream.ReadUInt16());
    uint8_t b = stream.ReadUInt8();
    cannotCommand = BitOf(b, 5);
    forceThreatReaction = BitOf(b, 4);
    alerted = BitOf(b, 3);
    commandVehicle = BitOf(b, 2);
    inactiveMark = BitOf(b, 1);
    mayReposition = BitOf(b, 0);
    bailOutDelay = static_cast<int16_t>(stream.ReadUInt16());
    rangeQuietTimer = stream.ReadUInt16();
    b = stream.ReadUInt8();
    knockedOut = BitOf(b, 7);
    gunDestroyed = BitOf(b, 6);
    // The hits that wreck the gun and knock the vehicle out set these with the flags, and a saved
    // game holds no replay to restore them from: a wrecked gun is the main weapon out of action,
    // and a knocked-out vehicle no longer counts as effective (only the marker's sign is ever read;
    // the step of the knock-out is not kept).
    mainWeaponOut = gunDestroyed;
    disabledMarker = knockedOut ? 0 : -1;
    smoking = BitOf(b, 5);
    haltToggle = BitOf(b, 4);
    bogged = BitOf(b, 3);
    movingAndTurning = BitOf(b, 2);
    buttonedUp = BitOf(b, 1);
    weaponsReady = BitOf(b, 0);
    const auto identity = static_cast<int8_t>(stream.ReadUInt8());
    int32_t believed[3];
    for (int32_t& value : believed)
        value = static_cast<int16_t>(stream.ReadUInt16());
    fireBlockTime = stream.ReadFixed16(50.0f);
    moveBlockTime = stream.ReadFixed16(50.0f);
    smokeHeight = stream.ReadFixed16(100.0f);
    fireRate = stream.ReadFixed16(50.0f);
    turretAngle = stream.ReadFixed16(90.0f);
    turretTurnRate = stream.ReadFixed16(1000.0f);
    for (float& timer : dutyTimers)
        timer = stream.ReadFixed16(50.0f);
    for (int i = 2; i >= 0; --i)
        specialRounds[i] = stream.ReadUInt8();
    extraFloat = CarriesExtraFloat(type) ? stream.ReadFloat32() : 0.0f;
    for (int16_t& id : storedVehicleLinks)
        id = static_cast<int16_t>(ReadUnitRef(stream));
    passengers[0] = passengers[1] = nullptr;
    crewUnit = nullptr;
    if (stream.HasError())
        return;

    // The identification code is always the type's own family: the game never gives a vehicle
    // another (the enemy's belief starts from the true family), and one byte cannot hold a family
    // above 127 anyway, so the type supplies it whatever byte was stored. A byte other than the
    // type's can only come from a damaged or hand-made file; kept, it would show the enemy another
    // family's name. The byte -1 (written by the editor) asks for the believed types to be worked
    // out afresh. Otherwise each believed type that names a row is kept as stored (it was chosen
    // for the date the vehicle was set up at, which a later battle need not share); one that names
    // no row is worked out again.
    identityCode = type.family;
    const bool fresh = identity == kRecomputeIdentity;
    const auto hasRow = [](int32_t value) { return gVehicleTypeTable.Find(value) != nullptr; };
    if (fresh || !std::all_of(std::begin(believed), std::end(believed), hasRow))
        SetBelievedTypes();
    for (int i = 0; i < 3; ++i)
        if (!fresh && hasRow(believed[i]))
            believedType[i] = static_cast<uint32_t>(believed[i]);
    // The same roll as at set-up, from the type's silhouette size: a vehicle that catches fire in
    // a loaded game raises the same column as one in a game never saved. The type's height in
    // metres is the sight figure and has no part in it.
    if (active)
        RollSizeFactor();
}

void VehicleUnit::ResolveReferences(Scenario* scenario)
{
    Unit::ResolveReferences(scenario);
    const Scenario* owner = scenario ? scenario : gBattle;
    Unit** links[3] = {&passengers[0], &passengers[1], &crewUnit};
    for (int i = 0; i < 3; ++i)
        *links[i] = owner ? owner->FindUnitById(storedVehicleLinks[i]) : nullptr;
}

void VehicleUnit::LinkReferencesToCopies()
{
    Unit::LinkReferencesToCopies();
    Unit** links[3] = {&passengers[0], &passengers[1], &crewUnit};
    for (Unit** link : links)
        *link = *link ? (*link)->copy : nullptr;
}

void VehicleUnit::UnlinkReferencesFromCopies()
{
    Unit::UnlinkReferencesFromCopies();
    Unit** links[3] = {&passengers[0], &passengers[1], &crewUnit};
    for (Unit** link : links)
        *link = gBattle ? gBattle->FindUnitByKey(*link) : nullptr;
}

void VehicleUnit::DropStaleReferences(const PointerList& list)
{
    Unit::DropStaleReferences(list);
    Unit** links[3] = {&passengers[0], &passengers[1], &crewUnit};
    for (Unit** link : links)
        if (*link && !list.Contains(*link))
            *link = nullptr;
}
