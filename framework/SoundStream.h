#pragma once
#include <cstdint>
#include <cstdio>

// The samples of one streamed sound file, read a block at a time while it plays. Looping
// streams run on from the last sample into the first; others end in silence.
class SoundStream {
  public:
    SoundStream() = default;
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Opens a stereo sound file and finds its samples; a result code of ReadWaveFile.
    int32_t Open(const char* path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    // Set once a fill has reached the end of a non-looping stream.
    bool HasEnded() const { return ended_ != 0; }
    uint32_t DataSize() const { return dataSize_; }

    // Fills n bytes with the next samples. At the end of the file a looping stream goes back to
    // its first sample; otherwise the rest is silence and the stream has ended.
    void Fill(uint8_t* destination, uint32_t n, bool looping);

  private:
    std::FILE* file_ = nullptr;
    uint32_t dataOffset_ = 0;
    uint32_t dataSize_ = 0;
    uint32_t position_ = 0; // within the samples
    uint8_t ended_ = 0;
};
