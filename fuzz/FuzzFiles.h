#pragma once
// Where a fuzz target puts the bytes it hands to a loader that reads files: a folder of this
// process's own, made once with an unpredictable name and only our permissions, so that nobody
// else can plant a file or a link at the path the target writes. Removed when the process ends.
#include <stdlib.h>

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
