// The desktop icon: the scaling that makes each size from the large painting, and the icons the
// build made.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Icon.h"
#include "support/TempDir.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kRed = 0xC83D3D;

struct Rgba {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB
};

uint32_t Be32(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Reads the generator's own PNGs: 8-bit RGBA, every row unfiltered. False for anything else.
bool ReadIconPng(const std::string& path, Rgba& out)
{
    const std::vector<unsigned char> bytes = ReadWholeFile(path);
    if (bytes.size() < 8 + 25)
        return false;
    std::vector<unsigned char> packed;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = Be32(bytes, at);
        if (length > bytes.size() - at - 12)
            return false;
        const std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
        if (type == "IHDR") {
            out.width = static_cast<int>(Be32(bytes, at + 8));
            out.height = static_cast<int>(Be32(bytes, at + 12));
            if (bytes[at + 16] != 8 || bytes[at + 17] != 6 || out.width < 1 || out.width > 1024 ||
                out.height < 1 || out.height > 1024)
                return false;
        } else if (type == "IDAT") {
            packed.insert(packed.end(), bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
        }
        at += 12 + length;
    }
    const size_t rowBytes = static_cast<size_t>(out.width) * 4 + 1;
    std::vector<unsigned char> raw(rowBytes * out.height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (out.width == 0 ||
        uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size())
        return false;
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* row = &raw[y * rowBytes];
        if (row[0] != 0)
            return false;
        for (int x = 0; x < out.width; ++x) {
            const unsigned char* p = row + 1 + x * 4;
            out.pixels.push_back(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    }
    return true;
}

} // namespace

TEST(IconScaling, AveragesTheCoveredAreaAndTurnsTheKeyIntoAlpha)
{
    constexpr uint32_t kBlack = 0x000000, kBlue = 0x0000FF;
    struct Case {
        const char* what;
        int side, size;
        std::vector<uint32_t> picture;
        std::vector<uint32_t> icon;
    };
    const Case cases[] = {
        {"opaque", 2, 1, {kRed, kRed, kRed, kRed}, {0xFF000000 | kRed}},
        {"see-through", 2, 1, {kKey, kKey, kKey, kKey}, {0}},
        // Half covered: half the alpha, and the colour of the covered half alone (no pink).
        {"half the key", 2, 1, {kRed, kKey, kRed, kKey}, {0x80000000 | kRed}},
        {"two colours", 2, 1, {kBlack, kBlue, kBlack, kBlue}, {0xFF000080}},
        // Three texels into two: the middle one is shared half and half.
        {"uneven",
         3,
         2,
         {kBlack, kKey, kBlue, kBlack, kKey, kBlue, kBlack, kKey, kBlue},
         {0xAA000000, 0xAA0000FF, 0xAA000000, 0xAA0000FF}},
        {"same size", 2, 2, {kRed, kKey, kRed, kKey}, {0xFF000000 | kRed, 0, 0xFF000000 | kRed, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleToIcon(c.picture, c.side, c.side, c.size), c.icon) << c.what;
}

TEST(IconScaling, RefusesAPictureSmallerThanTheIconOrOfTheWrongSize)
{
    const std::vector<uint32_t> four(4, kRed);
    EXPECT_TRUE(ScaleToIcon(four, 2, 2, 3).empty());
    EXPECT_TRUE(ScaleToIcon(four, 3, 3, 2).empty());
    EXPECT_TRUE(ScaleToIcon(four, 2, 2, 0).empty());
}

TEST(BuiltIcons, AreRoundedSquaresAtEachSize)
{
    for (const int size : {48, 128, 256}) {
        const std::string path = std::string(KESTRIN_PROGRAM_DIR) + "/icons/hicolor/" + std::to_string(size) +
                                 "x" + std::to_string(size) + "/apps/kestrin.png";
        Rgba icon;
        ASSERT_TRUE(ReadIconPng(path, icon)) << path;
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        auto alpha = [&](int x, int y) { return icon.pixels[static_cast<size_t>(y) * size + x] >> 24; };
        // The corners are cut away, the middle and the middle of each edge's frame are solid.
        for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(alpha(x, y), 0u) << size << " corner " << x << "," << y;
        const int frame = size / 16; // the frame lies a little inside the edge
        for (const auto& [x, y] : {std::pair{size / 2, size / 2},
                                   {size / 2, frame},
                                   {frame, size / 2},
                                   {size - 1 - frame, size / 2},
                                   {size / 2, size - 1 - frame}})
            EXPECT_EQ(alpha(x, y), 255u) << size << " at " << x << "," << y;
        // The rounded corners come out smooth: some pixels are partly see-through.
        int partial = 0;
        for (uint32_t p : icon.pixels)
            partial += (p >> 24) > 0 && (p >> 24) < 255;
        EXPECT_GT(partial, size / 4) << size;
    }
}
