/*
 * Checks how the computer player's plan is stored as bytes and read back. Group builds a plan in
 * the fixture's battle, Write turns it into bytes, and Read passes bytes through a temporary file
 * into a ComputerPlayerState. That state holds unit ids instead of pointers, so a caller has to
 * look the units up again, as the round-trip test does. The tests fix the exact layout, the sign
 * of large kinds and the failure on cut or impossible data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opponent/ComputerPlayerState.h"
#include "opponent/PlanGroup.h"
#include "tests/battle/BattleFixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

class ComputerPlayerStateTest : public ::testing::Test {
  protected:
    Bytes Write()
    {
        return BytesOf(dir_, [&](FileStream& out) { WriteComputerPlayerState(*fixture_.battle, out); });
    }
    // Reads the bytes; the stream's error flag goes to error.
    bool Read(const Bytes& bytes, ComputerPlayerState& state, bool& error)
    {
        const std::string path = dir_.File("plan.bin");
        WriteWholeFile(path, bytes);
        FileStream in;
        // If the file cannot be opened, error keeps the caller's value. Tests that expect no error
        // therefore start it at true, and those that expect one start it at false.
        if (!in.OpenPath(path.c_str(), false, 0))
            return false;
        const bool read = ReadComputerPlayerState(in, state);
        error = in.HasError();
        return read;
    }
    PlanGroup* Group(int side, int32_t kind, std::initializer_list<int> unitIndexes)
    {
        // A reference to the battle's own pointer, so a list created here on the first call for a
        // side belongs to the battle and later calls add to it.
        ObjectList*& plan = fixture_.battle->planGroups[SideNumber(side)];
        if (!plan) {
            plan = new ObjectList;
            plan->Initialize();
        }
        auto* group = new PlanGroup;
        group->kind = kind;
        // The indexes are places in the unit list, counted from 0, while the stored ids here count
        // from 1: {2, 0} is written as ids 3 and 1.
        for (int i : unitIndexes)
            group->Append(fixture_.battle->UnitList().GetAt(i));
        plan->Append(group);
        return group;
    }

    TempDir dir_;
    BattleFixture fixture_;
};

TEST_F(ComputerPlayerStateTest, SideZeroAloneWithItsKindsAndUnits)
{
    for (int i = 0; i < 3; ++i)
        fixture_.Add(Unit::kInfantry, 1, 10.0f * i, 10.0f);
    Group(0, 10006, {2, 0});
    Group(0, 3, {});
    const Bytes bytes = Write();
    // Numbers are stored high byte first. Side 0 has two bytes of 1, then the group count in four
    // bytes. Each group has its kind in two bytes (0x2716 = 10006), its unit count in four and
    // each id in two. The last 0 stands for side 1, which has no plan.
    const Bytes expected = {1, 1, 0, 0, 0, 2, 0x27, 0x16, 0, 0, 0, 2, 0, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    ComputerPlayerState state;
    bool error = true;
    ASSERT_TRUE(Read(bytes, state, error));
    EXPECT_FALSE(error);
    EXPECT_TRUE(state.present[kAxisSide]);
    EXPECT_FALSE(state.present[kAlliedSide]);
    ASSERT_EQ(state.groups[kAxisSide].size(), 2u);
    EXPECT_EQ(state.groups[kAxisSide][0].kind, 10006);
    EXPECT_EQ(state.groups[kAxisSide][0].unitIds, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(state.groups[kAxisSide][1].kind, 3);
}

TEST_F(ComputerPlayerStateTest, AKindAbove32767ReadsBackNegative)
{
    // The first 0 marks side 0 as absent. The kind 0x9c40 is 40000, which does not fit a signed
    // 16-bit number and comes back as -25536.
    const Bytes bytes = {0, 1, 1, 0, 0, 0, 1, 0x9c, 0x40, 0, 0, 0, 0};
    ComputerPlayerState state;
    bool error = true;
    ASSERT_TRUE(Read(bytes, state, error));
    ASSERT_EQ(state.groups[kAlliedSide].size(), 1u);
    EXPECT_EQ(state.groups[kAlliedSide][0].kind, 40000 - 65536);
}

TEST_F(ComputerPlayerStateTest, EveryTruncationAndHostileCountFailsCleanly)
{
    fixture_.Add(Unit::kInfantry, 1, 10.0f, 10.0f);
    fixture_.Add(Unit::kInfantry, 0, 20.0f, 10.0f);
    Group(0, 5, {0, 1});
    Group(1, 4, {1});
    const Bytes whole = Write();
    // Each length short of the whole is tried, down to an empty file, so the cut falls inside
    // every field once. Both a false result and the stream's error flag are required.
    for (size_t n = 0; n < whole.size(); ++n) {
        ComputerPlayerState state;
        bool error = false;
        EXPECT_FALSE(Read(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)), state, error)) << n;
        EXPECT_TRUE(error) << n;
    }
    // The first has a group count of 0xffffffff, the second such a unit count, and the third a
    // group count of 0x40000000 with data for one group. The reader must fail on each instead of
    // trusting the count.
    const std::vector<Bytes> hostile = {
        {1, 1, 0xff, 0xff, 0xff, 0xff, 0, 5, 0, 0, 0, 0},
        {1, 1, 0, 0, 0, 1, 0, 5, 0xff, 0xff, 0xff, 0xff, 0, 1},
        {1, 1, 0x40, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0},
    };
    for (const Bytes& bytes : hostile) {
        ComputerPlayerState state;
        bool error = false;
        EXPECT_FALSE(Read(bytes, state, error));
        EXPECT_TRUE(error);
    }
}

TEST_F(ComputerPlayerStateTest, WriteReadWriteIsTheSame)
{
    for (int i = 0; i < 4; ++i)
        fixture_.Add(Unit::kVehicle, i & 1, 10.0f * i, 10.0f);
    Group(0, 10005, {0, 2});
    Group(1, 2, {3});
    Group(1, 7, {1});
    const Bytes first = Write();
    ComputerPlayerState state;
    bool error = true;
    ASSERT_TRUE(Read(first, state, error));

    Battle& battle = *fixture_.battle;
    // The old plan is removed so that the second write can draw on the stored state alone. The
    // units stay in the battle, where FindUnitById finds them.
    DeleteAndNull(battle.planGroups[kAxisSide]);
    DeleteAndNull(battle.planGroups[kAlliedSide]);
    for (int side = 0; side < 2; ++side) {
        battle.planGroups[SideNumber(side)] = new ObjectList;
        battle.planGroups[SideNumber(side)]->Initialize();
        for (const ComputerPlayerState::Group& stored : state.groups[SideNumber(side)]) {
            auto* group = new PlanGroup;
            group->kind = stored.kind;
            for (int32_t id : stored.unitIds)
                group->Append(battle.FindUnitById(id));
            battle.planGroups[SideNumber(side)]->Append(group);
        }
    }
    // Comparing bytes covers the order of groups and of units within them as well as their values.
    EXPECT_EQ(Write(), first);
}

} // namespace
