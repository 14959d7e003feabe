/*
 * Checks how sound files are named, read and refused. Most tests build a wave in memory, let
 * ReadBytesAsFile write it to a temporary folder, and look at the result code, byte count and
 * buffer that ReadWaveFile gives back. The large table damages one thing at a time, so each code
 * can be traced to a single cause. The layout test stops one step earlier, at the format and
 * sample position found in the file.
 */
#include <gtest/gtest.h>

#include "framework/PString.h"
#include "framework/WaveFile.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace {

struct ReadResult {
    int32_t code;
    uint32_t bytes;
    bool hasData;
};

ReadResult ReadBytesAsFile(const Bytes& file, int32_t channels)
{
    TempDir dir;
    const std::string path = dir.File("sound.wav");
    WriteWholeFile(path, file);
    // Starting from a value that no test expects shows whether the reader really sets the count,
    // even when it fails.
    uint32_t bytes = 12345;
    std::unique_ptr<uint8_t[]> data;
    const int32_t code = ReadWaveFile(path.c_str(), channels, bytes, data);
    return {code, bytes, data != nullptr};
}

// Lowest byte first, the order in which RIFF files store their sizes.
Bytes Le32(uint32_t v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

} // namespace

TEST(WaveFile, NamesCarryLeadingZerosByRange)
{
    // Numbers below 1,000 get five zeros in front whatever their length, so 7 gives six digits, 42
    // seven and 250 eight. From 1,000 on, the name is filled up to eight digits.
    const struct {
        uint32_t number;
        const char* name;
    } cases[] = {
        {5010, "Demo Data/WAV/00005010.wav"},  {250, "Demo Data/WAV/00000250.wav"},
        {12345, "Demo Data/WAV/00012345.wav"}, {42, "Demo Data/WAV/0000042.wav"},
        {100, "Demo Data/WAV/00000100.wav"},   {999, "Demo Data/WAV/00000999.wav"},
        {1000, "Demo Data/WAV/00001000.wav"},  {9999, "Demo Data/WAV/00009999.wav"},
        {99999, "Demo Data/WAV/00099999.wav"}, {7, "Demo Data/WAV/000007.wav"},
        {0, "Demo Data/WAV/000000.wav"},
    };
    for (const auto& c : cases) {
        PString255 name;
        WaveFileName(name, c.number);
        EXPECT_STREQ(name.CString(), c.name) << c.number;
    }
}

TEST(WaveFile, ReadsTheSamplesOfAPlayableFile)
{
    const Bytes samples = CountingBytes(1000);
    TempDir dir;
    const std::string path = dir.File("tone.wav");
    WriteWholeFile(path, MakeWave(WaveShape(), samples));
    uint32_t bytes = 0;
    std::unique_ptr<uint8_t[]> data;
    ASSERT_EQ(ReadWaveFile(path.c_str(), 1, bytes, data), kWaveOk);
    ASSERT_EQ(bytes, 1000u);
    EXPECT_EQ(Bytes(data.get(), data.get() + bytes), samples);
}

TEST(WaveFile, DataBeyondTheBufferSizeIsCut)
{
    const ReadResult result = ReadBytesAsFile(MakeWave(WaveShape(), Bytes(1500000, 7)), 1);
    EXPECT_EQ(result.code, kWaveOk);
    // Only the first 1,048,576 bytes (1 MiB) are kept, and a longer file still counts as read
    // successfully.
    EXPECT_EQ(result.bytes, 1048576u);
}

TEST(WaveFile, ChunksAreFoundInAnyOrderPastOtherChunksAndPadding)
{
    const Bytes samples = CountingBytes(64);
    // The 5-byte and 3-byte chunks have odd sizes, so the reader must step over a padding byte to
    // find the next header. The samples also come before the format, which means neither can be
    // judged until the chunks have been searched.
    const Bytes file = RiffWave({Chunk("LIST", Bytes(5, 'x')), Chunk("data", samples),
                                 Chunk("junk", Bytes(3)), Chunk("fmt ", FormatChunkBody(WaveShape()))});
    const ReadResult result = ReadBytesAsFile(file, 1);
    EXPECT_EQ(result.code, kWaveOk);
    EXPECT_EQ(result.bytes, 64u);
}

TEST(WaveFile, AnOddByteCountKeepsWholeFramesOnly)
{
    WaveShape stereo;
    stereo.channels = 2;
    // A stereo frame takes 4 bytes, so 1,003 bytes hold 250 frames and the last 3 are dropped.
    EXPECT_EQ(ReadBytesAsFile(MakeWave(stereo, Bytes(1003, 1)), 2).bytes, 1000u);
}

TEST(WaveFile, MissingFileCannotBeOpened)
{
    uint32_t bytes = 1;
    std::unique_ptr<uint8_t[]> data;
    EXPECT_EQ(ReadWaveFile("/nonexistent/folder/00000001.wav", 1, bytes, data), kWaveCannotOpen);
    // Failure resets the count, so a caller can't go on with an old size.
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(ReadWaveFile(nullptr, 1, bytes, data), kWaveCannotOpen);
}

TEST(WaveFile, CraftedBadFilesGiveTheirCodes)
{
    const Bytes samples = CountingBytes(100);
    const Bytes goodFormat = FormatChunkBody(WaveShape());
    Bytes riffTooLong = MakeWave(WaveShape(), samples);
    // Byte 4 is the low byte of the RIFF size, which now claims one byte more than the file has.
    riffTooLong[4] += 1;
    Bytes dataTooLong = MakeWave(WaveShape(), samples);
    dataTooLong.resize(dataTooLong.size() - 10);
    Bytes riffTrimmed = dataTooLong;
    // Cutting ten bytes made both the RIFF size and the data size too long. Correcting the RIFF
    // size to the shorter file leaves the data size as the only fault, so the reader has to check
    // that one too.
    const Bytes riffSize = Le32(static_cast<uint32_t>(riffTrimmed.size() - 8));
    std::copy(riffSize.begin(), riffSize.end(), riffTrimmed.begin() + 4);

    WaveShape otherTag;
    otherTag.formatTag = 2;
    Bytes tagWithoutExtraSize = goodFormat;
    // The body stays at 16 bytes, but a tag other than 1 calls for an extra-size field after them.
    tagWithoutExtraSize[0] = 2;
    WaveShape extraTooLong = otherTag;
    extraTooLong.extra = Bytes(4);
    Bytes extraBody = FormatChunkBody(extraTooLong);
    extraBody[16] = 40; // announces 40 extra bytes, holds 4
    WaveShape floatTag;
    floatTag.formatTag = 3;
    // These 22 extra bytes are all present, so the format can be read whole and is refused for its
    // tag, not for its length.
    floatTag.extra = Bytes(22, 9);
    WaveShape eightBit;
    eightBit.bitsPerSample = 8;
    WaveShape fastRate;
    fastRate.sampleRate = 44100;
    WaveShape stereo;
    stereo.channels = 2;
    WaveShape badAlign;
    // Mono 16-bit samples take 2 bytes a frame, so 4 contradicts the other fields.
    badAlign.blockAlign = 4;
    WaveShape extensiblePcm;
    extensiblePcm.writeExtraSize = true;

    // Three kinds of failure are told apart: a broken RIFF structure, a format chunk too short for
    // what it announces, and a sound format that can be read but not played. The chunk size
    // 0xFFFFFFF0 would wrap around if it were added to a 32-bit position, and must still be seen
    // as beyond the file.
    const struct {
        const char* what;
        Bytes file;
        int32_t channels;
        int32_t code;
    } cases[] = {
        {"empty file", {}, 1, kWaveNotWave},
        {"only a RIFF header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}, 1, kWaveNotWave},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, 1, kWaveNotWave},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, 1, kWaveNotWave},
        {"no chunks", RiffWave({}), 1, kWaveNotWave},
        {"no format chunk", RiffWave({Chunk("data", samples)}), 1, kWaveNotWave},
        {"format under 16 bytes",
         RiffWave(
             {Chunk("fmt ", Bytes(goodFormat.begin(), goodFormat.begin() + 14)), Chunk("data", samples)}),
         1, kWaveNotWave},
        {"no data chunk", RiffWave({Chunk("fmt ", goodFormat)}), 1, kWaveNotWave},
        {"RIFF size beyond the file", riffTooLong, 1, kWaveNotWave},
        {"data size beyond the file", riffTrimmed, 1, kWaveNotWave},
        {"huge chunk size",
         RiffWave({Chunk("fmt ", goodFormat), Bytes{'d', 'a', 't', 'a', 0xF0, 0xFF, 0xFF, 0xFF}}), 1,
         kWaveNotWave},
        {"other tag without room for its extra size",
         RiffWave({Chunk("fmt ", tagWithoutExtraSize), Chunk("data", samples)}), 1, kWaveShortFormat},
        {"extra bytes beyond the format chunk", RiffWave({Chunk("fmt ", extraBody), Chunk("data", samples)}),
         1, kWaveShortFormat},
        {"other tag with extra bytes read whole", MakeWave(floatTag, samples), 1, kWaveUnplayable},
        {"8-bit samples", MakeWave(eightBit, samples), 1, kWaveUnplayable},
        {"44,100 Hz", MakeWave(fastRate, samples), 1, kWaveUnplayable},
        {"stereo for a mono channel", MakeWave(stereo, samples), 1, kWaveUnplayable},
        {"mono for the stream", MakeWave(WaveShape(), samples), 2, kWaveUnplayable},
        {"block align off", MakeWave(badAlign, samples), 1, kWaveUnplayable},
        {"PCM with an extra-size field", MakeWave(extensiblePcm, samples), 1, kWaveOk},
    };
    for (const auto& c : cases) {
        const ReadResult result = ReadBytesAsFile(c.file, c.channels);
        EXPECT_EQ(result.code, c.code) << c.what;
        // A refused file must leave neither a count nor a buffer behind, whatever the reason.
        if (c.code != kWaveOk) {
            EXPECT_EQ(result.bytes, 0u) << c.what;
            EXPECT_FALSE(result.hasData) << c.what;
        }
    }
}

TEST(WaveFile, LayoutNamesTheFormatAndWhereTheSamplesLie)
{
    TempDir dir;
    const std::string path = dir.File("s.wav");
    WaveShape stereo;
    stereo.channels = 2;
    WriteWholeFile(path, MakeWave(stereo, Bytes(400, 3)));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    WaveLayout layout;
    EXPECT_EQ(ReadWaveLayout(file, layout), kWaveOk);
    std::fclose(file);
    EXPECT_EQ(layout.channels, 2);
    EXPECT_EQ(layout.sampleRate, 22050u);
    EXPECT_EQ(layout.blockAlign, 4);
    // The samples start after the 12-byte RIFF header, the format chunk of 8 + 16 bytes and the
    // 8-byte data header: 44 in all.
    EXPECT_EQ(layout.dataOffset, 44u);
    EXPECT_EQ(layout.dataSize, 400u);
    // Reading the layout doesn't judge the format. Whether it can be played depends on the channel
    // count the caller wants, so the same file passes for 2 and fails for 1.
    EXPECT_TRUE(IsPlayableWaveFormat(layout, 2));
    EXPECT_FALSE(IsPlayableWaveFormat(layout, 1));
}
