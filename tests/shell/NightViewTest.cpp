// The night battles as a player sees them: from the highest view the field and the country round it
// lie in the same night, so that the field does not read as a hole in a brighter land; and the
// player's own men stand out from the dark ground they are on from the usual view levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/OptionBytes.h"
#include "framework/Folders.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "support/PngWriter.h"
#include "support/SceneFrame.h"
#include "units/Unit.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int32_t kHighestLevel = 8;
// Brightness (0..255) by which the lighter part of the player's men stands above the night ground.
constexpr double kStandsOut = 15.0;

// A 5-6-5 pixel's brightness, 0..255: the mean of its three channels.
double Brightness(uint16_t p)
{
    return ((p >> 11 & 31) * 255.0 / 31 + (p >> 5 & 63) * 255.0 / 63 + (p & 31) * 255.0 / 31) / 3.0;
}

} // namespace

class NightViewTest : public GameFixture {
  protected:
    void SetUp() override { Open(kWidth, kHeight); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // The shipped battle with its pictures, against the computer, every unit in plain sight, its
    // scene drawn over the whole screen.
    Battlefield& Load(const std::string& name)
    {
        Game& game = StartToMainScreen();
        Minimise();
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        const std::filesystem::path file =
            std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios" / (name + ".qve");
        Battle* battle = OpenAgainstTheComputerInPlainSight(game, file.string());
        EXPECT_NE(battle, nullptr) << name;
        Battlefield& map = *Battlefield::Current();
        map.SetViewState(Battlefield::kViewDrawn);
        map.SetViewPane(nullptr);
        return map;
    }

    static void Aim(Battlefield& map, float x, float y, float heading, int32_t level)
    {
        for (int side = 0; side < 2; ++side)
            map.SetCamera(side, x, y, heading, level);
        map.InvalidateView();
    }

    std::vector<uint16_t> Draw(Battlefield& map, const char* picture)
    {
        std::vector<uint16_t> frame = DrawSceneFrame(map);
        if (picture) {
            EXPECT_TRUE(WritePng565(picture, frame.data(), kWidth, kHeight, kWidth));
        }
        return frame;
    }

    // Where a map point shows on the screen for the camera as it stands.
    static bool ScreenOf(float x, float y, float z, int& sx, int& sy)
    {
        return ScreenOfMapPoint(x, y, z, kWidth, kHeight, sx, sy);
    }

    // The mean brightness of a band round the map's outline on the screen (looking straight down,
    // the outline is a rectangle): from inner to outer pixels outside it when inner < outer, or
    // inside it when both are negative.
    static double Band(const std::vector<uint16_t>& frame, int left, int top, int right, int bottom,
                       int inner, int outer)
    {
        double sum = 0;
        int n = 0;
        const int lo = std::min(inner, outer), hi = std::max(inner, outer);
        for (int y = top - hi; y <= bottom + hi; ++y)
            for (int x = left - hi; x <= right + hi; ++x) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                    continue;
                // Pixels out from the outline: positive outside, negative inside.
                const int dx = std::max(left - x, x - right), dy = std::max(top - y, y - bottom);
                const int out = std::max(dx, dy);
                if (out < lo || out > hi)
                    continue;
                sum += Brightness(frame[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)]);
                ++n;
            }
        return n ? sum / n : 0.0;
    }

    struct Bands {
        double far = 0.0, edge = 0.0;
    };
    // The mean brightness of the far country just beyond the map's outline and of the map's edge
    // just inside it, seen from the highest view level over the middle of the map.
    Bands FarCountryAndEdge(Battlefield& map, const char* name, const char* picture)
    {
        const float w = map.WidthMetres(), h = map.HeightMetres();
        Aim(map, w * 0.5f, h * 0.5f, 1.5707964f, kHighestLevel);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        EXPECT_TRUE(ScreenOf(0.0f, 0.0f, 0.0f, x0, y0));
        EXPECT_TRUE(ScreenOf(w, h, 0.0f, x1, y1));
        const std::vector<uint16_t> frame = Draw(map, picture);
        const int left = std::min(x0, x1), right = std::max(x0, x1);
        const int top = std::min(y0, y1), bottom = std::max(y0, y1);
        Bands bands;
        bands.far = Band(frame, left, top, right, bottom, 8, 80);
        bands.edge = Band(frame, left, top, right, bottom, -4, -40);
        std::printf("%s from level %d: far country %.1f, the map's edge %.1f\n", name, kHighestLevel + 1,
                    bands.far, bands.edge);
        return bands;
    }
};

// In fog the frame's fog lies over the field and the country round it alike (at night a grey of
// 0.1): from above, the country round a foggy night field is darker than the same country seen with
// the weather graphics off.
TEST_F(NightViewTest, FromAboveTheCountryRoundAFoggyNightFieldLiesUnderTheFog)
{
    const char* name = "Merrow Wood by Night";
    Battlefield& map = Load(name);
    ASSERT_NE(gBattle, nullptr);
    ASSERT_GE(gBattle->weatherCode, 3);
    ASSERT_LE(gBattle->weatherCode, 5);
    const double fogged = FarCountryAndEdge(map, name, "night-overview-merrow.png").far;
    gGame->SetOption(kOptionWeatherGraphics, 0);
    const double clear = FarCountryAndEdge(map, name, nullptr).far;
    EXPECT_LT(fogged, clear);
}

// Outside the foggy weathers no fog lies over the distant ground, by day or at night: on a clear
// night the country round the field is its picture in the night's light, as the field's ground is
// (the night darkens the pictures as they load), so that from above it is no brighter than the
// field's own edge and the field does not read as a hole.
TEST_F(NightViewTest, FromAboveTheCountryRoundAClearNightFieldIsNoBrighterThanItsEdge)
{
    const char* name = "Vessendorf at Night";
    Battlefield& map = Load(name);
    const Bands bands = FarCountryAndEdge(map, name, "night-overview-vessendorf.png");
    EXPECT_LT(bands.far / bands.edge, 1.05);
    // The country beyond the north edge as a man on the field sees it.
    Aim(map, map.WidthMetres() * 0.5f, map.HeightMetres() - 150.0f, 1.5707964f, 3);
    Draw(map, "night-horizon-vessendorf.png");
}

TEST_F(NightViewTest, ByDayTheCountryRoundTheFieldKeepsItsLight)
{
    const char* name = "Brennet Crossroads";
    Battlefield& map = Load(name);
    const Bands bands = FarCountryAndEdge(map, name, "day-overview-brennet.png");
    EXPECT_GT(bands.far / bands.edge, 1.0);
    Aim(map, map.WidthMetres() * 0.5f, map.HeightMetres() - 150.0f, 1.5707964f, 3);
    Draw(map, "day-horizon-brennet.png");
}

// From the usual view levels at night the player's own men stand out from the ground they are on:
// where a squad stands the picture changes by at least so much from the ground without it.
TEST_F(NightViewTest, TheOwnMenStandOutFromTheNightGround)
{
    Battlefield& map = Load("Merrow Wood by Night");
    gBattle->selectedUnit = nullptr;
    ObjectList& units = gBattle->UnitList();
    Unit* squad = nullptr;
    for (int i = 0; i < units.Count() && !squad; ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kInfantry && unit->IsLocalPlayers() && unit->active)
            squad = unit;
    }
    ASSERT_NE(squad, nullptr);
    for (const int32_t level : {2, 3}) {
        // The camera behind the squad, looking north at it, stood back as far as puts it in the
        // middle of the picture.
        const float heading = 1.5707964f;
        const float z = static_cast<float>(map.GroundHeight(squad->x, squad->y));
        float best = 0.0f;
        int nearest = 1 << 30;
        for (float back = 0.0f; back <= 600.0f; back += 4.0f) {
            Aim(map, squad->x, squad->y - back, heading, level);
            int sx = 0, sy = 0;
            if (ScreenOf(squad->x, squad->y, z, sx, sy) &&
                std::abs(sy - 384) + std::abs(sx - 512) < nearest) {
                nearest = std::abs(sy - 384) + std::abs(sx - 512);
                best = back;
            }
        }
        Aim(map, squad->x, squad->y - best, heading, level);
        int sx = 0, sy = 0;
        ASSERT_TRUE(ScreenOf(squad->x, squad->y, z, sx, sy));
        const std::string picture = "night-own-squad-level-" + std::to_string(level + 1) + ".png";
        const std::vector<uint16_t> with = Draw(map, picture.c_str());
        const float x = squad->x;
        squad->x = -1000.0f;
        const std::vector<uint16_t> without = Draw(map, nullptr);
        squad->x = x;
        // The squad's pixels are those its drawing changed; the lighter part of the men (their
        // brightest quarter) against the ground they hide.
        std::vector<double> men;
        double ground = 0;
        for (int y = std::max(0, sy - 120); y < std::min(kHeight, sy + 60); ++y)
            for (int px = std::max(0, sx - 120); px < std::min(kWidth, sx + 120); ++px) {
                const size_t i = static_cast<size_t>(y) * kWidth + static_cast<size_t>(px);
                if (with[i] == without[i])
                    continue;
                men.push_back(Brightness(with[i]));
                ground += Brightness(without[i]);
            }
        ASSERT_GT(men.size(), 8u) << "the squad shows at level " << level + 1;
        ground /= static_cast<double>(men.size());
        std::sort(men.begin(), men.end());
        const double lighter = men[men.size() * 3 / 4];
        std::printf("level %d: %zu pixels of the squad, the lighter quarter from %.1f, the ground %.1f\n",
                    level + 1, men.size(), lighter, ground);
        EXPECT_GT(lighter - ground, kStandsOut) << "level " << level + 1;
    }
}
