// Whatever a peer sends arrives through the link's records: any bytes must either be cut into
// messages of a length a message can have, or drop the link as a lost peer, and never fault.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzLoopback.h"
#include "shell/NetworkLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int messages = 0, events = 0;
    NetworkLink link;
    const bool open = link.OpenSession(
        true, kFuzzLoopback, 0,
        [&](const uint8_t* payload, int32_t length) {
            FuzzCheck(payload != nullptr && length >= 1 && length <= NetworkLink::kMaxPayload);
            ++messages;
        },
        [&](bool died) {
            FuzzCheck(died);
            ++events;
        });
    FuzzCheck(open);
    const int peer = ConnectToLoopback(link.LocalPort());
    FuzzCheck(peer >= 0);
    for (int i = 0; i < 50 && !link.IsConnected(); ++i)
        link.EventLoopStep();
    FuzzCheck(link.IsConnected());
    if (size > 0)
        FuzzCheck(::send(peer, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size));
    ::shutdown(peer, SHUT_WR);
    // The peer's end closes after its bytes: they are all taken, then the loss is reported once.
    for (int i = 0; i < 200 && events == 0; ++i)
        link.EventLoopStep();
    FuzzCheck(events == 1);
    FuzzCheck(!link.IsConnected());
    ::close(peer);
    return 0;
}
