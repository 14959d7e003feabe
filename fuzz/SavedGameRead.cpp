// Saved games, scenarios, the autosave and e-mail turns all arrive as the game-state stream: any
// bytes must be refused with the game on hand kept, or read into a game that writes again and
// reads its own writing back. The head alone is read as the selection list does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/FileStream.h"
#include "framework/Random.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzUnits.h"
#include "shell/Game.h"
#include "shell/SavedGameSummary.h"

namespace {
Game& TheGame()
{
    static Game* game = new Game;
    return *game;
}

bool ReadFrom(const std::string& path, SavedGameSummary* summary)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    // The map's derived buildings draw their ruin walls from the simulation's generator: the same
    // file read from the same seed gives the same game.
    SeedRandom(1);
    const bool read = TheGame().ReadSavedGame(in, summary);
    in.Close();
    return read;
}

std::vector<uint8_t> WrittenTo(const std::string& path)
{
    {
        FileStream out;
        if (!out.OpenPath(path.c_str(), true, 0))
            return {};
        TheGame().WriteSavedGame(out);
        out.Close();
    }
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterFuzzUnitKinds();
    static const std::string input = PrivateFuzzPath("game-in");
    static const std::string first = PrivateFuzzPath("game-first");
    static const std::string second = PrivateFuzzPath("game-second");
    if (!WriteFuzzFile(input, data, size))
        return 0;

    // A game on hand that a refused file must leave alone.
    auto* onHand = new Battle;
    gBattle = onHand;
    SavedGameSummary summary;
    if (!ReadFrom(input, &summary))
        FuzzCheck(gBattle == onHand);
    else
        FuzzCheck(gBattle == nullptr && gOperation == nullptr);
    delete gBattle;
    gBattle = nullptr;

    onHand = new Battle;
    gBattle = onHand;
    if (ReadFrom(input, nullptr)) {
        FuzzCheck(gBattle != onHand);
        // What this game writes it reads back, and writing that again gives the same bytes.
        const std::vector<uint8_t> once = WrittenTo(first);
        FuzzCheck(!once.empty());
        FuzzCheck(ReadFrom(first, nullptr));
        FuzzCheck(WrittenTo(second) == once);
    } else {
        FuzzCheck(gBattle == onHand && gOperation == nullptr);
    }
    delete gOperation;
    gOperation = nullptr;
    delete gBattle;
    gBattle = nullptr;
    return 0;
}
