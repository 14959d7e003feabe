/*
 * Runs Unit::IsCommandAllowed through a table of cases, each giving a unit kind, an order code and
 * the expected answer. For each case the loop rebuilds the fixture and makes a headquarters and a
 * unit under it in a battle past its set-up. The case's setup then changes that baseline, and the
 * order is asked for. Setups used by several cases are named functions and the others are lambdas
 * in the table. Because setups edit the shared vehicle and weapon tables as well as the unit, no
 * case may rely on what an earlier one left behind.
 */
#include <functional>

#include "units/UnitRulesFixture.h"

namespace {
// These are the types stored in a waypoint, not the order codes in the table. The type already
// plotted can decide whether another move may follow it.
constexpr int32_t kMoveType = 4;
constexpr int32_t kLockedType = 1;
constexpr int32_t kShootType = 14;
// Order 24 is accepted for the first force, which the loop gives to each unit, and refused for the
// second.
constexpr int32_t kUsInfantryForce = 0;
constexpr int32_t kGermanInfantryForce = 29;

using Setup = std::function<void(TestUnit&, Battle&)>;

// The setup receives both the unit and the battle, since an answer can depend on either. The name
// is what a failure shows, so it should state the circumstance being tried.
struct CommandCase {
    const char* name;
    int32_t kind;
    int32_t code;
    Setup setup;
    bool expected;
};

// Plots a straight line of waypoints one metre apart, all of one type. The count is not checked
// against the array. The cases use it on both sides of a limit: order 22 is allowed with 21
// waypoints and refused with 22, and order 31 is allowed with 30 and refused with 31.
void Waypoints(TestUnit& u, int32_t count, int32_t type)
{
    u.waypointCount = count;
    for (int32_t i = 0; i < count; ++i) {
        u.waypoints[i].x = 30.0f + static_cast<float>(i);
        u.waypoints[i].y = 30.0f;
        u.waypoints[i].orderType = type;
        // Only the last waypoint is marked: with a count of 2 the states are 0 and 1.
        u.waypoints[i].plotState = i + 1 == count ? 1 : 0;
    }
}

// The class belongs to the vehicle type, so this changes every unit of the type, until the tables
// are built afresh for the next case.
void Towed(TestUnit& u)
{
    gVehicleTypeTable.FindMutable(u.typeIndex)->vehicleClass = 5;
}

// The loop clears this flag before it calls a setup, so cases run in the battle proper unless they
// come through here.
void SetUpPhase(TestUnit&, Battle& b)
{
    b.inSetup = 1;
}

// Having a weapon is not enough for order 27: the case that sets only hasWeapon is refused, while
// ten rounds in the first slot make it pass. Weapon row 0 is the one that the cases on weapon
// kinds edit afterwards.
void Armed(TestUnit& u)
{
    u.hasWeapon = true;
    u.weapon = 0;
    u.ammunition[0] = 10;
}

// Gives Armed the signature of a Setup, so that it can stand in the table without a lambda.
void ArmedGun(TestUnit& u, Battle&)
{
    Armed(u);
}

// The unit must already be in place, because the cell is found from its position: 21 x 0.5 gives
// fine cell 10 on both axes. The terrain type goes into the bits above the ten of the height
// index, which are kept.
void OnBuildingFloor(TestUnit& u, Battle& b)
{
    uint16_t& cell = b.GetBattlefield()->FineCell(static_cast<int>(u.x * 0.5f), static_cast<int>(u.y * 0.5f));
    cell = static_cast<uint16_t>((46 << 10) | (cell & Battlefield::kHeightIndexMask));
    b.sideSetup[kAlliedSide] = 1;
    u.quality = 2;
}

// Leaves the baseline as it is, so these cases show what a unit may do by default. It has to be a
// real function, since calling an empty std::function throws.
const Setup kNothing = [](TestUnit&, Battle&) {};

// Sets only the rider's own flag and enters it in no carrier. Cases that need the carrier to know
// its passenger fill in that slot themselves.
void Riding(TestUnit& u, Battle&)
{
    u.passenger = true;
}

// Neighbouring cases often differ in a single condition, so the pair shows which condition turns
// the answer. Every case starts from the same baseline, and their order does not matter.
const CommandCase kCases[] = {
    // Infantry movement.
    {"move", Unit::kInfantry, 20, kNothing, true},
    {"fast", Unit::kInfantry, 21, kNothing, true},
    {"captured may still move", Unit::kInfantry, 20, [](TestUnit& u, Battle&) { u.captured = true; }, true},
    {"captured may not run", Unit::kInfantry, 21, [](TestUnit& u, Battle&) { u.captured = true; }, false},
    // A squad riding a carrier is sent on foot to a point; the other moves wait till it is down.
    {"riding a carrier, move", Unit::kInfantry, 20, Riding, true},
    {"riding a carrier, hunt", Unit::kInfantry, 21, Riding, true},
    {"riding a carrier, run", Unit::kInfantry, 31, Riding, true},
    {"riding a carrier, assault", Unit::kInfantry, 22, Riding, false},
    {"riding a carrier, crawl", Unit::kInfantry, 23, Riding, false},
    {"riding a carrier, nation 5 order", Unit::kInfantry, 24, Riding, false},
    {"riding a carrier, sneak", Unit::kInfantry, 30, Riding, false},
    {"riding a carrier, withdraw", Unit::kInfantry, 32, Riding, false},
    {"riding a carrier marked with it in a group", Unit::kInfantry, 20,
     [](TestUnit& u, Battle& b) {
         // The headquarters plays the carrier here. With rider and carrier both marked in the
         // group, the move is refused to the rider.
         Riding(u, b);
         u.headquarters->passengers[0] = &u;
         b.SetMarkedSelected(&u, true);
         b.SetMarkedSelected(u.headquarters, true);
         b.groupSelection = 1;
     },
     false},
    {"riding a carrier marked in a group without it", Unit::kInfantry, 20,
     [](TestUnit& u, Battle& b) {
         // The same load, but the carrier is not marked, so the rider may be sent off on its own.
         Riding(u, b);
         u.headquarters->passengers[0] = &u;
         b.SetMarkedSelected(&u, true);
         b.groupSelection = 1;
     },
     true},
    {"riding a carrier, pinned", Unit::kInfantry, 20,
     [](TestUnit& u, Battle& b) {
         // Riding alone allows order 20, so the refusal comes from the immobilised flag.
         Riding(u, b);
         u.immobilised = 1;
     },
     false},
    {"pinned to the ground", Unit::kInfantry, 20, [](TestUnit& u, Battle&) { u.immobilised = 1; }, false},
    {"while computing", Unit::kInfantry, 20, [](TestUnit&, Battle& b) { b.computing = 1; }, false},
    {"after a locked order", Unit::kInfantry, 20, [](TestUnit& u, Battle&) { Waypoints(u, 1, kLockedType); },
     false},
    {"assault", Unit::kInfantry, 22, kNothing, true},
    {"assault with a heavy weapon", Unit::kInfantry, 22, [](TestUnit& u, Battle&) { u.hasWeapon = true; },
     false},
    {"assault out of command at level 1", Unit::kInfantry, 22,
     [](TestUnit& u, Battle&) { u.headquarters = nullptr; }, false},
    {"assault out of command at level 2", Unit::kInfantry, 22,
     [](TestUnit& u, Battle&) {
         // At the baseline quality of 1 the loss of the headquarters forbids the assault; quality
         // 2 makes up for it.
         u.headquarters = nullptr;
         u.quality = 2;
     },
     true},
    {"assault at its waypoint limit", Unit::kInfantry, 22,
     [](TestUnit& u, Battle&) { Waypoints(u, 22, kMoveType); }, false},
    {"assault below its waypoint limit", Unit::kInfantry, 22,
     [](TestUnit& u, Battle&) { Waypoints(u, 21, kMoveType); }, true},
    {"crawl", Unit::kInfantry, 23, kNothing, true},
    {"crawl with the kind's flag", Unit::kInfantry, 23, [](TestUnit& u, Battle&) { u.kindOrderFlag = 1; },
     false},
    {"nation 5 order", Unit::kInfantry, 24, kNothing, true},
    {"nation 5 order for nation 0", Unit::kInfantry, 24,
     [](TestUnit& u, Battle&) { u.forceIndex = kGermanInfantryForce; }, false},
    {"vehicle order on foot", Unit::kInfantry, 25, kNothing, false},
    {"sneak", Unit::kInfantry, 30, kNothing, true},
    {"run", Unit::kInfantry, 31, kNothing, true},
    {"run at row 8's limit", Unit::kInfantry, 31, [](TestUnit& u, Battle&) { Waypoints(u, 31, kMoveType); },
     false},
    {"run below row 8's limit", Unit::kInfantry, 31,
     [](TestUnit& u, Battle&) { Waypoints(u, 30, kMoveType); }, true},
    {"withdraw", Unit::kInfantry, 32, kNothing, true},
    {"into a building on open ground", Unit::kInfantry, 33, kNothing, false},
    {"into a building from its floor", Unit::kInfantry, 33, OnBuildingFloor, true},
    {"into a building from upstairs", Unit::kInfantry, 33,
     [](TestUnit& u, Battle& b) {
         // Everything else is as in the accepted case before it, so the height of 3 alone causes
         // the refusal.
         OnBuildingFloor(u, b);
         u.heightAboveGround = 3.0f;
     },
     false},
    {"a picked waypoint before a shoot point", Unit::kInfantry, 20,
     [](TestUnit& u, Battle& b) {
         // Waypoint 0 is picked and waypoint 1 after it is a shoot point, so nothing may be put in
         // between. In the next case the last one is picked and no shoot point follows.
         Waypoints(u, 2, kShootType);
         b.selectedIndex = 0;
     },
     false},
    {"the picked shoot point is the last", Unit::kInfantry, 20,
     [](TestUnit& u, Battle& b) {
         Waypoints(u, 2, kShootType);
         b.selectedIndex = 1;
     },
     true},
    // Vehicles.
    {"drive", Unit::kVehicle, 20, kNothing, true},
    {"reverse", Unit::kVehicle, 25, kNothing, true},
    {"fast under stress", Unit::kVehicle, 21, [](TestUnit& u, Battle&) { u.stress = 5.0f; }, false},
    {"fast", Unit::kVehicle, 21, kNothing, true},
    {"towed load cannot drive", Unit::kVehicle, 20, [](TestUnit& u, Battle&) { Towed(u); }, false},
    {"towed load may be hitched", Unit::kVehicle, 26, [](TestUnit& u, Battle&) { Towed(u); }, true},
    {"empty towed load in set-up faces", Unit::kVehicle, 48,
     [](TestUnit& u, Battle& b) {
         // An empty towed load in set-up takes order 48 but not 26, although 26 is allowed once
         // the battle runs.
         Towed(u);
         SetUpPhase(u, b);
     },
     true},
    {"empty towed load in set-up nothing else", Unit::kVehicle, 26,
     [](TestUnit& u, Battle& b) {
         Towed(u);
         SetUpPhase(u, b);
     },
     false},
    {"loaded towed load in set-up", Unit::kVehicle, 26,
     [](TestUnit& u, Battle& b) {
         Towed(u);
         SetUpPhase(u, b);
         // The headquarters stands in as the load. Filling this one slot is enough to allow order
         // 26 in set-up again.
         u.passengers[1] = u.headquarters;
     },
     true},
    {"hunt with the gun", Unit::kVehicle, 27, ArmedGun, true},
    {"hunt without rounds", Unit::kVehicle, 27, [](TestUnit& u, Battle&) { u.hasWeapon = true; }, false},
    {"fixed gun of the wrong kind", Unit::kVehicle, 27,
     [](TestUnit& u, Battle&) {
         // A left traverse of -1 makes the gun a fixed one. Order 27 is then refused with the
         // weapon's kind as the tables give it, and the next case allows it by changing the kind
         // to 4.
         Armed(u);
         gVehicleTypeTable.FindMutable(u.typeIndex)->leftTraverse = -1;
     },
     false},
    {"fixed gun of kind 4", Unit::kVehicle, 27,
     [](TestUnit& u, Battle&) {
         Armed(u);
         gVehicleTypeTable.FindMutable(u.typeIndex)->leftTraverse = -1;
         gWeaponTable.FindMutable(0)->kind = 4;
     },
     true},
    {"hull down when armoured", Unit::kVehicle, 28, [](TestUnit& u, Battle&) { u.armoured = true; }, true},
    {"hull down unarmoured", Unit::kVehicle, 28, kNothing, false},
    {"shoot and move", Unit::kVehicle, 29, ArmedGun, true},
    {"shoot and move with the kind's flag", Unit::kVehicle, 29,
     [](TestUnit& u, Battle&) {
         // The same flag also bars infantry from order 23 above.
         Armed(u);
         u.kindOrderFlag = 1;
     },
     false},
    {"shoot and move with weapon kind 6", Unit::kVehicle, 29,
     [](TestUnit& u, Battle&) {
         Armed(u);
         gWeaponTable.FindMutable(0)->kind = 6;
     },
     false},
    {"infantry order in a vehicle", Unit::kVehicle, 22, kNothing, false},
    {"aircraft take no orders", Unit::kAircraft, 20, kNothing, false},
    // The other orders.
    {"clear nothing", Unit::kInfantry, 34, kNothing, false},
    {"clear orders", Unit::kInfantry, 34, [](TestUnit& u, Battle&) { Waypoints(u, 1, kMoveType); }, true},
    {"an immobile gun turns", Unit::kVehicle, 37, [](TestUnit& u, Battle&) { u.immobilised = 1; }, true},
    {"target without a weapon", Unit::kInfantry, 38, kNothing, false},
    {"target", Unit::kInfantry, 38, [](TestUnit& u, Battle&) { u.firingWeapon = true; }, true},
    {"smoke without a gun", Unit::kInfantry, 44, [](TestUnit& u, Battle&) { u.firingWeapon = true; }, false},
    {"clear no target", Unit::kInfantry, 43, kNothing, false},
    {"clear the target", Unit::kInfantry, 43, [](TestUnit& u, Battle&) { u.areaTarget = 1; }, true},
    {"restore a changed target", Unit::kInfantry, 42,
     [](TestUnit& u, Battle&) { u.turnStartTarget = u.headquarters; }, true},
    {"restore an unchanged target", Unit::kInfantry, 42,
     [](TestUnit& u, Battle&) { u.turnStartTarget = u.target = u.headquarters; }, false},
    {"armour arc without a gun", Unit::kInfantry, 46, kNothing, false},
    {"clear no arc", Unit::kInfantry, 47, kNothing, false},
    {"clear the arc", Unit::kInfantry, 47, [](TestUnit& u, Battle&) { u.coverArcSet = 1; }, true},
    {"vehicle hatches", Unit::kVehicle, 49, [](TestUnit& u, Battle&) { u.openTop = true; }, true},
    {"a lorry has no hatches", Unit::kVehicle, 49, kNothing, false},
    {"hatches on foot", Unit::kInfantry, 49, kNothing, false},
    {"a team does not split", Unit::kInfantry, 50, kNothing, false},
    {"menu answers are not orders", Unit::kInfantry, 51, kNothing, false},
    {"set-up move", Unit::kInfantry, 57, SetUpPhase, true},
    {"set-up move once started", Unit::kInfantry, 57, kNothing, false},
    {"set-up move of a fixed unit", Unit::kInfantry, 57,
     [](TestUnit& u, Battle& b) {
         // Order 57 is otherwise open in set-up, so zone 7 alone holds the unit in place.
         SetUpPhase(u, b);
         u.setupZone = 7;
     },
     false},
    {"board in set-up", Unit::kInfantry, 58, SetUpPhase, true},
    {"leave in set-up unloaded", Unit::kInfantry, 60, SetUpPhase, false},
    {"leave in set-up", Unit::kInfantry, 60,
     [](TestUnit& u, Battle& b) {
         // The passenger flag makes the difference: the case before it, without the flag, is
         // refused.
         SetUpPhase(u, b);
         u.passenger = true;
     },
     true},
    {"fix a team in place", Unit::kInfantry, 62, SetUpPhase, true},
    {"a fortification is fixed already", Unit::kFortification, 62, SetUpPhase, false},
    {"hide an unarmoured vehicle in set-up", Unit::kVehicle, 61, SetUpPhase, false},
};
} // namespace

class CommandAllowedTest : public UnitRulesTest {};

TEST_F(CommandAllowedTest, Table)
{
    for (const CommandCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Fresh tables and battle for every case: the cases edit both.
        TearDown();
        // The test framework has already run SetUp once before the body, so each round first takes
        // down the standing fixture and then builds a new one. The last one is taken down by the
        // framework.
        SetUp();
        battle_->inSetup = 0;
        TestUnit* hq = Add(Unit::kInfantry, 0, 10, 10);
        TestUnit* unit = Add(c.kind, 0, 21, 21);
        unit->forceIndex = kUsInfantryForce;
        unit->quality = 1;
        unit->headquarters = hq;
        // Runs after the baseline is complete, so a setup can override any of it, such as the
        // headquarters, quality or force.
        c.setup(*unit, *battle_);
        // An expectation and not an assertion, so one wrong answer does not hide the results of
        // the cases after it.
        EXPECT_EQ(unit->IsCommandAllowed(c.code), c.expected) << "code " << c.code;
    }
}
