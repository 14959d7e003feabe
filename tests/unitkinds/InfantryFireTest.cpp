#include <algorithm>
#include <cmath>

#include "InfantryFixture.h"

namespace {

class InfantryFireTest : public InfantryFixture {};

TEST_F(InfantryFireTest, FatigueAndStressStretchTheFireInterval)
{
    MakeTeam(6).engagementRange = 30;
    InfantryUnit* unit = Make(kTestType);
    unit->ammunition[0] = 50;
    const float rested = unit->GetFireRange(false, 0);
    EXPECT_FLOAT_EQ(rested, 30.0f);
    unit->SetFatigue(300.0f);
    unit->stress = 100.0f;
    EXPECT_NEAR(unit->GetFireRange(false, 0), rested * 1.75f * 2.2f, 1e-3f);
    // Stress beyond 100 stretches it no further.
    unit->stress = 900.0f;
    EXPECT_NEAR(unit->GetFireRange(false, 0), rested * 1.75f * 2.2f, 1e-3f);
}

TEST_F(InfantryFireTest, TheIntervalIsBoundedAboveAndOutOfAmmunitionBelow)
{
    MakeTeam(6).engagementRange = 600;
    InfantryUnit* unit = Make(kTestType);
    unit->ammunition[0] = 50;
    unit->SetFatigue(300.0f);
    unit->stress = 100.0f;
    for (int i = 0; i < 50; ++i)
        EXPECT_LE(unit->GetFireRange(true, 0), 640.0f);

    TestType().engagementRange = 2;
    unit->SetFatigue(0.0f);
    unit->stress = 0.0f;
    unit->ammunition[0] = 0;
    ASSERT_TRUE(unit->IsOutOfAmmunition());
    EXPECT_GE(unit->GetFireRange(false, 0), 39.0f);
    unit->ammunition[0] = 5;
    EXPECT_FLOAT_EQ(unit->GetFireRange(false, 0), 2.0f);
}

TEST_F(InfantryFireTest, WeaponBasedIntervalFromTheRoundAndTheShortRangeDraw)
{
    InfantryTypeRecord& row = MakeTeam(5);
    row.engagementRange = 9999;
    row.weapon = 6;
    ASSERT_NE(gWeaponTable.Row(6).kind, 5u);
    InfantryUnit* unit = Make(kTestType);
    const float base = unit->GetFireRange(false, 0);
    EXPECT_GT(base, 0.0f);
    gWeaponTable.FindMutable(6)->flags |= 8;
    EXPECT_NEAR(unit->GetFireRange(false, 0), base * 1.6f, 1e-3f);
    // One time in four the draw takes 30 to 60 instead of the round's interval.
    ASSERT_LT(base * 1.6f * 1.2f, 24.0f);
    int shortDraws = 0;
    for (int i = 0; i < 400; ++i) {
        const float r = unit->GetFireRange(true, 0);
        if (r >= 24.0f) {
            ++shortDraws;
            EXPECT_LE(r, 72.0f);
        }
    }
    EXPECT_GT(shortDraws, 50);
    EXPECT_LT(shortDraws, 160);
}

TEST_F(InfantryFireTest, AimTimeByKindOfUnitAndOrder)
{
    InfantryTypeRecord& row = MakeTeam(5);
    row.engagementRange = 30;
    OrderTypeRecord& order = MakeOrder(0);
    InfantryUnit* unit = Make(kTestType);
    unit->orderType = kTestOrder;
    EXPECT_NEAR(unit->GetAimTime(false, false), 0.1f, 1e-6f);
    order.pace = 2;
    EXPECT_NEAR(unit->GetAimTime(false, false), 3.1f, 1e-5f);
    order.aimClass = 1;
    EXPECT_NEAR(unit->GetAimTime(false, false), 5.1f, 1e-5f);
    row.flags = 0x10;
    EXPECT_NEAR(unit->GetAimTime(false, false), 8.0f, 1e-5f);
    unit->SetFatigue(300.0f);
    unit->stress = 100.0f;
    EXPECT_NEAR(unit->GetAimTime(false, false), 8.0f * 1.75f * 2.0f, 1e-4f);

    row.engagementRange = 9999;
    MakeWeapon(4);
    row.weapon = kTestWeapon;
    unit->SetFatigue(0.0f);
    unit->stress = 0.0f;
    EXPECT_FLOAT_EQ(unit->GetAimTime(false, false), 6.0f);
    unit->aimCounter = 2;
    EXPECT_FLOAT_EQ(unit->GetAimTime(false, false), 2.5f);
    MakeWeapon(1);
    EXPECT_FLOAT_EQ(unit->GetAimTime(false, false), 4.5f);
}

TEST_F(InfantryFireTest, SetUpTimeAfterDismountingByWeightAndQuality)
{
    InfantryTypeRecord& row = MakeTeam(5);
    MakeWeapon(2);
    row.weapon = kTestWeapon;
    row.sizeClass = 4;
    InfantryUnit* unit = Make(kTestType);
    unit->quality = 0;
    battle_->qualityBonus = 0;
    ASSERT_EQ(unit->GetQualityLevel(), 0);
    unit->ImposeSetupTime(1.0f);
    EXPECT_NEAR(unit->nextShotDelay, -112.5f, 1e-3f);
    // A longer time already running stands.
    unit->nextShotDelay = -200.0f;
    unit->ImposeSetupTime(1.0f);
    EXPECT_FLOAT_EQ(unit->nextShotDelay, -200.0f);
    row.flags = 2;
    unit->nextShotDelay = 0.0f;
    unit->ImposeSetupTime(1.0f);
    EXPECT_NEAR(unit->nextShotDelay, -112.5f * 0.6f, 1e-3f);
}

TEST_F(InfantryFireTest, ShippedGunsSetUpByTheirWeightClass)
{
    // A crew that brings its gun into action waits by the gun's weight class (the class its
    // movement reads too): 4 takes 1.25 and 5 takes 1.5 minutes at quality level 0, shortened
    // with better crews. An antitank gun is laid as it comes and waits for nothing.
    struct Case {
        int type;
        const char* what;
        float minutes;
    };
    const Case cases[] = {
        {260, "light antiaircraft gun", 1.25f},
        {29, "pack howitzer", 1.5f},
        {256, "light infantry gun", 1.5f},
        {53, "heavy antitank gun", 0.0f},
    };
    battle_->qualityBonus = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InfantryUnit* gun = Make(c.type);
        ASSERT_EQ(gun->GetSpeedClass(), 1);
        ASSERT_FALSE(gun->IsImmobileGun());
        const float q = static_cast<float>(std::min(gun->GetQualityLevel(), 5));
        const float minutes = (0.026667f * q * q - 0.30333f * q + 1.5f) * c.minutes;
        gun->nextShotDelay = 0.0f;
        gun->ImposeSetupTime(1.0f);
        EXPECT_NEAR(gun->nextShotDelay, -60.0f * minutes, 1e-2f);
    }
}

TEST_F(InfantryFireTest, SetUpTimeOfALightWeaponByTheTypesSpeedClass)
{
    // Below weight class 4 the type's speed class gives the factor (1 gives 1.0, 2 gives 0.8, any
    // other 0.5), whatever the unit's state: held in place or led off as prisoners alike.
    InfantryTypeRecord& row = MakeTeam(5);
    MakeWeapon(2);
    row.weapon = kTestWeapon;
    row.sizeClass = 2;
    battle_->qualityBonus = 0;
    struct Case {
        uint32_t speedClass;
        bool captured;
        bool immobilised;
        float factor;
    };
    const Case cases[] = {
        {1, false, false, 1.0f}, {2, false, false, 0.8f}, {3, false, false, 0.5f},
        {1, true, false, 1.0f},  {2, false, true, 0.8f},  {4, true, false, 0.5f},
    };
    for (const Case& c : cases) {
        row.speedClass = c.speedClass;
        InfantryUnit* unit = Make(kTestType);
        unit->quality = 0;
        ASSERT_EQ(unit->GetQualityLevel(), 0);
        unit->captured = c.captured ? 1 : 0;
        unit->immobilised = c.immobilised ? 1 : 0;
        unit->ImposeSetupTime(1.0f);
        // Level 0: 1.5 x the factor minutes.
        EXPECT_NEAR(unit->nextShotDelay, -60.0f * 1.5f * c.factor, 1e-3f)
            << c.speedClass << " " << c.captured << " " << c.immobilised;
    }
}

TEST_F(InfantryFireTest, WeaponReachOfTheMembersAndWhileMoving)
{
    InfantryTypeRecord& row = MakeTeam(5, 1);
    row.category = 1;
    gSmallArmTable.FindMutable(1)->range = 400;
    gSmallArmTable.FindMutable(1)->movingCount = 0;
    InfantryUnit* unit = Make(kTestType);
    EXPECT_TRUE(unit->IsWithinWeaponRange(399.0f, 0, 1.0f));
    EXPECT_FALSE(unit->IsWithinWeaponRange(401.0f, 0, 1.0f));
    EXPECT_TRUE(unit->IsWithinWeaponRange(790.0f, 0, 2.0f));
    unit->speed = 0.05f;
    EXPECT_TRUE(unit->IsWithinWeaponRange(40.0f, 1, 5.0f));
    EXPECT_FALSE(unit->IsWithinWeaponRange(41.0f, 1, 5.0f));
}

} // namespace

// An area-fire order without the smoke variant fires the unit's ordinary rounds at the point; the
// variant asks for smoke (index 5), or a spotter's own rounds, and has none to give otherwise.
TEST_F(InfantryFireTest, AreaFireTakesOrdinaryRoundsUnlessTheSmokeVariantIsOrdered)
{
    InfantryTypeRecord& row = MakeTeam(4);
    MakeWeapon(4);
    row.weapon = kTestWeapon;
    InfantryUnit* mortar = Make(kTestType);
    for (uint16_t& count : mortar->ammunition)
        count = 0;
    mortar->ammunition[0] = 20;
    mortar->roundKind = Unit::kNoRound;
    mortar->target = nullptr;
    mortar->areaTarget = 1;
    mortar->areaX = 200.0f;
    mortar->areaY = 200.0f;

    mortar->smokeFire = 0;
    EXPECT_EQ(mortar->ChooseAmmunition(nullptr, 1), 0);

    mortar->smokeFire = 1;
    EXPECT_EQ(mortar->ChooseAmmunition(nullptr, 1), Unit::kNoRound);
    mortar->ammunition[5] = 4;
    EXPECT_EQ(mortar->ChooseAmmunition(nullptr, 1), 5);
    // Without the flag the variant is not asked for.
    mortar->ammunition[5] = 0;
    EXPECT_EQ(mortar->ChooseAmmunition(nullptr, 0), 0);

    // A spotter's smoke call draws on its missions.
    MakeWeapon(5);
    InfantryUnit* spotter = Make(kTestType);
    ASSERT_TRUE(spotter->IsArtillerySpotter());
    for (uint16_t& count : spotter->ammunition)
        count = 0;
    spotter->ammunition[0] = 3;
    spotter->areaTarget = 1;
    spotter->smokeFire = 1;
    EXPECT_EQ(spotter->ChooseAmmunition(nullptr, 1), 5);
}

// The round last chosen is kept while the unit fires on at the same target, and at a point, as
// long as some of it is left; smoke only when the caller allows it.
TEST_F(InfantryFireTest, TheLastRoundIsKeptAtTheSameTargetWhileAnyIsLeft)
{
    InfantryTypeRecord& row = MakeTeam(4);
    MakeWeapon(4);
    row.weapon = kTestWeapon;
    InfantryUnit* mortar = Make(kTestType);
    InfantryUnit* enemy = Make(kTestType, kGermanForce, 150.0f, 150.0f);
    for (uint16_t& count : mortar->ammunition)
        count = 0;
    mortar->ammunition[0] = 20;
    mortar->ammunition[3] = 2;
    mortar->ammunition[5] = 2;

    struct Case {
        Unit* held;
        Unit* asked;
        uint32_t last;
        int32_t flag;
        int32_t expected;
    };
    const Case cases[] = {
        {enemy, enemy, 3, 0, 3},   {enemy, enemy, 5, 0, 0},     {enemy, enemy, 5, 1, 5},
        {enemy, nullptr, 3, 0, 0}, {nullptr, nullptr, 3, 1, 3}, {nullptr, nullptr, Unit::kNoRound, 1, 0},
    };
    for (const Case& c : cases) {
        mortar->target = c.held;
        mortar->areaTarget = c.held ? 0 : 1;
        mortar->roundKind = c.last;
        EXPECT_EQ(mortar->ChooseAmmunition(c.asked, c.flag), c.expected)
            << "held " << (c.held != nullptr) << " asked " << (c.asked != nullptr) << " last " << c.last
            << " flag " << c.flag;
    }
    mortar->target = nullptr;
    mortar->roundKind = 3;
    mortar->ammunition[3] = 0;
    EXPECT_EQ(mortar->ChooseAmmunition(nullptr, 1), 0);
}

// Men take up targets when their reaction clock has run, but not while they ride a vehicle or
// are off the field, nor while a unit with charges has its fire point within 30 m.
TEST_F(InfantryFireTest, ReactionTimeWaitsForMenOnTheFieldAndAFirePointBeyondThrowingDistance)
{
    MakeTeam(4);
    InfantryUnit* unit = Make(kTestType);
    InfantryUnit* lorry = Make(kTestType, kUsForce, 400.0f, 400.0f);
    unit->secondCountdown = 0.0f;
    unit->reactionCountdown = 410;
    ASSERT_TRUE(unit->IsPresent());
    EXPECT_TRUE(unit->ReactionTimeElapsed());

    unit->carrier = lorry;
    EXPECT_FALSE(unit->ReactionTimeElapsed());
    unit->carrier = nullptr;

    struct Case {
        uint8_t assault;
        float distance;
        bool ready;
    };
    const Case cases[] = {
        {1, 20.0f, false}, {1, 30.0f, false}, {1, 31.0f, true}, {0, 20.0f, true}, {2, 100.0f, true}};
    for (const Case& c : cases) {
        unit->assaultLevel = c.assault;
        unit->areaTarget = 1;
        unit->areaX = unit->x + c.distance;
        unit->areaY = unit->y;
        EXPECT_EQ(unit->ReactionTimeElapsed(), c.ready)
            << "assault " << int(c.assault) << " at " << c.distance;
    }
    // Without an area target the charges do not matter.
    unit->areaTarget = 0;
    unit->assaultLevel = 1;
    unit->areaX = unit->x + 10.0f;
    EXPECT_TRUE(unit->ReactionTimeElapsed());

    // Not ready before the clock has run.
    unit->reactionCountdown = 100;
    EXPECT_FALSE(unit->ReactionTimeElapsed());
}
