#include <gtest/gtest.h>

#include "unitkinds/InfantryUnit.h"
#include "unitkinds/KindsFixture.h"
#include "unitkinds/VehicleUnit.h"

// Passenger links read from a file can name any unit. A link by which a unit would carry itself,
// through any chain of carriers, goes; every other load stays where it is.
namespace {

class CarryingLoopsTest : public KindsFixture {
  protected:
    VehicleUnit* AddVehicle()
    {
        auto* unit = new VehicleUnit();
        unit->typeIndex = 1;
        unit->Initialise(100.0f, 100.0f, 0.0f, kAlliedForce, 4);
        battle_->UnitList().Append(unit);
        return unit;
    }
    InfantryUnit* AddTeam()
    {
        auto* unit = new InfantryUnit();
        unit->Initialise(100.0f, 100.0f, 0.0f, kAlliedForce, 4);
        battle_->UnitList().Append(unit);
        return unit;
    }
};

} // namespace

TEST_F(CarryingLoopsTest, OnlyTheLinksThatCloseALoopGo)
{
    // A truck towing a gun with a team aboard, as a game has them.
    VehicleUnit* truck = AddVehicle();
    VehicleUnit* gun = AddVehicle();
    InfantryUnit* team = AddTeam();
    truck->passengers[0] = gun;
    truck->passengers[1] = team;
    // A vehicle carrying itself, and two carrying each other.
    VehicleUnit* self = AddVehicle();
    self->passengers[1] = self;
    VehicleUnit* first = AddVehicle();
    VehicleUnit* second = AddVehicle();
    first->passengers[0] = second;
    second->passengers[0] = first;
    // Three in a ring, one of them also carrying a team.
    VehicleUnit* ring[3] = {AddVehicle(), AddVehicle(), AddVehicle()};
    InfantryUnit* rider = AddTeam();
    for (int i = 0; i < 3; ++i)
        ring[i]->passengers[0] = ring[(i + 1) % 3];
    ring[2]->passengers[1] = rider;

    battle_->DropCarryingLoops();

    EXPECT_EQ(truck->passengers[0], gun);
    EXPECT_EQ(truck->passengers[1], team);
    EXPECT_EQ(self->passengers[1], nullptr);
    // One link of each loop goes, the first found; the other stays.
    EXPECT_EQ(first->passengers[0], nullptr);
    EXPECT_EQ(second->passengers[0], first);
    EXPECT_EQ(ring[0]->passengers[0], nullptr);
    EXPECT_EQ(ring[1]->passengers[0], ring[2]);
    EXPECT_EQ(ring[2]->passengers[0], ring[0]);
    EXPECT_EQ(ring[2]->passengers[1], rider);
}

// A chain of loads deeper than any in play is cut where it grows too deep, so no carrier's
// planning can follow it further.
TEST_F(CarryingLoopsTest, AChainDeeperThanAnyLoadIsCut)
{
    VehicleUnit* chain[7];
    for (VehicleUnit*& unit : chain)
        unit = AddVehicle();
    for (int i = 0; i + 1 < 7; ++i)
        chain[i]->passengers[0] = chain[i + 1];
    battle_->DropCarryingLoops();
    int longest = 0;
    for (VehicleUnit* start : chain) {
        int depth = 0;
        for (Unit* at = start->passengers[0]; at; at = at->passengers[0])
            ++depth;
        longest = std::max(longest, depth);
    }
    EXPECT_LE(longest, 4);
    EXPECT_GE(longest, 3);
}
