#include "framework/WaveFile.h"

#include <cstring>
#include <new>

namespace {

uint32_t LittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t LittleEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool ReadAt(std::FILE* file, uint64_t offset, void* destination, size_t n)
{
    if (offset > 0x7FFFFFFF || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(destination, 1, n, file) == n;
}

uint64_t FileSize(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(file);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

struct Chunk {
    uint64_t body = 0; // offset of the chunk's contents
    uint32_t size = 0;
    bool found = false;
};

} // namespace

void WaveFileName(PString& out, uint32_t number)
{
    out.AssignCString("Demo Data/WAV/");
    // Three sizes of padding: numbers from 100 to 99,999 come out with eight digits.
    if (number < 1000)
        out.AppendCString("00000");
    else if (number < 10000)
        out.AppendCString("0000");
    else
        out.AppendCString("000");
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", number);
    out.AppendCString(digits);
    out.AppendCString(".wav");
}

int32_t ReadWaveLayout(std::FILE* file, WaveLayout& layout)
{
    layout = WaveLayout();
    const uint64_t fileSize = FileSize(file);
    uint8_t header[12];
    if (fileSize < sizeof header || !ReadAt(file, 0, header, sizeof header))
        return kWaveNotWave;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return kWaveNotWave;
    const uint64_t end = 8 + uint64_t(LittleEndian32(header + 4));
    if (end < 12 || end > fileSize)
        return kWaveNotWave;

    // The first 'fmt ' and the first 'data' chunk count, wherever they lie among the others.
    Chunk format;
    Chunk data;
    uint64_t position = 12;
    while (position + 8 <= end && !(format.found && data.found)) {
        uint8_t chunkHeader[8];
        if (!ReadAt(file, position, chunkHeader, sizeof chunkHeader))
            return kWaveNotWave;
        const uint32_t size = LittleEndian32(chunkHeader + 4);
        const uint64_t body = position + 8;
        if (size > end - body)
            return kWaveNotWave;
        Chunk* wanted = nullptr;
        if (std::memcmp(chunkHeader, "fmt ", 4) == 0)
            wanted = &format;
        else if (std::memcmp(chunkHeader, "data", 4) == 0)
            wanted = &data;
        if (wanted && !wanted->found) {
            wanted->body = body;
            wanted->size = size;
            wanted->found = true;
        }
        // Chunks start on even offsets.
        position = body + size + (size & 1);
    }
    if (!format.found || format.size < 16)
        return kWaveNotWave;

    uint8_t record[18];
    if (!ReadAt(file, format.body, record, 16))
        return kWaveShortFormat;
    layout.formatTag = LittleEndian16(record);
    layout.channels = LittleEndian16(record + 2);
    layout.sampleRate = LittleEndian32(record + 4);
    layout.byteRate = LittleEndian32(record + 8);
    layout.blockAlign = LittleEndian16(record + 12);
    layout.bitsPerSample = LittleEndian16(record + 14);
    if (layout.formatTag != 1) {
        // Other formats announce how many bytes of their own follow the basic record.
        if (format.size < 18 || !ReadAt(file, format.body + 16, record + 16, 2))
            return kWaveShortFormat;
        layout.extraSize = LittleEndian16(record + 16);
        if (uint64_t(format.size) < 18 + uint64_t(layout.extraSize))
            return kWaveShortFormat;
    }

    if (!data.found)
        return kWaveNotWave;
    layout.dataOffset = static_cast<uint32_t>(data.body);
    layout.dataSize = data.size;
    return kWaveOk;
}

bool IsPlayableWaveFormat(const WaveLayout& layout, int32_t channels)
{
    return layout.formatTag == 1 && layout.channels == channels && layout.sampleRate == kSoundRate &&
           layout.bitsPerSample == 16 && layout.blockAlign == channels * 2;
}

int32_t ReadWaveData(std::FILE* file, int32_t channels, uint32_t& bytesRead, std::unique_ptr<uint8_t[]>& data)
{
    bytesRead = 0;
    data.reset();
    WaveLayout layout;
    const int32_t result = ReadWaveLayout(file, layout);
    if (result != kWaveOk)
        return result;
    if (!IsPlayableWaveFormat(layout, channels))
        return kWaveUnplayable;

    uint32_t n = layout.dataSize < kMaxSoundBytes ? layout.dataSize : kMaxSoundBytes;
    n -= n % layout.blockAlign;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[n > 0 ? n : 1]);
    if (!block)
        return kWaveOutOfMemory;
    if (n > 0 && !ReadAt(file, layout.dataOffset, block.get(), n))
        return kWaveNotWave;
    data = std::move(block);
    bytesRead = n;
    return kWaveOk;
}

int32_t ReadWaveFile(const char* path, int32_t channels, uint32_t& bytesRead,
                     std::unique_ptr<uint8_t[]>& data)
{
    bytesRead = 0;
    data.reset();
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return kWaveCannotOpen;
    const int32_t result = ReadWaveData(file, channels, bytesRead, data);
    std::fclose(file);
    return result;
}
