#pragma once
#include <set>
#include <string>
#include <vector>

#include "tools/gamedata/GameDataSource.h"

// The list of numbers that the rules read from the data by their number (data/fixed-numbers.txt):
// which row of which table, what its fields must hold, the role the rules give it and their words.
// One line an entry:
//   <table> <rows> [<test> ...] | <role> | <the rule's words>
// rows: one number, a range a-b, or several of either joined by commas. A test is
// field[element]<op>value with op one of = != >= <= > < and & (all the bits of value set); "="
// takes alternatives joined by "/".
// Every row named must exist. The table "string" names ids of the numbered texts.
struct FixedNumberTest {
    std::string field;
    int element = 0;
    std::string op;
    std::vector<double> values;
};

struct FixedNumberEntry {
    int line = 0;
    std::string table; // the short name as written
    std::vector<int> rows;
    std::vector<FixedNumberTest> tests;
    std::string role;
    std::string words;
};

// Parses the list; error names the line. Fields are checked against the schema when one is given.
bool ParseFixedNumbers(const std::string& text, const GameDataSchema* schema,
                       std::vector<FixedNumberEntry>& entries, std::string& error);

// The table global a short name stands for ("weapon" -> "gWeaponTable"); empty for "string" and for
// names the list does not know.
std::string FixedNumberTableGlobal(const std::string& shortName);

// Checks every entry against the rows; each failure names the list line, the table and row (with
// its label), the field, what it holds, what the rule needs and the role. stringIds may be null:
// string entries are then not checked.
bool CheckFixedNumbers(const GameDataSet& set, const std::vector<FixedNumberEntry>& entries,
                       const std::set<int>* stringIds, std::vector<std::string>& errors);

// The ids of a numbered-text file (id, tab, text; # comments).
std::set<int> ReadStringIds(const std::string& text);
