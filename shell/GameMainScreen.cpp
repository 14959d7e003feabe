#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/PictureButtons.h"
#include "framework/PicturePane.h"
#include "framework/PictureResource.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "framework/StringLabel.h"
#include "framework/TextPane.h"
#include "render/Renderer.h"
#include "shell/EmailInstructionsWindow.h"
#include "shell/Game.h"
#include "shell/MainScreenPane.h"
#include "shell/NetworkLink.h"
#include "shell/ShellStrings.h"

namespace {

constexpr int32_t kMinimumWidth = 800;
constexpr int32_t kMinimumHeight = 600;
constexpr int32_t kWideLayoutWidth = 1024;

constexpr int32_t kBackgroundPicture = 11000; // plus the layout mode
constexpr int32_t kCaptionPicture = 11210;    // plus the layout mode
constexpr int32_t kCaptionRise = 26;
constexpr int32_t kOpeningPicture = 11004;
constexpr int32_t kOpeningWidth = 800;
constexpr int32_t kOpeningHeight = 540;
constexpr int32_t kCommandShowBackground = 66;
// The colour under the buttons when the background picture cannot be loaded: a dark field grey.
constexpr uint8_t kPlainBackground[3] = {38, 44, 36};

constexpr uint16_t kButtonClick = 152;
constexpr uint32_t kMainScreenSound = 170;
// Three-frame strips: normal, pressed, under the mouse.
constexpr int32_t kStripStyle = 3;

struct MainButton {
    int32_t command;
    uint32_t picture;
    uint16_t tip;
    int32_t fromCentre;
    int32_t fromBottom;
    bool clicks;
};

constexpr MainButton kMainButtons[] = {
    {67, 11200, kStringTipPlay, -147, 150, true},
    {68, 11201, kStringTipMultiplayer, -324, 87, true},
    {71, 11204, kStringTipExit, 30, 87, false},
};

int32_t ArtHeight(int32_t layout)
{
    return layout == 1 ? 600 : 768;
}

int32_t ArtWidth(int32_t layout)
{
    return layout == 1 ? 800 : 1024;
}

} // namespace

MainScreenPane::~MainScreenPane()
{
    if (gGame)
        gGame->ForgetMainScreen(this);
}

void Game::ShowMainScreen(bool rebuild)
{
    if (!gApplication)
        return;
    if (gApplication->ScreenWidth() < kMinimumWidth || gApplication->ScreenHeight() < kMinimumHeight) {
        ShowDisplayTooSmall();
        return;
    }
    ResetPlayState();
    if (rebuild || !mainScreenPane_) {
        BuildMainScreen();
    } else {
        if (mainScreenBackground_)
            mainScreenBackground_->DeleteChildren();
        if (captionPane_) {
            captionPane_->SetDefaultString(kStringMainScreenCaption);
            captionPane_->ShowString(0);
        }
    }
    AddMainScreenButtons();
    if (emailInstructionsPending_) {
        // After an e-mail hand-over: the player is told what comes next, and the click that
        // closes the window opens the save pane for the turn file.
        emailInstructionsPending_ = 0;
        auto* instructions = new EmailInstructionsWindow;
        instructions->Build();
    } else {
        humanPlayers_ = 1;
        playKind_ = kPlayOneMachine;
    }
    if (rebuild && !titleMusic_ && gSoundManager)
        gSoundManager->PlaySound(kMainScreenSound, 0);
}

void Game::ResetPlayState()
{
    // A network game ends here: the peer is told and the link closes.
    if (TheNetworkLink().HasEndpoint())
        LeaveNetGame();
    HideNetPane();
    CloseProgressWindow();
    DeleteAndNull(sentTurnFile_);
    DeleteAndNull(keptOrdersFile_);
    incomingBytes_ = 0;
    if (options_[CoveredArcsOption] == 0)
        options_[CoveredArcsOption] = 1;
    // A battle may have left the other player's texture detail with the Renderer.
    if (gRenderer)
        gRenderer->SetTextureLevel(static_cast<uint32_t>(detailLevel_));
    SetScreenMode(kScreenModeNone);
    hostFlag_ = 1;
    loadedPlayKind_ = 0;
    networkState_ = 0;
    DeleteAndNull(outgoingFile_);
    DeleteAndNull(incomingFile_);
    SeedRandomFromClock();
    sharedSeed_ = static_cast<uint16_t>(RandomInt(65535));
    opponentFinished_ = 0;
    opponentLeft_ = 0;
    uploadRequested_ = 0;
    graphicsReload_ = 0;
    ClearChatLines();
    transferProgress_ = 0;
    turnTimerReference_ = 0;
    waiverBytes_[0] = waiverBytes_[1] = waiverBytes_[2] = 0;
    bytesLeftToSend_ = 0;
    chunkLength_ = 0;
    operationAdvanced_ = 0;
}

void Game::BuildMainScreen()
{
    gApplication->RefreshScreen(!emailInstructionsPending_);
    const int32_t screenWidth = gApplication->ScreenWidth();
    const int32_t screenHeight = gApplication->ScreenHeight();
    gScreenLayoutMode = screenWidth < kWideLayoutWidth ? 1 : 2;
    const int32_t artHeight = ArtHeight(gScreenLayoutMode);
    const int32_t artTop = (screenHeight - artHeight) / 2;

    mainScreenPane_ = new MainScreenPane;
    mainScreenPane_->Place(nullptr, 0, 0, 0, 0);
    mainScreenPane_->SetColour(gApplication->MakePixel(0, 0, 0));

    auto* background = new PicturePane;
    background->SetPicture(mainScreenPane_, -1, artTop, kBackgroundPicture + gScreenLayoutMode);
    if (!background->Picture() || !background->Picture()->IsLoaded()) {
        // Without its picture the background still keeps the art's place for the buttons, plain.
        background->Place(mainScreenPane_, -1, artTop, ArtWidth(gScreenLayoutMode), artHeight);
        background->SetColour(
            gApplication->MakePixel(kPlainBackground[0], kPlainBackground[1], kPlainBackground[2]));
    }
    background->SetVisible(false);
    mainScreenBackground_ = background;

    auto* caption = new StringLabel;
    caption->Init(mainScreenPane_, -1, artTop + artHeight - kCaptionRise, kCaptionPicture + gScreenLayoutMode,
                  kStringMainScreenCaption);
    captionPane_ = caption;

    auto* opening = new ClickAwayWindow;
    opening->Open(mainScreenPane_, -1, -1, kOpeningWidth, kOpeningHeight);
    opening->SetCommand(kCommandShowBackground);
    auto* openingPicture = new PicturePane;
    openingPicture->SetPicture(opening, 0, 0, kOpeningPicture);
    if (!openingPicture->Picture() || !openingPicture->Picture()->IsLoaded()) {
        // A blank window would hide the screen from a player who cannot know to click it.
        delete opening;
        background->SetVisible(true);
    }
}

void Game::AddMainScreenButtons()
{
    if (!mainScreenBackground_)
        return;
    const int32_t centre = mainScreenBackground_->Width() / 2;
    const int32_t bottom = mainScreenBackground_->Height();
    for (const MainButton& spec : kMainButtons) {
        auto* button = new HintedControl;
        button->Init(spec.picture, kStripStyle, mainScreenBackground_, centre + spec.fromCentre,
                     bottom - spec.fromBottom, spec.command, captionPane_, spec.tip);
        if (spec.clicks)
            button->SetClickSound(kButtonClick);
    }
}

void Game::ShowDisplayTooSmall()
{
    // The display set-up offers no mode below the minimum and ends the program on a smaller
    // screen with this same text, so this window stands only behind that test. The display cannot
    // be changed from here, so a click on the message leaves the game.
    auto* window = new ClickAwayWindow;
    window->Open(nullptr, -1, -1, 640, 140);
    window->SetColour(gApplication->MakePixel(25, 25, 25));
    window->SetCommand(98);
    auto* text = new TextPane;
    text->PlaceWithResource(window, 20, 62, 600, kStringDisplayTooSmall);
    text->SetColour(gApplication->MakePixel(25, 25, 25));
    text->SetAlignment(0);
}
