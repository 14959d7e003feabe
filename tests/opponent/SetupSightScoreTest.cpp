#include "map/MapFixture.h"
#include "tests/unitkinds/InfantryFixture.h"

namespace {

// The set-up search leaves out points whose rating cannot beat the best so far before it traces
// their sight lines, trusting that an infantry unit's sight score lies within 0 to 2.
class SetupSightScoreTest : public InfantryFixture {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
        MakeTeam(5);
    }
    void SetType(int i, int j, int type)
    {
        uint16_t& cell = battle_->GetBattlefield()->FineCell(i, j);
        cell = static_cast<uint16_t>((type << 10) | (cell & Battlefield::kHeightIndexMask));
    }
};

TEST_F(SetupSightScoreTest, AnInfantrySightScoreLiesWithinZeroAndOne)
{
    InfantryUnit* unit = Make(kTestType, kUsForce, 100.0f, 100.0f);
    Battlefield& map = *battle_->GetBattlefield();
    // Every terrain type under the unit, on open ground and amid the same type all round.
    for (const bool everywhere : {false, true}) {
        for (int type = 0; type < 64; ++type) {
            for (int i = 0; i < map.FineWidth(); ++i)
                for (int j = 0; j < map.FineHeight(); ++j)
                    SetType(i, j, everywhere ? type : (i / 5 == 10 && j / 5 == 10 ? type : 0));
            const float e = unit->SightScoreAt(101.0f, 101.0f);
            EXPECT_GE(e, 0.0f) << type << " " << everywhere;
            EXPECT_LE(e, 1.0051f) << type << " " << everywhere;
        }
    }
}

} // namespace
