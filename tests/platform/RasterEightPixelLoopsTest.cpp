/*
 * Random textured triangles are drawn twice from the same seed, once with the eight-pixel loops
 * switched off and once with them on, and the two results must agree in every colour and depth
 * pixel. Draw builds the whole scene from a Case, a texture and a seed, so the loop switch is the
 * only difference between the two runs. The test repeats this over instruction sets, texture
 * shapes and render states. Instruction set and loop switch are global settings that outlive a
 * draw, so they are set back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Device3D.h"
#include "platform/RasterCore.h"
#include "support/TestRandom.h"

using namespace platform;
using namespace platform::raster;

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 120;

// A whole number in [0, n).
uint32_t Below(TestRandom& rng, uint32_t n)
{
    // The cast drops the fraction, so a draw of 2.9 with n = 3 gives 2.
    return static_cast<uint32_t>(rng.Next(static_cast<float>(n)));
}

// The target's starting pixels, colour then depth: random, so that blending and the depth test see
// every value.
std::vector<uint16_t> Background(uint32_t seed)
{
    TestRandom rng{seed};
    // One buffer of 2 x 176 x 120 = 42240 values: the first 21120 are colour, the rest depth.
    // Keeping both together lets a single comparison cover them.
    std::vector<uint16_t> pixels(size_t(kWidth) * kHeight * 2);
    for (uint16_t& p : pixels)
        p = static_cast<uint16_t>(Below(rng, 0x10000));
    return pixels;
}

// One render state to test. The table below fills the fields by position, and neighbouring bools
// can be swapped without a compile error, so a change of order here must be made there too.
struct Case {
    const char* name;
    TextureFilter mag, min;
    bool fog, alphaTest;
    AlphaSource alphaSource;
    bool blend, depthTest, depthWrite;
    DepthCompare compare;
};

// A texture of random texels, about a third of them clear, so that filtered alpha takes every value
// between clear and solid.
void MakeTexture(Texture& texture, int width, int height, uint32_t seed)
{
    texture.Create(width, height);
    uint16_t* t = texture.Lock();
    TestRandom rng{seed};
    // The top bit is a texel's alpha and is left clear when Below(rng, 3) gives 0; the low 15 bits
    // are a random colour.
    for (int i = 0; i < width * height; ++i)
        t[i] = static_cast<uint16_t>((Below(rng, 3) != 0 ? 0x8000 : 0) | Below(rng, 0x8000));
}

// The colour and depth pixels after many triangles of random sizes, depths and texel coordinates
// (magnified and minified, some wrapping far out, some within a block of the target's right edge)
// over the random background.
std::vector<uint16_t> Draw(const Case& c, const Texture& texture, uint32_t seed)
{
    std::vector<uint16_t> pixels = Background(seed);
    // Seeded apart from the background, so the triangles do not repeat the numbers behind the
    // starting pixels.
    TestRandom rng{seed + 1};
    Device3D device;
    // Depth starts right after the colour pixels, matching the layout that Background fills.
    DepthTarget d{pixels.data() + kWidth * kHeight, kWidth, kHeight, kWidth};
    device.SetTargets({pixels.data(), kWidth, kHeight, kWidth, ColorFormat::Rgb565}, &d);
    device.SetMagFilter(c.mag);
    device.SetMinFilter(c.min);
    device.SetFog(c.fog);
    device.SetFogRange(1.5f, 6.0f);
    device.SetFogColor(0x8CA0B4);
    device.SetAlphaTest(c.alphaTest);
    // The reference stays within 0 to 119, so solid texels can pass the test while clear and
    // partly filtered ones may fail it.
    device.SetAlphaReference(static_cast<uint8_t>(Below(rng, 120)));
    device.SetAlphaSource(c.alphaSource);
    // The factor's alpha byte lies between 0xC0 and 0xFF, so scaled texels stay fairly opaque; the
    // low 24 bits are random.
    device.SetTextureFactor((0xC0u + Below(rng, 0x40)) << 24 | Below(rng, 0x1000000));
    device.SetBlend(c.blend);
    device.SetDepthTest(c.depthTest);
    device.SetDepthWrite(c.depthWrite);
    device.SetDepthCompare(c.compare);
    device.SetTexture(&texture);
    for (int i = 0; i < 500; ++i) {
        // The first matching rule wins: i = 33 gives 120 although it is also a multiple of 3, i =
        // 3 gives 24 and i = 4 gives 8.
        const float size = i % 11 == 0 ? 120.0f : i % 3 == 0 ? 24.0f : 8.0f;
        // Every fourth triangle is placed within 12 pixels of the right edge, where fewer than
        // eight pixels may remain in a row. The others may start up to 10 pixels outside the
        // target.
        const float x = i % 4 == 0 ? kWidth - rng.Next(12.0f) : rng.Next(kWidth + 20) - 10;
        const float y = rng.Next(kHeight + 20) - 10;
        // A small spread of texel coordinates magnifies the texture and a large one minifies it:
        // 0.2 for odd i, 40 for even multiples of 5, 3 for the rest.
        const float spread = i % 2 ? 0.2f : i % 5 == 0 ? 40.0f : 3.0f;
        // Shifts every seventh triangle up to 2000 texture widths either way, to exercise wrapping
        // far from zero.
        const float offset = i % 7 == 0 ? rng.Next(4000.0f) - 2000.0f : 0.0f;
        TexturedVertex t[3];
        // Values in braces are evaluated left to right, so the random numbers are used in a fixed
        // order. The fourth value is at least 0.15, which keeps its reciprocal below about 6.7.
        for (int k = 0; k < 3; ++k)
            t[k] = {x + rng.Next(size) - size / 2,
                    y + rng.Next(size) - size / 2,
                    rng.Next(1.0f),
                    0.15f + rng.Next(1.0f),
                    offset + rng.Next(spread) - spread / 2,
                    offset + rng.Next(spread) - spread / 2};
        device.Draw(PrimitiveKind::TriangleList, t, 3);
    }
    // Triangles still queued must reach the buffer before it is returned.
    device.Flush();
    return pixels;
}

// The loops that work eight pixels at once draw exactly what the pixel-by-pixel loops draw, in every
// textured state, with every instruction set, over textures of several shapes.
TEST(RasterEightPixelLoopsTest, EightAtOnceDrawsWhatPixelByPixelDraws)
{
    const InstructionSet before = ActiveInstructionSet();
    constexpr auto P = TextureFilter::Point, B = TextureFilter::Bilinear;
    constexpr auto T = AlphaSource::Texel, F = AlphaSource::TexelTimesFactor, V = AlphaSource::Vertex;
    constexpr auto LE = DepthCompare::LessEqual, Always = DepthCompare::Always;
    // The values follow the field order of Case: filters for magnifying and minifying, fog, alpha
    // test, alpha source, blend, depth test, depth write, compare.
    const Case cases[] = {
        {"blend, game filters", B, P, false, false, T, true, true, false, LE},
        {"blend, bilinear, alpha test, fog, depth write", B, B, true, true, T, true, true, true, LE},
        {"blend, texel times factor, fog", P, B, true, false, F, true, true, false, LE},
        {"blend, point, texel times factor, alpha test", P, P, false, true, F, true, true, true, LE},
        {"blend, point, depth write", P, P, false, false, T, true, true, true, LE},
        {"blend, no depth test, alpha test", B, P, false, true, T, true, false, false, LE},
        {"blend, no depth test, fog", B, B, true, false, T, true, false, false, LE},
        {"blend, always passing depth", B, P, false, false, T, true, true, true, Always},
        {"opaque, no depth write, alpha test, fog", B, P, true, true, T, false, true, false, LE},
        {"opaque, texel times factor, alpha test", B, B, false, true, F, false, true, true, LE},
        {"opaque, no depth test, point", P, P, false, true, T, false, false, false, LE},
        {"opaque, no depth test, bilinear, fog", B, B, true, false, F, false, false, false, LE},
        {"opaque, vertex alpha, alpha test", B, P, false, true, V, false, true, true, LE},
        {"opaque, common case", B, P, true, true, T, false, true, true, LE},
    };
    struct Shape {
        int width, height;
    };
    // Three shapes have sides that are powers of two; 24 x 16 does not, so its width cannot wrap
    // by masking bits.
    const Shape shapes[] = {{32, 16}, {8, 64}, {128, 128}, {24, 16}};
    for (InstructionSet set : {InstructionSet::Sse2, InstructionSet::Avx2}) {
        // A set that cannot be used here is skipped rather than failed.
        if (!UseInstructionSet(set))
            continue;
        for (const Shape& shape : shapes) {
            Texture texture;
            MakeTexture(texture, shape.width, shape.height, uint32_t(shape.width * 1000 + shape.height));
            for (const Case& c : cases) {
                // The case index and the width make up the seed: case 2 at width 32 gives 2 x 7919
                // + 32 = 15870. Both draws must get the same one.
                const uint32_t seed = uint32_t(&c - cases) * 7919u + uint32_t(shape.width);
                UseEightPixelLoops(false);
                const std::vector<uint16_t> single = Draw(c, texture, seed);
                UseEightPixelLoops(true);
                const std::vector<uint16_t> eight = Draw(c, texture, seed);
                size_t differ = 0;
                // Runs over the whole buffer, so a difference in depth alone is counted too.
                for (size_t i = 0; i < eight.size(); ++i)
                    differ += eight[i] != single[i];
                EXPECT_EQ(differ, 0u) << c.name << ", " << shape.width << " x " << shape.height
                                      << (set == InstructionSet::Avx2 ? ", AVX2" : ", SSE2");
                // A good part of the picture was drawn.
                const std::vector<uint16_t> empty = Background(seed);
                size_t drawn = 0;
                // Stops at the end of the colour half; depth changes do not count as drawn.
                for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
                    drawn += eight[i] != empty[i];
                // Two untouched pictures would also agree, so more than 5280 of the 21120 colour
                // pixels must have changed.
                EXPECT_GT(drawn, size_t(kWidth) * kHeight / 4) << c.name;
            }
        }
    }
    UseEightPixelLoops(true);
    UseInstructionSet(before);
}

} // namespace
