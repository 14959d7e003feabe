#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "render/BoundingBox.h"
#include "units/KillTally.h"
#include "units/SideTypes.h"

class BattleEvent;
class FileStream;
class InfantryUnit;
struct RouteRecord;
class PointerList;
class ObjectList;
class Scenario;
class ShotRecord;
struct VehicleTypeRecord;
class VehicleUnit;

// One plotted waypoint of a unit.
struct Waypoint {
    float x = 0.0f;
    float y = 0.0f;
    // Not stored: recomputed from the map after reading.
    float height = 0.0f;
    // Row of the order-type table.
    int32_t orderType = 0;
    // -1..6; bit 0 the last point of an order, bit 1 plotted this turn.
    int32_t plotState = 0;
    // The height is the surface height, structures included (an upper floor).
    uint8_t upperFloor = 0;
    uint8_t hide = 0;
};

// The copy of a waypoint taken at turn start.
struct TurnStartWaypoint {
    float x = 0.0f;
    float y = 0.0f;
    uint8_t upperFloor = 0;
};

// The state of one of up to three members (figures) of a unit.
struct MemberRecord {
    uint32_t state = 2;
    uint32_t poseTimer = 0;
    uint32_t member = 0;
};

// The abstract base of every battlefield unit: infantry, vehicles, fortifications and aircraft.
// It holds what the four kinds share and declares every operation that the kinds, the opponent
// and the renderer override; the order of the virtual operations is part of the design and
// never changes.
class Unit : public BoundingBox {
  public:
    static constexpr uint32_t kNoTimeStamp = 999999;
    static constexpr int kMaxWaypoints = 51;
    static constexpr int kAmmoTypes = 10;
    static constexpr int kNoWeapon = 221;
    static constexpr int kNoRound = 11;
    static constexpr uint16_t kOwnNameCode = 0xFFFF;
    static constexpr float kMaxStress = 1500.0f;

    enum Kind : int32_t { kInfantry = 0, kVehicle = 1, kFortification = 2, kAircraft = 3 };

    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // --- The virtual operations, in their fixed order (the first four are RootObject's). ---
    ~Unit() override;
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    // Has the map load the pictures of the unit's nation; infantry and vehicles re-roll the
    // three small counters from a seed of their own, the same on every machine.
    virtual void InitialiseForType();
    // Deletes the owned memory blocks.
    virtual void ReleaseHandles();
    // Fills the ten ammunition counts for a fresh unit from its type's weapon and basic load.
    virtual void GetAmmoLoadout(uint16_t counts[kAmmoTypes], void* extra, int32_t roundSelector);
    virtual int32_t UpdateCasualtyCount();
    virtual void RefreshPeriodIndex();
    virtual void SyncPeriodIndexWithVehicle();
    // Turns the stored unit ids back into units once the whole scenario has been read.
    virtual void ResolveReferences(Scenario* scenario);
    // Draws the unit's status label over it in the 3-D view.
    virtual void AppendStatusText();
    // Which route cost grid (0 to 4) the unit's routes are searched over; 0 and 1 go on foot.
    virtual int32_t GetPlanningClass();
    // NoteAirTarget: every unit hears whom an aircraft has chosen to attack.
    virtual void NoteAirTarget(Unit* airTarget);
    virtual int32_t GetOpticsClass();
    virtual bool CanCommand();
    virtual bool IsArmed();
    virtual float GetEyeHeightOffset();
    virtual int32_t GetCommandTier();
    virtual bool IsWaitingOffMap();
    // Clears every unit link whose unit is not in the list.
    virtual void DropStaleReferences(const PointerList& list);
    // ApplyToMap, also the removal test when set-up ends: true when the unit leaves the list.
    virtual bool ApplyToMap();
    // Keeps a unit that stands off the map on it: true when it is removed, carried or on the map.
    virtual bool BringOntoMap();
    virtual void SetPosition(float newX, float newY);
    virtual void ReturnWounded(bool value);
    // Forgets targets, command links and the covered arc for a new battle; answers whether the
    // kind keeps its own targets regardless.
    virtual bool ClearTargets();
    virtual void ValidateReferences();
    virtual void RefillAmmunition();
    virtual void ResetState();
    // The round kind a barrage of the unit's support fire uses (also the loadout's round selector).
    virtual int32_t GetSupportRoundKind();
    virtual int32_t GetMarkerClass();
    virtual bool AddAmmunitionValue(int32_t* currentTotal, int32_t* fullTotal);
    virtual bool IsHiding();
    virtual void EndActionPhase();
    virtual bool HasAmmunition();
    virtual bool HasOrderType2();
    virtual bool HasOptics();
    virtual float GetFightingStrength();
    // Set-up: a unit with a zone code of its own keeps to cells of that code (7: where it stands);
    // otherwise the Allies (side byte 0) set up in zone codes 1 to 3 and the Axis above 3, a
    // captured unit with the side it now fights for.
    virtual bool CanBePlacedAt(float px, float py);
    virtual int32_t GetCrowdingRank(float px, float py);
    // Also GetAirTargetValue: the unit's worth as the target of the attack kind, at random by
    // the cover where it stands; the base ignores the kind.
    virtual float RollValueAtPosition(int32_t attackKind);
    virtual bool IsActiveOrSpotter();
    virtual bool IsPresent();
    virtual int32_t GetBasicLoad(int32_t* load);
    virtual bool CanMoveNow();
    virtual bool CanMoveAtAll();
    // Adds or replaces a waypoint; new orders cost delay. The unit is the kinds' own (the
    // vehicle infantry is to board, the target under the pointer); the base ignores it.
    virtual void IssueOrder(float px, float py, int32_t orderCode, Unit* orderUnit, bool skipBuildingPrompt,
                            bool replaceFirst, bool computeDelay, bool newOrder);
    // Engages a unit, or the point when there is none, after the range and sight tests; mode 2
    // leaves no ordered target. With smoke the order asks for smoke rounds, which are laid on a
    // point: a unit given is taken as the point it stands on.
    // A player's order (mode 0) that falls outside the cover arc lifts the arc: a unit target is
    // asked at its own place, and an armour arc counts a target that is not armour as outside.
    // Mode 2 (the computer's orders) leaves the last-ordered link empty.
    virtual bool SetTarget(Unit* unit, float px, float py, int32_t smoke, int32_t mode);
    virtual void BeginActionPhase();
    virtual bool IsMobile();
    virtual void TakeMineHit(bool value);
    virtual int32_t GetSpeedClass();
    virtual bool IsVehicleOrMobile();
    virtual int32_t GetRemainingMen();
    virtual bool IsArmored(int32_t a, int32_t b);
    virtual bool IsPassenger(bool strict);
    virtual bool IsCaptured();
    virtual bool WasFreed();
    virtual void EmptyOp59();
    virtual bool CanObserve(Unit* other);
    virtual bool IsFiringFromBuilding();
    // SetMovementOrder: the path takes the order type (a vehicle backs away from the threat
    // unit); with insert the point becomes the first waypoint. A new route is told this way.
    virtual void SetMovementOrder(Unit* threat, int32_t orderType, bool insert, float px, float py);
    virtual int32_t GetUnreportedCasualties();
    virtual bool IsUnarmed();
    // Whether the unit may stand at the point.
    virtual bool CanEnter(float px, float py, int32_t flags);
    virtual float GetHeading();
    virtual float GetElevation();
    virtual bool IsSeenByViewer();
    virtual bool IsPointInFireRange(float px, float py, int32_t flags);
    virtual float GetCloseRangeFactor();
    virtual bool CanSee(Unit* other);
    // Visibility 0..1 from the unit's eye to a point.
    virtual float TraceSightTo(float px, float py, float height, bool orderFactor, bool blastMode,
                               bool halfTerrain, int32_t shotKind, bool keepRaw, float* rawVisibility);
    // The weapon of a mount (221 none) and its shot kind; answers the small-arms class.
    virtual int32_t GetWeapon(int32_t* weapon, int32_t* shotKind, int32_t variant);
    virtual void ClearWaypoints();
    // Also UpdateStress.
    virtual void RecoverStress();
    virtual bool IsArtillerySpotter();
    virtual bool HasWeapon188();
    virtual void LinkReferencesToCopies();
    virtual void UnlinkReferencesFromCopies();
    virtual bool CanCarry(Unit* unit, int32_t a, int32_t b);
    // The ammunition type to fire at the target, 11 for none.
    virtual int32_t ChooseAmmunition(Unit* target, int32_t flag);
    virtual void DetachFromAttackers(bool flagA, bool flagB);
    // A blast of the strength reached the unit; the count is the blast's integer value (the
    // extra draws of its effect) and the item the round or effect in flight.
    virtual void TakeHit(float strength, int32_t blastCount, ShotRecord* item) = 0;
    virtual bool CanUseTopWeapon(bool* flag);
    virtual void AppendDisplayName(PString& text, bool longForm) = 0;
    virtual void TakeNearMiss();
    virtual float GetAttackValue(float range, int32_t* bestClass, bool assault, bool scaleByQuality);
    virtual bool IsWithinWeaponRange(float distance, int32_t flag, float factor);
    virtual bool HasAnyWeaponMount(int32_t flag);
    virtual bool HasWeapon(int32_t variant);
    virtual bool IsOutOfAmmunition();
    virtual bool IsInBarrageArea(float a, float b, bool* flag);
    virtual void UpdateWhileAbsent();
    virtual void UpdateTick();
    virtual void UpdateBehaviour();
    virtual void CheckThreats();
    // After the last step, while shells are still in flight; finalPass 0 records every unit.
    virtual void SettleTick(uint32_t finalPass);
    // Motion up to the step (capped at the phase's end) at the clock now; steps is how many
    // passed since the last call, for the replay and the kinds' figure drift. The motion runs
    // one step at a time from the last recorded state, so where a unit stands at a step does not
    // depend on how many steps each drawn frame covered.
    virtual void AdvanceMotion(int32_t step, int32_t now, int32_t steps);
    virtual bool HasFiringWeapon(bool includeKind4, bool ignoreFlag16);
    virtual BattleEvent* SaveSnapshot();
    virtual void RestoreSnapshot(BattleEvent* record);
    virtual void DropBlockedWaypoints();
    virtual bool IsIdleOrder(bool value);
    virtual bool CanBearOnPoint(float px, float py);
    virtual void Deactivate();
    virtual bool IsSteady();
    virtual void EnterBattle();
    // Also IsAvailableForOrders.
    virtual bool MayHide();
    // The kind's model at the placed frame; view size is the camera's measure at the unit times
    // the size scale.
    virtual void Draw(bool partlyOutside, float sizeScale, float viewSize) = 0;
    // Scores the candidate as a target and offers it to the search's best so far
    // (gBestTargetScore, gBestTargetUnit); engage asks whether the unit would take it on now.
    virtual void ScoreAgainst(Unit* candidate, bool engage);
    virtual float GetValue(int32_t a, int32_t b);
    virtual float GetAvailabilityFactor();
    virtual bool CanSplit();
    // The fire option's score (as ScoreFireOption) with what the unit's other weapons add; the
    // base scores the main weapon alone.
    virtual float ScoreMountFire(Unit* target, int32_t kind, bool wide, bool substitute, bool morale,
                                 int32_t selector, int32_t armourVariant, bool closeBonus);
    // The hit-location table of the unit as a target of the shooter (at most 9 rows, the last
    // three only with rearRows): per row its share of hits, armour value, the two armour
    // descriptors and the slope factor. The base writes nothing.
    static constexpr int kMaxHitLocations = 9;
    virtual void GetHitLocations(int32_t typeVariant, Unit* shooter, bool rearRows, float hitFactor,
                                 bool hullDown, float* armour, int32_t* intDescriptors,
                                 uint8_t* byteDescriptors, float* shares, float* slopeFactors, int32_t* count,
                                 float calibre);
    // Also UpdateMorale.
    virtual void UpdateSpottedLevel(bool a, bool b);
    // Also ComputeMoraleStatus (and the vehicle's GetVisibilityLevel). The level at which the enemy
    // (or the viewer alone) makes the unit out as it is now; with atTurnStart, as if it stood idle
    // at the place the enemy last knew. The timed re-checks ask about the unit as it is; only a
    // unit whose contact is lost is asked the other way, to tell whether the enemy can see that
    // its old place is empty.
    virtual int32_t ComputeSpottedLevel(bool atTurnStart, Unit* viewer);
    // Whether the unit can still act for its side: in action, its morale state below broken (5)
    // and not captured. How far the enemy has identified it does not enter.
    virtual bool IsEffective();
    virtual float GetSpottingRange(Unit* viewer);
    virtual void MovePassengers();
    virtual void SaveTurnStartState();
    virtual void RemoveFromBattle();
    virtual void PostEngineSound(int32_t value);
    virtual void PlayEngineSound();
    virtual void UpdateFatigue();
    virtual void StopMotion(bool alsoTurning);
    virtual bool HasDirectFireWeapon(bool anyKind);
    virtual bool ArrivesWithParent();
    virtual void PrepareTurn();
    virtual bool IsHeadquarters(int32_t* level);
    virtual bool IsSquad();
    virtual void MarkStructureForDrawing();
    // The computer opponent's move decision; 1 when a move was plotted. Carried units are
    // planned with (true, true).
    virtual int32_t PlanMovement(bool wideSearch, bool noBar);
    // A short move of an idle unit about its place; the base does nothing.
    virtual void PlanIdleMove(int32_t flag);
    virtual int32_t GetSupportRole();
    virtual bool CanFireFromPosition();
    virtual bool FindCrowdingUnit(float px, float py, float height, Unit** other);
    virtual bool SpreadOutFrom(bool flag, Unit* other);
    // What lies on the ground under the unit, at its apparent position.
    virtual void DrawOverlay(int32_t visibleStatus, bool partlyOutside, float px, float py);
    virtual void ApplyFireModifiers(Unit* target, float* first, float* second);
    virtual void UpdateGroundTilt(bool flag);
    virtual float GetTiltAlongTurret();
    virtual void RollDelay();
    virtual void ChooseFigureAnimation(int32_t member, int32_t* variant, int32_t* duration, int32_t* count);
    // Also PlaceInCarrier: scales the placed frame for the unit; size is in and out, the rest
    // are the drawing pass's distance, exponent and size factor for the kinds.
    virtual void ApplyModelScale(float* size, float distance, float exponent, float sizeFactor);
    virtual float GetTurnRate();
    virtual void SaveTransportLinks(BattleEvent* record);
    virtual void RestoreTransportLinks(BattleEvent* record);
    virtual void SetWeaponMode();
    virtual bool BoardVehicle();
    virtual bool ReactionTimeElapsed();
    // ReactionTimeElapsed's look at one unit: an enemy infantry or vehicle on the map nearer than
    // best (in the plane) lowers best to its distance.
    void NearestEnemyScan(const Unit& candidate, float* best) const;
    virtual void ExecuteOrder();
    virtual float GetAimTime(bool randomise, bool quick);
    virtual float GetFireRange(bool randomise, int32_t flag);
    // Metres per step at the unit's position now; the height there goes to outHeight when given.
    virtual float GetMoveSpeed(float* outHeight);
    virtual bool CanFireAtTarget(int32_t* ammunition);
    // How much the unit's fire counts at the distance in metres.
    virtual float GetDistanceFactor(float distance);
    // The unit as the kind class it is made of, or null: the same answers as a dynamic_cast, for
    // the scoring, which asks them millions of times a minute and for which the cast's walk of
    // the class tree and its name compares came to a tenth of the action phase.
    virtual VehicleUnit* AsVehicleUnit() { return nullptr; }
    virtual InfantryUnit* AsInfantryUnit() { return nullptr; }

    // --- Life cycle. ---
    // Places a new unit and resets its battle state.
    void Initialise(float px, float py, float newFacing, int32_t newForceIndex, int32_t newQuality);
    void ResetAim();
    int32_t GetQualityLevel() const;
    // Whether the experience bonus chosen for a game against the computer favours the unit: one
    // human player, a bonus above 0, and the unit the player's own, also while the computer plans.
    bool HasPlayersExperienceBonus() const;

    // --- State queries. ---
    bool IsActive() const;
    // Whether the unit can act on orders: in action (its active byte set) and not marked for
    // removal. The orders menu and the close-range target of a plotted path ask this.
    bool CanActOnOrders() const { return active != 0 && removed == 0; }
    // Whether the unit is turning: its turn speed is not 0 (a vehicle turning on the spot has no
    // speed but aims no better than one on the move), or its turning byte came set with it.
    bool IsTurning() const { return turning != 0 || turnSpeed != 0.0f; }
    // Whether the player at this machine commands the unit (a captured unit counts for the other).
    bool IsLocalPlayers();
    // The action mode of the unit's three member entries (its figures' poses): all take the mode.
    void SetActionMode(int32_t mode);
    // The side byte of the side the unit fights for: a captured unit fights for the other side.
    SideByte FightingSide();
    // The local side is a side number; one that names neither side (2) owns no unit.
    bool IsOwnedByLocalSide(SideNumber localSide);
    int32_t VisibleStatusWithLocalSide(SideNumber localSide, bool includeHidden);
    int32_t GetVisibleStatus(bool includeHidden);
    // The visible status as the side with this side byte sees the unit.
    int32_t GetVisibleStatusFor(SideByte viewer, bool includeHidden);
    int32_t GetMoraleState() const;
    int32_t GetNationCode() const;
    int32_t GetKindAndType(int32_t* type) const;
    int32_t GetWeaponIndex();
    int32_t GetWeaponKind();
    bool OrderGate() const { return true; }
    // With the scenario's side rule on in a battle under way: in an operation from its second
    // battle, whether this battle falls at nightfall; otherwise whether the unit is not of the side
    // that the scenario names.
    bool ScenarioSideTest() const;
    void AdvanceAim();
    int32_t GetStartingMen();
    float GetRemainingMenFraction();
    float GetLossValue();
    float GetExitValue(bool* leftOverEdge);
    void RollFirstCounter();
    // Whether the point (and the target, when given) lies inside the covered arc; rejected tells
    // that an armour arc refused the target for its kind.
    bool IsInsideCoverArc(float px, float py, Unit* arcTarget = nullptr, bool* rejected = nullptr);
    bool CanTarget(Unit* other);
    bool CanSeeUnit(Unit* other, float* visibility);
    float DistanceToGroundPoint(float px, float py) const;
    int32_t GetTerrainType() const;
    // Roster number + 1, with 0x10000 when the side byte is 0 (the Allies), and for infantry the
    // carrier bits (0x20000 a vehicle, 0x40000 another kind) and 0x80000 while it has a parent
    // vehicle and its crew-serving flag is clear.
    uint32_t GetIdentityCode();

    void SetFormationWord(uint32_t top, uint32_t middle, uint32_t low);
    uint32_t GetFormationTopNumber() const { return formationWord >> 22; }
    uint32_t GetFormationNumber() const { return (formationWord >> 11) & 0x7FF; }
    uint32_t GetFormationLowNumber() const { return formationWord & 0x7FF; }

    // --- Targets. ---
    // Engages the best enemy in view, keeping the old target while it is still a candidate.
    void ChooseTarget();
    // ChooseTarget's look at one unit: an active enemy in view and in reach that ScoreAgainst
    // rates above 0 joins the candidates with its score.
    void ScoreTargetCandidate(Unit* other, PointerList& candidates);
    // The per-step target choice of the fire behaviour: a search over the battle's units when
    // forced or due; true when a search ran.
    bool ChooseTargetThisStep(bool force);
    // Sets the chosen ammunition kind for the current target.
    void ChooseAmmunitionForTarget();
    bool SeesEnemyInCoverArc(bool flag);

    // --- Geometry. ---
    bool GetTargetPosition(float* outX, float* outY, float* outHeight);
    // Whether the unit stands by a set-up zone marker of the other side.
    bool IsInSetupZone() const;
    // How much a thing dated so (YYMM) counts now, by how long ago that was: the factor of the
    // class that the table gives for the months between.
    float AgeFactorForDate(int32_t date, const uint8_t* table) const;
    // An obstacle at the point that this unit does not know of, and the nearest free point.
    RootObject* FindObstacleAtPoint(float px, float py, float* freeX, float* freeY);

    // --- Quality and levels. ---
    // The quality level (0..8) for a use: 0 general skill, 1 fire direction, 2 morale, 3 command
    // delay; a headquarters adds its own leadership, others their effective headquarters'.
    int32_t GetLevelFor(int32_t use);
    // Whether the unit's eye sees the surface at the point.
    bool CanSeePoint(float px, float py);

    // --- Where the enemy believes the unit is. ---
    // True while the viewing side sees the unit only where it last knew it to be.
    bool ShowsStoredPosition();
    // The position as the viewing side sees it; answers ShowsStoredPosition.
    bool GetApparentPosition(float* outX, float* outY, float* outHeight);
    // The same as seen by side 0 (asSide0) or side 1.
    bool GetApparentPositionFor(bool asSide0, float* outX, float* outY, float* outHeight);
    // Where the unit's true position shows on screen, clamped into the viewport; (0, 0) while
    // there is no renderer.
    void GetScreenPosition(int32_t* outX, int32_t* outY);

    // --- Sound events of the action phase. ---
    // The report of this unit's shot, heard by each side from where it believes the unit to be.
    void PostBattleSoundEvent(int32_t shotKind, int32_t weapon, float range, int32_t delay);
    // The burst of a round at a ground point, heard by both sides; none for weapon 200.
    static BattleEvent* PostExplosionSoundEvent(int32_t delay, int32_t weapon, int32_t roundKind, float px,
                                                float py);
    // The name the fire and hit code calls the burst sound by.
    static BattleEvent* PostFireSoundEvent(int32_t delay, int32_t weapon, int32_t roundKind, float px,
                                           float py)
    {
        return PostExplosionSoundEvent(delay, weapon, roundKind, px, py);
    }
    // A fixed sound of a battle situation, due now.
    BattleEvent* PostSoundEvent(int32_t code);
    // A soldier's call-out with the chance (percent) after minSeconds to maxSeconds; none when
    // the unit's nation has no recording of it or the draw fails.
    BattleEvent* RollVoiceSound(int32_t code, int32_t chance, float minSeconds, float maxSeconds);

    // --- Sight, command links and crews. ---
    // Sees the point, or (mortars) a friend near it does, or the headquarters does.
    bool CanObservePoint(float px, float py);
    bool IsInCommand();
    // Keeps the headquarters link on the best headquarters in reach.
    void UpdateCommandLink();
    Unit* FindFirstSubordinate(bool presentOnly);
    // The crew that leaves a knocked-out vehicle or gun; null when none is made.
    Unit* CreateCrewTeam(bool shaken, bool bailOut);
    // Bearing of a point from the facing (or turret), in [0, 360); folded into [0, 180].
    float RelativeBearingTo(float px, float py, bool turret, bool fold);
    float RelativeBearingToUnit(Unit* other, bool turret, bool fold);
    float RelativeBearingFromHere(float fromFacing, float px, float py, bool fold);
    bool IsWithinBearing(float fromFacing, float limit, float px, float py);
    // Whether fire at the point could be adjusted from the area the unit fired on at the turn's
    // start; exact tells that the point is that area's own point (the kinds answer, the base
    // never).
    bool CheckAdjustFire(float px, float py, bool* exact) { return IsInBarrageArea(px, py, exact); }
    // Whether the unit can bring its weapons to bear on the point without turning away.
    bool IsPointInFieldOfFire(float px, float py) { return CanBearOnPoint(px, py); }
    // The aim level (0..4) this unit brings to a shot of the kind at the target.
    int32_t GetAimLevel(Unit* aimTarget, int32_t shotKind);
    // How much longer aiming takes at a target crossing the sight: 1 for a still target, more as
    // the closing speed (metres a second) grows against the distance, at most 3.
    static float AimingFactor(float distance, float closingSpeed);
    bool TerrainPropertyAt(int32_t terrainClass);
    // Whether the ground under the unit is of the terrain class, or, for directed fire, the unit
    // is hard to see from the ground point.
    bool IsHiddenFrom(int32_t terrainClass, bool directed, float px, float py);
    bool HasTerrainOrPoorSight(int32_t terrainClass, bool withSight, float px, float py);
    bool IsLastWaypointFlagged();
    int32_t RollContactCallOut(Unit* other, bool quiet);

    // --- Spotted level and the spotting evaluation. ---
    float DistanceToApparentPositionOf(Unit* other);
    // True (drop the candidate) unless it is enemy infantry that sees the spotted unit.
    static bool SpottedCalloutFilter(Unit* candidate, Unit* spotted);
    // The best level (0..5) at which an enemy (or the one observer) sees this unit.
    int32_t ProposeSpottedLevel(float range, float factor, Unit* observer);
    // Called on an observer: raises the record's level by what it makes of the observed unit.
    void EvaluateSpotting(struct SpottingRecord& record);
    float LightFactor();
    float SightFactor(float distance, float height);

    // --- Waypoints and orders. ---
    static constexpr int32_t kHaltOrderType = 17;
    bool GetLastWaypoint(float* outX, float* outY, uint8_t* outUpperFloor) const;
    bool LastOrderIs17() const;
    void DeleteLastWaypoint();
    void RemoveLastWaypoint();
    void RemoveWaypointAt(int32_t index);
    void ClearNewOrderMarks();
    void SetWaypointOrderType(int32_t orderCode);
    int32_t RemainingWaypointsFor(int32_t orderCode) const;
    // Whether the orders menu offers the order command (20..63) for the unit now.
    bool IsCommandAllowed(int32_t code);
    // Whether an order of the unit keeps new orders out: the Battle is computing the action
    // phase, or the last waypoint holds a locked order.
    bool HasBlockingOrder() const;
    // The order line from the unit's last waypoint (or the unit) to the point while an order is
    // being plotted, as the battle view draws it.
    struct MoveLine {
        // Refused points are drawn in the refusal style instead of the order's path colour.
        bool accepted = false;
        int32_t orderType = 0;
        bool vehicle = false;
        float fromX = 0.0f;
        float fromY = 0.0f;
        float fromHeight = 0.0f;
        float toX = 0.0f;
        float toY = 0.0f;
        float toHeight = 0.0f;
    };
    MoveLine PlanMoveLine(float px, float py);
    static int32_t WaypointLimit() { return 50; }
    bool MayEditOrders() const;
    void MoveWaypointTo(int32_t index, float px, float py);
    bool IsWithinMoveRadius(int32_t index, float px, float py);
    float WaypointMoveRadius();
    // The turn-start anchors taken again from the current waypoints.
    void RetakeTurnStartAnchors();
    // Seconds before new orders take effect, from the waypoints plotted this turn.
    void ComputeCommandDelay(bool firstTwoOnly, bool resetMotion);

    // --- Stress. ---
    // Stores the stress (0..1500); the first climb past 350 rolls the unit's steadiness.
    void SetStress(float value, bool keep);

    // --- Targets, aim and ammunition. ---
    void ClearTarget(bool clearOrderedTarget, bool force);
    // Whether the player has told the unit to hold its fire: it keeps its target, lays on it,
    // fires nothing and chooses no target of its own. Only the player lifts it: the row again, a
    // fire order, or clearing the target (which also clears holdFire); the fight never does.
    bool HoldsFire();
    // The orders menu's hold-fire row: holds fire at the target, or opens fire again when held.
    void ToggleHoldFire();
    bool IsActiveSpotter();
    // A fire mission this spotter called (or is bringing down) still has rounds to come while
    // the spotter itself is out of the fight or off the field: the mission runs on without it.
    bool FireMissionOutlivesSpotter();
    // Spends a round of the type; an index with no count (11 is none) changes nothing.
    void UseAmmo(int32_t index);
    bool IsNearUnit(Unit* other);
    // Slot 104 asked at the other unit's position.
    bool ActOnUnitPosition(Unit* other);
    // --- Firing a shot. ---
    // One shot of the round kind at the current target: events, sounds, noise, the shot record,
    // aim and delays; the context goes with the report sound.
    void ResolveFireAt(int32_t roundKind, int32_t context);
    // Flight time in steps (at least 2; below 3 becomes 2) to the point; the extra delay before
    // the shot leaves goes to outExtra and the 3-D distance to outDistance, each when given.
    int32_t ShotFlightTime(int32_t weapon, int32_t shotKind, int32_t roundKindUsed, int32_t* outExtra,
                           float px, float py, float height, float* outDistance);
    // The noise of the shot, offered to every unit around.
    void PostShotNoise(int32_t weapon, int32_t shotKind);
    // The replay's projectile of the shot, due when the shot leaves after the extra delay.
    BattleEvent* CreateProjectileEvent(int32_t shotKind, int32_t weapon, int32_t flightSteps,
                                       int32_t extraDelay, float distance);
    // The crew names the kind of target just before the shot.
    void CallOutTarget();

    // --- Flight and landing. ---
    // Where every shot but flat gunfire at a vehicle lands and when; the record is filed with the
    // Battle. The point is the aim point.
    ShotRecord* ResolveShotAtTarget(BattleEvent* event, int32_t shotKind, int32_t weapon,
                                    int32_t smallArmsClass, int32_t roundKindUsed, int32_t t0, int32_t t1,
                                    float px, float py, float height);
    // Flat gunfire at the target vehicle: a direct hit, or a miss point along the traced flight.
    void ResolveShotAtVehicle(BattleEvent* event, int32_t shotKind, int32_t weapon, int32_t roundKindUsed,
                              int32_t t0, int32_t t1);
    // Lifts the aim height until the flight clears a crest in front of the gun.
    void ClearArcOverCrest(int32_t t0, float* px, float* py, float* height);

    // --- Dispersion and hit chance. ---
    // The landing offset of a shot from the aim point; expected gives the typical size instead.
    void ComputeShotDispersion(bool expected, bool reAimed, Unit* aimTarget, float px, float py, int32_t t0,
                               int32_t shotKind, bool weaponFlag, int32_t roundKindUsed, float* outDx,
                               float* outDy);
    // How much the shooter's fire-direction level widens its spread.
    float QualityDispersionFactor();
    // The chance (0..1) that one shot strikes the vehicle.
    float EstimateFireChance(int32_t roundKindUsed, int32_t flightSteps, Unit* vehicle, int32_t variant,
                             int32_t special);
    // Rolls a direct hit on the current target; the chance goes to outChance when given.
    bool RollHitOnTarget(int32_t roundKindUsed, int32_t flightSteps, float* outChance);
    // The value scaled by the quality level (or the fire-direction level).
    float ScaleByQuality(float value, bool useLevelFor);
    // The value scaled by the quality level, bent by kind, and by the nation's and side's habits.
    // Also FinishValue, the last step of every kind's value. The bend raises the quality factor
    // to a power (0.6 for poor vehicles, aircraft and spotters, 1.45 for good units and unarmed
    // men), so that an average unit keeps its value and a poor one is never made better. The
    // side's habit (x 0.9 with a gun of kind 2 or 3) goes by side byte 0, the Allies, whatever
    // the unit's active flag.
    float ScaleByQualityAndNation(float value);
    // The kill estimate (percent) of this unit's weapon against the vehicle, with its word.
    float TargetingInfoText(PString* text, int32_t roundKindUsed, Unit* vehicle);

    // --- Gun laying and turning. ---
    // Lays the barrel on the target and counts the aim down while firing.
    void UpdateGunElevation(bool firing);
    // Turns toward the point (backwards with reverse); true once facing it.
    bool TurnTowards(float px, float py, bool reverse);
    void StopTurning();

    // --- Vehicle facts read by the fire rules. ---
    // The vehicle type record of a vehicle, else null.
    const VehicleTypeRecord* VehicleType() const;
    // Crew able to serve the vehicle's gun.
    int32_t GetCrewOnDuty() const;
    bool IsSoftClass() const;

    // --- Covered arc: two rays relative to the unit that bound what it engages. ---
    void SetCoverArcPoint(bool second, float px, float py);
    // A half-plane facing the point, out to its distance.
    void SetCoverArcToward(float px, float py);
    // The same half-plane, carried out to the far edge of the map.
    void SetCoverArcToMapEdge(float px, float py);
    void ClearCoverArc() { coverArcSet = 0; }
    // The point 1 m from the unit in the middle direction of the arc.
    void GetCoverArcCentrePoint(float* outX, float* outY) const;
    // An active enemy in view inside the arc.
    bool SeesEnemyInArc(Unit* other);

    // --- What the 3-D view draws with the unit (the models' unit drawing pass). ---
    // The upright nation square of a unit known only at a contact position, in the placed frame.
    void DrawContactMarker();
    // The covered arc on the ground, in world coordinates; nothing while both rays end together.
    void DrawCoveredArc();
    // The plotted legs, last first, with the selected unit's waypoint markers and labels.
    void DrawOrderPath();
    void DrawOrderLeg(bool nextIsHalt, bool nextIsShoot, bool hideFlag, int32_t markerKind, int32_t index,
                      int32_t orderType, int32_t unused, float toX, float toY, float toZ, float fromX,
                      float fromY, float fromZ);
    // The line to the target the viewer is shown, with the name and distance labels when asked.
    void DrawTargetLineAndLabel(bool withLabels);
    // The lines of every unit whose shown target this unit is.
    void DrawTargetLinesToUnit();
    // The command link in the 3-D view: from the unit to the headquarters it answers to (its
    // link, else its superior), or from every unit that answers to it when it is a headquarters
    // without a link of its own. Only in the frame, and only while the play aids show.
    void ShowCommandLink();
    // The target unit the viewing player is shown, or null.
    Unit* GetShownTarget();
    // Whether the area target may be shown, with its point and kind.
    bool GetShownAreaTarget(float* outX, float* outY, uint8_t* outKind);

    // --- Weapon-fire effects, drawn by the models at the muzzle in the model's own frame. ---
    // The flame or smoke of the unit's weapon at the muzzle point (model units), by the fire
    // timer; nothing in a pick pass or once the timer has run down.
    void DrawFireEffect(float modelScale, float muzzleX, float muzzleY, float muzzleZ);
    // Moves the current frame along its y axis (the barrel) by the recoil of the moment; the
    // amount is negative to move back. The caller draws the barrel after it and restores.
    void ApplyGunRecoil(float amount);

    // --- Roster numbers, formation labels and set-up placement. ---
    void AssignRosterNumber();
    // Draws the leader's surname (and a squad's second leader's) from the nation's list, keeping
    // the surnames of one battle distinct per nation while any are free; -1 keeps the own name.
    void AssignLeaderName();
    // The leader's text ("Lt" and a surname, or the own name); a crew shows its gun's or vehicle's.
    void AppendLeaderName(PString& text, bool withRank);
    // How many units of the battle name this unit as their superior.
    int32_t CountSubordinates(bool presentOnly);
    // "3 team, 2 plt, A co" and the like.
    void AppendFormationLabel(PString& text);
    // The unit's own level alone: "HQ", "veh", "sqd", "team" or "unit".
    void AppendFormationLevelShortName(PString& text);
    // Set-up placement near the point, kept apart from the others. A unit moved off an upper
    // floor onto open ground comes down to the ground there.
    void PlaceNearPoint(float px, float py, bool faceCentre, bool vehicleMode);
    // A free spot near the point by one of three settings (2 roads for vehicles, 1 the best view,
    // 0 the nearest); false when the bounded search finds none.
    bool FindPlacementSpot(float px, float py, int32_t setting, float* outX, float* outY);
    // How much of the ground around the unit would be seen from the point: 0..1. With spread, the
    // mean of that score at three points 3 m around the point, for men who spread out over a
    // position rather than stand on one spot. The planning steps that ask for a unit's view also
    // hand a first flag before this one, which no rule of the game gives a meaning; it is not
    // taken.
    float SightScoreAt(float px, float py, bool spread = false);

    // --- Placement and passability. ---
    bool MayDeployAt(float px, float py, Unit* carrier);
    // Turns the unit towards the point, or moves it there in set-up; 0 only when a move is refused.
    uint8_t RepositionTo(float px, float py, bool move, Unit* carrier, bool skipTest);
    void LeaveFloor() { heightAboveGround = 0.0f; }
    // Drops a height above ground that the terrain under the unit cannot hold.
    void SettleHeightAboveGround();
    // Sends a unit that must get away to the nearest spot it may enter.
    void BailOut();

    // --- Terrain under the unit. ---
    // A bridge type as the unit meets it: the deck on it, the water or road under it.
    int32_t EffectiveBuildingTerrain(int32_t type) const;
    // How a movement value carries onto the next terrain type (0 where a bridge cannot be left).
    // The unit's own terrain here is the map's type under it, the bridge itself for a unit
    // beneath one: the water or road that unit meets would hide which bridge it is leaving.
    float BridgeTransitionFactor(float value, int32_t nextType, float* outFlag) const;
    void TerrainDescriptionText(PString& text, int32_t* icon) const;
    void TerrainDescriptionAtPoint(PString& text, float px, float py, int32_t* icon);

    // --- Per-step bookkeeping. ---
    void ClearTurnFields()
    {
        secondCountdown = 0.0f;
        lastStep = 0;
    }
    void RunDownSecondCountdown(int32_t now);
    // How many steps of motion an active unit makes to reach the step from its step counter.
    int32_t MotionStepsTo(int32_t step) const
    {
        const int32_t due = step - static_cast<int32_t>(lastStep);
        return active && due > 0 ? due : 0;
    }
    // The step's fire record: code 1 a shot left this step, 2 none did (the fired flag drops).
    void RecordFireStep(int32_t code);

    // --- Replanning a blocked route. ---
    void ProbeAhead();
    // True when the path was replaced or cleared, false when a later step should try again.
    // Every search of one attempt starts where the unit stands (or, on a vehicle's first last
    // try, off its nose or tail), also the search for a way to the end of the path when neither
    // the first waypoint nor the next change of order can be reached: a failed search leaves no
    // route whose end could serve as a start. A way round to a later waypoint keeps the first
    // waypoint's own order on its legs.
    bool ReplanBlockedRoute(bool giveUp, bool narrow, bool lastTry);
    // The first waypoint gives way to the route's points, the rest follow while room remains.
    void ReplaceFirstLegWithRoute(const RouteRecord& route, int32_t orderType);
    // A found route becomes the waypoints (at most 50), each of the order type; the last one is
    // marked as the end of the order.
    void SetRoute(const RouteRecord& route, int32_t orderType);
    // Sets every figure's stance to the value; a squad's leading figure in the middle of a throw
    // keeps its throwing stance until the throw's timer has run out. No rule of the game calls it
    // yet: the kinds set their figures' poses through their own operations.
    void SetStanceAll(int32_t value);
    // Backs the unit out along the freest heading near its own: the first waypoint becomes the
    // end of that line. False, with nothing changed, when every heading is blocked.
    bool EscapeBlockedPosition(bool narrow);

    // --- Fields. Unit links hold stored ids between reading and ResolveReferences. ---
    Unit* target = nullptr;
    // The target as it stood when the turn began (the second target): the one a unit has held
    // since before this turn's orders. Cleared when that unit leaves the battle.
    Unit* turnStartTarget = nullptr;
    // The target as last ordered (the third link); cleared when an order says so.
    Unit* orderedTarget = nullptr;
    Unit* headquarters = nullptr;
    // Also the superior: the formation headquarters a unit answers to, or a crew's vehicle.
    Unit* linkedUnit = nullptr;
    uint8_t leadership = 0;
    float x = 0.0f;
    float y = 0.0f;
    float facing = 0.0f;
    // With the wanted value, the aim pair that snapshots keep.
    float barrelElevation = 0.0f;
    float wantedBarrelElevation = 0.0f;
    // Also the appearance counter: the step at which a unit (a fresh crew) comes into view.
    uint32_t timeStamp = kNoTimeStamp;
    float heightAboveGround = 0.0f;
    int32_t casualties = 0;
    int16_t recordedCasualties = 0;
    float stress = 0.0f;
    uint8_t active = 0;
    // The unit cannot move under its own power (CanMoveNow is false): a vehicle whose running gear
    // is shot away, blown by a mine or stuck fast where it bogged; a gun whose crew is down to one
    // man. What the screens tell as "IMMOBILIZED".
    uint8_t immobilised = 0;
    // A crewed weapon knocked out by fire (the infantry hit rule): its crew has gone off as a team
    // of its own. Says nothing of whether the unit can move; streamed beside the byte above.
    uint8_t weaponKnockedOut = 0;
    uint8_t pendingChange = 0;
    // Beside the place and the active byte: every sight line's search for screening vehicles
    // reads the three.
    uint32_t removed = 0;
    uint32_t word = 0;
    uint8_t areaTarget = 0;
    uint8_t turnStartAreaTarget = 0;
    // The smoke choice of the last SetTarget (the player's smoke order, or the computer's screen):
    // the unit fires smoke rounds at its point, and drops the point when none are left. Kept at
    // the turn's start.
    uint8_t smokeFire = 0;
    uint8_t turnStartSmokeFire = 0;
    // The area variant flag: the variant of area fire the target-armour order chooses, and a
    // spotter's fire called from off the map (its rounds fall wider). Dropped with the area target
    // when no round is left for it.
    uint8_t offMapFire = 0;
    // Also target-was-absent: the target's active byte was clear when it was chosen.
    uint8_t keepTarget = 0;
    // Set by the player's hold-fire order; only the player's orders clear it (see HoldsFire).
    // Stored in the first of the unit record's reserved bytes, which older records leave 0.
    uint8_t holdFire = 0;
    uint8_t hide = 0;
    uint8_t turnStartHide = 0;
    // A spotter's fire task: idle (none pending) and active.
    uint8_t spotterCallIdle = 1;
    uint8_t spotterCallActive = 0;
    uint8_t exitFlag = 0;
    // 0..3: a change from one unit to the next in the roster opens a new group. Only a scenario
    // or saved game gives it a value; no rule of the game sets it.
    int8_t groupingValue = 0;
    uint16_t ammunition[kAmmoTypes] = {};
    uint32_t lastStep = 0;
    int32_t pauseCount = 0;
    float commandDelay = 0.0f;
    float turnStartDelay = 0.0f;
    // The reaction clock: RollDelay seeds it and it counts up one a step while the unit is in
    // the action; a new target is searched for once it has run long enough (ReactionTimeElapsed).
    // It is read signed (a buttoned-up crew's starts below zero) and stops at kReactionClockTop,
    // so that a unit kept from looking for a long time never sees its wait wrap round to "not yet".
    uint16_t reactionCountdown = 0;
    static constexpr int16_t kReactionClockTop = INT16_MAX;
    RootObject* ownedObject = nullptr;
    // Carried by the stream as a byte of its own; nothing else reads or sets it.
    uint8_t kept = 0;
    uint8_t coverArcSet = 0;
    uint8_t coverArcInForce = 0;
    uint8_t coverArcToEdge = 0;
    uint8_t arcKind = 0;
    // First ray x, second ray x, first ray y, second ray y, relative to the unit.
    float arcX1 = 0.0f;
    float arcX2 = 0.0f;
    float arcY1 = 0.0f;
    float arcY2 = 0.0f;
    int32_t spottedLevel = 0;
    // The two hide flags of the spotting rules: contact lost (the last-known position shows),
    // and found again by a fresh check after that.
    uint8_t contactLost = 0;
    uint8_t refound = 0;
    float lastKnownX = 0.0f;
    float lastKnownY = 0.0f;
    int8_t positionErrorX = 0;
    int8_t positionErrorY = 0;
    int32_t fireFlash = 0;
    uint32_t lastMovedStep = 0;
    // Where the unit may be set up: 0 any zone of its side, 1 to 6 that zone only, 7 only where it
    // stands. The computer's set-up reads it as the scenario gave it and writes 7 on the units it
    // keeps in place, so a unit fixed by the scenario or by the computer is never moved, also
    // after a saved game is read back.
    uint32_t setupZone = 0;
    uint16_t nameCode = 0;
    int16_t firePressure = 0;
    PString15* ownName = nullptr;
    // Set: Initialise stops before the aim, delay and period set-up, and a carrier counts as
    // still for riders getting off. Nothing sets it (the stream does not carry it): it stays 0.
    uint8_t hold = 0;
    uint32_t steadiness = 0;
    float threat = 0.0f;
    float aimTime = 0.0f;
    int32_t quality = 0;
    KillTally killTally;
    KillTally hitTally;
    uint8_t* ownedBlocks[4][17] = {};
    uint8_t* moreBlocks[6] = {};
    uint16_t counters[3] = {0, 0, 0};
    int32_t forceIndex = 0;
    int32_t periodIndex = 0;
    uint32_t smallField = 0;
    uint32_t roundKind = 0;
    SideByte side;
    uint8_t observation = 0;
    uint8_t firedThisStep = 0;
    int8_t retryCounter = 0;
    int32_t routeFailureMark = -9999;
    // The small field that grows with each shot at the same target and is cleared with it. A new
    // engagement takes back the turn-start count only for the unit held at the turn's start; an
    // area target has no unit to match and starts from 0, so a count won on a unit that has since
    // gone does not carry over to a new point.
    int16_t aimCounter = 0;
    uint8_t turnStartAimCounter = 0;
    float areaX = 0.0f;
    float areaY = 0.0f;
    float turnStartAreaX = 0.0f;
    float turnStartAreaY = 0.0f;
    int32_t waypointCount = 0;
    Waypoint waypoints[kMaxWaypoints];
    TurnStartWaypoint turnStartWaypoints[kMaxWaypoints];
    // Fixed when the unit is made: VehiclesAlive counts by it.
    int32_t kind = 0;
    int32_t typeIndex = 0;
    MemberRecord members[3];
    uint32_t formationWord = 0;
    uint16_t rosterNumber = 0;
    float speed = 0.0f;
    float turnSpeed = 0.0f;
    float secondCountdown = 0.0f;
    float nextShotDelay = 0.0f;
    int32_t spotTimer = 0;
    // Steps to the unit's next look round for threats (CheckThreats). A new count is drawn at 80
    // to 239 steps (120 to 279 on the battle's first turn). A hit that shakes a vehicle's crew
    // cuts it to at most 80; a round through its armour sets it to 0, so the crew looks round in
    // the next step.
    int32_t soundTimer = 0;
    // Vehicles: the unit is turning, which the fire rules take as moving and a rider waits for.
    // A vehicle turning in play has a turn speed (IsTurning); only a scenario or saved game sets
    // this byte.
    uint8_t turning = 0;
    uint8_t crewServing = 0;
    int8_t spottingPhase = 0;
    uint8_t orderTypeField = 0;
    int32_t randomSeedWord = 0;
    // The unit's counterpart while a TCP/IP turn merge copies the received units over this
    // battle's own: the merge sets it for each received unit, turns the links onto it, and clears
    // it again; at every other time it is null.
    Unit* copy = nullptr;
    uint8_t copyFlag = 0;
    uint8_t linksAreCopies = 0;
    // Set by the kinds while a new engagement should keep the aim already taken.
    float aimHold = 0.0f;
    // Cleared when a shot leaves.
    uint8_t firePending = 0;
    // Vehicles: only the hull-down turret shows; a long-range gun; fired since the phase began;
    // the crew is out of the vehicle. Nothing sets hiddenHull or longRangeGun (the stream does not
    // carry them): they stay 0, and a vehicle is hull down only toward a unit (IsHullDownTo).
    uint8_t hiddenHull = 0;
    uint8_t longRangeGun = 0;
    uint8_t shotThisPhase = 0;
    // No rule of the game sets crewOut: it stays 0, and every test that reads it (the crew's call
    // after a round, the reaction wait, the panel) takes the crew as aboard. A squad manning a gun
    // is crewServing, which is another thing and has no say in those tests.
    uint8_t crewOut = 0;
    // Aircraft: how the attack run stretches the distances and flight times of its shots; the
    // air kind keeps it current.
    float attackRunFactor = 1.0f;
    // Ids of the five links as read, before ResolveReferences turns them into units.
    int16_t storedLinks[5] = {};
    // Cleared while the move speed is asked at a trial position.
    uint8_t moveTestGuard = 1;
    uint8_t bailedOut = 0;
    // Set by a vehicle while it tests the ground ahead.
    uint8_t probing = 0;
    // Infantry waiting off the map: steps until it comes on (below -1 it never will).
    int16_t arrivalCountdown = 0;
    // Filled by the kinds: a vehicle's two passengers, and the kind's own flag byte that the order
    // checks read (for vehicles also the target choice).
    Unit* passengers[2] = {nullptr, nullptr};
    uint8_t kindOrderFlag = 0;
    // The computer player's marks: the unit may lead its group toward an objective; its facing
    // is left alone at set-up.
    uint8_t mayLead = 0;
    // Nothing sets noTurn yet: the computer's set-up turns every unit it may move.
    uint8_t noTurn = 0;
    // The set-up menu's fix toggle (7 or 0), read only for that row's picture and not saved. Where
    // a unit may be set up, and whether it is held where it stands, is its set-up zone.
    int32_t deploymentState = 0;
    // A unit that is to leave the battlefield over its own edge. No rule of the game sets it yet:
    // the planner's withdrawal toward the edge waits for one.
    uint8_t withdraw = 0;
    // Set when the planner re-planned the unit's passengers this turn.
    int32_t replanWord = 0;
    // Scratch of the computer's position search: the sort key of an enemy.
    float planningKey = 0.0f;
    // Where the unit last stood in the battle's unit list: the sight cache names pairs by it.
    int32_t listIndexHint = -1;
    // The unit's place in the list (-1 when not in it), checked against the hint first: sight
    // and the replay order ask for it many times a step, and a place changes only with the list.
    int32_t IndexIn(const ObjectList& units);
    // How many units made as vehicles are alive in the program (a unit's kind is fixed when it
    // is made). Only vehicles screen sight lines, so with none alive a search for screening
    // units has nothing to find and need not look at the list.
    static int32_t VehiclesAlive();
    // How many units have been made in the program so far. A unit made since some count may
    // stand at the address of one deleted before it, with another kind.
    static uint64_t UnitsMade();

  protected:
    // Every kind's constructor runs this first; a Unit is never made by itself.
    explicit Unit(int32_t unitKind);
    // Re-seeds the shared generator from a name code and formation word and rolls the three
    // counters again; infantry riding a carrier pass the carrier's values.
    void RollCountersFromSeed(uint32_t seedNameCode, uint32_t seedFormationWord);

    // The weapon and basic load of the unit's type record (221 and 0 for kinds without one).
    void TypeWeaponAndLoad(int32_t* weapon, int32_t* load) const;

  private:
    // Whether the unit was made as a vehicle and so counts in VehiclesAlive until it goes.
    bool countedAsVehicle_ = false;

  protected:
    // What a vehicle hands to GetAmmoLoadout beside the counts; null for the other kinds.
    void* ammoExtra = nullptr;
};

// Range class 0..35 of small-arms fire at the distance: closer is deadlier, shorter at night.
int32_t RangeBandValue(float distance);
// How much a round kind spreads over a long flight: 1 for kind 2, 1.2 for kind 3, else 1.4.
float RoundSpreadFactor(int32_t roundKind);
// The projectile's look for a shot kind; the attack value counts for bursts only.
uint16_t ProjectileModelCode(int32_t shotKind, int32_t weapon, float attackValue, SideByte sideByte);

// The best target a search has been offered by ScoreAgainst so far, and its score (-1 none).
extern float gBestTargetScore;
extern Unit* gBestTargetUnit;
// The shooter of the round being resolved, credited with what it does; null at other times.
extern Unit* gFiringUnit;
// Passes the two flags of DetachFromAttackers to the visit of each unit.
extern bool gDetachVoiceFlag;
extern bool gDetachKeepAircraftFlag;
// Set by whatever changes what the replay shows of a unit during its step.
extern uint8_t gUnitChanged;
// The way at the position the move speed was asked for is blocked. The escape search of a
// blocked route tests it; neither kind's move-speed evaluation sets it (a vehicle in the way
// slows or stops the speed itself), so it stays clear.
extern uint8_t gMoveBlocked;
// The redraw flag of the battle screen's unit panel.
extern bool gUnitPanelRedraw;
