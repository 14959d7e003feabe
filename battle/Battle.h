#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "battle/Scenario.h"
#include "battle/ScreeningUnits.h"
#include "map/SightConditions.h"
#include "map/SightUnits.h"

class Battle;
class BattleEvent;
struct ComputerPlayerState;
class EndReportPane;
struct BlastContext;
class FileStream;
class MapStructure;
class ObjectiveFlag;
class ObjectiveGroup;
class ObjectList;
class Pane;
class PlayButton;
class PointerList;
class ReplayTimePane;
class ShotRecord;
class SoundObject;
class Unit;

// Watches a computed minute from outside the rules: told after every step of it, and of the tail
// in which what is still in flight settles. The tests' invariant checker is the one watcher; in
// play none is set and the minute calls nothing.
class BattleStepObserver {
  public:
    virtual ~BattleStepObserver() = default;
    virtual void AfterStep(Battle& battle, int32_t step) = 0;
};

// One battle: its map, its units, its turns, and the state of both sides while it is fought.
// Names the other subsystems use for some fields: the haze factor is the visibility factor, the
// visibility setting the light condition, the wind strength (0..3) condition L, the phase code
// the set-up code, the side field the side code.
class Battle : public Scenario, public SightUnits {
  public:
    // Bytes of the Battle part that carry nothing, kept for the layout.
    static constexpr int32_t kReservedBytes = 999;
    static constexpr int32_t kSideReservedBytes = 28;
    // Turns travel in one byte; 255 is kept for the turn after the last.
    static constexpr int32_t kMaxLastTurn = 254;

    Battle();
    ~Battle() override;
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    // --- Life and stream. ---
    // Empties the battle before a load: no map, units, groups, flags, events or effects.
    void Clear();
    // Loads the battle from the stream (the Scenario part, then the Battle part), or makes an
    // empty battle on a new map without one. With the computer player's saved plans, they become
    // the battle's plan groups, each stored id the unit it names (an id naming none is left out).
    // False, with the stream's error set, on a short or damaged stream, an unknown unit kind or a
    // missing map: the caller drops the battle and tells the player.
    bool Load(FileStream* stream, const ComputerPlayerState* plans = nullptr);
    void Write(FileStream& stream) override;
    // The record the TCP/IP host sends each turn, and its reading on the guest.
    void WriteTurnData(FileStream& stream);
    bool ReadTurnData(FileStream& stream);
    // Per side number, the computer player's plan: a list of PlanGroups (owned), or null without one.
    PerSideNumber<ObjectList*> planGroups;
    // Takes the unit out of the first group of its side's plan that holds it; the others keep
    // their order.
    void RemoveUnitFromPlan(Unit* unit);

    // --- The computer player (its steps live with the computer opponent). ---
    // Plans the side's turn: at set-up its deployment, later its groups' orders; the thinking
    // window stands over the screen meanwhile.
    void RunComputerTurn(int32_t side);
    // Arriving units of a side the computer plans become a group of their own in its plan.
    void AddReinforcementGroup(const std::vector<Unit*>& units);
    // The battle's objective groups (owned), built by PlanObjectives; not saved.
    ObjectList* objectiveGroups = nullptr;
    // The objective group whose centre lies nearest the point (the first of equals), with that
    // distance; null when there are none.
    ObjectiveGroup* NearestObjectiveGroup(float px, float py, float* distance);
    // The planning steps are virtual so that a test can watch their order.
    // Clusters the objective points into weighted objective groups, once a battle and again
    // after a load (filled by the objective-group work).
    virtual void PlanObjectives();
    // The planned side's pool group takes in the side's usable units that no group holds.
    virtual void CollectSideUnits();
    // Tidies the planned side's groups and sends the idle ones to objective groups.
    virtual void PlanGroups();
    // The computer side's set-up: its plan list and groups, facings and hiding; the placing of
    // units is left to the deployment routines.
    virtual void PlanDeployment();
    // Gives the planned side's spotters their barrage points: keep, a new point, or none.
    virtual void PlanSpotterFire();
    // What shelling the point is worth to the side: enemies near it less the side's own units
    // there (and on the first turn the flags in the enemy's set-up zone); second is the worth of
    // the enemies behind the point as seen from the side's own edge.
    int16_t PointValue(float x, float y, int32_t side, int16_t* second);
    // Idle or arriving infantry of the planned side that crowd one spot stop or move elsewhere.
    virtual void SpreadCrowdedInfantry();
    // Vehicles of the planned side that cannot move turn toward a target well off their bow.
    virtual void TurnImmobileVehicles();
    // Set while the computer plans: the unit panel hides its command buttons.
    uint8_t busy = 0;

    // Over when the turns are used up or either side has finished.
    bool IsOver() const override;
    // Stores the play balance; a nonzero value marks both sides as adjusted and applies it.
    void ApplySideAdjustment(int32_t value) override;
    void SetSideAdjustment(int32_t value) { ApplySideAdjustment(value); }

    // The first end of orders ends the set-up phase; from then on the battle has started.
    bool IsStarted() const { return inSetup == 0; }
    // Turn 1 while units may still be set up.
    bool IsSetupTurn() const;

    // The map also answers its sight rules with this battle's units.
    void SetBattlefield(Battlefield* battlefield) override;

    // --- Units. ---
    // Appends the unit to the unit list (which owns it) and marks its side as having units, unless
    // the unit carries the mark of having left the map in an earlier battle.
    void AddUnit(Unit* unit);
    // Places an arriving unit near the point first (an aircraft is only appended).
    void AddUnit(Unit* unit, float px, float py);
    // The unit of the list, or else of the waiting groups, that is the key or whose copy is the
    // key; null for none.
    Unit* FindUnitByKey(const Unit* key) const;
    // A unit on the map standing within 2 m of the point: key 0 any unit, key 1 vehicles only;
    // the excluded unit never counts, nor does a rider (its carrier stands there).
    Unit* FindUnitAtPoint(float px, float py, int32_t key, const Unit* excluded = nullptr) const;
    // Whether a mine field revealed this phase (antitank fields, or antipersonnel ones) lies
    // within 12 m of the point on both axes. No move asks it yet: where a moving unit would look
    // and how it would steer round the field is a rule of play still to be settled.
    bool FindRevealedMinefield(float px, float py, bool antitank) const;
    // Makes the unit (or none) the selected unit and clears the selected waypoint.
    void SelectUnit(Unit* unit);
    // Drops the selected unit when the viewing player can no longer see it.
    void ValidateSelection();
    // After a unit was moved: every unit looks for its headquarters again and the panel redraws.
    void UpdateAllUnits();
    // Puts an arriving infantry unit aboard the carrier: position, heading and passenger link.
    void BoardCarrier(Unit* carrier, Unit* passenger);

    // --- Events and timed items. ---
    // A new event due at the step clock plus the delay (0 when that is below 1), appended to the
    // event list, which owns it; the caller sets its kind and fields.
    BattleEvent* AddEvent(int32_t delay);
    // The events recorded for the replay, in the order they were posted.
    ObjectList& EventList() const { return *events_; }
    // The event list as stored: owns flag, count, each event. Reading replaces the list; a
    // damaged list (a count beyond the stream, a kind outside 0..13, a unit id naming no unit)
    // fails with the stream's error set and leaves the list empty.
    void WriteEventList(FileStream& stream);
    bool ReadEventList(FileStream& stream);
    // The replay runs the event when it fell due between the previous and the current replay step.
    void ExecuteEvent(BattleEvent* event);
    // Sounds the replay is to play this frame (not owned).
    PointerList& SoundQueue() const { return *soundQueue_; }
    // Rounds a shot scatters on landing: 3 to 6 with many, else one, flying off at random.
    void AddScatteredEvents(const BattleEvent& shot, bool many);
    // Where a shot event flies to: the unit it is aimed at, where that unit stands now, while it
    // names one; else its end point, which the fire code writes exactly when it names none (an
    // area shot, or a flight that ends where its traced path stops).
    static void ShotTargetPoint(const BattleEvent& shot, float* outX, float* outY, float* outHeight);
    // A blast's fire pressure on the units around the point: full within 13 m, less beyond.
    void SuppressUnitsNear(float px, float py, float amount);
    // A shot record due at the step clock plus the delay (not clamped), with its owner fields
    // set, appended to the second timed-item list when the flag is set, else the first; the
    // Battle owns it.
    ShotRecord* AddTimedItem(Unit* shooter, Unit* targetUnit, int32_t delay, SideByte sideByte,
                             uint8_t listFlag);
    // The timed-item list 0 or 1.
    ObjectList& TimedItems(int32_t list) const { return *timedItems_[list & 1]; }
    ObjectList& EffectList() const { return *effects_; }
    // A noise at the point, 1.2 times as loud as made, offered to every unit of the battle.
    void BroadcastNoise(int32_t strength, float px, float py);

    // --- Objectives. ---
    ObjectList& ObjectiveFlags() const { return *objectives_; }
    // When the first objective is a side-bound flag, one flag drawn at random becomes the one that
    // scores the whole base; the choice is marked made either way.
    void ChooseKeyFlagPoint();
    // Set once the key flag has been drawn this session (not stored: the flag's own mark is).
    uint8_t keyPointChosen = 0;

    // --- Map edges. ---
    // The map edge (0..3) of the side from the owners of the four edges.
    int32_t MapEdgeOfSide(SideNumber side) const;
    // The map edge (0..3) of a point off the map.
    int32_t EdgeOfPoint(float x, float y) const;
    // Whether a unit of the side (side 0 when the flag is set) at the point left through its exit.
    bool IsExitPoint(float x, float y, bool isSideZero) const;
    // Whether the point lies on the side's own map edge.
    bool IsSideAtEdge(float x, float y, bool isSideZero) const;

    // --- Scores. ---
    // Each side's share of the points (0..1) from objectives, casualties, captures, exits and
    // bonus points; normalised to sum to 1. Each out may be null; breakdown takes five values a
    // side: objective, casualty, capture, exit and bonus points.
    void ComputeSideScores(bool visibleOnly, bool normalise, float* share0, float* share1,
                           int32_t (*breakdown)[5]);

    // Brings the objectives' holders up to date and, with extend and variable length on, may
    // lengthen the battle: by 0 to 5 turns on turn 1, and past a change of holder up to the cap.
    void RandomiseBattleLength(bool visibleOnly, bool extend);
    // The last turn variable length may reach: the nominal last turn plus 10, or a quarter more
    // when that is less.
    int32_t ExtensionCap() const;

    // --- Turn flow. ---
    // The battle commands below 65: camera steps, end of orders (9, 17, 18), done with the replay
    // (10), replay controls (11 to 15, on the battle screen only), the data sheet's detail (16)
    // and orders for the orders menu (20 to 63).
    void HandleBattleCommand(int32_t code);
    // Switches the 3-D battle display and the control panel on or off (with a control panel).
    void ShowBattlefield(bool on);
    // After the replay: each split squad whose halves stand together, idle, rejoins; the half
    // that joined leaves the unit list and is deleted once the turn's events are gone.
    void RejoinLinkedUnits();
    // The replay clock before a replay: nothing due, nothing queued to be heard.
    void ResetReplayCounters();
    // Before the first action phase: the replay clock reset and every unit's set-up state taken
    // as its turn start.
    void PrepareFirstTurn();
    // The battle leaves set-up once both sides have placed their units: what became part of the
    // map leaves the unit list, the first turn is prepared, start marks laid and scores taken.
    void LeaveSetup();
    // The units that became part of the map (trenches) leave the unit list and every plan and
    // are deleted.
    void RemoveUnitsBecomingMap();
    // True while a battle's units are read from a file, before the battle's own part says
    // whether it is still in set-up: what a unit does after reading by that phase waits for it.
    static bool ReadingUnitsOfABattle();
    // Panes of the battle screen that the turn shows and hides; null until it is built.
    Pane* controlPanel = nullptr;
    Pane* ordersPane = nullptr;
    Pane* replayPane = nullptr;
    Pane* endReportPane = nullptr;
    // A click on the map waits to be answered.
    uint8_t pendingClick = 0;

    // --- Replay playback. ---
    // Replay control: 11 rewind, 12 back, 13 pause, 14 forward, 15 play; a jump is 400 steps,
    // 80 with Shift held.
    void SetPlaybackMode(int32_t mode);
    // One replay frame: effects, the events due since the last frame, the units' motion, then
    // the clock read again; at the end of the replay it pauses.
    void ProcessReplayEffects();
    // Runs the replay up to the step in one silent pass.
    void StepReplayTo(int32_t step);
    // The last event's step (the list is in replay order); unless raw at least 2,400.
    int32_t ReplayEndStep(bool raw) const;
    // No effect left and the clock 10 steps past the end.
    bool IsReplayFinished() const;
    // Draws every replay effect at the current step.
    void DrawEffects();
    // Draws every unit of the list in list order with the three values of the unit-scale tables,
    // which it keeps for the length of the walk (the frame and the pick pass alike).
    void DrawUnits(float sizeFactor, float exponentA, float exponentB);
    float unitDrawValues[3] = {1.0f, 0.0f, 0.0f};
    // A sound event the local side hears joins this frame's sounds.
    void QueueEventSound(BattleEvent* event);
    // Plays this frame's sounds (of two play-always sounds of one unit only the later) and
    // empties the queue.
    void PlayQueuedSounds();
    // Drops the unit's play-always sounds from this frame's queue.
    void DropQueuedSounds(Unit* unit);
    // The control panel's replay clock and play button; null until the panel is built.
    ReplayTimePane* replayTimePane = nullptr;
    PlayButton* playButton = nullptr;

    // --- End of battle. ---
    // Whether a side's ammunition holds out: the share of its ammunition value left against the
    // threshold of the set-up code and its role.
    bool SideHasAmmunition(SideNumber side);
    // Whether the side may ask for a cease-fire: with an operation or help still to come always,
    // else while it keeps the share of its fighting value the ammunition rule asks.
    bool CheckSideEliminated(SideNumber side) { return SideHasAmmunition(side); }
    float AmmunitionThreshold(SideNumber side) const;
    // The game's idle step: shows the report once the battle is over; true when it was shown.
    bool CheckBattleEnd(bool flag);
    // After the TCP/IP orders exchange: ends the battle when both offered to stop or one gave up.
    bool SidesFinished();
    // Ends the battle: who 0 or 1 gave up, 2 both agreed to stop.
    void EndBattle(int32_t who);
    // The surrendering side's units are taken, the other side's captured men freed.
    void CaptureSideUnits(SideNumber who);
    // The outcome level index 0 (total Axis victory) .. 8 (total Allied victory) of the battle.
    int32_t OutcomeIndex();
    static int32_t OutcomeIndexForScores(float score0, float score1);
    // The report's button that shows the field: the field alone while the operation goes on,
    // otherwise ContinueOperation's last step (the hidden marks revealed, the field shown).
    void CloseEndReport();
    // Takes the report window away for good.
    void DeleteEndReport();
    // After a battle's report. For an operation that goes on: the next battle on the same map with
    // the units still fighting (see docs/operation-battles.md), true once it has begun (false,
    // changing nothing, without a report). Without an operation, or once it is over: every hidden
    // ground mark is revealed and the report makes way for the finished battlefield (false).
    bool ContinueOperation();
    // The nation code of the first unit of side 0 (flag set) or side 1.
    int32_t SideNationCode(bool sideZero) const;
    // Counts one unit into the report's tallies (and its lost value into the operation).
    void TallyUnitForReport(Unit* unit, bool countIntoOperation);
    // The crew of a vehicle that was still in the fight when the battle ended and climbed out only
    // to be counted by the report: the team in the fight, with men left, that names the vehicle as
    // its own and bears its formation numbers and name. None for a vehicle still crewed, or one
    // lost in the fight (knocked out, burning, abandoned under fire, bailed out of, taken).
    Unit* CrewOutForTheCount(Unit* vehicle);
    // The report being shown, null otherwise (the same pane as endReportPane).
    EndReportPane* endReport = nullptr;
    // Per side number: men captured when the side surrendered.
    PerSideNumber<int32_t> sideCapturedMen;
    // Set while the report shows the operation's end.
    uint8_t operationOverMark = 0;
    // Per side number: the report's seven loss rows, and the men left that were neither lost nor
    // captured.
    PerSideNumber<std::array<int32_t, 7>> reportTally;
    PerSideNumber<int32_t> reportExtra;

    // --- Parts of the turn that come with other work. ---
    // End of battle: a side's surrender test (true when it ended the battle), the exhaustion test
    // after a replay and the end report.
    bool TestSurrender(SideNumber side);
    void TestExhaustion();
    void ShowEndReport(bool flag, bool secondFlag);
    // The battle screen's 3-D graphics: loaded, released with the control panel, or only freed.
    bool LoadGraphics(bool flag);
    void ReleaseGraphics(bool keepBattlefield);
    void FreeGraphics();

    // --- The battle screen. ---
    // Builds the control panel, loads the graphics behind the wait indicator and starts the
    // battle when the screen is not up yet; refresh redraws the whole screen first, playQueued
    // plays the replay's queued sounds. A graphics load that fails leaves the screen closed and
    // the player on the main screen with an alert.
    void OpenBattleScreen(bool refresh, bool playQueued);
    // The control panel below the view: camera, replay and GO buttons, score bars.
    void BuildControlPanel();
    // The visibility range (metres) by weather and light, and the share of view left per metre.
    void SetUpVisibility();
    // The random objective, the battle length, the clock, the first events and the ambient sound.
    void StartBattle();
    // The ambient loop of the battlefield (only with the control panel up and full sound).
    void StartAmbientSound();
    // With the battle screen up: the engines' loops and the ambient loop as the sound option asks,
    // as the screen's start plays them.
    void RefreshSounds();
    // The engines of a battle past its set-up and the ambient loop.
    void PlayBattleSounds();
    // The ambient loop of the battle being shown, or none.
    static SoundObject* AmbientSound();
    // The battle screen's keys (ctrl: the player's Alt keys and the keypad).
    void HandleKey(uint8_t key, bool ctrl, bool shift);
    // Whether the control panel is up on a screen that takes its commands (orders or replay).
    bool PanelTakesCommands() const;
    // Asks the game for the local player's briefing, as the panel's briefing key does.
    void OpenBriefing();
    // The next (or previous) unit of the selected unit's side, or of the local side.
    void SelectNextUnit(bool forward);
    void UpdatePanel();
    // The group-selection flag: the marked units take the selected unit's orders with it.
    uint8_t groupSelection = 0;
    // Fallback foxholes the local side may still place.
    int32_t foxholesToPlace = 0;
    // The group mark of a unit: 0 not in the group, 1 provisionally (inside the band), 2 member.
    int32_t GroupMark(const Unit* unit) const;
    void SetGroupMark(Unit* unit, int32_t mark);

    // --- Orders for the selection. ---
    // The orders menu's order for the selected unit (and for the units marked with it).
    void IssueOrderToSelection(int32_t orderCode);
    // After the player plotted the selected unit's order, the other marked units follow it.
    void ApplyOrderToGroup();
    // After the players swap: scores, camera and selection as the new player sees them.
    void RefreshDisplay();
    // Whether a unit is marked as part of the selection.
    bool IsMarkedSelected(const Unit* unit) const;
    void SetMarkedSelected(Unit* unit, bool marked);

    // --- What the map's sight lines read of the battle. ---
    // The weather's row of the haze table (0 to 3) for a weather code (0 clear to 7 blizzard).
    static int32_t SightWeatherIndex(int32_t weatherCode);
    // Season, weather, clock and smoke rule as the map's sight lines read them now.
    SightConditions MapSightConditions() const;
    // Hands them to the map; called whenever one of them changes (load, the visibility set-up,
    // every step of the computed minute and its end).
    void PassSightConditions();

    // --- What the sight rules ask of the units (by unit-list index). ---
    int32_t UnitCount() const override;
    void UnitPosition(int32_t index, float& x, float& y) const override;
    int32_t LastChangeStep(int32_t index) const override;
    void CollectUnitsNearLine(std::vector<UnitScreen>& out, float x1, float y1, float x2,
                              float y2) const override;
    uint64_t ScreenGeneration() const override;

    // --- Fields. ---
    uint8_t variableLength = 0;
    int32_t nominalLastTurn = 30;
    uint8_t cleared = 0;
    uint8_t randomObjective = 1;
    uint8_t flagD = 0;
    uint8_t outcomeFlag = 0;
    // Set when an e-mail battle ends in the replay of the player who watches the minute second:
    // the other player has not seen the end, and the report's CONTINUE hands the turn over.
    uint8_t handOverPending = 0;
    // 0 spring, 1 summer, 2 autumn, 3 winter.
    int32_t season = 0;
    // 1 daylight; 0 and 2 reduced light; 3 night.
    int32_t lightCondition = 1;
    // 0..7: the visibility range; 2 and 3 wet weather.
    int32_t weatherCode = 0;
    // The wind strength 0..3.
    int32_t conditionL = 1;
    // Degrees, a multiple of 22.5.
    float direction = 0.0f;
    // The fraction of visibility left per metre (the haze factor).
    float visibilityFactor = 0.0f;
    float visibilityRange = 0.0f;
    uint8_t inSetup = 1;
    uint8_t eventsAllowed = 0;
    // Per side number: the side scores exit points for units that leave over its exit edge, and
    // that edge (0 west, 1 north, 2 east, 3 south).
    PerSideNumber<uint8_t> exitFlag;
    PerSideNumber<int32_t> exitEdge{{2, 0}};
    Unit* selectedUnit = nullptr;
    // The selected waypoint of the selected unit, -1 for none.
    int32_t selectedIndex = -1;
    // Per side number: the side adjustment has been applied.
    PerSideNumber<uint8_t> adjustmentApplied;
    uint8_t flagF = 0;
    int32_t stepClock = -1;
    // 13 paused, 15 playing.
    int32_t playbackMode = 13;
    // Owner of each map edge: side 0, 1, or 2 for none.
    int32_t edgeOwner[4] = {0, 2, 1, 2};
    // Per side number: points added to the side's score and to both totals, and the factor its
    // score is multiplied by.
    PerSideNumber<int32_t> sideBonusPoints;
    PerSideNumber<float> sideScoreFactor{{1.0f, 1.0f}};
    int32_t scoreBase = 900;
    // Per side number: 0 fighting, 1 offers to stop, 2 finished.
    PerSideNumber<int32_t> sideState;
    // Per side number: side word A counts the side's quiet action phases in a row.
    PerSideNumber<int32_t> sideWordA;
    PerSideNumber<int32_t> sideWordB;
    // Per side number: loss points counted with the side's casualties.
    PerSideNumber<int32_t> sidePriorLosses;
    // Per side number, as the stream's per-side block keeps them with the set-up flags.
    PerSideNumber<uint8_t> sideByteB;
    PerSideNumber<uint8_t> sideByteG;
    PerSideNumber<uint8_t> sideByteD;
    PerSideNumber<uint8_t> sideMark;
    PerSideNumber<uint8_t> sideOption;
    // Per side number: the side may still set up its units (the side-active flag of the stream).
    PerSideNumber<uint8_t> sideSetup;
    // 3: the battle has no set-up phase (the phase code).
    int32_t setupCode = 3;
    // Per side number: the side has a set-up area of its own (its units may lead at set-up).
    // Nothing in this game sets it, and it stays clear: the battle stream does not carry it, and
    // a side's set-up zones on the map are not such an area. The point a side with an area would
    // gather at needs a unit marked to lead, and no unit carries that mark, so a battle without
    // objective points keeps its point at the map's centre for the computer to make for; reading
    // the zones as areas would leave it with no objective at all. Between an operation's battles
    // it stays clear too (the gathering point is for single battles only).
    PerSideNumber<uint8_t> sideSetupArea;
    // Not 0: the computer places its units freely whatever the players chose.
    int16_t deploymentField = 0;
    // Per side: units of the side still to be placed from a set-up record, and the byte set once
    // the side's counted units are on the map. Nothing fills them: no step of the battle writes
    // them and the battle stream carries neither, so both stay 0 (the network merge clears the
    // counts again). Hence the TCP/IP graphics reload after the opponent's set-up is never asked
    // for, and the battle options always offer the computer's set-up and the play balance.
    // Both by side number.
    PerSideNumber<uint16_t> sideSetupCount;
    PerSideNumber<uint8_t> sideSetupDone;
    // Not 0: the play balance cannot be chosen for this battle.
    uint8_t playBalanceLock = 0;
    // The battle was started from the game-selection list.
    uint8_t startedFromSelection = 0;
    // Set while the action phase is being computed: orders cannot change then.
    uint8_t computing = 0;
    // Set by the battle view while it edits orders without beeps or prompts.
    uint8_t quiet = 0;
    // Per side number: how well the side holds together, 0..1 (the side percent of the stream);
    // recovery is quickest at 1.
    PerSideNumber<float> sideMorale{{1.0f, 1.0f}};
    // Per side number: the scenario's steadiness setting 1..4, 0 for the quality rule alone (side
    // byte A of the stream).
    PerSideNumber<uint8_t> sideSteadiness;
    // Per side number: how fast resting units recover (1 normal) and how readily they give up.
    PerSideNumber<float> sideRestFactor{{1.0f, 1.0f}};
    PerSideNumber<float> sideSurrenderFactor{{1.0f, 1.0f}};
    // Set when a vehicle made for cover from a threat in this step.
    uint8_t escapeThisStep = 0;
    // While set, figures keep their poses (the battle flow sets it around whole-list updates).
    uint8_t holdFlag = 0;
    // While set, an order the unit may not take becomes a plain move.
    uint8_t commandCheck = 0;
    // The main gun engages targets that are not vehicles without asking; buttoned-up crews see
    // only through their vision devices. Nothing turns the first off: no screen, key, option byte
    // or stream field carries it, so every battle, shipped or saved, plays with the gun free and
    // the player's question about it stays closed.
    uint8_t mainGunOption = 1;
    uint8_t buttonedViewOption = 1;

    // Per side number (0 the Axis): how busy the side itself was in this action phase; every
    // order step one of its units carries out adds 1, every round it scatters 3,000 (to its own
    // entry, not to the enemy's) and a man it fells in close assault 99,999. The phase's end reads
    // it so: a side that stayed still and fired little counts the phase as quiet.
    PerSideNumber<int32_t> fireCounter;
    // 0 normal; 1, 2 and 3 lengthen the flight times that aiming reckons with.
    int32_t accuracyCondition = 0;
    // The last noise broadcast: its strength after scaling and where it was made.
    int32_t noiseStrength = 0;
    float noiseX = 0.0f;
    float noiseY = 0.0f;
    // Set when an objective changed hands at its last update.
    uint8_t changeMark = 0;
    // The order being plotted for the selection and the selected unit's place when it began.
    uint8_t plottingOrder = 0;
    int32_t plottedOrderCode = 0;
    float orderOriginX = 0.0f;
    float orderOriginY = 0.0f;
    // The point last clicked in the battle view.
    float clickX = 0.0f;
    float clickY = 0.0f;
    // The battle panel whose score bars show the shares; null until the battle screen is built.
    RootObject* statusPanel = nullptr;

    // --- The action phase (the minute computed before it is shown). ---
    // Computes the minute (compute true) or only prepares the replay of a minute computed
    // elsewhere; keepView leaves the units' turn preparation and the camera alone. A last step
    // below the minute's computes only its first stretch (what is in flight then still settles),
    // for checks of the rules that need not wait for a whole minute.
    void RunActionPhase(bool compute, bool keepView, int32_t lastStep = kMinuteSteps);
    // The one seam through which a watcher sees the minute step by step (see BattleStepObserver);
    // null in play. Not stored, not copied into a saved game.
    BattleStepObserver* stepObserver = nullptr;
    // The steps of one computed minute, 0 to this one.
    static constexpr int32_t kMinuteSteps = 2400;
    // Per side: (remaining value + 0.01) / total value of its infantry and vehicles.
    void ComputeSideStrengths();
    // A unit made during a step (a crew leaving its vehicle) joins the unit list next step.
    void QueueNewUnit(Unit* unit);
    void JoinNewUnits();
    // Runs one due timed item: a mark refresh, a carried item, smoke or a landing round.
    void ResolveTimedItem(ShotRecord* item);
    // The replay order of two events: negative when a comes first.
    int32_t CompareEvents(const BattleEvent* a, const BattleEvent* b) const;
    // Sorts the event list into replay order, keeping posting order among equals.
    void SortEvents();
    // Drops the sound events the replay could not voice anyway (voiceLimit simultaneous sounds).
    void ThinSoundEvents(int32_t voiceLimit);
    // Marks the ground under the hiding infantry when the set-up ends.
    void AddStartMarks();
    // The first armoured, active unit a round landing at the item's point strikes, or null; its
    // distance from the point goes to distance when given.
    Unit* FindUnitHitAt(const ShotRecord* item, float* distance = nullptr) const;
    // A landing round's blast on the units and the map objects around it.
    void ApplyItemBlast(ShotRecord* item);
    // Whether the unit is an enemy of the other standing near the other's area target.
    bool IsTargetNear(Unit* unit, Unit* other);
    // Lays a smoke or dust mark at the point while the minute is computed: sizes 0 to -5 and below
    // stand for fixed marks (a collapse gives -1 to -3 by what fell), others grow with the size.
    void PostMapMarks(float px, float py, float size);
    // A structure fell: while the minute is computed the map keeps it for the end-of-minute
    // state events, and sight lines through its cell are looked at again.
    void NoteStructureCollapse(const MapStructure& structure);

    // --- The replay's effects. ---
    // A shot event becomes a shot effect; a large-effect event a debris burst when the viewing
    // side may see it.
    void SpawnShotEffect(BattleEvent* event);
    void SpawnLargeEffect(BattleEvent* event);
    // The blast of a falling structure (start below 0: now).
    void SpawnBlastAt(float px, float py, bool large, int32_t start);
    // What a shot leaves when it lands (fragments, a blast or smoke), into the new-effect list.
    void UpdateShotEffect(RootObject* effect, PointerList& newEffects);
    // One replay update of the effects: follow-ups, ended effects removed, new ones joined.
    void UpdateReplayEffects();
    // Rewinds the replay to step 0: the units' and the map's turn start, no effects.
    void RestoreTurnStart();
    // The kind-5 and kind-6 events: a map mark made from the event, or the first at its point removed.
    void AddMapMark(BattleEvent* event);
    void RemoveMapMark(BattleEvent* event);

    // Per side number: strength left of the infantry and vehicles (not streamed).
    PerSideNumber<float> sideStrength{{1.0f, 1.0f}};
    // The report of the hit being resolved: a count and seven flags the hit rules fill.
    int32_t hitReportCount = 0;
    uint8_t hitReportFlags[7] = {};
    // The voice limit the thinning of the sounds read at the last computation.
    int32_t lastVoiceLimit = 0;
    // Set when a quit arrived while the minute was computed: the main loop takes it afterwards.
    uint8_t quitDuringCompute = 0;

    // How much one side was strengthened (the side adjustment): below 2,500 extra troops in
    // percent (negative for the Axis), from 2,500 a force size in percent plus 5,000.
    int32_t PlayBalance() const { return sideAdjustment_; }
    // A play balance other than none is told to each side's player at their next orders.
    void SetPlayBalance(int32_t value)
    {
        ApplySideAdjustment(value);
        if (value != 0)
            playBalanceNotice[kAxisSide] = playBalanceNotice[kAlliedSide] = 1;
    }
    // Per side number: the play-balance notice is still to be shown to that side's player.
    PerSideNumber<uint8_t> playBalanceNotice;

  private:
    void EndOrders();
    void EndSetup(int32_t localSide);
    void EndTurnOrders(SideNumber localSide, bool keepView);
    void DoneWithReplay();
    // The halves taken out by the last rejoin, deleted once nothing of the turn refers to them.
    void DeleteRejoinedUnits();
    struct RejoinedHalf {
        Unit* squad;
        Unit* half;
    };
    std::vector<RejoinedHalf> rejoined_;

    void RunUnitAction(BattleEvent* event);
    bool ReadBattlePart(FileStream& stream);
    void InstallPlans(const ComputerPlayerState* plans);
    // Every plan group of either side lets go of a unit that is about to be deleted.
    void ForgetUnitInPlans(Unit* unit);
    void MakeLists();
    void DeleteLists();
    void ExpireMapMarks();
    // Resolves and deletes the pending timed items due by the step clock, in list order.
    void RunDueTimedItems();
    void ApplyBlastToUnit(Unit* unit, BlastContext& context);
    // The round striking the unit directly: the hit kind (where it struck) or 0 for none, and its
    // effect.
    int32_t TestDirectHit(ShotRecord* item, Unit* unit);
    void ApplyDirectHit(ShotRecord* item, Unit* unit, int32_t hitKind);

    ObjectList* events_ = nullptr;
    ObjectList* timedItems_[2] = {nullptr, nullptr};
    ObjectList* effects_ = nullptr;
    ObjectList* inFlight_ = nullptr;
    ObjectList* objectives_ = nullptr;
    PointerList* shared_ = nullptr;
    PointerList* unitListCopy_ = nullptr;
    PointerList* markedSelection_ = nullptr;
    PointerList* soundQueue_ = nullptr;
    int32_t sideAdjustment_ = 0;
    // Units inside the band being drawn (group mark 1); members (mark 2) are the marked selection.
    std::vector<Unit*> provisionalMarks_;
    // Kept by the sight rules' searches, which the map makes through const calls.
    mutable ScreeningUnits screening_;
};

// The battle being fought, or null.
extern Battle* gBattle;
