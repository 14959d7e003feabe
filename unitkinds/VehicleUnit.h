#pragma once
#include <cstdint>
#include <memory>

#include "unitkinds/HitLocationMemo.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

class EscapeNode;
class PictureResource;
struct EscapeSearch;
struct VehicleTypeRecord;

// What a struck plate is made of, beside its armour value.
struct StruckPlate {
    // Line-of-sight thickness over the round's calibre (0 for a calibre of 0).
    float thicknessRatio = 0.0f;
    // Brinell hardness of the plate and whether it is face-hardened.
    int32_t hardness = 250;
    bool hardFlag = false;
    bool specialPlate = false;
};

// The notices of the battle's hit report that the vehicle's hit rules set (flag places).
enum VehicleHitNotice : int32_t {
    kWeakSpotNotice = 0,
    kPartialNotice = 1,
    kSpallNotice = 2,
    kDeflectionNotice = 3,
    kImmobilisedNotice = 4,
    kGunDamagedNotice = 5,
};

// Tanks, light armour, gun carriers, trucks and pillboxes: the unit of stream kind 1, described
// by one row of the vehicle type table. A vehicle is also built as a temporary, never placed on
// the map, to rate a type.
class VehicleUnit : public Unit {
  public:
    static constexpr int kPillboxClass = 6;

    VehicleUnit();
    ~VehicleUnit() override;
    VehicleUnit* AsVehicleUnit() override { return this; }

    // --- The vehicle's record in the game-state stream and its three unit links. ---
    // The base record, then the vehicle's own fields; the links are written as unit ids.
    void Write(FileStream& stream) override;
    // Fails with the stream's error when the type names no vehicle row (the record's length
    // depends on the type); the links stay ids until ResolveReferences.
    void Read(FileStream& stream) override;
    void ResolveReferences(Scenario* scenario) override;
    void LinkReferencesToCopies() override;
    void UnlinkReferencesFromCopies() override;
    void DropStaleReferences(const PointerList& list) override;

    // Sets the vehicle up for a type at a place; the type's row must exist.
    void InitialiseFromType(int32_t type, int32_t newForceIndex, int32_t newQuality, float px, float py,
                            float newFacing);
    // Copies the vehicle's own state from another vehicle, field by field: crew, weapons, hit
    // and damage state, motion, threat scan and action-phase state, and its links to other
    // units. The model and figure pictures each vehicle loaded for itself stay with it.
    void CopyOwnFields(const VehicleUnit& from);

    // --- Overrides of the unit's slots. ---
    // Loads the model textures of the own and the believed types, and the crew's figures.
    void InitialiseForType() override;
    // The type's main-weapon load, and the three small-arm round counts into the byte list.
    void GetAmmoLoadout(uint16_t counts[kAmmoTypes], void* extra, int32_t roundSelector) override;
    // Vehicle crews dress by the force's vehicle period, unless the type dresses them as the force.
    void RefreshPeriodIndex() override;
    // Rank tier: 2 leading other units, 1 armed, else 0.
    int32_t GetCommandTier() override;
    // Light driven vehicles 3, class 4 (tracked) 2, anything else 4.
    int32_t GetPlanningClass() override;
    // GetMainWeaponClass: the type's signed main-weapon class.
    int32_t GetSupportRoundKind() override;
    int32_t GetMarkerClass() override;
    // AddAmmunitionValue: adds the vehicle's value, scaled by the rounds left, to the totals.
    bool AddAmmunitionValue(int32_t* currentTotal, int32_t* fullTotal) override;
    float GetFightingStrength() override;
    int32_t GetBasicLoad(int32_t* load) override;
    // UpdateFireMode: the base target rule, then whether the main gun engages.
    bool SetTarget(Unit* unit, float px, float py, int32_t smoke, int32_t mode) override;
    // The crew of the type less the casualties, without a lower bound.
    int32_t GetRemainingMen() override;
    // Variant 0 the own type, others the type the viewer believes; thorough asks for all round.
    bool IsArmored(int32_t variant, int32_t thorough) override;
    // SetMovementOrder: every waypoint takes the order; legs that run from the threat reverse.
    void SetMovementOrder(Unit* threat, int32_t orderType, bool insert, float px, float py) override;
    bool IsSeenByViewer() override;
    int32_t GetWeapon(int32_t* weapon, int32_t* shotKind, int32_t variant) override;
    // CanCarry: whether the infantry unit may board now.
    bool CanCarry(Unit* passenger, int32_t checkDistance, int32_t largeOk) override;
    int32_t ChooseAmmunition(Unit* target, int32_t flag) override;
    void TakeHit(float strength, int32_t blastCount, ShotRecord* item) override;
    // CanUseTopWeapon: the out flag takes whether the hatches are closed.
    bool CanUseTopWeapon(bool* buttoned) override;
    void AppendDisplayName(PString& text, bool longForm) override;
    float GetAttackValue(float value, int32_t* bestClass, bool noTime, bool scaleByQuality) override;
    bool IsWithinWeaponRange(float distance, int32_t flag, float factor) override;
    bool HasAnyWeaponMount(int32_t flag) override;
    bool HasWeapon(int32_t variant) override;
    void AdvanceMotion(int32_t step, int32_t now, int32_t steps) override;
    bool HasFiringWeapon(bool includeKind4, bool ignoreFlag16) override;
    BattleEvent* SaveSnapshot() override;
    void RestoreSnapshot(BattleEvent* record) override;
    // Whether restoring the record silences the vehicle's running sounds: it leaves, hides, or
    // drops out of the viewing side's sight.
    bool SilencedByRestoring(const BattleEvent& record);
    // DropBlockedWaypoints: a vehicle that may not move forgets its path.
    void DropBlockedWaypoints() override;
    bool CanBearOnPoint(float px, float py) override;
    // IsSteady: not driving with its orders in force.
    bool IsSteady() override;
    // The distant shape or the model with its crew, by how well the viewer knows the vehicle and
    // how large it shows (view size), then the smoke column of a burning vehicle.
    void Draw(bool partlyOutside, float sizeScale, float viewSize) override;
    // The translucent patch under the vehicle from the footprint its model left.
    void DrawShadow(float sizeScale, bool partlyOutside);
    // The replay's armour hit report over the vehicle, for 161 steps from the hit.
    void HitReportText();
    // The state, morale, mobility and armament label over the vehicle.
    void AppendStatusText() override;
    // The own type's model code after the date substitution.
    int32_t ModelType();
    // The men who show in the hatches of the drawn type's model at the visible status.
    void DrawCrewFigures(int32_t visibleStatus, int32_t drawnType, bool partlyOutside, float figureViewSize);
    // The face of the man at the crew position: one of the faces with a picture, his for the battle.
    int16_t CrewFace(int32_t position) const;
    void DrawSmokeColumn();
    // With copy set, a fresh vehicle of the type is rated, so that only the type counts.
    float GetValue(int32_t useCopy, int32_t unused) override;
    // GetAvailabilityFactor: how readily the type is to be had in the scenario. The scenario's
    // rarity setting (the battle byte) decides it as it does for infantry: 2 none, 1 the type's
    // per-battle byte (saved with the battle exactly under that setting), else its dates.
    float GetAvailabilityFactor() override;
    bool IsEffective() override;
    void MovePassengers() override;
    void SaveTurnStartState() override;
    // UnloadAll: the riders are put down where the vehicle stands and leave with it.
    void RemoveFromBattle() override;
    // Advances the three animation phases.
    void PrepareTurn() override;
    bool IsSquad() override;
    bool CanFireFromPosition() override;
    // The carried units ride along to the new place.
    void SetPosition(float newX, float newY) override;
    // The vehicle's own move, then each carried unit plans its own.
    int32_t PlanMovement(bool wideSearch, bool noBar) override;
    // 4 for a vehicle that can move and has a gun to use, else 0.
    int32_t GetSupportRole() override;
    // UpdateGroundTilt: pitch and roll from the ground where the vehicle stands; the picture of one
    // seen elsewhere leans with the ground where it is drawn.
    void UpdateGroundTilt(bool apply) override;
    float GetTiltAlongTurret() override;
    // The base roll, taken 240 steps lower for a buttoned-up crew (not a pillbox's): its reaction
    // clock counts up from there, so a crew looking out through its vision blocks acts that much
    // later.
    void RollDelay() override;
    // GetTurnRate: degrees per step.
    float GetTurnRate() override;
    void SaveTransportLinks(BattleEvent* record) override;
    void RestoreTransportLinks(BattleEvent* record) override;
    float GetAimTime(bool randomise, bool quick) override;
    // GetReloadTime: seconds for the main weapon, at most 640.
    float GetFireRange(bool randomise, int32_t flag) override;
    // Metres per step. The out value takes the height above ground first; crossing onto or off a
    // bridge may change it (the order step then moves the vehicle to the matching point).
    float GetMoveSpeed(float* outHeight) override;
    bool CanFireAtTarget(int32_t* ammunition) override;
    // Slot 105: out of the battle; a burning wreck's smoke changes the sight lines around it.
    void Deactivate() override;
    // GetAuxCode.
    int32_t GetOpticsClass() override;
    bool CanCommand() override;
    bool HasOptics() override;
    // GetRoofVulnerability: the worth as the target of an attack from above of the kind, less
    // for a roof thick enough to stop it.
    float RollValueAtPosition(int32_t attackKind) override;
    // An armoured wreck neither burning nor abandoned still counts as there.
    bool IsPresent() override;
    // A towed load moves only with its crew aboard.
    bool IsMobile() override;
    // CanObserve: with optics, open or a pillbox; a closed crew only its target.
    bool CanObserve(Unit* other) override;
    // GetUnreportedCasualties: the men lost that no report has counted yet, never below 0.
    int32_t GetUnreportedCasualties() override;
    bool IsHeadquarters(int32_t* level) override;
    // UpdateMorale: the spotted status settles, riders are seen with the vehicle. The engine's
    // note goes out again, and the vehicle is marked changed, when its spotted level or either
    // hide flag differs from what it was before the update.
    void UpdateSpottedLevel(bool reset, bool evenWhenAbsent) override;
    // Slot 140: the observer's sight and hearing distances bent by the crew's view and motion.
    void ApplyFireModifiers(Unit* observed, float* sight, float* hearing) override;
    // A buttoned-up crew sees only what stands out clearly.
    bool CanSee(Unit* other) override;
    // GetVisibilityLevel: how well the viewer (or any enemy) sees this vehicle. Tall crops halve
    // the silhouette of a vehicle that is not hiding; a vehicle never stands inside a building, so
    // no building test enters.
    int32_t ComputeSpottedLevel(bool atTurnStart, Unit* viewer) override;
    // GetSpottingRange: metres at which the viewer spots this vehicle.
    float GetSpottingRange(Unit* viewer) override;

    // --- The type and what the enemy believes it to be. ---
    // The type row of the vehicle.
    const VehicleTypeRecord& Type() const;
    // Variant 0 the own type; otherwise the type the viewer's knowledge shows (variant 2 as the
    // viewing side sees it now, others by the status held).
    const VehicleTypeRecord& GetTypeRecord(int32_t variant);
    // Best type of the family for the date (-1: no row); out score = best - 2, -1 when none is in
    // date (an out-of-date row scores a flat 1, the first wins; -99 each in a strict search).
    static int32_t FindTypeForDate(bool strict, int32_t date, uint32_t family, int32_t* outScore);
    void SetBelievedTypes();
    uint32_t GetApparentFamily();
    uint32_t GetGenericType(bool believed);
    // 0 roofed over, 1 half open, 2 open above.
    int32_t GetArmorCoverage(int32_t variant);
    bool GetTurretTraverseClass() const;
    bool HasHeavyWeapon(int32_t variant);
    bool HasRadio() const;

    // --- Movement. ---
    bool IsReversing() const;
    static float PassengerWeight(Unit* passenger);
    float GroundPressure() const;
    static float TerrainTurnFactor(int32_t terrain);
    // Degrees per step the turret turns.
    float TurretTraverseRate();
    // How this vehicle (found near the mover) stands in its way: 0 not at all, 1 to be pushed,
    // 2 a standing obstacle, 3 no way past.
    int32_t ClassifyBlocker(VehicleUnit* mover);
    // Slows the vehicle for the turn at its next waypoint; true when it cut the corner (the
    // waypoint is dropped). The order step asks it once a step, after the speed is set.
    bool SlowForTurn();

    // --- The movement step. ---
    // One step toward the first waypoint: turn, speed, arrival, waiting for friends or making
    // a smaller idle one give way, pushing aside, bogging.
    void ExecuteOrder() override;
    // Without an order the vehicle rolls out what speed it has. turnHull: the hull also turns by
    // the turn speed, for callers outside the unit's own step (which turns every active unit
    // once after its kind's step).
    void CoastStep(bool turnHull);
    // Shoves the unit in the path aside, 2 x the speed, off the line of travel.
    void PushAsideUnit(Unit* unit);
    // The hull is not swung onto the path while moving (emplaced guns, pillboxes).
    bool KeepsFacingWhileMoving() const;
    // The facing, turned round while reversing.
    float DirectionOfTravel() const;
    // Ground tilt and riders follow the vehicle after it moved.
    void AfterMoveStep();
    // Part of the movement step short of the waypoint; false when the step ends there.
    bool MoveTowardWaypoint(VehicleUnit* blocker, float going, bool keepsFacing);
    // A single waypoint 5 m aside for a blocking friend; false when it may not stand there.
    bool TellToGiveWay(VehicleUnit* blocker);
    void ArriveAtWaypoint();
    void StopAfterBogging();

    // --- Phase hooks and small overrides. ---
    float GetEyeHeightOffset() override;
    bool IsWaitingOffMap() override;
    // MarkInactive: an active vehicle clears its casualties, an inactive one is marked.
    void ReturnWounded(bool value) override;
    // The three special-round counts refill by the side's supply level too.
    void RefillAmmunition() override;
    void ResetState() override;
    bool HasAmmunition() override;
    bool CanMoveNow() override;
    // CanMoveIgnoringBogged.
    bool CanMoveAtAll() override;
    void BeginActionPhase() override;
    // The turret's heading.
    float GetHeading() override;
    // CanObservePoint: in sight, on the map, and near or within the main weapon's reach.
    bool IsPointInFireRange(float px, float py, int32_t flags) override;
    void ClearWaypoints() override;
    // PassToCarried: the vehicle's own, then each rider's.
    void DetachFromAttackers(bool flagA, bool flagB) override;
    // UpdateSightWhileMoving: a wreck rolls out; a burning one shifts the sight lines.
    void UpdateWhileAbsent() override;
    void SettleTick(uint32_t finalPass) override;
    // PostEngineSound: each side that hears it gets the engine's sound for the moving state.
    void PostEngineSound(int32_t moving) override;
    // PlayEngineSound: the viewing side hears the engine at once.
    void PlayEngineSound() override;
    // Plays a sound at once, not recorded for the replay, where the viewing side places the vehicle;
    // a looping one (the engine) follows the vehicle instead.
    void PlaySoundNow(uint32_t number, uint16_t code, bool looping = false);
    // The count after a refill of a load by the supply level (0 plenty to 5 scarce).
    static uint8_t RefilledRounds(uint8_t count, int32_t load, int32_t level);
    // The speed carried over from the last phase: a waypoint where it takes the vehicle.
    void InsertMomentumWaypoint();
    // Active, not immobilised and not a towed load.
    bool EngineSounds();
    // 0 when the side does not make the vehicle out; the idle engine when standing.
    int32_t EngineSoundNumber(SideNumber listening, int32_t level, bool moving);
    // How well the side knows the vehicle: 5 for its own.
    int32_t ListeningLevel(SideNumber listening);
    // The engine only runs (the vehicle stands still).
    bool QueryEngineSoundKind();
    void PostSmokeDeviceSound();
    // The flag, or a target, with a crew mostly under armour and a gun or a machine gun to use.
    bool HasUsableWeaponForTarget(bool flag);

    // --- The per-step update. ---
    // Slot 95: the vehicle's whole step.
    void UpdateBehaviour() override;
    void StepUpdate();
    // The action mode of a fire intent (0 nothing, 1 may fire, 2 stop to fire) and a move
    // intent (0 cannot, 1 hold, 2 engage from halt, 3 move): 0 idle, 1 move, 2 halt and fire,
    // 3 hold and fire, 4 move and fire, 5 stop to fire.
    int32_t CombineIntents(int32_t fire, int32_t move);
    // A vehicle without a gun halts to rake close infantry with its machine guns.
    bool SecondaryHaltsToFire();
    int32_t GetMoveIntent();
    int32_t GetFireIntent(int32_t move);
    // The hunt's point is looked over once it is this close.
    bool HuntPointReached(float px, float py);
    int32_t ExposableCrewHeads() const;
    bool TurretCanBear(float px, float py);
    bool ShouldTurnHullToTarget(int32_t mode);
    void PointTurretAt(float px, float py);
    float TraverseDirection(float wanted);
    void TraverseTurretToward(float px, float py);
    void AdvanceTurret();
    void ReturnTurretHome();
    // Rounds a rocket or rapid-fire main weapon lets go at the distance.
    static int32_t ShotsForRange(float d);
    void RollBoggedOutcome();
    // Opens up (false) or buttons up (true); the code says why (0 open, 15 and 20 button up).
    void ChangePosture(bool buttonUp, int32_t code);
    void ResetFirePlan(float value);
    void PeriodicMoveCheck();
    void AfterFiringStep();
    bool SeesEnemyInfantryWithin(float range);
    void UpdateCrewPosture();
    void TurnToFaceCheck();
    void RetargetSoftTarget();
    // Fires the main gun once it bears on the point; true when a shot left.
    bool FireWhenLaid(float tx, float ty);
    void EndOfStep(bool fired, bool movingBefore, bool reissue);
    void FireCloseDefenceWeapon();
    // The target of the step (pass 1 forces a search); true when a search ran.
    virtual bool ChooseTargetThisStep(int32_t pass, Unit* previous);
    // The chance of an attack on the target from here with the ammunition chosen against it.
    virtual float ScoreFireOption(Unit* other);

    // --- The threat reaction. ---
    // What one scan of the enemies keeps: the worst so far, its danger, whether it is a spotter
    // calling fire and whether it aims at this vehicle; full for a scan that may overlook some.
    struct ThreatScan {
        Unit* worst = nullptr;
        float danger = 0.0f;
        bool spotter = false;
        bool aiming = false;
        bool full = true;
    };
    // Slot 96: ReactToThreats.
    void CheckThreats() override;
    // Rates the enemies and, when the worst is serious, faces it, backs off, lays smoke or makes
    // for ground it cannot see; a crew standing on burning ground gets out.
    void ReactToThreats();
    // Rates one unit of the battle as a danger during a scan.
    void RateThreat(Unit* other);
    // A scan of the battle's units from cleared values.
    void ScanThreats(bool full);
    // The vehicle already makes for a waypoint within 100 m that the worst cannot see.
    bool WaypointIsHidden(Unit* worst);
    // Smoke, then a route to the nearest ground the worst cannot observe, forward or backing;
    // urgent backs straight away when there is none. heading: toward the worst (degrees).
    void PlanEscape(Unit* worst, bool urgent, float heading);
    // Grows the search tree at the node: one child (narrow) or three (wide) on a leaf, else the
    // expansion passes to each child in turn until a hidden point is found.
    void ExpandEscapeNode(EscapeSearch& search, EscapeNode* node, bool wide);
    // The danger of the shooter's fire, its mounts' included, to this vehicle with the
    // ammunition kind.
    virtual float MountFireDanger(Unit* shooter, int32_t ammunition);
    ThreatScan threatScan;

    // --- Weapons. ---
    void GetMainWeaponRanges(float* outMinimum, float* outMaximum);
    // Crew free to serve the gun: 0 to 3.
    int32_t ReadyCrew() const;
    bool CanBearOn(float px, float py, bool halve);
    // How far the fixed gun traverses on the side of the point, as CanBearOn takes it (halved
    // when asked); 180 for a gun that is not limited.
    float FixedGunArc(float px, float py, bool halve);
    bool HasUsableSecondary(bool forFire = true);
    // One step of the three small-arms mounts: reload, search in the arc, fire every usable gun.
    void FireSmallArms();
    // A target for a mount in the arc and range: the area target first, else the best enemy the
    // crew sees (only the own target for the turret mount); false when there is none.
    bool FindSmallArmsTarget(float direction, float arcHalfWidth, float range, bool turretMount, Unit** out,
                             bool hullMount, bool antiAir);
    // Close targets are fired at faster: the reload time's factor at the distance (m).
    static float SmallArmsReloadFactor(float distance);
    int32_t UsableGunsMount0();
    int32_t UsableGunsMount1(bool forFire);
    int32_t UsableGunsMount2(bool forFire);
    void ToggleHatch(bool announce, float holdTime);
    // Whether the crew can fight from the vehicle as it moves; no step of the game asks it yet
    // (why is told where it is defined).
    bool TestEngageRule();
    void ScaleByClass(float* value, bool immobile, bool special);
    void SetEngageFlag(uint8_t value) { engage = value; }

    // --- Passengers. ---
    // The passenger takes the vehicle's place and heading.
    void CarryAlong(Unit* passenger);
    void AddPassenger(Unit* unit);
    void RemovePassenger(Unit* unit);
    // Closes an armoured vehicle up (the riders are left where they stand) or opens it.
    void ToggleClosedUp();

    // --- Turn state. ---
    void AdvancePhases();

    // --- Aspects and hit locations. ---
    // The other unit sees the vehicle and its lower hull is hidden from it; never for class 6.
    bool IsHullDownFrom(Unit* other);
    // The mount tests: how many guns of the mount can fire now (0 none).
    int32_t FirstMountRounds();
    int32_t SecondMountRounds(bool forFire);
    int32_t ThirdMountRounds(bool forFire);
    // The main weapon or a mount can fire.
    bool HasUsableGun(bool forFire);
    // A flame weapon, as the main weapon or on a mount.
    bool HasSpecialWeapon(int32_t variant);
    // Slot 114: the mounts' share of the fire option plus the main weapon's.
    float ScoreMountFire(Unit* target, int32_t kind, bool wide, bool substitute, bool morale,
                         int32_t selector, int32_t armourVariant, bool closeBonus) override;
    bool HasTurret() const { return GetTurretTraverseClass(); }
    // The small arm of the bow mount (73: none).
    int32_t BowSmallArm() const;
    // Bow guns that can fire now: none with casualties, emplaced or without their rounds.
    int32_t UsableBowGunCount();
    // Only the turret shows from the point: the hull is below the crest between them.
    bool IsHullDownTowardPoint(float px, float py);
    // Clear sight to the other unit with this vehicle hull-down toward it (and the other toward
    // this one when it is a vehicle); never for a pillbox.
    bool HasLineOfSightTo(Unit* other);
    // The turret's heading on the map: the facing plus the turret angle, 0 to 360 degrees.
    float ComputeHeading() const;
    // The aspect (0 front, 1 side, 2 rear) the point sees of the hull, or of the turret when
    // asked and there is one. With split the quartering angles give a side share in sideShare;
    // without sideShare a draw below that share makes the aspect the side. Without split: front
    // or rear only.
    int32_t ClassifyAspect(float px, float py, bool useTurret, bool split, float* sideShare);
    void GetHitLocations(int32_t typeVariant, Unit* shooter, bool rearRows, float hitFactor, bool hullDown,
                         float* armour, int32_t* intDescriptors, uint8_t* byteDescriptors, float* shares,
                         float* slopeFactors, int32_t* count, float calibre) override;
    // The same, always worked out (GetHitLocations may answer from a hit location memo).
    void GetHitLocationsWorkedOut(Unit* shooter, bool rearRows, float hitFactor, bool hullDown, float* armour,
                                  int32_t* intDescriptors, uint8_t* byteDescriptors, float* shares,
                                  float* slopeFactors, int32_t* count, float calibre,
                                  int32_t typeVariant = 0);
    // GetHitLocations for a caller that reads only the rows with a share: a row without one may
    // be left at zero rather than struck, unless striking it draws from the generator.
    void GetSharedHitLocations(Unit* shooter, bool rearRows, float hitFactor, bool hullDown, float* armour,
                               int32_t* intDescriptors, uint8_t* byteDescriptors, float* shares,
                               float* slopeFactors, int32_t* count, float calibre, int32_t typeVariant = 0);
    // The worked-out hit locations with what a kept answer needs besides: the rows that may draw,
    // with their parts, aspects and points. With sharedOnly, as GetSharedHitLocations leaves them.
    // The type variant picks whose plates are weighed, as GetTypeRecord reads it: the vehicle's
    // own type (0), or the one its enemy believes it to be, so that an enemy judges a vehicle it
    // has not made out by what it takes it for.
    void WorkOutHitLocations(Unit& shooter, bool rearRows, float hitFactor, bool hullDown,
                             HitLocationMemo::Answer& answer, float calibre, bool sharedOnly,
                             int32_t typeVariant = 0);

    // --- Armour at a struck point. ---
    // The armour value at a point struck from (px, py, height): roof plates for locations 3 and
    // 4, else the plate of the face and location, made thicker by the obliquity of the strike
    // when useSlope is set. mode 2 rates every plate as a small-calibre hit would. roundIndex is
    // the round kind (0..10), roundType the projectile type of its row. The plates are those of
    // the type the variant picks (GetTypeRecord): a round that strikes meets the vehicle's own,
    // the scoring of an enemy those of the type it believes it sees. Mode 0 (the worth of a type)
    // never draws for an extra plate, so that a type's worth is the same each time it is asked.
    float GetArmourAt(float px, float py, float height, int32_t mode, int32_t location, int32_t face,
                      bool useSlope, float calibre, int32_t shotKind, int32_t roundIndex, int32_t roundType,
                      StruckPlate* plate, int32_t typeVariant = 0);
    // How many times thicker a plate meets a round at the obliquity (degrees) than at right angles.
    // Strikes flatter than 80 degrees count as 80 degrees, so that the factor stays finite.
    static float GetSlopeFactor(float calibre, float obliquity, float thicknessRatio, bool specialPlate,
                                bool simple, int32_t mode, int32_t roundType);
    // The chance that a round which penetrates with the ratio of penetration to armour knocks the
    // vehicle out: deeper and more explosive rounds do more, tough vehicles take more. The depth
    // factor is how far the round carries on into the vehicle (its striking velocity in feet per
    // second); hollow charges carry a fixed jet. Only a high-explosive round's row holds its
    // filler (the same field is a penetration figure for the others), so other rounds count a
    // small fixed filler.
    float GetRoundKillValue(int32_t weapon, int32_t shotKind, int32_t roundIndex, float ratio,
                            float depthFactor);
    // Degrees by which the round comes down onto the hull from the point, with the hull's tilt.
    float ImpactAngleFromAbove(float px, float py, float height);

    // --- Damage, crew losses and abandonment. ---
    // One hit's outcome made lasting: crew lost with the chance each, fire, explosion, riders
    // hurt, the crew's decision to leave, hatches and shock. driverSpared puts a loss beside the
    // gunner; singleCasualty lets at most one man fall.
    void ApplyDamage(bool knockOut, bool fire, bool explodes, float crewChance, bool driverSpared,
                     bool singleCasualty, float bailChance, float severity, bool bailAtOnce);
    // 5 the running gear (immobilised), 6 the main gun.
    void DamageSubsystem(int32_t which);
    void RollSubsystemDamage(float strength, int32_t which, float scale);
    // Stress from a hit, more for a vehicle already hurt; hit marks the crew as shaken.
    void AddCrewShock(float amount, bool hit, bool direct);
    // The crew will leave after a delay; a second order to leave only shortens the wait.
    void ScheduleAbandon(float severity, bool urgent);
    void SwerveOnDriverHit();
    // One step of an abandonment under way; true when the crew left in this step.
    bool StepAbandonCountdown();
    // The crew gets out now: the vehicle is left standing and out of the battle.
    void CrewLeaves();
    // Slot 51: a mine went off under the vehicle (lessened makes no difference to a vehicle).
    void TakeMineHit(bool lessened) override;

    // --- Hits from bursting rounds. ---
    // The struck face: 0 front, 1 side, 2 rear. With a side-weight pointer the side chance goes
    // there and the face is 0 or 2; without one the side is drawn.
    int32_t GetHitFacet(float px, float py, bool useTurret, bool allowSide, float* sideWeight);
    // A hit location 0..6 (turret, upper hull, lower hull, two tops, running gear, main gun).
    int32_t RollHitLocation(bool forceGun, bool upperOnly, float sideWeight, bool allowGun, float falloff,
                            ShotRecord* shot);
    // The clang of a round that did not go through.
    void PostImpactSound(float strength, float px, float py);
    void ApplyNonPenetratingHit(float strength, int32_t blastCount, bool frontShield, bool heavyBlast);
    // What a hit does beside the armour: the gun and the running gear, shock, a wreck by blast.
    void ApplyHitAftermath(float strength, ShotRecord* shot, bool penetrated, int32_t chargeKind,
                           int32_t gunMode, int32_t tracksMode);
    bool BlastWrecksVehicle(ShotRecord* shot);
    void WreckAndBailOut();

    // --- Direct hits. ---
    // Where a round striking the vehicle lands: the location, the face, and whether it goes on
    // to test the armour (running-gear and gun hits do not).
    int32_t ChooseDirectHitLocation(ShotRecord* shot, int32_t* face, bool* hits);
    // What one direct hit measured at the struck point.
    struct PenetrationTest {
        float ratio = 0.0f;
        float armour = 0.0f;
        float penetration = 0.0f;
        int32_t roundType = 0;
        int32_t shotKind = 0;
        bool partial = false;
        // The round's striking energy, and its striking velocity (feet per second), which is
        // how deep a penetrating round carries on.
        float impact = 0.0f;
        float depth = 0.0f;
    };
    // A plate with no chance of a weak spot (a pillbox) draws nothing for one.
    bool TestPenetration(ShotRecord* shot, int32_t location, int32_t face, PenetrationTest* out);
    void ResolveDirectHit(ShotRecord* shot, int32_t location, int32_t face);
    void ApplyPenetration(ShotRecord* shot, int32_t location, const PenetrationTest& test);
    // The hit's damage value: the small-arms strength, else the round's burst strength.
    static float ShotDamageValue(const ShotRecord* shot);

    // --- Hull down and spotting. ---
    // The two see each other and this vehicle's hull is hidden from the other.
    bool IsHullDownTo(Unit* other);
    // A ground-level line from the point to the ground under the vehicle is blocked, or a hedge
    // close in front of the vehicle screens its lower hull from the point (always hidden for a
    // vehicle in a hull-down position).
    bool IsHullHiddenFrom(float px, float py);
    // How conspicuous the vehicle is by what it is doing: still, turning, aiming, moving.
    float VisibilityBase(bool atTurnStart);

    // --- Command and reports. ---
    // The vehicle carries a headquarters: the scenario build marks it, and the battle reads the
    // mark back from the stream.
    void MakeCommandVehicle(bool rollLinks);
    // SetWeaponMode: a gun of the kinds that stop to fire puts the crew in its firing posture.
    void SetWeaponMode() override;
    // The replay's hit-report event: kept for the hit report shown over the vehicle. The event
    // carries four values and seven flags; the report's fifth value has nothing to take from it
    // and stays clear.
    void ApplyHitReport(BattleEvent* event);

    // --- Fields, in their stored order. ---
    uint32_t selectedSmallArm = 73;
    uint8_t engage = 0;
    uint8_t mainWeaponOut = 0;
    uint8_t carriedFlag1 = 0;
    uint8_t haltToggle = 0;
    uint8_t carriedFlag2 = 0;
    // The third is the value-exempt flag.
    uint8_t stateFlags[9] = {};
    // 0 or more once the hit code disables the vehicle.
    int32_t disabledMarker = -1;
    int32_t hatchTime = 0;
    // The two passenger links are the base's passengers, which the order checks read.
    float floatPair[2] = {};
    float trackPhases[2] = {};
    // The size roll: a burning vehicle's smoke column, and the reach around it in which sight
    // lines are worked out afresh, grow with the vehicle's silhouette.
    float smokeHeight = 0.0f;
    // The first is the armour-quality factor; the value computation saves and restores all five.
    float conditionFactors[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float randomOffsets[2] = {};
    // The three machine-gun mounts' timers (seconds): each is rolled within the first second when
    // the vehicle takes its type, so that the vehicles of a battle do not all look for targets in
    // the same step; the mounts' fire step counts each down 0.025 a step, a mount looks for a
    // target when its timer stands at 0, and a burst sets the mount's reload there. Saved games
    // and turn files keep them, so a reload runs on across a save as it does across a minute.
    float dutyTimers[3] = {};
    // Rounds a minute of the weapon being fired, which a small-arms burst's strength is scaled by:
    // a machine-gun mount sets it from its base reload time as it fires.
    float fireRate = 0.0f;
    // Degrees relative to the hull, in [-180, 180].
    float turretAngle = 0.0f;
    float turretTurnRate = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    int16_t moveOrderWord = 0;
    uint32_t identityCode = 0;
    // The type an enemy takes the vehicle for: [0] at identification level 4 (the family's best
    // type for the date), [1] at level 3 (its copy), [2] below (the family's generic type).
    uint32_t believedType[3] = {};
    // The placed-by-drag byte: zero when the vehicle takes its type and after every set-up
    // placement (not stored).
    uint8_t placedByDrag = 0;
    uint8_t buttonedUp = 0;
    uint8_t floatPairFlag = 0;
    // The base's emplaced flag: a pillbox never moves.
    uint8_t emplaced = 0;
    int32_t turnStartMarker = -1;
    int32_t animationPhases[3] = {};
    float phaseRates[3] = {};
    // Further fields of the fire and hit rules: the rounds left for ordinary small arms, for
    // machine guns and for flame weapons (the byte list of the loadout); no usable secondary
    // weapon.
    uint8_t specialRounds[3] = {};
    // While set the vehicle reports its carried small arm instead of the main weapon: from a
    // machine-gun mount's target search to the end of its burst.
    uint8_t alternateWeapon = 0;
    uint8_t noSecondary = 0;

    // --- Hit, damage and crew state. ---
    // Knocked out, burning (the smoke column blocks sight), the crew has left, the main gun is
    // wrecked; set only by the hit rules and cleared only by a replay snapshot.
    uint8_t knockedOut = 0;
    uint8_t smoking = 0;
    uint8_t abandoned = 0;
    uint8_t gunDestroyed = 0;
    // The crew is shaken by a hit, and broken by passing the panic level of stress: both make
    // the crew react to the threat at once.
    uint8_t alerted = 0;
    uint8_t forceThreatReaction = 0;
    // The vehicle carries a headquarters (the scenario build marks it; the stream carries it), and
    // may not command (the link is out). No rule of the game sets cannotCommand: it stays 0
    // unless a scenario or saved game carries it.
    uint8_t commandVehicle = 0;
    uint8_t cannotCommand = 0;
    // Steps until the crew leaves the vehicle, -1 when no abandonment is under way; urgent when
    // the crew leaves in a hurry; the unit whose fire drove it out.
    int32_t bailOutDelay = -1;
    uint8_t bailOutFlag = 0;
    Unit* crewUnit = nullptr;
    // Seconds for which the gunner and the driver are taken up (a casualty beside them, the
    // crew getting ready to leave).
    float fireBlockTime = 0.0f;
    float moveBlockTime = 0.0f;
    // The last hit report the replay ran: five values and seven flags, and its step (-1 none).
    int32_t hitReportValues[5] = {};
    uint8_t hitReportFlags[7] = {};
    int16_t lastHitReportStep = -1;
    // The pictures of the four model variants (own type, best type for the date, its copy, the
    // generic type) and of the crew's two figures; empty where a picture did not load.
    std::unique_ptr<PictureResource> bodyTextures[4];
    std::unique_ptr<PictureResource> seasonTextures[4];
    std::unique_ptr<PictureResource> partTextures[4][16];
    std::unique_ptr<PictureResource> crewFigureTextures[2];
    uint32_t crewFigureNumbers[2] = {};

    // --- Action-phase state, stored with the vehicle's record. ---
    // Steps before the next turn-to-face check; steps to wait before the crew may open up.
    int32_t faceCooldown = 0;
    int32_t waitSteps = 0;
    // Set when the vehicle is marked out of the battle; the turret may go home and the vehicle
    // move off; stuck in soft ground; it was moving and turning when the phase ended; the gun
    // is ready to fire.
    uint8_t inactiveMark = 0;
    uint8_t mayReposition = 0;
    uint8_t bogged = 0;
    uint8_t movingAndTurning = 0;
    uint8_t weaponsReady = 0;
    // Steps for which an enemy in reach keeps the vehicle where it is.
    uint16_t rangeQuietTimer = 0;
    // Kept only for types of sub-class 4 and 5.
    float extraFloat = 0.0f;
    // Ids of the two passengers and the crew unit between reading and ResolveReferences.
    int16_t storedVehicleLinks[3] = {};
    // Not stored: gave way once in this blocking episode; the crew may not show itself this
    // phase; steps of the engine-sound and close-defence duties.
    uint8_t givenWayOnce = 0;
    // The last shot left while the vehicle moved.
    uint8_t firedOnMove = 0;
    // Set when a heavier vehicle shoved this one aside.
    uint8_t displaced = 0;
    uint8_t crewExposureBlocked = 0;
    int32_t engineSoundTimer = 0;
    int32_t closeDefenceTimer = 0;

  private:
    void FindHitLocations(Unit* shooter, bool rearRows, float hitFactor, bool hullDown, float* armour,
                          int32_t* intDescriptors, uint8_t* byteDescriptors, float* shares,
                          float* slopeFactors, int32_t* count, float calibre, bool sharedOnly,
                          int32_t typeVariant);
    void RollSizeFactor();
    // Sets the knocked-out flag, and marks the vehicle as no longer effective from this step.
    void MarkKnockedOut();
    // The fireball and the secondary blast of an exploding vehicle.
    void PostExplosion();
    // The mount's n guns fire at the target found (none: at the area), 20 steps apart.
    void FireMount(int32_t mount, uint32_t arm, int32_t n, float base, Unit* found);
    // The rated vehicle of the value: the armour terms and the rate of fire.
    float ArmourSum(VehicleUnit& rated);
};

// Whether the unit is a vehicle standing hull-down toward the other unit (its hit chance and the
// targeting line's "Hull Down"); false for a unit that is not a vehicle.
bool IsHullDownToward(Unit& vehicle, Unit& other);

// The armour value the rules number 1 to 6: front turret, front lower hull, rear upper hull, rear
// lower hull, turret roof, hull roof.
int16_t VehicleArmourValue(const VehicleTypeRecord& type, int n);

// How a terrain type slows a driven vehicle of the class (0..4), and the ground-class bonus that
// the going of the ground takes there (-99 where the ground does not matter).
struct VehicleTerrainFactor {
    float factor;
    int32_t bonus;
};
// sideZeroLate: a side-0 vehicle from July 1944 on, when tracked vehicles had hedge cutters.
VehicleTerrainFactor VehicleTerrainSpeedFactor(int32_t terrain, int32_t vehicleClass, float size,
                                               bool sideZeroLate, int32_t groundCondition);

// The going of the ground for a vehicle pressing it at the pressure (psi), by the ground
// condition and the terrain's ground-class bonus: 1 on firm ground, less as the ground softens.
float GroundGoingFactor(int32_t groundCondition, float pressure, int32_t bonus);

// Set by the order execution around its speed query: units ahead stop the vehicle.
extern bool gVehicleBlockingTest;
// Cleared by the turn rate around its own speed query: no ground or blocking factors.
extern bool gVehicleGroundAndBlocking;
// The ground factor of the last speed query, read by the acceleration.
extern float gVehicleLastGroundFactor;
// Set when a vehicle dropped a waypoint while slowing for a turn.
extern bool gVehicleRouteChanged;
// Left by the speed query: the vehicle in the way (null when none), and, when the height over
// a bridge deck changed, the position that goes with the new height.
extern VehicleUnit* gVehicleBlockingUnit;
extern bool gVehicleHeightMoved;
extern float gVehicleMovedX;
extern float gVehicleMovedY;

// Makes vehicles for the unit factory (stream kind 1) and sets them up from their type.
void RegisterVehicleKind();

// Read on every scoring step, so kept where the compiler can see through it.
inline const VehicleTypeRecord& VehicleUnit::Type() const
{
    return gVehicleTypeTable.Row(typeIndex);
}
