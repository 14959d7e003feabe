// Victory flags: pole and cloth turned to the eye, the cloth lying flat from above, raised onto
// buildings, sized by the view level and clothed by what the viewer may know.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "map/ScenePassFixture.h"
#include "shell/GameOptions.h"

namespace {

class VictoryFlagsTest : public ScenePassFixture {
  protected:
    void SetUp() override
    {
        ScenePassFixture::SetUp();
        battle().ObjectiveFlags().RemoveAll(true);
        game().SetOption(kViewVictoryFlags, 1);
    }
    ObjectiveFlag& AddFlag(float x, float y, int32_t size)
    {
        auto* flag = new ObjectiveFlag(x, y, size);
        battle().ObjectiveFlags().AddToEnd(flag);
        return *flag;
    }
    static float Distance(const std::array<float, 3>& a, const std::array<float, 3>& b)
    {
        return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    }
    // The cloth: the quad drawn last.
    const Handed* Cloth() const
    {
        for (auto it = handed.rbegin(); it != handed.rend(); ++it)
            if (it->kind == Renderer::ModelPrimitive::Quad)
                return &*it;
        return nullptr;
    }
};

TEST_F(VictoryFlagsTest, AFlagOnABuildingStandsOnItsRoof)
{
    // A fine cell of a tall building (type 46) under the flag.
    const int i = 100, j = 110;
    uint16_t& cell = map().FineCell(i, j);
    cell = static_cast<uint16_t>((46 << 10) | (cell & Battlefield::kHeightIndexMask));
    AddFlag(201.0f, 221.0f, 0);
    ASSERT_EQ(map().TerrainAt(201.0f, 221.0f), 46);
    Look(200.0f, 150.0f, 90.0f, 1);
    RunPass(&Battlefield::DrawVictoryFlags);
    ASSERT_EQ(Count(Renderer::ModelPrimitive::Strip), 1);
    const float ground = static_cast<float>(map().GroundHeight(201.0f, 221.0f));
    const Handed& pole = handed.front();
    ASSERT_EQ(pole.corners.size(), 10u);
    EXPECT_NEAR(pole.corners[1][2], ground + 9.0f, 1e-3f);
    EXPECT_NEAR(pole.corners[0][2], ground + 9.0f + 7.5f, 1e-3f);
}

TEST_F(VictoryFlagsTest, SizeByViewLevelAndKind)
{
    const struct {
        int level, size;
        float scale;
        bool upright;
    } rows[] = {{7, 0, 3.7f, false}, {7, 1, 6.475f, false}, {0, 0, 1.0f, true},  {1, 1, 1.75f, true},
                {3, 0, 1.6f, true},  {8, 0, 4.6f, false},   {5, 1, 3.15f, false}};
    for (const auto& row : rows) {
        battle().ObjectiveFlags().RemoveAll(true);
        AddFlag(200.0f, 200.0f, row.size);
        Look(200.0f, row.upright ? 120.0f : 200.0f, 90.0f, row.level);
        RunPass(&Battlefield::DrawVictoryFlags);
        const Handed* cloth = Cloth();
        ASSERT_NE(cloth, nullptr) << row.level;
        EXPECT_NEAR(Distance(cloth->corners[0], cloth->corners[1]), 7.6f * row.scale, 1e-3f) << row.level;
        EXPECT_NEAR(Distance(cloth->corners[1], cloth->corners[2]), 3.8f * row.scale, 1e-3f) << row.level;
        EXPECT_EQ(Count(Renderer::ModelPrimitive::Strip), row.upright ? 1 : 0) << row.level;
        const float ground = static_cast<float>(map().GroundHeight(200.0f, 200.0f));
        if (!row.upright) {
            // Lying flat, centred over the point.
            EXPECT_NEAR(cloth->corners[0][2], cloth->corners[2][2], 1e-3f) << row.level;
            const float cx = (cloth->corners[0][0] + cloth->corners[2][0]) / 2;
            const float cy = (cloth->corners[0][1] + cloth->corners[2][1]) / 2;
            EXPECT_NEAR(cx, 200.0f + 0.09f * 0.0f, 0.2f * row.scale) << row.level;
            EXPECT_NEAR(cy, 200.0f, 0.2f * row.scale) << row.level;
            EXPECT_GT(cloth->corners[0][2], ground) << row.level;
        } else {
            EXPECT_NEAR(cloth->corners[0][2], ground + 7.35f * row.scale, 1e-3f) << row.level;
        }
    }
}

TEST_F(VictoryFlagsTest, AnUprightClothFacesTheEye)
{
    AddFlag(200.0f, 200.0f, 0);
    Look(200.0f, 120.0f, 90.0f, 1);
    RunPass(&Battlefield::DrawVictoryFlags);
    const Handed* cloth = Cloth();
    ASSERT_NE(cloth, nullptr);
    // The eye lies south of the flag: the cloth spreads east or west, across the line of sight.
    EXPECT_NEAR(std::fabs(cloth->corners[1][0] - cloth->corners[0][0]), 7.6f, 0.05f);
    EXPECT_NEAR(cloth->corners[1][1] - cloth->corners[0][1], 0.0f, 0.05f);
}

TEST_F(VictoryFlagsTest, TheClothShowsWhatTheViewerMayKnow)
{
    const struct {
        int setting, viewer;
        uint8_t neutral, first, second;
        int32_t owner, cloth;
    } rows[] = {
        {2, 0, 1, 0, 0, 3, 9},  // neutral, first byte clear
        {2, 0, 0, 0, 0, 3, 3},  // held, first byte clear
        {2, 0, 1, 1, 0, 3, 10}, // V, first set, second clear
        {0, 0, 0, 1, 0, 6, 10}, // V by the side setting
        {2, 0, 0, 1, 1, 6, 6},  // V, both set, not neutral: the owner
        {2, 0, 1, 1, 1, 6, 9},  // V, both set but neutral: neutral cloth
        {1, 0, 1, 1, 0, 6, 9},  // not V: neutral
        {1, 0, 0, 1, 0, 6, 6},  // not V: owner
    };
    for (const auto& row : rows) {
        battle().sideCode = row.setting;
        game().SetViewingSide(row.viewer);
        ObjectiveFlag flag(10.0f, 10.0f, 0);
        flag.contested = row.neutral;
        flag.sideBound = row.first;
        flag.fullValue = row.second;
        flag.holder = row.owner;
        EXPECT_EQ(Battlefield::FlagClothIndex(flag), row.cloth)
            << row.setting << int(row.neutral) << int(row.first) << int(row.second);
    }
}

TEST_F(VictoryFlagsTest, DrawnWithTheClothPictureOrWithoutACloth)
{
    ObjectiveFlag& flag = AddFlag(200.0f, 200.0f, 0);
    flag.contested = 1;
    map().LoadGraphics();
    Look(200.0f, 120.0f, 90.0f, 1);
    RunPass(&Battlefield::DrawVictoryFlags);
    ASSERT_NE(map().FlagPicture(9), nullptr);
    ASSERT_NE(Cloth(), nullptr);
    EXPECT_EQ(Cloth()->texture, map().FlagPicture(9));
    EXPECT_EQ(Count(Renderer::ModelPrimitive::Quad), 2) << "the cap and the cloth";

    // A nation code without a picture slot draws no cloth.
    flag.contested = 0;
    flag.holder = 77;
    RunPass(&Battlefield::DrawVictoryFlags);
    EXPECT_EQ(Count(Renderer::ModelPrimitive::Quad), 1) << "the cap alone";
    map().FreeGraphics();
}

TEST_F(VictoryFlagsTest, TheOptionHidesTheListButNotAPlacedMarker)
{
    AddFlag(200.0f, 200.0f, 0);
    AddFlag(220.0f, 200.0f, 1);
    AddFlag(240.0f, 200.0f, 2);
    Look(200.0f, 120.0f, 90.0f, 1);
    RunPass(&Battlefield::DrawVictoryFlags);
    EXPECT_EQ(Count(Renderer::ModelPrimitive::Strip), 2) << "size kind 2 is not drawn";
    game().SetOption(kViewVictoryFlags, 0);
    RunPass(&Battlefield::DrawVictoryFlags);
    EXPECT_TRUE(handed.empty());
    const ObjectiveFlag marker(210.0f, 200.0f, 1);
    StartRecording();
    map().DrawPlacedObject(marker);
    StopRecording();
    EXPECT_EQ(Count(Renderer::ModelPrimitive::Strip), 1);
    // Out of the block grid: nothing.
    const ObjectiveFlag off(-50.0f, 200.0f, 0);
    StartRecording();
    map().DrawPlacedObject(off);
    StopRecording();
    EXPECT_TRUE(handed.empty());
}

} // namespace
