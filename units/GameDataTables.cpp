#include "units/GameDataTables.h"

#include <climits>
#include <new>
#include <vector>

#include "framework/FileStream.h"
#include "framework/Files.h"
#include "framework/RootObject.h"
#include "units/GameDataScrambler.h"

// The block that the build packs from data/ (GameDataBlock.cpp, generated).
extern const uint8_t gStoredGameData[];
extern const size_t gStoredGameDataSize;

GameDataTable<VehicleNameRecord> gVehicleNameTable;
GameDataTable<ForceRecord> gForceTable;
GameDataTable<OrderTypeRecord> gOrderTypeTable;
GameDataTable<VehicleTypeRecord> gVehicleTypeTable;
GameDataTable<InfantryTypeRecord> gInfantryTypeTable;
GameDataTable<WeaponRecord> gWeaponTable;
GameDataTable<SmallArmRecord> gSmallArmTable;
GameDataTable<VehiclePartRecord> gVehiclePartTable;
GameDataTable<InfantryDrawRecord> gInfantryDrawTable;
GameDataTable<FortTypeRecord> gFortTypeTable;
GameDataTable<AircraftTypeRecord> gAircraftTypeTable;
GameDataTable<UnitPeriodRecord> gUnitPeriodTable;
GameDataTable<RoundRecord> gRoundTable;
GameDataTable<WeaponGroupRecord> gWeaponGroupTable;

namespace {

template <class Record> bool ReadTable(FileStream& stream, GameDataTable<Record>& table)
{
    int32_t count = 0;
    uint8_t* block = ReadDataChunk(stream, Record::kRecordSize, Record::kMinRows, count);
    if (!block)
        return false;
    table.Adopt(block, count);
    return true;
}

bool ReadAllChunks(FileStream& s)
{
    return ReadTable(s, gVehicleNameTable) && ReadTable(s, gForceTable) && ReadTable(s, gOrderTypeTable) &&
           ReadTable(s, gVehicleTypeTable) && ReadTable(s, gInfantryTypeTable) &&
           ReadTable(s, gWeaponTable) && ReadTable(s, gSmallArmTable) && ReadTable(s, gVehiclePartTable) &&
           ReadTable(s, gInfantryDrawTable) && ReadTable(s, gFortTypeTable) &&
           ReadTable(s, gAircraftTypeTable) && ReadTable(s, gUnitPeriodTable) && ReadTable(s, gRoundTable) &&
           ReadTable(s, gWeaponGroupTable);
}

} // namespace

uint8_t* ReadDataChunk(FileStream& stream, int32_t recordSize, int32_t minRows, int32_t& count)
{
    count = 0;
    const uint32_t n = stream.ReadUInt32();
    if (stream.HasError() || recordSize <= 0 || n > stream.GetRemaining() ||
        n % static_cast<uint32_t>(recordSize) != 0 ||
        n / static_cast<uint32_t>(recordSize) < static_cast<uint32_t>(minRows) ||
        n > static_cast<uint32_t>(INT32_MAX))
        return nullptr;
    uint8_t* block = new (std::nothrow) uint8_t[n];
    if (!block)
        return nullptr;
    stream.ReadBytes(block, static_cast<int32_t>(n));
    if (stream.HasError()) {
        delete[] block;
        return nullptr;
    }
    count = static_cast<int32_t>(n / static_cast<uint32_t>(recordSize));
    return block;
}

int CrewTypeBase(int nation)
{
    switch (nation) {
    case 0:
        return 379;
    case 1:
        return 553;
    case 2:
        return 655;
    case 3:
        return 752;
    case 4:
    case 7:
        return 872;
    case 5:
    case 6:
    case 8:
        return 133;
    default:
        return -1;
    }
}

bool LoadGameDataTables()
{
    return LoadGameDataTablesFrom(gStoredGameData, gStoredGameDataSize, kGameDataKey);
}

bool LoadGameDataTablesFrom(const uint8_t* stored, size_t size, uint32_t key)
{
    FreeGameDataTables();
    if (!stored || size % 4 != 0 || size > static_cast<size_t>(INT32_MAX))
        return false;
    // The stored block stays scrambled, so loading can run again.
    std::vector<uint8_t> block(stored, stored + size);
    DescrambleGameData(block.data(), block.size(), key);
    FileStream* stream = CreateTempFile(false);
    if (!stream)
        return false;
    stream->WriteBytes(block.data(), static_cast<int32_t>(block.size()));
    const bool ok = !stream->HasError() && stream->ConvertToDecodedTemp() && ReadAllChunks(*stream);
    // Deleting the stream removes the decoded temporary copy.
    DeleteAndNull(stream);
    if (!ok)
        FreeGameDataTables();
    return ok;
}

void FreeGameDataTables()
{
    gVehicleNameTable.Release();
    gForceTable.Release();
    gOrderTypeTable.Release();
    gVehicleTypeTable.Release();
    gInfantryTypeTable.Release();
    gWeaponTable.Release();
    gSmallArmTable.Release();
    gVehiclePartTable.Release();
    gInfantryDrawTable.Release();
    gFortTypeTable.Release();
    gAircraftTypeTable.Release();
    gUnitPeriodTable.Release();
    gRoundTable.Release();
    gWeaponGroupTable.Release();
}
