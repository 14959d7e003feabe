#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render/Renderer.h"

namespace {

constexpr float kTolerance = 1e-5f;

class RendererMatrixTest : public ::testing::Test {
  protected:
    Renderer r;
    void SetUp() override { r.LoadIdentity(); }
};

void ExpectRow(const Matrix& m, int row, float x, float y, float z)
{
    EXPECT_NEAR(m.m[row][0], x, kTolerance) << "row " << row;
    EXPECT_NEAR(m.m[row][1], y, kTolerance) << "row " << row;
    EXPECT_NEAR(m.m[row][2], z, kTolerance) << "row " << row;
}

} // namespace

TEST_F(RendererMatrixTest, RotateZQuarterTurn)
{
    r.RotateZ(90.0f);
    ExpectRow(r.Current(), 0, 0, 1, 0);
    ExpectRow(r.Current(), 1, -1, 0, 0);
    float x = 1, y = 0, z = 0;
    r.TransformPoint(x, y, z);
    EXPECT_NEAR(x, 0, kTolerance);
    EXPECT_NEAR(y, 1, kTolerance);
    EXPECT_NEAR(z, 0, kTolerance);
}

TEST_F(RendererMatrixTest, TranslateAfterScaleMovesInScaledAxes)
{
    r.Scale(2, 2, 2);
    r.Translate(1, 2, 3);
    ExpectRow(r.Current(), 3, 2, 4, 6);
    EXPECT_FLOAT_EQ(r.Current().m[3][3], 1.0f);
}

TEST_F(RendererMatrixTest, PartialTranslatesAndMirrors)
{
    r.TranslateY(1);
    r.TranslateZ(2);
    r.TranslateXY(3, 4);
    r.TranslateXZ(5, 6);
    r.TranslateYZ(7, 8);
    ExpectRow(r.Current(), 3, 8, 12, 16);
    r.MirrorAxes(true, false, true);
    ExpectRow(r.Current(), 0, -1, 0, 0);
    ExpectRow(r.Current(), 1, 0, 1, 0);
    ExpectRow(r.Current(), 2, 0, 0, -1);
}

TEST_F(RendererMatrixTest, LookAtGivesDepthTen)
{
    r.LookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
    float x = 0, y = 0, z = 0;
    r.TransformPoint(x, y, z);
    EXPECT_NEAR(x, 0, kTolerance);
    EXPECT_NEAR(y, 0, kTolerance);
    EXPECT_NEAR(z, 10, kTolerance);
    ExpectRow(r.cameraMatrix, 3, 0, 0, 10);
}

TEST_F(RendererMatrixTest, ProjectionConstants)
{
    r.SetProjection(0, 0, 640, 480, 90, 1, 100);
    EXPECT_NEAR(r.xProjection, 1.0f, 1e-4f);
    EXPECT_NEAR(r.yProjection, 4.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(r.depthScale, 100.0f / 99.0f, 1e-5f);
    EXPECT_NEAR(r.depthOffset, -100.0f / 99.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.viewCentreX, 320.0f);
    EXPECT_FLOAT_EQ(r.viewHalfHeight, 240.0f);
}

TEST_F(RendererMatrixTest, ProjectionClamps)
{
    struct Case {
        float fov, nearZ, farZ;
        float wantNear, wantFar, wantFov;
    };
    const Case cases[] = {
        {90, 0, 100, 1e-7f, 100, 90},
        {90, 10, 5, 10, 20, 90},
        {200, 1, 100, 1, 100, 179.9f},
    };
    for (const Case& c : cases) {
        r.SetProjection(0, 0, 640, 480, c.fov, c.nearZ, c.farZ);
        Renderer want;
        want.SetProjection(0, 0, 640, 480, c.wantFov, c.wantNear, c.wantFar);
        EXPECT_FLOAT_EQ(r.depthScale, want.depthScale);
        EXPECT_FLOAT_EQ(r.depthOffset, want.depthOffset);
        EXPECT_FLOAT_EQ(r.xProjection, want.xProjection);
        EXPECT_FLOAT_EQ(r.yProjection, want.yProjection);
    }
    EXPECT_NEAR(r.xProjection, 1.0f / std::tan(179.9f * 3.14159265f / 360.0f), 1e-3f);
}

TEST_F(RendererMatrixTest, ProjectionLeftAloneWhilePicking)
{
    r.SetProjection(0, 0, 640, 480, 90, 1, 100);
    r.Translate(5, 6, 7);
    r.pickMode = 1;
    r.SetProjection(10, 10, 100, 100, 30, 2, 50);
    EXPECT_FLOAT_EQ(r.viewCentreX, 320.0f);
    EXPECT_NEAR(r.xProjection, 1.0f, 1e-4f);
    ExpectRow(r.Current(), 3, 5, 6, 7);
}

TEST_F(RendererMatrixTest, PushCopiesAndPopReturns)
{
    r.Translate(1, 0, 0);
    r.PushMatrix();
    EXPECT_EQ(r.StackDepth(), 1);
    ExpectRow(r.Current(), 3, 1, 0, 0);
    r.Translate(1, 0, 0);
    r.PopMatrix();
    ExpectRow(r.Current(), 3, 1, 0, 0);
}

// A camera placed anywhere by any rotation: the camera matrix undoes the view.
TEST_F(RendererMatrixTest, CameraMatrixInvertsRandomRigidTransforms)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f), offset(-500.0f, 500.0f);
    for (int i = 0; i < 200; ++i) {
        r.LoadIdentity();
        r.RotateX(angle(random));
        r.RotateY(angle(random));
        r.RotateZ(angle(random));
        r.Translate(offset(random), offset(random), offset(random));
        r.LoadCameraMatrix();
        const Matrix& c = r.cameraMatrix;
        const Matrix& m = r.Current();
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += c.m[row][k] * m.m[k][col];
                EXPECT_NEAR(sum, row == col ? 1.0f : 0.0f, 2e-3f) << i << " " << row << col;
            }
        }
    }
}

// Each turn mixes two rows of the current matrix, both new rows from the old ones, and leaves the
// third axis row and the translation alone.
TEST_F(RendererMatrixTest, TurnsMixTheirTwoRowsFromTheOldValues)
{
    const float start[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    const float a = 30.0f;
    const float c = std::cos(a * 0.0174533f), s = std::sin(a * 0.0174533f);
    struct Case {
        const char* name;
        void (Renderer::*turn)(float);
        int first, second; // first' = c·first ± s·second, second' = c·second ∓ s·first
        float sign;        // the sign of s in first'
    };
    const Case cases[] = {
        {"X", &Renderer::RotateX, 1, 2, 1.0f},
        {"Y", &Renderer::RotateY, 0, 2, -1.0f},
        {"Z", &Renderer::RotateZ, 0, 1, 1.0f},
    };
    for (const Case& k : cases) {
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col)
                r.currentMatrix->m[row][col] = start[row][col];
        (r.*k.turn)(a);
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 3; ++col) {
                float want = start[row][col];
                if (row == k.first)
                    want = c * start[k.first][col] + k.sign * s * start[k.second][col];
                else if (row == k.second)
                    want = c * start[k.second][col] - k.sign * s * start[k.first][col];
                EXPECT_NEAR(r.Current().m[row][col], want, 1e-4f)
                    << k.name << " row " << row << " col " << col;
            }
        }
    }
}

// The two-angle turns run their first angle first: a quarter turn about x then one about y differs
// from the same turns the other way round.
TEST_F(RendererMatrixTest, TwoAngleTurnsTakeTheirAnglesInOrder)
{
    struct Case {
        const char* name;
        void (Renderer::*turn)(float, float);
        float rows[3][3];
    };
    const Case cases[] = {
        {"XY", &Renderer::RotateXY, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
        {"YX", &Renderer::RotateYX, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}},
        {"XZ", &Renderer::RotateXZ, {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}},
        {"ZX", &Renderer::RotateZX, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
        {"YZ", &Renderer::RotateYZ, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
    };
    for (const Case& k : cases) {
        r.LoadIdentity();
        (r.*k.turn)(90.0f, 90.0f);
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(k.name);
            ExpectRow(r.Current(), row, k.rows[row][0], k.rows[row][1], k.rows[row][2]);
        }
        ExpectRow(r.Current(), 3, 0, 0, 0);
    }
}
