#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Device3D.h"
#include "platform/RasterCore.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// The device's pictures are held against a reference drawn by the device as it stood before its
// fast paths: tests/data/platform/device3d-reference.txt, a readable text picture (565 values in
// hex, runs written "value*count") with the FNV-1a digest of its pixels. Setting
// KESTRIN_WRITE_DEVICE_REFERENCE to a file name writes the picture the device draws now in that form.
constexpr int kWidth = 192;
constexpr int kHeight = 144;

struct Textures {
    Texture ground, wall, tree;

    Textures()
    {
        // Ground: 32 x 32, rough earth with darker furrows, every texel distinct enough that texel
        // edges show.
        ground.Create(32, 32);
        uint16_t* t = ground.Lock();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
                const int furrow = (x % 8 < 2) ? 5 : 0;
                const int r = 12 + int(h % 6) - furrow, g = 14 + int((h >> 4) % 7) - furrow,
                          b = 5 + int((h >> 8) % 4);
                t[y * 32 + x] = static_cast<uint16_t>(0x8000 | (r << 10) | (g << 5) | b);
            }
        // Wall: 16 x 16 bricks, seen near-on and magnified many times.
        wall.Create(16, 16);
        t = wall.Lock();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool mortar = y % 4 == 0 || (x + (y / 4 % 2) * 4) % 8 == 0;
                const int r = mortar ? 22 : 20 + (x * 7 + y * 3) % 6, g = mortar ? 22 : 8 + (x + y) % 3;
                const int b = mortar ? 20 : 6;
                t[y * 16 + x] = static_cast<uint16_t>(0x8000 | (r << 10) | (g << 5) | b);
            }
        // Tree: 16 x 32 leaves on clear texels, for the alpha test.
        tree.Create(16, 32);
        t = tree.Lock();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool trunk = y >= 24 && std::abs(2 * x - 15) <= 3;
                const bool leaves = y < 24 && std::abs(2 * x - 15) * 24 <= y * 16 + 4;
                uint16_t texel = 0;
                if (trunk)
                    texel = static_cast<uint16_t>(0x8000 | (10 << 10) | (7 << 5) | 3);
                else if (leaves)
                    texel =
                        static_cast<uint16_t>(0x8000 | ((3 + x % 3) << 10) | ((14 + (x * y) % 6) << 5) | 4);
                t[y * 16 + x] = texel;
            }
    }
};

TexturedVertex Project(float x, float y, float z, float u, float v)
{
    const float rhw = 1.0f / z;
    const float focal = 120.0f;
    return TexturedVertex{kWidth / 2 + x * focal * rhw,
                          kHeight / 2 - y * focal * rhw,
                          (z - 1.0f) / z * (100.0f / 99.0f),
                          rhw,
                          u,
                          v};
}

// A textured, fogged scene with the game's filters (bilinear magnification, point minification): a
// ground plane seen at a grazing angle out into the fog, a brick wall close and near-on, another
// wall edge-on running away, and alpha-tested trees.
void DrawScene(Device3D& device, const Textures& textures)
{
    device.ClearColor({0, 0, kWidth, kHeight}, PackRgb565(120, 150, 200));
    device.ClearDepth({0, 0, kWidth, kHeight}, 1.0f);
    device.SetMagFilter(TextureFilter::Bilinear);
    device.SetMinFilter(TextureFilter::Point);
    device.SetFog(true);
    device.SetFogRange(15.0f, 70.0f);
    device.SetFogColor(0x7896C8);
    device.SetAlphaTest(true);

    device.SetTexture(&textures.ground);
    const TexturedVertex ground[4] = {Project(-40, -1.6f, 80, 0, -40), Project(40, -1.6f, 80, 40, -40),
                                      Project(40, -1.6f, 1.2f, 40, 0), Project(-40, -1.6f, 1.2f, 0, 0)};
    device.Draw(PrimitiveKind::TriangleFan, ground, 4);

    device.SetTexture(&textures.wall);
    const TexturedVertex nearWall[4] = {Project(0.3f, 1.2f, 2.5f, 0, 0), Project(1.5f, 1.2f, 2.8f, 1.5f, 0),
                                        Project(1.5f, -1.6f, 2.8f, 1.5f, 2),
                                        Project(0.3f, -1.6f, 2.5f, 0, 2)};
    device.Draw(PrimitiveKind::TriangleFan, nearWall, 4);
    const TexturedVertex edgeWall[4] = {Project(-2.5f, 0.8f, 3, 0, 0), Project(-2.5f, 0.8f, 60, 30, 0),
                                        Project(-2.5f, -1.6f, 60, 30, 1.5f),
                                        Project(-2.5f, -1.6f, 3, 0, 1.5f)};
    device.Draw(PrimitiveKind::TriangleFan, edgeWall, 4);

    device.SetTexture(&textures.tree);
    for (int i = 0; i < 9; ++i) {
        const float x = -1.8f + float(i % 3) * 1.4f + float(i) * 0.15f, z = 4.0f + float(i) * 6.5f;
        const TexturedVertex b[4] = {Project(x - 0.8f, 2.2f, z, 0, 0), Project(x + 0.8f, 2.2f, z, 1, 0),
                                     Project(x + 0.8f, -1.6f, z, 1, 1), Project(x - 0.8f, -1.6f, z, 0, 1)};
        device.Draw(PrimitiveKind::TriangleFan, b, 4);
    }
    device.Flush();
}

std::vector<uint16_t> DrawWith(const Textures& textures, int workers)
{
    SurfaceBuffer color(kWidth, kHeight);
    std::vector<uint16_t> depth(size_t(kWidth) * kHeight);
    Device3D device;
    device.SetWorkerCount(workers);
    DepthTarget d{depth.data(), kWidth, kHeight, kWidth};
    EXPECT_TRUE(device.SetTargets(ColorTarget::Of(color.View()), &d));
    DrawScene(device, textures);
    std::vector<uint16_t> pixels(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[size_t(y) * kWidth + x] = color.View().Row(y)[x];
    return pixels;
}

uint64_t Digest(const std::vector<uint16_t>& pixels)
{
    uint64_t h = 14695981039346656037ull;
    for (uint16_t p : pixels)
        for (int shift = 0; shift < 16; shift += 8) {
            h ^= (p >> shift) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

std::string ReferencePath()
{
    return KESTRIN_TEST_DATA "/platform/device3d-reference.txt";
}

void WriteReference(const std::string& path, const std::vector<uint16_t>& pixels)
{
    std::ofstream out(path);
    out << "# The 3-D device's reference scene: RGB565 pixels in hex, one row a line, value*count a run\n";
    out << "size " << kWidth << ' ' << kHeight << '\n';
    char digest[32];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(Digest(pixels)));
    out << "fnv1a " << digest << '\n';
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth;) {
            const uint16_t value = pixels[size_t(y) * kWidth + x];
            int run = 1;
            while (x + run < kWidth && pixels[size_t(y) * kWidth + x + run] == value)
                ++run;
            char text[16];
            std::snprintf(text, sizeof text, run > 1 ? "%x*%d" : "%x", value, run);
            out << (x ? " " : "") << text;
            x += run;
        }
        out << '\n';
    }
}

// Reads the stored picture; an empty result when the file is missing or does not add up.
std::vector<uint16_t> ReadReference(const std::string& path, uint64_t& digest)
{
    std::ifstream in(path);
    std::string line, word;
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        if (line.rfind("size ", 0) == 0) {
            fields >> word >> width >> height;
            continue;
        }
        if (line.rfind("fnv1a ", 0) == 0) {
            fields >> word >> word;
            digest = std::stoull(word, nullptr, 16);
            continue;
        }
        size_t rowStart = pixels.size();
        while (fields >> word) {
            const size_t star = word.find('*');
            const auto value = static_cast<uint16_t>(std::stoul(word.substr(0, star), nullptr, 16));
            const int run = star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
            if (run < 1 || run > kWidth)
                return {};
            pixels.insert(pixels.end(), size_t(run), value);
        }
        if (pixels.size() - rowStart != size_t(width))
            return {};
    }
    if (width != kWidth || height != kHeight || pixels.size() != size_t(kWidth) * kHeight)
        return {};
    return pixels;
}

TEST(Device3DReferenceTest, SceneMatchesThePictureStoredBeforeTheFastPaths)
{
    const Textures textures;
    const std::vector<uint16_t> now = DrawWith(textures, 1);
    if (const char* target = std::getenv("KESTRIN_WRITE_DEVICE_REFERENCE"))
        WriteReference(target, now);
    if (const char* folder = std::getenv("KESTRIN_PICTURE_DIR"))
        WritePng565(std::string(folder) + "/device3d-reference-now.png", now.data(), kWidth, kHeight, kWidth);

    uint64_t storedDigest = 0;
    const std::vector<uint16_t> stored = ReadReference(ReferencePath(), storedDigest);
    ASSERT_FALSE(stored.empty()) << ReferencePath();
    ASSERT_EQ(Digest(stored), storedDigest) << "the stored picture does not match its digest";

    // Perspective is corrected every few pixels and stepped in fixed point between, so a texel
    // coordinate may come out a 32nd of a texel apart: a bilinear blend moves by at most one 565 step,
    // while a point-sampled pixel on a texel edge, or a tree's alpha-tested edge, may take the
    // neighbouring texel. At most 2 % of the pixels may differ by more than one step.
    int beyondOneStep = 0, differing = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        const int a = now[i], b = stored[i];
        if (a == b)
            continue;
        ++differing;
        const int dr = std::abs((a >> 11) - (b >> 11)), dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63));
        const int db = std::abs((a & 31) - (b & 31));
        if (dr > 1 || dg > 1 || db > 1)
            ++beyondOneStep;
    }
    const int total = kWidth * kHeight;
    EXPECT_LE(beyondOneStep * 50, total) << beyondOneStep << " pixels differ by more than one step";
    // The scene itself must not have been lost: most pixels keep their exact value.
    EXPECT_LE(differing * 4, total) << differing << " pixels differ";
    RecordProperty("differing", differing);
    RecordProperty("beyondOneStep", beyondOneStep);
}

TEST(Device3DReferenceTest, EveryThreadCountAndInstructionSetDrawsTheSamePixels)
{
    const Textures textures;
    const raster::InstructionSet before = raster::ActiveInstructionSet();
    raster::UseInstructionSet(raster::InstructionSet::Sse2);
    const std::vector<uint16_t> first = DrawWith(textures, 1);
    for (raster::InstructionSet set : {raster::InstructionSet::Sse2, raster::InstructionSet::Avx2}) {
        if (!raster::UseInstructionSet(set))
            continue;
        for (int workers : {1, 2, 8}) {
            const std::vector<uint16_t> pixels = DrawWith(textures, workers);
            EXPECT_EQ(Digest(pixels), Digest(first))
                << "instruction set " << int(set) << ", " << workers << " threads";
        }
    }
    raster::UseInstructionSet(before);
}

} // namespace
