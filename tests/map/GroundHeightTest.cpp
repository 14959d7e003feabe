#include <gtest/gtest.h>

#include <limits>

#include "MapFixture.h"
#include "battle/Battle.h"

namespace {

constexpr float kUnit = 0.8333333f;

// A 4 x 4 cell map (80 m, 40 x 40 fine cells) whose fine cell (i, j) has height index 10 i + j.
std::unique_ptr<Battlefield> RampMap()
{
    auto map = BuildMap(4, 4, {});
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            map->FineCell(i, j) = static_cast<uint16_t>(10 * i + j);
    return map;
}

double IndexHeight(int index)
{
    return Battlefield::IndexElevation(index, kUnit);
}

} // namespace

TEST(GroundHeight, HeightIndexEnds)
{
    EXPECT_DOUBLE_EQ(Battlefield::IndexElevation(0, kUnit), -3.0 * kUnit);
    EXPECT_NEAR(Battlefield::IndexElevation(1023, kUnit), 54.0 * kUnit, 3e-6 * kUnit + 1e-6);
    EXPECT_NEAR(Battlefield::IndexElevation(1023, 1.0f), 54.0, 3e-6);
}

TEST(GroundHeight, CornerPointTakesWeightOne)
{
    auto map = RampMap();
    for (auto [i, j] : {std::pair{3, 7}, {10, 1}, {20, 20}, {1, 1}})
        EXPECT_NEAR(map->GroundHeight(2.0f * i, 2.0f * j), IndexHeight(10 * i + j), 1e-5) << i << "," << j;
}

TEST(GroundHeight, BilinearBetweenCorners)
{
    auto map = RampMap();
    // Halfway between the cells (3, 7) and (4, 8).
    const double expected = (IndexHeight(37) + IndexHeight(38) + IndexHeight(47) + IndexHeight(48)) / 4.0;
    EXPECT_NEAR(map->GroundHeight(7.0f, 15.0f), expected, 1e-5);
}

TEST(GroundHeight, PointsOnOrBeyondAnEdgeAreAnsweredJustInside)
{
    auto map = RampMap();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(map->GroundHeight(0.0f, 30.0f), map->GroundHeight(0.01f, 30.0f));
    EXPECT_EQ(map->GroundHeight(-12.0f, 30.0f), map->GroundHeight(0.01f, 30.0f));
    EXPECT_EQ(map->GroundHeight(nan, 30.0f), map->GroundHeight(0.01f, 30.0f));
    EXPECT_EQ(map->GroundHeight(80.0f, 30.0f), map->GroundHeight(79.99f, 30.0f));
    EXPECT_EQ(map->GroundHeight(1e30f, 30.0f), map->GroundHeight(79.99f, 30.0f));
    EXPECT_EQ(map->GroundHeight(30.0f, 0.0f), map->GroundHeight(30.0f, 0.01f));
    EXPECT_EQ(map->GroundHeight(30.0f, 95.0f), map->GroundHeight(30.0f, 79.99f));
}

TEST(GroundHeight, LastColumnAveragesOnlyTheCornersInside)
{
    auto map = RampMap();
    // x = 79.99: fine column 39; column 40 does not exist, so only (39, 5) and (39, 6) count.
    const double got = map->GroundHeight(79.99f, 11.0f);
    EXPECT_NEAR(got, (IndexHeight(395) + IndexHeight(396)) / 2.0, 1e-5);
}

TEST(GroundHeight, StructureAndOpenGroundIgnoreEachOther)
{
    auto map = BuildMap(4, 4, {});
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            map->FineCell(i, j) = 100;
    map->FineCell(5, 5) = static_cast<uint16_t>((51 << 10) | 500);
    // On open ground beside the building its corner is left out.
    EXPECT_NEAR(map->GroundHeight(9.0f, 9.0f), IndexHeight(100), 1e-5);
    EXPECT_NEAR(map->GroundHeight(11.5f, 9.0f), IndexHeight(100), 1e-5);
    // On the building only building corners count.
    EXPECT_NEAR(map->GroundHeight(10.5f, 10.5f), IndexHeight(500), 1e-5);
    EXPECT_NEAR(map->GroundHeight(11.9f, 11.9f), IndexHeight(500), 1e-5);
}

TEST(GroundHeight, NoQualifyingCornerGivesZero)
{
    Battlefield map;
    ASSERT_TRUE(map.Allocate(4, 4));
    // Without a fine grid no corner exists at all.
    EXPECT_EQ(map.GroundHeight(10.0f, 10.0f), 0.0);
}

TEST(GroundHeight, TheHeightUnitComesFromTheBattleMap)
{
    auto map = RampMap();
    const double own = map->GroundHeight(6.0f, 8.0f);
    Battle battle;
    auto* battleMap = new Battlefield;
    battleMap->SetHeightUnit(1.0f);
    battle.SetBattlefield(battleMap);
    gBattle = &battle;
    const double withBattle = map->GroundHeight(6.0f, 8.0f);
    gBattle = nullptr;
    EXPECT_NEAR(own, IndexHeight(34), 1e-5);
    EXPECT_NEAR(withBattle, Battlefield::IndexElevation(34, 1.0f), 1e-5);
}

TEST(GroundHeight, SurfaceHeightRaisesDecksOnly)
{
    for (int type : {45, 46, 47, 48, 49, 50, 51, 20}) {
        auto map = BuildMap(4, 4, {});
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
                map->FineCell(i, j) = static_cast<uint16_t>((type << 10) | 300);
        const bool deck = type == 46 || type == 48 || type == 49 || type == 50;
        EXPECT_NEAR(map->SurfaceHeight(30.0f, 30.0f), IndexHeight(300) + (deck ? 6.0 : 0.0), 1e-5) << type;
    }
}
