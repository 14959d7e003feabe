#include <cmath>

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

TEST_F(SetupSightScoreTest, ASpreadScoreIsTheMeanOfThreePointsAround)
{
    InfantryUnit* unit = Make(kTestType, kUsForce, 60.0f, 60.0f);
    Battlefield& map = *battle_->GetBattlefield();
    const float px = 101.0f, py = 101.0f;
    // Open ground all round but for the one fine cell under the point, of the type that hides the
    // unit best there.
    const auto only = [&](int type) {
        for (int i = 0; i < map.FineWidth(); ++i)
            for (int j = 0; j < map.FineHeight(); ++j)
                SetType(i, j, i == 50 && j == 50 ? type : 0);
    };
    only(0);
    const float open = unit->SightScoreAt(px, py);
    EXPECT_NEAR(unit->SightScoreAt(px, py, true), open, 1e-5f) << "the same all round";
    int cover = 0;
    float least = open;
    for (int type = 1; type < 64; ++type) {
        only(type);
        const float e = unit->SightScoreAt(px, py);
        if (e < least) {
            least = e;
            cover = type;
        }
    }
    ASSERT_GT(cover, 0);
    only(cover);
    // The three points lie 3 m off, a third of a turn apart, outside the covered cell.
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float a = (90.0f + 120.0f * static_cast<float>(k)) * 0.017453292519943295f;
        sum += unit->SightScoreAt(px + 3.0f * std::cos(a), py + 3.0f * std::sin(a));
    }
    const float spread = unit->SightScoreAt(px, py, true);
    EXPECT_NEAR(spread, sum / 3.0f, 1e-5f);
    EXPECT_GT(spread, least);
    EXPECT_FLOAT_EQ(unit->x, 60.0f) << "the unit is put back";
    EXPECT_FLOAT_EQ(unit->y, 60.0f);
}

} // namespace
