#include <gtest/gtest.h>

#include <string>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/Random.h"
#include "map/SceneFixture.h"

namespace {

// A small battlefield of one ground cover with a fire grid.
class FireSpreadTest : public SceneFixture {
  protected:
    void MakeGround(int size, uint8_t code)
    {
        auto* made = new Battlefield();
        ASSERT_TRUE(made->Allocate(size, size));
        for (int x = 0; x < size; ++x)
            for (int y = 0; y < size; ++y)
                made->SetCellSource(x, y, 10.0f, code, 0);
        made->BuildTerrain();
        made->FinishTerrain();
        battle().SetBattlefield(made);
        battle().season = 1;
        battle().weatherCode = 0;
    }
    std::string Grid()
    {
        std::string s;
        for (int y = 0; y < map().Height(); ++y) {
            for (int x = 0; x < map().Width(); ++x)
                s += static_cast<char>('0' + map().CellEffectLevel(x, y));
            s += '\n';
        }
        return s;
    }
};

TEST(FireSpreadWeightsTest, StillAirSpreadsEvenlyAndStrongWindDownwind)
{
    float w[3][3];
    for (float direction : {0.0f, 90.0f, 202.5f}) {
        Battlefield::FireSpreadWeights(0, direction, w);
        for (auto& row : w)
            for (float v : row)
                EXPECT_FLOAT_EQ(v, 1.0f);
    }
    // Blowing toward +x: the wind comes from 180 degrees.
    Battlefield::FireSpreadWeights(3, 180.0f, w);
    EXPECT_NEAR(w[2][1], 2.2f, 1e-5f) << "downwind";
    EXPECT_NEAR(w[0][1], 0.4f, 1e-5f) << "upwind, -0.2 softened";
    EXPECT_FLOAT_EQ(w[1][1], 1.0f);
    EXPECT_NEAR(w[1][2], 1.0f, 1e-5f);
    EXPECT_NEAR(w[1][0], 1.0f, 1e-5f);
    for (auto& row : w)
        for (float v : row)
            EXPECT_GE(v, 0.4f - 1e-6f) << "every weight below 1 is softened half the way to 1";
}

TEST(FireSpreadWeightsTest, GroundCoverBaseChances)
{
    const struct {
        int cover;
        float base;
    } cases[] = {{20, 0.25f}, {22, 0.25f}, {24, 0.25f}, {30, 0.25f}, {32, 0.25f}, {34, 0.25f}, {49, 0.25f},
                 {21, 0.5f},  {23, 0.5f},  {31, 0.5f},  {33, 0.5f},  {0, 0.0f},   {19, 0.0f},  {63, 0.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(Battlefield::FireSpreadBase(c.cover), c.base) << c.cover;
}

TEST_F(FireSpreadTest, ALargeFireOnGroundOutsideTheTableSpreadsNothing)
{
    MakeGround(12, 0);
    ASSERT_EQ(Battlefield::FireSpreadBase(map().Cell(5, 5).terrainCode), 0.0f);
    map().CellEffectLevel(5, 5) = 4;
    gRandom.Seed(99);
    const std::string before = Grid();
    for (int sweep = 0; sweep < 50; ++sweep)
        map().SpreadFire();
    EXPECT_EQ(Grid(), before);
    EXPECT_EQ(gRandom.State(), 99u) << "no chance was drawn";
}

TEST_F(FireSpreadTest, ABurningNeighbourIsNeverLitAgain)
{
    MakeGround(12, 0);
    // A large fire on a wooded cell whose eight neighbours all burn on bare ground.
    map().Cell(5, 5).terrainCode = 21;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            map().CellEffectLevel(5 + dx, 5 + dy) = dx == 0 && dy == 0 ? 6 : 5;
    gRandom.Seed(7);
    map().SpreadFire();
    EXPECT_EQ(gRandom.State(), 7u) << "no neighbour was tried";
}

TEST_F(FireSpreadTest, ASeededGridAfterManySweepsMatchesTheStoredOne)
{
    MakeGround(12, 24);
    battle().conditionL = 3;
    battle().direction = 180.0f;
    map().CellEffectLevel(3, 6) = 6;
    gRandom.Seed(2024);
    for (int sweep = 0; sweep < 1500; ++sweep)
        map().SpreadFire();
    const std::string grid = Grid();
    // Rows are y, from 0 down; the fire started at x = 3, y = 6 and ran with the wind toward +x,
    // in a cool battle (the temperature neither helps nor hinders it).
    EXPECT_EQ(grid, std::string("000000000000\n"
                                "000000000000\n"
                                "000000000000\n"
                                "000000000000\n"
                                "003030000000\n"
                                "000770000000\n"
                                "003600000000\n"
                                "000700000000\n"
                                "000300000000\n"
                                "000000000000\n"
                                "000000000000\n"
                                "000000000000\n"))
        << grid;
}

TEST_F(FireSpreadTest, EveryBurningCellPostsItsSoundLastCellFirst)
{
    MakeGround(12, 24);
    battle().EventList().RemoveAll(true);
    map().CellEffectLevel(2, 3) = 1;
    map().CellEffectLevel(2, 9) = 6;
    map().CellEffectLevel(10, 0) = 3;
    map().SpawnCellEffects();
    ObjectList& events = battle().EventList();
    ASSERT_EQ(events.Count(), 3);
    const float expected[3][2] = {{210.0f, 10.0f}, {50.0f, 190.0f}, {50.0f, 70.0f}};
    for (int k = 0; k < 3; ++k) {
        const auto* e = static_cast<const BattleEvent*>(events.GetAt(k));
        EXPECT_EQ(e->kind, BattleEvent::EventSound);
        EXPECT_EQ(e->soundNumber, 300u);
        EXPECT_FLOAT_EQ(e->x, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(e->y, expected[k][1]) << k;
        // Sound code 5, played even while stepping fast, heard by both sides at the cell centre
        // on the ground.
        EXPECT_EQ(e->soundCode, 5u) << k;
        EXPECT_EQ(e->playAlways, 1u) << k;
        const float ground = static_cast<float>(map().GroundHeight(expected[k][0], expected[k][1]));
        for (const SideNumber side : kSideNumbers) {
            EXPECT_EQ(e->heard[side], 1u) << k;
            EXPECT_FLOAT_EQ(e->sidePosition[side][0], expected[k][0]) << k;
            EXPECT_FLOAT_EQ(e->sidePosition[side][1], expected[k][1]) << k;
            EXPECT_FLOAT_EQ(e->sidePosition[side][2], ground) << k;
        }
    }
}

TEST_F(FireSpreadTest, ThePointTestReadsTheFireLevelOfItsCell)
{
    MakeGround(4, 24);
    map().CellEffectLevel(1, 2) = 4;
    map().CellEffectLevel(3, 3) = 5;
    // (point, level read, large fire)
    const struct {
        float x, y;
        uint8_t level;
        bool large;
    } cases[] = {
        {30.0f, 50.0f, 4, false}, {20.0f, 40.0f, 4, false}, {39.9f, 59.9f, 4, false},
        {79.9f, 79.9f, 5, true},  {70.0f, 60.0f, 5, true},  {10.0f, 10.0f, 0, false},
        {80.0f, 10.0f, 0, false}, {10.0f, 80.0f, 0, false}, {-5.0f, 50.0f, 0, false},
    };
    for (const auto& c : cases) {
        uint8_t level = 99;
        EXPECT_EQ(map().TestCellEffect(c.x, c.y, &level), c.large) << c.x << ", " << c.y;
        EXPECT_EQ(level, c.level) << c.x << ", " << c.y;
        EXPECT_EQ(map().TestCellEffect(c.x, c.y, nullptr), c.large) << c.x << ", " << c.y;
    }
}

} // namespace
