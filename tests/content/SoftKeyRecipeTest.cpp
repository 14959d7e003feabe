// The soft cut-out of a recipe: a shape painted over its key colour keeps a solid middle, thins
// out at its edge into a scatter of kept and see-through texels, and keeps its own shade there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "Painter.h"
#include "Recipe.h"
#include "support/TempDir.h"

namespace {

constexpr uint32_t kSeeThrough = 0xFF00FF;

bool Paint(const std::string& text, std::vector<uint32_t>& pixels, std::string& error)
{
    TempDir dir;
    const std::string path = dir.File("soft.txt");
    std::ofstream(path) << text;
    Recipe recipe;
    if (!LoadRecipe(path, KESTRIN_CONTENT_ROOT, recipe, error))
        return false;
    PictureHeader header;
    return PaintPicture(recipe, KESTRIN_FONT_FOLDER, header, pixels, error);
}

const char* const kPuff = "size 64 64\n"
                          "kind texture\n"
                          "fill #202020\n"
                          "glow 32 32 28 28 #606060 1\n"
                          "softkey #202020 #606060 5 1.1 0.8\n";

} // namespace

TEST(SoftKeyRecipe, ASoftShapeKeepsItsMiddleAndScattersItsEdgeInItsOwnShade)
{
    std::vector<uint32_t> pixels;
    std::string error;
    ASSERT_TRUE(Paint(kPuff, pixels, error)) << error;
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // Kept and see-through shares by distance from the middle: solid within a third of the
    // radius, a mixture between, nothing at the rim.
    int kept[4] = {}, all[4] = {};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y * 64 + x)] & 0xFFFFFF;
            const double d = std::hypot(x + 0.5 - 32, y + 0.5 - 32) / 28;
            const int band = d < 0.3 ? 0 : (d < 0.7 ? 1 : (d < 0.95 ? 2 : 3));
            ++all[band];
            if (p == kSeeThrough)
                continue;
            ++kept[band];
            // Each kept channel sits on a step the 5-bit texture keeps exactly, and the fringe is
            // never lighter than the shape's body nor as dark as the key.
            for (int shift : {16, 8, 0}) {
                const uint32_t c = p >> shift & 0xFF;
                EXPECT_EQ(c % 8, 4u) << x << "," << y;
                EXPECT_LE(c, 0x60u + 8) << x << "," << y;
                if (band >= 2) {
                    EXPECT_GE(c, 0x50u) << x << "," << y;
                }
            }
        }
    EXPECT_EQ(kept[0], all[0]);
    EXPECT_GT(kept[1], all[1] / 2);
    EXPECT_LT(kept[1], all[1]);
    EXPECT_GT(kept[2], 0);
    EXPECT_LT(kept[2], all[2] / 3);
    EXPECT_EQ(kept[3], 0);
    // The same recipe paints the same texels.
    std::vector<uint32_t> again;
    ASSERT_TRUE(Paint(kPuff, again, error)) << error;
    EXPECT_EQ(pixels, again);
}

TEST(SoftKeyRecipe, AGainOrSoftnessNotAboveZeroOrABodyLikeTheKeyIsRefusedAtItsLine)
{
    const char* const bad[] = {"softkey #202020 #606060 5 0", "softkey #202020 #606060 5 1 -1",
                               "softkey #202020 #202020 5", "softkey #202020 #606060"};
    for (const char* line : bad) {
        std::vector<uint32_t> pixels;
        std::string error;
        EXPECT_FALSE(
            Paint(std::string("size 8 8\nkind texture\nfill #202020\n") + line + "\n", pixels, error))
            << line;
        EXPECT_NE(error.find("soft.txt:4"), std::string::npos) << line << ": " << error;
    }
}
