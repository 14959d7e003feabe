/*
 * Draws structures, terrain objects and ground marks through the map's own drawing methods and
 * checks the primitives that reach the renderer: their order, corners, texture, colour, alpha and
 * culling state. A test puts a structure on the map, sets occupancy, options and camera level,
 * calls one draw method and then inspects the recorded list. That list is shared by the whole
 * fixture and grows with every draw, so a test records afresh before a second case it wants to
 * look at alone. Many checks index the list directly, which makes the order in which a model emits
 * its faces part of what is tested. Occupancy 0 stands for a unit on the ground floor, 1 for an
 * empty structure and 2 for a unit upstairs.
 */
#include <gtest/gtest.h>

#include "map/StructureFixture.h"

namespace {

using Kind = Renderer::ModelPrimitive;

// Adds to the structure fixture a one-call set-up and filters over the recorded primitives. The
// filters return pointers into the recorded list, so they must be fetched again after Record,
// which clears it, and after any draw that may make it grow.
class StructureModelsTest : public StructureFixture {
  protected:
    // A standing structure of the kind, its pictures loaded, the camera of a frame at the level.
    MapStructure& Ready(int kind, int level, uint8_t occupancy = 1, float s = 4.8f)
    {
        // With the default half-size the footprint spans 105.2 to 114.8 on both axes, since cell 5
        // has its middle at (5 + 0.5) * 20 = 110.
        MapStructure& m = Add(kind, 5, 5, s);
        m.LoadGraphics(true);
        m.occupancy = occupancy;
        // Comes last because it starts the recording: whatever the test draws next is the first
        // entry in the list.
        Prepare(5, 5, level);
        return m;
    }
    // Matching the texture alone is not enough. The recorder notes the renderer's current texture
    // even for a primitive without texture coordinates, so the textured flag has to be tested as
    // well.
    std::vector<const HandedPrimitive*> With(const PictureResource* texture) const
    {
        std::vector<const HandedPrimitive*> out;
        for (const HandedPrimitive& p : handed)
            if (p.textured && p.texture == texture)
                out.push_back(&p);
        return out;
    }
    // Picks out faces handed over without texture coordinates, in drawing order; for most of the
    // models here these are the plain-coloured inner wall faces.
    std::vector<const HandedPrimitive*> Untextured() const
    {
        std::vector<const HandedPrimitive*> out;
        for (const HandedPrimitive& p : handed)
            if (!p.textured)
                out.push_back(&p);
        return out;
    }
    // The untextured colour is the given one, channel by channel, to within the rounding.
    static void ExpectColour(uint32_t colour, float r, float g, float b)
    {
        // A tolerance of one step accepts either rounding: 0.3 * 255 is 76.5, so both 76 and 77
        // pass.
        EXPECT_NEAR(static_cast<float>(colour >> 16 & 0xFF), r * 255.0f, 1.0f);
        EXPECT_NEAR(static_cast<float>(colour >> 8 & 0xFF), g * 255.0f, 1.0f);
        EXPECT_NEAR(static_cast<float>(colour & 0xFF), b * 255.0f, 1.0f);
    }
};

TEST_F(StructureModelsTest, NoShadowAtNightOrInWeather)
{
    game().SetOption(kOptionBuildingShadows, 1);
    MapStructure& s = Ready(45, 1);
    // Light 3 and weather 2 each suppress the shadow on their own. The other rows have clear
    // weather and give the shift of the shadow on the ground; light 4 falls the same way as light
    // 1.
    const struct {
        int light, weather;
        bool drawn;
        float dx, dy;
    } rows[] = {{3, 0, false, 0, 0},        {1, 2, false, 0, 0},       {1, 0, true, -0.4f, 0.35f},
                {0, 0, true, -1.0f, 0.45f}, {2, 0, true, 1.0f, 0.45f}, {4, 0, true, -0.4f, 0.35f}};
    for (const auto& row : rows) {
        battle().lightCondition = row.light;
        battle().weatherCode = row.weather;
        Record();
        s.DrawShadow();
        // Fatal on purpose, since the checks below index entries 1 and 2 and would read past the
        // end of a shorter list.
        ASSERT_EQ(handed.size(), row.drawn ? 3u : 0u) << row.light << " " << row.weather;
        if (!row.drawn)
            continue;
        for (const HandedPrimitive& p : handed) {
            EXPECT_FALSE(p.textured);
            EXPECT_EQ(p.colour, 0u);
            // Alpha comes back from an 8-bit channel: 0.22 becomes about 56 of 255, or 0.2196,
            // hence the wider tolerance.
            EXPECT_NEAR(p.alpha, 0.22f, 0.01f);
        }
        // The leading corner: of c0 and c1 at the smallest x, c1 with the larger y; of c2 and c3
        // at the largest, c2.
        const int lead = row.dx < 0 ? 1 : 2;
        const float* c = s.corners[lead];
        // The lift is taken once at the middle of the footprint, here (110, 110), from two
        // opposite corners, and then used for every vertex. Subtracting the base height turns a
        // map height into one measured from the structure's base.
        const float lift = map().CameraScaleAt((s.corners[0][0] + s.corners[2][0]) * 0.5f,
                                               (s.corners[0][1] + s.corners[2][1]) * 0.5f) *
                               0.35f -
                           s.baseHeight;
        // Ground height is looked up separately for each point, so a shifted shadow corner follows
        // the ground beneath itself and not beneath the wall it came from.
        const auto z = [&](float x, float y) { return static_cast<float>(map().GroundHeight(x, y)) + lift; };
        // Adding 3 modulo 4 steps one corner back without going negative: lead 1 gives corner 0,
        // lead 2 gives corner 1.
        const float* prev = s.corners[(lead + 3) % 4];
        ExpectCorner(handed[1].corners[0], c[0], c[1], z(c[0], c[1]), 0, 0);
        ExpectCorner(handed[1].corners[1], c[0] + row.dx, c[1] + row.dy, z(c[0] + row.dx, c[1] + row.dy), 0,
                     0);
        ExpectCorner(handed[2].corners[1], prev[0], prev[1], z(prev[0], prev[1]), 0, 0);
        ExpectStateRestored();
    }
    // The last row left the weather clear and light 1 drew a shadow above, so an empty list here
    // can come from the option alone.
    game().SetOption(kOptionBuildingShadows, 0);
    battle().lightCondition = 1;
    Record();
    s.DrawShadow();
    EXPECT_TRUE(handed.empty());
}

TEST_F(StructureModelsTest, AUnitOnTheGroundFloorOpensALightStructure)
{
    // Both kinds share the same opened geometry and differ in the colour of their inner faces,
    // which is checked further down.
    for (int kind : {45, 47}) {
        MapStructure& s = Ready(kind, 0, 0);
        s.DrawLightModel(false);
        // Picks the column of wall pictures that matches the structure's wear; the row then
        // depends on which wall is drawn.
        const int j = s.WornColumn();
        // Four walls 0.9 m high showing a quarter of their pictures, in the listed order.
        ASSERT_GE(handed.size(), 4u);
        // The two middle walls share row 1, while the first and last have rows of their own. The
        // cut walls reach v = 0.9 / 3.6 = 0.25, so the picture is cropped and not squashed.
        const int rows[4] = {0, 1, 1, 2};
        for (int w = 0; w < 4; ++w) {
            EXPECT_EQ(handed[static_cast<size_t>(w)].texture, s.RowPicture(rows[w], j));
            EXPECT_NEAR(handed[static_cast<size_t>(w)].TopZ(), 0.9f, 1e-5f);
            EXPECT_NEAR(handed[static_cast<size_t>(w)].TopV(), 0.25f, 1e-5f);
        }
        ExpectCorner(handed[2].corners[0], s.corners[3][0], s.corners[3][1], 0, 0, 0);
        EXPECT_EQ(Count(Kind::Triangle), 0) << "no gables";
        // The roof stays at full height although the walls are cut to 0.9 m: eaves at 3.6 and
        // ridge at 6.0. Culling is off, so its underside shows too.
        const auto roof = With(s.Picture(MapStructure::kMainSlot));
        ASSERT_EQ(roof.size(), 2u);
        for (const HandedPrimitive* p : roof) {
            EXPECT_FALSE(p->culling);
            EXPECT_NEAR(p->TopZ(), 6.0f, 1e-5f);
            EXPECT_NEAR(std::min(p->Z(0), p->Z(1)), 3.6f, 1e-5f);
            EXPECT_NEAR(p->TopV(), 2.0f, 1e-5f);
        }
        // The inner faces carry no picture, so their colour is the sole sign of the kind: brown
        // for 45, grey for 47.
        const auto inner = Untextured();
        ASSERT_EQ(inner.size(), 4u);
        if (kind == 45)
            ExpectColour(inner[0]->colour, 0.2f, 0.1f, 0.05f);
        else
            ExpectColour(inner[0]->colour, 0.3f, 0.3f, 0.3f);
        const auto floor = With(s.Picture(MapStructure::kFloorSlot));
        ASSERT_EQ(floor.size(), 1u);
        // The floor lies 0.1 above the base, clear of the ground plane.
        ExpectCorner(floor[0]->corners[1], s.corners[1][0], s.corners[1][1], 0.1f, 0.0f, 1.0f);
        ExpectStateRestored();
        // Takes away the structure this pass added, which is the last in the list, because the
        // next pass puts its own in the same cell.
        map().Structures()->RemoveAt(map().Structures()->Count() - 1, true);
    }
}

TEST_F(StructureModelsTest, AnEmptyLightStructureHasGablesAndARidgeRoof)
{
    MapStructure& s = Ready(65, 3);
    s.DrawLightModel(false);
    ASSERT_EQ(handed.size(), 8u) << "four walls, two gables, two roof faces";
    // Kind 65 is built at 0.7 of the usual heights: the walls reach 3.6 * 0.7 = 2.52 and the ridge
    // 6.0 * 0.7 = 4.2.
    const float h = 3.6f * 0.7f;
    EXPECT_NEAR(handed[0].TopZ(), h, 1e-5f);
    // The first two walls are equally high but show different shares of their pictures, 0.65 and
    // the whole.
    EXPECT_NEAR(handed[0].TopV(), 0.65f, 1e-5f);
    EXPECT_NEAR(handed[1].TopV(), 1.0f, 1e-5f);
    ASSERT_EQ(handed[4].kind, Kind::Triangle);
    // The gable's tip stands over the middle of side c2-c3, at (114.8, 110), so the ridge runs
    // along x.
    ExpectCorner(handed[4].corners[2], (s.corners[2][0] + s.corners[3][0]) * 0.5f,
                 (s.corners[2][1] + s.corners[3][1]) * 0.5f, 4.2f, 0.5f, 1.0f);
    // The gables follow the end walls: the one over c2-c3 uses row 2, the opposite one row 0.
    EXPECT_EQ(handed[4].texture, s.RowPicture(2, 0));
    EXPECT_EQ(handed[5].texture, s.RowPicture(0, 0));
    ExpectCorner(handed[6].corners[0], s.corners[0][0], s.corners[0][1], 2.52f, 0, 0);
    ExpectCorner(handed[6].corners[2], (s.corners[2][0] + s.corners[3][0]) * 0.5f,
                 (s.corners[2][1] + s.corners[3][1]) * 0.5f, 4.2f, 1.0f,
                 1.0f); // a kind-65 roof shows its picture once
    EXPECT_TRUE(handed[6].culling);
    // Hide Roofs: no gable, no roof face; the inner faces and the floor instead.
    game().SetOption(kOptionHideRoofs, 1);
    // The camera and frame set up by Ready still hold; only the recorded list has to start again.
    Record();
    s.DrawLightModel(false);
    EXPECT_EQ(Count(Kind::Triangle), 0);
    EXPECT_EQ(CountWith(s.Picture(MapStructure::kMainSlot)), 0);
    EXPECT_EQ(Untextured().size(), 4u);
    EXPECT_EQ(CountWith(s.Picture(MapStructure::kFloorSlot)), 1);
    // Near: seen from inside, translucent walls, no inner faces.
    Record();
    s.DrawLightModel(true);
    // Reversed culling sense shows the far sides of the walls, as needed when the view is from
    // within. The hidden-roof option is still on here.
    EXPECT_FALSE(handed[0].sense);
    EXPECT_NEAR(handed[0].alpha, 0.45f, 0.01f);
    EXPECT_TRUE(Untextured().empty());
    ExpectStateRestored();
    // The structure fixture's own set-up puts back the transparency option and the weather but not
    // this one, so the test clears it itself.
    game().SetOption(kOptionHideRoofs, 0);
}

TEST_F(StructureModelsTest, TerrainObjectsRepeatTheirTexturesAlongAndAcross)
{
    // A kind-42 wall 1.5 m wide and 12 m long across a flat cell, with the first flag.
    auto add = [&](int kind, bool first) {
        const float xy[8] = {104.0f, 109.25f, 116.0f, 109.25f, 116.0f, 110.75f, 104.0f, 110.75f};
        auto* object = new TerrainFeature(&map());
        // The third argument is the flag that distinguishes the two objects here; the heights are
        // then filled in from the map, and the checks below measure from them.
        object->SetUp(kind, 0, first ? 1 : 0, xy);
        object->UpdateHeights();
        map().TerrainObjects()->AddToEnd(object);
        return object;
    };
    TerrainFeature* wall = add(42, true);
    TerrainFeature* hedge = add(44, false);
    Prepare(5, 5, 1);
    // Drawing goes in passes by kind, and an object ignores a pass that is not its own.
    wall->Draw(44);
    EXPECT_TRUE(handed.empty()) << "another kind's pass";
    wall->Draw(42);
    // One top face comes first, followed by four sides: entry 1 is a long side and entry 3 an end.
    ASSERT_EQ(handed.size(), 5u);
    const float h = wall->cornerHeights[0];
    EXPECT_NEAR(handed[0].Z(0), h + 0.99f, 1e-5f) << "a wall's top at the full top height";
    // The wall is 12 m long and its picture repeats four times, once every 3 m.
    EXPECT_NEAR(handed[0].U(1), 4.0f, 1e-5f);
    EXPECT_NEAR(handed[0].V(0), 1.0f, 1e-5f);
    EXPECT_NEAR(handed[1].U(2), 4.0f, 1e-5f) << "along its length";
    EXPECT_NEAR(handed[3].U(2), 1.32f, 1e-5f) << "across its ends";
    EXPECT_NEAR(handed[3].TopZ(), h + 0.99f, 1e-5f);
    Record();
    hedge->Draw(44);
    ASSERT_EQ(handed.size(), 5u);
    // The hedge's top face lies at 0.92 of the wall's 0.99 m, about 0.911 m above the ground.
    EXPECT_NEAR(handed[0].Z(0), h + 0.92f * 0.99f, 1e-5f) << "a hedge's top lies lower";
    EXPECT_EQ(handed[0].texture, map().TerrainObjectTexture(44, true));
    EXPECT_EQ(handed[1].texture, map().TerrainObjectTexture(44, false));
    // Over the same 12 m a hedge repeats its picture twice, once every 6 m.
    EXPECT_NEAR(handed[1].U(2), 2.0f, 1e-5f);
    EXPECT_NEAR(handed[0].V(2), 1.0f, 1e-5f);
    // A fence: two crossed boards.
    TerrainFeature* fence = add(43, true);
    Record();
    fence->Draw(43);
    ASSERT_EQ(handed.size(), 2u);
    // The boards' ends sit a sixth of a metre either side of the middle line y = 110, at about
    // 109.83 and 110.17, which makes the boards cross.
    ExpectCorner(handed[0].corners[0], 104.0f, 110.0f - 1.0f / 6.0f, h, 4.0f, 0.0f);
    ExpectCorner(handed[1].corners[3], 104.0f, 110.0f + 1.0f / 6.0f, h, 4.0f, 0.0f);
    // The box follows the heights.
    const float before = wall->bounds.centreZ;
    // Raising one corner is enough to move the box's centre, but not until UpdateBounds has been
    // called.
    wall->cornerHeights[0] += 2.0f;
    wall->UpdateBounds();
    EXPECT_GT(wall->bounds.centreZ, before);
}

TEST_F(StructureModelsTest, AHeavyStructureWithAUnitOnTheGroundFloor)
{
    MapStructure& s = Ready(49, 3, 0);
    s.DrawHeavyModel(false);
    const auto inner = Untextured();
    ASSERT_EQ(inner.size(), 4u);
    ExpectColour(inner[0]->colour, 0.3f, 0.3f, 0.3f);
    // The inner faces are set 0.12 m in from the outer walls, towards the middle of the footprint:
    // along +x from c0 and along -y from c1. This keeps the two surfaces from lying in one plane.
    ExpectCorner(inner[0]->corners[0], s.corners[0][0] + 0.12f, s.corners[0][1], 1.2f, 0, 0);
    ExpectCorner(inner[1]->corners[0], s.corners[1][0], s.corners[1][1] - 0.12f, 1.2f, 0, 0);
    int walls = 0;
    for (const HandedPrimitive& p : handed)
        if (p.textured && p.texture != s.Picture(MapStructure::kFloorSlot)) {
            // Anything textured that is not the floor counts as a wall, so a stray roof face would
            // fail the height check as well as the count. The v limit is 1.2 / 9.6 = 0.125.
            ++walls;
            EXPECT_NEAR(p.TopZ(), 1.2f, 1e-5f);
            EXPECT_NEAR(p.TopV(), 0.125f, 1e-5f);
        }
    EXPECT_EQ(walls, 4);
    EXPECT_EQ(CountWith(s.Picture(MapStructure::kMainSlot)), 0) << "no roof at level 3";
    ASSERT_EQ(CountWith(s.Picture(MapStructure::kFloorSlot)), 1);
    EXPECT_NEAR(With(s.Picture(MapStructure::kFloorSlot))[0]->Z(0), 0.1f, 1e-6f);
    // At level 1 the hipped roof, eaves at 9.6 m, culling off.
    SetLevel(1);
    // Changing the level needs no new frame: the model reads the camera level when it draws.
    Record();
    s.DrawHeavyModel(false);
    const auto roof = With(s.Picture(MapStructure::kMainSlot));
    ASSERT_EQ(roof.size(), 5u);
    // A roof corner rises from the eaves at c0 to a point a quarter of the way along the diagonal
    // to c2: (3 * 105.2 + 114.8) / 4 = 107.6 on both axes, at 12.0 m. Its u shrinks by the same
    // quarter, from 2.5 to 1.875.
    ExpectCorner(roof[0]->corners[0], s.corners[0][0], s.corners[0][1], 9.6f, 2.5f, 0.0f);
    ExpectCorner(roof[0]->corners[3], (3 * s.corners[0][0] + s.corners[2][0]) / 4,
                 (3 * s.corners[0][1] + s.corners[2][1]) / 4, 12.0f, 1.875f, 2.0f);
    for (const HandedPrimitive* p : roof)
        EXPECT_FALSE(p->culling);
    ExpectStateRestored();
}

TEST_F(StructureModelsTest, AGabledHeavyStructureWithAUnitUpstairs)
{
    MapStructure& s = Ready(48, 1, 2);
    // Occupancy 2 cuts the walls down to 5.4 m; this separate field decides whether the upper
    // floor is drawn as well.
    s.upperOccupant = 1;
    s.DrawHeavyModel(false);
    EXPECT_EQ(Count(Kind::Triangle), 0) << "no gable ends below full height";
    ASSERT_GE(handed.size(), 4u);
    // All four walls end at the same height, yet the two pairs reach different v values, because
    // their pictures are scaled differently.
    const float v[4] = {0.625f, 0.625f, 0.45f, 0.45f};
    for (int w = 0; w < 4; ++w) {
        EXPECT_NEAR(handed[static_cast<size_t>(w)].TopZ(), 5.4f, 1e-4f);
        EXPECT_NEAR(handed[static_cast<size_t>(w)].TopV(), v[w], 1e-5f);
    }
    EXPECT_EQ(handed[2].texture, s.RowPicture(1, s.WornColumn()));
    // The translucent upper floor with an upper-floor occupant.
    const auto floors = With(s.Picture(MapStructure::kFloorSlot));
    ASSERT_EQ(floors.size(), 2u);
    // The upper floor comes after the ground floor in the list, so the opaque one is drawn before
    // the half-transparent one above it.
    EXPECT_NEAR(floors[1]->Z(0), 6.0f, 1e-6f);
    EXPECT_NEAR(floors[1]->alpha, 0.5f, 0.01f);
    s.upperOccupant = 0;
    Record();
    s.DrawHeavyModel(false);
    EXPECT_EQ(CountWith(s.Picture(MapStructure::kFloorSlot)), 1);
    // Empty at full height: the gable ends and the two roof slopes.
    s.occupancy = 1;
    Record();
    s.DrawHeavyModel(false);
    EXPECT_EQ(Count(Kind::Triangle), 2);
    EXPECT_EQ(CountWith(s.Picture(MapStructure::kMainSlot)), 2);
    EXPECT_EQ(CountWith(s.Picture(MapStructure::kFloorSlot)), 0);
    ExpectStateRestored();
}

TEST_F(StructureModelsTest, AWallBesideAFallenPartyNeighbourShowsTheBareWall)
{
    // A half-size of 10 fills the 20 m cell. This structure spans x from 120 to 140 and the one
    // below 100 to 120, so they share the line x = 120.
    MapStructure& fallen = Add(49, 6, 5, 10.0f);
    fallen.destroyed = 1;
    // The standing neighbour finds out about the ruin through the map's terrain, so the footprint
    // is stamped before the other structure is drawn, and the next line makes sure the stamp took.
    fallen.StampFootprint();
    ASSERT_EQ(map().TerrainAt(130.0f, 110.0f), 26);
    MapStructure& s = Ready(49, 1, 1, 10.0f);
    s.DrawHeavyModel(false);
    // The wall c2-c3 (high x) faces the fallen neighbour.
    ASSERT_GE(handed.size(), 4u);
    EXPECT_EQ(handed[1].texture, s.Picture(MapStructure::kExtraSlot));
    EXPECT_EQ(static_cast<int>(handed[1].texture->Number()), 715);
    // A wall that does not face the ruin keeps its ordinary picture.
    EXPECT_NE(handed[0].texture, s.Picture(MapStructure::kExtraSlot));
}

TEST_F(StructureModelsTest, AFlatRoofedBlockWithoutWallsDrawsOnlyRoofAndFloor)
{
    MapStructure& s = Ready(46, 1);
    // Setting a side's flag leaves out that wall, so with all four set the roof and floor remain.
    for (uint8_t& side : s.sideFlags)
        side = 1;
    s.DrawHeavyModel(false);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].texture, s.Picture(MapStructure::kMainSlot));
    EXPECT_NEAR(handed[0].Z(0), 9.6f, 1e-6f);
    EXPECT_FALSE(handed[0].culling);
    EXPECT_EQ(handed[1].texture, s.Picture(MapStructure::kFloorSlot));
    ExpectStateRestored();
}

TEST_F(StructureModelsTest, TheTowerHallsLanternRidgeAndFloors)
{
    // Corners c1 and c2 exactly 1.0 apart in y: the ridge runs along x.
    MapStructure& s = Ready(64, 1);
    // The turning point for the ridge is a difference of 1.0 in y between c1 and c2, and the limit
    // itself still counts as along x. With c1 at 114.8 this puts c2 at 113.8; the later 1.01 goes
    // just past it.
    s.corners[2][1] = s.corners[1][1] - 1.0f;
    s.DrawTowerHallModel(false);
    ASSERT_EQ(Count(Kind::Fan), 1);
    ASSERT_EQ(Count(Kind::Strip), 1);
    const auto finial = With(s.Picture(MapStructure::kExtraSlot + 4));
    ASSERT_EQ(finial.size(), 1u);
    // The finial stands at right angles to the ridge. Its corners 0 and 3 share x when the ridge
    // runs along x, and share y once it is turned.
    EXPECT_NEAR(finial[0]->corners[0][0], finial[0]->corners[3][0], 1e-6f) << "across a ridge along x";
    EXPECT_FALSE(finial[0]->culling);
    EXPECT_EQ(CountWith(s.Picture(MapStructure::kFloorSlot)), 0) << "no floor when empty";
    for (const HandedPrimitive& p : handed)
        if (p.kind == Kind::Fan) {
            // The corner's own x and y are passed back as the expected ones, so this tests just
            // the height of the fan's centre and its place in the middle of the picture.
            ExpectCorner(p.corners[0], p.corners[0][0], p.corners[0][1], 15.8f, 0.5f, 0.5f);
            EXPECT_NEAR(p.V(1), 0.8125f, 1e-6f);
        }
    // A little more and it runs along y, its lantern walls turned.
    s.corners[2][1] = s.corners[1][1] - 1.01f;
    Record();
    s.DrawTowerHallModel(false);
    const auto turned = With(s.Picture(MapStructure::kExtraSlot + 4));
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_NEAR(turned[0]->corners[0][1], turned[0]->corners[3][1], 1e-6f);
    const auto lantern = With(s.Picture(MapStructure::kExtraSlot));
    // Six faces use the lantern picture: four walls and two gables. Turning the ridge mirrors
    // their corner order, so the culling sense is reversed while they are drawn.
    ASSERT_EQ(lantern.size(), 6u);
    for (const HandedPrimitive* p : lantern)
        EXPECT_FALSE(p->sense);
    ExpectStateRestored();
    // The 6-m floor always comes with the floor in a tower hall.
    s.occupancy = 2;
    Record();
    s.DrawTowerHallModel(false);
    EXPECT_EQ(CountWith(s.Picture(MapStructure::kFloorSlot)), 2);
    EXPECT_EQ(CountWith(s.Picture(MapStructure::kMainSlot)), 4) << "roofs at level 1; lantern roof two";
}

TEST_F(StructureModelsTest, ASeeThroughStructureInAPickDrawsNoOuterWallsAndNoMainRoof)
{
    ASSERT_TRUE(app().IsHardwareDevice()) << "the headless device blends";
    game().SetOption(kOptionBuildingTransparency, 1);
    // A pick keeps no texture current, so what is drawn shows in the primitives' kinds: the heavy
    // model only its grey inner faces; the tower hall those and its lantern (two roof faces, the
    // finial, four walls, two gables), no fan or strip; the light model only its gables.
    const struct {
        int kind;
        int untexturedQuads, texturedQuads, triangles;
    } rows[] = {{49, 4, 0, 0}, {48, 4, 0, 0}, {64, 4, 7, 2}, {45, 0, 0, 2}};
    for (const auto& row : rows) {
        MapStructure& s = Ready(row.kind, 1, 2);
        ASSERT_TRUE(s.SeeThrough());
        // Recording starts inside the pick and the counts are read after it ends, so the list
        // holds exactly what the pick drew.
        pane_->BeginPick(400, 300);
        Record();
        if (row.kind == 64)
            s.DrawTowerHallModel(false);
        else if (row.kind == 45)
            s.DrawLightModel(false);
        else
            s.DrawHeavyModel(false);
        pane_->EndPick();
        int untextured = 0, textured = 0;
        for (const HandedPrimitive& p : handed)
            if (p.kind == Kind::Quad)
                ++(p.textured ? textured : untextured);
        // Textured here means that texture coordinates were handed over, which can still be told
        // when no texture is current.
        EXPECT_EQ(untextured, row.untexturedQuads) << row.kind;
        EXPECT_EQ(textured, row.texturedQuads) << row.kind;
        EXPECT_EQ(Count(Kind::Triangle), row.triangles) << row.kind;
        EXPECT_EQ(Count(Kind::Fan) + Count(Kind::Strip), 0) << row.kind;
        map().Structures()->RemoveAt(map().Structures()->Count() - 1, true);
    }
    game().SetOption(kOptionBuildingTransparency, 0);
}

TEST_F(StructureModelsTest, GroundMarksLieOnTheirCornersOrFlatAboveTheCentre)
{
    GroundMark mark;
    mark.SetUp(map(), 2, 110.0f, 110.0f, 4.0f, 30.0f, -0.2f, 1);
    // With this flag clear the mark is drawn whichever side owns it, so the first checks concern
    // shape alone.
    mark.discoverable = 0;
    Prepare(5, 5, 1);
    mark.Draw(map());
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].kind, Kind::Quad) << "flat ground";
    EXPECT_EQ(handed[0].texture, map().GroundMarkTexture(2));
    // The flat quad floats above the centre by an amount that grows with the camera scale, and
    // floats higher when the mark is unsuitable.
    EXPECT_NEAR(handed[0].Z(0),
                mark.centreHeight + map().CameraScaleAt(110.0f, 110.0f) * (mark.unsuitable ? 1.4f : 0.5f),
                1e-4f);
    // On uneven ground the mark becomes a fan whose rim takes a height of its own at each corner.
    mark.flat = 0;
    Record();
    mark.Draw(map());
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].kind, Kind::Fan);
    EXPECT_EQ(handed[0].corners.size(), 6u);
    // Positions are relative to the mark's centre, not map coordinates: half of the 4 m size gives
    // -2, where the map would say 108.
    ExpectCorner(handed[0].corners[1], -2.0f, -2.0f, mark.cornerHeights[0], 0, 0);
    // A hidden mark dug by side 1 (side byte 0) is not seen from side 0's view; one of side 0 is.
    mark.discoverable = 1;
    mark.revealed = 0;
    mark.ownerSide = kAlliedByte;
    Record();
    mark.Draw(map());
    EXPECT_TRUE(handed.empty());
    mark.ownerSide = kAxisByte;
    // No new recording is needed, because the list was just shown to be empty; the single entry is
    // this draw's.
    mark.Draw(map());
    EXPECT_EQ(handed.size(), 1u);
    // Hidden blocks show nothing.
    map().BlockVisibility().Clear();
    Record();
    mark.Draw(map());
    EXPECT_TRUE(handed.empty());
}

} // namespace

namespace {

// Draws heavy structures and tower halls through one helper, so a table of kinds can be run in a
// loop. Each row readies a structure, draws it into a fresh recording, checks it and then drops
// it, since the next row uses the same cell.
class HeavyRoofsTest : public StructureModelsTest {
  protected:
    void DrawModel(MapStructure& s, bool near)
    {
        Record();
        if (s.kind == 64)
            s.DrawTowerHallModel(near);
        else
            s.DrawHeavyModel(near);
    }
    // Removes the last structure in the list, the one Ready has just added; the reference Ready
    // returned should not be used after this.
    void Drop() { map().Structures()->RemoveAt(map().Structures()->Count() - 1, true); }
};

} // namespace

// With the roofs hidden no heavy structure and no tower hall draws a roof, a lantern or a finial;
// every one draws its floors, kinds 48 and 49 their grey inner faces whatever the near flag, kind
// 46 and the tower hall theirs only when it is clear.
TEST_F(HeavyRoofsTest, HiddenRoofsLeaveFloorsAndInnerFaces)
{
    game().SetOption(kOptionHideRoofs, 1);
    const struct {
        int kind;
        bool near;
        int innerFaces, floors;
    } rows[] = {{46, false, 4, 1}, {46, true, 0, 1}, {48, false, 4, 1}, {48, true, 4, 1},
                {49, false, 4, 1}, {49, true, 4, 1}, {64, false, 4, 2}, {64, true, 0, 2}};
    for (const auto& row : rows) {
        MapStructure& s = Ready(row.kind, 1);
        DrawModel(s, row.near);
        EXPECT_EQ(CountWith(s.Picture(MapStructure::kMainSlot)), 0) << row.kind << " " << row.near;
        EXPECT_EQ(Count(Kind::Triangle) + Count(Kind::Fan) + Count(Kind::Strip), 0) << row.kind;
        if (row.kind == 64) {
            EXPECT_EQ(CountWith(s.Picture(MapStructure::kExtraSlot)), 0) << "no lantern";
            EXPECT_EQ(CountWith(s.Picture(MapStructure::kExtraSlot + 4)), 0) << "no finial";
        }
        // Kind 46 has inner faces with a picture, so they are counted by texture; those of the
        // other kinds are plain-coloured.
        const int inner = row.kind == 46 ? CountWith(s.Picture(MapStructure::kExtraSlot))
                                         : static_cast<int>(Untextured().size());
        EXPECT_EQ(inner, row.innerFaces) << row.kind << " " << row.near;
        EXPECT_EQ(CountWith(s.Picture(MapStructure::kFloorSlot)), row.floors) << row.kind << " " << row.near;
        ExpectStateRestored();
        Drop();
    }
    game().SetOption(kOptionHideRoofs, 0);
}

// A tower hall with a unit upstairs keeps its full 7.2-m walls, but its roofs, lantern and finial
// go at view level 2 and above, or at 5 and above when it is seen through.
TEST_F(HeavyRoofsTest, ATowerHallWithAUnitUpstairsLosesItsRoofsAtHigherViews)
{
    ASSERT_TRUE(app().IsHardwareDevice());
    // The rows sit on both sides of each limit: levels 1 and 2 without transparency, levels 4 and
    // 5 with it.
    const struct {
        bool transparency;
        int level;
        bool roofs;
    } rows[] = {{false, 1, true}, {false, 2, false}, {false, 6, false},
                {true, 1, true},  {true, 4, true},   {true, 5, false}};
    for (const auto& row : rows) {
        // Set before drawing, as the model chooses its roof limit from this option.
        game().SetOption(kOptionBuildingTransparency, row.transparency ? 1 : 0);
        MapStructure& s = Ready(64, row.level, 2);
        DrawModel(s, false);
        ASSERT_GE(handed.size(), 4u);
        for (int w = 0; w < 4; ++w)
            EXPECT_NEAR(handed[static_cast<size_t>(w)].TopZ(), 7.2f, 1e-5f) << row.level;
        // The fan, the finial and the four main-picture faces must come and go together, so a roof
        // part left behind at a high level is caught.
        EXPECT_EQ(Count(Kind::Fan), row.roofs ? 1 : 0) << row.transparency << " " << row.level;
        EXPECT_EQ(CountWith(s.Picture(MapStructure::kExtraSlot + 4)), row.roofs ? 1 : 0)
            << row.transparency << " " << row.level;
        EXPECT_EQ(CountWith(s.Picture(MapStructure::kMainSlot)), row.roofs ? 4 : 0)
            << row.transparency << " " << row.level;
        ExpectStateRestored();
        Drop();
    }
    game().SetOption(kOptionBuildingTransparency, 0);
}
