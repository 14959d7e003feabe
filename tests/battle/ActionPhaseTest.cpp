#include <gtest/gtest.h>

#include <vector>

#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "map/Battlefield.h"
#include "map/MapMark.h"
#include "map/MapStructure.h"
#include "tests/battle/BattleFixture.h"

namespace {

// A unit that counts what the action phase asks of it.
class CountingUnit : public TestUnit {
  public:
    using TestUnit::TestUnit;
    void BeginActionPhase() override { ++begun; }
    void UpdateTick() override { ++ticks; }
    void SettleTick(uint32_t finalPass) override { ++settled[finalPass ? 1 : 0]; }
    void EndActionPhase() override { ++ended; }
    int begun = 0;
    int ticks = 0;
    int settled[2] = {0, 0};
    int ended = 0;
};

// A shell that counts the periodic calls and fixes the voice limit.
class PhaseShell : public WatchedShell {
  public:
    void NetIdle() override { ++netIdles; }
    int32_t VoiceLimit() const override { return voices; }
    void PreloadSounds(const std::vector<uint32_t>& numbers, const std::vector<uint8_t>&) override
    {
        preloaded = numbers;
    }
    void DrawFrame() override { ++frames; }
    int netIdles = 0;
    int frames = 0;
    int32_t voices = 8;
    std::vector<uint32_t> preloaded;
};

// A unit that brings a structure down at one step of the minute.
class DemolishingUnit : public TestUnit {
  public:
    using TestUnit::TestUnit;
    void UpdateTick() override
    {
        if (++ticks == fallTick && structure)
            structure->TakeDamage(1.0e7f);
    }
    MapStructure* structure = nullptr;
    int ticks = 0;
    int fallTick = 0;
};

struct ActionPhase : ::testing::Test {
    ActionPhase() : fixture(10, 10) {}
    CountingUnit* AddCounting(uint8_t sideByte)
    {
        auto* unit = new CountingUnit(Unit::kInfantry);
        unit->side = SideByte(sideByte);
        unit->active = 1;
        fixture.battle->AddUnit(unit);
        return unit;
    }
    BattleEvent* Sound(int16_t step, uint16_t variant, bool always = false, Unit* source = nullptr)
    {
        auto* e = new BattleEvent;
        e->kind = BattleEvent::EventSound;
        e->dueStep = step;
        e->soundCode = variant;
        e->soundNumber = static_cast<uint32_t>(1000 + fixture.battle->EventList().Count());
        e->heard[kAxisSide] = e->heard[kAlliedSide] = 1;
        e->playAlways = always ? 1 : 0;
        e->sourceUnit = source;
        fixture.battle->EventList().Append(e);
        return e;
    }
    BattleFixture fixture;
    PhaseShell shell;
};

} // namespace

TEST_F(ActionPhase, RunsEveryStepOnceAndStopsAtTwoThousandFourHundredAndTwoWithoutItems)
{
    CountingUnit* unit = AddCounting(1);
    fixture.battle->RunActionPhase(true, true);
    EXPECT_EQ(unit->begun, 1);
    EXPECT_EQ(unit->ticks, 2401);
    EXPECT_EQ(unit->settled[0], 1);
    EXPECT_EQ(unit->settled[1], 0);
    EXPECT_EQ(unit->ended, 1);
    EXPECT_EQ(fixture.battle->stepClock, 2402);
    EXPECT_EQ(fixture.battle->playbackMode, 15);
    EXPECT_EQ(fixture.battle->eventsAllowed, 0);
    // The 40-step tasks: 60 times, never on step 0.
    EXPECT_EQ(shell.netIdles, 60);
}

TEST_F(ActionPhase, TheMapsSightRulesFollowTheBattlesClockThroughTheMinute)
{
    // Records the map's sight step and turn at each of its ticks and settling passes.
    class ClockReader : public TestUnit {
      public:
        using TestUnit::TestUnit;
        void UpdateTick() override { NoteClock(); }
        void SettleTick(uint32_t) override { NoteClock(); }
        void NoteClock()
        {
            const SightConditions& c = Battlefield::Current()->GetSightConditions();
            steps.push_back(c.step);
            turns.push_back(c.turn);
        }
        std::vector<int32_t> steps;
        std::vector<int32_t> turns;
    };
    auto* unit = new ClockReader(Unit::kInfantry);
    unit->active = 1;
    fixture.battle->AddUnit(unit);
    fixture.battle->currentTurn = 3;
    // Due at step 2403: the tail runs steps 2402 and 2403.
    fixture.battle->AddTimedItem(nullptr, nullptr, 2404, kAlliedByte, 0)->marker = 1;
    fixture.battle->RunActionPhase(true, true);
    ASSERT_EQ(unit->steps.size(), 2401u + 1u + 2u);
    for (int32_t k = 0; k <= 2403; ++k)
        EXPECT_EQ(unit->steps[static_cast<size_t>(k)], k)
            << "a cached answer is stamped with the step it was found in";
    for (int32_t turn : unit->turns)
        EXPECT_EQ(turn, 3);
}

TEST_F(ActionPhase, AnItemDueAfterTheMinuteRunsInTheTailAndEndsIt)
{
    CountingUnit* unit = AddCounting(1);
    ShotRecord* item = fixture.battle->AddTimedItem(nullptr, nullptr, 3000 + 1, kAlliedByte, 0);
    item->marker = 1;
    fixture.battle->RunActionPhase(true, true);
    EXPECT_EQ(unit->settled[1], 3000 - 2401);
    EXPECT_EQ(fixture.battle->stepClock, 3001);
    EXPECT_EQ(fixture.battle->TimedItems(0).Count(), 0);
}

TEST_F(ActionPhase, ItemsStillPendingAtTheLastTailStepAreDeletedUnrun)
{
    CountingUnit* unit = AddCounting(1);
    ShotRecord* item = fixture.battle->AddTimedItem(nullptr, nullptr, 6000, kAlliedByte, 0);
    item->marker = 1;
    fixture.battle->RunActionPhase(true, true);
    EXPECT_EQ(fixture.battle->stepClock, 4800);
    EXPECT_EQ(unit->settled[1], 4800 - 2402);
    EXPECT_EQ(fixture.battle->TimedItems(0).Count(), 0);
    EXPECT_EQ(fixture.battle->TimedItems(1).Count(), 0);
}

TEST_F(ActionPhase, PeriodicTasksFallOnStepsWithRemainderThirtyNine)
{
    struct Case {
        int period;
        int expected;
    } cases[] = {{40, 60}, {120, 20}, {160, 15}, {240, 10}};
    for (const Case& c : cases) {
        int count = 0;
        for (int step = 0; step <= 2400; ++step)
            count += step % c.period == 39 ? 1 : 0;
        EXPECT_EQ(count, c.expected) << c.period;
    }
}

TEST_F(ActionPhase, WithoutComputingNoUnitActsAndTheReplayWaitsPaused)
{
    CountingUnit* unit = AddCounting(1);
    Sound(30, 5);
    Sound(10, 5);
    fixture.battle->RunActionPhase(false, false);
    EXPECT_EQ(unit->ticks, 0);
    EXPECT_EQ(unit->begun, 0);
    EXPECT_EQ(fixture.battle->playbackMode, 13);
    EXPECT_EQ(static_cast<BattleEvent*>(fixture.battle->EventList().GetAt(0))->dueStep, 10);
}

TEST_F(ActionPhase, UnitsMadeDuringAStepJoinTheListAtTheNextStep)
{
    AddCounting(1);
    auto* crew = new CountingUnit(Unit::kInfantry);
    crew->active = 1;
    fixture.battle->QueueNewUnit(crew);
    EXPECT_EQ(fixture.battle->UnitList().Count(), 1);
    fixture.battle->RunActionPhase(true, true);
    ASSERT_EQ(fixture.battle->UnitList().Count(), 2);
    EXPECT_EQ(crew->ticks, 2401);
    EXPECT_EQ(crew->begun, 0);
}

TEST_F(ActionPhase, EventsSortByStepThenKindThenUnitElseKeepTheirPostingOrder)
{
    Battle& battle = *fixture.battle;
    TestUnit* u0 = fixture.Add(Unit::kInfantry, 1, 10.0f, 10.0f);
    TestUnit* u1 = fixture.Add(Unit::kInfantry, 1, 20.0f, 20.0f);
    struct Posted {
        int16_t step;
        int8_t kind;
        Unit* linked;
        int id;
    };
    // Many equal events between the distinguished ones: a quicksort would shuffle them.
    std::vector<Posted> posted;
    int id = 0;
    for (int i = 0; i < 40; ++i)
        posted.push_back({5, BattleEvent::EventImpact, nullptr, id++});
    posted.push_back({5, BattleEvent::EventSound, nullptr, id++});
    posted.push_back({5, BattleEvent::EventStructureMarked, nullptr, id++});
    posted.push_back({5, BattleEvent::EventUnitState, u1, id++});
    posted.push_back({5, BattleEvent::EventUnitState, u0, id++});
    posted.push_back({5, BattleEvent::EventUnitState, nullptr, id++});
    posted.push_back({2, BattleEvent::EventSound, nullptr, id++});
    for (int i = 0; i < 40; ++i)
        posted.push_back({5, BattleEvent::EventImpact, nullptr, id++});
    for (const Posted& p : posted) {
        auto* e = new BattleEvent;
        e->kind = p.kind;
        e->dueStep = p.step;
        e->snapshot.linkedUnit = p.linked;
        e->value = p.id;
        battle.EventList().Append(e);
    }
    battle.SortEvents();
    std::vector<int> order;
    for (int i = 0; i < battle.EventList().Count(); ++i)
        order.push_back(static_cast<BattleEvent*>(battle.EventList().GetAt(i))->value);
    // Step 2 first; at step 5 the kind-0 events by unit (none, u0, u1) sit among the others in
    // posting order, then the structure mark, then the sound.
    std::vector<int> expected = {45};
    std::vector<int> rest;
    for (int i = 0; i < 40; ++i)
        rest.push_back(i);
    // Kind 0 and impacts rank alike: only kind-0 pairs are ordered by unit, so the three keep
    // their places relative to the impacts and reorder among themselves.
    expected.insert(expected.end(), rest.begin(), rest.end());
    expected.push_back(44);
    expected.push_back(43);
    expected.push_back(42);
    for (int i = 46; i < 86; ++i)
        expected.push_back(i);
    expected.push_back(41);
    expected.push_back(40);
    // Every adjacent pair is in order by CompareEvents.
    for (int i = 0; i + 1 < battle.EventList().Count(); ++i) {
        EXPECT_LE(battle.CompareEvents(static_cast<BattleEvent*>(battle.EventList().GetAt(i)),
                                       static_cast<BattleEvent*>(battle.EventList().GetAt(i + 1))),
                  0);
    }
    EXPECT_EQ(order, expected);
}

TEST_F(ActionPhase, QuietCountersUseTheHumanAndComputerThresholds)
{
    struct Case {
        int32_t activity;
        int32_t localSide;
        int32_t humans;
        int32_t before;
        int32_t after;
    } cases[] = {
        {7499, 0, 1, 2, 3}, {7500, 0, 1, 2, 0}, {9999, 1, 1, 4, 5}, {10000, 1, 1, 4, 0}, {9999, 1, 2, 4, 0},
    };
    for (const Case& c : cases) {
        BattleFixture local(4, 4);
        PhaseShell phaseShell;
        phaseShell.localSide = c.localSide;
        phaseShell.humans = c.humans;
        // Side 0's units add their activity during the minute.
        class Busy : public TestUnit {
          public:
            using TestUnit::TestUnit;
            void UpdateTick() override
            {
                if (gBattle->stepClock == 100)
                    gBattle->fireCounter[kAxisSide] += amount;
            }
            int32_t amount = 0;
        };
        auto* unit = new Busy(Unit::kInfantry);
        unit->side = SideByte(1);
        unit->amount = c.activity;
        local.battle->AddUnit(unit);
        local.battle->sideWordA[kAxisSide] = c.before;
        local.battle->RunActionPhase(true, true);
        EXPECT_EQ(local.battle->sideWordA[kAxisSide], c.after) << c.activity << " humans " << c.humans;
    }
}

TEST_F(ActionPhase, AtMostTwoHundredSoundsArePreloadedOnlyThoseTheLocalSideHears)
{
    shell.localSide = 1;
    for (int i = 0; i < 300; ++i) {
        BattleEvent* e = Sound(static_cast<int16_t>(i), 40);
        e->heard[kAxisSide] = 1;
        e->heard[kAlliedSide] = i % 2 == 0 ? 1 : 0;
    }
    fixture.battle->RunActionPhase(false, false);
    ASSERT_EQ(shell.preloaded.size(), 150u);
    EXPECT_EQ(shell.preloaded.front(), 1000u);
    for (int i = 0; i < 150; ++i)
        Sound(static_cast<int16_t>(400 + i), 40);
    fixture.battle->RunActionPhase(false, false);
    EXPECT_EQ(shell.preloaded.size(), 200u);
}

TEST_F(ActionPhase, AWatcherPreloadsTheSoundsOfTheSideHeLooksThrough)
{
    // Playing neither side, he hears in the replay what the Allies hear: those are the sounds
    // worth loading before it starts.
    shell.localSide = 2;
    shell.viewingSide = 1;
    Sound(10, 40)->heard[kAlliedSide] = 0;
    BattleEvent* allied = Sound(20, 40);
    allied->heard[kAxisSide] = 0;
    fixture.battle->RunActionPhase(false, false);
    ASSERT_EQ(shell.preloaded.size(), 1u);
    EXPECT_EQ(shell.preloaded.front(), allied->soundNumber);
}

TEST_F(ActionPhase, SideStrengthIsTheShareOfValueLeft)
{
    Battle& battle = *fixture.battle;
    battle.ComputeSideStrengths();
    EXPECT_FLOAT_EQ(battle.sideStrength[kAxisSide], 0.01f);
    EXPECT_FLOAT_EQ(battle.sideStrength[kAlliedSide], 0.01f);
    // Fortifications and aircraft count for nothing.
    fixture.Add(Unit::kFortification, 1, 5.0f, 5.0f);
    fixture.Add(Unit::kAircraft, 0, 5.0f, 5.0f);
    battle.ComputeSideStrengths();
    EXPECT_FLOAT_EQ(battle.sideStrength[kAxisSide], 0.01f);
    EXPECT_FLOAT_EQ(battle.sideStrength[kAlliedSide], 0.01f);
}

// Each infantry or vehicle unit weighs its value by what it is: a vehicle by half, men riding in
// any vehicle by three quarters, an unarmed team three times over, one with a firing weapon by half; a
// spotter at most 10; a unit with a removal mark by half again. The part that is left is what is in action or
// got away (mark 2) and not captured, by its share of men left.
TEST_F(ActionPhase, SideStrengthWeighsEachUnitByWhatItIs)
{
    class Valued : public TestUnit {
      public:
        using TestUnit::TestUnit;
        float GetValue(int32_t a, int32_t b) override { return a == 1 && b == 0 ? value : -1000.0f; }
        // Riding: the link to a vehicle is set; the strict question also asks for a closed one.
        bool IsPassenger(bool strict) override { return strict ? passenger : riding; }
        float value = 0.0f;
        bool riding = false;
    };
    struct Row {
        int32_t kind;
        uint8_t sideByte;
        float value;
        bool riding, weapon, firing, spotter, captured;
        uint8_t active;
        uint32_t removed;
        int32_t casualties; // of 4 men
    };
    // Axis (side byte set): total 20 + 15 + 30 = 65, left 20 + 15 x 0.5 = 27.5.
    // Allies: total 5 + 8 + 12 = 25, left 5 (the spotter that got away) + 12 (men on a truck).
    const Row rows[] = {
        {Unit::kVehicle, 1, 40.0f, false, true, true, false, false, 1, 0, 0},
        {Unit::kInfantry, 1, 20.0f, true, true, true, false, false, 1, 0, 2},
        {Unit::kInfantry, 1, 10.0f, false, false, false, false, false, 0, 0, 0},
        {Unit::kInfantry, 0, 40.0f, false, true, true, true, false, 0, 2, 0},
        {Unit::kInfantry, 0, 8.0f, false, true, false, false, true, 1, 0, 0},
        {Unit::kInfantry, 0, 16.0f, true, true, true, false, false, 1, 0, 0},
    };
    Battle& battle = *fixture.battle;
    for (const Row& r : rows) {
        auto* unit = fixture.AddAs<Valued>(r.kind, r.sideByte, 5.0f, 5.0f);
        unit->value = r.value;
        unit->riding = r.riding;
        unit->hasWeapon = r.weapon;
        unit->firingWeapon = r.firing;
        unit->artillerySpotter = r.spotter;
        unit->captured = r.captured;
        unit->active = r.active;
        unit->removed = r.removed;
        unit->casualties = r.casualties;
    }
    battle.ComputeSideStrengths();
    EXPECT_FLOAT_EQ(battle.sideStrength[kAxisSide], (27.5f + 0.01f) / 65.0f);
    EXPECT_FLOAT_EQ(battle.sideStrength[kAlliedSide], (17.0f + 0.01f) / 25.0f);
}

TEST_F(ActionPhase, ThinningCutsTheLesserGroupsOfACrowdedWindow)
{
    Battle& battle = *fixture.battle;
    shell.voices = 3;
    // Window 2 (steps 40..59): two group-12 sounds (share 2) and one of group 6 (share 1) reach
    // the limit of 3 at group 6; group 5 below it is cut there, play-always sounds stay.
    Sound(45, 12);
    Sound(46, 12);
    Sound(47, 6);
    BattleEvent* lesser = Sound(48, 5);
    BattleEvent* always = Sound(49, 5, true, fixture.Add(Unit::kVehicle, 1, 1.0f, 1.0f));
    BattleEvent* outside = Sound(50, 40);
    BattleEvent* elsewhere = Sound(400, 5);
    battle.ThinSoundEvents(shell.voices);
    PointerList& list = battle.EventList();
    EXPECT_FALSE(list.Contains(lesser));
    EXPECT_TRUE(list.Contains(always));
    EXPECT_TRUE(list.Contains(outside));
    EXPECT_TRUE(list.Contains(elsewhere));
    EXPECT_EQ(list.Count(), 6);
}

TEST_F(ActionPhase, ThinningWindowsAreTwentyStepsAndLengthsFollowTheGroup)
{
    Battle& battle = *fixture.battle;
    // A group-27 sound lasts 25 windows: a group-5 sound 20 windows later still meets it.
    Sound(0, 27);
    Sound(1, 27);
    BattleEvent* late = Sound(20 * 20, 5);
    BattleEvent* later = Sound(26 * 20, 5);
    battle.ThinSoundEvents(2);
    EXPECT_FALSE(battle.EventList().Contains(late));
    EXPECT_TRUE(battle.EventList().Contains(later));
}

TEST_F(ActionPhase, ExpiredMapMarksAreRemovedWithAnEvent)
{
    Battle& battle = *fixture.battle;
    Battlefield* map = battle.GetBattlefield();
    auto* mark = new MapMark;
    mark->x = 50.0f;
    mark->y = 60.0f;
    mark->startStep = battle.currentTurn * 2400;
    mark->lifetime = 100;
    mark->radius = 10.0f;
    map->SmokeClouds()->Append(mark);
    AddCounting(1);
    battle.RunActionPhase(true, true);
    int removals = 0;
    for (int i = 0; i < battle.EventList().Count(); ++i) {
        const auto* e = static_cast<const BattleEvent*>(battle.EventList().GetAt(i));
        if (e->kind == BattleEvent::EventMarkRemoved) {
            ++removals;
            EXPECT_EQ(e->dueStep, 119);
            EXPECT_EQ(e->x, 50.0f);
        }
    }
    EXPECT_EQ(removals, 1);
}

TEST_F(ActionPhase, AStructureThatFellPostsItsStateAgainAtTheEndOfTheMinute)
{
    Battle& battle = *fixture.battle;
    Battlefield* map = battle.GetBattlefield();
    auto* house = new MapStructure(map);
    const float cell[4][2] = {{40, 40}, {40, 60}, {60, 60}, {60, 40}};
    house->Init(51, 10.0f, 0, cell, false);
    map->Structures()->Append(house);
    auto* unit = new DemolishingUnit(Unit::kInfantry);
    unit->active = 1;
    unit->side = SideByte(1);
    unit->structure = house;
    unit->fallTick = 101;
    battle.AddUnit(unit);

    battle.RunActionPhase(true, true);
    std::vector<int> steps;
    for (int i = 0; i < battle.EventList().Count(); ++i) {
        const auto* e = static_cast<const BattleEvent*>(battle.EventList().GetAt(i));
        if (e->kind == BattleEvent::EventCellRecord) {
            EXPECT_EQ(e->x, 50.0f);
            EXPECT_EQ(e->destroyed, 1);
            steps.push_back(e->dueStep);
        }
    }
    // Once as it falls at step 100, once more after the minute.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], 101);
    EXPECT_GT(steps[1], 2400);
    EXPECT_TRUE(map->CollapseList().empty());
}
