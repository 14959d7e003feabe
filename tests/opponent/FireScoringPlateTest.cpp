// The plate the computer's fire scoring hands to the penetration formula is the plate the round
// strikes: its thickness over the calibre, as the armour query reports it to the hit rules.
#include <gtest/gtest.h>

#include <cstdio>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/fire/ArmourPenetration.h"

namespace {

class FireScoringPlateTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }
};

constexpr int32_t kUpperHull = 1;
constexpr int32_t kSide = 1;
constexpr int32_t kUpperHullSideRow = 4;

} // namespace

// Every gun vehicle of the shipped battles against every enemy armoured vehicle, as they stand at
// the start: the upper hull's side plate of the hit-location table the scoring asks for (a side
// plate never meets an extra plate, so nothing is drawn), turned into thickness over calibre, is
// the ratio the armour query gives the hit rules for that plate and that gun.
TEST_F(FireScoringPlateTest, TheScoringWeighsThePlateTheHitRulesStrike)
{
    const std::vector<Shipped> files = CopyShipped(programDir_.Path());
    Game& game = StartToMainScreen();
    Minimise();
    int pairs = 0;
    int wrong = 0;
    for (const Shipped& f : files) {
        Battle* battle = OpenAgainstTheComputer(game, f.path);
        ASSERT_NE(battle, nullptr);
        game.SetScreenMode(kScreenModeNone);
        SeedRandom(1944);
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        battle->LeaveSetup();
        ObjectList& units = battle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* s = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i)));
            if (!s || !s->HasWeapon(0))
                continue;
            const float calibre = gWeaponTable.Row(static_cast<int32_t>(s->Type().mainWeapon)).calibre;
            for (int j = 0; j < units.Count(); ++j) {
                auto* t = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(j)));
                if (!t || t->side == s->side || !t->IsArmored(0, 0) || t->Type().vehicleClass == 6)
                    continue;
                float armour[9] = {}, shares[9] = {}, slopes[9] = {};
                int32_t hardness[9] = {};
                uint8_t hard[9] = {};
                int32_t count = 0;
                t->GetHitLocationsWorkedOut(s, false, 0.5f, false, armour, hardness, hard, shares, slopes,
                                            &count, calibre, 0);
                if (count <= kUpperHullSideRow || armour[kUpperHullSideRow] <= 0.0f)
                    continue;
                StruckPlate plate;
                t->GetArmourAt(s->x, s->y, s->GetElevation(), 1, kUpperHull, kSide, true, calibre, 2, 1, 8,
                               &plate, 0);
                const float scored =
                    PlateThicknessOverCalibre(armour[kUpperHullSideRow], slopes[kUpperHullSideRow], calibre);
                ++pairs;
                if (std::fabs(scored - plate.thicknessRatio) > 0.001f * plate.thicknessRatio + 1e-5f) {
                    if (++wrong <= 5)
                        ADD_FAILURE() << f.file << ": " << s->Type().name << " at " << t->Type().name
                                      << ": the scoring weighs " << scored << ", the hit rules strike "
                                      << plate.thicknessRatio;
                }
            }
        }
    }
    std::printf("%d pairs, %d weighed another plate\n", pairs, wrong);
    EXPECT_GT(pairs, 50);
    EXPECT_EQ(wrong, 0);
}
