#include "framework/FileStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "framework/PosixFile.h"

FileStream::FileStream() = default;

FileStream::~FileStream()
{
    Close();
}

void FileStream::FailWith(int systemError)
{
    error_ = true;
    if (systemError_ == 0)
        systemError_ = systemError;
}

void FileStream::Flush()
{
    if (writeEnd_ > 0) {
        if (handle_ < 0)
            error_ = true;
        else if (!WriteAllToFile(handle_, buffer_, static_cast<size_t>(writeEnd_)))
            FailWith(errno);
    }
    writeEnd_ = 0;
}

void FileStream::Rewind()
{
    readPos_ = readEnd_ = 0;
    Flush();
    if (handle_ >= 0 && ::lseek(handle_, 0, SEEK_SET) < 0)
        error_ = true;
}

void FileStream::Skip(int32_t n)
{
    if (n <= 0)
        return;
    const int32_t fromBuffer = std::min(n, readEnd_ - readPos_);
    readPos_ += fromBuffer;
    n -= fromBuffer;
    if (n > 0) {
        Flush();
        // A skip is a read that keeps nothing: past the end it stops there with the error set,
        // as reading those bytes would, instead of leaving the position beyond the file.
        const uint64_t remaining = GetRemaining();
        if (handle_ < 0 || static_cast<uint64_t>(n) > remaining) {
            error_ = true;
            if (handle_ >= 0)
                ::lseek(handle_, 0, SEEK_END);
        } else if (::lseek(handle_, n, SEEK_CUR) < 0) {
            error_ = true;
        }
    }
}

uint32_t FileStream::GetSize() const
{
    struct stat st;
    if (handle_ < 0 || ::fstat(handle_, &st) != 0)
        return 0;
    // No file of ours comes near 4 GB; a larger one reports the most a u32 can say.
    return st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
}

uint64_t FileStream::GetRemaining() const
{
    struct stat st;
    if (handle_ < 0 || ::fstat(handle_, &st) != 0)
        return 0;
    const off_t position = ::lseek(handle_, 0, SEEK_CUR);
    if (position < 0)
        return 0;
    const off_t unread = readEnd_ - readPos_;
    const off_t remaining = st.st_size - position + unread;
    return remaining > 0 ? static_cast<uint64_t>(remaining) : 0;
}

int32_t FileStream::FillBuffer()
{
    readPos_ = readEnd_ = 0;
    if (handle_ < 0)
        return -1;
    const int64_t got = ReadFromFile(handle_, buffer_, kBufferSize);
    if (got > 0)
        readEnd_ = static_cast<int32_t>(got);
    return static_cast<int32_t>(got);
}

void FileStream::ReadBytes(void* destination, int32_t n)
{
    auto* out = static_cast<uint8_t*>(destination);
    while (n > 0) {
        if (readPos_ >= readEnd_ && FillBuffer() <= 0) {
            // Past the end: zeros, and a flag every loader checks.
            std::memset(out, 0, static_cast<size_t>(n));
            error_ = true;
            return;
        }
        const int32_t take = std::min(n, readEnd_ - readPos_);
        std::memcpy(out, buffer_ + readPos_, static_cast<size_t>(take));
        readPos_ += take;
        out += take;
        n -= take;
    }
}

uint8_t FileStream::ReadUInt8()
{
    uint8_t b = 0;
    ReadBytes(&b, 1);
    return b;
}

uint16_t FileStream::ReadUInt16()
{
    uint8_t b[2];
    ReadBytes(b, 2);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

uint32_t FileStream::ReadUInt32()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

float FileStream::ReadFloat32()
{
    const uint32_t bits = ReadUInt32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float FileStream::ReadFixed16(float scale)
{
    const auto raw = static_cast<int16_t>(ReadUInt16());
    return static_cast<float>(raw) / scale;
}

void FileStream::ReadUInt16Array(uint16_t* destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        destination[i] = ReadUInt16();
}

void FileStream::WriteBytes(const void* source, int32_t n)
{
    const auto* in = static_cast<const uint8_t*>(source);
    while (n > 0) {
        const int32_t take = std::min(n, kBufferSize - writeEnd_);
        std::memcpy(buffer_ + writeEnd_, in, static_cast<size_t>(take));
        writeEnd_ += take;
        in += take;
        n -= take;
        if (writeEnd_ == kBufferSize)
            Flush();
    }
}

void FileStream::WriteUInt8(uint8_t v)
{
    WriteBytes(&v, 1);
}

void FileStream::WriteUInt16(uint16_t v)
{
    const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    WriteBytes(b, 2);
}

void FileStream::WriteUInt32(uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    WriteBytes(b, 4);
}

void FileStream::WriteFloat32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteUInt32(bits);
}

void FileStream::WriteFixed16(float value, float scale)
{
    // To the nearest whole number, halves away from zero. Adding a half and truncating toward zero
    // would move every negative product up by one unit, so a negative value read back and saved
    // again would creep toward zero on each save.
    const double product = static_cast<double>(value) * static_cast<double>(scale);
    const double scaled = product < 0.0 ? -std::trunc(-product + 0.5) : std::trunc(product + 0.5);
    // Out-of-range products keep only their low 16 bits. The remainder is exact in double and
    // always fits an int32, so no conversion can overflow; what is not a number writes 0.
    const double low = std::isfinite(scaled) ? std::fmod(scaled, 65536.0) : 0.0;
    const auto whole = static_cast<int32_t>(low);
    WriteUInt16(static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFF));
}

void FileStream::WriteUInt16Array(const uint16_t* source, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        WriteUInt16(source[i]);
}

void FileStream::WriteZeros(int32_t n)
{
    static const uint8_t kZeros[4] = {};
    while (n >= 4) {
        WriteBytes(kZeros, 4);
        n -= 4;
    }
    while (n-- > 0)
        WriteBytes(kZeros, 1);
}
