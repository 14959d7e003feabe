#pragma once
// The smallest concrete unit for the loaders' targets, registered for all four stream kinds: a
// list or a battle read through it exercises the base's fields and links without any kind's
// own rules. It carries a gun as a vehicle so that the barrel fields are read too.
#include <string>

#include "framework/FileStream.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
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

// The game's own unit kinds over the packed game data, set up once for the targets that read
// real records: false when the data cannot be loaded.
inline bool GameUnitKindsReady()
{
    static const bool ready = [] {
        if (!LoadGameDataTables())
            return false;
        RegisterUnitKinds();
        return true;
    }();
    return ready;
}

// One unit record read from the file, kind byte first: null when the file does not open or the
// record sets the stream's error (the half-read unit is deleted).
inline Unit* ReadFuzzUnit(const std::string& path)
{
    Unit* unit = nullptr;
    FileStream in;
    if (in.OpenPath(path.c_str(), false, 0)) {
        unit = CreateUnitOfKind(in);
        if (unit && in.HasError()) {
            delete unit;
            unit = nullptr;
        }
    }
    in.Close();
    return unit;
}

// Writes the unit's record again, which must not fault whatever was read, and deletes it.
inline void WriteAndDeleteFuzzUnit(Unit* unit, const std::string& path)
{
    if (!unit)
        return;
    FileStream out;
    if (out.OpenPath(path.c_str(), true, 0)) {
        unit->Write(out);
        out.Close();
    }
    delete unit;
}
