#pragma once
// The targets read units as the game does, through its own unit kinds and game data.
#include <string>

#include "framework/FileStream.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

// The game's own unit kinds over the packed game data, set up once: false when the data cannot
// be loaded.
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
