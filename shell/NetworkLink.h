#pragma once
// The link between the two machines of a TCP/IP game: messages framed into records over one
// stream, a send window the receiver grants, keep-alives, and the detection of a dead or silent
// peer. The endpoint is only polled from the main loop (and from NetIdle during long
// computations); arriving bytes go into a receive ring, and all parsing, the handlers and all
// sending run there too.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class TcpEndpoint;
}

// What sending a message answers.
enum NetSendResult : int32_t {
    kNetSent = 0,
    kNetNotConnected = -9999,
    kNetBadArguments = -9998,
    kNetTooLarge = -9997,
    kNetNoRoom = -9996,
};

class NetworkLink {
  public:
    using MessageHandler = std::function<void(const uint8_t* payload, int32_t length)>;
    // True when the peer died, false when the link timed out.
    using EventHandler = std::function<void(bool peerDied)>;

    static constexpr int32_t kBufferBytes = 262154;
    static constexpr int32_t kRingBytes = kBufferBytes + 1;
    static constexpr int32_t kMaxPayload = 262144;
    static constexpr int32_t kRecordHead = 5;
    static constexpr uint8_t kDataRecord = 0xFC;
    static constexpr uint8_t kWindowRequest = 0xFD;
    static constexpr uint8_t kWindowGrant = 0xFE;
    static constexpr uint8_t kKeepAlive = 0xFF;
    static constexpr uint32_t kKeepAliveSeconds = 15;
    static constexpr uint32_t kSilenceSeconds = 180;
    // The longest one record may take to come in whole: the largest at a slow modem's pace, with
    // room to spare. Bytes that trickle in keep the link from falling silent, not for ever.
    static constexpr uint32_t kRecordSeconds = 120;
    // The longest the game's loop is held waiting on the peer at one time.
    static constexpr uint32_t kLongestWaitMs = 100;
    // Messages that wait for a window beyond that are kept in order up to this many bytes.
    static constexpr int32_t kMaxWaitingBytes = kBufferBytes;

    enum State : int32_t { kIdle = 0, kConnected = 1, kPeerDied = 2, kTimedOut = 3 };

    NetworkLink();
    ~NetworkLink();
    NetworkLink(const NetworkLink&) = delete;
    NetworkLink& operator=(const NetworkLink&) = delete;

    // Listens (host) or connects (guest) on the IPv4 address (first octet in the low byte; a host
    // may give 0 for every address) and port. False when an endpoint is open already, no message
    // handler is given or the endpoint cannot be made.
    bool OpenSession(bool host, uint32_t address, uint32_t port, MessageHandler onMessage,
                     EventHandler onEvent);
    // Closes the link: the connection, and a host's listener with it.
    void CloseEndpoint();
    // The host takes the connected peer for its game: from now on its leaving ends the link.
    void KeepPeer();
    // After a peer that went away before the host kept it: the host listens again on the same
    // port, with nothing of that peer left. False when the peer was kept, the link broke another
    // way or there is no listener.
    bool ListenAgain();
    // Sends what is buffered for up to seconds (1 to 29, else 30), then closes.
    void FlushAndClose(int32_t seconds);
    bool IsConnected() const { return endpoint_ && state_ == kConnected; }

    // A send result, without waiting.
    int32_t QueueMessage(const uint8_t* bytes, int32_t length);
    // A send result. While there is no room it retries for at most kLongestWaitMs; then the
    // message waits its turn behind the link's main-loop steps until seconds (1 to 29, else 30)
    // have passed, and one that misses that deadline drops the link, reported as a lost peer.
    // Messages keep their order either way.
    int32_t SendMessage(const uint8_t* bytes, int32_t length, int32_t seconds);

    // The main loop's step, and the idle time long computations give the link.
    void EventLoopStep();
    void Idle();

    State LinkState() const { return state_; }
    bool HasEndpoint() const { return endpoint_ != nullptr; }
    // The port the endpoint is bound to (a host listening on port 0 gets one from the system).
    uint16_t LocalPort() const;
    int32_t SendWindow() const { return sendWindow_; }
    bool WindowRequested() const { return windowRequested_; }
    // Bytes of the messages waiting for a window.
    int32_t WaitingBytes() const { return waitingBytes_; }

  private:
    static void OnEndpointEvent(platform::TcpEndpoint* endpoint, void* context, int32_t code,
                                platform::TcpEndpoint* cookie);
    void ReceiveIntoRing();
    int32_t RingUsed() const;
    int32_t MoveRingToParseBuffer();
    void ParseRecords();
    // Takes the grants and window requests that stand behind the records in hand, so that a send
    // waiting inside a message handler sees its grant; they are left as keep-alives.
    void TakeControlRecordsAhead();
    // Puts messages that waited for a window into the send buffer, in order.
    void SendWaitingMessages();
    int32_t QueueNow(const uint8_t* bytes, int32_t length);
    bool QueueControl(uint8_t type, uint32_t value);
    void AppendRecord(uint8_t type, uint32_t value, const uint8_t* payload, int32_t length);
    void Flush();
    void KeepAlive();
    // Closes the connection (or a listener without one), leaving a held listener be.
    void CloseConnection();
    void CloseHeldListener();
    // The stream's state as it is before anything was sent or received.
    void ResetStream();
    // Drops the link after a record no peer of ours sends, or a message that missed its
    // deadline: it is reported as a lost peer.
    void FailProtocol();
    static uint32_t Deadline(int32_t seconds);

    platform::TcpEndpoint* endpoint_ = nullptr;
    // The listener the connected peer came through, held until the host keeps the peer, so that a
    // connection that goes away before it (a stray one) leaves the host listening.
    platform::TcpEndpoint* heldListener_ = nullptr;
    // The connection ended because the peer went away (not by a breach of the protocol).
    bool peerLeft_ = false;
    bool closing_ = false;
    State state_ = kIdle;
    bool windowRequested_ = false;
    // A window request arrived when no grant could be queued: it is answered on a later step.
    bool answerOwed_ = false;
    bool parsing_ = false;
    // Where the records after the one being handed to the message handler start.
    int32_t parseNext_ = 0;
    // When the record that stands unfinished in the parse buffer began to come in.
    uint32_t recordStart_ = 0;
    int32_t sendWindow_ = kBufferBytes;
    uint32_t lastSend_ = 0;
    uint32_t lastReceive_ = 0;
    std::unique_ptr<uint8_t[]> send_;
    int32_t sendFill_ = 0;
    std::unique_ptr<uint8_t[]> ring_;
    int32_t ringRead_ = 0;
    int32_t ringWrite_ = 0;
    std::unique_ptr<uint8_t[]> parse_;
    int32_t parseFill_ = 0;
    struct WaitingMessage {
        std::vector<uint8_t> bytes;
        uint32_t deadline;
    };
    std::deque<WaitingMessage> waiting_;
    int32_t waitingBytes_ = 0;
    MessageHandler onMessage_;
    EventHandler onEvent_;
};

// The one link of the game, and the operations the rest of the game calls it by.
NetworkLink& TheNetworkLink();
// The machine's IPv4 addresses in turn (first octet in the low byte), then 0, then again.
uint32_t GetLocalIPAddress();
bool NetOpenSession(bool host, uint32_t address, uint32_t port, NetworkLink::MessageHandler onMessage,
                    NetworkLink::EventHandler onEvent);
void NetCloseEndpoint();
void NetKeepPeer();
void NetFlushAndClose(int32_t seconds);
bool NetIsConnected();
int32_t NetQueueMessage(const uint8_t* bytes, int32_t length);
int32_t NetSendMessage(const uint8_t* bytes, int32_t length, int32_t seconds);
void NetEventLoopStep();
void NetIdle();
