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
#include "fuzz/FuzzGame.h"
#include "fuzz/FuzzUnits.h"
#include "shell/Game.h"
#include "shell/SavedGameSummary.h"

namespace {
bool ReadFrom(const std::string& path, SavedGameSummary* summary)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    // The map's derived buildings draw their ruin walls from the simulation's generator: the same
    // file read from the same seed gives the same game.
    SeedRandom(1);
    const bool read = FuzzGame().ReadSavedGame(in, summary);
    in.Close();
    return read;
}

std::vector<uint8_t> WrittenTo(const std::string& path)
{
    {
        FileStream out;
        if (!OpenFuzzFileForWriting(out, path, 0))
            return {};
        FuzzGame().WriteSavedGame(out);
        if (!out.Close())
            return {};
    }
    return ReadFuzzFile(path);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheck(GameUnitKindsReady());
    static const std::string input = PrivateFuzzPath("game-in");
    static const std::string first = PrivateFuzzPath("game-first");
    static const std::string second = PrivateFuzzPath("game-second");
    if (!WriteFuzzFile(input, data, size))
        return 0;

    // The head alone, as the selection list reads it from the main screen, with no game on hand.
    gBattle = nullptr;
    gOperation = nullptr;
    SavedGameSummary summary;
    ReadFrom(input, &summary);
    FuzzCheck(gBattle == nullptr && gOperation == nullptr);

    Battle* onHand = PutGameOnHand();

    if (ReadFrom(input, nullptr)) {
        // The game on hand went with the game it belonged to.
        FuzzCheck(gBattle != onHand);
        OnHand() = nullptr;
        // What this game writes it reads back, and from then on writing and reading change
        // nothing. (The first writing may differ from what the second one makes of it: state the
        // map derives when it is read, such as the ruin walls of undamaged buildings, is rolled
        // from the generator after the units are read, and a file not in the writer's own form
        // can take a different number of rolls before it.)
        const std::vector<uint8_t> once = WrittenTo(first);
        FuzzCheck(!once.empty());
        FuzzCheck(ReadFrom(first, nullptr));
        const std::vector<uint8_t> twice = WrittenTo(second);
        FuzzCheck(ReadFrom(second, nullptr));
        FuzzCheck(WrittenTo(first) == twice);
        delete gOperation;
        gOperation = nullptr;
        delete gBattle;
        gBattle = nullptr;
    } else {
        FuzzCheck(gBattle == onHand && gOperation == nullptr);
    }
    KeepLoadedPictures();
    return 0;
}
