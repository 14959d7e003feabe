#pragma once
// The one Game of a target that drives the game shell, made once per process as the program
// makes it: the program folder is the build's, with the generated pictures and sounds the
// shell's windows load, and the player's data folder is the target's private folder, so that
// temporary files and saves never reach a real player's folder.
#include <cstdint>
#include <set>
#include <utility>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Folders.h"
#include "framework/Pane.h"
#include "framework/TextureCache.h"
#include "fuzz/FuzzFiles.h"
#include "shell/Game.h"

inline Game& FuzzGame()
{
    static Game* game = [] {
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        SetUserDataFolder(PrivateFuzzPath("player"));
        return new Game;
    }();
    return *game;
}

// Closes the windows a game that starts opens over the main screen (the battle options or the
// briefing dialog, the main screen itself after a refused start): with no program window
// around them nobody else would. Called after each input.
inline void CloseShellWindows(Game& game)
{
    if (Pane* dialog = game.DialogPane())
        delete dialog;
    if (Pane* screen = game.MainScreen())
        delete screen;
}

// Keeps every picture loaded so far in the texture cache for the rest of the process: the alert
// and other windows a refused input opens then find their pictures there instead of reading them
// from their files for every input. Called after each input.
inline void KeepLoadedPictures()
{
    static std::set<std::pair<uint32_t, uint32_t>> kept;
    TextureCache& cache = GetTextureCache();
    for (int i = 0; i < cache.Count(); ++i) {
        const TextureRecord* record = cache.At(i);
        if (kept.insert({record->kind, record->number}).second)
            cache.FindAndRetain(record->kind, record->number);
    }
}

// The game on hand before an input, which a refused file must leave current. It is made again
// only after a file replaced it.
inline Battle*& OnHand()
{
    static Battle* onHand = nullptr;
    return onHand;
}

// Makes the game on hand current, with no operation around it, and returns it.
inline Battle* PutGameOnHand()
{
    if (!OnHand())
        OnHand() = new Battle;
    gBattle = OnHand();
    gOperation = nullptr;
    return OnHand();
}
