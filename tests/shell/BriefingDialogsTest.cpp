// From the selection list to the battle: a scenario read through the list, its briefing, the
// battle options and the play mode, and the orders phase they lead to.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SavedGameFixture.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/Pane.h"
#include "framework/PopupMenu.h"
#include "framework/RadioButton.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "shell/BriefingText.h"
#include "shell/BriefingTextPane.h"
#include "shell/CaptionedRadioButton.h"
#include "shell/GameOptions.h"
#include "shell/GameSelectionScreen.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"

// Drives the game shell by command numbers, as its buttons would, and checks which dialog, popup
// or battle exists after each step. A scenario is built as a battle, written to disk and deleted,
// then read back through the selection list, so the tests see what the file carried. From there
// the path runs over the general briefing, the battle options, the play mode and the side's
// briefing to the orders phase. Other tests skip the list and enter at one dialog. Throughout,
// side 0 is Axis and 1 Allied, while 2 means no side chosen, or the general text among the
// briefings.
class BriefingDialogsTest : public SavedGameFixture {
  protected:
    // A scenario as the scenario tool leaves it: no players, no side chosen, written into the
    // Scenarios folder; the battle is gone afterwards.
    void WriteScenario(const char* fileName, bool general, bool axisText, int32_t localSide = 2)
    {
        Battle* battle = NewTwoUnitBattle("Hill Farm", 0);
        if (general)
            battle->briefing[2] = Briefing("Morning. The farm on the hill overlooks the road.");
        // With this left out the scenario has no text for either side, since the Allied entry is
        // not filled in here at all.
        if (axisText)
            battle->briefing[0] = Briefing("Take the farm before noon.");
        // Player count, side and game name belong to the game object and not to the battle, so
        // they have to be set before WriteGame runs.
        game_->SetHumanPlayers(0);
        game_->SetLocalSide(localSide);
        PString63 name;
        name.AssignCString("Hill Farm");
        // The game's name stays "Hill Farm" whatever the file is called, which lets a test tell a
        // name taken from the file from one taken from the game.
        game_->SetGameName(name);
        const std::filesystem::path folder = userDir_.Path() / "Scenarios";
        // Succeeds when the folder is already there, so the helper can run several times in one
        // test.
        std::filesystem::create_directories(folder);
        WriteGame(folder / fileName, 6);
        DeleteAndNull(gBattle);
        // Puts the shell back to no side and one player, so that values seen after loading come
        // from the file and are not left over from writing it.
        game_->SetLocalSide(2);
        game_->SetHumanPlayers(1);
    }
    // The selection screen with the first file highlighted, then its Play.
    void PlayFirstFile()
    {
        // These two commands bring up the selection screen; 72 further down is its Play command.
        game_->HandleCommand(66);
        game_->HandleCommand(67);
        GameSelectionScreen* screen = game_->SelectionScreen();
        // A failed ASSERT here leaves this helper and not the calling test, so callers check the
        // battle or the dialogs again for themselves.
        ASSERT_NE(screen, nullptr);
        // Row 0 is the custom entry, so the first file is row 1: one row height below the first
        // row's top, and 4 more to land inside the row.
        screen->MouseDown(40, GameSelectionScreen::kFirstRowTop + GameSelectionScreen::kRowHeight + 4, false,
                          false, false);
        ASSERT_EQ(screen->Selected(0), 1);
        game_->HandleCommand(72);
    }
};

// Follows the longest path, with both a general and an Axis text, and checks at each stage that
// the previous dialog is gone and the choices made in it have arrived.
TEST_F(BriefingDialogsTest, PlayLeadsThroughBriefingOptionsAndPlayModeToTheBattle)
{
    WriteScenario("Hill Farm.qve", true, true);
    // The fog popup lists its levels in the reverse order of the stored option: option 3 opens on
    // entry 0, "Extreme", and entry 3, picked below, is stored as option 0.
    game_->SetOption(kOptionFogOfWar, 3);
    PlayFirstFile();
    ASSERT_NE(gBattle, nullptr);
    EXPECT_EQ(gBattle->startedFromSelection, 1);
    EXPECT_EQ(std::string(gBattle->title.CString()), "Hill Farm");

    // The general text, with the way back to the list.
    BriefingTextPane* briefing = game_->BriefingPane();
    ASSERT_NE(briefing, nullptr);
    ASSERT_FALSE(briefing->Lines().empty());
    EXPECT_EQ(briefing->Lines()[0], "Morning. The farm on the hill overlooks the road.");
    EXPECT_EQ(briefing->PageCount(), 1);
    // While the general briefing is up the main screen is hidden but kept, because the player can
    // still go back to the list. Once the briefing is done it is gone altogether.
    ASSERT_NE(game_->DialogPane(), nullptr);
    EXPECT_NE(game_->MainScreen(), nullptr);
    EXPECT_FALSE(game_->MainScreen()->IsVisible());

    // Done: the battle options, the fog of war opening on "Extreme".
    game_->HandleCommand(85);
    EXPECT_EQ(game_->BriefingPane(), nullptr);
    EXPECT_EQ(game_->MainScreen(), nullptr);
    PopupMenu* fog = game_->BattleOptionsPopup(Game::kChoiceFogOfWar);
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->Selection(), 0);
    EXPECT_EQ(std::string(fog->ItemText(0).CString()), "Extreme");
    ASSERT_NE(game_->BattleOptionsPopup(Game::kChoiceComputerSetup), nullptr);
    ASSERT_NE(game_->BattleOptionsPopup(Game::kChoiceExperience), nullptr);
    PopupMenu* balance = game_->BattleOptionsPopup(Game::kChoicePlayBalance);
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->Count(), 13);
    EXPECT_EQ(std::string(balance->ItemText(balance->Selection()).CString()), "Normal");
    fog->SetSelection(3);
    game_->BattleOptionsPopup(Game::kChoiceExperience)->SetSelection(2);
    // The popup's entry number is not the stored value: entry 4 of the 13 comes back from
    // PlayBalance as 50.
    balance->SetSelection(4);

    // Axis: the choices are taken, and the play mode offers one player first.
    game_->HandleCommand(109);
    EXPECT_EQ(game_->LocalSide(), 0);
    EXPECT_EQ(game_->Option(kOptionFogOfWar), 0);
    EXPECT_EQ(gBattle->qualityBonus, 2);
    EXPECT_EQ(gBattle->PlayBalance(), 50);
    EXPECT_EQ(game_->BattleOptionsPopup(Game::kChoiceFogOfWar), nullptr);
    ASSERT_NE(game_->PlayModeGroup(), nullptr);
    EXPECT_EQ(game_->PlayModeGroup()->IndexOfCurrent(), 0);
    ASSERT_NE(game_->TimeLimitPopup(), nullptr);
    EXPECT_FALSE(game_->TimeLimitPopup()->IsVisible());
    // Commands 114 to 117 pick play mode entries 0 to 3. The time limit belongs to entry 3, the
    // network game, so its popup appears with 117 and hides again when 114 goes back to one
    // player.
    game_->HandleCommand(117);
    EXPECT_TRUE(game_->TimeLimitPopup()->IsVisible());
    game_->HandleCommand(114);
    EXPECT_FALSE(game_->TimeLimitPopup()->IsVisible());

    // OK: one player, then the Axis text, then the battle screen.
    game_->HandleCommand(111);
    EXPECT_EQ(game_->HumanPlayers(), 1);
    EXPECT_EQ(game_->PlayKind(), kPlayOneMachine);
    ASSERT_NE(game_->BriefingPane(), nullptr);
    EXPECT_EQ(game_->BriefingPane()->Lines()[0], "Take the farm before noon.");
    // The side's text is closed by 86, where the general text was closed by 85; this one leads
    // into the battle instead of the options.
    game_->HandleCommand(86);
    EXPECT_EQ(game_->BriefingPane(), nullptr);
    ASSERT_NE(gBattle, nullptr);
    EXPECT_TRUE(game_->HasPasswordMark(kAxisSide));
    EXPECT_NE(gBattle->controlPanel, nullptr);
    EXPECT_EQ(game_->OpenAlert(), nullptr);
    // Orders are given with no modal state; the replay is the battle mode.
    EXPECT_EQ(game_->ScreenMode(), kScreenModeNone);
}

TEST_F(BriefingDialogsTest, BackFromTheBriefingReturnsToTheList)
{
    WriteScenario("Hill Farm.qve", true, false);
    PlayFirstFile();
    ASSERT_NE(game_->BriefingPane(), nullptr);
    // Going back also deletes the loaded battle, so the test has nothing to clean up.
    game_->HandleCommand(88);
    EXPECT_EQ(gBattle, nullptr);
    EXPECT_EQ(game_->DialogPane(), nullptr);
    EXPECT_EQ(game_->BriefingPane(), nullptr);
    ASSERT_NE(game_->MainScreen(), nullptr);
    EXPECT_TRUE(game_->MainScreen()->IsVisible());
    EXPECT_NE(game_->SelectionScreen(), nullptr);
}

TEST_F(BriefingDialogsTest, AFileFromTheListNamesTheNextSaveTheAutosaveByItsGame)
{
    // The save name normally follows the file name, so "Mill Road.qve" gives "Mill Road" although
    // the game inside is called "Hill Farm".
    const struct {
        const char* file;
        const char* saveName;
    } cases[] = {
        {"Mill Road.qve", "Mill Road"},
        // Saving under the autosave's name would lose the game at the next turn's autosave.
        {"Autosave.qve", "Hill Farm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteScenario(c.file, true, false);
        PlayFirstFile();
        ASSERT_NE(gBattle, nullptr);
        EXPECT_EQ(std::string(game_->SaveName().CString()), c.saveName);
        // Back to the list, which drops this case's battle before the next is written.
        game_->HandleCommand(88);
        // The file must go, or it would still be listed in the next case and could be the one that
        // row 1 stands for.
        std::filesystem::remove(userDir_.Path() / "Scenarios" / c.file);
    }
}

TEST_F(BriefingDialogsTest, WithoutAGeneralTextTheOptionsComeFirstAndAChosenSideSkipsThem)
{
    WriteScenario("Plain.qve", false, false);
    PlayFirstFile();
    EXPECT_EQ(game_->BriefingPane(), nullptr);
    EXPECT_NE(game_->BattleOptionsPopup(Game::kChoiceFogOfWar), nullptr);

    // A scenario whose side is chosen goes straight on to the play mode.
    game_->HandleCommand(99);
    // Side 1 is written into the file, while the helper resets the shell to 2 afterwards; the side
    // 1 found below was therefore read from the scenario.
    WriteScenario("Plain.qve", false, false, 1);
    PlayFirstFile();
    EXPECT_EQ(game_->BattleOptionsPopup(Game::kChoiceFogOfWar), nullptr);
    EXPECT_EQ(game_->LocalSide(), 1);
    EXPECT_NE(game_->PlayModeGroup(), nullptr);
}

TEST_F(BriefingDialogsTest, TheCustomRowAndAnUnreadableFilePlayNothing)
{
    game_->HandleCommand(66);
    game_->HandleCommand(67);
    ASSERT_NE(game_->SelectionScreen(), nullptr);
    // Play without a click first, so the highlight is still on the custom row.
    game_->HandleCommand(72);
    EXPECT_EQ(gBattle, nullptr);
    EXPECT_NE(game_->SelectionScreen(), nullptr);

    // A file that lists but cannot be read whole leads back to the main screen.
    const std::filesystem::path folder = userDir_.Path() / "Scenarios";
    std::filesystem::create_directories(folder);
    WriteScenario("Broken.qve", true, false);
    const std::string path = (folder / "Broken.qve").string();
    std::vector<unsigned char> bytes = ReadWholeFile(path);
    // Cutting from the end leaves the beginning of the file whole, enough for the list to show it,
    // while a full read runs out of data.
    bytes.resize(bytes.size() - 40);
    WriteWholeFile(path, bytes);
    PlayFirstFile();
    EXPECT_EQ(gBattle, nullptr);
    EXPECT_NE(game_->MainScreen(), nullptr);
    EXPECT_EQ(game_->BriefingPane(), nullptr);
}

TEST_F(BriefingDialogsTest, ThePlayModeTakesEffect)
{
    // Here entry is the play mode choice and timeEntry the time limit choice, with -1 for modes
    // that have none. A null saveName means the save name is not checked.
    const struct {
        int32_t entry;
        int32_t timeEntry;
        int32_t humans;
        int32_t kind;
        int32_t limit;
        const char* saveName;
    } cases[] = {
        {0, -1, 1, kPlayOneMachine, 0, nullptr},
        {1, -1, 2, kPlayOneMachine, 0, nullptr},
        {2, -1, 2, kPlayEmail, 0, "PBEM"},
        {3, 4, 2, kPlayNetwork, 300000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The cases share one game object, and a case that ends with two players would hide the
        // one-player entry from the next. Players, kind and limit are therefore cleared each time.
        game_->SetHumanPlayers(0);
        game_->SetPlayKind(kPlayOneMachine);
        game_->SetTurnTimeLimit(0);
        game_->HandleCommand(109);
        ASSERT_NE(game_->PlayModeGroup(), nullptr);
        game_->HandleCommand(114 + c.entry);
        if (c.timeEntry >= 0) {
            ASSERT_TRUE(game_->TimeLimitPopup()->IsVisible());
            game_->TimeLimitPopup()->SetSelection(c.timeEntry);
        }
        // Applied directly instead of through the OK command, so the result is checked without
        // going on to a briefing or the battle.
        EXPECT_TRUE(game_->ApplyPlayMode());
        EXPECT_EQ(game_->HumanPlayers(), c.humans);
        EXPECT_EQ(game_->PlayKind(), c.kind);
        EXPECT_EQ(game_->TurnTimeLimit(), c.limit);
        if (c.saveName) {
            EXPECT_EQ(std::string(game_->SaveName().CString()), c.saveName);
        }
        EXPECT_EQ(game_->PlayModeGroup(), nullptr);
        EXPECT_EQ(game_->DialogPane(), nullptr);
    }
}

TEST_F(BriefingDialogsTest, TwoPlayersOfASavedGameAreNotOfferedTheComputer)
{
    game_->SetHumanPlayers(2);
    game_->HandleCommand(110);
    ASSERT_NE(game_->PlayModeGroup(), nullptr);
    // With two players already in the game, entry 0 is hidden and the choice opens on entry 1
    // instead.
    EXPECT_EQ(game_->PlayModeGroup()->IndexOfCurrent(), 1);
    auto* first = static_cast<CaptionedRadioButton*>(game_->PlayModeGroup()->GetAt(0));
    EXPECT_FALSE(first->IsVisible());
    uint8_t r, g, b;
    // The caption colour marks the current choice: its red part is 90 for entry 1, which is
    // selected, and 0 for entry 2, which is not.
    static_cast<CaptionedRadioButton*>(game_->PlayModeGroup()->GetAt(1))->CaptionColour(r, g, b);
    EXPECT_EQ(r, 90);
    static_cast<CaptionedRadioButton*>(game_->PlayModeGroup()->GetAt(2))->CaptionColour(r, g, b);
    EXPECT_EQ(r, 0);
    // E-mail in a two-player game keeps the players and sets the kind.
    game_->HandleCommand(116);
    game_->HandleCommand(111);
    EXPECT_EQ(game_->HumanPlayers(), 2);
    EXPECT_EQ(game_->PlayKind(), kPlayEmail);
}

TEST_F(BriefingDialogsTest, PagesTurnWithinTheBriefing)
{
    std::string text;
    // A page holds 32 lines, so 33 is the smallest count that needs a second page.
    for (int i = 0; i < 33; ++i)
        text += "Line " + std::to_string(i) + "\r";
    auto* battle = new Battle;
    gBattle = battle;
    battle->briefing[2] = Briefing(text);
    game_->ShowBriefing(2, false, false, 85, true);
    BriefingTextPane* pane = game_->BriefingPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->PageCount(), 2);
    // Turning back on the first page and forward on the last both leave the page as it is; the
    // number does not wrap round.
    game_->HandleCommand(83);
    EXPECT_EQ(pane->Page(), 0);
    game_->HandleCommand(84);
    EXPECT_EQ(pane->Page(), 1);
    game_->HandleCommand(84);
    EXPECT_EQ(pane->Page(), 1);
    game_->HandleCommand(83);
    EXPECT_EQ(pane->Page(), 0);
    DeleteAndNull(gBattle);
}

TEST_F(BriefingDialogsTest, TheNextBattleShowsTheGeneralTextThenTheSidesOnAFreshPage)
{
    auto* battle = new Battle;
    gBattle = battle;
    battle->briefing[2] = Briefing("General.");
    battle->briefing[1] = Briefing("Allied orders.");
    game_->ShowBriefing(1, true, false, 87, false);
    BriefingTextPane* pane = game_->BriefingPane();
    ASSERT_NE(pane, nullptr);
    // "General." takes one line and is padded to a full page of 32, so the side's text starts at
    // index 32 and the total is 33.
    ASSERT_EQ(pane->Lines().size(), 33u);
    EXPECT_EQ(pane->Lines()[0], "General.");
    EXPECT_EQ(pane->Lines()[32], "Allied orders.");
    game_->HandleCommand(87);
    EXPECT_EQ(game_->DialogPane(), nullptr);
    DeleteAndNull(gBattle);
}

TEST_F(BriefingDialogsTest, TheBriefingCommandShowsTheTextsAtAnyTurnWhileTheOrdersAreUp)
{
    // The in-battle briefing needs a battle, no alert, the orders panel up and a general or own
    // side's text; the battle may be past its set-up.
    struct Case {
        uint8_t inSetup;
        bool general, allied, ordersUp, shown;
    };
    // The fifth case has the orders up and no text but the Axis one, which does not count for an
    // Allied player, so nothing opens. The sixth has both texts but the orders hidden.
    const Case cases[] = {
        {1, true, true, true, true},  {0, true, true, true, true},    {0, false, true, true, true},
        {0, true, false, true, true}, {0, false, false, true, false}, {0, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set-up " << int(c.inSetup) << " general " << c.general
                                        << " allied " << c.allied << " orders " << c.ordersUp);
        auto* battle = new Battle;
        gBattle = battle;
        battle->inSetup = c.inSetup;
        if (c.general)
            battle->briefing[2] = Briefing("General.");
        if (c.allied)
            battle->briefing[1] = Briefing("Allied orders.");
        // Present in every case, to prove that the other side's text neither opens the briefing
        // nor appears in it.
        battle->briefing[0] = Briefing("Axis orders.");
        Pane orders;
        orders.SetVisible(c.ordersUp);
        battle->ordersPane = &orders;
        game_->SetLocalSide(1);
        game_->HandleCommand(95);
        BriefingTextPane* pane = game_->BriefingPane();
        EXPECT_EQ(pane != nullptr, c.shown);
        if (pane) {
            ASSERT_FALSE(pane->Lines().empty());
            EXPECT_EQ(pane->Lines()[0], c.general ? "General." : "Allied orders.");
            const std::vector<std::string>& lines = pane->Lines();
            EXPECT_EQ(std::find(lines.begin(), lines.end(), "Allied orders.") != lines.end(), c.allied);
            EXPECT_EQ(std::find(lines.begin(), lines.end(), "Axis orders."), lines.end())
                << "the local side's own text, not the other's";
        }
        // Sent even when no briefing was opened, so closing has to be harmless with no dialog up.
        game_->HandleCommand(87);
        EXPECT_EQ(game_->DialogPane(), nullptr);
        // The orders pane lives on the stack and not in the battle, so the pointer is cleared
        // before the battle is deleted.
        battle->ordersPane = nullptr;
        DeleteAndNull(gBattle);
    }
}

TEST_F(BriefingDialogsTest, OverTcpIpTheOpponentsGraphicsReloadOnlyWhileItsCountedUnitsWaitToBePlaced)
{
    struct Case {
        uint16_t otherCount;
        uint8_t otherDone;
        uint16_t ownCount;
        bool reload;
    };
    // A reload needs an opponent's count above zero and its done mark still 0. The local side's
    // own count plays no part: 5 in the first case does not cause one.
    const Case cases[] = {
        {0, 0, 5, false}, // the opponent has nothing to place
        {4, 0, 0, true},  // its units still wait
        {4, 1, 0, false}, // placed already: their graphics are here
        {0, 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.otherCount << " " << int(c.otherDone));
        Battle* battle = NewTwoUnitBattle("Hill Farm", 0);
        game_->SetHumanPlayers(2);
        game_->SetPlayKind(kPlayNetwork);
        game_->SetLocalSide(0);
        battle->sideSetupCount[kAlliedSide] = c.otherCount;
        battle->sideSetupDone[kAlliedSide] = c.otherDone;
        battle->sideSetupCount[kAxisSide] = c.ownCount;
        EXPECT_TRUE(game_->ApplyPlayMode());
        EXPECT_EQ(game_->GraphicsReload(), c.reload);
        // The network state is set to a known value beforehand to show that reloading leaves it
        // unchanged.
        if (c.reload) {
            // After the next merge the graphics are loaded again and the counts are spent.
            game_->SetNetworkState(12);
            game_->ReloadOpponentGraphics();
            EXPECT_FALSE(game_->GraphicsReload());
            EXPECT_EQ(battle->sideSetupCount[kAxisSide], 0);
            EXPECT_EQ(battle->sideSetupCount[kAlliedSide], 0);
            EXPECT_EQ(game_->NetworkState(), 12);
        }
        DeleteAndNull(gBattle);
    }
    game_->SetPlayKind(kPlayOneMachine);
    game_->SetHumanPlayers(1);
}

// "1 Player" is offered only to a game without players whose other side has no load without an
// engine (vehicle class 5) in the battle; without it the first choice is "Hotseat".
TEST_F(BriefingDialogsTest, TheComputerIsNotOfferedASideWithALoadWithoutAnEngine)
{
    VehicleTypeRecord* row = gVehicleTypeTable.FindMutable(400);
    ASSERT_NE(row, nullptr);
    // The vehicle table is shared by the whole program, so the row is copied here and written back
    // as the test's last step.
    const VehicleTypeRecord saved = *row;
    row->vehicleClass = 5;
    // The battle's vehicle has side byte 1: it is the Axis's.
    Battle* battle = NewTwoUnitBattle("Hill Farm", 0);
    for (int32_t i = 0; i < battle->UnitList().Count(); ++i) {
        auto* unit = static_cast<Unit*>(battle->UnitList().GetAt(i));
        if (unit->kind == Unit::kVehicle)
            unit->typeIndex = 400;
    }
    // With 109 the player takes the Axis, and the computer would get the Allied side, which has no
    // vehicle, so entry 0 stays. With 110 the computer would get the Axis and its class 5 vehicle,
    // so entry 0 is hidden and entry 1 is current.
    const struct {
        int32_t command;
        bool onePlayer;
    } cases[] = {{109, true}, {110, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Two players would hide the first entry too, so the count is cleared to leave the vehicle
        // as the only possible reason.
        game_->SetHumanPlayers(0);
        game_->HandleCommand(c.command);
        ASSERT_NE(game_->PlayModeGroup(), nullptr);
        auto* first = static_cast<CaptionedRadioButton*>(game_->PlayModeGroup()->GetAt(0));
        EXPECT_EQ(first->IsVisible(), c.onePlayer);
        EXPECT_EQ(game_->PlayModeGroup()->IndexOfCurrent(), c.onePlayer ? 0 : 1);
    }
    *row = saved;
}
