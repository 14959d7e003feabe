#pragma once
// How many bytes this process has read through the system so far (the kernel's count, page cache
// and holes in sparse files included): a test compares two readings to see that a file was not read
// through.
#include <cstdint>
#include <fstream>
#include <string>

inline uint64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}
