#include "framework/FileSeal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "framework/Crc32.h"

// Not a text a plain head or a code is likely to end with: a control byte, a name and a version.
const uint8_t kSealMarker[kSealMarkerSize] = {0x1A, 'K', 'e', 's', 't', 'S', 'v', '1'};

void SealCrc::Add(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        crc_ = Crc32Update(crc_, bytes[i]);
    count_ += count;
}

void MakeSeal(SealCrc crc, uint8_t out[kSealSize])
{
    std::memcpy(out, kSealMarker, kSealMarkerSize);
    crc.Add(kSealMarker, kSealMarkerSize);
    const uint32_t value = crc.Value();
    for (int i = 0; i < 4; ++i)
        out[kSealMarkerSize + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

namespace {
// Reads exactly count bytes at offset; false on failure or a short file.
bool ReadAt(int fd, uint64_t offset, uint8_t* to, size_t count)
{
    while (count > 0) {
        const ssize_t got = ::pread(fd, to, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}
} // namespace

SealState CheckFileSeal(int fd, uint64_t size, uint64_t& sealedSize)
{
    sealedSize = size;
    if (fd < 0)
        return SealState::kUnreadable;
    if (size < kSealSize)
        return SealState::kAbsent;
    uint8_t tail[kSealSize];
    if (!ReadAt(fd, size - kSealSize, tail, kSealSize))
        return SealState::kUnreadable;
    if (std::memcmp(tail, kSealMarker, kSealMarkerSize) != 0)
        return SealState::kAbsent;
    const uint64_t covered = size - 4;
    SealCrc crc;
    std::vector<uint8_t> block(16384);
    for (uint64_t at = 0; at < covered;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(block.size(), covered - at));
        if (!ReadAt(fd, at, block.data(), count))
            return SealState::kUnreadable;
        crc.Add(block.data(), count);
        at += count;
    }
    uint32_t stored = 0;
    for (size_t i = kSealMarkerSize; i < kSealSize; ++i)
        stored = (stored << 8) | tail[i];
    if (crc.Value() != stored)
        return SealState::kBroken;
    sealedSize = size - kSealSize;
    return SealState::kIntact;
}
