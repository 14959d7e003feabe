/*
 * Turns an RGB565 picture into a PNG file without an image library. Pixels are widened to 8-bit
 * RGB rows, wrapped in an uncompressed zlib stream with its checksum, then framed as header, data
 * and end chunks, each with its own CRC. The whole file is put together in memory before it is
 * written.
 */
#include "support/PngWriter.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

// Takes and returns the running CRC without the final inversion, which Chunk applies.
uint32_t Crc(const unsigned char* data, size_t n, uint32_t crc = 0xFFFFFFFFu)
{
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

void PutBE(std::vector<unsigned char>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back((v >> s) & 0xFF);
}

void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    // The length counts the data alone, while the CRC covers the type and the data.
    PutBE(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBE(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

} // namespace

bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height, int pitch)
{
    std::vector<unsigned char> raw;
    for (int y = 0; y < height; ++y) {
        // Each row opens with its filter byte; 0 means unfiltered.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            // The pitch is counted in pixels, not bytes.
            const uint16_t p = pixels[static_cast<size_t>(y) * pitch + x];
            const int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            // Scaled so that the full value reaches 255: a red of 31 gives 255, one of 16 gives
            // 131.
            raw.push_back(static_cast<unsigned char>(r * 255 / 31));
            raw.push_back(static_cast<unsigned char>(g * 255 / 63));
            raw.push_back(static_cast<unsigned char>(b * 255 / 31));
        }
    }
    // zlib stream of stored blocks: no compression needed for a test picture.
    std::vector<unsigned char> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits, so 100000 bytes make blocks of 65535 and 34465, the
    // second flagged as last. An empty picture still gets one block.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        z.push_back(n & 0xFF);
        z.push_back((n >> 8) & 0xFF);
        z.push_back(~n & 0xFF);
        z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        if (raw.empty())
            break;
    }
    PutBE(z, (b << 16) | a);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutBE(header, static_cast<uint32_t>(width));
    PutBE(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}
