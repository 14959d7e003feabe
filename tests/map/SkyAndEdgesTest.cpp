#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "framework/BmpReader.h"
#include "map/SceneFixture.h"

namespace {

// A wall colour as the renderer keeps it: each channel times 255, truncated.
uint32_t Rgb(float r, float g, float b)
{
    const auto byte = [](float c) { return static_cast<uint32_t>(static_cast<int32_t>(c * 255.0f)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

class SkyAndEdgesTest : public SceneFixture {
  protected:
    // Device calls in one of the wall colours at full shade.
    int WallCalls() const
    {
        int n = 0;
        for (const Call& c : calls)
            if (!c.texture && !c.picking && c.colour == Rgb(0.14f, 0.2f, 0.0f))
                ++n;
        return n;
    }
    PictureResource* SkyPicture(int i) { return map().SkyTexture(i); }
};

TEST_F(SkyAndEdgesTest, SkyPanelsFacingTheView)
{
    using B = Battlefield;
    const struct {
        int yaw;
        uint8_t panels;
    } rows[] = {
        {100, B::kSkyEast | B::kSkyNorth | B::kSkyWest},
        {180, B::kSkyNorth | B::kSkySouth | B::kSkyWest},
        {0, B::kSkyEast | B::kSkyNorth | B::kSkySouth},
        {20, B::kSkyEast | B::kSkyNorth},
        {19, B::kSkyEast | B::kSkyNorth | B::kSkySouth},
        {70, B::kSkyEast | B::kSkyNorth},
        {71, B::kSkyEast | B::kSkyNorth | B::kSkyWest},
        {110, B::kSkyNorth | B::kSkyWest},
        {200, B::kSkySouth | B::kSkyWest},
        {270, B::kSkyEast | B::kSkySouth | B::kSkyWest},
        {290, B::kSkyEast | B::kSkySouth},
        {341, B::kSkyEast | B::kSkyNorth | B::kSkySouth},
        {359, B::kSkyEast | B::kSkyNorth | B::kSkySouth},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Battlefield::SkyPanelsFacing(row.yaw), row.panels) << row.yaw;
}

TEST_F(SkyAndEdgesTest, EachPanelInViewIsDrawnWithItsPicture)
{
    // Looking east, then north, then west and south from the middle of the map at level 1.
    const struct {
        float yaw;
        int picture;
    } rows[] = {{0, 0}, {90, 1}, {180, 2}, {270, 1}};
    for (const auto& row : rows) {
        Look(200.0f, 200.0f, row.yaw, 1);
        Frame();
        EXPECT_GT(CallsWith(SkyPicture(row.picture)), 0) << row.yaw;
        EXPECT_GT(CallsWith(map().DistantGroundTexture()), 0) << row.yaw;
    }
}

TEST_F(SkyAndEdgesTest, NoSkyLookingStraightDownButTheDistantGround)
{
    for (int level : {5, 6, 8}) {
        Look(200.0f, 200.0f, 90.0f, level);
        Frame();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(CallsWith(SkyPicture(i)), 0) << level;
        EXPECT_GT(CallsWith(map().DistantGroundTexture()), 0) << level;
    }
}

TEST_F(SkyAndEdgesTest, TheDistantGroundRepeatsAtTheMapsScale)
{
    // From the highest level the ground round the map is a few kilometres of country: its picture
    // runs on across the view (one repeat per 2,560 m), not one texel stretched over it.
    Look(200.0f, 200.0f, 90.0f, 8);
    Frame();
    const platform::Texture* far = map().DistantGroundTexture()->GetTexture();
    float low = 1e9f, high = -1e9f;
    for (const Call& c : calls)
        if (c.texture == far && !c.picking)
            for (const TexturedVertex& v : c.textured) {
                low = std::min(low, v.u);
                high = std::max(high, v.u);
            }
    ASSERT_LE(low, high) << "no distant ground drawn";
    EXPECT_GT(high - low, 0.5f);
    EXPECT_LT(high - low, 4.0f);
}

TEST_F(SkyAndEdgesTest, TheSkyStaysWhileTheViewRisesFromLevelFourToFive)
{
    // The scene's own camera already looks below the horizon at level 4, so the sky pass is
    // drawn here with the eye turned level toward the east panel.
    const auto skyCallsLookingEast = [this] {
        calls.clear();
        EXPECT_TRUE(renderer().BeginFrame());
        renderer().LoadIdentity();
        renderer().LookAt(200.0f, 200.0f, 300.0f, 1200.0f, 200.0f, 300.0f, 0.0f, 0.0f, 1.0f);
        map().DrawSkyAndMapEdges();
        device().Flush();
        return CallsWith(SkyPicture(0));
    };
    Look(200.0f, 200.0f, 0.0f, 4);
    Frame();
    ASSERT_GT(skyCallsLookingEast(), 0);
    map().CameraLevelStep(true);
    ASSERT_EQ(map().ViewLevel(0), 5);
    Frame();
    ASSERT_NE(map().LevelTransition(), 0.0f);
    EXPECT_GT(skyCallsLookingEast(), 0);
    // Settled at level 5: no sky.
    for (int i = 0; i < 20 && map().LevelTransition() != 0.0f; ++i)
        Frame();
    ASSERT_EQ(map().LevelTransition(), 0.0f);
    EXPECT_EQ(skyCallsLookingEast(), 0);
    // Stepping down from 6 to 5 also keeps the sky until the change is over.
    map().CameraLevelStep(true);
    Frame();
    map().SetLevelTransition(0.0f);
    map().CameraLevelStep(false);
    ASSERT_EQ(map().ViewLevel(0), 5);
    Frame();
    EXPECT_GT(skyCallsLookingEast(), 0);
}

TEST_F(SkyAndEdgesTest, TheHazeTakesTheColourOfTheSkysFoot)
{
    // The colour the far country fades into is the one the sky panels show where they stand on
    // the ground: their pictures' bottom rows, in every season, light and weather.
    const struct {
        int ground, season, light, weather;
    } rows[] = {{0, 1, 1, 0}, {0, 1, 2, 0}, {0, 1, 3, 0}, {0, 2, 0, 1}, {6, 3, 1, 0}, {6, 3, 1, 6}};
    for (const auto& row : rows) {
        battle().SetGroundCondition(row.ground);
        battle().season = row.season;
        battle().lightCondition = row.light;
        battle().weatherCode = row.weather;
        map().LoadSceneTextures();
        float haze[3];
        ASSERT_TRUE(map().HazeColour(haze));
        double foot[3] = {};
        for (int panel = 0; panel < 3; ++panel) {
            const PictureResource* sky = SkyPicture(panel);
            ASSERT_NE(sky, nullptr);
            std::string path;
            BmpImage image;
            ASSERT_TRUE(FindBitmapFile(sky->Number(), path));
            ASSERT_EQ(ReadBmpFile(path.c_str(), image), BmpResult::Ok);
            const int rows = image.height / 25;
            for (int y = image.height - rows; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        foot[c] += (image.At(x, y) >> (16 - 8 * c) & 0xFF) / (3.0 * rows * image.width);
        }
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(haze[c] * 255.0f, foot[c], 6.0)
                << "channel " << c << ", ground " << row.ground << ", light " << row.light << ", weather "
                << row.weather;
    }
}

TEST_F(SkyAndEdgesTest, TheDistantGroundFadesIntoTheHazeTowardsTheHorizon)
{
    // Looking east over the map at level 3, raised to show the horizon, in clear weather: beyond
    // the map's edge the country is as clear as with no haze at all, and near the horizon it has
    // faded into the sky's foot.
    battle().weatherCode = 0;
    game().SetCameraAngleOption(20);
    map().LoadSceneTextures();
    float haze[3];
    ASSERT_TRUE(map().HazeColour(haze));
    const auto frame = [this](int weatherGraphics, float x, float z) {
        game().SetOption(kOptionWeatherGraphics, weatherGraphics);
        Look(200.0f, 200.0f, 0.0f, 3);
        ClearFrame(app().MakePixel(255, 0, 255));
        Frame();
        float sx = x, sy = 200.0f;
        EXPECT_TRUE(renderer().ProjectPoint(&sx, &sy, z, false)) << x << " is at " << sx << ", " << sy;
        const uint16_t p = PixelAt(static_cast<int>(sx), static_cast<int>(sy));
        return std::array<int, 3>{(p >> 11 & 31) * 255 / 31, (p >> 5 & 63) * 255 / 63, (p & 31) * 255 / 31};
    };
    const float bottom = map().HeightUnit() * -3.0f - 1.0f;
    // Just beyond the east edge, 100 m out, on the distant ground.
    const auto nearClear = frame(0, map().WidthMetres() + 100.0f, bottom);
    const auto nearHazed = frame(2, map().WidthMetres() + 100.0f, bottom);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(nearHazed[c], nearClear[c], 9) << "channel " << c;
    // Sixty kilometres out, a few pixels below the horizon.
    const auto farHazed = frame(2, 60000.0f, bottom);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(farHazed[c], haze[c] * 255.0f, 10.0) << "channel " << c;
    // Drawn with the fog on and the frame's fog put back off after.
    bool hazedCall = false;
    for (const Call& c : calls)
        hazedCall |= c.texture == map().DistantGroundTexture()->GetTexture() && c.fog;
    EXPECT_TRUE(hazedCall);
    EXPECT_FALSE(device().State().fog);
    // With weather graphics off the country is not hazed.
    frame(0, 60000.0f, bottom);
    for (const Call& c : calls)
        EXPECT_FALSE(c.texture == map().DistantGroundTexture()->GetTexture() && c.fog);
}

TEST_F(SkyAndEdgesTest, ThickFogAtMidDayTurnsTheWholeSkyGrey)
{
    game().SetOption(kOptionWeatherGraphics, 2);
    battle().weatherCode = 5;
    battle().lightCondition = 1;
    map().LoadSceneTextures();
    Look(200.0f, 200.0f, 90.0f, 1);
    game().SetCameraAngleOption(20);
    Frame();
    // The sky fills the top of the view; 0.8 grey is 204 before packing.
    const uint16_t grey = app().MakePixel(204, 204, 204);
    for (int y = 0; y < 120; y += 2)
        for (int x = 0; x < 800; x += 5)
            ASSERT_EQ(PixelAt(x, y), grey) << x << ", " << y;
}

TEST_F(SkyAndEdgesTest, AWallOnlyForAnEdgeTheEyeIsWithinTwoMetresOfOrBeyond)
{
    // Looking straight down at the west edge. The walls face outward: from inside the map they
    // are seen from behind, so the test turns the culling sense round to see them.
    const struct {
        float eyeX;
        bool wall;
    } rows[] = {{2.0f, false}, {1.99f, true}, {-40.0f, true}, {100.0f, false}};
    for (const auto& row : rows) {
        Look(row.eyeX, 200.0f, 0.0f, 5);
        calls.clear();
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        map().SetEyePosition(row.eyeX, 200.0f);
        renderer().cullingSense = row.eyeX < 0.0f;
        map().DrawSkyAndMapEdges();
        renderer().cullingSense = true;
        EXPECT_EQ(WallCalls() > 0, row.wall) << row.eyeX;
    }
}

TEST_F(SkyAndEdgesTest, WallsSeenFromOutsideFaceTheEye)
{
    // Beyond each edge looking back in: the wall faces the eye with the culling as it is.
    const struct {
        float x, y, yaw;
    } rows[] = {{-60, 200, 0}, {460, 200, 180}, {200, -60, 90}, {200, 460, 270}};
    for (const auto& row : rows) {
        Look(row.x, row.y, row.yaw, 1);
        Frame();
        int walls = 0;
        for (const Call& c : calls)
            for (float shade : {1.0f, 1.1f, 0.91f})
                walls += !c.texture && c.colour == Rgb(0.14f * shade, 0.2f * shade, 0.0f);
        EXPECT_GT(walls, 0) << row.x << ", " << row.y;
    }
}

TEST_F(SkyAndEdgesTest, WallColourFollowsTheGround)
{
    const struct {
        int condition;
        float shade;
        uint32_t colour;
    } rows[] = {
        {0, 1.0f, Rgb(0.14f, 0.2f, 0.0f)},  {5, 1.1f, Rgb(0.14f * 1.1f, 0.2f * 1.1f, 0.0f)},
        {6, 1.0f, Rgb(0.45f, 0.45f, 0.5f)}, {8, 0.91f, Rgb(0.45f * 0.91f, 0.45f * 0.91f, 0.5f * 0.91f)},
        {7, 1.0f, Rgb(0.45f, 0.45f, 0.5f)}, {9, 1.0f, Rgb(0.14f, 0.2f, 0.0f)},
    };
    for (const auto& row : rows) {
        battle().SetGroundCondition(row.condition);
        map().SetEdgeWallColor(row.shade);
        EXPECT_EQ(renderer().CurrentColor() & 0xFFFFFF, row.colour) << row.condition;
    }
}

TEST_F(SkyAndEdgesTest, TheNorthMarker)
{
    // Flat, 50 m beyond the north edge, at level 6.
    Look(200.0f, 460.0f, 90.0f, 6);
    Frame();
    const platform::Texture* texture = nullptr;
    for (const Call& c : calls)
        if (c.texture && c.textured.size() >= 3 && c.texture != map().DistantGroundTexture()->GetTexture())
            texture = c.texture;
    ASSERT_NE(texture, nullptr);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Call& c : calls)
        if (c.texture == texture)
            for (const TexturedVertex& v : c.textured) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
    // Where the flat square's corners land on the screen.
    float ex[2] = {188.0f, 212.0f}, ey[2] = {450.0f, 474.0f};
    float pMinX = 1e9f, pMaxX = -1e9f, pMinY = 1e9f, pMaxY = -1e9f;
    for (float x : ex)
        for (float y : ey) {
            float sx = x, sy = y;
            renderer().ProjectPoint(&sx, &sy, 1.0f, false);
            pMinX = std::min(pMinX, sx);
            pMaxX = std::max(pMaxX, sx);
            pMinY = std::min(pMinY, sy);
            pMaxY = std::max(pMaxY, sy);
        }
    EXPECT_NEAR(minX, pMinX, 1.0f);
    EXPECT_NEAR(maxX, pMaxX, 1.0f);
    EXPECT_NEAR(minY, pMinY, 1.0f);
    EXPECT_NEAR(maxY, pMaxY, 1.0f);
    EXPECT_NEAR(maxX - minX, maxY - minY, 1.5f) << "a square seen from straight above";

    // Not with play aids hidden.
    game().SetOption(HidePlayAidsOption, 1);
    Frame();
    for (const Call& c : calls)
        EXPECT_NE(c.texture, texture);
    game().SetOption(HidePlayAidsOption, 0);

    // Not in a pick: the same primitives are picked whether play aids show or not.
    uint32_t picked[2] = {};
    for (int hide = 0; hide < 2; ++hide) {
        game().SetOption(HidePlayAidsOption, static_cast<int8_t>(hide));
        pane_->BeginPick(400, 300);
        map().DrawScene();
        picked[hide] = renderer().nextPrimitiveId;
        pane_->EndPick();
    }
    EXPECT_EQ(picked[0], picked[1]);
}

TEST_F(SkyAndEdgesTest, ExitZoneStrips)
{
    battle().exitFlag[0] = 1;
    battle().exitEdge[0] = 1;
    battle().exitFlag[1] = 1;
    battle().exitEdge[1] = 3;
    map().LoadSceneTextures();
    Look(200.0f, 200.0f, 90.0f, 7);
    Frame();
    int textured = 0;
    for (const Call& c : calls)
        textured += c.texture != nullptr && c.texture != map().DistantGroundTexture()->GetTexture();
    // The north marker and the two strips.
    EXPECT_GE(textured, 3);
    game().SetOption(kViewExitZone, 0);
    game().SetOption(HidePlayAidsOption, 1);
    Frame();
    textured = 0;
    for (const Call& c : calls)
        textured += c.texture != nullptr && c.texture != map().DistantGroundTexture()->GetTexture();
    EXPECT_EQ(textured, 0);
}

// Pictures of a generated battlefield for a person to look at, kept beside the tests.
TEST_F(SkyAndEdgesTest, PicturesOfAGeneratedBattlefield)
{
    UseMap(100, 100, [](int x, int y) {
        return 20.0f + 12.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f) + 0.2f * static_cast<float>(x);
    });
    game().SetOption(kOptionWeatherGraphics, 2);
    const struct {
        const char* name;
        int level, timeOfDay, weather;
        float x, y, yaw;
    } shots[] = {
        {"scene-level0.png", 0, 1, 0, 1000, -30, 70},     {"scene-level3.png", 3, 1, 0, 1800, 1900, 225},
        {"scene-level6.png", 6, 1, 0, 1000, 1980, 90},    {"scene-dusk.png", 1, 2, 0, -40, 1000, 180},
        {"scene-thick-fog.png", 1, 1, 5, 1000, 1000, 90}, {"scene-night.png", 2, 3, 0, 1000, 2100, 300},
    };
    for (const auto& shot : shots) {
        battle().lightCondition = shot.timeOfDay;
        battle().weatherCode = shot.weather;
        map().LoadSceneTextures();
        Look(shot.x, shot.y, shot.yaw, shot.level);
        ClearFrame(app().MakePixel(255, 0, 255));
        Frame();
        device().Flush();
        const platform::Surface565& f = app().Frame();
        EXPECT_TRUE(WritePng565(shot.name, f.pixels, f.width, f.height, f.pitch)) << shot.name;
    }
}

} // namespace
