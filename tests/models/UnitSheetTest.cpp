// The units pass as a person sees it, saved as units.png beside the test binary: the same scene in
// set-up and in battle, infantry and vehicles on their bases, a contact marker, a covered arc, the
// selected unit's path with its markers and labels, its target line and frame, and a band frame.
#include <vector>

#include "UnitPassFixture.h"
#include "battle/Battle.h"
#include "support/PngWriter.h"

namespace {

class UnitSheet : public UnitPassFixture {
  protected:
    InfantryUnit* selected = nullptr;
    InfantryUnit* banded = nullptr;
    BoxVehicle* tank = nullptr;
    BoxVehicle* enemyTank = nullptr;

    void BuildScene()
    {
        selected = AddSquad(190.0f, 196.0f);
        selected->waypointCount = 3;
        selected->waypoints[0] = {196.0f, 206.0f, Ground(196.0f, 206.0f), 3, 0, 0, 0};
        selected->waypoints[1] = {206.0f, 212.0f, Ground(206.0f, 212.0f), 14, 2, 0, 1};
        selected->waypoints[2] = {214.0f, 206.0f, Ground(214.0f, 206.0f), 17, 3, 0, 0};
        selected->coverArcSet = 1;
        selected->arcX1 = 14.0f;
        selected->arcY1 = 6.0f;
        selected->arcX2 = -4.0f;
        selected->arcY2 = 16.0f;
        battle().SelectUnit(selected);
        tank = AddVehicle(202.0f, 194.0f);
        banded = AddSquad(180.0f, 204.0f);
        battle().SetGroupMark(banded, 2);
        enemyTank = AddVehicle(218.0f, 198.0f, false, 180.0f);
        selected->target = enemyTank;
        InfantryUnit* contact = AddSquad(184.0f, 214.0f, false);
        contact->contactLost = 1;
        contact->lastKnownX = 186.0f;
        contact->lastKnownY = 214.0f;
        game().SetOption(CoveredArcsOption, 2);
        game().SetOption(WarningLabelsOption, 1);
        showTexts = true;
    }
    // A point on the base beside the unit's figures, clear of the men.
    uint16_t BaseBeside(Unit& unit, float dx, float dy)
    {
        int32_t sx = 0, sy = 0;
        const float px = unit.x + dx, py = unit.y + dy;
        EXPECT_TRUE(ScreenOf(px, py, Ground(px, py), sx, sy));
        return PixelAt(sx, sy);
    }
};

TEST_F(UnitSheet, UnitsInSetUpAndInBattle)
{
    BuildScene();
    Look(198.0f, 168.0f, 90.0f, 1);
    battle().groupSelection = 0;
    std::vector<uint16_t> sheet;
    const platform::Surface565& f = app().Frame();
    for (uint8_t setup : {1, 0}) {
        battle().inSetup = setup;
        DrawView();
        SCOPED_TRACE(int(setup));
        // The tank's base beside its hull, in the colour of the phase.
        const uint16_t wanted = setup ? app().MakePixel(43, 64, 184) : app().MakePixel(0, 255, 0);
        const float half = UnitBaseHalfSize(1) * tank->GetTypeRecord(2).size * 1.8f;
        EXPECT_TRUE(NearPixel(BaseBeside(*tank, 0.85f * half, -0.85f * half), wanted));
        // The selected unit's frame: yellow somewhere around its figures.
        int32_t sx = 0, sy = 0;
        EXPECT_TRUE(ScreenOf(selected->x, selected->y, Ground(selected->x, selected->y), sx, sy));
        bool framed = false;
        for (int32_t x = sx; x < sx + 200 && x < 800 && !framed; ++x)
            framed = PixelAt(x, sy) == app().MakePixel(255, 255, 50);
        EXPECT_TRUE(framed);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                sheet.push_back(
                    f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.pitch) + static_cast<size_t>(x)]);
    }
    // A band being dragged over the banded squad: its frame in the band colour.
    battle().groupSelection = 1;
    game().SetScreenMode(14);
    DrawView();
    int32_t bx = 0, by = 0;
    EXPECT_TRUE(ScreenOf(banded->x, banded->y, Ground(banded->x, banded->y), bx, by));
    bool cyan = false;
    for (int32_t x = bx; x < bx + 200 && x < 800 && !cyan; ++x)
        cyan = PixelAt(x, by) == app().MakePixel(0, 200, 255);
    EXPECT_TRUE(cyan);
    EXPECT_TRUE(WritePng565("units.png", sheet.data(), 800, 1200, 800));
}

} // namespace
