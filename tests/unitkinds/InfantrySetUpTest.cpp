/*
 * Checks what an infantry unit holds once it is constructed and initialised from its type: figure
 * values, member slots, box, explosives, antitank weapons, assault level and skis. The tests first
 * edit shared rows of the type, weapon and force tables and the battle's date or ground, then make
 * the unit, since those settings decide what it receives. Random results are pinned by seeding
 * just before the unit is made, or bounded over many seeds. The last tests cover the factory
 * functions and the values a finished unit derives from its carrier and parent vehicle.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "InfantryFixture.h"
#include "tests/support/TestRow.h"

namespace {

class InfantrySetUpTest : public InfantryFixture {};

TEST_F(InfantrySetUpTest, ConstructionDrawsTheFigureValuesInTheTablesOrder)
{
    SeedRandom(99);
    InfantryUnit unit;
    // The same seed replays the constructor's sequence, so every draw below must come in the
    // constructor's order; one draw more or less shifts all later values.
    SeedRandom(99);
    // These three results are not compared, but they must be drawn to bring the sequence to the
    // scales.
    for (int i = 0; i < 3; ++i)
        RandomInt(12);
    float scales[3];
    for (float& s : scales)
        s = 0.9f + RandomFloat(0.2f);
    // The size is drawn first and the sign by a second draw, so the seed takes two draws whatever
    // its sign.
    int32_t seed = RandomInt(32767);
    if (RandomInt(2) == 0)
        seed = -seed;
    const float angle = RandomFloat(360.0f);

    EXPECT_EQ(unit.kind, Unit::kInfantry);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(unit.figureScale[i], scales[i]);
    EXPECT_EQ(unit.figureSeed, seed);
    EXPECT_FLOAT_EQ(unit.figureAngle, angle);
    EXPECT_EQ(unit.fitness, 2u);
    EXPECT_EQ(unit.hiding, 1);
    EXPECT_EQ(unit.orderType, 1u);
    // 200 is also what a unit with an antitankCount of 0 holds in the tests below.
    EXPECT_EQ(unit.antitankWeapon, 200u);
    EXPECT_FLOAT_EQ(unit.turnStartBarrage[4], 999999.0f);
    // The expected half sizes come from BoundingBox itself, so the test fixes the box's dimensions
    // and not how Set converts them.
    BoundingBox plain;
    plain.Set(0.0f, 0.0f, -10.0f, 300.0f, 300.0f, 160.0f);
    EXPECT_FLOAT_EQ(unit.halfX, plain.halfX);
    EXPECT_FLOAT_EQ(unit.halfY, plain.halfY);
    for (int i = 0; i < 3; ++i) {
        // Only the range is checked here: the offset stays within a circle of radius 0.3, with a
        // small allowance for float rounding.
        EXPECT_LE(std::hypot(unit.figureOffset[i][0], unit.figureOffset[i][1]), 0.3f + 1e-6f);
        EXPECT_GE(unit.figureHeightScale[i], 0.97f);
        EXPECT_LT(unit.figureHeightScale[i], 1.03f);
    }
}

TEST_F(InfantrySetUpTest, MemberSlotsBeyondTheTypesCountAreEmptyAndTheCountIsBounded)
{
    struct Case {
        int16_t slots;
        int filled;
    };
    // Counts outside 0 to 4 are pulled back to the nearest end: 7 fills four slots, and -3 fills
    // none.
    const Case cases[] = {{2, 2}, {0, 0}, {4, 4}, {7, 4}, {-3, 0}};
    for (const Case& c : cases) {
        InfantryTypeRecord& row = MakeTeam(8);
        row.slots = c.slots;
        // All four slots of the row are filled whatever the count, so an empty slot in the unit
        // can only come from the count. The maxima 2, 3, 4 and 5 differ, so a mixed-up slot shows.
        for (int i = 0; i < 4; ++i) {
            row.slotSmallArm[i] = 1;
            row.slotMax[i] = static_cast<int16_t>(2 + i);
        }
        InfantryUnit* unit = Make(kTestType);
        for (int i = 0; i < 4; ++i) {
            if (i < c.filled) {
                EXPECT_EQ(unit->memberCounts[i], 2 + i) << c.slots;
                EXPECT_NE(unit->memberSmallArms[i], 73u) << c.slots;
            } else {
                EXPECT_EQ(unit->memberCounts[i], 0) << c.slots << " slot " << i;
                // 73 marks a slot without a small arm.
                EXPECT_EQ(unit->memberSmallArms[i], 73u) << c.slots << " slot " << i;
            }
        }
    }
}

TEST_F(InfantrySetUpTest, GunsOfKindTwoOrThreeGetTheLargeBox)
{
    struct Case {
        uint32_t weaponKind;
        uint32_t model;
        bool noWeapon;
        float sizeX;
        float sizeY;
    };
    // Kinds 2 and 3 give 500 x 700, but model 33 keeps the plain 300 x 300 even with kind 3, as do
    // kind 1 and a type with no weapon.
    const Case cases[] = {
        {2, 5, false, 500.0f, 700.0f}, {3, 5, false, 500.0f, 700.0f}, {3, 33, false, 300.0f, 300.0f},
        {1, 5, false, 300.0f, 300.0f}, {0, 5, true, 300.0f, 300.0f},
    };
    for (const Case& c : cases) {
        InfantryTypeRecord& row = MakeTeam(4);
        MakeWeapon(c.weaponKind, c.model);
        row.weapon = c.noWeapon ? kNoWeapon : kTestWeapon;
        InfantryUnit* unit = Make(kTestType);
        BoundingBox box;
        box.Set(0.0f, 0.0f, -10.0f, c.sizeX, c.sizeY, 160.0f);
        EXPECT_FLOAT_EQ(unit->halfX, box.halfX) << c.weaponKind << " " << c.model;
        EXPECT_FLOAT_EQ(unit->halfY, box.halfY) << c.weaponKind << " " << c.model;
    }
}

TEST_F(InfantrySetUpTest, ExplosivesFollowTheMenByKindOfUnit)
{
    InfantryTypeRecord& squad = MakeTeam(10);
    squad.category = 1;
    // 2.5 for each of ten men; a squad of nine would get 22.5, cut to 22.
    EXPECT_EQ(Make(kTestType)->explosiveCount, 25);

    InfantryTypeRecord& hq = MakeTeam(4);
    hq.hqLevel = 1;
    EXPECT_EQ(Make(kTestType)->explosiveCount, 7);

    InfantryTypeRecord& generic = MakeTeam(3);
    generic.flags = 0x20;
    // Four for each of three men, though the type is neither a squad nor a headquarters.
    EXPECT_EQ(Make(kTestType)->explosiveCount, 12);

    // The row is made afresh without the 0x20 flag, and the same three men now get nothing.
    MakeTeam(3);
    EXPECT_EQ(Make(kTestType)->explosiveCount, 0);
}

TEST_F(InfantrySetUpTest, GermanHeadquartersCarryAtMostTwoAntitankWeaponsAndGenericTypesAtLeastOne)
{
    // Dates are written as year and month: 4312 is December 1943.
    battle_->date = 4312;
    InfantryTypeRecord& hq = MakeTeam(12);
    hq.hqLevel = 2;
    int most = 0;
    for (uint32_t seed = 1; seed < 400; ++seed) {
        SeedRandom(seed);
        InfantryUnit* unit = Make(kTestType, kGermanForce);
        EXPECT_LE(unit->antitankCount, 2);
        most = std::max<int>(most, unit->antitankCount);
        if (unit->antitankCount == 0) {
            EXPECT_EQ(unit->antitankWeapon, 200u);
        }
    }
    // Without this the upper limit of two would also hold if no headquarters ever drew a weapon.
    EXPECT_GE(most, 1);

    InfantryTypeRecord& generic = MakeTeam(6);
    generic.flags = 0x20;
    for (int32_t date : {4306, 4212, 4312, 4411, 4503}) {
        battle_->date = date;
        for (uint32_t seed = 1; seed < 60; ++seed) {
            SeedRandom(seed);
            EXPECT_GE(Make(kTestType, kGermanForce)->antitankCount, 1) << date;
        }
    }
}

// American and British squads fire antitank grenades from their rifles: whatever they draw is the
// rifle grenade, never a thrown Soviet grenade or an incendiary bottle.
TEST_F(InfantrySetUpTest, AmericanAndBritishInfantryCarryRifleGrenades)
{
    constexpr int kBritishForce = 3;
    struct Case {
        const char* what;
        int force;
        bool generic;
    };
    const Case cases[] = {
        {"American squad", kUsForce, false},
        {"American generic type", kUsForce, true},
        {"British squad", kBritishForce, false},
        {"British generic type", kBritishForce, true},
    };
    for (const Case& c : cases) {
        InfantryTypeRecord& type = MakeTeam(9);
        if (c.generic)
            type.flags = 0x20;
        else
            type.category = 1;
        // Counts the units that drew something, so that a case in which none did cannot pass
        // unnoticed.
        int carried = 0;
        for (int32_t date : {4306, 4406, 4412}) {
            battle_->date = date;
            for (uint32_t seed = 1; seed < 40; ++seed) {
                SeedRandom(seed);
                InfantryUnit* unit = Make(kTestType, c.force);
                if (unit->antitankCount > 0) {
                    EXPECT_EQ(unit->antitankWeapon, 101u) << c.what << " " << date << " seed " << seed;
                    ++carried;
                } else {
                    EXPECT_EQ(unit->antitankWeapon, 200u) << c.what;
                }
            }
        }
        EXPECT_GT(carried, 0) << c.what;
    }
}

// What each nation's infantry may carry against tanks, by the kind of unit and the month: the
// weapons a unit can get, and how many at least and at most. Forty units a case.
TEST_F(InfantrySetUpTest, AntitankWeaponsByNationKindAndMonth)
{
    constexpr int kForceRow = 25;
    // Each kind sets one field of the type row: category for a squad, the 0x20 flag for a generic
    // type, hqLevel for a headquarters. A team sets none.
    enum Kind { kSquad, kGeneric, kHeadquarters, kTeam };
    struct Case {
        int nation;
        int32_t date;
        Kind kind;
        // The weapons a unit may have, not ones that must all turn up; an empty set goes with a
        // most of 0.
        std::set<uint32_t> weapons;
        int least, most;
        // Needed beside least, since a least of 0 allows empty units: true means at least one of
        // the forty carries a weapon, false means none does.
        bool someCarry;
    };
    const Case cases[] = {
        // A plain team carries none anywhere.
        {0, 4501, kTeam, {}, 0, 0, false},
        {1, 4501, kTeam, {}, 0, 0, false},
        // Nation 0 before the month table: squads the rifle grenade (or now and then the hollow
        // charge in 1943), generic types 198 or 201 and always one.
        {0, 4306, kSquad, {101, 201}, 0, 4, true},
        {0, 4210, kGeneric, {198}, 1, 4, true},
        // In 4309 the table's weapons are 103 or, past its share, 102; 104 and 105 come in 4410.
        {0, 4309, kSquad, {101, 102, 103, 201}, 0, 4, true},
        {0, 4501, kGeneric, {102, 103, 104, 105, 198, 201}, 1, 4, true},
        {0, 4412, kHeadquarters, {102, 103, 104, 105}, 0, 2, true},
        // Nations 4 and 7: weapon 102 only during 1944.
        {4, 4312, kSquad, {}, 0, 0, false},
        {4, 4405, kSquad, {102}, 0, 4, true},
        {7, 4403, kSquad, {102}, 0, 4, true},
        {4, 4405, kHeadquarters, {102}, 0, 2, true},
        {7, 4501, kSquad, {}, 0, 0, false},
        // Nation 2: only generic types after 4404, one or two of weapon 102.
        {2, 4404, kGeneric, {}, 0, 0, false},
        {2, 4405, kGeneric, {102}, 0, 2, true},
        {2, 4501, kSquad, {}, 0, 0, false},
        // Nation 3 never.
        {3, 4501, kGeneric, {}, 0, 0, false},
        // Nation 1 after 4404: 102 or 103 from two draws, else weapon 200 by the men; a generic
        // type always has two to four of weapon 200.
        {1, 4408, kSquad, {102, 103, 200}, 0, 4, true},
        {1, 4404, kGeneric, {200}, 2, 4, true},
        {8, 4301, kGeneric, {200}, 2, 4, true},
        {8, 4301, kHeadquarters, {200}, 0, 4, true},
    };
    for (const Case& c : cases) {
        // The row is a copy of the German force with only the nation changed, so differences
        // between cases of one kind and date come from the nation.
        TestRow(gForceTable, kForceRow) = gForceTable.Row(kGermanForce);
        TestRow(gForceTable, kForceRow).nation = static_cast<uint32_t>(c.nation);
        InfantryTypeRecord& type = MakeTeam(9);
        if (c.kind == kSquad)
            type.category = 1;
        else if (c.kind == kGeneric)
            type.flags = 0x20;
        else if (c.kind == kHeadquarters)
            type.hqLevel = 1;
        battle_->date = c.date;
        int carried = 0;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SeedRandom(seed);
            InfantryUnit* unit = Make(kTestType, kForceRow);
            // Names the case and seed in any failure below, so that one unit can be made again.
            SCOPED_TRACE(testing::Message()
                         << "nation " << c.nation << " " << c.date << " kind " << c.kind << " seed " << seed);
            EXPECT_GE(unit->antitankCount, c.least);
            EXPECT_LE(unit->antitankCount, c.most);
            if (unit->antitankCount == 0) {
                EXPECT_EQ(unit->antitankWeapon, 200u);
            } else {
                EXPECT_TRUE(c.weapons.count(unit->antitankWeapon)) << unit->antitankWeapon;
                ++carried;
            }
        }
        EXPECT_EQ(carried > 0, c.someCarry) << "nation " << c.nation << " " << c.date << " kind " << c.kind;
    }
}

// Assault level: 2 for a splittable squad with the assault flag, 1 for any other unit able to
// assault, 0 for the rest.
TEST_F(InfantrySetUpTest, AssaultLevelByKindFlagAndNation)
{
    constexpr int kForceRow = 25;
    struct Case {
        const char* what;
        int nation;
        bool squad, generic, flag;
        int level;
    };
    const Case cases[] = {
        {"squad with the flag", 5, true, false, true, 2},
        {"team with the flag", 5, false, false, true, 1},
        {"squad of nation 0", 0, true, false, false, 1},
        {"squad of nation 1", 1, true, false, false, 1},
        {"squad of nation 5", 5, true, false, false, 0},
        // Nation 3 gives a generic type no antitank weapons, so it can assault; nation 8 gives it
        // two or more, and then only nations 0 and 1 assault.
        {"generic type without antitank weapons", 3, false, true, false, 1},
        {"generic type with antitank weapons", 8, false, true, false, 0},
        {"plain team", 0, false, false, false, 0},
    };
    // The month is fixed because a generic type's assault level depends on its antitank weapons,
    // which vary with the date.
    battle_->date = 4406;
    for (const Case& c : cases) {
        TestRow(gForceTable, kForceRow) = gForceTable.Row(kGermanForce);
        TestRow(gForceTable, kForceRow).nation = static_cast<uint32_t>(c.nation);
        InfantryTypeRecord& type = MakeTeam(9);
        // All three fields are written in both directions, so each case states its full
        // combination.
        type.category = c.squad ? 1 : 0;
        type.flags = c.generic ? 0x20 : 0;
        type.assault = c.flag ? 1 : 0;
        // The loop sets no seed: the level has to hold whatever antitank weapons are drawn.
        EXPECT_EQ(Make(kTestType, kForceRow)->assaultLevel, c.level) << c.what;
    }
}

TEST_F(InfantrySetUpTest, DatesPastTheMonthTableTakeItsLastRow)
{
    InfantryTypeRecord& squad = MakeTeam(9);
    squad.category = 1;
    for (uint32_t seed = 1; seed < 50; ++seed) {
        battle_->date = 4505;
        SeedRandom(seed);
        InfantryUnit* a = Make(kTestType, kGermanForce);
        battle_->date = 4512;
        // Seeding again leaves the date as the only difference between the two units, so a
        // different row for 4512 could show up as another count or weapon.
        SeedRandom(seed);
        InfantryUnit* b = Make(kTestType, kGermanForce);
        EXPECT_EQ(a->antitankCount, b->antitankCount) << seed;
        EXPECT_EQ(a->antitankWeapon, b->antitankWeapon) << seed;
    }
}

TEST_F(InfantrySetUpTest, SkisOnlyInSnowForForcesThatHaveThem)
{
    // Skis depend on the force, the ground and the type's sizeClass together. They are settled
    // when the unit is made, so each change has to come before its Make.
    gForceTable.FindMutable(kUsForce)->allowsSkis = 1;
    MakeTeam(5).sizeClass = 1;
    battle_->SetGroundCondition(7);
    EXPECT_EQ(Make(kTestType)->onSkis, 1);
    battle_->SetGroundCondition(5);
    EXPECT_EQ(Make(kTestType)->onSkis, 0);
    battle_->SetGroundCondition(8);
    TestType().sizeClass = 3;
    EXPECT_EQ(Make(kTestType)->onSkis, 0);
}

TEST_F(InfantrySetUpTest, TheFactoryMakesRealInfantry)
{
    // This unit is not added to the battle, so the test deletes it itself.
    Unit* unit = CreateAndInitialiseUnit(Unit::kInfantry, 1, kGermanForce, 3, 0, 100);
    ASSERT_NE(unit, nullptr);
    auto* infantry = dynamic_cast<InfantryUnit*>(unit);
    ASSERT_NE(infantry, nullptr);
    EXPECT_EQ(infantry->typeIndex, 1);
    EXPECT_EQ(infantry->GetRemainingMen(), gInfantryTypeTable.Row(1).men);
    delete unit;
    // Only builds the object, with no type or force given; the check is that the kind yields the
    // right class.
    Unit* empty = MakeUnitOfKind(Unit::kInfantry);
    EXPECT_NE(dynamic_cast<InfantryUnit*>(empty), nullptr);
    delete empty;
}

TEST_F(InfantrySetUpTest, IdentityCodeAndMenFractionReadTheCarrierAndTheVehicleItBelongsTo)
{
    MakeTeam(4);
    InfantryUnit* rider = Make(kTestType, kGermanForce);
    InfantryUnit* other = Make(kTestType, kGermanForce);
    rider->rosterNumber = 6;
    const uint32_t plain = rider->GetIdentityCode();
    // The low 16 bits hold the roster number plus one: 6 gives 7.
    EXPECT_EQ(plain & 0xFFFF, 7u);
    rider->carrier = other;
    EXPECT_EQ(rider->GetIdentityCode(), plain | 0x40000);
    // Cleared so that the parent vehicle's bit is tested without the carrier's.
    rider->carrier = nullptr;

    // The unit it belongs to: six men of another row.
    TestRow(gInfantryTypeTable, kTestType + 1) = gInfantryTypeTable.Row(kTestType);
    // Six men against the rider's four, so the two possible divisors give different fractions.
    gInfantryTypeTable.FindMutable(kTestType + 1)->men = 6;
    InfantryUnit* vehicleLike = Make(kTestType + 1, kGermanForce);
    const float servedMen = 6.0f;
    rider->parentVehicle = vehicleLike;
    // Belonging to a vehicle sets 0x80000 only while the unit is not serving as its crew.
    rider->crewServing = 0;
    EXPECT_EQ(rider->GetIdentityCode(), plain | 0x80000);
    rider->crewServing = 1;
    EXPECT_EQ(rider->GetIdentityCode(), plain);
    // Measured against the men of the unit it belongs to.
    rider->casualties = 1;
    // Three men left of four, divided by the parent's six, gives 0.5; once the parent is removed
    // the same three count against their own four, 0.75.
    EXPECT_FLOAT_EQ(rider->GetRemainingMenFraction(), std::min(3.0f / servedMen, 1.0f));
    rider->parentVehicle = nullptr;
    EXPECT_FLOAT_EQ(rider->GetRemainingMenFraction(), 3.0f / 4.0f);
}

} // namespace
