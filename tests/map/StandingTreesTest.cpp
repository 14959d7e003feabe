// Standing trees: one billboard per tree turned to the eye, thinned far off, sized by its width
// class and leaning downwind near the eye.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/Battle.h"
#include "map/ScenePassFixture.h"
#include "map/TreeItem.h"
#include "map/Wind.h"
#include "shell/GameOptions.h"

namespace {

class StandingTreesTest : public ScenePassFixture {
  protected:
    void SetUp() override
    {
        ScenePassFixture::SetUp();
        tree_.x = 200.0f;
        tree_.y = 200.0f;
        tree_.height = 10.0f;
        tree_.size = 8.0f;
        tree_.look = 1;
        tree_.variant = 4;
        game().SetOption(kOptionTreeDisplay, 4);
        game().SetOption(ZoomOption, 1);
        StillAir();
    }
    void TearDown() override
    {
        StillAir();
        ScenePassFixture::TearDown();
    }
    static void StillAir()
    {
        gWindGust = gWindGustRate = gWindSwaySin = gTreeSwayRangeSq = 0.0f;
        gWindSwayScale = 1.0f;
    }
    // The camera at (x, y) looking along yaw at the level, every block wholly in view; then the
    // tree at the given index in its layer is drawn on its own in the wind the test set.
    void DrawTree(int index, float eyeX, float eyeY, float yaw = 90.0f, int level = 1)
    {
        Look(eyeX, eyeY, yaw, level);
        // The frame moves the wind a step: the test's own wind is kept across it.
        const float wind[5] = {gWindGust, gWindGustRate, gWindSwaySin, gWindSwayScale, gTreeSwayRangeSq};
        Frame();
        gWindGust = wind[0];
        gWindGustRate = wind[1];
        gWindSwaySin = wind[2];
        gWindSwayScale = wind[3];
        gTreeSwayRangeSq = wind[4];
        Array2D& blocks = map().BlockVisibility();
        for (uint32_t bx = 0; bx < 5; ++bx)
            for (uint32_t by = 0; by < 5; ++by)
                blocks.At<uint8_t>(bx, by) = 2;
        map().SetEyePosition(eyeX, eyeY);
        DrawAgain(index);
    }
    void DrawAgain(int index)
    {
        StartRecording();
        map().DrawTreeBillboard(index, &tree_, nullptr);
        StopRecording();
    }
    const Handed& Quad() const { return handed.front(); }
    // Width along the foot and height of the top's leading corner above it.
    float Width() const
    {
        return std::hypot(Quad().corners[3][0] - Quad().corners[0][0],
                          Quad().corners[3][1] - Quad().corners[0][1]);
    }
    // How far the top's middle stands from the foot's middle along +x.
    float LeanAlongX() const
    {
        const auto& c = Quad().corners;
        return 0.5f * (c[1][0] + c[2][0]) - 0.5f * (c[0][0] + c[3][0]);
    }
    TreeItem tree_;
};

TEST_F(StandingTreesTest, FarTreesAreThinnedByTreeDisplayAndZoom)
{
    map().SetTreeWidthClass(1, 4, 0);
    const struct {
        int treeDisplay, zoom;
        float distance;
        bool thinned;
    } rows[] = {
        {4, 1, 3000.0f, false}, {3, 1, 3000.0f, false}, {1, 1, 700.0f, false}, {1, 1, 800.0f, true},
        {1, 2, 800.0f, false},  {1, 2, 1500.0f, false}, {1, 2, 1600.0f, true}, {2, 1, 1000.0f, false},
        {2, 1, 1200.0f, true},  {0, 1, 800.0f, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.treeDisplay << " x" << row.zoom << " at " << row.distance);
        game().SetOption(kOptionTreeDisplay, row.treeDisplay);
        game().SetOption(ZoomOption, row.zoom);
        DrawTree(1, tree_.x - row.distance, tree_.y, 0.0f);
        EXPECT_EQ(handed.size(), row.thinned ? 0u : 1u) << "odd index";
        DrawAgain(2);
        ASSERT_EQ(handed.size(), 1u) << "even index";
        EXPECT_NEAR(Width(), (row.thinned ? 2.0f : 1.0f) * tree_.size, 1e-3f);
    }
}

TEST_F(StandingTreesTest, ATreeInAHiddenBlockDrawsNothing)
{
    DrawTree(0, 200.0f, 150.0f);
    ASSERT_EQ(handed.size(), 1u);
    map().BlockVisibility().At<uint8_t>(2, 2) = 0;
    DrawAgain(0);
    EXPECT_TRUE(handed.empty());
    for (float far : {-1.0f, 401.0f}) {
        tree_.x = far;
        DrawAgain(0);
        EXPECT_TRUE(handed.empty()) << far;
    }
}

TEST_F(StandingTreesTest, AtGustZeroTheBillboardIsAnUprightRectangleFacingTheEye)
{
    gWindSwaySin = 0.8f;
    gTreeSwayRangeSq = 1.0e9f;
    for (float yaw : {90.0f, 200.0f, 333.0f}) {
        SCOPED_TRACE(yaw);
        const float a = yaw * 0.017453292f;
        const float eyeX = tree_.x - 60.0f * std::cos(a), eyeY = tree_.y - 60.0f * std::sin(a);
        DrawTree(0, eyeX, eyeY, yaw);
        ASSERT_EQ(handed.size(), 1u);
        const auto& c = Quad().corners;
        for (int k : {0, 3})
            EXPECT_NEAR(c[k][2], tree_.height, 1e-4f);
        for (int k : {1, 2})
            EXPECT_NEAR(c[k][2], tree_.height + tree_.size, 1e-4f);
        // The top stands over the foot; the foot's middle is the tree's point.
        for (int axis : {0, 1}) {
            EXPECT_NEAR(c[1][axis], c[0][axis], 1e-4f);
            EXPECT_NEAR(c[2][axis], c[3][axis], 1e-4f);
            EXPECT_NEAR(0.5f * (c[0][axis] + c[3][axis]), axis == 0 ? tree_.x : tree_.y, 1e-4f);
        }
        // The foot runs square to the line to the eye.
        const float fx = c[3][0] - c[0][0], fy = c[3][1] - c[0][1];
        EXPECT_NEAR(fx * (eyeX - tree_.x) + fy * (eyeY - tree_.y), 0.0f, 1e-2f);
        EXPECT_NEAR(Width(), tree_.size, 1e-3f);
        // Corner order and picture as given: foot-left, top-left, top-right, foot-right.
        EXPECT_FLOAT_EQ(Quad().uv[0][0], 0.015f);
        EXPECT_FLOAT_EQ(Quad().uv[1][1], 0.985f);
        EXPECT_FLOAT_EQ(Quad().uv[2][0], 0.985f);
    }
    tree_.mirrored = 1;
    DrawAgain(0);
    EXPECT_FLOAT_EQ(Quad().uv[2][0], -0.985f);
    EXPECT_FLOAT_EQ(Quad().uv[3][0], -0.985f);
}

TEST_F(StandingTreesTest, ATallTreeOfWidthClassOneIsHalfAsWideAndTwiceAsHigh)
{
    const struct {
        uint8_t widthClass, tall;
        float width, height;
    } rows[] = {{1, 1, 0.5f, 2.0f}, {2, 0, 0.75f, 1.0f}, {0, 1, 1.0f, 2.0f}, {7, 0, 1.0f, 1.0f}};
    for (const auto& row : rows) {
        map().SetTreeWidthClass(tree_.look, tree_.variant, row.widthClass);
        tree_.large = row.tall;
        DrawTree(0, 200.0f, 150.0f);
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_NEAR(Width(), row.width * tree_.size, 1e-3f) << int(row.widthClass);
        EXPECT_NEAR(Quad().corners[2][2] - Quad().corners[3][2], row.height * tree_.size, 1e-3f);
    }
}

// The wind's sway, worked through its own frame step: in a strong gust blowing across the view
// the top leans downwind and the foot stays; blowing along the view it does not lean sideways.
TEST_F(StandingTreesTest, NearTreesLeanDownwindInAGust)
{
    battle().conditionL = 3;
    const struct {
        float from;
        int side; // +1 the top leans toward +x, -1 toward -x, 0 no sideways lean
    } rows[] = {{180.0f, 1}, {0.0f, -1}, {90.0f, 0}, {270.0f, 0}, {135.0f, 1}, {315.0f, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.from);
        battle().direction = row.from;
        Look(200.0f, 150.0f, 90.0f, 1);
        gWindGust = 2.0f;
        gWindGustRate = 0.0f;
        map().AdvanceWindGust();
        ASSERT_GT(gWindGust, 1.9f);
        ASSERT_GT(gTreeSwayRangeSq, 50.0f * 50.0f);
        DrawTree(0, 200.0f, 150.0f);
        ASSERT_EQ(handed.size(), 1u);
        const float lean = LeanAlongX();
        if (row.side == 0) {
            EXPECT_NEAR(lean, 0.0f, 1e-3f);
        } else {
            // 0.07 x sway x size, the sway at least 0.35 of the gust where the wind is square
            // to the view.
            EXPECT_GT(lean * static_cast<float>(row.side), 0.3f * 0.07f * 0.35f * 1.9f * tree_.size);
            EXPECT_LT(std::fabs(lean), 0.07f * 1.05f * 2.0f * tree_.size);
        }
        EXPECT_NEAR(0.5f * (Quad().corners[0][0] + Quad().corners[3][0]), tree_.x, 1e-4f);
    }
    // From level 4 up, trees do not sway.
    battle().direction = 180.0f;
    DrawTree(0, 200.0f, 150.0f, 90.0f, 4);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_NEAR(LeanAlongX(), 0.0f, 1e-4f);
}

} // namespace
