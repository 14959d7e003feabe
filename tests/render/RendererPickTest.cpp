#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/RendererFixture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

class RendererPickTest : public RendererFixture {
  protected:
    Pane* view = nullptr;
    static constexpr float kFov = 60.0f;
    static constexpr float kEye[3] = {0, -30, 20};
    static constexpr float kTarget[3] = {5, 10, 0};

    void SetUp() override
    {
        RendererFixture::SetUp();
        view = MakePane(nullptr, 100, 50, 640, 480);
        view->SetProjection(kFov, 1, 1000);
        // Both faces of the ground count.
        renderer().backFaceCulling = false;
    }
    void Camera()
    {
        renderer().LookAt(kEye[0], kEye[1], kEye[2], kTarget[0], kTarget[1], kTarget[2], 0, 0, 1);
    }
    // Writes one sample of the pick target as the id pass would leave it.
    void PutSample(int x, int y, uint32_t id, uint16_t depth)
    {
        renderer().pickColor[y * Renderer::kPickSize + x] = 0xFF000000u | id;
        renderer().pickDepth[y * Renderer::kPickSize + x] = depth;
    }
};

} // namespace

TEST_F(RendererPickTest, PassMarksGroupTheIds)
{
    view->BeginPick(320, 240);
    renderer().nextPrimitiveId = 6;
    renderer().MarkPickPass();
    renderer().nextPrimitiveId = 10;
    renderer().MarkPickPass();
    for (uint32_t id = 1; id <= 12; ++id)
        EXPECT_EQ(renderer().PickPassOf(id), id <= 5 ? 0u : (id <= 9 ? 1u : 2u)) << id;
    EXPECT_EQ(renderer().PickPassOf(1000000), 2u);
    for (int i = 0; i < 200; ++i)
        renderer().MarkPickPass();
    EXPECT_EQ(renderer().markCount, uint32_t(Renderer::kPassMarks)) << "marks beyond the slots are ignored";
    view->ResolvePick();
    view->EndPick();
}

TEST_F(RendererPickTest, ResolvingChoosesByPassThenStrictlyNearerInColumnOrder)
{
    struct Sample {
        int x, y;
        uint32_t id;
        uint16_t depth;
    };
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        uint32_t chosen;
    } cases[] = {
        {"nothing drawn", {}, 0},
        {"the nearest of one pass", {{0, 0, 3, 900}, {3, 3, 4, 800}, {6, 6, 2, 850}}, 4},
        {"an earlier pass over a nearer later one", {{2, 2, 12, 10}, {4, 4, 3, 60000}}, 3},
        {"pass 1 over pass 2", {{2, 2, 12, 10}, {4, 4, 7, 500}, {5, 5, 8, 400}}, 8},
        // Equal depths: the first in scan order holds, and the scan runs down each column first.
        {"equal depth keeps the first", {{1, 0, 2, 700}, {0, 5, 4, 700}}, 4},
        {"strictly nearer later replaces", {{0, 5, 4, 700}, {1, 0, 2, 699}}, 2},
    };
    for (const Case& c : cases) {
        view->BeginPick(320, 240);
        renderer().nextPrimitiveId = 6;
        renderer().MarkPickPass();
        renderer().nextPrimitiveId = 10;
        renderer().MarkPickPass();
        for (const Sample& s : c.samples)
            PutSample(s.x, s.y, s.id, s.depth);
        view->ResolvePick();
        EXPECT_EQ(renderer().chosenId, c.chosen) << c.what;
        EXPECT_EQ(renderer().pickMode, 2u);
        EXPECT_EQ(renderer().nextPrimitiveId, 1u);
        EXPECT_EQ(renderer().markCount, 0u);
        view->EndPick();
        float x, y, z;
        if (c.chosen == 0) {
            EXPECT_FALSE(renderer().GetPickPoint(x, y, z)) << "no sample, no point";
        }
    }
}

TEST_F(RendererPickTest, TheRotationTurnsTheCursorRayOntoTheAxis)
{
    struct Case {
        int x, y;
        float yaw, pitch;
    } cases[] = {
        {320, 240, 0, 0}, {640, 240, 0, 0}, // right edge of a 90-degree view: yaw 45
        {0, 240, 0, 0},   {320, 480, 0, 0}, {500, 100, 0, 0},
    };
    const float fov = 90.0f;
    view->SetProjection(fov, 1, 1000);
    for (Case& c : cases) {
        const float t = std::tan(fov * kPi / 360.0f);
        const float u = 2.0f * c.x / 640.0f - 1.0f;
        const float v = 2.0f * c.y / 480.0f - 1.0f;
        c.yaw = std::atan(u * t) * 180.0f / kPi;
        c.pitch = std::atan(480.0f / 640.0f * t * v * std::cos(c.yaw * kPi / 180.0f)) * 180.0f / kPi;
    }
    cases[0].yaw = cases[0].pitch = 0.0f;
    cases[1].yaw = 45.0f;
    for (const Case& c : cases) {
        view->BeginPick(c.x, c.y);
        EXPECT_NEAR(renderer().pickYaw, c.yaw, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(renderer().pickPitch, c.pitch, 1e-4f) << c.x << "," << c.y;
        // The ray through the cursor, in the view's camera space, now runs down the axis.
        const float ux = (2.0f * c.x / 640.0f - 1.0f);
        const float uy = -(2.0f * c.y / 480.0f - 1.0f) * 480.0f / 640.0f;
        float px = ux * 10.0f, py = uy * 10.0f, pz = -10.0f;
        renderer().TransformPoint(px, py, pz);
        EXPECT_NEAR(px, 0.0f, 1e-4f * pz);
        EXPECT_NEAR(py, 0.0f, 1e-4f * pz);
        EXPECT_GT(pz, 0.0f);
        view->ResolvePick();
        view->EndPick();
    }
}

TEST_F(RendererPickTest, BeginPickSetsThePickStateAfterTheProjection)
{
    renderer().SetAlpha(0.5f);
    renderer().nearTest = false;
    const float xProjection = renderer().xProjection;
    const int depth = renderer().StackDepth();
    view->BeginPick(10, 20);
    EXPECT_EQ(renderer().CurrentColor() >> 24, 0xFFu) << "picks draw opaque";
    EXPECT_EQ(renderer().pickMode, 1u);
    EXPECT_EQ(renderer().nextPrimitiveId, 1u);
    EXPECT_TRUE(renderer().nearTest);
    EXPECT_EQ(renderer().StackDepth(), depth + 1);
    EXPECT_FLOAT_EQ(renderer().viewCentreX, 3.5f) << "the 7 x 7 view";
    EXPECT_GT(renderer().xProjection, 50.0f * xProjection) << "seven pixels' worth of angle";
    view->ResolvePick();
    view->EndPick();
    EXPECT_EQ(renderer().pickMode, 0u);
    EXPECT_EQ(renderer().StackDepth(), depth);
    EXPECT_FLOAT_EQ(renderer().xProjection, xProjection) << "the pane's projection is back";
    EXPECT_FLOAT_EQ(renderer().viewCentreX, 420.0f);
}

TEST_F(RendererPickTest, IdTrianglesOnThePickDeviceComeBackExactly)
{
    // Three stacked triangles across the cursor's ray, a metre apart, drawn far to near and then
    // near to far: the nearest wins whatever the order.
    for (bool nearFirst : {false, true}) {
        view->BeginPick(320, 240);
        Camera();
        for (int k = 0; k < 3; ++k) {
            const float h = nearFirst ? 2.0f - k : float(k); // height above the target
            const float t[3][3] = {{-20, -20, h}, {40, -20, h}, {5, 60, h}};
            renderer().DrawTriangleRecord(&t[0][0]);
        }
        EXPECT_EQ(renderer().nextPrimitiveId, 4u);
        view->ResolvePick();
        EXPECT_EQ(renderer().chosenId, nearFirst ? 1u : 3u);
        view->EndPick();
    }
}

TEST_F(RendererPickTest, TheFirstPrimitiveAfterBeginPickReadsAsOne)
{
    view->BeginPick(320, 240);
    Camera();
    const float t[3][3] = {{-20, -20, 0}, {40, -20, 0}, {5, 60, 0}};
    renderer().DrawTriangleRecord(&t[0][0]);
    view->ResolvePick();
    EXPECT_EQ(renderer().chosenId, 1u);
    // Every sample holds the id, exactly.
    for (int i = 0; i < Renderer::kPickSize * Renderer::kPickSize; ++i)
        EXPECT_EQ(renderer().pickColor[i] & 0xFFFFFF, 1u) << i;
    view->EndPick();
}

TEST_F(RendererPickTest, APickOverATiltedPlaneFindsWhereTheRayMeetsIt)
{
    // The plane through the target with normal (0.3, -0.2, 1), as a large quad.
    const float n[3] = {0.3f, -0.2f, 1.0f};
    auto heightAt = [&](float x, float y) {
        return kTarget[2] - (n[0] * (x - kTarget[0]) + n[1] * (y - kTarget[1])) / n[2];
    };
    const float tri[3][3] = {
        {-80, -25, heightAt(-80, -25)}, {90, -25, heightAt(90, -25)}, {5, 120, heightAt(5, 120)}};
    struct Cursor {
        int x, y;
    } cursors[] = {{320, 240}, {100, 400}, {600, 300}, {50, 460}, {400, 250}};
    for (const Cursor& c : cursors) {
        // The ray through the cursor from the view's own camera, worked in double precision.
        renderer().PushMatrix();
        Camera();
        const Matrix cam = renderer().cameraMatrix;
        renderer().PopMatrix();
        const double t = std::tan(kFov * M_PI / 360.0);
        const double dir[3] = {(2.0 * c.x / 640 - 1) * t, -(2.0 * c.y / 480 - 1) * t * 480 / 640, -1};
        double world[3], eye[3];
        for (int j = 0; j < 3; ++j) {
            world[j] = dir[0] * cam.m[0][j] + dir[1] * cam.m[1][j] + dir[2] * cam.m[2][j];
            eye[j] = cam.m[3][j];
        }
        const double s =
            (n[0] * (kTarget[0] - eye[0]) + n[1] * (kTarget[1] - eye[1]) + n[2] * (kTarget[2] - eye[2])) /
            (n[0] * world[0] + n[1] * world[1] + n[2] * world[2]);
        const double expected[3] = {eye[0] + s * world[0], eye[1] + s * world[1], eye[2] + s * world[2]};

        view->BeginPick(c.x, c.y);
        Camera();
        renderer().DrawTriangleRecord(&tri[0][0]);
        renderer().MarkPickPass();
        view->ResolvePick();
        ASSERT_NE(renderer().chosenId, 0u) << c.x << "," << c.y;
        Camera();
        renderer().DrawTriangleRecord(&tri[0][0]);
        EXPECT_TRUE(renderer().pickHit);
        view->EndPick();
        EXPECT_FALSE(renderer().pickHit);
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(renderer().GetPickPoint(x, y, z)) << c.x << "," << c.y;
        EXPECT_NEAR(x, expected[0], 0.01) << c.x << "," << c.y;
        EXPECT_NEAR(y, expected[1], 0.01) << c.x << "," << c.y;
        EXPECT_NEAR(z, expected[2], 0.01) << c.x << "," << c.y;
        // The point stays until the next pick begins.
        float x2 = 0, y2 = 0, z2 = 0;
        EXPECT_TRUE(renderer().GetPickPoint(x2, y2, z2));
        EXPECT_EQ(x2, x);
    }
}

TEST_F(RendererPickTest, APlaneAlongTheAxisOrALineGivesNoPoint)
{
    const float planes[2][3][3] = {
        {{1, -1, -5}, {1, 1, -5}, {1, 0, -20}}, // the plane x = 1 of camera space, parallel to the axis
        {{0, 0, -5}, {1, 1, -6}, {2, 2, -7}},   // three corners on one line
    };
    for (const auto& p : planes) {
        view->BeginPick(320, 240);
        view->ResolvePick();
        renderer().polygonCount = 3;
        for (int i = 0; i < 3; ++i) {
            renderer().polygon[i][0] = p[i][0] * renderer().xProjection;
            renderer().polygon[i][1] = p[i][1] * renderer().yProjection;
            renderer().polygon[i][3] = -p[i][2];
            renderer().polygon[i][2] = -p[i][2] * renderer().depthScale + renderer().depthOffset;
        }
        renderer().RecordPickHit();
        EXPECT_TRUE(renderer().pickHit) << "it is still the primitive hit";
        view->EndPick();
        float x, y, z;
        EXPECT_FALSE(renderer().GetPickPoint(x, y, z));
    }
}

TEST_F(RendererPickTest, EndPickGivesTheScratchVerticesTheCurrentColourBack)
{
    renderer().SetColor(0.2f, 0.4f, 0.6f);
    const uint32_t colour = renderer().CurrentColor();
    view->BeginPick(320, 240);
    Camera();
    const float t[3][3] = {{-20, -20, 0}, {40, -20, 0}, {5, 60, 0}};
    renderer().DrawTriangleRecord(&t[0][0]);
    EXPECT_EQ(renderer().colorVertices[0].color, 0xFF000001u);
    view->ResolvePick();
    view->EndPick();
    EXPECT_EQ(renderer().CurrentColor(), colour);
    for (const ColorVertex& v : renderer().colorVertices)
        EXPECT_EQ(v.color, colour);
}

TEST_F(RendererPickTest, EndingAPickClearsThePaneInItsColourAndNothingAroundIt)
{
    const uint16_t grey = app().MakePixel(40, 40, 40);
    const uint16_t red = app().MakePixel(255, 0, 0);
    renderer().ClearArea({0, 0, 800, 600}, red);
    device().Flush();
    view->SetColour(grey);
    view->BeginPick(320, 240);
    view->ResolvePick();
    view->EndPick();
    device().Flush();
    // The pane's corners inside, and a pixel beyond each edge.
    EXPECT_EQ(PixelAt(100, 50), grey);
    EXPECT_EQ(PixelAt(739, 529), grey);
    EXPECT_EQ(PixelAt(99, 50), red);
    EXPECT_EQ(PixelAt(740, 529), red);
    EXPECT_EQ(PixelAt(100, 49), red);
    EXPECT_EQ(PixelAt(739, 530), red);
}

TEST_F(RendererPickTest, ClearingTheRendererAreaKeepsTheColourForTheNextPick)
{
    const uint16_t red = app().MakePixel(255, 0, 0);
    renderer().ClearArea({0, 0, 800, 600}, red);
    view->ClearRendererArea(0, 0, 255);
    device().Flush();
    const uint16_t blue = app().MakePixel(0, 0, 255);
    EXPECT_EQ(view->Colour(), blue);
    EXPECT_EQ(PixelAt(100, 50), blue);
    EXPECT_EQ(PixelAt(739, 529), blue);
    EXPECT_EQ(PixelAt(99, 50), red);
    EXPECT_EQ(PixelAt(740, 530), red);
}
