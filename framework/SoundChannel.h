#pragma once
#include <cstdint>
#include <memory>

#include "framework/RootObject.h"

namespace platform {
class AudioVoice;
}
class SoundData;
class SoundObject;
class SoundStream;

// One voice of the sound output and the source that owns it: a plain channel (mono, at the
// listener), a 3-D channel (mono, placed around the camera) or the stream channel (stereo, fed
// from a file in two halves). While channels are ranked, records of the same class stand for the
// request being weighed.
class SoundChannel : public RootObject {
  public:
    // The largest sample data a channel takes.
    static constexpr uint32_t kBufferBytes = 1048576;
    // The stream channel plays one half while the other is refilled.
    static constexpr uint32_t kStreamHalfBytes = 262144;
    // The rank distance of an idle channel, farther than any source.
    static constexpr float kIdleRankDistance = 99999.0f;

    // Takes the voice over. The stream channel keeps the two halves it plays from.
    SoundChannel(platform::AudioVoice* voice, bool threeD, bool streamChannel);
    // A stand-in for a request while its pool is ranked.
    static SoundChannel* MakeRecord(int32_t soundClass, int32_t classLimit, float rankDistance);
    ~SoundChannel() override;

    SoundObject* Owner() const { return owner_; }
    bool IsThreeD() const { return threeD_ != 0; }
    bool IsRecord() const { return voice_ == nullptr; }
    uint32_t DataLength() const { return dataLength_; }
    platform::AudioVoice* Voice() const { return voice_; }

    // What the ranking weighs: the owner's values, or a record's own.
    int32_t RankClass() const;
    int32_t RankClassLimit() const;
    float RankDistance() const;
    bool IsDropped() const { return dropped_ != 0; }
    bool IsCountedLater() const { return countedLater_ != 0; }
    void SetMarks(bool dropped, bool countedLater)
    {
        dropped_ = dropped;
        countedLater_ = countedLater;
    }

    // Plays cached samples for the source, once or looping (from a random place, so that many
    // copies of one loop do not sound in step); on success the source owns the channel.
    bool PlayOnChannel(SoundData* data, SoundObject* source, bool looping);
    // Opens the file and starts streaming it for the source; false leaves the channel free.
    bool StartStream(SoundObject* source, const char* path);
    // Playback has entered half h: the other half takes the next samples of the file.
    void RefillHalf(int h);
    // Moves the stream on: every half that has played out means the other one has been entered.
    // A stream that has ended stops once its last half has been heard.
    void ServiceStream();
    const uint8_t* StreamHalf(int h) const;
    bool HasStreamEnded() const;

    // Silences the channel and frees it: the owner loses it and a stream's file is closed.
    void Stop();
    // Whether the voice is still playing.
    bool IsPlaying() const;
    // Keeps a loop's play cursor inside its first copy of the sample.
    void WrapLoopCursor();
    // Places a 3-D channel. Points behind the camera are moved in front of it, a little farther
    // away; a level that is not 0 sets the distance of full loudness.
    void SetPosition3D(float x, float y, float z, float level);

  private:
    void OnHalfEntered(int h);

    platform::AudioVoice* voice_ = nullptr;
    uint32_t dataLength_ = 0;
    std::unique_ptr<SoundStream> stream_;
    std::unique_ptr<uint8_t[]> halves_;
    int32_t playingHalf_ = 0;
    uint8_t threeD_ = 0;
    SoundObject* owner_ = nullptr;
    float rankDistance_ = kIdleRankDistance;
    int32_t recordClass_ = 0;
    int32_t recordClassLimit_ = 0;
    uint8_t dropped_ = 0;
    uint8_t countedLater_ = 0;
};
