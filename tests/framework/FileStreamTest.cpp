/*
 * Pins down FileStream's byte format, buffering and error handling against real files in temporary
 * folders. Writing is checked through WrittenBy, which closes the stream and then answers what
 * reached the disk; reading goes through ReadFixture, which plants known bytes and opens them.
 * Tests about buffering, paths or refused opens drive a stream directly. An error met while
 * reading stays with the stream: later reads give zero and Close answers false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "support/TempDir.h"

namespace {
using Bytes = std::vector<unsigned char>;

// Writes through a plain stream and answers the bytes that reached the file.
template <typename Writer> Bytes WrittenBy(Writer write)
{
    TempDir dir;
    const std::string path = dir.File("out.bin");
    {
        FileStream out;
        EXPECT_TRUE(out.OpenPath(path.c_str(), true, 0));
        write(out);
        // Close has to come before ReadWholeFile, because bytes still held in the stream's buffer
        // are not in the file yet.
        EXPECT_TRUE(out.Close());
    }
    return ReadWholeFile(path);
}

// Members are destroyed in reverse order, so the stream goes before the folder that holds its
// file; keep dir declared first.
struct ReadFixture {
    TempDir dir;
    FileStream in;
    explicit ReadFixture(const Bytes& bytes)
    {
        const std::string path = dir.File("in.bin");
        WriteWholeFile(path, bytes);
        EXPECT_TRUE(in.OpenPath(path.c_str(), false, 0));
    }
};
} // namespace

TEST(FileStream, NumbersAreBigEndian)
{
    EXPECT_EQ(WrittenBy([](FileStream& s) { s.WriteUInt32(0x01020304); }), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(WrittenBy([](FileStream& s) { s.WriteUInt16(0xABCD); }), (Bytes{0xAB, 0xCD}));
    EXPECT_EQ(WrittenBy([](FileStream& s) { s.WriteFloat32(1.0f); }), (Bytes{0x3F, 0x80, 0, 0}));
    const uint16_t pair[2] = {0x0102, 0xFFFE};
    EXPECT_EQ(WrittenBy([&](FileStream& s) { s.WriteUInt16Array(pair, 2); }), (Bytes{1, 2, 0xFF, 0xFE}));

    // The three reads use up the ten bytes exactly (2 + 4 + 4), so arriving at the end is not an
    // error in itself.
    ReadFixture f({0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04, 0x3F, 0x80, 0, 0});
    EXPECT_EQ(f.in.ReadUInt16(), 65534);
    EXPECT_EQ(f.in.ReadUInt32(), 0x01020304u);
    EXPECT_EQ(f.in.ReadFloat32(), 1.0f);
    EXPECT_FALSE(f.in.HasError());
}

TEST(FileStream, Fixed16RoundsToNearestWithHalvesAwayFromZero)
{
    struct Case {
        float value, scale;
        Bytes bytes;
    };
    // The stored number is value times scale, rounded: 1.25 * 2 = 2.5 becomes 3, and -2.5 becomes
    // -3, which is 0xFFFD. 70000 is 0x11170, of which 0x1170 is kept. Huge products, infinity and
    // NaN are stored as zero.
    const Case cases[] = {
        {1.25f, 2, {0x00, 0x03}},
        {-0.3f, 1, {0x00, 0x00}},
        {-2.7f, 1, {0xFF, 0xFD}},
        {-2.5f, 1, {0xFF, 0xFD}},
        {-2.2f, 1, {0xFF, 0xFE}},
        {0.5f, 1, {0x00, 0x01}},
        {32767, 1, {0x7F, 0xFF}},
        {-32768, 1, {0x80, 0x00}},
        {70000, 1, {0x11, 0x70}},
        {-70000, 1, {0xEE, 0x90}}, // out of range: the low 16 bits
        {1e30f, 1, {0x00, 0x00}},
        {-1e30f, 10, {0x00, 0x00}},
        {std::numeric_limits<float>::infinity(), 1, {0x00, 0x00}},
        {std::numeric_limits<float>::quiet_NaN(), 1, {0x00, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrittenBy([&](FileStream& s) { s.WriteFixed16(c.value, c.scale); }), c.bytes) << c.value;

    ReadFixture f({0xFF, 0xFE, 0x00, 0x03});
    EXPECT_FLOAT_EQ(f.in.ReadFixed16(10), -0.2f);
    EXPECT_FLOAT_EQ(f.in.ReadFixed16(2), 1.5f);
}

TEST(FileStream, Fixed16ValueReadBackWritesTheSameBytes)
{
    // Saving a game that was just loaded must not move any stored value, whatever its sign.
    for (const float scale : {3.0f, 10.0f, 20.0f, 50.0f, 90.0f, 200.0f, 500.0f, 1000.0f, 7500.0f, 10000.0f}) {
        std::vector<int16_t> raws;
        // The counter is wider than int16_t so that it can pass 32767 and end the loop. Steps of 7
        // stop at 32766, hence the top value added afterwards.
        for (int32_t raw = -32768; raw <= 32767; raw += 7)
            raws.push_back(static_cast<int16_t>(raw));
        raws.push_back(32767);
        // Dividing by the scale and multiplying again can land just beside the whole number, where
        // truncation could lose one; rounding to nearest brings it back.
        const Bytes bytes = WrittenBy([&](FileStream& s) {
            for (const int16_t raw : raws)
                s.WriteFixed16(static_cast<float>(raw) / scale, scale);
        });
        ASSERT_EQ(bytes.size(), raws.size() * 2);
        for (size_t i = 0; i < raws.size(); ++i) {
            // The cast restores the sign: the bytes 0xFF, 0xFE make 65534 as an int and -2 as an
            // int16_t.
            const auto written = static_cast<int16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
            ASSERT_EQ(written, raws[i]) << "scale " << scale;
        }
    }
}

TEST(FileStream, ZerosAndEmptyTransfers)
{
    EXPECT_EQ(WrittenBy([](FileStream& s) { s.WriteZeros(6); }), Bytes(6, 0));
    const uint8_t one = 1;
    EXPECT_TRUE(WrittenBy([&](FileStream& s) {
                    s.WriteBytes(&one, -1);
                    s.WriteBytes(&one, 0);
                    s.WriteZeros(-3);
                }).empty());
    ReadFixture f({7});
    uint8_t untouched = 0x55;
    f.in.ReadBytes(&untouched, 0);
    EXPECT_EQ(untouched, 0x55);
    EXPECT_FALSE(f.in.HasError());
}

TEST(FileStream, AFullBufferGoesOutAtOnce)
{
    TempDir dir;
    FileStream out;
    ASSERT_TRUE(out.OpenPath(dir.File("big.bin").c_str(), true, 0));
    const Bytes block(FileStream::kBufferSize, 0xA5);
    out.WriteBytes(block.data(), static_cast<int32_t>(block.size()));
    // A buffer filled exactly is written out without a flush. The extra byte below shows in
    // GetSize only after Flush, so pending bytes are not counted.
    EXPECT_EQ(out.GetSize(), static_cast<uint32_t>(FileStream::kBufferSize));
    out.WriteUInt8(1);
    EXPECT_EQ(out.GetSize(), static_cast<uint32_t>(FileStream::kBufferSize));
    out.Flush();
    EXPECT_EQ(out.GetSize(), static_cast<uint32_t>(FileStream::kBufferSize + 1));
    EXPECT_TRUE(out.Close());
}

TEST(FileStream, SkipMovesWithinTheBufferOrSeeksBeyondIt)
{
    Bytes bytes(40000);
    // Neighbouring bytes differ and the pattern repeats only after 256, so a position that is
    // slightly off gives a wrong value.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    ReadFixture f(bytes);
    f.in.Skip(0);
    EXPECT_EQ(f.in.ReadUInt8(), bytes[0]);
    f.in.Skip(10);
    EXPECT_EQ(f.in.ReadUInt8(), bytes[11]);
    f.in.Skip(30000);
    EXPECT_EQ(f.in.ReadUInt8(), bytes[30012]);
    // The reads and skips add up to 1 + 10 + 1 + 30000 + 1 = 30013 bytes.
    EXPECT_EQ(f.in.GetRemaining(), bytes.size() - 30013);
    f.in.Rewind();
    EXPECT_EQ(f.in.ReadUInt8(), bytes[0]);
    EXPECT_FALSE(f.in.HasError());
}

TEST(FileStream, SkippingPastTheEndStopsThereWithTheErrorFlag)
{
    // Skipping 2990 of 3000 bytes leaves 10, so 11 is one byte too far and 5000 is far beyond the
    // end.
    for (const int32_t skip : {11, 5000}) {
        ReadFixture f(Bytes(3000, 9));
        f.in.Skip(2990);
        EXPECT_FALSE(f.in.HasError());
        f.in.Skip(skip);
        EXPECT_TRUE(f.in.HasError()) << skip;
        EXPECT_EQ(f.in.GetRemaining(), 0u) << skip;
        EXPECT_EQ(f.in.ReadUInt8(), 0) << skip;
    }
}

TEST(FileStream, ReadingPastTheEndGivesZerosAndTheErrorFlag)
{
    ReadFixture f({1, 2, 3});
    // Filled with nines so that the zeros expected after the third byte must have been written by
    // ReadBytes.
    uint8_t got[6] = {9, 9, 9, 9, 9, 9};
    f.in.ReadBytes(got, 6);
    EXPECT_EQ(Bytes(got, got + 6), (Bytes{1, 2, 3, 0, 0, 0}));
    EXPECT_TRUE(f.in.HasError());
    EXPECT_EQ(f.in.ReadUInt32(), 0u);
    EXPECT_FALSE(f.in.Close());
}

TEST(FileStream, NamesOfThePath)
{
    TempDir dir;
    const std::string path = dir.File("Turn 3.sav");
    WriteWholeFile(path, {1});
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    PString255 name;
    in.GetBaseName(name);
    EXPECT_STREQ(name.CString(), "Turn 3");
    in.GetPath(true, name);
    EXPECT_EQ(std::string(name.CString()), dir.File("Turn 3"));
    in.GetPath(false, name);
    EXPECT_EQ(std::string(name.CString()), path);
    in.Close();

    // A bare name comes back whole, extension included.
    FileStream bare;
    bare.Attach(-1, "Turn 3.sav", 0);
    bare.GetBaseName(name);
    EXPECT_STREQ(name.CString(), "Turn 3.sav");
}

TEST(FileStream, RefusesPathsThatWouldBeCut)
{
    TempDir dir;
    // The name alone fits the usual limit of 255 bytes for a file name, so the refusal has to come
    // from the length of the whole path.
    const std::string longPath = dir.File(std::string(250, 'x'));
    FileStream out;
    EXPECT_FALSE(out.OpenPath(longPath.c_str(), true, 0));
    EXPECT_TRUE(out.HasError());
    EXPECT_FALSE(out.OpenPath(dir.File("bad-mode").c_str(), true, 11));
    // Neither refused open may leave an empty file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}
