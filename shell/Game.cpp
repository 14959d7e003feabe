#include "shell/Game.h"

#include <cstring>
#include <new>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/DisplayOnRequest.h"
#include "framework/FileProblems.h"
#include "framework/FileStream.h"
#include "framework/Pane.h"
#include "framework/PosixFile.h"
#include "framework/RadioButton.h"
#include "framework/SoundManager.h"
#include "framework/StreamedSound.h"
#include "map/Battlefield.h"
#include "shell/AlertKinds.h"
#include "shell/BattleSceneSignature.h"
#include "shell/ShellStrings.h"
#include "shell/TitlePane.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"

Game* gGame = nullptr;
uint8_t gDisplaySettings[kDisplaySettingsSize] = {};
PString63 gPreferencesFileName;
PString63 gScenariosFolderName;
PString63 gSavedGamesFolderName;
PString63 gPbemFolderName;
PString63 gQuickBattleMapsFolderName;
int32_t gScreenLayoutMode = 0;

namespace {

constexpr uint32_t kTitleMusic = 5010;
constexpr int32_t kStartPicture = 11003;
// The notices of the orders phase.
constexpr int32_t kReinforcementsAlert = 7;
constexpr int32_t kPlayBalanceAlert = 8;
// The battle's command that pauses the replay.
constexpr int32_t kPauseReplayCommand = 13;

} // namespace

Game::Game()
{
    gGame = this;
    gGameContext = this;
    // Until the preferences are read the Game holds the defaults.
    SetDefaultOptions(options_);
    ResetViewBytes(options_);
    std::memcpy(secondOptions_, options_, kOptionsBlockSize);
    // The battle view asks for a frame when its scene changed; a still screen is not drawn again.
    gDisplayDrawsOnRequest = &BattleViewDrawsOnRequest;
}

Game::~Game()
{
    WritePreferencesFile();
    DeleteAndNull(outgoingFile_);
    DeleteAndNull(incomingFile_);
    DeleteAndNull(sentTurnFile_);
    DeleteAndNull(keptOrdersFile_);
    // The battle and the operation belong to the Game that is running, not to a stand-in.
    if (gGame == this) {
        DeleteAndNull(gOperation);
        DeleteAndNull(gBattle);
    }
    if (gameDataLoaded_)
        FreeGameDataTables();
    DeleteTitleMusic();
    DeleteAndNull(playModeGroup_);
    // Without an application no root pane holds the open alert, so it goes with the Game that
    // raised it (its buttons and texts with it).
    if (alertWindow_ && !alertWindow_->Parent()) {
        Pane* window = alertWindow_;
        alertWindow_ = nullptr;
        delete window;
    }
    // The panes belong to the root pane, which outlives the Game; they call back only through
    // gGame, cleared here.
    if (gGame == this) {
        gGame = nullptr;
        gDisplayDrawsOnRequest = nullptr;
    }
    if (gGameContext == this)
        gGameContext = nullptr;
}

int Game::WritePreferencesFile()
{
    // A Game that never read the player's settings has none to keep; writing would replace them.
    if (!preferencesLoaded_)
        return 0;
    FileStream* file = Application::OpenProgramFile(gPreferencesFileName.CString(), false);
    bool written = false;
    int failure = Application::LastFileFailure();
    if (file) {
        written = WritePreferences(*file, gDisplaySettings, options_);
        written = file->Close() && written;
        failure = file->SystemError();
        DeleteAndNull(file);
    }
    if (written)
        return 0;
    if (failure > 0)
        ReportFileProblem(kStringCannotSaveSettings,
                          Application::ProgramFilePath(gPreferencesFileName.CString()), failure);
    else
        ReportPreferencesProblem(kStringCannotSaveSettings, FileWriteProblem);
    return failure != 0 ? failure : -1;
}

void Game::ReportPreferencesProblem(int32_t textId, int (*problemOf)(const char*))
{
    const std::string path = Application::ProgramFilePath(gPreferencesFileName.CString());
    const int problem = problemOf(path.c_str());
    ReportFileProblem(textId, path, problem > 0 ? problem : 0, problem < 0 ? kTextNotAnOrdinaryFile : 0);
}

void Game::LoadPreferences()
{
    gPreferencesFileName.LoadResource(kStringPreferencesFile);
    gScenariosFolderName.LoadResource(kStringScenariosFolder);
    gSavedGamesFolderName.LoadResource(kStringSavedGamesFolder);
    gPbemFolderName.LoadResource(kStringPbemFolder);
    gQuickBattleMapsFolderName.LoadResource(kStringQuickBattleMapsFolder);

    std::memset(options_, 0, kOptionsRecordSize);
    bool read = false;
    if (FileStream* file = Application::OpenProgramFile(gPreferencesFileName.CString(), true)) {
        read = ReadPreferences(*file, gDisplaySettings, options_);
        file->Close();
        DeleteAndNull(file);
    }
    if (read) {
        CheckOptionRanges(options_);
    } else {
        // A file that is missing, short or of another version gives the defaults quietly; one
        // that is there but cannot be read is told, or the player would lose the settings at
        // every start without knowing why.
        if (FileReadProblem(Application::ProgramFilePath(gPreferencesFileName.CString()).c_str()) != 0)
            ReportPreferencesProblem(kStringCannotReadSettings, FileReadProblem);
        gDisplaySettings[0] = 0;
        gDisplaySettings[1] = 0;
        SetDefaultOptions(options_);
    }
    displayRecordRead_ = read ? 1 : 0;
    ResetViewBytes(options_);
    if (options_[CoveredArcsOption] == 0)
        options_[CoveredArcsOption] = 1;
    options_[kOptionClearedOnLoad] = 0;
    std::memcpy(secondOptions_, options_, kOptionsBlockSize);
    preferencesLoaded_ = 1;
}

void Game::GetDisplaySettings(uint8_t* record)
{
    if (displayRecordRead_) {
        std::memcpy(record, gDisplaySettings, kDisplaySettingsSize);
    } else {
        // No saved mode: the display test runs; the rest is the Application's own.
        record[0] = 0;
        record[1] = 0;
        std::memcpy(gDisplaySettings + 2, record + 2, kDisplaySettingsSize - 2);
    }
}

void Game::SetDisplaySettings(const uint8_t* record)
{
    std::memcpy(gDisplaySettings, record, kDisplaySettingsSize);
}

void Game::SaveBeforeAbruptEnd()
{
    WritePreferencesFile();
}

void Game::OnDisplayReady()
{
    Application::MakeFolder(gScenariosFolderName.CString());
    Application::MakeFolder(gSavedGamesFolderName.CString());
    Application::MakeFolder(gPbemFolderName.CString());
    Application::MakeFolder(gQuickBattleMapsFolderName.CString());
    ApplyOption(kOptionSound);
    ApplyOption(kOptionGamma);
    DeleteTitleMusic();
    if (gSoundManager)
        titleMusic_ = gSoundManager->NewLoopingSound(kTitleMusic, 0, true);
    titlePane_ = new TitlePane(kStartPicture, false);
    if (gApplication)
        gApplication->ShowCursor(false);
}

void Game::Initialise()
{
    if (gApplication)
        gApplication->ShowCursor(true);
    ShowMainScreen(true);
    if (!gameDataLoaded_) {
        gameDataLoaded_ = LoadGameDataTables() ? 1 : 0;
        if (gameDataLoaded_)
            RegisterUnitKinds();
    }
}

void Game::OnDeactivate()
{
    // A replay does not run on while the player is away from the window.
    if (screenMode_ == kScreenModeBattle && gBattle)
        gBattle->HandleBattleCommand(kPauseReplayCommand);
}

void Game::OnActivate()
{
    // Rain and snow start afresh: the time away would otherwise show as one long drift.
    if (Battlefield* map = Battlefield::Current())
        map->ResetPrecipitation();
}

void Game::OnFrame()
{
    // The replay's sounds due this frame play once it is drawn; the queue is empty otherwise.
    if (gBattle)
        gBattle->PlayQueuedSounds();
}

void Game::Idle()
{
    if (titlePane_ && titlePane_->IsFinished()) {
        TitlePane* title = titlePane_;
        titlePane_ = nullptr;
        delete title;
        Initialise();
        return;
    }
    // An alert window deleted by other means than its buttons: back to the battle screen when
    // its panel is up, else to no modal state.
    if (!alertWindow_ && screenMode_ == kScreenModeAlert) {
        const bool panelUp = gBattle && gBattle->controlPanel && gBattle->controlPanel->IsVisible();
        SetScreenMode(panelUp ? kScreenModeBattle : kScreenModeNone);
    }
    // The settings' question was answered by staying: the next quit asks again.
    if (settingsFailureTold_ && !alertWindow_ && !(gApplication && gApplication->IsQuitting()))
        settingsFailureTold_ = 0;
    ShowAutosaveFailure();
    if (!alertWindow_ && gBattle && gBattle->ordersPane && gBattle->ordersPane->IsVisible())
        ShowPendingNotice();
    ShowReportOfEndedBattle();
    NetworkIdleStep();
}

void Game::ShowReportOfEndedBattle()
{
    // Every road that ends a battle shows its report itself; this catches a battle that is over
    // while its orders phase is on screen and nothing showed the report (a game saved at its
    // end, a side state that came with the peer's data). Not during a replay, a hand-over, a
    // dialog or an alert, and never a second report.
    Battle* battle = gBattle;
    if (!battle || battle->endReport || battle->computing || alertWindow_ || dialogPane_ || savePane_)
        return;
    if (screenMode_ != kScreenModeNone || !battle->controlPanel || !battle->controlPanel->IsVisible())
        return;
    if (!battle->ordersPane || !battle->ordersPane->IsVisible())
        return;
    // Over TCP/IP a cease-fire both sides asked for ends the battle when their orders meet: the
    // side that learns of the other's request first would otherwise end alone, and its opponent
    // would wait for orders that never come.
    const bool ceaseFire = battle->sideState[kAxisSide] == 1 && battle->sideState[kAlliedSide] == 1;
    if (!battle->IsOver() && !(ceaseFire && playKind_ != kPlayNetwork))
        return;
    battle->CheckBattleEnd(humanPlayers_ == 1 || playKind_ != kPlayOneMachine);
}

void Game::ShowAutosaveFailure()
{
    if (!autosaveFailure_ || alertWindow_ || dialogPane_ || savePane_ || briefingPane_ || titlePane_)
        return;
    if (screenMode_ != kScreenModeNone || (gBattle && gBattle->computing))
        return;
    // At the orders, or at the main screen when the battle went on without this machine (an
    // e-mail hand-over, a battle's end).
    const bool atOrders = gBattle && gBattle->ordersPane && gBattle->ordersPane->IsVisible();
    if (!atOrders && !(mainScreenPane_ && mainScreenPane_->IsVisible()))
        return;
    const int failure = autosaveFailure_;
    autosaveFailure_ = 0;
    ShowFileFailureAlert(kAlertAutosaveFailed, failure);
}

void Game::ShowPendingNotice()
{
    // One notice a pass. A hotseat hand-over in set-up offers the next player's briefing once that
    // player is in front of the battle screen (the password given); the battlefield is uncovered
    // with it.
    uint8_t& balanceNotice = gBattle->playBalanceNotice[SideNumber(localSide_ & 1)];
    if (briefingOffered_) {
        briefingOffered_ = 0;
        gBattle->OpenBriefing();
        SetBattleViewState(Battlefield::kViewDrawn);
    } else if (reinforcementNotice_) {
        reinforcementNotice_ = 0;
        ShowAlert(kReinforcementsAlert);
    } else if (balanceNotice) {
        balanceNotice = 0;
        ShowAlert(kPlayBalanceAlert);
    }
}

void Game::NoteReinforcements(int32_t side)
{
    // Against the computer only the player's own help is news; both sides are people otherwise.
    if (humanPlayers_ == 2 || side == (localSide_ & 1))
        reinforcementNotice_ = 1;
}

void Game::SetScreenMode(int32_t mode)
{
    if (alertWindow_) {
        Pane* window = alertWindow_;
        alertWindow_ = nullptr;
        delete window;
    }
    screenMode_ = mode;
    if (mode == kScreenModeBattle && !gBattle)
        screenMode_ = kScreenModeNone;
    // The battle's control panel takes clicks only with no modal window in front of it.
    if (gBattle && gBattle->controlPanel)
        gBattle->controlPanel->SetEnabled(screenMode_ == kScreenModeNone || screenMode_ == kScreenModeBattle);
}

void Game::ForgetAlertWindow(Pane* window)
{
    if (alertWindow_ == window)
        alertWindow_ = nullptr;
}

void Game::ForgetTitlePane(TitlePane* pane)
{
    if (titlePane_ == pane)
        titlePane_ = nullptr;
}

void Game::ForgetMainScreen(Pane* pane)
{
    if (mainScreenPane_ != pane)
        return;
    mainScreenPane_ = nullptr;
    mainScreenBackground_ = nullptr;
    captionPane_ = nullptr;
}

void Game::DeleteTitleMusic()
{
    DeleteAndNull(titleMusic_);
}

float Game::GammaFromOption() const
{
    return 1.0f + 0.1f * static_cast<float>(options_[kOptionGamma]);
}

void Game::ApplyOption(int32_t option)
{
    if (option == kOptionSound) {
        if (gSoundManager)
            gSoundManager->SetEnabled(options_[kOptionSound] != 0);
        // Turning sound off silences every channel; what the battle keeps playing (its engines
        // and, at full sound only, the ambient loop) starts again as the setting now asks.
        if (gBattle)
            gBattle->RefreshSounds();
    } else if (option == kOptionGamma) {
        if (gApplication)
            gApplication->SetGamma(GammaFromOption(), 1.0f);
    }
}

void Game::SetLocalSide(int32_t side)
{
    localSide_ = side;
    if (side == 0 || side == 1)
        viewingSide_ = side;
}

void Game::ResetCameraAngle()
{
    options_[kViewCameraAngle] = 0;
    options_[ZoomOption] = 1;
}

void CreateGameAndRun()
{
    // Failures are returned, not thrown: without memory for the Game the Application runs its
    // loop with no client rather than ending the program on an exception.
    gApplication->Run(new (std::nothrow) Game);
}
