// The password each of two players on one machine, or by e-mail, gives before their orders: the
// first time a side is asked it sets its password, afterwards the typed text must match.
#include "battle/Battle.h"
#include "framework/Application.h"
#include "framework/PictureButtons.h"
#include "framework/PicturePane.h"
#include "framework/SoundManager.h"
#include "framework/TextField.h"
#include "framework/TextPane.h"
#include "shell/DialogPane.h"
#include "shell/Game.h"
#include "shell/PasswordRecord.h"
#include "shell/ShellStrings.h"

namespace {

constexpr uint32_t kPasswordPicture = 11165;
constexpr uint32_t kOkPicture = 11101;
constexpr uint32_t kCancelPicture = 11103;
constexpr int32_t kBoxWidth = 420;
constexpr int32_t kBoxHeight = 150;
constexpr int32_t kPromptTop = 24;
constexpr int32_t kFieldTop = 50;
constexpr int32_t kFieldColumns = 30;
constexpr int32_t kOkLeft = 73;
constexpr int32_t kCancelLeft = 246;
constexpr int32_t kButtonTop = 105;
constexpr int32_t kStripStyle = 3;
constexpr uint16_t kOkSound = 152;
constexpr uint16_t kCancelSound = 153;
constexpr int32_t kCommandPasswordEntered = 118;
constexpr int32_t kCommandBackToMain = 99;
// While the dialog is up the battle's sounds are heard as from further away.
constexpr float kMuffledSoundDistance = 500.0f;

// Overwrites every byte a copy of the typed text held before it goes.
void WipeText(PString255& text)
{
    text.Clear();
    text.AppendSpaces(text.Capacity());
    text.Clear();
}

} // namespace

void Game::AskPlayerPassword()
{
    wasShowing3D_ = gApplication && gApplication->IsDrawing3D() ? 1 : 0;
    tookDisplayAway_ = 0;
    if (humanPlayers_ == 2 && ShowPasswordDialog()) {
        // The dialog covers the battlefield, which need not be drawn under it.
        if (wasShowing3D_ && gBattle) {
            gBattle->ShowBattlefield(false);
            tookDisplayAway_ = 1;
            // The plain display starts empty: everything on it, the dialog first, is drawn anew.
            if (gApplication && gApplication->RootPane())
                gApplication->RootPane()->Invalidate();
        }
        return;
    }
    HandleCommand(kCommandPasswordEntered);
}

bool Game::ShowPasswordDialog()
{
    if (gSoundManager)
        gSoundManager->SetDistanceOffset(kMuffledSoundDistance);
    const SideNumber side(localSide_ & 1);

    auto* dialog = new ::DialogPane;
    dialog->Place(nullptr, 0, 0, 0, 0);
    dialog->SetTransparent(true);
    dialog->OpenAsWindow();
    dialogPane_ = dialog;
    auto* box = new Pane;
    box->Place(dialog, -1, -1, kBoxWidth, kBoxHeight);
    auto* art = new PicturePane;
    art->SetPicture(box, 0, 0, static_cast<int32_t>(kPasswordPicture));

    PString255 prompt;
    prompt.LoadResource(kStringPasswordOpen);
    prompt.AppendResource(side == kAxisSide ? kStringAxis : kStringAllied);
    prompt.AppendResource(kStringPasswordPlayer);
    prompt.AppendResource(passwords_[side].Length() > 0 ? kStringPasswordKnown : kStringPasswordNew);
    auto* label = new TextPane;
    label->PlaceWithText(box, -1, kPromptTop, kBoxWidth, prompt.CString());
    label->SetAlignment(0);
    label->fillBackground = 0;
    label->SetTransparent(true);

    passwordField_ = new TextField;
    passwordField_->Place(box, -1, kFieldTop, kFieldColumns, 1, false, false);
    passwordField_->SetMasked(true);

    auto* ok = new PictureStripButton;
    ok->Init(kOkPicture, kStripStyle, box, kOkLeft, kButtonTop, kCommandPasswordEntered);
    ok->SetClickSound(kOkSound);
    ok->MakeDefault();
    auto* cancel = new PictureStripButton;
    cancel->Init(kCancelPicture, kStripStyle, box, kCancelLeft, kButtonTop, kCommandBackToMain);
    cancel->SetClickSound(kCancelSound);
    cancel->SetVisible(false);
    passwordCancel_ = cancel;
    if (gApplication)
        gApplication->MoveFocusTo(passwordField_);
    return true;
}

bool Game::CheckPlayerPassword()
{
    const SideNumber side(localSide_ & 1);
    if (passwordField_) {
        PString255 typed;
        passwordField_->GetText(typed);
        bool accepted = true;
        if (passwords_[side].Length() > 0)
            accepted = password::Matches(typed, passwords_[side]);
        else
            password::MakeRecord(typed, passwords_[side]);
        WipeText(typed);
        passwordField_->Clear();
        if (!accepted) {
            if (gApplication)
                gApplication->Beep();
            if (passwordCancel_)
                passwordCancel_->SetVisible(true);
            return false;
        }
        // One frame with the field empty, so that no trace of the typing stays on the screen.
        if (gApplication)
            gApplication->DrawFrame();
        TextField* field = passwordField_;
        passwordField_ = nullptr;
        passwordCancel_ = nullptr;
        delete field;
        DeleteAndNull(dialogPane_);
    }
    hasPassword_[side] = 1;
    if (tookDisplayAway_ && gBattle)
        gBattle->ShowBattlefield(true);
    tookDisplayAway_ = 0;
    return true;
}
