/*
 * Drives one output voice for one source at a time, from cached samples or from a file streamed in
 * two halves. Channel and source point at each other: a successful start sets both links, and Stop
 * clears them. After a streamed start, ServiceStream has to be called regularly, since it alone
 * notices that a half has played out and queues the next samples. Records have no voice and only
 * carry values to be ranked.
 */
#include "framework/SoundChannel.h"

#include <cmath>
#include <cstring>

#include "framework/Random.h"
#include "framework/SoundData.h"
#include "framework/SoundObject.h"
#include "framework/SoundStream.h"
#include "framework/WaveFile.h"
#include "platform/Audio.h"

SoundChannel::SoundChannel(platform::AudioVoice* voice, bool threeD, bool streamChannel)
    : voice_(voice), threeD_(threeD)
{
    if (streamChannel) {
        stream_ = std::make_unique<SoundStream>();
        halves_ = std::make_unique<uint8_t[]>(2 * kStreamHalfBytes);
    }
}

SoundChannel* SoundChannel::MakeRecord(int32_t soundClass, int32_t classLimit, float rankDistance)
{
    SoundChannel* record = new SoundChannel(nullptr, false, false);
    record->recordClass_ = soundClass;
    record->recordClassLimit_ = classLimit;
    record->rankDistance_ = rankDistance;
    return record;
}

SoundChannel::~SoundChannel()
{
    // Stop still uses the voice and writes to the owner, so it runs before the voice is deleted
    // and needs a living owner.
    Stop();
    delete voice_;
}

int32_t SoundChannel::RankClass() const
{
    // An owner's current values win; the stored ones speak for a record.
    return owner_ ? owner_->Class() : recordClass_;
}

int32_t SoundChannel::RankClassLimit() const
{
    return owner_ ? owner_->ClassLimit() : recordClassLimit_;
}

float SoundChannel::RankDistance() const
{
    return owner_ ? owner_->GetRankDistance() : rankDistance_;
}

bool SoundChannel::PlayOnChannel(SoundData* data, SoundObject* source, bool looping)
{
    if (!voice_ || !data || !source || data->ByteCount() == 0)
        return false;
    const uint32_t n = data->ByteCount() < kBufferBytes ? data->ByteCount() : kBufferBytes;
    if (!voice_->SetSamples(data->Samples(), n, 1, kSoundRate))
        return false;
    dataLength_ = n;
    uint32_t start = 0;
    if (looping) {
        // For 1,000 bytes the draw is 0 to 899, and 333 is then lowered to the even 332. The
        // presentation stream is used so that playing a sound leaves the simulation's draws alone.
        start = static_cast<uint32_t>(gPresentationRandom.Int(static_cast<int32_t>(std::lround(n * 0.9))));
        start -= start % 2;
    }
    if (!voice_->Play(looping, start))
        return false;
    // The links are set only once the voice plays, so a failure above leaves none to undo.
    owner_ = source;
    source->channel_ = this;
    rankDistance_ = source->GetRankDistance();
    return true;
}

bool SoundChannel::StartStream(SoundObject* source, const char* path)
{
    if (!voice_ || !stream_ || !source)
        return false;
    // Stop also resets the rank distance and closes the stream, so it must come before the new
    // values are set.
    Stop();
    if (stream_->Open(path) != kWaveOk)
        return false;
    owner_ = source;
    source->channel_ = this;
    rankDistance_ = source->GetRankDistance();
    uint8_t* first = halves_.get();
    stream_->Fill(first, kStreamHalfBytes, source->IsLooping());
    std::memcpy(first + kStreamHalfBytes, first, kStreamHalfBytes);
    playingHalf_ = 0;
    // The links are already set here, so a failure goes through Stop to clear them and close the
    // file.
    if (!voice_->QueueSamples(first, kStreamHalfBytes, 2, kSoundRate)) {
        Stop();
        return false;
    }
    // Playback enters the first half as it starts.
    OnHalfEntered(0);
    if (!voice_->Play(false, 0)) {
        Stop();
        return false;
    }
    return true;
}

void SoundChannel::OnHalfEntered(int h)
{
    // Once the last samples are in a half, that half is left to play out.
    if (!stream_->HasEnded())
        RefillHalf(h);
}

void SoundChannel::RefillHalf(int h)
{
    if (!owner_ || !stream_ || !stream_->IsOpen())
        return;
    // Entering half 0 refills half 1 and the reverse, so the half being played is not overwritten.
    uint8_t* other = halves_.get() + (h == 0 ? kStreamHalfBytes : 0);
    stream_->Fill(other, kStreamHalfBytes, owner_->IsLooping());
    voice_->QueueSamples(other, kStreamHalfBytes, 2, kSoundRate);
}

void SoundChannel::ServiceStream()
{
    if (!owner_ || !stream_ || !stream_->IsOpen())
        return;
    const int32_t played = voice_->TakePlayedBlocks();
    for (int32_t i = 0; i < played && owner_; ++i) {
        // Each played-out block flips the half: two blocks take it from 0 to 1 and back to 0, with
        // a refill after each flip.
        playingHalf_ ^= 1;
        OnHalfEntered(playingHalf_);
    }
    if (!owner_)
        return;
    if (voice_->QueuedBlockCount() == 0) {
        Stop();
        return;
    }
    // Both halves played out before we came back: go on from what is queued now.
    if (!voice_->IsPlaying())
        voice_->Play(false, 0);
}

const uint8_t* SoundChannel::StreamHalf(int h) const
{
    return halves_ ? halves_.get() + (h == 0 ? 0 : kStreamHalfBytes) : nullptr;
}

bool SoundChannel::HasStreamEnded() const
{
    return stream_ && stream_->HasEnded();
}

void SoundChannel::Stop()
{
    SoundObject* owner = owner_;
    owner_ = nullptr;
    // The source's link is cleared only if it still names this channel; a source that has moved to
    // another one keeps it.
    if (owner && owner->channel_ == this)
        owner->channel_ = nullptr;
    if (voice_)
        voice_->Stop();
    if (stream_)
        stream_->Close();
    rankDistance_ = kIdleRankDistance;
}

bool SoundChannel::IsPlaying() const
{
    return voice_ && voice_->IsPlaying();
}

void SoundChannel::WrapLoopCursor()
{
    uint32_t cursor = 0;
    // With 44,100 bytes of data, a cursor at 50,000 goes back to 5,900.
    if (voice_ && dataLength_ > 0 && voice_->GetPlayByte(cursor) && cursor > dataLength_)
        voice_->SetPlayByte(cursor - dataLength_);
}

void SoundChannel::SetPosition3D(float x, float y, float z, float level)
{
    if (!voice_)
        return;
    // What lies behind the camera is mirrored in front of it and a quarter farther away, so
    // that what the player cannot see sounds a little more distant.
    if (z < 0.0f)
        z *= -1.25f;
    // A z of -4 arrives here as 5.
    voice_->SetPosition(x, y, z);
    // A level of 8 gives a reference distance of 1.
    if (level != 0.0f)
        voice_->SetReferenceDistance(level * 0.125f);
}
