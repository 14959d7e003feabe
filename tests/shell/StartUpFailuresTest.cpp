// What a new player meets when something on the machine is not as the game expects: every failure
// is told, nothing hangs, and the way into the game stays open.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "GameFixture.h"
#include "framework/Folders.h"
#include "framework/PictureButtons.h"
#include "framework/StringLabel.h"
#include "platform/EndSignals.h"
#include "shell/GameOptions.h"
#include "shell/TitlePane.h"

namespace fs = std::filesystem;

namespace {

// The tests here close the game, spoil something it relies on (a picture, the settings path, the
// data folder, leftover files), open it again and check both what it wrote to stderr and what the
// player can still do. Shutdown comes before the damage and Open after it, so the new run meets
// the damage from its start; the last test alone works on a running game. Stderr is captured in
// pairs of calls, since the test framework allows one capture at a time. The closing tests turn to
// endings: a signal or an abrupt end must still leave a complete settings file.
fs::path PicturePath(const TempDir& programDir, uint32_t number)
{
    return programDir.Path() / "Demo Data" / "BMP" / (std::to_string(number) + ".bmp");
}

// Breaks a picture of the program folder: gone, or cut to a few bytes of nonsense.
void BreakPicture(const TempDir& programDir, uint32_t number, bool missing)
{
    // Five bytes open with the BMP signature but end inside its 14-byte file header, so a check of
    // the signature alone would not catch the damage.
    const fs::path path = PicturePath(programDir, number);
    if (missing)
        fs::remove(path);
    else
        WriteWholeFile(path.string(), {'B', 'M', 1, 2, 3});
}

// Has to come after the file is written, since writing sets the time to now, and the file must
// exist or the call throws.
void MakeOld(const fs::path& path)
{
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(path, old);
}

class StartUpFailuresTest : public GameFixture {};

TEST_F(StartUpFailuresTest, AMainScreenWithoutItsBackgroundStillHasItsButtonsAndExitQuits)
{
    // The second pass writes the damaged file anew where the first pass removed it.
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "damaged");
        Shutdown();
        BreakPicture(programDir_, 11001, missing);
        Open(800, 600);
        ::testing::internal::CaptureStderr();
        Game& game = StartToMainScreen();
        // The middle of the 800 by 600 screen. The test without the opening picture reaches the
        // buttons with no such click.
        Click(400, 300);
        Pump();
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find(PicturePath(programDir_, 11001).string()), std::string::npos) << told;
        EXPECT_NE(told.find(missing ? "is missing" : "is damaged"), std::string::npos) << told;

        Pane* background = game.MainScreenBackground();
        ASSERT_NE(background, nullptr);
        EXPECT_TRUE(background->IsVisible());
        EXPECT_EQ(background->Width(), 800);
        EXPECT_EQ(background->Height(), 600);
        ASSERT_EQ(background->ChildCount(), 3);
        // A button with no area would still pass the edge checks, so its size is checked too.
        for (int i = 0; i < 3; ++i) {
            const Rect r = background->ChildAt(i)->GetBounds();
            EXPECT_GT(r.Width(), 0);
            EXPECT_GT(r.Height(), 0);
            EXPECT_GE(r.left, 0);
            EXPECT_LE(r.right, 800);
            EXPECT_LE(r.bottom, 600);
        }
        // The caption is there to show the buttons' tips.
        EXPECT_GT(game.CaptionPane()->Width(), 1);
        // The third child is the exit button; the click lands three pixels inside its corner.
        const Rect exit = background->ChildAt(2)->GetBounds();
        Click(exit.left + 3, exit.top + 3);
        Pump();
        EXPECT_TRUE(app().IsQuitting());
        // Each picture is told once, not at every screen.
        ::testing::internal::CaptureStderr();
        // The whole output is compared with nothing, so a message about something else would fail
        // here too.
        game.ShowMainScreen(true);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(StartUpFailuresTest, AButtonWithoutItsPictureIsDrawnPlainAndStillWorks)
{
    Shutdown();
    BreakPicture(programDir_, 11204, true);
    Open(800, 600);
    ::testing::internal::CaptureStderr();
    Game& game = StartToMainScreen();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("11204.bmp"), std::string::npos) << told;
    Click(400, 300);
    Pump();
    auto* exit = dynamic_cast<PictureStripButton*>(game.MainScreenBackground()->ChildAt(2));
    // The button keeps its class without a picture; being plain is a state of it, not another kind
    // of button.
    ASSERT_NE(exit, nullptr);
    EXPECT_TRUE(exit->IsPlain());
    const Rect r = exit->GetBounds();
    // With no picture to take a size from, the button still has to be big enough to hit.
    EXPECT_GE(r.Width(), 100);
    EXPECT_GE(r.Height(), 20);
    // Drawn: something other than the background's colour lies where the button is.
    app().RootPane()->Invalidate();
    // Invalidating only marks the pane for drawing; the step lets it be drawn before the frame is
    // read.
    Step(1);
    const platform::Surface565& frame = app().Frame();
    // Row first, then column: five pixels in on the button's top row. All sixteen bits set is
    // white in 5-6-5 colour.
    EXPECT_EQ(frame.Row(r.top)[r.left + 5], 0xFFFF);
    Click(r.left + 3, r.top + 3);
    Pump();
    EXPECT_TRUE(app().IsQuitting());
}

TEST_F(StartUpFailuresTest, WithoutTheOpeningPictureTheButtonsShowAtOnce)
{
    Shutdown();
    BreakPicture(programDir_, 11004, true);
    Open(800, 600);
    ::testing::internal::CaptureStderr();
    Game& game = StartToMainScreen();
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(game.MainScreenBackground(), nullptr);
    EXPECT_TRUE(game.MainScreenBackground()->IsVisible());
    // No click is made here, so nothing may be left in front of the main screen.
    EXPECT_EQ(app().FrontWindow(), nullptr);
}

TEST_F(StartUpFailuresTest, WithoutTheStartPictureTheMainScreenComesAtOnce)
{
    Shutdown();
    BreakPicture(programDir_, 11003, false);
    Open(800, 600);
    ::testing::internal::CaptureStderr();
    // Start and single steps are used rather than StartToMainScreen, so that the passage to the
    // main screen is itself what is tested.
    Game& game = Start();
    Step(1);
    Step(1);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("11003.bmp"), std::string::npos) << told;
    EXPECT_EQ(game.GetTitlePane(), nullptr);
    EXPECT_NE(game.MainScreen(), nullptr);
}

TEST_F(StartUpFailuresTest, APreferencesPathThatIsNoFileNeitherHangsNorCrashesAndIsTold)
{
    // Opening a FIFO to read blocks until a writer comes, which would hang the start; a folder can
    // be opened but reading it fails.
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        // A folder of its own: each problem is told once per path and run.
        Shutdown();
        TempDir folder;
        const std::string path = folder.File("Kestrin QZ Prefs");
        if (fifo)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            fs::create_directory(path);
        Open(800, 600);
        SetUserDataFolder(folder.Path());
        ::testing::internal::CaptureStderr();
        Game& game = StartToMainScreen();
        std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find("Could not read the settings file"), std::string::npos) << told;
        EXPECT_NE(told.find(path), std::string::npos) << told;
        // Nothing could be read, so the option must hold its starting value, 2.
        EXPECT_EQ(game.Options()[kOptionFogOfWar], 2);
        ::testing::internal::CaptureStderr();
        // The settings are saved during shutdown, so this is captured separately, while the
        // temporary folder is still in scope.
        Shutdown();
        told = ::testing::internal::GetCapturedStderr();
        if (fifo) {
            // The FIFO is replaced by the saved file.
            EXPECT_TRUE(fs::is_regular_file(path));
            EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(kPreferencesFileSize));
        } else {
            EXPECT_NE(told.find("Could not save the settings"), std::string::npos) << told;
            EXPECT_TRUE(fs::is_directory(path));
        }
    }
}

TEST_F(StartUpFailuresTest, ADataFolderThatCannotBeWrittenIsTold)
{
    Shutdown();
    // A plain file standing where the folder should be fails even for root, whom permission bits
    // would not stop.
    const std::string blocker = userDir_.File("not a folder");
    WriteWholeFile(blocker, {'x'});
    Open(800, 600);
    SetUserDataFolder(blocker);
    ::testing::internal::CaptureStderr();
    StartToMainScreen();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("Could not write in the data folder"), std::string::npos) << told;
    EXPECT_NE(told.find(blocker), std::string::npos) << told;
    // Once, however often the folder is asked for.
    ::testing::internal::CaptureStderr();
    UserDataFolder();
    UserDataFolder();
    // Searches for the one message instead of demanding silence, so other output does not fail it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("data folder"), std::string::npos);
    ::testing::internal::CaptureStderr();
    Shutdown();
    ::testing::internal::GetCapturedStderr();
}

TEST_F(StartUpFailuresTest, StaleTemporaryFilesOfACutShortSaveGoAtStartUp)
{
    Shutdown();
    // Set before Open, so that the clean-up looks in this folder and not in the machine's own.
    TempFolderOverride temporary;
    const fs::path saved = userDir_.Path() / "Saved Games";
    fs::create_directory(saved);
    struct File {
        fs::path path;
        bool old;
        bool stays;
    };
    // A file goes when it is both two hours old and named "Junk File " plus letters. "Junk File
    // 1234" is old but ends in digits, and "Junk Filet" lacks the space, so both stay.
    const File files[] = {
        {userDir_.Path() / "Junk File AbCdEfGhIj", true, false},
        {saved / "Junk File QwErTy", true, false},
        {temporary.Path() / "Junk File ZzYyXx", true, false},
        // Young: a save of another copy of the game may be under way.
        {userDir_.Path() / "Junk File Young", false, true},
        // Not a name the game makes.
        {userDir_.Path() / "Junk File 1234", true, true},
        {userDir_.Path() / "Junk Filet", true, true},
        {saved / "My Battle.qve", true, true},
    };
    for (const File& f : files) {
        WriteWholeFile(f.path.string(), {1, 2, 3});
        if (f.old)
            MakeOld(f.path);
    }
    // One held by a save under way, and a link, which is never followed.
    const fs::path held = saved / "Junk File HeLd";
    WriteWholeFile(held.string(), {1});
    MakeOld(held);
    const int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // The name and age of this file would have it removed; the lock alone keeps it. A flock
    // belongs to the open file, so it also stands against another open in this same process.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const fs::path link = userDir_.Path() / "Junk File LiNk";
    // The name fits and the target is two hours old, so a check that looked through the link would
    // take it for stale.
    fs::create_symlink(saved / "My Battle.qve", link);

    // No start follows: the stale files must be gone by the time Open returns.
    Open(800, 600);
    for (const File& f : files)
        EXPECT_EQ(fs::exists(f.path), f.stays) << f.path;
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::is_symlink(link));
    ::close(holder);
}

TEST_F(StartUpFailuresTest, TheSystemAskingToEndQuitsAndKeepsTheSettings)
{
    // Without this the first raise would end the test program itself.
    platform::CatchEndSignals();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        Shutdown();
        // Removed so that the file read below can come only from this pass.
        fs::remove(PreferencesPath());
        Open(800, 600);
        Game& game = StartToMainScreen();
        game.SetOption(kOptionFogOfWar, 3);
        // The handler has run by the time raise returns; the step then gives the game its chance
        // to act on the signal.
        ASSERT_EQ(::raise(signal), 0);
        Step(1);
        EXPECT_TRUE(app().IsQuitting());
        // No question is asked: nobody may be there to answer it.
        EXPECT_EQ(game.OpenAlert(), nullptr);
        Shutdown();
        const std::vector<unsigned char> file = ReadWholeFile(PreferencesPath());
        ASSERT_EQ(file.size(), static_cast<size_t>(kPreferencesFileSize));
        // One byte and the display settings come before the options, one byte each, so the
        // option's index is added to both.
        EXPECT_EQ(file[1 + kDisplaySettingsSize + kOptionFogOfWar], 3);
    }
    platform::ReleaseEndSignals();
}

TEST_F(StartUpFailuresTest, AnEndWithoutTeardownStillKeepsTheSettings)
{
    Game& game = StartToMainScreen();
    game.SetOption(kOptionFogOfWar, 1);
    // Removed after the option is set, so a file written by SetOption could not pass for the one
    // saved at the abrupt end.
    fs::remove(PreferencesPath());
    // What runs when the window system ends the program on its own.
    app().SaveBeforeAbruptEnd();
    const std::vector<unsigned char> file = ReadWholeFile(PreferencesPath());
    ASSERT_EQ(file.size(), static_cast<size_t>(kPreferencesFileSize));
    EXPECT_EQ(file[1 + kDisplaySettingsSize + kOptionFogOfWar], 1);
    // The display record handed back is the one the game runs with.
    EXPECT_EQ(file[1], app().DisplaySettings()[0]);
}

} // namespace
