// gamedatapack: turns the schema and row sources in data/ into the record structs and the
// scrambled block that the program carries, after checking the data.
//   gamedatapack <data folder> <records header out> <block source out> [<report out>]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/gamedata/GameDataCheck.h"
#include "tools/gamedata/GameDataHeader.h"
#include "tools/gamedata/GameDataPack.h"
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
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: gamedatapack <data folder> <header out> <block source out> [<report out>]\n");
        return 2;
    }
    GameDataSet set;
    std::string error;
    if (!LoadGameDataSet(argv[1], set, error)) {
        std::fprintf(stderr, "gamedatapack: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> errors;
    if (!CheckGameData(set, errors)) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "gamedatapack: %s\n", e.c_str());
        return 1;
    }
    std::vector<uint8_t> stored = PackGameData(set);
    ScrambleGameData(stored.data(), stored.size());
    if (!WriteIfChanged(argv[2], WriteGameDataHeader(set.schema, "data/schema.txt")) ||
        !WriteIfChanged(argv[3], WriteGameDataBlockSource(stored))) {
        std::fprintf(stderr, "gamedatapack: cannot write the output\n");
        return 1;
    }
    if (argc == 5) {
        std::ostringstream report;
        WriteGameDataReport(set, report);
        WriteIfChanged(argv[4], report.str());
    }
    return 0;
}
