// Battles arrive in saved games, scenarios and e-mail turns: any bytes must be refused with the
// stream's error set, or read into a battle that writes again, reads its own writing back and
// is freed without a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFiles.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {
class FuzzUnit : public Unit {
  public:
    explicit FuzzUnit(int32_t unitKind) : Unit(unitKind) {}
    void TakeHit(float, int32_t, ShotRecord*) override {}
    void AppendDisplayName(PString&, bool) override {}
    void Draw(bool, float, float) override {}
    int32_t GetRemainingMen() override { return 6 - casualties; }
};

std::string PathFor(const char* what)
{
    return PrivateFuzzPath(std::string("battle-") + what);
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

// Loads the file into the battle; whether it was taken.
bool LoadFrom(const std::string& path, Battle& battle)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    gBattle = &battle;
    const bool loaded = battle.Load(&in);
    Check(loaded != in.HasError());
    in.Close();
    return loaded;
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
    {
        Battle battle;
        if (LoadFrom(input, battle)) {
            Check(battle.GetBattlefield() != nullptr);
            Check(battle.lastTurn >= 0 && battle.lastTurn <= 255);
            Check(battle.nominalLastTurn <= battle.lastTurn);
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
