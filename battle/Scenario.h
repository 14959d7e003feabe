#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/RootObject.h"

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

    Scenario();
    ~Scenario() override;
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Over when the turn (or battle) count is used up.
    virtual bool IsOver() const;

    // Back to an empty scenario: no map, no units, no groups, the settings' defaults.
    void Reset();

    Battlefield* GetBattlefield() const { return battlefield_; }
    // The scenario owns its map from now on; an earlier map is deleted.
    void SetBattlefield(Battlefield* battlefield);

    // 0 very dry, 1 dry, 2 damp, 3 wet, 4 mud, 5 deep mud, 6 to 8 snow.
    int32_t GroundCondition() const { return groundCondition_; }
    void SetGroundCondition(int32_t condition) { groundCondition_ = condition; }
    // 0 to 8; 6 to 8 are the snow seasons. Scales the chance that an impact marks the ground.
    int32_t SeasonCode() const { return seasonCode_; }
    void SetSeasonCode(int32_t code) { seasonCode_ = code; }
    // 0 very dry to 5 deep mud: how readily the ground takes an impact's mark.
    int32_t GroundValue() const { return groundValue_; }
    void SetGroundValue(int32_t value) { groundValue_ = value; }

    // The units on the map, owned.
    ObjectList& UnitList() const { return *unitList_; }
    // The side's groups of units not on the map yet, owned.
    ObjectList& UnitGroups(int side) const { return *unitGroups_[side & 1]; }

    // The unit that a stored 16-bit id names, or null for 0 and for any id that names no unit.
    Unit* FindUnitById(int32_t id) const;

    // Reads a unit list as it is stored (owns flag, count, each unit's own record) into list.
    // False, with the stream's error set, when a unit of an unknown kind or a count larger than
    // the stream holds is met; the units read before stay in the list.
    static bool ReadUnitList(FileStream& stream, ObjectList& list);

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
    int32_t settingA = 3;
    int32_t settingB = 2;
    int32_t sideValue[2] = {0, 0};
    uint8_t sideFlag[2] = {0, 0};
    uint8_t sideHasUnits[2] = {0, 0};
    int32_t triples[2][3] = {};
    int32_t settingK = 1;
    int32_t mapValue = 0;
    PString127 title;

  private:
    Battlefield* battlefield_ = nullptr;
    int32_t groundCondition_ = 0;
    ObjectList* unitList_ = nullptr;
    ObjectList* unitGroups_[2] = {nullptr, nullptr};
    int32_t seasonCode_ = 2;
    int32_t groundValue_ = 2;
};
