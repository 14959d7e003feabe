#include "models/BattleEffect.h"

#include "battle/ReplayClock.h"

bool BattleEffect::HasExpired(bool* heavyPending) const
{
    if (heavyPending && SpawnsFollowUps()) {
        const auto* shot = static_cast<const ShotEffect*>(this);
        *heavyPending =
            shot->followUpMode == 1 && shot->kind >= ShotEffect::kHeavyKind && !shot->piecesSpawned;
    }
    return gReplayStep >= startStep + lifetime;
}

// The drawing of every effect comes with "Battle effects, shots in flight, weapon-fire effects
// and positional battle sounds"; until then effects live and end without being drawn.
void ShotEffect::Draw(int32_t) {}
void BlastEffect::Draw(int32_t) {}
void DebrisBurstEffect::Draw(int32_t) {}
void SmokePatchEffect::Draw(int32_t) {}

void BlastEffect::InitPieces() {}
void DebrisBurstEffect::InitPieces(float, float) {}
void ImpactDebrisEffect::InitPieces(float, float) {}
