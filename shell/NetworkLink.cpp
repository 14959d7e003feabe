#include "shell/NetworkLink.h"

#include <algorithm>
#include <cstring>

#include "framework/NetworkService.h"
#include "platform/Clock.h"
#include "platform/TcpEndpoint.h"

namespace {
uint32_t NowSeconds()
{
    return platform::TickCount() / 1000;
}

uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}
} // namespace

NetworkLink::NetworkLink()
    : send_(new uint8_t[kBufferBytes]), ring_(new uint8_t[kRingBytes]), parse_(new uint8_t[kBufferBytes])
{
}

NetworkLink::~NetworkLink()
{
    CloseEndpoint();
}

uint32_t NetworkLink::Deadline(int32_t seconds)
{
    return NowSeconds() + static_cast<uint32_t>(seconds >= 1 && seconds <= 29 ? seconds : 30);
}

bool NetworkLink::OpenSession(bool host, uint32_t address, uint32_t port, MessageHandler onMessage,
                              EventHandler onEvent)
{
    if (endpoint_ || !onMessage || port > 0xFFFF)
        return false;
    CloseHeldListener();
    const auto where = static_cast<uint16_t>(port);
    platform::TcpEndpoint* endpoint =
        host ? platform::TcpEndpoint::Listen(address, where, OnEndpointEvent, this)
             : platform::TcpEndpoint::Connect(address, where, OnEndpointEvent, this);
    if (!endpoint)
        return false;
    endpoint_ = endpoint;
    closing_ = false;
    peerLeft_ = false;
    state_ = host ? kIdle : kConnected;
    ResetStream();
    onMessage_ = std::move(onMessage);
    onEvent_ = std::move(onEvent);
    return true;
}

void NetworkLink::ResetStream()
{
    windowRequested_ = false;
    answerOwed_ = false;
    sendWindow_ = kBufferBytes;
    lastSend_ = lastReceive_ = recordStart_ = NowSeconds();
    sendFill_ = 0;
    waiting_.clear();
    waitingBytes_ = 0;
    ringRead_ = ringWrite_ = 0;
    parseFill_ = 0;
}

void NetworkLink::CloseEndpoint()
{
    CloseHeldListener();
    CloseConnection();
}

void NetworkLink::CloseConnection()
{
    if (!endpoint_ || closing_)
        return;
    closing_ = true;
    if (state_ == kConnected)
        state_ = kIdle;
    platform::TcpEndpoint::Close(endpoint_);
}

void NetworkLink::CloseHeldListener()
{
    platform::TcpEndpoint* listener = heldListener_;
    heldListener_ = nullptr;
    platform::TcpEndpoint::Close(listener);
}

void NetworkLink::KeepPeer()
{
    CloseHeldListener();
}

bool NetworkLink::ListenAgain()
{
    if (!heldListener_ || !peerLeft_ || endpoint_)
        return false;
    endpoint_ = heldListener_;
    heldListener_ = nullptr;
    closing_ = false;
    peerLeft_ = false;
    state_ = kIdle;
    ResetStream();
    return true;
}

void NetworkLink::FlushAndClose(int32_t seconds)
{
    if (!endpoint_ || closing_)
        return;
    // A healthy peer takes the last bytes at once; one that does not read is not waited for
    // longer than any other wait on it, though the deadline is the caller's when it is shorter.
    const uint32_t deadline = Deadline(seconds);
    const uint32_t start = platform::TickCount();
    while ((sendFill_ > 0 || !waiting_.empty()) && IsConnected() && NowSeconds() < deadline &&
           platform::TickCount() - start < kLongestWaitMs) {
        SendWaitingMessages();
        Flush();
        if (sendFill_ > 0 || !waiting_.empty()) {
            endpoint_->Idle();
            TakeControlRecordsAhead();
            platform::Sleep(1);
        }
    }
    waiting_.clear();
    waitingBytes_ = 0;
    CloseEndpoint();
}

void NetworkLink::OnEndpointEvent(platform::TcpEndpoint* endpoint, void* context, int32_t code,
                                  platform::TcpEndpoint* cookie)
{
    auto* link = static_cast<NetworkLink*>(context);
    switch (code) {
    case platform::kConnectionRequest:
        // Only one peer is ever taken.
        if (link->endpoint_ && link->state_ == kIdle && !link->closing_ && endpoint == link->endpoint_)
            platform::TcpEndpoint::AcceptConnection(cookie, OnEndpointEvent, link);
        else
            platform::TcpEndpoint::RejectConnection(cookie);
        break;
    case platform::kStreamData:
        if (endpoint == link->endpoint_ && link->state_ == kConnected)
            link->ReceiveIntoRing();
        break;
    case platform::kAcceptComplete:
        // The connection replaces the listener, which stands aside until the host keeps the
        // peer, turning away whoever else knocks meanwhile.
        if (link->endpoint_ != endpoint)
            link->heldListener_ = link->endpoint_;
        link->endpoint_ = endpoint;
        link->state_ = kConnected;
        link->peerLeft_ = false;
        link->lastReceive_ = NowSeconds();
        break;
    case platform::kEndpointDied:
        if (endpoint == link->endpoint_) {
            link->state_ = kPeerDied;
            link->peerLeft_ = true;
        }
        break;
    case platform::kCloseComplete:
        if (endpoint == link->endpoint_) {
            link->closing_ = false;
            link->endpoint_ = nullptr;
        }
        break;
    default:
        break;
    }
}

int32_t NetworkLink::RingUsed() const
{
    return (ringWrite_ - ringRead_ + kRingBytes) % kRingBytes;
}

void NetworkLink::ReceiveIntoRing()
{
    if (RingUsed() == kBufferBytes)
        return;
    if (ringRead_ > ringWrite_) {
        const int32_t got = endpoint_->Receive(ring_.get() + ringWrite_, ringRead_ - ringWrite_ - 1);
        if (got > 0) {
            ringWrite_ += got;
            lastReceive_ = NowSeconds();
        }
        return;
    }
    // One byte always stays free, so the write position never catches the read position.
    const int32_t end = ringRead_ == 0 ? kRingBytes - 1 : kRingBytes;
    const int32_t got = endpoint_->Receive(ring_.get() + ringWrite_, end - ringWrite_);
    if (got <= 0)
        return;
    ringWrite_ += got;
    lastReceive_ = NowSeconds();
    if (ringWrite_ < kRingBytes)
        return;
    ringWrite_ = 0;
    if (ringRead_ < 2)
        return;
    const int32_t more = endpoint_->Receive(ring_.get(), ringRead_ - 1);
    if (more > 0) {
        ringWrite_ = more;
        lastReceive_ = NowSeconds();
    }
}

int32_t NetworkLink::MoveRingToParseBuffer()
{
    int32_t moved = 0;
    int32_t wanted = std::min(RingUsed(), kBufferBytes - parseFill_);
    while (wanted > 0) {
        const int32_t run = std::min(wanted, kRingBytes - ringRead_);
        std::memcpy(parse_.get() + parseFill_, ring_.get() + ringRead_, static_cast<size_t>(run));
        parseFill_ += run;
        ringRead_ = (ringRead_ + run) % kRingBytes;
        wanted -= run;
        moved += run;
    }
    return moved;
}

void NetworkLink::ParseRecords()
{
    // A message handler that sends can come back here through SendMessage: the records in hand
    // are parsed once, by the outer call.
    if (parsing_)
        return;
    parsing_ = true;
    int32_t at = 0;
    while (parseFill_ - at >= kRecordHead) {
        const uint8_t type = parse_[at];
        const uint32_t value = ReadBigEndian32(parse_.get() + at + 1);
        if (type == kDataRecord) {
            if (value < 1 || value > static_cast<uint32_t>(kMaxPayload)) {
                parsing_ = false;
                FailProtocol();
                return;
            }
            const auto length = static_cast<int32_t>(value);
            if (parseFill_ - at - kRecordHead < length)
                break;
            parseNext_ = at + kRecordHead + length;
            if (onMessage_)
                onMessage_(parse_.get() + at + kRecordHead, length);
            at = parseNext_;
            // A handler that gave up on the game closed the link: what follows is not for it.
            if (!endpoint_ || closing_)
                break;
            continue;
        }
        if (type < kDataRecord) {
            // No peer of ours sends it: the stream is out of step.
            parsing_ = false;
            FailProtocol();
            return;
        }
        if (type == kWindowRequest) {
            if (!QueueControl(kWindowGrant, static_cast<uint32_t>(kBufferBytes - RingUsed())))
                answerOwed_ = true;
        } else if (type == kWindowGrant) {
            windowRequested_ = false;
            // No ring of ours holds more than a buffer: a larger grant is held to that.
            sendWindow_ = static_cast<int32_t>(std::min(value, static_cast<uint32_t>(kBufferBytes)));
        }
        at += kRecordHead;
    }
    // A handler that dropped the link emptied the buffer under this loop.
    at = std::min(at, parseFill_);
    if (at > 0 || parseFill_ == 0)
        recordStart_ = NowSeconds();
    if (at > 0) {
        std::memmove(parse_.get(), parse_.get() + at, static_cast<size_t>(parseFill_ - at));
        parseFill_ -= at;
    }
    parseNext_ = 0;
    parsing_ = false;
}

void NetworkLink::TakeControlRecordsAhead()
{
    if (!endpoint_ || closing_)
        return;
    // Bytes are only added at the end: a payload being handled stays where it is.
    MoveRingToParseBuffer();
    int32_t at = parsing_ ? parseNext_ : 0;
    while (parseFill_ - at >= kRecordHead) {
        uint8_t& type = parse_[at];
        const uint32_t value = ReadBigEndian32(parse_.get() + at + 1);
        if (type == kDataRecord) {
            // A broken length is the outer parse's to report.
            if (value < 1 || value > static_cast<uint32_t>(kMaxPayload) ||
                parseFill_ - at - kRecordHead < static_cast<int32_t>(value))
                return;
            at += kRecordHead + static_cast<int32_t>(value);
            continue;
        }
        if (type < kDataRecord)
            return;
        if (type == kWindowGrant) {
            windowRequested_ = false;
            sendWindow_ = static_cast<int32_t>(std::min(value, static_cast<uint32_t>(kBufferBytes)));
            type = kKeepAlive;
        } else if (type == kWindowRequest &&
                   QueueControl(kWindowGrant, static_cast<uint32_t>(kBufferBytes - RingUsed()))) {
            type = kKeepAlive;
        }
        at += kRecordHead;
    }
}

void NetworkLink::FailProtocol()
{
    waiting_.clear();
    waitingBytes_ = 0;
    // The stream can no longer be cut into records: nothing after this point can be trusted.
    parseFill_ = 0;
    ringRead_ = ringWrite_ = 0;
    if (endpoint_ && !closing_) {
        closing_ = true;
        platform::TcpEndpoint::Close(endpoint_);
        state_ = kPeerDied;
    }
}

void NetworkLink::AppendRecord(uint8_t type, uint32_t value, const uint8_t* payload, int32_t length)
{
    uint8_t* out = send_.get() + sendFill_;
    out[0] = type;
    out[1] = static_cast<uint8_t>(value >> 24);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 8);
    out[4] = static_cast<uint8_t>(value);
    if (length > 0)
        std::memcpy(out + kRecordHead, payload, static_cast<size_t>(length));
    sendFill_ += kRecordHead + length;
}

bool NetworkLink::QueueControl(uint8_t type, uint32_t value)
{
    if (kBufferBytes - sendFill_ < kRecordHead)
        return false;
    // Control records go out whatever the window: with both windows spent (both sides uploading
    // at once) neither could otherwise send the grant the other waits for, and a window granted
    // too small to carry the request for more would hold the link still for good. The bytes
    // of grants and keep-alives are given back to the window, which Flush charges for every byte
    // sent; a request's are the five that data leave free in it. Were keep-alives charged, a
    // window left with its last few bytes after an upload would be spent by a quiet orders phase
    // (nothing asks for more until data wait), the keep-alives would stop and the peer would
    // time the link out. Nothing drifts for it: the receiver grants the free space its ring
    // really has, so each grant sets the window afresh, and bytes beyond the ring's room wait in
    // the stream until it has some, never lost.
    if (type != kWindowRequest)
        sendWindow_ += kRecordHead;
    AppendRecord(type, value, nullptr, 0);
    Flush();
    return true;
}

void NetworkLink::Flush()
{
    if (!IsConnected() || sendFill_ == 0)
        return;
    const int32_t sent = endpoint_->Send(send_.get(), sendFill_);
    if (sent <= 0)
        return;
    std::memmove(send_.get(), send_.get() + sent, static_cast<size_t>(sendFill_ - sent));
    sendFill_ -= sent;
    // The window counts every byte put on the wire, whatever its record.
    sendWindow_ -= sent;
    lastSend_ = NowSeconds();
}

void NetworkLink::KeepAlive()
{
    if (NowSeconds() - lastSend_ > kKeepAliveSeconds && QueueControl(kKeepAlive, 0))
        lastSend_ = NowSeconds();
}

int32_t NetworkLink::QueueNow(const uint8_t* bytes, int32_t length)
{
    // Five bytes of the window are held back for the request that asks for more.
    if (windowRequested_ || sendFill_ + length + kRecordHead > sendWindow_ - kRecordHead) {
        if (!windowRequested_ && QueueControl(kWindowRequest, 0))
            windowRequested_ = true;
        return kNetNoRoom;
    }
    if (length + kRecordHead > kBufferBytes - sendFill_) {
        Flush();
        if (length + kRecordHead > kBufferBytes - sendFill_)
            return kNetNoRoom;
    }
    AppendRecord(kDataRecord, static_cast<uint32_t>(length), bytes, length);
    Flush();
    return kNetSent;
}

int32_t NetworkLink::QueueMessage(const uint8_t* bytes, int32_t length)
{
    if (!IsConnected())
        return kNetNotConnected;
    if (!bytes || length <= 0)
        return kNetBadArguments;
    if (length > kMaxPayload)
        return kNetTooLarge;
    // Nothing overtakes a message that waits for a window.
    SendWaitingMessages();
    if (!waiting_.empty())
        return kNetNoRoom;
    return QueueNow(bytes, length);
}

void NetworkLink::SendWaitingMessages()
{
    while (!waiting_.empty() && IsConnected()) {
        WaitingMessage& first = waiting_.front();
        const auto length = static_cast<int32_t>(first.bytes.size());
        if (QueueNow(first.bytes.data(), length) == kNetSent) {
            waitingBytes_ -= length;
            waiting_.pop_front();
            continue;
        }
        if (NowSeconds() >= first.deadline)
            FailProtocol();
        return;
    }
}

int32_t NetworkLink::SendMessage(const uint8_t* bytes, int32_t length, int32_t seconds)
{
    // Not a wait to the deadline and then no room: the grant that ends the wait comes in behind
    // the records of the message being handled, which only the main loop parses, so such a wait
    // would hold the game still for up to half a minute and then lose the message, and a game
    // message lost leaves the two machines in states that never meet again (a computing side
    // waiting for a transfer's receipt waits for good). Either it goes, in order, or the link is
    // dropped and both players are told.
    const uint32_t deadline = Deadline(seconds);
    const uint32_t start = platform::TickCount();
    for (;;) {
        const int32_t result = QueueMessage(bytes, length);
        if (result != kNetNoRoom)
            return result;
        if (!waiting_.empty() || platform::TickCount() - start >= kLongestWaitMs)
            break;
        Flush();
        // The grant that ends the wait arrives on the same stream, maybe behind messages not
        // yet handled: it is taken now, the messages themselves wait for the main loop.
        if (endpoint_ && !closing_)
            endpoint_->Idle();
        TakeControlRecordsAhead();
        platform::Sleep(1);
    }
    // The game's loop goes on; the message goes out in its turn from the loop's steps.
    if (waitingBytes_ + length > kMaxWaitingBytes) {
        FailProtocol();
        return kNetNotConnected;
    }
    waiting_.push_back(WaitingMessage{std::vector<uint8_t>(bytes, bytes + length), deadline});
    waitingBytes_ += length;
    return kNetSent;
}

void NetworkLink::EventLoopStep()
{
    if (state_ == kPeerDied && endpoint_) {
        // What the peer sent before it went is still delivered.
        MoveRingToParseBuffer();
        ParseRecords();
        CloseConnection();
    }
    if (state_ == kPeerDied || state_ == kTimedOut) {
        const bool died = state_ == kPeerDied;
        state_ = kIdle;
        if (onEvent_)
            onEvent_(died);
        // Unless the game listens on, the listener goes with its peer.
        CloseHeldListener();
        return;
    }
    if (!endpoint_ || closing_)
        return;
    endpoint_->Idle();
    if (heldListener_)
        heldListener_->Idle();
    if (!endpoint_ || state_ == kPeerDied)
        return;
    MoveRingToParseBuffer();
    // A request that found no room in the send buffer is answered as soon as there is some.
    if (answerOwed_ && QueueControl(kWindowGrant, static_cast<uint32_t>(kBufferBytes - RingUsed())))
        answerOwed_ = false;
    ParseRecords();
    if (!endpoint_ || state_ != kConnected)
        return;
    SendWaitingMessages();
    if (!endpoint_ || state_ != kConnected)
        return;
    Flush();
    KeepAlive();
    const uint32_t now = NowSeconds();
    if (now - lastReceive_ > kSilenceSeconds || (parseFill_ > 0 && now - recordStart_ > kRecordSeconds)) {
        state_ = kTimedOut;
        CloseConnection();
    }
}

void NetworkLink::Idle()
{
    if (!IsConnected())
        return;
    KeepAlive();
    // Long computations would otherwise be taken for a silent peer, or a slow record.
    lastReceive_ = recordStart_ = NowSeconds();
    endpoint_->Idle();
}

uint16_t NetworkLink::LocalPort() const
{
    return endpoint_ ? endpoint_->LocalPort() : 0;
}

NetworkLink& TheNetworkLink()
{
    static NetworkLink link;
    return link;
}

uint32_t GetLocalIPAddress()
{
    return platform::NextLocalIPv4Address();
}

bool NetOpenSession(bool host, uint32_t address, uint32_t port, NetworkLink::MessageHandler onMessage,
                    NetworkLink::EventHandler onEvent)
{
    if (!TheNetworkLink().OpenSession(host, address, port, std::move(onMessage), std::move(onEvent)))
        return false;
    gNetworkService.step = NetEventLoopStep;
    gNetworkService.close = NetCloseEndpoint;
    return true;
}

void NetCloseEndpoint()
{
    TheNetworkLink().CloseEndpoint();
}

void NetKeepPeer()
{
    TheNetworkLink().KeepPeer();
}

void NetFlushAndClose(int32_t seconds)
{
    TheNetworkLink().FlushAndClose(seconds);
}

bool NetIsConnected()
{
    return TheNetworkLink().IsConnected();
}

int32_t NetQueueMessage(const uint8_t* bytes, int32_t length)
{
    return TheNetworkLink().QueueMessage(bytes, length);
}

int32_t NetSendMessage(const uint8_t* bytes, int32_t length, int32_t seconds)
{
    return TheNetworkLink().SendMessage(bytes, length, seconds);
}

void NetEventLoopStep()
{
    TheNetworkLink().EventLoopStep();
}

void NetIdle()
{
    TheNetworkLink().Idle();
}
