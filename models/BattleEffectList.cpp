// The replay's visual effects: what each shot, large-effect event and falling structure makes,
// what a shot leaves when it lands, how long each lives, and their drawing. Their random set-up
// draws from the presentation generator: watching the replay never changes the battle.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "battle/ReplayClock.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "models/BattleEffect.h"
#include "units/Geometry.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kLargeEffectSteps = 80;
constexpr int32_t kSmokePatchSteps = 400;
constexpr int32_t kLongSmokePatchSteps = 1000;
// Shots of these looks flash a little after they land.
bool LandsLate(int32_t kind)
{
    return kind >= 11 && kind <= 14;
}

bool RaisesBlast(int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 8;
}

} // namespace

void Battle::SpawnShotEffect(BattleEvent* event)
{
    auto* shot = new ShotEffect;
    shot->startStep = event->dueStep;
    shot->lifetime = event->flightSteps;
    shot->shooter = event->shooter;
    // A shot aimed at a unit flies at it where the replay shows it now; the fire code writes the
    // end point only for a shot that names no unit.
    ShotTargetPoint(*event, &shot->targetX, &shot->targetY, &shot->targetZ);
    shot->kind = static_cast<int16_t>(event->modelCode);
    shot->raised = event->visibleInFlight;
    shot->secondVariant = event->flagB;
    shot->blastSize = event->arc;
    shot->originHeightOffset = event->spread;
    shot->seen = shot->lifetime > 0 &&
                         (event->alwaysVisible || (event->shooter && event->shooter->IsActiveOrSpotter()))
                     ? 1
                     : 0;
    shot->followUpMode = shot->blastSize > 0.0f ? event->shotClass : 0;
    if (event->modelCode < ShotEffect::kHeavyKind) {
        shot->x = event->x;
        shot->y = event->y;
        shot->z = event->height;
        shot->hasOrigin = 1;
    }
    shot->heading = HeadingDegrees(shot->targetX - event->x, shot->targetY - event->y);
    if (shot->kind == ShotEffect::kFlameKind)
        shot->LengthenFlame();
    effects_->Append(shot);
}

void Battle::SpawnLargeEffect(BattleEvent* event)
{
    // Seen by the side whose view the screen shows, as the sounds are heard.
    if (!event->visibleToSide[gBattleShell->ViewedSide()])
        return;
    auto* burst = new DebrisBurstEffect;
    burst->x = event->x;
    burst->y = event->y;
    // At the event's point; the burst's own set-up lifts it 1.5 m, to the height where a struck
    // vehicle's plate throws its fragments from.
    burst->z = event->height;
    burst->startStep = event->dueStep;
    burst->lifetime = kLargeEffectSteps;
    burst->InitPieces(event->effectValues[0], event->effectValues[1]);
    effects_->Append(burst);
}

void Battle::SpawnBlastAt(float px, float py, bool large, int32_t start)
{
    Battlefield* map = GetBattlefield();
    auto* blast = new BlastEffect;
    blast->x = px;
    blast->y = py;
    blast->z = map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
    blast->size = 20.0f * (large ? 4.5f : 3.0f);
    blast->raised = 1;
    blast->variant = 1;
    blast->structureBlast = 1;
    blast->startStep = start < 0 ? gReplayStep : start;
    blast->lifetime =
        static_cast<int32_t>((gPresentationRandom.Float(2.0f) + 7.0f + (large ? 1.5f : 0.0f)) * 40.0f);
    blast->InitPieces();
    effects_->Append(blast);
}

void Battle::UpdateShotEffect(RootObject* object, PointerList& newEffects)
{
    auto* effect = static_cast<BattleEffect*>(object);
    if (!effect->SpawnsFollowUps())
        return;
    auto* shot = static_cast<ShotEffect*>(effect);
    if (shot->followUpMode == 0)
        return;

    bool heavyPending = false;
    const bool expired = shot->EffectFinished(&heavyPending);
    if (heavyPending) {
        shot->piecesSpawned = 1;
        // Three fragments for every four model steps above the lightest heavy shell, rounded, and
        // never none: the heavy shell leaves no blast of its own, so without a fragment the
        // lightest would land unseen.
        const auto count = std::max<int32_t>(
            1, static_cast<int32_t>(static_cast<float>(shot->kind - ShotEffect::kHeavyKind) * 0.75f + 0.51f));
        float d = 0.0f;
        float fromX = shot->targetX;
        float fromY = shot->targetY;
        if (shot->shooter) {
            fromX = shot->shooter->x;
            fromY = shot->shooter->y;
            d = std::hypot(shot->targetX - fromX, shot->targetY - fromY);
        }
        // The fragments are told how high above the ground the shell burst, not its height on
        // the map: only a burst 5.9 m or more above a house's ground throws them from its upper
        // floor.
        const Battlefield* map = GetBattlefield();
        const float burstHeight =
            shot->targetZ -
            (map ? static_cast<float>(map->GroundHeight(shot->targetX, shot->targetY)) : 0.0f);
        for (int32_t i = count - 1; i >= 0; --i) {
            const float r = i <= 2 ? 0.4f * static_cast<float>(i) + 0.3f : 1.4f;
            const float angle = gPresentationRandom.Float(360.0f) * 0.0174533f;
            const float first = gPresentationRandom.Float(15.0f);
            const float distance = std::min(first, gPresentationRandom.Float(15.0f));
            auto* debris = new ImpactDebrisEffect;
            debris->x = shot->targetX + distance * std::cos(angle);
            debris->y = shot->targetY + distance * std::sin(angle);
            debris->z = burstHeight;
            debris->startStep = shot->startStep + static_cast<int32_t>(40.0f * d / 370.0f) +
                                gPresentationRandom.Int(static_cast<int32_t>(40.0f * r));
            debris->lifetime = static_cast<int32_t>(
                (gPresentationRandom.Float(0.1f * static_cast<float>(std::min(i + 1, 8))) + 0.6f) * 40.0f);
            debris->InitPieces(fromX, fromY);
            newEffects.Append(debris);
        }
    }
    if (!expired)
        return;

    const int32_t end = shot->startStep + shot->lifetime;
    if (shot->followUpMode == 1) {
        if (shot->kind >= ShotEffect::kHeavyKind)
            return;
        auto* blast = new BlastEffect;
        blast->x = shot->targetX;
        blast->y = shot->targetY;
        blast->z = shot->targetZ;
        blast->size = shot->blastSize;
        blast->raised = RaisesBlast(shot->kind) ? shot->raised : 0;
        blast->variant = shot->secondVariant ? 2 : (shot->raised ? 1 : 0);
        blast->structureBlast = 0;
        blast->startStep = end + (LandsLate(shot->kind) ? 80 : 0);
        blast->lifetime = static_cast<int32_t>((blast->size * 0.015f + 0.225f) * 212.0f);
        blast->InitPieces();
        newEffects.Append(blast);
        return;
    }
    auto* patch = new SmokePatchEffect;
    patch->x = shot->targetX;
    patch->y = shot->targetY;
    patch->z = shot->targetZ;
    patch->startStep = end;
    const bool longPatch = shot->followUpMode == 3;
    patch->lifetime = longPatch ? kLongSmokePatchSteps : kSmokePatchSteps;
    patch->longPatch = longPatch ? 1 : 0;
    newEffects.Append(patch);
}

void Battle::UpdateReplayEffects()
{
    PointerList newEffects;
    newEffects.Initialize();
    newEffects.DisownItems();
    for (int i = 0; i < effects_->Count(); ++i)
        UpdateShotEffect(effects_->GetAt(i), newEffects);
    for (int i = 0; i < effects_->Count();) {
        if (static_cast<BattleEffect*>(effects_->GetAt(i))->EffectFinished(nullptr))
            effects_->RemoveAt(i, true);
        else
            ++i;
    }
    effects_->AppendAllFrom(newEffects);
    newEffects.RemoveAll(false);
}

void Battle::DrawEffects()
{
    for (int i = 0; i < effects_->Count(); ++i)
        static_cast<BattleEffect*>(effects_->GetAt(i))->Draw(gReplayStep);
}
