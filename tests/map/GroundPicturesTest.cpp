#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "map/SceneFixture.h"
#include "map/TreeItem.h"

namespace {

class GroundPicturesTest : public SceneFixture {
  protected:
    // Rolling ground with a wood, scattered trees, a wheatfield, brush, a road along y and a track
    // along x.
    void MakeBattlefield()
    {
        auto* made = new Battlefield();
        ASSERT_TRUE(made->Allocate(100, 100));
        for (int x = 0; x < 100; ++x) {
            for (int y = 0; y < 100; ++y) {
                const float e = 20.0f + 12.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f) + 0.2f * x;
                uint8_t code = 0, second = 0;
                const float wood = std::hypot(x - 35.0f, y - 60.0f),
                            scattered = std::hypot(x - 62.0f, y - 30.0f);
                if (wood < 9.0f)
                    code = 21;
                else if (scattered < 7.0f)
                    code = 20;
                else if (x >= 30 && x < 42 && y >= 20 && y < 32)
                    code = 23;
                else if (x >= 60 && x < 70 && y >= 60 && y < 72)
                    code = 24;
                if (x == 50)
                    second = 114;
                else if (y == 45)
                    second = 172;
                made->SetCellSource(x, y, e, code, second);
            }
        }
        made->BuildTerrain();
        made->FinishTerrain();
        battle().SetBattlefield(made);
        map().SetViewPane(pane_);
    }
    void DrawTrees()
    {
        PointerList* trees = map().FeatureItems();
        for (int i = 0; trees && i < trees->Count(); ++i)
            map().DrawTreeBillboard(i, trees->GetAt(i), nullptr);
    }
};

// Pictures of a generated battlefield with its ground, features and trees, for a person to look at.
TEST_F(GroundPicturesTest, PicturesOfTheGroundFeaturesAndTrees)
{
    MakeBattlefield();
    ASSERT_GT(map().FeatureItems()->Count(), 0);
    const struct {
        int level;
        float x, y, yaw;
    } shots[] = {
        {0, 500, 700, 10}, {2, 400, 500, 60}, {4, 700, 300, 120}, {6, 900, 900, 90}, {8, 1000, 1000, 90}};
    for (const char* look : {"summer", "snow"}) {
        battle().SetGroundCondition(std::string(look) == "snow" ? 7 : 1);
        battle().season = std::string(look) == "snow" ? 3 : 1;
        map().LoadGraphics();
        for (const auto& shot : shots) {
            Look(shot.x, shot.y, shot.yaw, shot.level);
            ClearFrame(app().MakePixel(255, 0, 255));
            calls.clear();
            ASSERT_TRUE(renderer().BeginFrame());
            map().DrawScene();
            DrawTrees();
            device().Flush();
            const platform::Surface565& f = app().Frame();
            const std::string name =
                "scene-ground-" + std::string(look) + "-level" + std::to_string(shot.level) + ".png";
            EXPECT_TRUE(WritePng565(name.c_str(), f.pixels, f.width, f.height, f.pitch)) << name;
            EXPECT_GT(calls.size(), 10u) << name;
        }
    }
}

} // namespace
