#include <cmath>

#include "InfantryFixture.h"
#include "battle/ShotRecord.h"

namespace {

constexpr uint32_t kRifle = 1;
constexpr uint32_t kMachineGun = 2;

class InfantryHitsTest : public InfantryFixture {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        gSmallArmTable.FindMutable(kRifle)->armClass = 0;
        gSmallArmTable.FindMutable(kMachineGun)->armClass = 3;
    }
    // A shot of the kind fired from the bearing (degrees from the unit's facing along +x).
    static ShotRecord ShotFrom(const Unit& unit, int32_t shotKind, float bearing, float distance = 100.0f)
    {
        ShotRecord item;
        item.shotKind = shotKind;
        item.startX = unit.x + distance * std::cos(bearing * 0.0174533f);
        item.startY = unit.y + distance * std::sin(bearing * 0.0174533f);
        item.locatable = 1;
        return item;
    }
    // Nine men: two machine gunners in the first slot, seven riflemen in the second.
    InfantryUnit* MakeSquadWithGuns()
    {
        InfantryTypeRecord& row = MakeTeam(9);
        row.countsFollowMen = 1;
        row.slots = 2;
        InfantryUnit* unit = Make(kTestType);
        unit->memberSmallArms[0] = kMachineGun;
        unit->memberCounts[0] = 2;
        unit->memberSmallArms[1] = kRifle;
        unit->memberCounts[1] = 7;
        return unit;
    }
};

TEST_F(InfantryHitsTest, AHitOfNoStrengthOnlyLiftsStressToTheNearMissFloor)
{
    MakeTeam(6);
    const float cases[][2] = {{12.0f, 20.0f}, {4.0f, 4.0f}, {25.0f, 25.0f}, {0.0f, 0.0f}, {5.0f, 5.0f}};
    for (const auto& c : cases) {
        InfantryUnit* unit = Make(kTestType);
        unit->stress = c[0];
        ShotRecord item = ShotFrom(*unit, 0, 0.0f);
        unit->TakeHit(0.0f, 3, &item);
        EXPECT_EQ(unit->casualties, 0) << c[0];
        EXPECT_FLOAT_EQ(unit->stress, c[1]) << c[0];
    }
}

TEST_F(InfantryHitsTest, FlameFrightensWhateverItsStrength)
{
    MakeTeam(6);
    for (float start : {0.0f, 40.0f}) {
        InfantryUnit* unit = Make(kTestType);
        unit->stress = start;
        ShotRecord item = ShotFrom(*unit, 6, 0.0f);
        unit->TakeHit(0.0f, 0, &item);
        EXPECT_GE(unit->stress, start + 100.0f - 1e-3f);
    }
}

TEST_F(InfantryHitsTest, StressBracketByLevel)
{
    EXPECT_FLOAT_EQ(InfantryHitStressBracket(0, 0.5f), 8.0f);
    EXPECT_FLOAT_EQ(InfantryHitStressBracket(8, 0.5f), 6.7f * std::pow(0.5f, 13.0f) + 1.0f);
    // Levels outside the table read the row for 2.
    EXPECT_FLOAT_EQ(InfantryHitStressBracket(11, 0.5f), InfantryHitStressBracket(2, 0.5f));
    EXPECT_FLOAT_EQ(InfantryHitStressBracket(-1, 1.0f), 21.0f);
}

TEST_F(InfantryHitsTest, ASniperKillsAtMostOneMan)
{
    MakeTeam(9);
    for (int seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        InfantryUnit* unit = Make(kTestType);
        ShotRecord item = ShotFrom(*unit, 7, 0.0f);
        unit->TakeHit(5000.0f, 10, &item);
        EXPECT_EQ(unit->casualties, 1);
    }
}

TEST_F(InfantryHitsTest, TheLastManLostEndsTheUnitWithoutReactions)
{
    MakeTeam(1).sizeClass = 1;
    InfantryUnit* unit = Make(kTestType);
    ShotRecord item = ShotFrom(*unit, 0, 120.0f);
    unit->TakeHit(2200.0f, 0, &item);
    EXPECT_EQ(unit->casualties, 1);
    EXPECT_EQ(unit->active, 0);
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_FLOAT_EQ(unit->stress, 0.0f);
    EXPECT_EQ(unit->casualtyMark, 1);
}

TEST_F(InfantryHitsTest, RifleFireFromTheFlankTurnsAnIdleUnit)
{
    struct Case {
        float bearing;
        uint8_t locatable;
        uint32_t sizeClass;
        bool hasTarget;
        bool turns;
    };
    const Case cases[] = {
        {59.5f, 1, 1, false, false}, {60.5f, 1, 1, false, true},  {180.0f, 1, 3, false, true},
        {-90.0f, 1, 0, false, true}, {90.0f, 0, 1, false, false}, {90.0f, 1, 4, false, false},
        {90.0f, 1, 1, true, false},
    };
    for (const Case& c : cases) {
        MakeTeam(6).sizeClass = c.sizeClass;
        InfantryUnit* unit = Make(kTestType);
        InfantryUnit* other = c.hasTarget ? Make(kTestType, kGermanForce, 300.0f, 300.0f) : nullptr;
        unit->target = other;
        unit->hide = 1;
        ShotRecord item = ShotFrom(*unit, 0, c.bearing);
        item.locatable = c.locatable;
        unit->TakeHit(0.0f, 0, &item);
        if (!c.turns) {
            EXPECT_EQ(unit->waypointCount, 0) << c.bearing;
            continue;
        }
        ASSERT_EQ(unit->waypointCount, 1) << c.bearing;
        EXPECT_EQ(unit->waypoints[0].orderType, 17);
        EXPECT_FLOAT_EQ(unit->waypoints[0].x, item.startX);
        EXPECT_FLOAT_EQ(unit->waypoints[0].y, item.startY);
        EXPECT_EQ(unit->waypoints[0].plotState, 1);
        EXPECT_EQ(unit->waypoints[0].hide, 1);
    }
}

TEST_F(InfantryHitsTest, AnIdleUnitHitFromTheFlankComesRoundToFaceTheFire)
{
    // The stay order the hit leaves turns the unit toward the shot's origin, where it stands, and
    // is done once the unit faces it.
    MakeTeam(6).sizeClass = 1;
    float place = 100.0f;
    for (float bearing : {90.0f, -90.0f, 150.0f}) {
        // Each unit well away from the others, so that none steps aside from another.
        place += 200.0f;
        InfantryUnit* unit = Make(kTestType, kUsForce, place, place);
        unit->facing = 0.0f;
        ShotRecord item = ShotFrom(*unit, 0, bearing);
        unit->TakeHit(0.0f, 0, &item);
        ASSERT_EQ(unit->waypointCount, 1) << bearing;
        const float fromX = unit->x;
        const float fromY = unit->y;
        for (int step = 0; step < 400 && unit->waypointCount > 0; ++step)
            unit->UpdateTick();
        EXPECT_EQ(unit->waypointCount, 0) << bearing;
        const float wanted = bearing < 0.0f ? bearing + 360.0f : bearing;
        EXPECT_NEAR(unit->facing, wanted, 0.5f) << bearing;
        EXPECT_FLOAT_EQ(unit->x, fromX);
        EXPECT_FLOAT_EQ(unit->y, fromY);
    }
}

TEST_F(InfantryHitsTest, AFiringSquadSoundsLikeTheArmsOfTheMenItHasLeft)
{
    // Two machine gunners and seven riflemen by type; the report of each burst is drawn over the
    // unit's own slots, each slot weighing its arm's sound weight times the men left in it.
    constexpr int32_t kGunSounds = 2;   // 377-378
    constexpr int32_t kRifleSounds = 0; // 398
    for (uint32_t arm : {kRifle, kMachineGun}) {
        SmallArmRecord& row = *gSmallArmTable.FindMutable(arm);
        row.range = 800;
        row.soundWeight = 4;
        row.soundClass = arm == kRifle ? kRifleSounds : kGunSounds;
    }
    InfantryTypeRecord& type = MakeTeam(9);
    type.slots = 2;
    type.slotSmallArm[0] = kMachineGun;
    type.slotMax[0] = 2;
    type.slotSmallArm[1] = kRifle;
    type.slotMax[1] = 7;
    for (int gunnersLeft : {2, 0}) {
        InfantryUnit* unit = Make(kTestType);
        unit->memberSmallArms[0] = kMachineGun;
        unit->memberSmallArms[1] = kRifle;
        unit->memberCounts[0] = static_cast<uint8_t>(gunnersLeft);
        unit->memberCounts[1] = 7;
        unit->casualties = 2 - gunnersLeft;
        int gunReports = 0;
        int rifleReports = 0;
        for (int i = 0; i < 400; ++i) {
            const int before = battle_->EventList().Count();
            unit->PostBattleSoundEvent(0, kNoWeapon, 100.0f, 0);
            ASSERT_EQ(battle_->EventList().Count(), before + 1);
            const auto* event = static_cast<BattleEvent*>(battle_->EventList().GetAt(before));
            gunReports += event->soundNumber == 377 || event->soundNumber == 378;
            rifleReports += event->soundNumber == 398;
        }
        EXPECT_EQ(gunReports + rifleReports, 400);
        if (gunnersLeft == 0) {
            EXPECT_EQ(gunReports, 0) << "fallen gunners fire no bursts";
        } else {
            EXPECT_NEAR(gunReports, 400 * 2 / 9, 40) << "two men in nine";
        }
    }
}

TEST_F(InfantryHitsTest, SpecialArmsNeverOutnumberHalfTheSurvivors)
{
    for (int seed = 1; seed <= 300; ++seed) {
        SeedRandom(seed);
        InfantryUnit* unit = MakeSquadWithGuns();
        unit->speed = seed % 2 ? 0.0f : 0.1f;
        unit->InflictCasualties(9, 0.1f + 0.002f * static_cast<float>(seed % 300), true, false, false);
        const int survivors = unit->GetRemainingMen();
        if (survivors <= 0)
            continue;
        EXPECT_EQ(unit->memberCounts[0] + unit->memberCounts[1], survivors) << seed;
        EXPECT_LE(2 * unit->memberCounts[0], survivors) << seed;
    }
}

TEST_F(InfantryHitsTest, WithThreeSurvivorsOneOfTwoGunnersFallsFirst)
{
    for (int seed = 1; seed <= 100; ++seed) {
        SeedRandom(seed);
        InfantryUnit* unit = MakeSquadWithGuns();
        ASSERT_TRUE(unit->InflictCasualties(6, 1.0f, true, false, false));
        EXPECT_EQ(unit->GetRemainingMen(), 3);
        EXPECT_LE(unit->memberCounts[0], 1) << seed;
        EXPECT_EQ(unit->memberCounts[0] + unit->memberCounts[1], 3) << seed;
    }
}

// Four men, two machine gunners and two riflemen, lose two while running and broken, so no draw
// spares a gunner: thinning the gunners to half the two survivors leaves one, and the last man
// removed may be that gunner too. The demolition items are capped at the survivors less the
// gunners the thinning left (2 - 1), whoever falls after it.
TEST_F(InfantryHitsTest, DemolitionItemsAreCappedByTheGunnersTheThinningLeft)
{
    int lastGunnerFell = 0;
    for (int seed = 1; seed <= 60; ++seed) {
        SeedRandom(seed);
        InfantryTypeRecord& row = MakeTeam(4);
        row.countsFollowMen = 1;
        row.slots = 2;
        InfantryUnit* unit = Make(kTestType);
        unit->memberSmallArms[0] = kMachineGun;
        unit->memberCounts[0] = 2;
        unit->memberSmallArms[1] = kRifle;
        unit->memberCounts[1] = 2;
        unit->assaultLevel = 10;
        unit->speed = 0.5f;
        unit->stress = 700.0f;
        ASSERT_FALSE(unit->IsEffective());
        ASSERT_TRUE(unit->InflictCasualties(2, 1.0f, true, false, false));
        ASSERT_EQ(unit->GetRemainingMen(), 2);
        if (unit->memberCounts[0] == 0)
            ++lastGunnerFell;
        EXPECT_LE(unit->assaultLevel, 1) << seed;
    }
    EXPECT_GT(lastGunnerFell, 0) << "the case where the kept gunner falls last must arise";
}

TEST_F(InfantryHitsTest, ItemsGoWithTheFallenAndExplosivesInProportion)
{
    MakeTeam(8);
    InfantryUnit* unit = Make(kTestType);
    unit->explosiveCount = 20;
    unit->antitankCount = 4;
    unit->assaultLevel = 2;
    ASSERT_TRUE(unit->InflictCasualties(6, 1.0f, true, false, false));
    EXPECT_EQ(unit->GetRemainingMen(), 2);
    EXPECT_EQ(unit->explosiveCount, 20 - (20 * 6) / 8);
    EXPECT_LE(unit->assaultLevel, 2);
    EXPECT_LE(unit->antitankCount, 2 * (2 - unit->assaultLevel));
    EXPECT_EQ(unit->casualtyMark, 0);
}

TEST_F(InfantryHitsTest, TheShooterIsCreditedWithTheMen)
{
    MakeTeam(4);
    InfantryUnit* unit = Make(kTestType);
    InfantryUnit* shooter = Make(kTestType, kGermanForce, 300.0f, 300.0f);
    unit->spottedLevel = 5;
    gFiringUnit = shooter;
    unit->InflictCasualties(2, 1.0f, true, false, false);
    gFiringUnit = nullptr;
    EXPECT_EQ(shooter->hitTally.first, 2);
    EXPECT_EQ(shooter->killTally.first, unit->IsActive() ? 2 : 0);
    unit->InflictCasualties(5, 1.0f, true, false, false);
    EXPECT_EQ(shooter->hitTally.first, 2);
    EXPECT_EQ(unit->casualties, 4);
    EXPECT_EQ(unit->active, 0);
}

// A squad that has run dry still counts as armed (it keeps a short fire range and falls back on
// its first round); a spotter is never "run dry", so with every count at 0 it has nothing.
TEST_F(InfantryHitsTest, ARunDrySquadStillCountsAsArmedButAnEmptySpotterDoesNot)
{
    MakeTeam(4);
    InfantryUnit* unit = Make(kTestType);
    unit->ammunition[0] = 30;
    EXPECT_TRUE(unit->HasAmmunition());
    for (uint16_t& count : unit->ammunition)
        count = 0;
    unit->ammunition[3] = 5;
    ASSERT_TRUE(unit->IsOutOfAmmunition());
    EXPECT_TRUE(unit->HasAmmunition());
    unit->ammunition[3] = 0;
    EXPECT_TRUE(unit->HasAmmunition());

    InfantryTypeRecord& row = MakeTeam(2);
    MakeWeapon(5);
    row.weapon = kTestWeapon;
    InfantryUnit* spotter = Make(kTestType);
    ASSERT_TRUE(spotter->IsArtillerySpotter());
    for (uint16_t& count : spotter->ammunition)
        count = 0;
    ASSERT_FALSE(spotter->IsOutOfAmmunition());
    EXPECT_FALSE(spotter->HasAmmunition());
}

} // namespace
