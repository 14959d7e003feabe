#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/gamedata/GameDataCheck.h"
#include "tools/gamedata/GameDataSchema.h"
#include "tools/gamedata/GameDataSource.h"

// Its own names, apart from those of the test files compiled with it.
namespace game_data_schema_test {

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Thirteen one-field tables around the one a case writes, so that only that table is judged.
std::string SchemaWith(const std::string& table6)
{
    std::string text;
    for (int chunk = 1; chunk <= 14; ++chunk) {
        if (chunk == 6) {
            text += table6;
            continue;
        }
        text += "table " + std::to_string(chunk) + " t" + std::to_string(chunk) + ".csv gT" +
                std::to_string(chunk) + " R" + std::to_string(chunk) + " 4 rows=1\n0 u32 a 0\n";
    }
    return text;
}

// The real schema and sources, with one source replaced.
bool BuildWith(const std::string& global, const std::string& csv, GameDataSet& set, std::string& error)
{
    const std::string schemaText = ReadText(std::string(KESTRIN_GAME_DATA) + "/schema.txt");
    GameDataSchema schema;
    if (!ParseGameDataSchema(schemaText, schema, error))
        return false;
    std::vector<std::string> sources;
    for (const TableDef& t : schema.tables)
        sources.push_back(t.global == global ? csv
                                             : ReadText(std::string(KESTRIN_GAME_DATA) + "/" + t.source));
    return BuildGameDataSet(schemaText, sources, set, error);
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The source with the last cell of the row that starts so left empty.
std::string WithoutLastCell(std::string text, const std::string& rowStart)
{
    const size_t at = text.find(rowStart);
    EXPECT_NE(at, std::string::npos) << rowStart;
    if (at == std::string::npos)
        return text;
    const size_t end = text.find('\n', at + 1);
    const size_t comma = text.rfind(',', end);
    text.erase(comma + 1, end - comma - 1);
    return text;
}

std::string Source(const char* file)
{
    return ReadText(std::string(KESTRIN_GAME_DATA) + "/" + file);
}

} // namespace

TEST(GameDataSchema, TheRealSchemaParses)
{
    GameDataSchema schema;
    std::string error;
    ASSERT_TRUE(ParseGameDataSchema(ReadText(std::string(KESTRIN_GAME_DATA) + "/schema.txt"), schema, error))
        << error;
    ASSERT_EQ(schema.tables.size(), 14u);
    EXPECT_EQ(schema.tables[5].global, "gWeaponTable");
    EXPECT_EQ(schema.tables[5].recordSize, 168);
    EXPECT_EQ(schema.tables[4].minRows, 911);
    EXPECT_EQ(schema.tables[3].minRows, 433);
    EXPECT_EQ(schema.tables[10].minRows, 73);
}

TEST(GameDataSchema, RefusesFieldsThatCannotBeReadInPlace)
{
    struct Case {
        const char* name;
        const char* table;
        bool ok;
    };
    const Case cases[] = {
        {"plain", "table 6 w.csv gW W 8 rows=1\n0 u32 a 0\n4 f32 b 1.5\n", true},
        {"overlap", "table 6 w.csv gW W 8 rows=1\n0 u32 a 0\n2 u16 b 0\n", false},
        {"leaves the record", "table 6 w.csv gW W 8 rows=1\n6 u32 a 0\n", false},
        {"unaligned", "table 6 w.csv gW W 8 rows=1\n2 u32 a 0\n", false},
        {"interleaved", "table 6 w.csv gW W 16 rows=1\n0 u32 a[2/8] 0\n4 f32 b[2/8] 0\n", true},
        {"interleaved overlap", "table 6 w.csv gW W 16 rows=1\n0 u32 a[2/8] 0\n8 f32 b 0\n", false},
        {"stride below size", "table 6 w.csv gW W 16 rows=1\n0 u32 a[2/2] 0\n", false},
        {"reserved name", "table 6 w.csv gW W 8 rows=1\n0 u32 class 0\n", false},
        {"duplicate name", "table 6 w.csv gW W 8 rows=1\n0 u32 a 0\n4 u32 a 0\n", false},
        {"unknown type", "table 6 w.csv gW W 8 rows=1\n0 u64 a 0\n", false},
        {"none row beyond rows", "table 6 w.csv gW W 8 rows=2 none=5\n0 u32 a 0\n", false},
    };
    for (const Case& c : cases) {
        GameDataSchema schema;
        std::string error;
        EXPECT_EQ(ParseGameDataSchema(SchemaWith(c.table), schema, error), c.ok) << c.name << ": " << error;
    }
}

TEST(GameDataSource, SparseRowsTakeDefaultsAndValuesAreRangeChecked)
{
    GameDataSchema schema;
    std::string error;
    ASSERT_TRUE(ParseGameDataSchema(
        SchemaWith(
            "table 6 w.csv gW W 16 rows=4 none=3\n0 i16 a -1\n2 u8 b 7\n4 text8 name \"\"\n12 f32 v[1] 2\n"),
        schema, error))
        << error;
    const TableDef& def = schema.tables[5];
    struct Case {
        const char* csv;
        bool ok;
    };
    const Case cases[] = {
        {"id,a,b,name,label\n2,-5,,\"x, y\",first\n6,3,255,abc,\n", true},
        {"id,a\n1,40000\n", false},       // out of range for i16
        {"id,b\n1,-1\n", false},          // out of range for u8
        {"id,name\n1,abcdefgh\n", false}, // no room for the terminator
        {"id,a\n1,1\n1,2\n", false},      // duplicate id
        {"id,nosuch\n1,1\n", false},      // unknown column
        {"id,v\n1,1 2\n", false},         // too many values
        {"id,a\n1,x\n", false},           // not a number
        {"a,b\n1,1\n", false},            // no id column
        {"id,a\n-1,1\n", false},          // negative id
    };
    for (const Case& c : cases) {
        SourceTable source;
        TableData data;
        const bool ok = ParseSourceCsv(c.csv, source, error) && BuildTableData(def, source, data, error);
        EXPECT_EQ(ok, c.ok) << c.csv << ": " << error;
    }
    SourceTable source;
    TableData data;
    ASSERT_TRUE(ParseSourceCsv(cases[0].csv, source, error));
    ASSERT_TRUE(BuildTableData(def, source, data, error)) << error;
    EXPECT_EQ(data.rowCount, 7);
    EXPECT_EQ(data.Number(0, "a"), -1);
    EXPECT_EQ(data.Number(0, "b"), 7);
    EXPECT_EQ(data.Number(2, "a"), -5);
    EXPECT_EQ(data.Number(2, "b"), 7);
    EXPECT_EQ(data.Text(2, "name"), "x, y");
    EXPECT_EQ(data.Label(2), "first");
    EXPECT_EQ(data.Number(6, "b"), 255);
    EXPECT_FLOAT_EQ(static_cast<float>(data.Number(6, "v")), 2.0f);
    EXPECT_TRUE(data.Listed(6));
    EXPECT_FALSE(data.Listed(5));
}

// "value*count" in an array cell repeats the value; a run that would overflow the array, or is not
// a plain count, is refused.
TEST(GameDataSource, ArrayCellsRepeatValuesByRuns)
{
    GameDataSchema schema;
    std::string error;
    ASSERT_TRUE(ParseGameDataSchema(SchemaWith("table 6 w.csv gW W 8 rows=2\n0 u8 m[6] 9\n"), schema, error))
        << error;
    const TableDef& def = schema.tables[5];
    struct Case {
        const char* cell;
        bool ok;
        int values[6];
    };
    const Case cases[] = {
        {"3*2 5", true, {3, 3, 5, 9, 9, 9}},
        {"1 2*5", true, {1, 2, 2, 2, 2, 2}},
        {"4*6", true, {4, 4, 4, 4, 4, 4}},
        {"4*7", false, {}},
        {"1 4*6", false, {}},
        {"4*0", false, {}},
        {"*2", false, {}},
        {"4*", false, {}},
        {"4*x", false, {}},
        {"4*-1", false, {}},
        {"4*99999", false, {}},
    };
    for (const Case& c : cases) {
        SourceTable source;
        TableData data;
        const std::string csv = std::string("id,m\n1,") + c.cell + "\n";
        const bool ok = ParseSourceCsv(csv, source, error) && BuildTableData(def, source, data, error);
        ASSERT_EQ(ok, c.ok) << c.cell << ": " << error;
        for (int e = 0; ok && e < 6; ++e)
            EXPECT_EQ(data.Number(1, "m", e), c.values[e]) << c.cell << " element " << e;
    }
}

// The packer's list of fields that no row sets: a column that holds the default (or nothing) in
// every listed row, and a field with no column at all; a field set in any one row, or in one
// element of an array, is not listed.
TEST(GameDataSource, FieldsThatNoRowSetsAreListedTableByTable)
{
    std::vector<std::string> sources(14, "id,a\n0,5\n");
    sources[5] = "id,a,b,name,m\n1,-1,,x,9 9\n2,5,7,,9*3 1\n";
    GameDataSet set;
    std::string error;
    ASSERT_TRUE(BuildGameDataSet(SchemaWith("table 6 w.csv gW W 16 rows=4\n0 i16 a -1\n2 u8 b 7\n4 text4 "
                                            "name \"\"\n8 u8 m[4] 9\n12 u32 c 0\n"),
                                 sources, set, error))
        << error;
    const std::vector<DefaultField> fields = FieldsAtTheirDefault(*set.Find("gW"));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].field->name, "b");
    EXPECT_TRUE(fields[0].hasColumn);
    EXPECT_EQ(fields[1].field->name, "c");
    EXPECT_FALSE(fields[1].hasColumn);
    EXPECT_TRUE(FieldsAtTheirDefault(*set.Find("gT1")).empty());

    std::ostringstream listing;
    WriteDefaultFields(set, listing);
    const std::string text = listing.str();
    EXPECT_NE(text.find("t1.csv (gT1): 1 rows listed, 0 of 1 fields at their default\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("w.csv (gW): 2 rows listed, 2 of 5 fields at their default\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  b uint8_t  default 7        in every row\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  c uint32_t default 0        no column\n"), std::string::npos) << text;
}

TEST(GameDataCheck, RefusesBrokenData)
{
    struct Case {
        const char* name;
        const char* global;
        std::string csv;
        const char* expected;
    };
    const std::string rounds = Source("rounds.csv");
    const std::string weapons = Source("weapons.csv");
    const std::string smallArms = Source("small_arms.csv");
    const std::string infantry = Source("infantry_types.csv");
    const std::string forces = Source("forces.csv");
    const std::string vehicles = Source("vehicle_types.csv");
    const Case cases[] = {
        {"round in row 0", "gRoundTable", rounds + "0,bad,1,1,0,4101,4512,1,1,0\n", "round row 0"},
        {"round without weapon", "gRoundTable", rounds + "199,spare,1,1,0,4101,4512,1,1,0\n",
         "belongs to no weapon"},
        {"bad date", "gRoundTable",
         Replace(rounds, "1,7.5cm Pzgr 39 (KwK 40),1,8,2,4203", "1,7.5cm Pzgr 39 (KwK 40),1,8,2,4213"),
         "valid date"},
        {"tungsten round named as a hollow charge", "gRoundTable",
         Replace(rounds, "3,7.5cm Pzgr 40 (KwK 40),2,11,", "3,7.5cm Pzgr 40 (KwK 40),2,13,"),
         "round row 3 of kind 2 has projectile make 13"},
        {"armour-piercing round named as APCR", "gRoundTable",
         Replace(rounds, "1,7.5cm Pzgr 39 (KwK 40),1,8,", "1,7.5cm Pzgr 39 (KwK 40),1,11,"),
         "round row 1 of kind 1 has projectile make 11"},
        {"shell weighed in grams", "gRoundTable",
         Replace(rounds, "94,10.5cm FH Gr (leFH 18),0,0,0,4101,4512,32.6,",
                 "94,10.5cm FH Gr (leFH 18),0,0,0,4101,4512,14800,"),
         "weapon 30 round row 94 would leave a crater"},
        {"smoke shell weighed in grams", "gRoundTable",
         Replace(rounds, "95,10.5cm FH Gr Nb smoke (leFH 18),5,15,0,4101,4512,32.0,",
                 "95,10.5cm FH Gr Nb smoke (leFH 18),5,15,0,4101,4512,32000,"),
         "weapon 30 round row 95 would leave a crater"},
        {"weapon to missing round", "gWeaponTable", Replace(weapons, ",1 2 3 4,", ",1 2 3 400,"),
         "names no row"},
        {"sniper's rifle firing armour-piercing rounds", "gWeaponTable",
         Replace(weapons, "(sniper's rifle),7,7.92,76,100,760,", "(sniper's rifle),7,7.92,76,1,760,"),
         "weapon 12 is a sniper's rifle"},
        {"infantry to missing small arm", "gInfantryTypeTable",
         Replace(infantry,
                 "\n250,Grenadier squad,Grenadier Gruppe 44,Gren Grp,1,0,0,0,10,221,0,0,3,1,17 62 16,",
                 "\n250,Grenadier squad,Grenadier Gruppe 44,Gren Grp,1,0,0,0,10,221,0,0,3,1,17 62 70,"),
         "names no row of gSmallArmTable"},
        {"crew of the wrong size", "gInfantryTypeTable",
         Replace(infantry, "\n381,crew of 3 (base 379),Crew (3),Crew,0,0,0,0,3,",
                 "\n381,crew of 3 (base 379),Crew (3),Crew,0,0,0,0,4,"),
         "must have 3 men"},
        {"force to missing period", "gForceTable",
         Replace(forces, "0,US infantry,Army,5,1,", "0,US infantry,Army,5,9,"),
         "names no row of gUnitPeriodTable"},
        {"vehicle to missing weapon", "gVehicleTypeTable",
         Replace(vehicles, "\n1,PzKpfw IV H,PzKpfw IV Ausf H,PzIV H,25,5,1,1,",
                 "\n1,PzKpfw IV H,PzKpfw IV Ausf H,PzIV H,25,5,1,150,"),
         "mainWeapon"},
        {"vehicle carrying weapon 0", "gVehicleTypeTable",
         Replace(vehicles, "\n1,PzKpfw IV H,PzKpfw IV Ausf H,PzIV H,25,5,1,1,",
                 "\n1,PzKpfw IV H,PzKpfw IV Ausf H,PzIV H,25,5,1,0,"),
         "vehicle type 1 carries weapon 0"},
        {"infantry carrying weapon 0", "gInfantryTypeTable",
         Replace(infantry, "\n23,81mm mortar team,81mm Mortar Team,81mm Mort,0,0,0,0,6,25,",
                 "\n23,81mm mortar team,81mm Mortar Team,81mm Mort,0,0,0,0,6,0,"),
         "infantry type 23 carries weapon 0"},
        {"no month table of its own", "gVehicleTypeTable",
         Replace(vehicles, ",10*3 14*44,1,51,1*47,234,", ",1*47,1,51,1*47,234,"),
         "vehicle type 1 has no month table of its own"},
        {"turret without traverse", "gVehicleTypeTable",
         Replace(vehicles, "\n1,PzKpfw IV H,PzKpfw IV Ausf H,PzIV H,25,5,1,1,0,87,1,0,3,",
                 "\n1,PzKpfw IV H,PzKpfw IV Ausf H,PzIV H,25,5,1,1,0,87,1,0,5,"),
         "has a turret but traverse class 5"},
        {"traverse class past the list", "gVehicleTypeTable",
         Replace(vehicles, "\n1,PzKpfw IV H,PzKpfw IV Ausf H,PzIV H,25,5,1,1,0,87,1,0,3,",
                 "\n1,PzKpfw IV H,PzKpfw IV Ausf H,PzIV H,25,5,1,1,0,87,1,0,7,"),
         "outside 0..5"},
        {"driven type without a block size", "gVehicleTypeTable",
         WithoutLastCell(vehicles, "\n7,Opel Blitz 3t,"), "vehicle type 7 has no blockSize"},
        {"half-track's .50 on the hull mount", "gVehicleTypeTable",
         Replace(vehicles,
                 "\n26,M3A1 halftrack,M3A1 Half-track,M3A1 HT,9,2,24,221,0,0,2,0,0,0,0,42,1,73,0,44,1,",
                 "\n26,M3A1 halftrack,M3A1 Half-track,M3A1 HT,9,2,24,221,0,0,2,0,0,0,0,44,1,73,0,42,1,"),
         "vehicle type 26 has no main gun and its only anti-aircraft small arm on the hull mount"},
        {"Firefly's coaxial .30 in the bow column", "gVehicleTypeTable",
         Replace(vehicles,
                 "\n42,Sherman VC Firefly,Sherman VC Firefly,Firefly,35,4,20,42,0,77,1,0,4,0,0,73,0,42,1,",
                 "\n42,Sherman VC Firefly,Sherman VC Firefly,Firefly,35,4,20,42,0,77,1,0,4,0,0,42,1,73,0,"),
         "vehicle type 42 has a bow gun (mg1SmallArm) but no coaxial gun"},
    };
    for (const Case& c : cases) {
        GameDataSet set;
        std::string error;
        ASSERT_TRUE(BuildWith(c.global, c.csv, set, error)) << c.name << ": " << error;
        std::vector<std::string> errors;
        EXPECT_FALSE(CheckGameData(set, errors)) << c.name;
        bool found = false;
        for (const std::string& e : errors)
            found = found || e.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << c.name << ": " << (errors.empty() ? std::string("no error") : errors[0]);
    }
}

TEST(GameDataCheck, RefusesASmallArmSubstitutionThatLoops)
{
    GameDataSet set;
    std::string error;
    ASSERT_TRUE(BuildWith("gSmallArmTable", Source("small_arms.csv"), set, error)) << error;
    const TableData& arms = *set.Find("gSmallArmTable");
    int bad = -1;
    EXPECT_TRUE(SubstitutionChainsEnd(arms, SmallArmSubstitutionChoices(), bad));
    // 16 may become 64, which stands for a choice too; were 64 able to become 16, neither would end.
    SubstitutionChoices looping = SmallArmSubstitutionChoices();
    looping[64].push_back(16);
    EXPECT_FALSE(SubstitutionChainsEnd(arms, looping, bad));
    EXPECT_EQ(bad, 16);
    // A choice that names an arm without the flag ends there.
    SubstitutionChoices ending = SmallArmSubstitutionChoices();
    ending[64].push_back(9);
    EXPECT_TRUE(SubstitutionChainsEnd(arms, ending, bad));
}

} // namespace game_data_schema_test
