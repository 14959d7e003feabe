// The shell's keys on the battle screen: the option keys with their messages, gamma, and the gate
// of a window in front.
#include <gtest/gtest.h>

#include <string>

#include "battle/Battle.h"
#include "framework/Folders.h"
#include "framework/Pane.h"
#include "map/SceneFixture.h"
#include "platform/Events.h"
#include "shell/BattleViewPane.h"
#include "shell/GameOptions.h"
#include "support/TempDir.h"
#include "units/TestUnit.h"

namespace {

class GameKeysTest : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        pane_->SetVisible(false);
        map().SetViewPane(nullptr);
        SetProgramFolder(empty_.Path());
        battle().OpenBattleScreen(true, false);
        ASSERT_NE(battle().controlPanel, nullptr);
        ASSERT_NE(map().GetBattleView(), nullptr);
    }
    void TearDown() override
    {
        battle().ReleaseGraphics(false);
        SceneFixture::TearDown();
    }
    // The message the key leaves on the view's message line ("" when none).
    std::string Press(uint8_t key, bool alt = false)
    {
        BattleViewPane* view = map().GetBattleView();
        view->messageText.Clear();
        game().HandleKey(key, alt ? 1 : 0, 0);
        return view->messageText.CString();
    }
    TempDir empty_;
    TestUnitKinds kinds_;
};

struct KeyCase {
    uint8_t key;
    int option;
    int8_t before;
    int32_t screenMode;
    int8_t after;
    const char* message;
};

} // namespace

TEST_F(GameKeysTest, OptionKeysChangeTheirByteAndSaySo)
{
    const KeyCase cases[] = {
        {'B', ShowBasesOption, 0, 0, 1, "Show Bases On"},
        {'B', ShowBasesOption, 1, 0, 0, "Show Bases Off"},
        {'E', kViewExitZone, 0, 0, 1, "Show Exit Zone On"},
        {'J', kOptionViewPointRotates, 1, 0, 0, "View Point-Rotate Off"},
        {'O', kOptionBuildingTransparency, 0, 0, 1, "Occupied Building Transparency On"},
        {'V', ShowVehiclesOption, 1, 0, 0, "Show Vehicles Off"},
        {'F', kViewVictoryFlags, 0, 0, 1, "Show Victory Flags On"},
        {'R', kOptionHideRoofs, 0, 0, 1, "Hide Roofs On"},
        {'G', WarningLabelsOption, 0, 0, 1, "Warning Labels On"},
        {'L', kOptionLandmarks, 0, 0, 1, "Show Landmarks On"},
        {'D', DetailedArmorHitTextOption, 0, 0, 1, "Detailed Armor Hit Text On"},
        {'M', kOptionThirdSquadMember, 0, 0, 1, "Show Third Squad Member On"},
        {'U', kOptionBuildingShadows, 0, 0, 1, "Show Building Shadows On"},
        {'Q', HidePlayAidsOption, 0, 0, 1, "Hide Play Aids (not recommended) On"},
        {'X', CoveredArcsOption, 2, 8, 0, "Covered Arcs OFF"},
        {'X', CoveredArcsOption, 2, 0, 1, "Show Selected Unit Covered Arc"},
        {'X', CoveredArcsOption, 1, 0, 2, "Show ALL Covered Arcs"},
        {'K', kOptionCameraShake, 2, 0, 0, "Camera Shake OFF"},
        {'K', kOptionCameraShake, 1, 0, 2, "Camera Shake ON + Extra For Unit Lock"},
        {'P', ShowAllPathsTargetsOption, 3, 0, 0, "Show All Paths/Targets OFF"},
        {'P', ShowAllPathsTargetsOption, 1, 0, 2, "Show All Target Lines"},
        {'S', kOptionSound, 1, 0, 2, "Sound = On + Ambient"},
        {'S', kOptionSound, 2, 0, 0, "Sound = Off"},
        {'I', kOptionSmokeGraphics, 0, 0, 1, "Smoke Graphics = Fast and Compatible"},
        {'W', kOptionWeatherGraphics, 2, 0, 3, "Weather/Fog Graphics = Extreme"},
        {'H', kOptionHorizon, 0, 0, 1, "Horizon = 1000m"},
        {'H', kOptionHorizon, 3, 0, 4, "Horizon = 2500m"},
        {'H', kOptionHorizon, 4, 0, 0, "Horizon = Unlimited"},
        {'C', UnitScaleOption, 0, 0, 1, "Scale = Enlarge +1"},
        {'C', UnitScaleOption, 4, 0, 0, "Scale = Realistic"},
        {'T', kOptionTreeDisplay, 4, 0, 0, "Tree Display = None"},
        {'T', kOptionTreeDisplay, 0, 0, 1, "Tree Display = Sparse Coverage"},
        {'N', kOptionTerrainElements, 2, 0, 3, "Terrain Element Display = Full Coverage"},
        {'[', ZoomOption, 16, 0, 8, "Zoom = x8"},
        {'[', ZoomOption, 1, 0, 1, "Zoom = x1"},
        {'[', ZoomOption, 3, 0, 3, "Zoom = x3"},
        {']', ZoomOption, 8, 0, 16, "Zoom = x16"},
        {']', ZoomOption, 16, 0, 16, "Zoom = x16"},
    };
    for (const KeyCase& c : cases) {
        game().SetScreenMode(c.screenMode);
        game().SetOption(c.option, c.before);
        EXPECT_EQ(Press(c.key), c.message) << c.key << " from " << int(c.before);
        EXPECT_EQ(game().Option(c.option), c.after) << c.key << " from " << int(c.before);
    }
}

TEST_F(GameKeysTest, CameraAngleStepsByZoomWithinItsBounds)
{
    struct AngleCase {
        uint8_t key;
        int8_t angle;
        int8_t zoom;
        int8_t after;
    } cases[] = {
        {'Z', -95, 1, -100}, {'A', 15, 1, 20}, {'A', 0, 16, 1},
        {'A', 0, 4, 2},      {'Z', 0, 2, -5},  {'Z', -100, 16, -100},
    };
    for (const AngleCase& c : cases) {
        game().SetOption(kViewCameraAngle, c.angle);
        game().SetOption(ZoomOption, c.zoom);
        map().ClearViewDirty();
        EXPECT_EQ(Press(c.key), "Camera Angle = " + std::to_string(c.after));
        EXPECT_EQ(game().Option(kViewCameraAngle), c.after);
        EXPECT_TRUE(map().IsViewDirty());
    }
}

TEST_F(GameKeysTest, GammaStepsWithItsMessageAndLowerCaseGoesToTheBattle)
{
    game().SetOption(kOptionGamma, 4);
    EXPECT_EQ(Press('G', true), "Gamma (Brightness) = Lowest");
    EXPECT_EQ(game().Option(kOptionGamma), 0);
    EXPECT_EQ(Press('g', true), "Gamma (Brightness) = Low");
    // A lower-case letter is no option key.
    game().SetOption(ShowBasesOption, 0);
    EXPECT_EQ(Press('b'), "");
    EXPECT_EQ(game().Option(ShowBasesOption), 0);
}

TEST_F(GameKeysTest, AWindowInFrontTakesTheKeyWithABeep)
{
    Pane* window = new Pane;
    window->Place(nullptr, 10, 10, 100, 100);
    window->OpenAsWindow();
    game().SetOption(ShowBasesOption, 0);
    const unsigned beeps = platform::BeepCount();
    EXPECT_EQ(Press('B'), "");
    EXPECT_EQ(game().Option(ShowBasesOption), 0);
    EXPECT_EQ(platform::BeepCount(), beeps + 1u);
    delete window;
    EXPECT_EQ(Press('B'), "Show Bases On");
}

TEST_F(GameKeysTest, TheShellsAltKeys)
{
    struct AltCase {
        uint8_t key;
        int32_t screenMode;
        bool alertOpens;
        int8_t escapeMinimisesAfter;
    } cases[] = {
        {':', kScreenModeNone, false, 1},  {':', kScreenModeNone, false, 0}, {'a', kScreenModeNone, true, 0},
        {'A', kScreenModeBattle, true, 0}, {'q', kScreenModeNone, true, 0},  {'3', kScreenModeNone, false, 0},
    };
    game().SetOption(kOptionEscapeMinimises, 0);
    for (const AltCase& c : cases) {
        game().SetScreenMode(c.screenMode);
        EXPECT_EQ(Press(c.key, true), "") << c.key;
        EXPECT_EQ(game().OpenAlert() != nullptr, c.alertOpens) << c.key;
        EXPECT_EQ(game().Option(kOptionEscapeMinimises), c.escapeMinimisesAfter) << c.key;
        game().SetScreenMode(kScreenModeNone);
    }
}

// Alt+F is the fallback-foxhole key of the set-up: the "view level" it sets to -1 is the view's
// placement kind, whose -1 turns foxhole placement on or off while the other side's set-up is
// shown. The camera keeps its level, and the view's tip line tells the player how to leave.
TEST_F(GameKeysTest, AltFTogglesFallbackFoxholePlacementInTheOpponentsSetUp)
{
    app().SetDrawing3D(true);
    battle().inSetup = 1;
    battle().sideCode = 1;
    battle().settingK = 2;
    game().SetLocalSide(0);
    game().SetScreenMode(kScreenModeNone);
    const SideNumber side(game().ViewingSide());
    const int32_t level = map().ViewLevel(side);
    struct Case {
        uint8_t key;
        int32_t screenMode;
        uint8_t setup;
        int32_t placement;
    } cases[] = {
        {'f', kScreenModeNone, 1, 5}, {'F', kScreenModeNone, 1, 0}, {'F', kScreenModeBattle, 1, 0},
        {'F', kScreenModeNone, 0, 0}, {'F', kScreenModeNone, 1, 5}, {'f', kScreenModeBattle, 1, 5},
        {'f', kScreenModeNone, 1, 0},
    };
    for (const Case& c : cases) {
        game().SetScreenMode(c.screenMode);
        battle().inSetup = c.setup;
        EXPECT_EQ(Press(c.key, true), "") << c.key << " " << c.screenMode << " " << int(c.setup);
        EXPECT_EQ(map().PlacementKind(), c.placement) << c.key << " " << c.screenMode << " " << int(c.setup);
        EXPECT_EQ(map().ViewLevel(side), level);
    }
    game().SetScreenMode(kScreenModeNone);
    battle().inSetup = 1;
    Press('F', true);
    PString127 first, second;
    uint8_t rgb[3];
    ASSERT_EQ(map().GetBattleView()->TipLines(first, second, rgb), 1);
    EXPECT_NE(std::string(first.CString()).find("ALT-F to exit foxhole mode."), std::string::npos)
        << first.CString();
    // Off again; in the player's own set-up the key then changes nothing.
    Press('F', true);
    game().SetLocalSide(1);
    Press('F', true);
    EXPECT_EQ(map().PlacementKind(), 0);
}

TEST_F(GameKeysTest, WithoutABattleScreenNothingIsShownOrChanged)
{
    battle().ReleaseGraphics(false);
    game().SetOption(ShowBasesOption, 0);
    game().HandleKey('B', 0, 0);
    EXPECT_EQ(game().Option(ShowBasesOption), 0);
    // Gamma still steps, with nowhere to say so.
    game().SetOption(kOptionGamma, 1);
    game().HandleKey('G', 1, 0);
    EXPECT_EQ(game().Option(kOptionGamma), 2);
}

TEST(GameDetailLevelTest, AmountsPickTheLevelsWithExclusiveBounds)
{
    struct DetailCase {
        int32_t speed;
        bool scale;
        int32_t index;
        int32_t level;
        int32_t second;
    } cases[] = {
        {24000, false, 0, 0, 0},
        {23301, false, 0, 0, 0},
        {23300, false, 0, 1, 0},
        {13101, false, 0, 1, 0},
        {13100, false, 0, 2, 0},
        {10401, false, 0, 2, 0},
        {10400, false, 0, 2, 1},
        {5900, false, 0, 3, 1},
        {4900, false, 0, 3, 2},
        {3200, false, 0, 4, 2},
        {2301, false, 0, 4, 2},
        {2300, false, 0, 5, 2},
        {0, false, 0, 5, 2},
        {5000, true, 0, 2, 1},
        {5000, true, 5000, 2, 1},
        {5000, true, 1000000, 2, 1},
        // 12,000 x 1.2 = 14,400; 12,000 x 2.0 = 24,000.
        {12000, true, 0, 1, 0},
        {12000, true, 1000000, 0, 0},
    };
    for (const DetailCase& c : cases) {
        int32_t level = -1;
        int32_t second = -1;
        Game::ChooseDetailLevels(c.speed, c.scale, c.index, level, second);
        EXPECT_EQ(level, c.level) << c.speed << " " << c.scale << " " << c.index;
        EXPECT_EQ(second, c.second) << c.speed << " " << c.scale << " " << c.index;
    }
}

TEST_F(GameKeysTest, TheDetailLevelReachesTheRendererAndTheTrees)
{
    renderer().SetTextureLevel(0);
    game().SetDetailLevel(2300, 0);
    EXPECT_EQ(game().DetailLevel(), 5);
    EXPECT_EQ(game().ModelDetail(), 2);
    EXPECT_EQ(renderer().GetTextureLevel(), 5u);
    EXPECT_FALSE(renderer().TakesMipMaps());
    game().SetDetailLevel(5000, 1);
    EXPECT_EQ(renderer().GetTextureLevel(), 2u);
    EXPECT_EQ(game().ModelDetail(), 1);
}
