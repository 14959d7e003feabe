#include <gtest/gtest.h>

#include "platform/Blit2D.h"

using namespace platform;

namespace {

TEST(Blit2DTest, ColourKeyedBlitLeavesKeyedPixelsUntouched)
{
    SurfaceBuffer source(4, 2), destination(6, 4);
    destination.Fill(0x1234);
    const uint16_t key = 0xF81F;
    const uint16_t pixels[8] = {1, key, 3, 4, key, key, 7, 8};
    std::copy(pixels, pixels + 8, source.View().pixels);
    Blit(destination.View(), 1, 1, source.View(), {0, 0, 4, 2}, &key);
    const Surface565& d = destination.View();
    EXPECT_EQ(d.Row(1)[1], 1);
    EXPECT_EQ(d.Row(1)[2], 0x1234);
    EXPECT_EQ(d.Row(1)[3], 3);
    EXPECT_EQ(d.Row(2)[1], 0x1234);
    EXPECT_EQ(d.Row(2)[2], 0x1234);
    EXPECT_EQ(d.Row(2)[4], 8);
    EXPECT_EQ(d.Row(0)[1], 0x1234);
}

TEST(Blit2DTest, BlitsWithoutKeyAndClipsToBothSurfaces)
{
    SurfaceBuffer source(4, 4), destination(4, 4);
    for (int i = 0; i < 16; ++i)
        source.View().pixels[i] = static_cast<uint16_t>(i);
    Blit(destination.View(), -1, 2, source.View(), {0, 0, 4, 4}, nullptr);
    const Surface565& d = destination.View();
    EXPECT_EQ(d.Row(2)[0], 1);
    EXPECT_EQ(d.Row(3)[2], 7);
    EXPECT_EQ(d.Row(1)[0], 0);
    Blit(destination.View(), 3, 3, source.View(), {-2, -2, 9, 9}, nullptr);
    EXPECT_EQ(d.Row(3)[3], 0); // source (-2, -2) lies outside the source: the copy starts at (5, 5)
}

TEST(Blit2DTest, FillIsClippedToTheSurface)
{
    SurfaceBuffer surface(4, 4);
    FillRect(surface.View(), {-3, 2, 2, 10}, 0xFFFF);
    EXPECT_EQ(surface.View().Row(3)[1], 0xFFFF);
    EXPECT_EQ(surface.View().Row(3)[2], 0);
    EXPECT_EQ(surface.View().Row(1)[1], 0);
}

} // namespace
