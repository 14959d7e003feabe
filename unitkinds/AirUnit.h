#pragma once
#include <cstdint>

#include "units/Unit.h"

struct AircraftTypeRecord;

// Air support: one aircraft of a type from the aircraft table. The unit of stream kind 3. It is
// never given orders and never drawn as a model: it waits off the map, arrives at some turn,
// flies attack runs against targets it picks itself, may be damaged or shot down, and leaves.
class AirUnit : public Unit {
  public:
    enum FlightState : int32_t {
        kWaiting = 0,
        kFlyover = 1,
        kOnCall = 2,
        kAttacking = 3,
        kBreakingOff = 4,
        kDone = 5,
        kGone = 6,
    };
    static constexpr int32_t kGunAttack = 19;
    static constexpr int32_t kNoAttackStep = 99999;
    static constexpr float kOffMapX = -7000.0f;
    static constexpr int32_t kReservedBytes = 12;

    AirUnit();
    ~AirUnit() override;

    // The type row; the table's first row stands in for a type index it does not hold.
    const AircraftTypeRecord& Type() const;
    // Fresh loads and passes for a sortie: the payload, the loads to use and the passes allowed.
    void PrepareSortie();
    // How much the damage taken this turn spoils the aim: 1 while unharmed.
    float GetDamageFactor();
    // Over the battlefield on an attack run, or breaking off from one: where fire can reach it.
    bool IsOnItsRun() const { return flightState == kAttacking || flightState == kBreakingOff; }
    // Steps from the run's start to the first firing, and from there to leaving.
    int32_t ApproachSteps() const;
    int32_t DepartureSteps() const;

    // --- The attack run. ---
    bool PlanAttackRun();
    bool ChooseTarget();
    void ScoreTarget(Unit* unit);
    void AlertUnit(Unit* unit);
    void Fire();
    void FireGuns();
    void DropOrdnance();
    // The sound of the attack as the ground hears it, by what the run uses.
    int32_t AttackSoundNumber() const;

    // --- Overrides of the unit's slots. ---
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    // CheckMapExit: an aircraft may leave over any edge.
    bool BringOntoMap() override;
    int32_t GetMarkerClass() override;
    // AddAmmunitionValue: an aircraft gives its side ammunition.
    bool AddAmmunitionValue(int32_t* currentTotal, int32_t* fullTotal) override;
    float RollValueAtPosition(int32_t attackKind) override;
    bool IsMobile() override;
    int32_t GetRemainingMen() override;
    float GetElevation() override;
    bool IsSeenByViewer() override;
    int32_t GetWeapon(int32_t* weapon, int32_t* shotKind, int32_t variant) override;
    void RecoverStress() override;
    void TakeHit(float strength, int32_t blastCount, ShotRecord* item) override;
    void AppendDisplayName(PString& text, bool longForm) override;
    float GetAttackValue(float range, int32_t* bestClass, bool assault, bool scaleByQuality) override;
    // UpdateBehaviour: the flight state machine.
    void UpdateBehaviour() override;
    BattleEvent* SaveSnapshot() override;
    void RestoreSnapshot(BattleEvent* record) override;
    void Draw(bool partlyOutside, float sizeScale, float viewSize) override;
    float GetValue(int32_t a, int32_t b) override;
    // The aircraft table keeps no availability figure of its own, so every aircraft counts
    // fully; nothing in the game asks this of an aircraft.
    float GetAvailabilityFactor() override;
    void UpdateSpottedLevel(bool a, bool b) override;
    int32_t ComputeSpottedLevel(bool atTurnStart, Unit* viewer) override;
    void DrawOverlay(int32_t visibleStatus, bool partlyOutside, float px, float py) override;
    void ApplyModelScale(float* size, float distance, float exponent, float sizeFactor) override;
    // Straight flight along the heading.
    void ExecuteOrder() override;

    // --- Fields, in their order. ---
    int32_t flightState = kWaiting;
    // 19 guns, else the ordnance kind of the load in use.
    int32_t attackKind = 0;
    int8_t passesMade = -1;
    int8_t passesAllowed = 0;
    // The next load slot, 0..3 (3: none left).
    int8_t loadIndex = 0;
    // -1 undecided, 0 the first load only, 1 the second and third.
    int8_t payloadChoice = -1;
    int32_t damage = 0;
    int32_t damageAtTurnStart = 0;
    int32_t attackStartStep = kNoAttackStep;
    // The burst being resolved against a vehicle, as slot 73 reports it.
    int32_t firingShotKind = 0;
    int32_t firingWeapon = kNoWeapon;
    // Not stored: the gun mount being fired and the aim point of the run.
    int32_t firingMount = 0;
    float aimX = 0.0f;
    float aimY = 0.0f;

  private:
    void StartTurn();
    void BeginRun();
    void FlyRun(int32_t t);
    void RefreshAttackRunFactor();
    void FireRound(int32_t shotKind, int32_t weapon, bool direct, int32_t flightSteps, float distance);
};

// Makes aircraft for the unit factory (stream kind 3).
void RegisterAirKind();
