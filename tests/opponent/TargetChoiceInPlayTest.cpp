#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "tests/unitkinds/InfantryFixture.h"

namespace {

constexpr int kRifleSquad = 20;
constexpr int kGrenadierSquad = 250;

// Where the enemy squad stands when the American squad is told to fire at it.
enum class Enemy { kInTheOpen, kBehindTheRidge };

struct OrderCase {
    const char* name;
    Enemy enemy;
    bool fired;
};

const OrderCase kOrderCases[] = {
    {"InTheOpen", Enemy::kInTheOpen, true},
    {"BehindTheRidge", Enemy::kBehindTheRidge, false},
};

// A 60-m ridge runs north to south across the cells from 300 to 320 m east.
class TargetChoiceInPlayTest : public InfantryFixture,
                               public ::testing::WithParamInterface<std::tuple<OrderCase, uint32_t>> {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        CellSource ridge;
        ridge.elevation = [](int cx, int) { return cx == 15 ? 60.0f : 0.0f; };
        battle_->SetBattlefield(BuildMap(30, 30, ridge).release());
        battle_->stepClock = 0;
    }
    Unit* MakeSquad(int type, int force, float px, float py, float facing)
    {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(type, force, 3, px, py, facing);
        unit->active = 1;
        unit->spottedLevel = 5;
        battle_->AddUnit(unit);
        return unit;
    }
};

} // namespace

// A squad told to fire at an enemy squad weighs it, with every other candidate, when its search
// comes round in the minute, and keeps only a candidate it accepts. The enemy in the open it
// accepts and fires at. The enemy behind the ridge, which a second American squad beyond the ridge
// has in sight, is out of the first squad's own sight: its search offers it nothing, and with
// nothing accepted the squad lets its target go rather than lie on an enemy it cannot see for the
// rest of the minute.
TEST_P(TargetChoiceInPlayTest, ASquadWhoseSearchAcceptsNothingLetsItsTargetGo)
{
    const OrderCase& c = std::get<0>(GetParam());
    SeedRandom(std::get<1>(GetParam()));
    Unit* squad = MakeSquad(kRifleSquad, kUsForce, 280.0f, 300.0f, 0.0f);
    const float ex = c.enemy == Enemy::kInTheOpen ? 160.0f : 400.0f;
    Unit* enemy = MakeSquad(kGrenadierSquad, kGermanForce, ex, 300.0f, 180.0f);
    // The friend that keeps the enemy behind the ridge in its side's sight, well off to the side.
    Unit* lookout = MakeSquad(kRifleSquad, kUsForce, 560.0f, 60.0f, 180.0f);
    ASSERT_EQ(squad->CanSeeUnit(enemy, nullptr), c.enemy == Enemy::kInTheOpen);
    ASSERT_EQ(lookout->CanSeeUnit(enemy, nullptr), c.enemy == Enemy::kBehindTheRidge);
    ASSERT_TRUE(squad->SetTarget(enemy, 0.0f, 0.0f, 0, 0));
    battle_->RunActionPhase(true, true);
    EXPECT_EQ(CountShots(*battle_, squad) > 0, c.fired);
    battle_->HandleBattleCommand(10); // done with the replay: the minute's end as it was computed
    if (!c.fired) {
        // The enemy is still there, still in its side's sight; nothing was taken in its place, and
        // the squad fires at no point either.
        EXPECT_TRUE(enemy->IsPresent());
        EXPECT_TRUE(enemy->IsActive());
        EXPECT_EQ(squad->target, nullptr);
        EXPECT_EQ(squad->areaTarget, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetChoiceInPlayTest,
                         ::testing::Combine(::testing::ValuesIn(kOrderCases), ::testing::Values(1u, 2u, 3u)),
                         [](const ::testing::TestParamInfo<std::tuple<OrderCase, uint32_t>>& info) {
                             return std::string(std::get<0>(info.param).name) + "Seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

namespace {

// A low house's cells (a 6-m structure).
constexpr int kHouse = 47;

struct HouseCase {
    const char* name;
    bool squadInAHouse;
    bool enemyInAHouse;
};

const HouseCase kHouseCases[] = {
    {"HouseToHouse", true, true},
    {"HouseToOpen", true, false},
    {"OpenToHouse", false, true},
};

class StructureCandidatesTest : public InfantryFixture,
                                public ::testing::WithParamInterface<std::tuple<HouseCase, uint32_t>> {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        battle_->SetBattlefield(BuildMap(30, 30, CellSource()).release());
        battle_->stepClock = 0;
    }
    // A house of 12 by 12 m around the point.
    void BuildHouseAround(float px, float py)
    {
        Battlefield& map = *battle_->GetBattlefield();
        const int ci = static_cast<int>(px / 2.0f);
        const int cj = static_cast<int>(py / 2.0f);
        for (int i = ci - 3; i <= ci + 3; ++i)
            for (int j = cj - 3; j <= cj + 3; ++j)
                SetFineType(map, i, j, kHouse);
    }
    Unit* MakeSquad(int type, int force, float px, float py, float facing)
    {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(type, force, 3, px, py, facing);
        unit->active = 1;
        unit->spottedLevel = 5;
        battle_->AddUnit(unit);
        return unit;
    }
};

} // namespace

// Men in a house take an enemy in another house as their target when their search comes round, as
// they take one in the open: only a unit whose own weapon the building stops passes over the
// candidates standing in a structure. Each squad is left to find its own target.
TEST_P(StructureCandidatesTest, MenInAHouseTakeTheEnemyInAnotherHouse)
{
    const HouseCase& c = std::get<0>(GetParam());
    SeedRandom(std::get<1>(GetParam()));
    if (c.squadInAHouse)
        BuildHouseAround(200.0f, 300.0f);
    if (c.enemyInAHouse)
        BuildHouseAround(320.0f, 300.0f);
    Unit* squad = MakeSquad(kRifleSquad, kUsForce, 200.0f, 300.0f, 0.0f);
    Unit* enemy = MakeSquad(kGrenadierSquad, kGermanForce, 320.0f, 300.0f, 180.0f);
    ASSERT_EQ(squad->GetTerrainType() == kHouse, c.squadInAHouse);
    ASSERT_EQ(enemy->GetTerrainType() == kHouse, c.enemyInAHouse);
    ASSERT_FALSE(squad->IsFiringFromBuilding());
    ASSERT_TRUE(squad->CanSeeUnit(enemy, nullptr));
    battle_->RunActionPhase(true, true);
    EXPECT_GT(CountShots(*battle_, squad), 0);
    EXPECT_GT(CountShots(*battle_, enemy), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StructureCandidatesTest,
                         ::testing::Combine(::testing::ValuesIn(kHouseCases), ::testing::Values(1u, 2u, 3u)),
                         [](const ::testing::TestParamInfo<std::tuple<HouseCase, uint32_t>>& info) {
                             return std::string(std::get<0>(info.param).name) + "Seed" +
                                    std::to_string(std::get<1>(info.param));
                         });
