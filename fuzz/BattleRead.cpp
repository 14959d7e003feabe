// Battles arrive in saved games, scenarios and e-mail turns: any bytes must be refused with the
// stream's error set, or read into a battle that writes again, reads its own writing back and
// is freed without a fault.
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
    return PrivateFuzzPath(std::string("battle-") + what);
}

// Loads the file into the battle; whether it was taken.
bool LoadFrom(const std::string& path, Battle& battle)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    gBattle = &battle;
    const bool loaded = battle.Load(&in);
    FuzzCheck(loaded != in.HasError());
    in.Close();
    return loaded;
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
        if (LoadFrom(input, battle)) {
            FuzzCheck(battle.GetBattlefield() != nullptr);
            FuzzCheck(battle.lastTurn >= 0 && battle.lastTurn <= 255);
            FuzzCheck(battle.nominalLastTurn <= battle.lastTurn);
            {
                FileStream out;
                if (out.OpenPath(output.c_str(), true, 0)) {
                    battle.Write(out);
                    out.Close();
                }
            }
            Battle again;
            LoadFrom(output, again);
        }
    }
    gBattle = nullptr;
    ::unlink(output.c_str());
    ::unlink(input.c_str());
    return 0;
}
