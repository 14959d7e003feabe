// A gun or machine gun that spent a minute firing on a point has ranged onto it. Given its own
// point again in the next orders phase it keeps that ranging, and after a detour to another
// point and back it has it again; on another point it starts afresh, as on any new target.
// The player plots the fire through the orders menu's fire row and a click in the battle view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "../shell/ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "units/Unit.h"

namespace {

class AreaFireRangingTest : public ShippedGameFixture {};

constexpr int32_t kAreaFireOrder = 38;
constexpr float kDegree = 0.017453292f;
// The other point lies at least this far from the first: ranging on one spot says nothing there.
constexpr float kElsewhere = 100.0f;

// A point the unit can watch and reach with its weapon, on rings around it, not within
// kElsewhere of (awayX, awayY); none when no such point is found.
bool WatchedPoint(Unit& unit, float awayX, float awayY, float* px, float* py)
{
    for (const float r : {150.0f, 250.0f, 350.0f})
        for (int k = 0; k < 8; ++k) {
            const float x = unit.x + r * std::cos(static_cast<float>(k) * 45.0f * kDegree);
            const float y = unit.y + r * std::sin(static_cast<float>(k) * 45.0f * kDegree);
            if (std::hypot(x - awayX, y - awayY) < kElsewhere)
                continue;
            if (unit.CanObservePoint(x, y) &&
                unit.IsWithinWeaponRange(unit.DistanceToGroundPoint(x, y), 0, 1.0f)) {
                *px = x;
                *py = y;
                return true;
            }
        }
    return false;
}

// The player selects the unit, takes the fire row of its orders menu by its letter and clicks
// the point in the battle view.
void PlotAreaFire(Game& game, Battle& battle, Battlefield& map, Unit* unit, float px, float py)
{
    battle.SelectUnit(unit);
    map.OpenOrdersMenu(1);
    ASSERT_TRUE(map.IsMenuOpen());
    game.HandleKey('t', 0, 0);
    ASSERT_FALSE(map.IsMenuOpen());
    map.cursorUnit = nullptr;
    map.cursorPoint[0] = px;
    map.cursorPoint[1] = py;
    map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
    map.GetBattleView()->MouseUp(0, 0, false);
    game.SetScreenMode(kScreenModeNone);
    battle.SelectUnit(nullptr);
}

struct Firer {
    Unit* unit;
    float x, y;
};

} // namespace

TEST_F(AreaFireRangingTest, TheTurnsOwnPointKeepsItsRangingAndAnotherStartsAfresh)
{
    Game& game = StartToMainScreen();
    int ranged = 0, unwatched = 0;
    for (const char* name : {"Calder Lane", "Hollin Forest", "Ostrand Ridge"}) {
        const Shipped* shipped = ShippedNamed(name);
        ASSERT_NE(shipped, nullptr) << name;
        for (const int32_t side : {0, 1}) {
            for (const uint32_t seed : {1944u, 7u}) {
                SCOPED_TRACE(testing::Message() << name << ", player on side " << side << ", seed " << seed);
                OpenAgainstTheComputer(game, shipped->path, side, seed);
                ASSERT_FALSE(HasFatalFailure());
                Battle& battle = *gBattle;
                // The player ends the set-up as it stands.
                battle.HandleBattleCommand(9);
                Battlefield& map = *battle.GetBattlefield();
                ObjectList& units = battle.UnitList();
                std::vector<Firer> firers;
                for (int i = 0; i < units.Count(); ++i) {
                    auto* unit = static_cast<Unit*>(units.GetAt(i));
                    float px = 0.0f, py = 0.0f;
                    if (!unit->active || !unit->IsLocalPlayers() || unit->IsArtillerySpotter() ||
                        !unit->IsCommandAllowed(kAreaFireOrder) ||
                        !WatchedPoint(*unit, -1e6f, -1e6f, &px, &py))
                        continue;
                    ASSERT_NO_FATAL_FAILURE(PlotAreaFire(game, battle, map, unit, px, py));
                    if (unit->areaTarget && !unit->target)
                        firers.push_back({unit, px, py});
                }
                PlayMinuteAgainstTheComputer(battle, SideNumber(side));
                for (const Firer& f : firers) {
                    Unit* unit = f.unit;
                    // Still on its point at the new turn's start, with the ranging it reached there.
                    if (!unit->active || !unit->areaTarget || unit->areaX != f.x || unit->areaY != f.y)
                        continue;
                    const int reached = unit->aimCounter;
                    if (reached == 0)
                        continue;
                    // A unit that has lost sight of its point in the minute (moved off, or lost the
                    // headquarters that watched it) cannot be given it again: no fire order on it
                    // is taken, and ranging does not come into it.
                    if (!unit->CanObservePoint(f.x, f.y) ||
                        !unit->IsWithinWeaponRange(unit->DistanceToGroundPoint(f.x, f.y), 0, 1.0f)) {
                        ++unwatched;
                        continue;
                    }
                    ++ranged;
                    SCOPED_TRACE(testing::Message()
                                 << "unit " << unit->rosterNumber << " ranged to " << reached);
                    ASSERT_EQ(unit->turnStartAimCounter, reached);
                    ASSERT_NO_FATAL_FAILURE(PlotAreaFire(game, battle, map, unit, f.x, f.y));
                    EXPECT_EQ(unit->aimCounter, reached) << "the same point again";
                    float ox = 0.0f, oy = 0.0f;
                    if (!WatchedPoint(*unit, f.x, f.y, &ox, &oy))
                        continue;
                    ASSERT_NO_FATAL_FAILURE(PlotAreaFire(game, battle, map, unit, ox, oy));
                    ASSERT_TRUE(unit->areaTarget);
                    EXPECT_EQ(unit->aimCounter, 0)
                        << "another point, " << std::hypot(ox - f.x, oy - f.y) << " m off";
                    ASSERT_NO_FATAL_FAILURE(PlotAreaFire(game, battle, map, unit, f.x, f.y));
                    EXPECT_EQ(unit->aimCounter, reached) << "back on the turn's own point";
                }
            }
        }
    }
    // The battles give the rule its cases: units that ranged onto their points in the minute.
    EXPECT_GE(ranged, 20);
    std::printf("%d units ranged onto a point they still watch, %d lost sight of theirs\n", ranged,
                unwatched);
}
