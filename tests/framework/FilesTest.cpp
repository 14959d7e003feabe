/*
 * Checks how the game finds, names, creates, lists and removes its files. The FilesTest fixture
 * swaps the program folder and the user data folder for temporary ones, and the tests plant files
 * there with Touch before calling Application or the folder functions. Lookups search both folders
 * and ignore case, while new files and folders go to the user's side. Streams and lists handed out
 * by these calls belong to the caller, so each test deletes what it receives. Temporary files are
 * covered too, including the random generator that names them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "framework/Application.h"
#include "framework/FileReference.h"
#include "framework/FileStream.h"
#include "framework/Files.h"
#include "framework/Folders.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Points the program folder and the user's data folder at fresh folders for one test.
class FilesTest : public ::testing::Test {
  protected:
    // The old program folder has to be read before it is replaced, since TearDown puts it back for
    // later tests in the same process.
    void SetUp() override
    {
        savedProgram_ = ProgramFolder();
        fs::create_directories(program_.Path());
        fs::create_directories(user_.Path());
        SetProgramFolder(program_.Path());
        SetUserDataFolder(user_.Path());
    }
    void TearDown() override
    {
        SetProgramFolder(savedProgram_);
        // An empty path drops the override, and the next UserDataFolder call works the folder out
        // from the environment again.
        SetUserDataFolder({});
    }
    // Creates missing parent folders first, so a test can name a nested path directly. The content
    // is fixed; the test that opens a listed file relies on its first byte being 1.
    static void Touch(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        WriteWholeFile(path.string(), {1, 2, 3});
    }
    TempDir program_;
    TempDir user_;
    fs::path savedProgram_;
};

// The cast is unchecked, so the list may hold nothing but FileReference objects. The list stays
// the caller's to delete.
std::vector<std::string> Names(ObjectList* list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list->Count(); ++i)
        names.push_back(static_cast<FileReference*>(list->GetAt(i))->name.CString());
    return names;
}

} // namespace

TEST_F(FilesTest, CreateTextFileCleansTheNameAndAddsTheExtension)
{
    struct Case {
        const char* name;
        const char* code;
        uint32_t mode;
        const char* file;
    };
    // Each unwanted character becomes one space, dots and slashes included, so "../up" turns into
    // three spaces and "up" and cannot climb out of the folder. The extension is the code without
    // its final 0. With no code, mode 10 still gives .txt and mode 6 gives none.
    const Case cases[] = {
        {"a/b.c", "qve0", 6, "a b c.qve"},
        {"../up", "qve0", 6, "   up.qve"},
        {"x:y\"z\t|<>?*,\\", "qvf0", 6, "x y z        .qvf"},
        {"Mail turn", nullptr, 10, "Mail turn.txt"},
        {"Plain", nullptr, 6, "Plain"},
    };
    fs::create_directories(user_.Path() / "Saved Games");
    for (const Case& c : cases) {
        FileStream* stream = Application::CreateTextFile(c.code, c.name, "Saved Games", c.mode);
        ASSERT_NE(stream, nullptr) << c.name;
        delete stream;
        EXPECT_TRUE(fs::exists(user_.Path() / "Saved Games" / c.file)) << c.name;
    }
    EXPECT_TRUE(fs::is_empty(program_.Path()));
}

TEST_F(FilesTest, CreateTextFileRefusesNamesLeftEmpty)
{
    // "./." is not empty at first but cleans to three spaces, which counts as empty just like the
    // control characters and the null name.
    for (const char* name : {"", "   ", "./.", "\x01\x02", static_cast<const char*>(nullptr)})
        EXPECT_EQ(Application::CreateTextFile("qve0", name, nullptr, 6), nullptr) << (name ? name : "null");
    EXPECT_TRUE(fs::is_empty(user_.Path()));
}

TEST_F(FilesTest, ListingTwoTypesMergesBothFoldersSortedIgnoringCase)
{
    // The two folders are spelled "Scenarios" and "scenarios" on purpose, and beta.qve exists in
    // both under different case, so matching has to ignore case for the folder, the extension and
    // duplicate names.
    Touch(program_.Path() / "Scenarios" / "beta.qve");
    Touch(program_.Path() / "Scenarios" / "Alpha.QVF");
    Touch(program_.Path() / "Scenarios" / "gamma.txt");
    Touch(program_.Path() / "Scenarios" / "noextension");
    Touch(user_.Path() / "scenarios" / "Delta.qve");
    Touch(user_.Path() / "scenarios" / "alpha2.qve");
    Touch(user_.Path() / "scenarios" / "BETA.qve");
    fs::create_directories(user_.Path() / "scenarios" / "folder.qve");

    ObjectList* list = ListDirectory("Scenarios", "qve0", "qvf0");
    // The text file, the file without extension and the directory folder.qve are left out.
    // "Alpha.QVF" precedes "alpha2.qve" because a dot sorts before a digit.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Alpha.QVF", "alpha2.qve", "BETA.qve", "Delta.qve"}));
    // The user's copy of a name wins over the shipped one.
    const auto* beta = static_cast<FileReference*>(list->GetAt(2));
    EXPECT_EQ(fs::path(beta->path.CString()).parent_path(), user_.Path() / "scenarios");
    delete list;

    // No type means every file: seven were planted, and the two betas count once, which makes six.
    // The directory is still left out.
    list = ListDirectory("Scenarios", nullptr);
    EXPECT_EQ(list->Count(), 6);
    delete list;
    // A missing folder gives an empty list, not null, so callers can count and delete it as usual.
    list = ListDirectory("Nothing Here", "qve0");
    EXPECT_EQ(list->Count(), 0);
    delete list;
}

TEST_F(FilesTest, AListedFileOpensForReadingAndDeletes)
{
    Touch(user_.Path() / "PBEM" / "turn.txt");
    ObjectList* list = ListDirectory("PBEM", "txt0");
    ASSERT_EQ(list->Count(), 1);
    // This refers to an object reached through the list, so the list is deleted only after the
    // last use.
    const auto& reference = *static_cast<FileReference*>(list->GetAt(0));
    FileStream* stream = Application::OpenFileForReading(reference, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->ReadUInt8(), 1);
    delete stream;
    EXPECT_TRUE(Application::DeleteFile(reference));
    EXPECT_EQ(Application::OpenFileForReading(reference, 0), nullptr);
    delete list;
}

TEST_F(FilesTest, FileExistsInEitherFolderIgnoringCase)
{
    Touch(program_.Path() / "Scenarios" / "Shipped.QVE");
    Touch(user_.Path() / "PBEM" / "turn 3.txt");
    EXPECT_TRUE(Application::FileExists("shipped", "scenarios", "qve0", false));
    EXPECT_FALSE(Application::FileExists("shipped", "scenarios", "qvf0", false));
    EXPECT_TRUE(Application::FileExists("turn 3", "PBEM", "qve0", true)); // the text flag wins
    EXPECT_FALSE(Application::FileExists("turn 3", "PBEM", "qve0", false));
    // Without a folder or type the bare name is looked up in the data folders themselves, and a
    // directory counts as existing.
    EXPECT_TRUE(Application::FileExists("pbem", nullptr, nullptr, false));
}

TEST_F(FilesTest, MakeFolderCreatesInTheUserDataFolderOnce)
{
    const fs::path cwd = fs::current_path();
    EXPECT_TRUE(Application::MakeFolder("Saved Games"));
    EXPECT_TRUE(fs::is_directory(user_.Path() / "Saved Games"));
    EXPECT_FALSE(fs::exists(cwd / "Saved Games"));
    EXPECT_TRUE(Application::MakeFolder("saved games")); // present already, under another case
    // This check needs a file system that tells case apart; elsewhere the first folder would
    // answer to this name as well.
    EXPECT_FALSE(fs::exists(user_.Path() / "saved games"));
    Touch(user_.Path() / "PBEM");
    EXPECT_FALSE(Application::MakeFolder("PBEM")); // a file stands in the way
}

TEST_F(FilesTest, UserDataFolderFollowsXdgDataHome)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because the setenv calls below may invalidate the text getenv pointed to. Afterwards
    // the pointer serves only to tell unset from empty.
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", user_.Path().c_str(), 1);
    SetUserDataFolder({});
    EXPECT_EQ(UserDataFolder(), user_.Path() / "kestrin");
    EXPECT_TRUE(fs::is_directory(user_.Path() / "kestrin"));
    // A relative XDG_DATA_HOME is ignored, so the folder falls back to .local/share under the home
    // folder.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    SetUserDataFolder({});
    EXPECT_NE(UserDataFolder().string().find(".local/share/kestrin"), std::string::npos);
    // The environment is shared by the whole process, so the variable is restored, or removed if
    // it was not set before.
    if (saved)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(FilesTest, ProgramFileWritesAndReadsBackInTheUserFolder)
{
    // Opening for reading does not create the file: it answers null until the write below has made
    // one.
    EXPECT_EQ(Application::OpenProgramFile("Prefs", true), nullptr);
    FileStream* out = Application::OpenProgramFile("Prefs", false);
    ASSERT_NE(out, nullptr);
    out->WriteUInt32(0x01020304);
    EXPECT_TRUE(out->Close());
    delete out;
    FileStream* in = Application::OpenProgramFile("Prefs", true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->ReadUInt32(), 0x01020304u);
    delete in;
    EXPECT_TRUE(fs::exists(user_.Path() / "Prefs"));
}

TEST_F(FilesTest, TempFileIsGoneAfterClose)
{
    for (bool transfer : {false, true}) {
        FileStream* stream = CreateTempFile(transfer);
        ASSERT_NE(stream, nullptr);
        // The path is copied out first, because the stream that holds it is gone when the file is
        // looked for again.
        const fs::path path = stream->Path().CString();
        EXPECT_EQ(path.filename().string().size(), 31u);
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(stream->Mode(), transfer ? 8u : 2u);
        delete stream;
        EXPECT_FALSE(fs::exists(path));
    }
}

// The cosmetic stream decides what the scene shows (ground decorations, figures' looks). Making a
// temporary file, whether its first name is free or is held already by another game, must not move
// it, or the same battle looks different depending on what else runs on the machine.
TEST_F(FilesTest, MakingATemporaryFileLeavesTheCosmeticStreamWhereItWas)
{
    for (int taken : {0, 1, 3}) {
        constexpr uint32_t kNames = 77, kCosmetic = 4711;
        TemporaryNameRandom().Seed(kNames);
        std::vector<fs::path> planted;
        // Draws the names the generator will give for this seed and occupies them. After
        // reseeding, CreateTempFile meets the same names first: with three taken, it has to go on
        // to a fourth.
        for (int i = 0; i < taken; ++i) {
            PString31 name;
            name.SetRandomLetters();
            planted.push_back(TemporaryFilesFolder() / name.CString());
            Touch(planted.back());
        }
        TemporaryNameRandom().Seed(kNames);
        gPresentationRandom.Seed(kCosmetic);
        FileStream* stream = CreateTempFile(false);
        ASSERT_NE(stream, nullptr) << taken;
        const fs::path made = stream->Path().CString();
        for (const fs::path& p : planted)
            EXPECT_NE(made, p) << taken;
        // The state still equals the seed only if nothing was drawn from the cosmetic stream, even
        // while taken names were being passed over.
        EXPECT_EQ(gPresentationRandom.State(), kCosmetic) << taken << " names taken already";
        delete stream;
        for (const fs::path& p : planted)
            fs::remove(p);
    }
}

// Every game starts its cosmetic stream alike; two of them on one machine must still not try the
// same temporary names one after the other.
TEST(TemporaryNamesTest, TwoGamesStartedAlikeDrawDifferentNames)
{
    std::string names[2];
    for (std::string& name : names) {
        // A thread stands in for each game. It is joined before the next one starts, so the two
        // never run at the same time.
        std::thread game([&name] {
            gPresentationRandom.Seed(1);
            PString31 letters;
            letters.SetRandomLetters();
            name = letters.CString();
        });
        game.join();
    }
    EXPECT_EQ(names[0].size(), 31u);
    EXPECT_NE(names[0], names[1]);
}

// Temporary files live in the game's own folder, and start-up empties it of what a game cut short
// left there, whatever its name or age; a file a running game still holds stays.
TEST_F(FilesTest, TemporaryFilesLiveInTheGamesOwnFolderThatStartUpEmpties)
{
    FileStream* held = CreateTempFile(true);
    ASSERT_NE(held, nullptr);
    const fs::path heldPath = held->Path().CString();
    EXPECT_EQ(heldPath.parent_path(), TemporaryFilesFolder());
    EXPECT_EQ(TemporaryFilesFolder(), user_.Path() / "Temporary Files");
    const fs::path left = TemporaryFilesFolder() / "AbandonedTransferOfAKilledGame";
    // The file has only just been made, so its removal cannot depend on age.
    Touch(left);
    EXPECT_GE(Application::RemoveStaleTemporaryFiles(), 1);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(heldPath));
    // Deleting the stream ends its hold and removes the file, which the clean-up had to leave
    // alone.
    delete held;
    EXPECT_FALSE(fs::exists(heldPath));
}

TEST(StripFileExtensionTest, CutsADotAmongTheLastFourCharacters)
{
    // In "a.bcde" the dot is the fifth character from the end, so nothing is cut. With two dots
    // only the last part goes, and ".qve" leaves an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"battle.qve", "battle"}, {"turn.t", "turn"}, {"name.", "name"}, {"a.bcde", "a.bcde"},
        {"abc", "abc"},           {".qve", ""},       {"x.qve", "x"},    {"one.two.qve", "one.two"},
    };
    for (const auto& [in, out] : cases) {
        PString255 name(in);
        Application::StripFileExtension(name);
        EXPECT_STREQ(name.CString(), out) << in;
    }
}
