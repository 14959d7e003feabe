// A light tank's canister fired at men in the open, through the tank's own choice of round, its
// fire action and the battle's landing of what it fired: the burst reaches the men with the whole
// strength that the gun's calibre gives it.
#include <cstdio>

#include "battle/ShotRecord.h"
#include "map/MapFixture.h"
#include "tests/unitkinds/VehicleFixture.h"
#include "units/GameDataTables.h"

namespace {

class CanisterFireTest : public VehicleFixture {
  protected:
    static constexpr int kStuart = 24;
    static constexpr int kGrenadierSquad = 250;
    static constexpr int kCanister = 4;

    void SetUp() override
    {
        VehicleFixture::SetUp();
        battle_->SetBattlefield(BuildMap(30, 30, CellSource()).release());
        battle_->stepClock = 0;
    }
};

TEST_F(CanisterFireTest, TheBurstReachesTheMenWithTheWholeStrengthOfItsCalibre)
{
    // Each burst: a fresh Stuart and a fresh squad of ten, 40 m apart on open ground, the squad
    // square in the line of fire; the tank picks its round for the squad (canister, once its high
    // explosive is gone) and fires it, and the battle lands what it filed.
    constexpr int kBursts = 300;
    constexpr float kRange = 40.0f;
    float calibre = 0.0f;
    int32_t draws = 0;
    int lost = 0;
    int bursts = 0;
    for (uint32_t seed = 1; bursts < kBursts; ++seed) {
        ASSERT_LT(seed, 2u * kBursts) << "few Stuarts are loaded without canister";
        SeedRandom(seed);
        VehicleUnit* tank = Make(kStuart, kUsForce, 300.0f, 300.0f);
        tank->active = 1;
        tank->spottedLevel = 5;
        auto* squad = new InfantryUnit();
        squad->InitialiseFromType(kGrenadierSquad, kGermanForce, 3, 300.0f + kRange, 300.0f, 270.0f);
        squad->active = 1;
        squad->spottedLevel = 5;
        battle_->AddUnit(squad);
        const int32_t men = squad->GetRemainingMen();
        // The tank has fired off its high explosive: canister is what it has left for men.
        while (tank->ammunition[0] > 0)
            tank->UseAmmo(0);
        tank->target = squad;
        const bool loaded = tank->ammunition[kCanister] > 0;
        const int32_t round = tank->ChooseAmmunition(squad, 0);
        if (!loaded) {
            // One load in about twenty holds no canister (its share is drawn from 0 to 20 %).
            tank->active = 0;
            squad->active = 0;
            tank->x = squad->x = -5000.0f;
            continue;
        }
        ASSERT_EQ(round, kCanister) << "the round left for men";
        ++bursts;
        draws += men + 1;
        int32_t weapon = 0;
        int32_t shotKind = 0;
        tank->GetWeapon(&weapon, &shotKind, 0);
        calibre = gWeaponTable.Row(weapon).calibre;

        ObjectList& filed = battle_->TimedItems(0);
        const int before = filed.Count();
        tank->ResolveFireAt(round, 0);
        ASSERT_EQ(filed.Count(), before + 1) << "seed " << seed;
        auto* item = static_cast<ShotRecord*>(filed.GetAt(before));
        filed.RemoveAt(before, false);
        battle_->ResolveTimedItem(item);
        delete item;
        lost += men - squad->GetRemainingMen();
        // The pair leaves the field, so that no later burst finds it.
        tank->active = 0;
        squad->active = 0;
        tank->x = squad->x = -5000.0f;
        battle_->EventList().RemoveAll(true);
    }
    // Canister is direct fire whose strength comes from the calibre: 1.5 (0.1292 c^2 - 2.49 c -
    // 7.246), 116 for the 37 mm gun. Straight down the line of fire within 50 m it reaches a man
    // with all of it, each of the squad's men plus one drawing a loss with strength / 1100.
    ASSERT_EQ(calibre, 37.0f);
    const auto strength =
        static_cast<int32_t>(1.5f * (0.1292f * calibre * calibre - 2.49f * calibre - 7.246f));
    ASSERT_EQ(strength, 116);
    const float expected =
        static_cast<float>(draws) * static_cast<float>(strength) * (7.5f * 0.13333f) / 1100.0f;
    std::printf("%d men lost in %d bursts (%.0f expected with the whole strength)\n", lost, kBursts,
                expected);
    // Three standard deviations either side; half the strength would lose about half as many.
    EXPECT_GT(static_cast<float>(lost), 0.85f * expected);
    EXPECT_LT(static_cast<float>(lost), 1.15f * expected);
}

} // namespace
