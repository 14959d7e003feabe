/*
 * Checks the binary record of a unit by writing units to a file, reading them back through the
 * factory and comparing bytes or fields. Numbers are stored high byte first, several of them as
 * scaled 16-bit values, and optional blocks take space only when a flag or field of the unit calls
 * for them. Links to other units are stored as ids, so a unit that was read must have
 * ResolveReferences called before its targets can be used or written again. Other tests alter
 * single bytes of a good record to see which values are repaired and which fail the read. The
 * fixed offsets hold only while no optional block comes earlier in the record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "support/TempDir.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// Offsets in the record of a unit with no optional blocks (spotted level 2, no name, no arc).
constexpr size_t kFacingAt = 16;
// Flags take 8 bytes and the position 8, then facing, height and stress take 2 each: 8 + 8 + 6 =
// 22. Ten counts of 2 bytes follow.
constexpr size_t kAmmunitionAt = 22;
constexpr size_t kWaypointCountAt = 81;
// Holds only when the kill tally has a list: the tally starts at 92 with its 8 fixed bytes, the
// owns flag follows at 100 and the four-byte count at 101.
constexpr size_t kKillTallyListCountAt = 101;
// Two tallies without lists end at 108, and the time stamp takes the 4 bytes up to here.
constexpr size_t kLeadershipAt = 112;
constexpr size_t kArcAt = 113;

// A battle whose unit list holds two units the links can name.
struct StreamWorld {
    // The order of the two AddUnit calls matters: ids count from 1 in list order, so second is
    // stored as link id 2.
    StreamWorld()
    {
        first = new TestUnit;
        second = new TestUnit(Unit::kVehicle);
        battle.AddUnit(first);
        battle.AddUnit(second);
        gBattle = &battle;
    }
    // Runs before the members are destroyed, so the global never points at a battle that is being
    // torn down. As the global is shared, only one StreamWorld should exist at a time.
    ~StreamWorld() { gBattle = nullptr; }

    std::vector<unsigned char> Write(Unit& unit)
    {
        return WrittenBytes(dir.File("unit.bin"), [&](FileStream& out) { unit.Write(out); });
    }

    // Reads a record back through the factory; null when the factory refuses it. error tells
    // whether the stream was left in error.
    std::unique_ptr<Unit> Read(const std::vector<unsigned char>& bytes, bool* error = nullptr)
    {
        const std::string path = dir.File("in.bin");
        WriteWholeFile(path, bytes);
        FileStream in;
        EXPECT_TRUE(in.OpenPath(path.c_str(), false, 0));
        // The unique_ptr takes over the unit the factory made. The links are still ids at this
        // point; resolving them is left to the caller.
        std::unique_ptr<Unit> unit(CreateUnitOfKind(in));
        if (error)
            *error = in.HasError();
        return unit;
    }

    TempDir dir;
    TestUnitKinds kinds;
    Battle battle;
    TestUnit* first;
    TestUnit* second;
};

// The setter also gets the world, so that a case can link the unit to one of the two units in the
// battle.
struct RecordCase {
    const char* name;
    std::function<void(TestUnit&, StreamWorld&)> set;
};

} // namespace

// Bytes are compared rather than fields, because scaled values lose precision when written. What
// matters is that a value already rounded once is stored the same way again, so that loading and
// saving does not slowly change a game.
TEST(UnitStream, EveryOptionalBlockWritesReadsAndWritesAgainTheSameBytes)
{
    const RecordCase cases[] = {
        {"plain", [](TestUnit&, StreamWorld&) {}},
        {"flags and packed fields",
         [](TestUnit& u, StreamWorld&) {
             u.active = u.immobilised = u.hide = u.offMapFire = u.arcKind = u.exitFlag = 1;
             u.casualties = 3, u.recordedCasualties = 2, u.keepTarget = 1, u.pauseCount = 5;
             u.quality = 12, u.roundKind = 11, u.side = SideByte(1), u.setupZone = 6, u.spottedLevel = 5;
             u.removed = 2, u.smallField = 7, u.aimCounter = 4, u.observation = 1;
             u.groupingValue = 3, u.refound = 1, u.turning = 1, u.spottingPhase = 6;
             u.firedThisStep = 1, u.weaponKnockedOut = 1, u.steadiness = 2;
         }},
        {"scaled values",
         [](TestUnit& u, StreamWorld&) {
             u.x = 123.25f, u.y = 4567.5f, u.facing = 271.5f, u.heightAboveGround = 1.0f;
             // Stress is kept in tenths, so 1234.5 is stored as 12345.
             u.stress = 1234.5f, u.commandDelay = 12.5f, u.turnStartDelay = 3.25f;
             u.threat = 42.5f, u.speed = 0.5f, u.turnSpeed = 1.25f, u.secondCountdown = 7.5f;
             u.aimTime = 3.14159f, u.nextShotDelay = 2.5f, u.fireFlash = 17, u.spotTimer = 300;
             u.soundTimer = 80, u.forceIndex = 33, u.typeIndex = 910, u.formationWord = 0x12345678;
             u.rosterNumber = 77, u.reactionCountdown = 123, u.timeStamp = 4242, u.kept = 1;
             u.turnStartAimCounter = 3;
             // Gives the ammunition kinds different counts, so two that changed places would show.
             for (int i = 0; i < Unit::kAmmoTypes; ++i)
                 u.ammunition[i] = static_cast<uint16_t>(i * 11);
         }},
        {"contact lost",
         [](TestUnit& u, StreamWorld&) { u.contactLost = 1, u.lastKnownX = 55.5f, u.lastKnownY = 66.25f; }},
        {"position error",
         [](TestUnit& u, StreamWorld&) { u.spottedLevel = 1, u.positionErrorX = -7, u.positionErrorY = 9; }},
        {"area target", [](TestUnit& u, StreamWorld&) { u.areaTarget = 1, u.areaX = 10, u.areaY = 20; }},
        {"turn-start area",
         [](TestUnit& u, StreamWorld&) {
             u.turnStartAreaTarget = 1, u.turnStartAreaX = 5, u.turnStartAreaY = 6;
         }},
        {"turn-start smoke area",
         [](TestUnit& u, StreamWorld&) {
             u.turnStartAreaTarget = 1, u.turnStartSmokeFire = 1, u.turnStartAreaX = 8;
         }},
        {"own name",
         [](TestUnit& u, StreamWorld&) {
             // The text goes into the record only with this name code. With another code the name
             // comes from the lists and no text is stored.
             u.nameCode = Unit::kOwnNameCode;
             u.ownName = new PString15;
             u.ownName->AssignCString("Baker Two");
         }},
        {"barrel",
         [](TestUnit& u, StreamWorld&) {
             // The two elevations are stored only for a unit with a firing weapon, which the
             // reader has to know for itself; see firingByDefault below.
             u.firingWeapon = true, u.barrelElevation = 12.5f, u.wantedBarrelElevation = 3.0f;
         }},
        {"full waypoints",
         [](TestUnit& u, StreamWorld&) {
             u.waypointCount = Unit::kMaxWaypoints;
             for (int i = 0; i < Unit::kMaxWaypoints; ++i) {
                 u.waypoints[i].x = static_cast<float>(i);
                 u.waypoints[i].y = static_cast<float>(2 * i);
                 // The remainders run through order types 0 to 17 and plot states -1 to 6. The low
                 // two bits of i give the four combinations of upperFloor and hide.
                 u.waypoints[i].orderType = i % 18;
                 u.waypoints[i].plotState = i % 8 - 1;
                 u.waypoints[i].upperFloor = i & 1;
                 u.waypoints[i].hide = (i >> 1) & 1;
                 u.turnStartWaypoints[i].x = static_cast<float>(i + 100);
                 u.turnStartWaypoints[i].upperFloor = i & 1;
             }
         }},
        {"links",
         [](TestUnit& u, StreamWorld& w) {
             // Fills the five links of the record. Units are used for more than one link, so the
             // reader must keep each link in its own place.
             u.target = w.second, u.orderedTarget = w.first, u.turnStartTarget = w.second;
             u.headquarters = w.first, u.linkedUnit = w.second;
         }},
        {"tallies",
         [](TestUnit& u, StreamWorld&) {
             u.killTally.first = 3, u.killTally.small[2] = 4;
             // Adding 17 twice raises the count of one entry instead of making a second. 0xFFFF is
             // the largest code that fits in 16 bits.
             u.killTally.AddEntry(17), u.killTally.AddEntry(17), u.killTally.AddEntry(0xFFFF);
             u.hitTally.second = 9, u.hitTally.AddEntry(400);
         }},
        {"leadership", [](TestUnit& u, StreamWorld&) { u.leadership = 0x1B; }},
        {"hold fire", [](TestUnit& u, StreamWorld& w) { u.target = w.second, u.holdFire = 1; }},
        {"cover arc",
         [](TestUnit& u, StreamWorld&) {
             u.coverArcSet = 1, u.coverArcInForce = 1, u.coverArcToEdge = 1;
             u.arcX1 = 1, u.arcX2 = 2, u.arcY1 = 3, u.arcY2 = 4;
         }},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWorld world;
        TestUnit unit;
        // Level 2 stores no position error block. It is set before the case's own setter, so that
        // a case can still choose another level.
        unit.spottedLevel = 2;
        c.set(unit, world);
        const std::vector<unsigned char> first = world.Write(unit);
        // Starts as true, so the check below passes only if Read has really reported a stream
        // without error.
        bool error = true;
        // The record does not say whether barrel elevations follow. The unit that is created for
        // reading must therefore already agree with the one written, or it would read 4 bytes too
        // many or too few.
        TestUnit::firingByDefault = unit.firingWeapon;
        std::unique_ptr<Unit> read = world.Read(first, &error);
        // The default is shared by later tests, so it is reset before the first check that can
        // leave the test early.
        TestUnit::firingByDefault = false;
        ASSERT_NE(read, nullptr);
        EXPECT_FALSE(error);
        // Without this the second record would lack the links, since the pointers are still null
        // after reading.
        read->ResolveReferences(&world.battle);
        EXPECT_EQ(world.Write(*read), first);
    }
}

// The record of a unit with no optional item: kind and seven flag bytes (8), x and y (8), facing,
// height and stress (6), ten counts (20), two delays (4), fire flash, force, a zero byte, threat and
// type (8), the turn-start area byte (1), formation word, roster, clock (8), speed, turn rate,
// countdown (6), aim (4), next-shot delay, two timers, name code (8), waypoint count (1), five
// links (10), two tallies without lists (16), time stamp (4), ratings, arc byte, kept flag and
// turn-start aim level (4), 48 reserved bytes and the extension length (49).
constexpr size_t kPlainRecordBytes = 165;

TEST(UnitStream, EachOptionalItemTakesItsBytesOnlyWhenItsConditionHolds)
{
    struct SizeCase {
        const char* name;
        std::function<void(TestUnit&)> set;
        size_t extraBytes;
    };
    // Sizes are added to the plain record. Three waypoints of 19 bytes add 57, giving 222 in all.
    // The codes 7, 8, 7 make two entries, not three, so that list adds 1 + 4 + 2 x 3 = 11 bytes.
    const SizeCase cases[] = {
        {"nothing optional", [](TestUnit&) {}, 0},
        {"contact lost: last-known position", [](TestUnit& u) { u.contactLost = 1; }, 8},
        {"contact kept: no last-known position", [](TestUnit& u) { u.lastKnownX = 5, u.lastKnownY = 6; }, 0},
        {"spotted level 0: position error", [](TestUnit& u) { u.spottedLevel = 0; }, 2},
        {"spotted level 1: position error", [](TestUnit& u) { u.spottedLevel = 1; }, 2},
        {"spotted level 5: no position error", [](TestUnit& u) { u.spottedLevel = 5, u.positionErrorX = 3; },
         0},
        {"area target: its point", [](TestUnit& u) { u.areaTarget = 1; }, 8},
        {"turn-start area: its point", [](TestUnit& u) { u.turnStartAreaTarget = 1; }, 8},
        {"own name: length byte and text",
         [](TestUnit& u) {
             u.nameCode = Unit::kOwnNameCode;
             u.ownName = new PString15;
             // Nine characters and the length byte make the 10 extra bytes.
             u.ownName->AssignCString("Baker Two");
         },
         10},
        {"name from the lists: no text", [](TestUnit& u) { u.nameCode = 12; }, 0},
        {"firing weapon: two barrel elevations", [](TestUnit& u) { u.firingWeapon = true; }, 4},
        {"three waypoints", [](TestUnit& u) { u.waypointCount = 3; }, 3 * 19},
        {"covered arc: two flags and four points", [](TestUnit& u) { u.coverArcSet = 1; }, 18},
        {"kill list of two codes: owns flag, count, entries",
         [](TestUnit& u) { u.killTally.AddEntry(7), u.killTally.AddEntry(8), u.killTally.AddEntry(7); },
         1 + 4 + 2 * 3},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWorld world;
        TestUnit unit;
        unit.spottedLevel = 2;
        c.set(unit);
        // Only the length is checked here. That the bytes also mean the right thing is covered by
        // the round trip above.
        EXPECT_EQ(world.Write(unit).size(), kPlainRecordBytes + c.extraBytes);
    }

    // A position error is kept only while the spotted level is 0 or 1: at level 2 it reads back
    // as 0, 0.
    StreamWorld world;
    TestUnit unit;
    unit.spottedLevel = 2;
    // Both values are nonzero, so the zeros read back at level 2 show that they were left out of
    // the record and not stored by chance.
    unit.positionErrorX = -7;
    unit.positionErrorY = 9;
    std::unique_ptr<Unit> read = world.Read(world.Write(unit));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->positionErrorX, 0);
    EXPECT_EQ(read->positionErrorY, 0);
    unit.spottedLevel = 1;
    read = world.Read(world.Write(unit));
    ASSERT_NE(read, nullptr);
    // At level 1 the two values fit in the block's 2 bytes with their signs, so -7 comes back as
    // -7.
    EXPECT_EQ(read->positionErrorX, -7);
    EXPECT_EQ(read->positionErrorY, 9);
}

TEST(UnitStream, FieldsComeBackAsStored)
{
    StreamWorld world;
    TestUnit unit;
    unit.spottedLevel = 2;
    unit.facing = -30.0f;
    unit.waypointCount = 2;
    unit.waypoints[0].x = 10;
    unit.waypoints[1].x = 20;
    unit.waypoints[1].upperFloor = 1;
    unit.target = world.second;
    unit.killTally.AddEntry(5);
    const std::vector<unsigned char> bytes = world.Write(unit);
    // Facing -30 is brought into range and stored at scale 90: 330 x 90.
    EXPECT_EQ(bytes[kFacingAt] << 8 | bytes[kFacingAt + 1], 29700);
    // Waypoints are stored last first.
    std::unique_ptr<Unit> read = world.Read(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->facing, 330.0f);
    ASSERT_EQ(read->waypointCount, 2);
    // The waypoints are back in their order in memory, although the record holds them the other
    // way round.
    EXPECT_EQ(read->waypoints[0].x, 10);
    EXPECT_EQ(read->waypoints[1].x, 20);
    EXPECT_EQ(read->waypoints[1].upperFloor, 1);
    // Links hold their ids until the whole scenario is read.
    EXPECT_EQ(read->target, nullptr);
    // storedLinks[0] belongs to the target. Id 2 is the second unit in the battle's list, counted
    // from 1.
    EXPECT_EQ(read->storedLinks[0], 2);
    read->ResolveReferences(&world.battle);
    EXPECT_EQ(read->target, world.second);
    // A list with one entry must come back with the same code, not just the same length.
    ASSERT_EQ(read->killTally.EntryCount(), 1);
    EXPECT_EQ(read->killTally.EntryAt(0)->code, 5);
    // A spotted level of 2 stores no position error; it reads as 0, 0.
    EXPECT_EQ(read->positionErrorX, 0);
}

// The facing is kept to 1/90 degree. One a hair short of a whole turn is a whole turn in the
// record, and a whole turn is due north again: it is stored as 0, so that the game read back is
// saved with the same bytes.
TEST(UnitStream, AFacingAHairShortOfAWholeTurnIsStoredAsNorth)
{
    StreamWorld world;
    // 359.996 x 90 = 32399.64 rounds up to 32400, a whole turn, and so becomes 0. -0.001 is first
    // brought to 359.999 and then takes the same way.
    for (const float facing : {359.996f, 359.9999f, -0.001f}) {
        SCOPED_TRACE(facing);
        TestUnit unit;
        unit.spottedLevel = 2;
        unit.facing = facing;
        const std::vector<unsigned char> bytes = world.Write(unit);
        EXPECT_EQ(bytes[kFacingAt] << 8 | bytes[kFacingAt + 1], 0);
        std::unique_ptr<Unit> read = world.Read(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(world.Write(*read), bytes);
    }
    // Just short of the rounding still stores its own value.
    TestUnit unit;
    unit.spottedLevel = 2;
    unit.facing = 359.99f;
    const std::vector<unsigned char> bytes = world.Write(unit);
    // 359.99 x 90 = 32399.1 rounds down to 32399, the largest facing value the record can hold.
    EXPECT_EQ(bytes[kFacingAt] << 8 | bytes[kFacingAt + 1], 32399);
}

TEST(UnitStream, HoldFireTravelsInTheFirstReservedByteAndOlderRecordsReadItAsFree)
{
    StreamWorld world;
    TestUnit unit;
    unit.spottedLevel = 2;
    unit.target = world.second;
    unit.holdFire = 1;
    std::vector<unsigned char> bytes = world.Write(unit);
    // The 48 reserved bytes and the extension length close the record.
    const size_t holdAt = bytes.size() - 49;
    EXPECT_EQ(bytes[holdAt], 1);
    std::unique_ptr<Unit> read = world.Read(bytes);
    ASSERT_NE(read, nullptr);
    read->ResolveReferences(&world.battle);
    EXPECT_EQ(read->holdFire, 1);
    // Asked only after the links are resolved, when the unit has its target back as it did when
    // the order was given.
    EXPECT_TRUE(read->HoldsFire());

    // A record written before the order existed has a zero there.
    bytes[holdAt] = 0;
    read = world.Read(bytes);
    ASSERT_NE(read, nullptr);
    read->ResolveReferences(&world.battle);
    // The order is off, but the target stored in the same record is still there, so the older form
    // loses nothing else.
    EXPECT_EQ(read->holdFire, 0);
    EXPECT_EQ(read->target, world.second);
}

TEST(UnitStream, WaypointsAreWrittenLastFirst)
{
    StreamWorld world;
    TestUnit unit;
    unit.spottedLevel = 2;
    unit.waypointCount = 2;
    unit.waypoints[0].x = 10;
    unit.waypoints[1].x = 20;
    const std::vector<unsigned char> bytes = world.Write(unit);
    // Guards the offset: if the record grew before this point, the float below would be taken from
    // the wrong bytes.
    ASSERT_EQ(bytes[kWaypointCountAt], 2);
    float firstStored = 0;
    // x is the first item of a stored waypoint. Its four bytes are turned round because the record
    // has the high byte first, while memcpy needs the order of a little-endian machine.
    const unsigned char be[4] = {bytes[kWaypointCountAt + 4], bytes[kWaypointCountAt + 3],
                                 bytes[kWaypointCountAt + 2], bytes[kWaypointCountAt + 1]};
    std::memcpy(&firstStored, be, 4);
    // This is the x of waypoints[1], the last of the two.
    EXPECT_EQ(firstStored, 20.0f);
}

TEST(UnitStream, LeadershipGroupsAndArcPointsAreStoredInTheirOwnOrder)
{
    StreamWorld world;
    TestUnit unit;
    unit.spottedLevel = 2;
    unit.leadership = 0x1B; // groups 3, 2, 1, 0 from bit 0 up
    unit.coverArcSet = 1;
    unit.arcX1 = 1, unit.arcX2 = 2, unit.arcY1 = 3, unit.arcY2 = 4;
    const std::vector<unsigned char> bytes = world.Write(unit);
    // The four two-bit groups are stored in reverse. 0x1B is 00 01 10 11 in binary, and turning
    // the groups round gives 11 10 01 00, which is 0xE4.
    EXPECT_EQ(bytes[kLeadershipAt], 0xE4);
    ASSERT_EQ(bytes[kArcAt], 1);
    // The points are stored in pairs, X1, Y1, X2, Y2, unlike the order in which the fields are set
    // above. The four different values make a swap visible.
    const float expected[4] = {1, 3, 2, 4};
    for (int i = 0; i < 4; ++i) {
        // The arc byte is followed by two flag bytes, so the first point is at 113 + 3 = 116 and
        // each one takes 4 bytes.
        const size_t at = kArcAt + 3 + 4 * i;
        const unsigned char be[4] = {bytes[at + 3], bytes[at + 2], bytes[at + 1], bytes[at]};
        float value = 0;
        std::memcpy(&value, be, 4);
        EXPECT_EQ(value, expected[i]) << i;
    }
    std::unique_ptr<Unit> read = world.Read(bytes);
    // Reading turns the groups round again, so the value in memory is the one set at the start.
    EXPECT_EQ(read->leadership, 0x1B);
    EXPECT_EQ(read->arcX2, 2);
    EXPECT_EQ(read->arcY1, 3);
}

TEST(UnitStream, ReadingRepairsOutOfRangeValues)
{
    StreamWorld world;
    TestUnit unit;
    unit.spottedLevel = 2;
    unit.casualties = 9; // more than the 4 men of a test unit
    unit.recordedCasualties = 12;
    std::vector<unsigned char> bytes = world.Write(unit);
    // Ammunition count 0 stored as the signed value -2.
    bytes[kAmmunitionAt] = 0xFF;
    // 0xFFFE is -2 as a signed 16-bit number. The reader keeps the size and drops the sign, giving
    // 2 rounds.
    bytes[kAmmunitionAt + 1] = 0xFE;
    // Stress stored as -5.0.
    bytes[20] = 0xFF;
    // 0xFFCE is -50, or -5.0 in tenths. Unlike the ammunition count, a negative stress becomes 0.
    bytes[21] = 0xCE;
    std::unique_ptr<Unit> read = world.Read(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ammunition[0], 2);
    EXPECT_EQ(read->stress, 0.0f);
    // Both casualty counts are cut to the number of men, so 9 and 12 become 4. More dead than men
    // would upset the fraction of men left.
    EXPECT_EQ(read->casualties, 4);
    EXPECT_EQ(read->recordedCasualties, 4);

    // A facing stored outside a single turn reads back as the same direction within it: a whole
    // turn (360 x 90 = 32400) as 0, and -30 x 90 = -2700 as 330.
    const struct {
        // Holds the raw 16 bits: -2700 is 62836 here. Taken as unsigned it would read as about 338
        // degrees, so the expected 330 also shows that the reader treats the value as signed.
        uint16_t stored;
        float facing;
    } facings[] = {{32400, 0.0f}, {static_cast<uint16_t>(-2700), 330.0f}};
    for (const auto& f : facings) {
        SCOPED_TRACE(f.stored);
        bytes[kFacingAt] = static_cast<unsigned char>(f.stored >> 8);
        bytes[kFacingAt + 1] = static_cast<unsigned char>(f.stored);
        read = world.Read(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_FLOAT_EQ(read->facing, f.facing);
    }
}

TEST(UnitStream, ExtensionBytesAreSkipped)
{
    StreamWorld world;
    TestUnit unit;
    unit.spottedLevel = 2;
    std::vector<unsigned char> bytes = world.Write(unit);
    // The last byte of the record says how many extension bytes follow. Here it announces five, so
    // newer data can be added without breaking this reader.
    bytes.back() = 5;
    bytes.insert(bytes.end(), {9, 9, 9, 9, 9, 0x42});
    const std::string path = world.dir.File("ext.bin");
    WriteWholeFile(path, bytes);
    // The stream is opened here and not through Read, because it must stay open to see where the
    // unit's record ended.
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    std::unique_ptr<Unit> read(CreateUnitOfKind(in));
    ASSERT_NE(read, nullptr);
    // Getting the marker byte proves that exactly five bytes were skipped: one fewer would give a
    // 9, one more would run off the end.
    EXPECT_EQ(in.ReadUInt8(), 0x42);
    EXPECT_FALSE(in.HasError());
}

TEST(UnitStream, TooManyWaypointsFailTheRead)
{
    StreamWorld world;
    TestUnit unit;
    unit.spottedLevel = 2;
    std::vector<unsigned char> bytes = world.Write(unit);
    ASSERT_EQ(bytes[kWaypointCountAt], 0);
    bytes[kWaypointCountAt] = 52;
    // Gives the claimed waypoints their 19 bytes each, so the read cannot fail merely because the
    // file is too short.
    bytes.insert(bytes.end(), 52 * 19, 0);
    bool error = false;
    std::unique_ptr<Unit> read = world.Read(bytes, &error);
    EXPECT_TRUE(error);
    // The factory may return a unit or null after the error. If there is a unit, it must not claim
    // waypoints that were refused.
    if (read) {
        EXPECT_EQ(read->waypointCount, 0);
    }
}

TEST(UnitStream, KillTallyLongerThanItsCodesFailsTheRead)
{
    StreamWorld world;
    TestUnit unit;
    unit.spottedLevel = 2;
    // One entry is needed for the record to contain a list at all, and so a count that can be
    // altered.
    unit.killTally.AddEntry(1);
    std::vector<unsigned char> good = world.Write(unit);
    // The count is four bytes with the high byte first, so a count of 1 shows in the last of them.
    // This also confirms the offset.
    ASSERT_EQ(good[kKillTallyListCountAt + 3], 1);
    // Codes have 16 bits, so there are 65536 different ones and a longer list must repeat some.
    // 65536 is therefore the largest count accepted, and 65537 is the first refused.
    for (uint32_t count : {65536u, 65537u}) {
        std::vector<unsigned char> bytes = good;
        bytes[kKillTallyListCountAt] = static_cast<unsigned char>(count >> 24);
        bytes[kKillTallyListCountAt + 1] = static_cast<unsigned char>(count >> 16);
        bytes[kKillTallyListCountAt + 2] = static_cast<unsigned char>(count >> 8);
        bytes[kKillTallyListCountAt + 3] = static_cast<unsigned char>(count);
        // Enough bytes after it that only the count itself can be refused.
        bytes.insert(bytes.end(), size_t(count) * 3, 0);
        bool error = false;
        std::unique_ptr<Unit> read = world.Read(bytes, &error);
        ASSERT_NE(read, nullptr);
        if (count == 65536u) {
            EXPECT_EQ(read->killTally.EntryCount(), 65536);
        } else {
            EXPECT_TRUE(error);
        }
    }
}

TEST(UnitStream, RoundsTheGunCannotFireAtTheDateAreDropped)
{
    ASSERT_TRUE(LoadGameDataTables());
    StreamWorld world;
    int32_t gun = -1, valid = -1, missing = -1;
    for (int w = 0; w < gWeaponTable.Count() && gun < 0; ++w) {
        const uint32_t kind = gWeaponTable.Row(w).kind;
        if (w == Unit::kNoWeapon || kind < 2 || kind > 4)
            continue;
        // Reset for each weapon, so that the valid and the missing round kind belong to the same
        // gun.
        valid = missing = -1;
        for (int k = 0; k < Unit::kAmmoTypes; ++k) {
            // A result other than 0 means that the weapon has a round of this kind. The first kind
            // of each sort is remembered.
            if (FindWeaponRound(2, w, k, nullptr) != 0)
                valid = valid < 0 ? k : valid;
            else
                missing = missing < 0 ? k : missing;
        }
        if (valid >= 0 && missing >= 0)
            gun = w;
    }
    ASSERT_GE(gun, 0);
    TestUnit unit;
    unit.spottedLevel = 2;
    unit.ammunition[valid] = 5;
    unit.ammunition[missing] = 7;
    // The unit that is written has no gun, so both counts go into the record, including the one
    // the gun cannot fire.
    const std::vector<unsigned char> bytes = world.Write(unit);

    // The gun must be in place before the read, because the unit drops rounds while it is being
    // read. As this is a shared default, it is set back before the checks.
    TestUnit::weaponByDefault = gun;
    std::unique_ptr<Unit> read = world.Read(bytes);
    TestUnit::weaponByDefault = Unit::kNoWeapon;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ammunition[valid], 5);
    EXPECT_EQ(read->ammunition[missing], 0);
    // Without a gun nothing is dropped.
    read = world.Read(bytes);
    // The 7 rounds are still in the bytes, so it was reading with the gun that removed them, not
    // writing.
    EXPECT_EQ(read->ammunition[missing], 7);
    FreeGameDataTables();
}
