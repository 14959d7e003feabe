#include "units/GameDataTables.h"

#include <cstring>
#include <vector>

#include "framework/SplayCoder.h"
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

// Reads the chunks of the decoded block in order, each checked against its table's record size
// and minimum row count before anything is kept.
class ChunkReader {
  public:
    ChunkReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <class Record> bool Read(GameDataTable<Record>& table)
    {
        if (size_ - at_ < 4)
            return false;
        const uint32_t n = (uint32_t{data_[at_]} << 24) | (uint32_t{data_[at_ + 1]} << 16) |
                           (uint32_t{data_[at_ + 2]} << 8) | uint32_t{data_[at_ + 3]};
        at_ += 4;
        if (n > size_ - at_ || n % Record::kRecordSize != 0 || n / Record::kRecordSize < Record::kMinRows)
            return false;
        uint8_t* block = new uint8_t[n];
        std::memcpy(block, data_ + at_, n);
        at_ += n;
        table.Adopt(block, static_cast<int32_t>(n / Record::kRecordSize));
        return true;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

bool ReadAllChunks(const uint8_t* data, size_t size)
{
    ChunkReader r(data, size);
    return r.Read(gVehicleNameTable) && r.Read(gForceTable) && r.Read(gOrderTypeTable) &&
           r.Read(gVehicleTypeTable) && r.Read(gInfantryTypeTable) && r.Read(gWeaponTable) &&
           r.Read(gSmallArmTable) && r.Read(gVehiclePartTable) && r.Read(gInfantryDrawTable) &&
           r.Read(gFortTypeTable) && r.Read(gAircraftTypeTable) && r.Read(gUnitPeriodTable) &&
           r.Read(gRoundTable) && r.Read(gWeaponGroupTable);
}

} // namespace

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
    if (!stored || size % 4 != 0)
        return false;
    // The stored block stays scrambled, so loading can run again.
    std::vector<uint8_t> block(stored, stored + size);
    DescrambleGameData(block.data(), block.size(), key);
    std::vector<uint8_t> decoded;
    if (!SplayDecompress(block.data(), block.size(), false, decoded) ||
        !ReadAllChunks(decoded.data(), decoded.size())) {
        FreeGameDataTables();
        return false;
    }
    return true;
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
