// Sound files come from the program folder and may be damaged or replaced: reading one must
// never crash, whatever it claims about its chunks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "framework/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!file)
        return 0;
    for (int32_t channels : {1, 2}) {
        uint32_t bytes = 0;
        std::unique_ptr<uint8_t[]> samples;
        const int32_t result = ReadWaveData(file, channels, bytes, samples);
        if (result == kWaveOk) {
            if (!samples || bytes > kMaxSoundBytes || bytes % (2 * channels) != 0)
                std::abort();
            // Touch every byte handed out.
            volatile uint8_t sum = 0;
            for (uint32_t i = 0; i < bytes; ++i)
                sum = sum + samples[i];
        } else if (samples || bytes != 0) {
            std::abort();
        }
    }
    std::fclose(file);
    return 0;
}
