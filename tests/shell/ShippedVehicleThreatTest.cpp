// A vehicle's crew reacts to the enemy it sees in the shipped battle as the player meets it: the
// half-track the player sends up Ostrand Ridge's road with its squad aboard backs off the road to
// ground the German armour cannot observe, the player's path replaced by its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "map/Battlefield.h"
#include "shell/Game.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"

namespace {

constexpr const char* kRoadBattle = "Ostrand Ridge";
constexpr int32_t kHalfTrackType = 26;
// The menu's Move for a vehicle: the order that watches for danger on the way.
constexpr int32_t kVehicleMoveCode = 26;
// The main road runs from (0, 450) to (1200, 460); the second platoon's half-track stands on it.
float RoadY(float x)
{
    return 450.0f + x / 120.0f;
}
constexpr float kUpTheRoad = 150.0f;
// A 20-m cell of road is well inside this distance from its centre line.
constexpr float kOffTheRoad = 20.0f;

class ShippedVehicleThreatTest : public ShippedGameFixture {
  protected:
    // Loaded from the list for one player on the Allied side against the computer, the seed
    // drawn after loading; the computer's set-up done and the first orders phase begun.
    Battle* Open(Game& game, uint32_t seed)
    {
        const Shipped* shipped = ShippedNamed(kRoadBattle);
        EXPECT_NE(shipped, nullptr);
        if (!shipped)
            return nullptr;
        OpenAgainstTheComputer(game, shipped->path, kAlliedSide.Value(), seed);
        if (!gBattle)
            return nullptr;
        gBattle->RunComputerTurn(kAxisSide.Value());
        gBattle->LeaveSetup();
        return gBattle;
    }

    // The German assault guns still in the fight.
    static int AssaultGunsInTheFight(Battle& battle)
    {
        constexpr int32_t kStugIIIG = 4;
        int n = 0;
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind == Unit::kVehicle && unit->typeIndex == kStugIIIG && unit->active &&
                unit->IsEffective())
                ++n;
        }
        return n;
    }

    // The half-track on the road with a squad aboard.
    static Unit* HalfTrackOnTheRoad(Battle& battle)
    {
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind == Unit::kVehicle && unit->typeIndex == kHalfTrackType && unit->passengers[0] &&
                std::fabs(unit->y - RoadY(unit->x)) < kOffTheRoad)
                return unit;
        }
        return nullptr;
    }

    // How many of the enemy's vehicles in the fight can observe the point (see it, within their
    // main gun's reach).
    static int ObservingVehicles(Battle& battle, const Unit& unit, float px, float py)
    {
        int observing = 0;
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* enemy = static_cast<Unit*>(units.GetAt(i));
            if (enemy->kind == Unit::kVehicle && enemy->active && enemy->side != unit.side &&
                enemy->IsPointInFireRange(px, py, 1))
                ++observing;
        }
        return observing;
    }

    // The player's order from the unit's menu, its one waypoint clicked on the map.
    static void Order(Battle& battle, Unit* unit, int32_t code, float px, float py)
    {
        Battlefield& map = *battle.GetBattlefield();
        battle.SelectUnit(unit);
        map.ApplyMenuOrder(code, 0);
        map.cursorUnit = nullptr;
        map.cursorPoint[0] = px;
        map.cursorPoint[1] = py;
        map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
        map.PlaceWaypoint(true);
        gBattleShell->SetScreenMode(kScreenModeNone);
        battle.SelectUnit(nullptr);
    }
};

} // namespace

// The half-track ordered Move 150 m up the road in the first minute sees the assault guns on the
// ridge, against which it has nothing: it does not go up the road but backs off it to its right, to
// ground the assault gun it fled cannot observe, and stands there with no path left, its squad still
// aboard. Whether the crew flees is itself a draw against what its own fire could do, so a seed
// may see it stay and go on hull-down instead: in all seeds but one at most it keeps off the road,
// in every seed with its squad, and in most it stands in cover by the minute's end.
TEST_F(ShippedVehicleThreatTest, AHalfTrackSentUpTheRoadWithMoveBacksOffToCoverTheArmourCannotSee)
{
    Game& game = StartToMainScreen();
    Minimise();
    int inCover = 0;
    int offTheRoad = 0;
    for (const uint32_t seed : {2718u, 1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Battle* opened = Open(game, seed);
        ASSERT_NE(opened, nullptr);
        Battle& battle = *opened;
        Unit* halfTrack = HalfTrackOnTheRoad(battle);
        ASSERT_NE(halfTrack, nullptr);
        auto* squad = dynamic_cast<InfantryUnit*>(halfTrack->passengers[0]);
        ASSERT_NE(squad, nullptr);
        const float x0 = halfTrack->x;
        const int observedOnTheRoad = ObservingVehicles(battle, *halfTrack, x0, halfTrack->y);
        ASSERT_GT(observedOnTheRoad, 0) << "the German armour sees the road";
        Order(battle, halfTrack, kVehicleMoveCode, x0 + kUpTheRoad, RoadY(x0 + kUpTheRoad));
        ASSERT_EQ(halfTrack->waypointCount, 1);

        PlayMinuteAgainstTheComputer(battle, kAlliedSide);

        // It did not go up the road, and stands off it, to its right.
        if (halfTrack->x < x0 + kUpTheRoad / 2.0f && halfTrack->y < RoadY(halfTrack->x) - kOffTheRoad)
            ++offTheRoad;
        EXPECT_EQ(squad->carrier, halfTrack);
        // Where the escape has run its course within the minute, the vehicle stands where fewer of
        // the enemy's vehicles see it; one still backing off, or whose enemy has moved since, is
        // counted apart.
        if (halfTrack->waypointCount == 0 &&
            ObservingVehicles(battle, *halfTrack, halfTrack->x, halfTrack->y) < observedOnTheRoad)
            ++inCover;
    }
    EXPECT_GE(offTheRoad, 6) << "of 7 seeds, it backed off the road";
    EXPECT_GE(inCover, 4) << "of 7 seeds, it stood in cover from the armour it fled";
}

// Sent up the road with Move again whenever it stands without a path, the same half-track carries
// on at some minute under Hull Down, an order the player never gave: its crew, seeing an assault gun
// that is no reason to flee, turns the Move into Hull Down when the gun would hurt it head-on.
// Within four minutes, in all but at most one seed whose assault guns are still in the fight when
// it goes on again (one whose guns are knocked out first leaves it no reason to; a gun seen turning
// its hull aims as one on the move, and may be no threat when the half-track looks); most seeds
// keep them.
TEST_F(ShippedVehicleThreatTest, AHalfTrackSentUpTheRoadWithMoveAgainGoesOnHullDown)
{
    constexpr int32_t kHullDownOrder = 13;
    constexpr int kMinutes = 4;
    Game& game = StartToMainScreen();
    Minimise();
    int seedsWithGuns = 0;
    int seedsHullDown = 0;
    for (const uint32_t seed : {2718u, 1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Battle* opened = Open(game, seed);
        ASSERT_NE(opened, nullptr);
        Battle& battle = *opened;
        Unit* halfTrack = HalfTrackOnTheRoad(battle);
        ASSERT_NE(halfTrack, nullptr);
        const float goalX = halfTrack->x + kUpTheRoad;
        int hullDownAt = 0;
        bool gunsLeft = true;
        for (int minute = 1; minute <= kMinutes && hullDownAt == 0 && gunsLeft; ++minute) {
            if (halfTrack->waypointCount == 0)
                Order(battle, halfTrack, kVehicleMoveCode, goalX, RoadY(goalX));
            PlayMinuteAgainstTheComputer(battle, kAlliedSide);
            if (halfTrack->waypointCount > 0 && halfTrack->waypoints[0].orderType == kHullDownOrder)
                hullDownAt = minute;
            gunsLeft = AssaultGunsInTheFight(battle) > 0;
        }
        if (hullDownAt == 0 && !gunsLeft) {
            std::printf("seed %u: the assault guns were knocked out first\n", seed);
            continue;
        }
        ++seedsWithGuns;
        if (hullDownAt > 0)
            ++seedsHullDown;
        else
            std::printf("seed %u: still on the Move with the assault guns in the fight\n", seed);
    }
    EXPECT_GE(seedsHullDown, seedsWithGuns - 1)
        << "of " << seedsWithGuns << " seeds with the guns in the fight";
    EXPECT_GE(seedsWithGuns, 5) << "of 7 seeds, the assault guns stayed in the fight";
}

// A vehicle's escape search judges an enemy gun team's reach by the type the vehicle's side has
// made it out to be: a team not yet identified (made out below level 3) is taken for a generic
// team with no weapon and reaches nothing; an identified one reaches as far as its own weapon. The
// levels are the game's own spotting's, over the first minutes of Ostrand Ridge, where the gun and
// mortar teams stay unidentified (an identified one, where the play brings it, is held to its own
// weapon's reach); the point asked
// is one the team sees, 10 m before it, well within any weapon's reach.
TEST_F(ShippedVehicleThreatTest, AGunTeamReachesOnlyAsFarAsTheEnemyHasMadeItOut)
{
    Game& game = StartToMainScreen();
    Minimise();
    int unidentified = 0;
    int identified = 0;
    for (const uint32_t seed : {2718u, 1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Battle* opened = Open(game, seed);
        ASSERT_NE(opened, nullptr);
        Battle& battle = *opened;
        for (int minute = 1; minute <= 3 && !battle.IsOver(); ++minute) {
            PlayMinuteAgainstTheComputer(battle, kAlliedSide);
            ObjectList& units = battle.UnitList();
            for (int i = 0; i < units.Count(); ++i) {
                auto* team = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
                if (!team || !team->active || team->Type().category != 0 ||
                    team->Type().weapon == static_cast<uint32_t>(kNoWeapon))
                    continue;
                const float a = team->facing * 0.0174533f;
                const float px = team->x + 10.0f * std::cos(a);
                const float py = team->y + 10.0f * std::sin(a);
                if (!team->CanSeePoint(px, py))
                    continue;
                const bool reaches = team->IsPointInFireRange(px, py, 1);
                if (team->spottedLevel >= 3) {
                    ++identified;
                    EXPECT_TRUE(reaches) << "identified, level " << team->spottedLevel;
                } else {
                    ++unidentified;
                    EXPECT_FALSE(reaches) << "not identified, level " << team->spottedLevel;
                }
            }
        }
    }
    std::printf("gun teams asked: %d identified, %d not\n", identified, unidentified);
    EXPECT_GT(unidentified, 0);
}
