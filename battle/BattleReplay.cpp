// The replay's controls and frames as far as the turn needs them; the playback in real time with
// its jumps, effects, motion and sounds comes with "Replay playback, end of battle with outcome
// and report, and the operation".
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ReplayClock.h"
#include "framework/PointerList.h"

namespace {
constexpr int32_t kMinuteSteps = 2400;
constexpr int32_t kRewind = 11;
constexpr int32_t kPaused = 13;
constexpr int32_t kPlaying = 15;
} // namespace

void Battle::SetPlaybackMode(int32_t mode)
{
    if (mode == kRewind)
        RestoreTurnStart();
    else if (mode == kPaused || mode == kPlaying)
        playbackMode = mode;
}

void Battle::ProcessReplayEffects()
{
    if (playbackMode == kPaused)
        return;
    for (int i = 0; i < events_->Count(); ++i)
        ExecuteEvent(static_cast<BattleEvent*>(events_->GetAt(i)));
    gReplayPrevStep = gReplayStep;
}

int32_t Battle::ReplayEndStep(bool raw) const
{
    if (events_->Count() == 0)
        return kMinuteSteps;
    const int32_t last = static_cast<BattleEvent*>(events_->GetAt(events_->Count() - 1))->dueStep;
    return raw || last > kMinuteSteps ? last : kMinuteSteps;
}
