#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/Blit2D.h"
#include "platform/Device3D.h"
#include "support/TestRandom.h"

using namespace platform;

namespace {

constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x001F;

struct Target {
    int width, height;
    SurfaceBuffer color;
    std::vector<uint16_t> depth;
    Device3D device;

    Target(int w, int h) : width(w), height(h), color(w, h), depth(size_t(w) * h, 0xFFFF)
    {
        DepthTarget d{depth.data(), w, h, w};
        EXPECT_TRUE(device.SetTargets(ColorTarget::Of(color.View()), &d));
    }
    uint16_t At(int x, int y)
    {
        device.Flush();
        return color.View().Row(y)[x];
    }
    uint16_t DepthAt(int x, int y)
    {
        device.Flush();
        return depth[size_t(y) * width + x];
    }
    // Colour then depth, as drawn so far.
    std::vector<uint16_t> Pixels()
    {
        const uint16_t* pixels = static_cast<const uint16_t*>(device.LockColor().pixels);
        std::vector<uint16_t> out(pixels, pixels + size_t(width) * height);
        out.insert(out.end(), depth.begin(), depth.end());
        return out;
    }
};

// A texture of mixed texels; with holes, every fifth texel is clear for the alpha test.
void FillNoise(Texture& texture, int width, int height, bool holes)
{
    texture.Create(width, height);
    uint16_t* texels = texture.Lock();
    for (int i = 0; i < width * height; ++i)
        texels[i] = static_cast<uint16_t>((holes && i % 5 == 0 ? 0 : 0x8000) | ((i * 2654435761u) >> 17));
}

ColorVertex CV(float x, float y, float z, uint32_t color, float rhw = 1.0f)
{
    return {x, y, z, rhw, color};
}

// A triangle that covers the whole of a small target at one depth.
void DrawCover(Device3D& device, float z, uint32_t color, float size = 64.0f)
{
    const ColorVertex v[3] = {CV(-1, -1, z, color), CV(size * 2, -1, z, color), CV(-1, size * 2, z, color)};
    device.Draw(PrimitiveKind::TriangleList, v, 3);
}

TEST(Device3DTest, AxisAlignedSquareCoversPixelsWhoseCentresLieOnItsTopAndLeftEdges)
{
    Target t(6, 6);
    const ColorVertex quad[4] = {CV(1, 1, 0, 0xFFFF0000), CV(3, 1, 0, 0xFFFF0000), CV(3, 3, 0, 0xFFFF0000),
                                 CV(1, 3, 0, 0xFFFF0000)};
    t.device.Draw(PrimitiveKind::TriangleFan, quad, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(t.At(x, y), inside ? kRed : kBlack) << x << "," << y;
        }
}

// Two triangles sharing an edge: every pixel of their union is drawn exactly once. Drawn translucent
// over black, a pixel drawn twice would come out brighter than one drawn once.
TEST(Device3DTest, TrianglesSharingAnEdgeCoverEachPixelOfTheirUnionOnce)
{
    struct Quad {
        float x[4], y[4];
    };
    const Quad cases[] = {
        {{2, 20, 20, 2}, {2, 2, 20, 20}}, // diagonal through pixel centres
        {{1.5f, 21.5f, 21.5f, 1.5f}, {1.5f, 1.5f, 17.5f, 17.5f}},
        {{3.3f, 19.7f, 15.1f, 1.2f}, {1.1f, 4.6f, 21.9f, 18.25f}},
        {{10, 22, 10, 0}, {0, 11, 22, 11}},                         // diamond, shared edge horizontal
        {{0.5f, 12.0f, 23.2f, 12.0f}, {12.0f, 0.0f, 12.0f, 23.0f}}, // shared edge horizontal on centres
        {{12.0f, 23.0f, 12.0f, 0.2f}, {0.5f, 12.0f, 23.5f, 12.0f}}, // shared edge vertical on centres
    };
    for (const Quad& q : cases) {
        Target t(24, 24);
        t.device.SetBlend(true);
        const uint32_t half = 0x80FFFFFF;
        const ColorVertex a[3] = {CV(q.x[0], q.y[0], 0, half), CV(q.x[1], q.y[1], 0, half),
                                  CV(q.x[2], q.y[2], 0, half)};
        const ColorVertex b[3] = {CV(q.x[0], q.y[0], 0, half), CV(q.x[2], q.y[2], 0, half),
                                  CV(q.x[3], q.y[3], 0, half)};
        t.device.Draw(PrimitiveKind::TriangleList, a, 3);
        t.device.Draw(PrimitiveKind::TriangleList, b, 3);
        const uint16_t once = static_cast<uint16_t>((16 << 11) | (32 << 5) | 16); // 128 of 255
        // Distance of a point inside the (convex) quad from its outline; negative outside.
        auto inset = [&q](float px, float py) {
            double area = 0;
            for (int i = 0; i < 4; ++i)
                area += q.x[i] * q.y[(i + 1) % 4] - q.x[(i + 1) % 4] * q.y[i];
            double nearest = 1e9;
            for (int i = 0; i < 4; ++i) {
                const int j = (i + 1) % 4;
                const double ex = q.x[j] - q.x[i], ey = q.y[j] - q.y[i];
                const double cross = ex * (py - q.y[i]) - ey * (px - q.x[i]);
                nearest = std::min(nearest, (area > 0 ? cross : -cross) / std::hypot(ex, ey));
            }
            return nearest;
        };
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const uint16_t p = t.At(x, y);
                const double d = inset(float(x), float(y));
                // Exactly one of: untouched, drawn once. Twice would be brighter.
                EXPECT_TRUE(p == kBlack || p == once) << x << "," << y << " " << std::hex << p;
                if (d > 0.1) {
                    EXPECT_EQ(p, once) << x << "," << y;
                } else if (d < -0.1) {
                    EXPECT_EQ(p, kBlack) << x << "," << y;
                }
            }
    }
}

TEST(Device3DTest, NearerTriangleWinsInEitherDrawingOrder)
{
    for (int order = 0; order < 2; ++order) {
        Target t(16, 16);
        const float zs[2] = {0.25f, 0.75f};
        const uint32_t colours[2] = {0xFFFF0000, 0xFF0000FF};
        for (int i = 0; i < 2; ++i) {
            const int k = order == 0 ? i : 1 - i;
            DrawCover(t.device, zs[k], colours[k], 16);
        }
        EXPECT_EQ(t.At(5, 5), kRed);
        EXPECT_EQ(t.DepthAt(5, 5), static_cast<uint16_t>(0.25f * 65535 + 0.5f));
    }
}

TEST(Device3DTest, DepthCompareAlwaysAndDepthWriteOff)
{
    Target t(8, 8);
    DrawCover(t.device, 0.25f, 0xFFFF0000, 8);
    t.device.SetDepthCompare(DepthCompare::Always);
    t.device.SetDepthWrite(false);
    DrawCover(t.device, 0.75f, 0xFF0000FF, 8);
    EXPECT_EQ(t.At(3, 3), kBlue);
    EXPECT_EQ(t.DepthAt(3, 3), static_cast<uint16_t>(0.25f * 65535 + 0.5f));
}

TEST(Device3DTest, AlphaTestDropsTexelsOfAlphaZero)
{
    Target t(8, 8);
    Texture texture;
    ASSERT_TRUE(texture.Create(2, 1));
    uint16_t* texels = texture.Lock();
    texels[0] = 0x8000 | 0x7C00; // opaque red
    texels[1] = 0x03E0;          // green, transparent
    t.device.SetTexture(&texture);
    t.device.SetAlphaTest(true);
    t.device.SetAlphaReference(0);
    // u runs 0..1 over 8 pixels: columns 0-3 take texel 0, 4-7 texel 1.
    const TexturedVertex v[4] = {{0, 0, 0.5f, 1, 0.0625f, 0},
                                 {8, 0, 0.5f, 1, 1.0625f, 0},
                                 {8, 8, 0.5f, 1, 1.0625f, 0},
                                 {0, 8, 0.5f, 1, 0.0625f, 0}};
    t.device.Draw(PrimitiveKind::TriangleFan, v, 4);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(t.At(x, 3), x < 4 ? kRed : kBlack) << x;
        EXPECT_EQ(t.DepthAt(x, 3), x < 4 ? 32768 : 0xFFFF) << x;
    }
}

TEST(Device3DTest, HalfRedOverBlueBlendsToTheExpected565Value)
{
    Target t(4, 4);
    DrawCover(t.device, 0.5f, 0xFF0000FF, 4);
    t.device.SetBlend(true);
    EXPECT_TRUE(t.device.IsBlendEnabled());
    t.device.SetDepthWrite(false);
    DrawCover(t.device, 0.5f, 0x80FF0000, 4);
    // red 255 x 128/255 = 128 -> 16 of 31; blue 255 x 127/255 = 127 -> 15 of 31.
    EXPECT_EQ(t.At(1, 1), (16 << 11) | 15);
}

// A magnified, fogged textured quad over a coloured background, with or without blending.
std::vector<uint16_t> DrawTexturedOverBackground(const Texture& texture, bool blend)
{
    Target t(24, 24);
    DrawCover(t.device, 0.9f, 0xFF2040C0, 24);
    t.device.SetTexture(&texture);
    t.device.SetMagFilter(TextureFilter::Bilinear);
    t.device.SetFog(true);
    t.device.SetFogRange(0.5f, 4.0f);
    t.device.SetFogColor(0x808080);
    t.device.SetBlend(blend);
    const TexturedVertex v[4] = {{2, 2, 0.5f, 1.0f, 0, 0},
                                 {22, 2, 0.5f, 0.5f, 2, 0},
                                 {22, 22, 0.5f, 0.5f, 2, 2},
                                 {2, 22, 0.5f, 1.0f, 0, 2}};
    t.device.Draw(PrimitiveKind::TriangleFan, v, 4);
    t.device.Flush();
    std::vector<uint16_t> pixels;
    for (int y = 0; y < 24; ++y)
        pixels.insert(pixels.end(), t.color.View().Row(y), t.color.View().Row(y) + 24);
    return pixels;
}

TEST(Device3DTest, BlendingOpaqueTexelsChangesNothingAndATransparentTexelBlendsAgain)
{
    Texture texture;
    ASSERT_TRUE(texture.Create(4, 4));
    EXPECT_FALSE(texture.IsOpaque());
    uint16_t* texels = texture.Lock();
    for (int i = 0; i < 16; ++i)
        texels[i] = static_cast<uint16_t>(0x8000 | (i * 0x0842));
    EXPECT_TRUE(texture.IsOpaque());
    EXPECT_EQ(DrawTexturedOverBackground(texture, true), DrawTexturedOverBackground(texture, false));

    // Edited through Lock, the texture is asked again: its half-covered edges now blend.
    texture.Lock()[5] &= 0x7FFF;
    EXPECT_FALSE(texture.IsOpaque());
    EXPECT_NE(DrawTexturedOverBackground(texture, true), DrawTexturedOverBackground(texture, false));

    Texture empty;
    EXPECT_TRUE(empty.IsOpaque());
}

TEST(Device3DTest, FogGivesFogColourBeyondItsEndAndSourceColourBeforeItsStart)
{
    struct Case {
        float eyeDepth;
        uint16_t expected;
    };
    const Case cases[] = {{5.0f, kRed}, {10.0f, kRed}, {100.0f, kBlue}, {500.0f, kBlue}};
    for (const Case& c : cases) {
        Target t(4, 4);
        t.device.SetFog(true);
        t.device.SetFogRange(10.0f, 100.0f);
        t.device.SetFogColor(0x0000FF);
        DrawCover(t.device, 0.5f, 0xFFFF0000, 4);
        t.device.ClearColor({0, 0, 4, 4}, 0);
        t.device.ClearDepth({0, 0, 4, 4}, 1.0f);
        const float rhw = 1.0f / c.eyeDepth;
        const ColorVertex v[3] = {CV(-1, -1, 0.5f, 0xFFFF0000, rhw), CV(9, -1, 0.5f, 0xFFFF0000, rhw),
                                  CV(-1, 9, 0.5f, 0xFFFF0000, rhw)};
        t.device.Draw(PrimitiveKind::TriangleList, v, 3);
        EXPECT_EQ(t.At(1, 1), c.expected) << c.eyeDepth;
    }
    // Half way: the mix of the two.
    Target t(4, 4);
    t.device.SetFog(true);
    t.device.SetFogRange(0.0f, 100.0f);
    t.device.SetFogColor(0x0000FF);
    const float rhw = 1.0f / 50.0f;
    const ColorVertex v[3] = {CV(-1, -1, 0.5f, 0xFFFF0000, rhw), CV(9, -1, 0.5f, 0xFFFF0000, rhw),
                              CV(-1, 9, 0.5f, 0xFFFF0000, rhw)};
    t.device.Draw(PrimitiveKind::TriangleList, v, 3);
    EXPECT_EQ(t.At(1, 1), (16 << 11) | 15);
}

// A checkerboard on a quad seen in perspective: each pixel shows the texel that the exact perspective
// mapping puts under its centre.
TEST(Device3DTest, PerspectiveCheckerboardSamplesTheExpectedTexel)
{
    const int W = 64, H = 64;
    Target t(W, H);
    Texture texture;
    ASSERT_TRUE(texture.Create(8, 8));
    uint16_t* texels = texture.Lock();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texels[y * 8 + x] = static_cast<uint16_t>(0x8000 | (x << 10) | (y << 5) | ((x + y) & 1 ? 31 : 0));
    t.device.SetTexture(&texture);
    // A floor square seen from above and behind: far edge at eye depth 8, near edge at 2, so the near
    // edge looks four times as wide.
    const float nearW = 2.0f, farW = 8.0f;
    const TexturedVertex v[4] = {{26, 8, 0.9f, 1 / farW, 0, -1},
                                 {38, 8, 0.9f, 1 / farW, 1, -1},
                                 {56, 60, 0.1f, 1 / nearW, 1, 0},
                                 {8, 60, 0.1f, 1 / nearW, 0, 0}};
    t.device.Draw(PrimitiveKind::TriangleFan, v, 4);
    int checked = 0;
    for (int py = 9; py < 60; py += 3)
        for (int px = 5; px < 60; px += 3) {
            // Invert the projective map: along y, rhw is linear; across, u is linear in screen x
            // between the two side edges at this row after perspective division.
            const double s = (py - 8.0) / 52.0; // 0 far .. 1 near, linear in screen space
            const double q = (1 - s) / farW + s / nearW;
            const double vq = (1 - s) * (-1 / farW) + s * 0;
            const double vTex = vq / q;
            const double xl = 26 + (8 - 26) * s, xr = 38 + (56 - 38) * s;
            if (px <= xl + 1 || px >= xr - 1)
                continue;
            const double u = (px - xl) / (xr - xl);
            const double tu = u * 8, tv = vTex * 8;
            if (std::fabs(tu - std::round(tu)) < 0.05 || std::fabs(tv - std::round(tv)) < 0.05)
                continue;
            const int ix = static_cast<int>(std::floor(tu)) & 7, iy = static_cast<int>(std::floor(tv)) & 7;
            const uint16_t texel = texels[iy * 8 + ix];
            const uint32_t r = (texel >> 10) & 31, g = (texel >> 5) & 31, b = texel & 31;
            const uint16_t expected =
                static_cast<uint16_t>((r << 11) | (((g << 3) | (g >> 2)) >> 2) << 5 | b);
            EXPECT_EQ(t.At(px, py), expected) << px << "," << py;
            ++checked;
        }
    EXPECT_GT(checked, 60);
}

TEST(Device3DTest, NegativeCoordinatesWrapWithFloorAndBilinearWrapsAcrossEdges)
{
    Texture texture;
    ASSERT_TRUE(texture.Create(2, 4));
    uint16_t* texels = texture.Lock();
    for (int i = 0; i < 8; ++i)
        texels[i] = 0x8000;
    texels[3 * 2 + 0] = 0x8000 | 0x7C00; // row 3, column 0: red
    texels[3 * 2 + 1] = 0x8000 | 0x001F; // row 3, column 1: blue
    {
        // v = -0.125 lies in row floor(-0.5) = -1, which wraps to row 3.
        Target t(2, 2);
        t.device.SetTexture(&texture);
        const TexturedVertex v[3] = {
            {-1, -1, 0, 1, 0.25f, -0.125f}, {9, -1, 0, 1, 0.25f, -0.125f}, {-1, 9, 0, 1, 0.25f, -0.125f}};
        t.device.Draw(PrimitiveKind::TriangleList, v, 3);
        EXPECT_EQ(t.At(0, 0), kRed);
    }
    {
        // Bilinear at u = 0 (the seam between texel 1 and texel 0 of the next repeat) and at the centre
        // of row 3: half red, half blue.
        Target t(2, 2);
        t.device.SetTexture(&texture);
        t.device.SetMagFilter(TextureFilter::Bilinear);
        t.device.SetMinFilter(TextureFilter::Bilinear);
        const TexturedVertex v[3] = {
            {-1, -1, 0, 1, 0, -0.125f}, {9, -1, 0, 1, 0, -0.125f}, {-1, 9, 0, 1, 0, -0.125f}};
        t.device.Draw(PrimitiveKind::TriangleList, v, 3);
        // Half of 255 is 127 in the filter's fixed point: 15 of 31 in red and in blue.
        EXPECT_EQ(t.At(0, 0), (15 << 11) | 15);
    }
}

TEST(Device3DTest, MagnificationFilterAppliesOnlyWhenTexelsAreLargerThanPixels)
{
    Texture texture;
    ASSERT_TRUE(texture.Create(2, 1));
    uint16_t* texels = texture.Lock();
    texels[0] = 0x8000 | 0x7C00;
    texels[1] = 0x8000 | 0x001F;
    // 64 pixels over 2 texels: magnified, filtered; pixel 32 sits between the two texel centres.
    {
        Target t(64, 2);
        t.device.SetTexture(&texture);
        t.device.SetMagFilter(TextureFilter::Bilinear);
        const TexturedVertex v[4] = {
            {0, 0, 0, 1, 0, 0}, {64, 0, 0, 1, 1, 0}, {64, 2, 0, 1, 1, 0}, {0, 2, 0, 1, 0, 0}};
        t.device.Draw(PrimitiveKind::TriangleFan, v, 4);
        const uint16_t p = t.At(32, 0);
        EXPECT_NE(p, kRed);
        EXPECT_NE(p, kBlue);
    }
    // 2 pixels over 64 repeats: minified, point sampled: only pure texels appear.
    {
        Target t(8, 2);
        t.device.SetTexture(&texture);
        t.device.SetMagFilter(TextureFilter::Bilinear);
        const TexturedVertex v[4] = {
            {0, 0, 0, 1, 0.1f, 0}, {8, 0, 0, 1, 64.1f, 0}, {8, 2, 0, 1, 64.1f, 0}, {0, 2, 0, 1, 0.1f, 0}};
        t.device.Draw(PrimitiveKind::TriangleFan, v, 4);
        for (int x = 0; x < 8; ++x) {
            const uint16_t p = t.At(x, 0);
            EXPECT_TRUE(p == kRed || p == kBlue) << x;
        }
    }
}

TEST(Device3DTest, TextureFactorScalesTexelAlpha)
{
    Target t(4, 4);
    Texture texture;
    ASSERT_TRUE(texture.Create(1, 1));
    texture.Lock()[0] = 0x8000 | 0x7C00;
    DrawCover(t.device, 0.5f, 0xFF0000FF, 4);
    t.device.SetTexture(&texture);
    t.device.SetBlend(true);
    t.device.SetAlphaSource(AlphaSource::TexelTimesFactor);
    t.device.SetTextureFactor(0x80FFFFFF);
    const TexturedVertex v[3] = {{-1, -1, 0.1f, 1, 0, 0}, {9, -1, 0.1f, 1, 0, 0}, {-1, 9, 0.1f, 1, 0, 0}};
    t.device.Draw(PrimitiveKind::TriangleList, v, 3);
    EXPECT_EQ(t.At(1, 1), (16 << 11) | 15);
}

TEST(Device3DTest, RejectsTrianglesWithNonPositiveRhwOrNonFiniteValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const ColorVertex bad[][3] = {
        {CV(-1, -1, 0, 0xFFFF0000), CV(20, -1, 0, 0xFFFF0000, 0.0f), CV(-1, 20, 0, 0xFFFF0000)},
        {CV(-1, -1, 0, 0xFFFF0000, -1.0f), CV(20, -1, 0, 0xFFFF0000), CV(-1, 20, 0, 0xFFFF0000)},
        {CV(nan, -1, 0, 0xFFFF0000), CV(20, -1, 0, 0xFFFF0000), CV(-1, 20, 0, 0xFFFF0000)},
        {CV(-1, -1, 0, 0xFFFF0000), CV(20, inf, 0, 0xFFFF0000), CV(-1, 20, 0, 0xFFFF0000)},
        {CV(-1, -1, nan, 0xFFFF0000), CV(20, -1, 0, 0xFFFF0000), CV(-1, 20, 0, 0xFFFF0000)},
        {CV(-1, -1, 0, 0xFFFF0000, nan), CV(20, -1, 0, 0xFFFF0000), CV(-1, 20, 0, 0xFFFF0000)},
    };
    for (const auto& tri : bad) {
        Target t(8, 8);
        t.device.Draw(PrimitiveKind::TriangleList, tri, 3);
        EXPECT_EQ(t.At(2, 2), kBlack);
    }
    // Texture coordinates count for a textured triangle, on any vertex.
    const TexturedVertex badTextured[][3] = {
        {{-1, -1, 0, 1, nan, 0}, {20, -1, 0, 1, 0, 0}, {-1, 20, 0, 1, 0, 0}},
        {{-1, -1, 0, 1, 0, 0}, {20, -1, 0, 1, 0, 0}, {-1, 20, 0, 1, 0, -inf}},
        {{-1, -1, 0, 1, 0, 0}, {20, -1, 0, inf, 0, 0}, {-1, 20, 0, 1, 0, 0}},
    };
    for (const auto& tri : badTextured) {
        Target t(8, 8);
        t.device.Draw(PrimitiveKind::TriangleList, tri, 3);
        EXPECT_EQ(t.At(2, 2), kBlack);
    }
}

TEST(Device3DTest, HugeAndPartlyOutsideTrianglesAreClippedToTheTarget)
{
    Target t(16, 16);
    const ColorVertex huge[3] = {CV(-1e7f, -1e7f, 0.5f, 0xFFFF0000), CV(1e7f, -1e7f, 0.5f, 0xFFFF0000),
                                 CV(0, 1e7f, 0.5f, 0xFFFF0000)};
    t.device.Draw(PrimitiveKind::TriangleList, huge, 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(t.At(x, y), kRed) << x << "," << y;
    const ColorVertex off[3] = {CV(8, 8, 0.1f, 0xFF0000FF), CV(40, 8, 0.1f, 0xFF0000FF),
                                CV(8, -30, 0.1f, 0xFF0000FF)};
    t.device.Draw(PrimitiveKind::TriangleList, off, 3);
    EXPECT_EQ(t.At(15, 0), kBlue);
    EXPECT_EQ(t.At(7, 0), kRed);
}

TEST(Device3DTest, StripsAndFansMakeTheirTriangles)
{
    Target t(8, 8);
    // A strip of two triangles forming the square 0..8 x 0..4, and a fan forming 0..8 x 4..8.
    const ColorVertex strip[4] = {CV(0, 0, 0, 0xFFFF0000), CV(0, 4, 0, 0xFFFF0000), CV(8, 0, 0, 0xFFFF0000),
                                  CV(8, 4, 0, 0xFFFF0000)};
    const ColorVertex fan[4] = {CV(0, 4, 0, 0xFF0000FF), CV(8, 4, 0, 0xFF0000FF), CV(8, 8, 0, 0xFF0000FF),
                                CV(0, 8, 0, 0xFF0000FF)};
    t.device.Draw(PrimitiveKind::TriangleStrip, strip, 4);
    t.device.Draw(PrimitiveKind::TriangleFan, fan, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(t.At(x, y), y < 4 ? kRed : kBlue) << x << "," << y;
}

// Strips and fans test each vertex once for all the triangles that use it: a vertex that fails drops
// just those triangles, one far outside gets them clipped, as the same triangles drawn one by one.
TEST(Device3DTest, StripsAndFansDrawWhatTheirTrianglesDrawAsAList)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        int vertices;
        int bad;    // index of the vertex changed
        float x, z; // its new x and depth
    } cases[] = {
        {"a vertex with no depth", 10, 4, 4, nan},
        {"a vertex far outside", 10, 5, 1e6f, 0.5f},
        {"a long run, a vertex with no depth", 70, 33, 4, nan},
        {"a long run, a vertex far outside", 70, 40, -1e6f, 0.5f},
    };
    for (const Case& c : cases) {
        for (PrimitiveKind kind : {PrimitiveKind::TriangleStrip, PrimitiveKind::TriangleFan}) {
            std::vector<ColorVertex> v;
            for (int i = 0; i < c.vertices; ++i) {
                // A strip zigzags along the rows; a fan turns about its first vertex.
                const float angle = 6.2831853f * float(i) / float(c.vertices);
                const float x = kind == PrimitiveKind::TriangleStrip ? float(i) * 24.0f / float(c.vertices)
                                                                     : 12.0f + 11.0f * std::cos(angle);
                const float y = kind == PrimitiveKind::TriangleStrip ? ((i & 1) ? 20.0f : 2.0f)
                                                                     : 12.0f + 11.0f * std::sin(angle);
                v.push_back(CV(i == 0 && kind == PrimitiveKind::TriangleFan ? 12.0f : x,
                               i == 0 && kind == PrimitiveKind::TriangleFan ? 12.0f : y,
                               0.01f * float(i % 50), 0xFF000000u | (uint32_t(i + 1) * 0x2F1B3u)));
            }
            v[size_t(c.bad)].x = c.x;
            v[size_t(c.bad)].z = c.z;
            std::vector<ColorVertex> list;
            for (int i = 0; i + 2 < c.vertices; ++i) {
                const int first = kind == PrimitiveKind::TriangleFan ? 0 : i;
                list.insert(list.end(), {v[size_t(first)], v[size_t(i + 1)], v[size_t(i + 2)]});
            }
            Target joined(24, 24), apart(24, 24);
            joined.device.Draw(kind, v.data(), c.vertices);
            apart.device.Draw(PrimitiveKind::TriangleList, list.data(), static_cast<int>(list.size()));
            int drawn = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    ASSERT_EQ(joined.At(x, y), apart.At(x, y)) << c.what << " " << x << "," << y;
                    ASSERT_EQ(joined.DepthAt(x, y), apart.DepthAt(x, y)) << c.what << " " << x << "," << y;
                    drawn += joined.At(x, y) != kBlack;
                }
            EXPECT_GT(drawn, 40) << c.what;
        }
    }
}

TEST(Device3DTest, FlatShadingTakesTheFirstVertexColour)
{
    Target t(8, 8);
    const ColorVertex v[3] = {CV(-1, -1, 0, 0xFF00FF00), CV(20, -1, 0, 0xFFFF0000),
                              CV(-1, 20, 0, 0xFF0000FF)};
    t.device.Draw(PrimitiveKind::TriangleList, v, 3);
    EXPECT_EQ(t.At(3, 3), 0x07E0);
}

// The pick target: 32-bit pixels that give back the 24-bit id of the nearest primitive exactly.
TEST(Device3DTest, PickTargetReturnsTheIdOfTheNearestPrimitiveUnderEachPixel)
{
    std::vector<uint32_t> colour(49, 0);
    std::vector<uint16_t> depth(49, 0xFFFF);
    Device3D pick;
    DepthTarget d{depth.data(), 7, 7, 7};
    ASSERT_TRUE(pick.SetTargets({colour.data(), 7, 7, 7, ColorFormat::Xrgb8888}, &d));
    pick.SetMagFilter(TextureFilter::Bilinear); // no effect on coloured primitives
    struct Prim {
        uint32_t id;
        float z;
        ColorVertex v[3];
    };
    auto tri = [](uint32_t id, float z, float x0, float y0, float x1, float y1, float x2, float y2) {
        const uint32_t c = 0xFF000000u | id;
        return Prim{id, z, {CV(x0, y0, z, c), CV(x1, y1, z, c), CV(x2, y2, z, c)}};
    };
    const Prim prims[] = {
        tri(0xFEDCBA, 0.8f, -1, -1, 20, -1, -1, 20),           // far, covers all
        tri(0x000001, 0.3f, 0, 0, 4, 0, 0, 4),                 // near, top-left corner
        tri(0xABCDEF, 0.5f, 6.99f, 0, 6.99f, 6.99f, 0, 6.99f), // middle, bottom-right half
        tri(0x7FFFFF, 0.9f, 0, 0, 6.99f, 0, 0, 6.99f),         // farthest, hidden everywhere
    };
    pick.ClearColor({0, 0, 7, 7}, 0);
    for (const Prim& p : prims)
        pick.Draw(PrimitiveKind::TriangleList, p.v, 3);
    const uint32_t* pixels = static_cast<const uint32_t*>(pick.LockColor().pixels);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            uint32_t expected = 0xFEDCBA;
            if (x + y < 4)
                expected = 0x000001; // the far edge x + y = 4 is a right edge: not drawn
            else if (x + y >= 7)
                expected = 0xABCDEF;
            EXPECT_EQ(pixels[y * 7 + x] & 0xFFFFFF, expected) << x << "," << y;
        }
}

// Colour and depth of a few thousand triangles under changing states, drawn with the threads given.
std::vector<uint16_t> RenderWithWorkers(int workers, int W, int H)
{
    Target t(W, H);
    Device3D& device = t.device;
    device.SetWorkerCount(workers);
    Texture texture;
    FillNoise(texture, 16, 16, false);
    device.SetTexture(&texture);
    device.SetMagFilter(TextureFilter::Bilinear);
    TestRandom rnd{12345};
    // Enough state changes to fill the device's state list a few times over, so that with several
    // threads the workers draw one queue while the next one fills.
    for (int i = 0; i < 12000; ++i) {
        device.SetBlend(i % 7 == 0);
        device.SetFog(i % 5 == 0);
        const float cx = rnd(W + 40) - 20, cy = rnd(H + 40) - 20;
        // Now and then a triangle tall enough to reach over many bands of rows.
        const float size = i % 97 == 0 ? 240.0f : 30.0f, half = size / 2;
        if (i % 2) {
            TexturedVertex v[3];
            for (auto& p : v)
                p = {cx + rnd(size) - half,
                     cy + rnd(size) - half,
                     rnd(1),
                     0.1f + rnd(1),
                     rnd(4) - 2,
                     rnd(4) - 2};
            device.Draw(PrimitiveKind::TriangleList, v, 3);
        } else {
            ColorVertex v[3];
            for (auto& p : v)
                p = {cx + rnd(size) - half, cy + rnd(size) - half, rnd(1), 0.1f + rnd(1),
                     static_cast<uint32_t>(rnd(4294967040.0f))};
            device.Draw(PrimitiveKind::TriangleList, v, 3);
        }
    }
    return t.Pixels();
}

TEST(Device3DTest, ResultsDoNotDependOnTheNumberOfWorkerThreads)
{
    // A usual target, and a narrow one so tall that the workers bin without per-chunk band counts.
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{200, 150}, Size{4, 300000}}) {
        SCOPED_TRACE(size.height);
        const auto one = RenderWithWorkers(1, size.width, size.height);
        EXPECT_EQ(one, RenderWithWorkers(3, size.width, size.height));
        EXPECT_EQ(one, RenderWithWorkers(8, size.width, size.height));
    }
}

// Colour and depth after each of a few frames of small triangles that change states now and then, read
// back in mid-frame after odd numbers of calls and drawn as lists and strips, with the threads given.
std::vector<uint16_t> RenderFramesWithWorkers(int workers)
{
    constexpr int W = 160, H = 120;
    Target t(W, H);
    Device3D& device = t.device;
    device.SetWorkerCount(workers);
    Texture texture;
    FillNoise(texture, 16, 16, true);
    device.SetTexture(&texture);
    device.SetMagFilter(TextureFilter::Bilinear);
    device.SetAlphaTest(true);
    TestRandom rnd{99};
    std::vector<uint16_t> out;
    auto keep = [&] {
        const auto pixels = t.Pixels();
        out.insert(out.end(), pixels.begin(), pixels.end());
    };
    // Frame lengths and read-backs at odd counts, so that the queue is met at every stage: handed over
    // or not, with the workers busy or idle, and the last stretch of any length.
    const int frames[] = {9001, 2047, 13313, 517};
    const int readBacks[] = {2049, 4097, 7001, 12289};
    for (const int triangles : frames) {
        device.ClearDepth({0, 0, W, H}, 1.0f);
        for (int i = 0; i < triangles; ++i) {
            if (i % 211 == 0)
                device.SetBlend(i % 422 == 0);
            if (i % 1009 == 0)
                device.SetFog(i % 2018 == 0);
            for (const int at : readBacks)
                if (i == at)
                    keep();
            const float x = rnd(W + 20) - 10, y = rnd(H + 20) - 10, side = 2 + rnd(14);
            const float z = rnd(1), rhw = 0.1f + rnd(1);
            TexturedVertex v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = {
                    x + (k & 1 ? side : 0) + rnd(3), y + (k & 2 ? side : 0) + rnd(3), z, rhw, rnd(2), rnd(2)};
            if (i % 9 == 0)
                device.Draw(PrimitiveKind::TriangleStrip, v, 4);
            else
                device.Draw(PrimitiveKind::TriangleList, v, 3);
        }
        keep();
    }
    return out;
}

TEST(Device3DTest, FramesReadBackAtAnyPointDoNotDependOnTheNumberOfWorkerThreads)
{
    const auto one = RenderFramesWithWorkers(1);
    for (const int workers : {2, 3, 8}) {
        SCOPED_TRACE(workers);
        EXPECT_EQ(one, RenderFramesWithWorkers(workers));
    }
}

// Colour and depth of small triangles whose corners lie on, just above and just below the edges between
// the threads' bands of rows (and the target's own edges), where snapping to the sub-pixel grid decides
// which row a triangle starts or ends on.
std::vector<uint16_t> RenderBandEdgesWithWorkers(int workers)
{
    // Neighbouring triangles far apart in colour, whatever bits the 565 target keeps.
    auto NextColor = [](uint32_t c) { return 0xFF000000u | ((c * 2654435761u) >> 8); };
    constexpr int W = 48, H = 80;
    Target t(W, H);
    t.device.SetWorkerCount(workers);
    const float offsets[] = {-0.1f, -0.0625f, -0.04f, -0.03125f, -0.02f, 0.0f,
                             0.02f, 0.03125f, 0.04f,  0.0625f,   0.1f};
    uint32_t color = NextColor(1);
    int n = 0;
    // The first and last row of every 16 (so of bands of any multiple of 16 rows), and the rows just
    // outside the target.
    for (int edge = -1; edge <= H; ++edge) {
        if ((edge + 1) % 16 > 1)
            continue;
        for (const float d : offsets)
            for (int shape = 0; shape < 4; ++shape) {
                // Flat tops and bottoms on the edge, and single corners above and below it.
                const float y = float(edge) + d, x = float(n++ % 40) + (shape & 1 ? 0.5f : 0.0f) + d;
                ColorVertex v[3];
                switch (shape) {
                case 0: // flat top
                    v[0] = CV(x, y, 0.5f, color), v[1] = CV(x + 5, y, 0.5f, color),
                    v[2] = CV(x + 2, y + 3, 0.5f, color);
                    break;
                case 1: // flat bottom
                    v[0] = CV(x + 2, y - 3, 0.5f, color), v[1] = CV(x + 5, y, 0.5f, color),
                    v[2] = CV(x, y, 0.5f, color);
                    break;
                case 2: // a corner at the top
                    v[0] = CV(x, y, 0.5f, color), v[1] = CV(x + 2, y + 4, 0.5f, color),
                    v[2] = CV(x - 2, y + 4, 0.5f, color);
                    break;
                default: // a corner at the bottom
                    v[0] = CV(x, y, 0.5f, color), v[1] = CV(x - 2, y - 4, 0.5f, color),
                    v[2] = CV(x + 2, y - 4, 0.5f, color);
                    break;
                }
                t.device.Draw(PrimitiveKind::TriangleList, v, 3);
                color = NextColor(color);
            }
    }
    // Slivers along the left and right edges of the target, whose columns decide whether they are drawn.
    for (const float d : offsets) {
        const ColorVertex left[3] = {CV(d - 3, 10, 0.25f, color), CV(d, 10, 0.25f, color),
                                     CV(d, 60, 0.25f, color)};
        const ColorVertex right[3] = {CV(W - 1 + d, 10, 0.25f, color), CV(W + 2 + d, 10, 0.25f, color),
                                      CV(W - 1 + d, 60, 0.25f, color)};
        t.device.Draw(PrimitiveKind::TriangleList, left, 3);
        t.device.Draw(PrimitiveKind::TriangleList, right, 3);
        color = NextColor(color);
    }
    return t.Pixels();
}

TEST(Device3DTest, TrianglesMeetingTheEdgesOfBandsOfRowsDoNotDependOnTheNumberOfWorkerThreads)
{
    const auto one = RenderBandEdgesWithWorkers(1);
    for (const int workers : {2, 3, 8}) {
        SCOPED_TRACE(workers);
        EXPECT_EQ(one, RenderBandEdgesWithWorkers(workers));
    }
}

// Colour and depth of a frame of small triangles, many reaching across two bands of rows, on a device
// made for it: each call makes its device in the same place, where the last one was.
std::vector<uint16_t> RenderOnNewDevice(int workers, uint32_t seed)
{
    constexpr int W = 120, H = 480;
    Target t(W, H);
    t.device.SetWorkerCount(workers);
    TestRandom rnd{seed};
    // One stretch of queue, drawn at the read-back: every device's first.
    for (int i = 0; i < 500; ++i) {
        const float x = rnd(W), y = rnd(H), z = rnd(1);
        const ColorVertex v[3] = {CV(x, y, z, 0xFF000000u | uint32_t(rnd(16777215.0f))),
                                  CV(x + 2 + rnd(6), y + rnd(4), z, 0xFF00FF00u),
                                  CV(x + rnd(4), y + 6 + rnd(30), z, 0xFF0000FFu)};
        t.device.Draw(PrimitiveKind::TriangleList, v, 3);
    }
    return t.Pixels();
}

TEST(Device3DTest, AFrameDoesNotDependOnTheDevicesThatDrewBeforeIt)
{
    // The worker threads outlive every device; nothing they kept from one may reach the next.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const auto one = RenderOnNewDevice(1, seed);
        EXPECT_EQ(one, RenderOnNewDevice(8, seed));
        EXPECT_EQ(one, RenderOnNewDevice(3, seed));
    }
}

// The common textured state has a faster path of its own; a state that means the same (texel alpha
// times an opaque factor) takes the general path, and both must draw the same pixels.
TEST(Device3DTest, FastTexturedPathDrawsWhatTheGeneralPathDraws)
{
    auto render = [](AlphaSource source, int textureWidth) {
        const int W = 96, H = 64;
        Target t(W, H);
        Device3D& device = t.device;
        Texture texture;
        FillNoise(texture, textureWidth, 8, true);
        device.SetTexture(&texture);
        device.SetMagFilter(TextureFilter::Bilinear);
        device.SetAlphaTest(true);
        device.SetAlphaSource(source);
        TestRandom rnd{99};
        for (int i = 0; i < 300; ++i) {
            TexturedVertex v[3];
            const float cx = rnd(W), cy = rnd(H), scale = rnd(3);
            for (auto& p : v)
                p = {cx + rnd(40) - 20, cy + rnd(40) - 20, rnd(1),
                     0.05f + rnd(1),    rnd(scale) - 1,    rnd(scale) - 1};
            device.Draw(PrimitiveKind::TriangleList, v, 3);
        }
        return t.Pixels();
    };
    for (int width : {16, 12}) {
        const auto fast = render(AlphaSource::Texel, width);
        EXPECT_EQ(fast, render(AlphaSource::TexelTimesFactor, width)) << width;
    }
}

TEST(Device3DTest, ClearsAreClippedToTheTarget)
{
    Target t(8, 8);
    t.device.ClearColor({-5, 6, 3, 100}, kBlue);
    t.device.ClearDepth({6, -3, 100, 2}, 0.0f);
    EXPECT_EQ(t.At(0, 7), kBlue);
    EXPECT_EQ(t.At(3, 7), kBlack);
    EXPECT_EQ(t.At(0, 5), kBlack);
    EXPECT_EQ(t.DepthAt(7, 0), 0);
    EXPECT_EQ(t.DepthAt(5, 0), 0xFFFF);
}

TEST(Device3DTest, ReportsFixedCapabilities)
{
    const DeviceCaps caps = Device3D::Caps();
    EXPECT_TRUE(caps.hardware);
    EXPECT_TRUE(caps.eyeDepthFog);
    EXPECT_FALSE(caps.sortsTranslucency);
    EXPECT_FALSE(caps.mipMaps);
    EXPECT_EQ(caps.maxTextureWidth, 256);
    EXPECT_EQ(caps.maxTextureHeight, 256);
}

TEST(Device3DTest, TexturesAreLimitedTo256)
{
    Texture texture;
    EXPECT_TRUE(texture.Create(256, 256));
    EXPECT_FALSE(texture.Create(257, 16));
    EXPECT_FALSE(texture.Create(0, 16));
    EXPECT_TRUE(texture.IsEmpty());
}

} // namespace
