#include "InfantryFixture.h"
#include "battle/ShotRecord.h"
#include "map/MapFixture.h"
#include "units/fire/RoundBlast.h"

namespace {

// A squad in the open under mortar fire, through the battle's own landing of the rounds.
class InfantryUnderFireTest : public InfantryFixture {
  protected:
    static int32_t MortarWeapon()
    {
        for (int32_t w = 1; w < kNoWeapon; ++w)
            if (gWeaponTable.Row(w).kind == 4 && RoundBlastStrength(w, 0) > 20.0f &&
                RoundBlastFalloff(w, 0) > 5.0f)
                return w;
        return -1;
    }
};

TEST_F(InfantryUnderFireTest, MortarRoundsBringCasualtiesStressAndAReaction)
{
    battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
    Battlefield& map = *battle_->GetBattlefield();
    // A wood to the squad's flank to run to.
    for (int i = 110; i < 120; ++i)
        for (int j = 100; j < 110; ++j) {
            uint16_t& cell = map.FineCell(i, j);
            cell = static_cast<uint16_t>((5 << 10) | (cell & Battlefield::kHeightIndexMask));
        }
    const int32_t weapon = MortarWeapon();
    ASSERT_GE(weapon, 0);

    MakeTeam(9).category = 1;
    InfantryUnit* squad = Make(kTestType, kUsForce, 200.0f, 200.0f);
    squad->spottedLevel = 5;
    InfantryUnit* mortar = Make(kTestType, kGermanForce, 200.0f, 50.0f);
    mortar->spottedLevel = 5;

    int rounds = 0;
    for (; rounds < 12 && squad->casualties == 0; ++rounds) {
        ShotRecord round;
        round.shotKind = 4;
        round.weapon = weapon;
        round.roundKind = 0;
        round.shooter = mortar;
        round.target = squad;
        round.side = mortar->side;
        round.startX = mortar->x;
        round.startY = mortar->y;
        round.landingX = squad->x + 2.0f;
        round.landingY = squad->y;
        round.landingHeight = static_cast<float>(map.GroundHeight(round.landingX, round.landingY));
        battle_->ResolveTimedItem(&round);
    }
    EXPECT_GT(squad->casualties, 0) << rounds;
    EXPECT_GT(squad->stress, 0.0f);
    EXPECT_EQ(mortar->hitTally.first, squad->casualties);
    if (squad->active) {
        EXPECT_GT(squad->waypointCount, 0) << "stress " << squad->stress;
    }
    EXPECT_EQ(gFiringUnit, nullptr);
}

} // namespace
