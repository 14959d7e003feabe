#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "framework/PString.h"
#include "framework/RootObject.h"
#include "units/SideTypes.h"

class Battlefield;
class FileStream;
class ObjectList;
class Unit;

// What a battle and an operation share: the date, the turn counters, both sides' records and
// waiting unit groups, the unit list and the map they are fought on.
class Scenario : public RootObject {
  public:
    // Ids of units in a side's groups start here (side 0) and at twice this (side 1).
    static constexpr int32_t kGroupIdBase = 10000;
    // Room for each group's units within a side's id range.
    static constexpr int32_t kGroupIdStride = 500;
    static constexpr int32_t kMaxUnitId = 30000;
    // What a 16-bit id can name: list ids stay below the group ids, groups within a side's range.
    static constexpr int32_t kMaxListUnits = kGroupIdBase - 1;
    static constexpr int32_t kMaxGroupsPerSide = kGroupIdBase / kGroupIdStride;
    static constexpr int32_t kMaxUnitsPerGroup = kGroupIdStride;
    // Bytes of the Scenario part that carry nothing, kept for the layout.
    static constexpr int32_t kReservedBytes = 97;

    Scenario();
    ~Scenario() override;
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // The Scenario part of the game-state stream, the map last. Read fails (stream error set)
    // on a short stream, a damaged unit or group list or a damaged map; what was read stays
    // owned and is freed with the scenario.
    void Read(FileStream& stream) override;
    // Refuses (stream error set, nothing written) a scenario whose ids would not fit 16 bits:
    // more than 9,999 units in the list, 20 groups a side or 500 units a group.
    void Write(FileStream& stream) override;
    // Whether the unit list and groups fit the 16-bit ids of the stream.
    bool FitsUnitIds() const;
    // Clears each passenger link by which a unit would carry itself, through any chain of
    // carriers, or that reaches deeper than any load can: links read from a file can name any
    // unit, and a carrier moves and plans for its passengers, theirs in turn.
    void DropCarryingLoops();

    // Over when the turn (or battle) count is used up.
    virtual bool IsOver() const;
    // Every waiting group of side 0, then of side 1, that arrives now leaves its list.
    virtual void BringInReinforcements();
    // A nonzero value strengthens one side (negative the Axis, side 0, else the Allies) by that
    // many percent more of its own units, on the map and in its groups (at most 200 %); from
    // 2,500 on the value is a force size plus 5,000 and adds what the size holds beyond 100 %.
    // The side's units are then numbered and named again.
    virtual void ApplySideAdjustment(int32_t value);

    // Back to an empty scenario: no map, no units, no groups, the settings' defaults.
    void Reset();

    Battlefield* GetBattlefield() const { return battlefield_; }
    // The scenario owns its map from now on; an earlier map is deleted.
    virtual void SetBattlefield(Battlefield* battlefield);

    // The ground: 0 very dry, 1 dry, 2 damp, 3 wet, 4 mud, 5 deep mud, 6 light snow, 7 snow,
    // 8 deep snow. The map's terrain and textures read the same value as their season code.
    int32_t GroundCondition() const { return groundCondition_; }
    void SetGroundCondition(int32_t condition) { groundCondition_ = condition; }
    int32_t SeasonCode() const { return groundCondition_; }
    // The environment (setting B, 0..5): from 4 on water freezes; mild weather speeds recovery;
    // the hotter it is, the more readily a blast sets the ground alight.
    int32_t Environment() const { return settingB; }
    // The phase counter (setting K): from 2 on, a set-up screen of the side not moving may be the
    // other player's (the opponent's-turn test reads it). It comes with the scenario and its saved
    // games; the turn flow does not move it.
    int32_t PhaseCounter() const { return settingK; }
    // The scenario's region (the map value) and rarity setting (the battle byte).
    int32_t Region() const { return mapValue; }
    int32_t RaritySetting() const { return battleByte; }

    // The units on the map, owned.
    ObjectList& UnitList() const { return *unitList_; }
    // The side's groups of units not on the map yet, owned, by side number.
    ObjectList& UnitGroups(SideNumber side) const { return *unitGroups_[side]; }

    // The unit that a stored 16-bit id names, or null for 0 and for any id that names no unit.
    Unit* FindUnitById(int32_t id) const;
    // Ids of units waiting off the map are looked up in the groups of that scenario from now on
    // (null: this one's own). A battle read from a peer's turn data holds the unit list alone; the
    // units still waiting are this machine's, which the peer's are too.
    void TakeWaitingUnitsFrom(const Scenario* groups) { waitingUnitsFrom_ = groups; }
    // The first unit of the list whose side byte is the side's (side 0 has side byte 1).
    Unit* FindFirstUnitOfSide(SideNumber side) const;
    // Whether the side has a towed load (vehicle class 5) on the map or waiting in a group.
    bool SideHasFixedVehicle(SideNumber side) const;
    // The force a saved game's summary shows for the side, the one value of the side's main
    // force: most men (+1 a unit) on the map and in the side's groups, leaving out units that
    // left the map and towed loads taken off it; each side looks from its own first force row,
    // and a tie keeps the first. Units out of the battle are left out because the value names
    // the force still fighting in a game in progress, and fortifications count as the side's
    // own works (one each).
    int32_t GetDominantForce(SideNumber side) const;

    // Reads a unit list as it is stored (owns flag, count, each unit's own record) into list.
    // False, with the stream's error set, when a unit of an unknown kind or a count larger than
    // the stream holds is met; the units read before stay in the list.
    static bool ReadUnitList(FileStream& stream, ObjectList& list);
    // Reads a side's group list the same way.
    static bool ReadGroupList(FileStream& stream, ObjectList& list);

    // The date fought, as YYMM (4306 = June 1943), years 41 to 45.
    int32_t date = 4306;
    // Quality levels given to the human side's units in a game against the computer.
    int32_t qualityBonus = 0;
    // A battle's turn from 1; in an operation the current battle number.
    int32_t currentTurn = 1;
    // A battle's last turn; in an operation the number of battles.
    int32_t lastTurn = 30;
    int32_t scenarioClass = 0;
    uint8_t flagA = 1;
    int32_t battleByte = 0;
    // 0 or 1 the side that attacks; 2 neither.
    int32_t sideCode = 2;
    // Whether the side is the one that attacks (neither does when the code is 2).
    bool Attacks(SideNumber side) const { return sideCode == side.Value(); }
    int32_t settingA = 3;
    // Setting B, the temperature: 0 hot, 1 warm, 2 cool, 3 cold, 4 frozen, 5 extreme cold. This,
    // not the 0..8 state of the ground (GroundCondition, which pictures and movement read as the
    // season), is the condition that the light factor, the jamming of small arms and water
    // freezing under a bridge turn on.
    int32_t settingB = 2;
    // Per side number: a small value and a flag the stream keeps with the side's groups; the
    // local side's flag becomes the game's request.
    PerSideNumber<int32_t> sideValue;
    PerSideNumber<uint8_t> sideFlag;
    // Whether each side has units on the map, kept by side number.
    PerSideNumber<uint8_t> sideHasUnits;
    // Per side number.
    PerSideNumber<std::array<int32_t, 3>> triples;
    int32_t settingK = 1;
    int32_t mapValue = 0;
    PString127 title;
    // A briefing text (Axis, Allied, general) as the scenario's author wrote it: raw bytes passed
    // through unchanged, or absent.
    struct BriefingText {
        bool present = false;
        std::vector<uint8_t> bytes;
    };
    static constexpr int kBriefingTexts = 3;
    BriefingText briefing[kBriefingTexts];

  private:
    Battlefield* battlefield_ = nullptr;
    int32_t groundCondition_ = 0;
    ObjectList* unitList_ = nullptr;
    // Per side number: a group's units are named 10,000 (the Axis) or 20,000 (the Allies) on.
    PerSideNumber<ObjectList*> unitGroups_;
    const Scenario* waitingUnitsFrom_ = nullptr;
};
