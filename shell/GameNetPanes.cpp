// The panes of a TCP/IP game: the host's wait for its opponent with this machine's addresses,
// the guest's address entry and download notice, the wait between the battles of an operation,
// and the window that shows a transfer's progress.
#include <algorithm>
#include <cstdlib>

#include "battle/FramedPane.h"
#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/Pane.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "framework/TextPane.h"
#include "shell/Game.h"
#include "shell/GameMessages.h"
#include "shell/GameOptions.h"
#include "shell/NetworkLink.h"
#include "shell/ShellStrings.h"

namespace {

constexpr int32_t kPaneWidth = 560;
constexpr int32_t kPaneHeight = 150;
constexpr int32_t kTextLeft = 24;
constexpr int32_t kButtonWidth = 100;
constexpr int32_t kButtonHeight = 24;
constexpr int32_t kProgressWidth = 400;
constexpr int32_t kProgressHeight = 90;
constexpr int32_t kCommandCancelHost = 99;
constexpr int32_t kCommandJoin = 76;
constexpr int32_t kCommandCancelJoin = 77;
constexpr int32_t kStringOk = 30002;
constexpr int32_t kStringCancel = 30003;
constexpr int32_t kMaxLocalAddresses = 3;

// A framed window the Game keeps a pointer to; it tells the Game when it goes.
class NetPaneWindow : public Pane {
  public:
    // Covers a window deleted by something other than the Game, which would otherwise keep a
    // dangling pointer.
    ~NetPaneWindow() override
    {
        if (gGame)
            gGame->ForgetNetPane(this);
    }
};

// The transfer window: a bar of the bytes moved so far of the total.
class TransferWindow : public Pane {
  public:
    ~TransferWindow() override
    {
        if (gGame)
            gGame->ForgetProgressWindow(this);
    }
    // The bar is worked out afresh from the Game's transfer counters at each draw, so whoever
    // changes them has only to invalidate the window.
    void Draw() override
    {
        Pane::Draw();
        if (!gApplication || !gGame)
            return;
        const Rect bar{20, 40, Width() - 20, 60};
        FrameRect(bar, gApplication->MakePixel(150, 0, 0));
        const int32_t total = gGame->TransferTotal();
        // A total of 0 gives an empty bar instead of a division by zero. The cap keeps the fill
        // inside the frame when the progress, which can be a number the peer sent, exceeds the
        // total.
        const float share =
            total > 0 ? std::min(1.0f, static_cast<float>(gGame->TransferProgress()) / total) : 0.0f;
        // One pixel of frame is left out on each side: a window 400 wide has a bar of 360 and 358
        // to fill, so half the bytes fill 179.
        const int32_t inner = bar.right - bar.left - 2;
        const auto filled = static_cast<int32_t>(share * static_cast<float>(inner));
        if (filled > 0)
            FillRect(Rect{bar.left + 1, bar.top + 1, bar.left + 1 + filled, bar.bottom - 1},
                     gApplication->MakePixel(200, 0, 0));
        // State 17 is the sender's wait, after its end message was queued, for the peer to confirm
        // the whole file; the bar is then nearly full but the transfer is not over.
        if (gGame->NetworkState() == 17 && share > 0.98f)
            DrawResourceTextShadowed(kStringCompletingUpload, Width() / 2, 55, 0, 0, 255, 255, 180, 0, 0, 0,
                                     false);
    }
};

// Centred over everything; a modal one takes every click until it goes.
Pane* NewFramedWindow(int32_t width, int32_t height, Pane* window, bool modal = true)
{
    window->Place(nullptr, -1, -1, width, height);
    uint16_t colour = 0;
    AddFrameTiles(window, colour);
    // The transfer window passes false here, so it is placed without being opened as a modal
    // window.
    if (modal)
        window->OpenAsWindow();
    return window;
}

void AddText(Pane* window, int32_t y, const char* text)
{
    auto* line = new TextPane;
    line->PlaceWithText(window, kTextLeft, y, window->Width() - 2 * kTextLeft, text);
    line->SetAlignment(0);
}

// Buttons sit 44 pixels above the window's bottom edge; in a pane 150 high that is y 106 to 130.
void AddButton(Pane* window, int32_t x, int32_t captionId, int32_t command)
{
    auto* button = new CaptionButton;
    button->InitWithCaption(captionId, window, x, window->Height() - 44, kButtonWidth, kButtonHeight,
                            command);
}

// The first octet is the lowest byte, the same order in which JoinNetGame packs an address:
// 0x04030201 reads 1.2.3.4.
void AppendAddress(PString& text, uint32_t address)
{
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0)
            text.AppendCString(".");
        text.AppendNumber(static_cast<int32_t>((address >> (8 * octet)) & 0xFF));
    }
}

// A field's number, or -1 when it is empty or not a number from 0 to 255.
int32_t OctetOf(const TextField* field)
{
    const char* text = field ? field->Text() : "";
    if (!text[0])
        return -1;
    int32_t value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return -1;
        value = value * 10 + (*c - '0');
        // Checked after every digit, so a long entry leaves at its first excess and the value
        // can't overflow; "256" fails at the 6, while "007" passes as 7.
        if (value > 255)
            return -1;
    }
    return value;
}

// Opens the game's link, hosting or joining; what arrives goes to the running Game.
bool OpenGameSession(bool host, uint32_t address, uint32_t port)
{
    // Both callbacks look up gGame when they run instead of capturing a Game, so anything that
    // arrives when there is none is dropped.
    return NetOpenSession(
        host, address, port,
        [](const uint8_t* bytes, int32_t length) {
            if (gGame)
                gGame->OnNetMessage(bytes, length);
        },
        [](bool died) {
            if (gGame)
                gGame->OnNetEvent(died);
        });
}

} // namespace

void Game::ForgetNetPane(Pane* pane)
{
    // A pane that has already been replaced or forgotten must not clear the pointer to its
    // successor.
    if (netPane_ != pane)
        return;
    netPane_ = nullptr;
    // The address fields are children of the pane, so their pointers must not outlive it.
    for (TextField*& field : addressFields_)
        field = nullptr;
}

void Game::SetNetPaneVisible(bool visible)
{
    if (netPane_)
        netPane_->SetVisible(visible);
}

void Game::HideNetPane()
{
    if (Pane* pane = netPane_) {
        // Forgotten before the delete, so that the pane's destructor, which calls ForgetNetPane
        // again, finds no match and does nothing.
        ForgetNetPane(pane);
        delete pane;
    }
}

void Game::ShowNetPaneText(int32_t stringId)
{
    if (!netPane_)
        return;
    PString255 text;
    text.LoadResource(stringId);
    // The window itself stays and only its contents are replaced. The children are all deleted, so
    // the frame tiles are added again along with the text and the button.
    netPane_->DeleteChildren();
    uint16_t colour = 0;
    AddFrameTiles(netPane_, colour);
    AddText(netPane_, 40, text.CString());
    AddButton(netPane_, (netPane_->Width() - kButtonWidth) / 2, kStringCancel, kCommandCancelHost);
    netPane_->Invalidate();
}

void Game::HostNetGame()
{
    // The link is opened first, so a failure shows its alert without a waiting pane left behind.
    if (!OpenGameSession(true, 0, netPort_)) {
        ShowAlert(0);
        return;
    }
    ShowWaitingForOpponent();
}

void Game::ShowWaitingForOpponent()
{
    uint32_t addresses[kMaxLocalAddresses] = {};
    int32_t count = 0;
    while (count < kMaxLocalAddresses) {
        // Each answer is taken as one more address, until a 0 or the third; with none found, the
        // singular label stands with nothing after it.
        const uint32_t address = GetLocalIPAddress();
        if (address == 0)
            break;
        addresses[count++] = address;
    }
    PString255 text;
    text.LoadResource(kStringWaitingForOpponent);
    PString63 part;
    part.LoadResource(count > 1 ? kStringYourAddresses : kStringYourAddress);
    text.Append(part);
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            text.AppendCString(", ");
        AppendAddress(text, addresses[i]);
    }
    // ForgetStrayPeer comes here with a pane possibly still up; it has to go before netPane_ is
    // overwritten.
    HideNetPane();
    netPane_ = NewFramedWindow(kPaneWidth, kPaneHeight, new NetPaneWindow);
    AddText(netPane_, 40, text.CString());
    AddButton(netPane_, (kPaneWidth - kButtonWidth) / 2, kStringCancel, kCommandCancelHost);
}

void Game::AskOpponentAddress()
{
    HideNetPane();
    netPane_ = NewFramedWindow(kPaneWidth, kPaneHeight, new NetPaneWindow);
    PString63 label;
    label.LoadResource(kStringOpponentAddress);
    AddText(netPane_, 30, label.CString());
    const int32_t fieldWidth = 3 * TextField::kCellWidth + 4;
    // Centres the row: four fields with three gaps of 12 pixels, each gap holding a dot.
    const int32_t left = (kPaneWidth - (4 * fieldWidth + 3 * 12)) / 2;
    for (int i = 0; i < 4; ++i) {
        const int32_t x = left + i * (fieldWidth + 12);
        auto* field = new TextField;
        field->Place(netPane_, x, 60, 3, 1, false, true);
        PString15 octet;
        // The options hold signed bytes, so an octet of 200 is stored as -56; the cast brings back
        // 200.
        octet.AppendNumber(static_cast<uint8_t>(options_[kOptionLastAddress + i]));
        field->AppendText(octet.CString());
        addressFields_[i] = field;
        if (i < 3) {
            auto* dot = new TextPane;
            dot->PlaceWithResource(netPane_, x + fieldWidth + 2, 60, 8, kStringAddressDot);
        }
    }
    AddButton(netPane_, kPaneWidth / 2 - kButtonWidth - 20, kStringOk, kCommandJoin);
    AddButton(netPane_, kPaneWidth / 2 + 20, kStringCancel, kCommandCancelJoin);
}

// All four octets are checked before any option is written, so a bad entry leaves the remembered
// address as it was.
void Game::JoinNetGame()
{
    int32_t octets[4];
    for (int i = 0; i < 4; ++i) {
        octets[i] = OctetOf(addressFields_[i]);
        if (octets[i] < 0) {
            // The pane stays for the player to mend the address.
            if (gApplication)
                gApplication->Beep();
            return;
        }
    }
    uint32_t address = 0;
    for (int i = 0; i < 4; ++i) {
        options_[kOptionLastAddress + i] = static_cast<int8_t>(octets[i]);
        address |= static_cast<uint32_t>(octets[i]) << (8 * i);
    }
    // This also clears addressFields_, so the octets must have been read by now.
    HideNetPane();
    if (!OpenGameSession(false, address, netPort_)) {
        ShowAlert(1);
        return;
    }
    netPane_ = NewFramedWindow(kPaneWidth, kPaneHeight, new NetPaneWindow);
    PString255 line;
    line.LoadResource(kStringDownloadingScenario);
    AddText(netPane_, 40, line.CString());
    line.LoadResource(kStringTakesAMoment);
    AddText(netPane_, 60, line.CString());
    hostFlag_ = 0;
    playKind_ = kPlayNetwork;
    // State 5 is the one in which HandleNetMessage answers the host's version and collects its
    // game state.
    networkState_ = 5;
    // AppendIncoming adds to a file that exists, so a leftover would end up in front of the new
    // game state.
    DeleteAndNull(incomingFile_);
    incomingBytes_ = 0;
}

// The guest gets here from ContinueNetOperation, with its battle and operation already deleted.
// Back in state 5 over the same link, it takes the next battle as it took the first.
void Game::ShowOpponentComputing()
{
    networkState_ = 5;
    DeleteAndNull(incomingFile_);
    incomingBytes_ = 0;
    HideNetPane();
    netPane_ = NewFramedWindow(kPaneWidth, kPaneHeight, new NetPaneWindow);
    PString255 line;
    line.LoadResource(kStringNextBattleComputed);
    AddText(netPane_, 40, line.CString());
    line.LoadResource(kStringPleaseWait);
    AddText(netPane_, 60, line.CString());
    AddButton(netPane_, (kPaneWidth - kButtonWidth) / 2, kStringCancel, kCommandCancelJoin);
}

void Game::OpenProgressWindow(int32_t total)
{
    // A second size message from the peer would otherwise leave the earlier window up with nothing
    // pointing to it.
    CloseProgressWindow();
    transferTotal_ = total;
    transferProgress_ = 0;
    progressWindow_ = NewFramedWindow(kProgressWidth, kProgressHeight, new TransferWindow, false);
    PString63 title;
    title.LoadResource(kStringTransferProgress);
    AddText(progressWindow_, 16, title.CString());
}

void Game::CloseProgressWindow()
{
    if (Pane* window = progressWindow_) {
        // Cleared before the delete, so the destructor's call to ForgetProgressWindow finds
        // nothing to do.
        progressWindow_ = nullptr;
        delete window;
    }
}

void Game::ForgetProgressWindow(Pane* pane)
{
    if (progressWindow_ == pane)
        progressWindow_ = nullptr;
}
