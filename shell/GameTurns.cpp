// Between the turns of a two-player game: the autosave, the hand-over to the other player on one
// machine or by e-mail, and the swap of the local player with that player's own options.
#include <algorithm>
#include <utility>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Pane.h"
#include "framework/SoundManager.h"
#include "map/Battlefield.h"
#include "shell/Game.h"
#include "shell/ShellStrings.h"

void Game::SetBattleViewState(int32_t state)
{
    if (gBattle && gBattle->GetBattlefield())
        gBattle->GetBattlefield()->SetViewState(state);
}

void Game::ShowBattleView()
{
    Battlefield* map = gBattle ? gBattle->GetBattlefield() : nullptr;
    if (!map)
        return;
    map->SetViewState(Battlefield::kViewDrawn);
    if (Pane* view = map->ViewPane()) {
        view->SetVisible(true);
        view->Invalidate();
    }
}

bool Game::Autosave(bool reloadMark)
{
    PString63 name;
    name.LoadResource(kStringAutosaveName);
    FileStream* file = Application::CreateTextFile(gOperation ? "qvf0" : "qve0", name.CString(),
                                                   gSavedGamesFolderName.CString(), 6);
    if (!file) {
        // Told when the player can read it; the autosave before this one is left as it was.
        const int failure = Application::LastFileFailure();
        autosaveFailure_ = failure != 0 ? failure : -1;
        return false;
    }
    const uint8_t savedMark = autosaveReload_;
    if (reloadMark)
        autosaveReload_ = 1;
    WriteSavedGame(*file);
    autosaveReload_ = savedMark;
    // The stream keeps the last autosave until the new one is whole on disk.
    const bool saved = file->Close();
    const int failure = file->SystemError();
    delete file;
    if (saved)
        autosaveWritten_ = 1;
    autosaveFailure_ = saved ? 0 : (failure != 0 ? failure : -1);
    return saved;
}

bool Game::AutosaveOfThisGameExists() const
{
    if (!autosaveWritten_)
        return false;
    PString63 name;
    name.LoadResource(kStringAutosaveName);
    return Application::FileExists(name.CString(), gSavedGamesFolderName.CString(),
                                   gOperation ? "qvf0" : "qve0", false);
}

void Game::HandOverTurn()
{
    if (playKind_ == kPlayOneMachine) {
        SetBattleViewState(Battlefield::kViewNoScene);
        SwapPlayers();
        if (gBattle) {
            if (!turnOrderFlag_ && gBattle->inSetup) {
                briefingOffered_ = 1;
                SetBattleViewState(Battlefield::kViewCovered);
            } else {
                SetBattleViewState(Battlefield::kViewDrawn);
            }
        }
        return;
    }
    if (playKind_ != kPlayEmail)
        return;
    if (gOperation && !operationAdvanced_ && gBattle && gBattle->sideState[kAxisSide] == 1 &&
        gBattle->sideState[kAlliedSide] == 1)
        ++gOperation->currentTurn;
    if (gSoundManager)
        gSoundManager->StopAll();
    SetScreenMode(kScreenModeNone);
    returnedToMainScreen_ = 1;
    if (gBattle)
        gBattle->ShowBattlefield(false);
    // The main screen shows the e-mail instructions, whose closing asks for the turn file; without
    // the mark it would take the game for a one-player game and offer nothing.
    emailInstructionsPending_ = 1;
    ShowMainScreen(true);
}

void Game::SwapPlayers()
{
    turnOrderFlag_ = turnOrderFlag_ ? 0 : 1;
    SetLocalSide(1 - (localSide_ & 1));
    const bool hotseat = playKind_ == kPlayOneMachine && humanPlayers_ == 2;
    if (hotseat) {
        // Each player keeps their own display options; the fog of war is the battle's.
        const int8_t fog = options_[kOptionFogOfWar];
        std::swap_ranges(options_, options_ + kOptionsBlockSize, secondOptions_);
        options_[kOptionFogOfWar] = fog;
        for (int32_t i = 0; i < kOptionsBlockSize; ++i)
            ApplyOption(i);
    }
    if (gBattle)
        gBattle->RefreshDisplay();
    // The battle has no hand-over step of its own: the password's answer (command 118, given at
    // once when no password is asked) reopens the battle screen for the player now at the
    // machine, and that is the hand-over.
    if (humanPlayers_ == 2)
        AskPlayerPassword();
}

void Game::ResetBattleViewMode()
{
    if (gBattle)
        gBattle->pendingClick = 0;
    if (gApplication)
        gApplication->ReleaseMouse();
    if (screenMode_ != kScreenModeBattle && screenMode_ != kScreenModeAlert)
        SetScreenMode(kScreenModeNone);
}
