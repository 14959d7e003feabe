#include "ScenarioBuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "MapPicture.h"
#include "ScenarioMap.h"
#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PString.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "shell/Game.h"
#include "unitkinds/AirUnit.h"
#include "unitkinds/FortificationUnit.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/CycleRules.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/StreamFormat.h"
#include "units/UnitRoster.h"
#include "units/movement/TerrainDescription.h"

namespace {

// Fortification subtypes in the order the description names them.
constexpr int32_t kFortificationSubtypes[] = {
    FortificationUnit::kRoadblock,   FortificationUnit::kTrench,         FortificationUnit::kWire,
    FortificationUnit::kTargetPoint, FortificationUnit::kPersonnelMines, FortificationUnit::kTankMines,
    FortificationUnit::kMineChain,
};

struct ErrorSink {
    const ScenarioDescription& d;
    ScenarioError& error;
    bool operator()(int line, const std::string& message) const
    {
        error.file = d.file;
        error.line = line;
        error.message = message;
        return false;
    }
};

// The side byte of a force: the Axis nations have codes below 5.
int32_t SideOfForce(int32_t force)
{
    return gForceTable.Row(force).nation < 5 ? 1 : 0;
}

bool TypeExists(const ScenarioUnit& u)
{
    if (u.kind == ScenarioUnit::kInfantry) {
        const InfantryTypeRecord* row = gInfantryTypeTable.Find(u.type);
        return row && row->name[0] != '\0' && row->men > 0;
    }
    if (u.kind == ScenarioUnit::kVehicle) {
        const VehicleTypeRecord* row = gVehicleTypeTable.Find(u.type);
        return row && row->name[0] != '\0';
    }
    if (u.kind == ScenarioUnit::kAircraft) {
        const AircraftTypeRecord* row = gAircraftTypeTable.Find(u.type);
        return row && row->name[0] != '\0' && row->speed > 0 && row->durability > 0;
    }
    return true;
}

std::string TerrainWords(int32_t type, float x, float y)
{
    PString63 text;
    TerrainDescriptionText(text, type, x, y, false, nullptr);
    return text.Length() > 0 ? text.CString() : "type " + std::to_string(type);
}

Unit* MakeUnitOfKind(const ScenarioUnit& u, float x, float y)
{
    if (u.kind == ScenarioUnit::kInfantry) {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(u.type, u.force, u.quality, x, y, u.facing);
        if (u.strength < 100) {
            const int32_t men = gInfantryTypeTable.Row(u.type).men;
            unit->casualties += men - std::max(1, men * u.strength / 100);
            unit->recordedCasualties = static_cast<int16_t>(unit->casualties);
        }
        return unit;
    }
    if (u.kind == ScenarioUnit::kVehicle) {
        auto* unit = new VehicleUnit();
        unit->InitialiseFromType(u.type, u.force, u.quality, x, y, u.facing);
        // A vehicle standing as its platoon's (or company's) headquarters, member 0, carries the
        // commander: the other vehicles of the platoon answer to it, by radio where they have one.
        // Without it a tank platoon far from the infantry's headquarters starts out of command. Its
        // ratings stay clear (the plainest command radius), so the build draws nothing for it.
        if (u.formation[0] != 0 && u.formation[2] == 0)
            unit->MakeCommandVehicle(false);
        return unit;
    }
    if (u.kind == ScenarioUnit::kAircraft) {
        auto* unit = new AirUnit();
        unit->typeIndex = u.type;
        unit->Initialise(AirUnit::kOffMapX, y, 0.0f, u.force, u.quality);
        return unit;
    }
    auto* unit = new FortificationUnit();
    unit->InitialiseFromType(kFortificationSubtypes[u.type], u.force, x, y, u.facing);
    return unit;
}

// Each unit of a side gets the next roster number, as the game numbers units it creates: the
// number names the unit to both machines of a network game and to the turn files.
Unit* MakeUnit(const ScenarioUnit& u, float x, float y, PerSideByte<uint16_t>& nextRoster)
{
    Unit* unit = MakeUnitOfKind(u, x, y);
    unit->rosterNumber = nextRoster[unit->side]++;
    // Made after the type's set-up, which clears it: the unit scores by leaving over its side's
    // exit edge.
    unit->exitFlag = u.exits ? 1 : 0;
    return unit;
}

bool ZoneDeclared(const ScenarioDescription& d, int32_t side, int32_t code)
{
    for (const ScenarioZone& z : d.zones)
        if (z.side == side && z.code == code)
            return true;
    return false;
}

bool SideHasZones(const ScenarioDescription& d, int32_t side)
{
    for (const ScenarioZone& z : d.zones)
        if (z.side == side)
            return true;
    return false;
}

int32_t ZoneAt(Battlefield& map, float x, float y)
{
    const auto cx = static_cast<int32_t>(x / 20.0f), cy = static_cast<int32_t>(y / 20.0f);
    return map.IsCellInside(cx, cy) ? map.Cell(cx, cy).flags >> kCellZoneShift : 0;
}

// The centre of a zone's first rectangle.
void ZoneCentre(const ScenarioDescription& d, int32_t side, int32_t code, float& x, float& y)
{
    for (const ScenarioZone& z : d.zones)
        if (z.side == side && z.code == code) {
            x = (z.x1 + z.x2) * 0.5f;
            y = (z.y1 + z.y2) * 0.5f;
            return;
        }
}

// Riders board their vehicles as a player seats them at set-up: only where the game's own test
// finds the vehicle room for them (its places, its capacity, who already rides), the rider then
// standing and facing as its vehicle. The saved battle keeps both links, and the game resolves
// them on reading as it does a saved game's passengers.
bool SeatRiders(const ScenarioDescription& d, Battle& battle, const std::vector<Unit*>& made,
                const ErrorSink& fail)
{
    for (size_t i = 0; i < d.units.size(); ++i) {
        const ScenarioUnit& u = d.units[i];
        if (u.carrier < 0)
            continue;
        Unit* rider = made[i];
        Unit* vehicle = made[static_cast<size_t>(u.carrier)];
        if (!rider || !vehicle)
            return fail(u.line, "the unit's vehicle is not on the map from the start");
        if (vehicle->side != rider->side)
            return fail(u.line, "the vehicle labelled '" + u.aboard + "' fights for the other side");
        if (!vehicle->CanCarry(rider, 0, 1))
            return fail(u.line, "the vehicle labelled '" + u.aboard + "' has no room for the unit");
        rider->setupZone = vehicle->setupZone;
        battle.BoardCarrier(vehicle, rider);
    }
    return true;
}

bool PlaceUnits(const ScenarioDescription& d, Battle& battle, const ErrorSink& fail)
{
    Battlefield& map = *battle.GetBattlefield();
    for (const ScenarioGroup& g : d.groups) {
        if (g.x < 0.0f || g.y < 0.0f || g.x >= map.WidthMetres() || g.y >= map.HeightMetres())
            return fail(g.line, "the group's entry point lies outside the map");
    }
    std::vector<UnitGroup*> groups;
    std::vector<Unit*> made(d.units.size(), nullptr);
    PerSideByte<uint16_t> nextRoster;
    for (const ScenarioGroup& g : d.groups) {
        auto* group = new UnitGroup;
        group->arrivalTurn = g.turn;
        group->chance = g.chance;
        group->x = g.x;
        group->y = g.y;
        battle.UnitGroups(SideNumber(SideNumberOf(g.side))).Append(group);
        groups.push_back(group);
    }
    for (const ScenarioUnit& u : d.units) {
        if (!gForceTable.Find(u.force) || gForceTable.Row(u.force).name[0] == '\0')
            return fail(u.line, "unknown force " + std::to_string(u.force));
        const char* kinds[] = {"infantry", "vehicle", "fortification", "aircraft"};
        if (!TypeExists(u))
            return fail(u.line, std::string("unknown ") + kinds[u.kind] + " type " + std::to_string(u.type));
        const int32_t side = SideOfForce(u.force);
        if (u.group >= 0 && d.groups[static_cast<size_t>(u.group)].side != side)
            return fail(u.line, "the unit's force fights for the other side than its group");
        if (u.zone != 0 && !ZoneDeclared(d, side, u.zone))
            return fail(u.line, "zone " + std::to_string(u.zone) + " does not exist for the unit's side");
        if (u.exits && d.exitEdge[side] < 0)
            return fail(u.line, "a unit that exits needs its side's exit edge: 'exit SIDE EDGE'");
        if (u.group >= 0) {
            const ScenarioGroup& g = d.groups[static_cast<size_t>(u.group)];
            Unit* unit = MakeUnit(u, g.x, g.y, nextRoster);
            unit->formationWord = static_cast<uint32_t>(u.formation[0]) << 22 |
                                  static_cast<uint32_t>(u.formation[1]) << 11 |
                                  static_cast<uint32_t>(u.formation[2]);
            groups[static_cast<size_t>(u.group)]->Units().Append(unit);
            continue;
        }
        if (u.kind == ScenarioUnit::kAircraft) {
            // The aircraft waits off the map, on the map's middle line, for its sorties.
            Unit* unit = MakeUnit(u, 0.0f, map.HeightMetres() * 0.5f, nextRoster);
            unit->active = 1;
            battle.AddUnit(unit);
            continue;
        }
        // A rider is made where its vehicle is described and seated once every unit stands.
        const ScenarioUnit& spot = u.carrier >= 0 ? d.units[static_cast<size_t>(u.carrier)] : u;
        float x = spot.x, y = spot.y;
        if (!spot.placed)
            ZoneCentre(d, side, spot.zone, x, y);
        Unit* unit = MakeUnit(u, x, y, nextRoster);
        made[static_cast<size_t>(&u - d.units.data())] = unit;
        unit->active = 1;
        unit->formationWord = static_cast<uint32_t>(u.formation[0]) << 22 |
                              static_cast<uint32_t>(u.formation[1]) << 11 |
                              static_cast<uint32_t>(u.formation[2]);
        const bool fortification = u.kind == ScenarioUnit::kFortification;
        // Obstacles laid by the scenario stay where they were laid unless given a zone.
        unit->setupZone = static_cast<uint32_t>(u.zone != 0 ? u.zone : fortification ? 7 : 0);
        battle.AddUnit(unit);
        if (u.carrier >= 0)
            continue;
        if (!u.placed) {
            float px = x, py = y;
            if (!unit->FindPlacementSpot(x, y, 0, &px, &py))
                return fail(u.line, "no free spot for the unit in zone " + std::to_string(u.zone));
            unit->x = px;
            unit->y = py;
            continue;
        }
        if (x < 0.0f || y < 0.0f || x >= map.WidthMetres() || y >= map.HeightMetres())
            return fail(u.line, "the unit stands outside the map");
        if (!fortification && !unit->CanEnter(x, y, 1))
            return fail(u.line, "the unit cannot stand on " + TerrainWords(map.TerrainAt(x, y), x, y) +
                                    " at (" + std::to_string(static_cast<int>(x)) + ", " +
                                    std::to_string(static_cast<int>(y)) + ")");
        if (fortification) {
            const int32_t t = map.TerrainAt(x, y);
            if (t == 36 || t == 37 || t >= 45)
                return fail(u.line, "the fortification cannot be laid on " + TerrainWords(t, x, y));
        }
        const int32_t zone = ZoneAt(map, x, y);
        if (u.zone != 0 && zone != u.zone)
            return fail(u.line, "the unit stands outside its zone " + std::to_string(u.zone));
        if (u.zone == 0 && !fortification && SideHasZones(d, side)) {
            const bool own = side == 0 ? zone >= 1 && zone <= 3 : zone >= 4 && zone <= 6;
            if (!own)
                return fail(u.line, "the unit stands outside every set-up zone of its side");
        }
    }
    return SeatRiders(d, battle, made, fail);
}

// Light conditions as the descriptions name them (dawn, day, dusk, night), and the region
// pictures of the panel a description's battle shows: the field as it lies, by day or by night,
// bare or under snow.
constexpr int32_t kNightLight = 3;
constexpr int32_t kFarmlandPicture = 0;
constexpr int32_t kFarmlandAtNightPicture = 5;
constexpr int32_t kSnowFarmlandPicture = 6;
constexpr int32_t kSnowFarmlandAtNightPicture = 7;

int32_t FieldPictureOf(int32_t light, int32_t ground)
{
    const bool night = light == kNightLight;
    if (IsSnowCondition(ground))
        return night ? kSnowFarmlandAtNightPicture : kSnowFarmlandPicture;
    return night ? kFarmlandAtNightPicture : kFarmlandPicture;
}

// The formation a description gives (company, platoon, member) names each unit's superior: a
// platoon's members answer to its headquarters (member 0), and the platoon headquarters and the
// members of a platoon without one answer to the company's (platoon 0, member 0). The command
// search only lets a squad take a platoon headquarters that is its superior, so without these
// links squads beside their own platoon's headquarters stay out of command.
void LinkSuperiors(Battle& battle)
{
    std::vector<Unit*> all;
    const auto collect = [&all](ObjectList& list) {
        for (int i = 0; i < list.Count(); ++i) {
            auto* unit = static_cast<Unit*>(list.GetAt(i));
            if (unit->kind == Unit::kInfantry || unit->kind == Unit::kVehicle)
                all.push_back(unit);
        }
    };
    collect(battle.UnitList());
    for (int side = 0; side < 2; ++side) {
        ObjectList& groups = battle.UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g)
            collect(static_cast<UnitGroup*>(groups.GetAt(g))->Units());
    }
    const auto find = [&all](SideByte side, uint32_t word) -> Unit* {
        for (Unit* unit : all)
            if (unit->side == side && unit->formationWord == word)
                return unit;
        return nullptr;
    };
    for (Unit* unit : all) {
        const uint32_t company = unit->formationWord >> 22;
        const uint32_t platoon = (unit->formationWord >> 11) & 0x7FF;
        const uint32_t member = unit->formationWord & 0x7FF;
        if (company == 0 || (platoon == 0 && member == 0))
            continue;
        Unit* superior = nullptr;
        if (platoon != 0 && member != 0)
            superior = find(unit->side, company << 22 | platoon << 11);
        if (!superior)
            superior = find(unit->side, company << 22);
        if (superior != unit)
            unit->linkedUnit = superior;
    }
}

// Each unit carries its place in its formation as the grouping value the game's numbering reads
// from one unit to the next when it numbers a side's units again (the play balance's extra
// troops, copied from the units, are so counted into platoons and companies of their own): a
// company's headquarters or a unit in no company 0, a unit at company level and a platoon's
// headquarters 1, a platoon's member 2. A section outside any company counts as a platoon.
void SetGroupingValues(Battle& battle)
{
    const auto set = [](ObjectList& list) {
        for (int i = 0; i < list.Count(); ++i) {
            auto* unit = static_cast<Unit*>(list.GetAt(i));
            const uint32_t company = unit->formationWord >> 22;
            const uint32_t platoon = (unit->formationWord >> 11) & 0x7FF;
            const uint32_t member = unit->formationWord & 0x7FF;
            if (platoon != 0)
                unit->groupingValue = member != 0 ? 2 : 1;
            else
                unit->groupingValue = company != 0 && member != 0 ? 1 : 0;
        }
    };
    set(battle.UnitList());
    for (int side = 0; side < 2; ++side) {
        ObjectList& groups = battle.UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g)
            set(static_cast<UnitGroup*>(groups.GetAt(g))->Units());
    }
}

// Every leader of a squad, team or vehicle gets a surname from his nation's list, none given
// twice in the battle (a squad's second leader too); units waiting in groups are named as well.
void NameLeaders(Battle& battle)
{
    std::memset(gUsedNameMarks, 0, sizeof gUsedNameMarks);
    const auto name = [](RootObject* item) {
        auto* unit = static_cast<Unit*>(item);
        if (unit->kind == Unit::kInfantry || unit->kind == Unit::kVehicle)
            unit->AssignLeaderName();
    };
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i)
        name(units.GetAt(i));
    for (int side = 0; side < 2; ++side) {
        ObjectList& groups = battle.UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g) {
            ObjectList& members = static_cast<UnitGroup*>(groups.GetAt(g))->Units();
            for (int i = 0; i < members.Count(); ++i)
                name(members.GetAt(i));
        }
    }
}

} // namespace

bool BuildScenarioBattle(const ScenarioDescription& d, ScenarioError& error)
{
    const ErrorSink fail{d, error};
    ScenarioCells cells;
    if (!LayScenarioCells(d, cells, error))
        return false;

    delete gBattle;
    gBattle = nullptr;
    // Whatever the battle draws while it is made (the wind, the men) comes from its own seed.
    SeedRandom(d.seed);
    auto battle = std::make_unique<Battle>();
    gBattle = battle.get();
    battle->date = d.date;
    battle->season = SeasonOfDate(d.date);
    battle->SetGroundCondition(d.ground);
    battle->settingB = d.ground >= 6 ? 4 : 2;
    battle->currentTurn = 1;
    battle->lastTurn = d.turns;
    battle->nominalLastTurn = d.turns;
    battle->weatherCode = d.weather;
    // In an operation with a day's round, the first battle too is fought at its place in it.
    battle->lightCondition = d.operationBattles > 0 && d.dayCycleLength > 0
                                 ? CyclePhaseCode(1, d.dayCycleLength, d.dayCycleOffset)
                                 : d.light;
    // The panel's picture of the field (the region pictures): at night in a night battle, under
    // snow where snow lies.
    battle->mapValue = FieldPictureOf(battle->lightCondition, d.ground);
    battle->sideCode = d.attacker == 2 ? 2 : SideNumberOf(d.attacker);
    battle->setupCode = d.attacker == 2 ? 3 : 0;
    battle->inSetup = 1;
    battle->sideSetup[kAxisSide] = battle->sideSetup[kAlliedSide] = 1;
    battle->randomObjective = 0;
    battle->title.AssignCString(d.name.c_str());
    for (int i = 0; i < Scenario::kBriefingTexts; ++i) {
        battle->briefing[i].present = d.hasBriefing[i];
        battle->briefing[i].bytes.assign(d.briefing[i].begin(), d.briefing[i].end());
    }
    // Edges: each side's home edge is its own; the edges left over belong to neither.
    for (int edge = 0; edge < 4; ++edge)
        battle->edgeOwner[edge] = 2;
    for (int sideByte = 0; sideByte < 2; ++sideByte) {
        const int32_t side = SideNumberOf(sideByte);
        battle->edgeOwner[d.home[sideByte]] = side;
        battle->exitFlag[SideNumber(side)] = d.exitEdge[sideByte] >= 0 ? 1 : 0;
        battle->exitEdge[SideNumber(side)] =
            d.exitEdge[sideByte] >= 0 ? d.exitEdge[sideByte] : (d.home[sideByte] + 2) % 4;
    }

    Battlefield* map = BuildScenarioMap(d, cells, error);
    if (!map) {
        gBattle = nullptr;
        return false;
    }
    battle->SetBattlefield(map);
    battle->SetUpVisibility();

    for (const ScenarioFlag& f : d.flags) {
        if (f.x < 0.0f || f.y < 0.0f || f.x >= map->WidthMetres() || f.y >= map->HeightMetres()) {
            gBattle = nullptr;
            return fail(f.line, "the flag lies outside the map");
        }
        auto* flag = new ObjectiveFlag;
        flag->x = f.x;
        flag->y = f.y;
        flag->sizeClass = f.sizeClass;
        battle->ObjectiveFlags().Append(flag);
    }
    if (!PlaceUnits(d, *battle, fail)) {
        gBattle = nullptr;
        return false;
    }
    LinkSuperiors(*battle);
    SetGroupingValues(*battle);
    // Drawn after everything else, so the placements drawn before stay as they were.
    NameLeaders(*battle);
    battle.release();
    return true;
}

bool BuildScenarioOperation(const ScenarioDescription& d, ScenarioError& error)
{
    const ErrorSink fail{d, error};
    Battle* battle = gBattle;
    if (!battle || d.operationBattles < 2)
        return fail(d.operationLine, "an operation needs its first battle and at least two battles");
    if (d.attacker == 2)
        return fail(d.operationLine,
                    "an operation needs an attacker: its front advances from the attacker's edge");
    const int32_t attackerEdge = d.home[d.attacker];
    if (d.axisEdge >= 0 && d.axisEdge != attackerEdge)
        return fail(d.axisLine, "the front's axis starts from the attacker's home edge");
    // The operation counts its axis as the edges are numbered: 0 along x from the west edge (x 0),
    // 1 from the north edge (y at the map's height), 2 from the east, 3 from the south (y 0).
    const int32_t direction = attackerEdge;
    const Battlefield& map = *battle->GetBattlefield();
    const float width = map.WidthMetres(), height = map.HeightMetres();
    const float extent = direction == 0 || direction == 2 ? width : height;
    if (d.depth * 2.0f >= extent)
        return fail(d.operationLine, "the depth leaves no room for the front: it must be below half the map");

    // The front starts at the far side of the attacker's set-up zones.
    float reach = 0.0f;
    for (const ScenarioZone& z : d.zones) {
        if (z.side != d.attacker)
            continue;
        const float lo[4] = {std::min(z.x1, z.x2), std::min(z.y1, z.y2), std::max(z.x1, z.x2),
                             std::max(z.y1, z.y2)};
        const float along[4] = {lo[2], height - lo[1], width - lo[0], lo[3]};
        reach = std::max(reach, along[direction]);
    }
    auto operation = std::make_unique<Operation>();
    Operation& op = *operation;
    op.title.AssignCString(d.name.c_str());
    op.date = battle->date;
    op.currentTurn = 1;
    op.lastTurn = d.operationBattles;
    op.sideCode = battle->sideCode;
    op.advanceDirection = direction;
    op.depth = d.depth;
    op.windowSize = d.windowCells;
    op.advance = std::clamp(static_cast<int32_t>(reach / 20.0f), 0, static_cast<int32_t>(extent / 20.0f) - 1);
    op.scoringKind = d.scoring;
    op.dayCycleLength = d.dayCycleLength;
    op.dayCycleOffset = d.dayCycleOffset;
    // The game shows the briefings of the operation, not of its first battle: they are the
    // operation's to carry from one battle to the next.
    for (int i = 0; i < Scenario::kBriefingTexts; ++i)
        op.briefing[i] = battle->briefing[i];
    // The operation keeps the supply levels as the units' side bytes count them, the Allies first.
    for (int sideByte = 0; sideByte < 2; ++sideByte)
        op.supplyLevel[SideByte(static_cast<uint8_t>(sideByte))] = d.supply[sideByte];
    // The groups arrive for later battles: they belong to the operation, which brings them in.
    for (int side = 0; side < 2; ++side) {
        ObjectList& from = battle->UnitGroups(SideNumber(side));
        while (from.Count() > 0) {
            RootObject* group = from.GetAt(0);
            from.RemoveAt(0, false);
            op.UnitGroups(SideNumber(side)).Append(group);
        }
    }
    delete gOperation;
    gOperation = operation.release();
    return true;
}

bool WriteScenarioFile(const ScenarioDescription& d, const std::string& path, ScenarioError& error)
{
    const ErrorSink fail{d, error};
    Game* game = gGame;
    PString31 name;
    name.AssignCString(d.name.c_str());
    game->SetGameName(name);
    game->SetSharedSeed(d.seed);
    game->SetStartingFromList(true);

    // The first writing goes beside the target and is read back as the game reads it.
    const std::string draft = path + ".draft";
    const bool editor = gScenarioEditorActive;
    gScenarioEditorActive = true;
    FileStream out;
    bool written = out.OpenPath(draft.c_str(), true, 6);
    if (written) {
        game->WriteSavedGame(out);
        written = out.Close() && !out.HasError();
    }
    bool read = false;
    if (written) {
        FileStream in;
        if (in.OpenPath(draft.c_str(), false, 5)) {
            SeedRandom(d.seed);
            read = game->ReadSavedGame(in, nullptr);
            in.Close();
        }
    }
    std::error_code ignored;
    std::filesystem::remove(draft, ignored);
    if (!written || !read) {
        gScenarioEditorActive = editor;
        return fail(1, written ? "the game refuses the scenario it wrote"
                               : "the scenario cannot be written to " + path);
    }
    FileStream final;
    written = final.OpenPath(path.c_str(), true, 6);
    if (written) {
        game->WriteSavedGame(final);
        written = final.Close() && !final.HasError();
    }
    gScenarioEditorActive = editor;
    if (!written)
        return fail(1, "the scenario cannot be written to " + path);
    return true;
}

bool MakeScenario(const std::string& source, const std::string& scenarioPath, const std::string& picturePath,
                  ScenarioError& error)
{
    ScenarioDescription description;
    if (!ParseScenarioFile(source, description, error))
        return false;
    // The game lists battles and operations by their files' kinds.
    const bool operation = description.operationBattles > 0;
    const std::string kind = operation ? ".qvf" : ".qve";
    if (std::filesystem::path(scenarioPath).extension() != kind) {
        error.file = source;
        error.line = operation ? description.operationLine : 1;
        error.message =
            std::string(operation ? "an operation" : "a battle") + " is written to a " + kind + " file";
        return false;
    }
    if (!BuildScenarioBattle(description, error))
        return false;
    if (operation && !BuildScenarioOperation(description, error)) {
        delete gBattle;
        gBattle = nullptr;
        return false;
    }
    if (!WriteScenarioFile(description, scenarioPath, error))
        return false;
    if (!picturePath.empty() && !WriteScenarioMapPicture(*gBattle, picturePath)) {
        error.file = source;
        error.line = 0;
        error.message = "the map picture cannot be written to " + picturePath;
        return false;
    }
    return true;
}
