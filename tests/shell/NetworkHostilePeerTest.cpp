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

#include "NetworkPeerFixture.h"
#include "PlayersView.h"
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

// Its own names, apart from those of the test files compiled with it.
namespace network_hostile_peer_test {

namespace {
const std::string kLost = "ERROR: Lost connection to opponent. Game aborting.";
const std::string kTimedOut = "ERROR: Connection to opponent timed out. Game aborting.";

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
            // A peer that goes before it answered the version ends nothing (NetworkStrayPeer).
            if (!(state == 1 && b == Breach::GoesAway))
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

// The waiver through each machine's own path: the battle view's key (Ctrl+P, the player's Alt) on
// the host, the peer's requests and answers over the link as the other machine sends them. In
// either order of agreeing, the host's timer stops when the second request meets the first, the
// view says "Timer Disabled" and shows no request line, and the orders stay open past the limit.
class NetworkWaiver : public NetworkPeerFixture, public testing::WithParamInterface<bool> {
  protected:
    // The host player presses the waiver key; its request goes out.
    void PressWaiverKey()
    {
        received_.clear();
        Type('p', true);
        ASSERT_TRUE(StepUntil([&] { return Received(kMsgWaiverRequest); }));
    }
    // The opponent asks: the host's answer carries whether the host asked too.
    void OpponentAsks(uint8_t expectedAnswer)
    {
        received_.clear();
        Send({kMsgWaiverRequest});
        ASSERT_TRUE(StepUntil([&] { return Received(kMsgWaiverAnswer); }));
        for (const Bytes& m : received_) {
            if (m[0] == kMsgWaiverAnswer) {
                EXPECT_EQ(m, (Bytes{kMsgWaiverAnswer, expectedAnswer}));
            }
        }
    }
    // The opponent's answer to the host's request, handled by the host.
    void OpponentAnswers(uint8_t alsoAsked)
    {
        Send({kMsgWaiverAnswer, alsoAsked});
        AwaitDelivery();
        for (int i = 0; i < 4; ++i)
            Step(kStepMs);
    }
};

TEST_P(NetworkWaiver, AgreedInEitherOrderStopsTheTimerAndKeepsTheOrdersOpen)
{
    const bool hostFirst = GetParam();
    hostSide_ = kAxisPlayer;
    hostBattle_ = shipped_.front().path;
    hostTimeLimitEntry_ = 1;
    if (!HostIsIn(6))
        return;
    ASSERT_EQ(game_->TurnTimeLimit(), 60000) << "one minute, as picked";
    ASSERT_EQ(game_->TurnSecondsLeft(), 120);
    const std::string mine = "You have requested that the time limit be ignored for this turn.";
    const std::string theirs = "Opponent requests that time limit be ignored for this turn.";
    // In the set-up the timer shows from the start.
    const auto timeLeft = [&] { return "Time Remaining: " + std::to_string(game_->TurnSecondsLeft()); };
    if (hostFirst) {
        PressWaiverKey();
        EXPECT_EQ(TimerAndNoticeLines(), (std::vector<std::string>{timeLeft(), mine}));
        // The opponent has not asked (yet): its answer says so.
        OpponentAnswers(0);
        EXPECT_NE(game_->TurnTimerReference(), 0);
        EXPECT_EQ(TimerAndNoticeLines(), (std::vector<std::string>{timeLeft(), mine}));
        // It agrees second: the host answers that it asked too, and stops.
        OpponentAsks(1);
    } else {
        OpponentAsks(0);
        EXPECT_EQ(TimerAndNoticeLines(), (std::vector<std::string>{timeLeft(), theirs}));
        // The host agrees second: its timer stops on the opponent's answer.
        PressWaiverKey();
        EXPECT_NE(game_->TurnTimerReference(), 0);
        OpponentAnswers(1);
    }
    EXPECT_EQ(game_->TurnTimerReference(), 0) << "the timer stopped";
    EXPECT_EQ(TimerAndNoticeLines(), std::vector<std::string>{"Timer Disabled"})
        << "and no request line stands";
    // Past the limit, with the link kept alive on both ends.
    for (int i = 0; i < 20; ++i) {
        Step(10000);
        peer_.EventLoopStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Step(0);
    }
    EXPECT_EQ(game_->OpenAlert(), nullptr);
    EXPECT_EQ(game_->NetworkState(), 6);
    EXPECT_EQ(TimerAndNoticeLines(), std::vector<std::string>{"Timer Disabled"});
}

INSTANTIATE_TEST_SUITE_P(EachOrder, NetworkWaiver, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HostFirst" : "OpponentFirst");
                         });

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
    DrawRarely();
    const uint32_t start = platform::TickCount();
    for (size_t i = 0; i < record.size() && !game_->OpenAlert(); ++i) {
        peer_.SendRaw({record[i]});
        AwaitDelivery();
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

// A peer that keeps the link alive but stops a transfer half-way, either its own (the first
// chunk of its orders and no more) or the host's (no room granted for the host's orders), does not
// hold the game for good: the transfer is given the time one record may take, then the game ends
// as timed out.
enum class Stall { TheirOrders, OurOrders };

class NetworkStalledTransfer : public NetworkPeerFixture, public testing::WithParamInterface<Stall> {};

TEST_P(NetworkStalledTransfer, EndsAsTimedOutAfterTheRecordsTime)
{
    if (!HostIsIn(6))
        return;
    if (GetParam() == Stall::TheirOrders) {
        Send({kMsgOrdersChunk, 1, 2, 3, 4});
    } else {
        peer_.grant = 0;
        peer_.SendRecord(NetworkLink::kWindowGrant, 0);
        StepUntil([&] { return TheNetworkLink().SendWindow() == 0; });
        game_->HandleCommand(9);
    }
    const uint32_t start = platform::TickCount();
    const uint32_t limit = NetworkLink::kRecordSeconds * 1000;
    DrawRarely();
    uint32_t alertAt = 0;
    for (uint32_t waited = 0; waited < limit + 30000 && !alertAt; waited += 1000) {
        Step(1000);
        peer_.EventLoopStep();
        AwaitDelivery();
        Step(0);
        if (game_->OpenAlert())
            alertAt = platform::TickCount() - start;
    }
    EXPECT_EQ(AlertLine(), kTimedOut);
    EXPECT_GE(alertAt, limit - 2000) << "the transfer is given the record's time";
    EXPECT_LE(alertAt, limit + 5000);
    EXPECT_FALSE(NetIsConnected());
}

INSTANTIATE_TEST_SUITE_P(Either, NetworkStalledTransfer,
                         testing::Values(Stall::TheirOrders, Stall::OurOrders),
                         [](const testing::TestParamInfo<Stall>& info) {
                             return info.param == Stall::TheirOrders ? "TheirOrders" : "OurOrders";
                         });

// A peer that moves its orders a little at a time never lets the transfer fall silent, yet may
// not hold the game for ever: the transfer as a whole keeps a least pace, about 2 KB a second
// (the pace at which the link's largest record comes in within the record's time), once that
// time is spent. A slow transfer that keeps the pace goes on.
struct Trickle {
    const char* name;
    uint32_t everySteps; // steps of the game's clock between the peer's sendings
    uint32_t chunks;     // chunks sent each time
    uint32_t bytes;      // file bytes in each chunk
    bool timesOut;
};

class NetworkTricklingTransfer : public NetworkPeerFixture, public testing::WithParamInterface<Trickle> {};

TEST_P(NetworkTricklingTransfer, IsHeldToALeastPace)
{
    const Trickle t = GetParam();
    if (!HostIsIn(6))
        return;
    // Steps of five seconds of the game's clock keep the test short; the peer's keep-alives go
    // every fifteen.
    constexpr uint32_t kStep = 5000;
    DrawRarely();
    const uint32_t start = platform::TickCount();
    const uint32_t limit = NetworkLink::kRecordSeconds * 1000;
    uint32_t alertAt = 0;
    for (uint32_t step = 0; step * kStep < 200000 && !alertAt; ++step) {
        if (step % t.everySteps == 0)
            for (uint32_t i = 0; i < t.chunks; ++i) {
                Bytes chunk(1 + t.bytes, 0x5A);
                chunk[0] = kMsgOrdersChunk;
                Send(chunk);
            }
        Step(kStep);
        peer_.EventLoopStep();
        AwaitDelivery();
        Step(0);
        if (game_->OpenAlert())
            alertAt = platform::TickCount() - start;
    }
    if (!t.timesOut) {
        EXPECT_EQ(game_->OpenAlert(), nullptr) << AlertLine();
        EXPECT_EQ(game_->NetworkState(), 10);
        return;
    }
    EXPECT_EQ(AlertLine(), kTimedOut);
    EXPECT_GE(alertAt, limit - 2000) << "the transfer is given the record's time";
    EXPECT_LE(alertAt, limit + 15000);
    EXPECT_FALSE(NetIsConnected());
}

INSTANTIATE_TEST_SUITE_P(Paces, NetworkTricklingTransfer,
                         testing::Values(Trickle{"AByteEvery100Seconds", 20, 1, 1, true},
                                         Trickle{"AByteEvery10Seconds", 2, 1, 1, true},
                                         Trickle{"AHundredBytesASecond", 1, 1, 500, true},
                                         // About 3.3 KB a second: a slow modem's pace, kept up.
                                         Trickle{"ASlowModemsPace", 1, 2, 8191, false}),
                         [](const testing::TestParamInfo<Trickle>& info) {
                             return std::string(info.param.name);
                         });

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

// Orders whose units the rules admit (an arrival) but whose event list is damaged end the game,
// and the arrival that came in with them goes again: the battle keeps the units it held.
TEST_F(NetworkPeerUnits, ADamagedEventListAfterAnArrivalLeavesTheUnitsAsTheyWere)
{
    if (!HostIsIn(6))
        return;
    Unit* model = FirstOfSide(OpponentSide(), Unit::kInfantry);
    ASSERT_NE(model, nullptr);
    AddWaitingArrival(*model);
    const int before = gBattle->UnitList().Count();
    gBattle->UnitList().Append(NewUnitLike(*model, 4000));
    // Events follow, but their count runs past the end of the data.
    const Bytes orders = HostTurnData([](FileStream& file) {
        file.WriteUInt8(1);
        file.WriteUInt8(0);
        file.WriteUInt32(0x7FFFFFFF);
    });
    {
        Unit* added = static_cast<Unit*>(gBattle->UnitList().GetAt(gBattle->UnitList().Count() - 1));
        gBattle->UnitList().RemoveAt(gBattle->UnitList().Count() - 1, false);
        delete added;
    }
    ASSERT_GT(orders.size(), 1u);
    SendFile(orders, kMsgOrdersChunk, kMsgOrdersEnd);
    StepUntil([] { return false; });
    EXPECT_EQ(AlertLine(), kLost);
    ASSERT_NE(gBattle, nullptr);
    EXPECT_EQ(gBattle->UnitList().Count(), before);
    EXPECT_TRUE(gBattle->FitsUnitIds());
}

// The crew that bails out of the opponent's vehicle, and a unit that was waiting to arrive, come
// in with the opponent's orders; a second arrival of a kind that only one was waiting for does not.
TEST_F(NetworkPeerUnits, CrewsAndArrivalsComeInAndNoMore)
{
    if (!HostIsIn(6))
        return;
    Unit* model = FirstOfSide(OpponentSide(), Unit::kInfantry);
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
    AddWaitingArrival(*model);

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
    Unit* model = FirstOfSide(OpponentSide(), Unit::kInfantry);
    ASSERT_NE(model, nullptr);
    AddWaitingArrival(*model);
    const int before = gBattle->UnitList().Count();
    const Bytes orders = TurnDataWithNewUnits(2);
    SendFile(orders, kMsgOrdersChunk, kMsgOrdersEnd);
    StepUntil([] { return false; });
    EXPECT_EQ(AlertLine(), kLost);
    EXPECT_EQ(gBattle->UnitList().Count(), before);
}

} // namespace

} // namespace network_hostile_peer_test
