#include "support/SoundFixture.h"

#include "framework/SoundManager.h"
#include "framework/Timing.h"

void SoundFixture::TearDown()
{
    StopManager();
}

SoundManager& SoundFixture::StartManager(int32_t speedIndex, const char* deviceName)
{
    StopManager();
    gSoundManager = new SoundManager(Folder().c_str());
    gSoundManager->InitSound(speedIndex, deviceName);
    return *gSoundManager;
}

void SoundFixture::StopManager()
{
    DeleteAndNull(gSoundManager);
}

void SoundFixture::WriteMonoTone(uint32_t number, int frames, double hertz)
{
    WriteSoundFile(Folder(), number, MakeWave(WaveShape(), ToneSamples(1, frames, hertz, 12000)));
}

bool SoundFixture::WaitFor(bool (*predicate)(void*), void* context, int timeoutMs)
{
    const uint32_t start = TickCount();
    while (!predicate(context)) {
        if (TickCount() - start > uint32_t(timeoutMs))
            return false;
        if (gSoundManager) {
            gSoundManager->ServiceStream();
            gSoundManager->SoundService();
        }
        DelayMilliseconds(5);
    }
    return true;
}

TestPositionalSound::TestPositionalSound(uint32_t number, int32_t soundClass, int32_t classLimit,
                                         float rankDistance, bool loop)
    : rankDistance_(rankDistance), loop_(loop)
{
    InitWithVolume(number, soundClass, 10.0f, classLimit);
}
