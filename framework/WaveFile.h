#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

#include "framework/PString.h"

// Results of reading a sound file.
constexpr int32_t kWaveOk = 0;
constexpr int32_t kWaveCannotOpen = 57600;
// Not a RIFF 'WAVE' file, no 'fmt ' or 'data' chunk, a 'fmt ' chunk under 16 bytes, or a chunk
// that claims more bytes than its file holds.
constexpr int32_t kWaveNotWave = 57601;
// The format record, or the extra bytes it announces, do not fit in the 'fmt ' chunk.
constexpr int32_t kWaveShortFormat = 57602;
// A well-formed file in a format the channels cannot play (anything but 16-bit PCM at 22,050 Hz
// with the channel count asked for). Refused rather than played as noise.
constexpr int32_t kWaveUnplayable = 57603;
constexpr int32_t kWaveOutOfMemory = 57344;

// Every channel plays 16-bit PCM at this rate, whatever a file says.
constexpr int32_t kSoundRate = 22050;
// Sample data beyond this is cut: it is the size of a channel's buffer.
constexpr uint32_t kMaxSoundBytes = 1048576;

// What the chunk walk finds in a WAV file.
struct WaveLayout {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    uint32_t dataOffset = 0; // from the start of the file
    uint32_t dataSize = 0;
};

// The sound file's name relative to the program folder: "Demo Data/WAV/", the number with
// leading zeros, ".wav".
void WaveFileName(PString& out, uint32_t number);

// Walks the RIFF chunks of an open file and reads the format record. Every chunk size is checked
// against the file before anything is read through it.
int32_t ReadWaveLayout(std::FILE* file, WaveLayout& layout);

// True when the format is 16-bit PCM at 22,050 Hz with the given channel count. The channels play
// nothing else: a file of another format is read and refused (kWaveUnplayable) rather than played
// as noise at the wrong rate or width. The game's own sounds are all of this one format.
bool IsPlayableWaveFormat(const WaveLayout& layout, int32_t channels);

// Reads the sample data of a playable file, at most kMaxSoundBytes of it (whole sample frames).
// On failure data is empty and bytesRead 0; nothing stays allocated.
int32_t ReadWaveFile(const char* path, int32_t channels, uint32_t& bytesRead,
                     std::unique_ptr<uint8_t[]>& data);
int32_t ReadWaveData(std::FILE* file, int32_t channels, uint32_t& bytesRead,
                     std::unique_ptr<uint8_t[]>& data);
