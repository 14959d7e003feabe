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

// The texture coordinates of the distant-ground quads as they are handed to the renderer.
struct DistantGroundQuads {
    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto* self = static_cast<DistantGroundQuads*>(context);
        if (call.kind != Renderer::ModelPrimitive::Quad || !call.texCoords ||
            gRenderer->CurrentTexture() != self->picture)
            return;
        std::array<float, 8> uv{};
        for (int i = 0; i < 8; ++i)
            uv[static_cast<size_t>(i)] = call.texCoords[i];
        self->quads.push_back(uv);
    }
    const PictureResource* picture = nullptr;
    std::vector<std::array<float, 8>> quads;
};

TEST_F(SkyAndEdgesTest, TheDistantGroundPictureIsSpreadOnceOverEachQuad)
{
    // The distant ground shows its picture once (0..1) over each of its quads, whatever the horizon
    // option and the view level.
    for (int horizon : {0, 2})
        for (int level : {1, 8}) {
            SCOPED_TRACE("horizon " + std::to_string(horizon) + ", level " + std::to_string(level));
            game().SetOption(kOptionHorizon, horizon);
            Look(200.0f, 200.0f, 90.0f, level);
            DistantGroundQuads recorded;
            recorded.picture = map().DistantGroundTexture();
            ASSERT_NE(recorded.picture, nullptr);
            renderer().SetModelCallListener(DistantGroundQuads::Listen, &recorded);
            Frame();
            renderer().SetModelCallListener(nullptr, nullptr);
            ASSERT_FALSE(recorded.quads.empty());
            for (const auto& uv : recorded.quads) {
                int corners = 0;
                for (int i = 0; i < 4; ++i) {
                    const float u = uv[static_cast<size_t>(2 * i)], v = uv[static_cast<size_t>(2 * i + 1)];
                    EXPECT_TRUE(u == 0.0f || u == 1.0f) << u;
                    EXPECT_TRUE(v == 0.0f || v == 1.0f) << v;
                    if ((u == 0.0f || u == 1.0f) && (v == 0.0f || v == 1.0f))
                        corners |= 1 << (static_cast<int>(u) * 2 + static_cast<int>(v));
                }
                EXPECT_EQ(corners, 15) << "each corner of the picture once";
            }
        }
    game().SetOption(kOptionHorizon, 0);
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
    ASSERT_EQ(map().ViewLevel(kAxisSide), 5);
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
    ASSERT_EQ(map().ViewLevel(kAxisSide), 5);
    Frame();
    EXPECT_GT(skyCallsLookingEast(), 0);
}

TEST_F(SkyAndEdgesTest, TheDistantGroundLiesUnderFogOnlyInTheFoggyWeathers)
{
    // The frame's fog is on only with weather graphics on in Fog and Rain, Fog or Thick Fog; the
    // distant ground is drawn under the frame's fog state and under no haze or night of its own,
    // by day and at night alike.
    for (int graphics : {0, 2})
        for (int light : {1, 3})
            for (int weather = 0; weather <= 7; ++weather) {
                SCOPED_TRACE("graphics " + std::to_string(graphics) + ", light " + std::to_string(light) +
                             ", weather " + std::to_string(weather));
                game().SetOption(kOptionWeatherGraphics, graphics);
                battle().lightCondition = light;
                battle().weatherCode = weather;
                map().LoadSceneTextures();
                Look(200.0f, 200.0f, 0.0f, 3);
                Frame();
                const platform::Texture* far = map().DistantGroundTexture()->GetTexture();
                const bool foggy = graphics != 0 && weather >= 3 && weather <= 5;
                int drawn = 0;
                for (const Call& c : calls)
                    if (c.texture == far && !c.picking) {
                        ++drawn;
                        EXPECT_EQ(c.fog, foggy);
                    }
                EXPECT_GT(drawn, 0);
            }
    battle().lightCondition = 1;
    battle().weatherCode = 0;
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
    battle().exitFlag[kAxisSide] = 1;
    battle().exitEdge[kAxisSide] = 1;
    battle().exitFlag[kAlliedSide] = 1;
    battle().exitEdge[kAlliedSide] = 3;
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

// The exit strips as they are handed to the renderer: for each of the two strip pictures, the
// lowest and highest y of its corners.
struct ExitStrips {
    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto* self = static_cast<ExitStrips*>(context);
        const PictureResource* picture = gRenderer->CurrentTexture();
        if (call.kind != Renderer::ModelPrimitive::Quad || !call.texCoords || !picture)
            return;
        const int which = picture->Number() == 1222 ? 0 : (picture->Number() == 1223 ? 1 : -1);
        if (which < 0)
            return;
        ++self->quads[which];
        for (int i = 0; i < call.vertices; ++i) {
            self->lowY[which] = std::min(self->lowY[which], call.positions[3 * i + 1]);
            self->highY[which] = std::max(self->highY[which], call.positions[3 * i + 1]);
        }
    }
    int quads[2] = {};
    float lowY[2] = {1e9f, 1e9f}, highY[2] = {-1e9f, -1e9f};
};

TEST_F(SkyAndEdgesTest, EachSideSeesItsOwnExitStripOnItsOwnEdge)
{
    // The Axis leave by the north edge, the Allies by the south one. Whichever side views, its own
    // edge carries the own-side picture (1222) and the opponent's edge the other picture (1223).
    battle().exitFlag[kAxisSide] = 1;
    battle().exitEdge[kAxisSide] = 1;
    battle().exitFlag[kAlliedSide] = 1;
    battle().exitEdge[kAlliedSide] = 3;
    map().LoadSceneTextures();
    game().SetOption(kViewExitZone, 1);
    const float h = 400.0f;
    for (int viewing : {0, 1}) {
        SCOPED_TRACE("viewing side " + std::to_string(viewing));
        game().SetViewingSide(viewing);
        map().SetCamera(SideNumber(viewing), 200.0f, 200.0f, 1.5707964f, 7);
        map().InvalidateView();
        ExitStrips strips;
        // Only this pass: later passes may draw with the last picture still current.
        ASSERT_TRUE(renderer().BeginFrame());
        renderer().LoadIdentity();
        map().SetUpSceneCamera();
        renderer().SetModelCallListener(ExitStrips::Listen, &strips);
        map().DrawSkyAndMapEdges();
        renderer().SetModelCallListener(nullptr, nullptr);
        device().Flush();
        ASSERT_EQ(strips.quads[0], 1);
        ASSERT_EQ(strips.quads[1], 1);
        // The north strip reaches 13 m beyond y = H, the south one 13 m below y = 0.
        const int north = viewing == 0 ? 0 : 1, south = 1 - north;
        EXPECT_FLOAT_EQ(strips.lowY[north], h);
        EXPECT_FLOAT_EQ(strips.highY[north], h + 13.0f);
        EXPECT_FLOAT_EQ(strips.lowY[south], -13.0f);
        EXPECT_FLOAT_EQ(strips.highY[south], 0.0f);
    }
    game().SetViewingSide(0);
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
