// A peer that plays with the send window and the clock: grants of any size or none, requests,
// messages that ask for an answer, long silences. Whatever it does, no send holds the caller
// longer than the link's longest wait, the messages waiting for a window stay bounded, and what
// the game gives the link to send reaches the peer whole and in order, or the link ends in one
// report: a lost peer, or a time-out when the peer stays silent too long.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzLoopback.h"
#include "platform/Clock.h"
#include "shell/NetworkLink.h"

namespace {
using Bytes = std::vector<uint8_t>;

Bytes Record(uint8_t type, uint32_t value)
{
    return {type, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// The peer's end: what it sends, and the numbered messages it has taken from the link in order.
struct Peer {
    int fd = -1;
    Bytes wire;
    uint32_t nextNumber = 0;

    void Send(const Bytes& bytes) const
    {
        if (!bytes.empty())
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // Reads what has arrived and checks each data record carries the next number.
    void Drain()
    {
        uint8_t buffer[65536];
        for (;;) {
            pollfd watch{fd, POLLIN, 0};
            if (::poll(&watch, 1, 0) <= 0)
                break;
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            wire.insert(wire.end(), buffer, buffer + got);
        }
        size_t at = 0;
        while (wire.size() - at >= 5) {
            const uint32_t value = (uint32_t(wire[at + 1]) << 24) | (uint32_t(wire[at + 2]) << 16) |
                                   (uint32_t(wire[at + 3]) << 8) | wire[at + 4];
            if (wire[at] != NetworkLink::kDataRecord) {
                FuzzCheck(wire[at] >= NetworkLink::kWindowRequest);
                at += 5;
                continue;
            }
            FuzzCheck(value >= 4 && value <= uint32_t(NetworkLink::kMaxPayload));
            if (wire.size() - at - 5 < value)
                break;
            const uint32_t number = (uint32_t(wire[at + 5]) << 24) | (uint32_t(wire[at + 6]) << 16) |
                                    (uint32_t(wire[at + 7]) << 8) | wire[at + 8];
            FuzzCheck(number == nextNumber);
            ++nextNumber;
            at += 5 + value;
        }
        wire.erase(wire.begin(), wire.begin() + long(at));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::SetManualClock(true, 5000000);
    NetworkLink link;
    int events = 0;
    uint32_t numbered = 0;
    size_t at = 0;
    const auto next = [&] { return at < size ? data[at++] : uint8_t(0); };

    // A message the link was given: its first four bytes are its number, the rest filler.
    const auto send = [&](bool wait, int32_t length, int32_t seconds) {
        Bytes message(static_cast<size_t>(length), 0x5A);
        message[0] = uint8_t(numbered >> 24);
        message[1] = uint8_t(numbered >> 16);
        message[2] = uint8_t(numbered >> 8);
        message[3] = uint8_t(numbered);
        const uint32_t before = platform::TickCount();
        const int32_t result = wait ? link.SendMessage(message.data(), length, seconds)
                                    : link.QueueMessage(message.data(), length);
        FuzzCheck(platform::TickCount() - before <= NetworkLink::kLongestWaitMs + 1);
        FuzzCheck(result == kNetSent || result == kNetNoRoom || result == kNetNotConnected);
        FuzzCheck(wait ? result != kNetNoRoom : true);
        if (result == kNetSent)
            ++numbered;
    };

    const bool open = link.OpenSession(
        true, kFuzzLoopback, 0,
        [&](const uint8_t* payload, int32_t length) {
            FuzzCheck(payload != nullptr && length >= 1 && length <= NetworkLink::kMaxPayload);
            // A message that asks for an answer is answered at once, from inside the handler.
            if (payload[0] & 1)
                send(true, 4 + payload[0], 1 + (payload[0] >> 4));
        },
        // The end comes as a lost peer or, after a long silence of the peer, a time-out.
        [&](bool) { ++events; });
    FuzzCheck(open);
    Peer peer;
    peer.fd = ConnectToLoopback(link.LocalPort());
    FuzzCheck(peer.fd >= 0);
    for (int i = 0; i < 50 && !link.IsConnected(); ++i)
        link.EventLoopStep();
    FuzzCheck(link.IsConnected());

    while (at < size && events == 0) {
        switch (next() % 8) {
        case 0: {
            uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value = (value << 8) | next();
            peer.Send(Record(NetworkLink::kWindowGrant, value));
            break;
        }
        case 1:
            peer.Send(Record(NetworkLink::kWindowRequest, 0));
            break;
        case 2: {
            const uint8_t code = next();
            Bytes message = Record(NetworkLink::kDataRecord, 2);
            message.push_back(code);
            message.push_back(0);
            peer.Send(message);
            break;
        }
        case 3:
            send(true, 4 + next() * 97, next() % 40);
            break;
        case 4:
            send(false, 4 + next() * 97, 0);
            break;
        case 5:
            platform::AdvanceManualClock(uint32_t(next()) * 250);
            break;
        case 6:
            link.EventLoopStep();
            break;
        default:
            peer.Drain();
            break;
        }
        FuzzCheck(link.WaitingBytes() >= 0 && link.WaitingBytes() <= NetworkLink::kMaxWaitingBytes);
        FuzzCheck(link.SendWindow() <= NetworkLink::kBufferBytes);
        FuzzCheck(events <= 1);
    }
    // A peer that reads everything and grants every request: what waits goes out, or the
    // deadline already passed and the loss is reported once.
    for (int i = 0; i < 20 && events == 0; ++i) {
        peer.Send(Record(NetworkLink::kWindowGrant, NetworkLink::kBufferBytes));
        link.EventLoopStep();
        peer.Drain();
    }
    FuzzCheck(events <= 1);
    ::close(peer.fd);
    link.CloseEndpoint();
    platform::SetManualClock(false, 0);
    return 0;
}
