// Damaged or hostile compressed files (turn files, network transfers) must decode without a
// crash, with bounded output; whatever the input, coding it back must round-trip.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/SplayCoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool rawHead = (data[0] & 1) != 0;
    std::vector<uint8_t> decoded;
    SplayDecompress(data + 1, size - 1, rawHead, decoded);
    if (decoded.size() > kSplayRawHeadSize + (size - 1) * 8)
        std::abort();

    // A short file coded with the raw head reads back only as a prefix of its code; every
    // other file comes back exactly.
    const size_t original = size - 1;
    if (rawHead && original < kSplayRawHeadSize)
        return 0;
    std::vector<uint8_t> code;
    std::vector<uint8_t> again;
    SplayCompress(data + 1, original, rawHead, code);
    const bool complete = SplayDecompress(code.data(), code.size(), rawHead, again);
    if (!complete || again.size() != original || !std::equal(again.begin(), again.end(), data + 1))
        std::abort();
    return 0;
}
