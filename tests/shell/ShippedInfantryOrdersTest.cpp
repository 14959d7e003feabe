// Orders a player gives his infantry in a shipped battle, carried out through the minutes the
// game computes: boarding a parked carrier, crawling, and a slow team's run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"

namespace {

// The shipped rows the orders are given to: the armoured infantry squads and their half-tracks.
constexpr int32_t kArmouredSquadType = 21;
constexpr int32_t kHalfTrackType = 26;
// The machine-gun team, men of the medium foot class.
constexpr int32_t kMachineGunTeamType = 22;

class ShippedInfantryOrdersTest : public ShippedGameFixture {
  protected:
    // The shipped battle of that name, loaded from the list for one player on the side against
    // the computer, its set-up over and the first orders phase begun.
    Battle& OpenFor(Game& game, const std::string& name, SideNumber player)
    {
        const Shipped* shipped = ShippedNamed(name);
        EXPECT_NE(shipped, nullptr);
        EXPECT_TRUE(LoadAsFromTheList(game, shipped->path));
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(player.Value());
        gBattle->OpenBattleScreen(true, false);
        game.SetScreenMode(kScreenModeNone);
        SeedRandom(2718);
        gBattle->RunComputerTurn(player.Other().Value());
        gBattle->LeaveSetup();
        return *gBattle;
    }
    // The player picks the unit, the order from its menu, and clicks at the point, on the unit
    // under the cursor when one is given.
    static void GiveOrder(Battle& battle, Unit& unit, int32_t code, float px, float py, Unit* under = nullptr)
    {
        Battlefield& map = *battle.GetBattlefield();
        battle.SelectUnit(&unit);
        map.ApplyMenuOrder(code, 0);
        map.cursorUnit = under;
        map.cursorPoint[0] = px;
        map.cursorPoint[1] = py;
        map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
        map.PlaceWaypoint(true);
        gBattleShell->SetScreenMode(kScreenModeNone);
        battle.SelectUnit(nullptr);
    }
};

} // namespace

// A squad of twelve told to board its half-track, parked 41 m off, walks to it and climbs aboard
// within the minute, once the squad riding it (a half-track seats one squad of twelve) has been
// told to get down and walk a few metres.
TEST_F(ShippedInfantryOrdersTest, ASquadWalksToAParkedHalfTrackAndBoardsIt)
{
    Game& game = StartToMainScreen();
    Minimise();
    Battle& battle = OpenFor(game, "Ostrand Ridge", kAlliedSide);
    auto* squad = dynamic_cast<InfantryUnit*>(
        UnitNear(battle, kAlliedSide, Unit::kInfantry, kArmouredSquadType, 100.0f, 590.0f));
    Unit* halfTrack = UnitNear(battle, kAlliedSide, Unit::kVehicle, kHalfTrackType, 60.0f, 600.0f);
    ASSERT_NE(squad, nullptr);
    ASSERT_NE(halfTrack, nullptr);
    ASSERT_EQ(squad->carrier, nullptr);
    ASSERT_EQ(halfTrack->speed, 0.0f);
    ASSERT_EQ(halfTrack->heightAboveGround, 0.0f);
    ASSERT_EQ(squad->GetRemainingMen(), 12);
    auto* rider = dynamic_cast<InfantryUnit*>(halfTrack->passengers[0]);
    ASSERT_NE(rider, nullptr);
    ASSERT_EQ(rider->carrier, halfTrack);
    GiveOrder(battle, *rider, 20, halfTrack->x, halfTrack->y - 20.0f);
    GiveOrder(battle, *squad, 20, halfTrack->x + 1.0f, halfTrack->y + 1.0f, halfTrack);
    ASSERT_EQ(squad->boardingVehicle, halfTrack);
    PlayMinuteAgainstTheComputer(battle, kAlliedSide);
    EXPECT_EQ(rider->carrier, nullptr);
    EXPECT_EQ(squad->carrier, halfTrack) << "squad at " << squad->x << ", " << squad->y;
    EXPECT_EQ(squad->boardingVehicle, nullptr);
}

// A squad told to crawl goes at the crawl of fast men on foot, 1.05 mph (0.01174 m a step), at
// most 1.111 times that on the best going: in a minute no more than 31.3 m, where a squad
// walking the same stretch from the same start goes farther than that.
TEST_F(ShippedInfantryOrdersTest, ACrawlingSquadGoesAtTheCrawl)
{
    Game& game = StartToMainScreen();
    Minimise();
    float covered[2] = {};
    const int32_t codes[2] = {23, 20};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(codes[i]);
        Battle& battle = OpenFor(game, "Ostrand Ridge", kAlliedSide);
        Unit* squad = UnitNear(battle, kAlliedSide, Unit::kInfantry, kArmouredSquadType, 100.0f, 290.0f);
        ASSERT_NE(squad, nullptr);
        const float x0 = squad->x;
        const float y0 = squad->y;
        GiveOrder(battle, *squad, codes[i], x0 + 150.0f, y0);
        ASSERT_EQ(squad->waypointCount, 1);
        PlayMinuteAgainstTheComputer(battle, kAlliedSide);
        covered[i] = std::hypot(squad->x - x0, squad->y - y0);
    }
    const float mostCrawled = 1.05f * 0.4473f * 0.025f * 1.111f * 2401.0f;
    EXPECT_GT(covered[0], 0.0f);
    EXPECT_LE(covered[0], mostCrawled);
    EXPECT_GT(covered[1], mostCrawled);
}

// A machine-gun team (medium foot class) told to go fast or to withdraw runs from the start: in a
// minute it covers more ground than the same team told to walk, never standing in place while its
// men tire as if they ran.
TEST_F(ShippedInfantryOrdersTest, AMachineGunTeamRunsWhenToldToGoFastOrWithdraw)
{
    Game& game = StartToMainScreen();
    Minimise();
    constexpr int32_t kMove = 20;
    constexpr int32_t kFast = 31;
    constexpr int32_t kWithdraw = 32;
    const int32_t codes[3] = {kMove, kFast, kWithdraw};
    float covered[3] = {};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(codes[i]);
        Battle& battle = OpenFor(game, "Ostrand Ridge", kAlliedSide);
        Unit* team = UnitNear(battle, kAlliedSide, Unit::kInfantry, kMachineGunTeamType, 78.0f, 471.0f);
        ASSERT_NE(team, nullptr);
        ASSERT_EQ(team->GetSpeedClass(), 3);
        ASSERT_TRUE(team->IsCommandAllowed(codes[i]));
        const float x0 = team->x;
        const float y0 = team->y;
        GiveOrder(battle, *team, codes[i], x0 + 150.0f, y0);
        ASSERT_EQ(team->waypointCount, 1);
        PlayMinuteAgainstTheComputer(battle, kAlliedSide);
        covered[i] = std::hypot(team->x - x0, team->y - y0);
    }
    EXPECT_GT(covered[0], 0.0f);
    EXPECT_GT(covered[1], covered[0]);
    EXPECT_GT(covered[2], covered[0]);
}
