#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Device3D.h"
#include "platform/RasterCore.h"
#include "support/TestRandom.h"

// Its own names, apart from those of the test files compiled with it.
namespace raster_plain_loops_test {

using namespace platform;
using namespace platform::raster;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

struct Case {
    const char* name;
    TextureFilter mag, min;
    bool fog, alphaTest;
    AlphaSource alphaSource;
};

// A texture of power-of-two sides with clear texels scattered through it, for the alpha test.
void MakeTexture(Texture& texture)
{
    texture.Create(32, 16);
    uint16_t* t = texture.Lock();
    for (int i = 0; i < 32 * 16; ++i)
        t[i] = static_cast<uint16_t>((i % 6 ? 0x8000 : 0) | ((i * 2654435761u) >> 15 & 0x7FFF));
}

// The colour and depth pixels after small, narrow and large textured triangles, some reaching past the
// target's edges or lying within a block of its right edge, so that both loops are taken in one picture.
std::vector<uint16_t> Draw(const Case& c, const Texture& texture)
{
    std::vector<uint16_t> pixels(size_t(kWidth) * kHeight * 2, 0x4208);
    std::fill(pixels.begin() + kWidth * kHeight, pixels.end(), 0xFFFF);
    Device3D device;
    DepthTarget d{pixels.data() + kWidth * kHeight, kWidth, kHeight, kWidth};
    device.SetTargets({pixels.data(), kWidth, kHeight, kWidth, ColorFormat::Rgb565}, &d);
    device.SetMagFilter(c.mag);
    device.SetMinFilter(c.min);
    device.SetFog(c.fog);
    device.SetFogRange(1.5f, 6.0f);
    device.SetFogColor(0x8CA0B4);
    device.SetAlphaTest(c.alphaTest);
    device.SetAlphaReference(60);
    device.SetAlphaSource(c.alphaSource);
    device.SetTexture(&texture);
    TestRandom rng{4242};
    for (int i = 0; i < 900; ++i) {
        const float size = i % 11 == 0 ? 120.0f : i % 3 == 0 ? 20.0f : 7.0f;
        // Every fourth triangle near the right edge.
        const float x = i % 4 == 0 ? kWidth - rng.Next(12.0f) : rng.Next(kWidth + 20) - 10;
        const float y = rng.Next(kHeight + 20) - 10;
        TexturedVertex t[3];
        for (int k = 0; k < 3; ++k) {
            const float spread = i % 2 ? 0.1f : 3.0f;
            t[k] = {x + rng.Next(size) - size / 2, y + rng.Next(size) - size / 2, rng.Next(1.0f),
                    0.15f + rng.Next(1.0f),        rng.Next(spread) - 1.0f,       rng.Next(spread) - 1.0f};
        }
        device.Draw(PrimitiveKind::TriangleList, t, 3);
    }
    device.Flush();
    return pixels;
}

// The loops built for the common textured case draw exactly what the general loops draw, in every
// state they take and with every instruction set.
TEST(RasterPlainLoopsTest, TheCommonCaseLoopsDrawWhatTheGeneralLoopsDraw)
{
    const InstructionSet before = ActiveInstructionSet();
    Texture texture;
    MakeTexture(texture);
    constexpr auto P = TextureFilter::Point, B = TextureFilter::Bilinear;
    const Case cases[] = {
        {"point", P, P, false, false, AlphaSource::Texel},
        {"point, alpha test", P, P, false, true, AlphaSource::Texel},
        {"point, alpha test, vertex alpha", P, P, false, true, AlphaSource::Vertex},
        {"bilinear, alpha test", B, B, false, true, AlphaSource::Texel},
        {"game filters, alpha test", B, P, false, true, AlphaSource::Texel},
        {"game filters, fog", B, P, true, true, AlphaSource::Texel},
        {"minified bilinear, fog", P, B, true, false, AlphaSource::Texel},
        {"point, fog, vertex alpha", P, P, true, true, AlphaSource::Vertex},
    };
    for (InstructionSet set : {InstructionSet::Sse2, InstructionSet::Avx2}) {
        if (!UseInstructionSet(set))
            continue;
        for (const Case& c : cases) {
            UsePlainLoops(false);
            const std::vector<uint16_t> general = Draw(c, texture);
            UsePlainLoops(true);
            const std::vector<uint16_t> plain = Draw(c, texture);
            size_t differ = 0;
            for (size_t i = 0; i < plain.size(); ++i)
                differ += plain[i] != general[i];
            EXPECT_EQ(differ, 0u) << c.name << (set == InstructionSet::Avx2 ? ", AVX2" : ", SSE2");
            // The picture shows something in both halves: colour and depth.
            EXPECT_NE(std::count(plain.begin(), plain.begin() + kWidth * kHeight, 0x4208), kWidth * kHeight);
        }
    }
    UsePlainLoops(true);
    UseInstructionSet(before);
}

} // namespace

} // namespace raster_plain_loops_test
