/*
 * Checks the state an infantry unit carries between turns and battles: what a refill brings, what
 * value its ammunition reports, and what leaving or resetting changes. The supply tests put the
 * address of a local Operation in the global gOperation, set its supply levels, refill newly made
 * units and clear the pointer again. A refill is a random draw, so these tests judge many runs
 * against wide limits. The remaining tests set fields by hand, call the method under test and
 * compare exact values.
 */
#include <algorithm>

#include "InfantryFixture.h"
#include "battle/Operation.h"

namespace {

// A unit whose worth is fixed, to follow the ammunition value it reports.
class ValuedInfantry : public InfantryUnit {
  public:
    float GetValue(int32_t, int32_t) override { return 40.0f; }
};

class InfantryResupplyTest : public InfantryFixture {
  protected:
    void TearDown() override
    {
        // The pointer refers to an Operation on a test's stack, so it must not outlive the test.
        gOperation = nullptr;
        InfantryFixture::TearDown();
    }
    ValuedInfantry* MakeValued()
    {
        auto* unit = new ValuedInfantry();
        unit->InitialiseFromType(kTestType, kUsForce, 3, 100.0f, 100.0f, 0.0f);
        battle_->AddUnit(unit);
        return unit;
    }
    // How many of the runs gain an antitank weapon at the supply level.
    int Gains(int level, uint8_t held, int runs)
    {
        Operation operation;
        gOperation = &operation;
        // Both sides get the same level, so the result does not depend on which one the unit's
        // side reads.
        operation.supplyLevel[kAlliedByte] = operation.supplyLevel[kAxisByte] = level;
        int gains = 0;
        for (int run = 0; run < runs; ++run) {
            InfantryUnit* unit = Make(kTestType);
            unit->antitankCount = held;
            unit->RefillAmmunition();
            EXPECT_LE(unit->antitankCount, 4);
            EXPECT_GE(unit->antitankCount, held);
            // Counts runs, not weapons: a refill from 0 to 3 adds one.
            gains += unit->antitankCount > held ? 1 : 0;
        }
        gOperation = nullptr;
        return gains;
    }
};

TEST_F(InfantryResupplyTest, AntitankWeaponsComeBackByTheSupplyLevel)
{
    // A generic American unit without antitank weapons could always be handed one.
    MakeTeam(9).flags |= 0x20;
    // Level 5 is the scarcest supply and level 0 the most plentiful: at most 24 of 400 runs (6%)
    // may gain, against at least 350 (87.5%).
    const int scarce = Gains(5, 0, 400);
    const int plenty = Gains(0, 0, 400);
    EXPECT_LE(scarce, 24);
    EXPECT_GE(plenty, 350);
    EXPECT_EQ(Gains(0, 4, 50), 0);
}

TEST_F(InfantryResupplyTest, EachSideReadsItsOwnSupplyLevel)
{
    // The operation keeps the two sides' supply levels as a pair; side 0 (the Axis) reads the
    // second. An assault-capable unit gains a level with chance 0.95 at level 0, 0.02 at level 5.
    MakeTeam(6).assault = 1;
    struct Case {
        int first, second;
        int force;
        bool plentiful;
    };
    const Case cases[] = {
        {0, 5, kUsForce, true},
        {0, 5, kGermanForce, false},
        {5, 0, kUsForce, false},
        {5, 0, kGermanForce, true},
    };
    for (const Case& c : cases) {
        Operation operation;
        gOperation = &operation;
        // The slots are set by position, not by side, because the test is about which position
        // each side reads.
        operation.supplyLevel.Slot(0) = c.first;
        operation.supplyLevel.Slot(1) = c.second;
        int gains = 0;
        constexpr int kRuns = 200;
        for (int run = 0; run < kRuns; ++run) {
            InfantryUnit* unit = Make(kTestType, c.force);
            unit->assaultLevel = 0;
            unit->RefillAmmunition();
            // The level starts at 0, so the sum counts the gains: about 190 of 200 at chance 0.95
            // and about 4 at 0.02, well clear of the limits 170 and 15.
            gains += unit->assaultLevel;
        }
        gOperation = nullptr;
        if (c.plentiful)
            EXPECT_GE(gains, 170) << c.first << " " << c.second << " " << c.force;
        else
            EXPECT_LE(gains, 15) << c.first << " " << c.second << " " << c.force;
    }
}

TEST_F(InfantryResupplyTest, ExplosivesComeBackByTheSupplyLevel)
{
    // A squad of 9 rolls 22 explosives; between battles it gets at least 22 x r x the level's
    // factor (r from 0.5 up to 2), and never fewer than it holds.
    MakeTeam(9).category = 1;
    const float factors[] = {0.95f, 0.8f, 0.65f, 0.45f, 0.2f, 0.05f};
    for (int level = 0; level <= 5; ++level) {
        Operation operation;
        gOperation = &operation;
        operation.supplyLevel[kAlliedByte] = operation.supplyLevel[kAxisByte] = level;
        // The cast cuts off the fraction: level 0 gives 10 (from 10.45) to 41 (from 41.8), level 5
        // gives 0 to 2.
        const int least = static_cast<int>(22.0f * 0.5f * factors[level]);
        const int most = static_cast<int>(22.0f * 2.0f * factors[level]);
        int lowest = 1000;
        int highest = -1;
        for (int run = 0; run < 200; ++run) {
            InfantryUnit* squad = Make(kTestType);
            squad->explosiveCount = 0;
            squad->RefillAmmunition();
            lowest = std::min<int>(lowest, squad->explosiveCount);
            highest = std::max<int>(highest, squad->explosiveCount);
            InfantryUnit* stocked = Make(kTestType);
            // 50 is above the largest possible roll, 41, so a refill that overwrote the stock
            // would show.
            stocked->explosiveCount = 50;
            stocked->RefillAmmunition();
            EXPECT_EQ(stocked->explosiveCount, 50) << level;
        }
        gOperation = nullptr;
        EXPECT_GE(lowest, least) << level;
        EXPECT_LE(highest, most) << level;
        // Both halves of the roll show up over the runs.
        EXPECT_LT(lowest, static_cast<int>(22.0f * factors[level]) + 1) << level;
        EXPECT_GE(highest, static_cast<int>(22.0f * factors[level])) << level;
    }
}

TEST_F(InfantryResupplyTest, AUnitOfAVehicleCountsOnlyInTheUnweightedSum)
{
    InfantryTypeRecord& row = MakeTeam(4);
    row.load = 20;
    ValuedInfantry* crew = MakeValued();
    ValuedInfantry* vehicle = MakeValued();
    crew->parentVehicle = vehicle;
    int weighted = 0;
    int value = 0;
    // With a parentVehicle set, the call returns false and leaves the weighted sum alone, yet
    // still adds the full 40 to the plain one.
    EXPECT_FALSE(crew->AddAmmunitionValue(&weighted, &value));
    EXPECT_EQ(weighted, 0);
    EXPECT_EQ(value, 40);

    // A squad with half its basic load (30 rounds of 20 x 1.5) counts half its value.
    ValuedInfantry* squad = MakeValued();
    for (uint16_t& count : squad->ammunition)
        count = 0;
    // Only these 15 rounds are left, half of the 30, so the weighted share is 40 x 15 / 30 = 20.
    squad->ammunition[0] = 15;
    weighted = value = 0;
    squad->AddAmmunitionValue(&weighted, &value);
    EXPECT_EQ(weighted, 20);
    EXPECT_EQ(value, 40);
    // The sums are not cleared here: a value still at 40 proves that an inactive unit adds
    // nothing.
    squad->active = 0;
    squad->AddAmmunitionValue(&weighted, &value);
    EXPECT_EQ(value, 40);
}

TEST_F(InfantryResupplyTest, DeactivationLeavesTheUnitOnAFloor)
{
    MakeTeam(4);
    // Height before and after: 0.7 goes up to 1, while exactly 0.5 goes down to 0.
    const float cases[][2] = {{0.7f, 1.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}, {0.2f, 0.0f}};
    for (const auto& c : cases) {
        InfantryUnit* unit = Make(kTestType);
        unit->heightAboveGround = c[0];
        unit->speed = 0.1f;
        unit->Deactivate();
        EXPECT_FLOAT_EQ(unit->heightAboveGround, c[1]) << c[0];
        EXPECT_FLOAT_EQ(unit->speed, 0.0f);
        EXPECT_EQ(unit->active, 0);
    }
}

TEST_F(InfantryResupplyTest, TheKillerIsCreditedWhenAUnitLeaves)
{
    MakeTeam(4);
    InfantryUnit* unit = Make(kTestType);
    InfantryUnit* shooter = Make(kTestType, kGermanForce, 300.0f, 300.0f);
    unit->casualties = 1;
    // Deactivate takes no shooter as an argument; the credit reaches it through this global, which
    // is cleared right after the call.
    gFiringUnit = shooter;
    unit->Deactivate();
    gFiringUnit = nullptr;
    // Matches the three men left of four after one casualty.
    EXPECT_EQ(shooter->hitTally.first, 3);
    EXPECT_EQ(shooter->killTally.first, 0);
}

TEST_F(InfantryResupplyTest, ResetClearsTheTurnMarks)
{
    MakeTeam(4);
    InfantryUnit* unit = Make(kTestType);
    unit->fireState = 1;
    unit->casualtyMark = 1;
    unit->orderType = 5;
    unit->immobilised = 1;
    unit->spotterMarkX = 3.0f;
    unit->turnStartBarrage[2] = 4.0f;
    unit->ResetState();
    EXPECT_EQ(unit->fireState, 0);
    EXPECT_EQ(unit->casualtyMark, 0);
    // The reset value is 1, not 0, the same order type a newly constructed unit has.
    EXPECT_EQ(unit->orderType, 1u);
    EXPECT_EQ(unit->immobilised, 0);
    EXPECT_FLOAT_EQ(unit->spotterMarkX, 0.0f);
    EXPECT_FLOAT_EQ(unit->turnStartBarrage[2], InfantryUnit::kNoBarrage);
    // The same mark again, now with one man left of four: this time the reset must keep it.
    unit->immobilised = 1;
    unit->casualties = 3;
    unit->ResetState();
    EXPECT_EQ(unit->immobilised, 1);
}

TEST_F(InfantryResupplyTest, BasicLoadByWeapon)
{
    InfantryTypeRecord& row = MakeTeam(4);
    row.load = 15;
    InfantryUnit* rifles = Make(kTestType);
    int load = 0;
    // 15 x 1.5 = 22.5, rounded up to 23; the type's own load comes back unrounded through the
    // pointer.
    EXPECT_EQ(rifles->GetBasicLoad(&load), 23);
    EXPECT_EQ(load, 15);
    MakeWeapon(2);
    row.weapon = kTestWeapon;
    InfantryUnit* gun = Make(kTestType);
    EXPECT_EQ(gun->GetBasicLoad(nullptr), 30);
    // The row still names kTestWeapon, so changing that weapon's kind is enough for the next unit.
    MakeWeapon(5);
    InfantryUnit* spotter = Make(kTestType);
    EXPECT_EQ(spotter->GetBasicLoad(nullptr), 60);
}

TEST_F(InfantryResupplyTest, PassengersHitInsideAVehicleAreShaken)
{
    MakeTeam(6);
    InfantryUnit* unit = Make(kTestType);
    unit->TakePassengerCasualties(1.0f);
    EXPECT_EQ(unit->GetRemainingMen(), 0);
    InfantryUnit* lucky = Make(kTestType);
    lucky->TakePassengerCasualties(0.0f);
    EXPECT_EQ(lucky->casualties, 0);
    EXPECT_FLOAT_EQ(lucky->stress, 0.0f);
}

} // namespace
