/*
 * Sends numbered commands to a battle through HandleBattleCommand and checks the state they leave
 * and the calls they make on the shell, which the fixture's shell writes down as strings in order.
 * Code 9 ends the set-up or a turn's orders and code 10 ends the replay, so most tests put the
 * battle in one of those phases, send one code and compare. The replay's position lives in the
 * process-wide gReplayStep and gReplayPrevStep, which a guard sets back to rest around a test. The
 * later tests join split squads, both directly and through code 10, and then play a whole six-turn
 * battle by alternating 9 and 10.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "battle/BattleEvent.h"
#include "battle/BattleFixture.h"
#include "battle/ReplayClock.h"
#include "framework/Pane.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "opponent/PlanGroup.h"
#include "shell/Game.h"
#include "unitkinds/InfantryUnit.h"

namespace {

constexpr int32_t kBattleScreen = 8;

// A unit that becomes part of the map when set-up ends (a trench does).
class MapPartUnit : public TestUnit {
  public:
    MapPartUnit() : TestUnit(kFortification) {}
    // True tells the end of set-up that the map has taken the unit over, after which the battle
    // drops it from its unit list and deletes it. Any pointer to it held elsewhere has to be let
    // go first.
    bool ApplyToMap() override { return true; }
};

// Starts from a clock at rest, whatever an earlier test in the process left, and puts it back
// for the next test.
struct ReplayClockGuard {
    ReplayClockGuard() { Reset(); }
    ~ReplayClockGuard() { Reset(); }
    static void Reset()
    {
        // At rest both steps are -1, one below the first real step 0, which lets the tests tell
        // "no replay" from "rewound to the start".
        gReplayPrevStep = gReplayStep = -1;
        gReplayFastStepping = false;
    }
};

// A battle past its set-up, its replay on the battle screen.
// A unit whose enemy makes it out at the level the test sets, whoever looks.
class SensedUnit : public TestUnit {
  public:
    using TestUnit::TestUnit;
    // Both arguments are ignored, so the level is the same for every observer and changes only
    // when a test writes the field.
    int32_t ComputeSpottedLevel(bool, Unit*) override { return sensed; }
    int32_t sensed = 0;
};

// The player's game (side 0, fog of war on) for the unit's visibility; the battle stays the
// fixture's when it goes.
struct FoggedGame {
    FoggedGame()
    {
        game.SetLocalSide(0);
        game.SetFogOfWar(2);
    }
    // This body runs before the game member is destroyed, so gGame is already null while Game's
    // own destructor runs.
    ~FoggedGame() { gGame = nullptr; }
    Game game;
};

// A unit that has fired none of its rounds.
class StockedUnit : public TestUnit {
  public:
    explicit StockedUnit(int32_t kind) : TestUnit(kind) {}
    bool AddAmmunitionValue(int32_t* weighted, int32_t* full) override
    {
        *weighted += 10;
        *full += 10;
        return false;
    }
};

// The base builds the battle still in set-up; the constructor body moves it past that and onto the
// screen where replay codes are taken. The clock member is built after the base and before that
// body, so the steps are at rest by the time a test begins.
struct TurnFixture : BattleFixture {
    TurnFixture()
    {
        battle->inSetup = 0;
        battle->setupCode = 0;
        shell.SetScreenMode(kBattleScreen);
    }
    // A unit for each side with its ammunition in full, so that the end of a replay does not end
    // the battle for want of it.
    void ArmBothSides()
    {
        // Side byte 1 is the Axis (side 0) and side byte 0 the Allies (side 1). The two stand in
        // opposite corners, well away from the units that the tests add at 40, 40.
        AddAs<StockedUnit>(Unit::kInfantry, 1, 10.0f, 10.0f);
        AddAs<StockedUnit>(Unit::kInfantry, 0, 190.0f, 190.0f);
    }
    ReplayClockGuard clock;
};

} // namespace

TEST(BattleCommands, ReplayControlsOnlyOnTheBattleScreen)
{
    TurnFixture f;
    f.battle->playbackMode = 13;
    f.shell.SetScreenMode(0);
    // The loop ends on 15, so if the codes were let through on screen 0 the mode would finish as
    // 15 and not 13, and code 11 would have moved gReplayStep off -1.
    for (int32_t code = 11; code <= 15; ++code)
        f.battle->HandleBattleCommand(code);
    EXPECT_EQ(f.battle->playbackMode, 13);
    EXPECT_EQ(gReplayStep, -1) << "no rewind";
    f.shell.SetScreenMode(kBattleScreen);
    f.battle->HandleBattleCommand(15);
    EXPECT_EQ(f.battle->playbackMode, 15);
    f.battle->HandleBattleCommand(11);
    EXPECT_EQ(gReplayStep, 0) << "rewound to step 0";
    EXPECT_EQ(gReplayPrevStep, -1);
    f.battle->HandleBattleCommand(13);
    EXPECT_EQ(f.battle->playbackMode, 13);
}

TEST(BattleCommands, CodesThatDoNothing)
{
    // Both phases are tried, since code 9 shows that the same code can take quite different roads
    // in set-up and in a turn. The one event added beforehand would be lost if a code ended the
    // set-up or the replay.
    for (bool inSetup : {true, false}) {
        TurnFixture f;
        f.battle->inSetup = inSetup;
        f.battle->AddEvent(0);
        for (int32_t code : {-1, 0, 19, 64, 65, 99, 120, 1000}) {
            f.battle->HandleBattleCommand(code);
            // Code 17 without an operation is nothing either.
            f.battle->HandleBattleCommand(17);
        }
        EXPECT_TRUE(f.shell.calls.empty());
        EXPECT_EQ(f.battle->inSetup, inSetup);
        EXPECT_EQ(f.battle->currentTurn, 1);
        EXPECT_EQ(f.battle->EventList().Count(), 1);
        // The mode is not set in this test, so 13 is also what the fixture's battle starts with.
        EXPECT_EQ(f.battle->playbackMode, 13);
    }
}

TEST(BattleCommands, OrderCodesGoToTheOrdersMenuAlsoInTheReplay)
{
    for (int32_t screenMode : {0, kBattleScreen}) {
        TurnFixture f;
        f.shell.SetScreenMode(screenMode);
        f.battle->playbackMode = 15;
        for (int32_t code = 20; code <= 63; ++code)
            f.battle->HandleBattleCommand(code);
        // 20 to 63 makes 44 codes, one call each. The size has to hold before the loop below
        // indexes the calls: code 20 reads entry 0 and code 63 reads entry 43.
        ASSERT_EQ(f.shell.calls.size(), 44u);
        for (int32_t code = 20; code <= 63; ++code)
            EXPECT_EQ(f.shell.calls[static_cast<size_t>(code - 20)], "menu " + std::to_string(code));
    }
}

TEST(BattleCommands, CameraSteps)
{
    TurnFixture f;
    Battlefield& map = *f.battle->GetBattlefield();
    // The camera is kept per side, so the test must read and write it for the side the shell is
    // showing, which is the one the commands move.
    const SideNumber side = gBattleShell->ViewedSide();
    map.SetCamera(side, 100.0f, 100.0f, 0.0f, 3);
    // Code 8 raises the view level and code 7 lowers it: from 3 up to 4, then twice down to 2.
    f.battle->HandleBattleCommand(8);
    EXPECT_EQ(map.ViewLevel(side), 4);
    f.battle->HandleBattleCommand(7);
    f.battle->HandleBattleCommand(7);
    EXPECT_EQ(map.ViewLevel(side), 2);
    const float heading = map.CameraHeading(side);
    f.battle->HandleBattleCommand(1);
    EXPECT_GT(map.CameraHeading(side), heading);
    // Code 2 is sent twice after a single code 1, so the heading has to end below where it began
    // and not merely undo the first turn.
    f.battle->HandleBattleCommand(2);
    f.battle->HandleBattleCommand(2);
    EXPECT_LT(map.CameraHeading(side), heading);
    for (int32_t code = 3; code <= 6; ++code) {
        // The position is read afresh for each code. Compared with the starting point, two
        // opposite moves could cancel out and hide that both had worked.
        const float x = map.CameraX(side);
        const float y = map.CameraY(side);
        f.battle->HandleBattleCommand(code);
        EXPECT_TRUE(map.CameraX(side) != x || map.CameraY(side) != y) << code;
    }
    f.battle->HandleBattleCommand(16);
    EXPECT_EQ(f.shell.calls.back(), "detail");
}

TEST(BattleCommands, FirstEndOfOrdersEndsTheSetUp)
{
    // The plain BattleFixture is used here because TurnFixture would already have left the set-up
    // that code 9 is meant to end.
    BattleFixture f;
    ReplayClockGuard clock;
    f.battle->setupCode = 0;
    TestUnit* unit = f.Add(Unit::kInfantry, 1, 40, 40);
    auto* trench = new MapPartUnit;
    f.battle->AddUnit(trench);
    // The computer's set-up planned with every unit of its side, the trench too.
    auto* plan = new ObjectList;
    plan->Initialize();
    auto* group = new PlanGroup;
    group->Append(unit);
    group->Append(trench);
    plan->Append(group);
    f.battle->planGroups[kAlliedSide] = plan;
    f.battle->SelectUnit(unit);
    f.battle->AddEvent(0);
    // A leftover step, a selection, an event and a half-plotted order are put in place on purpose:
    // each must be gone when the first turn's orders begin.
    gReplayStep = 300;
    f.battle->GetBattlefield()->plotOrderCode = 29;
    f.battle->HandleBattleCommand(9);
    ASSERT_EQ(group->Count(), 1) << "the plan lets go of the trench before it is deleted";
    EXPECT_EQ(group->GetAt(0), unit);
    EXPECT_EQ(f.battle->GetBattlefield()->plotOrderCode, 0) << "the order being plotted is dropped";
    EXPECT_EQ(f.battle->inSetup, 0);
    EXPECT_EQ(f.battle->currentTurn, 1) << "the turn moves on only after the replay";
    EXPECT_EQ(f.battle->UnitList().Count(), 1) << "the trench became part of the map";
    EXPECT_EQ(f.battle->selectedUnit, nullptr);
    EXPECT_EQ(f.battle->EventList().Count(), 0);
    EXPECT_EQ(gReplayStep, -1);
    // The whole list is compared, so the order counts too: the autosave comes before the
    // computer's set-up, and nothing else is asked of the shell.
    const std::vector<std::string> expected = {"autosave", "computer 1 set-up"};
    EXPECT_EQ(f.shell.calls, expected);
}

TEST(BattleCommands, AHidingTeamsStartMarkIsHiddenFromTheEnemyUntilFound)
{
    // A team set to hide has dug in where it stands: the earth it turned shows on its own side's
    // map, and the enemy sees it only when one of his units comes close enough to make it out.
    class HidingUnit : public TestUnit {
      public:
        using TestUnit::TestUnit;
        bool IsHiding() override { return true; }
    };
    BattleFixture f;
    ReplayClockGuard clock;
    // Declared last, so it is destroyed first: gGame is cleared before the battle and its units
    // go.
    FoggedGame player;
    player.game.SetRevealBySight(true);
    f.battle->setupCode = 0;
    f.AddAs<HidingUnit>(Unit::kInfantry, 1, 45.0f, 45.0f);
    f.battle->HandleBattleCommand(9);
    ASSERT_EQ(f.battle->inSetup, 0);
    const Battlefield& map = *f.battle->GetBattlefield();
    std::vector<GroundMark*> marks;
    // The mark may lie in either of the map's two lists; what counts is that both together hold
    // exactly one.
    for (PointerList* list : {map.GroundMarks(), map.SecondGroundMarks()})
        for (int i = 0; i < list->Count(); ++i)
            marks.push_back(static_cast<GroundMark*>(list->GetAt(i)));
    ASSERT_EQ(marks.size(), 1u);
    // The two flags work together: discoverable lets an enemy find the mark later, while revealed
    // at 0 says that this has not happened yet. The owner is the Axis because the unit was added
    // with side byte 1.
    EXPECT_EQ(marks[0]->discoverable, 1);
    EXPECT_EQ(marks[0]->revealed, 0);
    EXPECT_TRUE(marks[0]->ownerSide.IsAxis());
}

TEST(BattleCommands, SetUpRoadsByPlayMode)
{
    // Each row gives the play mode, whose move it is and whether the peer is ready, followed by
    // what code 9 must do. In hotseat set-up, WhoseMove true passes the machine on and stays in
    // set-up, while false ends it. E-mail play ends the set-up and hands over in the same command,
    // which also turns WhoseMove to true.
    struct Case {
        const char* name;
        int32_t humans, playKind;
        bool whoseMove, peerReady;
        bool leavesSetup;
        std::vector<std::string> calls;
        bool whoseMoveAfter;
    };
    const Case cases[] = {
        {"hotseat, second player", 2, 0, true, true, false, {"hand-over"}, true},
        {"hotseat, first player", 2, 0, false, true, true, {"autosave"}, false},
        {"e-mail, first player", 2, 1, false, true, true, {"autosave", "hand-over"}, true},
        {"network, peer not ready", 2, 2, false, false, false, {}, false},
        {"network, peer ready", 2, 2, false, true, true, {"network flags", "autosave"}, false},
    };
    for (const Case& c : cases) {
        BattleFixture f;
        ReplayClockGuard clock;
        // The pane belongs to the test, which deletes it at the end of each row. In network play
        // its visibility shows whether orders may begin, and it has to match the peer's readiness.
        f.battle->ordersPane = new Pane;
        f.shell.humans = c.humans;
        f.shell.playKind = c.playKind;
        f.shell.SetWhoseMove(c.whoseMove);
        f.shell.peerReady = c.peerReady;
        f.battle->HandleBattleCommand(9);
        EXPECT_EQ(f.battle->inSetup == 0, c.leavesSetup) << c.name;
        EXPECT_EQ(f.shell.calls, c.calls) << c.name;
        EXPECT_EQ(f.shell.WhoseMove(), c.whoseMoveAfter) << c.name;
        if (c.playKind == 2) {
            EXPECT_EQ(f.battle->ordersPane->IsVisible(), c.peerReady) << c.name;
            if (c.peerReady) {
                EXPECT_EQ(f.shell.NetworkState(), 6);
                // The start time is set 75000 ticks before now, and the timer does not run yet:
                // this is the lead with which a network turn begins.
                EXPECT_EQ(f.shell.TurnStartTime(), f.shell.ticks - 75000u);
                EXPECT_FALSE(f.shell.TimerRunning());
            }
        }
        delete f.battle->ordersPane;
    }
}

TEST(BattleCommands, NightfallInAnOperation)
{
    struct Case {
        uint8_t notice;
        int32_t otherState;
        bool alert, nightSkipped;
    };
    // Told first when the notice is wanted; the night is not fought unless a side withdrew.
    const Case cases[] = {{1, 0, true, false}, {0, 0, false, true}, {0, 2, false, false}};
    for (const Case& c : cases) {
        BattleFixture f;
        ReplayClockGuard clock;
        Operation operation;
        // gOperation points at a local of the loop body. It has to be null again before the body
        // ends, or the next row and later tests would reach a destroyed operation.
        gOperation = &operation;
        operation.noticeFlag[kAxisSide] = c.notice;
        operation.sideState[kAlliedSide] = c.otherState;
        f.battle->lightCondition = 3;
        f.battle->lastTurn = 12;
        f.battle->HandleBattleCommand(9);
        EXPECT_EQ(operation.sideState[kAxisSide], 1);
        EXPECT_EQ(!f.shell.calls.empty() && f.shell.calls[0] == "alert 16", c.alert);
        EXPECT_EQ(f.battle->currentTurn == 13, c.nightSkipped);
        EXPECT_EQ(f.battle->inSetup == 0, !c.alert);
        gOperation = nullptr;
    }
}

TEST(BattleCommands, WithdrawingFromAnOperation)
{
    BattleFixture f;
    ReplayClockGuard clock;
    Operation operation;
    gOperation = &operation;
    f.shell.localSide = 1;
    // With an operation running, code 17 first records state 2 for the local side, here side 1,
    // and then goes the way of code 9, which is why the set-up is over too. Without an operation
    // the same code does nothing.
    f.battle->HandleBattleCommand(17);
    EXPECT_EQ(operation.sideState[kAlliedSide], 2);
    EXPECT_EQ(f.battle->inSetup, 0) << "then as the end of orders";
    gOperation = nullptr;
}

TEST(BattleCommands, EndOfOrdersOfATurn)
{
    // WhoseMove works the other way round from the set-up in hotseat play: false now brings the
    // hand-over and true goes on to the replay. The network row saves under a call of its own,
    // "autosave net", before sending its flags.
    struct Case {
        const char* name;
        int32_t humans, playKind;
        bool whoseMove;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"one player", 1, 0, false, {"autosave", "computer 1 orders"}},
        {"hotseat, first player", 2, 0, false, {"autosave", "hand-over"}},
        {"hotseat, second player", 2, 0, true, {"autosave"}},
        {"e-mail, second player", 2, 1, true, {"autosave", "hand-over"}},
        {"network", 2, 2, false, {"autosave net", "network flags"}},
    };
    for (const Case& c : cases) {
        TurnFixture f;
        f.shell.humans = c.humans;
        f.shell.playKind = c.playKind;
        f.shell.SetWhoseMove(c.whoseMove);
        // Any start time other than zero will do. Code 9 starts the timer because one was set and
        // then clears it, so the 5000 must read 0 afterwards.
        f.shell.SetTurnStartTime(5000);
        f.battle->HandleBattleCommand(9);
        EXPECT_EQ(f.shell.calls, c.calls) << c.name;
        EXPECT_TRUE(f.shell.TimerRunning()) << "a turn start time was set";
        EXPECT_EQ(f.shell.TurnStartTime(), 0u);
    }
}

TEST(BattleCommands, AfterTheEndReportTheReportComesBack)
{
    TurnFixture f;
    Pane report;
    report.SetVisible(false);
    // Once an end report exists, code 9 just shows it again. The empty call list proves that
    // neither the autosave nor the computer's turn was started.
    f.battle->endReportPane = &report;
    f.battle->HandleBattleCommand(9);
    EXPECT_TRUE(report.IsVisible());
    EXPECT_TRUE(f.shell.calls.empty());
}

TEST(BattleCommands, DoneWithTheReplayOpensTheNextTurn)
{
    TurnFixture f;
    f.ArmBothSides();
    TestUnit* unit = f.Add(Unit::kInfantry, 1, 40, 40);
    f.battle->stepClock = 500;
    // The snapshot is taken at step 500 with x at 90, then x is put back to 40 as the replay would
    // show it. The replay has reached only step 100, so code 10 must run the remaining steps
    // before it opens the next turn, and the unit ends at 90.
    unit->x = 90.0f;
    unit->SaveSnapshot();
    unit->x = 40.0f;
    f.battle->replayPane = new Pane;
    gReplayPrevStep = 99;
    gReplayStep = 100;
    f.battle->playbackMode = 13;
    f.battle->HandleBattleCommand(10);
    EXPECT_FLOAT_EQ(unit->x, 90.0f) << "what was not shown yet took effect";
    EXPECT_EQ(f.battle->currentTurn, 2);
    EXPECT_EQ(f.battle->EventList().Count(), 0);
    EXPECT_EQ(f.battle->EffectList().Count(), 0);
    EXPECT_FALSE(f.battle->replayPane->IsVisible());
    EXPECT_EQ(f.shell.ScreenMode(), 0);
    EXPECT_EQ(gReplayStep, -1);
    EXPECT_EQ(gReplayPrevStep, -1);
    EXPECT_TRUE(f.shell.calls.empty());
    delete f.battle->replayPane;
}

TEST(BattleCommands, TheNextOrdersPhaseKeepsOnlyASelectedUnitThePlayerStillSees)
{
    // The player (side 0, whose units carry side byte 1) picked a unit while the replay ran.
    const struct {
        const char* what;
        uint8_t sideByte;
        int32_t seenInReplay;
        int32_t sensedAfter;
        bool kept;
    } cases[] = {
        {"own unit", 1, 5, 0, true},
        {"enemy still heard", 0, 1, 1, true},
        {"enemy still in plain sight", 0, 3, 3, true},
        {"enemy no longer heard", 0, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TurnFixture f;
        FoggedGame game;
        f.ArmBothSides();
        auto* unit = f.AddAs<SensedUnit>(Unit::kInfantry, c.sideByte, 40, 40);
        unit->spottedLevel = c.seenInReplay;
        unit->sensed = c.sensedAfter;
        f.battle->AddEvent(0);
        f.battle->playbackMode = 13;
        f.battle->SelectUnit(unit);
        f.battle->HandleBattleCommand(10);
        EXPECT_EQ(f.battle->currentTurn, 2);
        EXPECT_EQ(f.battle->selectedUnit, c.kept ? unit : nullptr);
    }
}

TEST(BattleCommands, HotseatReplaysTheSameMinuteToBothPlayers)
{
    TurnFixture f;
    f.shell.humans = 2;
    f.shell.playKind = 0;
    // With WhoseMove true the first viewer has finished, so code 10 passes the machine on and does
    // not close the turn. Step 2500 goes back to 0 and the mode from 15 to 13, ready for the
    // second viewing.
    f.shell.SetWhoseMove(true);
    f.battle->AddEvent(0);
    f.battle->playbackMode = 15;
    gReplayStep = 2500;
    f.battle->HandleBattleCommand(10);
    EXPECT_EQ(f.shell.calls, std::vector<std::string>{"hand-over"});
    EXPECT_EQ(f.battle->playbackMode, 13) << "paused";
    EXPECT_EQ(gReplayStep, 0) << "rewound";
    EXPECT_EQ(f.battle->currentTurn, 1);
    EXPECT_EQ(f.battle->EventList().Count(), 1) << "the minute is kept for the other player";
}

TEST(BattleCommands, EmailFirstPlayerHandsOverAfterTheReplay)
{
    TurnFixture f;
    f.ArmBothSides();
    f.shell.humans = 2;
    f.shell.playKind = 1;
    f.battle->AddEvent(0);
    f.battle->HandleBattleCommand(10);
    EXPECT_EQ(f.shell.calls, std::vector<std::string>{"hand-over"});
    EXPECT_EQ(f.battle->currentTurn, 1);
    // The same command now comes from the other player. With WhoseMove false code 10 stopped at
    // the hand-over in turn 1; with true it closes the turn.
    f.shell.SetWhoseMove(true);
    f.shell.calls.clear();
    f.battle->HandleBattleCommand(10);
    EXPECT_EQ(f.battle->currentTurn, 2);
    EXPECT_FALSE(f.shell.WhoseMove()) << "toggled for the next turn";
}

// Only in TCP/IP play do both machines start the set-up's end and every turn from the game's
// shared seed. Against the computer and in hotseat play the generator runs on from turn to turn,
// so two turns do not draw the same numbers; two-person e-mail play starts the reinforcements'
// draw from the shared seed, so that both machines see the same arrivals.
TEST(BattleCommands, OnlyTcpIpPlayStartsEachTurnFromTheSharedSeed)
{
    struct Case {
        const char* name;
        int32_t humans, playKind;
        bool whoseMove;
        bool fromTheSeed;
    } cases[] = {
        {"one player", 1, kPlayOneMachine, false, false},
        {"hotseat", 2, kPlayOneMachine, false, false},
        {"e-mail", 2, kPlayEmail, true, true},
        {"TCP/IP", 2, kPlayNetwork, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnFixture f;
        f.ArmBothSides();
        f.shell.humans = c.humans;
        f.shell.playKind = c.playKind;
        f.shell.SetSharedSeed(4321);
        f.shell.SetNetworkState(19);
        // The generator starts from a seed other than the shared 4321, so equal draws later on can
        // come only from starting again at the shared seed.
        SeedRandom(99);
        // The set-up ends with the second player's GO, then two turns' replays end: the first
        // number each of them leaves to be drawn.
        f.battle->inSetup = 1;
        f.shell.SetWhoseMove(false);
        f.battle->HandleBattleCommand(9);
        ASSERT_FALSE(f.battle->inSetup);
        // Each sample is the first number left over after a phase. With a million possible values,
        // two equal samples by chance are very unlikely, so equality stands for a common seed.
        std::vector<int32_t> firstDraws = {RandomInt(1000000)};
        for (int turn = 0; turn < 2; ++turn) {
            // E-mail play needs true here: with false, code 10 would only hand over, and the turn
            // would not reach 3 as asserted below.
            f.shell.SetWhoseMove(c.whoseMove);
            f.battle->HandleBattleCommand(10);
            firstDraws.push_back(RandomInt(1000000));
        }
        ASSERT_EQ(f.battle->currentTurn, 3);
        EXPECT_EQ(firstDraws[1] == firstDraws[2], c.fromTheSeed);
        // E-mail play is left out of this comparison because the shared seed there serves the
        // reinforcements' draw in a new turn, so the number left after the set-up need not match.
        if (c.playKind != kPlayEmail) {
            EXPECT_EQ(firstDraws[0] == firstDraws[1], c.fromTheSeed);
        }
    }
}

namespace {
class SeedDrawingShell : public WatchedShell {
  public:
    bool DrawsSeed() const override { return true; }
    bool TimeLimitOn() const override { return true; }
};
} // namespace

TEST(BattleCommands, NetworkStateAfterTheReplay)
{
    struct Case {
        int32_t from, to;
        bool readsPeer;
    };
    const Case cases[] = {{19, 6, false}, {20, 10, false}, {21, 12, true}, {14, 6, false}, {6, 6, false}};
    for (const Case& c : cases) {
        TurnFixture f;
        f.ArmBothSides();
        // Built after the fixture's own shell; the state and the calls are read from this one, not
        // from f.shell.
        SeedDrawingShell shell;
        shell.humans = 2;
        shell.playKind = 2;
        shell.SetScreenMode(kBattleScreen);
        shell.SetNetworkState(c.from);
        // The turn started just 1000 ticks ago, so the expected 75000 can come only from code 10
        // setting the start time anew.
        shell.SetTurnStartTime(shell.ticks - 1000);
        shell.SetTimerRunning(true);
        shell.SetSharedSeed(0);
        f.battle->HandleBattleCommand(10);
        EXPECT_EQ(shell.NetworkState(), c.to) << c.from;
        EXPECT_EQ(shell.calls.back() == "peer battle", c.readsPeer) << c.from;
        EXPECT_EQ(shell.calls.front(), "autosave") << "a plain autosave after the replay";
        EXPECT_FALSE(shell.TimerRunning());
        EXPECT_EQ(shell.TurnStartTime(), shell.ticks - 75000u) << "pulled back to the lead";
        EXPECT_EQ(shell.waiverClears, 1) << "a waiver agreed for the turn ends with its replay";
    }
}

TEST(BattleCommands, ShowBattlefieldNeedsAControlPanel)
{
    TurnFixture f;
    // Called while there is no panel: the test passes this line only if the null pointer is
    // checked before use.
    f.battle->ShowBattlefield(true);
    Pane panel;
    f.battle->controlPanel = &panel;
    f.battle->ShowBattlefield(false);
    EXPECT_FALSE(panel.IsVisible());
    f.battle->ShowBattlefield(true);
    EXPECT_TRUE(panel.IsVisible());
    // The panel is a local declared after the fixture and is destroyed first, so the battle must
    // not keep pointing at it.
    f.battle->controlPanel = nullptr;
}

namespace {

struct RejoinFixture : TurnFixture {
    InfantryUnit* AddInfantry(float x, float y)
    {
        auto* unit = new InfantryUnit;
        unit->side = SideByte(1);
        unit->x = x;
        unit->y = y;
        unit->active = 1;
        unit->spottedLevel = 2;
        battle->AddUnit(unit);
        return unit;
    }
    // Links the two halves both ways but marks only the first as the larger. The squad is added
    // first, so it has index 0 in the unit list, and the tests rely on that to see which half
    // survived.
    std::pair<InfantryUnit*, InfantryUnit*> AddSplitSquad(float distance)
    {
        InfantryUnit* squad = AddInfantry(100, 100);
        InfantryUnit* half = AddInfantry(100 + distance, 100);
        squad->splitPartner = half;
        half->splitPartner = squad;
        squad->isLargerHalf = 1;
        return {squad, half};
    }
    GameDataLoaded data;
};

} // namespace

TEST(BattleRejoin, HalvesStandingTogetherIdleRejoin)
{
    struct Case {
        const char* name;
        float distance;
        std::function<void(InfantryUnit&, InfantryUnit&)> change;
        bool rejoins;
    };
    // Every row but the first changes one thing from the pair that joins. 5 apart is near enough
    // and 10 is not. A single halt order still counts as idle, while a single move order, or two
    // waypoints of any kind, keeps the halves apart.
    const Case cases[] = {
        {"together", 5.0f, nullptr, true},
        {"too far", 10.0f, nullptr, false},
        {"orders left", 5.0f, [](InfantryUnit&, InfantryUnit& h) { h.waypointCount = 2; }, false},
        {"one halt", 5.0f,
         [](InfantryUnit&, InfantryUnit& h) {
             h.waypointCount = 1;
             h.waypoints[0].orderType = Unit::kHaltOrderType;
         },
         true},
        {"one move", 5.0f,
         [](InfantryUnit& s, InfantryUnit&) {
             s.waypointCount = 1;
             s.waypoints[0].orderType = 1;
         },
         false},
        {"freed", 5.0f, [](InfantryUnit&, InfantryUnit& h) { h.freed = 1; }, false},
        {"not effective", 5.0f, [](InfantryUnit& s, InfantryUnit&) { s.stress = 400.0f; }, false},
        {"off the map", 5.0f, [](InfantryUnit&, InfantryUnit& h) { h.active = 0; }, false},
        {"not the larger half", 5.0f, [](InfantryUnit& s, InfantryUnit&) { s.isLargerHalf = 0; }, false},
    };
    for (const Case& c : cases) {
        RejoinFixture f;
        ASSERT_TRUE(f.data.ok);
        auto [squad, half] = f.AddSplitSquad(c.distance);
        // A row without a change holds an empty std::function, and calling that would throw.
        if (c.change)
            c.change(*squad, *half);
        // The half is selected because it is the one that goes: joining must clear the selection,
        // and a failed join must leave it alone.
        f.battle->SelectUnit(half);
        f.battle->RejoinLinkedUnits();
        EXPECT_EQ(f.battle->UnitList().Count(), c.rejoins ? 1 : 2) << c.name;
        EXPECT_EQ(f.battle->UnitList().IndexOf(squad), 0) << c.name;
        EXPECT_EQ(squad->splitPartner == nullptr, c.rejoins) << c.name;
        EXPECT_EQ(f.battle->selectedUnit == nullptr, c.rejoins) << c.name;
    }
}

TEST(BattleRejoin, TheJoinedHalfGoesAfterTheReplay)
{
    RejoinFixture f;
    ASSERT_TRUE(f.data.ok);
    auto [squad, half] = f.AddSplitSquad(3.0f);
    // A third unit far off stays out of the joining, so the count goes from three to two.
    f.AddInfantry(300, 300);
    // An event of the minute still names the half until the event list is emptied.
    f.battle->stepClock = 10;
    // The snapshot puts an event naming the half into the minute. Code 10 therefore has to run and
    // empty the events before it deletes the half, or the event would point at freed memory.
    half->SaveSnapshot();
    f.battle->HandleBattleCommand(10);
    EXPECT_EQ(f.battle->UnitList().Count(), 2);
    EXPECT_EQ(f.battle->UnitList().IndexOf(squad), 0);
    EXPECT_EQ(squad->ownedObject, nullptr) << "the squad let go of the deleted half";
    EXPECT_EQ(f.battle->currentTurn, 2);
}

namespace {
// A test unit worth a set number of points.
class ValuedUnit : public TestUnit {
  public:
    explicit ValuedUnit(float worth) : value(worth) {}
    // The worth is fixed whatever is asked, so the scores move only through casualties and the
    // flag.
    float GetValue(int32_t, int32_t) override { return value; }
    // Both sides keep their full ammunition: the exhaustion test leaves them fighting.
    bool AddAmmunitionValue(int32_t* weighted, int32_t* full) override
    {
        *weighted += 10;
        *full += 10;
        return false;
    }
    float value;
};
} // namespace

TEST(BattleTurns, AScriptedOnePlayerBattleFromSetUpToOver)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    BattleFixture f;
    ReplayClockGuard clock;
    f.shell.SetScreenMode(kBattleScreen);
    f.battle->setupCode = 0;
    f.battle->lastTurn = f.battle->nominalLastTurn = 6;
    auto addUnit = [&f](uint8_t sideByte, float x, int32_t men) {
        auto* unit = new ValuedUnit(50.0f);
        unit->side = SideByte(sideByte);
        unit->x = x;
        unit->y = 100.0f;
        unit->active = 1;
        unit->men = men;
        unit->spottedLevel = 2;
        unit->forceIndex = ForceOfSide(sideByte ? 0 : 1);
        f.battle->AddUnit(unit);
        return unit;
    };
    ValuedUnit* axis = addUnit(1, 600.0f, 10);
    // The Allies hold the flag with a strong company.
    ValuedUnit* allies = addUnit(0, 100.0f, 40);
    auto* flag = new ObjectiveFlag;
    flag->x = 100.0f;
    flag->y = 100.0f;
    f.battle->ObjectiveFlags().Append(flag);
    // Help waits for both sides (it never comes): neither side gives up in this short battle.
    f.battle->UnitGroups(kAxisSide).Append(new UnitGroup);
    f.battle->UnitGroups(kAlliedSide).Append(new UnitGroup);
    // The script: each turn the computer's side loses a man.
    int computerTurns = 0;
    // Called for the computer's set-up as well as for its turns. Only the turns count, so six
    // turns give six casualties.
    f.shell.computerTurn = [&](int32_t side, bool setup) {
        EXPECT_EQ(side, 1);
        if (!setup) {
            ++computerTurns;
            ++allies->casualties;
        }
    };
    f.battle->HandleBattleCommand(9);
    ASSERT_EQ(f.battle->inSetup, 0);
    float previous = 0.0f;
    int turns = 0;
    // The bound of 20 keeps a battle that fails to end from looping for ever; the turn count
    // checked afterwards then shows the failure.
    while (!f.battle->IsOver() && turns < 20) {
        f.battle->HandleBattleCommand(9);
        EXPECT_GE(f.battle->stepClock, 2400) << "the minute was computed";
        f.battle->HandleBattleCommand(10);
        float share0 = 0.0f;
        float share1 = 0.0f;
        int32_t breakdown[2][5];
        f.battle->ComputeSideScores(false, true, &share0, &share1, breakdown);
        ++turns;
        std::printf("turn %d: Axis %.3f (casualty points %d), Allies %.3f (objective points %d)\n", turns,
                    share0, breakdown[0][1], share1, breakdown[1][0]);
        // The computer's turn runs within code 9, so one man is already lost when the first score
        // is taken. That is why even turn one has to beat the starting value of 0.
        EXPECT_GT(share0, previous) << "the Axis gains as the Allies lose men";
        EXPECT_NEAR(share0 + share1, 1.0f, 1e-5f);
        previous = share0;
    }
    EXPECT_EQ(turns, 6);
    EXPECT_EQ(computerTurns, 6);
    // Turn 6 is the last, so closing it leaves the counter one past it, at 7, and that is when the
    // battle counts as over.
    EXPECT_EQ(f.battle->currentTurn, 7);
    EXPECT_EQ(allies->casualties, 6);
    EXPECT_EQ(axis->casualties, 0);
    EXPECT_EQ(flag->HolderSide(), 1);
    EXPECT_EQ(flag->contested, 0);
}
