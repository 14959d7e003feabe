// A data folder with no room left, or one the game may not write in: a save, the autosave, PLAY
// and the settings each say what failed and why, and the last good files stay as they were.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/Folders.h"
#include "framework/PosixFile.h"
#include "framework/TextField.h"
#include "platform/Events.h"
#include "shell/GameSelectionScreen.h"
#include "shell/SavePane.h"

namespace {

namespace fs = std::filesystem;

const std::string kDiskFull = "The disk is full. Make room on it and try again.";
const std::string kFolderShut = "The game's data folder cannot be written to.";

std::string BytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files whose names say they are a save in progress.
int JunkFilesIn(const fs::path& folder)
{
    std::error_code error;
    int count = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().rfind(kJunkFilePrefix, 0) == 0)
            ++count;
    return count;
}

// The disk fills up for as long as this lives.
class FullDisk {
  public:
    FullDisk() { SimulateFullDisk(true); }
    ~FullDisk() { SimulateFullDisk(false); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

// A plain file takes the place of a folder of the data folder for as long as this lives: the
// folder cannot be written in, whoever the player is (even the superuser).
class FolderShut {
  public:
    explicit FolderShut(fs::path folder) : folder_(std::move(folder)), aside_(folder_.string() + " aside")
    {
        fs::rename(folder_, aside_);
        std::ofstream(folder_) << "not a folder";
    }
    ~FolderShut()
    {
        fs::remove(folder_);
        fs::rename(aside_, folder_);
    }
    FolderShut(const FolderShut&) = delete;
    FolderShut& operator=(const FolderShut&) = delete;

  private:
    fs::path folder_;
    fs::path aside_;
};

class FullDiskTest : public ShippedGameFixture {
  protected:
    fs::path SavedGames() const { return userDir_.Path() / "Saved Games"; }
    std::vector<std::string> AlertTexts(Game& game)
    {
        return game.OpenAlert() ? TextsBelow(game.OpenAlert()) : std::vector<std::string>{};
    }
    // The battle's row on the game-selection list chosen, as a click on it chooses it.
    void ChooseOnTheList(Game& game, const std::string& battle)
    {
        game.HandleCommand(66);
        game.HandleCommand(67);
        GameSelectionScreen* list = game.SelectionScreen();
        ASSERT_NE(list, nullptr);
        int32_t row = -1;
        for (int32_t i = 0; i < list->EntryCount(0) && row < 0; ++i) {
            PString63 listed;
            list->ListedFileName(0, i, listed);
            if (std::string(listed.CString()) == battle)
                row = i + 1;
        }
        ASSERT_GT(row, 0);
        list->MouseDown(40, GameSelectionScreen::kFirstRowTop + GameSelectionScreen::kRowHeight * row + 5,
                        false, false, false);
    }
    // PLAY, then the briefing, the side's plate, one player and the password step up to the
    // battle screen in its set-up.
    void PlayFromTheList(Game& game, const std::string& battle)
    {
        ASSERT_NO_FATAL_FAILURE(ChooseOnTheList(game, battle));
        game.HandleCommand(72);
        if (game.BriefingPane())
            game.HandleCommand(85);
        game.HandleCommand(109);
        game.HandleCommand(111);
        for (int i = 0; i < 3 && !(gBattle && gBattle->controlPanel); ++i)
            game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        Step(10);
    }
    // Alt+S and Return: the save box, and its OK on the name offered.
    void SaveWithTheKeys(Game& game)
    {
        Type('s', true);
        Pump();
        Step(20);
        ASSERT_NE(game.SavePaneShown(), nullptr);
        Type(13);
        Pump();
        Step(20);
    }
    // GO, the command of the orders pane's GO plate, and the steps that follow it.
    void Go(Game& game)
    {
        game.HandleCommand(9);
        for (int i = 0; i < 10; ++i)
            Step(20);
    }
    // The alert's lone OK button.
    void ClickLoneOk(Game& game)
    {
        const Rect bounds = game.OpenAlert()->GetBounds();
        Click(bounds.left + 262 + 20, bounds.top + 104 + 20);
        Pump();
        Step(20);
    }
};

} // namespace

// PLAY unpacks the battle's file into the data folder before reading it: with the disk full even a
// shipped battle cannot open, and the player is told so instead of nothing happening.
TEST_F(FullDiskTest, PlayOnAFullDiskSaysTheDiskIsFull)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(ChooseOnTheList(game, "Merrow Wood by Night"));
    GameSelectionScreen* list = game.SelectionScreen();
    {
        FullDisk full;
        const unsigned beeps = platform::BeepCount();
        game.HandleCommand(72);
        EXPECT_EQ(platform::BeepCount(), beeps + 1u);
        EXPECT_EQ(AlertTexts(game), (std::vector<std::string>{"The battle could not be opened.", kDiskFull}));
        EXPECT_EQ(gBattle, nullptr);
        EXPECT_EQ(game.SelectionScreen(), list) << "the list stays for another try";
        ASSERT_NE(game.OpenAlert(), nullptr);
        ClickLoneOk(game);
        EXPECT_EQ(game.OpenAlert(), nullptr);
    }
    // Room made: the same PLAY opens the battle.
    game.HandleCommand(72);
    EXPECT_EQ(game.OpenAlert(), nullptr);
    EXPECT_NE(gBattle, nullptr);
}

// A save that finds no room, or a folder it may not write in, keeps the box up for another try,
// beeps once and says why; the game saved there before is kept byte for byte, with nothing of the
// failed save left beside it.
TEST_F(FullDiskTest, AFailedSaveSaysWhyAndKeepsTheLastSave)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(PlayFromTheList(game, "Merrow Wood by Night"));
    ASSERT_NO_FATAL_FAILURE(SaveWithTheKeys(game));
    const fs::path saved = SavedGames() / "Merrow Wood by Night set-up.qve";
    ASSERT_TRUE(fs::exists(saved));
    const std::string before = BytesOf(saved);

    for (const bool disk : {true, false}) {
        SCOPED_TRACE(disk ? "disk full" : "folder shut");
        {
            FullDisk full;
            std::unique_ptr<FolderShut> shut;
            if (!disk) {
                SimulateFullDisk(false);
                shut = std::make_unique<FolderShut>(SavedGames());
            }
            const unsigned beeps = platform::BeepCount();
            ASSERT_NO_FATAL_FAILURE(SaveWithTheKeys(game));
            EXPECT_EQ(platform::BeepCount(), beeps + 1u);
            ASSERT_NE(game.SavePaneShown(), nullptr) << "the box stays for another try";
            EXPECT_FALSE(game.SavePaneShown()->IsVisible()) << "hidden behind the alert";
            EXPECT_EQ(AlertTexts(game), (std::vector<std::string>{"The game could not be saved.",
                                                                  disk ? kDiskFull : kFolderShut}));
            ASSERT_NE(game.OpenAlert(), nullptr);
            ClickLoneOk(game);
            EXPECT_EQ(game.OpenAlert(), nullptr);
            ASSERT_NE(game.SavePaneShown(), nullptr);
            EXPECT_TRUE(game.SavePaneShown()->IsVisible()) << "back for another try";
            game.HandleCommand(93);
        }
        EXPECT_EQ(BytesOf(saved), before);
        EXPECT_EQ(JunkFilesIn(SavedGames()), 0);
    }
}

// The autosave written at the end of orders finds the disk full: the battle goes on, and once the
// player is back at the orders an alert says that the autosave was not written and why; the
// autosave before it is kept.
TEST_F(FullDiskTest, AFailedAutosaveIsToldAtTheOrders)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(PlayFromTheList(game, "Merrow Wood by Night"));
    // An autosave of an earlier game stands in the folder.
    ASSERT_NO_FATAL_FAILURE(SaveWithTheKeys(game));
    const fs::path autosave = SavedGames() / "Autosave.qve";
    fs::copy_file(SavedGames() / "Merrow Wood by Night set-up.qve", autosave);
    const std::string before = BytesOf(autosave);
    {
        FullDisk full;
        Go(game);
        ASSERT_FALSE(gBattle->inSetup) << "GO ends the set-up all the same";
    }
    Step(20);
    EXPECT_EQ(AlertTexts(game),
              (std::vector<std::string>{"The autosave could not be written; the one before it is kept.",
                                        kDiskFull}));
    EXPECT_EQ(BytesOf(autosave), before);
    EXPECT_EQ(JunkFilesIn(SavedGames()), 0);
    ASSERT_NE(game.OpenAlert(), nullptr);
    ClickLoneOk(game);
    EXPECT_EQ(game.OpenAlert(), nullptr);
    Step(20);
    EXPECT_EQ(game.OpenAlert(), nullptr) << "told once";
}

// Quitting with the disk full: the settings cannot be saved, and the player is asked whether to quit
// all the same; cancel stays in the game (to make room), OK quits. The settings file on disk is
// kept.
TEST_F(FullDiskTest, SettingsThatCannotBeSavedAreToldBeforeQuitting)
{
    StartToMainScreen();
    Shutdown();
    const std::string before = BytesOf(PreferencesPath());
    ASSERT_FALSE(before.empty()) << "a game that ends with room saves its settings";
    Open(800, 600);
    Game& again = StartToMainScreen();
    FullDisk full;
    again.HandleCommand(71);
    EXPECT_FALSE(app().IsQuitting());
    EXPECT_EQ(AlertTexts(again),
              (std::vector<std::string>{"Your settings could not be saved.", kDiskFull, "Quit anyway?"}));
    ASSERT_NE(again.OpenAlert(), nullptr);
    // Cancel: the game goes on.
    Rect bounds = again.OpenAlert()->GetBounds();
    Click(bounds.left + 382 + 2, bounds.top + 104 + 2);
    Pump();
    EXPECT_EQ(again.OpenAlert(), nullptr);
    Step(20);
    EXPECT_FALSE(app().IsQuitting());
    // Quit again, still without room: asked again; OK quits.
    again.HandleCommand(71);
    EXPECT_FALSE(app().IsQuitting());
    ASSERT_NE(again.OpenAlert(), nullptr);
    bounds = again.OpenAlert()->GetBounds();
    Click(bounds.left + 141 + 2, bounds.top + 104 + 2);
    Pump();
    EXPECT_TRUE(app().IsQuitting());
    EXPECT_EQ(BytesOf(PreferencesPath()), before);
}
