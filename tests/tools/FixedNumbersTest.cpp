#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/gamedata/FixedNumbers.h"
#include "tools/gamedata/GameDataSchema.h"
#include "tools/gamedata/GameDataSource.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string DataFile(const std::string& name)
{
    return ReadText(std::string(KESTRIN_GAME_DATA) + "/" + name);
}

std::set<int> StringIds()
{
    return ReadStringIds(ReadText(std::string(KESTRIN_GAME_DATA) + "/../resources/strings.txt"));
}

// The real data, with one cell of one row replaced: the row is found by its id, the cell by its
// column name.
bool BuildWithCell(const std::string& file, int row, const std::string& column, const std::string& value,
                   GameDataSet& set, std::string& error)
{
    const std::string schemaText = DataFile("schema.txt");
    GameDataSchema schema;
    if (!ParseGameDataSchema(schemaText, schema, error))
        return false;
    std::vector<std::string> sources;
    for (const TableDef& t : schema.tables) {
        std::string text = DataFile(t.source);
        if (t.source == file) {
            std::stringstream in(text);
            std::string line;
            std::string out;
            std::vector<std::string> header;
            bool changed = false;
            while (std::getline(in, line)) {
                std::vector<std::string> cells;
                std::stringstream split(line);
                std::string cell;
                while (std::getline(split, cell, ','))
                    cells.push_back(cell);
                if (!line.empty() && line[0] != '#' && header.empty()) {
                    header = cells;
                } else if (!cells.empty() && cells[0] == std::to_string(row)) {
                    for (size_t c = 0; c < header.size() && c < cells.size(); ++c)
                        if (header[c] == column) {
                            cells[c] = value;
                            changed = true;
                        }
                    line.clear();
                    for (size_t c = 0; c < cells.size(); ++c)
                        line += (c ? "," : "") + cells[c];
                }
                out += line + "\n";
            }
            EXPECT_TRUE(changed) << file << " row " << row << " " << column;
            text = out;
        }
        sources.push_back(text);
    }
    return BuildGameDataSet(schemaText, sources, set, error);
}

std::vector<FixedNumberEntry> RealList(const GameDataSchema* schema)
{
    std::vector<FixedNumberEntry> entries;
    std::string error;
    EXPECT_TRUE(ParseFixedNumbers(DataFile("fixed-numbers.txt"), schema, entries, error)) << error;
    return entries;
}

bool AnyErrorHas(const std::vector<std::string>& errors, const std::string& a, const std::string& b)
{
    for (const std::string& e : errors)
        if (e.find(a) != std::string::npos && e.find(b) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(FixedNumbers, TheRealDataAgreesWithEveryListedNumber)
{
    GameDataSet set;
    std::string error;
    ASSERT_TRUE(LoadGameDataSet(KESTRIN_GAME_DATA, set, error)) << error;
    const std::vector<FixedNumberEntry> entries = RealList(&set.schema);
    EXPECT_GT(entries.size(), 60u);
    const std::set<int> ids = StringIds();
    std::vector<std::string> errors;
    EXPECT_TRUE(CheckFixedNumbers(set, entries, &ids, errors));
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
}

TEST(FixedNumbers, APackerRefusesADataSetThatGivesAFixedRowAnotherRoleAndNamesTheRow)
{
    struct Case {
        const char* file;
        int row;
        const char* column;
        const char* value;
        const char* names; // the row as the error must name it
        const char* role;  // a word of the role the error must give
    };
    const Case cases[] = {
        {"weapons.csv", 188, "kind", "8", "gWeaponTable row 188", "observation post"},
        {"weapons.csv", 188, "roundRow", "45", "gWeaponTable row 188", "unarmed"},
        {"order_types.csv", 15, "orderCode", "20", "gOrderTypeTable row 15", "sewer"},
        {"order_types.csv", 4, "orderCode", "26", "gOrderTypeTable row 4", "fallback"},
        {"weapons.csv", 25, "kind", "5", "gWeaponTable row 25", "mortar"},
        {"weapons.csv", 195, "kind", "2", "gWeaponTable row 195", "defeats any armour"},
        {"small_arms.csv", 55, "armClass", "3", "gSmallArmTable row 55", "flame"},
        {"infantry_types.csv", 248, "flags", "0", "gInfantryTypeTable row 248", "unidentified"},
        {"infantry_types.csv", 263, "figureKind", "1 0 0", "gInfantryTypeTable row 263", "rounds per step"},
    };
    for (const Case& c : cases) {
        GameDataSet set;
        std::string error;
        ASSERT_TRUE(BuildWithCell(c.file, c.row, c.column, c.value, set, error)) << error;
        const std::vector<FixedNumberEntry> entries = RealList(&set.schema);
        std::vector<std::string> errors;
        EXPECT_FALSE(CheckFixedNumbers(set, entries, nullptr, errors)) << c.names;
        EXPECT_TRUE(AnyErrorHas(errors, c.names, c.role)) << c.names << " " << c.column;
        for (const std::string& e : errors)
            EXPECT_NE(e.find("fixed-numbers.txt line "), std::string::npos) << e;
    }
}

TEST(FixedNumbers, AMissingRowOrStringIsNamed)
{
    GameDataSet set;
    std::string error;
    ASSERT_TRUE(LoadGameDataSet(KESTRIN_GAME_DATA, set, error)) << error;
    std::vector<FixedNumberEntry> entries;
    ASSERT_TRUE(ParseFixedNumbers("weapon 150 kind=2 | a gun nobody wrote | words\n"
                                  "string 99999 | a text nobody wrote | words\n",
                                  &set.schema, entries, error))
        << error;
    const std::set<int> ids = StringIds();
    std::vector<std::string> errors;
    EXPECT_FALSE(CheckFixedNumbers(set, entries, &ids, errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("gWeaponTable row 150 is missing"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("line 1"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("string 99999 is missing"), std::string::npos) << errors[1];
}

TEST(FixedNumbers, BadListLinesAreRefusedWithTheirLine)
{
    GameDataSet set;
    std::string error;
    ASSERT_TRUE(LoadGameDataSet(KESTRIN_GAME_DATA, set, error)) << error;
    const char* bad[] = {
        "weapon 1 kind=2\n",                       // no role
        "cannon 1 kind=2 | role | words\n",        // unknown table
        "weapon 1 calibre~2 | role | words\n",     // no operator
        "weapon 1 flavour=2 | role | words\n",     // no such field
        "weapon 1 name=2 | role | words\n",        // not a numeric field
        "weapon 1 roundRow[9]=2 | role | words\n", // outside the array
        "weapon 5-1 kind=2 | role | words\n",      // backwards range
        "weapon 0-99999 kind=2 | role | words\n",  // absurd range
        "weapon 1 kind>=1/2 | role | words\n",     // alternatives only with =
        "string 5 kind=1 | role | words\n",        // strings take no tests
        "weapon x | role | words\n",               // no rows
    };
    for (const char* text : bad) {
        std::vector<FixedNumberEntry> entries;
        error.clear();
        EXPECT_FALSE(ParseFixedNumbers(std::string("# a comment\n") + text, &set.schema, entries, error))
            << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << text << ": " << error;
    }
    std::vector<FixedNumberEntry> entries;
    ASSERT_TRUE(ParseFixedNumbers("weapon 1-3,7 kind=2/4 calibre>=60 roundRow[1]!=0 | role | the words\n",
                                  &set.schema, entries, error))
        << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].rows, (std::vector<int>{1, 2, 3, 7}));
    ASSERT_EQ(entries[0].tests.size(), 3u);
    EXPECT_EQ(entries[0].tests[0].values, (std::vector<double>{2, 4}));
    EXPECT_EQ(entries[0].tests[2].element, 1);
    EXPECT_EQ(entries[0].words, "the words");
}
