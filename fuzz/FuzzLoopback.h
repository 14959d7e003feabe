#pragma once
// The peer's end of a link target: a plain socket on the loopback address, never any other.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// The loopback address as the link takes it (network byte order in a host word).
constexpr uint32_t kFuzzLoopback = 0x0100007F;

// A socket connected to the port on the loopback address; -1 when it cannot be made.
inline int ConnectToLoopback(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
