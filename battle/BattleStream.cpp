// The Battle's part of the game-state stream and the record the TCP/IP host sends each turn.
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ObjectiveFlag.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "opponent/ComputerPlayerState.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "unitkinds/AirUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/Unit.h"

namespace {
constexpr int32_t kMaxBattleOption = 3;
// The side code that names neither side, and the set-up code of a battle without set-up.
constexpr int32_t kNeitherSide = 2;
constexpr int32_t kNoSetup = 3;

// Skips n bytes that must still be there: a stream that ends early is damaged.
void SkipPresent(FileStream& stream, uint32_t n)
{
    if (n > stream.GetRemaining()) {
        stream.SetError();
        return;
    }
    stream.Skip(static_cast<int32_t>(n));
}

bool ReadBool(FileStream& stream)
{
    return stream.ReadUInt8() != 0;
}

int32_t ReadSigned8(FileStream& stream)
{
    return static_cast<int8_t>(stream.ReadUInt8());
}

int32_t ReadSigned16(FileStream& stream)
{
    return static_cast<int16_t>(stream.ReadUInt16());
}

uint8_t PercentByte(float fraction)
{
    const float percent = fraction * 100.0f + 0.5f;
    return static_cast<uint8_t>(percent < 0.0f ? 0 : (percent > 255.0f ? 255 : percent));
}

// Whether the per-battle bytes of the unit tables travel with the battle.
bool AvailabilityTablesPresent(const Battle& battle)
{
    if (battle.battleByte != 1 || gBattleShell->PlayKind() == 0)
        return false;
    return gBattle ? gBattle->inSetup != 0 : gOperation != nullptr;
}

template <class Table> void WritePerBattleBytes(FileStream& stream, const Table& table, int32_t rows)
{
    for (int32_t i = 0; i < rows; ++i) {
        const auto* row = table.Find(i);
        stream.WriteUInt8(row ? row->perBattle : 0);
    }
}

template <class Table> void ReadPerBattleBytes(FileStream& stream, Table& table, int32_t rows)
{
    for (int32_t i = 0; i < rows; ++i) {
        const uint8_t value = stream.ReadUInt8();
        if (auto* row = table.FindMutable(i))
            row->perBattle = value;
    }
}
// The battle whose units are being read, until its own part is read.
bool gReadingBattleUnits = false;

void PrepareSorties(ObjectList& units)
{
    for (int i = 0; i < units.Count(); ++i)
        if (auto* aircraft = dynamic_cast<AirUnit*>(static_cast<Unit*>(units.GetAt(i))))
            aircraft->PrepareSortie();
}

} // namespace

bool Battle::ReadingUnitsOfABattle()
{
    return gReadingBattleUnits;
}

void Battle::Write(FileStream& stream)
{
    Scenario::Write(stream);
    if (stream.HasError())
        return;
    stream.WriteUInt8(inSetup ? 1 : 0);
    stream.WriteUInt8(static_cast<uint8_t>(sideState[kAxisSide]));
    stream.WriteUInt8(static_cast<uint8_t>(sideState[kAlliedSide]));
    stream.WriteUInt8(1);
    stream.WriteUInt8(static_cast<uint8_t>(season));
    stream.WriteFloat32(visibilityFactor);
    stream.WriteUInt8(static_cast<uint8_t>(lightCondition));
    stream.WriteUInt8(static_cast<uint8_t>(weatherCode));
    stream.WriteUInt8(static_cast<uint8_t>(conditionL));
    stream.WriteFloat32(direction);
    stream.WriteUInt8(randomObjective ? 1 : 0);
    stream.WriteUInt8(0);
    stream.WriteUInt16(static_cast<uint16_t>(scoreBase));
    for (int side = 1; side >= 0; --side) {
        stream.WriteUInt32(static_cast<uint32_t>(sideBonusPoints[SideNumber(side)]));
        stream.WriteFixed16(sideScoreFactor[SideNumber(side)], 100.0f);
        stream.WriteUInt8(exitFlag[SideNumber(side)] ? 1 : 0);
        stream.WriteUInt8(static_cast<uint8_t>(exitEdge[SideNumber(side)]));
        stream.WriteUInt16(static_cast<uint16_t>(sideWordB[SideNumber(side)]));
        stream.WriteUInt16(static_cast<uint16_t>(sideWordA[SideNumber(side)]));
    }
    for (int edge = 3; edge >= 0; --edge)
        stream.WriteUInt8(static_cast<uint8_t>(edgeOwner[edge]));
    objectives_->Write(stream);
    const bool sideBlock = sideSetup[kAxisSide] || sideSetup[kAlliedSide];
    stream.WriteUInt8(sideBlock ? 1 : 0);
    if (sideBlock) {
        for (const SideNumber side : {kAlliedSide, kAxisSide}) {
            stream.WriteUInt8(sideSetup[side] ? 1 : 0);
            stream.WriteUInt8(sideSteadiness[side]);
            stream.WriteUInt8(sideByteG[side]);
            stream.WriteUInt8(sideByteD[side]);
            stream.WriteUInt8(sideMark[side]);
            stream.WriteUInt8(PercentByte(sideMorale[side]));
            stream.WriteUInt8(sideOption[side] ? 1 : 0);
            stream.WriteUInt8(sideByteB[side]);
            stream.WriteZeros(kSideReservedBytes);
        }
    }
    stream.WriteUInt16(static_cast<uint16_t>(sideAdjustment_));
    stream.WriteUInt8(adjustmentApplied[kAxisSide] ? 1 : 0);
    stream.WriteUInt8(adjustmentApplied[kAlliedSide] ? 1 : 0);
    stream.WriteUInt8(static_cast<uint8_t>(gBattleShell->BattleOption()));
    stream.WriteUInt16(static_cast<uint16_t>(sidePriorLosses[kAxisSide]));
    stream.WriteUInt16(static_cast<uint16_t>(sidePriorLosses[kAlliedSide]));
    stream.WriteUInt8(static_cast<uint8_t>(battleByte));
    const bool tables = AvailabilityTablesPresent(*this);
    stream.WriteUInt8(tables ? 1 : 0);
    if (tables) {
        WritePerBattleBytes(stream, gInfantryTypeTable, kSavedInfantryTypes);
        WritePerBattleBytes(stream, gVehicleTypeTable, kSavedVehicleTypes);
        WritePerBattleBytes(stream, gAircraftTypeTable, kSavedAircraftTypes);
    }
    stream.WriteUInt8(variableLength ? 1 : 0);
    stream.WriteUInt32(static_cast<uint32_t>(nominalLastTurn));
    stream.WriteUInt8(static_cast<uint8_t>(setupCode));
    stream.WriteUInt8(flagF ? 1 : 0);
    stream.WriteUInt8(flagD ? 1 : 0);
    stream.WriteZeros(kReservedBytes);
    stream.WriteUInt8(0);
}

bool Battle::Load(FileStream* stream, const ComputerPlayerState* plans)
{
    Clear();
    cleared = 0;
    if (!stream) {
        auto* map = new Battlefield;
        map->Load(nullptr);
        SetBattlefield(map);
        if (!gOperation) {
            auto* flag = new ObjectiveFlag;
            flag->x = map->WidthMetres() * 0.5f;
            flag->y = map->HeightMetres() * 0.5f;
            flag->sizeClass = 1;
            objectives_->Append(flag);
        }
        return true;
    }
    gReadingBattleUnits = true;
    Scenario::Read(*stream);
    gReadingBattleUnits = false;
    if (stream->HasError())
        return false;
    if (!ReadBattlePart(*stream)) {
        stream->SetError();
        return false;
    }
    // Aircraft of a battle still in set-up get fresh loads and passes; those of a battle under
    // way keep their own.
    if (inSetup) {
        PrepareSorties(UnitList());
        for (int side = 0; side < 2; ++side) {
            ObjectList& groups = UnitGroups(SideNumber(side));
            for (int g = 0; g < groups.Count(); ++g)
                PrepareSorties(static_cast<UnitGroup*>(groups.GetAt(g))->Units());
        }
    }
    InstallPlans(plans);
    PassSightConditions();
    if (!inSetup)
        RemoveUnitsBecomingMap();
    if (!GetBattlefield()) {
        stream->SetError();
        return false;
    }
    return true;
}

bool Battle::ReadBattlePart(FileStream& stream)
{
    inSetup = ReadBool(stream);
    sideState[kAxisSide] = ReadSigned8(stream);
    sideState[kAlliedSide] = ReadSigned8(stream);
    if (ReadBool(stream)) {
        season = ReadSigned8(stream);
        visibilityFactor = stream.ReadFloat32();
        lightCondition = ReadSigned8(stream);
        weatherCode = ReadSigned8(stream);
        conditionL = ReadSigned8(stream);
        direction = stream.ReadFloat32();
        randomObjective = ReadBool(stream);
        stream.ReadUInt8();
        scoreBase = ReadSigned16(stream);
        for (int side = 1; side >= 0; --side) {
            sideBonusPoints[SideNumber(side)] = static_cast<int32_t>(stream.ReadUInt32());
            sideScoreFactor[SideNumber(side)] = stream.ReadFixed16(100.0f);
            exitFlag[SideNumber(side)] = ReadBool(stream);
            exitEdge[SideNumber(side)] = ReadSigned8(stream);
            sideWordB[SideNumber(side)] = ReadSigned16(stream);
            sideWordA[SideNumber(side)] = ReadSigned16(stream);
        }
        for (int edge = 3; edge >= 0; --edge)
            edgeOwner[edge] = ReadSigned8(stream);
        if (!ObjectiveFlag::ReadList(stream, *objectives_))
            return false;
    } else {
        season = SeasonOfDate(date);
        lightCondition = 1;
        weatherCode = 0;
        conditionL = 1;
        randomObjective = 1;
        scoreBase = 900;
        const int32_t owners[4] = {0, 2, 1, 2};
        for (int edge = 0; edge < 4; ++edge)
            edgeOwner[edge] = owners[edge];
        for (int side = 0; side < 2; ++side) {
            sideBonusPoints[SideNumber(side)] = 0;
            sideScoreFactor[SideNumber(side)] = 1.0f;
            exitFlag[SideNumber(side)] = 0;
            sideWordA[SideNumber(side)] = 0;
            sideWordB[SideNumber(side)] = 0;
        }
        exitEdge[kAxisSide] = 2;
        exitEdge[kAlliedSide] = 0;
    }
    if (ReadBool(stream)) {
        for (const SideNumber side : {kAlliedSide, kAxisSide}) {
            sideSetup[side] = ReadBool(stream);
            sideSteadiness[side] = stream.ReadUInt8();
            sideByteG[side] = stream.ReadUInt8();
            sideByteD[side] = stream.ReadUInt8();
            sideMark[side] = stream.ReadUInt8();
            sideMorale[side] = static_cast<float>(stream.ReadUInt8()) / 100.0f;
            sideOption[side] = ReadBool(stream);
            sideByteB[side] = stream.ReadUInt8();
            SkipPresent(stream, kSideReservedBytes);
        }
    } else {
        for (const SideNumber side : {kAxisSide, kAlliedSide}) {
            sideSetup[side] = 0;
            sideSteadiness[side] = 0;
            sideByteG[side] = 0;
            sideByteD[side] = 0;
            sideMark[side] = 0;
            sideMorale[side] = 1.0f;
            sideOption[side] = 0;
            sideByteB[side] = 0;
        }
    }
    sideAdjustment_ = ReadSigned16(stream);
    adjustmentApplied[kAxisSide] = ReadBool(stream);
    adjustmentApplied[kAlliedSide] = ReadBool(stream);
    const int32_t option = ReadSigned8(stream);
    if (!stream.HasError() && gBattleShell->LocalSide() != kNeitherSide)
        gBattleShell->SetBattleOption(option < 0 || option > kMaxBattleOption ? kMaxBattleOption : option);
    sidePriorLosses[kAxisSide] = ReadSigned16(stream);
    sidePriorLosses[kAlliedSide] = ReadSigned16(stream);
    battleByte = ReadSigned8(stream);
    if (ReadBool(stream)) {
        if (static_cast<uint64_t>(kSavedInfantryTypes + kSavedVehicleTypes + kSavedAircraftTypes) >
            stream.GetRemaining())
            return false;
        ReadPerBattleBytes(stream, gInfantryTypeTable, kSavedInfantryTypes);
        ReadPerBattleBytes(stream, gVehicleTypeTable, kSavedVehicleTypes);
        ReadPerBattleBytes(stream, gAircraftTypeTable, kSavedAircraftTypes);
    }
    variableLength = ReadBool(stream);
    nominalLastTurn = static_cast<int32_t>(stream.ReadUInt32());
    if (nominalLastTurn > lastTurn)
        nominalLastTurn = lastTurn;
    setupCode = ReadSigned8(stream);
    if (sideCode == kNeitherSide)
        setupCode = kNoSetup;
    flagF = ReadBool(stream);
    flagD = ReadBool(stream);
    SkipPresent(stream, kReservedBytes);
    SkipPresent(stream, stream.ReadUInt8());
    return !stream.HasError();
}

void Battle::InstallPlans(const ComputerPlayerState* plans)
{
    if (!plans)
        return;
    for (int side = 0; side < 2; ++side) {
        if (!plans->present[SideNumber(side)])
            continue;
        DeleteAndNull(planGroups[SideNumber(side)]);
        auto* list = new ObjectList;
        list->Initialize();
        for (const ComputerPlayerState::Group& stored : plans->groups[SideNumber(side)]) {
            auto* group = new PlanGroup;
            group->kind = stored.kind;
            // The planners take every entry for a unit: an id that names none is dropped.
            for (int32_t id : stored.unitIds)
                if (Unit* unit = FindUnitById(id))
                    group->Append(unit);
            list->Append(group);
        }
        planGroups[SideNumber(side)] = list;
    }
}

void Battle::WriteTurnData(FileStream& stream)
{
    stream.WriteUInt16(gBattleShell->SharedSeed());
    const int32_t local = gBattleShell->LocalSide();
    if (!gBattleShell->DrawsSeed() && inSetup) {
        stream.WriteUInt8(1);
        PString63 password;
        gBattleShell->GetPassword(SideNumber(local & 1), password);
        password.WriteToStream(stream);
    } else {
        stream.WriteUInt8(0);
    }
    stream.WriteUInt8(static_cast<uint8_t>(sideState[kAxisSide]));
    stream.WriteUInt8(static_cast<uint8_t>(sideState[kAlliedSide]));
    stream.WriteUInt32(gBattleShell->SpeedIndex());
    UnitList().Write(stream);
    stream.WriteUInt16(static_cast<uint16_t>(lastTurn));
    // The view-state byte stays 0 and no record follows it. The map keeps no view state that
    // the peer could take over: each side's camera travels in the map's own stream (saved game,
    // e-mail turn, autosave, the whole-game upload), and over TCP/IP each machine keeps its own
    // player's view. The record would be due only in a set-up that the opponent attacks with a
    // phase counter of 2 or more, and every shipped battle and operation has the counter at 1.
    stream.WriteUInt8(0);
    if (gOperation)
        stream.WriteUInt8(static_cast<uint8_t>(gOperation->sideState[SideNumber(local & 1)]));
}

bool Battle::ReadTurnData(FileStream& stream)
{
    const uint16_t seed = stream.ReadUInt16();
    PString63 password;
    const bool hasPassword = ReadBool(stream);
    if (hasPassword)
        password.ReadFromStream(stream);
    const int32_t state0 = ReadSigned8(stream);
    const int32_t state1 = ReadSigned8(stream);
    const uint32_t speedIndex = stream.ReadUInt32();
    if (stream.HasError())
        return false;
    auto* units = new ObjectList;
    units->Initialize();
    if (!ReadUnitList(stream, *units)) {
        delete units;
        return false;
    }
    const int32_t last = stream.ReadUInt16();
    if (ReadBool(stream)) {
        // This game never sends a view-state record (see WriteTurnData), and one of no known
        // length cannot be stepped over: the rest of the record could not be trusted.
        stream.SetError();
    }
    int32_t operationState = -1;
    if (gOperation)
        operationState = ReadSigned8(stream);
    if (stream.HasError()) {
        delete units;
        return false;
    }

    gBattleShell->SetSharedSeed(seed);
    const int32_t other = 1 - (gBattleShell->LocalSide() & 1);
    if (hasPassword)
        gBattleShell->SetPassword(SideNumber(other), password);
    sideState[kAxisSide] = state0;
    sideState[kAlliedSide] = state1;
    gBattleShell->SetPeerSpeedIndex(speedIndex);
    // The new units replace the old: nothing may still point at the old ones.
    selectedUnit = nullptr;
    selectedIndex = -1;
    markedSelection_->RemoveAll(false);
    provisionalMarks_.clear();
    unitListCopy_->RemoveAll(false);
    if (Battlefield* map = GetBattlefield()) {
        map->SetFollowTarget(nullptr);
        map->ForgetViewUnit(nullptr);
        map->DeleteSightCache();
    }
    ObjectList& list = UnitList();
    list.RemoveAll(true);
    while (units->Count() > 0)
        list.Append(units->PopFirst());
    delete units;
    // The turn data carry no groups: a unit sent still waiting off the map is named by its place
    // in the groups both machines hold, this machine's battle's when this is another battle.
    TakeWaitingUnitsFrom(gBattle != this ? gBattle : nullptr);
    for (int i = 0; i < list.Count(); ++i)
        static_cast<Unit*>(list.GetAt(i))->ResolveReferences(this);
    DropCarryingLoops();
    lastTurn = last > kMaxLastTurn ? kMaxLastTurn : last;
    if (gOperation && operationState >= 0)
        gOperation->sideState[SideNumber(other)] = operationState;
    return true;
}

void Battle::RemoveUnitFromPlan(Unit* unit)
{
    ObjectList* plan = unit ? planGroups[SideNumberOf(unit->side)] : nullptr;
    if (!plan)
        return;
    if (PlanGroup* group = FindGroupHolding(*plan, unit))
        RemoveKeepingOrder(*group, unit);
}

void Battle::ForgetUnitInPlans(Unit* unit)
{
    for (ObjectList* plan : planGroups.values) {
        if (!plan)
            continue;
        for (int g = 0; g < plan->Count(); ++g) {
            auto* group = static_cast<PlanGroup*>(plan->GetAt(g));
            while (group->IndexOf(unit) >= 0)
                group->Remove(unit, false);
        }
    }
}
