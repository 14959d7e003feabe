// A shipped battle played on one machine by two people, as they play it: the battle from the list,
// the hotseat mode, each player's password and briefing, orders plotted with the keys and a click
// on the map, GO, the replay ended, and the machine handed over, turn after turn.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/UnitGroup.h"
#include "framework/ButtonControl.h"
#include "framework/Folders.h"
#include "framework/Pane.h"
#include "framework/Random.h"
#include "framework/TextField.h"
#include "map/Battlefield.h"
#include "support/BattleChecker.h"
#include "units/Unit.h"

namespace {

class HotseatBattleTest : public ShippedGameFixture {
  protected:
    static constexpr int32_t kHotseatMode = 115;
    static constexpr int32_t kReplayPlay = 15;
    static constexpr int32_t kReplayEnd = 10;
    static constexpr int32_t kMoveOrder = 20;
    // How long the players look over the game-selection list before they choose the play mode,
    // which draws the game's seed from the clock. The platoon's rolls follow from it through the
    // battle's whole play, so the test asks only what holds whatever they draw.
    static constexpr uint32_t kSecondsBeforeChoosing = 3;

    static const ButtonControl* FirstButtonBelow(const Pane* pane)
    {
        for (int i = 0; i < pane->ChildCount(); ++i) {
            const Pane* child = pane->ChildAt(i);
            if (auto* button = dynamic_cast<const ButtonControl*>(child))
                return button;
            if (const ButtonControl* below = FirstButtonBelow(child))
                return below;
        }
        return nullptr;
    }
    static const char* PasswordOf(int32_t side) { return side == 0 ? "grenadier" : "baker company"; }

    // The dialogs between two players' turns, answered as the player in front of the machine
    // answers them: his own password, and Return on his briefing, until the battle screen takes
    // input again.
    void AnswerDialogs(Game& game)
    {
        for (int i = 0; i < 12; ++i) {
            Step(20);
            if (game.PasswordField()) {
                for (const char* c = PasswordOf(game.LocalSide()); *c; ++c)
                    game.PasswordField()->TypeChar(static_cast<uint8_t>(*c));
                game.HandleCommand(118);
                ASSERT_EQ(game.PasswordField(), nullptr) << "the password of side " << game.LocalSide();
                continue;
            }
            if (Pane* alert = game.OpenAlert()) {
                // The notice's button, clicked.
                const ButtonControl* button = FirstButtonBelow(alert);
                ASSERT_NE(button, nullptr);
                const Rect r = button->GetBounds();
                Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                Pump();
                continue;
            }
            if (game.BriefingPane()) {
                Type('\r');
                Pump();
                continue;
            }
            if (gBattle && gBattle->PanelTakesCommands() && !game.OpenAlert())
                return;
        }
        FAIL() << "the battle screen did not come back";
    }

    // The player walks his units with the next-unit key and sends each infantry unit he stops at
    // on a move: Space opens its orders menu, M takes the move, and a click on the map beside it
    // places the waypoint. Answers how many units were given a path.
    int GiveMoveOrders(int wanted)
    {
        Battle& battle = *gBattle;
        int given = 0;
        for (int i = 0; i < 30 && given < wanted; ++i) {
            Type('+');
            Pump();
            Step(20);
            Unit* unit = battle.selectedUnit;
            if (!unit || unit->kind != Unit::kInfantry || unit->waypointCount != 0 ||
                !unit->IsCommandAllowed(kMoveOrder) || unit->GetSpeedClass() < 2)
                continue;
            int32_t sx = 0, sy = 0;
            unit->GetScreenPosition(&sx, &sy);
            Type(' ');
            Pump();
            Step(20);
            if (!battle.GetBattlefield()->IsMenuOpen())
                continue;
            Type('m');
            Pump();
            Step(20);
            // A little way off the unit as the screen shows it.
            Click(sx + 80, sy + 10);
            Pump();
            Step(20);
            if (unit->waypointCount > 0)
                ++given;
            else if (game_->ScreenMode() != kScreenModeNone)
                Type(' ');
        }
        return given;
    }

    // The GO button of the control panel, clicked, with no menu or plotting left open.
    void ClickGo()
    {
        if (gBattle->GetBattlefield()->IsMenuOpen()) {
            Type(27);
            Pump();
            Step(20);
        }
        if (game_->ScreenMode() != kScreenModeNone) {
            Type(' ');
            Pump();
            Step(20);
        }
        const Rect orders = gBattle->ordersPane->GetBounds();
        Click(orders.left + 6 + 44, orders.top + 42 + 20);
        Pump();
        Step(20);
    }
};

} // namespace

// Tollen Bridge between two people on one machine, to its ninth turn or later: both give orders
// every turn. The Allies' fourth platoon may come up the road from turn 6, with a chance of 70 in
// a hundred each turn: it comes no earlier than turn 6, and it comes (the game goes on to turn 12
// for it; all seven rolls fail about twice in ten thousand games).
TEST_F(HotseatBattleTest, TollenBridgeToTheNinthTurnWithTheReinforcementsComingFromTheirTurn)
{
    // The real pictures: the control panel's buttons take their places from them.
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    Game& game = StartToMainScreen();
    // The game's shared seed is drawn from the clock when the play mode is chosen: the players
    // take their time over the list first.
    Step(kSecondsBeforeChoosing * 1000);
    const Shipped* tollen = ShippedNamed("Tollen Bridge");
    ASSERT_NE(tollen, nullptr);
    ASSERT_TRUE(LoadAsFromTheList(game, tollen->path));
    ASSERT_NE(gBattle, nullptr);
    ASSERT_EQ(gBattle->UnitGroups(kAlliedSide).Count(), 1);
    const auto* platoon = static_cast<const UnitGroup*>(gBattle->UnitGroups(kAlliedSide).GetAt(0));
    constexpr int32_t kPlatoonTurn = 6;
    EXPECT_EQ(platoon->arrivalTurn, kPlatoonTurn);
    EXPECT_FLOAT_EQ(platoon->chance, 0.7f);
    // The rules' invariants are checked on the battle from its set-up to the last replay.
    BattleChecker checker("Tollen Bridge hotseat", false);
    checker.Attach(*gBattle);
    game.HandleCommand(109 + kAxisSide.Value());
    game.HandleCommand(kHotseatMode);
    game.HandleCommand(111);
    ASSERT_NO_FATAL_FAILURE(AnswerDialogs(game));
    ASSERT_EQ(game.HumanPlayers(), 2);
    ASSERT_EQ(game.PlayKind(), kPlayOneMachine);

    // The set-up: each player's GO in turn.
    ASSERT_TRUE(gBattle->inSetup);
    ClickGo();
    ASSERT_NO_FATAL_FAILURE(AnswerDialogs(game));
    ASSERT_TRUE(gBattle->inSetup) << "the second player sets up";
    ClickGo();
    ASSERT_FALSE(gBattle->inSetup);

    int arrivalTurn = 0;
    int ordersGiven[2] = {0, 0};
    while (gBattle->currentTurn < 9 || (arrivalTurn == 0 && gBattle->currentTurn < 12)) {
        const int32_t turn = gBattle->currentTurn;
        SCOPED_TRACE("turn " + std::to_string(turn));
        // The player on the machine plots, then hands over; the other plots, and GO computes.
        for (int player = 0; player < 2; ++player) {
            // The news of arriving reinforcements, and the like, first.
            ASSERT_NO_FATAL_FAILURE(AnswerDialogs(game));
            ordersGiven[game.LocalSide() & 1] += GiveMoveOrders(2);
            ClickGo();
            if (player == 0) {
                ASSERT_NO_FATAL_FAILURE(AnswerDialogs(game));
            }
        }
        ASSERT_NE(gBattle, nullptr);
        ASSERT_EQ(game.ScreenMode(), kScreenModeBattle) << "the minute is played back";
        checker.AfterMinute();
        // The first to watch ends the replay and hands over; the second watches and ends it too.
        // Only the second's end leaves the state the next turn starts from: the first's puts the
        // minute back at its start for the second to watch, the men of its crews that get out
        // in the minute already in the list beside the full crews of their guns.
        game.HandleCommand(kReplayEnd);
        ASSERT_NO_FATAL_FAILURE(AnswerDialogs(game));
        ASSERT_EQ(gBattle->currentTurn, turn) << "the second player watches the same minute";
        game.HandleCommand(kReplayPlay);
        Step(500);
        game.HandleCommand(kReplayEnd);
        checker.AfterReplay();
        ASSERT_NE(gBattle, nullptr);
        ASSERT_FALSE(gBattle->IsOver());
        ASSERT_EQ(gBattle->currentTurn, turn + 1);
        if (arrivalTurn == 0 && gBattle->UnitGroups(kAlliedSide).Count() == 0)
            arrivalTurn = gBattle->currentTurn;
        Step(20);
    }
    checker.Detach();
    ExpectNoneBroken(checker);
    RecordProperty("ArrivalTurn", arrivalTurn);
    std::printf("The Allied platoon arrived on turn %d.\n", arrivalTurn);
    EXPECT_GE(gBattle->currentTurn, 9);
    EXPECT_GT(ordersGiven[kAxisSide.Value()], 5) << "the Axis player gave orders";
    EXPECT_GT(ordersGiven[kAlliedSide.Value()], 5) << "the Allied player gave orders";
    EXPECT_NE(arrivalTurn, 0) << "the platoon came";
    EXPECT_GE(arrivalTurn, kPlatoonTurn) << "the platoon comes no earlier than its turn";
}

// The hand-over of a hotseat game puts the battlefield away for the next player's password and
// loads its pictures again when he is in front of it; what the battle draws next goes on from
// where it stood, whatever the pictures' loading set up.
TEST_F(HotseatBattleTest, TheHandOverLeavesTheBattlesDrawsWhereTheyStood)
{
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    Game& game = StartToMainScreen();
    const Shipped* tollen = ShippedNamed("Tollen Bridge");
    ASSERT_NE(tollen, nullptr);
    ASSERT_TRUE(LoadAsFromTheList(game, tollen->path));
    game.HandleCommand(109 + kAxisSide.Value());
    game.HandleCommand(kHotseatMode);
    game.HandleCommand(111);
    ASSERT_NO_FATAL_FAILURE(AnswerDialogs(game));
    ASSERT_TRUE(gBattle->inSetup);
    SeedRandom(2024);
    std::vector<int32_t> expected;
    for (int i = 0; i < 4; ++i)
        expected.push_back(RandomInt(1000000));
    SeedRandom(2024);
    // The first player's set-up is done: the machine goes to the second player.
    ClickGo();
    ASSERT_EQ(game.LocalSide(), kAlliedSide.Value());
    ASSERT_NO_FATAL_FAILURE(AnswerDialogs(game));
    ASSERT_NE(gBattle->GetBattlefield()->ViewPane(), nullptr) << "the battlefield's pictures are loaded";
    std::vector<int32_t> drawn;
    for (int i = 0; i < 4; ++i)
        drawn.push_back(RandomInt(1000000));
    EXPECT_EQ(drawn, expected);
}
