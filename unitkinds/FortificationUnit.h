#pragma once
#include <cstdint>

#include "units/Unit.h"

class PictureResource;

// What is placed rather than commanded: roadblocks, trenches, wire, mine fields, target reference
// points and the markers of victory flags and reinforcements. The unit of stream kind 2; its
// subtype lives in the type index. It never moves, takes no orders and never fires; mine fields
// go off under units, blasts clear them, and hidden obstacles are found by enemy eyes.
class FortificationUnit : public Unit {
  public:
    enum Subtype : int32_t {
        kRoadblock = 0,
        kTrench = 1,
        kWire = 2,
        kTargetPoint = 3,
        kPersonnelMines = 4,
        kTankMines = 5,
        kMineChain = 6,
        kUnnamed = 7,
        kLargeFlag = 8,
        kSmallFlag = 9,
        kReinforcementMarker = 10,
    };
    static constexpr int8_t kMaxDetonations = 20;
    // The reveal state in the status byte.
    static constexpr int32_t kHidden = 0;
    static constexpr int32_t kRevealed = 5;
    // Terrain types the obstacles stamp into the map.
    static constexpr int32_t kRoadblockTerrain = 9;
    static constexpr int32_t kWireTerrain = 10;
    // Reserved bytes of the stream after the base fields.
    static constexpr int32_t kReservedBytes = 7;

    FortificationUnit();
    ~FortificationUnit() override;

    // Sets the fortification up for a subtype at a place: its side from the force, its footprint
    // from the subtype's table row. A subtype outside 0..10 is treated as 7.
    void InitialiseFromType(int32_t subtype, int32_t newForceIndex, float px, float py, float heading);

    // The subtype, with one outside 0..10 read as 7.
    int32_t Subtype() const;
    bool IsMarker() const;
    bool IsMineField() const;
    // The eight footprint points: corners 0..3, the ends of the long axis at 0.8 (4, 5), the ends
    // of the depth (6, 7); relative to the unit unless absolute.
    void ComputeFootprint(float xs[8], float ys[8], bool absolute) const;
    // Whether the unit is close enough and moving to be tested against the field's mines. Whether
    // it is there at all is its own kind's answer (IsPresent), not the bare active byte.
    static bool CheckMineContact(Unit* unit, FortificationUnit* field);
    // The chance that a mine goes off under the unit, and its effect when one does.
    void TriggerMine(Unit* unit);
    float MineChance(Unit* unit);
    // Whether the unit sees the fortification well enough to reveal it.
    static bool IsRevealedBy(Unit* unit, FortificationUnit* fortification);

    // --- Overrides of the unit's slots. ---
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    void InitialiseForType() override;
    // ApplyToMap, and the removal test: a trench leaves its marks and then the unit list.
    bool ApplyToMap() override;
    bool ClearTargets() override;
    bool CanBePlacedAt(float px, float py) override;
    float RollValueAtPosition(int32_t attackKind) override;
    bool CanMoveNow() override;
    void BeginActionPhase() override;
    bool IsMobile() override;
    // IsOperational: only the obstacles count as working fortifications.
    bool IsVehicleOrMobile() override;
    bool CanEnter(float px, float py, int32_t flags) override;
    bool IsSeenByViewer() override;
    void RecoverStress() override;
    void TakeHit(float strength, int32_t blastCount, ShotRecord* item) override;
    void AppendDisplayName(PString& text, bool longForm) override;
    void UpdateTick() override;
    bool MayHide() override;
    void Draw(bool partlyOutside, float sizeScale, float viewSize) override;
    float GetValue(int32_t a, int32_t b) override;
    float GetAvailabilityFactor() override;
    void UpdateSpottedLevel(bool a, bool b) override;
    void MarkStructureForDrawing() override;
    void ApplyModelScale(float* size, float distance, float exponent, float sizeFactor) override;

    // --- Fields, in their order. ---
    // Half the footprint's depth (along the heading) and half its length (across it), metres.
    float halfWidth = 0.0f;
    float halfLength = 0.0f;
    // Mines used up, 0..20.
    int8_t detonations = 0;
    // Set when the field is revealed by its first mine going off; cleared each action phase.
    uint8_t revealedThisPhase = 0;
    // Wire, mine sign, target-point texture and reinforcement pictures, by subtype.
    PictureResource* pictures[3] = {nullptr, nullptr, nullptr};

  private:
    void ApplyTrench();
    void StampObstacle(int32_t terrainType);
    void DrawBody(float modelHeight);
    void DrawFlatQuad(float lift);
    void DrawReinforcementMarker();
    void DrawMineSign();
    void DrawFlagMarker();
    void DrawSetupFootprint();
    void ReleasePictures();
};

// The spotting range the reveal test uses (1,200 m, 120 m for a mine chain).
extern float gFortificationSpotRange;

// Makes fortifications for the unit factory (stream kind 2) and sets them up from their subtype.
void RegisterFortificationKind();
