#include <gtest/gtest.h>

#include "battle/BattleFixture.h"
#include "framework/Random.h"

namespace {

// A test unit worth a set number of points.
class ValuedUnit : public TestUnit {
  public:
    ValuedUnit(int32_t unitKind, float worth) : TestUnit(unitKind), value(worth) {}
    float GetValue(int32_t, int32_t) override { return value; }
    float value;
};

ValuedUnit* AddValued(BattleFixture& f, int32_t kind, uint8_t sideByte, float worth, float x, float y)
{
    auto* unit = new ValuedUnit(kind, worth);
    unit->side = SideByte(sideByte);
    unit->x = x;
    unit->y = y;
    unit->active = 1;
    unit->forceIndex = ForceOfSide(sideByte ? 0 : 1);
    f.battle->AddUnit(unit);
    return unit;
}

ObjectiveFlag* AddFlag(Battle& battle, float x, float y, int32_t holder)
{
    auto* flag = new ObjectiveFlag;
    flag->x = x;
    flag->y = y;
    flag->holder = holder;
    battle.ObjectiveFlags().Append(flag);
    return flag;
}

} // namespace

TEST(BattleScores, NothingGivesZeroOrHalfEach)
{
    BattleFixture f;
    float share0 = -1.0f;
    float share1 = -1.0f;
    f.battle->ComputeSideScores(false, false, &share0, &share1, nullptr);
    EXPECT_EQ(share0, 0.0f);
    EXPECT_EQ(share1, 0.0f);
    f.battle->ComputeSideScores(true, true, &share0, &share1, nullptr);
    EXPECT_EQ(share0, 0.5f);
    EXPECT_EQ(share1, 0.5f);
    // Every out may be left out.
    f.battle->ComputeSideScores(false, true, nullptr, nullptr, nullptr);
}

TEST(BattleScores, BreakdownOfAFewUnits)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    BattleFixture f;
    // Holds the flag alone: 31 men at it, nobody of the other side near.
    ValuedUnit* holder = AddValued(f, Unit::kInfantry, 1, 100, 100, 100);
    holder->men = 31;
    // Side 0 lost half of a squad worth 80: 40 casualty points for side 1.
    ValuedUnit* hurt = AddValued(f, Unit::kInfantry, 1, 80, 500, 500);
    hurt->casualties = 2;
    // Side 1: a captured team worth 40 with 3 of 4 men (60 capture points for side 0, 10 lost),
    // a spotter worth 100 with nobody left (its loss capped at 30), a gun crew worth 10 with
    // half its men (5 lost, counted three times) and a vehicle worth 20 that left through its
    // exit (2 x 20 + 12 = 52 exit points).
    ValuedUnit* captured = AddValued(f, Unit::kInfantry, 0, 40, 600, 600);
    captured->captured = true;
    captured->casualties = 1;
    ValuedUnit* spotter = AddValued(f, Unit::kInfantry, 0, 100, 700, 700);
    spotter->artillerySpotter = true;
    spotter->casualties = 4;
    ValuedUnit* crew = AddValued(f, Unit::kInfantry, 0, 10, 800, 800);
    crew->men = 2;
    crew->casualties = 1;
    crew->crewServing = 1;
    ValuedUnit* gone = AddValued(f, Unit::kVehicle, 0, 20, 900, 900);
    gone->exitFlag = 1;
    gone->removed = 2;
    gone->active = 0;
    f.battle->exitFlag[kAlliedSide] = 1;
    AddFlag(*f.battle, 100, 100, 99);
    f.battle->sideBonusPoints[kAlliedSide] = 25;

    float share0 = 0.0f;
    float share1 = 0.0f;
    int32_t breakdown[2][5];
    f.battle->ComputeSideScores(false, true, &share0, &share1, breakdown);
    // Objective, casualty, capture, exit and bonus points of each side.
    const int32_t expected[2][5] = {{100, 55, 60, 0, 0}, {0, 40, 0, 52, 25}};
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(breakdown[side][k], expected[side][k]) << side << " " << k;
    // Scores 215 and 117 out of 332 points a side.
    EXPECT_NEAR(share0, 215.0f / 332.0f, 1e-5f);
    EXPECT_NEAR(share1, 117.0f / 332.0f, 1e-5f);

    // Losses from earlier battles count against the side, weighed by the other side's factor.
    f.battle->sidePriorLosses[kAlliedSide] = 45;
    f.battle->sideScoreFactor[kAxisSide] = 2.0f;
    f.battle->ComputeSideScores(false, false, nullptr, nullptr, breakdown);
    EXPECT_EQ(breakdown[0][1], (55 + 45) * 2);
}

TEST(BattleLength, ExtensionCap)
{
    Battle battle;
    struct Case {
        int32_t nominal, cap;
    };
    for (const Case& c : {Case{30, 37}, Case{60, 70}, Case{8, 10}, Case{40, 50}, Case{1, 1}}) {
        battle.nominalLastTurn = c.nominal;
        EXPECT_EQ(battle.ExtensionCap(), c.cap) << c.nominal;
    }
}

TEST(BattleLength, FirstTurnAddsZeroToFiveTurns)
{
    BattleFixture f;
    bool seen[6] = {};
    for (uint32_t seed = 1; seed < 200; ++seed) {
        f.battle->currentTurn = 1;
        f.battle->lastTurn = f.battle->nominalLastTurn = 30;
        f.battle->variableLength = 1;
        SeedRandom(seed);
        const int32_t drawn = RandomInt(6);
        SeedRandom(seed);
        f.battle->RandomiseBattleLength(false, true);
        EXPECT_EQ(f.battle->lastTurn, 30 + drawn) << "one draw of six, first";
        ASSERT_GE(f.battle->lastTurn, 30);
        ASSERT_LE(f.battle->lastTurn, 35);
        seen[f.battle->lastTurn - 30] = true;
        // Once lengthened, turn 1 does not lengthen it again.
        const int32_t last = f.battle->lastTurn;
        if (last != 30) {
            f.battle->RandomiseBattleLength(false, true);
            EXPECT_EQ(f.battle->lastTurn, last);
        }
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
}

TEST(BattleLength, OnlyWithExtendAndVariableLengthInEveryPlayKind)
{
    struct Case {
        bool extend;
        uint8_t variable;
        int32_t playKind;
        bool lengthens;
    };
    // Over TCP/IP the last turn travels with every turn's data, so both machines keep the length
    // the computing one drew.
    const Case cases[] = {{false, 1, 0, false}, {true, 0, 0, false}, {true, 1, 0, true},
                          {false, 1, 2, false}, {true, 0, 2, false}, {true, 1, 2, true}};
    for (const Case& c : cases) {
        BattleFixture f;
        f.shell.playKind = c.playKind;
        f.battle->variableLength = c.variable;
        bool longer = false;
        for (uint32_t seed = 1; seed < 30; ++seed) {
            f.battle->currentTurn = 1;
            f.battle->lastTurn = f.battle->nominalLastTurn = 30;
            SeedRandom(seed);
            f.battle->RandomiseBattleLength(false, c.extend);
            EXPECT_GE(f.battle->lastTurn, 30);
            longer = longer || f.battle->lastTurn > 30;
        }
        EXPECT_EQ(longer, c.lengthens) << c.extend << " " << int(c.variable) << " " << c.playKind;
    }
}

TEST(BattleLength, AChangeOfHolderExtendsUpToTheCap)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    struct Case {
        int32_t nominal, turn, last, lowest, highest;
    };
    // Turn + 1 to turn + 3, at most the cap, never shorter; 254 at most in any case.
    const Case cases[] = {{30, 10, 30, 30, 30}, {30, 29, 30, 30, 32}, {30, 36, 36, 37, 37},
                          {30, 40, 37, 37, 37}, {60, 68, 68, 69, 70}, {252, 253, 253, 254, 254}};
    for (const Case& c : cases) {
        BattleFixture f;
        ObjectiveFlag* flag = AddFlag(*f.battle, 100, 100, 99);
        TestUnit* unit = f.Add(Unit::kInfantry, 1, 100, 100);
        unit->men = 40;
        unit->forceIndex = ForceOfSide(0);
        f.battle->variableLength = 1;
        f.battle->nominalLastTurn = c.nominal;
        for (uint32_t seed = 1; seed < 40; ++seed) {
            flag->holder = 99;
            flag->contested = 1;
            f.battle->currentTurn = c.turn;
            f.battle->lastTurn = c.last;
            SeedRandom(seed);
            f.battle->RandomiseBattleLength(false, true);
            ASSERT_EQ(f.battle->changeMark, 1);
            EXPECT_GE(f.battle->lastTurn, c.lowest) << c.nominal << " " << c.turn;
            EXPECT_LE(f.battle->lastTurn, c.highest) << c.nominal << " " << c.turn;
            EXPECT_LE(f.battle->lastTurn, Battle::kMaxLastTurn);
        }
    }
}

// While the battle is fought the bars count only what the viewing player knows: an enemy's losses
// count while it is seen, or when its status is 5 or more (known to both sides), even after contact
// with it is lost; the full count at the end takes every unit.
TEST(BattleScores, VisibleOnlyCountsLossesOfUnitsSeenOrKnownToBoth)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    struct Case {
        const char* name;
        int32_t status;
        bool contactLost;
        int32_t points;
    };
    const Case cases[] = {
        {"seen", 2, false, 40},
        {"contact lost", 2, true, 0},
        {"known to both, contact lost", 5, true, 40},
        {"never found", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleFixture f;
        // The viewer plays side 0; the enemy (side 1) lost half of a squad worth 80.
        ValuedUnit* hurt = AddValued(f, Unit::kInfantry, 0, 80, 500, 500);
        hurt->casualties = 2;
        hurt->spottedLevel = c.status;
        hurt->contactLost = c.contactLost ? 1 : 0;
        ASSERT_FALSE(hurt->IsLocalPlayers());
        int32_t breakdown[2][5];
        f.battle->ComputeSideScores(true, false, nullptr, nullptr, breakdown);
        EXPECT_EQ(breakdown[0][1], c.points);
        f.battle->ComputeSideScores(false, false, nullptr, nullptr, breakdown);
        EXPECT_EQ(breakdown[0][1], 40);
    }
}

// Exit points are counted for the units the viewing player can see; a unit that has gone through
// its exit is seen by nobody, so during the battle its points stay out of the bars and show in the
// report's full count.
TEST(BattleScores, ExitPointsOfUnitsThatLeftShowInTheFullCount)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    BattleFixture f;
    ValuedUnit* gone = AddValued(f, Unit::kVehicle, 1, 20, 900, 900);
    gone->exitFlag = 1;
    gone->removed = 2;
    gone->active = 0;
    f.battle->exitFlag[kAxisSide] = 1;
    int32_t breakdown[2][5];
    f.battle->ComputeSideScores(true, false, nullptr, nullptr, breakdown);
    EXPECT_EQ(breakdown[0][3], 0);
    f.battle->ComputeSideScores(false, false, nullptr, nullptr, breakdown);
    EXPECT_EQ(breakdown[0][3], 52);
}

// When the other side has finished, a unit of a side with an exit that is still on the map and
// can move counts as out: its exit value (2 x 20 + 12 = 52) goes to its side, not the other.
TEST(BattleScores, UnitsThatCanStillMoveCountAsOutWhenTheOtherSideHasFinished)
{
    struct Case {
        int32_t axisState;
        uint8_t active;
        uint8_t immobilised;
        int32_t alliedExitPoints;
    };
    const Case cases[] = {
        {0, 1, 0, -52}, // still fighting: the exit value counts for the other side
        {2, 1, 0, 52},  // the other side has finished: a unit that can move is out
        {2, 1, 1, -52}, // an immobilised unit stays in
        {2, 0, 0, -52}, // a unit off the map stays in
    };
    for (const Case& c : cases) {
        BattleFixture f;
        ValuedUnit* car = AddValued(f, Unit::kVehicle, 0, 20, 500, 500);
        car->exitFlag = 1;
        car->active = c.active;
        car->immobilised = c.immobilised;
        f.battle->exitFlag[kAlliedSide] = 1;
        f.battle->sideState[kAxisSide] = c.axisState;
        int32_t breakdown[2][5];
        f.battle->ComputeSideScores(false, false, nullptr, nullptr, breakdown);
        EXPECT_EQ(breakdown[1][3], c.alliedExitPoints)
            << c.axisState << " " << int(c.active) << " " << int(c.immobilised);
        EXPECT_EQ(breakdown[0][3], 0);
    }
}
