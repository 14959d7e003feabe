#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "shell/NetworkLink.h"

// Its own names, apart from those of the test files compiled with it.
namespace network_link_test {

namespace {
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kLoopback = 0x0100007F; // 127.0.0.1, first octet in the low byte

// A peer written by hand on a plain socket, to send what no link of ours would and to see the
// records a link puts on the wire.
class RawPeer {
  public:
    ~RawPeer()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (listener_ >= 0)
            ::close(listener_);
    }
    bool Connect(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0;
    }
    uint16_t Listen()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof(where));
        ::listen(listener_, 1);
        socklen_t size = sizeof(where);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &size);
        return ntohs(where.sin_port);
    }
    bool AcceptWaiting()
    {
        pollfd watch{listener_, POLLIN, 0};
        if (::poll(&watch, 1, 0) <= 0)
            return false;
        fd_ = ::accept(listener_, nullptr, nullptr);
        return fd_ >= 0;
    }
    void Send(const Bytes& bytes)
    {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Everything waiting now; false once the other end has closed.
    bool Drain(Bytes& into)
    {
        uint8_t buffer[65536];
        for (;;) {
            pollfd watch{fd_, POLLIN, 0};
            if (::poll(&watch, 1, 0) <= 0)
                return true;
            const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return false;
            into.insert(into.end(), buffer, buffer + got);
        }
    }

    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    int listener_ = -1;
};

Bytes Record(uint8_t type, uint32_t value, const Bytes& payload = {})
{
    Bytes out(5 + payload.size());
    out[0] = type;
    for (int i = 0; i < 4; ++i)
        out[1 + i] = uint8_t(value >> (24 - 8 * i));
    std::copy(payload.begin(), payload.end(), out.begin() + 5);
    return out;
}

// The records of a stream, as (type, value) pairs; data payloads are stepped over.
std::vector<std::pair<uint8_t, uint32_t>> Records(const Bytes& stream)
{
    std::vector<std::pair<uint8_t, uint32_t>> out;
    size_t at = 0;
    while (stream.size() - at >= 5) {
        const uint32_t value = (uint32_t(stream[at + 1]) << 24) | (uint32_t(stream[at + 2]) << 16) |
                               (uint32_t(stream[at + 3]) << 8) | stream[at + 4];
        out.emplace_back(stream[at], value);
        at += 5 + (stream[at] == NetworkLink::kDataRecord ? value : 0);
    }
    return out;
}

// Runs the steps until the condition holds or the time (in 5-ms rounds, two seconds unless
// told) passes.
bool StepUntil(const std::function<bool()>& done, const std::vector<NetworkLink*>& links, int rounds = 400)
{
    for (int i = 0; i < rounds; ++i) {
        for (NetworkLink* link : links)
            link->EventLoopStep();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

struct Watch {
    std::vector<Bytes> messages;
    std::vector<bool> events;
    NetworkLink::MessageHandler OnMessage()
    {
        return [this](const uint8_t* bytes, int32_t length) { messages.emplace_back(bytes, bytes + length); };
    }
    NetworkLink::EventHandler OnEvent()
    {
        return [this](bool died) { events.push_back(died); };
    }
};

// A host link with a hand-made peer connected to it.
struct HostAndRawPeer {
    NetworkLink link;
    Watch watch;
    RawPeer peer;
    bool Connect()
    {
        return link.OpenSession(true, kLoopback, 0, watch.OnMessage(), watch.OnEvent()) &&
               peer.Connect(link.LocalPort()) && StepUntil([&] { return link.IsConnected(); }, {&link});
    }
    // Steps until the link reported something, then a little more to see that nothing follows.
    void StepToTheEnd()
    {
        StepUntil([&] { return !watch.events.empty(); }, {&link});
        StepUntil([] { return false; }, {&link}, 4);
    }
};

// A joining link connected to a hand-made peer that listens.
struct JoinerAndRawPeer {
    RawPeer peer;
    Watch watch;
    NetworkLink link;
    bool Connect()
    {
        const uint16_t port = peer.Listen();
        return link.OpenSession(false, kLoopback, port, watch.OnMessage(), watch.OnEvent()) &&
               StepUntil([&] { return peer.AcceptWaiting(); }, {&link});
    }
};

class NetworkLinkTest : public ::testing::Test {
  protected:
    void OpenHost()
    {
        ASSERT_TRUE(host_.OpenSession(true, kLoopback, 0, hostWatch_.OnMessage(), hostWatch_.OnEvent()));
    }
    void ConnectPair()
    {
        OpenHost();
        ASSERT_TRUE(guest_.OpenSession(false, kLoopback, host_.LocalPort(), guestWatch_.OnMessage(),
                                       guestWatch_.OnEvent()));
        ASSERT_TRUE(StepUntil([&] { return host_.IsConnected(); }, {&host_, &guest_}));
    }
    NetworkLink host_, guest_;
    Watch hostWatch_, guestWatch_;
};
} // namespace

TEST_F(NetworkLinkTest, MessagesArriveWholeAndSizesAreChecked)
{
    const uint8_t one = 1;
    EXPECT_EQ(guest_.QueueMessage(&one, 1), kNetNotConnected);
    ConnectPair();
    EXPECT_EQ(guest_.QueueMessage(nullptr, 4), kNetBadArguments);
    EXPECT_EQ(guest_.QueueMessage(&one, 0), kNetBadArguments);
    const Bytes tooLarge(NetworkLink::kMaxPayload + 1, 7);
    EXPECT_EQ(guest_.QueueMessage(tooLarge.data(), int32_t(tooLarge.size())), kNetTooLarge);

    Bytes largest(NetworkLink::kMaxPayload);
    for (size_t i = 0; i < largest.size(); ++i)
        largest[i] = uint8_t(i * 7);
    EXPECT_EQ(guest_.SendMessage(largest.data(), int32_t(largest.size()), 5), kNetSent);
    ASSERT_TRUE(StepUntil([&] { return hostWatch_.messages.size() == 1; }, {&host_, &guest_}));
    EXPECT_EQ(hostWatch_.messages[0], largest);

    // A second message needs a new window: the sender waits for the grant while the host,
    // on its own machine, goes on stepping.
    const Bytes reply{1, 2, 3};
    std::atomic<bool> stop{false};
    std::thread hostMachine([&] {
        while (!stop) {
            host_.EventLoopStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    EXPECT_EQ(guest_.SendMessage(reply.data(), 3, 5), kNetSent);
    stop = true;
    hostMachine.join();
    ASSERT_TRUE(StepUntil([&] { return hostWatch_.messages.size() == 2; }, {&host_, &guest_}));
    EXPECT_EQ(hostWatch_.messages[1], reply);
    EXPECT_EQ(host_.SendMessage(reply.data(), 3, 5), kNetSent);
    ASSERT_TRUE(StepUntil([&] { return guestWatch_.messages.size() == 1; }, {&host_, &guest_}));
    EXPECT_TRUE(hostWatch_.events.empty() && guestWatch_.events.empty());
}

TEST_F(NetworkLinkTest, ARecordSplitAcrossDeliveriesReachesTheHandlerOnce)
{
    OpenHost();
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(host_.LocalPort()));
    ASSERT_TRUE(StepUntil([&] { return host_.IsConnected(); }, {&host_}));
    const Bytes record = Record(NetworkLink::kDataRecord, 6, {10, 11, 12, 13, 14, 15});
    for (const auto& piece :
         {Bytes(record.begin(), record.begin() + 3), Bytes(record.begin() + 3, record.begin() + 8),
          Bytes(record.begin() + 8, record.end())}) {
        peer.Send(piece);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        host_.EventLoopStep();
    }
    ASSERT_TRUE(StepUntil([&] { return !hostWatch_.messages.empty(); }, {&host_}));
    StepUntil([] { return false; }, {}, 20); // a little longer: nothing more may come
    host_.EventLoopStep();
    ASSERT_EQ(hostWatch_.messages.size(), 1u);
    EXPECT_EQ(hostWatch_.messages[0], (Bytes{10, 11, 12, 13, 14, 15}));
}

TEST_F(NetworkLinkTest, AnUngrantedWindowStopsSendingWithOneRequest)
{
    JoinerAndRawPeer pair;
    ASSERT_TRUE(pair.Connect());

    const Bytes message(10000, 3);
    int32_t sent = 0, result = kNetSent;
    Bytes wire;
    while (sent < 300000) {
        result = pair.link.QueueMessage(message.data(), int32_t(message.size()));
        if (result != kNetSent)
            break;
        sent += int32_t(message.size());
        pair.peer.Drain(wire);
    }
    EXPECT_EQ(result, kNetNoRoom);
    EXPECT_EQ(sent, 260000); // 26 records of 10,005 bytes fit the first window, held back five
    EXPECT_EQ(pair.link.QueueMessage(message.data(), int32_t(message.size())), kNetNoRoom);
    StepUntil(
        [&] {
            pair.peer.Drain(wire);
            return false;
        },
        {&pair.link}, 40);
    int requests = 0, data = 0;
    for (const auto& [type, value] : Records(wire)) {
        requests += type == NetworkLink::kWindowRequest;
        data += type == NetworkLink::kDataRecord;
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(data, 26);
    EXPECT_TRUE(pair.link.WindowRequested());

    // A grant opens the window again.
    pair.peer.Send(Record(NetworkLink::kWindowGrant, NetworkLink::kBufferBytes));
    ASSERT_TRUE(StepUntil([&] { return !pair.link.WindowRequested(); }, {&pair.link}));
    EXPECT_EQ(pair.link.QueueMessage(message.data(), int32_t(message.size())), kNetSent);
}

TEST_F(NetworkLinkTest, ARequestIsAnsweredWithTheWindowSpent)
{
    JoinerAndRawPeer pair;
    ASSERT_TRUE(pair.Connect());
    // Spend the window: the largest message takes all of it but the five bytes of the request
    // that the next one sends.
    const Bytes largest(NetworkLink::kMaxPayload, 3);
    ASSERT_EQ(pair.link.QueueMessage(largest.data(), int32_t(largest.size())), kNetSent);
    ASSERT_EQ(pair.link.QueueMessage(largest.data(), 1), kNetNoRoom);
    Bytes wire;
    StepUntil(
        [&] {
            pair.peer.Drain(wire);
            return false;
        },
        {&pair.link}, 40);
    const size_t before = Records(wire).size();

    // A spent window does not hold the grant back: the pair.peer may be waiting for it too.
    pair.peer.Send(Record(NetworkLink::kWindowRequest, 0));
    ASSERT_TRUE(StepUntil(
        [&] {
            pair.peer.Drain(wire);
            return Records(wire).size() > before;
        },
        {&pair.link}));
    EXPECT_EQ(Records(wire).back().first, NetworkLink::kWindowGrant);
    EXPECT_EQ(Records(wire).back().second, uint32_t(NetworkLink::kBufferBytes));
}

TEST_F(NetworkLinkTest, ASilentPeerTimesOutAndADeadOneIsReported)
{
    ConnectPair();
    platform::SetManualClock(true, platform::TickCount());
    platform::AdvanceManualClock(181 * 1000);
    // The guest still hears keep-alives' absence: nothing was received for 181 s.
    guest_.EventLoopStep();
    EXPECT_EQ(guest_.LinkState(), NetworkLink::kTimedOut);
    EXPECT_TRUE(guestWatch_.events.empty());
    guest_.EventLoopStep();
    platform::SetManualClock(false, 0);
    ASSERT_EQ(guestWatch_.events, std::vector<bool>{false});
    EXPECT_EQ(guest_.LinkState(), NetworkLink::kIdle);
    EXPECT_FALSE(guest_.HasEndpoint());

    // The host sees its peer's endpoint gone.
    ASSERT_TRUE(StepUntil([&] { return !hostWatch_.events.empty(); }, {&host_}));
    EXPECT_EQ(hostWatch_.events, std::vector<bool>{true});
    EXPECT_FALSE(host_.IsConnected());
}

TEST_F(NetworkLinkTest, OnlyOnePeerIsTakenAndABrokenRecordDropsTheLink)
{
    ConnectPair();
    EXPECT_FALSE(host_.OpenSession(true, kLoopback, 0, hostWatch_.OnMessage(), hostWatch_.OnEvent()));
    RawPeer intruder;
    Bytes ignored;
    const bool refused = !intruder.Connect(host_.LocalPort()) ||
                         StepUntil([&] { return !intruder.Drain(ignored); }, {&host_, &guest_});
    EXPECT_TRUE(refused);
    EXPECT_TRUE(host_.IsConnected());

    // A data record whose length no message can have: the stream cannot be trusted after it.
    NetworkLink second;
    Watch watch;
    ASSERT_TRUE(second.OpenSession(true, kLoopback, 0, watch.OnMessage(), watch.OnEvent()));
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(second.LocalPort()));
    ASSERT_TRUE(StepUntil([&] { return second.IsConnected(); }, {&second}));
    peer.Send(Record(NetworkLink::kDataRecord, NetworkLink::kMaxPayload + 1));
    ASSERT_TRUE(StepUntil([&] { return !watch.events.empty(); }, {&second}));
    EXPECT_EQ(watch.events, std::vector<bool>{true});
    EXPECT_TRUE(watch.messages.empty());
    EXPECT_FALSE(second.HasEndpoint());
}

// Both ends run this link, and the receiver grants what its ring really has free, so every grant
// sets the sender's window afresh and nothing can drift between the two. Over a long game of
// uploads both ways at once, with quiet spells of keep-alives alone between them, nothing stalls
// and no one times out: the first upload leaves each window five bytes, the spell after it lasts
// ten minutes, and the next uploads start with both windows spent and both ends asking. At the
// end the whole ring is granted again, so the largest message still goes each way.
TEST_F(NetworkLinkTest, ALongGameOfUploadsAndKeepAlivesBothWaysNeverStalls)
{
    ConnectPair();
    struct ClockGuard {
        ClockGuard() { platform::SetManualClock(true, platform::TickCount()); }
        ~ClockGuard() { platform::SetManualClock(false, 0); }
    } manualClock;
    struct End {
        NetworkLink* link;
        std::vector<Bytes> sent;
        size_t next = 0;
    };
    End ends[2] = {{&host_, {}}, {&guest_, {}}};
    // What is queued goes in order, one message after another, as the game's file sender does.
    const auto pump = [&] {
        for (End& end : ends)
            while (end.next < end.sent.size() &&
                   end.link->QueueMessage(end.sent[end.next].data(), int32_t(end.sent[end.next].size())) ==
                       kNetSent)
                ++end.next;
    };
    const auto delivered = [&] {
        return ends[0].next == ends[0].sent.size() && ends[1].next == ends[1].sent.size() &&
               guestWatch_.messages.size() == ends[0].sent.size() &&
               hostWatch_.messages.size() == ends[1].sent.size();
    };
    uint32_t seed = 20261217;
    const auto draw = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const auto upload = [&](End& end, int32_t total, int32_t piece) {
        for (int32_t left = total; left > 0;) {
            Bytes message(size_t(std::min(left, piece)));
            for (size_t i = 0; i < message.size(); ++i)
                message[i] = uint8_t(i * 7 + end.sent.size() * 13);
            left -= int32_t(message.size());
            end.sent.push_back(std::move(message));
        }
    };
    const auto quiet = [&](int spells) {
        for (int s = 0; s < spells; ++s) {
            platform::AdvanceManualClock(16 * 1000);
            StepUntil([] { return false; }, {&host_, &guest_}, 2);
        }
    };

    for (int turn = 0; turn < 20; ++turn) {
        for (End& end : ends) {
            if (turn < 2)
                upload(end, NetworkLink::kMaxPayload, NetworkLink::kMaxPayload);
            else
                upload(end, int32_t(draw(400000)) + 1, 8192);
        }
        ASSERT_TRUE(StepUntil(
            [&] {
                pump();
                return delivered();
            },
            {&host_, &guest_}, 4000))
            << "turn " << turn;
        if (turn == 0)
            EXPECT_EQ(host_.SendWindow(), NetworkLink::kRecordHead);
        const int32_t windows[2] = {host_.SendWindow(), guest_.SendWindow()};
        // The first spell is ten minutes, then up to five.
        quiet(turn == 0 ? 40 : turn == 1 ? 0 : int(draw(20)));
        ASSERT_TRUE(host_.IsConnected() && guest_.IsConnected()) << "turn " << turn;
        // Keep-alives spend no window: a quiet spell leaves it as it was.
        EXPECT_EQ(host_.SendWindow(), windows[0]) << "turn " << turn;
        EXPECT_EQ(guest_.SendWindow(), windows[1]) << "turn " << turn;
    }
    for (End& end : ends)
        upload(end, NetworkLink::kMaxPayload, NetworkLink::kMaxPayload);
    ASSERT_TRUE(StepUntil(
        [&] {
            pump();
            return delivered();
        },
        {&host_, &guest_}, 4000));
    EXPECT_TRUE(hostWatch_.events.empty());
    EXPECT_TRUE(guestWatch_.events.empty());
    EXPECT_TRUE(guestWatch_.messages == ends[0].sent);
    EXPECT_TRUE(hostWatch_.messages == ends[1].sent);
}

TEST(NetworkLinkHostilePeers, RecordsNoPeerOfOursSendsEndInOneLostPeerReport)
{
    const struct {
        const char* name;
        Bytes stream;
        bool peerCloses;
    } cases[] = {
        {"data length 0", Record(NetworkLink::kDataRecord, 0), false},
        {"data length 262,145", Record(NetworkLink::kDataRecord, NetworkLink::kMaxPayload + 1), false},
        {"data length 0xFFFFFFFF", Record(NetworkLink::kDataRecord, 0xFFFFFFFFu), false},
        {"type byte 0x00", Record(0x00, 0), false},
        {"type byte 0xFB", Record(0xFB, 4, {1, 2, 3, 4}), false},
        {"closed mid-record", Record(NetworkLink::kDataRecord, 10, {1, 2, 3, 4}), true},
        {"closed mid-head", Bytes{NetworkLink::kDataRecord, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostAndRawPeer pair;
        ASSERT_TRUE(pair.Connect());
        pair.peer.Send(c.stream);
        if (c.peerCloses)
            pair.peer.Close();
        pair.StepToTheEnd();
        EXPECT_EQ(pair.watch.events, std::vector<bool>{true});
        EXPECT_TRUE(pair.watch.messages.empty());
        EXPECT_FALSE(pair.link.IsConnected());
    }
}

TEST(NetworkLinkHostilePeers, AStreamCutAfterEveryByteEndsInOneReport)
{
    Bytes stream = Record(NetworkLink::kWindowGrant, 1000);
    const Bytes data = Record(NetworkLink::kDataRecord, 3, {7, 8, 9});
    stream.insert(stream.end(), data.begin(), data.end());
    const Bytes alive = Record(NetworkLink::kKeepAlive, 0);
    stream.insert(stream.end(), alive.begin(), alive.end());
    const size_t messageEnd = 5 + data.size();
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        HostAndRawPeer pair;
        ASSERT_TRUE(pair.Connect());
        if (cut > 0)
            pair.peer.Send(Bytes(stream.begin(), stream.begin() + long(cut)));
        pair.peer.Close();
        pair.StepToTheEnd();
        EXPECT_EQ(pair.watch.events, std::vector<bool>{true});
        EXPECT_EQ(pair.watch.messages.size(), cut >= messageEnd ? 1u : 0u);
    }

    // The same stream delivered one byte at a time: one message, whole, and the link goes on.
    HostAndRawPeer pair;
    ASSERT_TRUE(pair.Connect());
    for (const uint8_t byte : stream) {
        pair.peer.Send(Bytes{byte});
        StepUntil([] { return false; }, {&pair.link}, 1);
    }
    StepUntil([&] { return !pair.watch.messages.empty(); }, {&pair.link});
    ASSERT_EQ(pair.watch.messages.size(), 1u);
    EXPECT_EQ(pair.watch.messages[0], (Bytes{7, 8, 9}));
    EXPECT_TRUE(pair.watch.events.empty());
    EXPECT_TRUE(pair.link.IsConnected());
}

TEST(NetworkLinkHostilePeers, GrantsAboveTheBufferCountAsTheBuffer)
{
    HostAndRawPeer pair;
    ASSERT_TRUE(pair.Connect());
    for (const uint32_t grant : {262155u, 0xFFFFFFFFu}) {
        pair.peer.Send(Record(NetworkLink::kWindowGrant, 1000));
        ASSERT_TRUE(StepUntil([&] { return pair.link.SendWindow() == 1000; }, {&pair.link}));
        pair.peer.Send(Record(NetworkLink::kWindowGrant, grant));
        ASSERT_TRUE(StepUntil([&] { return pair.link.SendWindow() != 1000; }, {&pair.link}));
        EXPECT_EQ(pair.link.SendWindow(), NetworkLink::kBufferBytes) << grant;
    }
    EXPECT_TRUE(pair.watch.events.empty());
}

TEST(NetworkLinkHostilePeers, GrantsAndKeepAlivesGoOutWithTheWindowSpent)
{
    JoinerAndRawPeer pair;
    ASSERT_TRUE(pair.Connect());
    // The pair.peer grants almost nothing: the window is spent by one small message.
    pair.peer.Send(Record(NetworkLink::kWindowGrant, 20));
    ASSERT_TRUE(StepUntil([&] { return pair.link.SendWindow() == 20; }, {&pair.link}));
    const Bytes message(10, 1);
    EXPECT_EQ(pair.link.QueueMessage(message.data(), 10), kNetSent);
    EXPECT_EQ(pair.link.QueueMessage(message.data(), 10), kNetNoRoom);
    Bytes wire;
    StepUntil(
        [&] {
            pair.peer.Drain(wire);
            return Records(wire).size() == 2;
        },
        {&pair.link});
    ASSERT_EQ(Records(wire).size(), 2u);
    EXPECT_EQ(Records(wire)[1].first, NetworkLink::kWindowRequest);
    EXPECT_LE(pair.link.SendWindow(), 0);

    // The pair.peer, itself waiting, asks for a window: the grant goes out at once.
    pair.peer.Send(Record(NetworkLink::kWindowRequest, 0));
    ASSERT_TRUE(StepUntil(
        [&] {
            pair.peer.Drain(wire);
            return Records(wire).size() == 3;
        },
        {&pair.link}));
    EXPECT_EQ(Records(wire)[2].first, NetworkLink::kWindowGrant);

    // Silence on this side: a keep-alive goes out too.
    platform::SetManualClock(true, platform::TickCount());
    platform::AdvanceManualClock(16 * 1000);
    StepUntil(
        [&] {
            pair.peer.Drain(wire);
            return Records(wire).size() >= 4;
        },
        {&pair.link});
    platform::SetManualClock(false, 0);
    ASSERT_EQ(Records(wire).size(), 4u);
    EXPECT_EQ(Records(wire)[3].first, NetworkLink::kKeepAlive);
    EXPECT_TRUE(pair.watch.events.empty());
}

TEST(NetworkLinkAddresses, EachLocalAddressInTurnThenZeroThenAgain)
{
    // The turn is kept between calls: run it to its end first.
    for (int i = 0; i < 64 && GetLocalIPAddress() != 0; ++i) {
    }
    std::vector<uint32_t> seen;
    uint32_t address = 0;
    while ((address = GetLocalIPAddress()) != 0 && seen.size() < 64)
        seen.push_back(address);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(GetLocalIPAddress(), seen.empty() ? 0u : seen[0]);
    for (const uint32_t a : seen)
        EXPECT_NE(a & 0xFF, 127u) << "loopback is not offered to the peer";
}

// A window of 0 cannot hold back the request for more: it goes out, once, and a later grant lets
// the message through.
TEST(NetworkLinkHostilePeers, AGrantOfZeroStillLetsTheRequestOut)
{
    JoinerAndRawPeer pair;
    ASSERT_TRUE(pair.Connect());
    pair.peer.Send(Record(NetworkLink::kWindowGrant, 0));
    ASSERT_TRUE(StepUntil([&] { return pair.link.SendWindow() == 0; }, {&pair.link}));
    const Bytes message(10, 1);
    EXPECT_EQ(pair.link.QueueMessage(message.data(), 10), kNetNoRoom);
    EXPECT_EQ(pair.link.QueueMessage(message.data(), 10), kNetNoRoom);
    Bytes wire;
    StepUntil(
        [&] {
            pair.peer.Drain(wire);
            return false;
        },
        {&pair.link}, 20);
    ASSERT_EQ(Records(wire).size(), 1u);
    EXPECT_EQ(Records(wire)[0].first, NetworkLink::kWindowRequest);
    pair.peer.Send(Record(NetworkLink::kWindowGrant, 1000));
    ASSERT_TRUE(StepUntil([&] { return !pair.link.WindowRequested(); }, {&pair.link}));
    EXPECT_EQ(pair.link.QueueMessage(message.data(), 10), kNetSent);
}

// A send inside the message handler finds the grant that stands behind messages not yet handled,
// without waiting for the main loop.
TEST(NetworkLinkHostilePeers, ASendInsideTheHandlerTakesTheGrantBehindTheMessages)
{
    RawPeer peer;
    Watch watch;
    NetworkLink link;
    int32_t answer = 1;
    uint32_t held = 0;
    int handled = 0;
    const uint16_t port = peer.Listen();
    ASSERT_TRUE(link.OpenSession(
        false, kLoopback, port,
        [&](const uint8_t*, int32_t) {
            if (handled++ > 0)
                return;
            const Bytes reply(20, 7);
            const uint32_t before = platform::TickCount();
            answer = link.SendMessage(reply.data(), int32_t(reply.size()), 30);
            held = platform::TickCount() - before;
        },
        watch.OnEvent()));
    ASSERT_TRUE(StepUntil([&] { return peer.AcceptWaiting(); }, {&link}));
    Bytes burst = Record(NetworkLink::kWindowGrant, 0);
    for (int i = 0; i < 3; ++i) {
        const Bytes message = Record(NetworkLink::kDataRecord, 2, {15, 0});
        burst.insert(burst.end(), message.begin(), message.end());
    }
    const Bytes grant = Record(NetworkLink::kWindowGrant, 5000);
    burst.insert(burst.end(), grant.begin(), grant.end());
    peer.Send(burst);
    ASSERT_TRUE(StepUntil([&] { return handled == 3; }, {&link}));
    EXPECT_EQ(answer, kNetSent);
    EXPECT_LT(held, NetworkLink::kLongestWaitMs);
    EXPECT_EQ(link.WaitingBytes(), 0) << "sent at once, not left waiting";
    Bytes wire;
    StepUntil(
        [&] {
            peer.Drain(wire);
            return Records(wire).size() >= 2;
        },
        {&link});
    ASSERT_GE(Records(wire).size(), 2u);
    EXPECT_EQ(Records(wire)[0].first, NetworkLink::kWindowRequest);
    EXPECT_EQ(Records(wire)[1].first, NetworkLink::kDataRecord);
    EXPECT_EQ(Records(wire)[1].second, 20u);
    EXPECT_TRUE(watch.events.empty());
}

// A peer that grants nothing holds the caller no longer than the longest wait; the message waits
// in order behind the loop's steps, and when its deadline passes the link is reported lost.
TEST(NetworkLinkHostilePeers, AMessageMissingItsDeadlineIsReportedAsALostPeer)
{
    JoinerAndRawPeer pair;
    ASSERT_TRUE(pair.Connect());
    pair.peer.Send(Record(NetworkLink::kWindowGrant, 0));
    ASSERT_TRUE(StepUntil([&] { return pair.link.SendWindow() == 0; }, {&pair.link}));
    platform::SetManualClock(true, platform::TickCount());
    const Bytes message(10, 1);
    const uint32_t before = platform::TickCount();
    EXPECT_EQ(pair.link.SendMessage(message.data(), 10, 2), kNetSent);
    const uint32_t held = platform::TickCount() - before;
    EXPECT_GE(held, NetworkLink::kLongestWaitMs);
    EXPECT_LE(held, NetworkLink::kLongestWaitMs + 1);
    EXPECT_EQ(pair.link.WaitingBytes(), 10);
    // Nothing overtakes it.
    EXPECT_EQ(pair.link.QueueMessage(message.data(), 10), kNetNoRoom);
    pair.link.EventLoopStep();
    EXPECT_TRUE(pair.watch.events.empty());
    platform::AdvanceManualClock(2000);
    pair.link.EventLoopStep();
    pair.link.EventLoopStep();
    platform::SetManualClock(false, 0);
    EXPECT_EQ(pair.watch.events, std::vector<bool>{true});
    EXPECT_FALSE(pair.link.HasEndpoint());
    EXPECT_EQ(pair.link.WaitingBytes(), 0);
}

// Bytes that keep coming keep the link from falling silent; a record that takes longer than its
// limit to come in whole times the link out all the same.
TEST(NetworkLinkHostilePeers, ARecordTricklingInTimesOut)
{
    HostAndRawPeer pair;
    ASSERT_TRUE(pair.Connect());
    const Bytes record = Record(NetworkLink::kDataRecord, 1000, Bytes(1000, 9));
    platform::SetManualClock(true, platform::TickCount());
    size_t sent = 0;
    for (; sent < record.size() && pair.link.IsConnected(); ++sent) {
        pair.peer.Send({record[sent]});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        platform::AdvanceManualClock(1000);
        pair.link.EventLoopStep();
    }
    pair.link.EventLoopStep();
    platform::SetManualClock(false, 0);
    EXPECT_EQ(pair.watch.events, std::vector<bool>{false});
    EXPECT_TRUE(pair.watch.messages.empty());
    EXPECT_LE(sent, NetworkLink::kRecordSeconds + 3);
    EXPECT_GT(sent, NetworkLink::kRecordSeconds);
}

// The link's own numbers, read as literal values: the answers of a queued message (-9999 not
// connected, -9998 bad arguments, -9997 too large, -9996 no room, 0 sent), the records on the
// wire (0xFC data, 0xFD window request, 0xFE window grant, each a type byte and a big-endian
// 32-bit value), the first window of 262,154 bytes and the time-out after more than 180 seconds
// of silence. The clock stands still unless a test moves it.
class NetworkLinkNumbersTest : public NetworkLinkTest {
  protected:
    void SetUp() override { platform::SetManualClock(true, 1000000); }
    void TearDown() override
    {
        raw_.link.CloseEndpoint();
        host_.CloseEndpoint();
        guest_.CloseEndpoint();
        platform::SetManualClock(false, 0);
    }
    // Steps the hand-made peer's link, collecting what reaches the peer, until the condition holds.
    bool StepRawUntil(const std::function<bool()>& done, int rounds = 400)
    {
        return StepUntil(
            [&] {
                raw_.peer.Drain(wire_);
                return done();
            },
            {&raw_.link}, rounds);
    }
    int CountOnWire(uint8_t type) const
    {
        int n = 0;
        for (const auto& record : Records(wire_))
            n += record.first == type;
        return n;
    }
    HostAndRawPeer raw_;
    Bytes wire_;
};

// Not connected answers -9999, before the argument checks; a listening host with no peer is not
// connected either.
TEST_F(NetworkLinkNumbersTest, QueueingWithoutConnectionIsNotConnected)
{
    NetworkLink lonely;
    const uint8_t byte = 1;
    EXPECT_EQ(lonely.QueueMessage(&byte, 1), -9999);
    EXPECT_EQ(lonely.QueueMessage(nullptr, 0), -9999);
    OpenHost();
    EXPECT_EQ(host_.LinkState(), NetworkLink::kIdle);
    EXPECT_NE(host_.LocalPort(), 0);
    EXPECT_FALSE(host_.IsConnected());
    EXPECT_EQ(host_.QueueMessage(&byte, 1), -9999);
}

// No data or length 0 is -9998; a payload of 262,144 goes whole, 262,145 is -9997.
TEST_F(NetworkLinkNumbersTest, QueueingChecksArgumentsAndTheLargestPayload)
{
    ConnectPair();
    const uint8_t byte = 7;
    EXPECT_EQ(guest_.QueueMessage(nullptr, 4), -9998);
    EXPECT_EQ(guest_.QueueMessage(&byte, 0), -9998);
    Bytes big(262145);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 + 5);
    EXPECT_EQ(guest_.QueueMessage(big.data(), 262145), -9997);
    // The largest payload fits the first window exactly (length + 5 = window - 5).
    EXPECT_EQ(guest_.SendWindow(), 262154);
    EXPECT_EQ(guest_.QueueMessage(big.data(), 262144), 0);
    ASSERT_TRUE(StepUntil([&] { return !hostWatch_.messages.empty(); }, {&host_, &guest_}));
    ASSERT_EQ(hostWatch_.messages.size(), 1u);
    ASSERT_EQ(hostWatch_.messages[0].size(), 262144u);
    EXPECT_TRUE(std::equal(hostWatch_.messages[0].begin(), hostWatch_.messages[0].end(), big.begin()));
}

// A data record is 0xFC, the big-endian length and the payload; the send window shrinks by every
// byte put on the wire.
TEST_F(NetworkLinkNumbersTest, DataRecordFormatAndWindowCount)
{
    ASSERT_TRUE(raw_.Connect());
    const Bytes payload{0x10, 0x20, 0x30};
    EXPECT_EQ(raw_.link.QueueMessage(payload.data(), 3), 0);
    ASSERT_TRUE(StepRawUntil([&] { return wire_.size() >= 8; }));
    EXPECT_EQ(wire_, (Bytes{0xFC, 0, 0, 0, 3, 0x10, 0x20, 0x30}));
    EXPECT_EQ(raw_.link.SendWindow(), 262154 - 8);
}

// A payload whose record (length + 5) would exceed window - 5 asks for a window; exactly one
// request is queued however often the sender tries; the sender then hears -9996.
TEST_F(NetworkLinkNumbersTest, WindowSpentAsksOnceAndAnswersNoRoom)
{
    ASSERT_TRUE(raw_.Connect());
    const Bytes message(995, 0x42); // records of 1,000 bytes
    int sent = 0;
    int32_t last = 0;
    for (int i = 0; i < 300; ++i) {
        last = raw_.link.QueueMessage(message.data(), int32_t(message.size()));
        if (last == 0)
            ++sent;
        raw_.peer.Drain(wire_);
    }
    EXPECT_EQ(last, -9996);
    // With everything on the wire after each send, record k + 1 goes while 1,000 <= window - 5:
    // 262 records, leaving 154; then the 5-byte request.
    EXPECT_EQ(sent, 262);
    EXPECT_TRUE(raw_.link.WindowRequested());
    ASSERT_TRUE(StepRawUntil([&] { return wire_.size() >= size_t(sent) * 1000 + 5; }));
    StepRawUntil([] { return false; }, 20);
    EXPECT_EQ(CountOnWire(uint8_t{0xFD}), 1);
    EXPECT_EQ(Records(wire_).back(), std::make_pair(uint8_t{0xFD}, 0u));
    EXPECT_EQ(raw_.link.SendWindow(), 262154 - sent * 1000 - 5);
    EXPECT_EQ(raw_.link.QueueMessage(message.data(), 995), -9996);
}

// A grant clears the pending request and sets the window to its value (not adds it).
TEST_F(NetworkLinkNumbersTest, GrantSetsTheWindowToItsValue)
{
    ASSERT_TRUE(raw_.Connect());
    const Bytes message(995, 1);
    while (raw_.link.QueueMessage(message.data(), 995) == 0)
        raw_.peer.Drain(wire_);
    ASSERT_TRUE(raw_.link.WindowRequested());
    raw_.peer.Send(Record(0xFE, 5000));
    ASSERT_TRUE(StepRawUntil([&] { return !raw_.link.WindowRequested(); }));
    EXPECT_EQ(raw_.link.SendWindow(), 5000);
    // 5,000 - 5 leaves room for four records of 1,000 and not a fifth.
    int sent = 0;
    while (raw_.link.QueueMessage(message.data(), 995) == 0 && sent < 10) {
        ++sent;
        raw_.peer.Drain(wire_);
    }
    EXPECT_EQ(sent, 4);
}

// A window request from the peer is answered with a grant of the ring's free space.
TEST_F(NetworkLinkNumbersTest, WindowRequestIsAnsweredWithTheFreeRingSpace)
{
    ASSERT_TRUE(raw_.Connect());
    raw_.peer.Send(Record(0xFD, 0));
    ASSERT_TRUE(StepRawUntil([&] { return CountOnWire(uint8_t{0xFE}) > 0; }));
    EXPECT_EQ(Records(wire_).front(), std::make_pair(uint8_t{0xFE}, 262154u));
}

// More than 180 seconds without receiving anything: state 3 and the endpoint closed; the following
// step calls the event handler with false, once, and the state is 0 afterwards.
TEST_F(NetworkLinkNumbersTest, SilentPeerTimesOutAfterMoreThan180Seconds)
{
    ASSERT_TRUE(raw_.Connect());
    platform::AdvanceManualClock(180000);
    StepRawUntil([] { return false; }, 5);
    EXPECT_TRUE(raw_.link.IsConnected()) << "180 seconds is not more than 180";
    EXPECT_TRUE(raw_.watch.events.empty());
    platform::AdvanceManualClock(1000);
    raw_.link.EventLoopStep();
    EXPECT_EQ(raw_.link.LinkState(), NetworkLink::kTimedOut);
    EXPECT_TRUE(raw_.watch.events.empty());
    raw_.link.EventLoopStep();
    EXPECT_EQ(raw_.watch.events, std::vector<bool>{false});
    EXPECT_EQ(raw_.link.LinkState(), NetworkLink::kIdle);
    for (int i = 0; i < 5; ++i)
        raw_.link.EventLoopStep();
    EXPECT_EQ(raw_.watch.events.size(), 1u) << "reported once";
}

} // namespace network_link_test
