/*
 * Checks the game data on its whole way from the source rows to the tables the rules read. The
 * sources are built into a chunk stream, compressed, scrambled and given to the real loader, and
 * the loaded records are compared with the sources field by field. Other tests damage the block,
 * look up bad indexes, or check that rows used by number exist. The loaded tables are global, so
 * the fixture frees them after each of its tests, while the parsed sources are read once and
 * shared.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "framework/SplayCoder.h"
#include "support/TempDir.h"
#include "tools/gamedata/FixedNumbers.h"
#include "tools/gamedata/GameDataCheck.h"
#include "tools/gamedata/GameDataPack.h"
#include "units/GameDataScrambler.h"
#include "units/GameDataTables.h"

namespace {

// Parses the sources on the first call and keeps them for the rest of the run. A failed parse is
// reported in whichever test called first. EXPECT is used because ASSERT needs a function that
// returns void, so the set is returned even then.
const GameDataSet& Sources()
{
    static GameDataSet set = [] {
        GameDataSet s;
        std::string error;
        EXPECT_TRUE(LoadGameDataSet(KESTRIN_GAME_DATA, s, error)) << error;
        return s;
    }();
    return set;
}

// Makes a block as the loader expects it, undoing the loader's steps in reverse: compress first,
// scramble last. Scrambling works on groups of four bytes, so the compressed data is filled up
// with zeros before it; 4,097 bytes become 4,100. No key is passed, so the scrambler's default has
// to equal the kGameDataKey that the tests load with.
std::vector<uint8_t> Stored(const std::vector<uint8_t>& chunkStream)
{
    std::vector<uint8_t> stored;
    SplayCompress(chunkStream.data(), chunkStream.size(), false, stored);
    while (stored.size() % 4 != 0)
        stored.push_back(0);
    ScrambleGameData(stored.data(), stored.size());
    return stored;
}

// A table seen as plain bytes, so that tables of different record types can be walked by one loop.
// It does not own the bytes and must not be used after the tables are freed or loaded again.
struct LoadedTable {
    const uint8_t* bytes;
    int32_t count;
};

template <class Record> LoadedTable View(const GameDataTable<Record>& t)
{
    return {reinterpret_cast<const uint8_t*>(t.begin()), t.Count()};
}

// The loaded tables in chunk order.
std::vector<LoadedTable> LoadedTables()
{
    // The order has to match the tables of the source set, because the tests pair the two lists by
    // index. A table added in one place only would be compared with the wrong neighbour.
    return {View(gVehicleNameTable), View(gForceTable),        View(gOrderTypeTable),
            View(gVehicleTypeTable), View(gInfantryTypeTable), View(gWeaponTable),
            View(gSmallArmTable),    View(gVehiclePartTable),  View(gInfantryDrawTable),
            View(gFortTypeTable),    View(gAircraftTypeTable), View(gUnitPeriodTable),
            View(gRoundTable),       View(gWeaponGroupTable)};
}

// Reads element e of a field from a raw record, by the schema's offset and stride and not through
// the generated struct, so that a mistake in the struct cannot hide itself. A double holds each
// 32-bit integer and float exactly, so callers may compare with equality. Types not listed, such
// as text, answer 0.
double LoadedNumber(const uint8_t* record, const FieldDef& f, int e)
{
    const uint8_t* p = record + f.offset + e * f.stride;
    switch (f.type) {
    case FieldType::U8:
        return *p;
    case FieldType::I8:
        return static_cast<int8_t>(*p);
    case FieldType::U16: {
        uint16_t v;
        // Copied and not cast, because a field's address in the byte block need not suit the
        // type's alignment.
        std::memcpy(&v, p, 2);
        return v;
    }
    case FieldType::I16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case FieldType::U32: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case FieldType::I32: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case FieldType::F32: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0;
    }
}

// Frees the global tables even when an ASSERT ends a test early, so the next test starts without
// them.
class GameDataTablesTest : public ::testing::Test {
  protected:
    void TearDown() override { FreeGameDataTables(); }
};

} // namespace

TEST_F(GameDataTablesTest, PackingThenLoadingGivesTheSourceRowsBackFieldForField)
{
    const GameDataSet& set = Sources();
    const std::vector<uint8_t> stored = Stored(BuildChunkStream(set));
    // The steps below read the loaded bytes directly, so a failed load has to end the test here.
    ASSERT_TRUE(LoadGameDataTablesFrom(stored.data(), stored.size(), kGameDataKey));
    const std::vector<LoadedTable> loaded = LoadedTables();
    ASSERT_EQ(loaded.size(), set.tables.size());
    int compared = 0;
    for (size_t t = 0; t < set.tables.size(); ++t) {
        const TableData& source = set.tables[t];
        // The row count must agree before the loop, which walks the loaded bytes by the source's
        // count and would otherwise run past a shorter table.
        ASSERT_EQ(loaded[t].count, source.rowCount) << source.def->global;
        for (int row = 0; row < source.rowCount; ++row) {
            const uint8_t* record = loaded[t].bytes + static_cast<size_t>(row) * source.def->recordSize;
            for (const FieldDef& f : source.def->fields) {
                if (f.type == FieldType::Text) {
                    // Text is read up to its terminating zero, so the bytes after it are not
                    // compared.
                    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + f.offset)),
                              source.Text(row, f.name))
                        << source.def->global << " row " << row << " " << f.name;
                    continue;
                }
                // Counts single elements and not fields: a field with four elements adds four to
                // compared.
                for (int e = 0; e < f.count; ++e, ++compared)
                    ASSERT_EQ(LoadedNumber(record, f, e), source.Number(row, f, e))
                        << source.def->global << " row " << row << " " << f.name << "[" << e << "]";
            }
        }
    }
    // Guards against an empty success: with no tables or no fields the loops above would compare
    // nothing and still pass.
    EXPECT_GT(compared, 100000);
    // The same through the generated structs, for a few fields a person can check by eye.
    EXPECT_FLOAT_EQ(gWeaponTable.Row(1).calibre, 75.0f);
    // The weapon names its round by row number, so this 1 is the row of gRoundTable read two lines
    // below.
    EXPECT_EQ(gWeaponTable.Row(1).RoundRow(0), 1);
    EXPECT_FLOAT_EQ(gWeaponTable.Row(1).MuzzleVelocity(0), 790.0f);
    EXPECT_EQ(gRoundTable.Row(1).kind, 1u);
    EXPECT_STREQ(gVehicleTypeTable.Row(2).name, "PzKpfw V Panther Ausf A");
    EXPECT_EQ(gVehicleTypeTable.Row(2).Armour(0), 110);
    EXPECT_EQ(gInfantryTypeTable.Row(379).men, 1);
}

TEST_F(GameDataTablesTest, TheBlockInsideTheProgramLoadsWithTheRowsSavedGamesNeed)
{
    ASSERT_TRUE(LoadGameDataTables());
    // The saved constants are numbers of rows, so a table of just that size is enough.
    // kReferenceVehicleType, kNoWeapon and kNoSmallArm are row indexes, so there the count must be
    // greater.
    EXPECT_GE(gInfantryTypeTable.Count(), kSavedInfantryTypes);
    EXPECT_GE(gVehicleTypeTable.Count(), kSavedVehicleTypes);
    EXPECT_GT(gVehicleTypeTable.Count(), kReferenceVehicleType);
    EXPECT_GE(gAircraftTypeTable.Count(), kSavedAircraftTypes);
    EXPECT_EQ(gOrderTypeTable.Count(), kOrderTypeCount);
    EXPECT_GT(gWeaponTable.Count(), kNoWeapon);
    EXPECT_GT(gSmallArmTable.Count(), kNoSmallArm);
    // Loading again replaces the tables rather than leaking them.
    ASSERT_TRUE(LoadGameDataTables());
    EXPECT_GE(gInfantryTypeTable.Count(), kSavedInfantryTypes);
}

TEST_F(GameDataTablesTest, TheTemporaryFileIsGoneAfterLoading)
{
    // An empty folder of the test's own stands in for the temporary directory, so anything left in
    // it can only come from the loads below.
    TempDir folder;
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because the text that getenv returns may change when the variable is set.
    // After this, old only tells whether there was a value to restore.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", folder.Path().c_str(), 1);
    const bool loaded = LoadGameDataTables();
    // 64 bytes are whole groups of four, so the block is not refused for its length alone and the
    // failing path goes further.
    const std::vector<uint8_t> noise(64, 0x5A);
    const bool refused = !LoadGameDataTablesFrom(noise.data(), noise.size(), kGameDataKey);
    // The results are kept in variables and checked only after this, so no failed check can leave
    // the changed variable to later tests.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "a temporary file was left behind";
}

TEST_F(GameDataTablesTest, FlippingOneStoredBitChangesEveryLaterGroup)
{
    const std::vector<uint8_t> stored = Stored(BuildChunkStream(Sources()));
    // The first group, a byte inside the second, one near the middle, and the start of the last
    // group but one, which still leaves a group after it to be changed.
    for (size_t flipAt : {size_t{0}, size_t{5}, stored.size() / 2 + 2, stored.size() - 8}) {
        std::vector<uint8_t> a = stored;
        std::vector<uint8_t> b = stored;
        b[flipAt] ^= 0x10;
        DescrambleGameData(a.data(), a.size());
        DescrambleGameData(b.data(), b.size());
        // Rounds down to the start of the group: a flip at byte 5 gives 4.
        const size_t firstGroup = flipAt / 4 * 4;
        // Groups before the flip must not change. For a flip at byte 0 this compares no bytes and
        // holds by itself.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), firstGroup), 0);
        // The key runs on from group to group, so a difference in one must reach each group after
        // it, down to the end of the block.
        for (size_t g = firstGroup; g < a.size(); g += 4)
            ASSERT_NE(std::memcmp(a.data() + g, b.data() + g, 4), 0)
                << "group at " << g << " after a flip at " << flipAt;
    }
}

// One group by the four steps: b1 and b2 inverted; bits 2 and 5 of b0 and bits 4 and 7 of b3
// exchanged; the group reordered to (b1, b3, b2, b0); then XORed, as a little-endian word, with the
// running key.
TEST_F(GameDataTablesTest, TheFirstGroupIsDescrambledByItsFourSteps)
{
    // With the key 0x11223344 the little-endian bytes are 44 33 22 11, so F0 80 FF 20 becomes B4
    // B3 DD 31. A key of 0 shows the first three steps alone.
    struct GroupCase {
        uint8_t stored[4];
        uint32_t key;
        uint8_t plain[4];
    };
    const GroupCase cases[] = {
        // b0 0x04 -> 0x20, b1 0x0F -> 0xF0, b2 0x00 -> 0xFF, b3 0x10 -> 0x80.
        {{0x04, 0x0F, 0x00, 0x10}, 0u, {0xF0, 0x80, 0xFF, 0x20}},
        {{0x04, 0x0F, 0x00, 0x10}, 0x11223344u, {0xB4, 0xB3, 0xDD, 0x31}},
        // Both bits set, or both clear, stay as they are.
        {{0x24, 0xFF, 0xFF, 0x90}, 0u, {0x00, 0x90, 0x00, 0x24}},
        {{0x5B, 0x00, 0x00, 0x6F}, 0xFF000000u, {0xFF, 0x6F, 0xFF, 0xA4}},
    };
    for (const GroupCase& c : cases) {
        // Descrambling works in place, so the constant case is copied first. With a single group
        // the starting key is the only key used.
        uint8_t group[4] = {c.stored[0], c.stored[1], c.stored[2], c.stored[3]};
        DescrambleGameData(group, 4, c.key);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(group[i], c.plain[i]) << "byte " << i << " with key " << c.key;
    }
}

// The tables' record sizes and the places of the fields the rules read in them.
TEST_F(GameDataTablesTest, RecordsHaveTheirSizesAndFieldPlaces)
{
    // Loaded records are walked by these sizes, so a size off by one byte would shift each row
    // after the first.
    EXPECT_EQ(VehicleNameRecord::kRecordSize, 52);
    EXPECT_EQ(ForceRecord::kRecordSize, 100);
    EXPECT_EQ(OrderTypeRecord::kRecordSize, 112);
    EXPECT_EQ(VehicleTypeRecord::kRecordSize, 652);
    EXPECT_EQ(InfantryTypeRecord::kRecordSize, 232);
    EXPECT_EQ(WeaponRecord::kRecordSize, 168);
    EXPECT_EQ(SmallArmRecord::kRecordSize, 124);
    EXPECT_EQ(VehiclePartRecord::kRecordSize, 112);
    EXPECT_EQ(InfantryDrawRecord::kRecordSize, 48);
    EXPECT_EQ(FortTypeRecord::kRecordSize, 192);
    EXPECT_EQ(AircraftTypeRecord::kRecordSize, 172);
    EXPECT_EQ(RoundRecord::kRecordSize, 32);
    EXPECT_EQ(WeaponGroupRecord::kRecordSize, 12);

    // Places are checked as well as sizes, since two fields that changed places would leave the
    // size as it was. The expected values are unsigned because offsetof gives a size_t.
    EXPECT_EQ(offsetof(VehicleNameRecord, nameString), 0u);
    EXPECT_EQ(offsetof(ForceRecord, nation), 32u);
    EXPECT_EQ(offsetof(ForceRecord, period), 36u);
    EXPECT_EQ(offsetof(OrderTypeRecord, retreatFlag), 24u);
    EXPECT_EQ(offsetof(OrderTypeRecord, orderCode), 92u);
    EXPECT_EQ(offsetof(OrderTypeRecord, mayFollow), 100u);
    EXPECT_EQ(offsetof(OrderTypeRecord, mayBeFollowed), 101u);
    EXPECT_EQ(offsetof(OrderTypeRecord, delayWeight), 104u);
    EXPECT_EQ(offsetof(VehicleTypeRecord, crew), 66u);
    EXPECT_EQ(offsetof(VehicleTypeRecord, mainWeapon), 76u);
    EXPECT_EQ(offsetof(VehicleTypeRecord, mainWeaponLoad), 82u);
    EXPECT_EQ(offsetof(VehicleTypeRecord, vehicleClass), 128u);
    EXPECT_EQ(offsetof(VehicleTypeRecord, perBattle), 648u);
    EXPECT_EQ(offsetof(InfantryTypeRecord, category), 50u);
    EXPECT_EQ(offsetof(InfantryTypeRecord, hqLevel), 52u);
    EXPECT_EQ(offsetof(InfantryTypeRecord, men), 54u);
    EXPECT_EQ(offsetof(InfantryTypeRecord, weapon), 56u);
    EXPECT_EQ(offsetof(InfantryTypeRecord, slots), 62u);
    EXPECT_EQ(offsetof(InfantryTypeRecord, slotSmallArm), 68u);
    EXPECT_EQ(offsetof(InfantryTypeRecord, load), 106u);
    EXPECT_EQ(offsetof(InfantryTypeRecord, speedClass), 108u);
    // Byte 231 is the last of the 232 in the record, so the field there is a single byte with no
    // padding after it.
    EXPECT_EQ(offsetof(InfantryTypeRecord, perBattle), 231u);
    EXPECT_EQ(offsetof(WeaponRecord, kind), 0u);
    EXPECT_EQ(offsetof(WeaponRecord, flags), 136u);
    EXPECT_EQ(offsetof(WeaponRecord, group), 164u);
    EXPECT_EQ(offsetof(SmallArmRecord, substitution), 26u);
    EXPECT_EQ(offsetof(SmallArmRecord, movingCount), 80u);
    EXPECT_EQ(offsetof(SmallArmRecord, armClass), 92u);
    EXPECT_EQ(offsetof(InfantryDrawRecord, x), 0u);
    EXPECT_EQ(offsetof(FortTypeRecord, perBattle), 188u);
    EXPECT_EQ(offsetof(AircraftTypeRecord, durability), 58u);
    EXPECT_EQ(offsetof(AircraftTypeRecord, perBattle), 171u);
    EXPECT_EQ(offsetof(UnitPeriodRecord, date), 4u);
    EXPECT_EQ(offsetof(RoundRecord, kind), 4u);
    EXPECT_EQ(offsetof(RoundRecord, firstDate), 12u);
    EXPECT_EQ(offsetof(RoundRecord, lastDate), 14u);
    EXPECT_EQ(offsetof(RoundRecord, mass), 16u);
    EXPECT_EQ(offsetof(RoundRecord, factor), 28u);
}

TEST_F(GameDataTablesTest, ScramblingIsTheInverseOfDescrambling)
{
    std::vector<uint8_t> plain(4096);
    // The shift adds 1 every 128 bytes, so the block does not simply repeat itself every 256
    // bytes.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
    // Key 0 is worth a case of its own: there is nothing to XOR into the first group, yet the
    // inverted and exchanged bits must still change the block.
    for (uint32_t key : {0u, kGameDataKey, 0xFFFFFFFFu}) {
        std::vector<uint8_t> block = plain;
        ScrambleGameData(block.data(), block.size(), key);
        EXPECT_NE(block, plain);
        DescrambleGameData(block.data(), block.size(), key);
        EXPECT_EQ(block, plain);
    }
}

// Each case is wrong at a different stage of loading, and each refusal must also empty the tables
// that were there before.
TEST_F(GameDataTablesTest, DamagedBlocksAreRefusedAndLeaveNoTables)
{
    const std::vector<uint8_t> chunks = BuildChunkStream(Sources());
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
    };
    // The stream is cut before it is compressed, so it unpacks well and only the chunks inside it
    // turn out too short.
    std::vector<uint8_t> cut(chunks.begin(), chunks.begin() + chunks.size() / 2);
    std::vector<uint8_t> huge = chunks;
    // The length is stored with its high byte first, so this byte alone makes it more than two
    // thousand million.
    huge[0] = 0x7F; // first chunk claims far more bytes than the block holds
    std::vector<uint8_t> ragged = chunks;
    // Adds one to the low byte of the first length, which then no longer divides by the 52 bytes
    // of a vehicle name record.
    ragged[3] += 1; // not whole records
    // The infantry table cut below the rows that saved games index.
    std::vector<uint8_t> shortRows;
    size_t at = 0;
    // Walks the chunks, each a four-byte length followed by its records, and copies them all while
    // shortening one.
    for (int chunk = 0; chunk < 14; ++chunk) {
        uint32_t n = (uint32_t{chunks[at]} << 24) | (uint32_t{chunks[at + 1]} << 16) |
                     (uint32_t{chunks[at + 2]} << 8) | chunks[at + 3];
        // Chunk 4, counted from 0, is the infantry table. It keeps 910 rows of 232 bytes, or
        // 211,120 bytes, which are still whole records, so only the check on the number of rows
        // can refuse it.
        const uint32_t keep = chunk == 4 ? 910 * InfantryTypeRecord::kRecordSize : n;
        for (int s = 24; s >= 0; s -= 8)
            shortRows.push_back(static_cast<uint8_t>(keep >> s));
        shortRows.insert(shortRows.end(), chunks.begin() + at + 4, chunks.begin() + at + 4 + keep);
        // Steps over the chunk by its old length n; using keep would land in the middle of the
        // infantry rows.
        at += 4 + n;
    }
    std::vector<uint8_t> noise(1000, 0xA5);
    const Case cases[] = {{"cut in half", Stored(cut)},
                          {"count too large", Stored(huge)},
                          {"ragged records", Stored(ragged)},
                          {"too few infantry rows", Stored(shortRows)},
                          {"noise", noise},
                          {"empty", {}}};
    for (const Case& c : cases) {
        // Loads good tables before each case. Without this the counts below could be 0 merely
        // because nothing had been loaded.
        ASSERT_TRUE(LoadGameDataTables());
        EXPECT_FALSE(LoadGameDataTablesFrom(c.stored.data(), c.stored.size(), kGameDataKey)) << c.name;
        for (const LoadedTable& t : LoadedTables())
            EXPECT_EQ(t.count, 0) << c.name;
    }
    const std::vector<uint8_t> good = Stored(chunks);
    // Taking off two bytes breaks the last group of four; taking off four would still leave whole
    // groups.
    EXPECT_FALSE(LoadGameDataTablesFrom(good.data(), good.size() - 2, kGameDataKey)) << "not whole groups";
    EXPECT_FALSE(LoadGameDataTablesFrom(good.data(), good.size(), kGameDataKey ^ 1)) << "wrong key";
}

TEST_F(GameDataTablesTest, LookupsWithBadIndexesStayInsideTheTables)
{
    ASSERT_TRUE(LoadGameDataTables());
    // Row answers the none row for a bad index, while Find answers null. The addresses are
    // compared below, so a mere copy with equal fields would not pass.
    const WeaponRecord& none = gWeaponTable.Row(kNoWeapon);
    // The last index, 2 to the power of 40, would become row 0 if it were cut to 32 bits, so the
    // range has to be checked before any narrowing.
    for (int64_t bad : {int64_t{-1}, int64_t{gWeaponTable.Count()}, int64_t{1} << 40})
        EXPECT_EQ(&gWeaponTable.Row(bad), &none) << bad;
    EXPECT_EQ(gWeaponTable.Find(-1), nullptr);
    EXPECT_EQ(gSmallArmTable.Find(gSmallArmTable.Count()), nullptr);
    EXPECT_EQ(&gSmallArmTable.Row(9999), &gSmallArmTable.Row(kNoSmallArm));
    // A table without a none row answers a record of the schema's defaults.
    const ForceRecord& f = gForceTable.Row(-3);
    EXPECT_EQ(f.nation, 0u);
    // Defaults are not always zero: a vehicle that is not there has the none weapon, so a rule
    // that follows the number still reaches a sensible row.
    EXPECT_EQ(gVehicleTypeTable.Row(-1).mainWeapon, static_cast<uint32_t>(kNoWeapon));
    // Array accessors answer the field's default outside the array.
    EXPECT_EQ(gWeaponTable.Row(1).RoundRow(WeaponRecord::kRoundRowCount), 0);
    EXPECT_EQ(gInfantryTypeTable.Row(1).SlotSmallArm(4), static_cast<uint32_t>(kNoSmallArm));
    EXPECT_EQ(gInfantryTypeTable.Row(1).SlotSmallArm(-1), static_cast<uint32_t>(kNoSmallArm));
    // Before loading, every lookup answers defaults.
    FreeGameDataTables();
    EXPECT_EQ(gWeaponTable.Row(1).kind, 0u);
    EXPECT_EQ(gWeaponTable.Find(1), nullptr);
}

TEST_F(GameDataTablesTest, EveryFixedIdResolves)
{
    ASSERT_TRUE(LoadGameDataTables());
    const GameDataSet& set = Sources();
    const TableData& infantry = *set.Find("gInfantryTypeTable");
    for (int nation = 0; nation <= 8; ++nation)
        for (int n = 1; n <= 8; ++n) {
            // A nation's crews lie in a row by size: the base type has one man and base + 7 has
            // eight.
            const int type = CrewTypeBase(nation) + n - 1;
            // Listed asks the sources whether the row was written. Row alone could not show it,
            // since it answers without complaint for a row that is missing.
            ASSERT_TRUE(infantry.Listed(type)) << "crew " << type;
            EXPECT_EQ(gInfantryTypeTable.Row(type).men, n) << "crew " << type;
        }
    // Nation 9 is the first past the known ones and has no crews.
    EXPECT_EQ(CrewTypeBase(9), -1);
    EXPECT_TRUE(infantry.Listed(kTemplateInfantryType));
    const TableData& vehicles = *set.Find("gVehicleTypeTable");
    for (int v : {kGenericPillboxType, kGenericTruckType, kGenericLightArmourType, kGenericTankType,
                  kReferenceVehicleType})
        EXPECT_TRUE(vehicles.Listed(v)) << v;
    EXPECT_EQ(gVehicleTypeTable.Row(kGenericPillboxType).vehicleClass, 6u);
    EXPECT_TRUE(set.Find("gWeaponTable")->Listed(kNoWeapon));
    // Round row 0 stands for no round. The none weapon points to it, the weapons listed below need
    // a row of at least 1, and the last two checks show that row 0 itself is blank.
    EXPECT_EQ(gWeaponTable.Row(kNoWeapon).RoundRow(0), 0);
    EXPECT_TRUE(set.Find("gSmallArmTable")->Listed(kNoSmallArm));
    for (int w : {185, 186, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 209})
        EXPECT_GE(gWeaponTable.Row(w).RoundRow(0), 1) << "weapon " << w;
    for (int i = 0; i < kOrderTypeCount; ++i)
        EXPECT_TRUE(set.Find("gOrderTypeTable")->Listed(i)) << "order type " << i;
    EXPECT_EQ(gRoundTable.Row(0).kind, 0u);
    EXPECT_EQ(gRoundTable.Row(0).mass, 0.0f);
}

TEST(GameDataCheck, TheGameDataPassesAndEveryCrossReferenceResolves)
{
    std::vector<std::string> errors;
    EXPECT_TRUE(CheckGameData(Sources(), errors));
    // Each error becomes a failure of its own, so one run shows them all.
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
}

TEST(GameDataCheck, PrintsPenetrationForEveryRoundAndArmourForEveryVehicle)
{
    std::ostringstream report;
    // Works from the sources alone, so this test loads no tables and needs no fixture.
    WriteGameDataReport(Sources(), report);
    std::cout << report.str();
    const std::string text = report.str();
    EXPECT_NE(text.find("7.5cm KwK 40 L/48"), std::string::npos);
    EXPECT_NE(text.find("PzKpfw V Panther Ausf A  front  110/11"), std::string::npos);
    // The long 75 mm gun of the Panther pierces more than the short one, and less at 1,000 m.
    const GameDataSet& set = Sources();
    EXPECT_GT(SimplePenetrationEstimate(set, 2, 5, 100), SimplePenetrationEstimate(set, 1, 1, 100));
    EXPECT_GT(SimplePenetrationEstimate(set, 2, 5, 100), SimplePenetrationEstimate(set, 2, 5, 1000));
}

// The list of numbers the rules read by number, checked against the tables the program loads (not
// the sources): every listed row is there, of the kind and with the values the rules need.
TEST_F(GameDataTablesTest, EveryListedFixedNumberHasItsRowInThePackedTables)
{
    ASSERT_TRUE(LoadGameDataTables());
    const GameDataSet& set = Sources();
    std::ifstream in(std::string(KESTRIN_GAME_DATA) + "/fixed-numbers.txt", std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives no entries, and the count at the end of the test then
    // fails.
    text << in.rdbuf();
    std::vector<FixedNumberEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseFixedNumbers(text.str(), &set.schema, entries, error)) << error;
    const std::vector<LoadedTable> loaded = LoadedTables();
    int checked = 0;
    for (const FixedNumberEntry& e : entries) {
        // Entries for strings have no table of records to look in.
        if (e.table == "string")
            continue;
        const std::string global = FixedNumberTableGlobal(e.table);
        // Finds the table by its global name. The index then serves both lists, which are in the
        // same order.
        size_t t = 0;
        while (t < set.tables.size() && set.tables[t].def->global != global)
            ++t;
        ASSERT_LT(t, set.tables.size()) << global;
        const TableDef& def = *set.tables[t].def;
        for (int row : e.rows) {
            // Must stop the test, since the line below would otherwise point past the end of the
            // table.
            ASSERT_LT(row, loaded[t].count) << global << " row " << row << " (line " << e.line << ")";
            const uint8_t* record = loaded[t].bytes + static_cast<size_t>(row) * def.recordSize;
            for (const FixedNumberTest& test : e.tests) {
                const FieldDef* f = def.FindField(test.field);
                ASSERT_NE(f, nullptr) << test.field;
                const double v = LoadedNumber(record, *f, test.element);
                // Starts false, so an equality test with no values to match fails.
                bool holds = false;
                if (test.op == "=")
                    for (double want : test.values)
                        holds = holds || v == want;
                else if (test.op == "!=")
                    holds = v != test.values[0];
                else if (test.op == ">=")
                    holds = v >= test.values[0];
                else if (test.op == "<=")
                    holds = v <= test.values[0];
                else if (test.op == ">")
                    holds = v > test.values[0];
                else if (test.op == "&")
                    holds = (static_cast<int64_t>(v) & static_cast<int64_t>(test.values[0])) ==
                            static_cast<int64_t>(test.values[0]);
                else
                    holds = v < test.values[0];
                EXPECT_TRUE(holds) << global << " row " << row << " " << test.field << " = " << v << " ("
                                   << e.role << ")";
                ++checked;
            }
        }
    }
    // Shows that the list was really read and tested and not passed over.
    EXPECT_GT(checked, 100);
}
