#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "framework/PopupMenu.h"
#include "framework/RadioButton.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "framework/Timing.h"
#include "map/Battlefield.h"
#include "shell/AlertKinds.h"
#include "shell/BriefingTextPane.h"
#include "shell/Game.h"
#include "shell/GameSelectionScreen.h"
#include "shell/NetworkLink.h"
#include "shell/UnitInfoPanel.h"

namespace {

// The first of the shell's own codes; those below belong to the running battle.
constexpr int32_t kFirstShellCommand = 66;
constexpr int32_t kLastShellCommand = 120;
constexpr uint32_t kQuitSound = 171;
// The questions of the panel's surrender and cease-fire buttons, and the battle's GO.
constexpr int32_t kAlertSurrender = 14;
constexpr int32_t kAlertCeaseFire = 15;
constexpr int32_t kBattleCommandGo = 9;

} // namespace

void Game::HandleCommand(int32_t command)
{
    if (command < kFirstShellCommand - 1) {
        if (gBattle)
            gBattle->HandleBattleCommand(command);
        return;
    }
    if (command < kFirstShellCommand || command > kLastShellCommand)
        return;
    switch (command) {
    case 66:
        if (mainScreenBackground_)
            mainScreenBackground_->SetVisible(true);
        break;
    case 67:
        ShowGameSelectionScreen();
        break;
    case 68:
        ShowMultiplayerScreen();
        break;
    case 72: {
        GameSelectionScreen* screen = SelectionScreen();
        bool damaged = false;
        FileStream* file = screen ? screen->OpenSelectedFile(nullptr, &damaged) : nullptr;
        if (!file) {
            // A file changed since it was saved is refused before anything of it is read, so the
            // game on hand and the screen stay as they are.
            // A file that is whole but cannot be unpacked into the data folder says why: a full
            // disk stops every battle, even the shipped ones. Only a row that was tried has a
            // reason; with none chosen nothing was opened.
            PString255 chosen;
            if (screen)
                screen->SelectedFileName(chosen);
            const int failure = chosen.Length() > 0 ? Application::LastFileFailure() : 0;
            if (damaged || failure != 0) {
                if (gApplication)
                    gApplication->Beep();
                if (damaged)
                    ShowAlert(kAlertDamagedFile);
                else
                    ShowFileFailureAlert(kAlertBattleNotOpened, failure);
            }
            break;
        }
        // Taken now: a refused file takes the screen away.
        PString255 fileName;
        screen->SelectedFileName(fileName);
        startingFromList_ = 1;
        StartScenarioFromFile(file, &fileName);
        if (gBattle)
            gBattle->startedFromSelection = 1;
        startingFromList_ = 0;
        break;
    }
    case 73:
        // Leaving the battle; the main screen as it stood, without its opening picture again.
        SetScreenMode(kScreenModeNone);
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
        ShowMainScreen(false);
        break;
    case 74:
        LoadEmailTurnFile();
        break;
    case 75:
        AskOpponentAddress();
        break;
    case 76:
        JoinNetGame();
        break;
    case 77:
        HideNetPane();
        HandleCommand(99);
        break;
    case 69:
        if (gApplication)
            gApplication->Beep();
        break;
    case 71:
        ShowAlert(kAlertQuit);
        break;
    case 98:
        // The settings are written while a window can still say that they could not be; the
        // player may stay to make room. The question's OK comes back here and quits.
        if (!settingsFailureTold_) {
            if (gApplication)
                gApplication->HandBackDisplaySettings();
            if (const int failure = WritePreferencesFile(); failure != 0) {
                settingsFailureTold_ = 1;
                ShowFileFailureAlert(kAlertSettingsNotSaved, failure);
                break;
            }
        }
        SendQuitToPeer();
        if (gSoundManager)
            gSoundManager->PlaySound(kQuitSound, 0);
        // Long enough for the sound to be heard before the window goes.
        DelayMilliseconds(kQuitSoundWait);
        if (gApplication)
            gApplication->Quit();
        break;
    case 99:
        passwordField_ = nullptr;
        SetScreenMode(kScreenModeNone);
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
        ShowMainScreen(true);
        break;
    case 83:
    case 84:
        if (briefingPane_)
            briefingPane_->TurnPage(command == 84);
        break;
    case 85:
    case 86:
    case 89:
        CloseBriefing();
        if (command == 85)
            ShowBattleOptionsDialog();
        else if (command == 86)
            AskPlayerPassword();
        else
            HandleCommand(102);
        break;
    case 87:
        DeleteAndNull(dialogPane_);
        if (gBattle)
            gBattle->ShowBattlefield(true);
        break;
    case 88:
        DeleteAndNull(dialogPane_);
        briefingPane_ = nullptr;
        if (mainScreenPane_) {
            mainScreenPane_->SetVisible(true);
            DeleteAndNull(gBattle);
            DeleteAndNull(gOperation);
            SetScreenMode(kScreenModeNone);
        } else {
            HandleCommand(99);
            HandleCommand(67);
        }
        break;
    case kCommandCloseAlert:
        break;
    case 90:
        AskToSave();
        break;
    case 91:
        CheckSaveName();
        break;
    case 92:
        WriteSaveFile();
        break;
    case 93:
        CloseSavePane();
        break;
    case 100:
        ShowSavePaneAgain();
        break;
    case 95:
        // The briefing again during a battle, as for the next battle of an operation: over the
        // plain display, and the battlefield back when it is closed (87). It is there to be read
        // again at any turn, not only while the forces are placed.
        if (gBattle && !alertWindow_ && gBattle->ordersPane && gBattle->ordersPane->IsVisible() &&
            HasBriefingText(true, true)) {
            gBattle->ShowBattlefield(false);
            ShowBriefing(localSide_, true, false, 87, false);
            if (gApplication && gApplication->RootPane())
                gApplication->RootPane()->Invalidate();
        }
        break;
    case 94:
        if (gBattle && gBattle->GetBattlefield())
            gBattle->GetBattlefield()->ToggleOverlayWindow();
        break;
    case 103:
    case 106:
        AskToEndBattle(command == 106);
        break;
    case 104:
        SurrenderConfirmed();
        break;
    case 105:
    case 107:
    case 108:
        ChangeOwnSideState(command);
        break;
    case 119:
        if (gBattle)
            gBattle->CloseEndReport();
        break;
    case 102:
        BeginOrdersPhase();
        break;
    case 109:
    case 110:
        SetLocalSide(command - 109);
        ShowPlayModeDialog();
        break;
    case 111:
        ApplyPlayMode();
        // Two on one machine: when only the other side still sets up, its player goes first. This
        // comes before the briefing, so that the briefing read, the password asked and the screen
        // shown are all that player's; whether the battle has a briefing does not change who
        // sets up first.
        if (humanPlayers_ == 2 && playKind_ == kPlayOneMachine && gBattle &&
            !gBattle->sideSetup[SideNumber(localSide_ & 1)] &&
            gBattle->sideSetup[SideNumber(1 - (localSide_ & 1))])
            SetLocalSide(1 - (localSide_ & 1));
        if (BriefingWanted(false, true) &&
            !(gOperation && playKind_ == kPlayNetwork && gOperation->BattleNumber() != 1)) {
            ShowBriefing(localSide_, false, false, 86, false);
            break;
        }
        AskPlayerPassword();
        break;
    case 112:
    case 113:
        if (timeLimitPopup_)
            timeLimitPopup_->SetVisible(command == 113);
        if (dialogPane_)
            dialogPane_->Invalidate();
        break;
    case 114:
    case 115:
    case 116:
    case 117:
        if (playModeGroup_) {
            playModeGroup_->SelectIndex(command - 114);
            if (gSoundManager)
                gSoundManager->PlaySound(150, 0);
        }
        HandleCommand(command == 117 ? 113 : 112);
        break;
    case 120:
        ContinueAfterReport();
        break;
    case 118:
        if (!CheckPlayerPassword())
            break;
        if (playKind_ == kPlayNetwork && gBattle) {
            // Both machines open their battlefield here. A host without its link listens: its
            // battlefield waits behind the waiting pane with the controls hidden until the
            // guest's screen is up.
            gBattle->OpenBattleScreen(true, true);
            if (hostFlag_ && !TheNetworkLink().HasEndpoint() && !(gOperation && networkState_ == 2) &&
                gBattle) {
                if (gBattle->controlPanel)
                    gBattle->controlPanel->SetVisible(false);
                HostNetGame();
            }
            break;
        }
        if (gBattle) {
            gBattle->OpenBattleScreen(false, false);
            if (screenMode_ != kScreenModeBattle && gBattle)
                gBattle->CheckBattleEnd(humanPlayers_ == 1 || playKind_ != kPlayOneMachine);
        }
        break;
    default:
        // The game-selection, multiplayer, briefing, saving and play-mode codes arrive with
        // their screens.
        break;
    }
}

void Game::ContinueAfterReport()
{
    if (!gBattle || !gBattle->endReport)
        return;
    const bool finished = !gOperation || gOperation->IsOver();
    if (finished) {
        // Reopened, the finished game shows its report to whoever loads it, on one machine.
        const int32_t humans = humanPlayers_;
        const int32_t kind = playKind_;
        humanPlayers_ = 1;
        playKind_ = kPlayOneMachine;
        Autosave(false);
        humanPlayers_ = humans;
        playKind_ = kind;
    }
    if (gBattle->handOverPending && playKind_ != kPlayNetwork) {
        // The other player has not seen the end yet: the turn goes to him with the report.
        gBattle->handOverPending = 0;
        HandOverTurn();
        return;
    }
    if (finished) {
        SetScreenMode(kScreenModeNone);
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
        ShowMainScreen(true);
        return;
    }
    if (ContinueNetOperation())
        return;
    // The next battle's set-up begins with the first of the two players, and both e-mail
    // machines draw its random numbers from the same turn file.
    if (humanPlayers_ == 2)
        turnOrderFlag_ = 1;
    if (playKind_ == kPlayEmail)
        SeedRandom(emailChecksum_);
    // The next battle's orders are read before its set-up, as the first battle's were: the
    // briefing opens over the new set-up as soon as its screen is up, ahead of the news of
    // reinforcements.
    if (gBattle->ContinueOperation() && HasBriefingText(true, true))
        briefingOffered_ = 1;
}

void Game::CloseBriefing()
{
    if (briefingPane_) {
        BriefingTextPane* pane = briefingPane_;
        briefingPane_ = nullptr;
        delete pane;
    }
    if (gApplication)
        gApplication->RefreshScreen(true);
    mainScreenPane_ = nullptr;
    mainScreenBackground_ = nullptr;
    captionPane_ = nullptr;
    dialogPane_ = nullptr;
}

void Game::BeginOrdersPhase()
{
    if (!gBattle)
        return;
    if (!gBattle->sideSetup[SideNumber(localSide_ & 1)]) {
        gBattle->OpenBattleScreen(true, gBattle->EventList().Count() == 0);
        const bool agreedEnd = gBattle->sideState[kAxisSide] == 1 && gBattle->sideState[kAlliedSide] == 1;
        if (gBattle && gBattle->EventList().Count() > 0 && !gBattle->IsOver() && !agreedEnd)
            gBattle->RunActionPhase(false, false);
    }
    AskPlayerPassword();
}

void Game::AskToEndBattle(bool ceaseFire)
{
    if (!gBattle || alertWindow_ || gBattle->IsOver() || !gBattle->ordersPane ||
        !gBattle->ordersPane->IsVisible())
        return;
    // Over the network the question is asked only while orders are given or a replay is watched.
    if (playKind_ == kPlayNetwork && networkState_ != 6 && networkState_ != 10 && networkState_ != 12)
        return;
    if (ceaseFire && !gBattle->CheckSideEliminated(SideNumber(localSide_ & 1)))
        return;
    ShowAlert(ceaseFire ? kAlertCeaseFire : kAlertSurrender);
}

void Game::SurrenderConfirmed()
{
    if (!gBattle)
        return;
    const int32_t side = localSide_ & 1;
    if (playKind_ == kPlayNetwork) {
        // The other machine learns of it with the orders.
        gBattle->sideState[SideNumber(side)] = 2;
        gBattle->HandleBattleCommand(kBattleCommandGo);
    } else {
        gBattle->EndBattle(side);
    }
}

void Game::ChangeOwnSideState(int32_t command)
{
    if (!gBattle)
        return;
    const int32_t side = localSide_ & 1;
    int32_t& state = gBattle->sideState[SideNumber(side)];
    // Below this share of its strength a side that takes back its offer still wants to stop.
    constexpr float kWeakSide = 0.245f;
    const int32_t withdrawn = gBattle->sideStrength[SideNumber(side)] < kWeakSide ? 1 : 0;
    if (command == 105) {
        if (state == 2)
            state = withdrawn;
    } else if (command == 107) {
        state = 1;
    } else {
        state = withdrawn;
    }
    if (auto* panel = dynamic_cast<UnitInfoPanel*>(gBattle->statusPanel))
        panel->UpdateButtonVisibility();
    if (command == 107 && gBattle->sideState[SideNumber(side).Other()] == 1 &&
        (humanPlayers_ == 1 || playKind_ == kPlayOneMachine))
        gBattle->EndBattle(2);
}
