// A network peer's orders and computed turns arrive as turn data: any bytes must be refused with
// the stream's error set, or read into a battle whose own turn data read back the same way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzUnits.h"

namespace {
// Reads the file's turn data into the battle; whether they were taken.
bool ReadFrom(const std::string& path, Battle& battle)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    gBattle = &battle;
    const bool read = battle.ReadTurnData(in);
    FuzzCheck(!read || !in.HasError());
    in.Close();
    return read;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheck(GameUnitKindsReady());
    static const std::string input = PrivateFuzzPath("turn-in");
    static const std::string output = PrivateFuzzPath("turn-out");
    if (!WriteFuzzFile(input, data, size))
        return 0;
    {
        Battle battle;
        if (ReadFrom(input, battle)) {
            const int32_t units = battle.UnitList().Count();
            {
                FileStream out;
                if (out.OpenPath(output.c_str(), true, 0)) {
                    battle.WriteTurnData(out);
                    out.Close();
                }
            }
            Battle again;
            FuzzCheck(ReadFrom(output, again));
            FuzzCheck(again.UnitList().Count() == units);
            gBattle = &battle;
        }
    }
    gBattle = nullptr;
    return 0;
}
