#include <gtest/gtest.h>

#include <memory>

#include "framework/Folders.h"
#include "framework/Pane.h"
#include "framework/SoundChannel.h"
#include "framework/SoundManager.h"
#include "framework/StreamedSound.h"
#include "framework/Timing.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "support/AppFixture.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace {

// An Application whose program folder holds a short stereo sound 5010 and a click 150.
class ApplicationSoundTest : public AppFixture {
  protected:
    void SetUp() override
    {
        saved_ = ProgramFolder();
        SetProgramFolder(dir_.Path());
        WaveShape stereo;
        stereo.channels = 2;
        const std::string folder = dir_.Path().string() + "/";
        WriteSoundFile(folder, 5010, MakeWave(stereo, ToneSamples(2, 2000, 220.0, 9000)));
        WriteSoundFile(folder, 150, MakeWave(WaveShape(), ToneSamples(1, 500, 880.0, 9000)));
        AppFixture::SetUp();
    }

    void TearDown() override
    {
        AppFixture::TearDown();
        SetProgramFolder(saved_);
    }

    TempDir dir_;
    std::filesystem::path saved_;
};

} // namespace

TEST_F(ApplicationSoundTest, StartUpMakesTheSoundManagerForTheSpeedIndexAndTeardownDeletesIt)
{
    ASSERT_NE(gSoundManager, nullptr);
    EXPECT_TRUE(gSoundManager->IsAvailable());
    int32_t voices = 0;
    ASSERT_TRUE(platform::GetAudioVoiceLimit(voices));
    EXPECT_EQ(gSoundManager->ThreeDChannelCount(), SoundChannelBudget(app().CpuSpeed(), true, voices));
    EXPECT_EQ(gSoundManager->SoundPath(150), dir_.Path().string() + "/Demo Data/WAV/00000150.wav");

    Application* application = gApplication;
    DeleteAndNull(application);
    gApplication = nullptr;
    EXPECT_EQ(gSoundManager, nullptr);
    EXPECT_FALSE(platform::IsAudioOpen());
}

TEST_F(ApplicationSoundTest, EventStepsPlayAStreamOutAndClearAwayOneShotSounds)
{
    StartWith(new RecordingClient);
    gSoundManager->PlaySound(150, 0);
    EXPECT_EQ(gSoundManager->ActiveCount(), 1);
    std::unique_ptr<StreamedSound> music(gSoundManager->NewStreamedSound(5010, 0, false));
    ASSERT_NE(music->Channel(), nullptr);

    // The stream's one half (2.97 s) holds all of its samples; only the event step can see it
    // played out.
    const uint32_t start = TickCount();
    while (music->Channel() && TickCount() - start < 8000)
        app().EventStep();
    EXPECT_EQ(music->Channel(), nullptr);
    EXPECT_GE(TickCount() - start, 2800u);
    EXPECT_EQ(gSoundManager->ActiveCount(), 0);
}

namespace {

// An Application reading the sounds the build made, on the test output, with the clock held so
// that no slow service clears a sound away while the test looks at it.
class AlertSoundTest : public AppFixture {
  protected:
    void SetUp() override
    {
        saved_ = ProgramFolder();
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        AppFixture::SetUp();
        platform::SetManualClock(true, 100000);
        StartWith(new RecordingClient);
        app().EventStep();
    }

    void TearDown() override
    {
        AppFixture::TearDown();
        platform::SetManualClock(false, 0);
        SetProgramFolder(saved_);
    }

    // The plain channel on which a sound of the number was started, or null.
    static const SoundChannel* ChannelPlaying(uint32_t number)
    {
        for (int32_t i = 0; i < gSoundManager->PlainChannelCount(); ++i) {
            const SoundChannel* channel = gSoundManager->PlainChannel(i);
            if (channel->Owner() && channel->Owner()->Number() == number)
                return channel;
        }
        return nullptr;
    }

    std::filesystem::path saved_;
};

} // namespace

// A click outside a modal window is refused with a beep that is heard: the alert sound starts on
// a channel of the sound manager, once for each refusal.
TEST_F(AlertSoundTest, AClickOutsideAModalWindowPlaysTheAlertSound)
{
    ASSERT_NE(gSoundManager, nullptr);
    ASSERT_TRUE(gSoundManager->IsEnabled());
    auto* window = new Pane;
    window->Place(nullptr, 500, 100, 200, 200);
    window->OpenAsWindow();
    ASSERT_EQ(ChannelPlaying(Application::kAlertSound), nullptr);
    const unsigned beeps = platform::BeepCount();
    const int32_t sounds = gSoundManager->ActiveCount();

    Click(50, 50);
    Pump();
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    EXPECT_EQ(gSoundManager->ActiveCount(), sounds + 1);
    const SoundChannel* channel = ChannelPlaying(Application::kAlertSound);
    ASSERT_NE(channel, nullptr) << "the refusal is heard";
    EXPECT_GT(channel->DataLength(), 0u);

    // A click inside the window is not refused: no further alert.
    Click(510, 120);
    Pump();
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    EXPECT_EQ(gSoundManager->ActiveCount(), sounds + 1);
}
