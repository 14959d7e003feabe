// Pictures for a person to look at, kept beside the tests: set-up zones seen by each side, victory
// flags upright and lying flat, tapes over a ridge, landmark names at the view's edges, rain at
// dusk and a blizzard. Each picture is also compared with the same view without what it shows, so
// a play aid that stops drawing fails here and does not just leave a picture of bare ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "map/NamedPoint.h"
#include "map/SceneFixture.h"
#include "platform/Clock.h"
#include "shell/GameOptions.h"

namespace {

// A test takes a bare view with Shoot, puts the play aid on the map, takes the view again from the
// same camera and gives both to Differing. SetUp switches the flags, landmarks and weather
// graphics on, so a test that wants a view without one of them has to switch it off itself.
class PlayAidsPicturesTest : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Nothing in these tests advances the clock, so both views of a comparison see the same
        // time. With a running clock, whatever moves with time could count as a difference.
        platform::SetManualClock(true, 100000);
        // The waves add or take at most 12 and the tilt adds 0.2 for each step in x, so heights
        // stay between 8 and about 52. At x = 50 the tilt alone lifts the ground by 10.
        UseMap(100, 100, [](int x, int y) {
            return 20.0f + 12.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f) + 0.2f * static_cast<float>(x);
        });
        map().LoadGraphics();
        game().SetOption(kOptionWeatherGraphics, 2);
        game().SetOption(kViewVictoryFlags, 1);
        game().SetOption(kOptionLandmarks, 1);
    }
    void TearDown() override
    {
        // The graphics go while the base fixture still has its map. The manual clock is set
        // outside the fixture and would stay on for later tests if it were not switched off here.
        map().FreeGraphics();
        platform::SetManualClock(false, 0);
        SceneFixture::TearDown();
    }
    // Draws the view and writes it under the name (none: only kept); returns its pixels.
    std::vector<uint16_t> Shoot(const char* name, float x, float y, float yaw, int level,
                                void (*extra)(Battlefield&) = nullptr)
    {
        map().LoadSceneTextures();
        Look(x, y, yaw, level);
        // Magenta marks what the scene leaves unpainted, so a gap in the picture stands out.
        ClearFrame(app().MakePixel(255, 0, 255));
        EXPECT_TRUE(renderer().BeginFrame());
        map().DrawScene();
        // The extra drawing works in map coordinates, so the scene's camera is set up again for it
        // once DrawScene is done.
        if (extra) {
            map().SetUpSceneCamera();
            extra(map());
        }
        // Labels come after both the scene and the extra drawing, and the flush comes before the
        // frame's pixels are read.
        renderer().DrawQueuedLabels();
        device().Flush();
        const platform::Surface565& f = app().Frame();
        if (name) {
            EXPECT_TRUE(WritePng565(name, f.pixels, f.width, f.height, f.pitch)) << name;
        }
        std::vector<uint16_t> pixels;
        // Rows are copied one by one because the pitch can be larger than the width. The result
        // holds exactly width x height pixels without padding, which lets Differing compare by
        // index.
        for (int row = 0; row < f.height; ++row) {
            const uint16_t* line = f.Row(row);
            pixels.insert(pixels.end(), line, line + f.width);
        }
        return pixels;
    }
    // How many pixels two views of the same size tell apart.
    static int Differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
    {
        // An ASSERT cannot be used in a function that returns a value, so the loop below also
        // stops at the shorter of the two views if the sizes differ.
        EXPECT_EQ(a.size(), b.size());
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] != b[i] ? 1 : 0;
        return n;
    }
    // A play aid shows as at least this many changed pixels of the 640 by 480 view.
    static constexpr int kSeen = 400;
    // Both corners are included: (40, 40) to (47, 45) is 8 x 6 = 48 cells. The whole flag byte is
    // replaced, so other flags of these cells are cleared, and where two zones overlap the later
    // call wins.
    void Zone(int x0, int y0, int x1, int y1, int code)
    {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                map().Cell(x, y).flags = static_cast<uint8_t>(code << kCellZoneShift);
    }
};

TEST_F(PlayAidsPicturesTest, ZonesSeenByEachSide)
{
    // Set-up is switched on before the bare view, so that the zones alone tell the two views
    // apart.
    battle().inSetup = 1;
    game().SetViewingSide(0);
    const auto bare = Shoot(nullptr, 900.0f, 700.0f, 90.0f, 3);
    Zone(40, 40, 47, 45, 4);
    Zone(48, 40, 50, 45, 5);
    Zone(44, 46, 46, 48, 4);
    Zone(40, 55, 52, 58, 1);
    Zone(53, 55, 55, 60, 2);
    Zone(40, 59, 44, 62, 3);
    const auto zoned = Shoot("zones-side0.png", 900.0f, 700.0f, 90.0f, 3);
    EXPECT_GT(Differing(bare, zoned), kSeen) << "the zones show";
    // This view and the one for side 1 are only written for looking at; their pixels are not
    // compared.
    Shoot("zones-side0-above.png", 950.0f, 1000.0f, 90.0f, 6);
    game().SetViewingSide(1);
    // The angle here is in radians: 1.5707963 is the 90 degrees given to Shoot on the next line.
    map().SetCamera(kAlliedSide, 900.0f, 950.0f, 1.5707963f, 3);
    Shoot("zones-side1.png", 900.0f, 950.0f, 90.0f, 3);
}

TEST_F(PlayAidsPicturesTest, FlagsUprightAndFlat)
{
    const struct {
        float x, y;
        int size, owner;
        uint8_t neutral, first, second;
    } flags[] = {{960, 1000, 0, 0, 0, 0, 0},
                 {1000, 1010, 1, 5, 0, 1, 1},
                 {1040, 1000, 0, 0, 1, 0, 0},
                 {980, 1060, 1, 6, 1, 1, 0},
                 {1030, 1060, 0, 7, 0, 0, 0}};
    // Both bare views have to be taken before the loop, since the flags stay in the battle's list
    // for the rest of the test.
    const auto bareUpright = Shoot(nullptr, 1000.0f, 900.0f, 90.0f, 1);
    const auto bareFlat = Shoot(nullptr, 1000.0f, 1030.0f, 90.0f, 6);
    for (const auto& f : flags) {
        auto* flag = new ObjectiveFlag(f.x, f.y, f.size);
        flag->holder = f.owner;
        flag->contested = f.neutral;
        flag->sideBound = f.first;
        flag->fullValue = f.second;
        battle().ObjectiveFlags().AddToEnd(flag);
    }
    EXPECT_GT(Differing(bareUpright, Shoot("flags-upright.png", 1000.0f, 900.0f, 90.0f, 1)), kSeen);
    EXPECT_GT(Differing(bareFlat, Shoot("flags-flat.png", 1000.0f, 1030.0f, 90.0f, 6)), kSeen);
}

TEST_F(PlayAidsPicturesTest, TapesOverARidgeInSeveralStyles)
{
    const auto bare = Shoot(nullptr, 1000.0f, 880.0f, 90.0f, 3);
    // Shoot takes a plain function pointer, so this lambda may not capture anything; the styles
    // therefore live inside it and the map comes in as its argument.
    const auto taped = Shoot("tapes-over-a-ridge.png", 1000.0f, 880.0f, 90.0f, 3, [](Battlefield& map) {
        const int styles[] = {0, 2, 4, 13, 15, 16, 20, 25};
        for (int k = 0; k < 8; ++k) {
            // The tapes start 25 apart and each runs 210 along y and 30 along x: the first from x
            // 900 to 930, the last from 1075 to 1105.
            const float x1 = 900.0f + 25.0f * static_cast<float>(k), y1 = 940.0f;
            const float x2 = x1 + 30.0f, y2 = 1150.0f;
            map.SelectLineStyle(styles[k]);
            // The second argument alternates so that both of its values are drawn, and each end
            // takes the height of the ground beneath it.
            map.DrawTargetLine(true, k % 2 == 1, x1, y1, static_cast<float>(map.GroundHeight(x1, y1)), x2, y2,
                               static_cast<float>(map.GroundHeight(x2, y2)));
        }
    });
    EXPECT_GT(Differing(bare, taped), 8 * kSeen) << "eight tapes";
}

TEST_F(PlayAidsPicturesTest, LandmarksNearTheEdges)
{
    const struct {
        int x, y;
        const char* name;
    } points[] = {{50, 52, "Harl Mill"},
                  {38, 50, "Westbrook Farm"},
                  {62, 50, "Orrin Chapel"},
                  {50, 75, "Tessel Ridge"},
                  {49, 47, "Cobb Bridge"}};
    for (const auto& p : points) {
        auto* point = new NamedPoint;
        point->first = static_cast<uint32_t>(p.x);
        point->second = static_cast<uint32_t>(p.y);
        point->name.AssignCString(p.name);
        map().NamedPoints()->AddToEnd(point);
    }
    const auto named = Shoot("landmarks.png", 1000.0f, 900.0f, 90.0f, 2);
    // Switching the option off gives the bare view without taking the points out of the list. It
    // goes on again afterwards because the snow view shows the names too.
    game().SetOption(kOptionLandmarks, 0);
    EXPECT_GT(Differing(Shoot(nullptr, 1000.0f, 900.0f, 90.0f, 2), named), kSeen) << "the names show";
    game().SetOption(kOptionLandmarks, 1);
    battle().SetGroundCondition(7);
    // The graphics are loaded anew after the ground condition changes, so the snow view is drawn
    // with what was loaded under condition 7.
    map().FreeGraphics();
    map().LoadGraphics();
    const auto snow = Shoot("landmarks-snow.png", 1000.0f, 900.0f, 90.0f, 2);
    EXPECT_GT(Differing(named, snow), 10 * kSeen) << "the ground is white";
}

TEST_F(PlayAidsPicturesTest, RainAtDuskAndABlizzard)
{
    battle().conditionL = 2;
    battle().direction = 45.0f;
    battle().weatherCode = 2;
    battle().lightCondition = 2;
    map().ResetPrecipitation();
    const auto rain = Shoot("rain-dusk.png", 1000.0f, 900.0f, 70.0f, 1);
    // Only the weather graphics change between the two views. The dusk light is in both, so it
    // does not count towards the difference.
    game().SetOption(kOptionWeatherGraphics, 0);
    EXPECT_GT(Differing(Shoot(nullptr, 1000.0f, 900.0f, 70.0f, 1), rain), kSeen) << "the rain shows";
    battle().weatherCode = 7;
    battle().lightCondition = 1;
    battle().SetGroundCondition(8);
    game().SetOption(kOptionWeatherGraphics, 3);
    map().FreeGraphics();
    map().LoadGraphics();
    const auto blizzard = Shoot("blizzard.png", 1000.0f, 900.0f, 70.0f, 0);
    // The ground condition and light stay as they were for the blizzard, so the white ground
    // cancels out and only what falls is counted.
    game().SetOption(kOptionWeatherGraphics, 0);
    EXPECT_GT(Differing(Shoot(nullptr, 1000.0f, 900.0f, 70.0f, 0), blizzard), kSeen) << "the snow falls";
}

} // namespace
