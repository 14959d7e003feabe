// A saved game and the autosave of a shipped battle after one played minute, each changed by one
// byte at a time (a byte lost, a byte put in, or bits of a byte flipped) at random places, are
// opened and read the way the play command takes a game from the list: every changed file is
// refused, or reads as the very same game. The counts are printed. KESTRIN_MUTATIONS sets how many
// changes each file gets (250 by default); KESTRIN_MUTATIONS_UNSEALED=1 also puts the same changes
// to the files without their seal, as games were saved before, to show what the seal stops.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/Application.h"
#include "framework/FileReference.h"
#include "framework/FileSeal.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "support/TempDir.h"
#include "units/Unit.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Counts {
    int lost = 0, added = 0, flipped = 0;
    int refusedAtOpening = 0, refusedByReader = 0, same = 0, other = 0;
};

int MutationsWanted()
{
    const char* text = std::getenv("KESTRIN_MUTATIONS");
    const int wanted = text ? std::atoi(text) : 250;
    return wanted > 0 ? wanted : 250;
}

class SavedGameMutationTest : public ShippedGameFixture {
  protected:
    std::string SavedGamesFile(const char* name) const
    {
        return (userDir_.Path() / "Saved Games" / name).string();
    }

    // The game on hand as its stream writes it, plain.
    Bytes Plain(Game& game)
    {
        const std::string path = userDir_.File("plain.bin");
        FileStream out;
        EXPECT_TRUE(out.OpenPath(path.c_str(), true, 0));
        game.WriteSavedGame(out);
        EXPECT_TRUE(out.Close());
        return ReadWholeFile(path);
    }

    // The file opened as the play command opens the list's choice, then read; 0 refused when
    // opened, 1 refused by the reader, 2 read.
    int Read(Game& game, const std::string& path)
    {
        FileReference reference("Changed.qve", path.c_str());
        bool damaged = false;
        FileStream* stream = Application::OpenFileForReading(reference, 5, &damaged);
        if (!stream) {
            EXPECT_TRUE(damaged) << "a file that is there is refused only for its seal";
            return 0;
        }
        // Whatever a read makes afresh from the generator comes out alike each time.
        SeedRandom(1);
        const bool read = game.ReadSavedGame(*stream);
        stream->Close();
        delete stream;
        return read ? 2 : 1;
    }

    // Puts count single-byte changes to the file, one at a time, and reads each.
    Counts Mutate(Game& game, const Bytes& file, const Bytes& expected, int count, uint32_t seed)
    {
        Counts counts;
        std::mt19937 random(seed);
        const std::string path = SavedGamesFile("Changed.qve");
        for (int i = 0; i < count; ++i) {
            Bytes changed = file;
            const int kind = static_cast<int>(random() % 3);
            if (kind == 0) {
                changed.erase(changed.begin() + static_cast<long>(random() % changed.size()));
                ++counts.lost;
            } else if (kind == 1) {
                const size_t at = random() % (changed.size() + 1);
                changed.insert(changed.begin() + static_cast<long>(at), static_cast<unsigned char>(random()));
                ++counts.added;
            } else {
                changed[random() % changed.size()] ^= static_cast<unsigned char>(1 + random() % 255);
                ++counts.flipped;
            }
            WriteWholeFile(path, changed);
            const int result = Read(game, path);
            if (result == 0) {
                ++counts.refusedAtOpening;
            } else if (result == 1) {
                ++counts.refusedByReader;
            } else if (Plain(game) == expected) {
                ++counts.same;
            } else {
                ++counts.other;
            }
        }
        return counts;
    }

    static void Print(const char* what, size_t size, const Counts& c)
    {
        std::printf(
            "%s (%zu bytes): %d single-byte changes (%d lost, %d put in, %d flipped): %d refused when "
            "opened, %d refused by the reader, %d read as the very same game, %d read as another game\n",
            what, size, c.lost + c.added + c.flipped, c.lost, c.added, c.flipped, c.refusedAtOpening,
            c.refusedByReader, c.same, c.other);
    }
};

} // namespace

TEST_F(SavedGameMutationTest, EverySingleByteChangeOfAPlayedSaveAndTheAutosaveIsRefusedOrReadsAlike)
{
    Game& game = StartToMainScreen();
    Minimise();
    ASSERT_FALSE(shipped_.empty());
    ASSERT_NO_FATAL_FAILURE(PlayAgainstTheComputer(game, shipped_.front().path, 1));

    // Saved as the save command and the end of orders save it.
    FileStream* saved = Application::CreateTextFile("qve0", "Played", "Saved Games", 6);
    ASSERT_NE(saved, nullptr);
    game.WriteSavedGame(*saved);
    ASSERT_TRUE(saved->Close());
    delete saved;
    ASSERT_TRUE(game.Autosave(false));

    const int count = MutationsWanted();
    const bool unsealedToo = std::getenv("KESTRIN_MUTATIONS_UNSEALED") != nullptr;
    uint32_t seed = 99;
    for (const char* name : {"Played.qve", "Autosave.qve"}) {
        SCOPED_TRACE(name);
        const Bytes file = ReadWholeFile(SavedGamesFile(name));
        ASSERT_GT(file.size(), kSealSize);
        // The game as the whole file gives it.
        const std::string whole = SavedGamesFile("Whole.qve");
        WriteWholeFile(whole, file);
        ASSERT_EQ(Read(game, whole), 2);
        const Bytes expected = Plain(game);

        const Counts sealed = Mutate(game, file, expected, count, ++seed);
        Print(name, file.size(), sealed);
        EXPECT_EQ(sealed.other, 0);
        EXPECT_EQ(sealed.refusedAtOpening + sealed.refusedByReader + sealed.same, count);

        if (unsealedToo) {
            const Bytes unsealed(file.begin(), file.end() - static_cast<long>(kSealSize));
            const Counts before = Mutate(game, unsealed, expected, count, seed);
            Print((std::string(name) + " without its seal").c_str(), unsealed.size(), before);
        }
    }
}
