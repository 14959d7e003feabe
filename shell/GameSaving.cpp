// Saving the game under a name the player types, the e-mail turn file written the same way after
// an e-mail hand-over, and the turn file loaded on the other player's machine.
#include <algorithm>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/FileChooser.h"
#include "framework/FileReference.h"
#include "framework/FileStream.h"
#include "framework/TextField.h"
#include "map/Battlefield.h"
#include "shell/AlertKinds.h"
#include "shell/Game.h"
#include "shell/SavePane.h"
#include "shell/ShellStrings.h"
#include "units/StreamFormat.h"

namespace {

constexpr int32_t kAlertOverwrite = 23;
constexpr uint32_t kSavedGameMode = 6;
constexpr uint32_t kEmailWriteMode = 10;
constexpr uint32_t kEmailReadMode = 9;
constexpr int32_t kCommandSaveChecked = 92;
constexpr int32_t kCommandSaveDone = 93;
constexpr int32_t kCommandOrders = 102;
constexpr int32_t kCommandBriefingDone = 89;
// How much of a name the game-selection list shows.
constexpr int32_t kListedNameCharacters = 27;

} // namespace

const char* Game::SavedGameTypeCode()
{
    return gOperation ? "qvf0" : "qve0";
}

void Game::ShowSavePane(bool emailSave)
{
    emailSave_ = emailSave ? 1 : 0;
    SetBattleViewState(Battlefield::kViewCovered);
    if (savePane_) {
        SavePane* old = savePane_;
        savePane_ = nullptr;
        delete old;
    }
    auto* pane = new SavePane;
    savePane_ = pane;
    PString31 offered;
    if (emailSave)
        offered.Assign(saveName_);
    else
        OfferedSaveName(offered);
    pane->Build(emailSave, offered.CString());
    if (gApplication)
        gApplication->MoveFocusTo(pane->NameField());
}

void Game::OfferedSaveName(PString& out) const
{
    out.Assign(saveName_);
    // A game is saved only with its battle on hand.
    if (!gBattle || saveName_.Length() == 0 || saveName_.Compare(gameName_, false) != 0)
        return;
    PString31 suffix;
    if (gBattle->inSetup) {
        suffix.LoadResource(kStringSaveNameSetup);
    } else {
        suffix.LoadResource(kStringSaveNameTurn);
        suffix.AppendNumber(std::min(gBattle->currentTurn, gBattle->lastTurn));
    }
    // The list shows 27 characters of a name: the battle's name gives way so that the turn shows.
    const int32_t room = std::min(kListedNameCharacters, out.Capacity()) - suffix.Length();
    if (out.Length() > room)
        out.Keep(std::max(room, 0), true);
    out.Append(suffix);
}

void Game::ForgetSavePane(SavePane* pane)
{
    if (savePane_ == pane)
        savePane_ = nullptr;
}

void Game::AskToSave()
{
    bool allowed = false;
    if (gBattle && screenMode_ == kScreenModeNone && !gScenarioEditorActive) {
        const bool ordersUp = gBattle->ordersPane && gBattle->ordersPane->IsVisible();
        const bool reportUp = gBattle->endReportPane && gBattle->endReportPane->IsVisible() &&
                              (!gOperation || gOperation->IsOver());
        allowed = ordersUp || reportUp;
    }
    if (allowed)
        ShowSavePane(false);
    else if (gApplication)
        gApplication->Beep();
}

void Game::CheckSaveName()
{
    if (!savePane_ || !savePane_->NameField())
        return;
    PString255 typed;
    savePane_->NameField()->GetText(typed);
    Application::StripFileExtension(typed);
    // Saving again under the game's own name (or an e-mail turn under the folder's name) replaces
    // the file without asking.
    const PString& own =
        emailSave_ ? static_cast<const PString&>(gPbemFolderName) : static_cast<const PString&>(saveName_);
    const bool exists =
        emailSave_ ? Application::FileExists(typed.CString(), gPbemFolderName.CString(), nullptr, true)
                   : Application::FileExists(typed.CString(), gSavedGamesFolderName.CString(),
                                             SavedGameTypeCode(), false);
    if (exists && !typed.Equals(own)) {
        savePane_->SetVisible(false);
        ShowAlert(kAlertOverwrite);
        return;
    }
    HandleCommand(kCommandSaveChecked);
}

void Game::WriteSaveFile()
{
    if (!savePane_ || !savePane_->NameField())
        return;
    PString255 name;
    savePane_->NameField()->GetText(name);
    Application::StripFileExtension(name);
    FileStream* file =
        emailSave_
            ? Application::CreateTextFile(nullptr, name.CString(), gPbemFolderName.CString(), kEmailWriteMode)
            : Application::CreateTextFile(SavedGameTypeCode(), name.CString(),
                                          gSavedGamesFolderName.CString(), kSavedGameMode);
    bool saved = false;
    int failure = Application::LastFileFailure();
    if (file) {
        // An ordinary save of an e-mail game, or of a finished one, reloads as a game against the
        // computer on one machine; the turn file itself keeps the two players.
        const Scenario* scenario = CurrentScenario();
        const bool asOnePlayer = !emailSave_ && (playKind_ == kPlayEmail || (scenario && scenario->IsOver()));
        const int32_t players = humanPlayers_;
        const int32_t kind = playKind_;
        if (asOnePlayer) {
            humanPlayers_ = 1;
            playKind_ = kPlayOneMachine;
        }
        WriteSavedGame(*file);
        humanPlayers_ = players;
        playKind_ = kind;
        if (asOnePlayer && gApplication && gApplication->RootPane())
            gApplication->RootPane()->Invalidate();
        saved = file->Close();
        failure = file->SystemError();
        delete file;
    }
    if (!saved) {
        // The box stays for another name: closing it now would end an e-mail game whose turn
        // was never written. A name that cannot be a file's is only beeped at; a disk or folder
        // that refused the file is said, or the player would try name after name.
        if (gApplication)
            gApplication->Beep();
        if (failure != 0) {
            // Its name field would draw itself over the alert.
            savePane_->SetVisible(false);
            ShowFileFailureAlert(kAlertSaveFailed, failure);
        }
        return;
    }
    saveName_.Assign(name);
    HandleCommand(kCommandSaveDone);
}

void Game::CloseSavePane()
{
    if (emailSave_) {
        // The turn is on its way to the other player: nothing of it stays on this machine.
        emailSave_ = 0;
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
        humanPlayers_ = 1;
        playKind_ = kPlayOneMachine;
    }
    if (savePane_) {
        SavePane* pane = savePane_;
        savePane_ = nullptr;
        delete pane;
    }
    // The report of a finished game stands behind the box and is drawn afresh. The operation is
    // asked when one is played: a save is offered at a report only once the whole game is over,
    // and an operation's battle that ended with its orders still up gets its report, drawn anew,
    // at the next idle pass.
    const Scenario* scenario = CurrentScenario();
    if (scenario && scenario->IsOver() && gApplication)
        gApplication->RefreshScreen(false);
    if (gBattle && gBattle->controlPanel)
        SetBattleViewState(Battlefield::kViewDrawn);
}

void Game::ShowSavePaneAgain()
{
    if (savePane_)
        savePane_->SetVisible(true);
    if (gApplication && gApplication->RootPane())
        gApplication->RootPane()->Invalidate();
}

bool Game::ReadEmailTurn(FileStream& file)
{
    playKind_ = kPlayEmail;
    humanPlayers_ = 2;
    if (!ReadSavedGame(file)) {
        playKind_ = kPlayOneMachine;
        humanPlayers_ = 1;
        return false;
    }
    operationAdvanced_ =
        gBattle && gBattle->sideState[kAxisSide] == 1 && gBattle->sideState[kAlliedSide] == 1 ? 1 : 0;
    // The answer goes back by e-mail as the game began there: the save box at the hand-over offers
    // the folder's own name, not whatever this machine saved last or nothing at all.
    saveName_.Assign(gPbemFolderName);
    return true;
}

void Game::LoadEmailTurnFile()
{
    DeleteTitleMusic();
    bool unreadable = false, damaged = false;
    FileStream* file = OpenFileDialog(gPbemFolderName.CString(), "txt0", nullptr, nullptr, nullptr,
                                      kEmailReadMode, nullptr, &unreadable, &damaged);
    if (!file) {
        // A turn file whose armour does not check out is refused here, before anything is read;
        // one far larger than any turn file is refused unread and said to be damaged.
        if (unreadable && gApplication)
            gApplication->Beep();
        if (damaged)
            ShowAlert(kAlertDamagedFile);
        else if (const int failure = unreadable ? Application::LastFileFailure() : 0; failure != 0)
            ShowFileFailureAlert(kAlertBattleNotOpened, failure);
        return;
    }
    const bool read = ReadEmailTurn(*file);
    file->Close();
    delete file;
    if (!read)
        return;
    if (mainScreenPane_) {
        Pane* screen = mainScreenPane_;
        delete screen;
    }
    if (BriefingWanted(true, true)) {
        ShowBriefing(localSide_, true, false, kCommandBriefingDone, false);
        return;
    }
    HandleCommand(kCommandOrders);
}
