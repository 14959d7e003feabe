// Feeds the game-data loader damaged blocks. The first byte picks the form of the rest: 0, a
// chunk stream that is compressed and scrambled here, so that the chunk counts themselves are
// what varies; otherwise the stored block as the program would carry it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/SplayCoder.h"
#include "units/GameDataScrambler.h"
#include "units/GameDataTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> stored;
    if (data[0] == 0) {
        SplayCompress(data + 1, size - 1, false, stored);
        while (stored.size() % 4 != 0)
            stored.push_back(0);
        ScrambleGameData(stored.data(), stored.size());
    } else {
        stored.assign(data + 1, data + 1 + (size - 1) / 4 * 4);
    }
    LoadGameDataTablesFrom(stored.data(), stored.size(), kGameDataKey);
    // Whatever loaded must be whole records that lookups can read.
    for (const WeaponRecord& w : gWeaponTable)
        (void)w.RoundRow(0);
    (void)gInfantryTypeTable.Row(910).men;
    FreeGameDataTables();
    return 0;
}
