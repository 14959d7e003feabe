#pragma once
// A peer of the test's own that speaks the game's messages to a hosting Game over loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/Files.h"
#include "framework/Pane.h"
#include "framework/PopupMenu.h"
#include "framework/TextField.h"
#include "platform/Clock.h"
#include "shell/GameMessages.h"
#include "shell/NetworkLink.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLoopback = 0x0100007F;

// The peer's end of the link, on a plain socket, so that it can send what no link of ours would:
// grants of its own choosing, no answers to window requests, a record a byte at a time. Left to
// itself it frames messages as the link does and grants every window asked for.
class RawLinkPeer {
  public:
    ~RawLinkPeer() { CloseEndpoint(); }
    bool OpenSession(bool, uint32_t, uint32_t port, NetworkLink::MessageHandler onMessage,
                     NetworkLink::EventHandler onEvent)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(uint16_t(port));
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0)
            return false;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        onMessage_ = std::move(onMessage);
        onEvent_ = std::move(onEvent);
        return true;
    }
    int32_t SendMessage(const uint8_t* bytes, int32_t length, int32_t)
    {
        SendRecord(NetworkLink::kDataRecord, uint32_t(length));
        SendRaw(Bytes(bytes, bytes + length));
        return kNetSent;
    }
    void SendRecord(uint8_t type, uint32_t value)
    {
        SendRaw({type, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
    }
    void SendRaw(const Bytes& bytes)
    {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        lastSend_ = platform::TickCount();
        Flush();
    }
    void EventLoopStep()
    {
        // Keep-alives, as a link of ours sends them, so that only what a test breaks is broken.
        if (fd_ >= 0 && platform::TickCount() - lastSend_ > NetworkLink::kKeepAliveSeconds * 1000)
            SendRecord(NetworkLink::kKeepAlive, 0);
        Flush();
        uint8_t buffer[65536];
        for (;;) {
            const ssize_t got = fd_ < 0 ? -1 : ::recv(fd_, buffer, sizeof(buffer), 0);
            if (got > 0) {
                in_.insert(in_.end(), buffer, buffer + got);
                continue;
            }
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && fd_ >= 0)) {
                CloseEndpoint();
                if (onEvent_)
                    onEvent_(true);
                onEvent_ = nullptr;
            }
            break;
        }
        size_t at = 0;
        while (in_.size() - at >= 5) {
            const uint8_t type = in_[at];
            const uint32_t value = (uint32_t(in_[at + 1]) << 24) | (uint32_t(in_[at + 2]) << 16) |
                                   (uint32_t(in_[at + 3]) << 8) | in_[at + 4];
            if (type == NetworkLink::kDataRecord) {
                if (in_.size() - at - 5 < value)
                    break;
                if (onMessage_)
                    onMessage_(in_.data() + at + 5, int32_t(value));
                at += 5 + value;
                continue;
            }
            if (type == NetworkLink::kWindowRequest) {
                ++requests;
                if (grant >= 0)
                    SendRecord(NetworkLink::kWindowGrant, uint32_t(grant));
            }
            at += 5;
        }
        in_.erase(in_.begin(), in_.begin() + long(at));
    }
    void CloseEndpoint()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Whether bytes one end wrote have not reached the other end's socket yet: on loopback they
    // travel at once, but a busy machine may hand their delivery to a later moment.
    bool BytesInFlight()
    {
        if (fd_ < 0)
            return false;
        const int host = HostSocket();
        if (host < 0)
            return true;
        uint64_t peerSent = 0, peerReceived = 0, hostSent = 0, hostReceived = 0;
        if (!Delivered(fd_, peerSent, peerReceived) || !Delivered(host, hostSent, hostReceived))
            return true;
        return peerSent != hostReceived || hostSent != peerReceived;
    }

    // What a window request is answered with; below 0, nothing.
    int64_t grant = NetworkLink::kBufferBytes;
    int requests = 0;

  private:
    // The bytes a socket has sent and has received, each counted once, and none left unsent.
    static bool Delivered(int fd, uint64_t& sent, uint64_t& received)
    {
        tcp_info info{};
        socklen_t length = sizeof(info);
        int unsent = 0;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
            length < offsetof(tcp_info, tcpi_bytes_sent) + sizeof(info.tcpi_bytes_sent) ||
            ::ioctl(fd, SIOCOUTQNSD, &unsent) != 0 || unsent != 0 || info.tcpi_total_retrans != 0)
            return false;
        sent = info.tcpi_bytes_sent;
        received = info.tcpi_bytes_received;
        return true;
    }
    // The host's end of this connection among the process's sockets: the one whose own address
    // is the peer's far end and whose far end is the peer's own address.
    int HostSocket()
    {
        sockaddr_in mine{}, theirs{};
        socklen_t length = sizeof(mine);
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&mine), &length) != 0)
            return -1;
        length = sizeof(theirs);
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&theirs), &length) != 0)
            return -1;
        const auto matches = [&](int fd) {
            sockaddr_in local{}, remote{};
            socklen_t size = sizeof(local);
            if (fd == fd_ || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
                size != sizeof(local) || local.sin_family != AF_INET || local.sin_port != theirs.sin_port)
                return false;
            size = sizeof(remote);
            return ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &size) == 0 &&
                   size == sizeof(remote) && remote.sin_port == mine.sin_port;
        };
        if (hostFd_ >= 0 && matches(hostFd_))
            return hostFd_;
        hostFd_ = -1;
        DIR* fds = ::opendir("/proc/self/fd");
        if (!fds)
            return -1;
        while (const dirent* entry = ::readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd != ::dirfd(fds) && matches(fd)) {
                hostFd_ = fd;
                break;
            }
        }
        ::closedir(fds);
        return hostFd_;
    }
    void Flush()
    {
        while (fd_ >= 0 && !out_.empty()) {
            const ssize_t sent = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            out_.erase(out_.begin(), out_.begin() + sent);
        }
    }
    int fd_ = -1;
    int hostFd_ = -1;
    uint32_t lastSend_ = platform::TickCount();
    Bytes in_, out_;
    NetworkLink::MessageHandler onMessage_;
    NetworkLink::EventHandler onEvent_;
};

// The host's game and a peer of the test's own that speaks the game's messages.
class NetworkPeerFixture : public GameFixture {
  protected:
    void SetUp() override
    {
        Open(800, 600);
        if (HasFatalFailure())
            return;
        // The peer tests follow the protocol and read no pixels: the battle view is drawn as on a
        // display that shows a few frames a second, which deadlines of seconds do not notice.
        app().SetFramePacing(true);
        app().SetFrameInterval(kFrameMs);
        shipped_ = CopyShipped(programDir_.Path());
    }
    void TearDown() override
    {
        peer_.CloseEndpoint();
        Shutdown();
        GameFixture::TearDown();
    }

    // The game's clock moves this much a step: a step of a slow machine, so that the deadlines of
    // seconds pass in few steps. A frame is drawn at most every kFrameMs of the game's clock.
    static constexpr uint32_t kStepMs = 50;
    static constexpr uint32_t kFrameMs = 500;

    // Steps the host and the peer until the condition holds (at most two minutes of game time).
    // Notes the longest time one step of the host's loop stood waiting.
    bool StepUntil(const std::function<bool()>& done)
    {
        for (uint32_t i = 0; i < 120000 / kStepMs; ++i) {
            const uint32_t before = platform::TickCount();
            Step(kStepMs);
            longestWait_ = std::max(longestWait_, platform::TickCount() - before - kStepMs);
            peer_.EventLoopStep();
            if (game_->BriefingPane() || game_->PasswordField())
                Type('\r');
            if (done())
                return true;
            if (game_->OpenAlert())
                return false;
            // Only bytes still on their way are waited for, in real time; the game's own clock
            // moves by hand.
            if (peer_.BytesInFlight()) {
                ++inFlightWaits;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return false;
    }
    // Waits in real time only while bytes one end wrote are still on their way to the other (a
    // busy machine may hand their delivery to a later moment), at most a second.
    void AwaitDelivery()
    {
        for (int i = 0; i < 10000 && peer_.BytesInFlight(); ++i) {
            ++inFlightWaits;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    // For the long waits of a test that reads no picture: the battle view is drawn every 30 s of
    // the game's clock rather than twice a second, which the deadlines do not notice.
    void DrawRarely() { app().SetFrameInterval(30000); }

    void Send(const Bytes& message)
    {
        ASSERT_EQ(peer_.SendMessage(message.data(), int32_t(message.size()), 5), 0);
    }
    // Sends a file as chunks of the code and the end message, as a machine of ours would.
    void SendFile(const Bytes& file, uint8_t chunkCode, uint8_t endCode)
    {
        for (size_t at = 0; at < file.size(); at += kChunkPayloadBytes) {
            const size_t length = std::min<size_t>(kChunkPayloadBytes, file.size() - at);
            Bytes chunk{chunkCode};
            chunk.insert(chunk.end(), file.begin() + long(at), file.begin() + long(at + length));
            Send(chunk);
        }
        Send({endCode});
    }
    // The file bytes of the chunks of one code received so far, taken.
    Bytes TakeFile(uint8_t chunkCode)
    {
        Bytes file;
        for (const Bytes& m : received_)
            if (!m.empty() && m[0] == chunkCode)
                file.insert(file.end(), m.begin() + 1, m.end());
        received_.clear();
        return file;
    }
    bool Received(uint8_t code) const
    {
        for (const Bytes& m : received_)
            if (!m.empty() && m[0] == code)
                return true;
        return false;
    }

    // The host's orders come back as the opponent's merged turn: the host takes them, and the
    // turn goes on (the set-up ends, or the host computes the minute).
    void EchoOrdersAsTheTurn()
    {
        ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 8 && Received(kMsgOrdersEnd); }));
        SendFile(TakeFile(kMsgOrdersChunk), kMsgGameStateChunk, kMsgGameStateEnd);
    }

    // The opening of every peer test: the host taken to the state. False (with the failure
    // reported) when it did not get there.
    [[nodiscard]] bool HostIsIn(int32_t state)
    {
        TakeHostTo(state);
        if (HasFatalFailure())
            return false;
        EXPECT_EQ(game_->NetworkState(), state);
        return game_->NetworkState() == state;
    }

    // Plays the peer's part of the protocol until the host is in the state.
    void TakeHostTo(int32_t state)
    {
        StartHosting();
        if (HasFatalFailure())
            return;
        ConnectAndTakeHostTo(state);
    }

    // The host's game up to its waiting pane, listening with no peer yet.
    void StartHosting()
    {
        Game& game = StartToMainScreen();
        if (hostSide_ < 0) {
            ASSERT_TRUE(LoadAsFromTheList(game, shipped_.front().path));
            HostNetworkGameOnAnyPort(game);
        } else {
            // As a player hosts: the battle from the list, the side's plate, then TCP/IP with the
            // time limit he picks.
            ASSERT_TRUE(LoadAsFromTheList(game, hostBattle_));
            game.SetNetPort(0);
            game.HandleCommand(109 + hostSide_);
            game.HandleCommand(117);
            if (hostTimeLimitEntry_ >= 0) {
                ASSERT_NE(game.TimeLimitPopup(), nullptr);
                game.TimeLimitPopup()->SetSelection(hostTimeLimitEntry_);
            }
            game.HandleCommand(111);
        }
        ASSERT_TRUE(StepUntil([&] { return game.NetPane() != nullptr; }));
    }

    // The peer connects to the listening host and plays its part until the host is in the state.
    void ConnectAndTakeHostTo(int32_t state)
    {
        Game& game = *game_;
        ASSERT_TRUE(peer_.OpenSession(
            false, kLoopback, TheNetworkLink().LocalPort(),
            [this](const uint8_t* bytes, int32_t length) { received_.emplace_back(bytes, bytes + length); },
            [this](bool) { peerEvents_++; }));
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 1 && Received(kMsgVersion); }));
        if (state == 1)
            return;
        Send({kMsgVersionAccepted});
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 4 && Received(kMsgGameStateEnd); }));
        hostGame_ = TakeFile(kMsgGameStateChunk);
        if (state == 4)
            return;
        Send({kMsgBattleScreenUp});
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 6; }));
        if (state == 6)
            return;
        if (state == 10 || state == 12) {
            // The opponent's orders come first: the host's own, as the peer has none of its own.
            const Bytes orders = HostTurnData();
            ASSERT_GT(orders.size(), 1u);
            Send(Bytes{kMsgOrdersChunk, orders[0]});
            ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 10; }));
            if (state == 10)
                return;
            SendFile(Bytes(orders.begin() + 1, orders.end()), kMsgOrdersChunk, kMsgOrdersEnd);
            ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 12; }));
            return;
        }
        // The set-up ends.
        gBattle->HandleBattleCommand(9);
        if (state == 8) {
            ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 8 && Received(kMsgOrdersEnd); }));
            return;
        }
        EchoOrdersAsTheTurn();
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 6 && !gBattle->inSetup; }));
        // The first turn: the host computes the minute and sends it.
        gBattle->HandleBattleCommand(9);
        EchoOrdersAsTheTurn();
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 17 && Received(kMsgActionDataEnd); }));
    }

    // The host's turn data as a machine of ours sends them: written, then coded.
    // The battle's turn data, coded as a peer sends them; tail writes what follows the units (by
    // default the mark of no events).
    static Bytes HostTurnData(const std::function<void(FileStream&)>& tail = {})
    {
        FileStream* file = CreateTempFile(true);
        if (!file)
            return {};
        gBattle->WriteTurnData(*file);
        if (tail)
            tail(*file);
        else
            file->WriteUInt8(0);
        file->Flush();
        Bytes bytes;
        if (file->CompressNow()) {
            bytes.resize(file->GetSize());
            file->Rewind();
            file->ReadBytes(bytes.data(), int32_t(bytes.size()));
        }
        delete file;
        return bytes;
    }

    // The host's turn data with count new units of the opponent's side in them, as a peer would
    // send them: each like the opponent's first infantry unit, with a roster number of its own.
    Bytes TurnDataWithNewUnits(int count) const
    {
        ObjectList& units = gBattle->UnitList();
        const Unit* model = FirstOfSide(OpponentSide(), Unit::kInfantry);
        if (!model)
            return {};
        for (int i = 0; i < count; ++i)
            units.Append(NewUnitLike(*model, 4000 + i));
        Bytes data = HostTurnData();
        for (int i = 0; i < count; ++i) {
            Unit* unit = static_cast<Unit*>(units.GetAt(units.Count() - 1));
            units.RemoveAt(units.Count() - 1, false);
            delete unit;
        }
        return data;
    }
    // The guest's part from the state that waits for the host's game: the game as the host sent
    // it, then the guest's steps up to his battle screen (Return, as the player answers each: the
    // briefings' done buttons and the password).
    void JoinWith(const Bytes& hostGame)
    {
        Game& guest = StartToMainScreen();
        guest.ShowMainScreen(false);
        guest.SetPlayKind(kPlayNetwork);
        guest.SetHost(false);
        guest.SetNetworkState(5);
        for (size_t at = 0; at < hostGame.size(); at += kChunkPayloadBytes) {
            const size_t length = std::min<size_t>(kChunkPayloadBytes, hostGame.size() - at);
            Bytes chunk{kMsgGameStateChunk};
            chunk.insert(chunk.end(), hostGame.begin() + long(at), hostGame.begin() + long(at + length));
            guest.OnNetMessage(chunk.data(), int32_t(chunk.size()));
        }
        const uint8_t end = kMsgGameStateEnd;
        guest.OnNetMessage(&end, 1);
        for (int i = 0; i < 6 && !(gBattle && gBattle->controlPanel); ++i) {
            if (guest.PasswordField())
                guest.PasswordField()->TypeChar('g');
            Type('\r');
            Pump();
        }
        Step(10);
    }
    // One unit like the model waits in a group of the model's side that has not arrived yet.
    static void AddWaitingArrival(const Unit& model)
    {
        auto* group = new UnitGroup;
        group->arrivalTurn = 99;
        group->Units().Append(NewUnitLike(model, 3000));
        gBattle->UnitGroups(SideNumberOf(model.side)).Append(group);
    }
    static Unit* NewUnitLike(const Unit& model, int roster)
    {
        Unit* unit =
            CreateAndInitialiseUnit(model.kind, model.typeIndex, model.forceIndex, model.quality, 0, 100);
        unit->side = model.side;
        unit->x = model.x;
        unit->y = model.y;
        unit->rosterNumber = uint16_t(roster);
        return unit;
    }
    // The side of the other machine's player.
    int32_t OpponentSide() const { return 1 - (game_->LocalSide() & 1); }
    static Unit* FirstOfSide(int32_t side, int32_t kind)
    {
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind == kind && SideNumberOf(unit->side) == SideNumber(side))
                return unit;
        }
        return nullptr;
    }

    std::string AlertLine() const
    {
        if (!game_ || !game_->OpenAlert())
            return "";
        const std::vector<std::string> texts = TextsBelow(game_->OpenAlert());
        return texts.empty() ? "" : texts[0];
    }

    std::vector<Shipped> shipped_;
    // Below 0 the host plays the first shipped battle as side 0, set straight away; 0 or 1, the
    // battle at hostBattle_ as that side, chosen through the screens.
    int32_t hostSide_ = -1;
    std::string hostBattle_;
    // The entry of the play-mode dialog's time-limit menu the host picks (0 no limit, 1 one
    // minute, ...); below 0 the menu is left as it opens.
    int32_t hostTimeLimitEntry_ = -1;
    // The whole game the host sent when the peer's version was accepted, as it went.
    Bytes hostGame_;
    RawLinkPeer peer_;
    std::vector<Bytes> received_;
    int peerEvents_ = 0;
    uint32_t longestWait_ = 0;
    int inFlightWaits = 0;
};
