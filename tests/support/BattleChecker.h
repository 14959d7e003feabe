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
// which the next turn starts.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "battle/Battle.h"

class Unit;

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

  private:
    struct Seen {
        int32_t men = 0;
        int32_t casualties = 0;
        uint16_t ammunition[10] = {};
        int32_t boggedMinutes = 0;
        Unit* splitPartner = nullptr;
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
    void CheckLedger();
    // The units of the groups still to arrive: their men come into the battle when they do.
    void NoteWaitingGroups();
    void CheckMap();
    void CheckTimers();
    void CheckClouds(int32_t step);
    // The map as it stands, the fine grid's terrain too unless a sweep has just read it.
    void TakeMapBaseline(bool terrain);
    void AfterTurn(const char* when);

    // Where an event of the last minute computed lies (a shot's where it ends), and its kind.
    struct EventPoint {
        int kind = 0;
        float x = 0.0f;
        float y = 0.0f;
    };

    std::string name_;
    bool unitsEveryStep_;
    Battle* battle_ = nullptr;
    int32_t step_ = -1;
    const char* phase_ = "set-up";
    // The turn whose minute is checked (after the replay, the turn that was played).
    int32_t turn_ = 0;
    std::vector<EventPoint> minuteEvents_;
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
};

// The checker's tally printed, with the first broken invariants, for the test's log; the test
// fails when any broke.
void ExpectNoneBroken(const BattleChecker& checker);
