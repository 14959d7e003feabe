#include <gtest/gtest.h>

#include "framework/PString.h"
#include "map/SceneFixture.h"

namespace {

class SceneDriverTest : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        Look(200.0f, -100.0f, 90.0f, 1);
    }
    // A one-shot and a persistent stand-in sound in the map's lists.
    StandInSound* AddSounds()
    {
        auto* once = new StandInSound(&onceUpdates, &deletions);
        map().OneShotSounds()->Append(once);
        map().PersistentSounds()->Append(new StandInSound(&loopUpdates, &deletions));
        return once;
    }
    int onceUpdates = 0, loopUpdates = 0, deletions = 0;
};

TEST_F(SceneDriverTest, ViewStateZeroDrawsNothingAndTouchesNothing)
{
    StandInSound* once = AddSounds();
    once->finished = true;
    ClearFrame(app().MakePixel(255, 0, 255));
    map().SetViewState(0);
    gSceneDrawn = 1;
    app().SetFrameDelta(800);
    Frame();
    EXPECT_EQ(gSceneDrawn, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(PixelAt(400, 300), app().MakePixel(255, 0, 255)) << "the pane is not filled";
    EXPECT_EQ(map().OneShotSounds()->Count(), 1);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(loopUpdates, 0);
    EXPECT_EQ(gSceneSoundBeat, 0);
}

TEST_F(SceneDriverTest, ViewStateOneShowsOnlyThePanesColour)
{
    ClearFrame(app().MakePixel(255, 0, 255));
    map().SetViewState(1);
    gSceneDrawn = 1;
    Frame();
    EXPECT_EQ(gSceneDrawn, 0);
    for (int y : {0, 300, 599})
        for (int x : {0, 400, 799})
            EXPECT_EQ(PixelAt(x, y), pane_->Colour()) << x << ", " << y;
}

TEST_F(SceneDriverTest, APickPlacesTwoMarksWithTheSkyAfterTheSecond)
{
    // A pick follows a drawn frame, whose view the pane keeps.
    Frame();
    app().SetFrameDelta(700);
    gSceneSoundBeat = 100;
    AddSounds()->finished = true;
    pane_->BeginPick(400, 100);
    map().DrawScene();
    Renderer& r = renderer();
    ASSERT_EQ(r.markCount, 2u);
    // The units come first (they draw nothing yet), then the ground, structures, records, flags
    // and linear features up to the second mark; what follows is the sky and distant ground.
    EXPECT_EQ(r.passMarks[0], 0u);
    EXPECT_LE(r.passMarks[0], r.passMarks[1]);
    const uint32_t last = r.nextPrimitiveId - 1;
    EXPECT_GT(last, r.passMarks[1]) << "the sky and distant ground are drawn after the second mark";
    EXPECT_EQ(r.PickPassOf(last), 2u);
    pane_->ResolvePick();
    EXPECT_NE(r.chosenId, 0u) << "a click into the sky lands on the sky";
    pane_->EndPick();
    EXPECT_EQ(gSceneSoundBeat, 100) << "a pick does not advance the beat";
    EXPECT_EQ(map().OneShotSounds()->Count(), 1) << "nor does it drop sounds";
    EXPECT_EQ(loopUpdates, 0);
}

TEST_F(SceneDriverTest, TheSoundBeat)
{
    AddSounds();
    const struct {
        int32_t before;
        uint32_t frameMs;
        int32_t after;
        int beats;
    } rows[] = {
        {0, 501, 1, 1},     // strictly above 500: one beat, 1 ms kept
        {0, 500, 500, 0},   // exactly 500 is not yet due
        {0, 1500, 1000, 1}, // one beat a frame, the rest kept ...
        {1000, 0, 500, 1},  // ... so the next frame runs it again
        {400, 33, 433, 0},  {480, 33, 13, 1},
    };
    for (const auto& row : rows) {
        gSceneSoundBeat = row.before;
        app().SetFrameDelta(row.frameMs);
        const int onceBefore = onceUpdates, loopBefore = loopUpdates;
        Frame();
        EXPECT_EQ(gSceneSoundBeat, row.after) << row.before << " + " << row.frameMs;
        EXPECT_EQ(onceUpdates - onceBefore, row.beats) << row.before << " + " << row.frameMs;
        EXPECT_EQ(loopUpdates - loopBefore, row.beats) << row.before << " + " << row.frameMs;
    }
}

TEST_F(SceneDriverTest, AFinishedOneShotSoundGoesOnTheNextDrawnFrameDueOrNot)
{
    for (uint32_t frameMs : {10u, 600u}) {
        gSceneSoundBeat = 0;
        app().SetFrameDelta(frameMs);
        StandInSound* once = AddSounds();
        once->finished = true;
        const int deletedBefore = deletions;
        Frame();
        EXPECT_EQ(deletions - deletedBefore, 1) << frameMs;
        EXPECT_EQ(map().OneShotSounds()->Count(), 0) << frameMs;
        EXPECT_EQ(map().PersistentSounds()->Count(), 1) << "persistent sounds stay";
        map().ClearObjectLists(false);
    }
}

TEST_F(SceneDriverTest, CellsWithoutGroundShowTheDistantGroundWithAnUnlimitedHorizon)
{
    // Cells of code 40 and shape 0 draw no ground of their own.
    for (int x = 0; x < map().Width(); ++x)
        for (int y = 0; y < map().Height(); ++y) {
            map().Cell(x, y).terrainCode = 40;
            map().Cell(x, y).baseShape = 0;
        }
    game().SetOption(kOptionHorizon, 0);
    const uint16_t magenta = app().MakePixel(255, 0, 255);
    for (int level : {0, 1, 3, 6}) {
        Look(200.0f, level >= 5 ? 200.0f : 20.0f, 90.0f, level);
        ClearFrame(magenta);
        Frame();
        int left = 0;
        for (int y = 0; y < 600; y += 3)
            for (int x = 0; x < 800; x += 3)
                left += PixelAt(x, y) == magenta;
        EXPECT_EQ(left, 0) << "level " << level;
    }
}

TEST_F(SceneDriverTest, ALabelDrawnAfterTheSceneStaysAboveItsTranslucentQuads)
{
    ASSERT_TRUE(renderer().BeginFrame());
    // A translucent quad of the scene, straight ahead of the eye and across the whole view.
    renderer().PushMatrix();
    renderer().SetProjection(0, 0, 800, 600, 90, 1, 1000);
    renderer().SetAlpha(0.5f);
    renderer().SetColor(1.0f, 0.0f, 0.0f);
    renderer().backFaceCulling = false;
    renderer().DrawQuad(-50, -50, -5, 50, -50, -5, 50, 50, -5, -50, 50, -5);
    renderer().backFaceCulling = true;
    ASSERT_GT(renderer().DeferredBytes(), 0u);
    renderer().SetAlpha(1.0f);
    renderer().PopMatrix();
    map().DrawScene();
    EXPECT_EQ(renderer().DeferredBytes(), 0u) << "the scene drew its translucent pool";
    EXPECT_EQ(renderer().LastDeferredCount(), 1);
    // The view's label, after the scene: a row of full blocks in white.
    PString63 text;
    text.AppendCString("##########");
    pane_->DrawText(text, 300, 300, -1, 0, 250, 250, 250);
    renderer().EndFrame();
    int white = 0;
    for (int y = 285; y <= 305; ++y)
        for (int x = 300; x <= 400; ++x) {
            // Near white in every channel: a label tinted by the red quad would lose its green.
            const uint16_t p = PixelAt(x, y);
            white += (p >> 11) >= 29 && ((p >> 5) & 63) >= 58 && (p & 31) >= 29;
        }
    EXPECT_GT(white, 20) << "the label shows over the quad, not tinted by it";
}

} // namespace
