#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A scenario as its author describes it: the battle's settings, the map as hills, water, roads,
// areas, lines and buildings, the zones, flags and both sides' forces. Every item remembers the
// line it came from, so that a later check can name it. The description counts its sides as the
// units' side bytes (0 allied, 1 axis); the battle numbers them the other way round (side 0 is the
// Axis), so every per-side field goes into the battle through SideNumberOf.

// The battle's side number of a side byte: side byte 1 (the Axis) is side 0.
inline int32_t SideNumberOf(int32_t sideByte)
{
    return sideByte ? 0 : 1;
}

struct ScenarioPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The kinds of area a polygon paints: the coarse terrain code it gives its cells.
struct ScenarioArea {
    int line = 0;
    int32_t code = 0;
    std::vector<ScenarioPoint> points;
};

// A line across the map: water, a road or track, or a hedge, wall or fence.
struct ScenarioLine {
    enum Kind { kRiver, kStream, kPaved, kRoad, kTrack, kHedge, kWall, kFence };
    int line = 0;
    Kind kind = kRoad;
    float width = 0.0f;
    std::vector<ScenarioPoint> points;
};

struct ScenarioHill {
    int line = 0;
    float x = 0.0f, y = 0.0f, radius = 0.0f, height = 0.0f;
};

struct ScenarioBridge {
    int line = 0;
    float x = 0.0f, y = 0.0f;
    // 0 wooden, 1 stone, 2 heavy.
    int32_t build = 0;
};

struct ScenarioBuilding {
    int line = 0;
    float x = 0.0f, y = 0.0f;
    // Index into the building table of the map builder.
    int32_t style = 0;
    int32_t facing = 0;
};

struct ScenarioZone {
    int line = 0;
    int32_t side = 0;
    int32_t code = 0;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
};

struct ScenarioFlag {
    int line = 0;
    int32_t sizeClass = 0;
    float x = 0.0f, y = 0.0f;
};

struct ScenarioUnit {
    // An aircraft waits off the map for its sorties: it has no position and no zone.
    enum Kind { kInfantry, kVehicle, kFortification, kAircraft };
    int line = 0;
    Kind kind = kInfantry;
    int32_t type = 0;
    int32_t force = 0;
    int32_t quality = 3;
    int32_t strength = 100;
    // Company, platoon and number within the platoon.
    int32_t formation[3] = {0, 0, 0};
    bool placed = false;
    float x = 0.0f, y = 0.0f;
    float facing = 0.0f;
    // 0: any zone of the side.
    int32_t zone = 0;
    // -1 on the map from the start; else the index of the group it arrives with.
    int32_t group = -1;
    // The word other lines name the unit by ("" none), and the label of the vehicle it starts
    // aboard ("" on foot) with that vehicle's index among the units once the file is read.
    std::string label;
    std::string aboard;
    int32_t carrier = -1;
    // The unit scores for its side by leaving over the side's exit edge ("exits").
    bool exits = false;
};

struct ScenarioGroup {
    int line = 0;
    int32_t side = 0;
    // The turn it arrives on; in an operation, the battle it arrives for.
    int32_t turn = 0;
    float chance = 1.0f;
    float x = 0.0f, y = 0.0f;
};

struct ScenarioDescription {
    std::string file;
    std::string name;
    int32_t date = 4406;
    int32_t turns = 20;
    int32_t weather = 0;
    int32_t ground = 1;
    int32_t light = 1;
    // Side byte of the attacker (0 Allies, 1 Axis), 2 for a meeting engagement.
    int32_t attacker = 2;
    uint16_t seed = 1;
    std::string briefing[3];
    bool hasBriefing[3] = {false, false, false};
    int32_t width = 0, height = 0;
    int mapLine = 0;
    float base = 20.0f;
    int baseLine = 0;
    float noiseAmplitude = 0.0f;
    float noiseScale = 200.0f;
    // Per side byte: the edge (0 west x = 0, 1 north, 2 east, 3 south) the side holds, and its exit
    // edge (-1 none).
    int32_t home[2] = {0, 2};
    int32_t exitEdge[2] = {-1, -1};
    std::vector<ScenarioHill> hills;
    std::vector<ScenarioLine> lines;
    std::vector<ScenarioArea> areas;
    std::vector<ScenarioBridge> bridges;
    std::vector<ScenarioBuilding> buildings;
    std::vector<ScenarioZone> zones;
    std::vector<ScenarioFlag> flags;
    std::vector<ScenarioUnit> units;
    std::vector<ScenarioGroup> groups;

    // An operation: a chain of battles over this map. Zero battles: a single battle.
    int32_t operationBattles = 0;
    int operationLine = 0;
    // The attacker's own edge, from which the front advances (-1: its home edge).
    int32_t axisEdge = -1;
    int axisLine = 0;
    // How deep (m) the front must be pushed back, or through, to end the operation early.
    float depth = 200.0f;
    // The largest side of a battle's window, in cells (0: the whole map).
    int32_t windowCells = 0;
    // Per side byte: 0 (full) to 5 (scarce), the ammunition given back between battles.
    int32_t supply[2] = {0, 0};
    // 2: scored by losses and objectives; 0 by the front line.
    int32_t scoring = 0;
    // The day's round over the battles (0: none, every battle at the first one's light) and where
    // the first battle stands in it: the light of each battle, and when night falls.
    int32_t dayCycleLength = 0;
    int32_t dayCycleOffset = 0;
};

// The first fault found: where and what. An empty message means none.
struct ScenarioError {
    std::string file;
    int line = 0;
    std::string message;
    bool Failed() const { return !message.empty(); }
    // "file:line: message".
    std::string Text() const;
};

// The building styles a description may name, in the order of the map builder's table.
const std::vector<std::string>& ScenarioBuildingStyles();

// Reads a description from its text. On a fault the error names the line and what is wrong.
bool ParseScenarioText(const std::string& file, const std::string& text, ScenarioDescription& out,
                       ScenarioError& error);
// Reads the file; a file that cannot be read is a fault at line 0.
bool ParseScenarioFile(const std::string& path, ScenarioDescription& out, ScenarioError& error);
