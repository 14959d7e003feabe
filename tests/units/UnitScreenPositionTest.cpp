/*
 * Projects a unit through a renderer with a fixed viewport and checks the pixel that
 * GetScreenPosition gives. The fixture publishes its renderer after the base set-up and withdraws
 * it before the base teardown, and one test removes it early to check the fallback.
 */
#include "render/Renderer.h"
#include "units/UnitRulesFixture.h"

// The eye straight above the map looking down, 10 m over the ground at the origin's height.
class UnitScreenPositionTest : public UnitRulesTest {
  protected:
    void SetUp() override
    {
        UnitRulesTest::SetUp();
        renderer_.SetViewport(0, 0, 640, 480);
        renderer_.xProjection = renderer_.yProjection = 1.0f;
        renderer_.LoadIdentity();
        gRenderer = &renderer_;
    }
    void TearDown() override
    {
        gRenderer = nullptr;
        UnitRulesTest::TearDown();
    }
    Renderer renderer_;
};

TEST_F(UnitScreenPositionTest, RoundsToTheNearestPixelAndClampsOffScreen)
{
    TestUnit* unit = Add(Unit::kInfantry, 0, 50, 60);
    const float ground = unit->GetElevation();
    renderer_.Translate(-50.0f, -60.0f, -ground - 10.0f);
    // At a depth of 10 m half the width, 320 pixels, spans 10 m, so 1 m is 32 pixels: 0.1 m gives
    // 323.2, shown as 323, and 0.11 m gives 323.52, shown as 324. At 30 m the result would be
    // 1280, which is clamped to 640.
    struct Case {
        float dx;
        int32_t screenX;
    } cases[] = {{0.0f, 320},   {0.1f, 323},  {0.11f, 324}, {-0.1f, 317},
                 {-0.11f, 316}, {30.0f, 640}, {-30.0f, 0}};
    for (const Case& c : cases) {
        unit->x = 50.0f + c.dx;
        int32_t sx = -1, sy = -1;
        unit->GetScreenPosition(&sx, &sy);
        EXPECT_EQ(sx, c.screenX) << c.dx;
        EXPECT_EQ(sy, 240) << c.dx;
    }
}

TEST_F(UnitScreenPositionTest, WithoutARendererTheOriginIsGiven)
{
    gRenderer = nullptr;
    TestUnit* unit = Add(Unit::kInfantry, 0, 50, 60);
    int32_t sx = -1, sy = -1;
    unit->GetScreenPosition(&sx, &sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
}
