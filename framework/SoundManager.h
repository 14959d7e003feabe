#pragma once
#include <cstdint>
#include <string>

#include "framework/PointerList.h"
#include "framework/RootObject.h"
#include "framework/SoundManagerGlobal.h"

class SoundChannel;
class SoundData;
class SoundObject;
class StreamedSound;

// How many 3-D channels a machine of the given processor-speed index gets, limited by how many
// voices the output can mix (capsKnown false: the output could not say).
int32_t SoundChannelBudget(int32_t speedIndex, bool capsKnown, int32_t voiceLimit);

// Plays every sound: interface clicks as one-shot sounds, the battle's sounds as positional
// sources around the camera, long sounds streamed from their files. Owns a fixed set of channels
// and decides which source gets one when there are more sounds than channels.
class SoundManager : public RootObject {
  public:
    // Sounds are read from "Demo Data/WAV/" under the program folder (which ends with '/').
    explicit SoundManager(const char* programFolder);
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens the output (null: the default device) and makes the channels. Without an output the
    // manager stays silent and everything else goes on working.
    void InitSound(int32_t speedIndex, const char* deviceName = nullptr);

    // Plays a sound once; the manager owns the source and deletes it afterwards.
    void PlaySound(uint32_t number, int32_t soundClass);
    // A streamed sound, started at once when sound is on; the caller owns it. A looping one made
    // while sound is off starts when it is turned on.
    StreamedSound* NewStreamedSound(uint32_t number, int32_t soundClass, bool loop);
    StreamedSound* NewLoopingSound(uint32_t number, int32_t soundClass, bool loop)
    {
        return NewStreamedSound(number, soundClass, loop);
    }
    // Loads sounds into the cache in order, stopping at the first that fails.
    void PreloadSounds(int32_t count, const uint32_t* numbers, const uint8_t* variants);
    // Off stops every sound; on lets looping streams start again at the next slow service.
    void SetEnabled(bool on);
    void StopAll();
    void EmptyOperation(int32_t) {}

    // Every main-loop step: keeps looping channels inside their samples.
    void SoundService();
    // Every main-loop step: feeds the stream channel as it plays.
    void ServiceStream();
    // Every 333 ms: frees played-out channels, deletes finished one-shot sounds, starts what waits.
    void PeriodicUpdate();

    bool IsAvailable() const { return available_ != 0; }
    bool IsEnabled() const { return enabled_ != 0; }
    // Pushes positional sounds outward; the camera set-up keeps it up to date.
    float DistanceOffset() const { return distanceOffset_; }
    void SetDistanceOffset(float offset) { distanceOffset_ = offset; }
    int32_t PlainChannelCount() const { return plainChannels_.Count(); }
    int32_t ThreeDChannelCount() const { return threeDChannels_.Count(); }
    SoundChannel* PlainChannel(int32_t i) const;
    SoundChannel* ThreeDChannel(int32_t i) const;
    SoundChannel* StreamChannel() const { return streamChannel_; }
    int32_t ActiveCount() const { return activeSources_.Count(); }
    int32_t WaitingCount() const { return waitingSources_.Count(); }
    int32_t StartRequestCount() const { return startRequests_.Count(); }
    int32_t CachedCount() const { return cache_.Count(); }

    // The full path of a sound's file.
    std::string SoundPath(uint32_t number) const;
    // A channel for a request: a free one, or the one whose source ranks last (null when the
    // request itself ranks last, or sound is off).
    SoundChannel* AcquireChannel(int32_t soundClass, int32_t classLimit, float rankDistance, bool threeD,
                                 bool streamed);
    // The sound's samples, loaded on first use; null when its file cannot be played.
    SoundData* GetCachedSound(uint32_t number, uint8_t variant);
    // Orders a pool so that the entry that should give up its channel is last.
    static void RankChannels(ObjectList& pool);

    // The sources' side.
    void Register(SoundObject* source);
    void Unregister(SoundObject* source);
    void AddStartRequest(SoundObject* source);
    void RemoveStartRequest(SoundObject* source);
    void AddWaiting(StreamedSound* source);

  private:
    void ReclaimChannels();

    float distanceOffset_ = 0.0f;
    uint8_t audioOpen_ = 0;
    SoundChannel* streamChannel_ = nullptr;
    // Set while finished sources are deleted, so that their destructors leave the active list be.
    uint8_t servicing_ = 0;
    ObjectList cache_;
    uint8_t available_ = 0;
    uint8_t enabled_ = 0;
    ObjectList activeSources_;
    ObjectList plainChannels_;
    ObjectList threeDChannels_;
    ObjectList waitingSources_;
    ObjectList startRequests_;
    std::string programFolder_;
};
