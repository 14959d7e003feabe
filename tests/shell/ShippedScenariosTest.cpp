#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL_keyboard.h>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/EndReportPane.h"
#include "battle/ObjectiveFlag.h"
#include "battle/Operation.h"
#include "battle/PlayButton.h"
#include "battle/ReplayClock.h"
#include "battle/ReplayTimePane.h"
#include "framework/ButtonControl.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "framework/Pane.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/ObjectiveAdvance.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanningGlobals.h"
#include "shell/GameSelectionScreen.h"
#include "shell/SavedGameSummary.h"
#include "shell/UnitDataSheet.h"
#include "shell/UnitInfoPanel.h"
#include "support/PngWriter.h"
#include "support/ScriptedInput.h"
#include "unitkinds/InfantryUnit.h"
#include "units/StreamFormat.h"
#include "units/Unit.h"

namespace {

// The order code of a plain move.
constexpr int32_t kMoveOrder = 20;

} // namespace

class ShippedScenariosTest : public ShippedGameFixture {
  protected:
    ShippedScenariosTest() : ShippedGameFixture(1024, 768) {}
    // The first listed battle taken from the list against the computer, as the first side.
    void TakeFirstAgainstTheComputer(Game& game)
    {
        ASSERT_FALSE(shipped_.empty());
        ASSERT_TRUE(LoadAsFromTheList(game, shipped_.front().path));
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(0);
    }
    // The first battle against the computer on its battle screen, every unit in plain sight as the
    // options screen offers it, with no screen mode set yet.
    void OpenFirstInPlainSight(Game& game)
    {
        ASSERT_NO_FATAL_FAILURE(TakeFirstAgainstTheComputer(game));
        game.SetFogOfWar(0);
        gBattle->OpenBattleScreen(true, false);
        game.SetScreenMode(kScreenModeNone);
    }
    // Every shipped battle and operation the build made, by path.
    static std::vector<std::string> BattlesAndOperations() { return ShippedFiles({".qve", ".qvf"}); }
    static bool IsOperation(const std::string& path)
    {
        return path.size() > 4 && path.substr(path.size() - 4) == ".qvf";
    }
    // Starts the file as the game-selection list's start does: a battle or operation, opening on
    // its briefing.
    static void StartFromTheList(Game& game, const std::string& path)
    {
        auto* stream = new FileStream;
        if (!stream->OpenPath(path.c_str(), false, 5)) {
            delete stream;
            FAIL() << path << " does not open";
        }
        game.SetStartingFromList(true);
        game.StartScenarioFromFile(stream);
        game.SetStartingFromList(false);
    }
};

TEST_F(ShippedScenariosTest, EveryShippedBattleIsListedWithItsName)
{
    ASSERT_GE(shipped_.size(), 3u);
    Game& game = StartToMainScreen();
    game.HandleCommand(66);
    game.HandleCommand(67);
    ASSERT_NE(game.SelectionScreen(), nullptr);
    const GameSelectionScreen& screen = *game.SelectionScreen();
    ASSERT_EQ(screen.EntryCount(0), static_cast<int32_t>(shipped_.size()));
    for (size_t i = 0; i < shipped_.size(); ++i) {
        const SavedGameSummary& summary = screen.SummaryAt(0, static_cast<int32_t>(i));
        // A scenario, not a game in progress.
        EXPECT_EQ(summary.inPlay, 0);
        EXPECT_GE(summary.turnsLeft, 10u);
        EXPECT_GE(summary.unitCount, 15u) << shipped_[i].file;
        EXPECT_GT(summary.name.Length(), 0) << shipped_[i].file;
        // Each side's flag is its own: the Axis side's force comes from the Axis rows (29 on), the
        // Allied side's from the rows before them.
        EXPECT_GE(summary.dominantForce[0], 29) << shipped_[i].file;
        EXPECT_LT(summary.dominantForce[1], 29) << shipped_[i].file;
        // The file is named as its battle, spaces and all.
        EXPECT_EQ(std::string(summary.name.CString()), shipped_[i].file);
    }
}

TEST_F(ShippedScenariosTest, EachLoadsAndWritesBackTheSameBytes)
{
    Game& game = StartToMainScreen();
    for (const Shipped& s : shipped_) {
        ASSERT_TRUE(LoadAsFromTheList(game, s.path)) << s.file;
        ASSERT_NE(gBattle, nullptr);
        EXPECT_TRUE(gBattle->inSetup);
        EXPECT_EQ(std::string(gBattle->title.CString()), s.file);
        const std::string again = userDir_.File("again.qve");
        gScenarioEditorActive = true;
        FileStream out;
        ASSERT_TRUE(out.OpenPath(again.c_str(), true, 6));
        game.WriteSavedGame(out);
        ASSERT_TRUE(out.Close());
        gScenarioEditorActive = false;
        EXPECT_EQ(ReadWholeFile(again), ReadWholeFile(s.path)) << s.file;
    }
}

// The first minute of each battle, every man sent straight at the nearest flag: nobody may end
// it where the ground does not let him stand (in the river, in a wall).
TEST_F(ShippedScenariosTest, OneTurnOfEachLeavesNobodyWhereHeMayNotStand)
{
    Game& game = StartToMainScreen();
    for (const Shipped& s : shipped_) {
        ASSERT_TRUE(LoadAsFromTheList(game, s.path)) << s.file;
        Battle& battle = *gBattle;
        battle.LeaveSetup();
        ObjectList& flags = battle.ObjectiveFlags();
        ASSERT_GT(flags.Count(), 0);
        ObjectList& units = battle.UnitList();
        std::vector<std::pair<float, float>> start;
        for (int i = 0; i < units.Count(); ++i)
            start.emplace_back(static_cast<Unit*>(units.GetAt(i))->x, static_cast<Unit*>(units.GetAt(i))->y);
        std::vector<bool> sent(start.size(), false);
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind != Unit::kInfantry || unit->GetSpeedClass() < 2)
                continue;
            const ObjectiveFlag* nearest = nullptr;
            float best = 1e30f;
            for (int f = 0; f < flags.Count(); ++f) {
                auto* flag = static_cast<ObjectiveFlag*>(flags.GetAt(f));
                const float d = std::hypot(flag->x - unit->x, flag->y - unit->y);
                if (d < best)
                    best = d, nearest = flag;
            }
            unit->IssueOrder(nearest->x, nearest->y, kMoveOrder, nullptr, true, false, false, true);
            sent[i] = unit->waypointCount > 0 && best > 20.0f;
        }
        battle.RunActionPhase(true, false);
        // The computed minute leaves every unit at its turn start for the replay: play it through
        // to see where each one ends, and how far from its start each got on the way (a squad
        // that reaches a near flag and comes under fire there may go back to cover by its start).
        std::vector<float> farthest(start.size(), 0.0f);
        for (int step = 0; step <= Battle::kMinuteSteps; step += 40) {
            battle.StepReplayTo(step);
            for (size_t i = 0; i < start.size() && static_cast<int>(i) < units.Count(); ++i) {
                const auto* unit = static_cast<const Unit*>(units.GetAt(static_cast<int>(i)));
                farthest[i] =
                    std::max(farthest[i], std::hypot(unit->x - start[i].first, unit->y - start[i].second));
            }
        }
        Battlefield& map = *battle.GetBattlefield();
        int checked = 0, moved = 0, ordered = 0;
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            // Aircraft wait off the map for their sorties.
            if (unit->kind == Unit::kFortification || unit->kind == Unit::kAircraft || !unit->active ||
                unit->removed)
                continue;
            ++checked;
            if (i < static_cast<int>(start.size()) && sent[i]) {
                ++ordered;
                const float d = farthest[i];
                if (d > 10.0f)
                    ++moved;
                // A squad sent toward a flag is not held up for the whole minute.
                EXPECT_GT(d, 10.0f) << s.file << ": unit " << i << " of kind " << unit->kind
                                    << " got at most " << d << " m from its start";
            }
            EXPECT_TRUE(unit->CanEnter(unit->x, unit->y, 0))
                << s.file << ": unit " << i << " of kind " << unit->kind << " and type " << unit->typeIndex
                << (i < static_cast<int>(start.size()) ? " from (" + std::to_string(start[i].first) + ", " +
                                                             std::to_string(start[i].second) + ")"
                                                       : std::string(" split off"))
                << " at (" << unit->x << ", " << unit->y << ") on type " << map.TerrainAt(unit->x, unit->y);
        }
        EXPECT_GE(checked, 10) << s.file;
        std::printf("%s: %d of %d units sent got over 10 m from their start in the first minute\n",
                    s.file.c_str(), moved, ordered);
    }
}

// The computer's side of each battle advances on the objectives: each of its movers is sent to
// the nearest flag's objective group (one group a flag, as the objective planning will make
// them), gets a route, and the computed minute carries it along.
TEST_F(ShippedScenariosTest, ComputerUnitsAdvanceOnTheObjectives)
{
    Game& game = StartToMainScreen();
    int allMovers = 0, allRouted = 0;
    for (const Shipped& s : shipped_) {
        ASSERT_TRUE(LoadAsFromTheList(game, s.path)) << s.file;
        Battle& battle = *gBattle;
        battle.LeaveSetup();
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = battle.sideCode != 1 && battle.sideCode != 2;
        ObjectList& flags = battle.ObjectiveFlags();
        ASSERT_GT(flags.Count(), 0);
        auto* groups = new ObjectList;
        groups->Initialize();
        for (int f = 0; f < flags.Count(); ++f) {
            auto* flag = static_cast<ObjectiveFlag*>(flags.GetAt(f));
            auto* group = new ObjectiveGroup;
            group->Append(flag);
            group->centreX = flag->x;
            group->centreY = flag->y;
            group->weight = 1.0f / static_cast<float>(flags.Count());
            groups->Append(group);
        }
        battle.objectiveGroups = groups;
        ObjectList& units = battle.UnitList();
        std::vector<std::pair<float, float>> start;
        for (int i = 0; i < units.Count(); ++i)
            start.emplace_back(static_cast<Unit*>(units.GetAt(i))->x, static_cast<Unit*>(units.GetAt(i))->y);
        std::vector<bool> routed(start.size(), false);
        int movers = 0, withRoutes = 0;
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (SideNumberOf(unit->side) != gPlannedSide || !unit->active ||
                (unit->kind != Unit::kInfantry && unit->kind != Unit::kVehicle) || unit->IsPassenger(false) ||
                !unit->CanMoveNow() || unit->GetSpeedClass() < 2)
                continue;
            ++movers;
            float d = 0.0f;
            ObjectiveGroup* group = battle.NearestObjectiveGroup(unit->x, unit->y, &d);
            ASSERT_NE(group, nullptr);
            if (PlanAdvanceToObjective(*unit, *group, nullptr) && unit->waypointCount > 0) {
                ++withRoutes;
                routed[i] = d > 150.0f;
            }
        }
        battle.GetBattlefield()->FreeRouteCostGrids();
        EXPECT_GE(movers, 5) << s.file;
        // Where the ground leaves no way to the objective (a river without a usable crossing)
        // the units stay; every battle still has some that go.
        EXPECT_GE(withRoutes, 1) << s.file;
        allMovers += movers;
        allRouted += withRoutes;
        battle.RunActionPhase(true, false);
        for (int step = 0; step <= Battle::kMinuteSteps; step += 40)
            battle.StepReplayTo(step);
        int moved = 0, sent = 0;
        for (int i = 0; i < static_cast<int>(start.size()); ++i) {
            if (!routed[i])
                continue;
            ++sent;
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (std::hypot(unit->x - start[i].first, unit->y - start[i].second) > 10.0f)
                ++moved;
        }
        EXPECT_GE(moved * 2, sent) << s.file;
        std::printf("%s: %d computer movers, %d routed, %d of %d far ones moved over 10 m\n", s.file.c_str(),
                    movers, withRoutes, moved, sent);
    }
    EXPECT_GE(allRouted * 3, allMovers * 2);
}

// Against the computer, as a player plays the first listed battle: GO ends the set-up, the next GO
// ends the first orders phase, the computer gives its orders, the minute is computed, and the
// battle screen plays it back at once: the replay's controls in place of the GO button, its clock
// running with the real clock through the battle view's idle step, until it pauses at the end and
// the done button ends the minute.
TEST_F(ShippedScenariosTest, TheFirstOrdersGoPlaysTheComputedMinuteBack)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenFirstInPlainSight(game));
    Battle& battle = *gBattle;
    ASSERT_NE(battle.controlPanel, nullptr);
    ASSERT_NE(battle.replayPane, nullptr);
    ASSERT_NE(battle.ordersPane, nullptr);
    ASSERT_NE(battle.replayTimePane, nullptr);
    ASSERT_TRUE(battle.inSetup);

    battle.HandleBattleCommand(9);
    ASSERT_FALSE(battle.inSetup);
    EXPECT_EQ(game.ScreenMode(), kScreenModeNone);
    EXPECT_TRUE(battle.ordersPane->IsVisible());
    EXPECT_FALSE(battle.replayPane->IsVisible());
    const int32_t turn = battle.currentTurn;

    battle.HandleBattleCommand(9);
    EXPECT_EQ(game.ScreenMode(), kScreenModeBattle);
    EXPECT_EQ(battle.playbackMode, 15);
    EXPECT_TRUE(battle.replayPane->IsVisible());
    EXPECT_FALSE(battle.ordersPane->IsVisible());
    EXPECT_GT(app().BusyLevel(), 0);
    EXPECT_GT(battle.EventList().Count(), 0);
    EXPECT_EQ(gReplayStep, 0);
    EXPECT_EQ(battle.replayTimePane->Value(), 0);

    // Five seconds of the clock are 200 steps of the minute.
    Step(5000);
    Step(0);
    EXPECT_GE(gReplayStep, 200);
    EXPECT_LE(gReplayStep, 202);
    EXPECT_EQ(battle.replayTimePane->Value(), 5);
    EXPECT_EQ(battle.playbackMode, 15);

    // The whole minute and its margin: the replay pauses at the end with the controls still up.
    for (int i = 0; i < 200 && battle.playbackMode == 15; ++i)
        Step(1000);
    EXPECT_EQ(battle.playbackMode, 13);
    EXPECT_GE(gReplayStep, battle.ReplayEndStep(false) + 10);
    EXPECT_TRUE(battle.replayPane->IsVisible());

    // Done: the replay's controls go and the minute is over (whether the next orders phase or, as
    // the sides' strengths decide, the report follows is the end-of-battle rules' business).
    battle.HandleBattleCommand(10);
    EXPECT_FALSE(battle.replayPane->IsVisible());
    EXPECT_GT(battle.currentTurn, turn);
    EXPECT_EQ(battle.EventList().Count(), 0);
}

// The play button blinks on the control panel's half-second idle, as the clock runs: paused, its
// play look (2019) and its lit look (2018) take turns; playing, its pause bars (2016) go on and off
// over the plate; paused at the end, the end look (2017) stays.
TEST_F(ShippedScenariosTest, ThePlayButtonBlinksEveryHalfSecond)
{
    Game& game = StartToMainScreen();
    // The main screen's opening window goes with a click, as a player sends it away.
    Click(512, 384);
    Pump();
    Step(1);
    ASSERT_EQ(app().FrontWindow(), nullptr);
    // The button's own pictures, loaded with the control panel.
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    ASSERT_NO_FATAL_FAILURE(OpenFirstInPlainSight(game));
    Battle& battle = *gBattle;
    battle.HandleBattleCommand(9);
    battle.HandleBattleCommand(9);
    ASSERT_EQ(battle.playbackMode, 15);
    ASSERT_NE(battle.playButton, nullptr);
    const Rect button = battle.playButton->GetBounds();
    std::map<uint32_t, std::unique_ptr<PictureResource>> looks;
    for (uint32_t number : {2016u, 2017u, 2018u, 2019u}) {
        looks[number].reset(NewLoadedPicture(0, number));
        ASSERT_NE(looks[number], nullptr) << number;
        ASSERT_EQ(looks[number]->GetBounds(),
                  (Rect{0, 0, button.right - button.left, button.bottom - button.top}));
    }
    // The look the last frame shows where the button stands: one of the four, or 0 for none.
    auto shown = [&]() -> uint32_t {
        const platform::Surface565& frame = app().Frame();
        for (const auto& [number, picture] : looks) {
            const PixelBlock& pixels = *picture->GetSurface();
            bool same = true;
            for (int y = 0; y < pixels.height && same; ++y)
                for (int x = 0; x < pixels.width && same; ++x)
                    same = frame.Row(button.top + y)[button.left + x] == pixels.At(x, y);
            if (same)
                return number;
        }
        return 0;
    };
    struct Watch {
        std::map<uint32_t, int> frames;
        int changes = 0;
        int Frames(uint32_t look) const
        {
            const auto found = frames.find(look);
            return found == frames.end() ? 0 : found->second;
        }
    };
    // Five seconds in frames of 100 ms.
    auto watch = [&](const char* png) {
        Watch w;
        uint32_t last = shown();
        for (int i = 0; i < 50; ++i) {
            Step(100);
            const uint32_t now = shown();
            ++w.frames[now];
            w.changes += now != last ? 1 : 0;
            last = now;
            if (w.frames[now] == 1) {
                const platform::Surface565& f = app().Frame();
                const std::string name = std::string(png) + "-" + std::to_string(now) + ".png";
                EXPECT_TRUE(WritePng565(name, f.pixels, f.width, f.height, f.pitch));
            }
        }
        return w;
    };

    Step(0);
    const Watch playing = watch("play-button-playing");
    EXPECT_EQ(battle.playbackMode, 15);
    EXPECT_EQ(playing.frames.size(), 2u);
    EXPECT_NEAR(playing.Frames(2016), 25, 3) << "the pause bars, half the time";
    EXPECT_NEAR(playing.Frames(0), 25, 3) << "nothing over the plate, the other half";
    EXPECT_NEAR(playing.changes, 10, 1);

    // A click on the button pauses the replay; the mouse then leaves it.
    Click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    Pump();
    scripted::Move(button.right + 100, button.top);
    Pump();
    ASSERT_EQ(battle.playbackMode, 13);
    ASSERT_FALSE(battle.IsReplayFinished());
    const Watch paused = watch("play-button-paused");
    EXPECT_EQ(paused.frames.size(), 2u);
    EXPECT_NEAR(paused.Frames(2019), 25, 3) << "the play look, half the time";
    EXPECT_NEAR(paused.Frames(2018), 25, 3) << "the lit look, the other half";
    EXPECT_NEAR(paused.changes, 10, 1);

    // Played on and jumped forward to the end, the replay pauses itself and the end look stays.
    battle.HandleBattleCommand(15);
    for (int i = 0; i < 20 && battle.playbackMode == 15; ++i)
        battle.HandleBattleCommand(14);
    ASSERT_EQ(battle.playbackMode, 13);
    ASSERT_TRUE(battle.IsReplayFinished());
    const Watch ended = watch("play-button-ended");
    EXPECT_EQ(ended.frames.size(), 1u);
    EXPECT_EQ(ended.Frames(2017), 50);
}

// Watching the computed minute draws every frame (the scene, its effects, smoke and fire, the
// sounds, the figures) but leaves the battle's generator where the minute left it, however the
// frames fell: a player on a slow machine, one who rewinds, and one on a quick machine go on to
// the same next minute.
TEST_F(ShippedScenariosTest, WatchingTheMinuteLeavesTheBattleGeneratorAlone)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenFirstInPlainSight(game));
    Battle& battle = *gBattle;
    battle.HandleBattleCommand(9);
    battle.HandleBattleCommand(9);
    ASSERT_EQ(battle.playbackMode, 15);
    ASSERT_TRUE(app().IsDrawing3D()) << "the frames draw the scene";
    const uint32_t afterTheMinute = gRandom.State();

    // Quick frames of a second each, then from the start again in uneven ones.
    for (int i = 0; i < 200 && battle.playbackMode == 15; ++i)
        Step(1000);
    ASSERT_EQ(battle.playbackMode, 13);
    EXPECT_EQ(gRandom.State(), afterTheMinute) << "a second a frame";
    battle.HandleBattleCommand(11);
    battle.HandleBattleCommand(15);
    const uint32_t frames[] = {25, 75, 410, 50, 1775, 125, 25, 3000};
    for (int i = 0; i < 2000 && battle.playbackMode == 15; ++i)
        Step(frames[i % 8]);
    ASSERT_EQ(battle.playbackMode, 13);
    EXPECT_EQ(gRandom.State(), afterTheMinute) << "uneven frames after a rewind";
}

// However the player ends the replay of a minute (done at once, jumped through to its end first,
// or watched to its end, rewound and left part-way), done leaves the battle's generator in the same
// state, and the next minute is computed the same. Done's own walk over the units (their
// turn-start states, the figures' new looks) draws from the battle's generator the same count
// whatever the replay showed; the replay itself draws nothing from it.
TEST_F(ShippedScenariosTest, HowTheReplayIsEndedLeavesTheNextMinuteAlone)
{
    constexpr int32_t kGo = 9, kDone = 10, kRewind = 11, kBack = 12, kForward = 14;
    enum Ending { kDoneAtOnce, kJumpedToTheEnd, kRewoundAndLeftPartWay };
    struct Outcome {
        uint32_t afterDone = 0;
        uint32_t afterNextMinute = 0;
        std::vector<float> units;
    };
    std::vector<Outcome> outcomes;
    for (const Ending ending : {kDoneAtOnce, kJumpedToTheEnd, kRewoundAndLeftPartWay}) {
        SCOPED_TRACE(ending);
        Shutdown();
        GameFixture::Open(1024, 768);
        shipped_ = CopyShipped(programDir_.Path());
        Game& game = StartToMainScreen();
        ASSERT_NO_FATAL_FAILURE(OpenFirstInPlainSight(game));
        Battle& battle = *gBattle;
        SeedRandom(2718);
        battle.HandleBattleCommand(kGo);
        battle.HandleBattleCommand(kGo);
        ASSERT_EQ(battle.playbackMode, 15) << "the computed minute plays back";
        switch (ending) {
        case kDoneAtOnce:
            break;
        case kJumpedToTheEnd:
            for (int i = 0; i < 20 && battle.playbackMode == 15; ++i)
                battle.HandleBattleCommand(kForward);
            ASSERT_EQ(battle.playbackMode, 13) << "the jumps reach the end";
            break;
        case kRewoundAndLeftPartWay:
            for (int i = 0; i < 20 && battle.playbackMode == 15; ++i)
                battle.HandleBattleCommand(kForward);
            ASSERT_EQ(battle.playbackMode, 13);
            battle.HandleBattleCommand(kRewind);
            battle.HandleBattleCommand(kForward);
            battle.HandleBattleCommand(kForward);
            battle.HandleBattleCommand(kForward);
            battle.HandleBattleCommand(kBack);
            break;
        }
        battle.HandleBattleCommand(kDone);
        ASSERT_EQ(battle.EventList().Count(), 0) << "the orders phase of the next minute";
        Outcome outcome;
        outcome.afterDone = gRandom.State();
        battle.HandleBattleCommand(kGo);
        outcome.afterNextMinute = gRandom.State();
        for (int i = 0; i < battle.UnitList().Count(); ++i) {
            const auto* unit = static_cast<const Unit*>(battle.UnitList().GetAt(i));
            outcome.units.insert(outcome.units.end(),
                                 {unit->x, unit->y, unit->facing, static_cast<float>(unit->casualties)});
        }
        outcomes.push_back(outcome);
    }
    ASSERT_EQ(outcomes.size(), 3u);
    for (size_t i = 1; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].afterDone, outcomes[0].afterDone);
        EXPECT_EQ(outcomes[i].afterNextMinute, outcomes[0].afterNextMinute);
        EXPECT_EQ(outcomes[i].units, outcomes[0].units);
    }
}

// A jump forward from a paused replay goes 2 s on with Shift held, whether the player jumped at
// once or came back to the paused replay more than a minute later: the replay is not over, the
// time shows 0:04 and every unit stands where it stood then, none run on to the minute's end.
TEST_F(ShippedScenariosTest, AShiftJumpFromAReplayPausedForAMinuteGoesTwoSecondsOn)
{
    Game& game = StartToMainScreen();
    // The main screen's opening window goes with a click, as a player sends it away.
    Click(512, 384);
    Pump();
    Step(1);
    ASSERT_EQ(app().FrontWindow(), nullptr);
    // The buttons' own pictures, loaded with the control panel.
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    ASSERT_NO_FATAL_FAILURE(OpenFirstInPlainSight(game));
    Battle& battle = *gBattle;
    battle.HandleBattleCommand(9);
    battle.HandleBattleCommand(9);
    ASSERT_EQ(battle.playbackMode, 15);
    // The replay's forward button.
    const ButtonControl* forward = nullptr;
    for (int i = 0; i < battle.replayPane->ChildCount(); ++i) {
        const auto* button = dynamic_cast<const ButtonControl*>(battle.replayPane->ChildAt(i));
        if (button && button->Command() == 14)
            forward = button;
    }
    ASSERT_NE(forward, nullptr);
    const int forwardX = (forward->GetBounds().left + forward->GetBounds().right) / 2;
    const int forwardY = (forward->GetBounds().top + forward->GetBounds().bottom) / 2;
    // Shift held down on the keyboard while the button is clicked.
    auto shiftClick = [&](int x, int y) {
        SDL_SetModState(KMOD_LSHIFT);
        scripted::Click(x, y, false, true);
        Pump();
        SDL_SetModState(KMOD_NONE);
    };

    // From the start: 2 s played, paused at step 80, left paused for the seconds, then Shift and
    // the forward button. Where every unit then stands and faces.
    auto pauseWaitAndJump = [&](int waitSeconds) {
        battle.HandleBattleCommand(11);
        battle.HandleBattleCommand(15);
        EXPECT_EQ(gReplayStep, 0);
        Step(2000);
        Step(0);
        battle.HandleBattleCommand(13);
        EXPECT_EQ(battle.playbackMode, 13);
        EXPECT_EQ(gReplayStep, 80);
        EXPECT_EQ(battle.EffectList().Count(), 0) << "a quiet opening";
        for (int i = 0; i < waitSeconds; ++i)
            Step(1000);
        EXPECT_EQ(gReplayStep, 80) << "the paused replay stands";
        shiftClick(forwardX, forwardY);
        EXPECT_EQ(battle.playbackMode, 13);
        EXPECT_EQ(gReplayStep, 161);
        EXPECT_EQ(battle.replayTimePane->Value(), 4);
        EXPECT_FALSE(battle.IsReplayFinished());
        std::vector<float> places;
        for (int i = 0; i < battle.UnitList().Count(); ++i) {
            const auto* unit = static_cast<const Unit*>(battle.UnitList().GetAt(i));
            places.insert(places.end(), {unit->x, unit->y, unit->facing});
        }
        return places;
    };
    const std::vector<float> atOnce = pauseWaitAndJump(0);
    const std::vector<float> aMinuteLater = pauseWaitAndJump(75);
    ASSERT_EQ(aMinuteLater.size(), atOnce.size());
    int differ = 0;
    for (size_t i = 0; i < atOnce.size(); ++i)
        differ += aMinuteLater[i] != atOnce[i] ? 1 : 0;
    EXPECT_EQ(differ, 0) << "places and facings of units not where they stood 4 s into the minute";
}

// Each side of each battle starts strong: every man on the map counts, whether the enemy has found
// him yet or not (only those still to arrive are missing); a side that loses a unit is that much
// weaker.
TEST_F(ShippedScenariosTest, EachSideStartsAtFullStrength)
{
    Game& game = StartToMainScreen();
    for (const Shipped& s : shipped_) {
        ASSERT_TRUE(LoadAsFromTheList(game, s.path)) << s.file;
        Battle& battle = *gBattle;
        battle.LeaveSetup();
        battle.ComputeSideStrengths();
        for (int side = 0; side < 2; ++side) {
            EXPECT_GT(battle.sideStrength[SideNumber(side)], 0.5f) << s.file << " side " << side;
            EXPECT_LE(battle.sideStrength[SideNumber(side)], 1.01f) << s.file << " side " << side;
        }
        std::printf("%s: side strengths %.3f and %.3f\n", s.file.c_str(), battle.sideStrength[kAxisSide],
                    battle.sideStrength[kAlliedSide]);
        ObjectList& units = battle.UnitList();
        Unit* lost = nullptr;
        for (int i = 0; i < units.Count() && !lost; ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind == Unit::kInfantry && unit->active && unit->side.IsAxis())
                lost = unit;
        }
        ASSERT_NE(lost, nullptr) << s.file;
        const float before = battle.sideStrength[kAxisSide];
        lost->Deactivate();
        battle.ComputeSideStrengths();
        EXPECT_LT(battle.sideStrength[kAxisSide], before) << s.file;
    }
}

// Nothing in a shipped battle holds units back for a later set-up, so its options offer both the
// computer's set-up and the play balance.
TEST_F(ShippedScenariosTest, AFreshBattlesOptionsOfferTheComputersSetUpAndThePlayBalance)
{
    Game& game = StartToMainScreen();
    for (const Shipped& s : shipped_) {
        ASSERT_TRUE(LoadAsFromTheList(game, s.path)) << s.file;
        game.SetLocalSide(2);
        game.ShowBattleOptionsDialog();
        Pane* dialog = game.DialogPane();
        ASSERT_NE(dialog, nullptr) << s.file;
        const std::vector<std::string> texts = TextsBelow(dialog);
        for (const char* wanted : {"Computer Player Setup", "Play Balance"})
            EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << s.file << ": " << wanted;
        EXPECT_NE(game.BattleOptionsPopup(Game::kChoiceComputerSetup), nullptr) << s.file;
        EXPECT_NE(game.BattleOptionsPopup(Game::kChoicePlayBalance), nullptr) << s.file;
        delete dialog;
    }
}

// Every shipped battle and operation, taken from the list, has its general text and each side's
// own, and opens on its briefing; in an operation they come from the operation, which carries them
// from one battle to the next.
TEST_F(ShippedScenariosTest, EveryShippedScenarioBriefsEachSide)
{
    Game& game = StartToMainScreen();
    const std::vector<std::string> paths = BattlesAndOperations();
    ASSERT_TRUE(std::any_of(paths.begin(), paths.end(), IsOperation));
    for (const std::string& path : paths) {
        ASSERT_NO_FATAL_FAILURE(StartFromTheList(game, path));
        EXPECT_EQ(gOperation != nullptr, IsOperation(path)) << path;
        const Scenario* holder = gOperation ? static_cast<const Scenario*>(gOperation) : gBattle;
        ASSERT_NE(holder, nullptr) << path;
        for (int i = 0; i < Scenario::kBriefingTexts; ++i)
            EXPECT_TRUE(holder->briefing[i].present && !holder->briefing[i].bytes.empty())
                << path << " " << i;
        EXPECT_NE(game.BriefingPane(), nullptr) << path << ": the general briefing comes first";
        delete game.DialogPane();
        EXPECT_EQ(game.BriefingPane(), nullptr);
    }
}

// Every antitank weapon a shipped force carries, as the data sheet names it, the mark the unit
// panel shows for it and what the briefings say: the sheet's name is the weapon our data holds
// under that number, each nation carries its own weapons, and an American rifle squad fires rifle
// grenades (no incendiary bottles).
TEST_F(ShippedScenariosTest, EveryShippedForceCarriesTheWeaponsItsSheetNames)
{
    struct Named {
        uint32_t weapon;
        const char* sheetName;
        const char* dataWord; // a word of the data's own name for the weapon
        int32_t panelPicture;
    };
    const Named table[] = {
        {101, "Rifle Grenade", "rifle grenade", 1067},  {102, "Panzerfaust-30K", "Panzerfaust klein 30", 0},
        {103, "Panzerfaust-30", "Panzerfaust 30", 0},   {104, "Panzerfaust-60", "Panzerfaust 60", 0},
        {105, "Panzerfaust-100", "Panzerfaust 100", 0}, {198, "Panzerwurfmine (L)", "Panzerwurfmine", 1069},
        {199, "RPG Antitank Grenade", "RPG-43", 1066},  {200, "Molotov Cocktail", "Molotov", 1068},
        {201, "Magnetic Mine", "magnetic", 0},
    };
    const auto nameOf = [](InfantryUnit& unit) {
        PString255 text;
        UnitDataSheet::AppendSpecialWeapons(unit, text);
        std::string line = text.CString();
        const size_t space = line.find(' ');
        line = space == std::string::npos ? std::string() : line.substr(space + 1);
        const size_t comma = line.find(", ");
        return comma == std::string::npos ? line : line.substr(0, comma);
    };
    // The data's own names stand in the weapon table's source.
    std::map<uint32_t, std::string> labels;
    {
        std::ifstream in(std::string(KESTRIN_GAME_DATA) + "/weapons.csv");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] < '0' || line[0] > '9')
                continue;
            const size_t first = line.find(',');
            const size_t second = line.find(',', first + 1);
            labels[static_cast<uint32_t>(std::stoul(line.substr(0, first)))] =
                line.substr(first + 1, second - first - 1);
        }
    }
    for (const Named& n : table) {
        const std::string label = labels[n.weapon];
        EXPECT_NE(label.find(n.dataWord), std::string::npos) << n.weapon << " is " << label;
        EXPECT_EQ(UnitInfoPanel::AntitankWeaponPicture(n.weapon), n.panelPicture) << n.weapon;
    }
    // The German forces carry German weapons; the American and British ones the rifle grenade.
    const std::vector<std::string> german = {"Rifle Grenade",  "Panzerfaust-30K", "Panzerfaust-30",
                                             "Panzerfaust-60", "Panzerfaust-100", "Panzerwurfmine (L)",
                                             "Magnetic Mine"};
    const std::vector<std::string> western = {"Rifle Grenade"};

    Game& game = StartToMainScreen();
    const std::vector<std::string> paths = BattlesAndOperations();
    ASSERT_FALSE(paths.empty());
    int americanSquadsArmed = 0;
    for (const std::string& path : paths) {
        ASSERT_NO_FATAL_FAILURE(StartFromTheList(game, path));
        delete game.DialogPane();
        const Scenario* holder = gOperation ? static_cast<const Scenario*>(gOperation) : gBattle;
        ASSERT_NE(holder, nullptr) << path;
        std::vector<std::string> carried;
        ObjectList& units = holder->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
            if (!unit || unit->antitankCount == 0)
                continue;
            const std::string name = nameOf(*unit);
            const int32_t nation = unit->GetNationCode();
            const std::vector<std::string>& allowed = nation == 0 ? german : western;
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end())
                << path << ": nation " << nation << " carries " << unit->antitankWeapon << " (" << name
                << ")";
            const Named* row = nullptr;
            for (const Named& n : table)
                if (n.weapon == unit->antitankWeapon)
                    row = &n;
            ASSERT_NE(row, nullptr) << path << ": weapon " << unit->antitankWeapon;
            EXPECT_EQ(name, row->sheetName) << path;
            EXPECT_EQ(UnitInfoPanel::AntitankWeaponPicture(unit->antitankWeapon), row->panelPicture);
            if (nation == 5 && unit->IsSplittableSquad()) {
                EXPECT_EQ(name, "Rifle Grenade") << path;
                ++americanSquadsArmed;
            }
            carried.push_back(name);
        }
        // A briefing names no special weapon that nobody in the battle carries.
        for (int b = 0; b < Scenario::kBriefingTexts; ++b) {
            const std::string text(holder->briefing[b].bytes.begin(), holder->briefing[b].bytes.end());
            for (const Named& n : table) {
                if (n.weapon == 101 || text.find(n.sheetName) == std::string::npos)
                    continue;
                EXPECT_NE(std::find(carried.begin(), carried.end(), n.sheetName), carried.end())
                    << path << " briefing " << b << " names " << n.sheetName;
            }
        }
    }
    EXPECT_GT(americanSquadsArmed, 0) << "some American rifle squad carries rifle grenades";
}

// After the last turn's report, VIEW FIELD shows the field; GO there brings the report back in
// front of the field, where its CONTINUE takes a click and leads to the main screen.
TEST_F(ShippedScenariosTest, GoAfterViewFieldBringsTheReportBackToTakeItsClicks)
{
    // The report's own pictures, so that it and its buttons have their sizes.
    const std::filesystem::path from = std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Demo Data" / "BMP";
    const std::filesystem::path to = programDir_.Path() / "Demo Data" / "BMP";
    for (const char* picture : {"11102.bmp", "11100.bmp", "11105.bmp"})
        std::filesystem::copy_file(from / picture, to / picture,
                                   std::filesystem::copy_options::overwrite_existing);
    Game& game = StartToMainScreen();
    // The main screen's opening window is clicked away, as a player does.
    Click(512, 384);
    Pump();
    ASSERT_EQ(app().FrontWindow(), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenFirstInPlainSight(game));
    Battle* battle = gBattle;
    battle->inSetup = 0;
    battle->currentTurn = battle->lastTurn;
    game.HandleCommand(10);
    ASSERT_EQ(gBattle, battle);
    ASSERT_NE(battle->endReport, nullptr);
    Pump();

    game.HandleCommand(119);
    Pump();
    ASSERT_NE(battle->endReport, nullptr);
    EXPECT_FALSE(battle->endReport->IsVisible());
    ASSERT_NE(battle->controlPanel, nullptr);
    EXPECT_TRUE(battle->controlPanel->IsVisible()) << "the field is shown";

    game.HandleCommand(9);
    Pump();
    ASSERT_EQ(gBattle, battle);
    ASSERT_NE(battle->endReport, nullptr);
    EXPECT_TRUE(battle->endReport->IsVisible());
    const Pane* continueButton = nullptr;
    for (int i = 0; i < battle->endReport->ChildCount(); ++i) {
        auto* button = dynamic_cast<const ButtonControl*>(battle->endReport->ChildAt(i));
        if (button && button->Command() == 120)
            continueButton = button;
    }
    ASSERT_NE(continueButton, nullptr);
    const Rect at = continueButton->GetBounds();
    Click((at.left + at.right) / 2, (at.top + at.bottom) / 2);
    Pump();
    EXPECT_EQ(gBattle, nullptr) << "CONTINUE took the click";
    EXPECT_NE(game.MainScreen(), nullptr);
}
