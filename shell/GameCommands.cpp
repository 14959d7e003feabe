#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/SoundManager.h"
#include "framework/Timing.h"
#include "shell/AlertKinds.h"
#include "shell/Game.h"

namespace {

// The first of the shell's own codes; those below belong to the running battle.
constexpr int32_t kFirstShellCommand = 66;
constexpr int32_t kLastShellCommand = 120;
constexpr uint32_t kQuitSound = 171;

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
    case 73:
        // Back from a screen below the main screen: the opening picture is not shown again.
        ShowMainScreen(false);
        break;
    case 69:
        if (gApplication)
            gApplication->Beep();
        break;
    case 71:
        ShowAlert(kAlertQuit);
        break;
    case 98:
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
    case kCommandCloseAlert:
        break;
    default:
        // The game-selection, multiplayer, briefing, saving and play-mode codes arrive with
        // their screens.
        break;
    }
}
