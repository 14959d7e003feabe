// Grids arrive in saved games and scenarios: any head must be refused or read without a crash,
// and a grid that was read must write back the bytes it came from.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/Array2D.h"
#include "framework/FileStream.h"
#include "fuzz/FuzzFiles.h"

namespace {
std::string PathFor(const char* what)
{
    return PrivateFuzzPath(std::string("grid-") + what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = PathFor("in");
    static const std::string output = PathFor("out");
    if (!WriteFuzzFile(input, data, size))
        return 0;
    Array2D grid;
    FileStream in;
    bool read = false;
    if (in.OpenPath(input.c_str(), false, 0)) {
        grid.Read(in);
        read = !in.HasError();
    }
    in.Close();
    if (read) {
        uint32_t rows = 0, columns = 0;
        grid.GetDimensions(rows, columns);
        if (uint64_t(rows) * columns != grid.Count())
            std::abort();
        FileStream out;
        if (out.OpenPath(output.c_str(), true, 0)) {
            grid.Write(out);
            if (out.Close()) {
                const std::vector<uint8_t> written = ReadFuzzFile(output);
                if (written.size() > size || std::memcmp(written.data(), data, written.size()) != 0)
                    std::abort();
            }
        }
        ::unlink(output.c_str());
    }
    ::unlink(input.c_str());
    return 0;
}
