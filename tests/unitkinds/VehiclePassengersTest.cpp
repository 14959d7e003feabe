/*
 * Checks which infantry teams a vehicle accepts as riders and what boarding, closing up and
 * removal do to both sides of the link. The tests build a vehicle with a set number of places,
 * seat teams in it, then ask CanCarry about another team. The link has two halves, the rider's
 * carrier pointer and the vehicle's passengers slots, and the tests that need both set them
 * separately. The second argument of CanCarry switches on the distance test, so most rules are
 * first checked with it off.
 */
#include <string>
#include <utility>

#include "VehicleFixture.h"

namespace {

class VehiclePassengersTest : public VehicleFixture {
  protected:
    // Writes the limits into the shared test row before making the vehicle. The row belongs to the
    // type, so a second call with other places also changes them for carriers made earlier in the
    // same test.
    VehicleUnit* Carrier(int8_t places)
    {
        VehicleTypeRecord& row = TestType(6);
        row.passengerPlaces = places;
        row.passengerCapacity = 10;
        return Make(kTestType);
    }
};

TEST_F(VehiclePassengersTest, WhoMayBoard)
{
    // All teams here have size class 2, so only places and numbers of men decide. A team of seven
    // needs two places and fits beside two men but not three; the last two cases show the same
    // limit with the large squad already aboard.
    struct Case {
        const char* what;
        int8_t places;
        int aboardFirst;
        int aboardSecond;
        int boarding;
        bool accepted;
    };
    // Men of the units aboard (0 none) and of the one boarding.
    for (const Case& c : {
             Case{"one place, empty", 1, 0, 0, 4, true},
             Case{"one place, one man aboard", 1, 1, 0, 1, false},
             Case{"two places, one aboard", 2, 4, 0, 4, true},
             Case{"two places, both taken", 2, 1, 1, 1, false},
             Case{"large team, empty", 2, 0, 0, 8, true},
             Case{"large team, two men aboard", 2, 2, 0, 7, true},
             Case{"large team, three men aboard", 2, 3, 0, 7, false},
             Case{"large team, two units aboard", 2, 1, 1, 7, false},
             Case{"large team, one place", 1, 0, 0, 7, false},
             Case{"team beside a large squad", 2, 7, 0, 3, false},
             Case{"pair beside a large squad", 2, 7, 0, 2, true},
         }) {
        SCOPED_TRACE(c.what);
        VehicleUnit* carrier = Carrier(c.places);
        for (int men : {c.aboardFirst, c.aboardSecond}) {
            if (men == 0)
                continue;
            InfantryUnit* rider = MakeTeam(men, 2, carrier->x, carrier->y);
            rider->carrier = carrier;
            carrier->AddPassenger(rider);
        }
        // Two metres off is inside the 5 m reach, so the second CanCarry call below can differ
        // from the first only through a fault in the distance test.
        InfantryUnit* boarding = MakeTeam(c.boarding, 2, carrier->x + 2.0f, carrier->y);
        EXPECT_EQ(carrier->CanCarry(boarding, 0, 1), c.accepted);
        // Within reach and at a halt the distance test agrees.
        EXPECT_EQ(carrier->CanCarry(boarding, 1, 1), c.accepted);
    }
}

TEST_F(VehiclePassengersTest, TwoLargeUnitsNeverShareAVehicle)
{
    // Small teams in a vehicle with two places: a unit of size class above 3 may not join one
    // that is also above 3.
    struct Case {
        uint32_t aboard;
        uint32_t boarding;
        bool accepted;
    };
    // The rule works both ways: 4 beside 4 is refused, but 3 beside 4 and 4 beside 3 are accepted.
    // One or two men per team keep the head count from refusing anyone.
    for (const Case& c :
         {Case{4, 4, false}, Case{9, 5, false}, Case{3, 4, true}, Case{4, 3, true}, Case{3, 3, true}}) {
        SCOPED_TRACE(std::to_string(c.aboard) + " beside " + std::to_string(c.boarding));
        VehicleUnit* carrier = Carrier(2);
        InfantryUnit* rider = MakeTeam(2, c.aboard, carrier->x, carrier->y);
        rider->carrier = carrier;
        carrier->AddPassenger(rider);
        InfantryUnit* boarding = MakeTeam(1, c.boarding, carrier->x + 1.0f, carrier->y);
        EXPECT_EQ(carrier->CanCarry(boarding, 0, 1), c.accepted);
    }
}

TEST_F(VehiclePassengersTest, ASlowArtillerySpotterStaysOnFoot)
{
    // A spotter's weapon is of kind 5; one that moves slower than speed class 3 may not board.
    constexpr int32_t kSpotterWeapon = 10;
    TestRow(gWeaponTable, kSpotterWeapon).kind = 5;
    for (const auto& [speedClass, accepted] :
         {std::pair{3u, true}, std::pair{2u, false}, std::pair{1u, false}}) {
        VehicleUnit* carrier = Carrier(2);
        InfantryUnit* spotter = MakeTeam(2, 2, carrier->x + 1.0f, carrier->y);
        InfantryTypeRecord& row = TestRow(gInfantryTypeTable, spotter->typeIndex);
        row.weapon = kSpotterWeapon;
        row.speedClass = speedClass;
        // Without this check the speed class 3 case would also pass for a team that was no spotter
        // at all.
        ASSERT_TRUE(spotter->IsArtillerySpotter());
        EXPECT_EQ(carrier->CanCarry(spotter, 0, 1), accepted) << speedClass;
    }
}

TEST_F(VehiclePassengersTest, AVehicleOnTheMoveTakesNoOneAboard)
{
    // With the distance test, a vehicle that has waypoints takes a rider only while its order
    // delay still holds it in place.
    VehicleUnit* carrier = Carrier(2);
    InfantryUnit* boarding = MakeTeam(2, 2, carrier->x + 4.0f, carrier->y);
    EXPECT_TRUE(carrier->CanCarry(boarding, 1, 1)) << "4 m away and at a halt";
    carrier->waypointCount = 1;
    carrier->waypoints[0].x = carrier->x + 100.0f;
    carrier->waypoints[0].y = carrier->y;
    // With a route set and no delay left, the vehicle counts as moving.
    carrier->commandDelay = 0.0f;
    EXPECT_FALSE(carrier->CanCarry(boarding, 1, 1));
    EXPECT_TRUE(carrier->CanCarry(boarding, 0, 1)) << "without the distance test the route does not count";
    carrier->commandDelay = 4.0f;
    EXPECT_TRUE(carrier->CanCarry(boarding, 1, 1));
    // The team now stands 4 + 1.5 = 5.5 m away. The delay still holds the vehicle, so distance
    // alone causes the refusal.
    boarding->x += 1.5f;
    EXPECT_FALSE(carrier->CanCarry(boarding, 1, 1)) << "beyond 5 m";
}

TEST_F(VehiclePassengersTest, BoardingDuringTheSetUpIsNoChangeToShow)
{
    VehicleUnit* carrier = Carrier(2);
    InfantryUnit* first = MakeTeam(2, 2, carrier->x, carrier->y);
    InfantryUnit* second = MakeTeam(2, 2, carrier->x, carrier->y);
    InfantryUnit* third = MakeTeam(2, 2, carrier->x, carrier->y);
    battle_->inSetup = 1;
    // Set beforehand so that the 0 expected below proves boarding in the set-up clears the flag,
    // not merely leaves it alone.
    carrier->pendingChange = 1;
    carrier->AddPassenger(first);
    EXPECT_EQ(carrier->pendingChange, 0);
    battle_->inSetup = 0;
    carrier->AddPassenger(second);
    EXPECT_EQ(carrier->pendingChange, 1);
    EXPECT_EQ(carrier->passengers[0], first);
    EXPECT_EQ(carrier->passengers[1], second);
    // Both links taken: a third is not stored.
    carrier->AddPassenger(third);
    EXPECT_EQ(carrier->passengers[0], first);
    EXPECT_EQ(carrier->passengers[1], second);
    carrier->pendingChange = 0;
    // Removal empties the rider's own slot and does not move the second rider up, so code walking
    // the slots must expect a null before a rider.
    carrier->RemovePassenger(first);
    EXPECT_EQ(carrier->passengers[0], nullptr);
    EXPECT_EQ(carrier->passengers[1], second);
    EXPECT_EQ(carrier->pendingChange, 1);
}

TEST_F(VehiclePassengersTest, SizeCapacityAndDistance)
{
    VehicleUnit* carrier = Carrier(2);
    InfantryUnit* gun = MakeTeam(4, 9, carrier->x, carrier->y);
    EXPECT_TRUE(carrier->CanCarry(gun, 0, 1));
    // Same gun, same empty vehicle: only the third argument differs, and 0 refuses size class 9.
    EXPECT_FALSE(carrier->CanCarry(gun, 0, 0));
    // The limit is read from the type row at the time of asking, so lowering it affects the
    // vehicle already made: class 9 fits in 10 but not in 8.
    Row(kTestType).passengerCapacity = 8;
    EXPECT_FALSE(carrier->CanCarry(gun, 0, 1));
    InfantryUnit* far = MakeTeam(4, 2, carrier->x + 6.0f, carrier->y);
    EXPECT_TRUE(carrier->CanCarry(far, 0, 1));
    EXPECT_FALSE(carrier->CanCarry(far, 1, 1));
    EXPECT_FALSE(Make(kPanzerIV)->CanCarry(far, 0, 1));
}

TEST_F(VehiclePassengersTest, ALeavingRiderDoesNotCountAndLinkedInfantryIsFound)
{
    VehicleUnit* carrier = Carrier(1);
    InfantryUnit* leaving = MakeTeam(2, 2, carrier->x, carrier->y);
    carrier->AddPassenger(leaving);
    leaving->carrier = carrier;
    // A waypoint of order type 1 marks the rider as leaving. Its slot stays filled to the end of
    // the test, yet the only place becomes free once its carrier pointer is cleared.
    leaving->waypointCount = 1;
    leaving->waypoints[0].orderType = 1;
    InfantryUnit* boarding = MakeTeam(2, 2, carrier->x + 1.0f, carrier->y);
    // The leaving rider still names the vehicle as its carrier: the search finds it again.
    EXPECT_FALSE(carrier->CanCarry(boarding, 0, 1));
    leaving->carrier = nullptr;
    EXPECT_TRUE(carrier->CanCarry(boarding, 0, 1));
}

TEST_F(VehiclePassengersTest, ClosingUpLeavesTheRidersWhereTheyStand)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.passengerPlaces = 2;
    row.passengerCapacity = 6;
    VehicleUnit* tank = Make(kTestType);
    InfantryUnit* riders[2] = {MakeTeam(4, 2, tank->x, tank->y), MakeTeam(3, 2, tank->x, tank->y)};
    for (InfantryUnit* rider : riders) {
        rider->carrier = tank;
        tank->AddPassenger(rider);
    }
    // Moving the vehicle does not move its riders by itself; MovePassengers brings them to the new
    // position.
    tank->x += 30.0f;
    tank->MovePassengers();
    EXPECT_FLOAT_EQ(riders[0]->x, tank->x);
    // Closing up puts both riders off: slots and carrier pointers are cleared, and the men stay at
    // the tank's position.
    tank->ToggleClosedUp();
    EXPECT_EQ(tank->haltToggle, 1);
    EXPECT_EQ(tank->passengers[0], nullptr);
    EXPECT_EQ(tank->passengers[1], nullptr);
    for (InfantryUnit* rider : riders) {
        EXPECT_EQ(rider->carrier, nullptr);
        EXPECT_FLOAT_EQ(rider->x, tank->x);
    }
    tank->ToggleClosedUp();
    EXPECT_EQ(tank->haltToggle, 0);
    // A truck has no hatches to close.
    VehicleUnit* truck = Make(kOpelBlitz);
    truck->ToggleClosedUp();
    EXPECT_EQ(truck->haltToggle, 0);
}

TEST_F(VehiclePassengersTest, UnloadingPutsTheRidersDownAtTheVehicle)
{
    VehicleUnit* carrier = Carrier(2);
    // Starts at the origin instead of at the vehicle, so the matching x below comes from the
    // unloading.
    InfantryUnit* rider = MakeTeam(4, 2, 0.0f, 0.0f);
    rider->carrier = carrier;
    carrier->AddPassenger(rider);
    carrier->RemoveFromBattle();
    EXPECT_EQ(carrier->passengers[0], nullptr);
    EXPECT_EQ(rider->carrier, nullptr);
    EXPECT_FLOAT_EQ(rider->x, carrier->x);
    // The rider is unlinked and set down, but it also leaves the battle together with its vehicle.
    EXPECT_NE(rider->removed, 0u);
}

} // namespace
