/*
 * Loads a saved battle, lets the opponent code place the Allied units in their setup zones, and
 * checks that nearly all of them land where they may stand. It then draws the result as a PNG. The
 * test runs in one line: cell ratings for the first unit are taken before any placement, the
 * placements follow, and the move decision works from the placed positions. Units are shifted far
 * off the map beforehand, and that large x is what later steps read as "not placed". The drawing
 * is layered, so cells must be filled before the dots, routes and crosses that lie on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "framework/Array2D.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "opponent/FortificationPlacement.h"
#include "opponent/MovePlanning.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/SetupPlacement.h"
#include "opponent/StandingState.h"
#include "opponent/UnitOperations.h"
#include "support/PngWriter.h"
#include "tests/shell/GameFixture.h"
#include "units/Unit.h"

namespace {

// Pixels a 20-m cell takes in the picture.
constexpr int kCellPixels = 8;

// Packs 8-bit channels into 5-6-5 by dropping the low bits: (255, 0, 255) gives 31, 0 and 31,
// which is 0xF81F. Nothing is clamped, so a channel outside 0 to 255 would spill into its
// neighbours; the shades worked out below stay inside that range.
uint16_t Rgb(int r, int g, int b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The first shipped battle the build made, by name.
std::string FirstShippedBattle()
{
    std::vector<std::string> files;
    const std::filesystem::path from = std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios";
    // Iterating a missing directory would throw; the empty string instead lets the test stop with
    // its own message.
    if (!std::filesystem::exists(from))
        return {};
    for (const auto& entry : std::filesystem::directory_iterator(from))
        if (entry.path().extension() == ".qve")
            files.push_back(entry.path().string());
    // Directory order is unspecified, so sorting is what makes the same battle come first on each
    // run.
    std::sort(files.begin(), files.end());
    return files.empty() ? std::string() : files.front();
}

// A 5-6-5 pixel buffer drawn in coordinates whose origin is the bottom left. The drawing methods
// all go through Put, which clips and flips, so they may run past the edges without checks of
// their own.
class Picture {
  public:
    Picture(int width, int height) : width_(width), height_(height), pixels_(width * height, 0) {}
    // Cell (i, j) with y growing up the picture, as on the map.
    void FillCell(int i, int j, uint16_t colour)
    {
        for (int dx = 0; dx < kCellPixels; ++dx)
            for (int dy = 0; dy < kCellPixels; ++dy)
                Put(i * kCellPixels + dx, j * kCellPixels + dy, colour);
    }
    void OutlineCell(int i, int j, uint16_t colour)
    {
        // Running from -1 to kCellPixels puts the frame one pixel outside the cell, corners
        // included, so the cell's own colour stays whole. Filling a neighbouring cell afterwards
        // would erase that side of the frame.
        for (int d = -1; d <= kCellPixels; ++d) {
            Put(i * kCellPixels + d, j * kCellPixels - 1, colour);
            Put(i * kCellPixels + d, j * kCellPixels + kCellPixels, colour);
            Put(i * kCellPixels - 1, j * kCellPixels + d, colour);
            Put(i * kCellPixels + kCellPixels, j * kCellPixels + d, colour);
        }
    }
    // A dot of the given radius at a map point, with a dark rim.
    void Dot(float x, float y, int radius, uint16_t colour)
    {
        // A cell is 20 m and 8 pixels, so x = 310 m falls at pixel 124.
        const int px = static_cast<int>(x / 20.0f * kCellPixels);
        const int py = static_cast<int>(y / 20.0f * kCellPixels);
        for (int dx = -radius - 1; dx <= radius + 1; ++dx)
            for (int dy = -radius - 1; dy <= radius + 1; ++dy) {
                // The dot is square: radius 2 gives a 5 by 5 centre and, with the rim, 7 by 7
                // pixels.
                const bool rim = std::abs(dx) > radius || std::abs(dy) > radius;
                Put(px + dx, py + dy, rim ? Rgb(0, 0, 0) : colour);
            }
    }
    // A straight line between two map points.
    void Line(float x0, float y0, float x1, float y1, uint16_t colour)
    {
        const float scale = kCellPixels / 20.0f;
        // Counts the pixels along the longer axis and adds one, so each step moves less than a
        // pixel and leaves no gap: 100 m is 40 pixels in 41 steps. The added one also keeps the
        // division below from being by zero when both ends coincide.
        const float steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) * scale + 1.0f;
        for (int k = 0; k <= static_cast<int>(steps); ++k) {
            const float t = static_cast<float>(k) / steps;
            Put(static_cast<int>((x0 + (x1 - x0) * t) * scale),
                static_cast<int>((y0 + (y1 - y0) * t) * scale), colour);
        }
    }
    void Cross(float x, float y, uint16_t colour)
    {
        const int px = static_cast<int>(x / 20.0f * kCellPixels);
        const int py = static_cast<int>(y / 20.0f * kCellPixels);
        for (int d = -5; d <= 5; ++d) {
            Put(px + d, py + d, colour);
            Put(px + d, py - d, colour);
        }
    }
    bool Save(const std::string& path) const
    {
        return WritePng565(path, pixels_.data(), width_, height_, width_);
    }

  private:
    void Put(int x, int y, uint16_t colour)
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        // Rows are stored from the top down, so y is flipped: in a picture 240 high, y = 0 goes to
        // row 239.
        pixels_[static_cast<size_t>((height_ - 1 - y) * width_ + x)] = colour;
    }
    int width_;
    int height_;
    std::vector<uint16_t> pixels_;
};

class SetupPlacementPictureTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }
};

// Decides who joins the group to be placed. The share of placed units is measured against this
// group alone, so widening the test here also changes what the nine-in-ten check demands.
bool Placeable(Unit& unit)
{
    return unit.active && (unit.kind == Unit::kInfantry || unit.kind == Unit::kVehicle) &&
           !unit.IsPassenger(false) && unit.setupZone != 7;
}

} // namespace

// The computer's side of a shipped battle sets up in its zone: the zone shaded by how the first
// unit rates each cell, the units where they were placed, the other side's units and the flags;
// then the move decision of the unit nearest the enemy, with the route to the cell it chooses.
TEST_F(SetupPlacementPictureTest, TheComputerSideSetsUpOnAShippedBattle)
{
    const std::string path = FirstShippedBattle();
    ASSERT_FALSE(path.empty()) << "no shipped battle in " << KESTRIN_PROGRAM_DIR;
    Game& game = StartToMainScreen();
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 5));
    // Seeded before the battle is read, so that draws made while loading, placing or rating start
    // from the same state on each run.
    SeedRandom(1944);
    ASSERT_TRUE(game.ReadSavedGame(in, nullptr));
    in.Close();
    Battle& battle = *gBattle;
    Battlefield& map = *battle.GetBattlefield();
    gPlannedSide = kAlliedSide;
    gSideCodeIsOpponent = battle.sideCode != 1 && battle.sideCode != 2;

    // The side's units wait off the map in one group, as the deployment step leaves them.
    if (!battle.planGroups[kAlliedSide]) {
        battle.planGroups[kAlliedSide] = new ObjectList;
        battle.planGroups[kAlliedSide]->Initialize();
    }
    auto* group = new PlanGroup;
    battle.planGroups[kAlliedSide]->Append(group);
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (SideNumberOf(unit->side) == gPlannedSide && Placeable(*unit)) {
            group->Append(unit);
            // An x of 0 or more ends at 99999 or beyond, which is the mark for a unit without a
            // place: 310 becomes 100309. The checks against 99999 below depend on this shift.
            unit->SetPosition(unit->x + 99999.0f, unit->y);
        }
    }
    ASSERT_GT(group->Count(), 0);

    Array2D sightMap;
    ASSERT_TRUE(
        sightMap.Allocate(2, static_cast<uint32_t>(map.Width()), static_cast<uint32_t>(map.Height())));
    sightMap.Clear();

    // How the first unit rates the middle of each cell of its zone.
    auto* first = static_cast<Unit*>(group->GetAt(0));
    // Stored column by column, i * height + j: on a map 30 cells high, cell (2, 5) is entry 65.
    // Cells outside the first unit's zone keep -1e30, which the drawing tells from a real rating
    // by comparing with -1e29.
    std::vector<float> rating(static_cast<size_t>(map.Width() * map.Height()), -1e30f);
    float best = 0.0f;
    {
        // Brackets the trial ratings: Restore() runs after the last of them and before the first
        // real placement.
        StandingState standing(*first);
        const bool support = first->HasFiringWeapon(false, true);
        for (int i = 0; i < map.Width(); ++i)
            for (int j = 0; j < map.Height(); ++j) {
                if (!IsUnitZoneCode(*first, map.Cell(i, j).flags >> kCellZoneShift))
                    continue;
                // Half a cell is added to reach the middle, so i = 3 is rated at 70 m.
                const float r =
                    RateSetupPosition(first, sightMap, (i + 0.5f) * 20.0f, (j + 0.5f) * 20.0f, support,
                                      first->IsArtillerySpotter(), IsFightingUnit(*first, false));
                rating[static_cast<size_t>(i * map.Height() + j)] = r;
                best = std::max(best, r);
            }
        standing.Restore();
    }

    int placed = 0;
    for (int k = 0; k < group->Count(); ++k) {
        auto* unit = static_cast<Unit*>(group->GetAt(k));
        PlaceUnitInSetupZone(unit, sightMap, false);
        // Still at the shifted x, so no place was found; its cell index would lie far outside the
        // map.
        if (unit->x >= 99999.0f)
            continue;
        ++placed;
        // Every placed unit stands in its own zone, where it may stand.
        const int zone =
            map.Cell(static_cast<int>(unit->x / 20.0f), static_cast<int>(unit->y / 20.0f)).flags >>
            kCellZoneShift;
        EXPECT_TRUE(IsUnitZoneCode(*unit, zone)) << unit->x << ", " << unit->y;
        EXPECT_TRUE(unit->CanEnter(unit->x, unit->y, 1)) << unit->x << ", " << unit->y;
    }
    // Nine tenths in whole numbers, without rounding: of 40 units at least 36 must be placed.
    EXPECT_GE(placed * 10, group->Count() * 9) << "nearly every unit finds a place";
    std::printf("%s: %d of %d units placed (side code %d, edges %d %d %d %d)\n", path.c_str(), placed,
                group->Count(), battle.sideCode, battle.edgeOwner[0], battle.edgeOwner[1],
                battle.edgeOwner[2], battle.edgeOwner[3]);

    Picture picture(map.Width() * kCellPixels, map.Height() * kCellPixels);
    double low = 1e30;
    double high = -1e30;
    for (int i = 0; i < map.Width(); ++i)
        for (int j = 0; j < map.Height(); ++j) {
            const double h = map.GroundHeight((i + 0.5f) * 20.0f, (j + 0.5f) * 20.0f);
            low = std::min(low, h);
            high = std::max(high, h);
        }
    for (int i = 0; i < map.Width(); ++i)
        for (int j = 0; j < map.Height(); ++j) {
            const float cx = (i + 0.5f) * 20.0f;
            const float cy = (j + 0.5f) * 20.0f;
            const double h = map.GroundHeight(cx, cy);
            // The lowest cell gets 90, the highest 170, and a flat map 130 throughout, which
            // avoids dividing by zero. The offsets below therefore keep each channel between 40
            // and 210.
            const int shade = 90 + static_cast<int>(80.0 * (high > low ? (h - low) / (high - low) : 0.5));
            uint16_t colour = IsPassageTerrain(cx, cy) ? Rgb(shade - 40, shade - 40, shade - 40)
                                                       : Rgb(shade - 20, shade + 10, shade - 50);
            const int zone = map.Cell(i, j).flags >> kCellZoneShift;
            const float r = rating[static_cast<size_t>(i * map.Height() + j)];
            // Tested before the zone number, so a rated cell shows its rating instead of the blue
            // tint of the setup zones.
            if (r > -1e29f) {
                // From dark red (poor) to yellow (the best the first unit finds).
                const float t = best > 0.0f ? std::clamp(r / best, 0.0f, 1.0f) : 0.0f;
                // At t = 0 this is (120, 0, 20) and at t = 1 it is (255, 230, 20). Ratings below
                // zero are clamped to the dark end.
                colour = Rgb(120 + static_cast<int>(135 * t), static_cast<int>(230 * t), 20);
            } else if (zone >= 1 && zone <= 6) {
                colour = Rgb(shade - 40, shade - 20, shade + 40);
            }
            picture.FillCell(i, j, colour);
        }
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (!unit->active || unit->IsPassenger(false) || unit->x >= 99999.0f)
            continue;
        const bool ours = SideNumberOf(unit->side) == gPlannedSide;
        picture.Dot(unit->x, unit->y, unit->kind == Unit::kVehicle ? 2 : 1,
                    ours ? Rgb(255, 255, 255) : Rgb(230, 40, 40));
    }
    if (first->x < 99999.0f)
        picture.OutlineCell(static_cast<int>(first->x / 20.0f), static_cast<int>(first->y / 20.0f),
                            Rgb(0, 255, 255));

    // The move decision of the placed unit nearest the enemy: the cells around it as it rates them
    // (grey to white by rating, dark where it cannot go), the cell it chooses and the route there.
    Unit* mover = nullptr;
    // Compares each placed unit with each active enemy. The strict comparison below keeps the
    // first pair found when distances tie, and no pair at all leaves mover null, which stops the
    // test.
    float nearest = 1e30f;
    for (int k = 0; k < group->Count(); ++k) {
        auto* unit = static_cast<Unit*>(group->GetAt(k));
        if (unit->x >= 99999.0f)
            continue;
        for (int i = 0; i < units.Count(); ++i) {
            auto* enemy = static_cast<Unit*>(units.GetAt(i));
            if (!enemy->active || SideNumberOf(enemy->side) == gPlannedSide)
                continue;
            const float d = std::hypot(enemy->x - unit->x, enemy->y - unit->y);
            if (d < nearest) {
                nearest = d;
                mover = unit;
            }
        }
    }
    ASSERT_NE(mover, nullptr);
    MoveContext context;
    // Filled once for the mover and then shared by all the ratings below, so it must come before
    // them.
    CollectMoveEnemies(*mover, context);
    const int cx = static_cast<int>(mover->x / 20.0f);
    const int cy = static_cast<int>(mover->y / 20.0f);
    struct Rated {
        int i, j;
        float score, x, y;
    };
    std::vector<Rated> rated;
    float top = 0.0f;
    // A square of 9 by 9 cells without the mover's own, which makes 80 ratings.
    for (int dx = -4; dx <= 4; ++dx)
        for (int dy = -4; dy <= 4; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            float px = 0.0f, py = 0.0f;
            Unit* target = nullptr;
            const float score = RateMovePosition(*mover, cx + dx, cy + dy, context, -1.0f, &px, &py, &target);
            rated.push_back({cx + dx, cy + dy, score, px, py});
            top = std::max(top, score);
        }
    // Points into rated, which must not grow from here on or the pointer would dangle.
    const Rated* chosen = nullptr;
    for (const Rated& r : rated) {
        const float t = top > 0.0f ? std::clamp(r.score / top, 0.0f, 1.0f) : 0.0f;
        // Runs from 60 to 255, so even a cell rated at or below zero stays lighter than the 30 of
        // a cell that cannot be entered.
        const int g = 60 + static_cast<int>(195 * t);
        picture.FillCell(r.i, r.j, r.score > -1.0f ? Rgb(g, g, g) : Rgb(30, 30, 30));
        // The strict comparison keeps the earliest cell among equals, in order of dx and then dy.
        if (r.score > -1.0f && (!chosen || r.score > chosen->score))
            chosen = &r;
    }
    picture.Dot(mover->x, mover->y, 2, Rgb(0, 255, 255));
    // A best score of zero or less counts as no better cell: nothing is outlined, no route is
    // asked for, and the printed line says "none better".
    if (chosen && chosen->score > 0.0f) {
        picture.OutlineCell(chosen->i, chosen->j, Rgb(255, 0, 255));
        // Taken before routing, so the drawn route begins where the mover stood when the cells
        // were rated.
        const float fromX = mover->x, fromY = mover->y;
        if (RouteUnitToPoint(*mover, chosen->x, chosen->y, true, false, nullptr)) {
            float lastX = fromX, lastY = fromY;
            // Each leg starts where the last one ended, the first at the mover itself.
            for (int w = 0; w < mover->waypointCount; ++w) {
                picture.Line(lastX, lastY, mover->waypoints[w].x, mover->waypoints[w].y, Rgb(0, 255, 255));
                lastX = mover->waypoints[w].x;
                lastY = mover->waypoints[w].y;
            }
            EXPECT_GT(mover->waypointCount, 0);
        }
    }
    std::printf("move decision of the unit %.0f m from the enemy: best cell %s (%d cells rated)\n", nearest,
                chosen && chosen->score > 0.0f ? "found" : "none better", static_cast<int>(rated.size()));
    ObjectList& flags = battle.ObjectiveFlags();
    for (int f = 0; f < flags.Count(); ++f) {
        auto* flag = static_cast<ObjectiveFlag*>(flags.GetAt(f));
        picture.Cross(flag->x, flag->y, Rgb(255, 0, 255));
    }
    // The name is relative, so the picture lands in the working directory of the test run.
    EXPECT_TRUE(picture.Save("setup-placement.png"));
}
