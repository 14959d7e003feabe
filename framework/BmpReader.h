#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A bitmap file decoded to 8-bit channels, top row first, each pixel 0x00RRGGBB.
struct BmpImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

enum class BmpResult : uint8_t {
    Ok,
    CannotRead,  // the file is missing or unreadable
    NotBitmap,   // no "BM" signature
    Truncated,   // the headers, palette or pixel rows run past the end of the file
    BadHeader,   // sizes, planes, offsets or palette counts that cannot be right
    Unsupported, // a valid bitmap of a kind we do not read (compressed, unusual depth)
    TooLarge,    // wider or taller than any picture of ours may be
};

// The largest side we accept: well beyond any screen or texture, small enough that a lying
// header cannot make us allocate gigabytes.
constexpr int kBmpMaxSide = 8192;

// Decodes an uncompressed Windows bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel (16 and 32 bits
// also with the standard bit-field masks). Every size and offset is checked against the bytes
// given; anything else is a failure and leaves out empty.
BmpResult DecodeBmp(const uint8_t* data, size_t size, BmpImage& out);
BmpResult ReadBmpFile(const char* path, BmpImage& out);

const char* BmpResultText(BmpResult result);
