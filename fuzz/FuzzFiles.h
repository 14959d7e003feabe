#pragma once
// Where a fuzz target puts the bytes it hands to a loader that reads files: a folder of this
// process's own, made once with an unpredictable name and only our permissions, so that nobody
// else can plant a file or a link at the path the target writes. Removed when the process ends.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

inline std::string PrivateFuzzPath(const std::string& name)
{
    static const std::string folder = [] {
        // Memory-backed when the system has such a folder: targets write files for every input,
        // and a disk's journal would cost more than the reading they exercise.
        const char* fromEnvironment = std::getenv("TMPDIR");
        std::string base = "/tmp";
        if (fromEnvironment && fromEnvironment[0] == '/')
            base = fromEnvironment;
        else if (::access("/dev/shm", W_OK | X_OK) == 0)
            base = "/dev/shm";
        std::string pattern = base + "/kestrin-fuzz-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data()))
            std::abort();
        static std::string made;
        made = buffer.data();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return made;
    }();
    return folder + "/" + name;
}

// Writes the fuzzer's bytes to a path of the private folder; false when the file cannot be made.
// Plain system calls: a stream library's buffers would cost more than the bytes.
inline bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, data + done, size - done);
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    return ::close(fd) == 0 && done == size;
}

// The whole of a file a loader wrote, empty when it cannot be read.
inline std::vector<uint8_t> ReadFuzzFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    uint8_t chunk[16384];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    ::close(fd);
    return bytes;
}

// Opens the stream to write the file at the path from its start, in the mode. Unlike a save,
// the file is written in place, without the copy beside it, its sync and its rename: a target
// writes thousands of files a second and none of them needs to survive a power cut.
template <typename Stream> bool OpenFuzzFileForWriting(Stream& stream, const std::string& path, uint32_t mode)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd >= 0 && stream.Open(fd, path.c_str(), mode);
}

// A broken invariant is a finding: say which check it was and stop, so that the fuzzer keeps the
// input.
inline void FuzzCheck(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (condition)
        return;
    std::fprintf(stderr, "Fuzz check failed at %s:%d\n", file, line);
    std::abort();
}
