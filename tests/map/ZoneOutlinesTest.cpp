// The set-up zones banded along their borders for the viewing side.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/Battle.h"
#include "map/ScenePassFixture.h"
#include "shell/GameOptions.h"

namespace {

// Lays zones by hand on a cleared map during set-up and checks the quads that DrawZoneOutlines
// hands to the renderer. Cells are 20 m wide, so cell (5, 5) covers 100 to 120 m on both axes. A
// band is an upright quad and a cap or ledge a flat one, which is how the tests tell them apart in
// handed.
class ZoneOutlinesTest : public ScenePassFixture {
  protected:
    void SetUp() override
    {
        ScenePassFixture::SetUp();
        battle().inSetup = 1;
        // A new map comes with zones along its ends; these tests lay their own.
        for (int x = 0; x < map().Width(); ++x)
            for (int y = 0; y < map().Height(); ++y)
                Zone(x, y, 0);
        // Looking straight down on the middle of the map: every block in view.
        Look(200.0f, 200.0f, 90.0f, 6);
    }
    // Overwrites the cell's whole flags byte, so its other bits are lost too; code 0 takes the
    // zone away again.
    void Zone(int x, int y, int code)
    {
        map().Cell(x, y).flags = static_cast<uint8_t>(code << kCellZoneShift);
    }
    // The bands drawn: quads standing 0.8 m on the ground.
    std::vector<Handed> Bands() const
    {
        // Corner 1 stands above corner 0 in a band, while in a cap both have the same height, so
        // the 0.8 m test drops the caps. The result holds copies and stays usable after the next
        // pass.
        std::vector<Handed> out;
        for (const Handed& h : handed)
            if (h.kind == Renderer::ModelPrimitive::Quad &&
                std::fabs(h.corners[1][2] - h.corners[0][2] - 0.8f) < 1e-4f)
                out.push_back(h);
        return out;
    }
    // Corners 0 and 3 are the two ends of a band's foot. The match is directed: a band running
    // from (x1, y1) to (x0, y0) is not found. Height is not compared.
    bool HasBandAt(float x0, float y0, float x1, float y1) const
    {
        for (const Handed& h : Bands())
            if (std::fabs(h.corners[0][0] - x0) < 1e-3f && std::fabs(h.corners[0][1] - y0) < 1e-3f &&
                std::fabs(h.corners[3][0] - x1) < 1e-3f && std::fabs(h.corners[3][1] - y1) < 1e-3f)
                return true;
        return false;
    }
};

TEST_F(ZoneOutlinesTest, SegmentsRunOneMetreInsideTheBorderOfEachZone)
{
    Zone(5, 5, 4);
    RunPass(&Battlefield::DrawZoneOutlines);
    // No neighbour shares the cell's code, so all four sides are borders, each pulled in one
    // metre: 101 and 119 instead of 100 and 120.
    EXPECT_EQ(Bands().size(), 4u);
    EXPECT_TRUE(HasBandAt(119.0f, 101.0f, 119.0f, 119.0f));
    EXPECT_TRUE(HasBandAt(101.0f, 101.0f, 101.0f, 119.0f));
    EXPECT_TRUE(HasBandAt(101.0f, 119.0f, 119.0f, 119.0f));
    EXPECT_TRUE(HasBandAt(101.0f, 101.0f, 119.0f, 101.0f));
    // Culling is off while the quads are drawn, so they show from both sides, and the pass has to
    // switch it back on for whatever is drawn next.
    for (const Handed& h : handed)
        EXPECT_FALSE(h.culling);
    EXPECT_TRUE(renderer().backFaceCulling);

    // The side shared by the two cells gets no band from either of them, which leaves 2 x 4 - 2 =
    // 6.
    Zone(6, 5, 4);
    RunPass(&Battlefield::DrawZoneOutlines);
    EXPECT_EQ(Bands().size(), 6u) << "a 2 x 1 zone";
}

TEST_F(ZoneOutlinesTest, TheMapEdgeAndANeighbourOfAnotherCodeAreBorders)
{
    // Column 0 has no neighbour to the west, which counts as a border: x 0 is pulled in to 1, and
    // y 60 to 80 is shortened to 61 to 79.
    Zone(0, 3, 5);
    RunPass(&Battlefield::DrawZoneOutlines);
    EXPECT_TRUE(HasBandAt(1.0f, 61.0f, 1.0f, 79.0f)) << "along the west edge";

    // Clear the first zone, or its bands would be added to the count of eight.
    Zone(0, 3, 0);
    Zone(8, 8, 4);
    Zone(9, 8, 5);
    RunPass(&Battlefield::DrawZoneOutlines);
    EXPECT_EQ(Bands().size(), 8u);
    // Both cells band their common border at x 180, each on its own side of it, at 179 and 181.
    EXPECT_TRUE(HasBandAt(179.0f, 161.0f, 179.0f, 179.0f));
    EXPECT_TRUE(HasBandAt(181.0f, 161.0f, 181.0f, 179.0f));
}

TEST_F(ZoneOutlinesTest, EachSideSeesOnlyItsOwnZones)
{
    // Side 1 sees codes 1 and 3 but not 4 and 5; side 0 sees 4 and 31 but none of 1 to 3. A zone
    // that is seen gives the four bands of a lone cell.
    const struct {
        int side, code;
        size_t bands;
    } rows[] = {{1, 4, 0}, {1, 5, 0}, {1, 1, 4}, {1, 3, 4}, {0, 1, 0},
                {0, 2, 0}, {0, 3, 0}, {0, 4, 4}, {0, 31, 4}};
    for (const auto& row : rows) {
        game().SetViewingSide(row.side);
        Look(200.0f, 200.0f, 90.0f, 6);
        map().SetCamera(kAlliedSide, 200.0f, 200.0f, 1.5707963f, 6);
        // Each row overwrites the same cell, so no zone of an earlier row is counted.
        Zone(5, 5, row.code);
        RunPass(&Battlefield::DrawZoneOutlines);
        EXPECT_EQ(Bands().size(), row.bands) << row.side << " " << row.code;
    }
}

TEST_F(ZoneOutlinesTest, ColoursByCodeAndGroundWithOneColourBeyondTheTable)
{
    const float* red = Battlefield::ZoneColour(1, false);
    EXPECT_EQ(red[0], 1.0f);
    EXPECT_EQ(red[1], 0.0f);
    // Snow dims the green of code 2 from 1 to 0.87, while code 4 keeps its full green on it.
    EXPECT_FLOAT_EQ(Battlefield::ZoneColour(2, true)[1], 0.87f);
    EXPECT_EQ(Battlefield::ZoneColour(2, false)[1], 1.0f);
    EXPECT_EQ(Battlefield::ZoneColour(4, true)[1], 1.0f);
    // Codes 6, 17 and 31 all get the one fallback colour (1, 0.55, 0), with or without snow.
    for (int code : {6, 17, 31}) {
        for (bool snow : {false, true}) {
            const float* c = Battlefield::ZoneColour(code, snow);
            EXPECT_EQ(c[0], 1.0f) << code;
            EXPECT_FLOAT_EQ(c[1], 0.55f) << code;
            EXPECT_EQ(c[2], 0.0f) << code;
        }
    }
}

TEST_F(ZoneOutlinesTest, TheCapWidensWithTheViewLevel)
{
    Zone(5, 5, 4);
    // The three widths fit 0.3 m x (level - 1): level 5 gives 1.2, level 6 gives 1.5 and level 8
    // gives 2.1.
    const struct {
        int level;
        float width;
    } rows[] = {{8, 2.1f}, {5, 1.2f}, {6, 1.5f}};
    for (const auto& row : rows) {
        Look(200.0f, 200.0f, 90.0f, row.level);
        RunPass(&Battlefield::DrawZoneOutlines);
        int caps = 0;
        for (const Handed& h : handed) {
            if (std::fabs(h.corners[1][2] - h.corners[0][2]) > 1e-4f)
                continue;
            ++caps;
            // Corner 1 is off from corner 0 by the full width in both x and y, whichever way the
            // border runs.
            EXPECT_NEAR(h.corners[1][0] - h.corners[0][0], row.width, 1e-4f) << row.level;
            EXPECT_NEAR(h.corners[1][1] - h.corners[0][1], row.width, 1e-4f) << row.level;
        }
        // Without this count the checks in the loop would also pass when no cap was drawn at all.
        EXPECT_EQ(caps, 4) << row.level;
    }
}

TEST_F(ZoneOutlinesTest, NothingInAPickOrWithPlayAidsHidden)
{
    Zone(5, 5, 4);
    game().SetOption(HidePlayAidsOption, 1);
    RunPass(&Battlefield::DrawZoneOutlines);
    EXPECT_TRUE(handed.empty());
    // Put the option back first, so that it cannot be the cause of the empty result in pick mode
    // below.
    game().SetOption(HidePlayAidsOption, 0);
    Frame();
    StartRecording();
    // Raised only round this one call, after Frame has run as usual; left set, it would carry over
    // into later drawing.
    renderer().pickMode = 1;
    map().DrawZoneOutlines();
    renderer().pickMode = 0;
    StopRecording();
    EXPECT_TRUE(handed.empty());
}

TEST_F(ZoneOutlinesTest, BelowLevelFiveANearEnoughBandHasANarrowLedge)
{
    // One cell of code 4, viewed by side 0 at levels 0 to 4 from a few distances: while the view
    // scale of its first border's first point is at least 0.04 every border has a 0.3-m ledge.
    Zone(10, 10, 4);
    // The camera stays at x 210, the middle of the cell, and moves back from 50 to 190 m short of
    // the cell's south edge at y 200.
    const float eyes[] = {150.0f, 100.0f, 40.0f, 10.0f};
    for (int level = 0; level < 5; ++level) {
        for (float eyeY : eyes) {
            Look(210.0f, eyeY, 90.0f, level);
            RunPass(&Battlefield::DrawZoneOutlines);
            // The first border drawn is the east one.
            ASSERT_GE(map().ViewDistanceTo(219.0f, 201.0f, 0.0f), 0.04f);
            int caps = 0;
            for (const Handed& h : handed) {
                if (std::fabs(h.corners[1][2] - h.corners[0][2]) > 1e-4f)
                    continue;
                ++caps;
                // The ledge is a fixed 0.3 m at these levels, unlike the caps from level 5 up,
                // which widen with the level.
                EXPECT_NEAR(h.corners[1][0] - h.corners[0][0], 0.3f, 1e-4f) << level << " " << eyeY;
                EXPECT_NEAR(h.corners[1][1] - h.corners[0][1], 0.3f, 1e-4f) << level << " " << eyeY;
            }
            EXPECT_EQ(Bands().size(), 4u) << level << " " << eyeY;
            EXPECT_EQ(caps, 4) << level << " " << eyeY;
        }
    }
}

TEST_F(ZoneOutlinesTest, ACellsBordersComeEastWestNorthSouthInTheZonesColour)
{
    const struct {
        int side, code;
        uint32_t rgb;
    } rows[] = {
        {1, 1, 0xFF0000u}, {1, 2, 0xFFFFFFu}, {1, 3, 0x0000FFu}, {0, 4, 0x00FF00u}, {0, 5, 0x000000u}};
    for (const auto& row : rows) {
        game().SetViewingSide(row.side);
        map().SetCamera(SideNumber(row.side), 200.0f, 200.0f, 1.5707963f, 6);
        Zone(5, 5, row.code);
        RunPass(&Battlefield::DrawZoneOutlines);
        const auto bands = Bands();
        // Stop on a wrong count, since the loop below indexes four bands.
        ASSERT_EQ(bands.size(), 4u) << row.code;
        // One row a band, in drawing order: x and y of corner 0, then of corner 3. A change of
        // order or of direction fails here.
        const float starts[4][4] = {{119.0f, 101.0f, 119.0f, 119.0f},
                                    {101.0f, 101.0f, 101.0f, 119.0f},
                                    {101.0f, 119.0f, 119.0f, 119.0f},
                                    {101.0f, 101.0f, 119.0f, 101.0f}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(bands[k].corners[0][0], starts[k][0], 1e-3f) << row.code << " " << k;
            EXPECT_NEAR(bands[k].corners[0][1], starts[k][1], 1e-3f) << row.code << " " << k;
            EXPECT_NEAR(bands[k].corners[3][0], starts[k][2], 1e-3f) << row.code << " " << k;
            EXPECT_NEAR(bands[k].corners[3][1], starts[k][3], 1e-3f) << row.code << " " << k;
            // The mask drops the top byte, so only red, green and blue are compared.
            EXPECT_EQ(bands[k].colour & 0xFFFFFFu, row.rgb) << row.code << " " << k;
        }
    }
}

} // namespace
