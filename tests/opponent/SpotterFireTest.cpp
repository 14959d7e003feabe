#include <gtest/gtest.h>

#include <cmath>

#include "map/MapFixture.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/SpotterFire.h"
#include "tests/battle/InstalledShell.h"
#include "tests/unitkinds/VehicleFixture.h"
#include "tests/units/TestUnit.h"

namespace {

TEST(SpotterNumbersTest, ShareFallsWithSpottersToThirty)
{
    const struct {
        int32_t spotters;
        int32_t share;
    } cases[] = {{0, 60}, {1, 55}, {5, 35}, {6, 30}, {8, 30}, {12, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(SpotterShare(c.spotters), c.share) << c.spotters;
}

TEST(SpotterNumbersTest, NeedFallsAsTheBattleRunsOut)
{
    // Late: once the fire would arrive within four turns of the end, any point worth 1 will do.
    EXPECT_EQ(SpotterNeed(55, 26, 30, 0.0f, 0, 10, false), 1);
    EXPECT_EQ(SpotterNeed(55, 25, 30, 1.5f, 0, 10, false), 1);
    // Turn 10 of 30: r = (30 - 8 x 1.3) / 30, need = trunc(30 r^2) = 12, capped at 10 from a third.
    EXPECT_EQ(SpotterNeed(30, 10, 30, 0.0f, 0, 0, false), 10);
    // Casualties cap it at 5.
    EXPECT_EQ(SpotterNeed(30, 5, 30, 0.0f, 0, 0, true), 5);
    // Early with full share: r = (30 - 3 x 1.3) / 30 on turn 5, trunc(60 r^2) = 45.
    EXPECT_EQ(SpotterNeed(60, 5, 30, 0.0f, 0, 0, false), 45);
    // A quick-firing weapon asks more while its ammunition is used up: (40 - 0) x 0.5 + 45.
    EXPECT_EQ(SpotterNeed(60, 5, 30, 0.0f, 11, 0, false), 65);
    // Turn 1 with a slow answer: the need shrinks by 1.21916 e^(-0.0918793 x 5).
    const int32_t early = SpotterNeed(60, 1, 30, 5.0f, 0, 0, false);
    const float r = (30.0f - (1.0f + 5.0f - 2.0f) * 1.3f) / 30.0f;
    const auto plain = static_cast<int32_t>(60.0f * r * r);
    EXPECT_EQ(early,
              static_cast<int32_t>(static_cast<float>(plain) * 1.21916f * std::exp(-0.0918793f * 5.0f)));
    // Never below 1, even past the end.
    EXPECT_EQ(SpotterNeed(30, 40, 30, 0.0f, 0, 0, false), 1);
}

TEST(SpotterNumbersTest, PointsNearTheCurrentBarrageScoreMore)
{
    EXPECT_FLOAT_EQ(TargetBonus(3.0f, 3.0f), 1.8f);
    EXPECT_FLOAT_EQ(TargetBonus(-3.0f, 3.0f), 1.8f);
    EXPECT_FLOAT_EQ(TargetBonus(60.0f, 0.0f), 1.4f);
    EXPECT_FLOAT_EQ(TargetBonus(3.0f, 60.0f), 1.4f);
    EXPECT_FLOAT_EQ(TargetBonus(120.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(TargetBonus(0.0f, -120.0f), 1.0f);
    // Inside the square but beyond 100 m.
    EXPECT_FLOAT_EQ(TargetBonus(80.0f, 80.0f), 1.0f);
    // No barrage: far away.
    EXPECT_FLOAT_EQ(TargetBonus(99999.0f, 99999.0f), 1.0f);
}

class PlannedSideShell : public InstalledShell {
  public:
    int32_t LocalSide() const override { return 1; }
};

// A unit whose worth and mobility the test sets.
class PressureUnit : public TestUnit {
  public:
    explicit PressureUnit(int32_t kind) : TestUnit(kind) {}
    float GetValue(int32_t, int32_t) override { return value; }
    bool CanMoveNow() override { return true; }
    float value = 10.0f;
};

class SpotterFireTest : public VehicleFixture {
  protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
        battle_->currentTurn = 5;
        battle_->lastTurn = 30;
        gPlannedSide = kAlliedSide;
    }
    // Planned side 1 has side byte 0.
    PressureUnit* Add(int32_t kind, uint8_t sideByte, float px, float py, int32_t level)
    {
        auto* unit = new PressureUnit(kind);
        unit->side = SideByte(sideByte);
        unit->x = px;
        unit->y = py;
        unit->active = 1;
        unit->spottedLevel = level;
        battle_->AddUnit(unit);
        return unit;
    }
    PressureUnit* Spotter()
    {
        PressureUnit* spotter = Add(Unit::kInfantry, 0, 190.0f, 190.0f, 2);
        spotter->artillerySpotter = true;
        spotter->ammunition[0] = 10;
        return spotter;
    }

    PlannedSideShell shell_;
};

TEST_F(SpotterFireTest, PointValueWeighsOwnUnitsAgainst)
{
    PressureUnit* own = Add(Unit::kInfantry, 0, 100.0f, 100.0f, 2);
    int16_t second = 7;
    EXPECT_EQ(battle_->PointValue(100.0f, 100.0f, 1, &second), -50);
    EXPECT_EQ(second, 0);
    // Past 200 m (stretched 2.5 times along the own edge) it weighs nothing; unspotted neither.
    EXPECT_EQ(battle_->PointValue(100.0f, 20.0f, 1, &second), 0);
    own->spottedLevel = 0;
    EXPECT_EQ(battle_->PointValue(100.0f, 100.0f, 1, &second), 0);
}

TEST_F(SpotterFireTest, PointValueOfAnEnemyVehicleThatCanMove)
{
    PressureUnit* enemy = Add(Unit::kVehicle, 1, 100.0f, 100.0f, 2);
    int16_t second = 0;
    const int16_t value = battle_->PointValue(100.0f, 100.0f, 1, &second);
    EXPECT_EQ(value, enemy->IsActive() ? 20 : 10);
    enemy->spottedLevel = 0;
    EXPECT_EQ(battle_->PointValue(100.0f, 100.0f, 1, &second), 0);
}

TEST_F(SpotterFireTest, AnEnemyBeyondThePointGivesTheSecondValueBySightDistance)
{
    // The planned side 1 holds edge 2 (x = the map's width): an enemy at a smaller x than the
    // point stands beyond it. A vehicle that can move, 10 m off: w = 1, a = 20 (halved unless
    // active); b = its value 100 (armed, fast, standing, with a target), so the second sum is
    // trunc(100 + 0.4) = 100, halved to 50 in sight beyond 100 m and scaled by
    // (sight - 100) x 0.0025 below 500 m.
    battle_->edgeOwner[0] = 0;
    battle_->edgeOwner[2] = 1;
    ASSERT_EQ(battle_->MapEdgeOfSide(SideNumber(1)), 2);
    PressureUnit* own = Add(Unit::kInfantry, 0, 100.0f, 190.0f, 2);
    PressureUnit* enemy = Add(Unit::kVehicle, 1, 90.0f, 100.0f, 2);
    enemy->value = 100.0f;
    enemy->firingWeapon = true;
    enemy->target = own;
    const struct {
        float sight;
        int16_t second;
    } cases[] = {{60.0f, 0}, {100.0f, 0}, {300.0f, 25}, {410.0f, 38}, {500.0f, 50}, {1000.0f, 50}};
    for (const auto& c : cases) {
        battle_->visibilityRange = c.sight;
        int16_t second = -1;
        const int16_t value = battle_->PointValue(100.0f, 100.0f, 1, &second);
        EXPECT_EQ(value, enemy->IsActive() ? 20 : 10) << c.sight;
        EXPECT_EQ(second, c.second) << c.sight;
    }
    // Without a target, b is a third: trunc(33 + 0.4) = 33, so 16 in clear sight.
    enemy->target = nullptr;
    battle_->visibilityRange = 1000.0f;
    int16_t second = -1;
    battle_->PointValue(100.0f, 100.0f, 1, &second);
    EXPECT_EQ(second, 16);
    // On the near side of the point it adds no second value.
    enemy->target = own;
    enemy->x = 110.0f;
    battle_->PointValue(100.0f, 100.0f, 1, &second);
    EXPECT_EQ(second, 0);
}

TEST_F(SpotterFireTest, LateInTheBattleAnyWorthwhilePointWillDo)
{
    battle_->currentTurn = 28;
    Add(Unit::kVehicle, 1, 100.0f, 100.0f, 2);
    PressureUnit* spotter = Spotter();
    battle_->PlanSpotterFire();
    ASSERT_EQ(spotter->areaTarget, 1);
    EXPECT_LT(std::fabs(spotter->areaX - 100.0f), 25.0f);
    EXPECT_LT(std::fabs(spotter->areaY - 100.0f), 25.0f);
}

TEST_F(SpotterFireTest, ABarrageWithinTwentyMetresOfTheChoiceIsKept)
{
    battle_->currentTurn = 28;
    Add(Unit::kVehicle, 1, 100.0f, 100.0f, 2);
    PressureUnit* spotter = Spotter();
    spotter->areaTarget = 1;
    spotter->areaX = 108.0f;
    spotter->areaY = 95.0f;
    battle_->PlanSpotterFire();
    EXPECT_EQ(spotter->areaTarget, 1);
    EXPECT_EQ(spotter->areaX, 108.0f);
    EXPECT_EQ(spotter->areaY, 95.0f);
}

TEST_F(SpotterFireTest, NothingWorthTheNeedClearsTheTarget)
{
    battle_->currentTurn = 1;
    PressureUnit* spotter = Spotter();
    spotter->areaTarget = 1;
    spotter->areaX = 60.0f;
    spotter->areaY = 60.0f;
    battle_->PlanSpotterFire();
    EXPECT_EQ(spotter->areaTarget, 0);
}

TEST_F(SpotterFireTest, OnlyReadySpottersOfThePlannedSideWithRoundsArePlanned)
{
    battle_->currentTurn = 28;
    Add(Unit::kVehicle, 1, 100.0f, 100.0f, 2);
    PressureUnit* empty = Spotter();
    empty->ammunition[0] = 0;
    PressureUnit* busy = Spotter();
    busy->spotterCallIdle = 0;
    PressureUnit* enemySpotter = Spotter();
    enemySpotter->side = SideByte(1);
    battle_->PlanSpotterFire();
    EXPECT_EQ(empty->areaTarget, 0);
    EXPECT_EQ(busy->areaTarget, 0);
    EXPECT_EQ(enemySpotter->areaTarget, 0);
}

TEST_F(SpotterFireTest, WithoutSpottersOnlyThePointsAreDrawn)
{
    // 5 x 5 points, two jitter draws each.
    SeedRandom(99);
    for (int i = 0; i < 50; ++i)
        RandomFloat(5.0f);
    const float next = RandomUnit();
    SeedRandom(99);
    battle_->PlanSpotterFire();
    EXPECT_EQ(RandomUnit(), next);
}

} // namespace
