#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "framework/Folders.h"
#include "framework/PictureResource.h"
#include "render/DeferredPrimitive.h"
#include "support/BmpWriter.h"
#include "support/RendererFixture.h"
#include "support/TempDir.h"

namespace {

constexpr uint16_t kBlack = 0;

// A screen quad of the scratch vertices at one depth.
void PutQuad(Renderer& r, float left, float top, float right, float bottom, float z)
{
    const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (int i = 0; i < 4; ++i) {
        ColorVertex& v = r.colorVertices[i];
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = z;
        v.rhw = 1.0f / (1.0f + 9.0f * z);
    }
    r.texturedPolygon = false;
}

int Red(uint16_t p)
{
    return (p >> 11) * 255 / 31;
}
int Green(uint16_t p)
{
    return ((p >> 5) & 0x3F) * 255 / 63;
}
int Blue(uint16_t p)
{
    return (p & 0x1F) * 255 / 31;
}

} // namespace

class RendererFrameTest : public RendererFixture {
  protected:
    // An opaque blue quad behind two translucent ones, red at depth 0.5 and green at 0.3, drawn in
    // the order given; the whole frame afterwards.
    std::vector<uint16_t> DrawLayers(bool greenFirst)
    {
        ClearFrame(kBlack);
        EXPECT_TRUE(renderer().BeginFrame());
        renderer().SetAlpha(1.0f);
        renderer().SetColor(0, 0, 1);
        PutQuad(renderer(), 100, 100, 300, 300, 0.9f);
        renderer().DeferOrSubmit(4);
        renderer().SetAlpha(0.5f);
        for (int i = 0; i < 2; ++i) {
            if ((i == 0) == greenFirst) {
                renderer().SetColor(0, 1, 0);
                PutQuad(renderer(), 150, 150, 250, 250, 0.3f);
            } else {
                renderer().SetColor(1, 0, 0);
                PutQuad(renderer(), 120, 120, 220, 220, 0.5f);
            }
            renderer().DeferOrSubmit(4);
        }
        renderer().SetAlpha(1.0f);
        EXPECT_GT(renderer().DeferredBytes(), 0u);
        renderer().EndFrame();
        const platform::Surface565& f = app().Frame();
        return std::vector<uint16_t>(f.pixels, f.pixels + f.pitch * f.height);
    }
};

TEST_F(RendererFrameTest, TranslucentQuadsBlendFarToNearInEitherOrder)
{
    const std::vector<uint16_t> a = DrawLayers(false);
    EXPECT_EQ(renderer().LastDeferredCount(), 2);
    const std::vector<uint16_t> b = DrawLayers(true);
    EXPECT_EQ(a, b);
    // Where all three overlap, green lies on top: half green over (half red over blue).
    const uint16_t p = PixelAt(200, 200);
    EXPECT_NEAR(Green(p), 127, 8);
    EXPECT_NEAR(Red(p), 63, 8);
    EXPECT_NEAR(Blue(p), 63, 8);
    // Red alone over blue.
    const uint16_t q = PixelAt(130, 130);
    EXPECT_NEAR(Red(q), 127, 8);
    EXPECT_NEAR(Blue(q), 127, 8);
    EXPECT_EQ(Green(q), 0);
}

TEST_F(RendererFrameTest, TranslucentPrimitivesHideNothingDrawnAfterThem)
{
    // Translucent primitives are sorted by a depth of their own, which for two that cross can put
    // the nearer end of one before the other. Neither may then hide the other: a red quad that
    // leans from near (left, 0.1) to far (right, 0.9), and so sorts behind a flat green one at 0.5,
    // still lets the green one show where it lies nearer. Were its depth written, the green quad
    // would be cut out there and the black background would show through the red alone, the
    // light rim seen around smoke puffs.
    ClearFrame(kBlack);
    ASSERT_TRUE(renderer().BeginFrame());
    renderer().SetAlpha(0.5f);
    renderer().SetColor(1, 0, 0);
    const float lean[4][3] = {{300, 100, 0.9f}, {300, 300, 0.9f}, {100, 300, 0.1f}, {100, 100, 0.1f}};
    for (int i = 0; i < 4; ++i) {
        ColorVertex& v = renderer().colorVertices[i];
        v.x = lean[i][0];
        v.y = lean[i][1];
        v.z = lean[i][2];
        v.rhw = 1.0f / (1.0f + 9.0f * v.z);
    }
    renderer().texturedPolygon = false;
    renderer().DeferOrSubmit(4);
    renderer().SetColor(0, 1, 0);
    PutQuad(renderer(), 110, 150, 290, 250, 0.5f);
    renderer().DeferOrSubmit(4);
    renderer().SetAlpha(1.0f);
    renderer().EndFrame();
    EXPECT_EQ(renderer().LastDeferredCount(), 2);
    for (int x : {120, 280}) {
        const uint16_t p = PixelAt(x, 200);
        EXPECT_GT(Green(p), 60) << "green hidden at x " << x;
        EXPECT_GT(Red(p), 30) << "red missing at x " << x;
    }
}

TEST_F(RendererFrameTest, OpaqueFrameNeverTurnsBlendingOn)
{
    device().SetBlend(false);
    ASSERT_TRUE(renderer().BeginFrame());
    renderer().SetColor(1, 0, 0);
    PutQuad(renderer(), 10, 10, 50, 50, 0.5f);
    renderer().DeferOrSubmit(4);
    EXPECT_FALSE(device().IsBlendEnabled());
    EXPECT_EQ(renderer().DeferredBytes(), 0u);
    renderer().EndFrame();
    EXPECT_EQ(renderer().LastDeferredCount(), 0);
    EXPECT_FALSE(device().IsBlendEnabled());
    EXPECT_EQ(PixelAt(20, 20), app().MakePixel(255, 0, 0));
}

TEST_F(RendererFrameTest, DeferredPassRestoresTheBlendAndDepthWriteState)
{
    for (bool before : {false, true}) {
        device().SetBlend(before);
        ASSERT_TRUE(renderer().BeginFrame());
        device().SetDepthWrite(!before);
        renderer().SetAlpha(0.5f);
        PutQuad(renderer(), 10, 10, 50, 50, 0.5f);
        renderer().DeferOrSubmit(4);
        renderer().SetAlpha(1.0f);
        renderer().EndFrame();
        EXPECT_EQ(renderer().LastDeferredCount(), 1);
        EXPECT_EQ(device().IsBlendEnabled(), before);
        EXPECT_EQ(device().State().depthWrite, !before);
    }
    device().SetDepthWrite(true);
}

TEST_F(RendererFrameTest, ColourAndAlphaBytes)
{
    struct Case {
        float scale, r, g, b;
        uint32_t rgb;
    };
    const Case cases[] = {
        {1.0f, 2.0f, -1.0f, 0.5f, 0xFF007F},
        {0.5f, 1.0f, 1.0f, 1.0f, 0x7F7F7F},
        {1.0f, 0.0f, 1.0f, 0.0f, 0x00FF00},
    };
    for (const Case& c : cases) {
        renderer().SetColorScale(c.scale);
        renderer().SetAlpha(0.25f);
        renderer().SetColor(c.r, c.g, c.b);
        EXPECT_EQ(renderer().CurrentColor() & 0xFFFFFF, c.rgb);
        EXPECT_EQ(renderer().CurrentColor() >> 24, 63u) << "the alpha byte stays";
        for (const ColorVertex& v : renderer().colorVertices)
            EXPECT_EQ(v.color, renderer().CurrentColor());
    }
    renderer().SetAlpha(0.5f);
    EXPECT_EQ(renderer().CurrentColor() >> 24, 127u);
    renderer().pickMode = 1;
    renderer().SetColor(0, 0, 0);
    renderer().SetAlpha(1.0f);
    EXPECT_EQ(renderer().CurrentColor() >> 24, 127u) << "nothing changes while picking";
    renderer().pickMode = 0;
}

TEST_F(RendererFrameTest, TranslucentGoesToTheDeviceWhenItSortsOrDepthWritesAreOff)
{
    for (int way = 0; way < 2; ++way) {
        ASSERT_TRUE(renderer().BeginFrame());
        renderer().sortIndependent = way == 0;
        renderer().SetDepthWriteDisabled(way == 1);
        renderer().SetAlpha(0.5f);
        PutQuad(renderer(), 10, 10, 50, 50, 0.5f);
        renderer().DeferOrSubmit(4);
        EXPECT_EQ(renderer().DeferredBytes(), 0u);
        renderer().SetAlpha(1.0f);
        renderer().sortIndependent = false;
        renderer().SetDepthWriteDisabled(false);
        renderer().EndFrame();
    }
}

TEST_F(RendererFrameTest, AFullPoolDropsFurtherTranslucentPrimitives)
{
    ASSERT_TRUE(renderer().BeginFrame());
    renderer().SetAlpha(0.5f);
    PutQuad(renderer(), 10, 10, 12, 12, 0.5f);
    size_t last = 0;
    int calls = 0;
    do {
        last = renderer().DeferredBytes();
        renderer().DeferOrSubmit(4);
    } while (renderer().DeferredBytes() != last && ++calls < 20000);
    EXPECT_LE(renderer().DeferredBytes(), Renderer::kPoolSize);
    EXPECT_GE(renderer().DeferredBytes(), Renderer::kPoolRecordLimit);
    renderer().SetAlpha(1.0f);
    renderer().EndFrame();
}

TEST_F(RendererFrameTest, ScreenBoundsWithoutVerticesAndTextureNoOps)
{
    renderer().ResetScreenBounds();
    Rect r;
    renderer().TakeScreenBounds(r);
    EXPECT_EQ(r, (Rect{999999, 999999, -999999, -999999}));
    EXPECT_FALSE(renderer().boundsCollecting);
    renderer().SetTexture(nullptr);
    EXPECT_EQ(renderer().CurrentTexture(), nullptr);
    EXPECT_EQ(device().State().texture, nullptr);
}

TEST_F(RendererFrameTest, ColourScaleExchange)
{
    const float next[3] = {0.25f, 0.5f, 0.75f};
    float old[3] = {};
    renderer().ExchangeColorScale(next, old);
    EXPECT_FLOAT_EQ(old[0], 1.0f);
    float now[3];
    renderer().GetColorScale(now);
    EXPECT_FLOAT_EQ(now[2], 0.75f);
    EXPECT_EQ(renderer().MaxTextureSize(), 256);
}

TEST(DeferredDepthTest, LargerKeyFirst)
{
    DeferredPrimitive far, near;
    far.depthKey = 2.7f;
    near.depthKey = 1.2f;
    EXPECT_EQ(CompareDeferredDepth(&far, &near, nullptr), -1);
    EXPECT_EQ(CompareDeferredDepth(&near, &far, nullptr), 1);
    EXPECT_EQ(CompareDeferredDepth(&far, &far, nullptr), 0);
}

// A textured triangle drawn at half alpha waits for the deferred pass, which takes its alpha from
// the stream through the texture factor.
TEST_F(RendererFrameTest, TranslucentTextureBlendsThroughTheTextureFactor)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Demo Data" / "BMP");
    WriteWholeFile((dir.Path() / "Demo Data" / "BMP" / "700.bmp").string(),
                   MakeBmp24(8, 8, std::vector<uint32_t>(64, 0xFF0000)));
    SetProgramFolder(dir.Path());
    PictureResource picture;
    ASSERT_TRUE(picture.Load(2, 700, 0, 0));
    ASSERT_NE(picture.GetTexture(), nullptr);

    ClearFrame(app().MakePixel(0, 0, 255));
    ASSERT_TRUE(renderer().BeginFrame());
    renderer().SetTexture(&picture);
    renderer().SetAlpha(0.5f);
    renderer().texturedPolygon = true;
    const float corners[4][2] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    for (int i = 0; i < 4; ++i)
        renderer().texturedVertices[i] = {
            corners[i][0], corners[i][1], 0.5f, 1.0f, i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f};
    renderer().DeferOrSubmit(4);
    EXPECT_GT(renderer().DeferredBytes(), 0u);
    EXPECT_EQ(PixelAt(30, 30), app().MakePixel(0, 0, 255)) << "nothing drawn before the frame's end";
    renderer().SetAlpha(1.0f);
    renderer().EndFrame();
    EXPECT_EQ(renderer().LastDeferredCount(), 1);
    EXPECT_FALSE(gTextureAlphaModulate);
    const uint16_t p = PixelAt(30, 30);
    EXPECT_NEAR(Red(p), 127, 10);
    EXPECT_NEAR(Blue(p), 127, 10);
    renderer().SetColor(1, 1, 1);
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
}
