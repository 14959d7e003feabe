// One frame of the 3-D battlefield: the passes in their fixed order, the two pick marks and the
// sound beat that keeps the battle sounds placed.
#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "framework/SoundObject.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"

uint8_t gSceneDrawn = 0;
int32_t gSceneSoundBeat = 0;

namespace {

// Sound positions are refreshed twice a second, not every frame.
constexpr int32_t kSoundBeatMs = 500;

// Drops a finished one-shot sound; on the beat (a non-null context) moves the others along.
bool UpdateBattleSoundCallback(RootObject* item, void* context)
{
    auto* sound = static_cast<SoundObject*>(item);
    if (sound->IsFinished())
        return true;
    if (context)
        sound->UpdatePosition();
    return false;
}

void UpdateLoopingSoundCallback(RootObject* item, void*)
{
    static_cast<SoundObject*>(item)->UpdatePosition();
}

// Any non-null context asks for the positions to be refreshed.
int gOnBeat = 1;

} // namespace

void Battlefield::DrawScene()
{
    if (viewMode_ < 2 || !gRenderer) {
        gSceneDrawn = 0;
        // A covered view shows only its pane's plain colour.
        if (viewMode_ == 1 && viewPane_)
            viewPane_->Pane::Draw();
        return;
    }
    const bool picking = gRenderer->pickMode != 0;
    structureNear_ = 0;
    SetUpSceneCamera();
    UpdateBlockVisibility();
    if (picking) {
        // Units win every click: they come first and own the first range of ids.
        DrawUnitOverlays();
        gRenderer->MarkPickPass();
    } else {
        DrawSkyAndMapEdges();
    }
    DrawGround();
    if (gBattle && gBattle->inSetup)
        DrawZoneOutlines();
    ResetStructureFrameState();
    DrawTerrainFeatures();
    DrawMapRecords();
    if (gGameContext && gGameContext->Option(kViewVictoryFlags))
        DrawVictoryFlags();
    DrawTreeLayers();
    DrawGroundDecorations();
    DrawEffectsPass();
    if (!picking)
        DrawUnitOverlays();
    if (!structureNear_)
        DrawPrecipitation();
    DrawLinearFeatures();
    if (picking) {
        // The sky and distant ground take what nothing else was hit for.
        gRenderer->MarkPickPass();
        DrawSkyAndMapEdges();
        return;
    }
    DrawLandmarkLabels();
    DrawAnimatedGround();
    DrawSmoke();

    gSceneSoundBeat += gApplication ? static_cast<int32_t>(gApplication->FrameDelta()) : 0;
    if (gSceneSoundBeat > kSoundBeatMs) {
        gSceneSoundBeat -= kSoundBeatMs;
        if (timedObjects_)
            timedObjects_->RemoveIf(UpdateBattleSoundCallback, &gOnBeat, true);
        if (secondTimedObjects_)
            secondTimedObjects_->ForEach(UpdateLoopingSoundCallback, nullptr);
    } else if (timedObjects_) {
        timedObjects_->RemoveIf(UpdateBattleSoundCallback, nullptr, true);
    }

    // Translucent smoke and effects go down now, far to near, so that the view's labels, menus
    // and overlays drawn after the scene stay on top of them.
    gRenderer->DrawDeferredPool();
}
