#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Sound files made in code for the tests: a RIFF 'WAVE' file around a format record and data,
// with every field open to being made wrong.
struct WaveShape {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t sampleRate = 22050;
    uint16_t bitsPerSample = 16;
    int32_t blockAlign = -1;          // -1: channels * bits / 8
    bool writeExtraSize = false;      // forced on for format tags other than 1
    std::vector<unsigned char> extra; // bytes after the extra-size field
};

using Bytes = std::vector<unsigned char>;

// The 'fmt ' chunk's contents for the shape.
Bytes FormatChunkBody(const WaveShape& shape);
// A chunk: four-character id, little-endian size, contents, a pad byte when the size is odd.
Bytes Chunk(const char* id, const Bytes& body);
// "RIFF", the size of what follows, "WAVE", then the chunks as given.
Bytes RiffWave(const std::vector<Bytes>& chunks);
// A well-formed file of the shape's format holding the data.
Bytes MakeWave(const WaveShape& shape, const Bytes& data);

// 16-bit samples of a sine tone, the same in every channel.
Bytes ToneSamples(int channels, int frames, double hertz, int amplitude);
// Bytes whose values tell their place: byte i is i % 251.
Bytes CountingBytes(uint32_t n);

// Writes a numbered sound where the game looks for it under the program folder.
void WriteSoundFile(const std::string& programFolder, uint32_t number, const Bytes& file);

// The 16-bit frames of a WAV file (any format tag, 16-bit samples only), or empty.
struct DecodedWave {
    int channels = 0;
    uint32_t sampleRate = 0;
    std::vector<int16_t> samples; // interleaved
};
DecodedWave DecodeWave(const Bytes& file);
