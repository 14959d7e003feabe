#pragma once
// Where a fuzz target puts the bytes it hands to a loader that reads files: a folder of this
// process's own, made once with an unpredictable name and only our permissions, so that nobody
// else can plant a file or a link at the path the target writes. Removed when the process ends.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

inline std::string PrivateFuzzPath(const std::string& name)
{
    static const std::string folder = [] {
        const char* fromEnvironment = std::getenv("TMPDIR");
        const std::string base = (fromEnvironment && fromEnvironment[0] == '/') ? fromEnvironment : "/tmp";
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
inline bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return true;
}

// The whole of a file a loader wrote, empty when it cannot be read.
inline std::vector<uint8_t> ReadFuzzFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    return bytes;
}

// A broken invariant is a finding: stop so that the fuzzer keeps the input.
inline void FuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}
