#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "map/Battlefield.h"
#include "map/MapMark.h"
#include "map/SightFixture.h"
#include "tests/battle/BattleFixture.h"

using namespace sightfixture;

namespace {

// Lines run along y = 51 from x = 10 to x = 190, the eyes 1 m above the flat ground.
constexpr float kRowY = 51.0f;

float LineVisibility(Battlefield& map)
{
    const float eye = GroundMetres() - 0.7f;
    float visibility = -1.0f;
    float distance = 0.0f;
    EXPECT_TRUE(map.TraceLineOfSight(false, false, false, 10.0f, kRowY, eye, 190.0f, kRowY, eye, visibility,
                                     distance));
    return visibility;
}

// A battle on a flat open 200 m map whose every fine cell is open ground.
struct OpenBattle {
    OpenBattle() : fixture(10, 10)
    {
        Battlefield& map = Map();
        for (int i = 0; i < map.FineWidth(); ++i)
            for (int j = 0; j < map.FineHeight(); ++j)
                map.FineCell(i, j) = kGroundIndex;
    }
    Battlefield& Map() { return *fixture.battle->GetBattlefield(); }
    BattleFixture fixture;
};

} // namespace

TEST(BattleSightConditions, TheWeatherPicksTheHazeRow)
{
    const struct {
        int32_t code;
        int32_t row;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 1}, {7, 3}, {-1, 0}, {8, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Battle::SightWeatherIndex(c.code), c.row) << "weather " << c.code;
}

TEST(BattleSightConditions, TheMapReadsTheBattlesSeasonWeatherAndClockWhenTheyAreSet)
{
    OpenBattle b;
    Battle& battle = *b.fixture.battle;
    battle.season = 3;
    battle.weatherCode = 5;
    battle.lightCondition = 3;
    battle.currentTurn = 4;
    battle.SetUpVisibility();
    const SightConditions& c = b.Map().GetSightConditions();
    EXPECT_EQ(c.season, 3);
    EXPECT_EQ(c.weatherIndex, 3);
    EXPECT_EQ(c.sightFactor, 1.0f) << "the spotting rules take the distance's haze";
    EXPECT_EQ(c.turn, 4);
    EXPECT_EQ(c.step, -1);
    EXPECT_EQ(c.firstPlaybackFlag, 0);

    // A map the battle is given later reads the same.
    battle.SetBattlefield(BuildMap(4, 4, CellSource()).release());
    EXPECT_EQ(battle.GetBattlefield()->GetSightConditions().season, 3);
    EXPECT_EQ(battle.GetBattlefield()->GetSightConditions().weatherIndex, 3);
}

TEST(BattleSightConditions, ALoadedBattleHandsItsConditionsToItsMap)
{
    TempDir dir;
    BattleFixture f(2, 2);
    f.battle->season = 0;
    f.battle->weatherCode = 2;
    const auto bytes = BytesOf(dir, [&](FileStream& out) { f.battle->Write(out); });
    Battle copy;
    ASSERT_TRUE(LoadBattleFrom(dir, bytes, copy));
    const SightConditions& c = copy.GetBattlefield()->GetSightConditions();
    EXPECT_EQ(c.season, 0);
    EXPECT_EQ(c.weatherIndex, 1);
    EXPECT_EQ(c.turn, copy.currentTurn);
}

TEST(BattleSightConditions, WinterRainAndNightChangeTheMapsAnswersAsTheirRulesSay)
{
    // A wood of type 20 from x = 60 to 100: 20 samples below its crowns.
    OpenBattle woods;
    Paint(woods.Map(), 60.0f, 0.0f, 100.0f, 200.0f, 20);
    Battle& battle = *woods.fixture.battle;
    battle.season = 1;
    battle.SetUpVisibility();
    EXPECT_NEAR(LineVisibility(woods.Map()), std::pow(0.955f, 20), 1e-5);
    battle.season = 3;
    battle.SetUpVisibility();
    EXPECT_NEAR(LineVisibility(woods.Map()), std::pow(0.955f * 0.4f + 0.6f, 20), 1e-5) << "bare trees";

    // A vehicle in the line screens three hazes at the one sample within its half-size: each
    // costs less in rain and least in thick fog.
    OpenBattle open;
    TestUnit* vehicle = open.fixture.Add(Unit::kVehicle, 1, 100.0f, kRowY);
    vehicle->halfX = 1.2f;
    vehicle->halfY = 0.8f;
    Battle& wet = *open.fixture.battle;
    const struct {
        int32_t weather;
        float haze;
    } cases[] = {{0, 0.80f}, {2, 0.83f}, {3, 0.885f}, {5, 0.92f}};
    for (const auto& c : cases) {
        wet.weatherCode = c.weather;
        wet.SetUpVisibility();
        EXPECT_NEAR(LineVisibility(open.Map()), std::pow(c.haze, 3), 1e-6) << "weather " << c.weather;
    }

    // Night shortens every kind's spotting range, not the map's line.
    wet.weatherCode = 0;
    wet.lightCondition = 3;
    wet.SetUpVisibility();
    EXPECT_LT(wet.visibilityRange, 1000.0f);
    EXPECT_NEAR(LineVisibility(open.Map()), std::pow(0.80f, 3), 1e-6);
}

TEST(BattleSightConditions, WhileTheMinuteIsComputedSmokeScreensFromItsLandingOn)
{
    // A unit that looks along the row at two steps of the minute.
    class Watcher : public TestUnit {
      public:
        using TestUnit::TestUnit;
        void UpdateTick() override
        {
            if (++ticks == 51 || ticks == 151)
                seen.push_back(LineVisibility(*Battlefield::Current()));
        }
        int ticks = 0;
        std::vector<float> seen;
    };
    OpenBattle b;
    Battle& battle = *b.fixture.battle;
    battle.currentTurn = 2;
    auto* watcher = new Watcher(Unit::kInfantry);
    watcher->active = 1;
    watcher->side = SideByte(1);
    battle.AddUnit(watcher);
    // Posted before the minute, laid at its step 100.
    auto* cloud = new MapMark;
    cloud->x = 100.0f;
    cloud->y = kRowY;
    cloud->radius = 5.0f;
    cloud->lifetime = 400;
    cloud->startStep = 2 * SightConditions::kStepsPerTurn + 100;
    b.Map().SmokeClouds()->Append(cloud);

    battle.RunActionPhase(true, true);
    ASSERT_EQ(watcher->seen.size(), 2u);
    EXPECT_EQ(watcher->seen[0], 1.0f) << "at step 50 the smoke is not there yet";
    EXPECT_NEAR(watcher->seen[1], std::pow(0.80f, 5), 1e-6);
    EXPECT_EQ(b.Map().GetSightConditions().firstPlaybackFlag, 0) << "after the minute every cloud counts";
}
