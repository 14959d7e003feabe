#include "dev/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "framework/PString.h"

namespace {

constexpr int kFirstUsageLine = 31020;
constexpr int kLastUsageLine = 31026;

bool ParseFrames(const char* text, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0)
        return false;
    out = value;
    return true;
}

} // namespace

bool ParseDevSwitches(int argc, const char* const* argv, DevSwitches& out)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--windowed") == 0)
            out.windowed = true;
        else if (std::strcmp(arg, "--headless") == 0)
            out.headless = true;
        else if (std::strcmp(arg, "--demo") == 0)
            out.demo = true;
        else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
            out.help = true;
        else if (std::strcmp(arg, "--frames") == 0 && i + 1 < argc && ParseFrames(argv[i + 1], out.frames))
            ++i;
        else
            return false;
    }
    return true;
}

void PrintUsage(std::FILE* to)
{
    for (int id = kFirstUsageLine; id <= kLastUsageLine; ++id) {
        PString255 line;
        line.LoadResource(id);
        std::fprintf(to, "%s\n", line.CString());
    }
}
