// A player's own roadblock that the enemy has not yet found is still a roadblock to him: pointing
// at it while plotting his tank's move names the roadblock's ground, and the move onto it is
// refused as the ground's own, not moved beside it as a hidden enemy obstacle's point would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "framework/Folders.h"
#include "framework/PString.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "shell/PlayersView.h"
#include "shell/ShippedGameFixture.h"
#include "support/ProvingGround.h"
#include "support/ScriptedInput.h"
#include "units/Unit.h"
#include "units/movement/TerrainDescription.h"

namespace {

constexpr int32_t kRoadblock = 0;

class OwnObstacleTest : public ShippedGameFixture {
  protected:
    // The battle from the list as the side given, through the side's plate, the play mode (one
    // player) and the side's briefing, up to the set-up.
    void OpenAs(Game& game, const std::string& path, int32_t side)
    {
        ASSERT_TRUE(LoadAsFromTheList(game, path));
        game.HandleCommand(109 + side);
        game.HandleCommand(111);
        for (int i = 0; i < 3 && !(gBattle && gBattle->controlPanel); ++i)
            game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        Step(10);
    }
    // A click on GO ends the set-up; half a second of frames brings the orders phase up.
    void ClickGo(Battle& battle)
    {
        const Rect orders = battle.ordersPane->GetBounds();
        Click(orders.left + 6 + 44, orders.top + 42 + 20);
        Pump();
        for (int i = 0; i < 10; ++i)
            Step(20);
    }
    // The next-unit key pressed until it comes to a unit that fits.
    template <typename Fits> Unit* NextUnitThat(Battle& battle, int presses, Fits fits)
    {
        for (int i = 0; i < presses; ++i) {
            Type('+');
            Pump();
            Step(20);
            Unit* s = battle.selectedUnit;
            if (s && fits(*s))
                return s;
        }
        return nullptr;
    }
};

Unit* OwnRoadblock(Battle& battle)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kFortification && unit->typeIndex == kRoadblock && unit->IsLocalPlayers())
            return unit;
    }
    return nullptr;
}

} // namespace

TEST_F(OwnObstacleTest, AnOwnRoadblockTheEnemyHasNotFoundStaysARoadblockToItsPlayer)
{
    Game& game = StartToMainScreen();
    std::string error;
    const std::string path = MakeProvingGround(programDir_.Path(), "Roadblocks_Behind_The_Lines", error);
    ASSERT_FALSE(path.empty()) << error;
    // The real pictures: the set-up's GO button takes its place from them.
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    for (const int32_t side : {kAlliedPlayer, kAxisPlayer}) {
        SCOPED_TRACE(side == kAlliedPlayer ? "Allied player" : "Axis player");
        ASSERT_NO_FATAL_FAILURE(OpenAs(game, path, side));
        Battle& battle = *gBattle;
        ClickGo(battle);
        ASSERT_FALSE(battle.inSetup);
        Unit* block = OwnRoadblock(battle);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->spottedLevel, 0) << "the enemy has found the roadblock";
        Battlefield& map = *battle.GetBattlefield();
        const float bx = block->x, by = block->y;
        const int32_t type = map.TerrainAt(bx, by);
        ASSERT_TRUE(type >= 9 && type <= 12) << type;

        Unit* tank = NextUnitThat(battle, 40, [&](Unit& s) {
            return s.kind == Unit::kVehicle && s.IsLocalPlayers() && s.DistanceToGroundPoint(bx, by) < 100.0f;
        });
        ASSERT_NE(tank, nullptr) << "the next-unit key comes to the tank by the roadblock";
        ASSERT_EQ(tank->waypointCount, 0);
        ASSERT_FALSE(tank->CanEnter(bx, by, 1)) << "a tank drives through a roadblock";
        // The orders menu at the tank, then Move.
        Type(' ');
        Pump();
        Step(20);
        ASSERT_TRUE(map.IsMenuOpen());
        Type('m');
        Pump();
        Step(20);

        // The mouse over the roadblock: the text beside the cursor names the ground there.
        Step(20);
        float mx = bx, my = by;
        ASSERT_TRUE(gRenderer->ProjectPoint(&mx, &my, static_cast<float>(map.GroundHeight(bx, by)), false));
        const int sx = static_cast<int>(mx), sy = static_cast<int>(my);
        map.noteFeedback = 1;
        map.notedFeedback.clear();
        // The frames drawn once the cursor stands there: the one the move brings, and one more a
        // second later.
        scripted::Move(sx, sy);
        Pump();
        Step(20);
        Step(1100);
        const float cx = map.cursorPoint[0], cy = map.cursorPoint[1];
        ASSERT_EQ(map.TerrainAt(cx, cy), type) << "the cursor stands at " << cx << "," << cy;
        PString255 own;
        ::TerrainDescriptionText(own, type, cx, cy, false, nullptr);
        std::printf("cursor at %.1f,%.1f over terrain %d: \"%s\"\n", cx, cy, type, own.CString());
        std::vector<std::string> shown;
        for (const auto& noted : map.notedFeedback)
            shown.push_back(noted.text);
        map.noteFeedback = 0;
        ASSERT_FALSE(shown.empty()) << "no text beside the cursor";
        EXPECT_NE(std::find(shown.begin(), shown.end(), own.CString()), shown.end())
            << "the ground under the cursor is not named; shown: " << shown.front();

        // A click there: the tank is given no waypoint on the roadblock.
        Click(sx, sy);
        Pump();
        Step(20);
        Step(200);
        EXPECT_EQ(tank->waypointCount, 0) << "the move onto the roadblock was taken";
    }
}
