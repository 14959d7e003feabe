/*
 * Checks that an infantry unit survives being written to a record and read back, and being saved
 * to a snapshot and restored. Written and ReadInto pass the bytes through files in a temporary
 * folder, and BaseSize finds where the infantry part starts, so that tests can patch single bytes
 * by offset. Links to other units come back as stored references and become pointers only in
 * ResolveReferences, which needs the battle that holds those units. The format level is a global
 * that steers reading, so it has to be put back after each test.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "battle/BattleEvent.h"
#include "framework/FileStream.h"
#include "support/TempDir.h"
#include "tests/support/TestRow.h"
#include "tests/unitkinds/InfantryFixture.h"
#include "units/StreamFormat.h"
#include "units/TestUnit.h"

namespace {
using Bytes = std::vector<unsigned char>;
} // namespace

class InfantryStreamTest : public InfantryFixture {
  protected:
    // The squad and the spotter have rows of their own because MakeTeam sets up the one kTestType
    // row again at every call, and some tests need both types at once.
    static constexpr int kSquadType = 701;
    static constexpr int kSpotterType = 702;

    void TearDown() override
    {
        // A failed ASSERT leaves the test body early but TearDown still runs, so putting the level
        // back here keeps an older level from reaching the next test.
        gStreamFormatLevel = kCurrentStreamFormatLevel;
        InfantryFixture::TearDown();
    }

    // A squad of nine in three member slots, with the second leader's word.
    InfantryTypeRecord& MakeSquadType()
    {
        InfantryTypeRecord& row = TestRow(gInfantryTypeTable, kSquadType);
        // This copies the kTestType row, so later MakeTeam calls leave the squad type alone. The
        // slot limits set below add up to 10 for 9 men: they cap each slot and are not the head
        // count.
        row = MakeTeam(9);
        row.category = 1;
        row.slots = 3;
        row.slotSmallArm[0] = 1;
        row.slotSmallArm[1] = 2;
        row.slotSmallArm[2] = 3;
        row.slotMax[0] = 5;
        row.slotMax[1] = 3;
        row.slotMax[2] = 2;
        return row;
    }
    // A spotter of two in one slot, without the squad byte.
    InfantryTypeRecord& MakeSpotterType()
    {
        InfantryTypeRecord& row = TestRow(gInfantryTypeTable, kSpotterType);
        row = MakeTeam(2);
        // The weapon of kind 5 is what turns a two-man team into an artillery spotter, whose
        // record carries the mark, shot count and barrage fields.
        MakeWeapon(5);
        row.weapon = kTestWeapon;
        return row;
    }

    Bytes Written(Unit& unit, bool baseOnly = false)
    {
        // With baseOnly set, the record stops before the infantry part; the length of that shorter
        // record is the offset at which the infantry fields begin.
        return WrittenUnitRecord(dir_.File("unit.bin"), unit, baseOnly);
    }
    bool ReadInto(Unit& unit, const Bytes& bytes)
    {
        return ReadUnitRecord(dir_.File("read.bin"), unit, bytes);
    }
    // Where the infantry part begins in the unit's record.
    size_t BaseSize(Unit& unit) { return Written(unit, true).size(); }

    TempDir dir_;
};

TEST_F(InfantryStreamTest, UnitsWriteReadAndWriteTheSameBytes)
{
    MakeSquadType();
    // MakeTeam runs again in here, so kTestType, which the captured case uses, is left as a
    // two-man team and not as the squad of nine.
    MakeSpotterType();
    struct Case {
        const char* what;
        int type;
        uint32_t antitankWeapon;
    };
    // The nine antitank codes that have a byte of their own in the record each appear once, so a
    // mix-up between two of them shows as a failed round trip.
    const Case cases[] = {
        {"squad", kSquadType, 101},    {"spotter", kSpotterType, 102}, {"split team", kSquadType, 103},
        {"captured", kTestType, 104},  {"code 105", kSquadType, 105},  {"code 198", kSquadType, 198},
        {"code 199", kSquadType, 199}, {"code 200", kSquadType, 200},  {"code 201", kSquadType, 201},
    };
    InfantryUnit* partner = Make(kSquadType, kUsForce, 300.0f, 300.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InfantryUnit* unit = Make(c.type, kGermanForce, 150.0f, 160.0f);
        unit->antitankWeapon = c.antitankWeapon;
        unit->antitankCount = 3;
        unit->assaultLevel = 5;
        unit->explosiveCount = 11;
        unit->streamWord = 0xBEEF;
        unit->sewerCounter = -7;
        unit->onSkis = 1;
        unit->fitness = 1;
        unit->fireState = 1;
        unit->turnStartBarrageFlags[1] = 1;
        unit->spotterCallActive = 1;
        // These fields are filled for the spotter alone because the other types do not carry them
        // in their records.
        if (c.type == kSpotterType) {
            unit->spotterMarkX = -40.0f;
            unit->spotterMarkY = 25.5f;
            unit->spotterShotCount = 12;
            for (int i = 0; i < 5; ++i)
                unit->turnStartBarrage[i] = 10.0f * static_cast<float>(i + 1);
        }
        if (std::string(c.what) == "split team") {
            unit->splitPartner = partner;
            unit->isLargerHalf = 1;
        }
        if (std::string(c.what) == "captured") {
            unit->captured = 1;
            unit->freed = 0;
        }
        const Bytes first = Written(*unit);
        // The copy starts blank and outside the battle, so its type and state have to come from
        // the record.
        InfantryUnit copy;
        ASSERT_TRUE(ReadInto(copy, first));
        EXPECT_EQ(copy.antitankWeapon, c.antitankWeapon);
        EXPECT_EQ(copy.antitankCount, 3);
        EXPECT_EQ(copy.assaultLevel, 5);
        EXPECT_EQ(copy.explosiveCount, 11);
        EXPECT_EQ(copy.sewerCounter, -7);
        EXPECT_EQ(copy.captured, unit->captured);
        EXPECT_EQ(copy.isLargerHalf, unit->isLargerHalf);
        if (c.type == kSquadType) {
            // The word is checked for squads only; the other records do not promise to keep it.
            EXPECT_EQ(copy.streamWord, 0xBEEF);
        }
        if (c.type == kSpotterType) {
            EXPECT_FLOAT_EQ(copy.spotterMarkX, -40.0f);
            EXPECT_EQ(copy.spotterShotCount, 12u);
            EXPECT_FLOAT_EQ(copy.turnStartBarrage[4], 50.0f);
        }
        // Reading leaves the partner as a stored reference, 0 when there is none, and does not set
        // the pointer.
        EXPECT_EQ(copy.storedInfantryLinks[3], unit->splitPartner ? UnitRefOf(partner) : 0);
        // The second write takes the link from the pointer. Setting it by hand stands in for
        // ResolveReferences; without it the split team would be written with no partner and the
        // bytes would differ.
        copy.splitPartner = unit->splitPartner;
        // Comparing whole records also covers the fields that have no check of their own above.
        EXPECT_EQ(Written(copy), first);
    }
}

TEST_F(InfantryStreamTest, InfantryPartLengthsAndAntitankBytes)
{
    MakeSquadType();
    MakeSpotterType();
    InfantryUnit* squad = Make(kSquadType);
    EXPECT_EQ(Written(*squad).size() - BaseSize(*squad), 53u);
    InfantryUnit* spotter = Make(kSpotterType);
    EXPECT_EQ(Written(*spotter).size() - BaseSize(*spotter), 79u);

    // The antitank byte lies 34 bytes into the infantry part. This sum and the others like it in
    // the tests below must change together with the record layout.
    const size_t antitankAt = BaseSize(*squad) + 29 + 5;
    // The bytes do not follow the order of the codes: 199, 200 and 201 map to 8, 7 and 6. A code
    // outside the set, such as 150, is written as 0 and so would come back as 101.
    const struct {
        uint32_t weapon;
        uint8_t byte;
    } codes[] = {{101, 0}, {102, 1}, {103, 2}, {104, 3}, {105, 4},
                 {198, 5}, {199, 8}, {200, 7}, {201, 6}, {150, 0}};
    for (const auto& code : codes) {
        squad->antitankWeapon = code.weapon;
        EXPECT_EQ(Written(*squad)[antitankAt], code.byte) << code.weapon;
    }
    Bytes bytes = Written(*squad);
    // 9 is one past the highest byte in use; it reads as 101 and does not make the record fail.
    bytes[antitankAt] = 9;
    InfantryUnit copy;
    ASSERT_TRUE(ReadInto(copy, bytes));
    EXPECT_EQ(copy.antitankWeapon, 101u);
}

TEST_F(InfantryStreamTest, OlderLevelsRerollAntitankAndFixSlotCounts)
{
    MakeSquadType();
    InfantryUnit* squad = Make(kSquadType);
    const size_t at = BaseSize(*squad) + 29 + 5;
    squad->antitankWeapon = 199;
    squad->antitankCount = 6;
    Bytes bytes = Written(*squad);

    // Level 0: the stored weapon is thrown away and rolled afresh, like a new unit's.
    gStreamFormatLevel = 0;
    InfantryUnit copy;
    // 12345 is no code the record can give, so finding it gone proves that the read assigned the
    // field.
    copy.antitankWeapon = 12345;
    ASSERT_TRUE(ReadInto(copy, bytes));
    EXPECT_NE(copy.antitankWeapon, 12345u);
    EXPECT_NE(copy.antitankWeapon, 199u);

    // Level 1 has no slot count: type 280 always has four slots.
    InfantryTypeRecord& old = TestRow(gInfantryTypeTable, 280);
    old = MakeSquadType();
    // The type now has one slot, while the level 1 record still holds four. The reader must take
    // all four or every later field would be read from the wrong place.
    old.slots = 1;
    old.slotMax[3] = 4;
    InfantryUnit* oldUnit = Make(280);
    for (int i = 0; i < 4; ++i)
        oldUnit->memberCounts[i] = static_cast<uint8_t>(i + 1);
    gStreamFormatLevel = 4;
    bytes = Written(*oldUnit);
    // The level-4 record's one slot (count 1, arm byte): replace it by four counts and four arms.
    const size_t countAt = BaseSize(*oldUnit) + 29 + 7 + 2;
    ASSERT_EQ(bytes[countAt], 1);
    Bytes level1(bytes.begin(), bytes.begin() + static_cast<long>(countAt));
    // Four counts (2, 2, 1, 1) are followed by four arms (1, 2, 3, 1), with no count byte in
    // front. These 8 bytes replace 3 in the newer record, which is why the tail is taken from
    // countAt + 3.
    for (unsigned char b : {2, 2, 1, 1, 1, 2, 3, 1})
        level1.push_back(b);
    level1.insert(level1.end(), bytes.begin() + static_cast<long>(countAt + 3), bytes.end());
    gStreamFormatLevel = 1;
    InfantryUnit oldCopy;
    ASSERT_TRUE(ReadInto(oldCopy, level1));
    EXPECT_EQ(oldCopy.memberCounts[3], 1);
    EXPECT_EQ(oldCopy.memberSmallArms[2], 3u);
    // The type names no arm for the fourth slot now: the stored one gives way to none.
    EXPECT_EQ(oldCopy.memberSmallArms[3], 73u);
    (void)at;
}

TEST_F(InfantryStreamTest, MemberSlotsAreMadeToAgreeWithTheType)
{
    InfantryTypeRecord& type = MakeSquadType();
    type.slots = 4;
    // An arm of 0 in the type leaves the slot to the side's own choice; the other three slots name
    // their arm.
    type.slotSmallArm[3] = 0;
    type.slotMax[3] = 2;
    type.countsFollowMen = 1;
    gSmallArmTable.FindMutable(2)->substitution = 0;
    InfantryUnit* squad = Make(kSquadType);
    squad->active = 1;
    // Behind the slot count byte come four counts and then the four arms, hence the last + 1 + 4.
    const size_t armsAt = BaseSize(*squad) + 29 + 7 + 2 + 1 + 4;
    const uint8_t counts[4] = {2, 2, 1, 1};
    for (int i = 0; i < 4; ++i)
        squad->memberCounts[i] = counts[i];
    // Five casualties leave 4 of the 9 men, but the counts add up to 6. Two men come off in turn:
    // 2, 2, 1, 1 becomes 1, 2, 1, 1 and then 1, 1, 1, 1.
    squad->casualties = 5;
    Bytes bytes = Written(*squad);
    // Slot 0: 0 reads as the side's default; slot 1: a foreign arm follows the type; slot 3: the
    // type leaves it to the side, so 68 stays.
    bytes[armsAt] = 0;
    bytes[armsAt + 1] = 40;
    bytes[armsAt + 3] = 68;
    for (uint8_t sideByte : {1, 0}) {
        SCOPED_TRACE(static_cast<int>(sideByte));
        squad->side = SideByte(sideByte);
        // The record is written again for each side because the side is part of it; the patched
        // arm bytes are then carried over from the first record.
        Bytes sided = Written(*squad);
        for (int i = 0; i < 4; ++i)
            sided[armsAt + static_cast<size_t>(i)] = bytes[armsAt + static_cast<size_t>(i)];
        InfantryUnit copy;
        ASSERT_TRUE(ReadInto(copy, sided));
        // An arm of 0 becomes 68 for side byte 1 and 69 for side byte 0, while the 68 stored in
        // slot 3 is kept for both.
        EXPECT_EQ(copy.memberSmallArms[0], sideByte ? 68u : 69u);
        EXPECT_EQ(copy.memberSmallArms[1], 2u);
        EXPECT_EQ(copy.memberSmallArms[3], 68u);
        // Four men left: the counts come down round-robin from slot 0.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(copy.memberCounts[i], 1) << i;
        EXPECT_EQ(copy.active, 1);
    }

    // No men left: the unit leaves the map.
    squad->casualties = 9;
    InfantryUnit gone;
    ASSERT_TRUE(ReadInto(gone, Written(*squad)));
    EXPECT_EQ(gone.active, 0);
}

TEST_F(InfantryStreamTest, BadRecordsFailCleanly)
{
    MakeSquadType();
    InfantryUnit* squad = Make(kSquadType);
    const size_t countAt = BaseSize(*squad) + 29 + 7 + 2;
    const Bytes good = Written(*squad);
    // A unit has four member slots, so 5 is the first count too many and 0xFF the largest a byte
    // can hold; the read has to refuse both.
    for (unsigned char slots : {5, 0xFF}) {
        Bytes bad = good;
        bad[countAt] = slots;
        InfantryUnit copy;
        EXPECT_FALSE(ReadInto(copy, bad)) << static_cast<int>(slots);
    }
    squad->typeIndex = 60000;
    Bytes unknown = Written(*squad, true);
    InfantryUnit unknownCopy;
    EXPECT_FALSE(ReadInto(unknownCopy, unknown));
    // The record is cut before the slot count, inside the list of slot counts, and one byte short
    // of its end; each must make the read fail.
    for (size_t cut : {countAt - 3, countAt + 2, good.size() - 1}) {
        InfantryUnit copy;
        EXPECT_FALSE(ReadInto(copy, Bytes(good.begin(), good.begin() + static_cast<long>(cut)))) << cut;
    }
}

TEST_F(InfantryStreamTest, LinksResolveAndDropWithTheList)
{
    MakeSquadType();
    InfantryUnit* larger = Make(kSquadType);
    InfantryUnit* smaller = Make(kSquadType, kUsForce, 120.0f, 100.0f);
    larger->splitPartner = smaller;
    // The flag starts at 0 so that the change to 1 at the end can be seen.
    larger->isLargerHalf = 0;
    InfantryUnit copy;
    ASSERT_TRUE(ReadInto(copy, Written(*larger)));
    copy.ResolveReferences(battle_.get());
    EXPECT_EQ(copy.splitPartner, smaller);

    PointerList list;
    // The battle holds the unit, so this local list must not own it as well.
    list.DisownItems();
    list.Append(larger);
    // The partner is not in the list, so the link is dropped, and a unit left on its own counts as
    // the larger half again.
    larger->DropStaleReferences(list);
    EXPECT_EQ(larger->splitPartner, nullptr);
    EXPECT_EQ(larger->isLargerHalf, 1);
}

TEST_F(InfantryStreamTest, SnapshotGivesTheInfantryStateBack)
{
    MakeSquadType();
    InfantryUnit* unit = Make(kSquadType);
    unit->antitankCount = 4;
    unit->assaultLevel = 2;
    unit->explosiveCount = 7;
    unit->orderType = 17;
    unit->SetFatigue(150.0f);
    // The level is read back after setting, so the test compares what the unit reports and need
    // not know how 150 is turned into a level.
    const int32_t fatigue = unit->FatigueLevel();
    unit->captured = 1;
    unit->freed = 1;
    unit->fireState = 1;
    unit->onSkis = 1;
    const uint8_t counts[4] = {3, 2, 1, 0};
    for (int i = 0; i < 4; ++i)
        unit->memberCounts[i] = counts[i];
    BattleEvent* record = unit->SaveSnapshot();
    ASSERT_NE(record, nullptr);

    // Every saved field gets a different value first; otherwise a restore that did nothing would
    // pass.
    unit->antitankCount = unit->assaultLevel = unit->explosiveCount = 0;
    unit->orderType = 1;
    unit->SetFatigue(0.0f);
    unit->captured = unit->freed = unit->fireState = unit->onSkis = 0;
    for (uint8_t& count : unit->memberCounts)
        count = 0;
    unit->RestoreSnapshot(record);
    EXPECT_EQ(unit->antitankCount, 4);
    EXPECT_EQ(unit->assaultLevel, 2);
    EXPECT_EQ(unit->explosiveCount, 7);
    EXPECT_EQ(unit->orderType, 17u);
    EXPECT_EQ(unit->FatigueLevel(), fatigue);
    EXPECT_EQ(unit->captured, 1);
    EXPECT_EQ(unit->freed, 1);
    EXPECT_EQ(unit->fireState, 1);
    EXPECT_EQ(unit->onSkis, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(unit->memberCounts[i], counts[i]) << i;
    // Restoring exchanges the order type: the 1 the unit had just before is now in the record, so
    // the record no longer holds the state it was saved with.
    EXPECT_EQ(record->snapshot.infantry.orderType, 1);
}

// The snapshot carries the hide flag itself: an idle squad that nobody told to hide does not come
// back from the replay hiding, and a hiding squad on the move comes back still hiding.
TEST_F(InfantryStreamTest, SnapshotCarriesTheHideFlagItself)
{
    MakeSquadType();
    struct Case {
        uint32_t orderType;
        uint8_t hide;
    };
    const Case cases[] = {{0, 0}, {0, 1}, {17, 0}, {17, 1}};
    for (const Case& c : cases) {
        InfantryUnit* unit = Make(kSquadType);
        unit->orderType = c.orderType;
        unit->hide = c.hide;
        BattleEvent* record = unit->SaveSnapshot();
        ASSERT_NE(record, nullptr);
        // Turning the flag round makes the restore prove itself in both directions, setting it in
        // two cases and clearing it in the other two.
        unit->hide = c.hide ? 0 : 1;
        unit->RestoreSnapshot(record);
        EXPECT_EQ(unit->hide, c.hide) << "order type " << c.orderType;
    }
}

// A team read back beside its partner cannot hold more men than the squad had: the partner is
// counted with half the squad's head count (rounded up when this team is the smaller half), and
// men beyond the type's head count of 9 are lost.
TEST_F(InfantryStreamTest, ATeamReadBackBesideItsPartnerLosesTheMenTheSquadNeverHad)
{
    MakeSquadType();
    const struct {
        bool larger;
        int casualties;
        int menAfter;
    } cases[] = {
        {false, 4, 4}, // 5 + 5 is one more than 9
        {true, 4, 5},  // 5 + 4 fits
        {false, 5, 4}, // 4 + 5 fits
        {false, 3, 4}, // 6 + 5 is two more than 9
        {true, 2, 5},  // 7 + 4 is two more than 9
    };
    // One partner serves all the cases, yet it counts as 4 or 5 men depending on the flag of the
    // team being read; its own present strength plays no part.
    InfantryUnit* partner = Make(kSquadType, kUsForce, 300.0f, 300.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.casualties);
        InfantryUnit* team = Make(kSquadType);
        team->splitPartner = partner;
        team->isLargerHalf = c.larger ? 1 : 0;
        team->casualties = c.casualties;
        InfantryUnit copy;
        ASSERT_TRUE(ReadInto(copy, Written(*team)));
        // The partner must be in the battle's list here, or the stored reference would find no
        // unit.
        copy.ResolveReferences(battle_.get());
        ASSERT_EQ(copy.splitPartner, partner);
        EXPECT_EQ(copy.GetRemainingMen(), c.menAfter);
    }
}

// A crew takes the period of the vehicle it belongs to.
TEST_F(InfantryStreamTest, ACrewTakesItsVehiclesPeriod)
{
    MakeSquadType();
    InfantryUnit* crew = Make(kSquadType);
    InfantryUnit* other = Make(kSquadType);
    crew->periodIndex = 1;
    other->periodIndex = 5;
    // A parent that is not of the vehicle kind leaves the period alone, so the 5 is not taken
    // over.
    crew->parentVehicle = other;
    crew->SyncPeriodIndexWithVehicle();
    EXPECT_EQ(crew->periodIndex, 1);
    TestUnit vehicle(Unit::kVehicle);
    vehicle.periodIndex = 7;
    crew->parentVehicle = &vehicle;
    crew->SyncPeriodIndexWithVehicle();
    EXPECT_EQ(crew->periodIndex, 7);
    // The vehicle is a local that ends with this test while the crew lives on in the battle, so
    // the pointer is cleared before it can dangle.
    crew->parentVehicle = nullptr;
}
