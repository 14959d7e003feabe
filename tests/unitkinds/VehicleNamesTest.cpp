/*
 * Checks how a vehicle is identified, named and classed: the dated lookup of a type within its
 * family, the types the enemy takes it for, the name shown at each level of spotting, and what
 * follows from its type record. Tests that need special data change the row from TestType and then
 * build a unit with Make(kTestType), which reads that row. The battle's date is likewise set
 * before Make, because a new unit already carries its believed types.
 */
#include <utility>

#include "VehicleFixture.h"

namespace {

class VehicleNamesTest : public VehicleFixture {};

TEST_F(VehicleNamesTest, TheBestTypeOfAFamilyForADate)
{
    // The three Shermans of family 20 came in 4202, 4403 and 4407.
    struct Case {
        bool strict;
        int32_t date;
        int32_t type;
        int32_t score;
    };
    // 4101 lies before the family's first arrival in 4202, so the lookup that is not strict falls
    // back to kSherman and marks the fallback with a score of -1.
    for (const Case& c : {Case{false, 4101, kSherman, -1}, Case{true, 4101, -1, -1},
                          Case{false, 4301, kSherman, 0}, Case{false, 4408, kSherman, 0}}) {
        SCOPED_TRACE(c.date);
        // No case expects 99, so a score of -1 can only have been written by the call.
        int32_t score = 99;
        const int32_t type = VehicleUnit::FindTypeForDate(c.strict, c.date, 20, &score);
        if (c.type >= 0) {
            EXPECT_EQ(type, c.type);
        }
        if (!c.strict && c.score < 0) {
            EXPECT_EQ(score, c.score);
        }
    }
    int32_t score = 0;
    // The fallback needs a family to fall back on: 999 has no types, so even the lookup that is
    // not strict returns -1.
    EXPECT_EQ(VehicleUnit::FindTypeForDate(false, 4306, 999, &score), -1);
    EXPECT_EQ(score, -1);
}

// Each type's own month table says how common it was: in the summer of 1944 the M4A1 was still the
// usual Sherman, by the winter the wet-stowage M4A3 had taken over.
TEST_F(VehicleNamesTest, AnUnidentifiedShermanIsTheCommonestOfTheBattlesDate)
{
    constexpr int kM4A3 = 22;
    // By 4406 two of the three types have arrived and by 4412 all of them, so arrival dates alone
    // leave several candidates.
    for (const auto& [date, type] : {std::pair{4406, kSherman}, std::pair{4412, kM4A3}}) {
        battle_->date = date;
        int32_t score = 0;
        EXPECT_EQ(VehicleUnit::FindTypeForDate(false, date, 20, &score), type) << date;
    }
}

TEST_F(VehicleNamesTest, AnOutOfDateFamilyGivesItsFirstRecordAndAGenericTypeKeepsItself)
{
    battle_->date = 4101;
    VehicleUnit* sherman = Make(22, kUsForce);
    EXPECT_EQ(sherman->identityCode, 20u);
    // The unit is type 22, yet its first believed type is the family's first record, not its own
    // type.
    EXPECT_EQ(sherman->believedType[0], static_cast<uint32_t>(kSherman));
    EXPECT_EQ(sherman->believedType[1], sherman->believedType[0]);
    EXPECT_EQ(sherman->believedType[2], static_cast<uint32_t>(kGenericTankType));

    // The generic truck's family has no real row: it is believed to be itself, not -1.
    VehicleUnit* truck = Make(kGenericTruck, kUsForce);
    EXPECT_EQ(truck->believedType[0], static_cast<uint32_t>(kGenericTruck));
    EXPECT_EQ(truck->believedType[2], static_cast<uint32_t>(kGenericTruck));
}

TEST_F(VehicleNamesTest, AnEnemyIsNamedAsWellAsItIsKnown)
{
    // With no game the viewer is side 0: a US vehicle is the enemy.
    VehicleUnit* truck = Make(kCckw, kUsForce);
    struct Case {
        int32_t status;
        std::string longName;
        std::string shortName;
    };
    // Up to level 2 only the generic name shows, level 3 gives the family with a question mark,
    // level 4 drops the mark, and level 5 gives the type's own names, where long and short differ.
    for (const Case& c :
         {Case{0, "Truck?", "Truck?"}, Case{2, "Truck?", "Truck?"}, Case{3, "CCKW truck?", "CCKW truck?"},
          Case{4, "CCKW truck", "CCKW truck"}, Case{5, "GMC CCKW 2.5t truck", "CCKW"}}) {
        SCOPED_TRACE(c.status);
        truck->spottedLevel = c.status;
        EXPECT_EQ(Name(*truck, true), c.longName);
        EXPECT_EQ(Name(*truck, false), c.shortName);
    }
    struct Generic {
        int type;
        std::string name;
    };
    for (const Generic& g :
         {Generic{kPillbox, "Pillbox?"}, Generic{430, "Light armor?"}, Generic{kSherman, "Tank?"}}) {
        VehicleUnit* other = Make(g.type, kUsForce);
        other->spottedLevel = 1;
        EXPECT_EQ(Name(*other, true), g.name) << g.type;
    }
    // The viewer's own vehicles always show their full name.
    VehicleUnit* own = Make(kOpelBlitz, kGermanForce);
    // Level 0 would reduce an enemy truck to "Truck?", so the full name shows that side outweighs
    // spotting.
    own->spottedLevel = 0;
    EXPECT_EQ(Name(*own, true), "Opel Blitz 3t truck");
}

TEST_F(VehicleNamesTest, ArmourCoverageAndArmouredTests)
{
    struct Case {
        int16_t turretRoof;
        int16_t hullRoof;
        int32_t coverage;
    };
    // The result counts the roofs without armour: 0 and 0 give 2, 10 and 0 give 1. Thickness does
    // not matter, as 1 and 1 give 0 just like 10 and 10.
    for (const Case& c : {Case{0, 0, 2}, Case{10, 0, 1}, Case{0, 10, 1}, Case{10, 10, 0}, Case{1, 1, 0}}) {
        VehicleTypeRecord& row = TestType(kPanzerIV);
        row.roofTurret = c.turretRoof;
        row.roofHull = c.hullRoof;
        EXPECT_EQ(Make(kTestType)->GetArmorCoverage(0), c.coverage) << c.turretRoof << " " << c.hullRoof;
    }
    EXPECT_TRUE(Make(kPanzerIV)->IsArmored(0, 1));
    EXPECT_TRUE(Make(kPanzerIV)->IsArmored(0, 0));
    EXPECT_FALSE(Make(kOpelBlitz)->IsArmored(0, 0));
    VehicleUnit* halftrack = Make(6);
    EXPECT_TRUE(halftrack->IsArmored(0, 0));
}

TEST_F(VehicleNamesTest, MarkerClasses)
{
    EXPECT_EQ(Make(kPillbox)->GetMarkerClass(), 8);
    // An armoured vehicle with a tank gun counts as a squad.
    EXPECT_EQ(Make(kPanzerIV)->GetMarkerClass(), 4);
    EXPECT_EQ(Make(kOpelBlitz)->GetMarkerClass(), 12);
    // With only markerFlag cleared, the same tank drops from class 4 to 9, so armour and gun alone
    // do not make it a squad.
    TestType(kPanzerIV).markerFlag = 0;
    EXPECT_EQ(Make(kTestType)->GetMarkerClass(), 9);
}

TEST_F(VehicleNamesTest, TheLoadoutByteListHoldsTheThreeRoundCounts)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    // Three different values, set before Make copies them into specialRounds, so that swapped
    // slots would show.
    row.ordinaryRounds = 11;
    row.mgRounds = 22;
    row.flameRounds = 33;
    VehicleUnit* v = Make(kTestType);
    EXPECT_EQ(v->specialRounds[0], 11);
    EXPECT_EQ(v->specialRounds[1], 22);
    EXPECT_EQ(v->specialRounds[2], 33);
    uint16_t counts[Unit::kAmmoTypes] = {};
    uint8_t bytes[3] = {};
    v->GetAmmoLoadout(counts, bytes, v->GetSupportRoundKind());
    EXPECT_EQ(bytes[0], 11);
    EXPECT_EQ(bytes[1], 22);
    EXPECT_EQ(bytes[2], 33);
    EXPECT_EQ(v->GetBasicLoad(nullptr), row.mainWeaponLoad);
}

TEST_F(VehicleNamesTest, AButtonedUpCrewStartsItsClockBelowTheRollAndActsThatMuchLater)
{
    auto stepsToAct = [](VehicleUnit& v) {
        int steps = 0;
        // The countdown runs upwards, and the cap of 5000 ends the loop if the time never elapses.
        // The unit is changed for good, so starting values must be compared before this runs.
        while (!v.ReactionTimeElapsed() && steps < 5000) {
            ++v.reactionCountdown;
            ++steps;
        }
        return steps;
    };
    VehicleUnit* open = Make(kPanzerIV);
    VehicleUnit* closed = Make(kPanzerIV);
    closed->buttonedUp = 1;
    // Seeding alike before each call gives both crews the same roll, leaving the hatch as the only
    // difference.
    SeedRandom(99);
    open->RollDelay();
    SeedRandom(99);
    closed->RollDelay();
    // Read as signed because the start can fall below zero: a roll of 100 less 240 is -140, which
    // an unsigned 16-bit value would show as 65396.
    EXPECT_EQ(static_cast<int16_t>(closed->reactionCountdown),
              static_cast<int16_t>(open->reactionCountdown) - 240);
    EXPECT_EQ(stepsToAct(*closed), stepsToAct(*open) + 240);

    // A pillbox is buttoned up from set-up and keeps its roll.
    VehicleUnit* pillbox = Make(kPillbox);
    EXPECT_EQ(pillbox->buttonedUp, 1);
    VehicleUnit* other = Make(kPillbox);
    // An opened pillbox serves as the measure: equal countdowns from equal seeds mean the 240
    // steps were not taken off.
    other->buttonedUp = 0;
    SeedRandom(7);
    pillbox->RollDelay();
    SeedRandom(7);
    other->RollDelay();
    EXPECT_EQ(pillbox->reactionCountdown, other->reactionCountdown);
}

} // namespace
