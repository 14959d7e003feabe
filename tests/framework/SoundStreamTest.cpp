/*
 * Checks how a stereo wave file is read in buffer halves: what each Fill delivers, what follows
 * the end of the file, and which files Open refuses. The fixture opens a 300,000-byte file, and
 * successive fills carry on where the last one stopped, so the order of the FillHalf calls decides
 * what a test sees.
 */
#include <gtest/gtest.h>

#include "framework/SoundStream.h"
#include "framework/WaveFile.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace {

constexpr uint32_t kHalf = 262144;
constexpr uint32_t kFileBytes = 300000;

class SoundStreamTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        WaveShape stereo;
        stereo.channels = 2;
        samples_ = CountingBytes(kFileBytes);
        path_ = dir_.File("stream.wav");
        WriteWholeFile(path_, MakeWave(stereo, samples_));
        ASSERT_EQ(stream_.Open(path_.c_str()), kWaveOk);
    }

    Bytes FillHalf(bool looping)
    {
        // The 0xEE filling exposes bytes that Fill leaves untouched, since they would match
        // neither silence nor the expected samples.
        Bytes half(kHalf, 0xEE);
        stream_.Fill(half.data(), kHalf, looping);
        return half;
    }

    // Members are destroyed in reverse order, so the stream goes before the folder its file lies
    // in.
    TempDir dir_;
    std::string path_;
    Bytes samples_;
    SoundStream stream_;
};

} // namespace

TEST_F(SoundStreamTest, AFileThatEndsIsFollowedBySilenceAndMarksTheEnd)
{
    EXPECT_EQ(FillHalf(false), Bytes(samples_.begin(), samples_.begin() + kHalf));
    EXPECT_FALSE(stream_.HasEnded());

    const Bytes second = FillHalf(false);
    const uint32_t rest = kFileBytes - kHalf;
    ASSERT_EQ(rest, 37856u);
    EXPECT_EQ(Bytes(second.begin(), second.begin() + rest), Bytes(samples_.begin() + kHalf, samples_.end()));
    EXPECT_EQ(Bytes(second.begin() + rest, second.end()), Bytes(kHalf - rest, 0));
    EXPECT_TRUE(stream_.HasEnded());

    // Filling after the end stays valid and gives a whole half of silence.
    EXPECT_EQ(FillHalf(false), Bytes(kHalf, 0));
}

TEST_F(SoundStreamTest, ALoopingFileGoesOnWithItsFirstSampleInsideTheSameHalf)
{
    // The first half is thrown away; the call only moves the stream on to the last 37,856 bytes.
    FillHalf(true);
    const Bytes second = FillHalf(true);
    const uint32_t rest = kFileBytes - kHalf;
    EXPECT_EQ(Bytes(second.begin(), second.begin() + rest), Bytes(samples_.begin() + kHalf, samples_.end()));
    EXPECT_EQ(Bytes(second.begin() + rest, second.end()),
              Bytes(samples_.begin(), samples_.begin() + (kHalf - rest)));
    EXPECT_FALSE(stream_.HasEnded());
}

TEST_F(SoundStreamTest, AFileShorterThanAHalfLoopsAsOftenAsItTakes)
{
    WaveShape stereo;
    stereo.channels = 2;
    const Bytes shortSamples = CountingBytes(1000);
    const std::string path = dir_.File("short.wav");
    WriteWholeFile(path, MakeWave(stereo, shortSamples));
    // Opening again replaces the file that SetUp opened.
    ASSERT_EQ(stream_.Open(path.c_str()), kWaveOk);
    const Bytes half = FillHalf(true);
    // The half holds the 1,000-byte file 262 times and 144 bytes more. A step of 997 shares no
    // factor with 1,000, so the checks land at a different place in the file each time.
    for (uint32_t i = 0; i < kHalf; i += 997)
        ASSERT_EQ(half[i], shortSamples[i % 1000]) << i;
}

TEST_F(SoundStreamTest, OnlyPlayableStereoFilesOpen)
{
    const std::string mono = dir_.File("mono.wav");
    WriteWholeFile(mono, MakeWave(WaveShape(), Bytes(100)));
    EXPECT_EQ(stream_.Open(mono.c_str()), kWaveUnplayable);
    // A failed Open also lets go of the file that was open before.
    EXPECT_FALSE(stream_.IsOpen());
    WaveShape stereo;
    stereo.channels = 2;
    const std::string empty = dir_.File("empty.wav");
    WriteWholeFile(empty, MakeWave(stereo, Bytes()));
    // A wave file with no samples is refused outright, so looping never has an empty file to
    // repeat.
    EXPECT_EQ(stream_.Open(empty.c_str()), kWaveNotWave);
    EXPECT_EQ(stream_.Open(dir_.File("missing.wav").c_str()), kWaveCannotOpen);
    // A closed stream fills with silence.
    EXPECT_EQ(FillHalf(false), Bytes(kHalf, 0));
}
