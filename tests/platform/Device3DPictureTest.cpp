#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/Device3D.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// A small scene through every feature of the device, written as a PNG for a person to look at
// (into the folder KESTRIN_PICTURE_DIR names, when set).
TEST(Device3DPictureTest, DrawsATestScene)
{
    const int W = 320, H = 240;
    SurfaceBuffer color(W, H);
    std::vector<uint16_t> depth(size_t(W) * H);
    Device3D device;
    DepthTarget d{depth.data(), W, H, W};
    ASSERT_TRUE(device.SetTargets(ColorTarget::Of(color.View()), &d));
    device.ClearColor({0, 0, W, H}, PackRgb565(120, 150, 200));
    device.ClearDepth({0, 0, W, H}, 1.0f);

    Texture ground;
    ASSERT_TRUE(ground.Create(64, 64));
    uint16_t* texels = ground.Lock();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool dark = ((x / 8) + (y / 8)) & 1;
            const int g = dark ? 14 : 22, r = dark ? 8 : 14;
            texels[y * 64 + x] = static_cast<uint16_t>(0x8000 | (r << 10) | (g << 5) | 6);
        }
    Texture tree;
    ASSERT_TRUE(tree.Create(16, 16));
    texels = tree.Lock();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = std::abs(x - 8) * 16 < y * 8; // a triangle of leaves, the rest clear
            texels[y * 16 + x] = inside ? static_cast<uint16_t>(0x8000 | (3 << 10) | (18 << 5) | 4) : 0;
        }

    // The ground: a square 40 m wide running from 2 m to 60 m in front of the eye, 1.5 m below it.
    device.SetMagFilter(TextureFilter::Bilinear);
    device.SetFog(true);
    device.SetFogRange(20.0f, 60.0f);
    device.SetFogColor(0x7896C8);
    auto project = [&](float x, float y, float z, float u, float v) {
        const float rhw = 1.0f / z;
        const float focal = 200.0f;
        return TexturedVertex{
            W / 2 + x * focal * rhw, H / 2 - y * focal * rhw, (z - 1.0f) / z * (100.0f / 99.0f), rhw, u, v};
    };
    const TexturedVertex floor[4] = {project(-20, -1.5f, 60, 0, -10), project(20, -1.5f, 60, 5, -10),
                                     project(20, -1.5f, 2, 5, 0), project(-20, -1.5f, 2, 0, 0)};
    device.SetTexture(&ground);
    device.Draw(PrimitiveKind::TriangleFan, floor, 4);

    // Trees: alpha-tested billboards.
    device.SetTexture(&tree);
    device.SetAlphaTest(true);
    for (int i = 0; i < 6; ++i) {
        const float x = -8.0f + i * 3.5f, z = 8.0f + i * 7.0f;
        const TexturedVertex b[4] = {project(x - 1, 3, z, 0, 0), project(x + 1, 3, z, 1, 0),
                                     project(x + 1, -1.5f, z, 1, 1), project(x - 1, -1.5f, z, 0, 1)};
        device.Draw(PrimitiveKind::TriangleFan, b, 4);
    }
    device.SetAlphaTest(false);

    // A flat-coloured box corner crossing the trees, then a translucent red pane over it all.
    auto cv = [&](float x, float y, float z, uint32_t c) {
        const TexturedVertex p = project(x, y, z, 0, 0);
        return ColorVertex{p.x, p.y, p.z, p.rhw, c};
    };
    const ColorVertex box[4] = {cv(-3, -1.5f, 10, 0xFF8C7850), cv(2, -1.5f, 14, 0xFF8C7850),
                                cv(2, 1.0f, 14, 0xFF8C7850), cv(-3, 1.0f, 10, 0xFF8C7850)};
    device.Draw(PrimitiveKind::TriangleFan, box, 4);
    device.SetBlend(true);
    device.SetFog(false);
    const ColorVertex pane[3] = {cv(-4, 2, 6, 0x80FF0000), cv(1, 2, 6, 0x80FF0000),
                                 cv(-4, -1, 6, 0x80FF0000)};
    device.Draw(PrimitiveKind::TriangleList, pane, 3);
    device.Flush();

    TempDir temp;
    const char* folder = std::getenv("KESTRIN_PICTURE_DIR");
    const std::string path = folder ? std::string(folder) + "/device3d-scene.png" : temp.File("scene.png");
    ASSERT_TRUE(WritePng565(path, color.View().pixels, W, H, W));
    // The ground is drawn below the horizon and the sky left above it.
    EXPECT_EQ(color.View().Row(5)[5], PackRgb565(120, 150, 200));
    EXPECT_NE(color.View().Row(H - 3)[W / 2], PackRgb565(120, 150, 200));
}

} // namespace
