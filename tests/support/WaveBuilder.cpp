#include "support/WaveBuilder.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include "framework/PString.h"
#include "framework/WaveFile.h"
#include "support/TempDir.h"

namespace {

void Put16(Bytes& out, uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t Get32(const Bytes& in, size_t at)
{
    return in[at] | in[at + 1] << 8 | in[at + 2] << 16 | uint32_t(in[at + 3]) << 24;
}

uint16_t Get16(const Bytes& in, size_t at)
{
    return static_cast<uint16_t>(in[at] | in[at + 1] << 8);
}

} // namespace

Bytes FormatChunkBody(const WaveShape& shape)
{
    Bytes body;
    const uint32_t align = shape.blockAlign >= 0 ? uint32_t(shape.blockAlign)
                                                 : uint32_t(shape.channels * shape.bitsPerSample / 8);
    Put16(body, shape.formatTag);
    Put16(body, shape.channels);
    Put32(body, shape.sampleRate);
    Put32(body, shape.sampleRate * align);
    Put16(body, align);
    Put16(body, shape.bitsPerSample);
    if (shape.writeExtraSize || shape.formatTag != 1) {
        Put16(body, static_cast<uint32_t>(shape.extra.size()));
        body.insert(body.end(), shape.extra.begin(), shape.extra.end());
    }
    return body;
}

Bytes Chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
    return out;
}

Bytes RiffWave(const std::vector<Bytes>& chunks)
{
    Bytes inner = {'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        inner.insert(inner.end(), c.begin(), c.end());
    Bytes out = {'R', 'I', 'F', 'F'};
    Put32(out, static_cast<uint32_t>(inner.size()));
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
}

Bytes MakeWave(const WaveShape& shape, const Bytes& data)
{
    return RiffWave({Chunk("fmt ", FormatChunkBody(shape)), Chunk("data", data)});
}

Bytes ToneSamples(int channels, int frames, double hertz, int amplitude)
{
    Bytes out;
    out.reserve(size_t(frames) * channels * 2);
    for (int i = 0; i < frames; ++i) {
        const double phase = 2.0 * M_PI * hertz * i / 22050.0;
        const int16_t v = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
        for (int c = 0; c < channels; ++c)
            Put16(out, static_cast<uint16_t>(v));
    }
    return out;
}

Bytes CountingBytes(uint32_t n)
{
    Bytes out(n);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(i % 251);
    return out;
}

void WriteSoundFile(const std::string& programFolder, uint32_t number, const Bytes& file)
{
    PString255 name;
    WaveFileName(name, number);
    const std::filesystem::path path = std::filesystem::path(programFolder) / name.CString();
    std::filesystem::create_directories(path.parent_path());
    WriteWholeFile(path.string(), file);
}

DecodedWave DecodeWave(const Bytes& file)
{
    DecodedWave out;
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0)
        return out;
    size_t at = 12;
    int bits = 0;
    while (at + 8 <= file.size()) {
        const uint32_t size = Get32(file, at + 4);
        const size_t body = at + 8;
        const size_t available = file.size() - body;
        if (std::memcmp(&file[at], "fmt ", 4) == 0 && size >= 16 && available >= 16) {
            out.channels = Get16(file, body + 2);
            out.sampleRate = Get32(file, body + 4);
            bits = Get16(file, body + 14);
        } else if (std::memcmp(&file[at], "data", 4) == 0 && bits == 16) {
            const size_t n = (size < available ? size : available) / 2;
            out.samples.resize(n);
            for (size_t i = 0; i < n; ++i)
                out.samples[i] = static_cast<int16_t>(Get16(file, body + 2 * i));
            return out;
        }
        at = body + size + (size & 1);
    }
    return DecodedWave();
}
