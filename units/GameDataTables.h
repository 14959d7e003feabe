#pragma once
#include <cstddef>
#include <cstdint>

#include "units/GameDataRecords.h"
#include "units/GameDataTable.h"

class FileStream;

// The fourteen tables of fixed game data, filled at start-up from the block that the program
// carries and read by every simulation subsystem.
extern GameDataTable<VehicleNameRecord> gVehicleNameTable;
extern GameDataTable<ForceRecord> gForceTable;
extern GameDataTable<OrderTypeRecord> gOrderTypeTable;
extern GameDataTable<VehicleTypeRecord> gVehicleTypeTable;
extern GameDataTable<InfantryTypeRecord> gInfantryTypeTable;
extern GameDataTable<WeaponRecord> gWeaponTable;
extern GameDataTable<SmallArmRecord> gSmallArmTable;
extern GameDataTable<VehiclePartRecord> gVehiclePartTable;
extern GameDataTable<InfantryDrawRecord> gInfantryDrawTable;
extern GameDataTable<FortTypeRecord> gFortTypeTable;
extern GameDataTable<AircraftTypeRecord> gAircraftTypeTable;
extern GameDataTable<UnitPeriodRecord> gUnitPeriodTable;
extern GameDataTable<RoundRecord> gRoundTable;
extern GameDataTable<WeaponGroupRecord> gWeaponGroupTable;

// Fixed ids that the rules use by number.
inline constexpr int kNoWeapon = 221;
inline constexpr int kNoSmallArm = 73;
inline constexpr int kOrderTypeCount = 18;
inline constexpr int kFallbackOrderType = 4;
inline constexpr int kTemplateInfantryType = 910;
inline constexpr int kReferenceVehicleType = 432;
inline constexpr int kGenericPillboxType = 428;
inline constexpr int kGenericTruckType = 429;
inline constexpr int kGenericLightArmourType = 430;
inline constexpr int kGenericTankType = 431;
// The force table lists the Allied forces first and the Axis forces from this row on.
inline constexpr int kFirstAxisForce = 29;
// Rows whose per-battle bytes the battle stream saves; these counts never change.
inline constexpr int kSavedInfantryTypes = 911;
inline constexpr int kSavedVehicleTypes = 428;
inline constexpr int kSavedAircraftTypes = 73;

// The first of the eight crew types of a nation (crew of n men = base + n - 1), or -1 when the
// nation makes no crews.
int CrewTypeBase(int nation);

// Unpacks the block built into the program into the fourteen tables, replacing any loaded before.
// False (and every table empty) when the block is damaged or a table is shorter than the rows that
// the rules and saved games rely on.
bool LoadGameDataTables();
// The same from a stored (scrambled, compressed) block given by the caller.
bool LoadGameDataTablesFrom(const uint8_t* stored, size_t size, uint32_t key);
void FreeGameDataTables();

// One chunk: a big-endian byte count, then that many bytes in a new block of count records. Null
// when the count is more than the stream still holds, is not whole records of recordSize, or gives
// fewer than minRows records.
uint8_t* ReadDataChunk(FileStream& stream, int32_t recordSize, int32_t minRows, int32_t& count);
