// The replay of the computed minute in real time: its controls, its frames and its sounds.
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "battle/PlayButton.h"
#include "battle/ReplayClock.h"
#include "battle/ReplayTimePane.h"
#include "framework/Application.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "framework/SoundManagerGlobal.h"
#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {
constexpr int32_t kMinuteSteps = 2400;
// The replay runs on this many steps past the last event, so the last effects can be seen.
constexpr int32_t kEndMargin = 10;
constexpr int32_t kStepsPerSecond = 40;
constexpr double kStepMs = 25.0;
// A jump: 10 s, a sixth of the minute, or 2 s, a thirtieth, with Shift held.
constexpr int32_t kJump = kMinuteSteps / 6;
constexpr int32_t kShortJump = kMinuteSteps / 30;
constexpr int32_t kRewind = 11;
constexpr int32_t kBack = 12;
constexpr int32_t kPaused = 13;
constexpr int32_t kForward = 14;
constexpr int32_t kPlaying = 15;
constexpr uint32_t kEndSound = 128;
constexpr int32_t kEndSoundClass = 28;
// A frame this slow (ms) leaves the status panel stale: it is brought up to date.
constexpr uint32_t kSlowFrameMs = 250;

// The tick count at which step 0 lay when the step is due now.
uint32_t TicksAtStepZero(int32_t step)
{
    const double start = static_cast<double>(gBattleShell->Ticks()) - static_cast<double>(step) * kStepMs;
    return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(start)));
}

// The events due after the step last shown up to the replay's step, and the units' motion to it;
// the step becomes the one last shown.
void ShowReplaySteps(Battle& battle)
{
    ObjectList& events = battle.EventList();
    for (int i = 0; i < events.Count(); ++i)
        battle.ExecuteEvent(static_cast<BattleEvent*>(events.GetAt(i)));
    const int32_t motionStep = gReplayStep < kMinuteSteps ? gReplayStep : kMinuteSteps;
    const int32_t passed = gReplayStep - gReplayPrevStep;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i)
        static_cast<Unit*>(units.GetAt(i))->AdvanceMotion(motionStep, gReplayStep, passed);
    gReplayPrevStep = gReplayStep;
}

// Every unit takes its turn-start state when the replay ends. The walk's draws (the infantry's
// figures get new looks) only show, and a player may watch the minute to its end again and
// again: they come from the presentation generator, so the battle's generator stays where the
// computed minute left it.
void SaveTurnStartStatesAsWatched(ObjectList& units)
{
    const uint32_t battleGenerator = gRandom.State();
    gRandom.Seed(gPresentationRandom.State());
    for (int i = 0; i < units.Count(); ++i)
        static_cast<Unit*>(units.GetAt(i))->SaveTurnStartState();
    gPresentationRandom.Seed(gRandom.State());
    gRandom.Seed(battleGenerator);
}

void ShowReplayTime(ReplayTimePane* pane)
{
    if (pane)
        pane->SetValue(gReplayStep / kStepsPerSecond);
}
} // namespace

void Battle::SetPlaybackMode(int32_t mode)
{
    const bool shift = gApplication && gApplication->IsShiftDown();
    const int32_t jump = shift ? kShortJump : kJump;
    if (gApplication && mode == kPaused)
        gApplication->SetBusy(false);
    if (gApplication && mode == kPlaying)
        gApplication->SetBusy(true);
    Battlefield* map = GetBattlefield();

    bool timeShown = true;
    if (mode == kForward) {
        int32_t target = gReplayStep + jump;
        const int32_t end = ReplayEndStep(false) + kEndMargin;
        const bool reachedEnd = target >= end;
        if (reachedEnd)
            target = end;
        if (target > gReplayPrevStep) {
            StepReplayTo(target);
            if (reachedEnd) {
                effects_->RemoveAll(true);
                StepReplayTo(target);
            }
        }
    } else if (mode == kBack) {
        if (gSoundManager)
            gSoundManager->EmptyOperation(0);
        const int32_t target = gReplayStep - jump;
        if (target < 2) {
            mode = kRewind;
        } else {
            if (map)
                map->ClearObjectLists(true);
            RestoreTurnStart();
            effects_->RemoveAll(true);
            StepReplayTo(target);
        }
    } else if (mode == playbackMode) {
        timeShown = false;
    }

    if (mode == kRewind) {
        const bool display3D = gApplication && gApplication->IsDrawing3D();
        if (display3D) {
            gApplication->ShowCursor(false);
            // No scene is drawn while the units and the map are put back.
            if (map)
                map->SetViewState(Battlefield::kViewNoScene);
        }
        if (map)
            map->ClearObjectLists(true);
        RestoreTurnStart();
        effects_->RemoveAll(true);
        gBattleShell->UpdatePanel();
        if (display3D) {
            if (map)
                map->SetViewState(Battlefield::kViewDrawn);
            for (int frame = 0; frame < 2; ++frame) {
                if (map) {
                    map->NotifyCameraChanged();
                    map->InvalidateView();
                }
                gBattleShell->DrawFrame();
            }
            gApplication->ShowCursor(true);
        }
    } else if ((mode == kPaused || mode == kPlaying) && timeShown) {
        if (playButton)
            playButton->Invalidate();
        if (mode == kPlaying)
            gReplayStartTicks = TicksAtStepZero(gReplayStep);
        playbackMode = mode;
    }
    if (timeShown)
        ShowReplayTime(replayTimePane);

    if (selectedUnit && selectedUnit->GetVisibleStatus(true) == 0)
        SelectUnit(nullptr);
}

void Battle::ProcessReplayEffects()
{
    if (playbackMode == kPaused)
        return;
    UpdateReplayEffects();
    ShowReplaySteps(*this);
    const uint32_t elapsed = gBattleShell->Ticks() - gReplayStartTicks;
    gReplayStep = static_cast<int32_t>(static_cast<int64_t>(elapsed) * kStepsPerSecond / 1000);

    if (IsReplayFinished()) {
        // The frame that ends the replay may pass steps no frame showed: their events still land,
        // silently, so the minute ends the same whatever the frame pacing.
        const bool fast = gReplayFastStepping;
        gReplayFastStepping = true;
        ShowReplaySteps(*this);
        gReplayFastStepping = fast;
        effects_->RemoveAll(true);
        if (gSoundManager)
            gSoundManager->PlaySound(kEndSound, kEndSoundClass);
        SaveTurnStartStatesAsWatched(UnitList());
        // Nor is a view-control object told that the replay is over: the battle screen has none,
        // and the paused mode below is what its panes read.
        playbackMode = kPaused;
        if (gApplication)
            gApplication->SetBusy(false);
        if (playButton)
            playButton->Invalidate();
    }
    if (!gReplayFastStepping)
        ShowReplayTime(replayTimePane);

    ValidateSelection();
    if (selectedUnit && gApplication && gApplication->FrameDelta() > kSlowFrameMs)
        gBattleShell->UpdatePanel();
}

void Battle::StepReplayTo(int32_t target)
{
    // A paused replay's clock stands. The pass reads the clock to learn whether the replay is over:
    // it must read the paused step, not the step the clock would have reached had the replay
    // played on while the player was away, or a jump after a long pause ends the minute early
    // and runs every unit on to its end.
    if (playbackMode == kPaused)
        gReplayStartTicks = TicksAtStepZero(gReplayStep);
    gReplayStep = target;
    const int32_t remembered = playbackMode;
    gReplayFastStepping = true;
    playbackMode = kPlaying;
    ProcessReplayEffects();
    gReplayFastStepping = false;
    if (playbackMode != kPaused)
        playbackMode = remembered;
    gReplayPrevStep = target;
    gReplayStep = target + 1;
    gReplayStartTicks = TicksAtStepZero(target + 1);
    ShowReplayTime(replayTimePane);
}

void Battle::RestoreTurnStart()
{
    for (int i = 0; i < UnitList().Count(); ++i)
        static_cast<Unit*>(UnitList().GetAt(i))->ClearTurnFields();
    // The events recorded before step 0 (due at -2 and -1) set every unit's opening state.
    gReplayPrevStep = -3;
    gReplayStep = -1;
    for (int i = 0; i < events_->Count(); ++i)
        ExecuteEvent(static_cast<BattleEvent*>(events_->GetAt(i)));
    gReplayStep = 0;
    gReplayPrevStep = -1;
    gReplayStartTicks = gBattleShell->Ticks();
    effects_->RemoveAll(true);
    if (Battlefield* map = GetBattlefield())
        map->RestoreTurnStartState(events_);
}

int32_t Battle::ReplayEndStep(bool raw) const
{
    if (events_->Count() == 0)
        return kMinuteSteps;
    const int32_t last = static_cast<BattleEvent*>(events_->GetAt(events_->Count() - 1))->dueStep;
    return raw || last > kMinuteSteps ? last : kMinuteSteps;
}

bool Battle::IsReplayFinished() const
{
    if (effects_->Count() > 0)
        return false;
    return gReplayStep >= ReplayEndStep(false) + kEndMargin;
}

void Battle::QueueEventSound(BattleEvent* event)
{
    // The player hears what the side whose view the screen shows may hear: a watcher who has
    // chosen no side of his own hears through the side he looks at.
    if (event && event->kind == BattleEvent::EventSound && event->heard[gBattleShell->ViewedSide()])
        soundQueue_->Append(event);
}

void Battle::PlayQueuedSounds()
{
    PointerList& queue = *soundQueue_;
    for (int i = 0; i < queue.Count();) {
        const auto* event = static_cast<const BattleEvent*>(queue.GetAt(i));
        bool later = false;
        if (event->playAlways && event->sourceUnit) {
            for (int j = i + 1; j < queue.Count() && !later; ++j) {
                const auto* other = static_cast<const BattleEvent*>(queue.GetAt(j));
                later = other->playAlways && other->sourceUnit == event->sourceUnit;
            }
        }
        if (later)
            queue.RemoveAt(i, false);
        else
            ++i;
    }
    for (int i = 0; i < queue.Count(); ++i)
        gBattleShell->PlayBattleSound(*static_cast<const BattleEvent*>(queue.GetAt(i)), GetBattlefield());
    queue.RemoveAll(false);
}

void Battle::DropQueuedSounds(Unit* unit)
{
    PointerList& queue = *soundQueue_;
    for (int i = 0; i < queue.Count();) {
        const auto* event = static_cast<const BattleEvent*>(queue.GetAt(i));
        if (event->playAlways && event->sourceUnit == unit)
            queue.RemoveAt(i, false);
        else
            ++i;
    }
}
