/*
 * Places structures on a map, loads their pictures, draws them and compares what reaches the
 * renderer with corners, heights and pictures worked out by hand. The usual path runs from Add
 * through LoadGraphics, which fills the picture slots and rows, and Prepare, which sets the view
 * and the block's visibility and starts a fresh recording, to Draw or DrawRuinWall, whose
 * primitives land in handed. Ground condition and model detail are set before LoadGraphics,
 * because they decide which pictures are loaded. Damage and destroyed are read while drawing, so
 * they may change between draws without another load.
 */
#include <gtest/gtest.h>

#include <set>

#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/LabelAtPoint.h"
#include "map/StructureFixture.h"

namespace {

using Kind = Renderer::ModelPrimitive;

// Adds no state of its own; the map, the renderer and the recording come from the fixture.
class StructureDrawTest : public StructureFixture {};

// Variant 90 replaces the picture of row 0 alone: rows 1 and 2 use 6058 and 6059, not 6091 and
// 6092.
TEST_F(StructureDrawTest, VariantNinetyLoadsItsOwnFirstRowAndTheWornColumnAHundredOn)
{
    MapStructure& s = Add(49, 5, 5);
    // LoadGraphics(false) keeps the variant it finds, so 90 can be set by hand instead of waiting
    // for a random choice to hit it.
    s.modelVariant = 90;
    // Each pair is the whole and the worn picture of a row. At condition 0 and detail 0, row 0 is
    // 6000 + 90 = 6090 and its worn look 6190; condition 7 moves both up by 500, to 6590 and 6690.
    // At detail 2 the worn column repeats the whole one.
    const struct {
        int condition, detail;
        int ids[3][2];
    } rows[] = {
        {0, 0, {{6090, 6190}, {6058, 6158}, {6059, 6159}}},
        {7, 1, {{6590, 6690}, {6558, 6658}, {6559, 6659}}},
        {0, 2, {{6090, 6090}, {6058, 6058}, {6059, 6059}}},
    };
    for (const auto& row : rows) {
        battle().SetGroundCondition(row.condition);
        game().SetModelDetail(row.detail);
        s.LoadGraphics(false);
        EXPECT_EQ(s.modelVariant, 90);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j) {
                EXPECT_EQ(s.RowPictureId(i, j), row.ids[i][j]) << row.condition << " " << i << " " << j;
                // Stops here on a missing picture, since the next checks read through the pointer.
                ASSERT_NE(s.RowPicture(i, j), nullptr);
                EXPECT_EQ(static_cast<int>(s.RowPicture(i, j)->Number()), row.ids[i][j]);
                EXPECT_TRUE(s.RowPicture(i, j)->GetTexture() && !s.RowPicture(i, j)->GetTexture()->IsEmpty())
                    << "the content has picture " << row.ids[i][j];
            }
        EXPECT_EQ(static_cast<int>(s.Picture(MapStructure::kFloorSlot)->Number()), 1212);
        EXPECT_EQ(static_cast<int>(s.Picture(MapStructure::kExtraSlot)->Number()), 715) << "the party wall";
    }
}

TEST_F(StructureDrawTest, TheChoiceTableGivesEachKindItsPicturesAndVariants)
{
    // The sets hold everything the random choice may yield under that condition and detail. Kind
    // 49 shows the effect of detail: at 0 it picks from 51, 54, 57 and 90, at 2 from 51 and 54.
    const struct {
        int kind, condition, detail;
        std::set<int> pictures, variants;
    } rows[] = {
        {64, 0, 0, {1201}, {71}},           {64, 6, 0, {1200}, {71}},
        {46, 0, 0, {1202}, {80, 81}},       {65, 0, 0, {1203}, {0, 3, 6}},
        {65, 8, 2, {1227}, {0, 3}},         {45, 0, 0, {1201, 1202}, {12, 15, 18, 21}},
        {45, 6, 2, {1200}, {12, 15}},       {48, 0, 1, {1201, 1202}, {42, 45, 48}},
        {47, 0, 0, {1201, 1202}, {27}},     {49, 0, 0, {1201, 1202}, {51, 54, 57, 90}},
        {49, 0, 2, {1201, 1202}, {51, 54}},
    };
    for (const auto& row : rows) {
        battle().SetGroundCondition(row.condition);
        game().SetModelDetail(row.detail);
        MapStructure& s = Add(row.kind, 5, 5);
        std::set<int> pictures, variants;
        // The simulation's random state is noted before the loads, so that a choice drawn from
        // that generator would show up as a changed state.
        const uint32_t simulation = gRandom.State();
        // Both sets are compared for equality, so every allowed value has to turn up. With four
        // equally likely variants, 200 loads leave practically no chance of missing one.
        for (int k = 0; k < 200; ++k) {
            s.LoadGraphics(true);
            pictures.insert(s.pictureId);
            variants.insert(s.modelVariant);
        }
        EXPECT_EQ(gRandom.State(), simulation) << "the choice is a look";
        EXPECT_EQ(pictures, row.pictures) << row.kind;
        EXPECT_EQ(variants, row.variants) << row.kind;
        EXPECT_EQ(static_cast<int>(s.Picture(MapStructure::kMainSlot)->Number()), s.pictureId);
    }
    // A clone keeps the choice and loads pictures of its own.
    MapStructure& s = Add(45, 6, 6);
    s.LoadGraphics(true);
    // The clone is not added to the map's list here, so the unique_ptr owns it and frees it at the
    // end.
    std::unique_ptr<MapStructure> copy(static_cast<MapStructure*>(s.Clone()));
    EXPECT_EQ(copy->modelVariant, s.modelVariant);
    ASSERT_NE(copy->RowPicture(2, 1), nullptr);
    // Different picture objects under the same number: the clone does not share its original's
    // pointers.
    EXPECT_NE(copy->RowPicture(2, 1), s.RowPicture(2, 1));
    EXPECT_EQ(copy->RowPicture(2, 1)->Number(), s.RowPicture(2, 1)->Number());
}

TEST_F(StructureDrawTest, BuildingsLoadTheirRoofAndTwoRows)
{
    for (int kind : {51, 52, 56, 60}) {
        MapStructure& s = Add(kind, 5, 5);
        s.LoadGraphics(true);
        // Two wall pictures follow each other from the start number: kind 52 takes 390 and 391,
        // the other three kinds 392 and 393. The second column stays empty for buildings.
        const int start = kind == 51 || kind == 56 || kind == 60 ? 392 : 390;
        EXPECT_EQ(static_cast<int>(s.Picture(MapStructure::kMainSlot)->Number()), 613);
        EXPECT_EQ(static_cast<int>(s.RowPicture(0, 0)->Number()), start);
        EXPECT_EQ(static_cast<int>(s.RowPicture(1, 0)->Number()), start + 1);
        EXPECT_EQ(s.RowPicture(0, 1), nullptr);
    }
}

TEST_F(StructureDrawTest, NothingIsDrawnInAHiddenBlockOrFarAway)
{
    MapStructure& s = Add(45, 5, 5);
    s.LoadGraphics(true);
    // The last argument is the visibility given to the structure's block: 0 hidden, 1 partly in
    // view, 2 wholly in view.
    Prepare(5, 5, 1, 0);
    s.Draw();
    EXPECT_TRUE(handed.empty()) << "a hidden block";
    Prepare(5, 5, 1, 2);
    s.Draw();
    EXPECT_FALSE(handed.empty());
    // Far away below level 5 it is skipped; at level 5 and above it is drawn however far.
    for (int level : {4, 5}) {
        // The view is set up step by step here because the eye has to stand thousands of metres
        // away from the structure.
        Look(-3000.0f, -3000.0f, 45.0f, level);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        map().BlockVisibility().Clear();
        // With its block wholly in view, the structure can be skipped at level 4 for its distance
        // but not for being hidden.
        map().BlockVisibility().At<uint8_t>(1, 1) = 2;
        // Confirms that the eye is far enough for the skip. The value is no length in metres: it
        // is below 0.015 although the eye is over 4000 m away.
        ASSERT_LT(map().ViewDistanceTo(s.corners[0][0], s.corners[0][1], s.baseHeight), 0.015f);
        Record();
        s.Draw();
        EXPECT_EQ(handed.empty(), level < 5) << level;
    }
}

TEST_F(StructureDrawTest, AStandingStructureIsLiftedAndLosesTheNearTestOnlyWhollyInView)
{
    MapStructure& s = Add(45, 5, 5);
    s.baseHeight = 12.5f;
    s.LoadGraphics(true);
    for (uint8_t block : {1, 2}) {
        Prepare(5, 5, 1, block);
        std::vector<bool> nearTests;
        // The near test is sampled at each model call, because Draw has put it back by the time it
        // returns. The lambda captures nothing, so the vector reaches it through the context
        // pointer.
        renderer().SetModelCallListener(
            [](const Renderer::ModelCall&, void* context) {
                static_cast<std::vector<bool>*>(context)->push_back(gRenderer->nearTest);
            },
            &nearTests);
        s.Draw();
        // Without any model call the loop below would pass without checking anything.
        ASSERT_FALSE(nearTests.empty());
        for (bool on : nearTests)
            EXPECT_EQ(on, block == 1);
        EXPECT_TRUE(renderer().nearTest);
        EXPECT_EQ(renderer().StackDepth(), 0);
    }
}

TEST_F(StructureDrawTest, ADestroyedStructureIsAMoundAndItsRuinWallsInOrder)
{
    // h is the full wall height and e a small sideways shift of the walls, which is zero except
    // for kind 49.
    const struct {
        int kind;
        float h, e;
    } rows[] = {{48, 8.64f, 0.0f}, {49, 9.6f, 0.006f}, {45, 3.6f, 0.0f}, {65, 2.52f, 0.0f}};
    for (const auto& row : rows) {
        MapStructure& s = Add(row.kind, 5, 5);
        s.LoadGraphics(true);
        s.destroyed = 1;
        for (uint8_t& wall : s.ruinWalls)
            wall = 1;
        Prepare(5, 5, 1);
        s.Draw();
        // One strip for the mound's side, one quad for its top and four wall strips. For kind 48
        // the top lies at 0.24 x 8.64 = 2.07.
        ASSERT_EQ(handed.size(), 6u) << row.kind;
        EXPECT_EQ(handed[0].kind, Kind::Strip);
        EXPECT_EQ(handed[0].corners.size(), 10u);
        EXPECT_EQ(handed[1].kind, Kind::Quad);
        EXPECT_NEAR(handed[1].Z(0), 0.24f * row.h, 1e-4f) << "the mound's top";
        const float(&c)[4][2] = s.corners;
        // Walls 3, 0, 1, 2: start, end and shift.
        const float expected[4][4] = {{c[1][0] + row.e, c[1][1], c[0][0] + row.e, c[0][1]},
                                      {c[2][0], c[2][1] - row.e, c[1][0], c[1][1] - row.e},
                                      {c[3][0] - row.e, c[3][1], c[2][0] - row.e, c[2][1]},
                                      {c[3][0], c[3][1] + row.e, c[0][0], c[0][1] + row.e}};
        const int pictureRows[4] = {0, 1, 2, 1};
        for (int w = 0; w < 4; ++w) {
            const HandedPrimitive& p = handed[2 + w];
            ASSERT_EQ(p.kind, Kind::Strip);
            // A wall has 50 columns of two corners each, the top at even indices and the foot at
            // odd ones. Corners 1 and 99 are therefore the two ends of the foot.
            ASSERT_EQ(p.corners.size(), 100u) << "98 triangles";
            EXPECT_FALSE(p.partlyOutside) << "batching allowed";
            EXPECT_NEAR(p.corners[1][0], expected[w][0], 1e-4f);
            EXPECT_NEAR(p.corners[1][1], expected[w][1], 1e-4f);
            EXPECT_NEAR(p.corners[99][0], expected[w][2], 1e-4f);
            EXPECT_NEAR(p.corners[99][1], expected[w][3], 1e-4f);
            const int row1 = row.kind == 46 ? 0 : pictureRows[w];
            EXPECT_EQ(p.texture, s.RowPicture(row1, 1)) << "the worn look of a ruin";
            // The profile of the structure's cell and the wall's seed.
            float pk, qk;
            MapStructure::WallProfile(MapStructure::ProfileOf(5, 5, w), 0, pk, qk);
            // Column 0 is lowered by the kind's shape and then by the profile: kind 48 starts at
            // 0.5 x 8.64 = 4.32 times the profile's height.
            EXPECT_NEAR(p.corners[0][2],
                        (row.kind == 48 ? 0.5f : (row.kind == 49 ? 0.4f : 1.0f)) * row.h * qk, 1e-4f);
        }
        ExpectStateRestored();
        // Partly in view: 49 quads a wall.
        Prepare(5, 5, 1, 1);
        s.Draw();
        // The single quad is the mound's top, which gives 197 in all; the mound's side stays a
        // strip even when partly in view.
        EXPECT_EQ(Count(Kind::Quad), 1 + 4 * 49);
        // Takes away the structure just added, so the next kind has the cell to itself.
        map().Structures()->RemoveAt(map().Structures()->Count() - 1, true);
    }
}

TEST_F(StructureDrawTest, DamageShowsALabelOverTheStructure)
{
    game().SetOption(WarningLabelsOption, 1);
    MapStructure& s = Add(45, 5, 5);
    s.LoadGraphics(true);
    // The ratios sit close to both limits: 0.3 of the strength shows nothing, 0.41 and 0.7 the
    // mild label, 0.71 the heavy one in style 1.
    const struct {
        float ratio;
        const char* text;
        int style;
    } rows[] = {
        {0.3f, nullptr, 0}, {0.41f, "Damaged", 0}, {0.7f, "Damaged", 0}, {0.71f, "Heavily Damaged", 1}};
    for (const auto& row : rows) {
        s.damage = row.ratio * s.Strength();
        Prepare(5, 5, 1);
        // The label count keeps growing over the rows, so each draw is judged by its increase.
        const int before = gLabelAtPoint.count;
        s.Draw();
        ASSERT_EQ(gLabelAtPoint.count, before + (row.text ? 1 : 0)) << row.ratio;
        if (row.text) {
            EXPECT_EQ(gLabelAtPoint.line1, row.text);
            EXPECT_EQ(gLabelAtPoint.style1, row.style);
            EXPECT_EQ(gLabelAtPoint.x, s.CentreX());
            // The label is anchored to the ground under the centre, not to the structure's top.
            EXPECT_NEAR(gLabelAtPoint.z, map().SurfaceHeight(s.CentreX(), s.CentreY()), 1e-4);
        }
    }
    // Not during the replay, not without the option, not for a ruin.
    const int before = gLabelAtPoint.count;
    // Damage still stands at 0.71 of the strength from the last row, so each of these draws would
    // add a label if its own condition did not hold it back.
    game().SetScreenMode(kScreenModeBattle);
    s.Draw();
    game().SetScreenMode(kScreenModeNone);
    s.destroyed = 1;
    s.Draw();
    s.destroyed = 0;
    game().SetOption(WarningLabelsOption, 0);
    s.Draw();
    EXPECT_EQ(gLabelAtPoint.count, before);
}

TEST_F(StructureDrawTest, RuinWallHeightsFollowTheKindsShapes)
{
    // Wall heights before the profile is applied, at columns 1 and 49, 25, and 0. Kind 48 is 0.9 x
    // 8.64 = 7.776 near the ends and about half of h in the middle; kind 49 drops to 0.4 x 9.6 =
    // 3.84; kind 65 is level.
    const struct {
        int kind;
        float h;
        float at1, at25, at0;
    } rows[] = {
        {48, 8.64f, 7.776f, 4.34f, 4.32f}, {49, 9.6f, 9.6f, 3.84f, 3.84f}, {65, 2.52f, 2.52f, 2.52f, 2.52f}};
    for (const auto& row : rows) {
        MapStructure& s = Add(row.kind, 5, 5);
        s.LoadGraphics(true);
        Prepare(5, 5, 1);
        s.DrawRuinWall(false, row.h, 1, 2, 100.0f, 100.0f, 110.0f, 100.0f);
        ASSERT_EQ(handed.size(), 1u);
        // A copy, because the recording is restarted below and the strip is still needed to
        // compare with the quads.
        const HandedPrimitive p = handed[0];
        const int profile = MapStructure::ProfileOf(5, 5, 2);
        // Gives the profile's height at column k and on the way checks the column's place along
        // the wall, which runs from x = 100 to 110.
        const auto q = [&](int k) {
            float pk, qk;
            MapStructure::WallProfile(profile, k, pk, qk);
            EXPECT_NEAR(p.corners[static_cast<size_t>(2 * k)][0], 100.0f + 10.0f * pk, 1e-4f);
            return qk;
        };
        EXPECT_NEAR(p.Z(2 * 1), row.at1 * q(1), 1e-3f);
        EXPECT_NEAR(p.Z(2 * 49), row.at1 * q(49), 1e-3f);
        EXPECT_NEAR(p.Z(2 * 25), row.at25 * q(25), 0.01f);
        EXPECT_NEAR(p.Z(2 * 0), row.at0 * q(0), 1e-3f);
        for (int k = 0; k < 50; ++k)
            EXPECT_EQ(p.Z(2 * k + 1), 0.0f);
        if (row.kind == 65) {
            EXPECT_LE(p.TopZ(), 2.52f);
        }
        // Both top corners of a quad take the right column's shape.
        Record();
        s.DrawRuinWall(true, row.h, 1, 2, 100.0f, 100.0f, 110.0f, 100.0f);
        ASSERT_EQ(handed.size(), 49u);
        // Multiplied out: a profile column of height 0 must not divide.
        EXPECT_NEAR(handed[0].Z(1) * q(1), p.Z(2) * q(0), 1e-3f);
        // The right top corner matches the strip's column 1. The left one differs: for kind 48 it
        // is 7.776 x q(0), where the strip has 4.32 x q(0).
        EXPECT_NEAR(handed[0].Z(2), p.Z(2), 1e-4f);
        map().Structures()->RemoveAt(map().Structures()->Count() - 1, true);
    }
}

TEST_F(StructureDrawTest, RuinWallsShareOutlinesByCellAndPickTheirRows)
{
    // Outlines are picked by a remainder of 19, so they repeat every 19 cells along x; cell (1, 1)
    // with wall 0 gets 72 - 57 = 15.
    EXPECT_EQ(MapStructure::ProfileOf(5, 5, 1), MapStructure::ProfileOf(5 + 19, 5, 1));
    EXPECT_EQ(MapStructure::ProfileOf(0, 0, 3), 3);
    EXPECT_EQ(MapStructure::ProfileOf(1, 1, 0), 72 % 19);
    // The table never changes once made.
    float p1, q1, p2, q2;
    MapStructure::WallProfile(7, 30, p1, q1);
    MapStructure::WallProfile(7, 30, p2, q2);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(q1, q2);
    for (int r = 0; r < MapStructure::kProfiles; ++r)
        for (int k = 0; k < MapStructure::kProfileColumns; ++k) {
            MapStructure::WallProfile(r, k, p1, q1);
            EXPECT_GE(q1, 0.0f);
            EXPECT_LE(q1, 1.0f);
            // Columns are spaced 1/49 = 0.0204 apart on average and may stray by about half of
            // that.
            EXPECT_NEAR(p1, static_cast<float>(k) / 49.0f, 0.0103f);
        }
    // Kind 46 always takes row 0; the culling found is given back.
    MapStructure& s = Add(46, 5, 5);
    s.LoadGraphics(true);
    Prepare(5, 5, 1);
    // Culling is switched off beforehand to tell giving back the found value from simply switching
    // it on.
    renderer().backFaceCulling = false;
    s.DrawRuinWall(false, 9.6f, 1, 1, 0, 0, 1, 0);
    EXPECT_EQ(handed[0].texture, s.RowPicture(0, 1));
    EXPECT_FALSE(handed[0].culling);
    EXPECT_FALSE(renderer().backFaceCulling);
    renderer().backFaceCulling = true;
}

TEST_F(StructureDrawTest, BuildingsAreARoofAndTwoWalls)
{
    for (int kind : {52, 53, 57}) {
        MapStructure& s = Add(kind, 5, 5);
        s.LoadGraphics(true);
        // Walls are 12 height units high for a solid building and 6 otherwise, and a fallen
        // building keeps that height.
        const float h = (s.solid ? 12.0f : 6.0f) * map().HeightUnit();
        const float along = kind == 57 ? 0.5f : 1.0f;
        // The flag doubles as the wall picture's row, 0 standing and 1 fallen. Both rows were
        // loaded above, so no reload is needed between the two draws.
        for (int fallen = 0; fallen < 2; ++fallen) {
            s.destroyed = static_cast<uint8_t>(fallen);
            Prepare(5, 5, 1);
            s.Draw();
            ASSERT_EQ(handed.size(), fallen ? 2u : 3u);
            // Index of the first wall: 0 for a fallen building, which has no roof, and 1 behind
            // the roof of a standing one.
            size_t w = 0;
            if (!fallen) {
                EXPECT_EQ(handed[0].texture, s.Picture(MapStructure::kMainSlot));
                EXPECT_FALSE(handed[0].culling);
                ExpectCorner(handed[0].corners[0], s.corners[0][0], s.corners[0][1], h, 0.23f, 0.23f);
                ExpectCorner(handed[0].corners[2], s.corners[2][0], s.corners[2][1], h, 0.77f, 0.77f);
                w = 1;
            }
            EXPECT_EQ(handed[w].texture, s.RowPicture(fallen, 0));
            ExpectCorner(handed[w].corners[0], s.corners[0][0], s.corners[0][1], 0.0f, 0.0f, 0.0f);
            ExpectCorner(handed[w].corners[2], s.corners[3][0], s.corners[3][1], h, along, 0.988f);
            // The second wall runs from corner 2 to corner 1, opposite the first, which runs from
            // corner 0 to corner 3.
            ExpectCorner(handed[w + 1].corners[0], s.corners[2][0], s.corners[2][1], 0.0f, 0.0f, 0.0f);
            ExpectCorner(handed[w + 1].corners[1], s.corners[1][0], s.corners[1][1], 0.0f, along, 0.0f);
            ExpectStateRestored();
        }
        map().Structures()->RemoveAt(map().Structures()->Count() - 1, true);
    }
}

} // namespace
