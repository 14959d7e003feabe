#include "framework/PosixFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool WriteAllToFile(int fd, const void* data, size_t n)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t written = ::write(fd, bytes, n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

int64_t ReadFromFile(int fd, void* data, size_t n)
{
    ssize_t got;
    do
        got = ::read(fd, data, n);
    while (got < 0 && errno == EINTR);
    return got;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
