#include "battle/Scenario.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/GameContext.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/SideTypes.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"
#include "units/UnitRoster.h"

namespace {
// The class of vehicles without an engine of their own.
constexpr uint32_t kTowedLoadClass = 5;
constexpr int32_t kForceCounters = 50;
// The smallest a stored group can be: its four values, an empty unit list and the extension byte.
constexpr uint64_t kMinGroupBytes = 22;
// Turn counters travel in one byte.
constexpr int32_t kMaxStoredTurn = 255;

Unit* UnitAt(const ObjectList& list, int index)
{
    return static_cast<Unit*>(list.GetAt(index));
}

// Calls f for every unit of the list and of both sides' groups.
template <class F> void ForEachScenarioUnit(const Scenario& scenario, F f)
{
    const ObjectList& units = scenario.UnitList();
    for (int i = 0; i < units.Count(); ++i)
        f(*UnitAt(units, i), false);
    for (int side = 0; side < 2; ++side) {
        const ObjectList& groups = scenario.UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g) {
            const ObjectList& members = static_cast<UnitGroup*>(groups.GetAt(g))->Units();
            for (int i = 0; i < members.Count(); ++i)
                f(*UnitAt(members, i), true);
        }
    }
}

uint8_t TurnByte(int32_t turn)
{
    return static_cast<uint8_t>(turn < 0 ? 0 : (turn > kMaxStoredTurn ? kMaxStoredTurn : turn));
}
} // namespace

Scenario::Scenario()
{
    unitList_ = new ObjectList;
    unitList_->Initialize();
    for (ObjectList*& groups : unitGroups_.values) {
        groups = new ObjectList;
        groups->Initialize();
    }
}

Scenario::~Scenario()
{
    DeleteAndNull(battlefield_);
    DeleteAndNull(unitList_);
    for (ObjectList*& groups : unitGroups_.values)
        DeleteAndNull(groups);
}

void Scenario::Reset()
{
    SetBattlefield(nullptr);
    flagA = 1;
    scenarioClass = 0;
    settingA = 3;
    settingB = 2;
    battleByte = 0;
    settingK = 1;
    mapValue = 0;
    for (int side = 0; side < 2; ++side) {
        sideValue[SideNumber(side)] = 0;
        sideFlag[SideNumber(side)] = 0;
        sideHasUnits[SideNumber(side)] = 0;
        unitGroups_[SideNumber(side)]->RemoveAll(true);
        for (int32_t& value : triples[SideNumber(side)])
            value = 0;
    }
    for (BriefingText& text : briefing)
        text = BriefingText{};
    DeleteAndNull(unitList_);
    unitList_ = new ObjectList;
    unitList_->Initialize();
}

void Scenario::SetBattlefield(Battlefield* battlefield)
{
    if (battlefield_ != battlefield)
        DeleteAndNull(battlefield_);
    battlefield_ = battlefield;
}

bool Scenario::IsOver() const
{
    return currentTurn > lastTurn;
}

Unit* Scenario::FindUnitById(int32_t id) const
{
    // Ids come from files and peers: anything that names no list entry names no unit.
    if (id <= 0 || id >= kMaxUnitId)
        return nullptr;
    if (id < kGroupIdBase)
        return static_cast<Unit*>(unitList_->GetAt(id - 1));
    if (waitingUnitsFrom_ && waitingUnitsFrom_ != this)
        return waitingUnitsFrom_->FindUnitById(id);
    const int32_t side = id / kGroupIdBase - 1;
    const int32_t group = (id - (side + 1) * kGroupIdBase) / kGroupIdStride;
    const int32_t index = id % kGroupIdStride;
    auto* unitGroup = static_cast<UnitGroup*>(unitGroups_[SideNumber(side)]->GetAt(group));
    if (!unitGroup)
        return nullptr;
    return static_cast<Unit*>(unitGroup->Units().GetAt(index));
}

bool Scenario::SideHasFixedVehicle(SideNumber side) const
{
    bool found = false;
    ForEachScenarioUnit(*this, [&](const Unit& unit, bool inGroup) {
        if (inGroup && SideNumberOf(unit.side) != side)
            return;
        if (unit.kind != Unit::kVehicle || SideNumberOf(unit.side) != side)
            return;
        const VehicleTypeRecord* type = unit.VehicleType();
        if (type && type->vehicleClass == kTowedLoadClass)
            found = true;
    });
    return found;
}

namespace {

// A truck carries a towed gun and a gun its men: no load in play is deeper than this.
constexpr int kDeepestLoad = 4;

// Whether the load reaches the carrier again, or lies deeper than any load in play, within depth.
bool CarriesBack(const Unit* load, const Unit* carrier, int depth)
{
    if (load == carrier || depth == 0)
        return true;
    for (const Unit* next : load->passengers)
        if (next && CarriesBack(next, carrier, depth - 1))
            return true;
    return false;
}

} // namespace

void Scenario::DropCarryingLoops()
{
    ForEachScenarioUnit(*this, [](Unit& unit, bool) {
        for (Unit*& load : unit.passengers)
            if (load && CarriesBack(load, &unit, kDeepestLoad))
                load = nullptr;
    });
}

int32_t Scenario::GetDominantForce(SideNumber side) const
{
    int32_t counts[kForceCounters] = {};
    ForEachScenarioUnit(*this, [&](Unit& unit, bool) {
        if (SideNumberOf(unit.side) != side || unit.removed == 2)
            return;
        const VehicleTypeRecord* type = unit.VehicleType();
        if (unit.removed == 1 && type && type->vehicleClass == kTowedLoadClass)
            return;
        if (unit.forceIndex >= 0 && unit.forceIndex < kForceCounters)
            counts[unit.forceIndex] += unit.GetRemainingMen() + 1;
    });
    // Each side's search starts from its own first row of the force table (the Allies' from 0,
    // the Axis' from 29), so that a side with no units shows a force of its own, and wraps
    // round, so that a unit of a force listed before its side's first row still counts.
    const int32_t start = side == kAlliedSide ? 0 : kFirstAxisForce;
    int32_t best = start;
    for (int32_t i = 1; i < kForceCounters; ++i) {
        const int32_t index = (start + i) % kForceCounters;
        if (counts[index] > counts[best])
            best = index;
    }
    return best;
}

void Scenario::BringInReinforcements()
{
    // In e-mail play between two people both machines must draw the same arrivals: each starts
    // the draw from the shared seed, though outside TCP/IP play the minute itself does not.
    if (gBattleShell->HumanPlayers() == 2 && gBattleShell->PlayKind() == kPlayEmail)
        SeedRandom(gBattleShell->SharedSeed());
    for (int side = 0; side < 2; ++side) {
        ObjectList& groups = *unitGroups_[SideNumber(side)];
        bool arrived = false;
        for (int g = 0; g < groups.Count();) {
            auto* group = static_cast<UnitGroup*>(groups.GetAt(g));
            if (group->TryArrive()) {
                groups.RemoveAt(g, true);
                arrived = true;
            } else {
                ++g;
            }
        }
        if (arrived)
            gBattleShell->NoteReinforcements(side);
    }
}

namespace {

// A play balance's extra troops go no further than the options' largest choice.
constexpr int32_t kMostExtraPercent = 200;
// From this stored value on a play balance is a force size in percent plus 5,000.
constexpr int32_t kFirstForceSizeValue = 2500;
constexpr int32_t kForceSizeBase = 5000;
constexpr int32_t kWholeForcePercent = 100;
// The set-up zone of a unit that may be set up only where it stands.
constexpr uint32_t kHeldInPlaceZone = 7;

struct SideStrengthening {
    SideNumber side = kAlliedSide;
    int32_t extraPercent = 0;
};

// The side a play balance strengthens and by how many percent of its troops. Below 2,500 the value
// is the extra itself, negative for the Axis. From 2,500 on it is a force size plus 5,000: the
// side is the one the notice names (the Axis for a size below 5,000), and the extra is what the
// size holds beyond the whole force, so a size of 100 % or less adds nobody.
SideStrengthening ReadPlayBalance(int32_t value)
{
    SideStrengthening s;
    int32_t percent = value;
    if (value >= kFirstForceSizeValue) {
        const int32_t size = value - kForceSizeBase;
        s.side = size < 0 ? kAxisSide : kAlliedSide;
        percent = std::abs(size) - kWholeForcePercent;
    } else {
        s.side = value < 0 ? kAxisSide : kAlliedSide;
        percent = std::abs(value);
    }
    s.extraPercent = std::clamp(percent, 0, kMostExtraPercent);
    return s;
}

// A unit the balance gives a side more of: a squad, team, crewed gun or vehicle of the side still
// in the battle. Obstacles and aircraft are no troops, and a load without an engine of its own or
// a vehicle's crew apart from it would stand without the other half.
bool IsTroopUnit(Unit& unit, SideNumber side)
{
    if (SideNumberOf(unit.side) != side || unit.removed != 0)
        return false;
    if (unit.kind == Unit::kInfantry) {
        const auto* infantry = dynamic_cast<const InfantryUnit*>(&unit);
        return !(infantry && infantry->parentVehicle);
    }
    if (unit.kind != Unit::kVehicle)
        return false;
    const VehicleTypeRecord* type = unit.VehicleType();
    return !(type && type->vehicleClass == kTowedLoadClass);
}

// How many extra units the balance makes for the first n troop units of a list: the extra rounded
// to the nearest unit. Unit i gets CopiesUpTo(i + 1) - CopiesUpTo(i) copies, which spreads a part
// of a whole evenly over the list.
int32_t CopiesUpTo(int32_t n, int32_t percent)
{
    return (n * percent + 50) / 100;
}

// A new unit of the same type, force, quality and strength as the one given, standing where it
// stands (a rider beside its vehicle), in its set-up zone and formation; links are made later.
Unit* MakeExtraUnit(Unit& from)
{
    Unit* copy = CreateAndInitialiseUnit(from.kind, from.typeIndex, from.forceIndex, from.quality, 0, 100);
    if (!copy)
        return nullptr;
    // A squad the scenario sends under strength comes under strength again.
    if (from.kind == Unit::kInfantry) {
        copy->casualties = from.casualties;
        copy->recordedCasualties = from.recordedCasualties;
    }
    copy->x = from.x;
    copy->y = from.y;
    copy->facing = from.facing;
    copy->active = from.active;
    copy->setupZone = from.setupZone;
    copy->formationWord = from.formationWord;
    copy->groupingValue = from.groupingValue;
    // A unit the scenario sends to leave for points brings its copies out with it.
    copy->exitFlag = from.exitFlag;
    return copy;
}

// A free spot of the copy's set-up zone near its unit, found as for a unit arriving at a point
// (the best view near it, else the nearest spot, kept apart from the units around). A copy of a
// unit held where it stands (zone 7) looks over its side's zones and is then held where it is put.
void PlaceExtraUnit(Unit& copy, const Unit& from)
{
    const bool held = copy.setupZone == kHeldInPlaceZone;
    if (held)
        copy.setupZone = 0;
    copy.PlaceNearPoint(from.x, from.y, false, false);
    if (held)
        copy.setupZone = kHeldInPlaceZone;
}

// The formation word of each of the side's units, on the map and waiting to arrive.
std::map<Unit*, uint32_t> FormationsOfSide(ObjectList& list, ObjectList& groups, SideNumber side)
{
    std::map<Unit*, uint32_t> words;
    const auto add = [&](ObjectList& units) {
        for (int i = 0; i < units.Count(); ++i) {
            Unit* unit = UnitAt(units, i);
            if (SideNumberOf(unit->side) == side)
                words[unit] = unit->formationWord;
        }
    };
    add(list);
    for (int g = 0; g < groups.Count(); ++g)
        add(static_cast<UnitGroup*>(groups.GetAt(g))->Units());
    return words;
}

// The units the battle was made with keep the platoons and companies it gave them: its formation
// words are written as the battle's author placed the units, not as the numbering counts them
// (companies need not start at A, nor a platoon's members be listed in order), so numbering them
// again would put squads into other platoons than their headquarters' and the computer would
// gather them so. The extra troops keep what the numbering gave them, as formations of their own
// past the side's highest company, section and lone unit, so that none is counted into one of
// the battle's own formations.
void KeepOwnFormations(ObjectList& list, ObjectList& groups, SideNumber side,
                       const std::map<Unit*, uint32_t>& own)
{
    // The highest company, section and lone unit's number among the battle's own units, and the
    // lowest the numbering gave the copies: the copies' numbers start one past the former.
    int32_t highest[3] = {0, 0, 0};
    int32_t lowest[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    const auto numberOf = [](uint32_t word, int32_t* which) {
        const auto company = static_cast<int32_t>(word >> 22);
        const auto platoon = static_cast<int32_t>((word >> 11) & 0x7FF);
        const auto low = static_cast<int32_t>(word & 0x7FF);
        *which = company != 0 ? 0 : platoon != 0 ? 1 : 2;
        return company != 0 ? company : platoon != 0 ? platoon : low;
    };
    const std::map<Unit*, uint32_t> now = FormationsOfSide(list, groups, side);
    for (const auto& [unit, word] : now) {
        const auto kept = own.find(unit);
        int32_t which = 0;
        const int32_t number = numberOf(kept != own.end() ? kept->second : word, &which);
        if (kept != own.end())
            highest[which] = std::max(highest[which], number);
        else if (number != 0)
            lowest[which] = std::min(lowest[which], number);
    }
    for (const auto& [unit, word] : now) {
        if (const auto kept = own.find(unit); kept != own.end()) {
            unit->formationWord = kept->second;
            continue;
        }
        int32_t which = 0;
        const int32_t number = numberOf(word, &which);
        if (number == 0)
            continue;
        const auto renumbered = static_cast<uint32_t>(number - lowest[which] + highest[which] + 1);
        const uint32_t platoon = (word >> 11) & 0x7FF, low = word & 0x7FF;
        if (which == 0)
            unit->SetFormationWord(renumbered, platoon, low);
        else if (which == 1)
            unit->SetFormationWord(0, renumbered, low);
        else
            unit->SetFormationWord(0, 0, renumbered);
    }
}

// Gives the list's troop units of the side their extra copies, appended to the list round by
// round (every unit's first copy, then the second ...), so that the copies of a whole formation
// form a formation of their own when the roster numbers them. A copy answers to the copy of its
// superior made in the same round, where there is one, else to the superior itself. With place,
// each copy stands on a free spot of its zone near its unit; without it (a group waiting off the
// map) it waits where its unit waits. The list never grows beyond room (the unit ids' limit).
void AddExtraUnits(ObjectList& list, SideNumber side, int32_t percent, int32_t room, bool place)
{
    std::vector<Unit*> troops;
    for (int i = 0; i < list.Count(); ++i) {
        Unit* unit = UnitAt(list, i);
        if (IsTroopUnit(*unit, side))
            troops.push_back(unit);
    }
    const auto n = static_cast<int32_t>(troops.size());
    std::vector<int32_t> copies(troops.size());
    int32_t rounds = 0;
    for (int32_t i = 0; i < n; ++i) {
        copies[static_cast<size_t>(i)] = CopiesUpTo(i + 1, percent) - CopiesUpTo(i, percent);
        rounds = std::max(rounds, copies[static_cast<size_t>(i)]);
    }
    for (int32_t round = 0; round < rounds; ++round) {
        std::map<Unit*, Unit*> copyOf;
        std::vector<std::pair<Unit*, Unit*>> made;
        for (int32_t i = 0; i < n; ++i) {
            if (copies[static_cast<size_t>(i)] <= round || list.Count() >= room)
                continue;
            Unit& from = *troops[static_cast<size_t>(i)];
            Unit* copy = MakeExtraUnit(from);
            if (!copy)
                continue;
            list.Append(copy);
            copyOf[&from] = copy;
            made.emplace_back(&from, copy);
            if (place)
                PlaceExtraUnit(*copy, from);
        }
        for (auto [from, copy] : made) {
            if (!from->linkedUnit)
                continue;
            const auto superior = copyOf.find(from->linkedUnit);
            copy->linkedUnit = superior != copyOf.end() ? superior->second : from->linkedUnit;
        }
    }
}

} // namespace

void Scenario::ApplySideAdjustment(int32_t value)
{
    if (value == 0)
        return;
    const SideStrengthening strengthening = ReadPlayBalance(value);
    const SideNumber side = strengthening.side;
    const std::map<Unit*, uint32_t> ownFormations = FormationsOfSide(*unitList_, *unitGroups_[side], side);
    // Extra troops: the side gets more of its own units, each a new unit of a type it already
    // fields, so that a player counts them at the set-up and the computer plans them as any
    // other. The waiting groups get theirs first; the units on the map get theirs before they are
    // numbered, so that the copies are numbered and named with them.
    ObjectList& groups = *unitGroups_[side];
    for (int g = 0; g < groups.Count(); ++g)
        AddExtraUnits(static_cast<UnitGroup*>(groups.GetAt(g))->Units(), side, strengthening.extraPercent,
                      kMaxUnitsPerGroup, false);
    // The numbering starts again from the side's first company and every surname is free again,
    // so that the battle is set up alike whatever was set up before it in this session.
    ResetUnitRoster(true);
    AddExtraUnits(*unitList_, side, strengthening.extraPercent, kMaxListUnits, true);
    for (int i = 0; i < unitList_->Count(); ++i) {
        Unit* unit = UnitAt(*unitList_, i);
        if (SideNumberOf(unit->side) == side) {
            unit->AssignRosterNumber();
            unit->AssignLeaderName();
        }
    }
    // In an operation the side's units are set up again in their side's zone (4 for side 0, 1
    // for side 1, as Unit::ClearTargets gives them), except a unit held to where it stands (7).
    if (gOperation) {
        for (int i = 0; i < unitList_->Count(); ++i) {
            Unit* unit = UnitAt(*unitList_, i);
            if (SideNumberOf(unit->side) == side && unit->setupZone != kHeldInPlaceZone)
                unit->setupZone = side == kAxisSide ? 4 : 1;
        }
    }
    // The waiting units are numbered and named after the units on the map, the side's count and
    // the used surnames going on, so that no two of the side's units share a number or a leader.
    ResetUnitRoster(false);
    for (int g = 0; g < groups.Count(); ++g) {
        ObjectList& members = static_cast<UnitGroup*>(groups.GetAt(g))->Units();
        for (int i = 0; i < members.Count(); ++i) {
            Unit* unit = UnitAt(members, i);
            if (SideNumberOf(unit->side) == side) {
                unit->AssignRosterNumber();
                unit->AssignLeaderName();
            }
        }
    }
    KeepOwnFormations(*unitList_, groups, side, ownFormations);
}

bool Scenario::FitsUnitIds() const
{
    if (unitList_->Count() > kMaxListUnits)
        return false;
    for (const ObjectList* groups : unitGroups_.values) {
        if (groups->Count() > kMaxGroupsPerSide)
            return false;
        for (int g = 0; g < groups->Count(); ++g) {
            if (static_cast<UnitGroup*>(groups->GetAt(g))->Units().Count() > kMaxUnitsPerGroup)
                return false;
        }
    }
    return true;
}

void Scenario::Write(FileStream& stream)
{
    if (!FitsUnitIds()) {
        stream.SetError();
        return;
    }
    stream.WriteUInt8(static_cast<uint8_t>(settingA));
    stream.WriteUInt8(static_cast<uint8_t>(settingB));
    stream.WriteUInt8(static_cast<uint8_t>(groundCondition_));
    stream.WriteUInt8(TurnByte(lastTurn));
    stream.WriteUInt8(TurnByte(currentTurn));
    stream.WriteUInt8(static_cast<uint8_t>(sideCode));
    stream.WriteUInt16(static_cast<uint16_t>(date));
    stream.WriteFloat32(0.0f);
    stream.WriteFloat32(0.0f);
    stream.WriteUInt8(2);
    stream.WriteUInt8(1);
    unitList_->Write(stream);
    // Flag A is not kept: it reads back clear.
    const uint8_t flags = static_cast<uint8_t>(
        ((scenarioClass & 3) << 3) | (sideHasUnits[kAlliedSide] ? 4 : 0) | (sideHasUnits[kAxisSide] ? 2 : 0));
    stream.WriteUInt8(flags);
    for (int side = 1; side >= 0; --side) {
        stream.WriteUInt8(1);
        unitGroups_[SideNumber(side)]->Write(stream);
        stream.WriteUInt8(static_cast<uint8_t>(sideValue[SideNumber(side)]));
        stream.WriteUInt8(sideFlag[SideNumber(side)] ? 1 : 0);
    }
    stream.WriteUInt8(static_cast<uint8_t>(settingK));
    stream.WriteUInt16(static_cast<uint16_t>(mapValue));
    stream.WriteZeros(kReservedBytes);
    stream.WriteUInt8(battlefield_ ? 1 : 0);
    if (battlefield_)
        battlefield_->Write(stream);
}

void Scenario::Read(FileStream& stream)
{
    settingA = static_cast<int8_t>(stream.ReadUInt8());
    settingB = static_cast<int8_t>(stream.ReadUInt8());
    groundCondition_ = static_cast<int8_t>(stream.ReadUInt8());
    // The turn counters are read unsigned: an ended battle of more than 126 turns stays ended.
    lastTurn = stream.ReadUInt8();
    currentTurn = stream.ReadUInt8();
    sideCode = static_cast<int8_t>(stream.ReadUInt8());
    date = static_cast<int16_t>(stream.ReadUInt16());
    stream.ReadFloat32();
    stream.ReadFloat32();
    stream.ReadUInt8();
    if (stream.ReadUInt8() != 0 && !ReadUnitList(stream, *unitList_))
        return;
    const uint8_t flags = stream.ReadUInt8();
    flagA = flags & 1;
    sideHasUnits[kAxisSide] = (flags >> 1) & 1;
    sideHasUnits[kAlliedSide] = (flags >> 2) & 1;
    scenarioClass = (flags >> 3) & 3;
    for (int side = 1; side >= 0; --side) {
        if (stream.ReadUInt8() != 0 && !ReadGroupList(stream, *unitGroups_[SideNumber(side)]))
            return;
        sideValue[SideNumber(side)] = static_cast<int8_t>(stream.ReadUInt8());
        sideFlag[SideNumber(side)] = stream.ReadUInt8() != 0;
    }
    settingK = static_cast<int8_t>(stream.ReadUInt8());
    mapValue = static_cast<int16_t>(stream.ReadUInt16());
    stream.Skip(kReservedBytes);
    if (stream.HasError())
        return;
    if (stream.ReadUInt8() != 0) {
        // An operation's map is a picture of the area, without the derived terrain of a battle's.
        SetBattlefield(Battlefield::CreateFromStream(stream, dynamic_cast<Operation*>(this) != nullptr));
        if (!battlefield_) {
            stream.SetError();
            return;
        }
    }
    if (stream.HasError() || !FitsUnitIds()) {
        stream.SetError();
        return;
    }
    ForEachScenarioUnit(*this, [&](Unit& unit, bool) { unit.ResolveReferences(this); });
    DropCarryingLoops();
    for (int i = 0; i < unitList_->Count(); ++i)
        UnitAt(*unitList_, i)->SyncPeriodIndexWithVehicle();
}

bool Scenario::ReadUnitList(FileStream& stream, ObjectList& list)
{
    // The list always owns its units, whatever the stored flag says, so none can leak.
    stream.ReadUInt8();
    const uint32_t count = stream.ReadUInt32();
    // A unit record takes well over one byte, so a count beyond the bytes left is damage.
    if (stream.HasError() || count > stream.GetRemaining()) {
        stream.SetError();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Unit* unit = CreateUnitOfKind(stream);
        if (!unit || stream.HasError()) {
            delete unit;
            stream.SetError();
            return false;
        }
        list.Append(unit);
    }
    return true;
}

bool Scenario::ReadGroupList(FileStream& stream, ObjectList& list)
{
    stream.ReadUInt8();
    const uint32_t count = stream.ReadUInt32();
    if (stream.HasError() || count > stream.GetRemaining() / kMinGroupBytes ||
        count > static_cast<uint32_t>(kMaxGroupsPerSide)) {
        stream.SetError();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        auto* group = new UnitGroup;
        list.Append(group);
        group->Read(stream);
        if (stream.HasError())
            return false;
    }
    return true;
}

Unit* Scenario::FindFirstUnitOfSide(SideNumber side) const
{
    const SideByte sideByte = SideByteOf(side);
    const ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->side == sideByte)
            return unit;
    }
    return nullptr;
}
