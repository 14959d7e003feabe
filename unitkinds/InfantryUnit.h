#pragma once
#include <cstdint>
#include <memory>

#include "unitkinds/FigurePose.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

class PictureResource;
struct InfantryTypeRecord;
struct SmallArmRecord;
struct OrderTypeRecord;
struct InfantryDrawRecord;

// Men on foot and the guns they serve: squads, teams, headquarters, crews, and guns moved by
// their crews. The unit of stream kind 0, described by one row of the infantry type table.
class InfantryUnit : public Unit {
  public:
    static constexpr int kMemberSlots = 4;
    static constexpr int kFigures = 3;
    static constexpr float kNoBarrage = 999999.0f;
    // The weapon an antitank-capable unit throws when the date gives it nothing better.
    static constexpr uint32_t kDefaultAntitankWeapon = 200;

    InfantryUnit();
    ~InfantryUnit() override;
    InfantryUnit* AsInfantryUnit() override { return this; }

    // Sets the unit up for a type at a place (the type's row must exist): members, skis, the
    // headquarters' ratings, antitank weapons, the assault level, explosives and the gun's box.
    void InitialiseFromType(int32_t type, int32_t newForceIndex, int32_t newQuality, float px, float py,
                            float newFacing);
    // Copies the infantry's own state from another infantry unit, field by field: its links to
    // other units, its men, arms, barrage and spotter state, the current order and the figures'
    // looks. The pictures each unit loaded for itself stay with it.
    void CopyOwnFields(const InfantryUnit& from);

    // --- Overrides of the unit's slots. ---
    // The infantry record follows the base fields in the game-state stream.
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    void SyncPeriodIndexWithVehicle() override;
    void ResolveReferences(Scenario* scenario) override;
    void LinkReferencesToCopies() override;
    void UnlinkReferencesFromCopies() override;
    BattleEvent* SaveSnapshot() override;
    void RestoreSnapshot(BattleEvent* record) override;
    // Seeds the counters from the vehicle it belongs to while it has not dismounted.
    void InitialiseForType() override;
    int32_t UpdateCasualtyCount() override;
    bool IsWaitingOffMap() override;
    // Also clears the infantry's own links to units that are no longer in the list.
    void DropStaleReferences(const PointerList& list) override;
    // 0 for an unarmed unit slower than a man on foot, else 1.
    int32_t GetPlanningClass() override;
    // GetHeavyWeaponCode.
    int32_t GetOpticsClass() override;
    // The type's barrage round kind.
    int32_t GetSupportRoundKind() override;
    // A shot from the unit's point of view: men near the shooter go to ground.
    void NoteAirTarget(Unit* shooter) override;
    bool IsArmed() override;
    // Rank tier: headquarters by level, squads and vehicle crews 1, spotters 2.
    int32_t GetCommandTier() override;
    int32_t GetMarkerClass() override;
    void RefillAmmunition() override;
    // Also cuts the unit loose from a split partner that is out of the fight (both links go) and,
    // between the battles of an operation, from a parent vehicle that is out of it while the men
    // fight on: they go into the next battle as a team of their own.
    bool ClearTargets() override;
    void ResetState() override;
    bool IsHiding() override;
    void EndActionPhase() override;
    bool HasAmmunition() override;
    bool HasOptics() override;
    float GetFightingStrength() override;
    bool IsActiveOrSpotter() override;
    bool IsPresent() override;
    int32_t GetBasicLoad(int32_t* load) override;
    bool CanMoveNow() override;
    void IssueOrder(float px, float py, int32_t orderCode, Unit* orderUnit, bool skipBuildingPrompt,
                    bool replaceFirst, bool computeDelay, bool newOrder) override;
    int32_t GetSpeedClass() override;
    int32_t GetRemainingMen() override;
    bool IsPassenger(bool strict) override;
    bool IsCaptured() override;
    bool WasFreed() override;
    int32_t GetUnreportedCasualties() override;
    // CanUseOptics.
    bool CanObserve(Unit* other) override;
    bool IsUnarmed() override;
    float GetElevation() override;
    float GetCloseRangeFactor() override;
    // The visibility of the unit from the point, weighted by how well the ground and cover at
    // the unit conceal it.
    float TraceSightTo(float px, float py, float height, bool orderFactor, bool blastMode, bool halfTerrain,
                       int32_t shotKind, bool keepRaw, float* rawVisibility) override;
    int32_t GetWeapon(int32_t* weapon, int32_t* shotKind, int32_t variant) override;
    void ClearWaypoints() override;
    bool IsArtillerySpotter() override;
    bool HasWeapon188() override;
    int32_t ChooseAmmunition(Unit* target, int32_t flag) override;
    void TakeHit(float strength, int32_t blastCount, ShotRecord* item) override;
    void AppendDisplayName(PString& text, bool longForm) override;
    float GetAttackValue(float range, int32_t* bestClass, bool assault, bool scaleByQuality) override;
    // The unit's worth as one number (the type's, through a fresh copy, with useCopy); the second
    // flag is not read.
    float GetValue(int32_t useCopy, int32_t unused) override;
    // How rare the type is in the scenario's month (slot 112).
    float GetAvailabilityFactor() override { return GetRarityFactor(); }
    bool IsWithinWeaponRange(float distance, int32_t flag, float factor) override;
    bool HasAnyWeaponMount(int32_t flag) override;
    bool HasWeapon(int32_t variant) override;
    // FollowCrewedVehicle.
    void UpdateWhileAbsent() override;
    void AdvanceMotion(int32_t step, int32_t now, int32_t steps) override;
    bool HasFiringWeapon(bool includeKind4, bool ignoreFlag16) override;
    void DropBlockedWaypoints() override;
    bool CanBearOnPoint(float px, float py) override;
    void Deactivate() override;
    bool IsSteady() override;
    // RefreshOrderPosture: between shots the men of some orders keep down (slot 149).
    void SetWeaponMode() override;
    void Draw(bool partlyOutside, float sizeScale, float viewSize) override;
    // The unit's visibility level as the viewer (or every enemy) sees it.
    int32_t ComputeSpottedLevel(bool atTurnStart, Unit* viewer) override;
    void SaveTurnStartState() override;
    void MarkStructureForDrawing() override;
    void PrepareTurn() override;
    bool IsHeadquarters(int32_t* level) override;
    bool IsSquad() override;
    bool CanFireFromPosition() override;
    // An idle, steady unit without a route shuffles about its place.
    void PlanIdleMove(int32_t flag) override;
    // A squad's small arms tell from 200 m and are spent by 400 m.
    float GetDistanceFactor(float distance) override;
    // The infantry's own idle move: the move decision about its place; flag as PlanIdleMove's,
    // mode set keeps the progress bar still.
    void RunIdleMove(int32_t flag, int32_t mode);
    // The bearing of the observed unit and the unit's orders bend its fire (and its sight).
    void ApplyFireModifiers(Unit* observed, float* fire, float* second) override;
    // ApplyRidingTransform: a passenger is drawn in its carrier's frame, turned about when it
    // faces the rear.
    void UpdateGroundTilt(bool apply) override;
    void SaveTransportLinks(BattleEvent* record) override;
    void RestoreTransportLinks(BattleEvent* record) override;
    // PlaceInCarrier: a rider is drawn at its seat in the carrier, a little smaller.
    void ApplyModelScale(float* size, float distance, float exponent, float sizeFactor) override;
    // Seconds until the next shot (not a distance): see the body.
    float GetFireRange(bool randomise, int32_t flag) override;
    float GetMoveSpeed(float* outHeight) override;
    // One step along the plotted waypoints.
    void ExecuteOrder() override;
    // Whether the unit may fire at its target at all.
    bool CanFireAtTarget(int32_t* ammunitionIndex) override;
    // Splits an advance in two legs, frightens a panicking unit, counts a sewer trip down and
    // clears a spotter's aim error, before the base's own preparation.
    void BeginActionPhase() override;
    // A unit caught between storeys stops on the nearer floor.
    void StopMotion(bool alsoTurning) override;
    bool IsPointInFireRange(float px, float py, int32_t flags) override;
    bool FindCrowdingUnit(float px, float py, float height, Unit** other) override;
    bool SpreadOutFrom(bool flag, Unit* other) override;
    void AppendStatusText() override;
    void DrawOverlay(int32_t visibleStatus, bool partlyOutside, float px, float py) override;

    // --- The type and its weapons. ---
    const InfantryTypeRecord& Type() const;
    // The type through which the unit is shown at the visibility mode (0 own, 2 the viewer's level,
    // others the status byte): a generic type of the nation and year below level 3.
    const InfantryTypeRecord& GetApparentTypeRecord(int32_t mode);
    int32_t GetApparentTypeIndex(int32_t mode);
    // The figure model of the main weapon (33 and scale 1 without one).
    uint32_t GetWeaponModelId(float* scale);
    bool IsGenericInfantryType() const;
    bool IsSplittableSquad() const;
    bool FacesRearWhenCarried();
    bool HasAssaultFlag() const;
    bool IsAssaultCapable();
    // Whether crew losses touch the weapon; canBeImmobilised and weaponKindOne as the hit rules
    // read them.
    bool GetCrewLossRules(bool* canBeImmobilised, bool* weaponKindOne);

    // --- Hits and casualties. ---
    // Draws which of the draws kill a man (at most one with atMostOne) and takes the fallen men's
    // weapons and items with them; true when at least one man fell.
    bool InflictCasualties(int32_t draws, float chance, bool silent, bool atMostOne, bool mixedCries);
    // A crewed weapon may be knocked out by the hit, and its crew sent off as a team.
    void CheckWeaponKnockout(float strength, ShotRecord* item);
    // Fire that fell just short still frightens men who were only a little shaken.
    void TakeNearMiss() override;
    void TakeMineHit(bool lessened) override;

    // The share of its ammunition value the unit reports for its side; always false.
    bool AddAmmunitionValue(int32_t* weighted, int32_t* value) override;
    bool HasOrderType2() override;
    // Men on a gun go where its vehicle goes.
    void FollowCrewedVehicle();
    // Men riding a vehicle that was hit.
    void TakePassengerCasualties(float chance);

    // --- Firepower and sighting. ---
    // 5 for a German gun of more than 70 mm, else 0.
    int32_t GetHeavyWeaponCode();
    bool CanUseOptics();
    // The optics of the unit's gun as its type tells them (0 not told), for the data sheet.
    int32_t OpticsCode() const;
    // The unit's demolition items are charges; otherwise they are grenade bundles.
    bool HasDemoCharges() const;
    bool IsFiringFromBuilding() override;
    int32_t GetVisibilityLevel(bool atTurnStart, Unit* viewer);
    // Metres at which the viewer can make the unit out; 0 when it cannot see it at all.
    float GetSpottingRange(Unit* viewer) override;
    // Degrees a step.
    float GetTurnRate() override;

    // --- Splitting and rejoining. ---
    // The squad becomes two teams: the new one joins the battle behind it with half the men.
    void SplitTeam();
    // The linked half merges back into this one and leaves the battle.
    void RejoinTeam();
    // Points the unit's links at the half that stays instead of its partner about to merge.
    static void RedirectReferencesToRejoined(Unit* unit, Unit* rejoining);
    bool CanSplit() override;

    // --- Reactions to fire. ---
    // By the morale state: clears the target, abandons a gun, speeds up, seeks cover or retreats.
    void ReactToFire(bool forceBroken, bool directed, float fromX, float fromY, bool noCover);
    // Falls back towards the own side's map edge; true while the unit is retreating.
    bool Retreat(bool broken, bool keepClose);
    // The first point along the directions, from startDistance outwards in 10 m steps, that the
    // unit may enter and that has no enemy in its way. A start beyond the end tries nothing: a
    // seasoned broken unit's far search along its escape span (ending short of 100 m) is skipped.
    bool FindOpenDirection(bool needMoveClass, const float* dirX, const float* dirY, int32_t count,
                           float* outX, float* outY, bool anyPoint, float startDistance, float endDistance);
    // An active enemy (of side 1 when sideIsZero, else of side 0) within the radius of the first
    // point and within 45 degrees of the line to the second.
    static bool EnemyInDirection(bool sideIsZero, float radius, float x0, float y0, float x1, float y1);
    // EnemyInDirection's test of one unit: present, of the other side, within the radius of
    // (x0, y0) and within 45 degrees of the heading.
    static bool MatchEnemyInDirection(const Unit& other, bool sideIsZero, float radius, float x0, float y0,
                                      float heading);
    // Whether a sample of the segment (one every 20 m) lies on covering ground.
    static bool PathMeetsMoveClass(float x0, float y0, float x1, float y1);
    // The back blast of a weapon fired inside a building.
    void ApplyFiringBlast();

    // --- Set-up. ---
    int32_t RollExplosives();
    void RollAntitankWeapons();
    void CheckSkis();
    void SetGunBox();

    // --- Movement and fatigue. ---
    bool IsImmobileGun() const;
    bool IsMovableGun();
    int32_t GetBoardingOrderType();
    // Metres a step at the current order, fatigue and ground ahead; the out height receives the
    // height above ground (a building passage may change it).
    float ComputeMoveSpeed(float* outHeight);
    void UpdateFatigue() override;
    float FatiguePoints() const { return threat; }
    int32_t FatigueLevel() const { return static_cast<int32_t>(smallField & 7); }
    void SetFatigue(float points);
    // The three figures wander a little about the unit's point while it moves.
    void DriftFigures(int32_t steps);
    // Rides along with the carrier (and, with decide, may get off); false without a carrier.
    bool FollowCarrier(bool decide);
    // Keeps the unit's path on its boarding vehicle; true while it waits for the vehicle
    // rather than walking on.
    bool RouteToBoardingVehicle();
    // Climbs aboard an own vehicle that takes it now, or closes on an enemy one.
    bool BoardVehicle() override;
    // Gets off a nearly still carrier when the unit's orders or the carrier's state call for it.
    void DecideDismount();
    // Fresh off a carrier, the men spread out a few metres.
    void ScatterNearby();
    // Activation when the unit comes onto the field.
    void EnterBattle() override;

    // --- Fire. ---
    float GetAimTime(bool randomise, bool flag) override;
    // Men who are off the field or riding a vehicle do not take up targets, nor does a unit
    // with charges whose fire point lies close enough to throw at; otherwise the unit's
    // reaction clock decides.
    bool ReactionTimeElapsed() override;
    bool IsOutOfAmmunition() override;
    bool HasDirectFireWeapon(bool anyKind) override;
    // Grows as the target comes within 120 m.
    float TargetCloseFactor();
    // A set-up time after dismounting, as a negative readiness delay.
    void ImposeSetupTime(float factor);
    // The unit makes for cover (filled by the reactions to fire).
    // Urgent (mode non-zero) when pinned or worse; directed fire comes from the point, or from the
    // shooter when one is given without a point.
    virtual void SeekCover(int32_t mode, int32_t flag, float px, float py, Unit* shooter);
    // Whether a shot from the shooter makes the unit go to ground.
    void ReactToShooter(Unit* shooter);

    // --- Turn state. ---
    void ToggleHiding() { hiding = hiding ? 0 : 1; }
    int32_t GetStartingMenShare(bool subtractReported);
    int32_t GetNewCasualties();
    void ReturnWounded(bool randomise) override;
    bool IsInBarrageArea(float px, float py, bool* exact) override;
    bool IsIdleOrder(bool flag) override;
    bool CanBeActive();
    bool ArrivesWithParent() override;
    float GetRarityFactor();
    // The order type the unit carries out now, from its first waypoint, morale and fatigue; mode 1
    // also keeps a boarding unit's path on its vehicle.
    int32_t ChooseAction(int32_t mode);
    void ChooseActionAndAnimation();
    // Starts a figure's animation (filled by the figure code).
    virtual void StartFigureAnimation(int32_t member, int32_t* variant, int32_t* duration, int32_t* count);
    // Starts figure k's animation afresh: the frame and the wait to its next key come from the
    // figure code's choice.
    void RestartFigure(int32_t k);
    void AnimateFigures();
    // Seen at level 3, a unit without a main weapon whose best small arm is of class below 2 shows
    // plain riflemen (kind 0) whatever its type's figures.
    uint32_t GetFigureKind(int32_t slot, int32_t level);
    uint32_t GetFigureKindSeen(int32_t slot);
    int32_t CountFigureItems(uint32_t figureKind);
    int32_t CountFigureItemsSeen();

    // --- Order execution. ---
    // A weapon crew that lost men carries only what the rest can.
    void ShedCarriedLoad();
    // Down into the sewers, then off the map until the trip is over.
    void EnterSewers();

    // --- Per-step behaviour and fire. ---
    // The unit's step: target, action, movement, fire, pose, calls and spacing.
    void UpdateBehaviour() override;
    // The shared target scoring picks the unit's target for this step.
    virtual void ChooseTargetThisStep();
    // The best target an idle unit could take a shot at now (none when nothing scores).
    virtual Unit* FindBestNearbyTarget();
    // A watcher without a weapon looks at another enemy near its target now and then.
    void ShiftObservedTarget();
    // The idle flag cuts the step short after the weapons have been readied.
    void FireStep(bool idle);
    // The fire step's first look: an armed unit with nothing to shoot at, free to fire, now and
    // then fires once at the best unit near it without taking it on as its target. True when it
    // fired, which ends the step.
    bool SearchForTarget();
    void AimedFire();
    // Every figure takes the pose.
    void SetFigurePose(int32_t pose);

    // --- Close combat, thrown weapons and spotting. ---
    enum class ThrownItem { kNone, kCharge, kAntitank, kGrenade };
    void CloseAssault();
    // What the unit would throw at a target at the distance, and the chance a step before the
    // target's speed, the unit's stress and the type's skill count.
    ThrownItem ChooseThrownItem(Unit* aimed, float distance, float* chance);
    void ThrowAtTarget();
    // After a throw: the wait before the next, the throwing pose and the end of any hiding.
    void ShowThrow();
    void ClearMines();
    void FireAntitankWeapon();
    void SpotForArtillery();
    // One round of the spotter's guns on the called point, of the kind the call chose (its smoke
    // rounds on a smoke call, the shells otherwise).
    void FireSpotterRound(int32_t roundKindChosen);
    // Where the first rounds fall off the mark; close halves it most of the time. Of the two
    // draws on each axis the one nearer the mark is kept (not the lower), so the rounds stray to
    // either side of the point alike rather than always toward the map's low corner.
    void SetAimError(bool close);

    // --- Threats, surrender and liberation. ---
    struct SurrenderCount {
        float balance = 0.0f;
        float divisor = 1.0f;
        Unit* capturer = nullptr;
    };
    void CheckThreats() override;
    // An armoured vehicle about to run the unit over.
    Unit* FindRunOverThreat();
    void GetOutOfTheWay(Unit* threat, int32_t morale);
    // The unit's men and its friends near against the enemies that can see it, by the morale code.
    SurrenderCount CountSurrender(int32_t morale);
    void Surrender(Unit* capturer);
    bool OwnSideCanFree();
    void Liberate();

    // --- Phase start and spacing. ---
    void SplitAdvanceOrder();
    // Metres an idle unit keeps from its neighbours.
    float GetSpacing();
    // Which of two crowding units stays: the one of the higher rank at its place.
    int32_t GetCrowdingRank(float px, float py) override;
    // The nearest idle friendly infantry at the height closer than the two spacings allow.
    InfantryUnit* FindCrowdingUnit(float px, float py, float height);
    // Steps away from the other unit (with flag, the other may step aside instead).
    bool SpreadOutFrom(bool flag, InfantryUnit* other);
    // A point within 24 m, farther than the limit from the other, on the terrain (any enterable
    // ground for -1), where no one else crowds the unit.
    bool FindSpreadPoint(InfantryUnit* other, int32_t terrain, float limit, float* outX, float* outY);
    void ChooseFigureAnimation(int32_t member, int32_t* variant, int32_t* duration, int32_t* count) override;
    // The orders menu's upstairs command.
    void MoveUpstairs(bool up);

    // --- Stream. ---
    // The small arm a member slot takes when the stream names none: by side.
    uint32_t DefaultSmallArm() const { return side.IsAxis() ? 68u : 69u; }
    // A figure that fell in the recorded step drops as the snapshot is put back.
    void AdjustFigurePose(int32_t figure);
    // --- The figures in the 3-D view. ---
    // Puts group 0's figure into one of the ten poses of a man carried on a vehicle (others act
    // as pose 0); seated bends hips and knees.
    void SetPose(int32_t pose, float headTurn, bool seated);
    // The seven figure renderers, finest first; each is entered with the figure's placed frame
    // pushed and leaves the stack, the culling flags and the alpha as it found them.
    void DrawSoldierFigures(int32_t group, bool partlyOutside);
    void DrawSoldierFigureLevel1(int32_t group, bool partlyOutside);
    void DrawSoldierFigureLevel2(int32_t group, bool partlyOutside);
    void DrawSoldierFigureLevel3(int32_t group, bool partlyOutside);
    void DrawSoldierFigureLevel4(int32_t group, bool partlyOutside);
    void DrawSoldierFigureLevel5(int32_t group, bool partlyOutside);
    void DrawSoldierFigureLevel6(int32_t group, bool partlyOutside);
    // The weapon in a figure's right hand; always pops the two matrix levels of the right arm.
    void DrawHeldWeapon(int32_t poseGroup, bool partlyOutside, int32_t detailStep, int32_t group);
    void DrawCylinderPack(bool partlyOutside);
    void DrawSupportWeapon(bool onFigure, int32_t weaponKind, bool partlyOutside);
    void DrawCarriedWeapon(bool onFigure, int32_t item);
    void DrawTubeWeapon(const SmallArmRecord& arm, float length, float p2, float p3, float p4, float p5,
                        bool partlyOutside, float endScale);
    void DrawTubeWeaponLong(const SmallArmRecord& arm, float length, float p2, float p3, float p4, float p5,
                            bool partlyOutside, float endScale);
    // The crewed weapon at the unit's point, and the models behind it.
    void DrawCrewedWeapon();
    void DrawGunModel();
    void DrawGenericGun(float size, Unit* unit);
    void DrawSizedWeaponModel(float sizeValue, bool kind9);
    // The group's figure kind as the viewer sees it, and how many figures stand for the unit.
    uint32_t InfantryFigureKind(int32_t group) { return GetFigureKindSeen(group); }
    int32_t GetFigureGroupCount() { return CountFigureItemsSeen(); }
    // The face slot of a group's figure, the same for the figure all battle.
    int16_t FigureFaceIndex(int32_t group) const;
    // The six figure slots (torso, flank, headgear, legs, left arm, right arm) of the look that
    // gFigureGenericLook chooses: the unit's own uniform or its force's plain one.
    PictureResource* FigureTexture(int32_t slot) const;

    // --- Fields, in their stored order. ---
    // The enemy whose fire last struck the unit in this action phase: its antitank weapons answer
    // it first. Not stored: it is cleared when a phase begins and when the unit's state is reset.
    Unit* fireTarget = nullptr;
    Unit* carrier = nullptr;
    Unit* boardingVehicle = nullptr;
    Unit* parentVehicle = nullptr;
    InfantryUnit* splitPartner = nullptr;
    uint16_t streamWord = 0;
    int16_t sewerCounter = 0;
    // 0 unfit, 1 weakened, 2 fit: how fast fatigue builds. Only a scenario or saved game gives
    // another value; no rule of the game sets it.
    uint32_t fitness = 2;
    uint8_t isLargerHalf = 0;
    uint8_t fireState = 0;
    uint8_t hiding = 1;
    uint8_t onSkis = 0;
    uint8_t antitankCount = 0;
    uint8_t assaultLevel = 0;
    uint8_t explosiveCount = 0;
    uint32_t memberSmallArms[kMemberSlots] = {73, 73, 73, 73};
    uint8_t memberCounts[kMemberSlots] = {};
    uint8_t turnStartBarrageFlags[2] = {};
    float turnStartBarrage[5] = {kNoBarrage, kNoBarrage, kNoBarrage, kNoBarrage, kNoBarrage};
    float aimTimer = 0.0f;
    float callTimer = 0.0f;
    float spotterMarkX = 0.0f;
    float spotterMarkY = 0.0f;
    // Rounds the spotter has called in this fire task.
    uint32_t spotterShotCount = 0;
    uint8_t firedWhileMoving = 0;
    uint8_t captured = 0;
    uint8_t freed = 0;
    uint32_t antitankWeapon = kDefaultAntitankWeapon;
    // The action carried out this step. A snapshot puts it back from its five order bits: the
    // four the infantry's own byte keeps would turn following a vehicle (16) into turning on the
    // spot (0).
    uint32_t orderType = 1;
    FigurePose figurePose;
    float figureScale[kFigures] = {};
    int32_t figureSeed = 0;
    float figureAngle = 0.0f;
    float figureOffset[kFigures][2] = {};
    float figureDrift[kFigures][2] = {};
    float figureHeightScale[kFigures] = {};
    // Set when men fall (unless silently); cleared at each turn's reset.
    uint8_t casualtyMark = 0;
    // Ids of carrier, boarding vehicle, parent vehicle and split partner as read, before
    // ResolveReferences turns them into units.
    int16_t storedInfantryLinks[4] = {};

    // --- Pictures. ---
    static constexpr int kUniformPieces = 6;
    // The uniform of the unit's own look, then the force's plain one: torso, flank, headgear,
    // legs, left and right arm; the number asked for (-1 none) and the picture when it loaded.
    int32_t uniformNumbers[2][kUniformPieces] = {{-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}};
    std::unique_ptr<PictureResource> uniformPictures[2][kUniformPieces];
    // The look of the men in the period's style grid: 0 squads, 1 other units, 2 and 3 headquarters.
    int32_t UniformLook();
    // Loads the two uniforms for the period's date step, in snow dress on snowy ground.
    void LoadUniformPictures();
    // The pictures of the weapon's model (a crewed gun's parts, a carried weapon's two), by the
    // model's draw record; a slot without a picture is null.
    static constexpr int kModelPictureSlots = 17;
    std::unique_ptr<PictureResource> modelPictures[kModelPictureSlots];
    PictureResource* modelPictureSlots[kModelPictureSlots] = {};
    // The base number each slot asked for (-1 none); a picture may load under a seasonal variant.
    int32_t modelPictureNumbers[kModelPictureSlots] = {};
    // A figure carrying the weapon (figure kind 6) takes the carried item's two pictures; a
    // crewed, mortar or hand-carried gun then takes every picture of its model.
    void LoadModelPictures();
    // Loads the first count pictures of the draw record into the slots.
    void LoadDrawRecordPictures(const InfantryDrawRecord& draw, int32_t count);

  private:
    const OrderTypeRecord& CurrentOrder() const;
    // The order type the sighting rules read.
    int32_t SightOrderIndex() const;
    // Takes the merged half out of the battle's list, drops every link to it and keeps it.
    void ReleaseRejoinedHalf(InfantryUnit* other);
};

// One map point the order step collects (sewer exits).
class InfantryOrderScratch : public RootObject {
  public:
    InfantryOrderScratch(float px, float py) : x(px), y(py) {}
    float x;
    float y;
};

// How much the terrain slows a man (and, where it differs, a gun moved by its crew): the factor
// on the speed, -1 for no way through, and how much skis gain there.
struct InfantryTerrainFactor {
    float factor;
    float snowWeight;
};
InfantryTerrainFactor InfantryTerrainSpeedFactor(int32_t terrain, int32_t speedClass, bool unarmed,
                                                 int32_t groundCondition);

// Whether the scenario's ground is snow (ground conditions 6 to 8).
bool IsSnowCondition(int32_t groundCondition);
// Whether the terrain code is open ground for mud, snow and fatigue.
bool IsOpenTerrain(int32_t terrain);
// The ground condition of the current Battle, else the Operation; 0 with neither.
int32_t CurrentGroundCondition();

// The last probe point of the move-speed query.
extern float gSpeedProbeX;
extern float gSpeedProbeY;
// Set by the order execution around its speed query: a unit ahead stops the unit.
extern bool gCheckUnitAhead;

// How much of a man the terrain type lets a watcher see (1 for types outside the table).
float InfantryTerrainConcealment(int32_t terrain);
// The reach that machine guns in defence gain beyond 300 m.
float InfantryLongRangeFactor(float range);
// The simplest fire rules: every man counts as carrying small arm 1. A switch of the whole
// program, off unless something sets it; the fog-of-war option does not.
extern bool gSimplifiedFire;
bool SimplifiedFireRules();
// Set while a sight trace reads the cached raw visibility instead of tracing the line again.
extern bool gSightCacheTrace;

// The random part of the stress a hit brings at the level (0..8; others as 2) for the draw u.
float InfantryHitStressBracket(int32_t level, float u);

// Makes infantry for the unit factory (stream kind 0) and sets them up from their type.
void RegisterInfantryKind();

// Read on every scoring step, so kept where the compiler can see through it.
inline const InfantryTypeRecord& InfantryUnit::Type() const
{
    return gInfantryTypeTable.Row(typeIndex);
}
