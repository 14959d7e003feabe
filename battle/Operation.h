#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "battle/Scenario.h"
#include "units/SideTypes.h"

class Battle;
class UnitGroup;

// A place on the operation's map that a battle fought over: kept from the battle's scenario
// points so the scoring can still count who holds it.
class OperationObjective : public RootObject {
  public:
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    float x = 0.0f;
    float y = 0.0f;
    int32_t kind = 0;
    // The flag was still contested when its battle ended: nobody holds it and it counts for
    // neither side.
    uint8_t disabled = 0;
    // Below 5 counts for side 0's attack, 5 and above against it.
    int32_t code = 0;
    uint8_t byteA = 0;
    uint8_t byteB = 0;
};

// A chain of battles over one larger map that carries the state of both sides between them. Its
// battle number and battle count are the Scenario's current and last turn.
class Operation : public Scenario {
  public:
    Operation();
    ~Operation() override;

    // Our own record of what the operation carries between battles, after the Scenario part: a
    // version byte, then the fields below. Read fails (stream error set) on a short stream, an
    // unknown version or a count beyond its bound, and leaves the fields as they were.
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    // The operation's own part alone, as Read and Write carry it after the Scenario part.
    bool ReadOwnPart(FileStream& stream);
    void WriteOwnPart(FileStream& stream);

    int32_t BattleNumber() const { return currentTurn; }
    // The side that attacks through the operation: the Allies when the side code names them,
    // else the Axis.
    SideNumber Attacker() const { return sideCode == 1 ? kAlliedSide : kAxisSide; }
    int32_t BattleCount() const { return lastTurn; }

    // From the second battle: over when the front was pushed back past its depth or (scored by
    // the front) the attacker broke through; else when the battles are used up.
    bool IsOver() const override;
    // Reserves released by the strength ratio and groups inside the window, then the groups
    // whose turn has come arrive.
    void BringInReinforcements() override { PrepareUnitGroups(); }
    void PrepareUnitGroups();
    // The front has reached the far edge less the depth.
    bool BreakthroughReached() const;
    // The operation's result -4 (total defeat of side 1's opponent) .. +4, from side 1's view
    // when the side code is not 0.
    int32_t OutcomeLevel() const;
    // The current battle's window of the map, in cells.
    void ComputeBattleWindow(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const;
    // The battle's scenario points become objectives of the operation, in map metres. Every
    // battle is fought over the operation's whole map and so over the same flags: an objective
    // already standing at a flag's place takes the flag's state at the end of this battle, so the
    // scoring counts who holds each place when the operation ends, not who held it first.
    void CollectObjectives(const Battle& battle);
    // The units of an arriving group enter the battle at the edge their side comes from.
    void PlaceArrivingGroup(const std::vector<Unit*>& units);
    // Takes the units of a group that arrives: into the battle under way, else into the
    // operation's own list.
    void TakeArrivingUnits(const std::vector<Unit*>& units);
    // Called after each battle's report has been counted: the front moves to where the attacker
    // stands (MoveFront with the current battle).
    void AfterBattle();
    // The front becomes the cell, counted from the attacker's own edge along the advance axis, of
    // the middle one (the lower of two) of the attacker's fighting infantry and vehicles on the
    // map. An attacker with none there leaves the front where it was.
    void MoveFront(Battle& battle);

    ObjectList& Objectives() const { return *lists_[2]; }

    // The map extent (metres) along the advance axis.
    float MapExtent() const;

    // 0: units arriving at the start of a battle are placed freely.
    int32_t setupField = 0;
    // By side byte (the Allies first, the Axis second), 0 (full) to 5 (scarce): how much
    // ammunition units get back between battles.
    PerSideByte<int32_t> supplyLevel;
    // 0..3: the axis and sense in which the attacker (the side code's side) advances: 0 along x
    // from 0, 1 along y from the far edge, 2 along x from the far edge, 3 along y from 0. The
    // attacker may not leave over the edge it advances towards.
    int32_t advanceDirection = 0;
    // The day cycle over the battles: which battle numbers fall at nightfall.
    int32_t dayCycleLength = 0;
    int32_t dayCycleOffset = 0;
    // Per side number: 0 fighting on, 1 asked to stop at nightfall, 2 withdrawn from the operation.
    PerSideNumber<int32_t> sideState;
    // Per side number: the player is to be told before the night falls.
    PerSideNumber<uint8_t> noticeFlag;
    // 2: scored by losses and objectives; otherwise by the front line.
    int32_t scoringKind = 0;
    // Percent applied to the attacker's value losses in the scoring.
    int32_t attackerWeightPercent = 100;
    // Per side number: the values the end-of-orders command reads and sets.
    PerSideNumber<int32_t> sideRecord;
    // The largest width or height of a battle window, in cells.
    int32_t windowSize = 0;
    // The cell of the map at which the current battle's window starts.
    int32_t windowX = 0;
    int32_t windowY = 0;
    // How far the front has moved, in cells, and the operation's depth in metres.
    int32_t advance = 0;
    float depth = 0.0f;
    // Per side number: value of the units lost.
    PerSideNumber<int32_t> valueTotal;
    // Per side number: the seven loss rows of the report, then the men who return.
    PerSideNumber<std::array<int16_t, 8>> tally;

    // The bounds a read record must keep.
    // Version 2 keeps the supply levels by side byte (the Allies first); version 1 kept them by
    // side number and is still read.
    static constexpr uint8_t kVersion = 2;
    static constexpr int32_t kMaxObjectives = 4096;

  private:
    ObjectList* lists_[3] = {nullptr, nullptr, nullptr};
};

// The operation under way, or null.
extern Operation* gOperation;

// The scenario in play: the operation when one is being played, else the battle (or none).
Scenario* CurrentScenario();
