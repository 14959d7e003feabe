// An observer's orders menu offers the smoke row only when his battery carries smoke rounds at the
// battle's date: in Wessel Crossing the Allied player has a 25-pounder observer, whose battery
// fires smoke, and a 5.5-inch observer, whose battery has none.
#include <gtest/gtest.h>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "shell/BattlePopupMenu.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "units/Unit.h"

namespace {

class ShippedSmokeRowTest : public ShippedGameFixture {};

constexpr int32_t kSmokeRow = 44;
// The screen mode in which the player clicks the point of a fire order.
constexpr int32_t kPlottingAreaFire = 4;

// The local player's unit of the infantry type, or none.
Unit* PlayersUnitOfType(Battle& battle, int32_t type)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kInfantry && unit->typeIndex == type && unit->active &&
            unit->IsLocalPlayers())
            return unit;
    }
    return nullptr;
}

bool MenuHasRow(const BattlePopupMenu& menu, int32_t code)
{
    for (int i = 0; i < menu.RowCount(); ++i)
        if (menu.CodeAt(i) == code)
            return true;
    return false;
}

} // namespace

TEST_F(ShippedSmokeRowTest, OnlyAnObserverWhoseBatteryCarriesSmokeIsOfferedTheSmokeRow)
{
    Game& game = StartToMainScreen();
    const Shipped* shipped = ShippedNamed("Wessel Crossing");
    ASSERT_NE(shipped, nullptr);
    // One player on the Allied side (side number 1); the computer sets up both sides.
    OpenAgainstTheComputer(game, shipped->path, 1, 2718);
    PlayBothSides(*gBattle, 0);
    Battle& battle = *gBattle;
    Battlefield& map = *Battlefield::Current();
    struct Case {
        int32_t type;
        const char* battery;
        bool smoke;
    } cases[] = {{54, "25-pounder", true}, {55, "5.5-inch", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.battery);
        Unit* spotter = PlayersUnitOfType(battle, c.type);
        ASSERT_NE(spotter, nullptr);
        ASSERT_TRUE(spotter->IsArtillerySpotter());
        battle.SelectUnit(spotter);
        map.OpenOrdersMenu(1);
        ASSERT_TRUE(map.IsMenuOpen());
        EXPECT_EQ(MenuHasRow(*map.OpenMenu(), kSmokeRow), c.smoke);
        // The fire row stays for both: the heavy battery fires its shells where the player asks.
        EXPECT_TRUE(MenuHasRow(*map.OpenMenu(), 38));
        // The row's letter, as the player types it.
        gGame->HandleKey('k', 0, 0);
        EXPECT_FALSE(map.IsMenuOpen());
        EXPECT_EQ(game.ScreenMode() == kPlottingAreaFire, c.smoke);
        if (c.smoke) {
            // The point clicked takes the smoke call.
            const float px = spotter->x + (spotter->side.IsAxis() ? -300.0f : 300.0f);
            const float py = spotter->y;
            map.cursorUnit = nullptr;
            map.cursorPoint[0] = px;
            map.cursorPoint[1] = py;
            map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
            map.GetBattleView()->MouseUp(0, 0, false);
            game.SetScreenMode(0);
        }
        EXPECT_EQ(spotter->smokeFire, c.smoke ? 1 : 0);
        battle.SelectUnit(nullptr);
    }
}
