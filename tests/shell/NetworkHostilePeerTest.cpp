// A peer that keeps to the game's protocol up to a network state of the host and then breaks it:
// it sends a message of an unknown code, one shorter than its layout, a file that is not a game,
// or it goes away; it grants no window, or one too small for any message; it lets a record
// trickle in; it sends turn data that add units. Whatever it does, the host's loop is never held
// long, and the game goes on or ends with the lost-connection alert within a bounded time, and
// crashes on nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "platform/Clock.h"
#include "shell/GameMessages.h"
#include "shell/NetworkLink.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLoopback = 0x0100007F;
const std::string kLost = "ERROR: Lost connection to opponent. Game aborting.";
const std::string kTimedOut = "ERROR: Connection to opponent timed out. Game aborting.";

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

    // What a window request is answered with; below 0, nothing.
    int64_t grant = NetworkLink::kBufferBytes;
    int requests = 0;

  private:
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
    uint32_t lastSend_ = platform::TickCount();
    Bytes in_, out_;
    NetworkLink::MessageHandler onMessage_;
    NetworkLink::EventHandler onEvent_;
};

enum class Breach { UnknownCode, ShortMessage, NotAGame, GoesAway };

struct Case {
    int32_t state; // the host's network state the peer takes it to
    Breach breach;
};

std::string Name(const testing::TestParamInfo<Case>& info)
{
    static const char* const kBreaches[] = {"UnknownCode", "ShortMessage", "NotAGame", "GoesAway"};
    return "State" + std::to_string(info.param.state) + kBreaches[int(info.param.breach)];
}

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
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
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
        Game& game = StartToMainScreen();
        ASSERT_TRUE(LoadAsFromTheList(game, shipped_.front().path));
        HostNetworkGameOnAnyPort(game);
        ASSERT_TRUE(StepUntil([&] { return game.NetPane() != nullptr; }));
        ASSERT_TRUE(peer_.OpenSession(
            false, kLoopback, TheNetworkLink().LocalPort(),
            [this](const uint8_t* bytes, int32_t length) { received_.emplace_back(bytes, bytes + length); },
            [this](bool) { peerEvents_++; }));
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 1 && Received(kMsgVersion); }));
        if (state == 1)
            return;
        Send({kMsgVersionAccepted});
        ASSERT_TRUE(StepUntil([&] { return game.NetworkState() == 4 && Received(kMsgGameStateEnd); }));
        received_.clear();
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
    static Bytes HostTurnData()
    {
        FileStream* file = CreateTempFile(true);
        if (!file)
            return {};
        gBattle->WriteTurnData(*file);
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
        const int32_t opponent = 1 - (game_->LocalSide() & 1);
        ObjectList& units = gBattle->UnitList();
        const Unit* model = nullptr;
        for (int i = 0; i < units.Count() && !model; ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind == Unit::kInfantry && unit->side == opponent)
                model = unit;
        }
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
    static Unit* FirstOfSide(int32_t side, int32_t kind)
    {
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind == kind && unit->side == side)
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
    RawLinkPeer peer_;
    std::vector<Bytes> received_;
    int peerEvents_ = 0;
    uint32_t longestWait_ = 0;
};

class NetworkHostilePeer : public NetworkPeerFixture, public testing::WithParamInterface<Case> {};

TEST_P(NetworkHostilePeer, EndsTheGameWithTheLostConnectionAlert)
{
    const Case c = GetParam();
    if (!HostIsIn(c.state))
        return;
    switch (c.breach) {
    case Breach::UnknownCode:
        Send({0xEE, 1, 2, 3});
        break;
    case Breach::ShortMessage:
        Send({kMsgActionDataSize, 0, 1});
        break;
    case Breach::NotAGame: {
        // Bytes that no coder made, as the file each state would take.
        const uint8_t chunk = c.state == 8 ? kMsgGameStateChunk : kMsgOrdersChunk;
        const uint8_t end = c.state == 8 ? kMsgGameStateEnd : kMsgOrdersEnd;
        Bytes junk(20000);
        for (size_t i = 0; i < junk.size(); ++i)
            junk[i] = uint8_t(i * 7 + 3);
        SendFile(junk, chunk, end);
        // A state that takes no file of that code ignores it: the unknown code follows.
        Send({0xEE});
        break;
    }
    case Breach::GoesAway:
        peer_.CloseEndpoint();
        break;
    }
    StepUntil([] { return false; });
    EXPECT_EQ(AlertLine(), kLost);
    // The game is over on this machine: nothing more goes out, nothing is left half-read.
    EXPECT_FALSE(NetIsConnected());
    // Any autosave written reads back as a game.
    const std::string autosave = userDir_.File("Saved Games/Autosave.qve");
    if (std::filesystem::exists(autosave)) {
        FileStream in;
        ASSERT_TRUE(in.OpenPath(autosave.c_str(), false, 5));
        EXPECT_TRUE(game_->ReadSavedGame(in, nullptr));
        in.Close();
    }
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (int32_t state : {1, 4, 6, 8, 10, 12, 17})
        for (Breach b : {Breach::UnknownCode, Breach::ShortMessage, Breach::NotAGame, Breach::GoesAway})
            cases.push_back({state, b});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachState, NetworkHostilePeer, testing::ValuesIn(AllCases()), Name);

} // namespace

namespace {

using NetworkTimeLimit = NetworkPeerFixture;

// With a time limit, the orders end by themselves when the time is spent; once both players
// waived the limit for the turn, nothing happens.
TEST_F(NetworkTimeLimit, SpentTimeEndsTheOrders)
{
    if (!HostIsIn(6))
        return;
    game_->SetTurnTimeLimit(60000);
    game_->SetTurnTimerReference(int32_t(platform::TickCount()));
    EXPECT_EQ(game_->TurnSecondsLeft(), 135);
    Step(134000);
    EXPECT_EQ(game_->NetworkState(), 6);
    Step(1000);
    EXPECT_EQ(game_->TurnSecondsLeft(), 0);
    EXPECT_EQ(game_->NetworkState(), 7) << "the orders ended by themselves";
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 8; }));
}

TEST_F(NetworkTimeLimit, AWaiverBothAgreedKeepsTheOrdersOpen)
{
    if (!HostIsIn(6))
        return;
    game_->SetTurnTimeLimit(60000);
    game_->SetTurnTimerReference(int32_t(platform::TickCount()));
    EXPECT_TRUE(game_->ToggleWaiverRequest());
    Send({kMsgWaiverRequest});
    ASSERT_TRUE(StepUntil([&] { return Received(kMsgWaiverAnswer); }));
    EXPECT_TRUE(game_->TimeLimitWaived());
    // Past the limit, with the link kept alive on both ends.
    for (int i = 0; i < 20; ++i) {
        Step(10000);
        peer_.EventLoopStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Step(0);
    }
    EXPECT_EQ(game_->OpenAlert(), nullptr);
    EXPECT_EQ(game_->NetworkState(), 6);
}

} // namespace

namespace {

// A peer that grants no window (a grant of 0), or one too small for any message, and then asks
// for answers: the host is never held longer than its longest wait, its waiting answers stay
// bounded, and when the deadline of an answer passes the game ends with the lost-connection alert.
enum class Starve { GrantOfZero, TooSmallAGrant };

struct StarveCase {
    int32_t state;
    Starve starve;
};

std::string StarveName(const testing::TestParamInfo<StarveCase>& info)
{
    return "State" + std::to_string(info.param.state) +
           (info.param.starve == Starve::GrantOfZero ? "GrantOfZero" : "TooSmallAGrant");
}

class NetworkStarvedWindow : public NetworkPeerFixture, public testing::WithParamInterface<StarveCase> {};

TEST_P(NetworkStarvedWindow, NeverHoldsTheLoopAndEndsWithTheLostConnectionAlert)
{
    const StarveCase c = GetParam();
    if (!HostIsIn(c.state))
        return;
    const int64_t grant = c.starve == Starve::GrantOfZero ? 0 : 3;
    peer_.grant = grant;
    peer_.SendRecord(NetworkLink::kWindowGrant, uint32_t(grant));
    for (int i = 0; i < 12; ++i)
        Send({kMsgWaiverRequest});
    longestWait_ = 0;
    int32_t mostWaiting = 0;
    StepUntil([&] {
        mostWaiting = std::max(mostWaiting, TheNetworkLink().WaitingBytes());
        return false;
    });
    EXPECT_LE(longestWait_, NetworkLink::kLongestWaitMs + 1);
    EXPECT_GT(peer_.requests, 0) << "the window request went out";
    EXPECT_LE(mostWaiting, NetworkLink::kMaxWaitingBytes);
    EXPECT_EQ(AlertLine(), kLost);
    EXPECT_FALSE(NetIsConnected());
}

std::vector<StarveCase> AllStarveCases()
{
    std::vector<StarveCase> cases;
    for (int32_t state : {1, 4, 6, 8, 10, 12, 17})
        for (Starve s : {Starve::GrantOfZero, Starve::TooSmallAGrant})
            cases.push_back({state, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachState, NetworkStarvedWindow, testing::ValuesIn(AllStarveCases()), StarveName);

using NetworkStalledPeer = NetworkPeerFixture;

// A peer that stops granting for a while and then grants again gets every answer, in order, and
// the game goes on.
TEST_F(NetworkStalledPeer, AnswersWaitInOrderAndGoOutWhenTheWindowComesBack)
{
    if (!HostIsIn(6))
        return;
    peer_.grant = -1;
    peer_.SendRecord(NetworkLink::kWindowGrant, 0);
    for (int i = 0; i < 12; ++i)
        Send({kMsgWaiverRequest});
    const uint32_t start = platform::TickCount();
    longestWait_ = 0;
    StepUntil([&] { return platform::TickCount() - start > 2000; });
    EXPECT_FALSE(Received(kMsgWaiverAnswer));
    EXPECT_GT(TheNetworkLink().WaitingBytes(), 0);
    peer_.SendRecord(NetworkLink::kWindowGrant, NetworkLink::kBufferBytes);
    ASSERT_TRUE(StepUntil([&] {
        return std::count_if(received_.begin(), received_.end(),
                             [](const Bytes& m) { return m[0] == kMsgWaiverAnswer; }) == 12;
    }));
    EXPECT_LE(longestWait_, NetworkLink::kLongestWaitMs + 1);
    EXPECT_EQ(TheNetworkLink().WaitingBytes(), 0);
    EXPECT_EQ(game_->OpenAlert(), nullptr);
    EXPECT_EQ(game_->NetworkState(), 6);
}

// A record that comes in a byte a second keeps the link from falling silent, but not for ever.
TEST_F(NetworkStalledPeer, ARecordTricklingInTimesOut)
{
    if (!HostIsIn(6))
        return;
    Bytes record{NetworkLink::kDataRecord, 0, 0, 0x03, 0xE8};
    record.resize(5 + 1000, kMsgRadioChat);
    const uint32_t start = platform::TickCount();
    for (size_t i = 0; i < record.size() && !game_->OpenAlert(); ++i) {
        peer_.SendRaw({record[i]});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const uint32_t before = platform::TickCount();
        Step(1000);
        longestWait_ = std::max(longestWait_, platform::TickCount() - before - 1000);
        peer_.EventLoopStep();
    }
    StepUntil([] { return false; });
    EXPECT_EQ(AlertLine(), kTimedOut);
    EXPECT_LE(platform::TickCount() - start, (NetworkLink::kRecordSeconds + 5) * 1000);
    EXPECT_LE(longestWait_, NetworkLink::kLongestWaitMs + 1);
}

using NetworkPeerUnits = NetworkPeerFixture;
class NetworkPeerUnitCounts : public NetworkPeerFixture, public testing::WithParamInterface<int> {};

// Turn data that bring units no rule brings end the game; the battle keeps its units and stays
// one that can be saved.
TEST_P(NetworkPeerUnitCounts, UnitsNoRuleBringsEndTheGame)
{
    if (!HostIsIn(6))
        return;
    const int before = gBattle->UnitList().Count();
    const Bytes orders = TurnDataWithNewUnits(GetParam());
    ASSERT_GT(orders.size(), 1u);
    SendFile(orders, kMsgOrdersChunk, kMsgOrdersEnd);
    StepUntil([] { return false; });
    EXPECT_EQ(AlertLine(), kLost);
    ASSERT_NE(gBattle, nullptr);
    EXPECT_EQ(gBattle->UnitList().Count(), before);
    EXPECT_TRUE(gBattle->FitsUnitIds());
    EXPECT_LE(longestWait_, NetworkLink::kLongestWaitMs + 1);
}

INSTANTIATE_TEST_SUITE_P(Few, NetworkPeerUnitCounts, testing::Values(3, 5500));

// The crew that bails out of the opponent's vehicle, and a unit that was waiting to arrive, come
// in with the opponent's orders; a second arrival of a kind that only one was waiting for does not.
TEST_F(NetworkPeerUnits, CrewsAndArrivalsComeInAndNoMore)
{
    if (!HostIsIn(6))
        return;
    const int32_t opponent = 1 - (game_->LocalSide() & 1);
    Unit* model = FirstOfSide(opponent, Unit::kInfantry);
    ASSERT_NE(model, nullptr);
    // A vehicle of the opponent's that both machines hold, whose crew bails out on the other.
    Unit* crew = nullptr;
    for (int32_t type = 0; type < 60 && !crew; ++type) {
        Unit* vehicle =
            CreateAndInitialiseUnit(Unit::kVehicle, type, model->forceIndex, model->quality, 0, 100);
        ASSERT_NE(vehicle, nullptr);
        vehicle->side = model->side;
        vehicle->x = model->x;
        vehicle->y = model->y;
        vehicle->rosterNumber = uint16_t(3500 + type);
        gBattle->UnitList().Append(vehicle);
        crew = vehicle->CreateCrewTeam(false, true);
    }
    // One unit of the model's type waits in a group that has not arrived here yet.
    auto* group = new UnitGroup;
    group->arrivalTurn = 99;
    group->Units().Append(NewUnitLike(*model, 3000));
    gBattle->UnitGroups(opponent).Append(group);

    ASSERT_NE(crew, nullptr);
    ASSERT_TRUE(gBattle->UnitList().Contains(crew));
    Unit* arrived = NewUnitLike(*model, 3000);
    gBattle->UnitList().Append(arrived);
    const Bytes orders = HostTurnData();
    for (Unit* unit : {crew, arrived}) {
        gBattle->UnitList().Remove(unit, false);
        gBattle->SetGroupMark(unit, 0);
        delete unit;
    }
    const int before = gBattle->UnitList().Count();
    SendFile(orders, kMsgOrdersChunk, kMsgOrdersEnd);
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 12; }));
    EXPECT_EQ(gBattle->UnitList().Count(), before + 2);
    EXPECT_EQ(game_->OpenAlert(), nullptr);
    EXPECT_LE(longestWait_, NetworkLink::kLongestWaitMs + 1);
}

TEST_F(NetworkPeerUnits, MoreArrivalsThanWaitedEndTheGame)
{
    if (!HostIsIn(6))
        return;
    const int32_t opponent = 1 - (game_->LocalSide() & 1);
    Unit* model = FirstOfSide(opponent, Unit::kInfantry);
    ASSERT_NE(model, nullptr);
    auto* group = new UnitGroup;
    group->arrivalTurn = 99;
    group->Units().Append(NewUnitLike(*model, 3000));
    gBattle->UnitGroups(opponent).Append(group);
    const int before = gBattle->UnitList().Count();
    const Bytes orders = TurnDataWithNewUnits(2);
    SendFile(orders, kMsgOrdersChunk, kMsgOrdersEnd);
    StepUntil([] { return false; });
    EXPECT_EQ(AlertLine(), kLost);
    EXPECT_EQ(gBattle->UnitList().Count(), before);
}

} // namespace
