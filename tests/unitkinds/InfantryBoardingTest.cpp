/*
 * Checks the whole ride of an infantry unit on a vehicle: walking to it, boarding, being carried,
 * getting off, and the same steps taken during set-up, on group arrival and in drawing. Most tests
 * build a carrier and a team through the fixture helpers, set a few fields by hand, call one
 * routine once and read back both ends of the link, the team's carrier and the vehicle's
 * passengers. The helpers write to type rows that units share, so a change made for one unit holds
 * for others of its type. Orders, stress and speed are set after boarding, just before the call
 * they are meant to steer.
 */
#include <cmath>
#include <string>

#include "VehicleFixture.h"
#include "battle/UnitGroup.h"
#include "map/MapFixture.h"
#include "render/Renderer.h"
#include "tests/support/TestRow.h"
#include "unitkinds/InfantryBoarding.h"
#include "units/Geometry.h"

namespace {

// The order number the carrier's waypoint holds when it is to back up; MoveOrder writes 1, so a
// test that wants a reverse overwrites the type afterwards.
constexpr int32_t kReverseOrder = 10;

// Gives the tests an open map and a carrier with known room. Carrier and Aboard build the pair,
// and MoveOrder supplies the waypoint that FollowCarrier weighs when deciding whether the team
// leaves.
class InfantryBoardingTest : public VehicleFixture {
  protected:
    void SetUp() override
    {
        // The base set-up comes first because battle_ is used right after it. The map is 400 m on
        // a side, so the point (200, 200) used throughout is its middle, far from the edges that
        // refuse a dismount. release() gives up the smart pointer's hold and leaves the battle
        // with the raw pointer.
        VehicleFixture::SetUp();
        // A flat open map of 20 cells of 20 m.
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
    }

    // A truck at the point, facing the heading, with the team aboard.
    VehicleUnit* Carrier(float px, float py, float heading)
    {
        // Room for two teams of four: they take both places with 8 of 10 men. A third team breaks
        // both limits, with 3 units for 2 places and 12 men for 10, which the full-carrier test
        // relies on.
        VehicleTypeRecord& row = TestType(kOpelBlitz);
        row.passengerPlaces = 2;
        row.passengerCapacity = 10;
        VehicleUnit* truck = Make(kTestType, kGermanForce, px, py);
        truck->facing = heading;
        return truck;
    }
    InfantryUnit* Aboard(VehicleUnit* vehicle, int men = 4)
    {
        // The team is made on the vehicle's own point and seated through the battle, so neither
        // reach nor stress as tested for BoardVehicle comes into play. The result of boarding is
        // not checked here; a test that depends on it asserts team->carrier itself.
        InfantryUnit* team = MakeTeam(men, 2, vehicle->x, vehicle->y);
        battle_->BoardCarrier(vehicle, team);
        return team;
    }
    // The team's type gets a crew-served gun.
    static void ArmWithGun(InfantryUnit& team)
    {
        // Takes the first weapon row of kind 2 and writes it into the team's type row, so other
        // teams of that type are armed too. If the table has no such row the function changes
        // nothing, which is why the caller asserts HasFiringWeapon afterwards.
        for (int32_t w = 0; w < gWeaponTable.Count(); ++w) {
            if (gWeaponTable.Row(w).kind == 2) {
                InfantryTypeRecord& row = TestRow(gInfantryTypeTable, team.typeIndex);
                row.weapon = static_cast<uint32_t>(w);
                row.flags = 0;
                return;
            }
        }
    }
    static void MoveOrder(Unit& unit, float px, float py)
    {
        // Replaces the whole route with one waypoint. The entry is reset before it is filled so
        // that no field of an earlier order lingers in it.
        unit.waypointCount = 1;
        unit.waypoints[0] = Waypoint{};
        unit.waypoints[0].x = px;
        unit.waypoints[0].y = py;
        unit.waypoints[0].orderType = 1;
    }
    // Degrees from the vehicle's facing to the unit, in [0, 360).
    static float BearingFromFacing(const Unit& vehicle, const Unit& unit)
    {
        // The difference of two headings can fall outside one turn, so it is brought back by whole
        // turns. With the unit at heading 10 and the vehicle facing 300 it is -290, which becomes
        // 70.
        float d = HeadingDegrees(unit.x - vehicle.x, unit.y - vehicle.y) - vehicle.facing;
        while (d < 0.0f)
            d += 360.0f;
        while (d >= 360.0f)
            d -= 360.0f;
        return d;
    }
};

TEST_F(InfantryBoardingTest, ADismountingUnitStandsFiveMetresBehindItsCarrier)
{
    for (float heading : {0.0f, 45.0f, 180.0f, 300.0f}) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            // The spot within the rear arc is drawn at random. Twelve fixed seeds at each heading
            // sample the arc repeatably, and the headings show that the arc turns with the
            // vehicle.
            SeedRandom(seed);
            VehicleUnit* truck = Carrier(200.0f, 200.0f, heading);
            InfantryUnit* team = Aboard(truck);
            ASSERT_EQ(team->carrier, truck);
            ASSERT_EQ(truck->passengers[0], team);
            // A waypoint 120 m off, with the truck standing still, gives the team its reason to
            // get off; without an order it would stay aboard.
            MoveOrder(*team, 200.0f, 320.0f);
            const float delayBefore = truck->commandDelay;
            team->FollowCarrier(true);
            EXPECT_EQ(team->carrier, nullptr);
            EXPECT_EQ(truck->passengers[0], nullptr);
            // The distance is fixed and only the bearing varies, so the distance gets a tight
            // tolerance while the bearing is checked against both ends of the arc.
            EXPECT_NEAR(std::hypot(team->x - truck->x, team->y - truck->y), kDismountDistance, 1e-3f);
            const float bearing = BearingFromFacing(*truck, *team);
            EXPECT_GE(bearing, kDismountArcStart - 0.01f) << heading;
            EXPECT_LE(bearing, kDismountArcStart + kDismountArcSpread + 0.01f) << heading;
            // Getting off costs the carrier command time, and how much depends on whether the team
            // has a firing weapon. The growth is measured as a difference, so any delay the truck
            // already had does not matter.
            const float grown =
                team->HasFiringWeapon(true, false) ? kArmedDismountDelay : kUnarmedDismountDelay;
            EXPECT_FLOAT_EQ(truck->commandDelay - delayBefore, grown);
        }
    }
}

TEST_F(InfantryBoardingTest, WhenTheSpotIsRefusedTheUnitStandsOnTheCarriersPoint)
{
    // Facing east at the west edge: the rear quarter lies off the map.
    VehicleUnit* truck = Carrier(1.0f, 200.0f, 0.0f);
    InfantryUnit* team = Aboard(truck);
    MoveOrder(*team, 100.0f, 200.0f);
    team->FollowCarrier(true);
    // A refused spot changes where the team stands, not whether it gets off: the link is cleared
    // all the same. Straight behind the truck, five metres back from x = 1 would be x = -4.
    EXPECT_EQ(team->carrier, nullptr);
    EXPECT_FLOAT_EQ(team->x, truck->x);
    EXPECT_FLOAT_EQ(team->y, truck->y);
}

TEST_F(InfantryBoardingTest, WhenTheUnitGetsOff)
{
    // One situation per row, with the expected outcome last. The waypoint is measured along x
    // because the truck faces heading 0: -100 puts it at x = 100, behind the truck, and 0 leaves
    // the team without an order.
    struct Case {
        const char* what;
        float carrierSpeed;
        bool carrierMoves;   // the carrier has a move order of its own
        bool reversing;      // its order is a reverse
        float waypointAhead; // metres along the facing (negative behind), 0 none
        float stress;
        bool carrierActive;
        bool dismounts;
    };
    // Neighbouring rows differ in little, so each pair isolates a condition. The same 20 m
    // waypoint takes the team off a halted carrier but not off one with its own move order. A
    // knocked-out carrier is left even at stress 0, while an immobilised one is left at stress 80
    // but not at 0.
    for (const Case& c : {
             Case{"no orders", 0.0f, false, false, 0.0f, 0.0f, true, false},
             Case{"near waypoint, carrier halted", 0.0f, false, false, 20.0f, 0.0f, true, true},
             Case{"near waypoint, carrier driving on", 0.0f, true, false, 20.0f, 0.0f, true, false},
             Case{"far waypoint, carrier halted", 0.0f, false, false, 100.0f, 0.0f, true, true},
             Case{"far waypoint ahead, carrier rolling", 0.05f, true, false, 100.0f, 0.0f, true, false},
             Case{"carrier rolling, slow men", 0.05f, true, false, -100.0f, 0.0f, true, false},
             Case{"carrier too fast", 0.2f, true, false, 20.0f, 0.0f, true, false},
             Case{"carrier knocked out, shaken men", 0.0f, false, false, 0.0f, 80.0f, false, true},
             // Men do not sit on in a wreck, whatever their morale.
             Case{"carrier knocked out, calm men", 0.0f, false, false, 0.0f, 0.0f, false, true},
             Case{"carrier immobilised, calm men", 0.0f, false, false, 0.0f, 0.0f, true, false},
             Case{"carrier immobilised, shaken men", 0.0f, false, false, 0.0f, 80.0f, true, true},
         }) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh truck and team, since a dismount changes both and would spoil the
        // next row.
        VehicleUnit* truck = Carrier(200.0f, 200.0f, 0.0f);
        InfantryUnit* team = Aboard(truck);
        ArmWithGun(*team);
        ASSERT_TRUE(team->HasFiringWeapon(true, false));
        truck->speed = c.carrierSpeed;
        if (c.carrierMoves)
            MoveOrder(*truck, 300.0f, 200.0f);
        if (c.reversing)
            truck->waypoints[0].orderType = kReverseOrder;
        if (c.waypointAhead != 0.0f)
            MoveOrder(*team, 200.0f + c.waypointAhead, 200.0f);
        team->stress = c.stress;
        // The immobilised rows are recognised by that word in their label, so rewording the label
        // changes what the row tests.
        if (!c.carrierActive)
            truck->active = 0;
        else if (std::string(c.what).find("immobilised") != std::string::npos)
            truck->immobilised = 1;
        team->FollowCarrier(true);
        EXPECT_EQ(team->carrier == nullptr, c.dismounts);
    }
}

TEST_F(InfantryBoardingTest, AFastTeamLeavesARollingCarrierForAWaypointBehindIt)
{
    for (bool reversing : {false, true}) {
        VehicleUnit* truck = Carrier(200.0f, 200.0f, 0.0f);
        InfantryUnit* team = Aboard(truck);
        // The waypoint and speeds match the "carrier rolling, slow men" row above, where the team
        // stays aboard. Here its type gets speed class 4 and ArmWithGun is not called, and the
        // team jumps off while the truck drives forward.
        gInfantryTypeTable.FindMutable(team->typeIndex)->speedClass = 4;
        truck->speed = 0.05f;
        MoveOrder(*truck, 300.0f, 200.0f);
        if (reversing)
            truck->waypoints[0].orderType = kReverseOrder;
        MoveOrder(*team, 100.0f, 200.0f);
        team->FollowCarrier(true);
        // Behind a vehicle driving forward is off its heading; behind one reversing is on it.
        EXPECT_EQ(team->carrier == nullptr, !reversing) << reversing;
    }
}

// A load without power of its own keeps its men aboard on the water until the set-up is over; on
// land they get off it as off any carrier.
TEST_F(InfantryBoardingTest, ALoadWithoutPowerKeepsItsMenAboardOnlyOnTheWater)
{
    CellSource river;
    // Columns 8 to 12 of 20 m cells cover x from 160 to 260. So x = 200 falls in column 10, on the
    // water, and x = 60 in column 3, on land. The later terrain check on 37 confirms this.
    river.code = [](int x, int) { return x >= 8 && x <= 12 ? 37 : 0; };
    battle_->SetBattlefield(BuildMap(20, 20, river).release());
    struct Case {
        float x;
        uint32_t vehicleClass;
        bool setup;
        bool aboard;
    };
    const Case cases[] = {
        {200.0f, 5, false, true}, // afloat
        {200.0f, 5, true, false}, // afloat, in the set-up
        {60.0f, 5, false, false}, // ashore
        {60.0f, 1, false, false}, // a truck ashore
    };
    for (const Case& c : cases) {
        battle_->inSetup = c.setup ? 1 : 0;
        // The team boards while the row is class 1, and only then does the row take the class of
        // the case. That way the class under test bears on getting off and cannot get in the way
        // of boarding.
        Row(kTestType).vehicleClass = 1;
        VehicleUnit* load = Carrier(c.x, 200.0f, 0.0f);
        InfantryUnit* team = Aboard(load);
        Row(kTestType).vehicleClass = c.vehicleClass;
        ASSERT_EQ(team->GetTerrainType() == 37, c.x == 200.0f) << c.x;
        // The order leads 10 m away from a halted carrier, reason enough to leave; a team that
        // stays aboard is therefore held by the load and the water.
        MoveOrder(*team, c.x, 210.0f);
        team->FollowCarrier(true);
        EXPECT_EQ(team->carrier == load, c.aboard)
            << c.x << " class " << c.vehicleClass << " set-up " << c.setup;
    }
    Row(kTestType).vehicleClass = 1;
    battle_->inSetup = 0;
}

TEST_F(InfantryBoardingTest, RidingCopiesTheCarriersPlaceAndFacingAndSheddingSkis)
{
    VehicleUnit* truck = Carrier(200.0f, 200.0f, 350.0f);
    InfantryUnit* team = Aboard(truck);
    team->onSkis = 1;
    // The truck is moved after boarding, so the new position can reach the team only through
    // FollowCarrier, not from where it boarded.
    truck->x = 250.0f;
    truck->heightAboveGround = 1.0f;
    EXPECT_TRUE(team->FollowCarrier(false));
    EXPECT_FLOAT_EQ(team->x, 250.0f);
    EXPECT_FLOAT_EQ(team->heightAboveGround, 1.0f);
    // A team that rides facing the rear is turned by half a circle and wrapped: 350 + 180 = 530,
    // less 360 gives 170. The heading was chosen so that the wrap is needed.
    const float expected = team->FacesRearWhenCarried() ? 170.0f : 350.0f;
    EXPECT_FLOAT_EQ(team->facing, expected);
    EXPECT_EQ(team->onSkis, 0);
    // With no carrier the call reports false, which tells its caller that the unit is not being
    // carried.
    team->carrier = nullptr;
    EXPECT_FALSE(team->FollowCarrier(false));
}

TEST_F(InfantryBoardingTest, BoardingAnArmouredCarrierDropsEveryTargetOnTheBoarder)
{
    for (bool armoured : {false, true}) {
        VehicleTypeRecord& row = TestType(armoured ? 6 : kOpelBlitz);
        row.passengerPlaces = 2;
        row.passengerCapacity = 10;
        VehicleUnit* carrier = Make(kTestType, kGermanForce, 200.0f, 200.0f);
        // Guards the choice of base types: the two passes must differ in armour, or the last check
        // of the loop would prove nothing.
        ASSERT_EQ(carrier->IsArmored(0, 0), armoured);
        InfantryUnit* team = MakeTeam(4, 2, 202.0f, 200.0f);
        InfantryUnit* enemy = MakeTeam(3, 2, 300.0f, 200.0f);
        // The enemy is put on the side opposite to the team, so that its aim at the team is that
        // of a real opponent.
        enemy->side = SideByte(team->side.IsAxis() ? 0 : 1);
        enemy->target = team;
        team->boardingVehicle = carrier;
        team->waypointCount = 1;
        EXPECT_TRUE(team->BoardVehicle()) << armoured;
        EXPECT_EQ(team->carrier, carrier);
        EXPECT_EQ(team->boardingVehicle, nullptr);
        EXPECT_EQ(carrier->passengers[0], team);
        // Boarding ends the approach: the route and the boarding link are cleared, and the team
        // takes the carrier's position at once instead of keeping its own 2 m away.
        EXPECT_EQ(team->waypointCount, 0);
        EXPECT_EQ(team->orderType, 1u);
        EXPECT_FLOAT_EQ(team->x, carrier->x);
        // Aboard an armoured carrier the team can no longer be kept as a target; aboard the truck
        // the enemy goes on aiming at it.
        EXPECT_EQ(enemy->target == nullptr, armoured) << armoured;
    }
}

TEST_F(InfantryBoardingTest, BrokenMenOrAFullVehicleDoNotBoard)
{
    VehicleUnit* truck = Carrier(200.0f, 200.0f, 0.0f);
    InfantryUnit* team = MakeTeam(4, 2, 202.0f, 200.0f);
    // The link is set once and serves three attempts. Stress 700 and then a distance of 20 m
    // refuse boarding without breaking it, so the last call, at 2 m and stress 0, succeeds.
    team->boardingVehicle = truck;
    team->stress = 700.0f;
    EXPECT_FALSE(team->BoardVehicle());
    EXPECT_EQ(team->carrier, nullptr);
    team->stress = 0.0f;
    team->x = 220.0f;
    EXPECT_FALSE(team->BoardVehicle()) << "out of reach";
    team->x = 202.0f;
    EXPECT_TRUE(team->BoardVehicle());
}

TEST_F(InfantryBoardingTest, ClosingOnAnEnemyVehicle)
{
    struct Case {
        float distance;
        int32_t step;
        int32_t waypoints;
        bool linked;
    };
    // From three waypoints and a link, 60 m loses both. At 30 m on step 40 the route is replaced
    // by one waypoint on the enemy, while on step 41 it is left alone, so the aim is renewed only
    // on some steps. At 8 m the route is cleared and the link stays. BoardVehicle returns false
    // throughout, as an enemy vehicle is not ridden.
    for (const Case& c : {Case{60.0f, 40, 0, false}, Case{30.0f, 40, 1, true}, Case{8.0f, 40, 0, true},
                          Case{30.0f, 41, 3, true}}) {
        VehicleUnit* enemy = Make(kOpelBlitz, kUsForce, 200.0f, 200.0f);
        enemy->contactLost = 0;
        InfantryUnit* team = MakeTeam(4, 2, 200.0f - c.distance, 200.0f);
        ASSERT_NE(enemy->side.IsAxis(), team->side.IsAxis());
        team->waypointCount = 3;
        team->boardingVehicle = enemy;
        battle_->stepClock = c.step;
        EXPECT_FALSE(team->BoardVehicle());
        EXPECT_EQ(team->waypointCount, c.waypoints) << c.distance << " " << c.step;
        EXPECT_EQ(team->boardingVehicle != nullptr, c.linked) << c.distance;
        if (c.waypoints == 1) {
            EXPECT_FLOAT_EQ(team->waypoints[0].x, enemy->x);
            EXPECT_FLOAT_EQ(team->waypoints[0].y, enemy->y);
        }
    }
    // A wreck is given up at once.
    VehicleUnit* wreck = Make(kOpelBlitz, kUsForce, 200.0f, 200.0f);
    // At 10 m a live enemy would be within the range where the link was kept, so it is the
    // inactive state that makes the team give up.
    wreck->active = 0;
    InfantryUnit* team = MakeTeam(4, 2, 190.0f, 200.0f);
    team->waypointCount = 2;
    team->boardingVehicle = wreck;
    EXPECT_FALSE(team->BoardVehicle());
    EXPECT_EQ(team->waypointCount, 0);
    EXPECT_EQ(team->boardingVehicle, nullptr);
}

TEST_F(InfantryBoardingTest, RoutingToTheBoardingVehicle)
{
    VehicleUnit* truck = Carrier(200.0f, 200.0f, 0.0f);
    InfantryUnit* team = MakeTeam(4, 2, 150.0f, 200.0f);
    // True means the team should wait for the vehicle. False covers the rest: nothing to board,
    // walking towards it, or giving it up, so the waypoints and the link must be read to tell
    // these apart.
    EXPECT_FALSE(team->RouteToBoardingVehicle()) << "no vehicle";
    team->boardingVehicle = truck;
    // A halted vehicle far off: the men walk to it on the one waypoint set at the vehicle.
    EXPECT_FALSE(team->RouteToBoardingVehicle());
    ASSERT_EQ(team->waypointCount, 1);
    EXPECT_FLOAT_EQ(team->waypoints[0].x, truck->x);
    EXPECT_EQ(team->waypoints[0].orderType, team->GetBoardingOrderType());
    // A vehicle on the move: they wait for it.
    truck->speed = 0.3f;
    EXPECT_TRUE(team->RouteToBoardingVehicle());
    // Nearby and turning in place also counts as on the move.
    truck->speed = 0.0f;
    truck->turning = 1;
    team->x = 195.0f;
    EXPECT_TRUE(team->RouteToBoardingVehicle());
    // The truck is still turning 5 m away, as in the check before; only the class has changed, and
    // a class 5 vehicle is not waited for.
    Row(kTestType).vehicleClass = 5;
    EXPECT_FALSE(team->RouteToBoardingVehicle());
    Row(kTestType).vehicleClass = 1;
    // A vehicle out of action is dropped altogether, link and route both, so the men do not keep
    // walking to a wreck.
    truck->active = 0;
    EXPECT_FALSE(team->RouteToBoardingVehicle());
    EXPECT_EQ(team->boardingVehicle, nullptr);
    EXPECT_EQ(team->waypointCount, 0);
    VehicleUnit* enemy = Make(kOpelBlitz, kUsForce, 160.0f, 200.0f);
    team->boardingVehicle = enemy;
    EXPECT_FALSE(team->RouteToBoardingVehicle());
}

TEST_F(InfantryBoardingTest, ScatteringGivesAMoveOrderFiveToTenMetresAway)
{
    InfantryUnit* team = MakeTeam(4, 2, 200.0f, 200.0f);
    team->ScatterNearby();
    // This must hold before the last waypoint is read: with no waypoints the index would be -1.
    ASSERT_TRUE(HasMoveOrder(*team));
    const Waypoint& w = team->waypoints[team->waypointCount - 1];
    const float d = std::hypot(w.x - 200.0f, w.y - 200.0f);
    EXPECT_GE(d, 5.0f - 1e-3f);
    EXPECT_LE(d, 10.0f + 1e-3f);
    // A unit already under way keeps its order.
    MoveOrder(*team, 250.0f, 250.0f);
    team->ScatterNearby();
    EXPECT_FLOAT_EQ(team->waypoints[0].x, 250.0f);
}

TEST_F(InfantryBoardingTest, PlacingAUnitOnACarrierInSetUpBoardsIt)
{
    battle_->inSetup = 1;
    VehicleUnit* truck = Carrier(200.0f, 200.0f, 90.0f);
    InfantryUnit* team = MakeTeam(4, 2, 100.0f, 100.0f);
    // Placement in set-up boards from about 141 m away, although BoardVehicle refuses at 20 m, so
    // its reach does not apply here. The team is seated directly and no boarding link is left
    // behind.
    EXPECT_EQ(team->RepositionTo(truck->x, truck->y, true, truck, true), 1);
    EXPECT_EQ(team->carrier, truck);
    EXPECT_EQ(truck->passengers[0], team);
    EXPECT_EQ(team->boardingVehicle, nullptr);
    EXPECT_FLOAT_EQ(team->x, truck->x);
    // In set-up the men always get off, at once and without delay to the carrier.
    team->FollowCarrier(true);
    EXPECT_EQ(team->carrier, nullptr);
    // The team had no order, which outside set-up keeps it aboard, and the carrier is not charged
    // the dismount delay that the first test measures.
    EXPECT_FLOAT_EQ(truck->commandDelay, 0.0f);
}

// A set-up move of an infantry unit ends with the Battle taking up the carriage only of a unit
// that rides a carrier: a crew that answers to its vehicle stays where the player puts it, and a
// team put onto a truck rides in one seat of it.
TEST_F(InfantryBoardingTest, ASetUpMoveBoardsOnlyAUnitThatRidesACarrier)
{
    battle_->inSetup = 1;
    Battlefield* map = battle_->GetBattlefield();
    ASSERT_NE(map, nullptr);
    VehicleUnit* truck = Carrier(200.0f, 200.0f, 90.0f);
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 300.0f, 300.0f);
    InfantryUnit* crew = MakeTeam(3, 1, 100.0f, 100.0f);
    // The crew is tied to the tank by linkedUnit, not by carrier. The set-up move must not take
    // that tie for a ride and seat the men in the tank, so both of its places are checked below.
    crew->linkedUnit = tank;
    battle_->selectedUnit = crew;
    map->cursorUnit = nullptr;
    map->cursorPoint[0] = 150.0f;
    map->cursorPoint[1] = 120.0f;
    EXPECT_TRUE(map->PlaceSetupOrder(true, true));
    EXPECT_FLOAT_EQ(crew->x, 150.0f);
    EXPECT_FLOAT_EQ(crew->y, 120.0f);
    EXPECT_EQ(crew->carrier, nullptr);
    EXPECT_NE(tank->passengers[0], crew);
    EXPECT_NE(tank->passengers[1], crew);

    InfantryUnit* team = MakeTeam(4, 2, 120.0f, 100.0f);
    battle_->selectedUnit = team;
    map->cursorUnit = truck;
    map->cursorPoint[0] = truck->x;
    map->cursorPoint[1] = truck->y;
    EXPECT_TRUE(map->PlaceSetupOrder(true, true));
    EXPECT_EQ(team->carrier, truck);
    EXPECT_EQ(truck->passengers[0], team);
    // Boarding the team twice in one move would fill the second place with the same team, so an
    // empty one shows it was seated once.
    EXPECT_EQ(truck->passengers[1], nullptr);
    map->cursorUnit = nullptr;
}

TEST_F(InfantryBoardingTest, ARiderIsDrawnSmallerAtItsSeat)
{
    Renderer renderer;
    renderer.LoadIdentity();
    // The global points at a local object and must be cleared before the function returns, or it
    // would dangle. The checks in between are EXPECTs, which carry on after a failure, so the
    // reset at the end is still reached; a failing ASSERT would skip it.
    gRenderer = &renderer;
    InfantryUnit* walker = MakeTeam(4, 2, 100.0f, 100.0f);
    float size = 1.0f;
    walker->ApplyModelScale(&size, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(size, 0.01299015f);
    EXPECT_FLOAT_EQ(renderer.Current().m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(renderer.Current().m[0][0], size);

    // The walker's scale is still in the current matrix and would multiply into the rider's, so
    // the matrix is reset first.
    renderer.LoadIdentity();
    VehicleUnit* truck = Carrier(200.0f, 200.0f, 0.0f);
    InfantryUnit* rider = Aboard(truck);
    float riding = 1.0f;
    rider->ApplyModelScale(&riding, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(riding, 0.9f * 0.01299015f);
    const Matrix& placed = renderer.Current();
    // The sum of the absolute values is zero only if the matrix has no shift on any axis, so the
    // check holds wherever the seat lies.
    EXPECT_NE(std::fabs(placed.m[3][0]) + std::fabs(placed.m[3][1]) + std::fabs(placed.m[3][2]), 0.0f)
        << "moved to the seat";
    EXPECT_FLOAT_EQ(placed.m[2][2], riding);
    gRenderer = nullptr;
}

} // namespace

namespace {

// Adds arrivals to the boarding fixture: units are made in the battle as usual and then moved into
// a group that has yet to arrive.
class ArrivalLoadingTest : public InfantryBoardingTest {
  protected:
    // A unit made by the fixture, taken back out of the battle into the group.
    template <typename T> T* IntoGroup(UnitGroup& group, T* unit)
    {
        // The unit leaves the battle's list before joining the group's, so it is not in both when
        // the group arrives. It must outlive the removal, because the same pointer is appended
        // next.
        battle_->UnitList().Remove(unit, false);
        group.Units().Append(unit);
        return unit;
    }
};

TEST_F(ArrivalLoadingTest, AComputerGroupKeepsItsClosedArmourForFighting)
{
    struct Case {
        const char* what;
        int from;
        uint8_t protectedRiders;
        bool loaded;
    };
    // The first two rows share a base type and differ only in passengerProtected, so that field
    // alone decides whether an armoured vehicle is loaded. The truck is loaded without it.
    for (const Case& c : {Case{"tank", kSherman, 0, false}, Case{"armoured carrier", kSherman, 1, true},
                          Case{"truck", kCckw, 0, true}}) {
        SCOPED_TRACE(c.what);
        VehicleTypeRecord& row = TestType(c.from);
        row.passengerPlaces = 2;
        row.passengerCapacity = 10;
        row.passengerProtected = c.protectedRiders;
        battle_->currentTurn = 1;
        auto* group = new UnitGroup;
        // Arrival is made certain: the turn matches the battle's current one and the chance is 1,
        // so TryArrive does not hang on a draw.
        group->arrivalTurn = 1;
        group->chance = 1.0f;
        group->x = 200.0f;
        group->y = 200.0f;
        battle_->UnitGroups(kAlliedSide).Append(group);
        // Allied units: with one player on side 0 the group is the computer's.
        InfantryUnit* team = IntoGroup(*group, MakeTeam(4, 2));
        // The team is set up again as a US unit so that it belongs to the same force as its
        // carrier and group.
        team->InitialiseFromType(team->typeIndex, kUsForce, 3, 100.0f, 100.0f, 0.0f);
        gInfantryTypeTable.FindMutable(team->typeIndex)->speedClass = 4;
        VehicleUnit* carrier = IntoGroup(*group, Make(kTestType, kUsForce));
        ASSERT_TRUE(group->TryArrive());
        EXPECT_EQ(team->carrier == carrier, c.loaded);
        EXPECT_EQ(carrier->passengers[0] == team, c.loaded);
        if (c.loaded) {
            EXPECT_TRUE(team->IsPassenger(false));
            EXPECT_FLOAT_EQ(team->x, carrier->x);
            EXPECT_FLOAT_EQ(team->y, carrier->y);
        }
        // Empties the side's list so that the next case starts with its own group alone.
        battle_->UnitGroups(kAlliedSide).RemoveAll(true);
    }
}

} // namespace

TEST_F(InfantryBoardingTest, AVehicleIsPlacedOnlyWhereEachOfItsPassengersMayStand)
{
    battle_->inSetup = 1;
    Battlefield& map = *battle_->GetBattlefield();
    // The cell of the spot (210, 210) lies in set-up zone 4.
    map.Cell(10, 10).flags = static_cast<uint8_t>((map.Cell(10, 10).flags & 0x07) | (4 << kCellZoneShift));
    struct Case {
        const char* what;
        int riders;
        uint8_t riderZone;
        bool placed;
    };
    const Case cases[] = {
        {"empty", 0, 0, true},
        {"a rider of the same zone", 1, 4, true},
        {"a rider held to another zone", 1, 5, false},
        {"two riders, the second held to another zone", 2, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleUnit* truck = Carrier(100.0f, 100.0f, 0.0f);
        // The truck itself belongs to the zone of the spot, so a refusal can come only from a
        // rider.
        truck->setupZone = 4;
        for (int i = 0; i < c.riders; ++i) {
            InfantryUnit* team = Aboard(truck);
            ASSERT_EQ(team->carrier, truck);
            // The last rider gets the zone of the case and those before it get 4. With two riders
            // and zone 5 they hold 4 and 5, which fails if only the first passenger is looked at.
            team->setupZone = i + 1 == c.riders ? c.riderZone : 4;
        }
        EXPECT_EQ(truck->MayDeployAt(210.0f, 210.0f, nullptr), c.placed);
    }
}

TEST_F(InfantryBoardingTest, ARiderThatLeavesTheBattleIsDroppedByItsCarrier)
{
    VehicleUnit* truck = Carrier(200.0f, 200.0f, 0.0f);
    InfantryUnit* team = Aboard(truck);
    ASSERT_EQ(team->carrier, truck);
    // Cleared after boarding, so that the 1 read at the end can come only from the rider's
    // leaving.
    truck->pendingChange = 0;
    team->Deactivate();
    EXPECT_EQ(team->carrier, nullptr);
    EXPECT_NE(truck->passengers[0], team);
    EXPECT_NE(truck->passengers[1], team);
    // The carrier's own routine drops the rider, and the carrier shows the change.
    EXPECT_EQ(truck->pendingChange, 1);
}

TEST_F(InfantryBoardingTest, PlacedOnAFullCarrierInSetUpTheUnitStaysBoundToBoardIt)
{
    battle_->inSetup = 1;
    VehicleUnit* truck = Carrier(200.0f, 200.0f, 90.0f);
    Aboard(truck);
    Aboard(truck);
    // Confirms that the two teams fill the truck, using a spare team that plays no further part.
    ASSERT_FALSE(truck->CanCarry(MakeTeam(4, 2, 100.0f, 100.0f), 1, 0));
    InfantryUnit* team = MakeTeam(4, 2, 100.0f, 100.0f);
    // The 1 reports that the team was placed, not that it was seated. It stands on the truck's
    // point with no carrier, and the boarding link is kept, unlike the placement on a truck with
    // room, where it ends up empty.
    EXPECT_EQ(team->RepositionTo(truck->x, truck->y, true, truck, true), 1);
    EXPECT_EQ(team->carrier, nullptr);
    EXPECT_FLOAT_EQ(team->x, truck->x);
    EXPECT_FLOAT_EQ(team->y, truck->y);
    EXPECT_EQ(team->boardingVehicle, truck);
}
