// Infantry records arrive in saved games, scenarios, e-mail turns and from the network peer: any
// bytes must be refused with the stream's error set, or read into a unit whose member slots and
// counters lie in their ranges and that writes again without a fault. The first byte is the
// stream's format level (0 to 4) the record is read at.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzUnits.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/StreamFormat.h"
#include "units/UnitFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheck(GameUnitKindsReady());
    if (size < 2 || data[1] != Unit::kInfantry)
        return 0;
    static const std::string input = PrivateFuzzPath("infantry-in");
    static const std::string output = PrivateFuzzPath("infantry-out");
    if (!WriteFuzzFile(input, data + 1, size - 1))
        return 0;

    Battle battle;
    battle.inSetup = 0;
    gBattle = &battle;
    gStreamFormatLevel = static_cast<uint8_t>(data[0] % (kCurrentStreamFormatLevel + 1));
    Unit* unit = ReadFuzzUnit(input);
    gStreamFormatLevel = kCurrentStreamFormatLevel;
    if (auto* infantry = dynamic_cast<InfantryUnit*>(unit)) {
        FuzzCheck(gInfantryTypeTable.Find(infantry->typeIndex) != nullptr);
        FuzzCheck(infantry->antitankCount <= 7 && infantry->assaultLevel <= 7 && infantry->fitness <= 3);
        FuzzCheck(infantry->sewerCounter >= -128 && infantry->sewerCounter <= 127);
        for (int i = 0; i < InfantryUnit::kMemberSlots; ++i)
            FuzzCheck(infantry->memberSmallArms[i] < 256);
        FuzzCheck(infantry->carrier == nullptr && infantry->splitPartner == nullptr);
    }
    WriteAndDeleteFuzzUnit(unit, output);
    gBattle = nullptr;
    ::unlink(output.c_str());
    ::unlink(input.c_str());
    return 0;
}
