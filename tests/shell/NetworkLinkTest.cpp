#include <gtest/gtest.h>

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

  private:
    int fd_ = -1;
    int listener_ = -1;
};

Bytes Record(uint8_t type, uint32_t value, const Bytes& payload = {})
{
    Bytes out{type, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    out.insert(out.end(), payload.begin(), payload.end());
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
    RawPeer peer;
    const uint16_t port = peer.Listen();
    Watch watch;
    NetworkLink link;
    ASSERT_TRUE(link.OpenSession(false, kLoopback, port, watch.OnMessage(), watch.OnEvent()));
    ASSERT_TRUE(StepUntil([&] { return peer.AcceptWaiting(); }, {&link}));

    const Bytes message(10000, 3);
    int32_t sent = 0, result = kNetSent;
    Bytes wire;
    while (sent < 300000) {
        result = link.QueueMessage(message.data(), int32_t(message.size()));
        if (result != kNetSent)
            break;
        sent += int32_t(message.size());
        peer.Drain(wire);
    }
    EXPECT_EQ(result, kNetNoRoom);
    EXPECT_EQ(sent, 260000); // 26 records of 10,005 bytes fit the first window, held back five
    EXPECT_EQ(link.QueueMessage(message.data(), int32_t(message.size())), kNetNoRoom);
    StepUntil(
        [&] {
            peer.Drain(wire);
            return false;
        },
        {&link}, 40);
    int requests = 0, data = 0;
    for (const auto& [type, value] : Records(wire)) {
        requests += type == NetworkLink::kWindowRequest;
        data += type == NetworkLink::kDataRecord;
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(data, 26);
    EXPECT_TRUE(link.WindowRequested());

    // A grant opens the window again.
    peer.Send(Record(NetworkLink::kWindowGrant, NetworkLink::kBufferBytes));
    ASSERT_TRUE(StepUntil([&] { return !link.WindowRequested(); }, {&link}));
    EXPECT_EQ(link.QueueMessage(message.data(), int32_t(message.size())), kNetSent);
}

TEST_F(NetworkLinkTest, ARequestThatFindsNoRoomIsAnsweredOnALaterStep)
{
    RawPeer peer;
    const uint16_t port = peer.Listen();
    Watch watch;
    NetworkLink link;
    ASSERT_TRUE(link.OpenSession(false, kLoopback, port, watch.OnMessage(), watch.OnEvent()));
    ASSERT_TRUE(StepUntil([&] { return peer.AcceptWaiting(); }, {&link}));
    // Spend the window so that no grant can be queued: the largest message takes all of it but
    // the five bytes of the request that the next one sends.
    const Bytes largest(NetworkLink::kMaxPayload, 3);
    ASSERT_EQ(link.QueueMessage(largest.data(), int32_t(largest.size())), kNetSent);
    ASSERT_EQ(link.QueueMessage(largest.data(), 1), kNetNoRoom);
    Bytes wire;
    StepUntil(
        [&] {
            peer.Drain(wire);
            return false;
        },
        {&link}, 40);
    const size_t before = Records(wire).size();

    peer.Send(Record(NetworkLink::kWindowRequest, 0));
    StepUntil(
        [&] {
            peer.Drain(wire);
            return false;
        },
        {&link}, 40);
    EXPECT_EQ(Records(wire).size(), before) << "no room: nothing answered yet";

    peer.Send(Record(NetworkLink::kWindowGrant, 100000));
    ASSERT_TRUE(StepUntil(
        [&] {
            peer.Drain(wire);
            return Records(wire).size() > before;
        },
        {&link}));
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
