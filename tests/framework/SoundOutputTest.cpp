/*
 * Plays sounds through the real sound manager and judges them by the wave recorded at the test
 * output path, or by the bytes in the stream buffer. A test writes its sound file first, then
 * starts the manager, then plays. Tests that listen end with PlayedOutput, which stops the manager
 * before decoding, so nothing more can be played after it. The streaming tests use a 300,000-byte
 * stereo file, which fills one buffer half and only part of the other, so that both the end and
 * the loop fall inside the second half.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "framework/SoundChannel.h"
#include "framework/SoundManager.h"
#include "framework/StreamedSound.h"
#include "framework/Timing.h"
#include "support/SoundFixture.h"
#include "support/TestAudio.h"

namespace {

// A sample of 400 still counts as silence and 401 as sound, on either side of zero.
constexpr int kThreshold = 400;

struct Span {
    // Both ends are inclusive, so a length is last - first + 1. A value of -1 means no sample was
    // loud enough, which the tests check before they use the length.
    long first = -1; // frame
    long last = -1;
};

// The frames from the first to the last sample louder than the threshold, in any channel.
Span AudibleSpan(const DecodedWave& wave)
{
    Span span;
    const long frames = long(wave.samples.size()) / wave.channels;
    for (long f = 0; f < frames; ++f) {
        for (int c = 0; c < wave.channels; ++c) {
            if (std::abs(wave.samples[f * wave.channels + c]) > kThreshold) {
                if (span.first < 0)
                    span.first = f;
                span.last = f;
            }
        }
    }
    return span;
}

double ChannelEnergy(const DecodedWave& wave, int channel)
{
    // Samples are interleaved, so starting at the channel number and stepping by the channel count
    // visits one channel only. Summing in double matters: a few squares near 32,767 * 32,767 would
    // already overflow 32 bits.
    double sum = 0.0;
    for (size_t i = channel; i < wave.samples.size(); i += wave.channels)
        sum += double(wave.samples[i]) * wave.samples[i];
    return sum;
}

// Has the plain function form that WaitFor calls with its context pointer, which must therefore be
// a StreamedSound. A stream gives up its channel when it stops.
bool StreamStopped(void* sound)
{
    return static_cast<StreamedSound*>(sound)->Channel() == nullptr;
}

class SoundOutputTest : public SoundFixture {
  protected:
    DecodedWave PlayedOutput()
    {
        StopManager();
        const DecodedWave wave = DecodeWave(ReadWholeFile(TestAudioOutputPath()));
        // These are EXPECT checks because an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_EQ(wave.channels, 2);
        EXPECT_EQ(wave.sampleRate, 22050u);
        return wave;
    }
};

} // namespace

TEST_F(SoundOutputTest, AToneIsHeardForItsOwnLength)
{
    constexpr int kFrames = 5513; // a quarter of a second
    WriteMonoTone(150, kFrames);
    StartManager(2000);
    gSoundManager->PlaySound(150, 0);
    SoundChannel* channel = gSoundManager->PlainChannel(0);
    ASSERT_NE(channel->Owner(), nullptr);
    // The lambda captures nothing, so it converts to a function pointer; the channel reaches it
    // through the context argument.
    ASSERT_TRUE(WaitFor([](void* c) { return !static_cast<SoundChannel*>(c)->IsPlaying(); }, channel, 3000));
    DelayMilliseconds(150);

    const DecodedWave wave = PlayedOutput();
    const Span span = AudibleSpan(wave);
    ASSERT_GE(span.first, 0) << "silent output";
    // The tone fades through small values at its ends, so 40 frames, under 2 ms at 22,050 Hz, are
    // allowed either way.
    EXPECT_NEAR(span.last - span.first + 1, kFrames, 40);
    int peak = 0;
    // Passing the threshold of 400 alone would accept a very faint tone, so the peak must be ten
    // times that.
    for (int16_t s : wave.samples)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 4000);
}

TEST_F(SoundOutputTest, ASourceOnTheLeftIsLouderInTheLeftChannel)
{
    WriteMonoTone(300, 2205, 300.0);
    StartManager(2000);
    TestPositionalSound source(300, 1, 999, 1.0f, true);
    source.Place(-6.0f, 0.0f, 1.0f);
    ASSERT_TRUE(source.Start());
    DelayMilliseconds(400);
    source.Stop();
    DelayMilliseconds(100);

    const DecodedWave wave = PlayedOutput();
    ASSERT_GE(AudibleSpan(wave).first, 0) << "silent output";
    const double left = ChannelEnergy(wave, 0);
    const double right = ChannelEnergy(wave, 1);
    // Energy goes with the square of the amplitude, so four times the energy means about twice the
    // level.
    EXPECT_GT(left, 4.0 * right) << left << " against " << right;
}

TEST_F(SoundOutputTest, AStreamedFileFillsItsHalvesAndEndsInSilence)
{
    WaveShape stereo;
    stereo.channels = 2;
    const Bytes samples = CountingBytes(300000);
    WriteSoundFile(Folder(), 5010, MakeWave(stereo, samples));
    StartManager(2000);
    std::unique_ptr<StreamedSound> music(gSoundManager->NewStreamedSound(5010, 0, false));
    SoundChannel* channel = gSoundManager->StreamChannel();
    ASSERT_EQ(music->Channel(), channel);

    const uint32_t half = SoundChannel::kStreamHalfBytes;
    const uint8_t* first = channel->StreamHalf(0);
    const uint8_t* second = channel->StreamHalf(1);
    EXPECT_EQ(Bytes(first, first + half), Bytes(samples.begin(), samples.begin() + half));
    // 300,000 - 262,144 leaves 37,856 bytes for the second half; the other 224,288 bytes must be
    // zero.
    EXPECT_EQ(Bytes(second, second + 37856), Bytes(samples.begin() + half, samples.end()));
    EXPECT_EQ(Bytes(second + 37856, second + half), Bytes(half - 37856, 0));
    // The end refers to reading the file, not to playing it: it is already set once both halves
    // are filled.
    EXPECT_TRUE(channel->HasStreamEnded());
}

TEST_F(SoundOutputTest, ALoopingStreamRestartsFromItsFirstSample)
{
    WaveShape stereo;
    stereo.channels = 2;
    const Bytes samples = CountingBytes(300000);
    WriteSoundFile(Folder(), 5010, MakeWave(stereo, samples));
    StartManager(2000);
    std::unique_ptr<StreamedSound> music(gSoundManager->NewStreamedSound(5010, 0, true));
    SoundChannel* channel = gSoundManager->StreamChannel();
    ASSERT_EQ(music->Channel(), channel);
    const uint32_t half = SoundChannel::kStreamHalfBytes;
    const uint8_t* second = channel->StreamHalf(1);
    EXPECT_EQ(Bytes(second, second + 37856), Bytes(samples.begin() + half, samples.end()));
    // The loop has no gap: the 224,288 bytes after the end of the file come from its beginning.
    EXPECT_EQ(Bytes(second + 37856, second + half), Bytes(samples.begin(), samples.begin() + (half - 37856)));
    EXPECT_FALSE(channel->HasStreamEnded());
    EXPECT_FALSE(music->IsFinished());
}

TEST_F(SoundOutputTest, TheLastHalfOfAStreamIsHeardBeforeItStops)
{
    constexpr int kFrames = 75000; // 300,000 bytes of stereo
    WaveShape stereo;
    stereo.channels = 2;
    WriteSoundFile(Folder(), 5010, MakeWave(stereo, ToneSamples(2, kFrames, 220.0, 9000)));
    StartManager(2000);
    std::unique_ptr<StreamedSound> music(gSoundManager->NewStreamedSound(5010, 0, false));
    ASSERT_NE(music->Channel(), nullptr);
    const uint32_t start = TickCount();
    ASSERT_TRUE(WaitFor(StreamStopped, music.get(), 10000));
    // Both halves, 524,288 bytes at 88,200 bytes a second, have played.
    EXPECT_GE(TickCount() - start, 5500u);
    EXPECT_TRUE(music->IsFinished());

    const Span span = AudibleSpan(PlayedOutput());
    ASSERT_GE(span.first, 0) << "silent output";
    EXPECT_NEAR(span.last - span.first + 1, kFrames, 100);
}

TEST_F(SoundOutputTest, ALoopingStreamMadeWhileSoundIsOffStartsWhenItIsTurnedOn)
{
    WaveShape stereo;
    stereo.channels = 2;
    WriteSoundFile(Folder(), 5010, MakeWave(stereo, ToneSamples(2, 4000, 220.0, 9000)));
    StartManager(2000);
    gSoundManager->SetEnabled(false);
    // A plain sound asked for while sound is off is dropped, whereas the looping stream below is
    // kept waiting.
    gSoundManager->PlaySound(5010, 0);
    EXPECT_EQ(gSoundManager->ActiveCount(), 0);
    std::unique_ptr<StreamedSound> music(gSoundManager->NewStreamedSound(5010, 0, true));
    EXPECT_EQ(music->Channel(), nullptr);
    EXPECT_EQ(gSoundManager->WaitingCount(), 1);
    // An update while sound is still off must leave the stream waiting.
    gSoundManager->PeriodicUpdate();
    EXPECT_EQ(music->Channel(), nullptr);

    gSoundManager->SetEnabled(true);
    // Turning sound on is followed by an update because that is where waiting streams get their
    // channel.
    gSoundManager->PeriodicUpdate();
    EXPECT_EQ(music->Channel(), gSoundManager->StreamChannel());
    EXPECT_EQ(gSoundManager->WaitingCount(), 0);

    // Off stops it and queues it to start again; on brings it back at the next slow service.
    gSoundManager->SetEnabled(false);
    EXPECT_EQ(music->Channel(), nullptr);
    EXPECT_EQ(gSoundManager->StartRequestCount(), 1);
    gSoundManager->SetEnabled(true);
    gSoundManager->PeriodicUpdate();
    EXPECT_NE(music->Channel(), nullptr);

    // Stopping everything also forgets what was to start again.
    gSoundManager->StopAll();
    EXPECT_EQ(music->Channel(), nullptr);
    EXPECT_EQ(gSoundManager->StartRequestCount(), 0);
    gSoundManager->PeriodicUpdate();
    EXPECT_EQ(music->Channel(), nullptr);
}

TEST_F(SoundOutputTest, AStreamThatCannotBeReadStopsForGood)
{
    // The default wave shape is mono, which a stream refuses. Although looping is asked for, the
    // sound counts as finished and isn't queued, so it won't be tried again and again.
    WriteSoundFile(Folder(), 5010, MakeWave(WaveShape(), Bytes(4000)));
    StartManager(2000);
    std::unique_ptr<StreamedSound> music(gSoundManager->NewStreamedSound(5010, 0, true));
    EXPECT_EQ(music->Channel(), nullptr);
    EXPECT_TRUE(music->IsFinished());
    EXPECT_EQ(gSoundManager->StartRequestCount(), 0);
}
