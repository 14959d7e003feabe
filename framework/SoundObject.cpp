#include "framework/SoundObject.h"

#include <algorithm>
#include <cmath>

#include "framework/SoundChannel.h"
#include "framework/SoundManager.h"
#include "render/Renderer.h"

namespace {
// How near the camera's pull may bring a positional sound, in metres.
constexpr float kNearestPulledIn = 1.0f;
} // namespace

SoundObject::~SoundObject()
{
    if (channel_)
        channel_->Stop();
    if (gSoundManager)
        gSoundManager->Unregister(this);
}

bool SoundObject::Start()
{
    return StartOnChannel(false, 0);
}

void SoundObject::Stop()
{
    if (channel_)
        channel_->Stop();
}

bool SoundObject::IsFinished()
{
    return channel_ == nullptr;
}

bool SoundObject::ChannelFinished()
{
    return true;
}

bool SoundObject::WantsUpdates()
{
    return false;
}

bool SoundObject::IsLooping()
{
    return false;
}

float SoundObject::GetRankDistance()
{
    return 0.0f;
}

void SoundObject::UpdatePosition() {}

void SoundObject::InitWithVolume(uint32_t number, int32_t soundClass, float level, int32_t classLimit)
{
    number_ = number;
    class_ = soundClass;
    level_ = level < 0.01f ? 0.01f : level;
    classLimit_ = classLimit;
    if (gSoundManager)
        gSoundManager->Register(this);
}

void SoundObject::InitWithVolumeFine(uint32_t number, int32_t soundClass, float level, int32_t classLimit)
{
    InitWithVolume(number, soundClass, level, classLimit);
    level_ = level < 0.001f ? 0.001f : level;
}

void SoundObject::SetPosition(float x, float y, float z)
{
    // Into the camera's frame; without a 3-D view there is no camera: straight ahead, far off.
    if (gRenderer) {
        gRenderer->TransformPoint(x, y, z);
    } else {
        x = 0.0f;
        y = 0.0f;
        z = 1000.0f;
    }
    if (x == relativeX_ && y == relativeY_ && z == relativeZ_)
        return;
    relativeX_ = x;
    relativeY_ = y;
    relativeZ_ = z;
    distance_ = std::sqrt(x * x + y * y + z * z);
    if (!channel_)
        return;
    const float offset = gSoundManager ? gSoundManager->DistanceOffset() : 0.0f;
    if (offset != 0.0f) {
        // Pushes the sound outward along its own direction. A high camera's offset is negative
        // and pulls sounds in; one nearer than the pull stays on its own side, a metre away,
        // rather than crossing the listener and being heard from the opposite side.
        float scale = (offset + 0.1f) * 10.0f;
        if (distance_ > 0.0f)
            scale = std::max(distance_ + offset, kNearestPulledIn) / distance_;
        x *= scale;
        y *= scale;
        z *= scale;
    }
    channel_->SetPosition3D(x, y, z, level_);
}

bool SoundObject::Start3D(uint8_t variant)
{
    return StartOnChannel(true, variant);
}

bool SoundObject::ChannelFinishedRestart()
{
    if (gSoundManager)
        gSoundManager->AddStartRequest(this);
    channel_ = nullptr;
    return true;
}

bool SoundObject::StartOnChannel(bool threeD, uint8_t variant)
{
    SoundManager* manager = gSoundManager;
    SoundChannel* channel = channel_;
    if (!channel && manager)
        channel = manager->AcquireChannel(class_, classLimit_, GetRankDistance(), threeD, false);
    if (channel) {
        // Placed before it sounds, so that it never starts from where the channel last played.
        if (threeD)
            channel->SetPosition3D(relativeX_, relativeY_, relativeZ_, level_);
        SoundData* data = manager ? manager->GetCachedSound(number_, variant) : nullptr;
        if (data && channel->PlayOnChannel(data, this, IsLooping())) {
            cacheRecord_ = data;
            manager->RemoveStartRequest(this);
            return true;
        }
        if (channel->Owner() == this)
            channel->Stop();
    }
    channel_ = nullptr;
    ChannelFinished();
    return false;
}
