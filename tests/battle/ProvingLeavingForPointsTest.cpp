// A side that scores by leaving: the scenario tool marks the American company headquarters to
// exit over the Allies' southern exit edge; the game reads the mark from the scenario, the
// headquarters walks out over the edge on the player's order, and its exit points go from the
// enemy's column to its own side's.
#include <gtest/gtest.h>

#include <string>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "map/Battlefield.h"
#include "shell/ShippedGameFixture.h"
#include "support/ProvingGround.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kCompanyHeadquarters = 28;

class ProvingLeavingForPointsTest : public ShippedGameFixture {
  protected:
    ProvingLeavingForPointsTest() : ShippedGameFixture(1024, 768) {}

    // The proving ground made by the scenario tool and loaded from the list for the Allied player
    // against the computer, seeded after loading.
    void OpenTheGround()
    {
        Game& game = StartToMainScreen();
        Minimise();
        std::string error;
        const std::string path = MakeProvingGround(programDir_.Path(), "Leaving_For_Points", error);
        ASSERT_FALSE(path.empty()) << error;
        OpenAgainstTheComputer(game, path, kAlliedSide.Value(), 1944);
        ASSERT_NE(gBattle, nullptr);
    }

    // The Allies' exit points as the score's breakdown gives them: what left less what did not.
    static int32_t AlliedExitPoints(Battle& battle)
    {
        int32_t breakdown[2][5] = {};
        float shares[2] = {0.0f, 0.0f};
        battle.ComputeSideScores(false, true, &shares[0], &shares[1], breakdown);
        return breakdown[kAlliedSide.Value()][3];
    }
};

} // namespace

TEST_F(ProvingLeavingForPointsTest, TheHeadquartersScoresForItsSideByLeavingOverItsExitEdge)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheGround());
    Battle& battle = *gBattle;
    EXPECT_TRUE(battle.exitFlag[kAlliedSide]);
    EXPECT_FALSE(battle.exitFlag[kAxisSide]);
    Unit* hq = nullptr;
    int marked = 0;
    for (int i = 0; i < battle.UnitList().Count(); ++i) {
        auto* unit = static_cast<Unit*>(battle.UnitList().GetAt(i));
        marked += unit->exitFlag ? 1 : 0;
        if (unit->kind == Unit::kInfantry && unit->typeIndex == kCompanyHeadquarters)
            hq = unit;
    }
    ASSERT_NE(hq, nullptr);
    EXPECT_EQ(marked, 1) << "the scenario marks the headquarters alone";
    EXPECT_TRUE(hq->exitFlag);
    const float value = hq->GetExitValue(nullptr);
    EXPECT_GT(value, 0.0f);

    battle.RunComputerTurn(kAxisSide.Value());
    battle.LeaveSetup();
    const int32_t before = AlliedExitPoints(battle);
    EXPECT_LT(before, 0) << "still on the map, the headquarters' exit points count for the enemy";

    // The player orders it south over the edge, as the orders menu's Move and a click there do.
    Battlefield& map = *battle.GetBattlefield();
    battle.SelectUnit(hq);
    map.ApplyMenuOrder(20, 0);
    map.cursorUnit = nullptr;
    map.cursorPoint[0] = hq->x;
    map.cursorPoint[1] = -2.0f;
    map.cursorPoint[2] = static_cast<float>(map.GroundHeight(hq->x, 0.0f));
    map.PlaceWaypoint(true);
    gBattleShell->SetScreenMode(kScreenModeNone);
    battle.SelectUnit(nullptr);
    ASSERT_GT(hq->waypointCount, 0) << "a point over the edge takes a waypoint";
    for (int minute = 1; minute <= 3 && hq->removed == 0; ++minute)
        PlayMinuteAgainstTheComputer(battle, kAlliedSide);
    EXPECT_EQ(hq->removed, 2u) << "left over its side's exit edge";
    const int32_t after = AlliedExitPoints(battle);
    EXPECT_GT(after, 0);
    EXPECT_GT(after - before, static_cast<int32_t>(value)) << before << " -> " << after;
}

// A play balance that gives the Allies extra troops gives the headquarters marked to leave a copy
// marked as it is: the copy scores by leaving too.
TEST_F(ProvingLeavingForPointsTest, APlayBalancesCopiesLeaveForPointsAsTheirOriginalDoes)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheGround());
    Battle& battle = *gBattle;
    // "Allied +100%", as the options' pop-up sets it.
    battle.SetPlayBalance(100);
    int headquarters = 0;
    int marked = 0;
    for (int i = 0; i < battle.UnitList().Count(); ++i) {
        auto* unit = static_cast<Unit*>(battle.UnitList().GetAt(i));
        if (unit->kind != Unit::kInfantry || unit->typeIndex != kCompanyHeadquarters)
            continue;
        ++headquarters;
        marked += unit->exitFlag ? 1 : 0;
    }
    EXPECT_EQ(headquarters, 2);
    EXPECT_EQ(marked, 2);
}
