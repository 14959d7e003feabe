// gamedatareport: prints every weapon's round rows with the penetration that the fire rules
// themselves give, and every vehicle's armour, so that a person can judge the data by eye.
//   gamedatareport <data folder> <report out>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "battle/Battle.h"
#include "tools/gamedata/FixedNumbers.h"
#include "tools/gamedata/GameDataCheck.h"
#include "units/GameDataTables.h"
#include "units/fire/ArmourPenetration.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// Rolled plate of ordinary hardness, as thick as the bore.
constexpr int32_t kPlateHardness = 250;
constexpr float kPlateThicknessRatio = 1.0f;

Battle* gReportBattle = nullptr;

// The rules pick a weapon's row by date: ask on a date at which this row is the one fired.
double RulePenetration(const GameDataSet&, int weapon, int roundRow, double range)
{
    const RoundRecord* round = gRoundTable.Find(roundRow);
    if (!round)
        return 0;
    const int32_t kind = static_cast<int32_t>(round->kind);
    for (int32_t date : {static_cast<int32_t>(round->firstDate), static_cast<int32_t>(round->lastDate)}) {
        gReportBattle->date = date;
        if (FindWeaponRound(2, weapon, kind, nullptr) == roundRow)
            return ArmourPenetrationAtRange(false, static_cast<float>(range), weapon, kind, false,
                                            kPlateHardness, kPlateThicknessRatio, nullptr, nullptr, nullptr);
    }
    return 0;
}

// The numbers the rules read by number, each with the rows it names as the data labels them, so
// that a person can see what every fixed row stands for.
void WriteFixedNumbers(const GameDataSet& set, const std::string& dataDir, std::ostream& out)
{
    std::ifstream in(dataDir + "/fixed-numbers.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<FixedNumberEntry> entries;
    std::string error;
    out << "\nNumbers the rules read by number (data/fixed-numbers.txt)\n";
    if (!ParseFixedNumbers(text.str(), &set.schema, entries, error)) {
        out << "  " << error << "\n";
        return;
    }
    for (const FixedNumberEntry& e : entries) {
        out << e.table << " ";
        const TableData* t = set.Find(FixedNumberTableGlobal(e.table));
        for (size_t i = 0; i < e.rows.size(); ++i) {
            out << (i ? ", " : "") << e.rows[i];
            if (t && !t->Label(e.rows[i]).empty())
                out << " (" << t->Label(e.rows[i]) << ")";
        }
        out << ": " << e.role << "\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gamedatareport <data folder> <report out>\n");
        return 2;
    }
    GameDataSet set;
    std::string error;
    if (!LoadGameDataSet(argv[1], set, error) || !LoadGameDataTables()) {
        std::fprintf(stderr, "gamedatareport: %s\n",
                     error.empty() ? "cannot load the tables" : error.c_str());
        return 1;
    }
    Battle battle;
    gReportBattle = &battle;
    gBattle = &battle;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    WriteGameDataReport(set, out, RulePenetration);
    WriteFixedNumbers(set, argv[1], out);
    gBattle = nullptr;
    FreeGameDataTables();
    return out.flush() ? 0 : 1;
}
