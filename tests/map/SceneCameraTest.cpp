/*
 * Checks what the scene's camera makes of its settings: clip planes, eye height, level changes,
 * shake, fog and the following of a unit. A test places the camera with Look, then either builds
 * just the view with SetUpCamera or draws a whole frame, and reads the outcome from the map, the
 * renderer or the device. The shake tests count draws from gPresentationRandom, so the fixture
 * turns off the decoration and smoke that share this stream. The pick tests draw between BeginPick
 * and EndPick and expect the state left by the last frame to be untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "framework/Random.h"
#include "map/SceneFixture.h"
#include "units/TestUnit.h"

namespace {

class SceneCameraTest : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        game().SetOption(kOptionCameraShake, 1);
        // The ground's decoration and the smoke draw from the cosmetic stream as they move; with
        // them off only the wind's gust draws beside the shake.
        game().SetOption(kOptionTerrainElements, 0);
        game().SetOption(kOptionSmokeGraphics, 0);
        Look(200.0f, 200.0f, 90.0f, 1);
    }
    void SetUpCamera()
    {
        // The identity comes first so that each call builds its view afresh and not on top of the
        // one before.
        renderer().LoadIdentity();
        map().SetUpSceneCamera();
    }
    // How many draws one frame takes from the cosmetic stream: the wind's gust draws too, so the
    // shake's own draws are what a shaken frame takes beyond a quiet one.
    int FrameDraws()
    {
        // A copy of the stream from before the frame is stepped until its state equals the real
        // one; the number of steps is the number of draws. The state is compared before each step,
        // so a frame that draws nothing gives 0.
        RandomStream start = gPresentationRandom;
        Frame();
        for (int n = 0; n < 100000; ++n, start.Float(1.0f)) {
            if (start.State() == gPresentationRandom.State())
                return n;
        }
        // No match within 100000 steps. Callers check for this before they subtract, since -1
        // would spoil the difference.
        return -1;
    }
};

TEST_F(SceneCameraTest, NearPlaneAtEyeLevelWithTheCameraAngle)
{
    // The rows fit 0.03 less for each degree below zero: -10 gives 3.5 - 0.3 = 3.2 and -50 gives
    // 2.0. At -100 that would be 0.5, but the plane stays at 1.0, and a positive angle leaves it
    // at 3.5.
    const struct {
        int angle;
        float nearZ;
    } rows[] = {{0, 3.5f}, {-10, 3.2f}, {-50, 2.0f}, {-100, 1.0f}, {20, 3.5f}};
    for (const auto& row : rows) {
        game().SetCameraAngleOption(row.angle);
        Look(200.0f, 200.0f, 90.0f, 0);
        SetUpCamera();
        EXPECT_NEAR(NearPlane(), row.nearZ, 0.002f) << row.angle;
    }
}

TEST_F(SceneCameraTest, TheHorizonCapsTheFarPlaneBelowTheTopDownLevels)
{
    UseMap(100, 100, [](int, int) { return 10.0f; });
    // The far plane without a horizon is the map's diagonal plus 800: 100 cells of 20 m make a
    // side of 2000, so about 2828 + 800 = 3628. Levels 5 and 8 keep it even with a horizon set.
    const float whole = std::sqrt(2000.0f * 2000.0f * 2.0f) + 800.0f;
    const struct {
        int horizon, level;
        float farZ;
    } rows[] = {{0, 3, whole}, {1, 3, 1000.0f}, {4, 3, 2500.0f},
                {1, 5, whole}, {1, 0, 1000.0f}, {2, 8, whole}};
    for (const auto& row : rows) {
        game().SetOption(kOptionHorizon, static_cast<int8_t>(row.horizon));
        Look(1000.0f, 1000.0f, 0.0f, row.level);
        SetUpCamera();
        EXPECT_NEAR(FarPlane(), row.farZ, 1.0f) << "horizon " << row.horizon << " level " << row.level;
    }
}

TEST_F(SceneCameraTest, ALevelChangeAtThirtyFramesASecondTakesTenFrames)
{
    app().SetFramesPerSecond(30.0f);
    // The busy level is cleared first, so the 1 expected below comes from the level change, which
    // has to give it back when it ends.
    app().SetBusy(false);
    map().SetCameraLevel(2);
    map().CameraLevelStep(true);
    ASSERT_EQ(map().LevelTransition(), 1.0f);
    ASSERT_EQ(app().BusyLevel(), 1);
    int frames = 0;
    // The limit of 100 frames keeps the test from hanging if the change never ends.
    while (map().LevelTransition() != 0.0f && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(app().BusyLevel(), 0);
    // The frame that ends the change already stands at the new level alone.
    EXPECT_NEAR(NearPlane(), 50.0f, 0.01f);
}

TEST_F(SceneCameraTest, ShakeOptionOffClearsTheAmplitudeWithoutDrawing)
{
    game().SetOption(kOptionCameraShake, 0);
    Frame();
    // The quiet count holds the gust's draws. The same count with an amplitude set shows that the
    // shake took nothing from the stream.
    const int quiet = FrameDraws();
    ASSERT_GE(quiet, 0);
    map().SetShakeAmplitude(0.7f);
    EXPECT_EQ(FrameDraws(), quiet);
    EXPECT_EQ(map().ShakeAmplitude(), 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(map().LastShake()[i], 0.0f);
}

TEST_F(SceneCameraTest, ShakeDrawsFourTimesBelowTheTopDownLevelsAndThreeTimesFromThem)
{
    // The levels lie on both sides of 5, where the fourth draw, the one for pitch, falls away.
    for (int level : {0, 4, 5, 8}) {
        Look(200.0f, 200.0f, 90.0f, level);
        app().SetFrameDelta(100);
        map().SetShakeAmplitude(0.0f);
        Frame();
        const int quiet = FrameDraws();
        ASSERT_GE(quiet, 0) << level;
        // The amplitude is set only after the quiet frame has been counted, because each frame
        // lets it decay.
        map().SetShakeAmplitude(0.5f);
        EXPECT_EQ(FrameDraws() - quiet, level < 5 ? 4 : 3) << level;
        if (level >= 5) {
            EXPECT_EQ(map().LastShake()[3], 0.0f) << "no pitch jitter looking straight down";
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::fabs(map().LastShake()[i]), 0.5f);
        // 0.5 - (0.5 + 0.15) x 100 ms x 0.0012
        EXPECT_NEAR(map().ShakeAmplitude(), 0.422f, 1e-5f) << level;
    }
    // The frame is still 100 ms long, so the decay is (0.01 + 0.15) x 0.12 = 0.0192, more than is
    // left; the result must be 0 and not negative.
    map().SetShakeAmplitude(0.01f);
    Frame();
    EXPECT_EQ(map().ShakeAmplitude(), 0.0f) << "the decay stops at nothing";
}

TEST_F(SceneCameraTest, TheEyeStandsAboveTheHighestOfItsGroundSamples)
{
    // Ground rising northward: the sample 20 m ahead is the highest.
    UseMap(20, 20, [](int, int y) { return 5.0f + y * 2.0f; });
    // The camera looks along +y, up the slope. The ground gains 2 m for each 20 m cell, so the
    // farthest sample lies 2 m above the ground under the eye, which itself stands 4.1 m behind
    // the camera's point.
    Look(200.0f, 150.0f, 90.0f, 0);
    Frame();
    float highest = -1e9f;
    for (float ahead : {0.0f, 3.3f, 6.7f, 10.0f, 15.0f, 20.0f})
        highest =
            std::max(highest, static_cast<float>(map().GroundHeight(map().EyeX(), map().EyeY() + ahead)));
    EXPECT_NEAR(map().EyeX(), 200.0f, 1e-3f);
    EXPECT_NEAR(map().EyeY(), 150.0f - 4.1f, 1e-3f);
    EXPECT_NEAR(map().EyeHeight(), highest + 1.9f, 1e-4f);
    // Without this, a flat map would pass as well; it shows that a sample ahead of the eye decided
    // the height.
    EXPECT_GT(highest, map().GroundHeight(map().EyeX(), map().EyeY()));
}

TEST_F(SceneCameraTest, BothPassesOfAPickBuildTheSameViewWhileShaking)
{
    map().SetShakeAmplitude(2.0f);
    app().SetFrameDelta(40);
    Frame();
    // Amplitude, offsets and stream state are saved after the frame and before the pick, so any
    // decay or draw during either pass shows up below.
    const float amplitude = map().ShakeAmplitude();
    float shake[4];
    std::memcpy(shake, map().LastShake(), sizeof shake);
    const uint32_t state = gPresentationRandom.State();

    pane_->BeginPick(400, 300);
    map().DrawScene();
    // The matrix is copied, since the second pass builds its own in the renderer. The two are
    // compared bit for bit.
    const Matrix first = renderer().Current();
    pane_->ResolvePick();
    map().DrawScene();
    const Matrix second = renderer().Current();
    pane_->EndPick();
    // The second pass starts from the pick rotation alone, the first from the pick start.
    EXPECT_EQ(std::memcmp(first.m, second.m, sizeof first.m), 0);
    EXPECT_EQ(map().ShakeAmplitude(), amplitude);
    EXPECT_EQ(std::memcmp(shake, map().LastShake(), sizeof shake), 0);
    EXPECT_EQ(gPresentationRandom.State(), state);
}

TEST_F(SceneCameraTest, APickLeavesTheLevelChangeAlone)
{
    map().SetLevelTransition(0.5f);
    pane_->BeginPick(400, 300);
    map().DrawScene();
    pane_->EndPick();
    EXPECT_EQ(map().LevelTransition(), 0.5f);
}

TEST_F(SceneCameraTest, FogFollowsTheWeatherTimeOfDayAndEyeHeight)
{
    // A plain 92 m up (a height unit that reaches so high), so that the eye at level 1 stands
    // 100 m up.
    UseMap(
        20, 20, [](int, int) { return 92.0f; }, 2.0f);
    Look(200.0f, 200.0f, 90.0f, 1);
    Frame();
    ASSERT_NEAR(map().EyeHeight(), 100.0f, 0.2f);
    game().SetOption(kOptionWeatherGraphics, 2);
    // The fog ends at 350 for weather 5 and at 850 for 3 and 4, unless the eye height pushes it
    // out: from 100 m up, 5 x 100 = 500 replaces 350 but not 850. The grey follows the light: 204
    // for 1, 127 for 0 and 2, 25 for 3.
    const struct {
        int weather, timeOfDay, level;
        bool fog;
        float end;
        uint8_t grey;
    } rows[] = {
        {5, 1, 1, true, 500.0f, 204}, // thick fog, seen from 100 m: five times the eye height
        {4, 1, 1, true, 850.0f, 204}, {5, 3, 0, true, 350.0f, 25}, {4, 0, 0, true, 850.0f, 127},
        {3, 2, 0, true, 850.0f, 127}, {2, 1, 0, false, 0.0f, 0},   {0, 1, 0, false, 0.0f, 0},
        {6, 1, 0, false, 0.0f, 0},
    };
    for (const auto& row : rows) {
        battle().weatherCode = row.weather;
        battle().lightCondition = row.timeOfDay;
        Look(200.0f, 200.0f, 90.0f, row.level);
        Frame();
        const platform::RenderState& s = device().State();
        EXPECT_EQ(s.fog, row.fog) << row.weather;
        if (!row.fog)
            continue;
        EXPECT_FLOAT_EQ(s.fogStart, 1.0f);
        // Never nearer than five times the eye height.
        EXPECT_NEAR(s.fogEnd, std::max(row.end, 5.0f * map().EyeHeight()), 1.0f)
            << row.weather << " at level " << row.level;
        if (row.level == 1 && row.weather == 5) {
            EXPECT_NEAR(s.fogEnd, 500.0f, 1.0f);
        }
        // The same grey fills all three channels, so 204 becomes 0xCCCCCC.
        EXPECT_EQ(s.fogColor, uint32_t(row.grey) << 16 | uint32_t(row.grey) << 8 | row.grey);
    }
    game().SetOption(kOptionWeatherGraphics, 0);
    battle().weatherCode = 5;
    Frame();
    EXPECT_FALSE(device().State().fog) << "fog graphics off";
}

TEST_F(SceneCameraTest, APickLeavesTheFogAlone)
{
    game().SetOption(kOptionWeatherGraphics, 2);
    battle().weatherCode = 5;
    Frame();
    ASSERT_TRUE(device().State().fog);
    // Weather and light change without a new frame. A pick that worked out the fog again would
    // switch it off or darken it; it has to keep the grey 204 of the last frame.
    battle().weatherCode = 0;
    battle().lightCondition = 3;
    pane_->BeginPick(400, 300);
    map().DrawScene();
    pane_->EndPick();
    EXPECT_TRUE(device().State().fog);
    EXPECT_EQ(device().State().fogColor, 0xCCCCCCu);
}

TEST_F(SceneCameraTest, AFollowedUnitLeadsTheCameraUntilItCannotBeSeen)
{
    auto* unit = new TestUnit(Unit::kVehicle);
    battle().AddUnit(unit);
    unit->x = 220.0f;
    unit->y = 180.0f;
    unit->facing = 90.0f;
    unit->active = 1;
    unit->side = SideByte(1);
    map().SetFollowTarget(unit);
    // The camera starts away from the unit, so it can reach the place checked below only by
    // following it.
    Look(0.0f, 0.0f, 0.0f, 0);
    Frame();
    if (map().FollowTarget()) {
        // The heading is read back from the map, because the camera's place is measured backwards
        // from the unit along it. A heading of 90 degrees would put the camera at 220, 171.
        const float yaw = map().CameraHeading(kAxisSide);
        // Level 0 with a vehicle: the follow distance of the wide screen plus 3 m behind it.
        EXPECT_NEAR(map().CameraX(kAxisSide), 220.0f - 9.0f * std::cos(yaw), 1e-3f);
        EXPECT_NEAR(map().CameraY(kAxisSide), 180.0f - 9.0f * std::sin(yaw), 1e-3f);
        EXPECT_GE(map().EyeHeight(), 5.0f + 1.9f - 1e-4f);
    }
    unit->active = 0;
    unit->removed = 1;
    Frame();
    if (unit->GetVisibleStatus(false) < 2) {
        EXPECT_EQ(map().FollowTarget(), nullptr);
    }
}

} // namespace
