// The armoured infantry of the shipped battle that says its squads ride half-tracks starts the
// battle aboard them, rides with them, and gets down to fight when the computer plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "shell/BattlePopupMenu.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr const char* kRidersBattle = "Ostrand Ridge";
// The shipped rows: the armoured infantry squad and the M3A1 half-track.
constexpr int32_t kRiderSquadType = 21;
constexpr int32_t kRiderHalfTrackType = 26;
// Three platoons, one half-track each; a half-track seats one squad of twelve.
constexpr int kSeatedRiders = 3;

// The battle's armoured infantry squads.
std::vector<InfantryUnit*> ArmouredSquads(Battle& battle)
{
    std::vector<InfantryUnit*> squads;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kInfantry && unit->typeIndex == kRiderSquadType)
            squads.push_back(dynamic_cast<InfantryUnit*>(unit));
    }
    return squads;
}

// The squads riding a half-track that seats them, each where its half-track stands.
std::vector<InfantryUnit*> SeatedRiders(Battle& battle)
{
    std::vector<InfantryUnit*> riders;
    for (InfantryUnit* squad : ArmouredSquads(battle)) {
        Unit* carrier = squad ? squad->carrier : nullptr;
        if (!carrier || carrier->kind != Unit::kVehicle || carrier->typeIndex != kRiderHalfTrackType)
            continue;
        EXPECT_TRUE(carrier->passengers[0] == squad || carrier->passengers[1] == squad);
        EXPECT_EQ(squad->x, carrier->x);
        EXPECT_EQ(squad->y, carrier->y);
        riders.push_back(squad);
    }
    return riders;
}

// The computer's set-up for the Axis, then the end of the set-up: the first orders phase.
void ToTheFirstOrders(Battle& battle)
{
    battle.RunComputerTurn(kAxisSide.Value());
    battle.LeaveSetup();
}

class ShippedRidersTest : public ShippedGameFixture {
  protected:
    // A fresh game taken to its main screen, its window minimised, then the shipped battle loaded
    // from the list as the play command takes it, for one player on the Allied side against the
    // computer, its battle screen open and no screen mode set yet.
    Battle* Open(uint32_t seed = 2718)
    {
        Game& game = StartToMainScreen();
        Minimise();
        const Shipped* shipped = ShippedNamed(kRidersBattle);
        EXPECT_NE(shipped, nullptr);
        if (!shipped)
            return nullptr;
        OpenAgainstTheComputer(game, shipped->path, kAlliedSide.Value(), seed);
        return gBattle;
    }
};

} // namespace

// Loaded from the list as the game loads it, each of the three platoons has a squad aboard its
// own half-track, one squad to a half-track.
TEST_F(ShippedRidersTest, TheArmouredInfantryStartsAboardItsHalfTracks)
{
    Battle* battle = Open();
    ASSERT_NE(battle, nullptr);
    const std::vector<InfantryUnit*> riders = SeatedRiders(*battle);
    ASSERT_EQ(riders.size(), static_cast<size_t>(kSeatedRiders));
    std::map<Unit*, int> perHalfTrack;
    for (InfantryUnit* rider : riders)
        ++perHalfTrack[rider->carrier];
    EXPECT_EQ(perHalfTrack.size(), static_cast<size_t>(kSeatedRiders));
}

// The player drives a half-track 150 m east with its squad left without orders: the squad stays
// aboard and comes along, standing where the half-track stands at the end of each minute. A
// half-track knocked out by the computer's fire takes the case with it: seeds are tried in turn
// until one half-track lives through both minutes, those where it did not are counted apart.
TEST_F(ShippedRidersTest, ASquadLeftAboardGoesWhereItsHalfTrackGoes)
{
    int carried = 0, knockedOut = 0;
    for (const uint32_t seed : {2718u, 1944u, 11u, 23u, 37u, 41u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Shutdown();
        GameFixture::Open(800, 600);
        shipped_ = CopyShipped(programDir_.Path());
        Battle* opened = Open(seed);
        ASSERT_NE(opened, nullptr);
        Battle& battle = *opened;
        ToTheFirstOrders(battle);
        const std::vector<InfantryUnit*> riders = SeatedRiders(battle);
        ASSERT_FALSE(riders.empty());
        InfantryUnit* rider = riders.front();
        Unit* halfTrack = rider->carrier;
        const float x0 = halfTrack->x;
        const float y0 = halfTrack->y;
        Battlefield& map = *battle.GetBattlefield();
        battle.SelectUnit(halfTrack);
        map.ApplyMenuOrder(20, 0);
        map.cursorUnit = nullptr;
        map.cursorPoint[0] = x0 + 150.0f;
        map.cursorPoint[1] = y0;
        map.cursorPoint[2] = static_cast<float>(map.GroundHeight(x0 + 150.0f, y0));
        map.PlaceWaypoint(true);
        gBattleShell->SetScreenMode(kScreenModeNone);
        battle.SelectUnit(nullptr);
        ASSERT_GT(halfTrack->waypointCount, 0);
        bool lived = true;
        for (int minute = 1; minute <= 2; ++minute) {
            PlayMinuteAgainstTheComputer(battle, kAlliedSide);
            if (!halfTrack->active) {
                lived = false;
                break;
            }
            ASSERT_EQ(rider->carrier, halfTrack) << "minute " << minute;
            EXPECT_EQ(rider->x, halfTrack->x) << "minute " << minute;
            EXPECT_EQ(rider->y, halfTrack->y) << "minute " << minute;
        }
        if (!lived) {
            std::printf("seed %u: half-track knocked out, at %.1f m from its start\n", seed,
                        std::hypot(halfTrack->x - x0, halfTrack->y - y0));
            ++knockedOut;
            continue;
        }
        EXPECT_GT(std::hypot(halfTrack->x - x0, halfTrack->y - y0), 50.0f);
        ++carried;
        break;
    }
    std::printf("a squad carried two minutes after %d seeds whose half-track was knocked out\n", knockedOut);
    EXPECT_EQ(carried, 1) << "some seed lets the half-track live through both minutes";
}

// Played computer against computer, every rider gets down at some minute and fights on foot: it
// leaves the spot where it got down, or takes a target. While it rides it stands where its
// half-track stands.
TEST_F(ShippedRidersTest, RidersGetDownAndFightWhenTheComputerPlaysThem)
{
    Battle* opened = Open();
    ASSERT_NE(opened, nullptr);
    Battle& battle = *opened;
    battle.RunComputerTurn(0);
    battle.RunComputerTurn(1);
    battle.LeaveSetup();
    const std::vector<InfantryUnit*> riders = SeatedRiders(battle);
    ASSERT_EQ(riders.size(), static_cast<size_t>(kSeatedRiders));
    struct Ride {
        int dismountedAt = 0;
        float downX = 0.0f, downY = 0.0f;
        bool fought = false;
    };
    std::map<InfantryUnit*, Ride> rides;
    constexpr int kMinutes = 4;
    for (int minute = 1; minute <= kMinutes; ++minute) {
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.RunActionPhase(true, false);
        EndTheComputedMinute(battle);
        for (InfantryUnit* rider : riders) {
            Ride& ride = rides[rider];
            if (rider->carrier) {
                EXPECT_EQ(rider->x, rider->carrier->x) << "minute " << minute;
                EXPECT_EQ(rider->y, rider->carrier->y) << "minute " << minute;
            } else if (ride.dismountedAt == 0) {
                ride.dismountedAt = minute;
                ride.downX = rider->x;
                ride.downY = rider->y;
            } else if (std::hypot(rider->x - ride.downX, rider->y - ride.downY) > 5.0f || rider->target) {
                ride.fought = true;
            }
        }
    }
    for (InfantryUnit* rider : riders) {
        const Ride& ride = rides[rider];
        EXPECT_GT(ride.dismountedAt, 0);
        EXPECT_TRUE(ride.fought);
    }
}

// In the set-up the player moves a squad off its half-track: chosen from the squad's orders menu,
// the set-up move puts it down on open ground beside the vehicle, where it is let go, and off the
// vehicle's seat; the half-track takes no delay for it, the squad is turned to face as any unit put
// down on the ground, and it stays on foot when the battle starts and the half-track drives away.
TEST_F(ShippedRidersTest, ARiderMovedOffItsHalfTrackInSetUpGetsDownWhereItIsLetGo)
{
    Battle* opened = Open();
    ASSERT_NE(opened, nullptr);
    Battle& battle = *opened;
    ASSERT_TRUE(battle.inSetup);
    const std::vector<InfantryUnit*> riders = SeatedRiders(battle);
    ASSERT_FALSE(riders.empty());
    InfantryUnit* rider = riders.front();
    Unit* halfTrack = rider->carrier;
    Battlefield& map = *battle.GetBattlefield();
    ASSERT_NE(map.GetBattleView(), nullptr);

    battle.SelectUnit(rider);
    map.OpenOrdersMenu(1);
    ASSERT_TRUE(map.IsMenuOpen());
    bool offered = false;
    for (int i = 0; i < map.OpenMenu()->RowCount(); ++i)
        offered = offered || map.OpenMenu()->CodeAt(i) == 57;
    ASSERT_TRUE(offered) << "the squad riding a half-track is offered the set-up move";
    map.OpenMenu()->ItemChosen(57);
    ASSERT_EQ(gBattleShell->ScreenMode(), 9);

    // Let go on open ground 20 m behind the half-track; the vehicle under the pointer is the one it
    // rides, so it is no ride on offer.
    const float px = halfTrack->x - 20.0f;
    const float py = halfTrack->y + 10.0f;
    map.cursorUnit = nullptr;
    map.cursorPoint[0] = px;
    map.cursorPoint[1] = py;
    map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
    map.GetBattleView()->MouseUp(0, 0, false);

    EXPECT_EQ(rider->carrier, nullptr);
    EXPECT_NE(halfTrack->passengers[0], rider);
    EXPECT_NE(halfTrack->passengers[1], rider);
    EXPECT_EQ(rider->x, px);
    EXPECT_EQ(rider->y, py);
    EXPECT_EQ(rider->waypointCount, 0);
    EXPECT_EQ(halfTrack->commandDelay, 0.0f);
    EXPECT_EQ(gBattleShell->ScreenMode(), 10) << "a unit put down on the ground is faced next";
    gBattleShell->SetScreenMode(kScreenModeNone);
    battle.SelectUnit(nullptr);

    // The battle starts and the half-track drives 150 m east: the squad stays on foot where it was.
    ToTheFirstOrders(battle);
    battle.SelectUnit(halfTrack);
    map.ApplyMenuOrder(20, 0);
    map.cursorPoint[0] = halfTrack->x + 150.0f;
    map.cursorPoint[1] = halfTrack->y;
    map.cursorPoint[2] = static_cast<float>(map.GroundHeight(halfTrack->x + 150.0f, halfTrack->y));
    map.PlaceWaypoint(true);
    gBattleShell->SetScreenMode(kScreenModeNone);
    battle.SelectUnit(nullptr);
    PlayMinuteAgainstTheComputer(battle, kAlliedSide);
    EXPECT_EQ(rider->carrier, nullptr);
    EXPECT_LT(std::hypot(rider->x - px, rider->y - py), 10.0f);
    EXPECT_GT(std::hypot(halfTrack->x - px, halfTrack->y - py), 50.0f);
}

// In the set-up the player moves a squad from its half-track onto another one that has room: it
// rides the other one, and the seat it left is free again.
TEST_F(ShippedRidersTest, ARiderMovedOntoAnotherHalfTrackInSetUpLeavesItsSeatFree)
{
    Battle* opened = Open();
    ASSERT_NE(opened, nullptr);
    Battle& battle = *opened;
    const std::vector<InfantryUnit*> riders = SeatedRiders(battle);
    ASSERT_GE(riders.size(), 2u);
    Battlefield& map = *battle.GetBattlefield();
    ASSERT_NE(map.GetBattleView(), nullptr);
    auto letGo = [&](Unit* unit, int32_t code, Unit* under, float px, float py) {
        battle.SelectUnit(unit);
        map.OpenOrdersMenu(1);
        ASSERT_TRUE(map.IsMenuOpen());
        bool offered = false;
        for (int i = 0; i < map.OpenMenu()->RowCount(); ++i)
            offered = offered || map.OpenMenu()->CodeAt(i) == code;
        ASSERT_TRUE(offered) << "row " << code;
        map.OpenMenu()->ItemChosen(code);
        map.cursorUnit = under;
        map.cursorPoint[0] = px;
        map.cursorPoint[1] = py;
        map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
        map.GetBattleView()->MouseUp(0, 0, false);
        map.cursorUnit = nullptr;
        gBattleShell->SetScreenMode(kScreenModeNone);
    };
    // The first half-track's squad gets down beside it; the second's is put onto the first.
    Unit* first = riders[0]->carrier;
    Unit* second = riders[1]->carrier;
    letGo(riders[0], 57, nullptr, first->x - 20.0f, first->y + 10.0f);
    ASSERT_EQ(riders[0]->carrier, nullptr);
    ASSERT_TRUE(first->CanCarry(riders[1], 0, 1));
    letGo(riders[1], 60, first, first->x, first->y);
    EXPECT_EQ(riders[1]->carrier, first);
    EXPECT_TRUE(first->passengers[0] == riders[1] || first->passengers[1] == riders[1]);
    EXPECT_EQ(second->passengers[0], nullptr);
    EXPECT_EQ(second->passengers[1], nullptr);
    EXPECT_TRUE(second->CanCarry(riders[0], 0, 1)) << "the half-track left has room for a squad again";
}

namespace {

// The rows of the orders menu the player opens on the selected unit.
std::vector<int32_t> MenuRowsOf(Battle& battle, Unit* unit)
{
    Battlefield& map = *battle.GetBattlefield();
    battle.SelectUnit(unit);
    map.OpenOrdersMenu(1);
    std::vector<int32_t> rows;
    if (map.IsMenuOpen()) {
        for (int i = 0; i < map.OpenMenu()->RowCount(); ++i)
            rows.push_back(map.OpenMenu()->CodeAt(i));
        map.CloseOrdersMenu();
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

// In play a squad riding its half-track is offered the orders that take men on foot to a point:
// Move, Hunt and Fast. The orders of men already down and in contact (Assault, Crawl, Advance),
// Sneak, Withdraw and the sewer are not; nor is any other row while it has no orders.
TEST_F(ShippedRidersTest, ARidingSquadInPlayIsOfferedTheMovesOnFoot)
{
    Battle* opened = Open();
    ASSERT_NE(opened, nullptr);
    Battle& battle = *opened;
    ToTheFirstOrders(battle);
    const std::vector<InfantryUnit*> riders = SeatedRiders(battle);
    ASSERT_EQ(riders.size(), static_cast<size_t>(kSeatedRiders));
    for (InfantryUnit* rider : riders) {
        ASSERT_EQ(rider->waypointCount, 0);
        EXPECT_EQ(MenuRowsOf(battle, rider), (std::vector<int32_t>{20, 21, 31}));
    }
}

// The player orders a squad riding its half-track to move to a point ahead, by the Move row of its
// orders menu and a click on the ground. With the half-track standing, the squad gets down beside it
// in the first seconds of the minute and walks to its point. With the half-track driving on (sent
// 700 m east the minute before) and the point far ahead, the squad rides on.
TEST_F(ShippedRidersTest, ARidingSquadOrderedToMoveGetsDownWhenItsHalfTrackStands)
{
    struct Case {
        const char* what;
        bool driving;
        float ahead;
    };
    for (const Case c : {Case{"standing", false, 60.0f}, Case{"driving", true, 250.0f}}) {
        SCOPED_TRACE(c.what);
        Shutdown();
        GameFixture::Open(800, 600);
        shipped_ = CopyShipped(programDir_.Path());
        Battle* opened = Open();
        ASSERT_NE(opened, nullptr);
        Battle& battle = *opened;
        ToTheFirstOrders(battle);
        const std::vector<InfantryUnit*> riders = SeatedRiders(battle);
        ASSERT_FALSE(riders.empty());
        InfantryUnit* rider = riders.front();
        Unit* halfTrack = rider->carrier;
        Battlefield& map = *battle.GetBattlefield();
        ASSERT_NE(map.GetBattleView(), nullptr);
        auto clickAt = [&](float px, float py) {
            map.cursorUnit = nullptr;
            map.cursorPoint[0] = px;
            map.cursorPoint[1] = py;
            map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
            map.GetBattleView()->MouseUp(0, 0, false);
            gBattleShell->SetScreenMode(kScreenModeNone);
            battle.SelectUnit(nullptr);
        };
        if (c.driving) {
            battle.SelectUnit(halfTrack);
            map.ApplyMenuOrder(20, 0);
            clickAt(halfTrack->x + 700.0f, halfTrack->y);
            PlayMinuteAgainstTheComputer(battle, kAlliedSide);
            ASSERT_EQ(rider->carrier, halfTrack);
            ASSERT_GT(halfTrack->waypointCount, 0) << "the half-track drives on";
        } else {
            ASSERT_EQ(halfTrack->waypointCount, 0);
        }
        const float x0 = halfTrack->x;
        const float y0 = halfTrack->y;

        battle.SelectUnit(rider);
        map.OpenOrdersMenu(1);
        ASSERT_TRUE(map.IsMenuOpen()) << "a squad riding a half-track has orders to take";
        bool offered = false;
        for (int i = 0; i < map.OpenMenu()->RowCount(); ++i)
            offered = offered || map.OpenMenu()->CodeAt(i) == 20;
        ASSERT_TRUE(offered) << "the riding squad is offered Move";
        map.OpenMenu()->ItemChosen(20);
        ASSERT_EQ(gBattleShell->ScreenMode(), 2);
        // Ahead of the half-track, on the open ground it faces.
        const float heading = halfTrack->facing * 3.14159265f / 180.0f;
        const float px = x0 + c.ahead * std::cos(heading);
        const float py = y0 + c.ahead * std::sin(heading);
        clickAt(px, py);
        ASSERT_EQ(rider->waypointCount, 1);

        battle.RunComputerTurn(kAxisSide.Value());
        battle.RunActionPhase(true, false);
        // The replay of the minute, five seconds in.
        battle.StepReplayTo(200);
        const float fromVehicle = std::hypot(rider->x - halfTrack->x, rider->y - halfTrack->y);
        const float vehicleMoved = std::hypot(halfTrack->x - x0, halfTrack->y - y0);
        if (c.driving) {
            EXPECT_EQ(fromVehicle, 0.0f) << "the squad rides on";
            EXPECT_GT(vehicleMoved, 10.0f);
            EndTheComputedMinute(battle);
            continue;
        }
        // On the ground beside the half-track, which has not moved.
        EXPECT_GT(fromVehicle, 3.0f);
        EXPECT_LT(fromVehicle, 7.0f);
        EXPECT_EQ(vehicleMoved, 0.0f);
        EndTheComputedMinute(battle);
        EXPECT_EQ(rider->carrier, nullptr);
        EXPECT_NE(halfTrack->passengers[0], rider);
        EXPECT_NE(halfTrack->passengers[1], rider);
        EXPECT_LT(std::hypot(rider->x - px, rider->y - py), 10.0f) << "the squad has walked to its point";
    }
}

namespace {

// The set-up move chosen from the unit's orders menu and let go on the ground at (px, py), nothing
// under the pointer; the screen mode is then set back as the player's next click leaves it.
void LetGoOnTheGround(Battle& battle, Unit* unit, float px, float py)
{
    Battlefield& map = *battle.GetBattlefield();
    battle.SelectUnit(unit);
    map.OpenOrdersMenu(1);
    ASSERT_TRUE(map.IsMenuOpen());
    bool offered = false;
    for (int i = 0; i < map.OpenMenu()->RowCount(); ++i)
        offered = offered || map.OpenMenu()->CodeAt(i) == 57;
    ASSERT_TRUE(offered) << "the set-up move is offered";
    map.OpenMenu()->ItemChosen(57);
    map.cursorUnit = nullptr;
    map.cursorPoint[0] = px;
    map.cursorPoint[1] = py;
    map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
    map.GetBattleView()->MouseUp(0, 0, false);
    gBattleShell->SetScreenMode(kScreenModeNone);
    battle.SelectUnit(nullptr);
}

} // namespace

// In the set-up the ground where a squad on foot stands is taken: another squad on foot let go
// there is refused and stays where it was, and so is a squad let go there from its half-track,
// which stays aboard.
TEST_F(ShippedRidersTest, ARiderLetGoWhereASquadStandsInSetUpIsRefusedAsASquadOnFootIs)
{
    Battle* opened = Open();
    ASSERT_NE(opened, nullptr);
    Battle& battle = *opened;
    ASSERT_TRUE(battle.inSetup);
    ASSERT_NE(battle.GetBattlefield()->GetBattleView(), nullptr);
    const std::vector<InfantryUnit*> riders = SeatedRiders(battle);
    ASSERT_FALSE(riders.empty());
    InfantryUnit* rider = riders.front();
    Unit* halfTrack = rider->carrier;
    const Battlefield& map = *battle.GetBattlefield();

    // Two squads of the player's on foot on open ground: one stands, the other is let go on it.
    InfantryUnit* standing = nullptr;
    InfantryUnit* mover = nullptr;
    for (InfantryUnit* squad : ArmouredSquads(battle)) {
        if (!squad || squad->carrier || squad->side != rider->side || squad->heightAboveGround != 0.0f)
            continue;
        const int32_t ground = map.TerrainAt(squad->x, squad->y);
        if (ground == 46 || ground == 48 || ground == 49)
            continue;
        if (!standing)
            standing = squad;
        else if (!mover && squad->CanBePlacedAt(standing->x, standing->y))
            mover = squad;
    }
    ASSERT_NE(standing, nullptr);
    ASSERT_NE(mover, nullptr);
    ASSERT_TRUE(rider->CanBePlacedAt(standing->x, standing->y));
    const float sx = standing->x;
    const float sy = standing->y;

    const float mx = mover->x;
    const float my = mover->y;
    LetGoOnTheGround(battle, mover, sx, sy);
    EXPECT_EQ(mover->x, mx) << "the squad on foot is refused";
    EXPECT_EQ(mover->y, my);

    LetGoOnTheGround(battle, rider, sx, sy);
    EXPECT_EQ(rider->carrier, halfTrack) << "the squad from the half-track is refused as well";
    EXPECT_TRUE(halfTrack->passengers[0] == rider || halfTrack->passengers[1] == rider);
    EXPECT_FALSE(rider->x == sx && rider->y == sy);
}

// A load without power of its own (made so from the half-track's row of the loaded data) lets its
// riders go in the set-up as any carrier does: the squad moved off it stands where it is let go,
// off the seat, rather than being taken back aboard.
TEST_F(ShippedRidersTest, ARiderOfALoadWithoutPowerGetsDownInSetUpToo)
{
    Battle* opened = Open();
    ASSERT_NE(opened, nullptr);
    Battle& battle = *opened;
    ASSERT_TRUE(battle.inSetup);
    VehicleTypeRecord* row = gVehicleTypeTable.FindMutable(kRiderHalfTrackType);
    ASSERT_NE(row, nullptr);
    const uint32_t shippedClass = row->vehicleClass;
    row->vehicleClass = 5;
    const std::vector<InfantryUnit*> riders = SeatedRiders(battle);
    ASSERT_FALSE(riders.empty());
    InfantryUnit* rider = riders.front();
    Unit* load = rider->carrier;
    Battlefield& map = *battle.GetBattlefield();

    battle.SelectUnit(rider);
    map.OpenOrdersMenu(1);
    ASSERT_TRUE(map.IsMenuOpen());
    gGame->HandleKey('m', 0, 0);
    ASSERT_FALSE(map.IsMenuOpen());
    ASSERT_EQ(gBattleShell->ScreenMode(), 9);
    const float px = load->x - 20.0f;
    const float py = load->y + 10.0f;
    map.cursorUnit = nullptr;
    map.cursorPoint[0] = px;
    map.cursorPoint[1] = py;
    map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
    map.GetBattleView()->MouseUp(0, 0, false);

    EXPECT_EQ(rider->carrier, nullptr);
    EXPECT_NE(load->passengers[0], rider);
    EXPECT_NE(load->passengers[1], rider);
    EXPECT_EQ(rider->x, px);
    EXPECT_EQ(rider->y, py);
    gBattleShell->SetScreenMode(kScreenModeNone);
    battle.SelectUnit(nullptr);
    row->vehicleClass = shippedClass;
}

namespace {

// A squad's state as the minute's records kept it, step by step.
struct RiderRecord {
    int32_t step = 0;
    int32_t casualties = 0;
    float stress = 0.0f;
};

// The records the computed minute kept of the unit, in the order of their steps.
std::vector<RiderRecord> RecordsOf(Battle& battle, const Unit* unit)
{
    std::vector<RiderRecord> records;
    ObjectList& events = battle.EventList();
    for (int i = 0; i < events.Count(); ++i) {
        const auto* event = static_cast<const BattleEvent*>(events.GetAt(i));
        if (event->kind != BattleEvent::EventUnitState || event->snapshot.unit != unit)
            continue;
        records.push_back(
            {event->dueStep, static_cast<int32_t>(event->snapshot.packed & 31u), event->snapshot.stress});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const RiderRecord& a, const RiderRecord& b) { return a.step < b.step; });
    return records;
}

} // namespace

// The player drives the three loaded half-tracks over the ridge at the German tanks and the computer
// fights back. A squad rides its half-track under armour that keeps fire off it: the men it loses
// aboard fall when the vehicle is hit. Each time they do, the record of the squad's losses shows
// its stress grown by 10 to 20 times (6 - its quality level), 30 to 60 for the shipped squads of
// level 3: at least the smallest rise (less one round of recovery for a record made a step later),
// at most the largest on top of the stress last recorded (which may have worn off since). A steady
// squad is held short of breaking. Over six seeds, eleven squads lose men aboard.
TEST_F(ShippedRidersTest, ASquadLosingMenAboardItsHitHalfTrackIsShakenByItsLosses)
{
    // The most a round of recovery takes off, for the best squads.
    constexpr float kRecoveryRound = 8.0f;
    constexpr float kSteadyHold = 349.0f;
    int shaken = 0;
    std::vector<std::string> seen;
    for (const uint32_t seed : {11u, 23u, 37u, 41u, 59u, 67u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Shutdown();
        GameFixture::Open(800, 600);
        shipped_ = CopyShipped(programDir_.Path());
        Battle* opened = Open(seed);
        ASSERT_NE(opened, nullptr);
        Battle& battle = *opened;
        ToTheFirstOrders(battle);
        const std::vector<InfantryUnit*> riders = SeatedRiders(battle);
        ASSERT_EQ(riders.size(), static_cast<size_t>(kSeatedRiders));
        Battlefield& map = *battle.GetBattlefield();
        for (InfantryUnit* rider : riders) {
            Unit* halfTrack = rider->carrier;
            battle.SelectUnit(halfTrack);
            map.ApplyMenuOrder(20, 0);
            map.cursorUnit = nullptr;
            // Up to the ridge, then on over it at the German tanks behind, as far as the ground lets
            // the half-track go (a point it cannot enter is refused, and the next one nearer tried).
            auto plot = [&](float px, bool final) {
                map.cursorPoint[0] = px;
                map.cursorPoint[1] = halfTrack->y;
                map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, halfTrack->y));
                map.PlaceWaypoint(final);
            };
            plot(halfTrack->x + 450.0f, false);
            for (float px = 1000.0f; halfTrack->waypointCount < 2 && px > 800.0f; px -= 20.0f)
                plot(px, true);
            gBattleShell->SetScreenMode(kScreenModeNone);
            battle.SelectUnit(nullptr);
            ASSERT_EQ(halfTrack->waypointCount, 2);
        }
        for (int minute = 1; minute <= 6; ++minute) {
            std::map<InfantryUnit*, Unit*> aboard;
            for (InfantryUnit* rider : riders)
                if (rider->carrier && rider->active)
                    aboard[rider] = rider->carrier;
            battle.RunComputerTurn(kAxisSide.Value());
            battle.RunActionPhase(true, false);
            std::map<InfantryUnit*, std::vector<RiderRecord>> records;
            for (const auto& [rider, carrier] : aboard)
                records[rider] = RecordsOf(battle, rider);
            EndTheComputedMinute(battle);
            for (const auto& [rider, carrier] : aboard) {
                // Aboard the whole minute: every man it lost fell with its half-track hit.
                if (rider->carrier != carrier)
                    continue;
                const float q = static_cast<float>(rider->GetQualityLevel());
                const std::vector<RiderRecord>& kept = records[rider];
                for (size_t i = 1; i < kept.size(); ++i) {
                    if (kept[i].casualties <= kept[i - 1].casualties)
                        continue;
                    const float rise = kept[i].stress - kept[i - 1].stress;
                    seen.push_back("minute " + std::to_string(minute) + " step " +
                                   std::to_string(kept[i].step) + " men lost " +
                                   std::to_string(kept[i].casualties - kept[i - 1].casualties) + " stress " +
                                   std::to_string(kept[i - 1].stress) + " -> " +
                                   std::to_string(kept[i].stress));
                    ++shaken;
                    if (kept[i].stress >= kSteadyHold)
                        continue;
                    // The stress the earlier record holds may have worn off before the hit, never
                    // below nothing: the hit leaves at least the smallest rise, at most the largest
                    // on top of what was recorded.
                    EXPECT_GE(kept[i].stress, 10.0f * (6.0f - q) - kRecoveryRound) << seen.back();
                    EXPECT_LE(rise, 20.0f * (6.0f - q)) << seen.back();
                }
            }
        }
    }
    for (const std::string& line : seen)
        std::printf("%s\n", line.c_str());
    EXPECT_GT(shaken, 0) << "some squad lost men aboard its hit half-track";
}

// A squad riding a standing half-track is sent to a point 250 m ahead while the half-track itself
// is sent 600 m east. Its point lies beyond 30 m and its half-track stands when the minute starts,
// so the squad gets down at once and goes on foot, the half-track's own route notwithstanding (the
// half-track's route holds back only a squad whose point is near). Men without a crewed weapon
// getting down hold the half-track 45 s: it stands for 40 s of the minute, with the squad on the
// ground behind it.
TEST_F(ShippedRidersTest, ASquadSentFarGetsDownAtOnceFromItsStandingHalfTrackThoughItHasARoute)
{
    // A seed in which the half-track lives through the minute: one knocked out loses its route.
    Battle* opened = Open(1944);
    ASSERT_NE(opened, nullptr);
    Battle& battle = *opened;
    ToTheFirstOrders(battle);
    const std::vector<InfantryUnit*> riders = SeatedRiders(battle);
    ASSERT_FALSE(riders.empty());
    InfantryUnit* rider = riders.front();
    Unit* halfTrack = rider->carrier;
    Battlefield& map = *battle.GetBattlefield();
    ASSERT_NE(map.GetBattleView(), nullptr);
    auto clickAt = [&](float px, float py) {
        map.cursorUnit = nullptr;
        map.cursorPoint[0] = px;
        map.cursorPoint[1] = py;
        map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
        map.GetBattleView()->MouseUp(0, 0, false);
        gBattleShell->SetScreenMode(kScreenModeNone);
        battle.SelectUnit(nullptr);
    };
    const float x0 = halfTrack->x;
    const float y0 = halfTrack->y;
    ASSERT_EQ(halfTrack->speed, 0.0f);
    battle.SelectUnit(halfTrack);
    map.ApplyMenuOrder(20, 0);
    clickAt(x0 + 600.0f, y0);
    ASSERT_EQ(halfTrack->waypointCount, 1);
    battle.SelectUnit(rider);
    map.OpenOrdersMenu(1);
    ASSERT_TRUE(map.IsMenuOpen());
    map.OpenMenu()->ItemChosen(20);
    clickAt(x0 + 250.0f, y0);
    ASSERT_EQ(rider->waypointCount, 1);
    ASSERT_FALSE(rider->HasFiringWeapon(true, false)) << "riflemen, no crewed weapon";

    battle.RunComputerTurn(kAxisSide.Value());
    battle.RunActionPhase(true, false);
    battle.StepReplayTo(40);
    const float fromVehicle = std::hypot(rider->x - halfTrack->x, rider->y - halfTrack->y);
    EXPECT_GT(fromVehicle, 3.0f) << "down beside the half-track in the first second";
    EXPECT_LT(fromVehicle, 7.0f);
    battle.StepReplayTo(1600);
    EXPECT_EQ(std::hypot(halfTrack->x - x0, halfTrack->y - y0), 0.0f) << "held 45 s by the men getting down";
    EndTheComputedMinute(battle);
    EXPECT_EQ(rider->carrier, nullptr);
    EXPECT_NE(halfTrack->passengers[0], rider);
    EXPECT_NE(halfTrack->passengers[1], rider);
    EXPECT_GT(halfTrack->waypointCount, 0) << "the half-track keeps its own route";
}
