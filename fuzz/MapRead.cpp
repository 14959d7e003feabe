// Maps arrive inside saved games, e-mail turns and network transfers: any bytes must be refused
// or read without a crash, and a map that was read must write a stream that reads again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/FileStream.h"
#include "framework/Random.h"
#include "fuzz/FuzzFiles.h"
#include "map/Battlefield.h"

namespace {
std::string PathFor(const char* what)
{
    return PrivateFuzzPath(std::string("map-") + what);
}

Battlefield* ReadMap(const std::string& path)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return nullptr;
    SeedRandom(1);
    Battlefield* map = Battlefield::CreateFromStream(in);
    in.Close();
    return map;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = PathFor("in");
    static const std::string output = PathFor("out");
    FILE* file = std::fopen(input.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (Battlefield* map = ReadMap(input)) {
        FileStream out;
        if (out.OpenPath(output.c_str(), true, 0)) {
            map->Write(out);
            if (out.Close()) {
                Battlefield* again = ReadMap(output);
                if (!again)
                    std::abort();
                delete again;
            }
        }
        delete map;
        ::unlink(output.c_str());
    }
    ::unlink(input.c_str());
    return 0;
}
