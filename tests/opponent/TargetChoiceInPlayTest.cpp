#include <gtest/gtest.h>

#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "tests/unitkinds/InfantryFixture.h"

namespace {

constexpr int kRifleSquad = 20;
constexpr int kGrenadierSquad = 250;

// What has become of the enemy squad by the time the squad told to fire at it looks again.
enum class Enemy { kInTheOpen, kFarAcrossTheOpen, kBehindTheRidge };

struct LookAgainCase {
    const char* name;
    Enemy enemy;
    bool kept;
};

const LookAgainCase kLookAgainCases[] = {
    {"InTheOpen", Enemy::kInTheOpen, true},
    {"BehindTheRidge", Enemy::kBehindTheRidge, false},
    {"FarAcrossTheOpen", Enemy::kFarAcrossTheOpen, true},
};

// A 60-m ridge runs north to south across the cells from 300 to 320 m east.
class TargetChoiceInPlayTest : public InfantryFixture, public ::testing::WithParamInterface<LookAgainCase> {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        CellSource ridge;
        ridge.elevation = [](int cx, int) { return cx == 15 ? 60.0f : 0.0f; };
        battle_->SetBattlefield(BuildMap(30, 30, ridge).release());
        battle_->stepClock = 0;
    }
    Unit* MakeSquad(int type, int force, float px, float facing)
    {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(type, force, 3, px, 300.0f, facing);
        unit->active = 1;
        unit->spottedLevel = 5;
        battle_->AddUnit(unit);
        return unit;
    }
};

} // namespace

// A squad told to fire at an enemy squad looks again when its next search is due: it stays on the
// enemy while it still accepts it (near, or far but the one it began the minute with), and lets go
// of it once it no longer does (out of its sight behind the ridge), firing at no area instead and
// free to take another target.
TEST_P(TargetChoiceInPlayTest, ASquadLetsGoOfAnEnemyItNoLongerAccepts)
{
    const LookAgainCase& c = GetParam();
    Unit* squad = MakeSquad(kRifleSquad, kUsForce, 280.0f, 180.0f);
    const float at = c.enemy == Enemy::kInTheOpen          ? 200.0f
                     : c.enemy == Enemy::kFarAcrossTheOpen ? 20.0f
                                                           : 400.0f;
    Unit* enemy = MakeSquad(kGrenadierSquad, kGermanForce, at, 0.0f);
    ASSERT_TRUE(squad->SetTarget(enemy, 0.0f, 0.0f, 0, 0));
    // The minute begins: the target given in the orders is the one the squad begins it with.
    squad->SaveTurnStartState();
    ASSERT_EQ(squad->CanSeeUnit(enemy, nullptr), c.enemy != Enemy::kBehindTheRidge);
    squad->ChooseTargetThisStep(true);
    EXPECT_EQ(squad->target, c.kept ? enemy : nullptr);
    EXPECT_EQ(squad->areaTarget, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetChoiceInPlayTest, ::testing::ValuesIn(kLookAgainCases),
                         [](const ::testing::TestParamInfo<LookAgainCase>& info) { return info.param.name; });
