#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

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

// Points anywhere on a map of uneven ground with buildings scattered over it, edges and corners
// among them, answer bit for bit as the four corners weighed one by one in a plain loop do.
TEST(GroundHeight, EveryPointAnswersAsThePlainCornerLoopDoes)
{
    auto map = BuildMap(4, 4, {});
    std::mt19937 random(17);
    std::uniform_int_distribution<int> index(0, 1023);
    std::uniform_int_distribution<int> share(0, 5);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            map->FineCell(i, j) =
                static_cast<uint16_t>(((share(random) == 0 ? 45 + i % 6 : i % 40) << 10) | index(random));
    const uint16_t* cells = &map->FineCell(0, 0);
    const auto plain = [&](float x, float y) {
        x = !(x > 0.0f) ? 0.01f : (x >= 80.0f ? 80.0f - 0.01f : x);
        y = !(y > 0.0f) ? 0.01f : (y >= 80.0f ? 80.0f - 0.01f : y);
        const float fx = x * 0.5f, fy = y * 0.5f;
        const auto i = static_cast<int32_t>(fx), j = static_cast<int32_t>(fy);
        const bool onStructure = (cells[i * 40 + j] >> 10) >= Battlefield::kFirstStructureType;
        const float weights[4] = {(static_cast<float>(i + 1) - fx) * (static_cast<float>(j + 1) - fy),
                                  (static_cast<float>(i + 1) - fx) * (fy - static_cast<float>(j)),
                                  (fx - static_cast<float>(i)) * (fy - static_cast<float>(j)),
                                  (fx - static_cast<float>(i)) * (static_cast<float>(j + 1) - fy)};
        const int32_t di[4] = {0, 0, 1, 1}, dj[4] = {0, 1, 1, 0};
        double weightSum = 0.0, valueSum = 0.0;
        for (int c = 0; c < 4; ++c) {
            if (i + di[c] >= 40 || j + dj[c] >= 40)
                continue;
            const uint16_t cell = cells[(i + di[c]) * 40 + j + dj[c]];
            if (((cell >> 10) >= Battlefield::kFirstStructureType) != onStructure)
                continue;
            const double height = cell & 0x3FF;
            weightSum += weights[c];
            valueSum += static_cast<float>(weights[c] * static_cast<double>(kUnit) *
                                           (height * 3.0 * Battlefield::kHeightStep - 3.0));
        }
        return weightSum > 0.0 ? valueSum / weightSum : 0.0;
    };
    ASSERT_EQ(map->HeightUnit(), kUnit);
    std::uniform_real_distribution<float> place(-2.0f, 82.0f);
    for (int n = 0; n < 20000; ++n) {
        // Every fourth point on a fine cell's edge.
        float x = place(random), y = place(random);
        if (n % 4 == 0)
            x = std::round(x * 0.5f) * 2.0f;
        if (n % 4 == 1)
            y = std::round(y * 0.5f) * 2.0f;
        EXPECT_EQ(std::bit_cast<uint64_t>(map->GroundHeight(x, y)), std::bit_cast<uint64_t>(plain(x, y)))
            << x << " " << y;
    }
}
