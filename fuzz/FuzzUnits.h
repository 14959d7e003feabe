#pragma once
// The smallest concrete unit for the loaders' targets, registered for all four stream kinds: a
// list or a battle read through it exercises the base's fields and links without any kind's
// own rules. It carries a gun as a vehicle so that the barrel fields are read too.
#include "units/Unit.h"
#include "units/UnitFactory.h"

class FuzzUnit : public Unit {
  public:
    explicit FuzzUnit(int32_t unitKind) : Unit(unitKind) {}
    void TakeHit(float, int32_t, ShotRecord*) override {}
    void AppendDisplayName(PString&, bool) override {}
    void Draw(bool, float, float) override {}
    int32_t GetRemainingMen() override { return 6 - casualties; }
    bool HasFiringWeapon(bool, bool) override { return kind == kVehicle; }
};

inline void RegisterFuzzUnitKinds()
{
    static const bool registered = [] {
        RegisterUnitKind(0, [] { return static_cast<Unit*>(new FuzzUnit(Unit::kInfantry)); });
        RegisterUnitKind(1, [] { return static_cast<Unit*>(new FuzzUnit(Unit::kVehicle)); });
        RegisterUnitKind(2, [] { return static_cast<Unit*>(new FuzzUnit(Unit::kFortification)); });
        RegisterUnitKind(3, [] { return static_cast<Unit*>(new FuzzUnit(Unit::kAircraft)); });
        return true;
    }();
    (void)registered;
}
