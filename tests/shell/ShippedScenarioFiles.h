#pragma once
// The shipped scenarios as the tests find them: copied into the test's program folder and loaded
// as the selection list's play command loads them.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "framework/Random.h"
#include "shell/Game.h"

struct Shipped {
    std::string file; // as the list shows it, without the extension
    std::string path; // in the test's program folder
};

// The shipped scenarios the build made, copied into the test's program folder where the game
// looks for them.
inline std::vector<Shipped> CopyShipped(const std::filesystem::path& programFolder)
{
    std::vector<Shipped> shipped;
    const std::filesystem::path from = std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios";
    const std::filesystem::path to = programFolder / "Scenarios";
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        if (entry.path().extension() != ".qve")
            continue;
        std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
        shipped.push_back({entry.path().stem().string(), (to / entry.path().filename()).string()});
    }
    std::sort(shipped.begin(), shipped.end(),
              [](const Shipped& a, const Shipped& b) { return a.file < b.file; });
    return shipped;
}

// The seed a scenario file carries (after the plain head, the play settings and the game name).
inline uint16_t SeedOf(const std::string& path)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 5))
        return 0;
    in.Skip(3 + 4 + 4 + 2 + 2);
    in.Skip(in.ReadUInt8());
    in.Skip(1024 + 4);
    for (int i = 0; i < 3; ++i)
        in.Skip(in.ReadUInt8());
    in.Skip(1);
    const uint16_t seed = in.ReadUInt16();
    in.Close();
    return seed;
}

// Loads the file as the play command does: the list's start takes the file's seed.
inline bool LoadAsFromTheList(Game& game, const std::string& path)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 5))
        return false;
    game.SetStartingFromList(true);
    SeedRandom(SeedOf(path));
    const bool read = game.ReadSavedGame(in, nullptr);
    game.SetStartingFromList(false);
    in.Close();
    return read;
}
