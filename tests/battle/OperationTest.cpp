#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/BattleFixture.h"
#include "battle/EndReportPane.h"
#include "battle/ReplayClock.h"
#include "framework/Random.h"
#include "map/GroundMark.h"

namespace {

// A unit whose worth the test sets.
class ValuedUnit : public TestUnit {
  public:
    ValuedUnit(int32_t kind, float worth) : TestUnit(kind), worth_(worth) {}
    float GetValue(int32_t, int32_t) override { return worth_; }

  private:
    float worth_;
};

// An operation over the battle's map (10 by 10 cells of 20 m).
struct OperationFixture : BattleFixture {
    explicit OperationFixture(int cells = 10) : BattleFixture(cells, cells)
    {
        operation = new Operation;
        operation->currentTurn = 1;
        operation->lastTurn = 4;
        gOperation = operation;
    }
    ~OperationFixture() { delete operation; }
    ValuedUnit* AddValued(int32_t side, float worth)
    {
        auto* unit = new ValuedUnit(Unit::kInfantry, worth);
        unit->side = SideByte(side == 0 ? 1 : 0);
        unit->active = 1;
        unit->spottedLevel = 3;
        battle->AddUnit(unit);
        return unit;
    }
    UnitGroup* AddGroup(int32_t side, int32_t arrivalTurn, float worth)
    {
        auto* group = new UnitGroup;
        group->arrivalTurn = arrivalTurn;
        auto* unit = new ValuedUnit(Unit::kInfantry, worth);
        unit->side = SideByte(side == 0 ? 1 : 0);
        group->Units().Append(unit);
        operation->UnitGroups(SideNumber(side)).Append(group);
        return group;
    }
    Operation* operation = nullptr;
};

} // namespace

TEST(Operation, TheFrontRuleEndsItOnlyFromTheSecondBattle)
{
    OperationFixture f;
    f.operation->advance = 0;
    f.operation->depth = 30.0f;
    f.operation->scoringKind = 2;
    EXPECT_FALSE(f.operation->IsOver()) << "battle 1 is never over by the front";
    f.operation->currentTurn = 2;
    EXPECT_TRUE(f.operation->IsOver()) << "10 m <= 21 m";
    f.operation->advance = 1;
    EXPECT_FALSE(f.operation->IsOver()) << "30 m > 21 m";
    f.operation->currentTurn = 5;
    EXPECT_TRUE(f.operation->IsOver()) << "the battles are used up";
}

TEST(Operation, ABreakthroughEndsItWhenScoredByTheFront)
{
    OperationFixture f;
    f.operation->currentTurn = 2;
    f.operation->depth = 20.0f;
    // The map is 200 m wide: the front must reach 186 m.
    f.operation->advance = 9;
    EXPECT_TRUE(f.operation->BreakthroughReached());
    EXPECT_TRUE(f.operation->IsOver());
    f.operation->scoringKind = 2;
    EXPECT_FALSE(f.operation->IsOver()) << "scored by losses the breakthrough does not end it";
    f.operation->scoringKind = 0;
    f.operation->advance = 8;
    EXPECT_FALSE(f.operation->BreakthroughReached());
}

TEST(Operation, BattleWindows)
{
    struct Case {
        int32_t direction, advance, size;
        int32_t x, y, w, h;
    };
    const Case cases[] = {
        {0, 3, 50, 0, 0, 10, 10}, // larger than the map: the whole map
        {0, 3, 4, 1, 0, 4, 10},   {0, 9, 4, 6, 0, 4, 10}, {0, 0, 4, 0, 0, 4, 10},
        {2, 3, 4, 5, 0, 4, 10},   {1, 3, 4, 0, 5, 10, 4}, {3, 3, 6, 0, 0, 10, 6},
    };
    for (const Case& c : cases) {
        OperationFixture f;
        f.operation->advanceDirection = c.direction;
        f.operation->advance = c.advance;
        f.operation->windowSize = c.size;
        int32_t x = -1, y = -1, w = -1, h = -1;
        f.operation->ComputeBattleWindow(&x, &y, &w, &h);
        EXPECT_EQ(x, c.x) << c.direction << " " << c.advance << " " << c.size;
        EXPECT_EQ(y, c.y) << c.direction << " " << c.advance << " " << c.size;
        EXPECT_EQ(w, c.w) << c.direction << " " << c.advance << " " << c.size;
        EXPECT_EQ(h, c.h) << c.direction << " " << c.advance << " " << c.size;
    }
}

TEST(Operation, ReservesAreReleasedByTheStrengthRatio)
{
    struct Case {
        int32_t groupSide;
        int32_t tier;
        float attacker, defender;
        bool released;
    };
    // Side 0 attacks. A defender's reserve comes when the attacker is far stronger; an
    // attacker's reserve when the attack stalls. The group's own worth is kept small.
    const Case cases[] = {
        {1, 2, 410.0f, 100.0f, true},  {1, 2, 400.0f, 100.0f, false}, {1, 0, 210.0f, 100.0f, true},
        {1, 1, 290.0f, 100.0f, false}, {0, 2, 99.0f, 100.0f, true},   {0, 0, 179.0f, 100.0f, true},
        {0, 1, 150.0f, 100.0f, false},
    };
    for (const Case& c : cases) {
        OperationFixture f;
        f.operation->sideCode = 0;
        f.AddValued(0, c.attacker);
        f.AddValued(1, c.defender);
        f.AddGroup(c.groupSide, -1 - c.tier, 1.0f);
        const int32_t before = f.battle->UnitList().Count();
        f.operation->PrepareUnitGroups();
        EXPECT_EQ(f.operation->UnitGroups(SideNumber(c.groupSide)).Count(), c.released ? 0 : 1)
            << c.groupSide << " tier " << c.tier << " at " << c.attacker << "/" << c.defender;
        EXPECT_EQ(f.battle->UnitList().Count(), before + (c.released ? 1 : 0)) << "the group's unit arrives";
    }
}

TEST(Operation, AStrongReserveMayComeByChance)
{
    OperationFixture f;
    f.operation->sideCode = 0;
    f.AddValued(0, 150.0f);
    f.AddValued(1, 100.0f);
    // Tier 0 of the defender: its own strength outweighs the side, and the chance is certain.
    f.AddGroup(1, -1, 100.0f);
    f.operation->PrepareUnitGroups();
    EXPECT_EQ(f.operation->UnitGroups(kAlliedSide).Count(), 0);
}

TEST(Operation, GroupsInsideTheWindowAreCalled)
{
    OperationFixture f;
    f.operation->windowSize = 4;
    f.operation->advance = 3;
    UnitGroup* inside = f.AddGroup(0, 0, 1.0f);
    inside->x = 60.0f;
    inside->y = 100.0f;
    UnitGroup* outside = f.AddGroup(1, 0, 1.0f);
    outside->x = 180.0f;
    outside->y = 100.0f;
    // Nothing arrives by chance in this test: the groups' chance stays 0.
    f.operation->PrepareUnitGroups();
    EXPECT_EQ(inside->arrivalTurn, 1);
    EXPECT_EQ(outside->arrivalTurn, 0);
}

TEST(Operation, ArrivingGroupsEnterAtTheirSidesEdge)
{
    OperationFixture f(40);
    f.operation->sideCode = 0;
    f.operation->advanceDirection = 0;
    SeedRandom(5);
    auto* attacker = new ValuedUnit(Unit::kInfantry, 1.0f);
    attacker->side = SideByte(1);
    auto* defender = new ValuedUnit(Unit::kInfantry, 1.0f);
    defender->side = SideByte(0);
    f.operation->TakeArrivingUnits({attacker});
    f.operation->TakeArrivingUnits({defender});
    EXPECT_EQ(f.battle->UnitList().Count(), 2);
    EXPECT_LT(attacker->x, 300.0f) << "the attacker comes from x 0";
    // Placed, each turns to face the middle of the map.
    EXPECT_GT(std::cos(attacker->facing * 0.0174533f), 0.5f);
    EXPECT_GT(defender->x, 500.0f) << "the defender from the far edge";
    EXPECT_LT(std::cos(defender->facing * 0.0174533f), -0.5f);
    EXPECT_EQ(f.operation->sideHasUnits[kAxisSide], 1);
    EXPECT_EQ(f.operation->sideHasUnits[kAlliedSide], 1);
    // Each may be set up again only in its own side's zone.
    EXPECT_EQ(attacker->setupZone, 4u);
    EXPECT_EQ(defender->setupZone, 1u);
}

TEST(Operation, OutcomeLevels)
{
    OperationFixture f;
    f.operation->sideCode = 1;
    f.operation->depth = 20.0f;
    f.operation->advance = 0;
    EXPECT_EQ(f.operation->OutcomeLevel(), -4) << "pushed back past the depth";
    f.operation->sideCode = 0;
    EXPECT_EQ(f.operation->OutcomeLevel(), 4) << "negated for side code 0";

    f.operation->sideCode = 1;
    f.operation->scoringKind = 2;
    f.operation->advance = 5;
    // Equal losses: a draw; the attacker (side 1) holding two objectives more tips it.
    f.operation->tally[kAxisSide][0] = 50;
    f.operation->tally[kAlliedSide][0] = 50;
    EXPECT_EQ(f.operation->OutcomeLevel(), 0);
    for (int32_t code : {7, 8}) {
        auto* objective = new OperationObjective;
        objective->code = code;
        f.operation->Objectives().Append(objective);
    }
    EXPECT_EQ(f.operation->OutcomeLevel(), 4);

    // Scored by the front: a map 200 m wide less twice a depth of 100 m leaves no span; it
    // counts as 1 rather than dividing by 0.
    OperationFixture g;
    g.operation->sideCode = 1;
    g.operation->depth = 100.0f;
    g.operation->advance = 5;
    g.operation->currentTurn = 2;
    EXPECT_EQ(g.operation->OutcomeLevel(), 0);
    g.operation->lastTurn = 0;
    g.operation->advance = 9;
    g.operation->depth = 20.0f;
    EXPECT_TRUE(g.operation->BreakthroughReached());
    EXPECT_EQ(g.operation->OutcomeLevel(), 1) << "a battle count of 0 counts as 1";
}

// At the end of a battle its flags become the operation's objectives, moved by the window's
// origin; a flag still contested is held by nobody and counts for neither side when the operation
// is scored by losses and objectives.
TEST(Operation, AContestedFlagCountsForNeitherSide)
{
    struct Case {
        const char* what;
        uint8_t secondContested;
        int32_t level;
    };
    // Side 0 attacks and no side lost anything. Side 0 holds the first flag (+1); the second was
    // last held by side 1 (-1 unless it is contested). With c = 1 the attacker's 300 against the
    // other's -300, both raised by 301, give r = 601 / 1: +4, negated for side code 0.
    const Case cases[] = {{"the second flag contested", 1, -4}, {"both flags held", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OperationFixture f;
        f.operation->sideCode = 0;
        f.operation->scoringKind = 2;
        f.operation->advance = 5;
        f.operation->windowX = 2;
        f.operation->windowY = 1;
        auto* held = new ObjectiveFlag(60.0f, 80.0f, 1);
        held->contested = 0;
        held->holder = 0;
        auto* other = new ObjectiveFlag(140.0f, 80.0f, 0);
        other->contested = c.secondContested;
        other->holder = 5;
        f.battle->ObjectiveFlags().Append(held);
        f.battle->ObjectiveFlags().Append(other);
        f.operation->CollectObjectives(*f.battle);
        ASSERT_EQ(f.operation->Objectives().Count(), 2);
        const auto* second = static_cast<const OperationObjective*>(f.operation->Objectives().GetAt(1));
        EXPECT_FLOAT_EQ(second->x, 180.0f);
        EXPECT_FLOAT_EQ(second->y, 100.0f);
        EXPECT_EQ(second->disabled, c.secondContested);
        EXPECT_EQ(f.operation->OutcomeLevel(), c.level);
    }
}

// Every battle of the operation is fought over the same flags: the objective at a flag's place
// shows who held it at the end of the latest battle, not of the first one.
TEST(Operation, AnObjectiveKeepsTheLatestBattlesHolder)
{
    OperationFixture f;
    f.operation->sideCode = 0;
    f.operation->scoringKind = 2;
    f.operation->advance = 5;
    auto* flag = new ObjectiveFlag(60.0f, 80.0f, 1);
    flag->contested = 1;
    f.battle->ObjectiveFlags().Append(flag);
    f.operation->CollectObjectives(*f.battle);
    EXPECT_EQ(f.operation->OutcomeLevel(), 0) << "contested: nobody's";

    // The next battle over the same ground: side 0, the attacker, takes the flag and holds it.
    flag->contested = 0;
    flag->holder = 0;
    f.operation->CollectObjectives(*f.battle);
    ASSERT_EQ(f.operation->Objectives().Count(), 1) << "one objective at one place";
    const auto* objective = static_cast<const OperationObjective*>(f.operation->Objectives().GetAt(0));
    EXPECT_EQ(objective->disabled, 0);
    EXPECT_EQ(objective->code, 0);
    EXPECT_EQ(f.operation->OutcomeLevel(), -4) << "held by side 0: c = 1, r = 601, negated";

    // And in the last battle side 1 takes it back.
    flag->holder = 5;
    f.operation->CollectObjectives(*f.battle);
    EXPECT_EQ(f.operation->Objectives().Count(), 1);
    EXPECT_EQ(objective->code, 5);
    EXPECT_EQ(f.operation->OutcomeLevel(), 4);
}

TEST(Operation, TheRecordRoundTripsAndATruncatedOneFails)
{
    TempDir dir;
    Operation written;
    written.setupField = 1;
    written.supplyLevel[kAxisByte] = 3;
    written.advanceDirection = 2;
    written.dayCycleLength = 4;
    written.dayCycleOffset = 1;
    written.sideState[kAlliedSide] = 2;
    written.noticeFlag[kAxisSide] = 1;
    written.scoringKind = 2;
    written.attackerWeightPercent = 150;
    written.sideRecord[kAxisSide] = -5;
    written.windowSize = 40;
    written.windowX = 10;
    written.windowY = 3;
    written.advance = 12;
    written.depth = 60.0f;
    written.valueTotal[kAlliedSide] = 1300;
    written.tally[kAxisSide][7] = 21;
    written.tally[kAlliedSide][0] = -2;
    auto* objective = new OperationObjective;
    objective->x = 100.0f;
    objective->y = 220.0f;
    objective->code = 7;
    objective->disabled = 1;
    written.Objectives().Append(objective);
    const std::vector<unsigned char> bytes =
        BytesOf(dir, [&](FileStream& out) { written.WriteOwnPart(out); });

    const std::string path = dir.File("op.bin");
    WriteWholeFile(path, bytes);
    Operation read;
    {
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
        EXPECT_TRUE(read.ReadOwnPart(in));
        in.Close();
    }
    EXPECT_EQ(read.setupField, 1);
    EXPECT_EQ(read.supplyLevel[kAxisByte], 3);
    EXPECT_EQ(read.advanceDirection, 2);
    EXPECT_EQ(read.dayCycleLength, 4);
    EXPECT_EQ(read.dayCycleOffset, 1);
    EXPECT_EQ(read.sideState[kAlliedSide], 2);
    EXPECT_EQ(read.noticeFlag[kAxisSide], 1);
    EXPECT_EQ(read.scoringKind, 2);
    EXPECT_EQ(read.attackerWeightPercent, 150);
    EXPECT_EQ(read.sideRecord[kAxisSide], -5);
    EXPECT_EQ(read.windowSize, 40);
    EXPECT_EQ(read.windowX, 10);
    EXPECT_EQ(read.windowY, 3);
    EXPECT_EQ(read.advance, 12);
    EXPECT_FLOAT_EQ(read.depth, 60.0f);
    EXPECT_EQ(read.valueTotal[kAlliedSide], 1300);
    EXPECT_EQ(read.tally[kAxisSide][7], 21);
    EXPECT_EQ(read.tally[kAlliedSide][0], -2);
    ASSERT_EQ(read.Objectives().Count(), 1);
    const auto* back = static_cast<OperationObjective*>(read.Objectives().GetAt(0));
    EXPECT_FLOAT_EQ(back->y, 220.0f);
    EXPECT_EQ(back->code, 7);
    EXPECT_EQ(back->disabled, 1);

    for (size_t cut : {size_t(0), size_t(1), size_t(40), bytes.size() - 1}) {
        WriteWholeFile(path,
                       std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        Operation truncated;
        truncated.advance = 99;
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
        EXPECT_FALSE(truncated.ReadOwnPart(in)) << cut;
        EXPECT_TRUE(in.HasError()) << cut;
        EXPECT_EQ(truncated.advance, 99) << "nothing half read";
        in.Close();
    }
}

TEST(Operation, AnOlderRecordKeptTheSupplyLevelsTheOtherWayRound)
{
    TempDir dir;
    Operation written;
    written.supplyLevel[kAlliedByte] = 1;
    written.supplyLevel[kAxisByte] = 4;
    std::vector<unsigned char> bytes = BytesOf(dir, [&](FileStream& out) { written.WriteOwnPart(out); });
    const std::string path = dir.File("op.bin");
    struct Case {
        unsigned char version;
        int32_t allied;
        int32_t axis;
    };
    // The first version kept the Axis level first.
    for (const Case& c : {Case{Operation::kVersion, 1, 4}, Case{1, 4, 1}}) {
        bytes[0] = c.version;
        WriteWholeFile(path, bytes);
        Operation read;
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
        EXPECT_TRUE(read.ReadOwnPart(in)) << int(c.version);
        in.Close();
        EXPECT_EQ(read.supplyLevel[kAlliedByte], c.allied) << int(c.version);
        EXPECT_EQ(read.supplyLevel[kAxisByte], c.axis) << int(c.version);
    }
    bytes[0] = Operation::kVersion + 1;
    WriteWholeFile(path, bytes);
    Operation unknown;
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    EXPECT_FALSE(unknown.ReadOwnPart(in));
    in.Close();
}

TEST(Operation, TheFrontMovesToTheAttackersMiddleUnitAlongItsAxis)
{
    struct Case {
        int32_t direction;
        float at[3]; // the attackers' x (directions 0, 2) or y (1, 3), in metres
        int32_t advance;
    };
    // A map of 40 cells (800 m); the middle one of three counts from the attacker's own edge.
    const Case cases[] = {
        {0, {300.0f, 540.0f, 700.0f}, 27},
        {2, {300.0f, 540.0f, 700.0f}, 13},
        {3, {100.0f, 110.0f, 790.0f}, 5},
        {1, {100.0f, 110.0f, 790.0f}, 34},
    };
    for (const Case& c : cases) {
        OperationFixture f(40);
        f.operation->sideCode = 0;
        f.operation->advanceDirection = c.direction;
        f.operation->advance = 12;
        for (float at : c.at) {
            ValuedUnit* unit = f.AddValued(0, 10.0f);
            const bool alongX = c.direction == 0 || c.direction == 2;
            unit->x = alongX ? at : 400.0f;
            unit->y = alongX ? 400.0f : at;
        }
        // The defender, a captured attacker and one out of action do not count.
        f.AddValued(1, 10.0f)->x = 790.0f;
        ValuedUnit* taken = f.AddValued(0, 10.0f);
        taken->captured = true;
        taken->x = taken->y = 799.0f;
        ValuedUnit* out = f.AddValued(0, 10.0f);
        out->active = 0;
        out->x = out->y = 799.0f;
        f.operation->MoveFront(*f.battle);
        EXPECT_EQ(f.operation->advance, c.advance) << "direction " << c.direction;
    }
    OperationFixture none(40);
    none.operation->advance = 12;
    none.AddValued(1, 10.0f);
    none.operation->MoveFront(*none.battle);
    EXPECT_EQ(none.operation->advance, 12) << "an attacker with nobody on the map leaves the front";
}

// Three battles of an operation played through as the player plays them against the computer:
// set-up, two turns each, the report, the next battle on the same map with the units still in
// the fight, until the battles are used up.
TEST(Operation, ThreeBattlesArePlayedThroughOneAfterTheOther)
{
    GameDataLoaded data;
    OperationFixture f(40);
    struct ClockGuard {
        ~ClockGuard()
        {
            gReplayPrevStep = gReplayStep = -1;
            gReplayFastStepping = false;
        }
    } clock;
    Operation& op = *f.operation;
    op.lastTurn = 3;
    op.sideCode = 0;
    op.advanceDirection = 0;
    op.advance = 10;
    op.depth = 60.0f;
    op.scoringKind = 2;
    op.supplyLevel[kAlliedByte] = op.supplyLevel[kAxisByte] = 2;
    Battle& battle = *f.battle;
    battle.setupCode = 0;
    battle.lastTurn = battle.nominalLastTurn = 2;
    // Help waits for both sides (it never comes): neither side gives up in these short battles.
    battle.UnitGroups(kAxisSide).Append(new UnitGroup);
    battle.UnitGroups(kAlliedSide).Append(new UnitGroup);
    std::vector<ValuedUnit*> attackers;
    for (float x : {300.0f, 340.0f, 380.0f}) {
        ValuedUnit* unit = f.AddValued(0, 20.0f);
        unit->x = x;
        unit->y = 400.0f;
        unit->men = 10;
        attackers.push_back(unit);
    }
    ValuedUnit* holder = f.AddValued(1, 20.0f);
    holder->x = 600.0f;
    holder->y = 400.0f;
    holder->men = 10;
    ValuedUnit* lost = f.AddValued(1, 20.0f);
    lost->x = 640.0f;
    lost->y = 400.0f;
    lost->men = 10;
    int computerOrders = 0;
    f.shell.computerTurn = [&](int32_t side, bool setup) {
        EXPECT_EQ(side, 1);
        if (!setup)
            ++computerOrders;
    };

    for (int32_t number = 1; number <= 3; ++number) {
        SCOPED_TRACE("battle " + std::to_string(number));
        ASSERT_EQ(op.BattleNumber(), number);
        ASSERT_TRUE(battle.inSetup);
        ASSERT_EQ(battle.currentTurn, 1);
        battle.HandleBattleCommand(9);
        ASSERT_FALSE(battle.inSetup);
        for (int turn = 1; turn <= 2; ++turn) {
            if (number == 1 && turn == 2) {
                // The attack gains ground in the first battle (the replay plays the units from
                // where each minute starts).
                for (ValuedUnit* unit : attackers)
                    unit->x += 200.0f;
            }
            battle.HandleBattleCommand(9);
            EXPECT_GE(battle.stepClock, 2400) << "the minute was computed";
            battle.HandleBattleCommand(10);
        }
        ASSERT_NE(battle.endReport, nullptr) << "the report ends the battle";
        if (number == 1) {
            // One defender is out of the fight when the first battle ends.
            lost->casualties = lost->men;
            lost->active = 0;
        }
        EXPECT_EQ(op.BattleNumber(), number + 1);
        if (number == 1) {
            EXPECT_EQ(op.advance, 27) << "the front moved to the attackers' middle unit (540 m)";
        }
        if (number < 3) {
            EXPECT_FALSE(op.IsOver());
            EXPECT_FALSE(battle.operationOverMark);
            f.shell.SetScreenMode(8);
            ASSERT_TRUE(battle.ContinueOperation());
            EXPECT_EQ(battle.endReport, nullptr);
            EXPECT_EQ(f.shell.ScreenMode(), 0);
            EXPECT_EQ(battle.sideState[kAxisSide], 0);
            EXPECT_EQ(battle.sideState[kAlliedSide], 0);
            EXPECT_EQ(battle.EventList().Count(), 0);
        }
    }
    EXPECT_EQ(computerOrders, 6);
    EXPECT_TRUE(op.IsOver()) << "the battles are used up";
    EXPECT_TRUE(battle.operationOverMark);
    EXPECT_FALSE(battle.ContinueOperation()) << "an operation that is over has no next battle";
    EXPECT_NE(battle.endReport, nullptr);
    // The fallen defender left after the first battle; the others fought all three on one map.
    EXPECT_EQ(battle.UnitList().Count(), 4);
    EXPECT_FALSE(battle.UnitList().Contains(lost));
    EXPECT_TRUE(battle.UnitList().Contains(holder));
    EXPECT_EQ(battle.GetBattlefield()->WidthMetres(), 800.0f);
    EXPECT_EQ(op.advance, 27);
}

TEST(Operation, NoNextBattleWithoutAReportOrAnOperationThatGoesOn)
{
    OperationFixture f;
    EXPECT_FALSE(f.battle->ContinueOperation()) << "no report";
    f.battle->ShowEndReport(false, false);
    ASSERT_NE(f.battle->endReport, nullptr);
    f.operation->currentTurn = 9;
    EXPECT_FALSE(f.battle->ContinueOperation()) << "the battles are used up";
    EXPECT_NE(f.battle->endReport, nullptr) << "the report stays";
    gOperation = nullptr;
    EXPECT_FALSE(f.battle->ContinueOperation()) << "no operation";
}

namespace {

// The battle's report shown over a foxhole dug in the set-up that the enemy has not found, in a
// lone battle or as the given battle of the operation.
GroundMark* ReportOverAHiddenFoxhole(OperationFixture& f, bool withOperation, int32_t battleNumber)
{
    f.operation->currentTurn = battleNumber;
    if (!withOperation)
        gOperation = nullptr;
    auto* mark = new GroundMark;
    mark->kind = 3;
    mark->discoverable = 1;
    f.battle->GetBattlefield()->GroundMarks()->Append(mark);
    f.battle->ShowEndReport(false, false);
    return mark;
}

} // namespace

TEST(Operation, HiddenMarksAreRevealedOnlyWhenTheGroundIsFoughtOverNoMore)
{
    struct Case {
        const char* name;
        bool withOperation;
        int32_t battleNumber;
        bool nextBattleBegins;
        bool revealed;
    };
    const Case cases[] = {
        {"a lone battle", false, 1, false, true},
        {"between an operation's battles", true, 1, true, false},
        {"at the operation's end", true, 9, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OperationFixture f;
        GroundMark* mark = ReportOverAHiddenFoxhole(f, c.withOperation, c.battleNumber);
        ASSERT_NE(f.battle->endReport, nullptr);

        EXPECT_EQ(f.battle->ContinueOperation(), c.nextBattleBegins);
        EXPECT_EQ(mark->revealed, c.revealed ? 1 : 0);
        if (c.nextBattleBegins) {
            EXPECT_EQ(f.battle->endReport, nullptr) << "the report goes with the battle it told of";
            EXPECT_TRUE(f.battle->inSetup) << "the next battle opens with its set-up";
        } else {
            ASSERT_NE(f.battle->endReport, nullptr) << "the finished field can still show its report";
            EXPECT_FALSE(f.battle->endReport->IsVisible()) << "the report makes way for the field";
        }
    }
}

TEST(Operation, TheReportsFieldButtonShowsTheFieldAndBeginsNoBattle)
{
    struct Case {
        const char* name;
        bool withOperation;
        int32_t battleNumber;
        bool revealed;
    };
    const Case cases[] = {
        {"a lone battle", false, 1, true},
        {"while the operation goes on", true, 1, false},
        {"at the operation's end", true, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OperationFixture f;
        GroundMark* mark = ReportOverAHiddenFoxhole(f, c.withOperation, c.battleNumber);
        ASSERT_NE(f.battle->endReport, nullptr);
        const int32_t turn = f.battle->currentTurn;
        const uint8_t setup = f.battle->inSetup;

        f.battle->CloseEndReport();
        EXPECT_EQ(mark->revealed, c.revealed ? 1 : 0);
        ASSERT_NE(f.battle->endReport, nullptr) << "the report is kept for its own continue button";
        EXPECT_FALSE(f.battle->endReport->IsVisible());
        EXPECT_EQ(f.battle->currentTurn, turn) << "no battle begins from this button";
        EXPECT_EQ(f.battle->inSetup, setup);
    }
}
