// The game state as it is stored and carried, read end to end the way the game reads it. The
// first byte picks the road, the rest is the bytes as they arrive:
//   0  a saved game or scenario file: its plain head read alone as the selection list does, then
//      the whole file through its seal check and its compression (raw head and coded rest); with
//      a road byte of 3 or more the bytes are first sealed as a save seals them, so that changes
//      to sealed seeds pass the check and reach the decoder and the reader too;
//   1  an e-mail turn file: armour, check sum and compression taken off, then read as the game
//      takes a turn by e-mail;
//   2  a network host's upload: the coded state cut into game-state chunks and handed to a
//      guest that waits for it, then the end message.
// Whatever arrives, a refused game leaves the game on hand, and an accepted one holds a battle or
// an operation and writes again to a sealed stored file that reads back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/FileSeal.h"
#include "framework/FileStream.h"
#include "framework/Random.h"
#include "framework/SplayCoder.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzGame.h"
#include "fuzz/FuzzUnits.h"
#include "shell/Game.h"
#include "shell/GameMessages.h"
#include "shell/SavedGameSummary.h"

namespace {
// The bytes followed by the seal a save puts after its code.
std::vector<uint8_t> SealedCopy(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    SealCrc crc;
    crc.Add(data, size);
    uint8_t seal[kSealSize];
    MakeSeal(crc, seal);
    bytes.insert(bytes.end(), seal, seal + kSealSize);
    return bytes;
}

constexpr uint32_t kPlainMode = 0;
constexpr uint32_t kStoredMode = 5;
constexpr uint32_t kEmailReadMode = 9;
// The guest's state while it waits for the host's game.
constexpr int32_t kWaitingForGame = 5;

bool ReadFile(const std::string& path, uint32_t mode, SavedGameSummary* summary)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, mode))
        return false;
    const bool read = FuzzGame().ReadSavedGame(in, summary);
    in.Close();
    return read;
}

bool ReadEmailTurn(const std::string& path)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, kEmailReadMode))
        return false;
    const bool read = FuzzGame().ReadEmailTurn(in);
    in.Close();
    return read;
}

// The host's upload as the guest's link hands it over: chunks of the largest payload, then the
// end. Whether a battle came of it.
bool ReceiveUpload(const uint8_t* data, size_t size)
{
    Game& game = FuzzGame();
    game.SetPlayKind(kPlayNetwork);
    game.SetHost(false);
    game.SetNetworkState(kWaitingForGame);
    uint8_t message[1 + kChunkPayloadBytes];
    size_t at = 0;
    while (at < size && game.NetworkState() == kWaitingForGame) {
        const size_t length = std::min<size_t>(kChunkPayloadBytes, size - at);
        message[0] = kMsgGameStateChunk;
        std::copy(data + at, data + at + length, message + 1);
        game.OnNetMessage(message, static_cast<int32_t>(length + 1));
        at += length;
    }
    if (game.NetworkState() == kWaitingForGame) {
        message[0] = kMsgGameStateEnd;
        game.OnNetMessage(message, 1);
    }
    return gBattle != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheck(GameUnitKindsReady());
    if (size < 1)
        return 0;
    static const std::string input = PrivateFuzzPath("stored-in");
    static const std::string again = PrivateFuzzPath("stored-again");
    const uint8_t road = data[0] % 3;
    const bool seal = road == 0 && data[0] >= 3;
    ++data;
    --size;
    Game& game = FuzzGame();
    // The map's derived buildings draw their ruin walls from the simulation's generator.
    SeedRandom(1);

    bool read = false;
    Battle* onHand = nullptr;
    if (road == 0 || road == 1) {
        if (seal) {
            const std::vector<uint8_t> sealed = SealedCopy(data, size);
            if (!WriteFuzzFile(input, sealed.data(), sealed.size()))
                return 0;
        } else if (!WriteFuzzFile(input, data, size)) {
            return 0;
        }
        if (road == 0) {
            // The selection list reads the plain head alone, from the main screen with no game on
            // hand.
            gBattle = nullptr;
            gOperation = nullptr;
            SavedGameSummary summary;
            ReadFile(input, kPlainMode, &summary);
            FuzzCheck(gBattle == nullptr && gOperation == nullptr);
        }
        onHand = PutGameOnHand();
        if (road == 0) {
            read = ReadFile(input, kStoredMode, nullptr);
        } else {
            read = ReadEmailTurn(input);
        }
        if (read) {
            // The game on hand went with the game it belonged to.
            FuzzCheck(gBattle != onHand);
            OnHand() = nullptr;
        } else {
            FuzzCheck(gBattle == onHand && gOperation == nullptr);
        }
    } else {
        // A guest waits for the host's game with none of its own.
        gBattle = nullptr;
        gOperation = nullptr;
        read = ReceiveUpload(data, size);
    }

    if (read) {
        FuzzCheck(gBattle != nullptr || gOperation != nullptr);
        // What was taken writes again and reads back through the stored form.
        std::vector<uint8_t> plain;
        {
            FileStream out;
            FuzzCheck(OpenFuzzFileForWriting(out, again, kPlainMode));
            game.WriteSavedGame(out);
            FuzzCheck(out.Close());
            plain = ReadFuzzFile(again);
        }
        std::vector<uint8_t> stored;
        SplayCompress(plain.data(), plain.size(), true, stored);
        stored = SealedCopy(stored.data(), stored.size());
        FuzzCheck(WriteFuzzFile(again, stored.data(), stored.size()));
        SeedRandom(1);
        FuzzCheck(ReadFile(again, kStoredMode, nullptr));
    }
    if (gBattle != OnHand()) {
        delete gOperation;
        delete gBattle;
    }
    gOperation = nullptr;
    gBattle = nullptr;
    // The next input starts from a game between games, as the main screen has it.
    game.SetPlayKind(kPlayOneMachine);
    game.SetNetworkState(0);
    KeepLoadedPictures();
    CloseShellWindows(game);
    game.SetScreenMode(kScreenModeNone);
    return 0;
}
