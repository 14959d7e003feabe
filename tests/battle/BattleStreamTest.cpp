#include <gtest/gtest.h>

#include "battle/BattleFixture.h"
#include "units/Geometry.h"

namespace {

// A battle with something in every part of the stream.
void FillBattle(BattleFixture& f)
{
    Battle& b = *f.battle;
    f.Add(Unit::kInfantry, 1, 30, 40);
    f.Add(Unit::kVehicle, 0, 120, 90);
    for (int side = 0; side < 2; ++side) {
        auto* group = new UnitGroup;
        group->arrivalTurn = 3 + side;
        group->chance = 0.5f;
        group->x = 10.0f + side;
        group->y = 20.0f;
        auto* unit = new TestUnit(Unit::kInfantry);
        unit->side = SideByte(side == 0 ? 1 : 0);
        group->Units().Append(unit);
        b.UnitGroups(SideNumber(side)).Append(group);
    }
    b.UnitGroups(kAlliedSide).Append(new UnitGroup);
    for (int i = 0; i < 2; ++i) {
        auto* flag = new ObjectiveFlag;
        flag->x = 50.0f + i;
        flag->y = 60.0f;
        flag->sizeClass = i;
        flag->contested = 0;
        flag->holder = 5 * i;
        flag->sideBound = static_cast<uint8_t>(i);
        b.ObjectiveFlags().Append(flag);
    }
    b.settingA = 4;
    b.settingB = 1;
    b.settingK = 3;
    b.SetGroundCondition(7);
    b.lastTurn = 25;
    b.currentTurn = 4;
    b.sideCode = 1;
    b.date = 4411;
    b.mapValue = 2;
    b.scenarioClass = 2;
    b.sideValue[kAxisSide] = 3;
    b.sideFlag[kAlliedSide] = 1;
    b.inSetup = 1;
    b.sideState[kAlliedSide] = 1;
    b.season = 2;
    b.visibilityFactor = 0.997f;
    b.lightCondition = 2;
    b.weatherCode = 5;
    b.conditionL = 3;
    b.direction = 67.5f;
    b.randomObjective = 0;
    b.scoreBase = 1200;
    b.sideBonusPoints[kAxisSide] = 40;
    b.sideBonusPoints[kAlliedSide] = 7;
    b.sideScoreFactor[kAxisSide] = 1.5f;
    b.sideScoreFactor[kAlliedSide] = 0.75f;
    b.exitFlag[kAlliedSide] = 1;
    b.exitEdge[kAlliedSide] = 3;
    b.sideWordA[kAxisSide] = 11;
    b.sideWordB[kAlliedSide] = 12;
    b.edgeOwner[0] = 1;
    b.edgeOwner[3] = 0;
    b.sideSetup[kAxisSide] = 1;
    b.sideSteadiness[kAlliedSide] = 3;
    b.sideByteG[kAxisSide] = 4;
    b.sideByteD[kAlliedSide] = 5;
    b.sideMark[kAxisSide] = 6;
    b.sideMorale[kAlliedSide] = 0.8f;
    b.sideOption[kAxisSide] = 1;
    b.sideByteB[kAlliedSide] = 9;
    b.adjustmentApplied[kAlliedSide] = 1;
    b.sidePriorLosses[kAxisSide] = 33;
    b.sidePriorLosses[kAlliedSide] = 44;
    b.battleByte = 1;
    b.variableLength = 1;
    b.nominalLastTurn = 20;
    b.setupCode = 1;
    b.flagF = 1;
    b.flagD = 1;
}

} // namespace

TEST(BattleStream, WriteReadWriteIsByteIdentical)
{
    BattleFixture f(2, 2);
    f.shell.playKind = 1;
    FillBattle(f);
    TempDir dir;
    const auto first = BytesOf(dir, [&](FileStream& out) { f.battle->Write(out); });
    ASSERT_FALSE(first.empty());
    Battle copy;
    ASSERT_TRUE(LoadBattleFrom(dir, first, copy));
    EXPECT_EQ(copy.flagA, 0) << "flag A is written clear";
    EXPECT_EQ(copy.UnitList().Count(), 2);
    EXPECT_EQ(copy.UnitGroups(kAlliedSide).Count(), 2);
    EXPECT_EQ(copy.ObjectiveFlags().Count(), 2);
    EXPECT_EQ(copy.GroundCondition(), 7);
    EXPECT_EQ(copy.SeasonCode(), 7);
    EXPECT_EQ(copy.Environment(), 1);
    // The phase counter comes back with the byte it is read from.
    EXPECT_EQ(copy.PhaseCounter(), 3);
    EXPECT_EQ(copy.edgeOwner[0], 1);
    EXPECT_FLOAT_EQ(copy.sideMorale[kAlliedSide], 0.8f);
    EXPECT_EQ(copy.sideSteadiness[kAlliedSide], 3);
    EXPECT_EQ(copy.setupCode, 1);
    const auto second = BytesOf(dir, [&](FileStream& out) {
        gBattle = &copy;
        copy.Write(out);
        gBattle = f.battle;
    });
    EXPECT_EQ(first, second);
}

TEST(BattleStream, EmptyPartsHaveTheirSizes)
{
    TestUnitKinds kinds;
    WatchedShell shell;
    Battle battle;
    TempDir dir;
    const auto bytes = BytesOf(dir, [&](FileStream& out) { battle.Write(out); });
    EXPECT_EQ(bytes.size(), 141u + 1073u);
    const auto scenario = BytesOf(dir, [&](FileStream& out) { battle.Scenario::Write(out); });
    EXPECT_EQ(scenario.size(), 141u);
    UnitGroup group;
    EXPECT_EQ(BytesOf(dir, [&](FileStream& out) { group.Write(out); }).size(), 22u);
}

TEST(BattleStream, ObjectiveFlagLayout)
{
    ObjectiveFlag flag;
    flag.x = 100.0f;
    flag.y = 200.0f;
    flag.sizeClass = 1;
    flag.contested = 0;
    flag.holder = 5;
    flag.sideBound = 0;
    flag.fullValue = 0;
    TempDir dir;
    const auto bytes = BytesOf(dir, [&](FileStream& out) { flag.Write(out); });
    const std::vector<unsigned char> expected = {0x42, 0xC8, 0, 0, 0x43, 0x48, 0, 0, 1, 0, 5, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST(BattleStream, AbsentBlockGivesDefaults)
{
    BattleFixture f(2, 2);
    FillBattle(f);
    f.battle->battleByte = 0;
    f.battle->sideSetup[kAxisSide] = 0;
    TempDir dir;
    auto bytes = BytesOf(dir, [&](FileStream& out) { f.battle->Write(out); });
    // With neither flags' records nor the per-side block, the Battle part has its bare size
    // plus the two flags (13 bytes each).
    const size_t battleStart = bytes.size() - 1073 - 26;
    ASSERT_EQ(bytes[battleStart + 3], 1);
    bytes[battleStart + 3] = 0;
    bytes.erase(bytes.begin() + static_cast<long>(battleStart + 4),
                bytes.begin() + static_cast<long>(battleStart + 4 + 49 + 26));
    Battle copy;
    ASSERT_TRUE(LoadBattleFrom(dir, bytes, copy));
    EXPECT_EQ(copy.season, SeasonOfDate(copy.date));
    EXPECT_EQ(copy.lightCondition, 1);
    EXPECT_EQ(copy.weatherCode, 0);
    EXPECT_EQ(copy.randomObjective, 1);
    EXPECT_FLOAT_EQ(copy.sideScoreFactor[kAxisSide], 1.0f);
    EXPECT_FLOAT_EQ(copy.sideScoreFactor[kAlliedSide], 1.0f);
    const int owners[4] = {0, 2, 1, 2};
    for (int edge = 0; edge < 4; ++edge)
        EXPECT_EQ(copy.edgeOwner[edge], owners[edge]);
    EXPECT_EQ(copy.ObjectiveFlags().Count(), 0);
}

TEST(BattleStream, ReadingClampsAndForces)
{
    struct Case {
        int32_t nominal, last, sideCode, setupCode, option, localSide;
        int32_t nominalRead, setupRead, optionRead;
    };
    const Case cases[] = {
        {40, 30, 2, 0, 7, 0, 30, 3, 3},
        {20, 30, 0, 0, 2, 1, 20, 0, 2},
        {30, 30, 1, 1, -1, 0, 30, 1, 3},
        {30, 30, 2, 1, 7, 2, 30, 3, 9},
    };
    for (const Case& c : cases) {
        BattleFixture f(2, 2);
        Battle& b = *f.battle;
        b.nominalLastTurn = c.nominal;
        b.lastTurn = c.last;
        b.sideCode = c.sideCode;
        b.setupCode = c.setupCode;
        f.shell.option = c.option;
        TempDir dir;
        const auto bytes = BytesOf(dir, [&](FileStream& out) { b.Write(out); });
        f.shell.option = 9;
        f.shell.localSide = c.localSide;
        Battle copy;
        ASSERT_TRUE(LoadBattleFrom(dir, bytes, copy));
        EXPECT_EQ(copy.nominalLastTurn, c.nominalRead);
        EXPECT_EQ(copy.setupCode, c.setupRead);
        EXPECT_EQ(f.shell.option, c.optionRead) << "local side " << c.localSide;
    }
}

TEST(BattleStream, LongBattlesStayEnded)
{
    BattleFixture f(2, 2);
    f.battle->lastTurn = 200;
    f.battle->currentTurn = 201;
    TempDir dir;
    const auto bytes = BytesOf(dir, [&](FileStream& out) { f.battle->Write(out); });
    Battle copy;
    ASSERT_TRUE(LoadBattleFrom(dir, bytes, copy));
    EXPECT_EQ(copy.lastTurn, 200);
    EXPECT_TRUE(copy.IsOver());
}

TEST(BattleStream, TruncationsFail)
{
    BattleFixture f(1, 1);
    f.shell.playKind = 1;
    FillBattle(f);
    TempDir dir;
    const auto bytes = BytesOf(dir, [&](FileStream& out) { f.battle->Write(out); });
    ASSERT_GT(bytes.size(), 1000u);
    // Every cut inside the fields, and one in every 64 within runs of 32 or more zero bytes
    // (the reserved stretches and the availability tables), which all fail the same way.
    std::vector<bool> inZeroRun(bytes.size(), false);
    for (size_t start = 0; start < bytes.size();) {
        size_t end = start;
        while (end < bytes.size() && bytes[end] == 0)
            ++end;
        if (end - start >= 32)
            for (size_t k = start + 1; k + 1 < end; ++k)
                inZeroRun[k] = true;
        start = end + 1;
    }
    for (size_t n = 0; n < bytes.size(); ++n) {
        if (inZeroRun[n] && n % 64 != 0)
            continue;
        const std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        Battle copy;
        bool error = false;
        EXPECT_FALSE(LoadBattleFrom(dir, prefix, copy, &error)) << n;
        EXPECT_TRUE(error) << n;
    }
}

TEST(BattleStream, HostileCountsAndUnknownKindsFail)
{
    BattleFixture f(1, 1);
    f.Add(Unit::kInfantry, 1, 5, 5);
    TempDir dir;
    const auto bytes = BytesOf(dir, [&](FileStream& out) { f.battle->Write(out); });
    // The unit list's count follows the 18 bytes of settings; its first unit's kind byte after it.
    const size_t countAt = 19;
    const size_t kindAt = 23;
    ASSERT_EQ(bytes[countAt + 3], 1);
    auto hostile = bytes;
    hostile[countAt] = hostile[countAt + 1] = hostile[countAt + 2] = hostile[countAt + 3] = 0xFF;
    auto unknown = bytes;
    ASSERT_EQ(unknown[kindAt], 0);
    unknown[kindAt] = 4;
    for (const auto* damaged : {&hostile, &unknown}) {
        Battle copy;
        bool error = false;
        EXPECT_FALSE(LoadBattleFrom(dir, *damaged, copy, &error));
        EXPECT_TRUE(error);
    }
}

TEST(BattleStream, IdsThatDoNotFitAreRefused)
{
    TestUnitKinds kinds;
    WatchedShell shell;
    Battle battle;
    for (int i = 0; i <= Scenario::kMaxGroupsPerSide; ++i)
        battle.UnitGroups(kAxisSide).Append(new UnitGroup);
    TempDir dir;
    bool error = false;
    const auto bytes = BytesOf(dir, [&](FileStream& out) {
        battle.Write(out);
        error = out.HasError();
    });
    EXPECT_TRUE(error);
    EXPECT_TRUE(bytes.empty());
}

TEST(BattleStream, TurnDataReadsBackWhatWasWritten)
{
    BattleFixture f(2, 2);
    f.Add(Unit::kInfantry, 1, 30, 40);
    f.Add(Unit::kVehicle, 0, 60, 20);
    f.shell.SetSharedSeed(4321);
    PString63 password;
    password.AssignCString("secret");
    f.shell.SetPassword(kAxisSide, password);
    f.battle->sideState[kAxisSide] = 1;
    f.battle->lastTurn = 33;
    TempDir dir;
    const auto bytes = BytesOf(dir, [&](FileStream& out) { f.battle->WriteTurnData(out); });

    Battle guest;
    guest.SetBattlefield(BuildMap(2, 2, CellSource()).release());
    auto* old = new TestUnit(Unit::kInfantry);
    guest.AddUnit(old);
    guest.SelectUnit(old);
    f.shell.SetSharedSeed(0);
    f.shell.localSide = 1;
    const std::string path = dir.File("turn.bin");
    WriteWholeFile(path, bytes);
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    gBattle = &guest;
    EXPECT_TRUE(guest.ReadTurnData(in));
    gBattle = f.battle;
    EXPECT_EQ(f.shell.SharedSeed(), 4321);
    PString63 stored;
    f.shell.GetPassword(kAxisSide, stored);
    EXPECT_STREQ(stored.CString(), "secret");
    EXPECT_EQ(f.shell.PeerSpeedIndex(), 77u);
    EXPECT_EQ(guest.sideState[kAxisSide], 1);
    EXPECT_EQ(guest.lastTurn, 33);
    EXPECT_EQ(guest.UnitList().Count(), 2);
    EXPECT_EQ(guest.selectedUnit, nullptr);
    EXPECT_FLOAT_EQ(static_cast<Unit*>(guest.UnitList().GetAt(1))->x, 60.0f);
}

TEST(BattleStream, NoStreamMakesAnEmptyBattleWithOneFlag)
{
    TestUnitKinds kinds;
    WatchedShell shell;
    Battle battle;
    gBattle = &battle;
    EXPECT_TRUE(battle.Load(nullptr));
    ASSERT_NE(battle.GetBattlefield(), nullptr);
    ASSERT_EQ(battle.ObjectiveFlags().Count(), 1);
    auto* flag = static_cast<ObjectiveFlag*>(battle.ObjectiveFlags().GetAt(0));
    EXPECT_EQ(flag->sizeClass, 1);
    EXPECT_FLOAT_EQ(flag->x, battle.GetBattlefield()->WidthMetres() * 0.5f);
    gBattle = nullptr;
}
