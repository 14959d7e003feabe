// A scenario description is text a person edits: whatever it says, the scenario builder reads
// it, checks it and builds the battle (and the operation), or refuses it naming the file and a
// line of it, and never faults. A description that builds is written as the game's own scenario
// file, which the game must take back. Maps larger than the shipped ones are only read and
// checked: building them is what the shipped scenarios' own tests do.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScenarioBuild.h"
#include "ScenarioText.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzGame.h"
#include "fuzz/FuzzUnits.h"
#include "shell/Game.h"

namespace {
constexpr const char* kFileName = "fuzzed.txt";
constexpr int32_t kMostCellsBuilt = 50 * 50;

// A refusal names the description and a line it has (the first line for the file as a whole).
void CheckRefusal(const ScenarioError& error, int lines)
{
    FuzzCheck(error.Failed());
    FuzzCheck(error.file == kFileName);
    if (error.line < 1 || error.line > lines)
        std::fprintf(stderr, "Refused at no line of the file: %s\n", error.Text().c_str());
    FuzzCheck(error.line >= 1 && error.line <= lines);
    FuzzCheck(error.Text().rfind(std::string(kFileName) + ":" + std::to_string(error.line) + ": ", 0) == 0);
}

void DropBuilt()
{
    delete gOperation;
    gOperation = nullptr;
    delete gBattle;
    gBattle = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheck(GameUnitKindsReady());
    FuzzGame();
    static const std::string output = PrivateFuzzPath("scenario.qve");
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int lines = std::max<int>(1, static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1);

    ScenarioDescription description;
    ScenarioError error;
    if (!ParseScenarioText(kFileName, text, description, error)) {
        CheckRefusal(error, lines);
        return 0;
    }
    FuzzCheck(!error.Failed());
    if (description.width * description.height > kMostCellsBuilt)
        return 0;

    gBattle = nullptr;
    gOperation = nullptr;
    bool built = BuildScenarioBattle(description, error);
    if (!built) {
        FuzzCheck(gBattle == nullptr);
    } else if (description.operationBattles > 0 && !BuildScenarioOperation(description, error)) {
        built = false;
        FuzzCheck(gOperation == nullptr);
    }
    if (built && !WriteScenarioFile(description, output, error))
        built = false;
    if (!built)
        CheckRefusal(error, lines);
    DropBuilt();
    return 0;
}
