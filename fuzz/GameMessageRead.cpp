// What a peer sends arrives as game messages: any bytes must be refused as malformed or come out
// within their code's layout, and a Game in any network state must take a run of them (the
// first byte picks the state and the side, then each message is a length byte and its bytes)
// without fault, ending the game cleanly on whatever it refuses (after which its link is closed
// and the rest of the run never arrives).
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzGame.h"
#include "shell/Game.h"
#include "shell/GameMessages.h"

namespace {

void CheckLayout(const uint8_t* data, int32_t length)
{
    GameMessage message;
    if (!ParseGameMessage(data, length, message))
        return;
    FuzzCheck(message.code >= kMsgVersion && message.code <= kMsgRadioChat);
    FuzzCheck(message.code == data[0]);
    if (message.data) {
        FuzzCheck(message.data == data + 1);
        FuzzCheck(message.length >= 0 && message.length < length);
        FuzzCheck(message.length <= kChunkPayloadBytes);
        return;
    }
    // A message made again from what came out is the message that came in.
    uint8_t again[5] = {};
    FuzzCheck(length <= 5);
    FuzzCheck(MakeNumberMessage(message.code, message.number, again) == length);
    for (int32_t i = 0; i < length; ++i)
        FuzzCheck(again[i] == data[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    CheckLayout(data, static_cast<int32_t>(size));
    if (size < 1)
        return 0;

    Game& game = FuzzGame();
    game.SetPlayKind(kPlayNetwork);
    game.SetHost((data[0] & 0x80) != 0);
    game.SetNetworkState((data[0] & 0x7F) % 24);
    size_t at = 1;
    while (at < size) {
        const size_t length = data[at++];
        if (length == 0 || length > size - at)
            break;
        CheckLayout(data + at, static_cast<int32_t>(length));
        game.OnNetMessage(data + at, static_cast<int32_t>(length));
        at += length;
        FuzzCheck(game.NetworkState() >= 0 && game.NetworkState() <= 23);
        // A network game the game gave up has closed its link: nothing more arrives.
        if (game.NetworkAlertOpen())
            break;
    }
    // The next game starts clean, as leaving for the main screen would.
    KeepLoadedPictures();
    game.SetScreenMode(kScreenModeNone);
    return 0;
}
