/*
 * Exercises replay playback through its step clock: rewinding, pausing, jumping, finding the end,
 * restoring units, and choosing which sounds are played. Each playback test builds its own
 * fixture, records events or snapshots, rewinds with mode 11, then moves the clock by shell ticks,
 * by a direct step or with StepReplayTo. Sounds take two stages: passing an event's step queues
 * it, and PlayQueuedSounds sends the queue to the shell, whose call log the tests read. The step
 * counters are globals shared by the tests, so the fixture resets them when it goes. The pane
 * tests at the end check the time text, the blinking light and the play button's picture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/BattleEvent.h"
#include "battle/BattleFixture.h"
#include "battle/BlinkingIndicator.h"
#include "battle/PlayButton.h"
#include "battle/ReplayClock.h"
#include "battle/ReplayTimePane.h"
#include "models/BattleEffect.h"

namespace {

// A battle with its replay under way on a clock the test moves.
struct ReplayFixture : BattleFixture {
    ReplayFixture() { battle->inSetup = 0; }
    ~ReplayFixture()
    {
        // These globals outlive the battle, so without the reset the next test would start at this
        // one's step.
        gReplayPrevStep = gReplayStep = -1;
        gReplayFastStepping = false;
        gReplayStartTicks = 0;
    }
    // An event nobody hears, due at the step: it only marks where the replay ends.
    BattleEvent* Mark(int32_t step)
    {
        BattleEvent* event = battle->AddEvent(0);
        event->kind = BattleEvent::EventSound;
        event->dueStep = static_cast<int16_t>(step);
        return event;
    }
    // Built on Mark, so a sound event also counts towards where the replay ends. The two heard
    // flags are for the Axis and the Allied side, in that order.
    BattleEvent* Sound(int32_t step, uint32_t number, bool heard0, bool heard1, bool always, Unit* source)
    {
        BattleEvent* event = Mark(step);
        event->soundNumber = number;
        event->heard[kAxisSide] = heard0;
        event->heard[kAlliedSide] = heard1;
        event->playAlways = always;
        event->sourceUnit = source;
        return event;
    }
    // A smoke patch that lives for the steps from the start.
    void AddEffect(int32_t start, int32_t lifetime)
    {
        auto* patch = new SmokePatchEffect;
        patch->startStep = start;
        patch->lifetime = lifetime;
        battle->EffectList().Append(patch);
    }
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> out;
        for (const std::string& call : shell.calls) {
            // rfind with position 0 tries only the start of the string, so this is a prefix test.
            if (call.rfind("sound ", 0) == 0)
                out.push_back(call);
        }
        return out;
    }
};

} // namespace

TEST(ReplayPlayback, PlayingAfterAPauseGoesOnFromThePausedStep)
{
    ReplayFixture f;
    f.Mark(2300);
    f.battle->SetPlaybackMode(11);
    f.battle->SetPlaybackMode(15);
    // A step lasts 25 ms, so 25,000 ms bring the clock to step 1,000.
    f.shell.ticks += 25000;
    f.battle->ProcessReplayEffects();
    ASSERT_EQ(gReplayStep, 1000);
    f.battle->SetPlaybackMode(13);
    f.shell.ticks += 5000;
    f.battle->ProcessReplayEffects();
    EXPECT_EQ(gReplayStep, 1000) << "the clock stands while paused";
    // Resuming has to move the clock's start by the time spent paused: 5,000 ms would otherwise
    // count as 200 more steps.
    f.battle->SetPlaybackMode(15);
    f.battle->ProcessReplayEffects();
    EXPECT_EQ(gReplayStep, 1000) << "not 1,200";
    f.shell.ticks += 1000;
    f.battle->ProcessReplayEffects();
    EXPECT_EQ(gReplayStep, 1040);
}

TEST(ReplayPlayback, JumpsBackAndForward)
{
    struct Case {
        int32_t from;
        int32_t mode;
        int32_t prev, step;
    };
    // Back from 300 would be -100: a rewind. Back from 1,000 lands after 600; forward by 400.
    const Case cases[] = {{300, 12, -1, 0}, {401, 12, -1, 0}, {1000, 12, 600, 601}, {1000, 14, 1400, 1401}};
    for (const Case& c : cases) {
        ReplayFixture f;
        f.Mark(2300);
        f.battle->SetPlaybackMode(11);
        // StepReplayTo leaves its argument as the previous step and the one after it as the
        // current step, hence the minus one.
        f.battle->StepReplayTo(c.from - 1);
        f.battle->SetPlaybackMode(c.mode);
        EXPECT_EQ(gReplayPrevStep, c.prev) << c.from << " mode " << c.mode;
        EXPECT_EQ(gReplayStep, c.step) << c.from << " mode " << c.mode;
        EXPECT_EQ(f.battle->playbackMode, 13) << "the mode stays as it was";
    }
}

TEST(ReplayPlayback, AForwardJumpNearTheEndStopsThereAndClearsTheEffects)
{
    ReplayFixture f;
    f.Mark(100);
    // The later event sets the end: 2,600 plus ten steps gives 2,610. A full jump of 400 from
    // 2,401 would pass it, so the jump is cut short there.
    f.Mark(2600);
    f.battle->SetPlaybackMode(11);
    f.battle->StepReplayTo(2400);
    // This patch would live until step 7,400. An effect still showing keeps a replay from being
    // finished, so the jump must clear it for the checks below to hold.
    f.AddEffect(2400, 5000);
    f.battle->playbackMode = 15;
    f.battle->SetPlaybackMode(14);
    EXPECT_EQ(gReplayPrevStep, 2610);
    EXPECT_EQ(gReplayStep, 2611);
    EXPECT_EQ(f.battle->EffectList().Count(), 0);
    EXPECT_TRUE(f.battle->IsReplayFinished());
    EXPECT_EQ(f.battle->playbackMode, 13) << "the end pauses the replay";
}

TEST(ReplayPlayback, WithoutEventsTheReplayEndsTenStepsAfterTheMinuteOnceNoEffectIsLeft)
{
    ReplayFixture f;
    EXPECT_EQ(f.battle->ReplayEndStep(false), 2400);
    EXPECT_EQ(f.battle->ReplayEndStep(true), 2400);
    f.Mark(900);
    EXPECT_EQ(f.battle->ReplayEndStep(false), 2400);
    // With true the last event's own step is returned, even one before 2,400; with false 2,400 is
    // the least. With no events both give 2,400.
    EXPECT_EQ(f.battle->ReplayEndStep(true), 900);
    f.battle->EventList().RemoveAll(true);

    gReplayStep = 2409;
    EXPECT_FALSE(f.battle->IsReplayFinished());
    gReplayStep = 2410;
    EXPECT_TRUE(f.battle->IsReplayFinished());
    f.AddEffect(2000, 1000);
    EXPECT_FALSE(f.battle->IsReplayFinished()) << "an effect still shows";

    // The rewind must also drop the effect added above, which lasts until step 3,000 and would
    // hold the replay open at 2,410.
    f.battle->SetPlaybackMode(11);
    f.battle->SetPlaybackMode(15);
    f.shell.ticks += 2409 * 25;
    f.battle->ProcessReplayEffects();
    EXPECT_EQ(f.battle->playbackMode, 15);
    f.shell.ticks += 25;
    f.battle->ProcessReplayEffects();
    EXPECT_EQ(gReplayStep, 2410);
    EXPECT_EQ(f.battle->playbackMode, 13) << "finished at 2,410";
}

TEST(ReplayPlayback, RewindingAndSteppingTwiceGivesTheSameUnits)
{
    ReplayFixture f;
    TestUnit* unit = f.Add(Unit::kInfantry, 1, 100, 100);
    unit->speed = 0.5f;
    unit->facing = 30.0f;
    unit->turnSpeed = 0.1f;
    // The snapshot due at -1 is the opening state a rewind puts back. The values set after it go
    // into a second snapshot, due at 700.
    f.battle->stepClock = -1;
    unit->SaveSnapshot()->dueStep = -1;
    unit->x = 300;
    unit->y = 50;
    unit->facing = 200.0f;
    unit->speed = 0.25f;
    unit->SaveSnapshot()->dueStep = 700;
    f.Mark(2300);

    float seen[2][3];
    for (auto& s : seen) {
        f.battle->SetPlaybackMode(11);
        EXPECT_FLOAT_EQ(unit->x, 100.0f) << "the opening state";
        f.battle->StepReplayTo(500);
        // Stepping from 500 to 900 crosses the snapshot at 700, so the unit takes the recorded
        // state and then moves on from it at speed 0.25. Both passes must end alike, which fails
        // if a rewind leaves anything of the first pass behind.
        f.battle->StepReplayTo(900);
        s[0] = unit->x;
        s[1] = unit->y;
        s[2] = unit->facing;
    }
    EXPECT_NE(seen[0][0], 300.0f) << "the unit moved on after the recorded state";
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(seen[0][i], seen[1][i]) << i;
}

TEST(ReplayPlayback, OnlySoundsTheLocalSideHearsAreQueued)
{
    ReplayFixture f;
    // The local side here is the Axis one: 501 and 503 are heard by it, 502 by the Allies alone.
    f.Sound(10, 501, true, false, false, nullptr);
    f.Sound(10, 502, false, true, false, nullptr);
    f.Sound(10, 503, true, true, false, nullptr);
    f.battle->SetPlaybackMode(11);
    f.battle->playbackMode = 15;
    gReplayStep = 20;
    f.battle->ProcessReplayEffects();
    f.battle->PlayQueuedSounds();
    EXPECT_EQ(f.Sounds(), (std::vector<std::string>{"sound 501", "sound 503"}));
    EXPECT_EQ(f.battle->SoundQueue().Count(), 0);
}

TEST(ReplayPlayback, FastSteppingPlaysOnlyPlayAlwaysSounds)
{
    ReplayFixture f;
    f.Sound(10, 601, true, true, false, nullptr);
    f.Sound(20, 602, true, true, true, nullptr);
    f.Mark(2300);
    f.battle->SetPlaybackMode(11);
    // Both sounds fall due on the way to step 100, but only the play-always one is queued and
    // waits for PlayQueuedSounds.
    f.battle->StepReplayTo(100);
    f.battle->PlayQueuedSounds();
    EXPECT_EQ(f.Sounds(), (std::vector<std::string>{"sound 602"}));
}

TEST(ReplayPlayback, OfTwoPlayAlwaysSoundsOfOneUnitInAFrameOnlyTheLaterPlays)
{
    ReplayFixture f;
    TestUnit* a = f.Add(Unit::kVehicle, 1, 10, 10);
    TestUnit* b = f.Add(Unit::kVehicle, 0, 90, 90);
    f.Sound(5, 701, true, true, true, a);
    f.Sound(6, 702, true, true, true, b);
    f.Sound(7, 703, true, true, false, a);
    // This replaces 701, an earlier play-always sound of the same unit. 702 stays because it
    // belongs to another unit, and 703 because it is not play-always.
    f.Sound(8, 704, true, true, true, a);
    f.battle->SetPlaybackMode(11);
    f.battle->playbackMode = 15;
    gReplayStep = 10;
    f.battle->ProcessReplayEffects();
    f.battle->PlayQueuedSounds();
    EXPECT_EQ(f.Sounds(), (std::vector<std::string>{"sound 702", "sound 703", "sound 704"}));
}

TEST(ReplayPlayback, DroppingAUnitsQueuedSoundsKeepsTheOthers)
{
    ReplayFixture f;
    TestUnit* a = f.Add(Unit::kVehicle, 1, 10, 10);
    TestUnit* b = f.Add(Unit::kVehicle, 0, 90, 90);
    f.Sound(5, 801, true, true, true, a);
    f.Sound(5, 802, true, true, false, a);
    f.Sound(5, 803, true, true, true, b);
    f.battle->SetPlaybackMode(11);
    f.battle->playbackMode = 15;
    gReplayStep = 10;
    f.battle->ProcessReplayEffects();
    ASSERT_EQ(f.battle->SoundQueue().Count(), 3);
    // Only the unit's play-always sounds leave the queue: 801 goes, while 802, from the same unit
    // without the flag, stays.
    f.battle->DropQueuedSounds(a);
    EXPECT_EQ(f.battle->SoundQueue().Count(), 2) << "the events stay owned by the list";
    EXPECT_EQ(f.battle->EventList().Count(), 3);
    f.battle->PlayQueuedSounds();
    EXPECT_EQ(f.Sounds(), (std::vector<std::string>{"sound 802", "sound 803"}));
}

TEST(ReplayPanes, TheTimeShowsWholeSecondsUpToSixty)
{
    // The minutes digit stays 0: sixty seconds read 0:60, and larger values are held there.
    const std::pair<int32_t, const char*> cases[] = {{0, "0:00"},  {7, "0:07"},  {10, "0:10"},
                                                     {59, "0:59"}, {60, "0:60"}, {65, "0:60"}};
    for (const auto& [seconds, text] : cases) {
        PString15 out;
        ReplayTimePane::FormatTime(seconds, out);
        EXPECT_STREQ(out.CString(), text) << seconds;
    }
    EXPECT_EQ(ReplayTimePane::kTextX, 2);
    EXPECT_EQ(ReplayTimePane::kTextY, 9);
}

TEST(ReplayPanes, TheReplayClockReachesTheTimePane)
{
    ReplayFixture f;
    ReplayTimePane pane;
    f.battle->replayTimePane = &pane;
    f.Mark(2300);
    f.battle->SetPlaybackMode(11);
    // Forty steps make a second, so step 300 is 7.5 seconds and the pane shows the whole 7.
    f.battle->StepReplayTo(299);
    EXPECT_EQ(pane.Value(), 7);
    // The pane is declared after the fixture and is destroyed first, so the battle must let go of
    // its pointer before then.
    f.battle->replayTimePane = nullptr;
}

TEST(ReplayPanes, TheIndicatorShowsItsSecondPictureForFourTenthsOfEachCycle)
{
    BlinkingIndicator light;
    light.SetEnabled(true);
    EXPECT_EQ(light.IdleInterval(), 0);
    int second = 0;
    // Three cycles of 1,700 ms in steps of 10 ms, each showing the second picture for 400 ms. The
    // loop ends on a cycle boundary, so the 1,350 ms added next count from the start of a cycle.
    for (int ms = 0; ms < 3 * 1700; ms += 10) {
        light.Advance(10);
        second += light.ShowsSecondPicture() ? 10 : 0;
    }
    EXPECT_EQ(second, 3 * 400);
    light.Advance(1350);
    EXPECT_TRUE(light.ShowsSecondPicture());
    light.SetEnabled(false);
    EXPECT_EQ(light.Phase(), 0);
    EXPECT_EQ(light.IdleInterval(), -1);
    EXPECT_FALSE(light.ShowsSecondPicture());
}

TEST(ReplayPanes, ThePlayButtonsPictureByState)
{
    struct Case {
        bool playing, finished, second;
        int32_t picture;
    };
    // Playing outranks finished: the second row gives 1, not 2. Once finished and not playing, the
    // blink no longer matters and the picture is 2; a replay merely paused alternates between 3
    // and 4.
    const Case cases[] = {{true, false, false, 1}, {true, true, false, 1}, {true, false, true, 0},
                          {false, true, false, 2}, {false, true, true, 2}, {false, false, true, 3},
                          {false, false, false, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(PlayButton::PictureFor(c.playing, c.finished, c.second), c.picture)
            << c.playing << c.finished << c.second;
}
