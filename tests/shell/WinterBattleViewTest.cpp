// A battle fought in the snow (Hollin Forest, December 1944) shows winter wherever the battle's
// own ground is meant: the panel's picture of the field lies under snow, the battle view draws its
// brush as the snow around it, and no seam between the pictures laid over the ground lets the snow
// show through the roads and woods. KESTRIN_WINTER_PNG names a file to look at the last frame in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PlayersView.h"
#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/Folders.h"
#include "framework/PicturePane.h"
#include "framework/PictureResource.h"
#include "map/Battlefield.h"
#include "shell/UnitInfoPanel.h"
#include "support/PngWriter.h"
#include "support/SceneFrame.h"
#include "units/Unit.h"

namespace {

class WinterBattleViewTest : public ShippedGameFixture {
  protected:
    WinterBattleViewTest() : ShippedGameFixture(1280, 1024) {}

    // Hollin Forest against the computer as the side given, through the side's plate, the play
    // mode and the side's briefing, as the screens go, with the game's own pictures.
    void OpenHollinForestAs(Game& game, int32_t side)
    {
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        const Shipped* it = ShippedNamed("Hollin Forest");
        ASSERT_NE(it, nullptr);
        ASSERT_TRUE(LoadAsFromTheList(game, it->path));
        game.HandleCommand(109 + side);
        game.HandleCommand(111);
        for (int i = 0; i < 3 && !(gBattle && gBattle->controlPanel); ++i)
            game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        Step(10);
    }

    // The whole screen as the next frame draws it.
    const platform::Surface565& DrawnFrame()
    {
        gBattle->GetBattlefield()->InvalidateView();
        app().RootPane()->Invalidate();
        app().DrawFrame();
        const platform::Surface565& frame = app().Frame();
        if (const char* path = std::getenv("KESTRIN_WINTER_PNG"))
            WritePng565(path, frame.Row(0), frame.width, frame.height, frame.pitch);
        return frame;
    }
};

// 8-bit channels of a 16-bit pixel.
struct Rgb {
    int r, g, b;
    explicit Rgb(uint16_t p)
        : r(((p >> 11) & 31) * 255 / 31), g(((p >> 5) & 63) * 255 / 63), b((p & 31) * 255 / 31)
    {
    }
    int Sum() const { return r + g + b; }
    // The green of grass or summer leaves: green above red and well above blue.
    bool Green() const { return g >= r && g - b >= 20; }
};

} // namespace

// The shipped winter battle's panel shows the field under snow (the scenario's picture code, which
// the panel adds to 2430): snow below the horizon, no green.
TEST_F(WinterBattleViewTest, ThePanelShowsTheFieldUnderSnow)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenHollinForestAs(game, kAxisPlayer));
    auto* panel = dynamic_cast<UnitInfoPanel*>(gBattle->statusPanel);
    ASSERT_NE(panel, nullptr);
    PicturePane* field = panel->ConditionPane(0);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->Picture(), nullptr);
    EXPECT_EQ(field->Picture()->Number(), 2430u + static_cast<uint32_t>(gBattle->Region()));
    EXPECT_EQ(field->Picture()->Number(), 2436u);
    const platform::Surface565& frame = DrawnFrame();
    const Rect r = field->GetBounds();
    // The ground: the lower third of the picture, inside its border.
    int light = 0, green = 0, pixels = 0;
    for (int y = r.top + (r.bottom - r.top) * 2 / 3; y < r.bottom - 2; ++y)
        for (int x = r.left + 2; x < r.right - 2; ++x) {
            const Rgb p(frame.Row(y)[x]);
            light += p.Sum() >= 3 * 190 ? 1 : 0;
            green += p.Green() ? 1 : 0;
            ++pixels;
        }
    ASSERT_GT(pixels, 500);
    EXPECT_GT(2 * light, pixels) << "the field's ground is not snow";
    EXPECT_EQ(green, 0);
}

// Hollin Forest's brush west of the forest (the map's field from 380 to 470 m east, 100 to 300 m
// north) lies under the snow: seen from the Axis's opening view, the ground there is drawn as the
// snow around it, not in the green of a summer field.
TEST_F(WinterBattleViewTest, AFieldInTheSnowIsDrawnAsTheSnowAroundIt)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenHollinForestAs(game, kAxisPlayer));
    Battlefield& map = *gBattle->GetBattlefield();
    const platform::Surface565& frame = DrawnFrame();
    int seen = 0, green = 0, snow = 0;
    for (float x = 385.0f; x <= 465.0f; x += 5.0f)
        for (float y = 105.0f; y <= 295.0f; y += 5.0f) {
            int sx = 0, sy = 0;
            if (!ScreenOfMapPoint(x, y, static_cast<float>(map.GroundHeight(x, y)), frame.width, frame.height,
                                  sx, sy))
                continue;
            const Rgb p(frame.Row(sy)[sx]);
            ++seen;
            green += p.Green() ? 1 : 0;
            snow += p.Sum() >= 3 * 190 ? 1 : 0;
        }
    ASSERT_GT(seen, 100) << "the field is out of the opening view";
    // Its bushes still stand green above the snow.
    EXPECT_LT(2 * green, seen);
    EXPECT_GT(2 * snow, seen);
}

// The snow ground shows through no crack between the roads' and the woods' pictures where one
// 80-metre block of them meets the next: a light pixel between two darker ones, across or down,
// is the snow seen through a seam one pixel wide.
TEST_F(WinterBattleViewTest, NoSeamShowsTheSnowThroughTheRoadsAndWoods)
{
    Game& game = StartToMainScreen();
    int seams = 0;
    for (int32_t side : {kAxisPlayer, kAlliedPlayer}) {
        ASSERT_NO_FATAL_FAILURE(OpenHollinForestAs(game, side));
        Battlefield& map = *gBattle->GetBattlefield();
        for (int32_t level : {1, 2, 3, 4}) {
            map.SetCameraLevel(level);
            const platform::Surface565& frame = DrawnFrame();
            // The 3-D view above the control panel.
            const int bottom = gBattle->controlPanel->GetBounds().top;
            // Road and wood floor: the two pictures laid over the snow, brown and grey-brown.
            const auto laid = [](uint16_t q) {
                const Rgb c(q);
                return c.Sum() >= 3 * 50 && c.Sum() < 3 * 150 && c.r >= c.b && c.r - c.b <= 80 &&
                       c.g <= c.r + 6 && c.r - c.g <= 30;
            };
            // A seam is a line: twelve light pixels in a row, each between two laid ones.
            const auto seamAt = [&](int x, int y, int dx, int dy) {
                if (Rgb(frame.Row(y)[x]).Sum() < 3 * 190)
                    return false;
                return laid(frame.Row(y - dy)[x - dx]) && laid(frame.Row(y + dy)[x + dx]);
            };
            int across = 0, down = 0;
            for (int y = 1; y < bottom - 1; ++y) {
                int run = 0;
                for (int x = 1; x < frame.width - 1; ++x) {
                    run = seamAt(x, y, 0, 1) ? run + 1 : 0;
                    across += run == 12 ? 1 : 0;
                }
            }
            for (int x = 1; x < frame.width - 1; ++x) {
                int run = 0;
                for (int y = 1; y < bottom - 1; ++y) {
                    run = seamAt(x, y, 1, 0) ? run + 1 : 0;
                    down += run == 12 ? 1 : 0;
                }
            }
            seams += across + down;
        }
    }
    // A window's sill or the snow between two trunks may read as one or two.
    EXPECT_LE(seams, 3);
}

// The snow runs on where one 80-metre block of ground meets the next: with the camera brought by
// "+" to a Panther standing in the open snow on a block's edge (510 m east, 480 m north) and
// brought to the third view level (key 3), the edge runs down the middle of the view, and the columns either
// side of it differ no more than neighbouring columns of snow elsewhere.
TEST_F(WinterBattleViewTest, TheSnowRunsOnAcrossTheBlocksEdgeDownTheMiddle)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenHollinForestAs(game, kAxisPlayer));
    Unit* panther = nullptr;
    for (int i = 0; i < 40 && !panther; ++i) {
        Type('+');
        Pump();
        Step(20);
        Unit* s = gBattle->selectedUnit;
        if (s && s->x == 510.0f && s->y == 480.0f)
            panther = s;
    }
    ASSERT_NE(panther, nullptr);
    Type('3');
    Pump();
    Step(20);
    Battlefield& map = *gBattle->GetBattlefield();
    // Key 3 is the third view level, level 2 counted from 0.
    ASSERT_EQ(map.ViewLevel(Battlefield::ViewedSide()), 2);
    const platform::Surface565& frame = DrawnFrame();
    // The edge's column, and the snow in front of the Panther: the lowest 240 rows of the view.
    int edge = -1, sy = 0;
    ASSERT_TRUE(ScreenOfMapPoint(510.0f, 480.0f, static_cast<float>(map.GroundHeight(510.0f, 480.0f)),
                                 frame.width, frame.height, edge, sy));
    const int bottom = gBattle->controlPanel->GetBounds().top - 10, top = bottom - 240;
    ASSERT_GT(bottom - top, 100);
    // Mean difference in light between column x and column x + 1 down the snow.
    const auto step = [&](int x) {
        double sum = 0;
        for (int y = top; y < bottom; ++y)
            sum += std::abs(Rgb(frame.Row(y)[x]).Sum() - Rgb(frame.Row(y)[x + 1]).Sum());
        return sum / (bottom - top);
    };
    double across = 0, elsewhere = 0;
    int columns = 0;
    for (int x = edge - 60; x < edge + 60; ++x) {
        if (std::abs(x - edge) <= 8) {
            across = std::max(across, step(x));
        } else {
            elsewhere += step(x);
            ++columns;
        }
    }
    elsewhere /= columns;
    EXPECT_LT(across, 2.5 * elsewhere) << "a seam near column " << edge;
}
