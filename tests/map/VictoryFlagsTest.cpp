// Victory flags: pole and cloth turned to the eye, the cloth lying flat from above, raised onto
// buildings, sized by the view level and clothed by what the viewer may know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "map/ScenePassFixture.h"
#include "render/BoundingBox.h"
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

TEST_F(VictoryFlagsTest, AFlagsOwnBoxHoldsAllItDrawsTurnedAnyWay)
{
    // A flag of each size at every level, on open ground and on a roof, seen from four sides:
    // every corner of the pole, cap and cloth lies in the flag's box, and the upright cloth's far
    // edge reaches the box's sides (it is no wider than the cloth's swing round the pole).
    map().LoadGraphics();
    uint16_t& roof = map().FineCell(100, 110);
    roof = static_cast<uint16_t>((46 << 10) | (roof & Battlefield::kHeightIndexMask));
    const struct {
        float dx, dy, yaw;
    } sides[] = {
        {0.0f, -80.0f, 90.0f}, {80.0f, 0.0f, 180.0f}, {0.0f, 80.0f, 270.0f}, {-60.0f, -60.0f, 45.0f}};
    const struct {
        float x, y;
        int size;
    } flags[] = {{200.0f, 200.0f, 0}, {200.0f, 200.0f, 1}, {201.0f, 221.0f, 1}};
    for (const auto& placed : flags) {
        for (int level = 0; level <= 8; ++level) {
            const bool upright = level < 5;
            // Lying flat the cloth does not turn with the eye: one look from above is enough.
            for (size_t k = 0; k < (upright ? std::size(sides) : 1); ++k) {
                const auto& side = sides[k];
                battle().ObjectiveFlags().RemoveAll(true);
                const ObjectiveFlag& flag = AddFlag(placed.x, placed.y, placed.size);
                Look(upright ? placed.x + side.dx : placed.x, upright ? placed.y + side.dy : placed.y,
                     side.yaw, level);
                RunPass(&Battlefield::DrawVictoryFlags);
                std::ostringstream where;
                where << placed.x << " size " << placed.size << " level " << level << " yaw " << side.yaw;
                BoundingBox box;
                ASSERT_TRUE(map().VictoryFlagBox(flag, &box));
                ASSERT_NE(Cloth(), nullptr) << where.str();
                const float centre[3] = {box.centreX, box.centreY, box.centreZ};
                const float half[3] = {box.halfX, box.halfY, box.halfZ};
                for (const Handed& h : handed)
                    for (const auto& corner : h.corners)
                        for (size_t axis = 0; axis < 3; ++axis)
                            ASSERT_LE(std::fabs(corner[axis] - centre[axis]), half[axis] + 1e-3f)
                                << where.str() << " axis " << axis;
                if (upright) {
                    float reach = 0.0f;
                    for (const auto& corner : Cloth()->corners)
                        reach = std::max(reach, std::hypot(corner[0] - placed.x, corner[1] - placed.y));
                    // The box's half width is the reach and a 1/19 margin.
                    EXPECT_NEAR(reach * 2.0f / 1.9f, box.halfX, 1e-3f) << where.str();
                }
            }
        }
    }
    map().FreeGraphics();
}

TEST_F(VictoryFlagsTest, AFlagWhoseBlockIsOutOfViewIsDrawnWhileItsOwnBoxIsInView)
{
    // The block of the flag's foot is marked out of view by hand: the flag is drawn when its
    // own box is in view (a large flag's cloth reaches far past its block's box), and not at all
    // when that is out of view too.
    map().LoadGraphics();
    const struct {
        int level, size;
        float cameraY, yaw;
        bool seen;
    } rows[] = {
        {1, 1, 120.0f, 90.0f, true},  {3, 0, 120.0f, 90.0f, true},   {6, 1, 200.0f, 90.0f, true},
        {8, 0, 260.0f, 90.0f, true},  {1, 1, 120.0f, 270.0f, false}, {3, 0, 120.0f, 270.0f, false},
        {5, 1, 380.0f, 90.0f, false},
    };
    for (const auto& row : rows) {
        battle().ObjectiveFlags().RemoveAll(true);
        const ObjectiveFlag& flag = AddFlag(200.0f, 200.0f, row.size);
        Look(200.0f, row.cameraY, row.yaw, row.level);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        map().UpdateBlockVisibility();
        map().BlockVisibility().At<uint8_t>(2, 2) = 0;
        BoundingBox box;
        ASSERT_TRUE(map().VictoryFlagBox(flag, &box));
        EXPECT_EQ(box.IsVisible(), row.seen) << "level " << row.level << " yaw " << row.yaw;
        StartRecordingInPlace();
        map().DrawVictoryFlags();
        StopRecording();
        device().Flush();
        EXPECT_EQ(Cloth() != nullptr, row.seen) << "level " << row.level << " yaw " << row.yaw;
        EXPECT_EQ(Count(Renderer::ModelPrimitive::Strip), row.seen && row.level < 5 ? 1 : 0)
            << "level " << row.level << " yaw " << row.yaw;
    }
    map().FreeGraphics();
}

TEST_F(VictoryFlagsTest, AnUprightClothReachesTheScreenFromEverySideWithItsHoistAtThePole)
{
    // The cloth turns to face the eye: seen from any side it is drawn, not culled, and its
    // picture's hoist edge (u 0.012) stands at the pole, left of its fly edge (u 0.988).
    map().LoadGraphics();
    ObjectiveFlag& flag = AddFlag(200.0f, 200.0f, 0);
    flag.contested = 1;
    const struct {
        float dx, dy, yaw;
    } sides[] = {{0.0f, -80.0f, 90.0f},
                 {80.0f, 0.0f, 180.0f},
                 {0.0f, 80.0f, 270.0f},
                 {-80.0f, 0.0f, 0.0f},
                 {-60.0f, -60.0f, 45.0f}};
    for (const auto& side : sides) {
        Look(200.0f + side.dx, 200.0f + side.dy, side.yaw, 1);
        Frame();
        const PictureResource* cloth = map().FlagPicture(9);
        ASSERT_NE(cloth, nullptr);
        int drawn = 0;
        for (const Call& c : calls) {
            if (c.texture != cloth->GetTexture())
                continue;
            ++drawn;
            float hoistX = 0.0f, flyX = 0.0f;
            int hoist = 0, fly = 0;
            for (const TexturedVertex& v : c.textured) {
                if (v.u < 0.5f) {
                    hoistX += v.x;
                    ++hoist;
                } else {
                    flyX += v.x;
                    ++fly;
                }
            }
            ASSERT_GT(hoist, 0);
            ASSERT_GT(fly, 0);
            EXPECT_LT(hoistX / static_cast<float>(hoist), flyX / static_cast<float>(fly)) << side.yaw;
        }
        EXPECT_GT(drawn, 0) << side.yaw;
    }
    map().FreeGraphics();
}

} // namespace
