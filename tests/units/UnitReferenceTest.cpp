/*
 * Checks the numbers by which units are stored and found again, and how streams of units cope with
 * bad data. Id 0 means no unit, a unit in the battle's list has its place plus 1, and a group unit
 * has (side + 1) x 10000 + group x 500 + place in the group. RefWorld builds a small battle with
 * known places and publishes it through gBattle, which the id lookups depend on. The later tests
 * write bytes to temporary files and read them back, checking both the result and the stream's
 * error state.
 */
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "support/TempDir.h"
#include "units/TestUnit.h"

namespace {

// Builds a group of default test units and appends it to the side's groups. The returned pointer
// lets a test add further units; nothing here deletes the group or its units, so they are left to
// the lists that hold them.
UnitGroup* AddGroup(Scenario& scenario, int side, int units)
{
    auto* group = new UnitGroup;
    for (int i = 0; i < units; ++i)
        group->Units().Append(new TestUnit);
    scenario.UnitGroups(SideNumber(side)).Append(group);
    return group;
}

// The lists hand back untyped pointers, so both steps cast. Neither index is checked: the caller
// must name a group and a unit that exist.
Unit* GroupUnit(Scenario& scenario, int side, int group, int index)
{
    return static_cast<Unit*>(
        static_cast<UnitGroup*>(scenario.UnitGroups(SideNumber(side)).GetAt(group))->Units().GetAt(index));
}

// Three listed units, two groups for side 0 and three for side 1, two units in each. The uneven
// counts make a mixed-up side, group or place show as a wrong id.
struct RefWorld {
    RefWorld()
    {
        for (int i = 0; i < 3; ++i)
            battle.AddUnit(new TestUnit);
        for (int g = 0; g < 2; ++g)
            AddGroup(battle, 0, 2);
        for (int g = 0; g < 3; ++g)
            AddGroup(battle, 1, 2);
        gBattle = &battle;
    }
    // The destructor body runs before battle is destroyed, so gBattle never points at a dead
    // battle.
    ~RefWorld() { gBattle = nullptr; }
    Unit* ListUnit(int i) { return static_cast<Unit*>(battle.UnitList().GetAt(i)); }
    Battle battle;
};

} // namespace

TEST(UnitReference, IdsNameTheListOrAGroup)
{
    RefWorld world;
    EXPECT_EQ(UnitRefOf(nullptr), 0);
    EXPECT_EQ(UnitRefOf(world.ListUnit(0)), 1);
    EXPECT_EQ(UnitRefOf(world.ListUnit(2)), 3);
    EXPECT_EQ(UnitRefOf(GroupUnit(world.battle, 0, 0, 0)), 10000);
    // Side 0, group 1, place 1: 10000 + 500 + 1.
    EXPECT_EQ(UnitRefOf(GroupUnit(world.battle, 0, 1, 1)), 10501);
    // Side 1, group 2, place 0: 20000 + 2 x 500 + 0.
    EXPECT_EQ(UnitRefOf(GroupUnit(world.battle, 1, 2, 0)), 21000);
    TestUnit stranger;
    EXPECT_EQ(UnitRefOf(&stranger), 0);
}

TEST(UnitReference, OperationGroupsAreSearchedBeforeTheBattles)
{
    RefWorld world;
    Operation operation;
    AddGroup(operation, 0, 1);
    UnitGroup* shared = AddGroup(operation, 0, 1);
    Unit* battleUnit = GroupUnit(world.battle, 1, 2, 1);
    // The shared group already holds one unit, so this one lands at place 1 and gets 10000 + 500 +
    // 1.
    shared->Units().Append(battleUnit);
    gOperation = &operation;
    // In the battle this unit is 21001; the operation's second side-0 group comes first.
    EXPECT_EQ(UnitRefOf(battleUnit), 10501);
    // The unit has to survive this removal, since the battle's own group still lists it and the
    // next check passes it again.
    shared->Units().Remove(battleUnit, false);
    // A unit in neither the battle's list nor the operation's groups has no id.
    EXPECT_EQ(UnitRefOf(battleUnit), 0);
    // The operation is a local variable, so the global must let go of it before the test returns.
    gOperation = nullptr;
}

TEST(UnitReference, FindUnitByIdResolvesOnlyIdsThatNameAUnit)
{
    RefWorld world;
    const Battle& b = world.battle;
    struct Case {
        int32_t id;
        Unit* expected;
    };
    // The null cases sit just past what exists: 4 follows three listed units, 10502 follows a
    // group's two units, 11000 would be a third group of side 0, and 30000 a third side. Negative
    // ids and 65535 must not slip into the group arithmetic either.
    const Case cases[] = {
        {0, nullptr},
        {1, world.ListUnit(0)},
        {3, world.ListUnit(2)},
        {4, nullptr},
        {9999, nullptr},
        {-1, nullptr},
        {-20000, nullptr},
        {10000, GroupUnit(world.battle, 0, 0, 0)},
        {10501, GroupUnit(world.battle, 0, 1, 1)},
        {10502, nullptr},
        {11000, nullptr},
        {20501, GroupUnit(world.battle, 1, 1, 1)},
        {21000, GroupUnit(world.battle, 1, 2, 0)},
        {29999, nullptr},
        {30000, nullptr},
        {32767, nullptr},
        {65535, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.FindUnitById(c.id), c.expected) << c.id;
}

TEST(UnitReference, StoredIdsAreReadSigned)
{
    RefWorld world;
    TempDir dir;
    const std::string path = dir.File("refs.bin");
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 0));
        WriteUnitRef(out, world.ListUnit(1));
        // 0xFFFB is 65531 unsigned; read as a signed 16-bit value it is 65531 - 65536 = -5.
        out.WriteUInt16(0xFFFB);
        WriteUnitRef(out, world.ListUnit(0));
        ASSERT_TRUE(out.Close());
    }
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    EXPECT_EQ(ReadUnitRef(in), 2);
    EXPECT_EQ(ReadUnitRef(in), -5);
    EXPECT_EQ(ReadUnitRefResolved(in), world.ListUnit(0));
}

TEST(UnitReference, UnknownKindByteGivesNoUnitAndFailsTheStream)
{
    TestUnitKinds kinds;
    TempDir dir;
    const std::string path = dir.File("kind.bin");
    for (uint8_t kind : {4, 9, 255}) {
        // The 200 bytes leave plenty to read after the kind, so the failure comes from the kind
        // itself and not from the end of the file.
        std::vector<unsigned char> bytes(200, 0);
        bytes[0] = kind;
        WriteWholeFile(path, bytes);
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
        EXPECT_EQ(CreateUnitOfKind(in), nullptr) << int(kind);
        EXPECT_TRUE(in.HasError());
    }
}

TEST(UnitReference, UnitListWithABadKindFailsAndKeepsWhatWasRead)
{
    TestUnitKinds kinds;
    TempDir dir;
    const std::string path = dir.File("list.bin");
    TestUnit unit;
    unit.spottedLevel = 2;
    const std::vector<unsigned char> record =
        WrittenBytes(dir.File("one.bin"), [&](FileStream& out) { unit.Write(out); });
    std::vector<unsigned char> bytes;
    bytes.reserve(5 + 2 * record.size() + 201);
    for (unsigned char b : {1, 0, 0, 0, 3})
        bytes.push_back(b);
    // Two whole records come before the bad one, so the reader has something to keep when it
    // fails.
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), record.begin(), record.end());
    // Kind 4 is one of the unknown kinds of the previous test, placed where the third unit would
    // begin.
    bytes.push_back(4);
    bytes.insert(bytes.end(), 200, 0);
    WriteWholeFile(path, bytes);

    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    ObjectList list;
    list.Initialize();
    EXPECT_FALSE(Scenario::ReadUnitList(in, list));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(in.HasError());
}

TEST(UnitReference, UnitGroupStreamKeepsItsUnits)
{
    TestUnitKinds kinds;
    TempDir dir;
    UnitGroup group;
    group.arrivalTurn = 3;
    group.chance = 0.5f;
    group.x = 100;
    group.y = 250;
    group.Units().Append(new TestUnit(Unit::kVehicle));
    group.Units().Append(new TestUnit);
    const std::vector<unsigned char> bytes =
        WrittenBytes(dir.File("group.bin"), [&](FileStream& out) { group.Write(out); });
    const std::string path = dir.File("group-in.bin");
    WriteWholeFile(path, bytes);
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    UnitGroup read;
    read.Read(in);
    EXPECT_FALSE(in.HasError());
    EXPECT_EQ(read.arrivalTurn, 3);
    EXPECT_EQ(read.chance, 0.5f);
    ASSERT_EQ(read.Units().Count(), 2);
    EXPECT_EQ(static_cast<Unit*>(read.Units().GetAt(0))->kind, Unit::kVehicle);
    // Writing the group again and comparing all bytes also covers what is not checked singly, such
    // as the position and the second unit.
    EXPECT_EQ(WrittenBytes(dir.File("again.bin"), [&](FileStream& out) { read.Write(out); }), bytes);
}
