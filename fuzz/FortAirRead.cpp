// Fortification and aircraft records arrive in saved games, scenarios, e-mail turns and from the
// network peer: any bytes must be refused with the stream's error set, or read into a unit whose
// own fields lie in their ranges and that writes again without a fault. The first byte chooses
// whether the battle is still in set-up (an aircraft then prepares a new sortie).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzUnits.h"
#include "unitkinds/AirUnit.h"
#include "unitkinds/FortificationUnit.h"
#include "units/UnitFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheck(GameUnitKindsReady());
    // Only the two kinds this target is for: the kind byte follows the set-up byte.
    if (size < 2 || (data[1] != Unit::kFortification && data[1] != Unit::kAircraft))
        return 0;
    static const std::string input = PrivateFuzzPath("fortair-in");
    static const std::string output = PrivateFuzzPath("fortair-out");
    if (!WriteFuzzFile(input, data + 1, size - 1))
        return 0;

    Battle battle;
    battle.inSetup = data[0] & 1;
    gBattle = &battle;
    Unit* unit = ReadFuzzUnit(input);
    if (auto* fortification = dynamic_cast<FortificationUnit*>(unit)) {
        FuzzCheck(fortification->detonations >= 0 && fortification->detonations <= 20);
        FuzzCheck(fortification->Subtype() >= 0 && fortification->Subtype() <= 10);
    }
    if (auto* aircraft = dynamic_cast<AirUnit*>(unit)) {
        FuzzCheck(aircraft->flightState >= 0 && aircraft->flightState <= 6);
        FuzzCheck(aircraft->loadIndex >= 0 && aircraft->loadIndex <= 3);
        FuzzCheck(aircraft->payloadChoice >= -1 && aircraft->payloadChoice <= 1);
        FuzzCheck(aircraft->passesAllowed >= 0 || !battle.inSetup);
    }
    WriteAndDeleteFuzzUnit(unit, output);
    gBattle = nullptr;
    ::unlink(output.c_str());
    ::unlink(input.c_str());
    return 0;
}
