#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "map/MapFixture.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/SituationAssessment.h"
#include "tests/unitkinds/InfantryFixture.h"

namespace {

class SituationAssessmentTest : public InfantryFixture {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
    }
    InfantryUnit* Team(float px, float py)
    {
        MakeTeam(6);
        InfantryUnit* u = Make(kTestType, kUsForce, px, py);
        u->active = 1;
        return u;
    }
};

} // namespace

TEST(GradeCombineRuleTest, MinimumBelowMaximumAboveSumAcross)
{
    for (int8_t a = 0; a <= 6; ++a) {
        for (int8_t b = 0; b <= 6; ++b) {
            int expected = 0;
            if (a < 3 && b < 3)
                expected = std::min(a, b);
            else if (a >= 3 && b >= 3)
                expected = std::max(a, b);
            else
                expected = a + b - 3;
            EXPECT_EQ(GradeCombineRule(a, b), expected) << int(a) << " " << int(b);
        }
    }
}

TEST_F(SituationAssessmentTest, NoEnemyAimingGivesThreatSetZeroAlone)
{
    InfantryUnit* u = Team(200.0f, 200.0f);
    SituationSets sets;
    FuzzifyUnitSituation(*u, sets, 200.0f);
    ASSERT_EQ(sets.threat.Count(), 1);
    EXPECT_EQ(sets.threat.IndexAt(0), 0);
    EXPECT_FLOAT_EQ(sets.threat.WeightAt(0), 1.0f);
    // 200 m lies on the outer corners of distance sets 0 and 2: only set 1 holds it.
    ASSERT_EQ(sets.distance.Count(), 1);
    EXPECT_EQ(sets.distance.IndexAt(0), 1);
}

TEST_F(SituationAssessmentTest, SlowOrJammedUnitsScoreNothing)
{
    InfantryUnit* u = Team(200.0f, 200.0f);
    u->aimTime = 99.0f;
    float primary = -1.0f;
    float secondary = -1.0f;
    AssessUnitSituation(*u, 300.0f, &primary, &secondary);
    EXPECT_FLOAT_EQ(primary, 0.0f);
    EXPECT_FLOAT_EQ(secondary, 0.0f);
}

// Without a target the unit's fire is estimated on a copy of itself: the unit, its blocks and the
// battle's unit list stay as they were, and the generator is where the rules leave it.
TEST_F(SituationAssessmentTest, AssessmentCopyLeavesTheOriginalAlone)
{
    InfantryUnit* u = Team(200.0f, 200.0f);
    const int units = battle_->UnitList().Count();
    uint8_t* blocks[4][17];
    std::memcpy(blocks, u->ownedBlocks, sizeof(blocks));
    const float x = u->x;
    const float y = u->y;
    float primary = 0.0f;
    float secondary = 0.0f;
    AssessUnitSituation(*u, 500.0f, &primary, &secondary);
    EXPECT_EQ(battle_->UnitList().Count(), units);
    EXPECT_EQ(std::memcmp(blocks, u->ownedBlocks, sizeof(blocks)), 0);
    EXPECT_FLOAT_EQ(u->x, x);
    EXPECT_FLOAT_EQ(u->y, y);
    EXPECT_EQ(u->target, nullptr);
}

// The reach allowance follows the weapon kind the unit reports: a team with its anti-tank weapon
// out reports kind 1 and keeps 200 m, so 400 m less 200 m sits on the peak of reach set 1.
TEST_F(SituationAssessmentTest, ReachAllowanceTakesTheReportedWeaponKind)
{
    InfantryUnit* u = Team(200.0f, 200.0f);
    u->kindOrderFlag = 1;
    int32_t weapon = 0;
    int32_t kind = -1;
    u->GetWeapon(&weapon, &kind, 0);
    ASSERT_EQ(kind, 1);
    SituationSets sets;
    FuzzifyUnitSituation(*u, sets, 400.0f);
    ASSERT_EQ(sets.reach.Count(), 1);
    EXPECT_EQ(sets.reach.IndexAt(0), 1);
    EXPECT_FLOAT_EQ(sets.reach.WeightAt(0), 1.0f);
}

namespace {

// Same memberships for every unit compared, so that only the kind adjustments tell them apart.
void FillFixedSituation(SituationSets& sets)
{
    sets.stress.Add(1, 0.5f, false);
    sets.stress.Add(2, 0.5f, false);
    sets.distance.Add(1, 0.6f, false);
    sets.distance.Add(2, 0.4f, false);
    sets.reach.Add(2, 0.7f, false);
    sets.reach.Add(3, 0.3f, false);
    sets.threat.Add(0, 1.0f, false);
    sets.exposure.Add(0, 0.3f, false);
    sets.exposure.Add(1, 0.7f, false);
    sets.firePower.Add(1, 0.4f, false);
    sets.firePower.Add(2, 0.6f, false);
}

} // namespace

// Weapon teams of the shipped forces (sniper, mortars, bazooka) are graded as fighting units:
// measured against a flamethrower team, which has no weapon of its own and no automatic arms
// among its men, the secondary score of a team without a target gains 0.3 while the planned
// side's code is not the opponent's and loses 0.9 while it is; on terrain of class 1 the primary
// score loses 0.2.
TEST_F(SituationAssessmentTest, WeaponTeamsAreGradedAsFightingUnits)
{
    battle_->currentTurn = 8;
    battle_->lastTurn = 10;
    battle_->sideCode = 0;
    constexpr int kFlamethrowerTeam = 30;
    const int weaponTeams[] = {31, 23, 24, 26};
    int coverType = -1;
    for (int type : weaponTeams) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        InfantryUnit* team = Make(type, kUsForce, 200.0f, 200.0f);
        InfantryUnit* plain = Make(kFlamethrowerTeam, kUsForce, 200.0f, 200.0f);
        team->active = plain->active = 1;
        ASSERT_GE(team->GetSpeedClass(), 2);
        ASSERT_GE(plain->GetSpeedClass(), 2);
        ASSERT_EQ(team->TerrainPropertyAt(1), plain->TerrainPropertyAt(1));
        SituationSets sets;
        FillFixedSituation(sets);
        for (bool opponent : {false, true}) {
            gSideCodeIsOpponent = opponent;
            const float lift =
                ScoreSituationSecondary(*team, sets, 500.0f) - ScoreSituationSecondary(*plain, sets, 500.0f);
            EXPECT_NEAR(lift, opponent ? -0.9f : 0.3f, 1e-4f) << "opponent " << opponent;
        }
        gSideCodeIsOpponent = false;
        // Class-1 ground under both.
        Battlefield& map = *battle_->GetBattlefield();
        uint16_t& cell = map.FineCell(100, 100);
        const uint16_t saved = cell;
        for (int t = 0; t < 64 && coverType < 0; ++t) {
            cell = static_cast<uint16_t>((t << 10) | (saved & Battlefield::kHeightIndexMask));
            if (team->TerrainPropertyAt(1))
                coverType = t;
        }
        ASSERT_GE(coverType, 0);
        cell = static_cast<uint16_t>((coverType << 10) | (saved & Battlefield::kHeightIndexMask));
        ASSERT_TRUE(plain->TerrainPropertyAt(1));
        EXPECT_NEAR(ScoreSituationPrimary(*team, sets) - ScoreSituationPrimary(*plain, sets), -0.2f, 1e-4f);
        cell = saved;
        team->active = plain->active = 0;
    }
}
