// The command delay of orders given in a turn of a shipped battle, carried through the ways a game
// writes its units: the autosave that every GO writes, and a game saved in the orders phase and
// read back. Writing a game must not change how long the ordered units wait.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {

// The machine-gun team of the Allied side near the west edge, and the order to walk.
constexpr int32_t kOrderedTeamType = 22;
constexpr int32_t kWalkOrder = 20;
constexpr int32_t kGoCommand = 9;
constexpr float kSecondsPerStep = 0.025f;
// The action phase moves the delay by up to two seconds either way as it begins.
constexpr float kDelayDrift = 2.0f;

class ShippedCommandDelayTest : public ShippedGameFixture {
  protected:
    // The shipped battle loaded from the list for one player on the Allied side against the
    // computer, the set-up ended with GO: the first orders phase of the battle.
    Battle& OpenFirstTurn(Game& game)
    {
        const Shipped* shipped = ShippedNamed("Ostrand Ridge");
        EXPECT_NE(shipped, nullptr);
        OpenAgainstTheComputer(game, shipped->path, kAlliedSide.Value(), 2718);
        gBattle->HandleBattleCommand(kGoCommand);
        EXPECT_FALSE(gBattle->inSetup);
        return *gBattle;
    }
    // The player picks the unit, the order from its menu, and clicks at the point.
    static void GiveOrder(Battle& battle, Unit& unit, int32_t code, float px, float py)
    {
        Battlefield& map = *battle.GetBattlefield();
        battle.SelectUnit(&unit);
        map.ApplyMenuOrder(code, 0);
        map.cursorUnit = nullptr;
        map.cursorPoint[0] = px;
        map.cursorPoint[1] = py;
        map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
        map.PlaceWaypoint(true);
        gBattleShell->SetScreenMode(kScreenModeNone);
        battle.SelectUnit(nullptr);
    }
    // The Allied machine-gun team nearest the point, the one the player orders.
    static Unit* TeamNear(Battle& battle, float px, float py)
    {
        return UnitNear(battle, kAlliedSide, Unit::kInfantry, kOrderedTeamType, px, py);
    }
};

} // namespace

// A team told to walk 150 m in the first turn waits out its command delay in the minute the GO
// computes: the GO writes the autosave first, and the team still stands where it stood until the
// delay has nearly run out.
TEST_F(ShippedCommandDelayTest, ATeamOrderedInATurnWaitsItsDelayInTheMinuteAfterGo)
{
    Game& game = StartToMainScreen();
    Minimise();
    Battle& battle = OpenFirstTurn(game);
    Unit* team = TeamNear(battle, 78.0f, 471.0f);
    ASSERT_NE(team, nullptr);
    const float x0 = team->x;
    const float y0 = team->y;
    GiveOrder(battle, *team, kWalkOrder, x0 + 150.0f, y0);
    ASSERT_EQ(team->waypointCount, 1);
    const float delay = team->commandDelay;
    ASSERT_GT(delay, 3.0f * kDelayDrift);

    battle.HandleBattleCommand(kGoCommand);
    ASSERT_TRUE(std::filesystem::exists(userDir_.File("Saved Games") + "/Autosave.qve"));
    const auto stillWaiting = static_cast<int32_t>((delay - kDelayDrift) / kSecondsPerStep) - 1;
    battle.StepReplayTo(stillWaiting);
    EXPECT_EQ(team->x, x0) << "delay " << delay << " s, replay step " << stillWaiting;
    EXPECT_EQ(team->y, y0);
    battle.StepReplayTo(2400);
    EXPECT_GT(std::hypot(team->x - x0, team->y - y0), 0.0f);
}

// Orders plotted during the set-up are the plan the men have before the battle: the GO that ends
// the set-up (and writes its autosave) leaves them no delay, and the team walks off from the
// first seconds of the first minute.
TEST_F(ShippedCommandDelayTest, ATeamOrderedInTheSetUpMovesOffAtOnceInTheFirstMinute)
{
    Game& game = StartToMainScreen();
    Minimise();
    const Shipped* shipped = ShippedNamed("Ostrand Ridge");
    ASSERT_NE(shipped, nullptr);
    OpenAgainstTheComputer(game, shipped->path, kAlliedSide.Value(), 2718);
    Battle& battle = *gBattle;
    ASSERT_TRUE(battle.inSetup);
    Unit* team = TeamNear(battle, 78.0f, 471.0f);
    ASSERT_NE(team, nullptr);
    GiveOrder(battle, *team, kWalkOrder, team->x + 150.0f, team->y);
    ASSERT_EQ(team->waypointCount, 1);
    ASSERT_GT(team->commandDelay, 3.0f * kDelayDrift);

    battle.HandleBattleCommand(kGoCommand);
    ASSERT_FALSE(battle.inSetup);
    EXPECT_EQ(team->commandDelay, 0.0f);
    const float x0 = team->x;
    const float y0 = team->y;
    battle.HandleBattleCommand(kGoCommand);
    // Ten seconds in, a team that had waited out its set-up delay would still stand.
    battle.StepReplayTo(400);
    EXPECT_GT(std::hypot(team->x - x0, team->y - y0), 1.0f);
}

// A game saved in the orders phase after an order was given keeps the team's delay, on the team
// on hand and in the game read back from the file.
TEST_F(ShippedCommandDelayTest, AGameSavedInTheOrdersPhaseKeepsTheDelayOfTheTurnsOrders)
{
    Game& game = StartToMainScreen();
    Minimise();
    Battle& battle = OpenFirstTurn(game);
    Unit* team = TeamNear(battle, 78.0f, 471.0f);
    ASSERT_NE(team, nullptr);
    GiveOrder(battle, *team, kWalkOrder, team->x + 150.0f, team->y);
    const float delay = team->commandDelay;
    ASSERT_GT(delay, 0.0f);
    const int index = battle.UnitList().IndexOf(team);
    ASSERT_GE(index, 0);

    const std::string path = userDir_.File("Saved Games") + "/Orders given.qve";
    Save(game, path);
    EXPECT_EQ(team->commandDelay, delay);
    ReadBack(game, path);
    ASSERT_NE(gBattle, nullptr);
    ASSERT_LT(index, gBattle->UnitList().Count());
    const auto* read = static_cast<Unit*>(gBattle->UnitList().GetAt(index));
    EXPECT_EQ(read->waypointCount, 1);
    // Stored in twentieths of a second.
    EXPECT_NEAR(read->commandDelay, delay, 0.05f);
}

// However the battle is played, the GO that ends a turn's orders writes its autosave first, before
// the minute is computed or the turn handed over or sent: the autosave keeps the team's delay as
// the order gave it. One player against the computer, two at one machine,
// by e-mail and over TCP/IP, each in its orders phase after the set-up.
TEST_F(ShippedCommandDelayTest, TheGosAutosaveKeepsTheDelayOfTheTurnsOrdersInEveryKindOfPlay)
{
    struct KindOfPlay {
        const char* name;
        int32_t players;
        int32_t kind;
    };
    static constexpr KindOfPlay kKinds[] = {{"one player", 1, kPlayOneMachine},
                                            {"hotseat", 2, kPlayOneMachine},
                                            {"e-mail", 2, kPlayEmail},
                                            {"TCP/IP", 2, kPlayNetwork}};
    constexpr int32_t kOrdersPhaseNetworkState = 6;
    Game& game = StartToMainScreen();
    Minimise();
    for (const KindOfPlay& k : kKinds) {
        SCOPED_TRACE(k.name);
        Battle& battle = OpenFirstTurn(game);
        game.SetHumanPlayers(k.players);
        game.SetPlayKind(k.kind);
        if (k.kind == kPlayNetwork)
            game.SetNetworkState(kOrdersPhaseNetworkState);
        Unit* team = TeamNear(battle, 78.0f, 471.0f);
        ASSERT_NE(team, nullptr);
        GiveOrder(battle, *team, kWalkOrder, team->x + 150.0f, team->y);
        const float delay = team->commandDelay;
        ASSERT_GT(delay, 3.0f * kDelayDrift);
        const int index = battle.UnitList().IndexOf(team);

        const std::string autosave = userDir_.File("Saved Games") + "/Autosave.qve";
        std::filesystem::remove(autosave);
        battle.HandleBattleCommand(kGoCommand);
        ASSERT_TRUE(std::filesystem::exists(autosave));
        ReadBack(game, autosave);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_LT(index, gBattle->UnitList().Count());
        const auto* read = static_cast<Unit*>(gBattle->UnitList().GetAt(index));
        EXPECT_EQ(read->waypointCount, 1);
        EXPECT_NEAR(read->commandDelay, delay, 0.05f) << "written " << delay << " s";
    }
}
