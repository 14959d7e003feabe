// Whole-file compression of a typical game-state stream, beside zlib at level 6 on the same
// input: speed in bytes per second and the ratio of coded to original size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/SplayCoder.h"

namespace {
// The high byte goes first, so 4306 (0x10D2) is stored as 10 D2 whatever the host's byte order.
// PutU32 and PutFloat end here too, which makes each multi-byte value in the stream big-endian.
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, static_cast<uint16_t>(v >> 16));
    PutU16(out, static_cast<uint16_t>(v));
}

void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    // Copying the bits with memcpy reads the float's representation without breaking the aliasing
    // rules, as a pointer cast would.
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

// One length byte, then the characters without a terminator: "HQ" becomes 02 48 51. A name must
// stay under 256 characters, or the length byte would wrap while the whole text was still written.
void PutName(std::vector<uint8_t>& out, const char* name)
{
    out.push_back(static_cast<uint8_t>(std::strlen(name)));
    out.insert(out.end(), name, name + std::strlen(name));
}

// About 1 MB shaped like a saved battle: a head, terrain grids of smooth heights and clustered
// terrain codes, then unit records of names, positions, small counters and zero padding.
const std::vector<uint8_t>& TypicalStream()
{
    // Built on the first call and then shared by reference, so both coders work on the same bytes
    // and the building stays out of the timed loops.
    static const std::vector<uint8_t> stream = [] {
        std::vector<uint8_t> out;
        uint32_t seed = 12345;
        auto next = [&seed] {
            // Unsigned arithmetic wraps modulo 2^32, so overflow is well defined here. The result
            // takes bits 16 to 30, giving 0 to 32767, because the low bits of such a generator
            // repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7FFF;
        };
        out.reserve(size_t(1) << 20);
        for (char c : {'q', 'v', 'e', '0'})
            out.push_back(static_cast<uint8_t>(c));
        PutU32(out, 4306);
        const int side = 320;
        for (int row = 0; row < side; ++row) {
            for (int column = 0; column < side; ++column) {
                // The height lies between 19 and 63, so ten times it stays within 190 to 630 and
                // fits 16 bits. The random 0 to 2 keeps neighbouring values from being perfectly
                // smooth.
                const double h = 40 + 12 * std::sin(row * 0.05) + 9 * std::cos(column * 0.07) + (next() % 3);
                PutU16(out, static_cast<uint16_t>(h * 10));
            }
        }
        // Codes go in runs of seven cells: every fifth run is random from 0 to 11, the others
        // repeat the row number modulo 4. In row 0, cells 0 to 6 are random and cells 7 to 34 are
        // 0.
        for (int i = 0; i < side * side; ++i)
            out.push_back(static_cast<uint8_t>(((i / 7) % 5 == 0 ? next() % 12 : (i / side) % 4)));
        const char* names[] = {"Rifle Squad", "MG Team", "Mortar Team", "Tank",
                               "Half-track",  "HQ",      "Gun Crew"};
        // The head and grids take 8 + 204800 + 102400 = 307208 bytes, so unit records fill about
        // 70% of the stream. A record is 46 bytes plus its name field: 49 for "HQ", 58 for "Rifle
        // Squad".
        while (out.size() < (size_t(1) << 20)) {
            PutName(out, names[next() % 7]);
            PutFloat(out, static_cast<float>(next() % 2000) * 0.5f);
            PutFloat(out, static_cast<float>(next() % 2000) * 0.5f);
            PutU16(out, static_cast<uint16_t>(next() % 360));
            for (int k = 0; k < 12; ++k)
                out.push_back(static_cast<uint8_t>(next() % 8));
            out.insert(out.end(), 24, 0);
        }
        // The last record may run past the limit, so it is cut to leave exactly 1048576 bytes.
        out.resize(size_t(1) << 20);
        return out;
    }();
    return stream;
}

void SplayCompressBench(benchmark::State& state)
{
    const auto& input = TypicalStream();
    std::vector<uint8_t> code;
    for (auto _ : state) {
        SplayCompress(input.data(), input.size(), true, code);
        benchmark::DoNotOptimize(code.data());
    }
    // Speed counts uncompressed bytes, in the decompressing benchmarks as well, so the four rates
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
    state.counters["ratio"] = double(code.size()) / double(input.size());
}

void SplayDecompressBench(benchmark::State& state)
{
    const auto& input = TypicalStream();
    std::vector<uint8_t> code, back;
    SplayCompress(input.data(), input.size(), true, code);
    for (auto _ : state) {
        SplayDecompress(code.data(), code.size(), true, back);
        benchmark::DoNotOptimize(back.data());
    }
    // Compared once after the loop, so the check adds nothing to the measured time.
    if (back != input)
        state.SkipWithError("round trip failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
    state.counters["ratio"] = double(code.size()) / double(input.size());
}

void ZlibCompressBench(benchmark::State& state)
{
    const auto& input = TypicalStream();
    std::vector<uint8_t> code(compressBound(static_cast<uLong>(input.size())));
    uLongf size = 0;
    for (auto _ : state) {
        // compress2 reads the capacity from size and overwrites it with the coded length, so the
        // capacity is put back before each pass.
        size = static_cast<uLongf>(code.size());
        compress2(code.data(), &size, input.data(), static_cast<uLong>(input.size()), 6);
        benchmark::DoNotOptimize(code.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
    // The vector keeps its worst-case length from compressBound, so the coded length has to come
    // from size.
    state.counters["ratio"] = double(size) / double(input.size());
}

void ZlibDecompressBench(benchmark::State& state)
{
    const auto& input = TypicalStream();
    std::vector<uint8_t> code(compressBound(static_cast<uLong>(input.size())));
    uLongf size = static_cast<uLongf>(code.size());
    compress2(code.data(), &size, input.data(), static_cast<uLong>(input.size()), 6);
    std::vector<uint8_t> back(input.size());
    for (auto _ : state) {
        // Capacity going in, decoded length coming out, so it is set afresh for each pass.
        uLongf backSize = static_cast<uLongf>(back.size());
        uncompress(back.data(), &backSize, code.data(), size);
        benchmark::DoNotOptimize(back.data());
    }
    if (back != input)
        state.SkipWithError("round trip failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
    state.counters["ratio"] = double(size) / double(input.size());
}
} // namespace

BENCHMARK(SplayCompressBench)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibCompressBench)->Unit(benchmark::kMillisecond);
BENCHMARK(SplayDecompressBench)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibDecompressBench)->Unit(benchmark::kMillisecond);
