// The network link's own numbers, over loopback inside one test: the answers of a queued message
// (-9999 not connected, -9998 bad arguments, -9997 too large, -9996 no room, 0 sent), the records
// on the wire (0xFC data, 0xFD window request, 0xFE window grant, each a type byte and a big-endian
// 32-bit value), the first window of 262,154 bytes and the time-out after more than 180 seconds of
// silence. A raw socket stands in for the peer where the bytes on the wire are read.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "shell/NetworkLink.h"

namespace {

using NumbersBytes = std::vector<uint8_t>;

constexpr uint32_t kNumbersLoopback = 0x0100007F; // 127.0.0.1, first octet in the low byte
constexpr uint32_t kNumbersClockStart = 1000000;  // a whole second on the manual clock

// A socket end that reads and writes the link's records as raw bytes.
class NumbersRawPeer {
  public:
    ~NumbersRawPeer() { Close(); }
    bool Connect(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0)
            return false;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }
    void Send(const NumbersBytes& bytes)
    {
        size_t at = 0;
        while (fd_ >= 0 && at < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n > 0)
                at += size_t(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void SendRecord(uint8_t type, uint32_t value)
    {
        Send({type, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
    }
    // Reads what has arrived; notes a closed connection.
    void Drain()
    {
        uint8_t buffer[65536];
        for (;;) {
            const ssize_t n = fd_ < 0 ? -1 : ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n > 0) {
                in.insert(in.end(), buffer, buffer + n);
                continue;
            }
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                closed = true;
            return;
        }
    }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    NumbersBytes in;
    bool closed = false;

  private:
    int fd_ = -1;
};

class NetworkLinkNumbersTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetManualClock(true, kNumbersClockStart); }
    void TearDown() override
    {
        host_.CloseEndpoint();
        guest_.CloseEndpoint();
        platform::SetManualClock(false, 0);
    }
    static void Real() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

    // The host listens on a port of the system's choosing.
    void Listen()
    {
        ASSERT_TRUE(host_.OpenSession(
            true, 0, 0, [this](const uint8_t* p, int32_t n) { hostGot_.emplace_back(p, p + n); },
            [this](bool died) { hostEvents_.push_back(died); }));
        ASSERT_EQ(host_.LinkState(), NetworkLink::kIdle);
        ASSERT_NE(host_.LocalPort(), 0);
    }
    // Two links of ours connected.
    void ConnectTwoLinks()
    {
        Listen();
        ASSERT_TRUE(guest_.OpenSession(
            false, kNumbersLoopback, host_.LocalPort(),
            [this](const uint8_t* p, int32_t n) { guestGot_.emplace_back(p, p + n); },
            [this](bool died) { guestEvents_.push_back(died); }));
        // The guest is connected as soon as it has opened.
        EXPECT_EQ(guest_.LinkState(), NetworkLink::kConnected);
        for (int i = 0; i < 2000 && !host_.IsConnected(); ++i) {
            host_.EventLoopStep();
            guest_.EventLoopStep();
            Real();
        }
        ASSERT_TRUE(host_.IsConnected());
        host_.KeepPeer();
    }
    // The host link and a raw socket as its peer.
    void ConnectRaw()
    {
        Listen();
        ASSERT_TRUE(raw_.Connect(host_.LocalPort()));
        for (int i = 0; i < 2000 && !host_.IsConnected(); ++i) {
            host_.EventLoopStep();
            Real();
        }
        ASSERT_TRUE(host_.IsConnected());
        host_.KeepPeer();
    }
    // Steps both ends until the condition holds (real waits for loopback delivery only).
    template <class F> bool StepUntil(F done, int steps = 2000)
    {
        for (int i = 0; i < steps; ++i) {
            host_.EventLoopStep();
            if (guest_.HasEndpoint())
                guest_.EventLoopStep();
            raw_.Drain();
            if (done())
                return true;
            Real();
        }
        return false;
    }
    // Records as they arrived at the raw end: (type, value).
    std::vector<std::pair<uint8_t, uint32_t>> RawRecords() const
    {
        std::vector<std::pair<uint8_t, uint32_t>> out;
        size_t at = 0;
        while (raw_.in.size() - at >= 5) {
            const uint8_t type = raw_.in[at];
            const uint32_t value = (uint32_t(raw_.in[at + 1]) << 24) | (uint32_t(raw_.in[at + 2]) << 16) |
                                   (uint32_t(raw_.in[at + 3]) << 8) | raw_.in[at + 4];
            out.emplace_back(type, value);
            at += 5 + (type == 0xFC ? value : 0);
        }
        return out;
    }
    int CountRaw(uint8_t type) const
    {
        int n = 0;
        for (const auto& r : RawRecords())
            n += r.first == type;
        return n;
    }

    NetworkLink host_, guest_;
    NumbersRawPeer raw_;
    std::vector<NumbersBytes> hostGot_, guestGot_;
    std::vector<bool> hostEvents_, guestEvents_;
};

// Opening: a second open while an endpoint is open fails; a missing message handler fails.

// Queueing: not connected answers -9999, before the argument checks.
TEST_F(NetworkLinkNumbersTest, QueueingWithoutConnectionIsNotConnected)
{
    NetworkLink lonely;
    const uint8_t byte = 1;
    EXPECT_EQ(lonely.QueueMessage(&byte, 1), -9999);
    EXPECT_EQ(lonely.QueueMessage(nullptr, 0), -9999);
    // A listening host with no peer is not connected either.
    Listen();
    EXPECT_FALSE(host_.IsConnected());
    EXPECT_EQ(host_.QueueMessage(&byte, 1), -9999);
}

// Queueing: no data or length 0 is -9998; a payload of 262,144 goes, 262,145 is -9997.
TEST_F(NetworkLinkNumbersTest, QueueingChecksArgumentsAndTheLargestPayload)
{
    ConnectTwoLinks();
    const uint8_t byte = 7;
    EXPECT_EQ(guest_.QueueMessage(nullptr, 4), -9998);
    EXPECT_EQ(guest_.QueueMessage(&byte, 0), -9998);
    std::vector<uint8_t> big(262145);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 + 5);
    EXPECT_EQ(guest_.QueueMessage(big.data(), 262145), -9997);
    // The largest payload fits the initial window exactly (length + 5 = window - 5).
    EXPECT_EQ(guest_.SendWindow(), 262154);
    EXPECT_EQ(guest_.QueueMessage(big.data(), 262144), 0);
    ASSERT_TRUE(StepUntil([&] { return !hostGot_.empty(); }));
    ASSERT_EQ(hostGot_.size(), 1u);
    ASSERT_EQ(hostGot_[0].size(), 262144u);
    EXPECT_TRUE(std::equal(hostGot_[0].begin(), hostGot_[0].end(), big.begin()));
}

// Record format and the window: a data record is 0xFC, the big-endian length and the payload;
// the send window shrinks by every byte put on the wire.
TEST_F(NetworkLinkNumbersTest, DataRecordFormatAndWindowCount)
{
    ConnectRaw();
    const NumbersBytes payload{0x10, 0x20, 0x30};
    EXPECT_EQ(host_.QueueMessage(payload.data(), 3), 0);
    ASSERT_TRUE(StepUntil([&] { return raw_.in.size() >= 8; }));
    EXPECT_EQ(raw_.in, (NumbersBytes{0xFC, 0, 0, 0, 3, 0x10, 0x20, 0x30}));
    EXPECT_EQ(host_.SendWindow(), 262154 - 8);
}

// A payload whose record (length + 5) would exceed window - 5 asks for a window; exactly one
// request is queued however often the sender tries; 300,000 bytes stop at -9996.
TEST_F(NetworkLinkNumbersTest, WindowSpentAsksOnceAndAnswersNoRoom)
{
    ConnectRaw();
    std::vector<uint8_t> message(995, 0x42); // records of 1,000 bytes
    int sent = 0;
    int32_t last = 0;
    for (int i = 0; i < 300; ++i) {
        last = host_.QueueMessage(message.data(), int32_t(message.size()));
        if (last == 0)
            ++sent;
        raw_.Drain();
    }
    EXPECT_EQ(last, -9996);
    // With everything on the wire after each send, record k + 1 goes while 1,000 <= window - 5:
    // 262 records, leaving 154; then the 5-byte request.
    EXPECT_EQ(sent, 262);
    EXPECT_TRUE(host_.WindowRequested());
    ASSERT_TRUE(StepUntil([&] { return raw_.in.size() >= size_t(sent) * 1000 + 5; }));
    for (int i = 0; i < 20; ++i)
        StepUntil([] { return false; }, 1);
    EXPECT_EQ(CountRaw(uint8_t{0xFD}), 1);
    EXPECT_EQ(RawRecords().back(), std::make_pair(uint8_t{0xFD}, 0u));
    EXPECT_EQ(host_.SendWindow(), 262154 - sent * 1000 - 5);
    EXPECT_EQ(host_.QueueMessage(message.data(), 995), -9996);
}

// A grant clears the pending request and sets the window to its value (not adds it).
TEST_F(NetworkLinkNumbersTest, GrantSetsTheWindowToItsValue)
{
    ConnectRaw();
    std::vector<uint8_t> message(995, 1);
    while (host_.QueueMessage(message.data(), 995) == 0)
        raw_.Drain();
    ASSERT_TRUE(host_.WindowRequested());
    raw_.SendRecord(uint8_t{0xFE}, 5000);
    ASSERT_TRUE(StepUntil([&] { return !host_.WindowRequested(); }));
    EXPECT_EQ(host_.SendWindow(), 5000);
    // 5,000 - 5 leaves room for four records of 1,000 and not a fifth.
    int sent = 0;
    while (host_.QueueMessage(message.data(), 995) == 0 && sent < 10) {
        ++sent;
        raw_.Drain();
    }
    EXPECT_EQ(sent, 4);
}

// A window request from the peer is answered with a grant of the ring's free space.
TEST_F(NetworkLinkNumbersTest, WindowRequestIsAnsweredWithTheFreeRingSpace)
{
    ConnectRaw();
    raw_.SendRecord(uint8_t{0xFD}, 0);
    ASSERT_TRUE(StepUntil([&] { return CountRaw(uint8_t{0xFE}) > 0; }));
    EXPECT_EQ(RawRecords().front(), std::make_pair(uint8_t{0xFE}, 262154u));
}

// A window request that cannot be answered at once (no window left for the grant) is answered

// Time-out: more than 180 seconds without receiving anything: state 3 and the endpoint closed;
// the following step calls the event handler with false, and the state is 0 afterwards.
TEST_F(NetworkLinkNumbersTest, SilentPeerTimesOutAfterMoreThan180Seconds)
{
    ConnectRaw();
    platform::AdvanceManualClock(180000);
    for (int i = 0; i < 5; ++i)
        StepUntil([] { return false; }, 1);
    EXPECT_TRUE(host_.IsConnected()) << "180 seconds is not more than 180";
    EXPECT_TRUE(hostEvents_.empty());
    platform::AdvanceManualClock(1000);
    host_.EventLoopStep();
    EXPECT_EQ(host_.LinkState(), NetworkLink::kTimedOut);
    EXPECT_TRUE(hostEvents_.empty());
    host_.EventLoopStep();
    ASSERT_EQ(hostEvents_.size(), 1u);
    EXPECT_FALSE(hostEvents_[0]);
    EXPECT_EQ(host_.LinkState(), NetworkLink::kIdle);
    for (int i = 0; i < 5; ++i)
        host_.EventLoopStep();
    EXPECT_EQ(hostEvents_.size(), 1u) << "reported once";
}

// NetIdle-like idle: when connected it sets the last receive time to now, so a long computation
// does not time the peer out.

} // namespace
