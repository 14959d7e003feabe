#include "Writers.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

void Le16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(std::vector<uint8_t>& out, uint32_t v)
{
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}
void Be32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}
void Tag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

bool WriteBmp(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t dataSize = rowBytes * static_cast<uint32_t>(height);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Le32(out, 54 + dataSize);
    Le32(out, 0);
    Le32(out, 54);
    Le32(out, 40);
    Le32(out, static_cast<uint32_t>(width));
    Le32(out, static_cast<uint32_t>(height));
    Le16(out, 1);
    Le16(out, 24);
    Le32(out, 0);
    Le32(out, dataSize);
    Le32(out, 2835); // 72 dots an inch
    Le32(out, 2835);
    Le32(out, 0);
    Le32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
        }
        out.resize(start + rowBytes, 0);
    }
    return Save(path, out);
}

bool WriteWav(const std::string& path, int channels, int rate, const std::vector<int16_t>& samples)
{
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    Tag(out, "RIFF");
    Le32(out, 36 + dataSize);
    Tag(out, "WAVE");
    Tag(out, "fmt ");
    Le32(out, 16);
    Le16(out, 1);
    Le16(out, static_cast<uint32_t>(channels));
    Le32(out, static_cast<uint32_t>(rate));
    Le32(out, static_cast<uint32_t>(rate * channels * 2));
    Le16(out, static_cast<uint32_t>(channels * 2));
    Le16(out, 16);
    Tag(out, "data");
    Le32(out, dataSize);
    for (int16_t s : samples)
        Le16(out, static_cast<uint16_t>(s));
    return Save(path, out);
}

namespace {

// Colour type 2 (RGB) or 6 (RGBA); pixels are 0xAARRGGBB, the alpha read only for type 6.
bool WritePngOfType(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
                    uint8_t colourType)
{
    const bool alpha = colourType == 6;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (width * (alpha ? 4 : 3) + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
            if (alpha)
                raw.push_back(static_cast<uint8_t>(p >> 24));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        Be32(out, static_cast<uint32_t>(data.size()));
        const size_t start = out.size();
        Tag(out, type);
        out.insert(out.end(), data.begin(), data.end());
        Be32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
    };
    std::vector<uint8_t> header;
    Be32(header, static_cast<uint32_t>(width));
    Be32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return Save(path, out);
}

} // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    return WritePngOfType(path, width, height, pixels, 2);
}

bool WritePngWithAlpha(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    return WritePngOfType(path, width, height, pixels, 6);
}
