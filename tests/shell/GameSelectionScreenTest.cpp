#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "framework/PString.h"
#include "shell/GameSelectionScreen.h"
#include "shell/SavedGameSummary.h"
#include "shell/ShellStrings.h"

namespace {

// The plain head of a saved game: what the list reads of each file.
std::vector<unsigned char> Head(const std::string& name, uint8_t inPlay, uint32_t turns, uint32_t units)
{
    std::vector<unsigned char> bytes = {1, 4, inPlay};
    for (uint32_t value : {turns, units})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
    bytes.insert(bytes.end(), {0, 3, 0, 30});
    bytes.push_back(static_cast<unsigned char>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.resize(bytes.size() + 1024, 0);
    return bytes;
}

} // namespace

class GameSelectionScreenTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // count files of the list's type in the folder, named so that they sort in order.
    void MakeFiles(const char* folder, const char* extension, int count, uint8_t inPlay = 1)
    {
        const std::filesystem::path dir = userDir_.Path() / folder;
        std::filesystem::create_directories(dir);
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "game%02d.%s", i, extension);
            WriteWholeFile((dir / name).string(), Head(std::string("Game ") + name, inPlay, 5, 40));
        }
    }
    GameSelectionScreen& Show()
    {
        Game& game = StartToMainScreen();
        game.HandleCommand(66);
        game.HandleCommand(67);
        EXPECT_NE(game.SelectionScreen(), nullptr);
        return *game.SelectionScreen();
    }
};

TEST_F(GameSelectionScreenTest, WithNoFilesOnlyTheCustomBattleRowIsOffered)
{
    GameSelectionScreen& screen = Show();
    EXPECT_EQ(screen.RowsPerPage(), 20);
    EXPECT_EQ(screen.EntryCount(0), 0);
    EXPECT_EQ(screen.Selected(0), 0);
    EXPECT_EQ(screen.EntryCount(1), 0);
    EXPECT_EQ(screen.Selected(1), -1);
    bool custom = false;
    EXPECT_EQ(screen.OpenSelectedFile(&custom), nullptr);
    EXPECT_TRUE(custom);
    screen.HandleCommand(79);
    EXPECT_EQ(screen.OpenSelectedFile(&custom), nullptr);
    EXPECT_FALSE(custom);
    EXPECT_FALSE(screen.PreviousEnabled());
    EXPECT_FALSE(screen.NextEnabled());
}

// PLAY on the quick-battle row opens nothing, so its line says so and points at the battles.
TEST_F(GameSelectionScreenTest, TheQuickBattleRowSaysItIsNotAvailableAndPlayOpensNothing)
{
    MakeFiles("Scenarios", "qve", 2, 0);
    GameSelectionScreen& screen = Show();
    PString255 description;
    description.LoadResource(kStringQuickBattleDescription);
    EXPECT_STREQ(description.CString(), "Not available: choose a battle below");
    screen.HandleCommand(80);
    screen.MouseDown(40, GameSelectionScreen::kFirstRowTop + 5, false, false, false);
    ASSERT_EQ(screen.Selected(0), 0);
    bool custom = false;
    EXPECT_EQ(screen.OpenSelectedFile(&custom), nullptr);
    EXPECT_TRUE(custom);
    Game& game = *gGame;
    game.HandleCommand(72);
    EXPECT_EQ(gBattle, nullptr);
    EXPECT_EQ(game.SelectionScreen(), &screen);
}

TEST_F(GameSelectionScreenTest, PagesCountTheCustomRowInTheBattleListOnly)
{
    const struct {
        int battles;
        int operations;
        int battlePages;
        int operationPages;
    } cases[] = {{19, 20, 1, 1}, {20, 21, 2, 2}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(userDir_.Path() / "Saved Games");
        std::filesystem::remove_all(userDir_.Path() / "Scenarios");
        MakeFiles("Saved Games", "qve", c.battles);
        MakeFiles("Scenarios", "qvf", c.operations);
        GameSelectionScreen& screen = Show();
        EXPECT_EQ(screen.EntryCount(0), c.battles);
        EXPECT_EQ(screen.Selected(0), 1);
        EXPECT_EQ(screen.PageCount(0), c.battlePages) << c.battles;
        EXPECT_EQ(screen.NextEnabled(), c.battlePages > 1);
        screen.HandleCommand(79);
        EXPECT_EQ(screen.Selected(1), 0);
        EXPECT_EQ(screen.PageCount(1), c.operationPages) << c.operations;
        EXPECT_EQ(screen.NextEnabled(), c.operationPages > 1);
        Shutdown();
        Open(1024, 768);
    }
}

TEST_F(GameSelectionScreenTest, RowsAreChosenByClickAndAGameInProgressCanBeDeleted)
{
    MakeFiles("Saved Games", "qve", 20);
    GameSelectionScreen& screen = Show();
    EXPECT_EQ(std::string(screen.SummaryAt(0, 3).name.CString()), "Game game03.qve");
    EXPECT_EQ(screen.SummaryAt(0, 3).turnsLeft, 5u);
    EXPECT_EQ(screen.SummaryAt(0, 3).unitCount, 40u);
    EXPECT_EQ(screen.SummaryAt(0, 3).dominantForce[1], 30);
    EXPECT_TRUE(screen.DeleteShown());

    // A click on a row past the page's files is ignored; one on a file selects it.
    screen.MouseDown(100, GameSelectionScreen::kFirstRowTop + 4 * GameSelectionScreen::kRowHeight + 5, false,
                     false, false);
    EXPECT_EQ(screen.Selected(0), 4);
    bool custom = true;
    FileStream* file = screen.OpenSelectedFile(&custom);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(custom);
    EXPECT_EQ(file->ReadUInt8(), 1);
    delete file;

    // The only game of the last page goes: the page comes back to the first.
    screen.HandleCommand(81);
    EXPECT_EQ(screen.Page(0), 1);
    EXPECT_EQ(screen.Selected(0), 20);
    EXPECT_TRUE(screen.PreviousEnabled());
    screen.HandleCommand(82);
    EXPECT_EQ(screen.EntryCount(0), 19);
    EXPECT_EQ(screen.Page(0), 0);
    EXPECT_FALSE(std::filesystem::exists(userDir_.Path() / "Saved Games" / "game19.qve"));
    EXPECT_FALSE(screen.PreviousEnabled());
    EXPECT_FALSE(screen.NextEnabled());
    screen.MouseDown(100, GameSelectionScreen::kFirstRowTop + 19 * GameSelectionScreen::kRowHeight + 5, false,
                     false, false);
    EXPECT_EQ(screen.Selected(0), 19);
    screen.MouseDown(100, GameSelectionScreen::kFirstRowTop + 5, false, false, false);
    EXPECT_EQ(screen.Selected(0), 0);
    EXPECT_FALSE(screen.DeleteShown()) << "the custom battle row";
}

TEST(GameSelectionSizeWords, ByUnitCount)
{
    const struct {
        uint32_t units;
        const char* word;
    } cases[] = {{0, "Tiny"},    {35, "Tiny"},    {36, "Small"},  {80, "Small"},
                 {81, "Medium"}, {150, "Medium"}, {250, "Large"}, {251, "Huge"}};
    for (const auto& c : cases) {
        PString31 word;
        word.LoadResource(SizeWordFor(c.units));
        EXPECT_EQ(std::string(word.CString()), c.word) << c.units;
    }
}

// A row shows the file's name without its ending, cut to 27 characters.
TEST_F(GameSelectionScreenTest, RowsShowTheFileNameWithoutItsEndingCutTo27Characters)
{
    struct Case {
        const char* folder;
        const char* file;
        int32_t list;
        const char* shown;
    };
    const Case cases[] = {
        {"Saved Games", "Brennet Crossroads.qve", 0, "Brennet Crossroads"},
        {"Saved Games", "A rather long saved game name here.qve", 0, "A rather long saved game na"},
        {"Saved Games", "Exactly twenty-seven chars.qve", 0, "Exactly twenty-seven chars"},
        {"Saved Games", "The Drummond Road.qvf", 1, "The Drummond Road"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path dir = userDir_.Path() / c.folder;
        std::filesystem::create_directories(dir);
        WriteWholeFile((dir / c.file).string(), Head("Game", 0, 5, 40));
    }
    GameSelectionScreen& screen = Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        bool found = false;
        for (int32_t i = 0; i < screen.EntryCount(c.list); ++i) {
            PString63 shown;
            screen.ListedFileName(c.list, i, shown);
            if (std::string(shown.CString()) == c.shown)
                found = true;
        }
        EXPECT_TRUE(found);
    }
}

// The middle column: for a game in progress "Saved Game"; otherwise the turns (or battles) left,
// a space, " turns" (or " battles"), ", " and the size word.
TEST_F(GameSelectionScreenTest, RowsShowWhatIsLeftAndTheSizeWord)
{
    const std::filesystem::path scenarios = userDir_.Path() / "Scenarios";
    const std::filesystem::path saved = userDir_.Path() / "Saved Games";
    std::filesystem::create_directories(scenarios);
    std::filesystem::create_directories(saved);
    WriteWholeFile((saved / "Held.qve").string(), Head("Held", 1, 7, 300));
    WriteWholeFile((scenarios / "Orchard.qve").string(), Head("Orchard", 0, 12, 80));
    WriteWholeFile((scenarios / "Long Road.qvf").string(), Head("Long Road", 0, 3, 251));
    GameSelectionScreen& screen = Show();
    const struct {
        int32_t list;
        int32_t index;
        const char* shown;
    } cases[] = {{0, 0, "Saved Game"}, {0, 1, "12  turns, Small"}, {1, 0, "3  battles, Huge"}};
    for (const auto& c : cases) {
        PString63 shown;
        screen.ListedStatus(c.list, c.index, shown);
        EXPECT_EQ(std::string(shown.CString()), c.shown) << c.list << " " << c.index;
    }
}

namespace {

double Luminance(uint16_t pixel)
{
    auto linear = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const int r = (pixel >> 11 & 31) * 255 / 31, g = (pixel >> 5 & 63) * 255 / 63,
              b = (pixel & 31) * 255 / 31;
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double Contrast(uint16_t a, uint16_t b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The quick-battle row keeps its gold, and its words stay readable on the olive of the
// highlight: drawn there, they stand out from the fill at least as well as 3.5 to 1. The screen is
// drawn with the game's own pictures and the shipped battles listed below the row.
TEST_F(GameSelectionScreenTest, TheHighlightedQuickBattleRowIsReadable)
{
    Shutdown();
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    Open(1024, 768);
    Game& game = StartToMainScreen();
    // The opening window clicked away, then the play button's command.
    Click(512, 384);
    Pump();
    Step(20);
    game.HandleCommand(67);
    ASSERT_NE(game.SelectionScreen(), nullptr);
    GameSelectionScreen& screen = *game.SelectionScreen();
    ASSERT_GT(screen.EntryCount(0), 0);
    for (const bool highlighted : {false, true}) {
        SCOPED_TRACE(highlighted ? "highlighted" : "not highlighted");
        // A battle's row is highlighted at first; a click takes the quick battle's.
        if (highlighted)
            screen.MouseDown(40, GameSelectionScreen::kFirstRowTop + 5, false, false, false);
        ASSERT_EQ(screen.Selected(0), highlighted ? 0 : 1);
        app().RootPane()->Invalidate();
        app().DrawFrame();
        int32_t left = 17, top = GameSelectionScreen::kFirstRowTop + 1;
        screen.LocalToGlobal(left, top);
        const int32_t right = left + screen.Width() - 19 - 18,
                      bottom = top + GameSelectionScreen::kRowHeight - 2;
        const platform::Surface565& frame = app().Frame();
        const uint16_t olive = app().MakePixel(109, 126, 69), gold = app().MakePixel(153, 137, 36);
        const uint16_t yellow = app().MakePixel(255, 255, 0);
        std::map<uint16_t, int> counts;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                ++counts[frame.Row(y)[x]];
        if (!highlighted) {
            EXPECT_GT(counts[gold], 50) << "the row's words are drawn in its gold";
            continue;
        }
        // The fill is flat: the words' own colour is the commonest after it (their edges blend).
        int fill = 0;
        uint16_t words = 0;
        int most = 0;
        for (const auto& [pixel, count] : counts) {
            if (pixel == olive)
                fill = count;
            else if (pixel != yellow && count > most) {
                most = count;
                words = pixel;
            }
        }
        EXPECT_GT(fill, (right - left) * (bottom - top) / 2);
        EXPECT_GT(most, 50);
        EXPECT_GE(Contrast(words, olive), 3.5) << "words " << std::hex << words;
    }
}
