#include "units/GameDataScrambler.h"

#include "framework/Crc32.h"

namespace {

uint8_t SwapBits(uint8_t b, int i, int j)
{
    const unsigned x = ((b >> i) ^ (b >> j)) & 1u;
    return static_cast<uint8_t>(b ^ ((x << i) | (x << j)));
}

// The key runs on over the shuffled stored bytes. Run over the unscrambled bytes instead, the
// CRC step would cancel the key it XORs away, and a damaged group would spoil only one more.
uint32_t NextKey(uint32_t key, const uint8_t* shuffled)
{
    for (int i = 0; i < 4; ++i)
        key = Crc32Update(key, shuffled[i]);
    return key;
}

} // namespace

void DescrambleGameData(uint8_t* block, size_t size, uint32_t key)
{
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint8_t* g = block + at;
        const uint8_t b0 = SwapBits(g[0], 2, 5);
        const uint8_t b1 = static_cast<uint8_t>(~g[1]);
        const uint8_t b2 = static_cast<uint8_t>(~g[2]);
        const uint8_t b3 = SwapBits(g[3], 4, 7);
        const uint8_t shuffled[4] = {b1, b3, b2, b0};
        for (int i = 0; i < 4; ++i)
            g[i] = static_cast<uint8_t>(shuffled[i] ^ (key >> (8 * i)));
        key = NextKey(key, shuffled);
    }
}

void ScrambleGameData(uint8_t* block, size_t size, uint32_t key)
{
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint8_t* g = block + at;
        uint8_t t[4];
        for (int i = 0; i < 4; ++i)
            t[i] = static_cast<uint8_t>(g[i] ^ (key >> (8 * i)));
        const uint32_t next = NextKey(key, t);
        // t is (b1, b3, b2, b0) of the stored group before its bits were turned back.
        g[0] = SwapBits(t[3], 2, 5);
        g[1] = static_cast<uint8_t>(~t[0]);
        g[2] = static_cast<uint8_t>(~t[2]);
        g[3] = SwapBits(t[1], 4, 7);
        key = next;
    }
}
