// A forward observer of a shipped battle, told by the player to fire on a point he can see, brings
// the barrage down once the guns' call-in time has run: the ranging rounds he calls for on the way
// do not hold the guns back; once down, the barrage goes on falling at the battery's pace.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/UnitNearPoint.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"

namespace {

constexpr float kStep = 0.025f;
constexpr int kStepsPerMinute = 2400;

class ShippedSpotterBarrageTest : public ShippedGameFixture, public testing::WithParamInterface<const char*> {
  protected:
    // The shipped battle, loaded from the list for one player on the Axis side against the
    // computer, the computer's set-up made for both sides and the first minute's orders open.
    Battle& OpenForThePlayer(const std::string& name, uint32_t seed = 2718)
    {
        Game& game = gGame ? *gGame : StartToMainScreen();
        const Shipped* shipped = ShippedNamed(name);
        EXPECT_NE(shipped, nullptr) << name;
        OpenAgainstTheComputer(game, shipped->path, 0, seed);
        PlayBothSides(*gBattle, 0);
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

// The area-fire order, given as the player gives it: the menu's order, then the point.
void OrderFireOn(Battle& battle, InfantryUnit& spotter, float x, float y)
{
    Battlefield& map = *Battlefield::Current();
    battle.selectedUnit = &spotter;
    map.ApplyMenuOrder(38, 0);
    map.cursorUnit = nullptr;
    map.cursorPoint[0] = x;
    map.cursorPoint[1] = y;
    map.AssignTarget();
}

// The player's 10.5 cm observer told to fire on enemy ground he sees, as the player tells him;
// none (with the reason reported) when the battle has no such observer or point.
InfantryUnit* ObserverFiringOnTheEnemy(Battle& battle)
{
    InfantryUnit* spotter = PlayersSpotter(battle, 263);
    float px = 0.0f;
    float py = 0.0f;
    if (!spotter || !PointToFireOn(battle, *spotter, &px, &py)) {
        ADD_FAILURE() << "no observer of type 263, or no enemy ground he sees";
        return nullptr;
    }
    OrderFireOn(battle, *spotter, px, py);
    return spotter;
}

// One time the guns fired during a computed minute: the step of the battle it was seen at (to
// the second the unit's recorded states keep) and how many rounds left them.
struct Salvo {
    int step = 0;
    int rounds = 0;
};

// The rounds the spotter's guns fired in the minute just computed, read from his recorded states.
void CollectSalvos(Battle& battle, Unit& spotter, int minute, std::vector<Salvo>* salvos)
{
    ObjectList& events = battle.EventList();
    int last = -1;
    for (int i = 0; i < events.Count(); ++i) {
        auto* event = static_cast<BattleEvent*>(events.GetAt(i));
        if (event->kind != BattleEvent::EventUnitState || event->snapshot.unit != &spotter)
            continue;
        const int left = event->snapshot.ammunition[0];
        if (last > left)
            salvos->push_back({minute * kStepsPerMinute + event->dueStep, last - left});
        last = left;
    }
}

// The smoke marks laid in the minute just computed within a barrage's spread of the point.
int SmokeMarksNear(Battle& battle, float x, float y)
{
    ObjectList& events = battle.EventList();
    int marks = 0;
    for (int i = 0; i < events.Count(); ++i) {
        auto* event = static_cast<BattleEvent*>(events.GetAt(i));
        if (event->kind == BattleEvent::EventMarkAdded && std::hypot(event->x - x, event->y - y) < 200.0f)
            ++marks;
    }
    return marks;
}

} // namespace

// The player picks the smoke row from his observer's menu by its letter and clicks enemy ground:
// when the call-in time has run the battery's smoke rounds come down there, not its shells.
TEST_P(ShippedSpotterBarrageTest, TheObserversSmokeCallBringsDownSmoke)
{
    Battle& battle = OpenForThePlayer(GetParam());
    InfantryUnit* spotter = PlayersSpotter(battle, 263);
    float px = 0.0f;
    float py = 0.0f;
    ASSERT_NE(spotter, nullptr);
    ASSERT_TRUE(PointToFireOn(battle, *spotter, &px, &py));
    Battlefield& map = *Battlefield::Current();
    battle.SelectUnit(spotter);
    map.OpenOrdersMenu(1);
    ASSERT_TRUE(map.IsMenuOpen());
    gGame->HandleKey('k', 0, 0);
    ASSERT_FALSE(map.IsMenuOpen());
    map.cursorUnit = nullptr;
    map.cursorPoint[0] = px;
    map.cursorPoint[1] = py;
    map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
    map.GetBattleView()->MouseUp(0, 0, false);
    gGame->SetScreenMode(0);
    battle.SelectUnit(nullptr);
    ASSERT_TRUE(spotter->areaTarget);
    ASSERT_EQ(spotter->smokeFire, 1);

    // The enemy holds where it set up, as above; the minutes run until the barrage has come down.
    const uint16_t rounds = spotter->ammunition[0];
    const int landing = static_cast<int>(std::ceil(spotter->aimTime / (kStep * kStepsPerMinute)));
    int marks = 0;
    for (int minute = 1; minute <= landing + 1; ++minute) {
        battle.RunActionPhase(true, false);
        // The guns are laid on the point with the observer's aim error.
        marks += SmokeMarksNear(battle, px + spotter->spotterMarkX, py + spotter->spotterMarkY);
        EndTheComputedMinute(battle);
    }
    ASSERT_GT(rounds - spotter->ammunition[0], 3) << "the barrage came down";
    EXPECT_GT(marks, 0);
}

TEST_P(ShippedSpotterBarrageTest, ThePlayersObserverBringsTheBarrageDownAfterTheCallInTime)
{
    // The enemy holds where it set up, but its fire may still land by the observer and shake him
    // off his call before his time runs out: that is play, not what is measured here, and the
    // seed (set after loading) is passed over for the next.
    int measured = 0;
    int shaken = 0;
    for (const uint32_t seed : {2718u, 1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Battle& battle = OpenForThePlayer(GetParam(), seed);
        InfantryUnit* spotter = ObserverFiringOnTheEnemy(battle);
        ASSERT_NE(spotter, nullptr);
        ASSERT_TRUE(spotter->areaTarget);
        const float callIn = spotter->aimTime;
        ASSERT_GT(callIn, 60.0f);
        const uint16_t rounds = spotter->ammunition[0];

        // The call-in time counts down a step at a time and the call stands while it runs; the
        // minute in which it runs out brings the barrage: more rounds than the three ranging rounds
        // at most.
        const int minutes = static_cast<int>(std::ceil(callIn / (kStep * kStepsPerMinute)));
        bool standing = true;
        for (int minute = 1; minute <= minutes; ++minute) {
            battle.RunActionPhase(true, false);
            EndTheComputedMinute(battle);
            if (spotter->stress > 0.0f) {
                standing = false;
                break;
            }
            if (minute < minutes) {
                EXPECT_TRUE(spotter->areaTarget) << "minute " << minute;
            }
        }
        if (!standing) {
            ++shaken;
            continue;
        }
        EXPECT_TRUE(spotter->areaTarget);
        EXPECT_EQ(spotter->aimTime, 0.0f) << "called in " << callIn << " s, " << minutes << " minutes";
        EXPECT_GT(rounds - spotter->ammunition[0], 3) << "called in " << callIn << " s";
        ++measured;
        break;
    }
    EXPECT_EQ(measured, 1) << shaken << " seeds where fire shook the observer off his call";
}

// A battery of field howitzers fires a few rounds a gun each minute: once the barrage is down, each
// salvo brings one round from each of the four guns, and the next salvo follows within the minute,
// until the guns' rounds are spent.
TEST_P(ShippedSpotterBarrageTest, OnceDownTheBarrageKeepsFallingSalvoAfterSalvoUntilTheRoundsAreSpent)
{
    // The enemy holds where it set up, as above; the minutes run until the guns fall silent or
    // ten minutes after the barrage came down. A seed whose enemy fire shakes the observer off his
    // call is passed over for the next, as above.
    InfantryUnit* spotter = nullptr;
    std::vector<Salvo> salvos;
    for (const uint32_t seed : {2718u, 1u, 2u, 3u}) {
        Battle& battle = OpenForThePlayer(GetParam(), seed);
        spotter = ObserverFiringOnTheEnemy(battle);
        ASSERT_NE(spotter, nullptr);
        ASSERT_TRUE(spotter->areaTarget);
        const int landing = static_cast<int>(std::ceil(spotter->aimTime / (kStep * kStepsPerMinute)));
        salvos.clear();
        for (int minute = 1; minute <= landing + 10 && spotter->ammunition[0] > 0; ++minute) {
            battle.RunActionPhase(true, false);
            CollectSalvos(battle, *spotter, minute, &salvos);
            EndTheComputedMinute(battle);
            if (minute <= landing && spotter->stress > 0.0f)
                break;
        }
        if (spotter->ammunition[0] == 0)
            break;
    }
    ASSERT_NE(spotter, nullptr);
    // The salvos of the barrage: four rounds (the last may hold what was left); the ranging rounds
    // before it come one at a time.
    std::vector<Salvo> barrage;
    for (const Salvo& salvo : salvos)
        if (salvo.rounds > 1 || !barrage.empty())
            barrage.push_back(salvo);
    ASSERT_FALSE(barrage.empty());
    for (size_t i = 0; i + 1 < barrage.size(); ++i)
        EXPECT_EQ(barrage[i].rounds, 4) << "salvo " << i;
    EXPECT_EQ(spotter->ammunition[0], 0) << barrage.size() << " salvos in ten minutes";
    for (size_t i = 1; i < barrage.size(); ++i)
        EXPECT_LE(barrage[i].step - barrage[i - 1].step, kStepsPerMinute)
            << "salvo " << i << " after " << (barrage[i].step - barrage[i - 1].step) * kStep << " s";
}

// The shipped battles whose Axis side has an observer of a field howitzer battalion.
INSTANTIATE_TEST_SUITE_P(AxisObservers, ShippedSpotterBarrageTest,
                         testing::Values("Wessel Crossing", "Hollin Forest"));
