#include <algorithm>
#include <cmath>

#include "InfantryFixture.h"

namespace {

class InfantryStressRecoveryTest : public InfantryFixture {
  protected:
    // One recovery round of a squad of ten with four men recorded lost and six standing, no fire
    // around it and its side in full heart; the answer is how much stress the round took off.
    float RecoveryOf(InfantryUnit* squad)
    {
        squad->casualties = 4;
        squad->recordedCasualties = 4;
        squad->steadiness = 1;
        squad->threat = 0.0f;
        squad->stress = 500.0f;
        // A seed whose first draw is above the small chance of a sudden rally.
        SeedRandom(3);
        squad->RecoverStress();
        return 500.0f - squad->stress;
    }
    // amount = 0.0666667 x k x 100, k = (L x 0.1 + 0.7) - (1.5 - L x 0.15) x (1 - r), at least 0.2.
    static float ExpectedAmount(int32_t level, float ratio)
    {
        const float l = static_cast<float>(level);
        const float k = std::max(0.2f, (l * 0.1f + 0.7f) - (1.5f - l * 0.15f) * (1.0f - ratio));
        return 0.0666667f * k * 100.0f;
    }
};

TEST_F(InfantryStressRecoveryTest, ASquadUnderAHeadquartersCountsAllItsRecordedLosses)
{
    MakeTeam(10);
    InfantryUnit* headquarters = Make(kTestType, kUsForce, 50.0f, 50.0f);
    InfantryUnit* squad = Make(kTestType);
    squad->linkedUnit = headquarters;
    const int32_t level = squad->GetLevelFor(0);
    // Six standing of the ten less the four recorded: at full strength, r = 1.
    EXPECT_NEAR(RecoveryOf(squad), ExpectedAmount(level, 1.0f), 1e-3f);
}

TEST_F(InfantryStressRecoveryTest, ATeamSplitOffASquadCountsOnlyTheLossesBeyondHalfTheSquad)
{
    MakeTeam(10);
    InfantryUnit* team = Make(kTestType);
    InfantryUnit* partner = Make(kTestType, kUsForce, 50.0f, 50.0f);
    team->splitPartner = partner;
    partner->splitPartner = team;
    const int32_t level = team->GetLevelFor(0);
    // c = max(0, 4 - 10 / 2) = 0: six standing of ten, r = 0.6.
    EXPECT_NEAR(RecoveryOf(team), ExpectedAmount(level, 0.6f), 1e-3f);
}

} // namespace
