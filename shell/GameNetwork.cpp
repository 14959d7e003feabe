// The Game's side of a TCP/IP game: the network states, the messages of each state, the sender
// that cuts files into chunks, the turn time limit with its waiver and the radio chat.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Files.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "map/Battlefield.h"
#include "platform/Clock.h"
#include "shell/Game.h"
#include "shell/GameMessages.h"
#include "shell/NetworkLink.h"
#include "shell/ShellStrings.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"

namespace {

// Alerts of a network game: the versions differ, the peer was lost (or broke the protocol),
// the link timed out, the opponent quit.
constexpr int32_t kAlertOtherVersion = 2;
constexpr int32_t kAlertLostPeer = 3;
constexpr int32_t kAlertTimedOut = 4;
constexpr int32_t kAlertOpponentQuit = 5;

constexpr int32_t kSendSeconds = 30;
constexpr int32_t kChatSeconds = 5;
constexpr int32_t kLeaveSeconds = 4;
constexpr int32_t kFinishedSeconds = 5;
constexpr int32_t kTurnTimerLead = 75000;
constexpr uint32_t kTransferSound = 128;
constexpr uint32_t kChatSound = 190;
constexpr int32_t kBattleCommandGo = 9;
constexpr int32_t kBattleCommandReplayDone = 10;
constexpr int32_t kBattleCommandPlay = 15;
// The least pace of the transfers under way, taken as a whole, once the link's record time is
// spent: the pace at which the largest record comes in within that time (262,144 bytes in 120 s,
// about 2 KB a second, a slow modem's). A game state or a turn's orders, tens of kilobytes, goes
// far faster on any link that can carry a game; a peer that moves a byte now and then is cut off
// about two minutes into the transfer instead of holding the game for ever.
constexpr uint64_t kLeastTransferBytesPerSecond = NetworkLink::kMaxPayload / NetworkLink::kRecordSeconds;

// The chunk being sent: its code and up to 8,191 file bytes.
uint8_t gChunk[kChunkBufferBytes];

PString255 ResourceText(int32_t id)
{
    PString255 text;
    text.LoadResource(id);
    return text;
}

uint32_t NowMs()
{
    return platform::TickCount();
}

void BattleCommand(int32_t code)
{
    if (gBattle)
        gBattle->HandleBattleCommand(code);
}

void PlaySound(uint32_t number)
{
    if (gSoundManager)
        gSoundManager->PlaySound(number, 0);
}

void ShowBattlePane(Pane* pane)
{
    if (pane)
        pane->SetVisible(true);
}

} // namespace

uint32_t Game::NetVersionNumber()
{
    PString63 text;
    text.LoadResource(kStringVersion);
    return static_cast<uint32_t>(std::strtoul(text.CString(), nullptr, 10));
}

bool Game::IsNetExchangeBusy() const
{
    if (playKind_ != kPlayNetwork)
        return false;
    if (autosaveReload_)
        return true;
    const int32_t s = networkState_;
    return s == 7 || s == 11 || s == 13 || s == 8 || s == 9 || (s >= 14 && s <= 18);
}

void Game::SendNetCode(uint8_t code, uint32_t number, int32_t seconds)
{
    uint8_t message[5];
    const int32_t length = MakeNumberMessage(code, number, message);
    NetSendMessage(message, length, seconds);
}

void Game::FailNetGame(int32_t alert)
{
    NetCloseEndpoint();
    DeleteAndNull(outgoingFile_);
    DeleteAndNull(incomingFile_);
    DeleteAndNull(sentTurnFile_);
    DeleteAndNull(keptOrdersFile_);
    CloseProgressWindow();
    incomingBytes_ = 0;
    bytesLeftToSend_ = 0;
    chunkLength_ = 0;
    ShowAlert(alert);
}

void Game::SendQuitToPeer()
{
    if (playKind_ != kPlayNetwork || !TheNetworkLink().HasEndpoint())
        return;
    LeaveNetGame();
}

void Game::LeaveNetGame()
{
    if (NetIsConnected())
        SendNetCode(kMsgLeaving, 0, kLeaveSeconds);
    NetFlushAndClose(5);
}

// ---- Messages

void Game::OnNetMessage(const uint8_t* bytes, int32_t length)
{
    GameMessage message;
    if (!ParseGameMessage(bytes, length, message)) {
        FailNetGame();
        return;
    }
    // A message handled again sees the state it moved to; every move goes forward, so this ends.
    for (int round = 0; round < 4; ++round) {
        if (HandleNetMessage(message))
            return;
    }
}

void Game::OnNetEvent(bool peerDied)
{
    // Until the version answer the host has no opponent yet: a connection that goes away before
    // it (a port scan, a stray click on the wrong address) ends nothing.
    if (peerDied && hostFlag_ && (networkState_ == 0 || networkState_ == 1) &&
        TheNetworkLink().ListenAgain()) {
        ForgetStrayPeer();
        return;
    }
    if (opponentFinished_)
        return;
    if (gBattle && gBattle->endReportPane)
        return;
    if (opponentLeft_)
        ShowAlert(kAlertOpponentQuit);
    else
        ShowAlert(peerDied ? kAlertLostPeer : kAlertTimedOut);
}

bool Game::AppendIncoming(const uint8_t* bytes, int32_t length)
{
    if (!incomingFile_) {
        incomingFile_ = CreateTempFile(true);
        incomingBytes_ = 0;
        if (!incomingFile_) {
            FailNetGame();
            return false;
        }
    }
    incomingBytes_ += static_cast<uint32_t>(length);
    if (incomingBytes_ > kMaxTransferBytes) {
        FailNetGame();
        return false;
    }
    incomingFile_->WriteBytes(bytes, length);
    return true;
}

FileStream* Game::TakeDecodedIncoming()
{
    FileStream* file = incomingFile_;
    incomingFile_ = nullptr;
    incomingBytes_ = 0;
    if (!file) {
        FailNetGame();
        return nullptr;
    }
    file->Flush();
    if (file->HasError() || !file->ConvertToDecodedTemp() || file->GetSize() > kMaxTransferBytes) {
        delete file;
        FailNetGame();
        return nullptr;
    }
    return file;
}

bool Game::HandleNetMessage(const GameMessage& message)
{
    const uint8_t code = message.code;
    // Messages every state takes.
    switch (code) {
    case kMsgBytesReceived:
        if (progressWindow_) {
            transferProgress_ = static_cast<int32_t>(std::min<uint32_t>(message.number, kMaxTransferBytes));
            turnTimerReference_ = static_cast<int32_t>(NowMs());
            progressWindow_->Invalidate();
        }
        return true;
    case kMsgRequestUpload:
        uploadRequested_ = 1;
        return true;
    case kMsgWaiverRequest: {
        waiverBytes_[1] = 1;
        SendNetCode(kMsgWaiverAnswer, waiverBytes_[0], kChatSeconds);
        StopTimerWhenBothWaive();
        return true;
    }
    case kMsgWaiverAnswer:
        waiverBytes_[1] = message.number != 0 ? 1 : 0;
        StopTimerWhenBothWaive();
        return true;
    case kMsgGameFinished:
        opponentFinished_ = 1;
        return true;
    case kMsgLeaving:
        opponentLeft_ = 1;
        return true;
    case kMsgRadioChat: {
        char text[kMaxChatCharacters + 1];
        std::memcpy(text, message.data, static_cast<size_t>(message.length));
        text[message.length] = 0;
        if (gBattle) {
            AddChatLine(text, 1 - (localSide_ & 1));
            if (IsChatShown())
                PlaySound(kChatSound);
        }
        return true;
    }
    default:
        break;
    }

    const int32_t state = networkState_;
    switch (state) {
    case 1:
        if (code == kMsgVersionAccepted) {
            NetKeepPeer();
            PrepareNetTurnData(true);
            networkState_ = 3;
        } else if (code == kMsgVersionRefused) {
            NetKeepPeer();
            ShowAlert(kAlertOtherVersion);
        }
        return true;
    case 4:
        if (code == kMsgBattleScreenUp) {
            networkState_ = 6;
            HideNetPane();
            if (gBattle)
                ShowBattlePane(gBattle->controlPanel);
            ShowRadioHint();
            turnTimerReference_ =
                static_cast<int32_t>(NowMs() - kTurnTimerLead + static_cast<uint32_t>(turnTimeLimit_));
        }
        return true;
    case 5:
        if (code == kMsgVersion) {
            if (message.number == NetVersionNumber()) {
                SendNetCode(kMsgVersionAccepted, 0, kSendSeconds);
            } else {
                SendNetCode(kMsgVersionRefused, 0, kSendSeconds);
                ShowAlert(kAlertOtherVersion);
            }
        } else if (code == kMsgGameStateChunk) {
            AppendIncoming(message.data, message.length);
        } else if (code == kMsgGameStateEnd) {
            FileStream* file = TakeDecodedIncoming();
            if (!file)
                return true;
            // The host's state arrives as the guest will play it; the game name is the one it
            // carries.
            HideNetPane();
            playKind_ = kPlayNetwork;
            hostFlag_ = 0;
            StartScenarioFromFile(file);
            if (!gBattle) {
                FailNetGame();
                return true;
            }
            playKind_ = kPlayNetwork;
            hostFlag_ = 0;
            networkState_ = 6;
        }
        return true;
    case 6:
        if (code == kMsgOrdersChunk) {
            networkState_ = 10;
            return false;
        }
        return true;
    case 7:
        if (code == kMsgOrdersChunk && !hostFlag_) {
            // Both ended their orders at once: the guest yields, takes the host's orders and
            // sends the merged turn back.
            DeleteAndNull(outgoingFile_);
            bytesLeftToSend_ = 0;
            chunkLength_ = 0;
            networkState_ = 11;
            return false;
        }
        return true;
    case 8:
        if (code == kMsgOrdersChunk && !hostFlag_) {
            networkState_ = 11;
            return false;
        }
        if (code == kMsgGameStateChunk) {
            networkState_ = 9;
            return false;
        }
        return true;
    case 9:
        if (code == kMsgGameStateChunk) {
            AppendIncoming(message.data, message.length);
        } else if (code == kMsgGameStateEnd) {
            if (!ReadBattleFromPeer(true, false))
                return true;
            if (graphicsReload_)
                ReloadOpponentGraphics();
            OnOrdersExchanged();
        }
        return true;
    case 10:
    case 11:
        if (code == kMsgOrdersChunk) {
            AppendIncoming(message.data, message.length);
        } else if (code == kMsgOrdersEnd) {
            PlaySound(kTransferSound);
            networkState_ = state == 10 ? 12 : 13;
            if (!ReadBattleFromPeer(false, false))
                return true;
            if (graphicsReload_)
                ReloadOpponentGraphics();
            if (networkState_ == 13) {
                PrepareNetTurnData(false);
            } else if (gBattle && gBattle->sideState[SideNumber(localSide_ & 1).Other()] == 2) {
                BattleCommand(kBattleCommandGo);
            }
        }
        return true;
    case 15:
        if (code == kMsgActionDataSize) {
            if (message.number > kMaxTransferBytes) {
                FailNetGame();
                return true;
            }
            OpenProgressWindow(static_cast<int32_t>(message.number));
        } else if (code == kMsgActionDataChunk) {
            networkState_ = 18;
            return false;
        }
        return true;
    case 18:
        if (code == kMsgActionDataChunk) {
            if (!AppendIncoming(message.data, message.length))
                return true;
            transferProgress_ += message.length;
            SendNetCode(kMsgBytesReceived, static_cast<uint32_t>(transferProgress_), kSendSeconds);
            if (progressWindow_)
                progressWindow_->Invalidate();
        } else if (code == kMsgActionDataEnd) {
            SendNetCode(kMsgActionDataReceived, 0, kSendSeconds);
            CloseProgressWindow();
            networkState_ = 19;
            if (!ReadBattleFromPeer(true, false))
                return true;
            if (gBattle)
                gBattle->RunActionPhase(false, false);
            turnTimerReference_ = static_cast<int32_t>(NowMs());
            BattleCommand(kBattleCommandPlay);
        }
        return true;
    case 17:
        if (code == kMsgActionDataReceived) {
            networkState_ = 19;
            PlaySound(kTransferSound);
            if (gBattle)
                ShowBattlePane(gBattle->replayPane);
            BattleCommand(kBattleCommandPlay);
            CloseProgressWindow();
        }
        return true;
    case 19:
        if (code == kMsgOrdersChunk) {
            networkState_ = 20;
            return false;
        }
        return true;
    case 20:
        if (code == kMsgOrdersChunk) {
            AppendIncoming(message.data, message.length);
        } else if (code == kMsgOrdersEnd) {
            networkState_ = 21;
            // Merged when the replay ends.
            DeleteAndNull(keptOrdersFile_);
            keptOrdersFile_ = incomingFile_;
            incomingFile_ = nullptr;
        }
        return true;
    default:
        return true;
    }
}

// ---- The turn's road

bool Game::NetReadyForNextPhase()
{
    switch (networkState_) {
    case 14:
        return true;
    case 6:
        networkState_ = 7;
        PrepareNetTurnData(false);
        return false;
    case 12:
        networkState_ = 13;
        PrepareNetTurnData(false);
        return false;
    case 10:
        networkState_ = 11;
        return false;
    default:
        return false;
    }
}

// On the battle screen one frame is drawn before the upload is written; the Battle has no
// preparing step of its own for an upload, and none of its per-side bytes changes for one.
void Game::PrepareNetTurnData(bool wholeGame)
{
    if (!gBattle)
        return;
    if (screenMode_ == kScreenModeBattle)
        gBattleShell->DrawFrame();
    DeleteAndNull(outgoingFile_);
    FileStream* file = CreateTempFile(true);
    if (!file) {
        FailNetGame();
        return;
    }
    if (wholeGame) {
        // Written as the opponent will see it.
        SetLocalSide(1 - (localSide_ & 1));
        turnOrderFlag_ = turnOrderFlag_ ? 0 : 1;
        WriteSavedGame(*file);
        SetLocalSide(1 - localSide_);
        turnOrderFlag_ = turnOrderFlag_ ? 0 : 1;
    } else {
        gBattle->WriteTurnData(*file);
        if (networkState_ == 16) {
            file->WriteUInt8(1);
            gBattle->WriteEventList(*file);
        } else {
            file->WriteUInt8(0);
        }
    }
    file->Flush();
    if (file->HasError() || !file->CompressNow()) {
        delete file;
        FailNetGame();
        return;
    }
    outgoingFile_ = file;
    bytesLeftToSend_ = static_cast<int32_t>(file->GetSize());
    chunkLength_ = 0;
}

void Game::OnOrdersExchanged()
{
    gBattleShell->ResetBattleViewMode();
    if (!gBattle)
        return;
    // Both sides' states are in: a battle that is over, or that the side states end (a cease-fire
    // both asked for, a surrender), goes no further, and the minute just ordered is not fought.
    if (gBattle->IsOver() || gBattle->SidesFinished()) {
        networkState_ = 23;
    } else if (gBattle->inSetup) {
        networkState_ = 14;
        BattleCommand(kBattleCommandGo);
    } else if (computingSide_) {
        networkState_ = 14;
        BattleCommand(kBattleCommandGo);
        networkState_ = 16;
        PrepareNetTurnData(false);
        if (!outgoingFile_)
            return;
        SendNetCode(kMsgActionDataSize, static_cast<uint32_t>(bytesLeftToSend_), kSendSeconds);
        OpenProgressWindow(bytesLeftToSend_);
    } else {
        networkState_ = 15;
        autosaveReload_ = 1;
        gBattleShell->Autosave(true);
        autosaveReload_ = 0;
    }
}

void Game::ReloadOpponentGraphics()
{
    graphicsReload_ = 0;
    const int32_t state = networkState_;
    networkState_ = 22;
    if (gApplication)
        gApplication->RefreshScreen(false);
    if (gBattle) {
        gBattle->FreeGraphics();
        gBattle->LoadGraphics(true);
    }
    networkState_ = state;
    if (gBattle)
        gBattle->sideSetupCount[kAxisSide] = gBattle->sideSetupCount[kAlliedSide] = 0;
}

// ---- The idle step

void Game::NetworkSenderStep()
{
    if (!outgoingFile_)
        return;
    const int32_t state = networkState_;
    uint8_t chunkCode = kMsgOrdersChunk, endCode = kMsgOrdersEnd;
    if (state == 16) {
        chunkCode = kMsgActionDataChunk;
        endCode = kMsgActionDataEnd;
    } else if (state == 3 || state == 13) {
        chunkCode = kMsgGameStateChunk;
        endCode = kMsgGameStateEnd;
    }
    if (!StepFileSender(*outgoingFile_, bytesLeftToSend_, chunkLength_, gChunk, chunkCode, endCode,
                        NetQueueMessage))
        return;
    if (state == 13) {
        DeleteAndNull(sentTurnFile_);
        sentTurnFile_ = outgoingFile_;
        outgoingFile_ = nullptr;
    } else {
        DeleteAndNull(outgoingFile_);
    }
}

bool Game::CheckStalledTransfer()
{
    // The link's keep-alives only say the peer is there: one that stops a transfer half-way (no
    // more chunks, or no more room granted for ours) would hold the game for good. Waiting for a
    // transfer to begin is no stall: the other player may be giving orders, or the other machine
    // computing.
    const uint32_t now = NowMs();
    const bool receiving = incomingFile_ && incomingBytes_ > 0;
    const bool sending = outgoingFile_ != nullptr;
    if (!receiving && !sending) {
        transferMovedAt_ = now;
        transferStartedAt_ = now;
        transferMovedBytes_ = 0;
        return false;
    }
    if (incomingBytes_ != stallSeenIncoming_ || bytesLeftToSend_ != stallSeenLeft_ ||
        outgoingFile_ != stallSeenOutgoing_) {
        if (incomingBytes_ > stallSeenIncoming_)
            transferMovedBytes_ += incomingBytes_ - stallSeenIncoming_;
        if (outgoingFile_ == stallSeenOutgoing_ && bytesLeftToSend_ < stallSeenLeft_)
            transferMovedBytes_ += static_cast<uint64_t>(stallSeenLeft_ - bytesLeftToSend_);
        stallSeenIncoming_ = incomingBytes_;
        stallSeenLeft_ = bytesLeftToSend_;
        stallSeenOutgoing_ = outgoingFile_;
        transferMovedAt_ = now;
    }
    // Silence: nothing has moved for as long as one record may take.
    const bool silent = now - transferMovedAt_ > NetworkLink::kRecordSeconds * 1000;
    // Pace: a byte now and then keeps a transfer from falling silent, so the transfer as a whole
    // is held to the pace a record is held to, after the record's time of grace.
    const uint64_t allowedMs = uint64_t{NetworkLink::kRecordSeconds} * 1000 +
                               transferMovedBytes_ * 1000 / kLeastTransferBytesPerSecond;
    const bool tooSlow = now - transferStartedAt_ > allowedMs;
    if (!silent && !tooSlow)
        return false;
    FailNetGame(kAlertTimedOut);
    return true;
}

void Game::NetworkIdleStep()
{
    if (playKind_ != kPlayNetwork)
        return;
    NetworkSenderStep();
    if (CheckStalledTransfer())
        return;
    switch (networkState_) {
    case 0:
        if (NetIsConnected() && gBattle) {
            networkState_ = 1;
            SendNetCode(kMsgVersion, NetVersionNumber(), kSendSeconds);
            ShowNetPaneText(kStringConnectionMade);
        }
        break;
    case 3:
        if (!outgoingFile_) {
            networkState_ = 4;
            // The game just sent may already be decided (a battle loaded at its end): one frame
            // and the end-of-battle check, once.
            if (gBattle) {
                gBattleShell->DrawFrame();
                gBattle->CheckBattleEnd(true);
            }
        }
        break;
    case 7:
        if (!outgoingFile_)
            networkState_ = 8;
        break;
    case 16:
        if (!outgoingFile_)
            networkState_ = 17;
        break;
    case 13:
        if (sentTurnFile_) {
            // Both machines start the action phase from the same state: the sender reads back
            // what it has just sent.
            incomingFile_ = sentTurnFile_;
            sentTurnFile_ = nullptr;
            incomingBytes_ = 0;
            if (ReadBattleFromPeer(true, true))
                OnOrdersExchanged();
        }
        break;
    case 2:
        if (uploadRequested_) {
            uploadRequested_ = 0;
            networkState_ = 3;
            PrepareNetTurnData(true);
        }
        break;
    default:
        break;
    }
    CheckTurnTimeLimit();
}

// ---- The turn time limit

int32_t Game::TurnSecondsLeft() const
{
    if (turnTimerReference_ == 0)
        return 0;
    const int64_t left = static_cast<int64_t>(turnTimeLimit_) + kTurnTimerLead -
                         static_cast<int64_t>(NowMs() - static_cast<uint32_t>(turnTimerReference_));
    return left <= 0 ? 0 : static_cast<int32_t>((left + 999) / 1000);
}

void Game::CheckTurnTimeLimit()
{
    if (!gBattle || turnTimerReference_ == 0 || turnTimeLimit_ == 0 || alertWindow_ || TurnSecondsLeft() > 0)
        return;
    if (networkState_ == 6 || networkState_ == 12) {
        gBattle->SelectUnit(nullptr);
        BattleCommand(kBattleCommandGo);
    } else if (networkState_ == 19 || networkState_ == 21) {
        BattleCommand(kBattleCommandReplayDone);
    }
}

bool Game::ToggleWaiverRequest()
{
    // The timer stops on the peer's answer, not here: stopped here, the answer would find this
    // side's request already gone and leave the opponent's standing for the rest of the turn.
    waiverBytes_[0] = waiverBytes_[0] ? 0 : 1;
    return waiverBytes_[0] != 0;
}

void Game::StopTimerWhenBothWaive()
{
    if (!waiverBytes_[0] || !waiverBytes_[1])
        return;
    // A stopped timer with nothing requested reads "Timer Disabled" on the battle view.
    turnTimerReference_ = 0;
    waiverBytes_[0] = waiverBytes_[1] = waiverBytes_[2] = 0;
}

void Game::ForgetStrayPeer()
{
    networkState_ = 0;
    opponentFinished_ = 0;
    opponentLeft_ = 0;
    uploadRequested_ = 0;
    for (uint8_t& waiver : waiverBytes_)
        waiver = 0;
    DeleteAndNull(incomingFile_);
    incomingBytes_ = 0;
    CloseProgressWindow();
    ClearChatLines();
    ShowWaitingForOpponent();
}

void Game::MergeKeptOrders()
{
    if (!keptOrdersFile_)
        return;
    DeleteAndNull(incomingFile_);
    incomingFile_ = keptOrdersFile_;
    keptOrdersFile_ = nullptr;
    ReadBattleFromPeer(false, false);
}

bool Game::ContinueNetOperation()
{
    if (playKind_ != kPlayNetwork || !gBattle || !gBattle->endReport || !gOperation || gOperation->IsOver())
        return false;
    incomingBytes_ = 0;
    bytesLeftToSend_ = 0;
    turnTimerReference_ = 0;
    for (uint8_t& waiver : waiverBytes_)
        waiver = 0;
    if (hostFlag_) {
        if (!gBattle->ContinueOperation())
            return false;
        networkState_ = 2;
        // No orders before the guest has the battle and its screen is up: its message 11
        // shows the controls again.
        if (gBattle->controlPanel)
            gBattle->controlPanel->SetVisible(false);
        return true;
    }
    SendPeerCode(kMsgRequestUpload);
    SetScreenMode(kScreenModeNone);
    DeleteAndNull(gBattle);
    DeleteAndNull(gOperation);
    ShowOpponentComputing();
    return true;
}

void Game::ShowRadioHint()
{
    AddChatLine(ResourceText(kStringRadioHint).CString(), 2);
}

void Game::SendPeerCode(uint8_t code)
{
    SendNetCode(code, 0, kFinishedSeconds);
}

// ---- The merge of received turn data

namespace {

// The received unit's state goes to the local unit through the unit kinds' own stream, so every
// field a kind keeps, and its sub-objects, pass; what belongs to this machine stays: the owned
// memory blocks, and the three small counters each machine rolls for itself.
bool TransferUnitState(Unit& received, Unit& local, FileStream& scratch)
{
    uint16_t counters[3];
    std::memcpy(counters, local.counters, sizeof(counters));
    scratch.Rewind();
    received.Write(scratch);
    scratch.Flush();
    scratch.Rewind();
    // The record starts with the kind byte, which the list's reader takes to make the unit.
    scratch.ReadUInt8();
    local.Read(scratch);
    std::memcpy(local.counters, counters, sizeof(counters));
    return !scratch.HasError();
}

// The team split from a squad keeps the squad's roster number and so its identity: the smaller
// half is told apart by a bit of its own, so that each half meets its own counterpart.
constexpr uint32_t kSplitTeamBit = 0x100000;

bool IsSplitTeam(const Unit& unit)
{
    const auto* infantry = dynamic_cast<const InfantryUnit*>(&unit);
    return infantry && infantry->splitPartner && !infantry->isLargerHalf;
}

uint32_t MergeKey(Unit& unit)
{
    return unit.GetIdentityCode() | (IsSplitTeam(unit) ? kSplitTeamBit : 0);
}

void CountWaiting(const ObjectList& units, std::map<std::pair<int32_t, int32_t>, int32_t>& waiting)
{
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        ++waiting[{unit->kind, unit->typeIndex}];
    }
}

void CountWaitingInGroups(const Scenario& scenario, std::map<std::pair<int32_t, int32_t>, int32_t>& waiting)
{
    for (int side = 0; side < 2; ++side) {
        const ObjectList& groups = scenario.UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g)
            CountWaiting(static_cast<UnitGroup*>(groups.GetAt(g))->Units(), waiting);
    }
}

// The units of both sides' groups, still waiting off the map.
std::vector<Unit*> WaitingUnits(const Scenario& scenario)
{
    std::vector<Unit*> units;
    for (const SideNumber side : kSideNumbers) {
        const ObjectList& groups = scenario.UnitGroups(side);
        for (int g = 0; g < groups.Count(); ++g) {
            const ObjectList& members = static_cast<UnitGroup*>(groups.GetAt(g))->Units();
            for (int i = 0; i < members.Count(); ++i)
                units.push_back(static_cast<Unit*>(members.GetAt(i)));
        }
    }
    return units;
}

// Whether units the peer sends that this battle does not hold are ones the writer would write and
// the rules can bring: a battle gains units only as arrivals (units waiting in the sides' groups,
// or an operation's units carried over), as the crew that leaves a vehicle or gun, and as the team
// split from a squad, one a piece. Anything else is a peer growing the battle at will. The
// references looked at are those within the received list.
bool AdmitsNewUnits(const std::vector<Unit*>& arriving, int32_t localCount)
{
    if (localCount + static_cast<int64_t>(arriving.size()) > Scenario::kMaxListUnits)
        return false;
    std::map<std::pair<int32_t, int32_t>, int32_t> waiting;
    if (gBattle)
        CountWaitingInGroups(*gBattle, waiting);
    if (gOperation) {
        CountWaiting(gOperation->UnitList(), waiting);
        CountWaitingInGroups(*gOperation, waiting);
    }
    std::unordered_set<const Unit*> crewed, split;
    for (Unit* unit : arriving) {
        const auto* infantry = dynamic_cast<const InfantryUnit*>(unit);
        if (infantry && infantry->parentVehicle && infantry->parentVehicle->kind != Unit::kInfantry &&
            crewed.insert(infantry->parentVehicle).second)
            continue;
        // A team whose squad no longer links back is still one a piece: the other machine may have
        // merged it away after this one last saw it.
        if (infantry && IsSplitTeam(*infantry) && !IsSplitTeam(*infantry->splitPartner) &&
            split.insert(infantry->splitPartner).second)
            continue;
        const auto w = waiting.find({unit->kind, unit->typeIndex});
        if (w != waiting.end() && w->second > 0) {
            --w->second;
            continue;
        }
        return false;
    }
    return true;
}

// Takes the unit out of the battle and deletes it, with nothing left pointing at it.
void DeleteUnitFromBattle(Battle& battle, Unit* unit)
{
    ObjectList& units = battle.UnitList();
    units.Remove(unit, false);
    if (battle.selectedUnit == unit)
        battle.SelectUnit(nullptr);
    battle.SetGroupMark(unit, 0);
    if (Battlefield* map = battle.GetBattlefield()) {
        if (map->FollowTarget() == unit)
            map->SetFollowTarget(nullptr);
        map->ForgetViewUnit(unit);
    }
    battle.RemoveUnitFromPlan(unit);
    for (int i = 0; i < units.Count(); ++i)
        static_cast<Unit*>(units.GetAt(i))->DropStaleReferences(units);
    delete unit;
}

// On the first turn a team whose squad no longer links back to it was merged away on the
// other machine: it goes here too.
void RemoveOrphanedSplitTeams(Battle& battle)
{
    std::vector<Unit*> orphans;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* infantry = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (infantry && IsSplitTeam(*infantry) && infantry->splitPartner->splitPartner != infantry)
            orphans.push_back(infantry);
    }
    for (Unit* unit : orphans)
        DeleteUnitFromBattle(battle, unit);
}

} // namespace

bool Game::ReadBattleFromPeer(bool whole, bool flag)
{
    FileStream* file = TakeDecodedIncoming();
    if (!file || !gBattle) {
        delete file;
        return false;
    }
    auto* received = new Battle;
    bool accepted = received->ReadTurnData(*file);
    ObjectList& localUnits = gBattle->UnitList();
    ObjectList& peerUnits = received->UnitList();
    // Checked before anything changes: one unit an identity, and each of the kind it is here.
    std::unordered_map<uint32_t, Unit*> localById;
    for (int i = 0; accepted && i < localUnits.Count(); ++i) {
        auto* unit = static_cast<Unit*>(localUnits.GetAt(i));
        localById.emplace(MergeKey(*unit), unit);
    }
    std::unordered_map<uint32_t, int> peerPosition;
    for (int i = 0; accepted && i < peerUnits.Count(); ++i) {
        auto* unit = static_cast<Unit*>(peerUnits.GetAt(i));
        const uint32_t id = MergeKey(*unit);
        if (!peerPosition.emplace(id, i).second)
            accepted = false;
        const auto local = localById.find(id);
        if (local != localById.end() && local->second->kind != unit->kind)
            accepted = false;
    }
    const SideNumber opponent = SideNumber(localSide_ & 1).Other();
    // In a merge of orders only the opponent's units (and the ones it has taken) come in.
    const auto takes = [&](Unit* unit) {
        return whole || (SideNumberOf(unit->side) == opponent) != unit->IsCaptured();
    };
    if (accepted) {
        std::vector<Unit*> arriving;
        for (int i = 0; i < peerUnits.Count(); ++i) {
            auto* unit = static_cast<Unit*>(peerUnits.GetAt(i));
            if (takes(unit) && localById.find(MergeKey(*unit)) == localById.end())
                arriving.push_back(unit);
        }
        accepted = AdmitsNewUnits(arriving, localUnits.Count());
    }
    FileStream* scratch = accepted ? CreateTempFile(false) : nullptr;
    if (!scratch) {
        delete received;
        delete file;
        FailNetGame();
        return false;
    }
    if (!flag) {
        // The faster machine computes the action phase, the host on a tie.
        const uint32_t mine = gBattleShell->SpeedIndex();
        const uint32_t theirs = gBattleShell->PeerSpeedIndex();
        computingSide_ = (theirs < mine || (theirs == mine && hostFlag_)) ? 1 : 0;
    }
    if (!computingSide_)
        gBattle->lastTurn = received->lastTurn;

    // The received units link to one another. Each stands for a unit of this battle: the local
    // unit of its identity, or itself when it comes in new (none when it is neither taken nor
    // held here). Their links are turned onto those units before anything is copied, so that the
    // copies name this battle's units and not the received ones, which go with the received
    // battle.
    for (int i = 0; i < peerUnits.Count(); ++i) {
        auto* unit = static_cast<Unit*>(peerUnits.GetAt(i));
        const auto local = localById.find(MergeKey(*unit));
        unit->copy = local != localById.end() ? local->second : (takes(unit) ? unit : nullptr);
    }
    // A received link to a unit still waiting off the map already names this battle's unit (the
    // turn data name it by its place in the groups): that unit stands for itself.
    const std::vector<Unit*> waiting = WaitingUnits(*gBattle);
    for (Unit* unit : waiting)
        unit->copy = unit;
    for (int i = 0; i < peerUnits.Count(); ++i)
        static_cast<Unit*>(peerUnits.GetAt(i))->LinkReferencesToCopies();

    // The new units join the list first: a unit copied over names them by their place in it.
    std::vector<Unit*> fresh, transferred;
    std::vector<std::pair<Unit*, Unit*>> copies;
    for (int i = peerUnits.Count() - 1; i >= 0; --i) {
        auto* unit = static_cast<Unit*>(peerUnits.GetAt(i));
        if (!takes(unit))
            continue;
        const auto local = localById.find(MergeKey(*unit));
        if (local == localById.end()) {
            peerUnits.RemoveAt(i, false);
            localUnits.Append(unit);
            fresh.push_back(unit);
        } else {
            copies.emplace_back(unit, local->second);
        }
    }
    bool transferredWhole = true;
    for (const auto& [unit, local] : copies) {
        transferredWhole = TransferUnitState(*unit, *local, *scratch) && transferredWhole;
        transferred.push_back(local);
    }
    // A new unit's stored ids are the peer's places: it takes this list's places for its links.
    for (Unit* unit : fresh)
        transferredWhole = TransferUnitState(*unit, *unit, *scratch) && transferredWhole;
    for (Unit* unit : transferred)
        unit->ResolveReferences(gBattle);
    // Only a new unit still holds the mark of links turned onto copies (a copied-over unit takes
    // its links from the stream); mapping them back finds the units they already name.
    for (Unit* unit : fresh) {
        unit->ResolveReferences(gBattle);
        if (unit->linksAreCopies)
            unit->UnlinkReferencesFromCopies();
        unit->copy = nullptr;
        unit->InitialiseForType();
    }
    for (Unit* unit : waiting)
        unit->copy = nullptr;
    if (gBattle->currentTurn == 1)
        RemoveOrphanedSplitTeams(*gBattle);

    const bool withEvents = file->ReadUInt8() == 1;
    std::vector<Unit*> order;
    for (int i = 0; i < localUnits.Count(); ++i)
        order.push_back(static_cast<Unit*>(localUnits.GetAt(i)));
    if (withEvents) {
        // Both machines hold their units in the order the computing side sent them.
        std::stable_sort(order.begin(), order.end(), [&](Unit* a, Unit* b) {
            const auto pa = peerPosition.find(MergeKey(*a));
            const auto pb = peerPosition.find(MergeKey(*b));
            const int ia = pa == peerPosition.end() ? INT32_MAX : pa->second;
            const int ib = pb == peerPosition.end() ? INT32_MAX : pb->second;
            return ia < ib;
        });
    } else if (whole) {
        std::stable_sort(order.begin(), order.end(), [](Unit* a, Unit* b) {
            if (a->formationWord != b->formationWord)
                return a->formationWord < b->formationWord;
            return a->GetIdentityCode() < b->GetIdentityCode();
        });
    }
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
        localUnits.SetAt(i, order[static_cast<size_t>(i)], false);
    bool read = transferredWhole;
    if (withEvents && read) {
        read = gBattle->ReadEventList(*file);
    } else if (whole) {
        gBattle->UpdateAllUnits();
        gBattle->ComputeSideScores(true, false, nullptr, nullptr, nullptr);
        gBattle->ResetReplayCounters();
    }
    if (whole || localSide_ == 1)
        gBattle->sideState[kAxisSide] = received->sideState[kAxisSide];
    if (whole || localSide_ == 0)
        gBattle->sideState[kAlliedSide] = received->sideState[kAlliedSide];
    delete received;
    delete file;
    delete scratch;
    if (!read) {
        // The game ends with the battle holding the units it held: the units that came in with
        // the damaged data go again.
        for (Unit* unit : fresh)
            DeleteUnitFromBattle(*gBattle, unit);
        FailNetGame();
        return false;
    }
    return true;
}
