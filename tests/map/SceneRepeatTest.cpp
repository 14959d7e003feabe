// A scene drawn in two runs of the same test gives the same bytes, so a saved picture can be
// compared with an earlier one to catch a change in what is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "battle/Battle.h"
#include "map/SceneFixture.h"
#include "shell/GameOptions.h"
#include "tests/unitkinds/UnregisterUnitKinds.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"

namespace {

// A slope with a wood across it and a line of rifle squads in front of the trees, seen from
// behind the squads at the second view level, with a strong wind swaying the near trees.
class SceneRepeatTest : public SceneFixture {
  protected:
    static constexpr int kRifleSquad = 20;
    static constexpr int kGermanForce = 29;

    void SetUp() override
    {
        SceneFixture::SetUp();
        ASSERT_TRUE(LoadGameDataTables());
        RegisterUnitKinds();
    }
    void TearDown() override
    {
        map().FreeGraphics();
        UnregisterUnitKinds();
        FreeGameDataTables();
        SceneFixture::TearDown();
    }

    // What a run of the test draws: the scene built and one frame of it, as bytes.
    std::vector<uint16_t> DrawSoldiersInTheWood(const char* pictureName)
    {
        auto* made = new Battlefield();
        EXPECT_TRUE(made->Allocate(30, 30));
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 30; ++y)
                made->SetCellSource(x, y, 10.0f + 0.2f * y, y >= 14 && y < 20 ? 21 : 0, 0);
        made->BuildTerrain();
        made->FinishTerrain();
        battle().SetBattlefield(made);
        battle().date = 4406;
        battle().inSetup = 0;
        battle().conditionL = 3;
        battle().direction = 200.0f;
        map().SetViewPane(pane_);
        map().LoadGraphics();
        game().SetLocalSide(0);
        game().SetOption(kOptionTreeDisplay, 4);
        game().SetOption(kOptionTerrainElements, 4);

        std::vector<InfantryUnit*> squads;
        for (int k = 0; k < 4; ++k) {
            auto* squad = new InfantryUnit();
            squad->InitialiseFromType(kRifleSquad, kGermanForce, 3, 100.0f + 20.0f * k, 100.0f, 90.0f);
            battle().AddUnit(squad);
            squads.push_back(squad);
        }
        // The figures' poses are timed from the moment their animation starts to the frame.
        map().LoadSceneTextures();
        for (InfantryUnit* squad : squads) {
            squad->ChooseActionAndAnimation();
            squad->PrepareTurn();
        }
        Look(130.0f, 60.0f, 90.0f, 2);
        ClearFrame(app().MakePixel(255, 0, 255));
        Frame();
        const platform::Surface565& f = app().Frame();
        std::vector<uint16_t> pixels;
        for (int y = 0; y < f.height; ++y)
            pixels.insert(pixels.end(), f.Row(y), f.Row(y) + f.width);
        EXPECT_TRUE(WritePng565(pictureName, f.pixels, f.width, f.height, f.pitch)) << pictureName;
        renderer().EndFrame();
        return pixels;
    }
};

TEST_F(SceneRepeatTest, ASceneWithSoldiersAndSwayingTreesDrawsTheSameInTwoRuns)
{
    const std::vector<uint16_t> first = DrawSoldiersInTheWood("scene-soldiers-in-the-wood.png");
    // The second run of the test in this process: everything set up afresh, later on the real clock.
    TearDown();
    SetUp();
    const std::vector<uint16_t> second = DrawSoldiersInTheWood("scene-soldiers-in-the-wood-again.png");
    ASSERT_EQ(first.size(), second.size());
    int differing = 0;
    for (size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i];
    EXPECT_EQ(differing, 0) << "pixels that differ between the two runs";
}

} // namespace
