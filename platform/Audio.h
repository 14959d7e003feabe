#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// The sound output. Used from the main thread only.

// Opens the output device (null: the system's default). False when there is none: every voice then
// fails to be made and the game runs silent. An output already open is shared; it closes with the
// last CloseAudio.
bool OpenAudio(const char* deviceName);
void CloseAudio();
bool IsAudioOpen();
// How many voices the output can play at once; false when it cannot say.
bool GetAudioVoiceLimit(int32_t& limit);

// One voice of the output: 16-bit little-endian PCM, played once, looping, or from a queue of
// blocks. A positional voice is placed in the listener's frame (x right, y up, z ahead) and fades
// with distance; a plain voice sounds at the listener, unattenuated.
class AudioVoice {
  public:
    // Null when no output is open or it has no voice left.
    static AudioVoice* Create(bool positional);
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Replaces what the voice plays with a copy of the samples (stopping it first).
    bool SetSamples(const void* data, uint32_t bytes, int32_t channels, int32_t rate);
    // Plays the samples or the queue from startByte (whole sample frames).
    bool Play(bool loop, uint32_t startByte);
    // Stops and drops every queued block.
    void Stop();
    bool IsPlaying() const;
    bool GetPlayByte(uint32_t& byte) const;
    bool SetPlayByte(uint32_t byte);

    void SetPosition(float x, float y, float z);
    void GetPosition(float& x, float& y, float& z) const;
    // The distance inside which the voice is heard at full level.
    void SetReferenceDistance(float distance);
    float GetReferenceDistance() const;

    // Appends a copy of the samples to the queue; a playing voice goes on into it seamlessly.
    bool QueueSamples(const void* data, uint32_t bytes, int32_t channels, int32_t rate);
    // Takes the queued blocks that have been played off the queue and answers how many.
    int32_t TakePlayedBlocks();
    int32_t QueuedBlockCount() const { return static_cast<int32_t>(queued_.size()); }

  private:
    explicit AudioVoice(uint32_t source) : source_(source) {}
    void DropQueue();

    uint32_t source_;
    uint32_t staticBuffer_ = 0;
    std::vector<uint32_t> queued_;
    std::vector<uint32_t> spare_;
};

} // namespace platform
