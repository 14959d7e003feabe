/*
 * Plays a sound file through the stream channel and keeps a looping sound wanted while it has no
 * channel. The flag loop_ carries this: while it is set, a Start that gets no channel, or a Stop,
 * leaves a start request with the manager. Clearing it first makes a stop final, and IsFinished
 * then turns true once the channel is gone.
 */
#include "framework/StreamedSound.h"

#include "framework/SoundChannel.h"
#include "framework/SoundManager.h"

StreamedSound::StreamedSound(uint32_t number, int32_t soundClass, bool loop) : loop_(loop)
{
    number_ = number;
    class_ = soundClass;
    classLimit_ = 999;
    streamed_ = 1;
}

StreamedSound::~StreamedSound()
{
    // Going away for good: nothing is to start again.
    loop_ = 0;
    Stop();
}

bool StreamedSound::Start()
{
    SoundManager* manager = gSoundManager;
    if (!manager)
        return false;
    SoundChannel* channel = manager->AcquireChannel(class_, classLimit_, GetRankDistance(), false, true);
    if (!channel) {
        if (loop_)
            manager->AddStartRequest(this);
        return false;
    }
    if (!channel->StartStream(this, manager->SoundPath(number_).c_str())) {
        // A file that cannot be streamed now will not stream later either.
        loop_ = 0;
        Stop();
        return false;
    }
    manager->RemoveStartRequest(this);
    return true;
}

void StreamedSound::Stop()
{
    if (channel_)
        channel_->Stop();
    if (loop_ && gSoundManager)
        gSoundManager->AddStartRequest(this);
}

bool StreamedSound::IsFinished()
{
    return channel_ == nullptr && !loop_;
}

bool StreamedSound::ChannelFinished()
{
    if (!loop_) {
        Stop();
        return true;
    }
    if (gSoundManager)
        gSoundManager->AddWaiting(this);
    // The looping source keeps its hold on the channel while it waits.
    return false;
}

void StreamedSound::Retry()
{
    SoundManager* manager = gSoundManager;
    SoundChannel* channel =
        manager ? manager->AcquireChannel(class_, classLimit_, GetRankDistance(), false, true) : nullptr;
    if (channel && channel->StartStream(this, manager->SoundPath(number_).c_str())) {
        manager->RemoveStartRequest(this);
        return;
    }
    // Unlike in Start, getting no channel also ends the loop. It is cleared before Stop, which
    // would otherwise queue another request.
    loop_ = 0;
    Stop();
}
