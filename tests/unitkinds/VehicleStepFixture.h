#pragma once
#include <map>

#include "map/MapFixture.h"
#include "tests/unitkinds/VehicleFixture.h"

// A vehicle whose speed query answers what the test sets, as the real one leaves its shared
// values: the going of the ground and the vehicle in the way.
class SteadyVehicle : public VehicleUnit {
  public:
    float fixedSpeed = 0.0f;
    float going = 1.0f;
    VehicleUnit* inTheWay = nullptr;
    float GetMoveSpeed(float* outHeight) override
    {
        if (outHeight)
            *outHeight = heightAboveGround;
        gVehicleLastGroundFactor = going;
        gVehicleBlockingUnit = inTheWay;
        return fixedSpeed;
    }
};

// A vehicle whose attack scoring and whose reading of each enemy's danger answer what the test
// sets.
class ScoredVehicle : public VehicleUnit {
  public:
    float fixedScore = 0.0f;
    std::map<const Unit*, float> dangers;
    float ScoreFireOption(Unit*) override { return fixedScore; }
    float MountFireDanger(Unit* shooter, int32_t) override
    {
        const auto found = dangers.find(shooter);
        return found == dangers.end() ? 0.0f : found->second;
    }
};

// The movement, per-step and threat tests: vehicles of the test's own classes, waypoints by hand
// and, when asked, a flat open map.
class VehicleStepFixture : public VehicleFixture {
  protected:
    static constexpr uint32_t kNoArm = 73;

    template <class T = VehicleUnit>
    T* MakeAs(int type, int force = kGermanForce, float px = 100.0f, float py = 100.0f,
              float newFacing = 0.0f)
    {
        auto* vehicle = new T();
        vehicle->InitialiseFromType(type, force, 3, px, py, newFacing);
        vehicle->spottedLevel = 2;
        battle_->AddUnit(vehicle);
        return vehicle;
    }
    SteadyVehicle* MakeSteady(int type, float px = 100.0f, float py = 100.0f, float newFacing = 0.0f)
    {
        return MakeAs<SteadyVehicle>(type, kGermanForce, px, py, newFacing);
    }
    // A test type without machine guns, so that only the main gun counts.
    VehicleTypeRecord& GunOnlyType(int from = kPanzerIV)
    {
        VehicleTypeRecord& row = TestType(from);
        row.mg1SmallArm = row.mg2SmallArm = row.mg3SmallArm = kNoArm;
        row.mg1Count = row.mg2Count = row.mg3Count = 0;
        return row;
    }
    static void Order(Unit& unit, float px, float py, int orderType)
    {
        Waypoint& w = unit.waypoints[unit.waypointCount++];
        w = Waypoint{};
        w.x = px;
        w.y = py;
        w.orderType = orderType;
    }
    // A flat open map of w x h cells of 20 m.
    Battlefield& AddMap(int w, int h)
    {
        battle_->SetBattlefield(BuildMap(w, h, CellSource()).release());
        return *battle_->GetBattlefield();
    }
};
