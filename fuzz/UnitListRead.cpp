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
#include "fuzz/FuzzUnits.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {
std::string PathFor(const char* what)
{
    return PrivateFuzzPath(std::string("units-") + what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheck(GameUnitKindsReady());
    static const std::string input = PathFor("in");
    static const std::string output = PathFor("out");
    if (!WriteFuzzFile(input, data, size))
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
        FuzzCheck(unit->waypointCount >= 0 && unit->waypointCount <= Unit::kMaxWaypoints);
        FuzzCheck(unit->stress >= 0.0f && unit->stress <= Unit::kMaxStress);
        FuzzCheck(unit->recordedCasualties <= unit->casualties);
        FuzzCheck(unit->casualties <= unit->GetStartingMen());
        FuzzCheck(unit->killTally.EntryCount() <= static_cast<int>(KillTally::kMaxEntries));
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
