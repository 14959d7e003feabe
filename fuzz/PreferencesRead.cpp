// A preferences file is whatever lies in the user's folder: any content must be refused or read
// without a crash, and what was read must hold only in-range option values and write back the
// bytes it kept.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/FileStream.h"
#include "fuzz/FuzzFiles.h"
#include "shell/GameOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = PrivateFuzzPath("prefs");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    FileStream stream;
    if (!stream.OpenPath(path.c_str(), false, 0))
        return 0;
    uint8_t display[kDisplaySettingsSize] = {};
    int8_t record[kOptionsRecordSize] = {};
    const bool read = ReadPreferences(stream, display, record);
    stream.Close();
    if (!read)
        return 0;
    if (size < static_cast<size_t>(kPreferencesFileSize) || data[0] != 0)
        std::abort();
    if (std::memcmp(display, data + 1, kDisplaySettingsSize) != 0)
        std::abort();
    CheckOptionRanges(record);
    for (int offset = 0; offset < kOptionsRecordSize; ++offset) {
        int8_t lowest = 0;
        int8_t highest = 0;
        const int8_t stored = static_cast<int8_t>(data[1 + kDisplaySettingsSize + offset]);
        if (OptionRange(offset, lowest, highest)) {
            if (record[offset] < lowest || record[offset] > highest)
                std::abort();
        } else if (record[offset] != stored) {
            std::abort();
        }
    }
    return 0;
}
