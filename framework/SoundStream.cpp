#include "framework/SoundStream.h"

#include <cstring>

#include "framework/WaveFile.h"

SoundStream::~SoundStream()
{
    Close();
}

int32_t SoundStream::Open(const char* path)
{
    Close();
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return kWaveCannotOpen;
    WaveLayout layout;
    int32_t result = ReadWaveLayout(file, layout);
    if (result == kWaveOk && !IsPlayableWaveFormat(layout, 2))
        result = kWaveUnplayable;
    // A stream with no whole sample frame would never fill a block.
    if (result == kWaveOk && layout.dataSize < layout.blockAlign)
        result = kWaveNotWave;
    if (result != kWaveOk) {
        std::fclose(file);
        return result;
    }
    file_ = file;
    dataOffset_ = layout.dataOffset;
    dataSize_ = layout.dataSize - layout.dataSize % layout.blockAlign;
    position_ = 0;
    ended_ = 0;
    return kWaveOk;
}

void SoundStream::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    dataOffset_ = dataSize_ = position_ = 0;
    ended_ = 0;
}

void SoundStream::Fill(uint8_t* destination, uint32_t n, bool looping)
{
    while (n > 0) {
        if (!file_ || ended_) {
            std::memset(destination, 0, n);
            return;
        }
        if (position_ >= dataSize_) {
            if (looping) {
                position_ = 0;
                continue;
            }
            ended_ = 1;
            continue;
        }
        const uint32_t left = dataSize_ - position_;
        const uint32_t take = n < left ? n : left;
        size_t got = 0;
        if (std::fseek(file_, static_cast<long>(dataOffset_) + static_cast<long>(position_), SEEK_SET) == 0)
            got = std::fread(destination, 1, take, file_);
        if (got != take) {
            // The file changed under us: what could not be read is silence, and the stream ends.
            std::memset(destination + got, 0, n - got);
            ended_ = 1;
            return;
        }
        position_ += take;
        destination += take;
        n -= take;
    }
    // A block that holds the last samples is the last block.
    if (!looping && file_ && position_ >= dataSize_)
        ended_ = 1;
}
