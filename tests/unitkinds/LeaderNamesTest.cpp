#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "battle/Battle.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/StringResources.h"
#include "tests/support/TestRow.h"
#include "tests/unitkinds/UnregisterUnitKinds.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/LeaderNames.h"
#include "unitkinds/UnitKinds.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"
#include "units/UnitRoster.h"

namespace {

// A unit of any kind and nation for the naming rules: the force row chooses the nation.
class LeaderNamesTest : public ::testing::Test {
  protected:
    static constexpr int kForceRow = 25;
    static constexpr int kSecondForceRow = 26;
    static constexpr int kTeamType = 700;
    static constexpr int kSquadType = 701;
    static constexpr int kHqType = 702;

    void SetUp() override
    {
        ASSERT_TRUE(LoadGameDataTables());
        RegisterUnitKinds();
        battle_ = std::make_unique<Battle>();
        gBattle = battle_.get();
        SeedRandom(4321);
        ResetUnitRoster(true);
        for (int type : {kTeamType, kSquadType, kHqType}) {
            InfantryTypeRecord& row = TestRow(gInfantryTypeTable, type);
            std::memset(&row, 0, sizeof row);
            row.men = 4;
            row.weapon = 221;
        }
        gInfantryTypeTable.FindMutable(kSquadType)->category = 1;
    }
    void TearDown() override
    {
        gBattle = nullptr;
        battle_.reset();
        UnregisterUnitKinds();
        ResetUnitRoster(true);
        FreeGameDataTables();
    }
    void SetNation(int row, int nation, int rankSet)
    {
        ForceRecord& force = TestRow(gForceTable, row);
        force.nation = static_cast<uint32_t>(nation);
        force.rankSet = static_cast<int8_t>(rankSet);
    }
    // A plain infantry unit of the force, in the battle's list.
    InfantryUnit* AddInfantry(int type, int forceRow = kForceRow)
    {
        auto* unit = new InfantryUnit();
        unit->typeIndex = type;
        unit->forceIndex = forceRow;
        battle_->UnitList().Append(unit);
        return unit;
    }
    std::string Leader(Unit& unit, bool withRank)
    {
        PString63 text;
        text.AppendCString("old text");
        unit.AppendLeaderName(text, withRank);
        return std::string(text.CString());
    }

    std::unique_ptr<Battle> battle_;
};

TEST_F(LeaderNamesTest, ListsHaveTheirSizesAndFitTheirWidths)
{
    const int sizes[9] = {430, 520, 1302, 416, 310, 404, 404, 310, 267};
    const int widths[9] = {14, 14, 14, 13, 14, 14, 14, 14, 13};
    for (int nation = 0; nation < 9; ++nation) {
        SCOPED_TRACE(nation);
        EXPECT_EQ(SurnameCount(nation), sizes[nation]);
        EXPECT_EQ(SurnameWidth(nation), widths[nation]);
        std::set<std::string> distinct;
        for (int i = 0; i < sizes[nation]; ++i) {
            const char* name = SurnameAt(nation, i);
            ASSERT_NE(name, nullptr);
            EXPECT_LT(std::strlen(name), static_cast<size_t>(widths[nation]));
            EXPECT_GT(std::strlen(name), 0u);
            distinct.insert(name);
        }
        EXPECT_EQ(static_cast<int>(distinct.size()), sizes[nation]);
    }
    // Joined syllables never give three equal letters in a row ("Carrridge").
    for (int nation = 0; nation < 9; ++nation) {
        for (int i = 0; i < SurnameCount(nation); ++i) {
            std::string name = SurnameAt(nation, i);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (size_t k = 2; k < name.size(); ++k)
                EXPECT_FALSE(name[k] == name[k - 1] && name[k] == name[k - 2]) << nation << ": " << name;
        }
    }
    // Nation 6 has a list of its own, nation 7 reads the list of 4; an index wraps round its list.
    EXPECT_STRNE(SurnameAt(6, 10), SurnameAt(5, 10));
    EXPECT_EQ(SurnameAt(7, 3), SurnameAt(4, 3));
    EXPECT_EQ(SurnameAt(0, 430 + 7), SurnameAt(0, 7));
    EXPECT_EQ(SurnameCount(9), 404);
    EXPECT_EQ(SurnameAt(9, 0), nullptr);
}

TEST_F(LeaderNamesTest, RankTitleStringsAndTheirLimits)
{
    struct Case {
        int rankSet, tier, id;
    };
    const Case cases[] = {{0, 0, 5900},  {0, 2, 5902},  {3, 1, 5919},  {8, 5, 5953},
                          {9, 2, 5956},  {10, 3, 5963}, {11, 1, 5967}, {12, 2, 5902},
                          {-1, 1, 5901}, {2, 6, 5917},  {2, 99, 5917}};
    for (const Case& c : cases)
        EXPECT_EQ(RankTitleString(c.rankSet, c.tier), c.id) << c.rankSet << " " << c.tier;
    PString15 text;
    text.LoadResource(5902);
    EXPECT_STREQ(text.CString(), "Lt");
    text.LoadResource(5919);
    // Windows-1252 as compiled: the O with diaeresis is byte 0xD6.
    EXPECT_STREQ(text.CString(), "\xD6rm");
}

TEST_F(LeaderNamesTest, SurnamesDoNotRepeatInANationWhileAnyAreFree)
{
    SetNation(kForceRow, 4, 0);
    std::set<uint16_t> seen;
    for (int i = 0; i < 310; ++i) {
        InfantryUnit* unit = AddInfantry(kTeamType);
        unit->AssignLeaderName();
        EXPECT_TRUE(seen.insert(unit->nameCode).second) << "repeat at unit " << i;
        EXPECT_LT(unit->nameCode, 310);
    }
    for (int i = 0; i < 310; ++i)
        EXPECT_EQ(gUsedNameMarks[4][i], 1);
}

TEST_F(LeaderNamesTest, FruitlessDrawsClearTheRowAndKeepTheLastIndex)
{
    SetNation(kForceRow, 2, 0);
    // A seed whose 5,000 draws from the 1,302 names never hit index 0: that name stays free, yet
    // every draw finds a given name.
    uint32_t seed = 1;
    int32_t last = -1;
    for (;; ++seed) {
        ASSERT_LT(seed, 2000u);
        SeedRandom(seed);
        bool hit = false;
        for (int i = 0; i < 5000; ++i) {
            last = RandomInt(1302);
            hit = hit || last == 0;
        }
        if (!hit)
            break;
    }
    for (int i = 1; i < 1302; ++i)
        gUsedNameMarks[2][i] = 1;
    InfantryUnit* unit = AddInfantry(kTeamType);
    SeedRandom(seed);
    unit->AssignLeaderName();
    EXPECT_EQ(unit->nameCode, last);
    for (int i = 0; i < 1302; ++i)
        ASSERT_EQ(gUsedNameMarks[2][i], 0) << i;
}

TEST_F(LeaderNamesTest, ASquadsSecondLeaderClearsNothingWhenItFails)
{
    SetNation(kForceRow, 8, 0);
    InfantryUnit* squad = AddInfantry(kSquadType);
    squad->nameCode = Unit::kOwnNameCode;
    for (int i = 0; i < 267; ++i)
        gUsedNameMarks[8][i] = 1;
    squad->AssignLeaderName();
    EXPECT_LT(squad->streamWord, 267);
    for (int i = 0; i < 267; ++i)
        ASSERT_EQ(gUsedNameMarks[8][i], 1);
}

// The British (6) draw from a list of their own, as long as the US list (5), with marks of their own.
TEST_F(LeaderNamesTest, NationsFiveAndSixHaveListsAndMarksOfTheirOwn)
{
    SetNation(kForceRow, 5, 0);
    SetNation(kSecondForceRow, 6, 0);
    InfantryUnit* a = AddInfantry(kTeamType, kForceRow);
    InfantryUnit* b = AddInfantry(kTeamType, kSecondForceRow);
    SeedRandom(7);
    a->AssignLeaderName();
    SeedRandom(7);
    b->AssignLeaderName();
    EXPECT_EQ(a->nameCode, b->nameCode);
    EXPECT_EQ(gUsedNameMarks[5][a->nameCode], 1);
    EXPECT_EQ(gUsedNameMarks[6][b->nameCode], 1);
    EXPECT_NE(Leader(*a, false), Leader(*b, false));
}

TEST_F(LeaderNamesTest, OwnNameIsKeptAndShown)
{
    SetNation(kForceRow, 0, 0);
    InfantryUnit* unit = AddInfantry(kTeamType);
    unit->nameCode = Unit::kOwnNameCode;
    unit->ownName = new PString15();
    unit->ownName->AppendCString("Brandt");
    SeedRandom(5);
    unit->AssignLeaderName();
    EXPECT_EQ(unit->nameCode, Unit::kOwnNameCode);
    // No draw was made.
    const int32_t next = RandomInt(1000000);
    SeedRandom(5);
    EXPECT_EQ(next, RandomInt(1000000));
    EXPECT_EQ(Leader(*unit, false), "Brandt");
    EXPECT_EQ(Leader(*unit, true), "Obg Brandt");
}

TEST_F(LeaderNamesTest, AboveNationEightOneDrawAndNoMarks)
{
    SetNation(kForceRow, 9, 0);
    InfantryUnit* unit = AddInfantry(kTeamType);
    SeedRandom(3);
    unit->AssignLeaderName();
    SeedRandom(3);
    EXPECT_EQ(unit->nameCode, RandomInt(404));
    for (const auto& row : gUsedNameMarks)
        for (uint8_t mark : row)
            ASSERT_EQ(mark, 0);
    EXPECT_EQ(Leader(*unit, true), "Obg ");
}

TEST_F(LeaderNamesTest, SquadsGetASecondLeader)
{
    SetNation(kForceRow, 0, 0);
    InfantryUnit* squad = AddInfantry(kSquadType);
    squad->AssignLeaderName();
    EXPECT_NE(squad->streamWord, squad->nameCode);
    EXPECT_EQ(gUsedNameMarks[0][squad->streamWord], 1);
    InfantryUnit* team = AddInfantry(kTeamType);
    team->streamWord = 77;
    team->AssignLeaderName();
    EXPECT_EQ(team->streamWord, 77);
}

TEST_F(LeaderNamesTest, CommandTiersChooseTheRank)
{
    SetNation(kForceRow, 0, 0);
    InfantryTypeRecord& hq = TestRow(gInfantryTypeTable, kHqType);
    struct Case {
        int hqLevel;
        int tier;
        const char* rank;
    };
    for (const Case& c : {Case{1, 2, "Lt"}, Case{2, 3, "Hpt"}, Case{3, 4, "Maj"}}) {
        hq.hqLevel = static_cast<uint8_t>(c.hqLevel);
        InfantryUnit* unit = AddInfantry(kHqType);
        unit->nameCode = 0;
        EXPECT_EQ(unit->GetCommandTier(), c.tier);
        EXPECT_EQ(Leader(*unit, true), std::string(c.rank) + " " + SurnameAt(0, 0));
    }
    InfantryUnit* squad = AddInfantry(kSquadType);
    EXPECT_EQ(squad->GetCommandTier(), 1);
    InfantryUnit* team = AddInfantry(kTeamType);
    EXPECT_EQ(team->GetCommandTier(), 0);
    // The smaller half of a split squad has tier 0, the larger keeps its own.
    InfantryUnit* half = AddInfantry(kSquadType);
    half->splitPartner = squad;
    half->isLargerHalf = 0;
    EXPECT_EQ(half->GetCommandTier(), 0);
    half->isLargerHalf = 1;
    EXPECT_EQ(half->GetCommandTier(), 1);
    half->splitPartner = nullptr;
}

TEST_F(LeaderNamesTest, VehicleTiersAndCrewsShowTheirVehicle)
{
    SetNation(kForceRow, 0, 2);
    auto* vehicle = new VehicleUnit();
    vehicle->typeIndex = 1;
    vehicle->forceIndex = kForceRow;
    battle_->UnitList().Append(vehicle);
    const int armedTier = vehicle->HasWeapon(0) ? 1 : 0;
    EXPECT_EQ(vehicle->GetCommandTier(), armedTier);
    InfantryUnit* follower = AddInfantry(kTeamType);
    follower->linkedUnit = vehicle;
    EXPECT_EQ(vehicle->GetCommandTier(), 2);
    follower->linkedUnit = nullptr;

    vehicle->nameCode = 5;
    InfantryUnit* crew = AddInfantry(kTeamType);
    crew->nameCode = 9;
    crew->parentVehicle = vehicle;
    EXPECT_EQ(Leader(*crew, false), SurnameAt(0, 5));
    EXPECT_EQ(crew->GetCommandTier(), 1);
    crew->parentVehicle = nullptr;
}

// A crew shows the leader of the gun it serves, and the gun the leader of the vehicle that tows it.
// Two units that each name the other (a damaged saved game) still give a leader, their own.
TEST_F(LeaderNamesTest, CrewsFollowTheirUnitsUpTheChainAndALoopEnds)
{
    SetNation(kForceRow, 0, 0);
    auto* tractor = new VehicleUnit();
    tractor->typeIndex = 1;
    tractor->forceIndex = kForceRow;
    tractor->nameCode = 4;
    battle_->UnitList().Append(tractor);
    InfantryUnit* gun = AddInfantry(kTeamType);
    gun->nameCode = 8;
    gun->parentVehicle = tractor;
    InfantryUnit* crew = AddInfantry(kTeamType);
    crew->nameCode = 9;
    crew->parentVehicle = gun;
    EXPECT_EQ(Leader(*crew, false), SurnameAt(0, 4));

    InfantryUnit* a = AddInfantry(kTeamType);
    InfantryUnit* b = AddInfantry(kTeamType);
    a->nameCode = 11;
    b->nameCode = 12;
    a->parentVehicle = b;
    b->parentVehicle = a;
    const std::string shown = Leader(*a, false);
    EXPECT_TRUE(shown == SurnameAt(0, 11) || shown == SurnameAt(0, 12)) << shown;
    a->parentVehicle = b->parentVehicle = nullptr;
    gun->parentVehicle = crew->parentVehicle = nullptr;
}

TEST_F(LeaderNamesTest, UnarmedVehicleWithoutSubordinatesIsTierZero)
{
    SetNation(kForceRow, 0, 0);
    // A type without any weapon: find one in the table.
    int unarmed = -1;
    for (int t = 0; t < gVehicleTypeTable.Count() && unarmed < 0; ++t) {
        VehicleUnit probe;
        probe.typeIndex = t;
        probe.forceIndex = kForceRow;
        if (gVehicleTypeTable.Row(t).crew > 0 && !probe.HasWeapon(0))
            unarmed = t;
    }
    ASSERT_GE(unarmed, 0);
    auto* truck = new VehicleUnit();
    truck->typeIndex = unarmed;
    truck->forceIndex = kForceRow;
    battle_->UnitList().Append(truck);
    EXPECT_EQ(truck->GetCommandTier(), 0);
}

TEST_F(LeaderNamesTest, SideAdjustmentRenamesTheChosenSide)
{
    SetNation(kForceRow, 0, 0);
    SetNation(kSecondForceRow, 5, 0);
    InfantryUnit* axis = AddInfantry(kTeamType, kForceRow);
    InfantryUnit* allies = AddInfantry(kTeamType, kSecondForceRow);
    axis->side = SideByte(1);
    allies->side = SideByte(0);
    axis->nameCode = 1;
    allies->nameCode = 1;
    SeedRandom(11);
    // Negative: side 0 (the Axis, side byte 1) is renamed; the Allies keep their leader. Half as
    // many again of one team rounds to one more team, named with it from the surnames left free.
    battle_->SetSideAdjustment(-50);
    EXPECT_EQ(allies->nameCode, 1);
    ASSERT_EQ(battle_->UnitList().Count(), 3);
    auto* extra = static_cast<Unit*>(battle_->UnitList().GetAt(2));
    EXPECT_EQ(extra->side, SideByte(1));
    EXPECT_EQ(gUsedNameMarks[0][axis->nameCode], 1);
    EXPECT_EQ(gUsedNameMarks[0][extra->nameCode], 1);
    EXPECT_NE(axis->nameCode, extra->nameCode);
    EXPECT_NE(axis->nameCode, 1);
    // Zero changes nothing.
    axis->nameCode = 3;
    battle_->SetSideAdjustment(0);
    EXPECT_EQ(axis->nameCode, 3);
}

} // namespace
