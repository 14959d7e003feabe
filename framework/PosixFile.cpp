#include "framework/PosixFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

bool gDiskFull = false;

// A temporary file younger than this may belong to a save that is only starting (s).
constexpr time_t kJunkQuietTime = 60;

bool HasJunkName(const char* name)
{
    const size_t prefix = std::strlen(kJunkFilePrefix);
    if (std::strncmp(name, kJunkFilePrefix, prefix) != 0 || name[prefix] == '\0')
        return false;
    for (const char* c = name + prefix; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z')))
            return false;
    return true;
}

} // namespace

bool WriteAllToFile(int fd, const void* data, size_t n)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (gDiskFull && n > 0) {
        errno = ENOSPC;
        return false;
    }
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

void SimulateFullDisk(bool on)
{
    gDiskFull = on;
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

int OpenOrdinaryFileForReading(const char* path)
{
    // Without O_NONBLOCK opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void HoldJunkFile(int fd)
{
    // Advisory: only our own start-up clean-up asks.
    ::flock(fd, LOCK_EX | LOCK_NB);
}

int RemoveStaleJunkFiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    const int folderFd = ::dirfd(dir);
    const time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!HasJunkName(entry->d_name))
            continue;
        const int fd =
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        const bool stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                           now - info.st_mtime >= kJunkQuietTime && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

int RemoveUnheldFiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    const int folderFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const int fd =
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        const bool unheld = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                            ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (unheld && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

int FileReadProblem(const char* path)
{
    struct stat info;
    if (::stat(path, &info) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? 0 : errno;
    if (!S_ISREG(info.st_mode))
        return -1;
    return ::access(path, R_OK) == 0 ? 0 : errno;
}

int FileWriteProblem(const char* path)
{
    struct stat info;
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode))
        return -1;
    std::string folder(path);
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}
