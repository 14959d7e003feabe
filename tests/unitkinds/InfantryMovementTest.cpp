#include <cmath>

#include "InfantryFixture.h"

namespace {

constexpr float kPerStep = 0.4473f * 0.025f;

class InfantryMovementTest : public InfantryFixture {
  protected:
    InfantryUnit* Walker(uint32_t speedClass, int pace)
    {
        MakeTeam(6).speedClass = speedClass;
        MakeOrder(pace);
        InfantryUnit* unit = Make(kTestType);
        unit->orderType = kTestOrder;
        return unit;
    }
};

TEST_F(InfantryMovementTest, SpeedByClassAndPace)
{
    struct Case {
        uint32_t speedClass;
        int pace;
        float mph;
    };
    const Case cases[] = {
        {3, 3, 0.001f}, {2, 3, 0.001f}, {4, 4, 8.0f}, {4, 3, 4.7952f}, {3, 4, 5.6f},
        {2, 1, 0.294f}, {4, 2, 3.2f},   {3, 7, 3.2f}, {0, 4, 0.001f},
    };
    for (const Case& c : cases) {
        InfantryUnit* unit = Walker(c.speedClass, c.pace);
        EXPECT_NEAR(unit->ComputeMoveSpeed(nullptr), c.mph * kPerStep, 1e-7f)
            << c.speedClass << " " << c.pace;
    }
}

TEST_F(InfantryMovementTest, FatigueAndDeepSnowSlowTheMen)
{
    InfantryUnit* unit = Walker(4, 4);
    const float fresh = unit->ComputeMoveSpeed(nullptr);
    EXPECT_NEAR(fresh, 8.0f * 0.4473f * 0.025f, 1e-7f);
    gOrderTypeTable.FindMutable(kTestOrder)->fatigueLimit = 3;
    unit->SetFatigue(150.0f);
    EXPECT_EQ(unit->FatigueLevel(), 3);
    EXPECT_NEAR(unit->ComputeMoveSpeed(nullptr), fresh * 0.5f, 1e-7f);
    unit->SetFatigue(0.0f);
    battle_->SetGroundCondition(8);
    EXPECT_NEAR(unit->ComputeMoveSpeed(nullptr), fresh * 0.25f, 1e-7f);
    battle_->SetGroundCondition(7);
    EXPECT_NEAR(unit->ComputeMoveSpeed(nullptr), fresh * 0.5f, 1e-7f);
    battle_->SetGroundCondition(5);
    EXPECT_NEAR(unit->ComputeMoveSpeed(nullptr), fresh * 0.5f, 1e-7f);
    battle_->SetGroundCondition(3);
    EXPECT_NEAR(unit->ComputeMoveSpeed(nullptr), fresh, 1e-7f);
}

TEST_F(InfantryMovementTest, TerrainFactorsAndOpenGround)
{
    struct Case {
        int32_t terrain;
        uint32_t speedClass;
        bool unarmed;
        float factor;
        float weight;
    };
    const Case cases[] = {
        {0, 3, true, 1.0f, 2.0f},    {62, 3, true, 1.0f, 2.0f},  {200, 1, false, 1.0f, 2.0f},
        {28, 3, true, 0.24f, 1.5f},  {9, 1, true, -1.0f, 0.25f}, {9, 3, true, 0.286f, 0.25f},
        {46, 3, false, -1.0f, 1.0f}, {46, 3, true, 0.75f, 1.0f}, {37, 4, true, -1.0f, 1.0f},
        {43, 1, true, 0.05f, 1.0f},
    };
    for (const Case& c : cases) {
        const InfantryTerrainFactor f = InfantryTerrainSpeedFactor(c.terrain, c.speedClass, c.unarmed, 0);
        EXPECT_NEAR(f.factor, c.factor, 1e-6f) << c.terrain;
        EXPECT_FLOAT_EQ(f.snowWeight, c.weight) << c.terrain;
    }
    EXPECT_TRUE(IsOpenTerrain(0));
    EXPECT_TRUE(IsOpenTerrain(40));
    EXPECT_FALSE(IsOpenTerrain(9));
    EXPECT_FALSE(IsOpenTerrain(37));
    EXPECT_FALSE(IsOpenTerrain(41));
}

TEST_F(InfantryMovementTest, AUnitAheadStopsTheManAndDropsOccupiedWaypoints)
{
    InfantryUnit* unit = Walker(4, 4);
    unit->facing = 0.0f;
    const float s = unit->ComputeMoveSpeed(nullptr);
    const float ahead = s * 1.5f * 40.0f;
    Make(kTestType, kUsForce, unit->x + ahead, unit->y);
    Make(kTestType, kUsForce, 300.0f, 300.0f);
    unit->waypointCount = 3;
    unit->waypoints[0] = {unit->x + ahead, unit->y};
    unit->waypoints[1] = {300.0f, 300.0f};
    unit->waypoints[2] = {400.0f, 100.0f};

    gCheckUnitAhead = false;
    EXPECT_GT(unit->ComputeMoveSpeed(nullptr), 0.0f);
    EXPECT_EQ(unit->waypointCount, 3);

    gCheckUnitAhead = true;
    EXPECT_EQ(unit->ComputeMoveSpeed(nullptr), 0.0f);
    EXPECT_EQ(unit->waypointCount, 1);
    EXPECT_FLOAT_EQ(unit->waypoints[0].x, 400.0f);

    // Never without a Battle.
    unit->waypointCount = 2;
    unit->waypoints[0] = {unit->x + ahead, unit->y};
    gBattle = nullptr;
    EXPECT_GT(unit->ComputeMoveSpeed(nullptr), 0.0f);
    EXPECT_EQ(unit->waypointCount, 2);
    gBattle = battle_.get();
    gCheckUnitAhead = false;
}

TEST_F(InfantryMovementTest, FatigueStaysInItsRangeAndRestAlwaysRecovers)
{
    InfantryUnit* unit = Walker(3, 4);
    gOrderTypeTable.FindMutable(kTestOrder)->exertion = 3;
    for (int step = 0; step < 20000; ++step) {
        battle_->stepClock = step;
        unit->UpdateFatigue();
        ASSERT_LE(unit->FatiguePoints(), 300.0f);
    }
    EXPECT_FLOAT_EQ(unit->FatiguePoints(), 300.0f);
    EXPECT_EQ(unit->FatigueLevel(), 4);

    gOrderTypeTable.FindMutable(kTestOrder)->exertion = -1;
    for (float rest : {0.0f, 0.5f, 1.0f}) {
        battle_->sideRestFactor[kAxisSide] = battle_->sideRestFactor[kAlliedSide] = rest;
        for (int32_t environment : {0, 1, 2}) {
            battle_->settingB = environment;
            for (uint32_t fitness : {0u, 1u, 2u}) {
                unit->fitness = fitness;
                unit->SetFatigue(150.0f);
                unit->UpdateFatigue();
                EXPECT_LE(unit->FatiguePoints(), 150.0f - 0.006f + 1e-4f);
            }
        }
    }
    for (int step = 0; step < 60000; ++step)
        unit->UpdateFatigue();
    EXPECT_FLOAT_EQ(unit->FatiguePoints(), 0.0f);
    EXPECT_EQ(unit->FatigueLevel(), 0);
}

// The battle keeps one rest factor per side, side 0 the Axis and side 1 the Allies: resting men
// recover by the factor of their own side.
TEST_F(InfantryMovementTest, RestingMenRecoverByTheirOwnSidesRestFactor)
{
    InfantryUnit* axis = Walker(3, 4);
    InfantryUnit* allied = Walker(3, 4);
    axis->side = kAxisByte;
    allied->side = kAlliedByte;
    gOrderTypeTable.FindMutable(kTestOrder)->exertion = -1;
    struct Case {
        float axisRest, alliedRest;
    };
    for (const Case c : {Case{1.0f, 0.0f}, Case{0.0f, 1.0f}}) {
        battle_->sideRestFactor[kAxisSide] = c.axisRest;
        battle_->sideRestFactor[kAlliedSide] = c.alliedRest;
        for (InfantryUnit* unit : {axis, allied}) {
            unit->SetFatigue(150.0f);
            unit->UpdateFatigue();
        }
        // The rest rate is scaled by 0.333 + 0.667 times the factor: the side at factor 1 recovers
        // well over one and a half times as fast as the side at 0.
        const float axisRecovered = 150.0f - axis->FatiguePoints();
        const float alliedRecovered = 150.0f - allied->FatiguePoints();
        if (c.axisRest > c.alliedRest)
            EXPECT_GT(axisRecovered, alliedRecovered * 1.5f);
        else
            EXPECT_GT(alliedRecovered, axisRecovered * 1.5f);
    }
}

TEST_F(InfantryMovementTest, FigureDriftStaysSmall)
{
    InfantryUnit* unit = Walker(4, 4);
    unit->speed = 0.09f;
    for (int i = 0; i < 5000; ++i) {
        unit->DriftFigures(1 + i % 7);
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 2; ++a) {
                ASSERT_LE(std::fabs(unit->figureDrift[k][a]), 0.0045f + 1e-7f);
                ASSERT_LE(std::fabs(unit->figureOffset[k][a]), 0.6f + 1e-6f);
            }
    }
    const float before = unit->figureOffset[0][0];
    unit->speed = 0.0f;
    unit->DriftFigures(5);
    EXPECT_FLOAT_EQ(unit->figureOffset[0][0], before);
}

TEST_F(InfantryMovementTest, ImmobileGunsMoveOnlyInSetUpOrCarried)
{
    InfantryTypeRecord& gun = MakeTeam(5);
    gun.speedClass = 1;
    gun.sizeClass = 9;
    InfantryUnit* unit = Make(kTestType);
    EXPECT_FALSE(unit->CanMoveNow());
    EXPECT_EQ(unit->GetSpeedClass(), 0);
    battle_->inSetup = 1;
    EXPECT_TRUE(unit->CanMoveNow());
    battle_->inSetup = 0;
    gun.sizeClass = 5;
    EXPECT_TRUE(unit->CanMoveNow());
    EXPECT_TRUE(unit->IsMovableGun());
    unit->captured = 1;
    EXPECT_EQ(unit->GetSpeedClass(), 4);
}

} // namespace

namespace {

class InfantryGunAndSkiTest : public InfantryMovementTest {};

// A gun moved by its crew goes by its weight: 1.26, 0.945, 0.63, 0.42 and 0.21 mph for classes 4
// to 8, 1.68 for the rest; a fifth of that at a crawl.
TEST_F(InfantryGunAndSkiTest, ACrewMovedGunGoesByItsWeightAndCrawlsAtAFifth)
{
    struct Case {
        uint32_t weight;
        int pace;
        float mph;
    };
    const Case cases[] = {
        {4, 2, 1.26f}, {5, 2, 0.945f}, {6, 2, 0.63f},        {7, 2, 0.42f},        {8, 2, 0.21f},
        {0, 2, 1.68f}, {3, 4, 1.68f},  {4, 1, 1.26f * 0.2f}, {8, 0, 0.21f * 0.2f}, {9, 2, 0.001f},
    };
    for (const Case& c : cases) {
        InfantryTypeRecord& row = MakeTeam(4);
        row.speedClass = 1;
        row.sizeClass = c.weight;
        MakeOrder(c.pace);
        InfantryUnit* gun = Make(kTestType);
        gun->orderType = kTestOrder;
        // An immobile gun (class 9 and up) creeps at the token speed whatever its class reads.
        if (c.weight < 9) {
            ASSERT_EQ(gun->GetSpeedClass(), 1) << c.weight;
        }
        EXPECT_NEAR(gun->ComputeMoveSpeed(nullptr), c.mph * kPerStep, 1e-7f)
            << c.weight << " pace " << c.pace;
    }
}

// On skis over open snow the men gain by the ground's snow weight (2.0 on open ground): deep
// snow 0.4 x 2.0, snow 0.5 x 2.0 + 0.2.
TEST_F(InfantryGunAndSkiTest, SkisOverOpenSnowGoByTheSnowWeight)
{
    InfantryUnit* unit = Walker(3, 2);
    const float bare = unit->ComputeMoveSpeed(nullptr);
    ASSERT_NEAR(bare, 3.2f * kPerStep, 1e-7f);
    unit->onSkis = 1;
    battle_->SetGroundCondition(8);
    EXPECT_NEAR(unit->ComputeMoveSpeed(nullptr), bare * 0.8f, 1e-7f);
    battle_->SetGroundCondition(7);
    EXPECT_NEAR(unit->ComputeMoveSpeed(nullptr), bare * 1.2f, 1e-7f);
    battle_->SetGroundCondition(6);
    EXPECT_NEAR(unit->ComputeMoveSpeed(nullptr), bare, 1e-7f);
}

} // namespace
