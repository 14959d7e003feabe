#include "framework/Haval.h"

#include <cstring>

#include "framework/PString.h"

namespace {
// The initial chaining words and the pass constants are consecutive 32-bit words of the
// fraction of pi.
constexpr uint32_t kInitial[8] = {0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344,
                                  0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89};
constexpr uint32_t kPass2[32] = {
    0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917,
    0x9216D5D9, 0x8979FB1B, 0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96,
    0xBA7C9045, 0xF12C7F99, 0x24A19947, 0xB3916CF7, 0x0801F2E2, 0x858EFC16, 0x636920D8, 0x71574E69,
    0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658, 0x718BCD58, 0x82154AEE, 0x7B54A41D, 0xC25A59B5};
constexpr uint32_t kPass3[32] = {
    0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0, 0xCA417918, 0xB8DB38EF, 0x8E79DCB0, 0x603A180E,
    0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27, 0x78AF2FDA, 0x55605C60, 0xE65525F3, 0xAA55AB94,
    0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6, 0xB4CC5C34, 0x1141E8CE, 0xA15486AF, 0x7C72E993,
    0xB3EE1411, 0x636FBC2A, 0x2BA9C55D, 0x741831F6, 0xCE5C3E16, 0x9B87931E, 0xAFD6BA33, 0x6C24CF5C};
// The order in which passes 2 and 3 take the block's words (pass 1 takes them in turn).
constexpr uint8_t kOrder2[32] = {5,  14, 26, 18, 11, 28, 7,  16, 0,  23, 20, 22, 1, 10, 4,  8,
                                 30, 3,  21, 9,  17, 24, 29, 6,  19, 12, 15, 13, 2, 25, 31, 27};
constexpr uint8_t kOrder3[32] = {19, 9,  4, 20, 28, 17, 8,  22, 29, 14, 25, 12, 24, 30, 16, 26,
                                 31, 15, 7, 3,  1,  0,  18, 27, 13, 6,  21, 10, 23, 11, 5,  2};
// Version 1, 3 passes, 256-bit output, as the two bytes before the length.
constexpr uint8_t kParameterBytes[2] = {0x19, 0x40};

uint32_t RotateRight(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// The Boolean functions of the passes, on (x6, ..., x0).
uint32_t F1(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0)
{
    return (x1 & x4) ^ (x2 & x5) ^ (x3 & x6) ^ (x0 & x1) ^ x0;
}

uint32_t F2(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0)
{
    return (x1 & x2 & x3) ^ (x2 & x4 & x5) ^ (x1 & x2) ^ (x1 & x4) ^ (x2 & x6) ^ (x3 & x5) ^ (x4 & x5) ^
           (x0 & x2) ^ x0;
}

uint32_t F3(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0)
{
    return (x1 & x2 & x3) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6) ^ (x0 & x3) ^ x0;
}

// One step: t[r] with r = 7 - step (mod 8) takes the new value; x_k of the step is t[(k - step) mod 8].
template <int Pass> void Step(uint32_t t[8], int step, uint32_t word, uint32_t constant)
{
    auto x = [&](int k) { return t[(k - step + 64) & 7]; };
    uint32_t p;
    if constexpr (Pass == 1)
        p = F1(x(1), x(0), x(3), x(5), x(6), x(2), x(4));
    else if constexpr (Pass == 2)
        p = F2(x(4), x(2), x(1), x(0), x(5), x(3), x(6));
    else
        p = F3(x(6), x(1), x(2), x(3), x(4), x(5), x(0));
    uint32_t& x7 = t[(7 - step + 64) & 7];
    x7 = RotateRight(p, 7) + RotateRight(x7, 11) + word + constant;
}
} // namespace

void HavalInit(HavalState& state)
{
    state.count[0] = state.count[1] = 0;
    std::memcpy(state.fingerprint, kInitial, sizeof kInitial);
    std::memset(state.block, 0, sizeof state.block);
}

void HavalTransform(HavalState& state)
{
    uint32_t w[32];
    for (int i = 0; i < 32; ++i) {
        const uint8_t* b = state.block + 4 * i;
        w[i] = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    uint32_t t[8];
    std::memcpy(t, state.fingerprint, sizeof t);
    for (int i = 0; i < 32; ++i)
        Step<1>(t, i, w[i], 0);
    for (int i = 0; i < 32; ++i)
        Step<2>(t, i, w[kOrder2[i]], kPass2[i]);
    for (int i = 0; i < 32; ++i)
        Step<3>(t, i, w[kOrder3[i]], kPass3[i]);
    for (int i = 0; i < 8; ++i)
        state.fingerprint[i] += t[i];
}

void HavalUpdate(HavalState& state, const uint8_t* bytes, size_t length)
{
    size_t used = (state.count[0] >> 3) & 127;
    const uint64_t bits = (uint64_t(state.count[1]) << 32 | state.count[0]) + uint64_t(length) * 8;
    state.count[0] = static_cast<uint32_t>(bits);
    state.count[1] = static_cast<uint32_t>(bits >> 32);
    while (length > 0) {
        const size_t take = length < 128 - used ? length : 128 - used;
        std::memcpy(state.block + used, bytes, take);
        used += take;
        bytes += take;
        length -= take;
        if (used == 128) {
            HavalTransform(state);
            used = 0;
        }
    }
}

void HavalFinal(HavalState& state, uint8_t out[kHavalDigestSize])
{
    uint8_t tail[10];
    tail[0] = kParameterBytes[0];
    tail[1] = kParameterBytes[1];
    for (int i = 0; i < 4; ++i) {
        tail[2 + i] = static_cast<uint8_t>(state.count[0] >> (8 * i));
        tail[6 + i] = static_cast<uint8_t>(state.count[1] >> (8 * i));
    }
    const size_t used = (state.count[0] >> 3) & 127;
    const size_t padding = used < 118 ? 118 - used : 246 - used;
    static const uint8_t kPadding[128] = {0x01};
    HavalUpdate(state, kPadding, padding);
    HavalUpdate(state, tail, sizeof tail);
    HavalTailor(state);
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = static_cast<uint8_t>(state.fingerprint[i] >> (8 * k));
    }
    std::memset(&state, 0, sizeof state);
}

void HavalDigestOfString(const PString& text, uint8_t out[kHavalDigestSize])
{
    HavalState state;
    HavalInit(state);
    HavalUpdate(state, text.Data() + 1, static_cast<size_t>(text.Length()));
    HavalFinal(state, out);
}
