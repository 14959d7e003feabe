// A player's tank in a shipped battle, told to fire on enemy infantry as the player tells it (the
// Target key, a click on the men), takes them on with its main gun and asks nothing. The question
// the battle screen keeps for a battle whose main-gun option is off (no step of the game turns it
// off) opens over the same order and takes its answer by key or by click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/Folders.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "shell/BattlePopupMenu.h"
#include "shell/BattleViewPane.h"
#include "support/ScriptedInput.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

class ShippedMainGunTest : public ShippedGameFixture {
  protected:
    // The battle of tanks and infantry, loaded from the list and opened as the screens open it
    // for one player on the Allied side (the side's plate, one player, the briefings), without fog
    // of war; GO ends the set-up and the first orders phase opens.
    void OpenRidge()
    {
        Game& game = StartToMainScreen();
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        const Shipped* ridge = ShippedNamed("Ostrand Ridge");
        ASSERT_NE(ridge, nullptr);
        ASSERT_TRUE(LoadAsFromTheList(game, ridge->path));
        game.HandleCommand(110);
        game.HandleCommand(111);
        for (int i = 0; i < 3 && !(gBattle && gBattle->controlPanel); ++i)
            game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        game.SetFogOfWar(0);
        Step(10);
        const Rect go = gBattle->ordersPane->GetBounds();
        Click(go.left + 6 + 44, go.top + 42 + 20);
        Pump();
        for (int i = 0; i < 10; ++i)
            Step(20);
        ASSERT_FALSE(gBattle->inSetup);
    }
    // The player's tank with a main gun and a machine gun to turn to, and the enemy infantry
    // nearest it within its reach.
    bool FindTankAndMen(Battle& battle, VehicleUnit** tank, Unit** men)
    {
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* vehicle = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i)));
            if (!vehicle || !vehicle->active || !vehicle->IsLocalPlayers() || !vehicle->HasWeapon(0) ||
                !vehicle->HasUsableSecondary())
                continue;
            float best = 1e9f;
            Unit* nearest = nullptr;
            for (int j = 0; j < units.Count(); ++j) {
                auto* other = static_cast<Unit*>(units.GetAt(j));
                if (other->kind != Unit::kInfantry || !other->active || other->side == vehicle->side ||
                    other->IsPassenger(false))
                    continue;
                const float d = std::hypot(other->x - vehicle->x, other->y - vehicle->y);
                if (d < best && vehicle->IsWithinWeaponRange(d, 0, 1.0f)) {
                    best = d;
                    nearest = other;
                }
            }
            if (nearest) {
                *tank = vehicle;
                *men = nearest;
                return true;
            }
        }
        return false;
    }
    // A point of the screen where the pointer lies on the men (on one of their figures), found
    // as the pointer finds them: by the view's own pick.
    static bool PointOnTheMen(Battlefield& map, Unit& men, int32_t* px, int32_t* py)
    {
        auto* view = static_cast<BattleViewPane*>(map.ViewPane());
        int32_t sx = 0, sy = 0;
        men.GetScreenPosition(&sx, &sy);
        for (int r = 0; r <= 24; r += 2) {
            for (int dy = -r; dy <= r; dy += 2) {
                for (int dx = -r; dx <= r; dx += 2) {
                    if (std::max(std::abs(dx), std::abs(dy)) != r)
                        continue;
                    map.MarkerEnabled(true);
                    view->PickAt(sx + dx, sy + dy);
                    const bool hit = map.MarkerUnit() == &men;
                    map.MarkerEnabled(false);
                    if (hit) {
                        *px = sx + dx;
                        *py = sy + dy;
                        return true;
                    }
                }
            }
        }
        return false;
    }
    // The fire order as the player gives it: the tank selected, the Target key, then a click on
    // the men with the camera looking at them.
    void OrderFireOn(Battle& battle, VehicleUnit& tank, Unit& men)
    {
        Battlefield& map = *battle.GetBattlefield();
        const float a = std::atan2(men.y - tank.y, men.x - tank.x);
        for (SideNumber side : kSideNumbers)
            map.SetCamera(side, men.x - 60.0f * std::cos(a), men.y - 60.0f * std::sin(a), a, 2);
        map.InvalidateView();
        battle.SelectUnit(&tank);
        Type('t');
        Pump();
        Step(20);
        ASSERT_EQ(gGame->ScreenMode(), 4) << "the Target key plots a target";
        app().DrawFrame();
        int32_t sx = 0, sy = 0;
        ASSERT_TRUE(PointOnTheMen(map, men, &sx, &sy));
        scripted::Move(sx, sy);
        Pump();
        Step(20);
        Click(sx, sy);
        Pump();
        Step(20);
        ASSERT_EQ(tank.target, &men);
    }
};

} // namespace

TEST_F(ShippedMainGunTest, APlayersTankTakesOnInfantryWithItsGunUnasked)
{
    ASSERT_NO_FATAL_FAILURE(OpenRidge());
    Battle& battle = *gBattle;
    VehicleUnit* tank = nullptr;
    Unit* men = nullptr;
    ASSERT_TRUE(FindTankAndMen(battle, &tank, &men));
    ASSERT_NO_FATAL_FAILURE(OrderFireOn(battle, *tank, *men));
    EXPECT_EQ(tank->engage, 1);
    EXPECT_FALSE(battle.GetBattlefield()->IsMenuOpen());
    EXPECT_EQ(gGame->ScreenMode(), 0);
}

TEST_F(ShippedMainGunTest, WithTheOptionOffTheFireOrderIsPutAsAQuestionAnsweredByKeyOrClick)
{
    ASSERT_NO_FATAL_FAILURE(OpenRidge());
    Battle& battle = *gBattle;
    Battlefield& map = *battle.GetBattlefield();
    VehicleUnit* tank = nullptr;
    Unit* men = nullptr;
    ASSERT_TRUE(FindTankAndMen(battle, &tank, &men));
    battle.mainGunOption = 0;

    // Asked: the gun holds until the player answers. A click on Y lets it fire.
    ASSERT_NO_FATAL_FAILURE(OrderFireOn(battle, *tank, *men));
    auto* question = dynamic_cast<YesNoMenu*>(map.OpenMenu());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->subject, tank);
    EXPECT_EQ(question->HeaderPicture(), 2);
    ASSERT_EQ(question->RowCount(), 2);
    EXPECT_EQ(question->CodeAt(0), 51);
    EXPECT_EQ(question->CodeAt(1), 52);
    EXPECT_EQ(tank->engage, 0);
    const Rect bounds = question->GetBounds();
    Click(bounds.left + 60, bounds.top + 20 + 10);
    Pump();
    Step(20);
    EXPECT_FALSE(map.IsMenuOpen());
    EXPECT_EQ(tank->engage, 1);

    // Asked again; N typed keeps the gun silent (the letter answers the question, not the orders
    // menu's hold-fire row).
    ASSERT_NO_FATAL_FAILURE(OrderFireOn(battle, *tank, *men));
    ASSERT_NE(dynamic_cast<YesNoMenu*>(map.OpenMenu()), nullptr);
    Type('n');
    Pump();
    Step(20);
    EXPECT_FALSE(map.IsMenuOpen());
    EXPECT_FALSE(tank->HoldsFire());
    EXPECT_EQ(tank->engage, 0);
    EXPECT_EQ(tank->target, men);

    // The computer's orders and every unit's own choices in the minute ask nothing.
    PlayMinuteAgainstTheComputer(battle, kAlliedSide);
    EXPECT_FALSE(map.IsMenuOpen());
}
