// A British forward observation officer of a shipped battle calls the guns of his field battery,
// eight of them as his data sheet tells: once the barrage is down, each salvo brings a round from
// every gun of the battery, as a four-gun battery's salvo brings four.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/UnitNearPoint.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kFieldBatteryObserver = 54;

class ShippedBritishBarrageTest : public ShippedGameFixture, public testing::WithParamInterface<const char*> {
  protected:
    // The shipped battle for one player on the Allied side against the computer, the set-up made
    // by the computer for both sides and the first minute's orders open.
    Battle& OpenForTheAlliedPlayer(const std::string& name, uint32_t seed = 2718)
    {
        Game& game = gGame ? *gGame : StartToMainScreen();
        const Shipped* shipped = ShippedNamed(name);
        EXPECT_NE(shipped, nullptr) << name;
        OpenAgainstTheComputer(game, shipped->path, 1, seed);
        PlayBothSides(*gBattle, 0);
        return *gBattle;
    }
};

InfantryUnit* BritishPlayersObserver(Battle& battle)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->typeIndex == kFieldBatteryObserver && unit->kind == Unit::kInfantry && unit->active &&
            unit->IsLocalPlayers() && unit->IsArtillerySpotter())
            return static_cast<InfantryUnit*>(unit);
    }
    return nullptr;
}

// Enemy ground the observer sees with none of his own side near it.
bool BritishPointToFireOn(Battle& battle, Unit& spotter, float* px, float* py)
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

// The area-fire order as the player gives it, on enemy ground the observer sees: the menu's
// order, then the point. Whether there was such ground to call the guns down on.
bool CallTheBritishGuns(Battle& battle, InfantryUnit& spotter)
{
    float px = 0.0f;
    float py = 0.0f;
    if (!BritishPointToFireOn(battle, spotter, &px, &py))
        return false;
    Battlefield& map = *Battlefield::Current();
    battle.selectedUnit = &spotter;
    map.ApplyMenuOrder(38, 0);
    map.cursorUnit = nullptr;
    map.cursorPoint[0] = px;
    map.cursorPoint[1] = py;
    map.AssignTarget();
    return true;
}

// The rounds that left the guns at each change of the observer's recorded count, in one minute.
void CollectBritishSalvos(Battle& battle, Unit& spotter, std::vector<int>* salvos)
{
    ObjectList& events = battle.EventList();
    int last = -1;
    for (int i = 0; i < events.Count(); ++i) {
        auto* event = static_cast<BattleEvent*>(events.GetAt(i));
        if (event->kind != BattleEvent::EventUnitState || event->snapshot.unit != &spotter)
            continue;
        const int left = event->snapshot.ammunition[0];
        if (last > left)
            salvos->push_back(last - left);
        last = left;
    }
}

// Minutes enough for a call broken off two or three times and made again before the barrage
// comes down: a call takes four or five minutes to bring the guns in.
constexpr int kMinutesForTheBarrage = 16;

} // namespace

TEST_P(ShippedBritishBarrageTest, EachSalvoBringsARoundFromEveryGunOfTheBattery)
{
    // An observer shot down before his guns come in is the battle's own course: the seeds (each
    // set after loading) are tried in turn until one lets the barrage come down.
    std::vector<int> barrage;
    int calls = 0;
    InfantryUnit* spotter = nullptr;
    int guns = 4;
    for (const uint32_t seed : {2718u, 1u, 2u, 3u, 4u, 5u}) {
        if (barrage.size() > 1)
            break;
        Battle& battle = OpenForTheAlliedPlayer(GetParam(), seed);
        spotter = BritishPlayersObserver(battle);
        ASSERT_NE(spotter, nullptr);
        ASSERT_TRUE(CallTheBritishGuns(battle, *spotter));
        ASSERT_TRUE(spotter->areaTarget);
        // The guns the data sheet names for the observer's battery.
        const InfantryTypeRecord* record = gInfantryTypeTable.Find(spotter->typeIndex);
        ASSERT_NE(record, nullptr);
        guns = record->tubes ? record->tubes : 4;

        // What the enemy does meanwhile is the battle's own: fire that pins the observer breaks his
        // call off before the guns are in, and the player calls them again at the next orders, as
        // often as it takes. The ranging rounds come one at a time before the barrage; once it is
        // down, the minutes run until it lifts or the rounds are spent.
        barrage.clear();
        calls = 1;
        for (int minute = 1; minute <= kMinutesForTheBarrage && spotter->ammunition[0] > 0; ++minute) {
            if (!spotter->areaTarget && barrage.empty() && spotter->active &&
                CallTheBritishGuns(battle, *spotter))
                ++calls;
            battle.RunActionPhase(true, false);
            std::vector<int> salvos;
            CollectBritishSalvos(battle, *spotter, &salvos);
            for (const int rounds : salvos)
                if (rounds > 1 || !barrage.empty())
                    barrage.push_back(rounds);
            EndTheComputedMinute(battle);
            if (!barrage.empty() && !spotter->areaTarget)
                break;
        }
    }
    ASSERT_GT(barrage.size(), 1u) << calls << " calls in " << kMinutesForTheBarrage << " minutes";
    for (size_t i = 0; i + 1 < barrage.size(); ++i)
        EXPECT_EQ(barrage[i], guns) << "salvo " << i << " of a battery of " << guns << " guns";
}

// The shipped battle whose British observer sees enemy ground from where he set up.
INSTANTIATE_TEST_SUITE_P(BritishObservers, ShippedBritishBarrageTest, testing::Values("Hollin Forest"));
