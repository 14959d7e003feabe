// The Battle's part of the battle screen: the control panel, the cached pictures, the 3-D
// graphics behind the wait indicator, the visibility of the day and the ambient sound.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "battle/ControlPanelLayout.h"
#include "battle/ObjectiveFlag.h"
#include "battle/PlayButton.h"
#include "battle/ReplayClock.h"
#include "battle/ReplayTimePane.h"
#include "battle/UnitGroup.h"
#include "framework/Application.h"
#include "framework/PictureButtons.h"
#include "framework/PicturePane.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "framework/SoundObject.h"
#include "framework/StreamedSound.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "shell/BattlePopupMenu.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kPanelHeight = 90;
// The replay and orders plates stand right of the camera plate. Their controls take the first 97
// pixels (the time pane ends there; the GO button a little before); on a screen too narrow for
// that, the plates move left until the controls are whole, and the camera plate moves left with
// them until its buttons (which end 180 pixels into it) are whole too, over the right margin of
// the unit information panel's weapon pictures.
constexpr int32_t kCameraPlateX = 540;
constexpr int32_t kCameraPlateControlsWidth = 180;
constexpr int32_t kControlPlateX = 722;
constexpr int32_t kControlPlateControlsWidth = 97;
constexpr int32_t kLoadingText = 1550;
constexpr int32_t kAmbientSound = 5007;
// Shown when the graphics cannot be loaded: the player goes back to the main screen.
constexpr int32_t kGraphicsAlert = 27;
// The smallest textures: eight halvings.
constexpr uint32_t kLastTextureLevel = 8;
// A repeating camera button fires on every idle step while it is held.
constexpr uint16_t kEveryIdleStep = 1;
constexpr int32_t kNight = 3;
constexpr int32_t kNetwork = 2;
constexpr uint32_t kTurnTimerLead = 75000;
constexpr int32_t kGuestScreenUp = 11;

struct PanelButton {
    int32_t picture;
    int32_t command;
    int32_t x, y;
    bool repeats;
};
constexpr PanelButton kCameraButtons[] = {
    {2000, 1, 7, 6, true},  {2001, 3, 51, 6, true},  {2002, 2, 95, 6, true},  {2007, 8, 139, 6, false},
    {2003, 5, 7, 48, true}, {2004, 4, 51, 48, true}, {2005, 6, 95, 48, true}, {2006, 7, 139, 48, false},
};
constexpr PanelButton kReplayButtons[] = {
    {2030, 11, 3, 6, false}, {2031, 12, 3, 39, false}, {2032, 14, 40, 39, false}};

// Visibility range in metres by weather code: day, then night.
constexpr float kVisibility[9][2] = {{15000.0f, 200.0f}, {8000.0f, 75.0f}, {4000.0f, 65.0f},
                                     {700.0f, 45.0f},    {750.0f, 50.0f},  {250.0f, 30.0f},
                                     {1000.0f, 60.0f},   {350.0f, 35.0f},  {4000.0f, 65.0f}};

// The ambient loop of the battle being shown.
SoundObject* gAmbientSound = nullptr;

// The order labels follow the ground pictures, which hold 1600 to 1679.
constexpr int32_t kFirstOrderLabel = 1700;

// The cached pictures: the orders menu's frames and its order labels, kept while the screen is up.
PictureResource* gMenuFrames[8] = {};
PictureResource* gOrderLabels[46] = {};
PictureResource* gMenuButtonPicture = nullptr;

PicturePane* AddPicturePane(Pane* parent, int32_t x, int32_t y, int32_t id)
{
    auto* pane = new PicturePane;
    pane->SetPicture(parent, x, y, id);
    return pane;
}

void LoadCachedPictures()
{
    if (!gApplication)
        return;
    for (int i = 0; i < 8; ++i)
        if (!gMenuFrames[i])
            gMenuFrames[i] = gApplication->LoadPicture(1, 1680 + i);
    for (int i = 0; i < 46; ++i)
        if (!gOrderLabels[i])
            gOrderLabels[i] = gApplication->LoadPicture(1, kFirstOrderLabel + i);
    if (!gMenuButtonPicture)
        gMenuButtonPicture = gApplication->LoadPicture(1, 10037);
}

void FreeCachedPictures()
{
    for (PictureResource*& picture : gMenuFrames)
        DeleteAndNull(picture);
    for (PictureResource*& picture : gOrderLabels)
        DeleteAndNull(picture);
    DeleteAndNull(gMenuButtonPicture);
}

// Sets every unit of the list up under the colour scale the renderer holds: the night's and the
// weather's, the same for both sides' units.
void SetUpEveryUnit(ObjectList& units)
{
    for (int i = 0; i < units.Count(); ++i) {
        static_cast<Unit*>(units.GetAt(i))->InitialiseForType();
        gBattleShell->NetIdle();
        gBattleShell->StepWaitIndicator();
    }
}

} // namespace

int32_t ControlPlateX(int32_t screenWidth)
{
    return screenWidth > 0 ? std::min(kControlPlateX, screenWidth - kControlPlateControlsWidth)
                           : kControlPlateX;
}

int32_t CameraPlateX(int32_t screenWidth)
{
    return std::min(kCameraPlateX, ControlPlateX(screenWidth) - kCameraPlateControlsWidth);
}

PictureResource* BattleMenuFramePicture(int32_t index)
{
    return index >= 0 && index < 8 ? gMenuFrames[index] : nullptr;
}

PictureResource* BattleOrderLabelPicture(int32_t index)
{
    return index >= 0 && index < 46 ? gOrderLabels[index] : nullptr;
}

PictureResource* BattleDataSheetButtonPicture()
{
    return gMenuButtonPicture;
}

void LoadBattleMenuPictures()
{
    LoadCachedPictures();
}

void FreeBattleMenuPictures()
{
    FreeCachedPictures();
}

void Battle::SetUpVisibility()
{
    const int32_t row = weatherCode >= 0 && weatherCode < 8 ? weatherCode : 8;
    float range = kVisibility[row][lightCondition == kNight ? 1 : 0];
    if (lightCondition == 0 || lightCondition == 2)
        range = std::pow(range, 0.8f);
    visibilityRange = range;
    visibilityFactor = std::exp(-2.407945609f / range);
    PassSightConditions();
}

void Battle::OpenBattleScreen(bool refresh, bool playQueued)
{
    BattleShell& shell = *gBattleShell;
    if (controlPanel) {
        if (shell.PlayKind() == 0 && shell.HumanPlayers() == 2 && !inSetup) {
            ObjectList& units = UnitList();
            for (int i = 0; i < units.Count(); ++i)
                static_cast<Unit*>(units.GetAt(i))->PlayEngineSound();
        }
        return;
    }
    if (refresh && gApplication && gApplication->RootPane())
        gApplication->RootPane()->Invalidate();
    SetUpVisibility();
    if (inSetup)
        UpdateAllUnits();
    ResetReplayCounters();

    if (gApplication)
        gApplication->SetDisplay3D(true);
    BuildControlPanel();
    LoadCachedPictures();
    // The game keeps no object of the battle's start waiting for this screen, so nothing is thrown
    // away here.

    shell.ShowWaitIndicator(kLoadingText);
    if (!LoadGraphics(false)) {
        shell.HideWaitIndicator();
        // Without its graphics the screen cannot open, and the main screen is gone already: the
        // player is told and finds the main screen again.
        ReleaseGraphics(false);
        if (gApplication)
            gApplication->SetDisplay3D(false);
        shell.ShowMainScreen();
        shell.ShowAlert(kGraphicsAlert);
        return;
    }
    StartBattle();
    shell.HideWaitIndicator();
    shell.ShowBattleView();
    ComputeSideScores(true, false, nullptr, nullptr, nullptr);
    if (playQueued)
        PlayQueuedSounds();
    if (shell.PlayKind() == kNetwork && !shell.DrawsSeed()) {
        shell.SendPeerMessage(kGuestScreenUp);
        shell.SetTurnStartTime(shell.Ticks() - kTurnTimerLead + static_cast<uint32_t>(shell.TurnTimeLimit()));
        shell.SetTimerRunning(false);
        // The host tells its player when this message arrives; the guest is told here.
        shell.ShowRadioHint();
    }
}

void Battle::BuildControlPanel()
{
    auto* panel = new Pane;
    const int32_t width = gApplication ? gApplication->ScreenWidth() : 0;
    const int32_t height = gApplication ? gApplication->ScreenHeight() : 0;
    panel->Place(nullptr, 0, height - kPanelHeight, width, kPanelHeight);
    if (gApplication)
        panel->SetColour(gApplication->MakePixel(48, 46, 36));
    controlPanel = panel;

    const int32_t plateX = ControlPlateX(width);
    const int32_t cameraX = CameraPlateX(width);
    PicturePane* replay = AddPicturePane(panel, plateX, 0, 2010);
    replay->SetVisible(false);
    replayPane = replay;
    for (const PanelButton& b : kReplayButtons) {
        auto* button = new PictureStripButton;
        button->Init(static_cast<uint32_t>(b.picture), 0, replay, b.x, b.y, b.command);
    }
    static constexpr uint32_t kPlayPictures[4] = {2016, 2017, 2018, 2019};
    auto* play = new PlayButton;
    play->Init(replay, 40, 6, kPlayPictures);
    play->SetIdleInterval(500);
    playButton = play;
    auto* donePane = new Pane;
    donePane->Place(replay, 3, 73, 51, 15);
    donePane->SetTransparent(true);
    auto* done = new ThreePictureButton;
    done->Init(2012, 2013, 0, donePane, 0, 0, 51, 15, 10);
    auto* clock = new ReplayTimePane;
    clock->Place(replay, 57, 73, 40, 15);
    clock->SetTransparent(true);
    replayTimePane = clock;

    PicturePane* orders = AddPicturePane(panel, plateX, 0, 2014);
    ordersPane = orders;
    auto* go = new ThreePictureButton;
    // At rest the GO button is drawn on the plate; under the mouse it lights up, pressed it sinks.
    go->Init(0, 2021, 2015, orders, 6, 42, 0, 0, 9);

    // The two sides' score bars, each a frame with the bar inside it.
    for (int side = 0; side < 2; ++side) {
        PicturePane* frame = AddPicturePane(panel, 8, 14 + side * 40, 11113);
        AddPicturePane(frame, 2, 2, 11114);
    }
    statusPanel = gBattleShell->CreateUnitInfoPanel(panel);

    // After the information panel, so that where the camera plate has moved over its margin the
    // buttons stay on top.
    PicturePane* camera = AddPicturePane(panel, cameraX, 0, 2008);
    for (const PanelButton& b : kCameraButtons) {
        auto* button = new PictureStripButton;
        button->Init(static_cast<uint32_t>(b.picture), 0, camera, b.x, b.y, b.command);
        if (b.repeats)
            button->SetAutoRepeat(kEveryIdleStep);
    }

    // Hidden picture panes load their pictures with the panel.
    for (int32_t id = 2600; id <= 2616; ++id)
        AddPicturePane(panel, 9999, 9999, id)->SetVisible(false);
}

bool Battle::LoadGraphics(bool)
{
    Battlefield* map = GetBattlefield();
    if (!map)
        return false;
    // The hour's light on the whole scene, by dawn, mid day, dusk and night: dawn's is dim and
    // cold (the blue of the sky before the sun is up); night darkens everything. Bad weather
    // darkens it a little more.
    static constexpr float kLight[4][3] = {
        {0.66f, 0.68f, 0.82f}, {1.0f, 1.0f, 1.0f}, {0.8f, 0.8f, 0.8f}, {0.55f, 0.55f, 0.55f}};
    float saved[3] = {1.0f, 1.0f, 1.0f};
    const float* light = kLight[lightCondition >= 0 && lightCondition <= kNight ? lightCondition : 1];
    const float wet = weatherCode >= 2 && weatherCode <= 5 ? 0.9f : 1.0f;
    // Every unit takes the scene's scale, the player's own as the enemy's: at night the player
    // finds his men by the bases and markers drawn for them.
    if (gRenderer) {
        for (int i = 0; i < 3; ++i)
            saved[i] = gRenderer->colorScale[i];
        gRenderer->SetColorScale(light[0] * wet, light[1] * wet, light[2] * wet);
    }
    // When texture memory runs short the whole set is loaded again one texture level down, each
    // level halving the textures; past the last level the battle view cannot be shown.
    bool loaded = true;
    // Setting a unit up rolls its counters from its own seed, which re-seeds the shared generator.
    // Loading the pictures is no part of the battle's course: the battle's draws go on afterwards
    // from where they stood, or every hand-over of a hotseat game, which loads the pictures again,
    // would start the next draws from the same numbers.
    const uint32_t drawsBefore = gRandom.State();
    for (;;) {
        SetUpEveryUnit(UnitList());
        for (int side = 0; side < 2; ++side) {
            ObjectList& groups = UnitGroups(SideNumber(side));
            for (int g = 0; g < groups.Count(); ++g)
                SetUpEveryUnit(static_cast<UnitGroup*>(groups.GetAt(g))->Units());
        }
        map->LoadGraphics();
        uint32_t level = 0;
        if (!gRenderer || !gRenderer->StepTextureLevel(&level))
            break;
        if (level > kLastTextureLevel) {
            loaded = false;
            break;
        }
        map->FreeGraphics();
    }
    gRandom.Seed(drawsBefore);
    if (loaded) {
        gBattleShell->NetIdle();
        gBattleShell->StepWaitIndicator();
        map->CreateViewPane();
    }
    if (gRenderer)
        for (int i = 0; i < 3; ++i)
            gRenderer->colorScale[i] = saved[i];
    return loaded;
}

void Battle::ReleaseGraphics(bool keepBattlefield)
{
    FreeCachedPictures();
    DeleteAndNull(controlPanel);
    ordersPane = nullptr;
    replayPane = nullptr;
    replayTimePane = nullptr;
    playButton = nullptr;
    statusPanel = nullptr;
    if (!keepBattlefield) {
        if (Battlefield* map = GetBattlefield()) {
            map->FreeGraphics();
            map->ClearObjectLists(false);
            map->DeleteViewPane();
        }
    }
    DeleteAndNull(gAmbientSound);
}

void Battle::FreeGraphics()
{
    if (Battlefield* map = GetBattlefield())
        map->FreeGraphics();
}

void Battle::ChooseKeyFlagPoint()
{
    ObjectList& flags = ObjectiveFlags();
    keyPointChosen = 1;
    if (flags.Count() == 0 || !static_cast<ObjectiveFlag*>(flags.GetAt(0))->sideBound)
        return;
    for (int i = 0; i < flags.Count(); ++i)
        static_cast<ObjectiveFlag*>(flags.GetAt(i))->fullValue = 0;
    static_cast<ObjectiveFlag*>(flags.GetAt(RandomInt(flags.Count())))->fullValue = 1;
}

void Battle::StartBattle()
{
    if (randomObjective && inSetup && ObjectiveFlags().Count() > 0)
        ChooseKeyFlagPoint();
    RandomiseBattleLength(true, false);
    stepClock = 0;
    if (EventList().Count() == 0) {
        if (Battlefield* map = GetBattlefield())
            map->SpawnCellEffects();
        gReplayStep = -1;
        gReplayPrevStep = -1000;
        ObjectList& events = EventList();
        for (int i = 0; i < events.Count(); ++i)
            ExecuteEvent(static_cast<BattleEvent*>(events.GetAt(i)));
    }
    PlayBattleSounds();
}

void Battle::PlayBattleSounds()
{
    if (!inSetup) {
        ObjectList& units = UnitList();
        for (int i = 0; i < units.Count(); ++i)
            static_cast<Unit*>(units.GetAt(i))->PlayEngineSound();
    }
    StartAmbientSound();
}

void Battle::RefreshSounds()
{
    if (controlPanel)
        PlayBattleSounds();
}

void Battle::StartAmbientSound()
{
    if (!controlPanel)
        return;
    DeleteAndNull(gAmbientSound);
    if (gBattleShell->SoundOption() != 2)
        return;
    // Every season, light, weather and wind share the one ambient recording.
    if (gSoundManager)
        gAmbientSound = gSoundManager->NewLoopingSound(kAmbientSound, 1, true);
}

SoundObject* Battle::AmbientSound()
{
    return gAmbientSound;
}

void Battle::UpdatePanel()
{
    gBattleShell->UpdatePanel();
}
