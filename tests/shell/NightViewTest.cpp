// The night battles as a player sees them: from the highest view the field and the country round it
// lie in the same night, so that the field does not read as a hole in a brighter land; and every
// unit, the player's own and the enemy's, takes the night's one colour scale. A battle at dawn
// takes the dim, cold light before sunrise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/OptionBytes.h"
#include "framework/BmpReader.h"
#include "framework/Folders.h"
#include "framework/PictureResource.h"
#include "map/Battlefield.h"
#include "platform/Texture.h"
#include "render/Renderer.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "support/PngWriter.h"
#include "support/SceneFrame.h"
#include "units/TestUnit.h"
#include "units/Unit.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int32_t kHighestLevel = 8;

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
        for (SideNumber side : kSideNumbers)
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

namespace {

// A unit that notes the colour scale the renderer holds when it is set up for the battle screen.
class ScaleNotingUnit : public TestUnit {
  public:
    void InitialiseForType() override
    {
        TestUnit::InitialiseForType();
        if (gRenderer)
            noted = gRenderer->colorScale[0];
    }
    float noted = -1.0f;
};

} // namespace

// Loading the battle's graphics at night sets every unit up under the one colour scale of the
// night and the weather, the player's own men as the enemy's: the player finds his men at night by
// the bases and markers drawn for them, not by a brighter colour.
TEST_F(NightViewTest, EveryUnitTakesTheNightsOneColourScale)
{
    Load("Merrow Wood by Night");
    Battle& battle = *gBattle;
    ASSERT_EQ(battle.lightCondition, 3);
    auto* own = new ScaleNotingUnit;
    auto* enemy = new ScaleNotingUnit;
    own->side = SideByte(1);
    enemy->side = SideByte(0);
    battle.AddUnit(own);
    battle.AddUnit(enemy);
    ASSERT_NE(own->IsLocalPlayers(), enemy->IsLocalPlayers());
    ASSERT_TRUE(battle.LoadGraphics(false));
    EXPECT_GT(own->noted, 0.0f);
    EXPECT_LT(own->noted, 1.0f) << "the night darkens the units";
    EXPECT_FLOAT_EQ(enemy->noted, own->noted);
}

namespace {

struct LightChannels {
    double r = 0.0, g = 0.0, b = 0.0;
};

// The mean of each channel, 0..1, of a picture as its file holds it.
LightChannels MeanOfPictureFile(uint32_t number)
{
    std::string path;
    EXPECT_TRUE(FindBitmapFile(number, path)) << number;
    BmpImage image;
    EXPECT_EQ(ReadBmpFile(path.c_str(), image), BmpResult::Ok) << path;
    LightChannels sum;
    for (uint32_t p : image.pixels) {
        sum.r += (p >> 16 & 0xFF) / 255.0;
        sum.g += (p >> 8 & 0xFF) / 255.0;
        sum.b += (p & 0xFF) / 255.0;
    }
    const double n = image.pixels.empty() ? 1.0 : static_cast<double>(image.pixels.size());
    return {sum.r / n, sum.g / n, sum.b / n};
}

// The mean of each channel, 0..1, of a texture as the battle loaded it.
LightChannels MeanOfTexels(const platform::Texture& texture)
{
    LightChannels sum;
    const size_t n = static_cast<size_t>(texture.Width()) * static_cast<size_t>(texture.Height());
    for (size_t i = 0; i < n; ++i) {
        const uint16_t t = texture.Texels()[i];
        sum.r += (t >> 10 & 31) / 31.0;
        sum.g += (t >> 5 & 31) / 31.0;
        sum.b += (t & 31) / 31.0;
    }
    const double count = n == 0 ? 1.0 : static_cast<double>(n);
    return {sum.r / count, sum.g / count, sum.b / count};
}

} // namespace

// The first battle of The Drummond Road goes in at dawn. The country round its field, as it loads,
// against its picture: a quarter darker or more, its blue kept better than its red, as in the cold
// light before sunrise.
TEST_F(NightViewTest, TheDawnBattleIsDrawnInADimColdLight)
{
    Game& game = StartToMainScreen();
    Minimise();
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    const std::filesystem::path path =
        std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios" / "The Drummond Road.qvf";
    Battle* battle = OpenAgainstTheComputerInPlainSight(game, path.string());
    ASSERT_NE(battle, nullptr);
    ASSERT_EQ(battle->lightCondition, 0) << "the first battle goes in at dawn";
    const PictureResource* ground = battle->GetBattlefield()->DistantGroundTexture();
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->GetTexture(), nullptr);
    const LightChannels drawn = MeanOfPictureFile(ground->Number());
    const LightChannels loaded = MeanOfTexels(*ground->GetTexture());
    const double r = loaded.r / drawn.r, g = loaded.g / drawn.g, b = loaded.b / drawn.b;
    std::printf("the country round the dawn field keeps %.2f of its red, %.2f of its green, %.2f of its "
                "blue\n",
                r, g, b);
    EXPECT_LT((r + g + b) / 3.0, 0.75) << r << " " << g << " " << b;
    EXPECT_GT(b, r + 0.08) << r << " " << g << " " << b;
}
