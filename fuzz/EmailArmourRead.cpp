// E-mail turn files come from outside: any text must be refused or read without a crash, and
// nothing may be left in the temporary folder either way.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "fuzz/FuzzFiles.h"

namespace {
std::string InputPath()
{
    return PrivateFuzzPath("armour.txt");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = InputPath();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    FileStream stream;
    if (stream.OpenPath(path.c_str(), false, 9)) {
        std::vector<uint8_t> decoded(stream.GetSize());
        stream.ReadBytes(decoded.data(), static_cast<int32_t>(decoded.size()));
    }
    stream.Close();
    ::unlink(path.c_str());
    return 0;
}
