// Unit lists arrive in saved games, scenarios, e-mail turns and from the network peer: any bytes
// must be refused or read into units that keep their invariants, resolve their links and write
// again without a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "fuzz/FuzzFiles.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {
// The smallest concrete unit; it carries a gun so that the barrel fields are read too.
class FuzzUnit : public Unit {
  public:
    explicit FuzzUnit(int32_t unitKind) : Unit(unitKind) {}
    void TakeHit(float, int32_t, ShotRecord*) override {}
    void AppendDisplayName(PString&, bool) override {}
    void Draw(bool, float, float) override {}
    int32_t GetRemainingMen() override { return 6 - casualties; }
    bool HasFiringWeapon(bool, bool) override { return kind == kVehicle; }
};

std::string PathFor(const char* what)
{
    return PrivateFuzzPath(std::string("units-") + what);
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return true;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterUnitKind(0, [] { return static_cast<Unit*>(new FuzzUnit(Unit::kInfantry)); });
        RegisterUnitKind(1, [] { return static_cast<Unit*>(new FuzzUnit(Unit::kVehicle)); });
        RegisterUnitKind(2, [] { return static_cast<Unit*>(new FuzzUnit(Unit::kFortification)); });
        RegisterUnitKind(3, [] { return static_cast<Unit*>(new FuzzUnit(Unit::kAircraft)); });
        return true;
    }();
    (void)registered;
    static const std::string input = PathFor("in");
    static const std::string output = PathFor("out");
    if (!WriteFile(input, data, size))
        return 0;

    Battle battle;
    gBattle = &battle;
    {
        FileStream in;
        if (in.OpenPath(input.c_str(), false, 0))
            Scenario::ReadUnitList(in, battle.UnitList());
        in.Close();
    }
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        Check(unit->waypointCount >= 0 && unit->waypointCount <= Unit::kMaxWaypoints);
        Check(unit->stress >= 0.0f && unit->stress <= Unit::kMaxStress);
        Check(unit->recordedCasualties <= unit->casualties);
        Check(unit->casualties <= unit->GetStartingMen());
        Check(unit->killTally.EntryCount() <= static_cast<int>(KillTally::kMaxEntries));
        unit->ResolveReferences(&battle);
    }
    {
        FileStream out;
        if (out.OpenPath(output.c_str(), true, 0)) {
            units.Write(out);
            out.Close();
        }
    }
    gBattle = nullptr;
    ::unlink(output.c_str());
    ::unlink(input.c_str());
    return 0;
}
