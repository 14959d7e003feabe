#include <algorithm>
#include <cmath>

#include "tests/unitkinds/VehicleStepFixture.h"

namespace {

// A unit of the kind that keeps, through the steps of an action phase, how near it came to a
// point.
template <class Kind> class Approacher : public Kind {
  public:
    void UpdateTick() override
    {
        Kind::UpdateTick();
        closest = std::min(closest, std::hypot(this->x - pointX, this->y - pointY));
    }
    float pointX = 0.0f;
    float pointY = 0.0f;
    float closest = 1e9f;
};

} // namespace

using UnitOnTheRouteTest = VehicleStepFixture;

// A unit ordered onto the point where a friend stands looks ahead once a second while it moves:
// it stops short of the friend and gives up the waypoint that the friend holds, rather than
// driving or walking into it. Both kinds move in the same minute, on lanes 200 m apart, at a
// walking pace (the look-ahead reaches 1.5 seconds on, the friend is found within 2 m of that
// point, and at 1.4 m a second no look can step past it). The vehicle is a truck: men jump
// clear of armour bearing down on them, which would leave the point free.
TEST_F(UnitOnTheRouteTest, AMoverStopsShortOfAFriendStandingOnItsWaypoint)
{
    constexpr int kMoveCode = 20;
    constexpr int kVehicleMoveCode = 26;
    constexpr int kGrenadierSquad = 250;
    AddMap(30, 30);
    battle_->stepClock = 0;

    struct Lane {
        const char* what;
        Unit* mover;
        float* closest;
        Unit* stander;
        float goalX;
        int32_t moveCode;
    };
    auto* truck = MakeAs<Approacher<VehicleUnit>>(kOpelBlitz, kGermanForce, 100.0f, 200.0f);
    auto* squad = new Approacher<InfantryUnit>();
    squad->InitialiseFromType(kGrenadierSquad, kGermanForce, 3, 100.0f, 400.0f, 0.0f);
    battle_->AddUnit(squad);
    const auto standing = [&](float px, float py) {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(kGrenadierSquad, kGermanForce, 3, px, py, 0.0f);
        battle_->AddUnit(unit);
        return unit;
    };
    const Lane lanes[] = {
        {"a truck", truck, &truck->closest, standing(140.0f, 200.0f), 140.0f, kVehicleMoveCode},
        {"a squad", squad, &squad->closest, standing(140.0f, 400.0f), 140.0f, kMoveCode},
    };
    truck->pointX = lanes[0].goalX;
    truck->pointY = 200.0f;
    squad->pointX = lanes[1].goalX;
    squad->pointY = 400.0f;
    for (const Lane& lane : lanes) {
        for (Unit* unit : {lane.mover, lane.stander}) {
            unit->active = 1;
            unit->spottedLevel = 5;
        }
        lane.mover->IssueOrder(lane.goalX, lane.mover->y, lane.moveCode, nullptr, true, false, false, true);
        ASSERT_EQ(lane.mover->waypointCount, 1) << lane.what;
    }
    battle_->RunActionPhase(true, true);
    for (const Lane& lane : lanes) {
        SCOPED_TRACE(lane.what);
        EXPECT_GT(*lane.closest, 2.0f) << "never came onto the friend's point";
        EXPECT_LT(*lane.closest, 5.0f) << "came on until the friend was near";
    }
}

// Riders sit at their carrier's point; they are in it, not on its route, and a carrier pulling
// away slowly (its point ahead still within their reach) is not stopped by them.
TEST_F(UnitOnTheRouteTest, ALoadedCarrierIsNotHeldUpByItsOwnRiders)
{
    constexpr int kMoveCode = 20;
    constexpr int kHalftrack = 6;
    constexpr int kGrenadierSquad = 250;
    AddMap(30, 30);
    battle_->stepClock = 0;
    auto* carrier = MakeAs<Approacher<VehicleUnit>>(kHalftrack, kGermanForce, 100.0f, 300.0f);
    carrier->pointX = 200.0f;
    carrier->pointY = 300.0f;
    auto* squad = new InfantryUnit();
    squad->InitialiseFromType(kGrenadierSquad, kGermanForce, 3, 100.0f, 300.0f, 0.0f);
    battle_->AddUnit(squad);
    for (Unit* unit : {static_cast<Unit*>(carrier), static_cast<Unit*>(squad)}) {
        unit->active = 1;
        unit->spottedLevel = 5;
    }
    battle_->BoardCarrier(carrier, squad);
    ASSERT_TRUE(squad->IsPassenger(false));
    carrier->IssueOrder(200.0f, 300.0f, kMoveCode, nullptr, true, false, false, true);
    ASSERT_EQ(carrier->waypointCount, 1);
    battle_->RunActionPhase(true, true);
    EXPECT_LT(carrier->closest, 1.0f) << "the carrier got there with its riders";
}
