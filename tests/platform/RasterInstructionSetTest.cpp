#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/Device3D.h"
#include "platform/RasterCore.h"
#include "support/TestRandom.h"

// Its own names, apart from those of the test files compiled with it.
namespace raster_instruction_set_test {

using namespace platform;
using namespace platform::raster;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Textures for the eight-lane texel fetch (sides powers of two, the last texel reached by wrapping)
// and for the general one (odd sides); both have clear texels for the alpha test and blending.
struct Textures {
    Texture square, odd;
    Textures()
    {
        square.Create(64, 32);
        uint16_t* t = square.Lock();
        for (int i = 0; i < 64 * 32; ++i)
            t[i] = static_cast<uint16_t>((i % 7 ? 0x8000 : 0) | ((i * 2654435761u) >> 17 & 0x7FFF));
        odd.Create(37, 23);
        t = odd.Lock();
        for (int i = 0; i < 37 * 23; ++i)
            t[i] = static_cast<uint16_t>((i % 5 ? 0x8000 : 0) | ((i * 40503u) & 0x7FFF));
    }
};

struct Case {
    const char* name;
    TextureFilter mag, min;
    bool fog, blend, alphaTest, gouraud, oddTexture, wide;
};

// Colour and depth after a mix of spans of 1-4 pixels, a few blocks and whole rows, textured and
// coloured, some reaching past the target's edges, in one state.
uint64_t Draw(const Case& c, const Textures& textures)
{
    std::vector<uint32_t> color(size_t(kWidth) * kHeight, 0x203040);
    std::vector<uint16_t> depth(size_t(kWidth) * kHeight, 0xFFFF);
    Device3D device;
    DepthTarget d{depth.data(), kWidth, kHeight, kWidth};
    if (c.wide) {
        device.SetTargets({color.data(), kWidth, kHeight, kWidth, ColorFormat::Xrgb8888}, &d);
    } else {
        // The 565 pixels live in the same buffer, two to each 32-bit word.
        device.SetTargets({color.data(), kWidth, kHeight, kWidth * 2, ColorFormat::Rgb565}, &d);
    }
    device.SetMagFilter(c.mag);
    device.SetMinFilter(c.min);
    device.SetFog(c.fog);
    device.SetFogRange(1.5f, 6.0f);
    device.SetFogColor(0x8CA0B4);
    device.SetBlend(c.blend);
    device.SetAlphaTest(c.alphaTest);
    device.SetAlphaReference(60);
    device.SetShadeMode(c.gouraud ? ShadeMode::Gouraud : ShadeMode::Flat);
    device.SetTexture(c.oddTexture ? &textures.odd : &textures.square);
    TestRandom rng{77};
    for (int i = 0; i < 600; ++i) {
        const float size = i % 9 == 0 ? 140.0f : i % 3 == 0 ? 24.0f : 5.0f;
        const float x = rng.Next(kWidth + 20) - 10, y = rng.Next(kHeight + 20) - 10;
        TexturedVertex t[3];
        ColorVertex v[3];
        for (int k = 0; k < 3; ++k) {
            const float px = x + rng.Next(size) - size / 2, py = y + rng.Next(size) - size / 2;
            const float z = rng.Next(1.0f), rhw = 0.15f + rng.Next(1.0f);
            // Texture coordinates from magnified to minified within one triangle.
            const float spread = i % 2 ? 0.05f : 4.0f;
            t[k] = {px, py, z, rhw, rng.Next(spread) - 1.0f, rng.Next(spread) - 1.0f};
            v[k] = {px, py, z, rhw, rng.seed};
        }
        if (i % 4 == 3)
            device.Draw(PrimitiveKind::TriangleList, v, 3);
        else
            device.Draw(PrimitiveKind::TriangleList, t, 3);
    }
    device.Flush();
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : color)
        h = (h ^ p) * 1099511628211ull;
    for (uint16_t p : depth)
        h = (h ^ p) * 1099511628211ull;
    return h;
}

// The loops chosen at run time for a processor that has AVX2 draw exactly what the SSE2 loops draw,
// in every state and on both target formats.
TEST(RasterInstructionSetTest, TheAvx2LoopsDrawWhatTheSse2LoopsDraw)
{
    const InstructionSet before = ActiveInstructionSet();
    if (!UseInstructionSet(InstructionSet::Avx2))
        GTEST_SKIP() << "no AVX2 loops on this machine or build";
    const Textures textures;
    constexpr auto P = TextureFilter::Point, B = TextureFilter::Bilinear;
    const Case cases[] = {
        {"point", P, P, false, false, false, false, false, false},
        {"bilinear", B, B, false, false, false, false, false, false},
        {"game filters, alpha test", B, P, false, false, true, false, false, false},
        {"game filters, fog", B, P, true, false, true, false, false, false},
        {"minified bilinear", P, B, true, false, false, false, false, false},
        {"blend", B, P, false, true, true, false, false, false},
        {"blend and fog", B, P, true, true, false, false, false, false},
        {"gouraud", B, P, false, true, true, true, false, false},
        {"odd texture", B, P, true, false, true, false, true, false},
        {"odd texture blended", P, B, false, true, false, true, true, false},
        {"32-bit target", B, P, true, true, true, false, false, true},
        {"32-bit target, point", P, P, false, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        UseInstructionSet(InstructionSet::Sse2);
        const uint64_t sse2 = Draw(c, textures);
        UseInstructionSet(InstructionSet::Avx2);
        const uint64_t avx2 = Draw(c, textures);
        EXPECT_EQ(avx2, sse2) << c.name;
    }
    UseInstructionSet(before);
}

// The AVX2 loops are offered exactly where the processor has AVX2; the SSE2 loops everywhere.
TEST(RasterInstructionSetTest, TheAvx2LoopsAreOfferedWhereTheProcessorHasThem)
{
    const InstructionSet before = ActiveInstructionSet();
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    EXPECT_EQ(UseInstructionSet(InstructionSet::Avx2), __builtin_cpu_supports("avx2") != 0);
#endif
    EXPECT_TRUE(UseInstructionSet(InstructionSet::Sse2));
    EXPECT_EQ(ActiveInstructionSet(), InstructionSet::Sse2);
    UseInstructionSet(before);
}

} // namespace

} // namespace raster_instruction_set_test
