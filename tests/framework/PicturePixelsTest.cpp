#include <gtest/gtest.h>

#include "framework/BmpReader.h"
#include "framework/PicturePixels.h"

namespace {

const float kNoTint[3] = {1.0f, 1.0f, 1.0f};

PixelBlock Block(int width, int height, uint16_t fill)
{
    PixelBlock block;
    block.width = width;
    block.height = height;
    block.pixels.assign(static_cast<size_t>(width) * height, fill);
    return block;
}

} // namespace

TEST(PicturePixelsTest, ChannelsAreTruncatedToFiveBits)
{
    EXPECT_EQ(RgbToTexel555(0xFF00FF), kTexelMagenta);
    EXPECT_EQ(RgbToTexel555(0xFC04FC), kTexelMagenta); // near-magenta truncates to magenta
    EXPECT_EQ(RgbToTexel555(0xFFFFFF), 0x7FFF);
    EXPECT_EQ(RgbToPixel565(0xFFFFFF), 0xFFFF);
    EXPECT_EQ(RgbToPixel565(0xF0F0F0), platform::PackRgb565(240, 240, 240));
    BmpImage image;
    image.width = 2;
    image.height = 1;
    image.pixels = {0xFF00FF, 0x080808};
    PixelBlock texels;
    BmpToTexels555(image, texels);
    EXPECT_EQ(texels.pixels, (std::vector<uint16_t>{0x7C1F, 0x0421}));
}

TEST(PicturePixelsTest, ConversionTable)
{
    struct Case {
        uint16_t in;
        float tint[3];
        uint16_t out;
    };
    const Case cases[] = {
        {0x7C1F, {1, 1, 1}, 0x0000},                              // magenta: see-through
        {0xFC1F, {1, 1, 1}, 0x0000},                              // magenta with the alpha bit too
        {0x7C00, {1, 1, 1}, 0xFC00},                              // red stays red, opaque
        {0x0000, {1, 1, 1}, 0x8000},                              // black is opaque black
        {0x7FFF, {0.5f, 1, 1}, 0x8000 | 16 << 10 | 31 << 5 | 31}, // 15.5 rounds to 16
        {0x7FFF, {1, 0, 0.5f}, 0x8000 | 31 << 10 | 0 << 5 | 16},
        {0x7C1F, {0.5f, 1, 1}, 0x0000}, // magenta is tested before tinting
    };
    for (const Case& c : cases) {
        PixelBlock block = Block(1, 1, c.in);
        const bool transparent = ConvertTexels(block, c.tint);
        EXPECT_EQ(block.pixels[0], c.out) << std::hex << c.in;
        EXPECT_EQ(transparent, (c.in & 0x7FFF) == kTexelMagenta) << std::hex << c.in;
    }
}

TEST(PicturePixelsTest, HalvingSizes)
{
    struct Case {
        int width, height, steps, outWidth, outHeight;
    };
    const Case cases[] = {
        {256, 16, 1, 128, 16}, {256, 16, 2, 128, 8}, {256, 16, 3, 64, 8}, {256, 256, 4, 64, 64},
        {6, 6, 1, 6, 6},       {6, 6, 2, 6, 6},      {6, 6, -1, 3, 3},    {8, 16, 1, 8, 8},
        {9, 9, 2, 5, 5},       {1, 3, -1, 1, 2},     {16, 16, 0, 16, 16},
    };
    for (const Case& c : cases) {
        PixelBlock block = Block(c.width, c.height, 0x801F);
        ASSERT_TRUE(HalveTexture(c.steps, block));
        EXPECT_EQ(block.width, c.outWidth) << c.width << "x" << c.height << " by " << c.steps;
        EXPECT_EQ(block.height, c.outHeight) << c.width << "x" << c.height << " by " << c.steps;
        EXPECT_EQ(block.pixels.size(), size_t(c.outWidth) * c.outHeight);
    }
}

TEST(PicturePixelsTest, HalvingDiffusesAlphaAlongTheRow)
{
    // A 2 x 2 block with two opaque texels gives an opaque texel (error 2), the next such block a
    // clear one (error 0), then opaque again; a block with no opaque texel gives 0.
    PixelBlock block = Block(16, 2, 0);
    for (int x = 0; x < 6; ++x)
        block.At(x, 0) = 0x8000 | 10 << 10;
    block.At(8, 0) = block.At(9, 0) = block.At(8, 1) = block.At(9, 1) = 0x8000 | 3;
    ASSERT_TRUE(HalveTexture(-1, block));
    ASSERT_EQ(block.width, 8);
    ASSERT_EQ(block.height, 1);
    EXPECT_EQ(block.At(0, 0), 0x8000 | 10 << 10);
    EXPECT_EQ(block.At(1, 0), 10 << 10);
    EXPECT_EQ(block.At(2, 0), 0x8000 | 10 << 10);
    EXPECT_EQ(block.At(3, 0), 0);
    EXPECT_EQ(block.At(4, 0), 0x8000 | 3);
    EXPECT_EQ(block.At(7, 0), 0);
}

TEST(PicturePixelsTest, HalvingAveragesOnlyOpaqueTexelsRounded)
{
    PixelBlock block = Block(2, 2, 0);
    block.At(0, 0) = 0x8000 | 1 << 10 | 1 << 5 | 1;
    block.At(1, 0) = 0x8000 | 2 << 10 | 2 << 5 | 2;
    block.At(0, 1) = 0x7FFF; // clear: does not count
    ASSERT_TRUE(HalveTexture(-1, block));
    // 1.5 rounds up for red and green, blue leans down.
    EXPECT_EQ(block.At(0, 0) & 0x7FFF, 2 << 10 | 2 << 5 | 1);
}

TEST(PicturePixelsTest, FillTakesTheAverageOfNonZeroNeighboursWrapping)
{
    PixelBlock block = Block(3, 3, 0);
    block.At(1, 0) = 0x8000 | 10 << 10;
    block.At(0, 1) = 0x8000 | 20 << 10 | 4;
    FillTransparentTexels(block);
    EXPECT_EQ(block.At(1, 1), 15 << 10 | 2); // left and above
    EXPECT_EQ(block.At(1, 2), 10 << 10);     // only below, wrapping to the top row
    EXPECT_EQ(block.At(0, 0), 15 << 10 | 2); // right and below
    EXPECT_EQ(block.At(2, 1), 20 << 10 | 4); // wraps to the left edge
    EXPECT_EQ(block.At(2, 2), 0);            // no set neighbour
    EXPECT_EQ(block.At(1, 0), 0x8000 | 10 << 10);
}

TEST(PicturePixelsTest, WhiteBecomesLightGrey)
{
    const uint16_t white = RgbToPixel565(0xFFFFFF);
    const uint16_t grey = RgbToPixel565(0xF0F0F0);
    PixelBlock block = Block(2, 1, white);
    block.At(1, 0) = 0x1234;
    ReplaceWhite(block, white, grey);
    EXPECT_EQ(block.pixels, (std::vector<uint16_t>{grey, 0x1234}));
    (void)kNoTint;
}
