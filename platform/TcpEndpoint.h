#pragma once
// One TCP stream endpoint for the network link: a listener that takes one peer, or a connection.
// Nothing runs behind the caller's back: Idle() polls the socket and reports what happened
// through the endpoint's callback, with the event codes the link was written against.
#include <cstdint>

namespace platform {

class TcpEndpoint;

enum EndpointEvent : int32_t {
    kConnectionRequest = 1, // a listener has a peer waiting: accept or reject it (cookie)
    kStreamData = 3,        // bytes can be received
    kAcceptComplete = 5,    // the accepted connection (the event's endpoint) is ready
    kEndpointDied = 7,      // the peer went away or the connection failed
    kCloseComplete = 8,     // the endpoint is closed; it is deleted when the callback returns
};

using EndpointCallback = void (*)(TcpEndpoint* endpoint, void* context, int32_t code, TcpEndpoint* cookie);

class TcpEndpoint {
  public:
    // Addresses are IPv4 with the first octet in the low byte; 0 listens on every address.
    // Null when the socket cannot be made, bound or started.
    static TcpEndpoint* Listen(uint32_t address, uint16_t port, EndpointCallback callback, void* context);
    static TcpEndpoint* Connect(uint32_t address, uint16_t port, EndpointCallback callback, void* context);

    TcpEndpoint(const TcpEndpoint&) = delete;
    TcpEndpoint& operator=(const TcpEndpoint&) = delete;

    // Polls the socket once without waiting and reports through the callback.
    void Idle();
    // Bytes handed to the stream (0 when it cannot take any now), or -1 when the connection is
    // broken.
    int32_t Send(const uint8_t* bytes, int32_t length);
    // Bytes read into the buffer (0 when none are waiting), or -1 when the connection ended.
    int32_t Receive(uint8_t* buffer, int32_t capacity);
    // The port this endpoint is bound to (a listener opened on port 0 gets one from the system).
    uint16_t LocalPort() const;

    // The waiting peer a connection request named becomes a connection reporting to callback:
    // it reports kAcceptComplete at once. Rejecting closes it.
    static void AcceptConnection(TcpEndpoint* cookie, EndpointCallback callback, void* context);
    static void RejectConnection(TcpEndpoint* cookie);
    // Closes the socket, reports kCloseComplete and deletes the endpoint.
    static void Close(TcpEndpoint* endpoint);

  private:
    TcpEndpoint(int fd, bool listener, EndpointCallback callback, void* context);
    ~TcpEndpoint();

    int fd_;
    bool listener_;
    bool broken_ = false;
    EndpointCallback callback_;
    void* context_;
};

// The machine's IPv4 addresses one per call (first octet in the low byte), loopback left out;
// after the last, 0, and the next call starts again from the first.
uint32_t NextLocalIPv4Address();

} // namespace platform
