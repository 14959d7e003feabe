// gamedatapack: turns the schema and row sources in data/ into the record structs and the
// scrambled block that the program carries, after checking the data.
//   gamedatapack <data folder> <records header out> <block source out> [<report out>] [--strings <file>]
//   gamedatapack --list-default-fields <data folder>
// The data must agree with data/fixed-numbers.txt; with --strings the string ids it lists must
// exist in that numbered-text file. --list-default-fields writes nothing: it prints, table by
// table, every field that holds its schema default in every row or has no column in the source.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "tools/gamedata/FixedNumbers.h"
#include "tools/gamedata/GameDataCheck.h"
#include "tools/gamedata/GameDataHeader.h"
#include "tools/gamedata/GameDataPack.h"
#include "tools/gamedata/TextFiles.h"
#include "units/GameDataScrambler.h"

namespace {

// Writes only when the text changed, so an unchanged table set rebuilds nothing.
bool WriteIfChanged(const std::string& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == text)
            return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    std::string stringsPath;
    bool listDefaultFields = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--strings" && i + 1 < argc)
            stringsPath = argv[++i];
        else if (std::string(argv[i]) == "--list-default-fields")
            listDefaultFields = true;
        else
            args.push_back(argv[i]);
    }
    if (listDefaultFields ? args.size() != 1 : args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr,
                     "usage: gamedatapack <data folder> <header out> <block source out> [<report out>] "
                     "[--strings <file>]\n       gamedatapack --list-default-fields <data folder>\n");
        return 2;
    }
    GameDataSet set;
    std::string error;
    if (!LoadGameDataSet(args[0], set, error)) {
        std::fprintf(stderr, "gamedatapack: %s\n", error.c_str());
        return 1;
    }
    if (listDefaultFields) {
        WriteDefaultFields(set, std::cout);
        return 0;
    }
    std::vector<std::string> errors;
    CheckGameData(set, errors);
    std::string listText;
    std::vector<FixedNumberEntry> fixed;
    if (!gamedata::ReadTextFile(args[0] + "/fixed-numbers.txt", listText)) {
        errors.push_back("cannot read " + args[0] + "/fixed-numbers.txt");
    } else if (!ParseFixedNumbers(listText, &set.schema, fixed, error)) {
        errors.push_back(error);
    } else {
        std::string stringsText;
        std::set<int> ids;
        if (!stringsPath.empty()) {
            if (!gamedata::ReadTextFile(stringsPath, stringsText))
                errors.push_back("cannot read " + stringsPath);
            ids = ReadStringIds(stringsText);
        }
        CheckFixedNumbers(set, fixed, stringsPath.empty() ? nullptr : &ids, errors);
    }
    if (!errors.empty()) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "gamedatapack: %s\n", e.c_str());
        return 1;
    }
    std::vector<uint8_t> stored = PackGameData(set);
    ScrambleGameData(stored.data(), stored.size());
    if (!WriteIfChanged(args[1], WriteGameDataHeader(set.schema, "data/schema.txt")) ||
        !WriteIfChanged(args[2], WriteGameDataBlockSource(stored))) {
        std::fprintf(stderr, "gamedatapack: cannot write the output\n");
        return 1;
    }
    if (args.size() == 4) {
        std::ostringstream report;
        WriteGameDataReport(set, report);
        WriteIfChanged(args[3], report.str());
    }
    return 0;
}
