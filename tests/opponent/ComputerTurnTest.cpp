/*
 * Checks how RunComputerTurn drives the computer's planning: which steps run, in what order, and
 * what is set up around them. RecordingBattle and RecordingGroup replace the steps with ones that
 * note their name through Record and capture the state they ran in. TurnShell notes the local side
 * at each drawn frame. The fixture installs the battle and the step list as globals, runs the turn
 * for side 1 and uses ExpectRestored to see that the driver has put things back. The last tests
 * cover the progress bar and the chance that hidden units show themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/ComputerThinkingWindow.h"
#include "opponent/ComputerTurn.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanningGlobals.h"
#include "tests/battle/BattleFixture.h"

namespace {

// A global, because the battle and its groups have no link to the fixture that owns the list. It
// is null outside a ComputerTurnTest.
std::vector<std::string>* gSteps = nullptr;

void Record(const std::string& step)
{
    if (gSteps)
        gSteps->push_back(step);
}

// A battle whose planning steps write down that they ran, and what the driver had set up then.
class RecordingBattle : public Battle {
  public:
    // This is the first step of each recorded run, so it also takes the snapshot of what the
    // driver has set up before planning starts.
    void PlanObjectives() override
    {
        Record("objectives");
        busyDuring = busy;
        windowDuring = gThinkingWindow != nullptr;
        localDuring = gBattleShell->LocalSide();
        if (Battlefield* map = GetBattlefield()) {
            viewDuring = map->ViewState();
            cacheDuring = map->SightCacheEnabled();
        }
    }
    void PlanDeployment() override { Record("deployment"); }
    void CollectSideUnits() override { Record("collect"); }
    void PlanGroups() override { Record("groups"); }
    void SpreadCrowdedInfantry() override { Record("spread"); }
    void PlanSpotterFire() override { Record("spotters"); }
    void TurnImmobileVehicles() override { Record("turn"); }

    // These start at values the tests do not expect, so a snapshot that was never taken fails
    // instead of passing by chance.
    uint8_t busyDuring = 0;
    bool windowDuring = false;
    int32_t localDuring = -1;
    int32_t viewDuring = -1;
    bool cacheDuring = true;
};

class RecordingGroup : public PlanGroup {
  public:
    void GiveOrders() override
    {
        Record("orders " + std::to_string(kind));
        // Reads the bar as this group's orders begin, which tells how many steps the driver had
        // counted by then; -1 means no window was open.
        progressBefore = gThinkingWindow ? gThinkingWindow->progress : -1.0f;
    }
    float progressBefore = -1.0f;
};

// The shell as the computer's turn uses it: the local side it sets, and the side a frame shows.
class TurnShell : public WatchedShell {
  public:
    void SetLocalSide(int32_t side) override { localSide = side; }
    void DrawFrame() override { framesSeenAs.push_back(localSide); }
    std::vector<int32_t> framesSeenAs;
};

class ComputerTurnTest : public ::testing::Test {
  protected:
    // The members, the shell and unit kinds among them, exist before this body runs. The
    // battlefield is released from its smart pointer because the battle takes it over.
    ComputerTurnTest()
    {
        battle_ = new RecordingBattle;
        battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
        gBattle = battle_;
        gSteps = &steps_;
        shell_.localSide = 0;
    }
    ~ComputerTurnTest() override
    {
        // The step list is detached before the battle goes, so nothing can be recorded during its
        // deletion; gBattle still points to the battle until that is done.
        gSteps = nullptr;
        delete battle_;
        gBattle = nullptr;
    }
    RecordingGroup* AddGroup(int side, int32_t kind)
    {
        ObjectList*& plan = battle_->planGroups[SideNumber(side)];
        if (!plan) {
            plan = new ObjectList;
            plan->Initialize();
        }
        auto* group = new RecordingGroup;
        group->kind = kind;
        plan->Append(group);
        return group;
    }
    // The local side, busy flag, view state, sight cache and window must be back as they were.
    // gPlannedSide is different: it stays on the side planned last.
    void ExpectRestored()
    {
        EXPECT_EQ(shell_.localSide, 0);
        EXPECT_EQ(battle_->busy, 0);
        EXPECT_EQ(battle_->GetBattlefield()->ViewState(), 2);
        EXPECT_TRUE(battle_->GetBattlefield()->SightCacheEnabled());
        EXPECT_EQ(gThinkingWindow, nullptr);
        EXPECT_EQ(gPlannedSide, kAlliedSide);
    }

    TestUnitKinds kinds_;
    TurnShell shell_;
    RecordingBattle* battle_ = nullptr;
    std::vector<std::string> steps_;
};

TEST_F(ComputerTurnTest, SetUpPlansObjectivesAndDeploysOnlyWithoutAPlan)
{
    battle_->inSetup = 1;
    battle_->GetBattlefield()->SetViewState(2);
    battle_->RunComputerTurn(1);
    EXPECT_EQ(steps_, (std::vector<std::string>{"objectives", "deployment"}));
    EXPECT_EQ(battle_->busyDuring, 1);
    EXPECT_TRUE(battle_->windowDuring);
    EXPECT_EQ(battle_->localDuring, 1);
    EXPECT_EQ(battle_->viewDuring, 0);
    EXPECT_FALSE(battle_->cacheDuring);
    ExpectRestored();

    // A reloaded set-up already has the plan: only the objectives are planned.
    steps_.clear();
    // A group with no units is enough to count as a plan, so deployment is skipped.
    AddGroup(1, 0);
    battle_->RunComputerTurn(1);
    EXPECT_EQ(steps_, (std::vector<std::string>{"objectives"}));
    ExpectRestored();
}

TEST_F(ComputerTurnTest, LaterTurnsRunTheStepsInOrderGroupsInListOrder)
{
    battle_->inSetup = 0;
    battle_->currentTurn = 4;
    AddGroup(1, 4);
    AddGroup(1, 0);
    // The last group is watched: the two before it have no units, so their orders must not have
    // moved the bar.
    RecordingGroup* last = AddGroup(1, 10005);
    battle_->RunComputerTurn(1);
    EXPECT_EQ(steps_, (std::vector<std::string>{"objectives", "collect", "groups", "orders 4", "orders 0",
                                                "orders 10005", "spread", "spotters", "turn"}));
    // No unit: six steps; one, then three more, came before the orders.
    EXPECT_FLOAT_EQ(last->progressBefore, 4.0f / 6.0f);
    // A frame drawn while planning shows the battle as the player here sees it.
    ASSERT_FALSE(shell_.framesSeenAs.empty());
    for (int32_t side : shell_.framesSeenAs)
        EXPECT_EQ(side, 0);
    ExpectRestored();
}

TEST_F(ComputerTurnTest, EachActiveEffectiveUnitNotRidingOnFootTakesOneStep)
{
    battle_->inSetup = 0;
    battle_->currentTurn = 2;
    RecordingGroup* group = AddGroup(1, 0);
    // Units go both into the battle and into the group. The varied values are the ones that decide
    // the count: kind, active and passenger.
    auto add = [&](int32_t kind, uint8_t active, bool passenger) {
        auto* unit = new TestUnit(kind);
        unit->side = SideByte(0);
        unit->active = active;
        unit->passenger = passenger;
        battle_->AddUnit(unit);
        group->Append(unit);
    };
    add(Unit::kInfantry, 1, false);
    add(Unit::kVehicle, 1, true);
    add(Unit::kInfantry, 1, true);
    add(Unit::kInfantry, 0, false);
    battle_->RunComputerTurn(1);
    // Two units count (the riding vehicle does, the riding infantry and the inactive unit do not):
    // eight steps, of which one and then three came before the first group's orders.
    EXPECT_FLOAT_EQ(group->progressBefore, 4.0f / 8.0f);
}

TEST_F(ComputerTurnTest, NoPlanOrNoGroupsStillOpensAndClosesTheWindow)
{
    // No plan list exists at all here, whereas the second half has a list without groups. Both
    // must end after the objectives, with the window closed again.
    battle_->inSetup = 0;
    battle_->RunComputerTurn(1);
    EXPECT_EQ(steps_, (std::vector<std::string>{"objectives"}));
    EXPECT_TRUE(battle_->windowDuring);
    ExpectRestored();

    steps_.clear();
    battle_->planGroups[kAlliedSide] = new ObjectList;
    battle_->planGroups[kAlliedSide]->Initialize();
    battle_->RunComputerTurn(1);
    EXPECT_EQ(steps_, (std::vector<std::string>{"objectives"}));
    ExpectRestored();
}

TEST_F(ComputerTurnTest, AdvanceStopsAtTheEndAndDrawsAsTheOtherSide)
{
    ComputerThinkingWindow window;
    // 0.95 + 0.1 would be 1.05, so the bar has to be held at exactly 1. The frame must be drawn as
    // side 0, the other side, and the local side put back to 1 afterwards.
    window.progress = 0.95f;
    window.step = 0.1f;
    shell_.localSide = 1;
    window.Advance();
    EXPECT_EQ(window.progress, 1.0f);
    EXPECT_EQ(shell_.framesSeenAs, (std::vector<int32_t>{0}));
    EXPECT_EQ(shell_.localSide, 1);

    window.progress = 0.0f;
    // Eight steps make one step 1/8 = 0.125, and three of them give 0.375.
    window.SetStepCount(8);
    window.AdvanceBy(3);
    EXPECT_FLOAT_EQ(window.progress, 0.375f);
    EXPECT_FLOAT_EQ(window.step, 0.125f);
}

TEST(RevealChanceTest, GrowsTurnByTurn)
{
    const struct {
        // The figures fit a chance of 0.15 + 0.03 x turn in each turn, added up over the turns:
        // 0.18 after the first, then 0.18 + 0.82 x 0.21 = 0.3522, then 0.3522 + 0.6478 x 0.24 =
        // 0.50767.
        int32_t turn;
        float chance;
    } cases[] = {{1, 0.18f}, {2, 0.3522f}, {3, 0.50767f}, {5, 0.74842f}, {7, 0.89212f}};
    for (const auto& c : cases)
        EXPECT_NEAR(RevealChance(c.turn), c.chance, 5e-6f) << c.turn;
}

TEST_F(ComputerTurnTest, TheRevealDrawOnlyWhenTheSideCodeNamesTheOpponent)
{
    battle_->inSetup = 0;
    // So late a turn puts the chance close to 1, which makes the outcome of the draw below
    // predictable.
    battle_->currentTurn = 28;
    AddGroup(1, 0);
    auto addHidden = [&](uint8_t sideByte, uint8_t active) {
        auto* unit = new TestUnit(Unit::kInfantry);
        unit->side = SideByte(sideByte);
        unit->active = active;
        unit->hide = 1;
        unit->spottedLevel = 2;
        battle_->AddUnit(unit);
        return unit;
    };
    // The side byte is not the side number: with side 1 planning, the units with byte 0 are its
    // own and the one with byte 1 is the enemy.
    TestUnit* hidden = addHidden(0, 1);
    // Only the planned side's active units give themselves away.
    TestUnit* inactive = addHidden(0, 0);
    TestUnit* enemy = addHidden(1, 1);
    // Side code 2 (neither attacks) and the planned side's own: nothing drawn, nothing shown.
    for (int32_t code : {2, 1}) {
        battle_->sideCode = code;
        // Seeding before and after shows whether the turn used the generator: if the next number
        // equals the first one of a fresh seed, nothing was drawn.
        SeedRandom(99);
        battle_->RunComputerTurn(1);
        const int next = RandomNext();
        SeedRandom(99);
        EXPECT_EQ(next, RandomNext()) << code;
        EXPECT_EQ(hidden->hide, 1) << code;
    }
    // Defending late in the battle: one draw against a chance near 1.
    battle_->sideCode = 0;
    SeedRandom(99);
    battle_->RunComputerTurn(1);
    const int next = RandomNext();
    SeedRandom(99);
    // One RandomUnit call stands for the turn's single draw, so the number after it must match. A
    // second draw, for the inactive or enemy unit for instance, would shift the sequence.
    RandomUnit();
    EXPECT_EQ(next, RandomNext());
    EXPECT_TRUE(gSideCodeIsOpponent);
    EXPECT_EQ(hidden->hide, 0);
    EXPECT_EQ(inactive->hide, 1);
    EXPECT_EQ(enemy->hide, 1);
}

} // namespace
