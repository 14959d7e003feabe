#include <gtest/gtest.h>

#include <string>

#include "battle/BattleFixture.h"
#include "battle/EndReportPane.h"
#include "battle/ReplayClock.h"
#include "framework/PointerList.h"
#include "framework/StringResources.h"
#include "map/Battlefield.h"
#include "map/MapMark.h"

namespace {

// A battle against the computer (side 1) past its set-up, 30 turns long.
struct EndFixture : BattleFixture {
    EndFixture()
    {
        battle->inSetup = 0;
        battle->lastTurn = 30;
        battle->sideCode = 2;
    }
    ~EndFixture()
    {
        delete operation;
        gReplayPrevStep = gReplayStep = -1;
    }
    Operation* MakeOperation(int32_t battleNumber, int32_t battles)
    {
        operation = new Operation;
        operation->currentTurn = battleNumber;
        operation->lastTurn = battles;
        gOperation = operation;
        return operation;
    }
    // The report's text at the box, or "" when none is written there.
    std::string TextAt(int32_t x, int32_t y) const
    {
        const EndReportPane::Item* item = battle->endReport ? battle->endReport->ItemAt(x, y) : nullptr;
        return item ? std::string(item->text.CString()) : std::string();
    }
    Operation* operation = nullptr;
};

// A fighting unit of some worth whose ammunition is full or spent.
class ArmedUnit : public TestUnit {
  public:
    explicit ArmedUnit(int32_t kind) : TestUnit(kind) {}
    float GetValue(int32_t, int32_t) override { return 50.0f; }
    bool AddAmmunitionValue(int32_t* weighted, int32_t* full) override
    {
        *weighted += roundsLeft;
        *full += 10;
        return false;
    }
    int32_t roundsLeft = 10;
};

} // namespace

TEST(BattleEnd, OutcomeBands)
{
    // The first four bounds include their value, the last four do not.
    const std::pair<float, int32_t> cases[] = {{0.2f, 8}, {0.4f, 7},  {0.57f, 6}, {0.8f, 5},
                                               {1.0f, 4}, {1.25f, 3}, {1.75f, 2}, {2.5f, 1},
                                               {5.0f, 0}, {0.21f, 7}, {1.24f, 4}, {4.99f, 1}};
    for (const auto& [r, index] : cases)
        EXPECT_EQ(Battle::OutcomeIndexForScores(r, 1.0f), index) << r;
    EXPECT_EQ(Battle::OutcomeIndexForScores(0.0f, 1.0f), 8) << "0 counts as 0.01";
    EXPECT_EQ(Battle::OutcomeIndexForScores(-3.0f, 0.05f), 8) << "0.01 / 0.05";
    EXPECT_EQ(Battle::OutcomeIndexForScores(-3.0f, 0.0f), 4) << "both 0.01";
    EXPECT_EQ(Battle::OutcomeIndexForScores(1.0f, -1.0f), 0);
}

TEST(BattleEnd, AnOperationBattleSide0GaveUpIsAtTheEndWhateverTheScores)
{
    EndFixture f;
    f.MakeOperation(2, 4);
    f.battle->sideBonusPoints[kAxisSide] = 500;
    f.battle->sideState[kAxisSide] = 2;
    EXPECT_EQ(f.battle->OutcomeIndex(), 8);
    f.battle->sideState[kAxisSide] = 0;
    f.battle->sideState[kAlliedSide] = 2;
    EXPECT_EQ(f.battle->OutcomeIndex(), 0);
}

TEST(BattleEnd, CeaseFireOffersNeedTheirTurns)
{
    struct Case {
        float strength0, strength1;
        int32_t bonus0, bonus1;
        int32_t firstTurn;
    };
    // The computer is side 1; each case meets one condition alone.
    const Case cases[] = {
        {1.0f, 0.29f, 0, 0, 11},    // a third of the battle: weak against a strong enemy
        {0.7f, 0.27f, 0, 0, 16},    // half of it: weaker against a fair enemy
        {0.7f, 0.5f, 100, 300, 16}, // half of it: weaker but ahead on points
        {0.5f, 0.9f, 100, 300, 23}, // three quarters of it: ahead on points
    };
    for (const Case& c : cases) {
        for (int32_t turn : {c.firstTurn - 1, c.firstTurn}) {
            EndFixture f;
            f.battle->currentTurn = turn;
            f.battle->sideStrength[kAxisSide] = c.strength0;
            f.battle->sideStrength[kAlliedSide] = c.strength1;
            f.battle->sideBonusPoints[kAxisSide] = c.bonus0;
            f.battle->sideBonusPoints[kAlliedSide] = c.bonus1;
            EXPECT_FALSE(f.battle->TestSurrender(kAlliedSide));
            EXPECT_EQ(f.battle->sideState[kAlliedSide], turn == c.firstTurn ? 1 : 0)
                << c.firstTurn << " at " << turn;
        }
    }
    // The local side never offers by itself.
    EndFixture f;
    f.battle->currentTurn = 29;
    f.battle->sideStrength[kAxisSide] = 0.2f;
    EXPECT_FALSE(f.battle->TestSurrender(kAxisSide));
    EXPECT_EQ(f.battle->sideState[kAxisSide], 0);
}

TEST(BattleEnd, BothOffersEndInACeaseFire)
{
    EndFixture f;
    f.battle->sideState[kAxisSide] = 1;
    f.battle->sideStrength[kAlliedSide] = 0.2f;
    EXPECT_TRUE(f.battle->TestSurrender(kAlliedSide));
    EXPECT_TRUE(f.battle->IsOver());
    ASSERT_NE(f.battle->endReport, nullptr);
    EXPECT_EQ(f.TextAt(43, 118), "Both sides have agreed to a cease-fire.");
}

TEST(BattleEnd, SurrenderNeedsLessThanFifteenPercent)
{
    struct Case {
        float own, enemy;
        bool gives;
    };
    const Case cases[] = {
        {0.15f, 0.6f, false}, {0.149f, 0.6f, true}, {0.149f, 0.5f, false}, {0.1f, 0.4f, true}};
    for (const Case& c : cases) {
        EndFixture f;
        f.shell.humans = 2;
        f.shell.playKind = 2;
        f.battle->sideStrength[kAxisSide] = c.own;
        f.battle->sideStrength[kAlliedSide] = c.enemy;
        EXPECT_EQ(f.battle->TestSurrender(kAxisSide), c.gives) << c.own << " against " << c.enemy;
        EXPECT_EQ(f.battle->sideState[kAxisSide], c.gives ? 2 : 0);
    }
    // Reinforcements on their way hold the side in the fight.
    EndFixture f;
    f.battle->sideStrength[kAxisSide] = 0.01f;
    f.battle->UnitGroups(kAxisSide).Append(new UnitGroup);
    EXPECT_FALSE(f.battle->TestSurrender(kAxisSide));
}

TEST(BattleEnd, AmmunitionThresholdsBySetUpCodeAndSide)
{
    struct Case {
        int32_t setupCode;
        float attacker, defender;
    };
    const Case cases[] = {
        {0, 0.2f, 0.2f}, {1, 0.3f, 0.25f}, {2, 0.4f, 0.25f}, {3, 0.3f, 0.3f}, {7, 0.3f, 0.3f}};
    for (const Case& c : cases) {
        for (int32_t attacker : {0, 1}) {
            EndFixture f;
            f.battle->setupCode = c.setupCode;
            f.battle->sideCode = attacker;
            EXPECT_FLOAT_EQ(f.battle->AmmunitionThreshold(SideNumber(attacker)), c.attacker) << c.setupCode;
            EXPECT_FLOAT_EQ(f.battle->AmmunitionThreshold(SideNumber(1 - attacker)), c.defender)
                << c.setupCode;
        }
    }
}

TEST(BattleEnd, ReportLinesBySideStatesWordingAndLocalSide)
{
    struct Case {
        int32_t state0, state1;
        int32_t humans, playKind, local;
        const char* second;
        const char* result;
    };
    // One player (personal wording) or two at one machine (neutral).
    const Case cases[] = {
        {0, 2, 1, 0, 0, "The Allied forces surrendered to you.", "You have won a TOTAL VICTORY."},
        {0, 2, 1, 0, 1, "You surrendered to the Axis forces.", "You have suffered a TOTAL DEFEAT."},
        {0, 2, 2, 0, 0, "The Allied forces surrendered.", "The result was an AXIS TOTAL VICTORY."},
        {2, 0, 1, 0, 1, "The Axis forces surrendered to you.", "You have won a TOTAL VICTORY."},
        {2, 0, 1, 0, 0, "You surrendered to the Allied forces.", "You have suffered a TOTAL DEFEAT."},
        {2, 0, 2, 0, 1, "The Axis forces surrendered.", "The result was an ALLIED TOTAL VICTORY."},
        {1, 1, 1, 0, 0, "Both sides have agreed to a cease-fire.", "The result was a DRAW."},
        {0, 0, 2, 0, 0, "The battle was fought to its conclusion.", "The result was a DRAW."},
    };
    for (const Case& c : cases) {
        EndFixture f;
        f.shell.humans = c.humans;
        f.shell.playKind = c.playKind;
        f.shell.localSide = c.local;
        f.battle->sideState[kAxisSide] = c.state0;
        f.battle->sideState[kAlliedSide] = c.state1;
        // Whoever gave up has nothing to score with.
        f.battle->sideBonusPoints[kAxisSide] = c.state1 == 2 ? 100 : 0;
        f.battle->sideBonusPoints[kAlliedSide] = c.state0 == 2 ? 100 : 0;
        f.battle->title.AssignCString("Hill 112");
        f.battle->ShowEndReport(false, false);
        EXPECT_EQ(f.TextAt(43, 55), "BATTLE: Hill 112");
        EXPECT_EQ(f.TextAt(43, 118), c.second) << c.second;
        EXPECT_EQ(f.TextAt(43, 133), c.result) << c.second;
    }
}

TEST(BattleEnd, ResultLinesByLevelSeenFromEitherSide)
{
    struct Case {
        float score0, score1;
        int32_t local;
        const char* result;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 1, "You have won a TACTICAL VICTORY."}, // index 6 seen from side 1
        {0.5f, 1.0f, 0, "You have suffered a TACTICAL DEFEAT."},
        {1.5f, 1.0f, 0, "You have won a MINOR VICTORY."},
        {1.0f, 1.0f, 1, "The result was a DRAW."},
    };
    for (const Case& c : cases) {
        EndFixture f;
        f.shell.localSide = c.local;
        f.battle->sideBonusPoints[kAxisSide] = static_cast<int32_t>(c.score0 * 100);
        f.battle->sideBonusPoints[kAlliedSide] = static_cast<int32_t>(c.score1 * 100);
        f.battle->ShowEndReport(false, false);
        EXPECT_EQ(f.TextAt(43, 133), c.result) << c.score0 << " " << c.score1;
    }
}

TEST(BattleEnd, AnOperationReportCountsTheBattlesLeftAndTheNight)
{
    EndFixture f;
    Operation* op = f.MakeOperation(1, 4);
    // Night at battle 4 (a cycle of 4 with battle 4 its fourth phase).
    op->dayCycleLength = 4;
    op->dayCycleOffset = 0;
    op->depth = 0.0f;
    op->advance = 5;
    f.battle->ShowEndReport(false, false);
    EXPECT_EQ(op->currentTurn, 2);
    EXPECT_EQ(f.TextAt(43, 55), "OPERATION: ");
    EXPECT_EQ(f.TextAt(43, 118), "There are 3 battles remaining in this operation.");
    EXPECT_EQ(f.TextAt(43, 133), "There are 2 battles remaining before nightfall.");
}

TEST(BattleEnd, TheLastBattleOfAnOperationSaysSo)
{
    EndFixture f;
    Operation* op = f.MakeOperation(3, 4);
    op->advance = 5;
    f.battle->ShowEndReport(false, false);
    EXPECT_EQ(f.TextAt(43, 118), "There is 1 battle remaining in this operation.");
}

TEST(BattleEnd, TheReportDeletesTheMapMarksOfTheLastMinute)
{
    EndFixture f;
    PointerList& marks = *f.battle->GetBattlefield()->SmokeClouds();
    for (int i = 0; i < 3; ++i) {
        auto* mark = new MapMark;
        mark->x = 100.0f + 10.0f * static_cast<float>(i);
        mark->y = 100.0f;
        mark->radius = 15.0f;
        mark->lifetime = 9600;
        marks.Append(mark);
    }
    f.battle->ShowEndReport(false, false);
    EXPECT_NE(f.battle->endReport, nullptr);
    EXPECT_EQ(marks.Count(), 0);
}

// A battle the sides wear out at the end of a replay reports at once, through the same one report
// as a battle that ran out of turns: the operation counts the battle once, nothing is shown again
// when the player ends the next orders, and in hotseat play the first of the two viewers hands the
// machine over before anything is reported.
TEST(BattleEnd, AnExhaustedBattleReportsWhenTheReplayIsDone)
{
    struct Case {
        const char* name;
        bool operation;
        int32_t humans, playKind;
        bool whoseMove;
        float strength[2];
        int32_t quiet[2];
        int32_t localState;
        bool reported, handedOver;
    };
    const Case cases[] = {
        {"operation, both sides quiet", true, 1, 0, false, {1.0f, 1.0f}, {4, 4}, 0, true, false},
        {"operation, one side not quiet enough", true, 1, 0, false, {1.0f, 1.0f}, {4, 3}, 0, false, false},
        {"both sides spent", false, 1, 0, false, {0.2f, 0.2f}, {0, 0}, 0, true, false},
        {"the player offered and has been quiet", false, 1, 0, false, {1.0f, 1.0f}, {2, 0}, 1, true, false},
        {"the player offered, not quiet long enough",
         false,
         1,
         0,
         false,
         {1.0f, 1.0f},
         {1, 0},
         1,
         false,
         false},
        {"hotseat, the second viewer", false, 2, 0, false, {0.2f, 0.2f}, {0, 0}, 0, true, false},
        {"hotseat, the first viewer", false, 2, 0, true, {0.2f, 0.2f}, {0, 0}, 0, false, true},
        {"e-mail, the player who computed", false, 2, 1, true, {0.2f, 0.2f}, {0, 0}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndFixture f;
        Operation* op = c.operation ? f.MakeOperation(1, 4) : nullptr;
        if (op)
            op->advance = 5;
        f.shell.humans = c.humans;
        f.shell.playKind = c.playKind;
        f.shell.SetWhoseMove(c.whoseMove);
        f.battle->currentTurn = 20;
        // Both sides still hold their ammunition: only strength and quiet decide here.
        f.AddAs<ArmedUnit>(Unit::kInfantry, 1, 100.0f, 100.0f);
        f.AddAs<ArmedUnit>(Unit::kInfantry, 0, 300.0f, 100.0f);
        for (int side = 0; side < 2; ++side) {
            f.battle->sideStrength[SideNumber(side)] = c.strength[side];
            f.battle->sideWordA[SideNumber(side)] = c.quiet[side];
        }
        f.battle->sideState[kAxisSide] = c.localState;
        f.battle->HandleBattleCommand(10);
        EXPECT_EQ(f.battle->endReport != nullptr, c.reported);
        EXPECT_EQ(f.battle->IsOver(), c.reported);
        EXPECT_EQ(f.shell.calls == std::vector<std::string>{"hand-over"}, c.handedOver);
        if (op) {
            EXPECT_EQ(op->BattleNumber(), c.reported ? 2 : 1);
        }
        if (c.playKind == 1) {
            EXPECT_TRUE(f.battle->outcomeFlag);
        }
        if (!c.reported)
            continue;
        // The next end of orders brings the same report back; the operation counts nothing more.
        EndReportPane* report = f.battle->endReport;
        f.battle->endReportPane->SetVisible(false);
        f.battle->HandleBattleCommand(9);
        EXPECT_EQ(f.battle->endReport, report);
        EXPECT_TRUE(report->IsVisible());
        if (op) {
            EXPECT_EQ(op->BattleNumber(), 2);
        }
    }
}

// A side with nothing left on the field has nothing left to fire: it is out of ammunition, as a
// side whose units have spent theirs is. When the other side is spent too, the minute's replay
// ends the battle in a cease-fire at once, in every kind of game.
TEST(BattleEnd, ASideWithNoUnitsIsOutOfAmmunition)
{
    struct Case {
        const char* name;
        int32_t humans, playKind;
    };
    const Case cases[] = {
        {"against the computer", 1, 0},
        {"hotseat", 2, 0},
        {"over the network", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndFixture f;
        f.shell.humans = c.humans;
        f.shell.playKind = c.playKind;
        f.battle->setupCode = 0;
        f.battle->currentTurn = 5;
        // The Axis keep their men but have fired their last rounds; the Allies have no unit at all.
        f.AddAs<ArmedUnit>(Unit::kInfantry, 1, 100.0f, 100.0f)->roundsLeft = 0;
        EXPECT_FALSE(f.battle->SideHasAmmunition(kAxisSide));
        EXPECT_FALSE(f.battle->SideHasAmmunition(kAlliedSide));
        f.battle->ComputeSideStrengths();
        ASSERT_GE(f.battle->sideStrength[kAxisSide], 0.245f);

        f.battle->HandleBattleCommand(10);
        EXPECT_EQ(f.battle->sideState[kAxisSide], 1);
        EXPECT_EQ(f.battle->sideState[kAlliedSide], 1);
        EXPECT_TRUE(f.battle->IsOver());
        ASSERT_NE(f.battle->endReport, nullptr);
        EXPECT_EQ(f.TextAt(43, 118), "Both sides have agreed to a cease-fire.");
    }
    // Help on its way keeps a side without units in the fight.
    EndFixture f;
    f.battle->UnitGroups(kAlliedSide).Append(new UnitGroup);
    EXPECT_TRUE(f.battle->SideHasAmmunition(kAlliedSide));
}

// A side that surrenders gives up its vehicles: each one still in the fight, whether the enemy has
// made it out or not, hands over its remaining crew, keeps no men and goes out of the fight, so
// the report counts it among the vehicles lost, in the battle's table and in an operation's
// tallies. Its infantry is taken prisoner; a vehicle already out of the fight is not taken again.
TEST(BattleEnd, ASurrenderingSideLosesItsVehicles)
{
    for (const bool inOperation : {false, true}) {
        SCOPED_TRACE(inOperation ? "in an operation" : "a single battle");
        EndFixture f;
        if (inOperation)
            f.MakeOperation(1, 3);
        // Side byte 1 is the Axis (side 0), which gives up.
        TestUnit* seen = f.Add(Unit::kVehicle, 1, 100.0f, 100.0f);
        seen->men = 4;
        seen->casualties = 1;
        seen->spottedLevel = 2;
        TestUnit* unseen = f.Add(Unit::kVehicle, 1, 120.0f, 100.0f);
        unseen->men = 3;
        unseen->spottedLevel = 0;
        TestUnit* wreck = f.Add(Unit::kVehicle, 1, 140.0f, 100.0f);
        wreck->men = 3;
        wreck->casualties = 1;
        wreck->active = 0;
        TestUnit* enemy = f.Add(Unit::kInfantry, 0, 300.0f, 100.0f);
        enemy->men = 4;
        enemy->spottedLevel = 2;

        f.battle->EndBattle(0);

        EXPECT_EQ(f.battle->sideState[kAxisSide], 2);
        for (TestUnit* vehicle : {seen, unseen}) {
            EXPECT_EQ(vehicle->active, 0);
            EXPECT_EQ(vehicle->casualties, vehicle->men);
            EXPECT_EQ(vehicle->GetRemainingMen(), 0);
        }
        // The enemy's view of the vehicles is left as it was.
        EXPECT_EQ(seen->spottedLevel, 2);
        EXPECT_EQ(unseen->spottedLevel, 0);
        EXPECT_EQ(wreck->casualties, 1);
        EXPECT_EQ(enemy->active, 1);
        EXPECT_EQ(enemy->casualties, 0);
        // The crews handed over: 3 + 3 men captured.
        EXPECT_EQ(f.battle->sideCapturedMen[kAxisSide], 6);
        EXPECT_EQ(f.battle->sideCapturedMen[kAlliedSide], 0);
        // Row 5: the two vehicles given up and the wreck.
        EXPECT_EQ(f.battle->reportTally[kAxisSide][5], 3);
        EXPECT_EQ(f.battle->reportTally[kAlliedSide][5], 0);
        EXPECT_EQ(f.battle->reportTally[kAxisSide][1], 6);
        if (inOperation) {
            EXPECT_EQ(f.operation->tally[kAxisSide][5], 3);
            EXPECT_EQ(f.operation->tally[kAlliedSide][5], 0);
        }
    }
}
