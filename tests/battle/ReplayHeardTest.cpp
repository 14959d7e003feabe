// A replay heard as it runs: the battle's own sound events, played by the frame through the real
// battle shell, reach the sound output placed where they happen as the camera sees it, are heard
// there, and a heavy burst close to the camera shakes the next frame's view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "battle/ReplayClock.h"
#include "framework/PointerList.h"
#include "framework/SoundChannel.h"
#include "framework/SoundManager.h"
#include "framework/Timing.h"
#include "map/SceneFixture.h"
#include "models/BattleSound.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "shell/GameOptions.h"
#include "support/TempDir.h"
#include "support/TestAudio.h"
#include "support/WaveBuilder.h"

namespace {

// The shipped heavy burst, its sound kind, and the shake factor the action phase gives it.
constexpr uint32_t kHeavyBurstSound = 212;
constexpr uint16_t kHeavyBurstCode = 18;
constexpr float kHeavyBurstShake = 1.21f;
constexpr int32_t kPlaying = 15;
constexpr int kStepMs = 25;

// The camera stands here, looking along +x (north-east of it is ahead and to the left).
constexpr float kCameraX = 300.0f;
constexpr float kCameraY = 400.0f;

class ReplayHeard : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The sound output plays in real time: the waits for it must pass on the real clock.
        platform::SetManualClock(false, 0);
        // 800 m square, flat.
        UseMap(40, 40, [](int, int) { return 10.0f; });
        battle().inSetup = 0;
        game().SetOption(kOptionCameraShake, 1);
        map().SetShakeAmplitude(0.0f);
        Look(kCameraX, kCameraY, 0.0f, 1);
    }
    void TearDown() override
    {
        StopSound();
        gReplayPrevStep = gReplayStep = -1;
        gReplayFastStepping = false;
        gReplayStartTicks = 0;
        SceneFixture::TearDown();
    }

    // The sound manager on the test output, reading the sounds the build made.
    void StartSound()
    {
        // In place of the application's, which reads the test's own program folder.
        DeleteAndNull(gSoundManager);
        gSoundManager = new SoundManager((std::string(KESTRIN_PROGRAM_DIR) + "/").c_str());
        gSoundManager->InitSound(2000, nullptr);
    }
    // Closes the output, which completes its file.
    void StopSound()
    {
        if (!gSoundManager)
            return;
        map().OneShotSounds()->RemoveAll(true);
        map().PersistentSounds()->RemoveAll(true);
        DeleteAndNull(gSoundManager);
    }

    // A heavy burst on the ground at (x, y), recorded for the step as the action phase records
    // it: both sides hear it where it is.
    BattleEvent* Burst(int16_t step, float x, float y)
    {
        BattleEvent* event = battle().AddEvent(0);
        event->kind = BattleEvent::EventSound;
        event->dueStep = step;
        event->soundNumber = kHeavyBurstSound;
        event->soundCode = kHeavyBurstCode;
        event->volume = kHeavyBurstShake;
        const float ground = static_cast<float>(map().GroundHeight(x, y));
        event->sidePosition.Fill({x, y, ground});
        event->heard.Fill(1);
        return event;
    }

    // The replay playing on to the step: its events are shown, then the frame is drawn and its
    // sounds played, as the game's loop does.
    void PlayTo(int32_t step)
    {
        // An event near the minute's end keeps the replay from ending under the test.
        Burst(2300, kCameraX, kCameraY)->heard[kAxisSide] = 0;
        battle().playbackMode = kPlaying;
        gReplayPrevStep = 0;
        gReplayStep = step;
        gReplayStartTicks = gBattleShell->Ticks() - static_cast<uint32_t>(step * kStepMs);
        battle().ProcessReplayEffects();
        Frame();
        game().OnFrame();
    }

    // The straight-line distance from the camera (x, y, height) to the point on the ground.
    float FromCamera(float x, float y)
    {
        const float dx = x - kCameraX, dy = y - kCameraY;
        const float dz = static_cast<float>(map().GroundHeight(x, y)) - map().EyeHeight();
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

double ChannelEnergy(const DecodedWave& wave, int channel)
{
    double sum = 0.0;
    for (size_t i = static_cast<size_t>(channel); i < wave.samples.size();
         i += static_cast<size_t>(wave.channels))
        sum += static_cast<double>(wave.samples[i]) * wave.samples[i];
    return sum;
}

int Peak(const DecodedWave& wave)
{
    int peak = 0;
    for (int16_t s : wave.samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

} // namespace

TEST_F(ReplayHeard, ABurstLeftOfTheCameraIsHeardFromTheLeft)
{
    StartSound();
    ASSERT_TRUE(gSoundManager->IsAvailable()) << "the test output did not open";
    // 30 m ahead and 60 m to the left of where the camera stands.
    Burst(10, kCameraX + 30.0f, kCameraY + 60.0f);
    PlayTo(20);

    ASSERT_EQ(map().OneShotSounds()->Count(), 1);
    auto* sound = dynamic_cast<BattleSound*>(map().OneShotSounds()->GetAt(0));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->Number(), kHeavyBurstSound);
    ASSERT_NE(sound->Channel(), nullptr) << "no channel for the burst";
    ASSERT_NE(sound->Channel()->Voice(), nullptr);
    // Where the output holds the source, in the camera's frame (x right, z ahead).
    float x = 0.0f, y = 0.0f, z = 0.0f;
    sound->Channel()->Voice()->GetPosition(x, y, z);
    EXPECT_LT(x, -20.0f) << "the burst is left of the camera";
    EXPECT_GT(z, 0.0f) << "and ahead of it";
    EXPECT_GT(std::fabs(x), std::fabs(y));
    // The point the camera's frame gives, pushed along its own direction only.
    EXPECT_LT(sound->RelativeX(), 0.0f);
    EXPECT_NEAR(x / z, sound->RelativeX() / sound->RelativeZ(), 1e-3f);

    DelayMilliseconds(600);
    StopSound();
    const DecodedWave wave = DecodeWave(ReadWholeFile(TestAudioOutputPath()));
    ASSERT_EQ(wave.channels, 2);
    EXPECT_GT(Peak(wave), 1000) << "the burst was not heard";
    const double left = ChannelEnergy(wave, 0), right = ChannelEnergy(wave, 1);
    EXPECT_GT(left, 1.5 * right) << left << " against " << right;
}

TEST_F(ReplayHeard, AHeavyBurstNearTheCameraShakesTheViewAndAFarOneDoesNot)
{
    struct Case {
        float ahead, left;
        bool shakes;
    };
    for (const Case& c : {Case{20.0f, 0.0f, true}, Case{40.0f, 25.0f, true}, Case{450.0f, 0.0f, false}}) {
        SCOPED_TRACE(c.ahead);
        map().SetShakeAmplitude(0.0f);
        battle().EventList().RemoveAll(true);
        Frame();
        const float bx = kCameraX + c.ahead, by = kCameraY + c.left;
        const float d = FromCamera(bx, by);
        const float expected = kHeavyBurstShake * (d <= 30.0f ? 1.0f : std::pow(30.0f / d, 1.2f));
        Burst(10, bx, by);
        PlayTo(20);
        ASSERT_EQ(map().OneShotSounds()->Count(), 1) << "heard even without a sound output";
        map().OneShotSounds()->RemoveAll(true);

        if (!c.shakes) {
            EXPECT_LE(expected, 0.05f);
            EXPECT_EQ(map().ShakeAmplitude(), 0.0f);
            const float eyeX = map().EyeX();
            Frame();
            EXPECT_EQ(map().EyeX(), eyeX) << "a quiet view stays still";
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(map().LastShake()[i], 0.0f);
            continue;
        }
        EXPECT_NEAR(map().ShakeAmplitude(), expected, 1e-4f);
        // The next frame's view moves by up to the amount each way, and the amount decays.
        Frame();
        float largest = 0.0f;
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(std::fabs(map().LastShake()[i]), expected);
            largest = std::max(largest, std::fabs(map().LastShake()[i]));
        }
        EXPECT_LE(std::fabs(map().LastShake()[3]), 2.0f * expected);
        EXPECT_GT(largest, 0.0f);
        EXPECT_NEAR(map().ShakeAmplitude(), expected - (expected + 0.15f) * 33.0f * 0.0012f, 1e-4f);
    }
}

TEST_F(ReplayHeard, WithTheShakeOptionOffAHeavyBurstLeavesTheViewStill)
{
    game().SetOption(kOptionCameraShake, 0);
    Burst(10, kCameraX + 10.0f, kCameraY);
    PlayTo(20);
    EXPECT_EQ(map().OneShotSounds()->Count(), 1);
    EXPECT_EQ(map().ShakeAmplitude(), 0.0f);
    Frame();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(map().LastShake()[i], 0.0f);
}
