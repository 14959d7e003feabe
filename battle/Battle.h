#pragma once
#include <cstdint>

#include "battle/Scenario.h"

class BattleEvent;
class ObjectList;
class ShotRecord;
class Unit;

// One battle: its map, its units, its turns, and the state of both sides while it is fought.
class Battle : public Scenario {
  public:
    Battle();
    ~Battle() override;
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    // Over when the turns are used up or either side has finished.
    bool IsOver() const override;

    // The first end of orders ends the set-up phase; from then on the battle has started.
    bool IsStarted() const { return inSetup == 0; }
    // Turn 1 while units may still be set up.
    bool IsSetupTurn() const;

    // Appends the unit to the unit list (which owns it) and marks its side as having units, unless
    // the unit carries the mark of having left the map in an earlier battle.
    void AddUnit(Unit* unit);
    // The unit of the list that is the key or whose copy is the key; null for none.
    Unit* FindUnitByKey(const Unit* key) const;
    // Makes the unit (or none) the selected unit and clears the selected waypoint.
    void SelectUnit(Unit* unit);
    // Drops the selected unit when the viewing player can no longer see it.
    void ValidateSelection();
    // After a unit was moved: every unit looks for its headquarters again and the panel redraws.
    void UpdateAllUnits();

    // A new event due at the step clock plus the delay (0 when that is below 1), appended to the
    // event list, which owns it; the caller sets its kind and fields.
    BattleEvent* AddEvent(int32_t delay);
    // The events recorded for the replay, in the order they were posted.
    ObjectList& EventList() const { return *events_; }

    // A shot record due at the step clock plus the delay (not clamped), with its owner fields
    // set, appended to the second timed-item list when the flag is set, else the first; the
    // Battle owns it.
    ShotRecord* AddTimedItem(Unit* shooter, Unit* targetUnit, int32_t delay, uint8_t sideByte, uint8_t listFlag);
    // The timed-item list 0 or 1.
    ObjectList& TimedItems(int32_t list) const { return *timedItems_[list & 1]; }
    // A noise at the point, 1.2 times as loud as made, offered to every unit of the battle.
    void BroadcastNoise(int32_t strength, float px, float py);
    // The map edge (0..3) that belongs to the side, or 0 when none does.
    int32_t MapEdgeOfSide(int32_t sideByte) const;

    // The map edge (0..3) of a point off the map.
    int32_t EdgeOfPoint(float x, float y) const;
    // Whether a unit of the side (side 0 when the flag is set) at the point left through its exit.
    bool IsExitPoint(float x, float y, bool isSideZero) const;
    // Whether the point lies on the side's own map edge.
    bool IsSideAtEdge(float x, float y, bool isSideZero) const;

    uint8_t variableLength = 0;
    int32_t nominalLastTurn = 30;
    uint8_t cleared = 0;
    uint8_t randomObjective = 1;
    uint8_t flagD = 0;
    uint8_t outcomeFlag = 0;
    // 0 spring, 1 summer, 2 autumn, 3 winter.
    int32_t season = 0;
    int32_t lightCondition = 1;
    int32_t weatherCode = 0;
    int32_t conditionL = 1;
    float direction = 0.0f;
    float visibilityFactor = 0.0f;
    float visibilityRange = 0.0f;
    uint8_t inSetup = 1;
    uint8_t eventsAllowed = 0;
    uint8_t exitFlag[2] = {0, 0};
    int32_t exitEdge[2] = {2, 0};
    Unit* selectedUnit = nullptr;
    // The selected waypoint of the selected unit, -1 for none.
    int32_t selectedIndex = -1;
    int32_t sideAdjustment = 0;
    uint8_t adjustmentApplied[2] = {0, 0};
    uint8_t flagF = 0;
    int32_t stepClock = -1;
    // Owner of each map edge: side 0, 1, or 2 for none.
    int32_t edgeOwner[4] = {0, 2, 1, 2};
    int32_t sideBonusPoints[2] = {0, 0};
    float sideScoreFactor[2] = {1.0f, 1.0f};
    int32_t scoreBase = 900;
    // 0 fighting, 1 offers to stop, 2 finished.
    int32_t sideState[2] = {0, 0};
    // Per side: set when the side may still set up its units.
    uint8_t sideSetup[2] = {0, 0};
    // 3: the battle has no set-up phase.
    int32_t setupCode = 3;
    // Set while the action phase is being computed: orders cannot change then.
    uint8_t computing = 0;
    // Set by the battle view while it edits orders without beeps or prompts.
    uint8_t quiet = 0;
    // Per side (by side byte): how well the side holds together, 0..1; recovery is quickest at 1.
    float sideMorale[2] = {1.0f, 1.0f};
    // Per side (by side byte): the scenario's steadiness setting 1..4, 0 for the quality rule alone.
    uint8_t sideSteadiness[2] = {0, 0};

    // Per side byte: how much fire the side has drawn lately.
    int32_t fireCounter[2] = {0, 0};
    // 0 normal; 1, 2 and 3 lengthen the flight times that aiming reckons with.
    int32_t accuracyCondition = 0;
    // The last noise broadcast: its strength after scaling and where it was made.
    int32_t noiseStrength = 0;
    float noiseX = 0.0f;
    float noiseY = 0.0f;

    // Lays the map marks of a blast or a collapse at the point; the sizes 0 to -5 stand for fixed
    // marks (a collapse gives -1 to -3 by what fell). The marks come with the action-phase
    // computation, battle effects and blasts; until then the latest request is kept here.
    void PostMapMarks(float px, float py, float size);
    float markX = 0.0f;
    float markY = 0.0f;
    float markSize = 0.0f;
    int32_t markRequests = 0;

    // How much one side was strengthened: below 2,500 extra troops in percent (negative for the
    // Axis), from 2,500 a force size in percent plus 5,000.
    int32_t PlayBalance() const { return playBalance_; }
    void SetPlayBalance(int32_t value) { playBalance_ = value; }

  private:
    ObjectList* events_ = nullptr;
    ObjectList* timedItems_[2] = {nullptr, nullptr};
    int32_t playBalance_ = 0;
};

// The battle being fought, or null.
extern Battle* gBattle;
