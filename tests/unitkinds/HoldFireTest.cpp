#include <gtest/gtest.h>

#include "battle/BattleEvent.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "tests/unitkinds/InfantryFixture.h"
#include "tests/unitkinds/ShippedVehicleTypes.h"
#include "unitkinds/VehicleUnit.h"

namespace {

constexpr int kRifleSquad = 20;
constexpr int kGrenadierSquad = 250;

// How the player lifts the hold on the first unit before the minute, if at all.
enum class Release { kNone, kRowAgain, kNewFireOrder, kTargetCleared };

struct HoldCase {
    const char* name;
    bool vehicles;
    Release release;
};

const HoldCase kHoldCases[] = {
    {"SquadsHeld", false, Release::kNone},
    {"SquadReleasedByTheRowAgain", false, Release::kRowAgain},
    {"SquadReleasedByANewFireOrder", false, Release::kNewFireOrder},
    {"SquadReleasedByClearingItsTarget", false, Release::kTargetCleared},
    {"TanksHeld", true, Release::kNone},
    {"TankReleasedByTheRowAgain", true, Release::kRowAgain},
    {"TankReleasedByANewFireOrder", true, Release::kNewFireOrder},
    {"TankReleasedByClearingItsTarget", true, Release::kTargetCleared},
};

} // namespace

class HoldFireTest : public InfantryFixture {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        battle_->SetBattlefield(BuildMap(30, 30, CellSource()).release());
        battle_->stepClock = 0;
    }
    Unit* Place(Unit* unit)
    {
        unit->active = 1;
        unit->spottedLevel = 5;
        battle_->AddUnit(unit);
        return unit;
    }
    Unit* MakeSquad(int type, int force, float px, float facing)
    {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(type, force, 3, px, 300.0f, facing);
        return Place(unit);
    }
    Unit* MakeTank(int type, int force, float px, float facing)
    {
        auto* tank = new VehicleUnit();
        tank->InitialiseFromType(type, force, 3, px, 300.0f, facing);
        tank->ammunition[0] = tank->ammunition[1] = 40;
        return Place(tank);
    }
};

// Two enemies in plain sight of each other, each told to hold its fire at the other: nothing is
// fired all minute and both keep their targets. When the player lifts the first unit's hold (the
// row chosen again, a new fire order at the same enemy, or the target cleared so that the unit
// finds its own), that unit opens fire and the other, still held, does not.
class HeldMinuteTest : public HoldFireTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HeldMinuteTest, AHeldUnitFiresNothingInTheMinuteUntilThePlayerLiftsTheHold)
{
    const HoldCase& c = GetParam();
    Unit* a = c.vehicles ? MakeTank(kSherman, kUsForce, 150.0f, 0.0f)
                         : MakeSquad(kRifleSquad, kUsForce, 200.0f, 0.0f);
    Unit* b = c.vehicles ? MakeTank(kPanzerIV, kGermanForce, 550.0f, 180.0f)
                         : MakeSquad(kGrenadierSquad, kGermanForce, 400.0f, 180.0f);
    ASSERT_TRUE(a->SetTarget(b, 0.0f, 0.0f, 0, 0));
    ASSERT_TRUE(b->SetTarget(a, 0.0f, 0.0f, 0, 0));
    a->ToggleHoldFire();
    b->ToggleHoldFire();
    ASSERT_TRUE(a->HoldsFire());
    ASSERT_TRUE(b->HoldsFire());
    switch (c.release) {
    case Release::kNone:
        break;
    case Release::kRowAgain:
        a->ToggleHoldFire();
        break;
    case Release::kNewFireOrder:
        a->SetTarget(b, 0.0f, 0.0f, 0, 0);
        break;
    case Release::kTargetCleared:
        // As the menu's clear-target order does.
        a->ClearTarget(true, true);
        a->holdFire = 0;
        break;
    }
    battle_->RunActionPhase(true, true);
    // Under fire the held squad may drop its target, but never its hold.
    EXPECT_EQ(CountShots(*battle_, b), 0);
    EXPECT_TRUE(b->HoldsFire());
    if (c.release == Release::kNone) {
        EXPECT_EQ(CountShots(*battle_, a), 0);
        EXPECT_EQ(a->target, b);
        EXPECT_TRUE(a->HoldsFire());
    } else {
        EXPECT_GT(CountShots(*battle_, a), 0);
        EXPECT_FALSE(a->HoldsFire());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldMinuteTest, ::testing::ValuesIn(kHoldCases),
                         [](const ::testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

// Only the player lifts a hold: a held unit whose target is lost to the fight stays held, chooses
// no target of its own and keeps the row offered, and the row lifts it. A new battle starts free.
TEST_F(HoldFireTest, AHoldOutlastsALostTargetUntilThePlayerLiftsIt)
{
    Unit* a = MakeSquad(kRifleSquad, kUsForce, 200.0f, 0.0f);
    Unit* b = MakeSquad(kGrenadierSquad, kGermanForce, 400.0f, 180.0f);
    EXPECT_FALSE(a->IsCommandAllowed(39));
    a->ToggleHoldFire();
    EXPECT_FALSE(a->HoldsFire()) << "nothing to hold fire at";
    ASSERT_TRUE(a->SetTarget(b, 0.0f, 0.0f, 0, 0));
    a->ToggleHoldFire();
    ASSERT_TRUE(a->HoldsFire());
    // Dropped by the fight (as a pinned squad drops its target).
    a->ClearTarget(false, false);
    EXPECT_TRUE(a->HoldsFire());
    EXPECT_TRUE(a->IsCommandAllowed(39));
    a->reactionCountdown = 0;
    a->ChooseTargetThisStep(true);
    EXPECT_EQ(a->target, nullptr) << "a held unit chooses no target of its own";
    a->ToggleHoldFire();
    EXPECT_FALSE(a->HoldsFire());
    EXPECT_FALSE(a->IsCommandAllowed(39));
    // Held on an area target, then a new battle's reset.
    ASSERT_TRUE(a->SetTarget(nullptr, 400.0f, 300.0f, 0, 0));
    a->ToggleHoldFire();
    ASSERT_TRUE(a->HoldsFire());
    a->ResetState();
    EXPECT_FALSE(a->HoldsFire());
}
