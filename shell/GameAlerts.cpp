#include "battle/Battle.h"
#include "battle/FramedPane.h"
#include "framework/Application.h"
#include "framework/PicturePane.h"
#include "framework/TextPane.h"
#include "map/Battlefield.h"
#include "shell/AlertKinds.h"
#include "shell/AlertWindow.h"
#include "shell/Game.h"
#include "shell/ShellStrings.h"

namespace {

constexpr int32_t kAlertWidth = 624;
constexpr int32_t kAlertHeight = 160;
constexpr int32_t kTextLeft = 32;
constexpr int32_t kTextTops[3] = {28, 48, 68};
constexpr int32_t kButtonRise = 56;
constexpr int32_t kPairOkX = 141;
constexpr int32_t kPairCancelX = 382;
constexpr int32_t kLoneOkX = 262;

// Buttons as pictures on the 2-D display, and on the 3-D display over backdrop pictures.
constexpr uint32_t kPairOkPicture = 2692;
constexpr uint32_t kPairCancelPicture = 2691;
constexpr uint32_t kLoneOkPicture = 11101;
constexpr int32_t kPairOk3D = 2616, kPairOkBackdrop = 2615;
constexpr int32_t kPairCancel3D = 2611, kPairCancelBackdrop = 2610;
constexpr int32_t kLoneOk3D = 2609, kLoneOkBackdrop = 2608;

// Kinds 0 to 5 are the network game's: the link could not be opened or was lost.
constexpr int32_t kLastNetworkAlert = 5;

// Three-frame strips: normal, pressed, under the mouse.
constexpr int32_t kAlertButtonStyle = 3;
// On the 3-D display the button's one picture is its pressed look, shown over the backdrop (its
// normal look) only while it is held: read as a strip of three it would be a third of its height
// and take clicks only along its top edge.
constexpr int32_t kPressedOnlyButtonStyle = 6;

void AddButton(Pane* window, int32_t x, uint32_t picture2D, int32_t picture3D, int32_t backdrop,
               int32_t command, int32_t screenMode)
{
    const int32_t y = kAlertHeight - kButtonRise;
    auto* button = new AlertButton;
    if (gApplication && gApplication->IsDrawing3D()) {
        auto* back = new PicturePane;
        back->SetPictureKind1(window, x, y, backdrop);
        button->Setup(static_cast<uint32_t>(picture3D), kPressedOnlyButtonStyle, window, x, y, command,
                      screenMode);
    } else {
        button->Setup(picture2D, kAlertButtonStyle, window, x, y, command, screenMode);
    }
}

} // namespace

AlertWindow::~AlertWindow()
{
    if (gGame)
        gGame->ForgetAlertWindow(this);
}

void AlertWindow::Draw()
{
    Pane::Draw();
    if (!gApplication)
        return;
    const uint16_t black = gApplication->MakePixel(0, 0, 0);
    const uint16_t grey = gApplication->MakePixel(45, 45, 45);
    // Each side of the box is a fill of one row or column. On the 2-D display a fill reaches one
    // pixel further right and down (Application::FillRect), so there the sides show two pixels
    // thick and close the bottom-right corner; through the renderer they are one pixel.
    FillRect(Rect{29, 24, 29 + 566, 25}, black);
    FillRect(Rect{29, 24, 30, 24 + 62}, black);
    FillRect(Rect{29, 86, 29 + 566, 87}, grey);
    FillRect(Rect{595, 24, 596, 24 + 62}, grey);
}

void AlertButton::Setup(uint32_t pictureId, int32_t style, Pane* parent, int32_t x, int32_t y,
                        int32_t command, int32_t screenMode)
{
    Init(pictureId, style, parent, x, y, command);
    screenMode_ = screenMode;
}

void AlertButton::Fire()
{
    // Restoring the mode closes the window and this button with it; the command goes to the
    // Game afterwards.
    const int32_t command = Command();
    if (!gGame)
        return;
    gGame->SetScreenMode(screenMode_);
    gGame->HandleCommand(command);
}

void Game::ShowFileFailureAlert(int32_t kind, int error)
{
    alertFailure_ = error;
    ShowAlert(kind);
}

bool Game::NetworkAlertOpen() const
{
    return alertWindow_ && alertKind_ >= 0 && alertKind_ <= kLastNetworkAlert;
}

void Game::ShowAlert(int32_t kind)
{
    // The battle screen's own windows would sit over the alert: they close first.
    Battlefield* map = gBattle && gBattle->controlPanel ? gBattle->GetBattlefield() : nullptr;
    if (map) {
        if (map->OverlayWindow())
            map->ToggleOverlayWindow();
        map->CloseUnitInfoWindow();
    }
    if (kind <= kLastNetworkAlert) {
        // The network game's own windows mean nothing once it has failed, and would cover the
        // alert's button.
        HideNetPane();
        CloseProgressWindow();
    }
    if (alertWindow_) {
        // Questions and notices wait their turn; a network failure replaces whatever is open.
        if (kind >= 6)
            return;
        Pane* open = alertWindow_;
        alertWindow_ = nullptr;
        delete open;
    }
    const int32_t previousMode = screenMode_;
    AlertKind alert;
    if (!FindAlertKind(kind, alert))
        return;
    if (kind == kAlertQuit && !(gBattle && gBattle->controlPanel)) {
        // No battle is on the screen to lose: quit without asking.
        HandleCommand(alert.okCommand);
        return;
    }
    PString255 lines[3];
    int32_t lineCount = 0;
    if (kind == 8) {
        BuildPlayBalanceLine(gBattle ? gBattle->PlayBalance() : 0, lines[0]);
        lineCount = 1;
    } else {
        for (int i = 0; i < 3 && alert.lines[i] != 0; ++i) {
            // A failed network game may be resumed from the autosave only when it has one: in
            // its set-up, before the first turn ends, there is none to promise.
            if (alert.lines[i] == kStringAlertResumeLater && !AutosaveOfThisGameExists())
                break;
            if (alert.lines[i] == kAlertLineFailureReason)
                BuildFileFailureLine(alertFailure_, lines[i]);
            else
                lines[i].LoadResource(alert.lines[i]);
            lineCount = i + 1;
        }
    }

    SetScreenMode(kScreenModeAlert);
    auto* window = new AlertWindow;
    window->Place(nullptr, -1, -1, kAlertWidth, kAlertHeight);
    uint16_t colour = 0;
    AddFrameTiles(window, colour);
    window->OpenAsWindow();
    alertWindow_ = window;
    alertKind_ = kind;
    for (int i = 0; i < lineCount; ++i) {
        auto* text = new TextPane;
        text->PlaceWithText(window, kTextLeft, kTextTops[i], kAlertWidth - 2 * kTextLeft, lines[i].CString());
        text->SetColour(colour);
        text->SetAlignment(0);
    }
    if (alert.cancelCommand > 0) {
        AddButton(window, kPairOkX, kPairOkPicture, kPairOk3D, kPairOkBackdrop, alert.okCommand,
                  previousMode);
        AddButton(window, kPairCancelX, kPairCancelPicture, kPairCancel3D, kPairCancelBackdrop,
                  alert.cancelCommand, previousMode);
    } else {
        AddButton(window, kLoneOkX, kLoneOkPicture, kLoneOk3D, kLoneOkBackdrop, alert.okCommand,
                  previousMode);
    }
}
