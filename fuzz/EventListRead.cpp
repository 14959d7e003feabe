// Battle event lists arrive at the end of saved games and from the TCP/IP peer that computed the
// action phase: any bytes must be refused with the stream's error set and an empty list, or read
// into events that write again, read their own writing back and replay without a fault. The
// battle holds a unit of each of the game's own kinds (infantry of one man and of many), so that the
// unit-state events of each layout are read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ReplayClock.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzUnits.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {
std::string PathFor(const char* what)
{
    return PrivateFuzzPath(std::string("events-") + what);
}

int32_t InfantryTypeWithMen(int32_t least)
{
    for (int32_t i = 0; i < gInfantryTypeTable.Count(); ++i) {
        if (gInfantryTypeTable.Row(i).men >= least)
            return i;
    }
    return 0;
}

// A vehicle with a gun stores all ten ammunition words in its unit-state events.
Unit* ArmedVehicle()
{
    for (int32_t type = 0; type < gVehicleTypeTable.Count(); ++type) {
        Unit* unit = CreateAndInitialiseUnit(Unit::kVehicle, type, 0, 3, 0, 100);
        if (unit && unit->HasWeapon(0))
            return unit;
        delete unit;
    }
    return CreateAndInitialiseUnit(Unit::kVehicle, 0, 0, 3, 0, 100);
}

// Unit ids 1 to 5, the game's own kinds: infantry of one man, infantry of the most men, a
// vehicle with a gun, a fortification and an aircraft.
void AddUnits(Battle& battle)
{
    static const int32_t types[2] = {InfantryTypeWithMen(1), InfantryTypeWithMen(5)};
    Unit* units[5] = {CreateAndInitialiseUnit(Unit::kInfantry, types[0], 0, 3, 0, 100),
                      CreateAndInitialiseUnit(Unit::kInfantry, types[1], 0, 3, 0, 100), ArmedVehicle(),
                      CreateAndInitialiseUnit(Unit::kFortification, 0, 0, 3, 0, 100),
                      MakeUnitOfKind(Unit::kAircraft)};
    for (int i = 0; i < 5; ++i) {
        Unit* unit = units[i];
        FuzzCheck(unit != nullptr);
        unit->active = 1;
        unit->side = SideByte(static_cast<uint8_t>(i & 1));
        unit->x = 10.0f * static_cast<float>(i);
        battle.AddUnit(unit);
    }
}

bool ReadList(const std::string& path, Battle& battle)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    const bool read = battle.ReadEventList(in);
    FuzzCheck(read != in.HasError());
    if (!read)
        FuzzCheck(battle.EventList().Count() == 0);
    in.Close();
    return read;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheck(GameUnitKindsReady());
    static const std::string input = PathFor("in");
    static const std::string output = PathFor("out");
    if (!WriteFuzzFile(input, data, size))
        return 0;
    {
        Battle battle;
        gBattle = &battle;
        AddUnits(battle);
        if (ReadList(input, battle)) {
            const int count = battle.EventList().Count();
            {
                FileStream out;
                if (out.OpenPath(output.c_str(), true, 0)) {
                    battle.WriteEventList(out);
                    out.Close();
                }
            }
            FuzzCheck(ReadList(output, battle));
            FuzzCheck(battle.EventList().Count() == count);
            // The replay runs every event once, from before the first step to the last.
            gReplayPrevStep = -32769;
            gReplayStep = 32767;
            ObjectList& events = battle.EventList();
            for (int i = 0; i < events.Count(); ++i)
                battle.ExecuteEvent(static_cast<BattleEvent*>(events.GetAt(i)));
            battle.SoundQueue().RemoveAll(false);
            gReplayPrevStep = gReplayStep = -1;
        }
        gBattle = nullptr;
    }
    ::unlink(output.c_str());
    ::unlink(input.c_str());
    return 0;
}
