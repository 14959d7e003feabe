// The order and target tapes as drawn: two quads a segment, either side of the ridge, in the
// selected band of the line atlas.
#include <gtest/gtest.h>

#include <cmath>

#include "map/ScenePassFixture.h"
#include "shell/GameOptions.h"

namespace {

// Records what the map hands to the renderer while a tape is drawn. The tests read the quads from
// handed, which begins afresh with every recording, so a result needed later has to be copied
// before the next Draw.
class TargetTapeTest : public ScenePassFixture {
  protected:
    void Draw(int style, float x1, float y1, float x2, float y2, bool textured = true)
    {
        StartRecording();
        map().SelectLineStyle(style);
        map().DrawTargetLine(textured, false, x1, y1, Ground(x1, y1), x2, y2, Ground(x2, y2));
        StopRecording();
    }
    float Ground(float x, float y) { return static_cast<float>(map().GroundHeight(x, y)); }
};

TEST_F(TargetTapeTest, HiddenPlayAidsHideTheTapeOnlyInTheBattleScreen)
{
    Look(200.0f, 150.0f, 90.0f, 2);
    Frame();
    game().SetOption(HidePlayAidsOption, 1);
    // Of the four screen modes only 8 may suppress the tape while the option is on.
    for (int mode : {8, 0, 3, 12}) {
        game().SetScreenMode(mode);
        Draw(0, 150.0f, 200.0f, 250.0f, 210.0f);
        EXPECT_EQ(handed.empty(), mode == 8) << mode;
    }
    // With the option off again the tape returns in mode 8, so the mode alone does not hide it.
    game().SetOption(HidePlayAidsOption, 0);
    game().SetScreenMode(8);
    Draw(0, 150.0f, 200.0f, 250.0f, 210.0f);
    EXPECT_FALSE(handed.empty());
}

TEST_F(TargetTapeTest, EachSegmentIsTwoQuadsWithTheBandAlongAndTheRidgeAcross)
{
    Look(200.0f, 150.0f, 90.0f, 2);
    Frame();
    for (int style : {0, 7, 31}) {
        Draw(style, 150.0f, 200.0f, 250.0f, 210.0f);
        ASSERT_EQ(handed.size(), 2u) << "flat ground: one segment";
        // Each style owns 1/32 of the atlas, drawn in by 0.001 at both edges. Style 7 runs from
        // 0.21975 to 0.249.
        const float v0 = static_cast<float>(style) * 0.03125f + 0.001f;
        const float v1 = static_cast<float>(style + 1) * 0.03125f - 0.001f;
        // The second quad mirrors the u values of the first, while corners 0 and 1 take the lower
        // v edge of the band and corners 2 and 3 the upper one in both.
        const float u[2][4] = {{0.96f, 0.04f, 0.04f, 0.96f}, {0.04f, 0.96f, 0.96f, 0.04f}};
        for (int q = 0; q < 2; ++q) {
            ASSERT_EQ(handed[q].uv.size(), 4u);
            EXPECT_FALSE(handed[q].culling);
            for (int c = 0; c < 4; ++c) {
                EXPECT_FLOAT_EQ(handed[q].uv[c][0], u[q][c]) << style << " " << q << " " << c;
                EXPECT_FLOAT_EQ(handed[q].uv[c][1], c == 0 || c == 1 ? v0 : v1)
                    << style << " " << q << " " << c;
            }
        }
        // Culling is off while the quads are handed over and must be on again afterwards, or later
        // drawing would inherit the change.
        EXPECT_TRUE(renderer().backFaceCulling);
    }
}

TEST_F(TargetTapeTest, EitherOrderOfTheEndsGivesTheSameQuads)
{
    // The raised column covers x from 200 to 220 m, inside the tape's run from 120 to 290 m. On
    // flat ground there would be one segment, and the order of segments would go untested.
    UseMap(20, 20, [](int x, int) { return x == 10 ? 18.0f : 10.0f; });
    Look(200.0f, 100.0f, 90.0f, 2);
    Frame();
    Draw(5, 120.0f, 200.0f, 290.0f, 230.0f);
    const std::vector<Handed> forward = handed;
    Draw(5, 290.0f, 230.0f, 120.0f, 200.0f);
    ASSERT_GT(forward.size(), 2u) << "the ridge splits the tape";
    ASSERT_EQ(forward.size(), handed.size());
    // Quads are compared by index and corner, so a reversed order of segments or corners fails
    // even where the shape is the same.
    for (size_t q = 0; q < handed.size(); ++q)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(forward[q].corners[c][k], handed[q].corners[c][k])
                    << q << " " << c << " " << k;
}

TEST_F(TargetTapeTest, APlainTapeGoesInTheCurrentColour)
{
    Look(200.0f, 150.0f, 90.0f, 2);
    Frame();
    StartRecording();
    // An untextured tape carries no texture coordinates and takes the colour set by the caller:
    // (0, 1, 1) arrives as 0x00FFFF.
    renderer().SetTexture(nullptr);
    renderer().SetColor(0.0f, 1.0f, 1.0f);
    map().DrawTargetLine(false, true, 150.0f, 200.0f, Ground(150, 200), 250.0f, 210.0f, Ground(250, 210));
    StopRecording();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_TRUE(handed[0].uv.empty());
    EXPECT_EQ(handed[0].colour, 0x00FFFFu);
}

// Each style shows its own band of the atlas: the refused style red, the accepted set-up style
// green, the move style blue, and no two styles alike.
TEST_F(TargetTapeTest, EachStyleShowsItsOwnBand)
{
    map().LoadGraphics();
    Look(200.0f, 200.0f, 90.0f, 5);
    std::vector<uint16_t> seen;
    for (int style = 0; style < 32; ++style) {
        ClearFrame(0);
        ASSERT_TRUE(renderer().BeginFrame());
        map().DrawScene();
        map().SetUpSceneCamera();
        map().SelectLineStyle(style);
        map().DrawTargetLine(true, true, 150.0f, 200.0f, Ground(150, 200), 250.0f, 200.0f, Ground(250, 200));
        device().Flush();
        // A point on the tape's southern half, between the edge and the ridge.
        float sx = 200.0f, sy = 199.7f;
        ASSERT_TRUE(renderer().ProjectPoint(&sx, &sy, Ground(200, 200) + 0.5f, false));
        const uint16_t p = PixelAt(static_cast<int>(sx), static_cast<int>(sy));
        // The pixel is 5-6-5: five bits of red on top, six of green, five of blue. The shifts
        // bring them near the 0 to 255 range, so full red 0xF800 gives 248, 0, 0.
        const int r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
        if (style == 16) {
            EXPECT_TRUE(r > 150 && g < 100 && b < 100) << r << " " << g << " " << b;
        } else if (style == 15) {
            EXPECT_TRUE(g > 150 && r < 100) << r << " " << g << " " << b;
        } else if (style == 0) {
            EXPECT_TRUE(b > 150 && r < 100) << r << " " << g << " " << b;
        }
        for (size_t k = 0; k < seen.size(); ++k) {
            // Styles 28 to 31 are not compared with one another, but each still has to differ from
            // styles 0 to 27. The index k is the style, because one pixel is appended per round.
            if (!(style >= 28 && k >= 28)) {
                EXPECT_NE(seen[k], p) << style << " looks like " << k;
            }
        }
        seen.push_back(p);
    }
    map().FreeGraphics();
}

} // namespace
