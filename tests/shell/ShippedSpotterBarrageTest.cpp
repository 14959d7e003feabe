// A forward observer of a shipped battle, told by the player to fire on a point he can see, brings
// the barrage down once the guns' call-in time has run: the ranging rounds he calls for on the way
// do not hold the guns back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/UnitNearPoint.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"

namespace {

constexpr float kStep = 0.025f;
constexpr int kStepsPerMinute = 2400;

class ShippedSpotterBarrageTest : public ShippedGameFixture, public testing::WithParamInterface<const char*> {
  protected:
    // The shipped battle, loaded from the list for one player on the Axis side against the
    // computer, the computer's set-up made for both sides and the first minute's orders open.
    Battle& OpenForThePlayer(const std::string& name)
    {
        Game& game = StartToMainScreen();
        const Shipped* shipped = ShippedNamed(name);
        EXPECT_NE(shipped, nullptr) << name;
        PlayAgainstTheComputer(game, shipped->path, 0);
        return *gBattle;
    }
};

// The player's own forward observer of that type.
InfantryUnit* PlayersSpotter(Battle& battle, int32_t type)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->typeIndex == type && unit->kind == Unit::kInfantry && unit->active &&
            unit->IsLocalPlayers() && unit->IsArtillerySpotter())
            return static_cast<InfantryUnit*>(unit);
    }
    return nullptr;
}

// A point on the enemy's ground that the spotter sees, with none of his own side near it.
bool PointToFireOn(Battle& battle, Unit& spotter, float* px, float* py)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* enemy = static_cast<Unit*>(units.GetAt(i));
        if (enemy->side == spotter.side || !enemy->active || enemy->kind != Unit::kInfantry)
            continue;
        if (spotter.CanSeePoint(enemy->x, enemy->y) && !FindUnitNearPoint(enemy->x, enemy->y, spotter.side)) {
            *px = enemy->x;
            *py = enemy->y;
            return true;
        }
    }
    return false;
}

} // namespace

TEST_P(ShippedSpotterBarrageTest, ThePlayersObserverBringsTheBarrageDownAfterTheCallInTime)
{
    {
        Battle& battle = OpenForThePlayer(GetParam());
        InfantryUnit* spotter = PlayersSpotter(battle, 263);
        ASSERT_NE(spotter, nullptr);
        float px = 0.0f;
        float py = 0.0f;
        ASSERT_TRUE(PointToFireOn(battle, *spotter, &px, &py));

        // The area-fire order, given as the player gives it: the menu's order, then the point.
        Battlefield& map = *Battlefield::Current();
        battle.selectedUnit = spotter;
        map.ApplyMenuOrder(38, 0);
        map.cursorUnit = nullptr;
        map.cursorPoint[0] = px;
        map.cursorPoint[1] = py;
        map.AssignTarget();
        ASSERT_TRUE(spotter->areaTarget);
        const float callIn = spotter->aimTime;
        ASSERT_GT(callIn, 60.0f);
        const uint16_t rounds = spotter->ammunition[0];

        // The call-in time counts down a step at a time and the call stands while it runs; the
        // minute in which it runs out brings the barrage: more rounds than the three ranging rounds
        // at most.
        const int minutes = static_cast<int>(std::ceil(callIn / (kStep * kStepsPerMinute)));
        // The enemy holds where it set up: an enemy sent forward can find the observer and break
        // him before his time runs out, which is play, not what is measured here.
        for (int minute = 1; minute <= minutes; ++minute) {
            battle.RunActionPhase(true, false);
            EndTheComputedMinute(battle);
            if (minute < minutes) {
                EXPECT_TRUE(spotter->areaTarget) << "minute " << minute;
            }
        }
        EXPECT_TRUE(spotter->areaTarget);
        EXPECT_EQ(spotter->aimTime, 0.0f) << "called in " << callIn << " s, " << minutes << " minutes";
        EXPECT_GT(rounds - spotter->ammunition[0], 3) << "called in " << callIn << " s";
    }
}

// The shipped battles whose Axis side has an observer of a field howitzer battalion.
INSTANTIATE_TEST_SUITE_P(AxisObservers, ShippedSpotterBarrageTest,
                         testing::Values("Wessel Crossing", "Hollin Forest"));
