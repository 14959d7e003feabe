// Vehicle records arrive in saved games, scenarios, e-mail turns and from the network peer: any
// bytes must be refused with the stream's error set, or read into a vehicle of a real type whose
// identification names real rows, whose links are still unresolved ids and that writes again
// without a fault. The first byte chooses whether the battle is still in set-up.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/Battle.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzUnits.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheck(GameUnitKindsReady());
    if (size < 2 || data[1] != Unit::kVehicle)
        return 0;
    static const std::string input = PrivateFuzzPath("vehicle-in");
    static const std::string output = PrivateFuzzPath("vehicle-out");
    if (!WriteFuzzFile(input, data + 1, size - 1))
        return 0;

    Battle battle;
    battle.inSetup = data[0] & 1;
    gBattle = &battle;
    Unit* unit = ReadFuzzUnit(input);
    if (auto* vehicle = dynamic_cast<VehicleUnit*>(unit)) {
        const VehicleTypeRecord* type = gVehicleTypeTable.Find(vehicle->typeIndex);
        FuzzCheck(type != nullptr);
        FuzzCheck(vehicle->identityCode == type->family);
        FuzzCheck(gVehicleTypeTable.Find(static_cast<int32_t>(vehicle->believedType[0])) != nullptr);
        FuzzCheck(gVehicleTypeTable.Find(static_cast<int32_t>(vehicle->believedType[1])) != nullptr);
        FuzzCheck(vehicle->turretAngle >= -364.1f && vehicle->turretAngle <= 364.1f);
        FuzzCheck(vehicle->bailOutDelay >= -32768 && vehicle->bailOutDelay <= 32767);
        FuzzCheck(vehicle->passengers[0] == nullptr && vehicle->passengers[1] == nullptr &&
                  vehicle->crewUnit == nullptr);
    }
    WriteAndDeleteFuzzUnit(unit, output);
    gBattle = nullptr;
    ::unlink(output.c_str());
    ::unlink(input.c_str());
    return 0;
}
