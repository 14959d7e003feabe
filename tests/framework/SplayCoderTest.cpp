/*
 * Checks the splay coder by round trips, by exact code bytes and by damaged or cut input. Compress
 * and Decompress wrap the one-call functions, while two tests drive the encoder and decoder
 * objects directly to watch their sink. Two sizes shape the cases: the first 1,024 bytes can be
 * stored raw ahead of the code, and the decoder hands out its output in blocks of 16,384 bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "framework/SplayCoder.h"

namespace {
// The same seed gives the same bytes everywhere, because the engine's sequence is fixed by the
// standard. The remainder is used to pick a letter, since the library distributions may differ
// between platforms.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed, int alphabet)
{
    std::mt19937 engine(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(engine() % static_cast<uint32_t>(alphabet));
    return bytes;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, bool rawHead)
{
    std::vector<uint8_t> out;
    SplayCompress(data.data(), data.size(), rawHead, out);
    return out;
}

// The flag tells whether the decoder reached the end symbol; the bytes are returned either way.
std::vector<uint8_t> Decompress(const std::vector<uint8_t>& code, bool rawHead, bool* complete = nullptr)
{
    std::vector<uint8_t> out;
    const bool whole = SplayDecompress(code.data(), code.size(), rawHead, out);
    if (complete)
        *complete = whole;
    return out;
}
} // namespace

TEST(SplayCoder, EmptyStaysEmpty)
{
    for (bool rawHead : {false, true}) {
        // Empty input gives no code at all, not even an end symbol, and decoding nothing counts as
        // complete.
        EXPECT_TRUE(Compress({}, rawHead).empty());
        bool complete = false;
        EXPECT_TRUE(Decompress({}, rawHead, &complete).empty());
        EXPECT_TRUE(complete);
    }
}

TEST(SplayCoder, InitialCodesAreByteValuePlusOne)
{
    // In the fresh tree byte b < 255 has the 8-bit code b + 1.
    EXPECT_EQ(Compress({0x41}, false).at(0), 0x42);
    EXPECT_EQ(Compress({0x00}, false).at(0), 0x01);
    EXPECT_EQ(Compress({0xFE}, false).at(0), 0xFF);
    // Byte 255 is nine zero bits; the end symbol alone is eight zeros and a one.
    const std::vector<uint8_t> ff = Compress({0xFF}, false);
    EXPECT_EQ(ff.at(0), 0x00);
    EXPECT_EQ(ff.at(1) & 0x80, 0x00);
    // With exactly 1,024 bytes the raw head takes everything, so the code after it is the end
    // symbol alone. Its bits 00000000 1 are padded with zeros to 0x00 0x80, which makes 1,026
    // bytes.
    std::vector<uint8_t> raw(1024, 7);
    const std::vector<uint8_t> code = Compress(raw, true);
    ASSERT_EQ(code.size(), 1026u);
    EXPECT_EQ(code[1024], 0x00);
    EXPECT_EQ(code[1025], 0x80);
}

TEST(SplayCoder, RoundTripsRandomFilesWithAndWithoutRawHead)
{
    // The sizes sit on and around the raw head of 1,024 bytes and the block of 16,384, where a
    // count off by one would show.
    const size_t sizes[] = {1024, 1025, 2047, 16383, 16384, 16385, 40000, 100000};
    uint32_t seed = 1;
    for (bool rawHead : {false, true}) {
        for (size_t size : sizes) {
            for (int alphabet : {256, 4}) {
                const std::vector<uint8_t> data = RandomBytes(size, seed++, alphabet);
                const std::vector<uint8_t> code = Compress(data, rawHead);
                bool complete = false;
                EXPECT_EQ(Decompress(code, rawHead, &complete), data) << size << " raw " << rawHead;
                EXPECT_TRUE(complete);
                if (alphabet == 4) {
                    // Four letters carry two bits each, so about a quarter of the size is ideal
                    // and half is a loose limit. The raw head isn't packed and is allowed for
                    // separately.
                    const size_t raw = rawHead ? kSplayRawHeadSize : 0;
                    EXPECT_LT(code.size(), raw + size / 2) << "a four-letter file should pack well";
                }
            }
        }
    }
}

TEST(SplayCoder, ShortFilesRoundTripExactlyWithoutRawHead)
{
    for (size_t size : {1, 2, 3, 100, 1000, 1023}) {
        const std::vector<uint8_t> data = RandomBytes(size, static_cast<uint32_t>(size), 256);
        EXPECT_EQ(Decompress(Compress(data, false), false), data) << size;
    }
}

TEST(SplayCoder, ShortFilesWithRawHeadReadBackWithTheEndCodeAfterThem)
{
    // From 1,022 to 1,023 bytes, the two end bytes go from just fitting into the raw head to
    // running over it.
    for (size_t size : {1, 2, 500, 1021, 1022, 1023}) {
        const std::vector<uint8_t> data = RandomBytes(size, static_cast<uint32_t>(size + 9), 256);
        const std::vector<uint8_t> code = Compress(data, true);
        // The raw head holds the whole file; the end symbol's two code bytes follow it.
        std::vector<uint8_t> expected = data;
        expected.push_back(0x00);
        expected.push_back(0x80);
        ASSERT_EQ(code, expected);
        // The decoder copies up to 1,024 raw bytes without knowing where the file ended, so the
        // end bytes come back as data. For 1,023 bytes only the 0x00 fits and the 0x80 is left
        // over.
        if (expected.size() > kSplayRawHeadSize)
            expected.resize(kSplayRawHeadSize);
        const std::vector<uint8_t> decoded = Decompress(code, true);
        EXPECT_EQ(decoded, expected) << size;
        EXPECT_EQ(std::vector<uint8_t>(decoded.begin(), decoded.begin() + static_cast<long>(size)), data);
    }
}

TEST(SplayCoder, DecoderWritesWholeBlocksAndALastPartialOne)
{
    const std::vector<uint8_t> data = RandomBytes(40000, 77, 256);
    const std::vector<uint8_t> code = Compress(data, false);
    struct Log {
        std::vector<size_t> chunks;
        size_t total = 0;
    } log;
    // The sink captures nothing and gets its log through the context pointer. Returning true tells
    // the decoder to go on.
    SplayDecoder decoder(
        [](void* context, const uint8_t*, size_t count) {
            auto* l = static_cast<Log*>(context);
            l->chunks.push_back(count);
            l->total += count;
            return true;
        },
        &log);
    decoder.Begin(false);
    // Fed a byte at a time, the result must not depend on how the input is cut.
    for (uint8_t b : code)
        ASSERT_TRUE(decoder.Put(&b, 1));
    EXPECT_TRUE(decoder.Ended());
    // Two full blocks make 32,768 bytes, and the last 7,232 are written once the end symbol has
    // been read.
    EXPECT_EQ(log.chunks, (std::vector<size_t>{16384, 16384, 40000 - 32768}));
}

TEST(SplayCoder, CodeThatStopsShortWritesNoPartialBlock)
{
    const std::vector<uint8_t> data = RandomBytes(40000, 5, 256);
    std::vector<uint8_t> code = Compress(data, false);
    // Random bytes hardly pack, so half the code covers more than one block but less than two.
    // Only the full block comes out; the started one is held back because the end symbol never
    // arrives.
    code.resize(code.size() / 2);
    bool complete = true;
    const std::vector<uint8_t> decoded = Decompress(code, false, &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(decoded, std::vector<uint8_t>(data.begin(), data.begin() + 16384));
}

TEST(SplayCoder, SinkFailureStopsTheCoder)
{
    const std::vector<uint8_t> data = RandomBytes(5000, 3, 256);
    SplayEncoder encoder([](void*, const uint8_t*, size_t) { return false; }, nullptr);
    encoder.Begin(false);
    // Put itself must fail, so code reaches the sink before Finish. The failure also sticks, and
    // Finish reports it again.
    EXPECT_FALSE(encoder.Put(data.data(), data.size()));
    EXPECT_FALSE(encoder.Finish());
}

TEST(SplayCoder, OneBitChangesNeverCrashTheDecoder)
{
    const std::vector<uint8_t> data = RandomBytes(3000, 11, 16);
    for (bool rawHead : {false, true}) {
        const std::vector<uint8_t> code = Compress(data, rawHead);
        // A step of seven bits reaches every bit position within a byte after eight steps while
        // testing only a seventh of all bits.
        for (size_t bit = 0; bit < code.size() * 8; bit += 7) {
            std::vector<uint8_t> damaged = code;
            damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            const std::vector<uint8_t> decoded = Decompress(damaged, rawHead);
            // Every symbol takes at least one bit, so the output is bounded by the input.
            EXPECT_LE(decoded.size(), kSplayRawHeadSize + damaged.size() * 8);
        }
    }
}
