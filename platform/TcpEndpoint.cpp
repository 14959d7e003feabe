#include "platform/TcpEndpoint.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace platform {
namespace {
sockaddr_in SocketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // First octet in the low byte: the bytes in memory order are the address in network order.
    const uint8_t octets[4] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                               static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 24)};
    static_assert(sizeof(where.sin_addr.s_addr) == sizeof(octets));
    std::memcpy(&where.sin_addr.s_addr, octets, sizeof(octets));
    return where;
}

uint32_t PackedAddress(const in_addr& address)
{
    uint8_t octets[4];
    std::memcpy(octets, &address.s_addr, sizeof(octets));
    return static_cast<uint32_t>(octets[0]) | (static_cast<uint32_t>(octets[1]) << 8) |
           (static_cast<uint32_t>(octets[2]) << 16) | (static_cast<uint32_t>(octets[3]) << 24);
}

int NewStreamSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        // Game messages are small and answered at once: they go out without waiting to fill a
        // packet.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
    return fd;
}

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS || error == ENOTCONN ||
           error == EINTR;
}
} // namespace

TcpEndpoint::TcpEndpoint(int fd, bool listener, EndpointCallback callback, void* context)
    : fd_(fd), listener_(listener), callback_(callback), context_(context)
{
}

TcpEndpoint::~TcpEndpoint()
{
    if (fd_ >= 0)
        ::close(fd_);
}

TcpEndpoint* TcpEndpoint::Listen(uint32_t address, uint16_t port, EndpointCallback callback, void* context)
{
    const int fd = NewStreamSocket();
    if (fd < 0)
        return nullptr;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    const sockaddr_in where = SocketAddress(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0 || ::listen(fd, 2) != 0) {
        ::close(fd);
        return nullptr;
    }
    return new TcpEndpoint(fd, true, callback, context);
}

TcpEndpoint* TcpEndpoint::Connect(uint32_t address, uint16_t port, EndpointCallback callback, void* context)
{
    if (address == 0 || port == 0)
        return nullptr;
    const int fd = NewStreamSocket();
    if (fd < 0)
        return nullptr;
    const sockaddr_in where = SocketAddress(address, port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return nullptr;
    }
    return new TcpEndpoint(fd, false, callback, context);
}

void TcpEndpoint::Idle()
{
    pollfd watch{fd_, POLLIN, 0};
    if (::poll(&watch, 1, 0) <= 0)
        return;
    if (listener_) {
        if (!(watch.revents & POLLIN))
            return;
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer < 0)
            return;
        const int on = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        auto* cookie = new TcpEndpoint(peer, false, nullptr, nullptr);
        // The callback accepts or rejects the cookie before it returns; this listener may be
        // retired by it, so nothing of it is touched afterwards.
        if (callback_)
            callback_(this, context_, kConnectionRequest, cookie);
        else
            RejectConnection(cookie);
        return;
    }
    if ((watch.revents & POLLIN) && callback_)
        callback_(this, context_, kStreamData, nullptr);
    // A connection that failed, was reset or was ended by the peer once its bytes were taken.
    bool died = broken_;
    if (!died && (watch.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(watch.revents & POLLIN))
        died = true;
    if (died && callback_) {
        broken_ = true;
        callback_(this, context_, kEndpointDied, nullptr);
    }
}

int32_t TcpEndpoint::Send(const uint8_t* bytes, int32_t length)
{
    if (broken_ || listener_ || length <= 0)
        return broken_ ? -1 : 0;
    const ssize_t sent = ::send(fd_, bytes, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0)
        return static_cast<int32_t>(sent);
    if (WouldBlock(errno))
        return 0;
    broken_ = true;
    return -1;
}

int32_t TcpEndpoint::Receive(uint8_t* buffer, int32_t capacity)
{
    if (broken_ || listener_ || capacity <= 0)
        return broken_ ? -1 : 0;
    const ssize_t got = ::recv(fd_, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT);
    if (got > 0)
        return static_cast<int32_t>(got);
    if (got < 0 && WouldBlock(errno))
        return 0;
    broken_ = true;
    return -1;
}

uint16_t TcpEndpoint::LocalPort() const
{
    sockaddr_in where{};
    socklen_t size = sizeof(where);
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&where), &size) != 0)
        return 0;
    return ntohs(where.sin_port);
}

void TcpEndpoint::AcceptConnection(TcpEndpoint* cookie, EndpointCallback callback, void* context)
{
    if (!cookie)
        return;
    cookie->callback_ = callback;
    cookie->context_ = context;
    if (callback)
        callback(cookie, context, kAcceptComplete, nullptr);
}

void TcpEndpoint::RejectConnection(TcpEndpoint* cookie)
{
    delete cookie;
}

void TcpEndpoint::Close(TcpEndpoint* endpoint)
{
    if (!endpoint)
        return;
    ::close(endpoint->fd_);
    endpoint->fd_ = -1;
    if (endpoint->callback_)
        endpoint->callback_(endpoint, endpoint->context_, kCloseComplete, nullptr);
    delete endpoint;
}

uint32_t NextLocalIPv4Address()
{
    static size_t next = 0;
    std::vector<uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (const ifaddrs* item = list; item; item = item->ifa_next) {
            if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET || (item->ifa_flags & IFF_LOOPBACK) ||
                !(item->ifa_flags & IFF_UP))
                continue;
            addresses.push_back(
                PackedAddress(reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr));
        }
        ::freeifaddrs(list);
    }
    if (next >= addresses.size()) {
        next = 0;
        return 0;
    }
    return addresses[next++];
}

} // namespace platform
