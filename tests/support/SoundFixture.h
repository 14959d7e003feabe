#pragma once
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "framework/SoundObject.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

class SoundManager;

// A program folder with sounds made in the test, and a sound manager on the test output.
class SoundFixture : public ::testing::Test {
  protected:
    void TearDown() override;

    std::string Folder() const { return dir_.Path().string() + "/"; }
    // Makes gSoundManager for the folder; the speed index decides how many 3-D channels it has.
    SoundManager& StartManager(int32_t speedIndex, const char* deviceName = nullptr);
    // Deletes gSoundManager, which closes the output and completes its file.
    void StopManager();
    void WriteMonoTone(uint32_t number, int frames, double hertz = 440.0);
    // Waits until the predicate holds, servicing the manager every few milliseconds.
    bool WaitFor(bool (*predicate)(void*), void* context, int timeoutMs);

    TempDir dir_;
};

// A positional source as the battle's sounds are made: on a 3-D channel, placed in the camera's
// frame, ranked by its class and distance.
class TestPositionalSound : public SoundObject {
  public:
    TestPositionalSound(uint32_t number, int32_t soundClass, int32_t classLimit, float rankDistance,
                        bool loop);

    bool Start() override { return Start3D(0); }
    bool IsLooping() override { return loop_; }
    float GetRankDistance() override { return rankDistance_; }
    // Placed directly in the camera's frame.
    void Place(float x, float y, float z)
    {
        relativeX_ = x;
        relativeY_ = y;
        relativeZ_ = z;
    }

  private:
    float rankDistance_;
    bool loop_;
};
