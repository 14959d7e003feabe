#include "framework/BmpReader.h"

#include <bit>
#include <fstream>

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;

uint32_t Get16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One colour channel held under a bit-field mask, spread to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;

    explicit Channel(uint32_t m) : mask(m)
    {
        if (m == 0)
            return;
        shift = std::countr_zero(m);
        maximum = m >> shift;
    }
    bool IsContiguous() const { return mask == 0 || ((maximum + 1) & maximum) == 0; }
    uint32_t Extract(uint32_t value) const
    {
        if (maximum == 0)
            return 0;
        return static_cast<uint32_t>(uint64_t((value & mask) >> shift) * 255 / maximum);
    }
};

} // namespace

BmpResult DecodeBmp(const uint8_t* data, size_t size, BmpImage& out)
{
    out = BmpImage{};
    if (!data || size < 2)
        return BmpResult::Truncated;
    if (data[0] != 'B' || data[1] != 'M')
        return BmpResult::NotBitmap;
    if (size < kFileHeaderSize + 4)
        return BmpResult::Truncated;

    const uint32_t pixelOffset = Get32(data + 10);
    const uint32_t infoSize = Get32(data + 14);
    // The core header (12 bytes) and the info headers of 40 bytes and more; 64 is the OS/2 form.
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 &&
        infoSize != 108 && infoSize != 124)
        return BmpResult::BadHeader;
    if (size < kFileHeaderSize + infoSize)
        return BmpResult::Truncated;
    const uint8_t* info = data + kFileHeaderSize;

    int64_t width = 0;
    int64_t height = 0;
    uint32_t planes = 0;
    uint32_t bits = 0;
    uint32_t compression = kCompressionNone;
    uint32_t paletteCount = 0;
    uint32_t paletteEntrySize = 4;
    if (infoSize == 12) {
        width = Get16(info + 4);
        height = static_cast<int16_t>(Get16(info + 6));
        planes = Get16(info + 8);
        bits = Get16(info + 10);
        paletteEntrySize = 3;
    } else {
        width = static_cast<int32_t>(Get32(info + 4));
        height = static_cast<int32_t>(Get32(info + 8));
        planes = Get16(info + 12);
        bits = Get16(info + 14);
        compression = Get32(info + 16);
        paletteCount = Get32(info + 32);
    }
    if (planes != 1)
        return BmpResult::BadHeader;
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0)
        return BmpResult::BadHeader;
    if (width > kBmpMaxSide || height > kBmpMaxSide)
        return BmpResult::TooLarge;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return BmpResult::Unsupported;

    // Channel masks: fixed for plain 16 (5-5-5) and 32 bits, read for bit fields.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
    uint32_t masksEnd = kFileHeaderSize + infoSize;
    if (compression == kCompressionBitFields) {
        if (bits != 16 && bits != 32)
            return BmpResult::BadHeader;
        // The masks follow a 40-byte header; the longer headers hold them inside.
        if (infoSize == 40) {
            masksEnd += 12;
            if (size < masksEnd)
                return BmpResult::Truncated;
        }
        for (int i = 0; i < 3; ++i)
            masks[i] = Get32(info + 40 + 4 * i);
    } else if (compression != kCompressionNone) {
        return BmpResult::Unsupported;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    if (!red.IsContiguous() || !green.IsContiguous() || !blue.IsContiguous())
        return BmpResult::BadHeader;

    // The palette: 2^bits entries unless the header names fewer.
    std::vector<uint32_t> palette;
    if (bits <= 8) {
        const uint32_t most = 1u << bits;
        if (paletteCount == 0)
            paletteCount = most;
        if (paletteCount > most)
            return BmpResult::BadHeader;
        const uint64_t paletteEnd = uint64_t(masksEnd) + uint64_t(paletteCount) * paletteEntrySize;
        if (paletteEnd > size)
            return BmpResult::Truncated;
        if (paletteEnd > pixelOffset)
            return BmpResult::BadHeader;
        palette.resize(most, 0);
        for (uint32_t i = 0; i < paletteCount; ++i) {
            const uint8_t* entry = data + masksEnd + i * paletteEntrySize;
            palette[i] = uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
        }
    }

    if (pixelOffset < masksEnd)
        return BmpResult::BadHeader;
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    const uint64_t pixelBytes = stride * uint64_t(height);
    if (pixelOffset > size || pixelBytes > size - pixelOffset)
        return BmpResult::Truncated;

    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        const int y = topDown ? row : h - 1 - row;
        const uint8_t* src = data + pixelOffset + stride * uint64_t(row);
        uint32_t* dst = pixels.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            switch (bits) {
            case 1:
                dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
                break;
            case 8:
                dst[x] = palette[src[x]];
                break;
            case 16: {
                const uint32_t v = Get16(src + 2 * x);
                dst[x] = red.Extract(v) << 16 | green.Extract(v) << 8 | blue.Extract(v);
                break;
            }
            case 24:
                dst[x] = uint32_t(src[3 * x + 2]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x];
                break;
            default: {
                const uint32_t v = Get32(src + 4 * x);
                dst[x] = red.Extract(v) << 16 | green.Extract(v) << 8 | blue.Extract(v);
                break;
            }
            }
        }
    }
    out.width = w;
    out.height = h;
    out.pixels = std::move(pixels);
    return BmpResult::Ok;
}

BmpResult ReadBmpFile(const char* path, BmpImage& out)
{
    out = BmpImage{};
    if (!path)
        return BmpResult::CannotRead;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return BmpResult::CannotRead;
    const std::streamoff length = file.tellg();
    // Larger than the largest picture we accept could be, at 32 bits with every header.
    constexpr std::streamoff kMostBytes = std::streamoff(kBmpMaxSide) * kBmpMaxSide * 4 + 4096;
    if (length < 0 || length > kMostBytes)
        return length < 0 ? BmpResult::CannotRead : BmpResult::TooLarge;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    file.seekg(0);
    if (length > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), length))
        return BmpResult::CannotRead;
    return DecodeBmp(bytes.data(), bytes.size(), out);
}

const char* BmpResultText(BmpResult result)
{
    switch (result) {
    case BmpResult::Ok:
        return "ok";
    case BmpResult::CannotRead:
        return "the file cannot be read";
    case BmpResult::NotBitmap:
        return "not a bitmap file";
    case BmpResult::Truncated:
        return "the file ends too soon";
    case BmpResult::BadHeader:
        return "the bitmap header is inconsistent";
    case BmpResult::Unsupported:
        return "a kind of bitmap that is not read";
    case BmpResult::TooLarge:
        return "the bitmap is too large";
    }
    return "unknown";
}
