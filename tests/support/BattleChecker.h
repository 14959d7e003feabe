#pragma once
// The rules' invariants checked on a battle while it is played: the units' fields in their
// ranges, where they may stand, their men and where men come from, the map changing only by its
// rules, and the states a rate or timer ends ending in time. It reads the Battle, its Battlefield
// and every unit through their public fields and calls, draws nothing from the shared generator
// and changes nothing, so a battle checked plays as one that is not.
//
// The seam: the battle's step watcher (Battle::stepObserver, null in play), which the minute
// calls after every step; the checker looks at the units there, at every step. The map, the men's
// ledger and the timers are checked after each minute and again after the replay's end, from
// which the next turn starts. The rounds due to land and the structures are noted at every step:
// each ground mark of the minute is held to the weapon of the round that laid it, and the
// replay's end to the structures as the minute left them.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "battle/Battle.h"

class BattleEvent;
class Unit;
class UnitGroup;

class BattleChecker : public BattleStepObserver {
  public:
    // The name the reports carry (a battle's name and its seed).
    explicit BattleChecker(std::string name, bool unitsEveryStep = true);
    ~BattleChecker() override;

    // Starts watching the battle as it stands (loaded, or a new battle of an operation): its units
    // as they are are the baseline the ledger and the map start from.
    void Attach(Battle& battle);
    void Detach();

    // After each step of the minute (the battle calls it through its watcher).
    void AfterStep(Battle& battle, int32_t step) override;
    // After Battle::RunActionPhase has computed the minute.
    void AfterMinute();
    // After the replay's end (DONE): the state the next turn starts from.
    void AfterReplay();

    // One invariant's tally.
    struct Tally {
        int64_t checks = 0;
        int64_t broken = 0;
    };
    // The first descriptions of broken invariants.
    int64_t Checks() const;
    int64_t Broken() const;
    const std::vector<std::string>& Failures() const { return failures_; }
    // One line: the checks made and broken, per invariant where any broke.
    std::string Summary() const;

    // The minutes a vehicle may stand bogged (and not immobilised) at the quality: the free-or-wreck
    // roll's chance a step gives a crew that many minutes with no success at a chance below one
    // in a million.
    static int32_t BoggedMinutesBound(int32_t quality);
    // The turn starts a reinforcement group may fail its arrival roll at the chance: failing one
    // more is a chance below one in a million. None for a chance of 0 (the group never comes).
    static int32_t ArrivalRollsBound(float chance);
    // The longest set-up time the rule gives an infantry type at a quality, in seconds.
    static float LongestSetupSeconds(int32_t typeIndex, int32_t quality);

  private:
    struct Seen {
        int32_t men = 0;
        int32_t casualties = 0;
        uint16_t ammunition[10] = {};
        int32_t boggedMinutes = 0;
        Unit* splitPartner = nullptr;
        int side = 0;
        bool present = true;
    };

    // Counts a check of the invariant; one that does not hold is counted broken and, the first
    // time for its thing, described (the description is made only then: most checks hold).
    template <typename Describe> bool Check(const char* invariant, bool holds, Describe&& describe)
    {
        ++tallies_[invariant].checks;
        return holds || Broke(invariant, describe());
    }
    bool Broke(const char* invariant, const std::string& what);
    std::string Where(const Unit* unit) const;
    void CheckUnits(int32_t step);
    void CheckUnit(Unit& unit, int32_t index);
    void CheckLedger(bool replayed);
    // The units of the groups still to arrive: their men come into the battle when they do.
    void NoteWaitingGroups();
    void CheckMap();
    void CheckTimers();
    // The countdowns a step runs whatever the enemy does: the command delay and the set-up time.
    void CheckCountdowns(Unit& unit, int32_t index, int32_t step);
    // What may keep a unit's stress up this minute: fire, a burning cell, a tank beside it.
    void NoteDisturbances(int32_t step);
    void CheckStressEases();
    void CheckArrivals();
    void CheckCrewsOut();
    void CheckSideMen(const std::map<const Unit*, Seen>& now);
    void CheckSightCaches();
    void CheckClouds(int32_t step);
    // The map as it stands, the fine grid's terrain too unless a sweep has just read it.
    void TakeMapBaseline(bool terrain);
    void AfterTurn(const char* when);

    // What laid each ground mark: the rounds due to land at the next step, noted at every step,
    // and each mark of the minute held to its weapon's high-explosive mark.
    void NoteLandings(int32_t step);
    void CheckMarksByWeapon();
    // Where the replay sends a shot of the minute.
    void CheckShotEnd(const BattleEvent& shot, float endX, float endY);
    // A round that struck a vehicle lands where the vehicle stood when the gun fired: checked the
    // step it is first seen in flight.
    void CheckStruckRounds();
    // The structures as the minute leaves them, noted at every step, against the replay's end.
    void NoteStructures();
    void CheckReplayedStructures();

    // Where an event of the last minute computed lies (a shot's where it ends), and its kind.
    struct EventPoint {
        int kind = 0;
        float x = 0.0f;
        float y = 0.0f;
    };

    // A round due to land: where it lands (a round riding a unit lands where the unit is by then:
    // near the carrier's point, within its reach), what fired it and which round.
    struct Landing {
        float x = 0.0f;
        float y = 0.0f;
        float carrierX = 0.0f;
        float carrierY = 0.0f;
        float reach = 0.0f;
        int32_t shotKind = 0;
        int32_t weapon = 0;
        int32_t roundKind = 0;
    };
    struct StructureState {
        float damage = 0.0f;
        uint8_t destroyed = 0;
    };

    std::string name_;
    bool unitsEveryStep_;
    Battle* battle_ = nullptr;
    int32_t step_ = -1;
    const char* phase_ = "set-up";
    // The turn whose minute is checked (after the replay, the turn that was played).
    int32_t turn_ = 0;
    std::vector<EventPoint> minuteEvents_;
    // Where the minute's rounds were fired from and fell, and the units they were aimed at.
    std::vector<EventPoint> firePoints_;
    std::set<const Unit*> aimedAt_;

    // A unit as the last step left it, by its place in the list.
    struct StepState {
        const Unit* unit = nullptr;
        int32_t step = -2;
        float delay = 0.0f;
        bool delayRuns = false;
        float readiness = 0.0f;
        bool standsSteady = false;
        float stress = 0.0f;
        bool inPlay = false;
        // The reaction clock as the step reads it (signed).
        int32_t clock = 0;
    };
    std::vector<StepState> stepStates_;
    // Stress as the minute's first step left it, and the units something may have kept shaken.
    std::map<const Unit*, float> stressAtStart_;
    std::set<const Unit*> disturbed_;
    // The box around where each of those units stood at each second of the minute.
    struct PathBox {
        float minX, minY, maxX, maxY;
    };
    std::map<const Unit*, PathBox> pathBoxes_;
    // Stress as the minute's last step left it, for the units still in play and not seen then
    // (the minute's end state; the list is put back to the turn's start for the replay).
    std::map<const Unit*, float> stressAtEnd_;
    // The units as the last replay left them, for the sides' men.
    std::map<const Unit*, Seen> sideSeen_;
    // Arrival rolls each waiting group failed.
    std::map<const UnitGroup*, int32_t> failedRolls_;
    // Each side's men: alive (in the list or still to come) and lost, and their sum at the start.
    int64_t sideLost_[2] = {0, 0};
    int64_t sideTotal_[2] = {0, 0};
    // The men of each unit still to come, with its side.
    std::map<const Unit*, std::pair<int, int32_t>> waitingMen_;
    // By the invariant's name (each is one string literal, so its address names it).
    std::map<const char*, Tally> tallies_;
    std::vector<std::string> failures_;
    std::set<std::string> told_;
    std::set<const Unit*> waiting_;
    std::map<const Unit*, Seen> seen_;
    std::vector<int32_t> terrain_;
    std::vector<uint8_t> destroyed_;
    std::vector<float> damage_;
    // The effect level (fire) of each 20 m cell at the last sweep.
    std::vector<uint8_t> burning_;
    // Whether the battle was in its set-up at the last sweep.
    bool sweptInSetup_ = false;
    // The rounds due to land, by the step they were noted at.
    std::map<int32_t, std::vector<Landing>> landings_;
    // The rounds in flight that struck a vehicle, as the last step left them.
    std::set<const void*> struckRounds_;
    // Each structure as the last step computed left it, and as the minute left it.
    std::vector<StructureState> lastStepStructures_;
    std::vector<StructureState> minuteStructures_;
};

// The checker's tally printed, with the first broken invariants, for the test's log; the test
// fails when any broke.
void ExpectNoneBroken(const BattleChecker& checker);
