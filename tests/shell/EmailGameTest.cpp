// A game by e-mail between two machines, each a Game with its own data folder (one after the
// other, the Game and the Battle being single objects): each player ends the orders, writes the
// armoured turn file through the save pane, and the other loads it from the "PBEM" folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "GameFixture.h"
#include "PlayersView.h"
#include "battle/Battle.h"
#include "framework/FileChooser.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "framework/PosixFile.h"
#include "framework/TextField.h"
#include "map/Battlefield.h"
#include "platform/Events.h"
#include "shell/BattleViewPane.h"
#include "shell/EmailInstructionsWindow.h"
#include "shell/GameSelectionScreen.h"
#include "shell/SavePane.h"
#include "support/BattleChecker.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// What the writer of a turn file had, to compare with what the reader gets.
struct Sent {
    int32_t localSide = 0;
    bool turnOrder = false;
    std::string records[2];
};

// A point of the control panel, and one of the battle view beside the dialogs, at 800 x 600.
constexpr int kPanelX = 400;
constexpr int kPanelY = 560;
constexpr int kViewX = 20;
constexpr int kViewY = 100;

std::string Record(const Game& game, int side)
{
    const PString& r = game.PasswordRecord(SideNumber(side));
    return {r.CString(), static_cast<size_t>(r.Length())};
}

} // namespace

class EmailGameTest : public GameFixture {
  protected:
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }
    // A new machine: the Application and a Game that keep their files in user, the program
    // folder being the build's own with its pictures and shipped battles.
    Game& StartIn(const fs::path& user)
    {
        Shutdown();
        Open(800, 600);
        SetUserDataFolder(user);
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        return StartToMainScreen();
    }
    void Shoot(const char* name)
    {
        app().RootPane()->Invalidate();
        app().DrawFrame();
        const platform::Surface565& f = app().Frame();
        EXPECT_TRUE(WritePng565(name, f.pixels, f.width, f.height, f.pitch));
    }
    // From the main screen: the first shipped battle with the side given (the Axis unless told)
    // in the play mode given (115 hotseat, 116 e-mail), up to the first password. Without
    // sideSetsUp the battle is made one whose side given has no set-up of its own.
    void StartFirstBattle(Game& game, int32_t playMode, int32_t side = 0, bool sideSetsUp = true)
    {
        game.HandleCommand(66);
        game.HandleCommand(67);
        GameSelectionScreen* screen = game.SelectionScreen();
        ASSERT_NE(screen, nullptr);
        screen->MouseDown(40, GameSelectionScreen::kFirstRowTop + GameSelectionScreen::kRowHeight + 4, false,
                          false, false);
        game.HandleCommand(72);
        ASSERT_NE(gBattle, nullptr);
        if (game.BriefingPane())
            game.HandleCommand(85);
        if (!sideSetsUp)
            gBattle->sideSetup[SideNumber(side)] = 0;
        game.HandleCommand(109 + side);
        game.HandleCommand(playMode);
        game.HandleCommand(111);
        if (game.BriefingPane())
            game.HandleCommand(86);
    }
    // The frame as the steps drew it against the same screen drawn anew in one go: a window
    // drawn in part, or old pixels left around it, make them differ.
    void ExpectFrameAsDrawnWhole(const std::string& what)
    {
        const platform::Surface565& f = app().Frame();
        std::vector<uint16_t> stepped;
        for (int y = 0; y < f.height; ++y)
            stepped.insert(stepped.end(), f.Row(y), f.Row(y) + f.width);
        EXPECT_TRUE(WritePng565((what + " stepped.png").c_str(), f.pixels, f.width, f.height, f.pitch));
        app().RootPane()->Invalidate();
        app().DrawFrame();
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (f.Row(y)[x] != stepped[static_cast<size_t>(y * f.width + x)] && differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
        EXPECT_EQ(differing, 0) << what << ": first at (" << firstX << ", " << firstY << ")";
    }
    // The prompt of the password dialog, or "" when none is open.
    std::string Prompt(Game& game)
    {
        if (!game.PasswordField())
            return "";
        const std::vector<std::string> texts = TextsBelow(game.DialogPane());
        return texts.empty() ? "" : texts[0];
    }
    void EnterPassword(Game& game, const char* text)
    {
        ASSERT_NE(game.PasswordField(), nullptr);
        for (const char* c = text; *c; ++c)
            game.PasswordField()->TypeChar(static_cast<uint8_t>(*c));
        game.HandleCommand(118);
    }
    // After the hand-over: the instructions, a click, the save pane, the name and Save. Answers
    // what the file was written with.
    Sent WriteTurnFile(Game& game, const char* name, const char* shot = nullptr)
    {
        Sent sent;
        EXPECT_EQ(game.ScreenMode(), kScreenModeNone);
        EXPECT_NE(dynamic_cast<EmailInstructionsWindow*>(app().FrontWindow()), nullptr);
        EXPECT_EQ(game.HumanPlayers(), 2);
        EXPECT_EQ(game.PlayKind(), kPlayEmail);
        if (shot)
            Shoot((std::string(shot) + "-instructions.png").c_str());
        Click(400, 300);
        Pump();
        Step(1);
        SavePane* pane = game.SavePaneShown();
        EXPECT_NE(pane, nullptr);
        if (!pane)
            return sent;
        EXPECT_TRUE(game.EmailSaveMark());
        if (shot)
            Shoot((std::string(shot) + "-save-pane.png").c_str());
        sent.localSide = game.LocalSide();
        sent.turnOrder = game.TurnOrderFlag();
        sent.records[0] = Record(game, 0);
        sent.records[1] = Record(game, 1);
        pane->NameField()->Clear();
        for (const char* c = name; *c; ++c)
            pane->NameField()->TypeChar(static_cast<uint8_t>(*c));
        game.HandleCommand(91);
        // The turn has gone: nothing of the game stays on this machine.
        EXPECT_EQ(game.SavePaneShown(), nullptr);
        EXPECT_FALSE(game.EmailSaveMark());
        EXPECT_EQ(gBattle, nullptr);
        EXPECT_EQ(game.HumanPlayers(), 1);
        EXPECT_EQ(game.PlayKind(), kPlayOneMachine);
        return sent;
    }
    // The other machine takes the file from its "PBEM" folder, where it was put, in the row.
    void LoadTurnFile(Game& game, const Sent& sent, int row)
    {
        ChooseRow(row);
        game.HandleCommand(74);
        ASSERT_NE(gBattle, nullptr);
        EXPECT_EQ(game.PlayKind(), kPlayEmail);
        EXPECT_EQ(game.HumanPlayers(), 2);
        EXPECT_EQ(game.LocalSide(), 1 - sent.localSide);
        EXPECT_EQ(game.TurnOrderFlag(), !sent.turnOrder);
        EXPECT_EQ(Record(game, 0), sent.records[0]);
        EXPECT_EQ(Record(game, 1), sent.records[1]);
        if (game.BriefingPane())
            game.HandleCommand(89);
    }
    // The chooser in the middle of the 800 x 600 screen: a row, then its OK button.
    static void ChooseRow(int row)
    {
        constexpr int kLeft = (800 - FileChooser::kWidth) / 2;
        constexpr int kTop = (600 - FileChooser::kHeight) / 2;
        Click(kLeft + 40,
              kTop + FileChooser::kListTop + row * FileChooser::kRowHeight + FileChooser::kRowHeight / 2);
        Click(kLeft + FileChooser::kOkLeft + 10, kTop + FileChooser::kButtonTop + 10);
    }
    static void Deliver(const fs::path& from, const fs::path& toUser)
    {
        fs::create_directories(toUser / "PBEM");
        fs::copy_file(from, toUser / "PBEM" / from.filename(), fs::copy_options::overwrite_existing);
    }

    TempDir axisDir_;
    TempDir alliedDir_;
};

TEST_F(EmailGameTest, TwoTurnsTravelBetweenTwoMachinesAsArmouredTurnFiles)
{
    // The Axis player starts the first shipped battle by e-mail.
    Game* axis = &StartIn(axisDir_.Path());
    StartFirstBattle(*axis, 116);
    EXPECT_EQ(axis->PlayKind(), kPlayEmail);
    EXPECT_EQ(Prompt(*axis), "(Axis Player)  Enter a New Password");
    EnterPassword(*axis, "panzer lehr");
    ASSERT_NE(gBattle, nullptr);
    ASSERT_NE(gBattle->controlPanel, nullptr);
    ASSERT_TRUE(gBattle->inSetup);
    const std::string axisRecord = Record(*axis, 0);
    EXPECT_FALSE(axisRecord.empty());

    // Set-up done: the Axis hands over, and the Allied player sets up next.
    gBattle->HandleBattleCommand(9);
    const Sent first = WriteTurnFile(*axis, "first setup", "email");
    const fs::path firstFile = axisDir_.Path() / "PBEM" / "first setup.txt";
    ASSERT_TRUE(fs::exists(firstFile));
    const std::string armoured = FileText(firstFile);
    EXPECT_NE(armoured.find("Play-By-Email Data Follows"), std::string::npos);
    EXPECT_EQ(armoured.find("panzer"), std::string::npos);

    Game* allied = &StartIn(alliedDir_.Path());
    Deliver(firstFile, alliedDir_.Path());
    LoadTurnFile(*allied, first, 0);
    EXPECT_TRUE(gBattle->inSetup);
    EXPECT_EQ(Prompt(*allied), "(Allied Player)  Enter a New Password");
    Shoot("email-password.png");
    EnterPassword(*allied, "desert rat");
    ASSERT_NE(gBattle->controlPanel, nullptr);
    gBattle->HandleBattleCommand(9);
    EXPECT_FALSE(gBattle->inSetup);
    const Sent second = WriteTurnFile(*allied, "second setup");
    EXPECT_EQ(second.records[0], axisRecord);
    EXPECT_FALSE(second.records[1].empty());

    // The Axis gives the first orders, and is asked for the password set before.
    axis = &StartIn(axisDir_.Path());
    Deliver(alliedDir_.Path() / "PBEM" / "second setup.txt", axisDir_.Path());
    LoadTurnFile(*axis, second, 1);
    EXPECT_EQ(Prompt(*axis), "(Axis Player)  Enter Password");
    const unsigned beeps = platform::BeepCount();
    EnterPassword(*axis, "panzer lehrr");
    EXPECT_EQ(platform::BeepCount(), beeps + 1u);
    ASSERT_NE(axis->PasswordCancelButton(), nullptr);
    EXPECT_TRUE(axis->PasswordCancelButton()->IsVisible());
    EnterPassword(*axis, "panzer lehr");
    EXPECT_EQ(axis->PasswordField(), nullptr);
    ASSERT_NE(gBattle, nullptr);
    gBattle->HandleBattleCommand(9);
    const Sent third = WriteTurnFile(*axis, "first orders");

    // The Allied orders follow, and the minute is computed on the Allied machine.
    allied = &StartIn(alliedDir_.Path());
    Deliver(axisDir_.Path() / "PBEM" / "first orders.txt", alliedDir_.Path());
    LoadTurnFile(*allied, third, 0);
    EXPECT_EQ(Prompt(*allied), "(Allied Player)  Enter Password");
    EnterPassword(*allied, "desert rat");
    ASSERT_NE(gBattle, nullptr);
    const int32_t turn = gBattle->currentTurn;
    // The rules' invariants are checked on the minute the Allied machine computes, and on the
    // Axis machine's battle from the turn file that brings it to the end of its replay.
    BattleChecker computed("e-mail, the Allied machine");
    computed.Attach(*gBattle);
    gBattle->HandleBattleCommand(9);
    ASSERT_NE(gBattle, nullptr);
    EXPECT_GT(gBattle->EventList().Count(), 0);
    computed.AfterMinute();
    computed.Detach();
    ExpectNoneBroken(computed);
    const Sent fourth = WriteTurnFile(*allied, "first minute");

    // A turn file with one character of its armoured data changed is refused with a beep before
    // anything is read; the good file is still there and loads.
    axis = &StartIn(axisDir_.Path());
    const fs::path minute = alliedDir_.Path() / "PBEM" / "first minute.txt";
    Deliver(minute, axisDir_.Path());
    std::string damaged = FileText(minute);
    const size_t firstLine = damaged.find('\n');
    const size_t dataLine = damaged.find('\n', firstLine + 1) + 1;
    ASSERT_LT(dataLine + 10, damaged.size());
    damaged[dataLine + 10] = damaged[dataLine + 10] == '0' ? '1' : '0';
    WriteText(axisDir_.Path() / "PBEM" / "a damaged minute.txt", damaged);
    const unsigned beepsBefore = platform::BeepCount();
    ChooseRow(0);
    axis->HandleCommand(74);
    EXPECT_EQ(platform::BeepCount(), beepsBefore + 1u);
    EXPECT_EQ(gBattle, nullptr);
    EXPECT_EQ(axis->PlayKind(), kPlayOneMachine);
    EXPECT_EQ(axis->HumanPlayers(), 1);
    EXPECT_EQ(FileText(axisDir_.Path() / "PBEM" / "first minute.txt"), FileText(minute));

    // The computed minute came with its events, and the Axis player's replay is ready.
    LoadTurnFile(*axis, fourth, 1);
    EXPECT_GT(gBattle->EventList().Count(), 0);
    EXPECT_EQ(gBattle->currentTurn, turn);
    BattleChecker watched("e-mail, the Axis machine");
    watched.Attach(*gBattle);
    watched.AfterMinute();
    EXPECT_EQ(Prompt(*axis), "(Axis Player)  Enter Password");
    EnterPassword(*axis, "panzer lehr");
    EXPECT_EQ(axis->PasswordField(), nullptr);
    EXPECT_NE(gBattle->controlPanel, nullptr);
    // The Axis player, the first to watch, ends the replay and sends the minute back; the Allied
    // player watches it and ends it, and the next turn's orders begin.
    gBattle->HandleBattleCommand(10);
    ASSERT_NE(gBattle, nullptr);
    EXPECT_EQ(gBattle->currentTurn, turn);
    watched.AfterReplay();
    watched.Detach();
    ExpectNoneBroken(watched);
    const Sent fifth = WriteTurnFile(*axis, "first minute watched");

    allied = &StartIn(alliedDir_.Path());
    Deliver(axisDir_.Path() / "PBEM" / "first minute watched.txt", alliedDir_.Path());
    LoadTurnFile(*allied, fifth, 0);
    EnterPassword(*allied, "desert rat");
    ASSERT_NE(gBattle, nullptr);
    BattleChecker ended("e-mail, the Allied machine again");
    ended.Attach(*gBattle);
    ended.AfterMinute();
    gBattle->HandleBattleCommand(10);
    ASSERT_NE(gBattle, nullptr);
    EXPECT_EQ(gBattle->currentTurn, turn + 1);
    ended.AfterReplay();
    ended.Detach();
    ExpectNoneBroken(ended);
}

// On one machine: the first player's GO at the end of the set-up hands the machine to the other
// player, whose password dialog shows over the covered battlefield.
// A turn file far larger than any the game writes (50 MB, most of it a hole) is refused unread,
// with the damaged-file alert, and no game is started from it.
TEST_F(EmailGameTest, AHugeTurnFileIsRefusedAsDamaged)
{
    Game* game = &StartIn(axisDir_.Path());
    fs::create_directories(axisDir_.Path() / "PBEM");
    const fs::path huge = axisDir_.Path() / "PBEM" / "huge.txt";
    WriteText(huge, "----------------- Play-By-Email Data Follows This Line -----------------\n");
    fs::resize_file(huge, uint64_t{50} << 20);
    ChooseRow(0);
    game->HandleCommand(74);
    EXPECT_EQ(gBattle, nullptr);
    ASSERT_NE(game->OpenAlert(), nullptr);
    const std::vector<std::string> texts = TextsBelow(game->OpenAlert());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "File is damaged or incomplete.");
}

// A turn file is unpacked into the data folder before it is read: with the disk full it cannot
// be, and the player is told why instead of hearing a beep alone.
TEST_F(EmailGameTest, ATurnFileThatFindsTheDiskFullSaysSo)
{
    Game* game = &StartIn(axisDir_.Path());
    fs::create_directories(axisDir_.Path() / "PBEM");
    const fs::path turn = axisDir_.Path() / "PBEM" / "turn.txt";
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(turn.string().c_str(), true, 10));
        out.WriteZeros(4096);
        ASSERT_TRUE(out.Close());
    }
    ChooseRow(0);
    const unsigned beeps = platform::BeepCount();
    SimulateFullDisk(true);
    game->HandleCommand(74);
    SimulateFullDisk(false);
    EXPECT_EQ(platform::BeepCount(), beeps + 1u);
    EXPECT_EQ(gBattle, nullptr);
    ASSERT_NE(game->OpenAlert(), nullptr);
    EXPECT_EQ(TextsBelow(game->OpenAlert()),
              (std::vector<std::string>{"The battle could not be opened.",
                                        "The disk is full. Make room on it and try again."}));
}

TEST_F(EmailGameTest, TheHotseatHandOverAsksTheSecondPlayerForANewPassword)
{
    Game* game = &StartIn(axisDir_.Path());
    StartFirstBattle(*game, 115);
    EXPECT_EQ(Prompt(*game), "(Axis Player)  Enter a New Password");
    EnterPassword(*game, "first");
    ASSERT_NE(gBattle->controlPanel, nullptr);
    ASSERT_TRUE(app().IsDrawing3D());
    ASSERT_TRUE(game->TurnOrderFlag());
    // The first player's battle screen, scene and panel, is on the frame before the hand-over.
    Step(20);
    const platform::Surface565& frame = app().Frame();
    ASSERT_NE(frame.Row(kPanelY)[kPanelX], 0);

    gBattle->HandleBattleCommand(9);
    EXPECT_EQ(game->LocalSide(), 1);
    EXPECT_FALSE(game->TurnOrderFlag());
    EXPECT_TRUE(game->BriefingOffered());
    EXPECT_EQ(gBattle->GetBattlefield()->ViewState(), 1);
    EXPECT_EQ(Prompt(*game), "(Allied Player)  Enter a New Password");
    // The dialog is drawn on the plain display, the battlefield put away behind it.
    EXPECT_FALSE(app().IsDrawing3D());
    EXPECT_FALSE(gBattle->controlPanel->IsVisible());
    // The new display shows the dialog at the next frame, without being asked to, and keeps it in
    // front while the battle view behind it goes on redrawing itself every idle pass.
    for (int i = 0; i < 5; ++i) {
        Step(20);
        EXPECT_NE(frame.Row(240)[300], 0) << "the dialog's board, frame " << i;
    }
    // Around it the plain display is empty: neither the hidden panel nor the scene stays.
    EXPECT_EQ(frame.Row(kPanelY)[kPanelX], 0);
    EXPECT_EQ(frame.Row(kViewY)[kViewX], 0);
    ExpectFrameAsDrawnWhole("the second password");
    Shoot("hotseat-second-password.png");
    EnterPassword(*game, "second");
    EXPECT_EQ(game->PasswordField(), nullptr);
    EXPECT_TRUE(app().IsDrawing3D());
    EXPECT_TRUE(gBattle->controlPanel->IsVisible());

    // The next idle pass offers the second player's briefing over the plain display, once; closing
    // it brings back the battlefield, uncovered.
    Step(20);
    EXPECT_FALSE(game->BriefingOffered());
    EXPECT_EQ(gBattle->GetBattlefield()->ViewState(), 2);
    ASSERT_NE(game->BriefingPane(), nullptr);
    EXPECT_FALSE(app().IsDrawing3D());
    // The briefing is the front window, with the panel hidden behind it; the view, uncovered for
    // when the briefing is done, draws no scene on the plain display, so nothing comes through the
    // paper or around it.
    EXPECT_EQ(app().FrontWindow(), game->DialogPane());
    EXPECT_FALSE(gBattle->controlPanel->IsVisible());
    EXPECT_FALSE(gBattle->PanelTakesCommands());
    for (int i = 0; i < 3; ++i) {
        Step(20);
        EXPECT_NE(frame.Row(240)[300], 0) << "the briefing's board, frame " << i;
        EXPECT_EQ(gSceneDrawn, 0) << "frame " << i;
    }
    EXPECT_EQ(frame.Row(kPanelY)[kPanelX], 0);
    EXPECT_EQ(frame.Row(kViewY)[kViewX], 0);
    ExpectFrameAsDrawnWhole("the second briefing");
    Shoot("hotseat-second-briefing.png");
    game->HandleCommand(87);
    EXPECT_EQ(game->DialogPane(), nullptr);
    EXPECT_TRUE(app().IsDrawing3D());
    EXPECT_TRUE(gBattle->controlPanel->IsVisible());
    Step(20);
    EXPECT_EQ(game->BriefingPane(), nullptr) << "offered once";
}

// The e-mail hand-over leaves the battle for the main screen on the plain display, where only
// what asks to be drawn is drawn: the instructions window and then the save pane show whole, with
// nothing of the battle's frames around them, as the same screen drawn anew in one go shows them.
TEST_F(EmailGameTest, TheEmailHandOverDrawsItsWindowsWholeOnThePlainDisplay)
{
    Game* axis = &StartIn(axisDir_.Path());
    StartFirstBattle(*axis, 116);
    EnterPassword(*axis, "panzer lehr");
    ASSERT_NE(gBattle, nullptr);
    Step(20);
    ASSERT_TRUE(app().IsDrawing3D());

    gBattle->HandleBattleCommand(9);
    ASSERT_NE(dynamic_cast<EmailInstructionsWindow*>(app().FrontWindow()), nullptr);
    EXPECT_FALSE(app().IsDrawing3D());
    for (int i = 0; i < 5; ++i)
        Step(20);
    ExpectFrameAsDrawnWhole("the instructions");
    const platform::Surface565& frame = app().Frame();
    // The window's red frame, on the opening picture.
    EXPECT_EQ(frame.Row(230)[135], app().MakePixel(150, 0, 0));

    Click(400, 300);
    Pump();
    for (int i = 0; i < 5; ++i)
        Step(20);
    ASSERT_NE(axis->SavePaneShown(), nullptr);
    EXPECT_EQ(app().FrontWindow(), axis->SavePaneShown());
    ExpectFrameAsDrawnWhole("the save pane");
}

// On one machine the set-up's hand-over gives the second player the view of his own side: his
// camera over his set-up zone, his zones outlined, the fog of war seen from his side; the hand-over
// after the second player's first orders gives the first player his side again, and his camera
// where he left it.
TEST_F(EmailGameTest, TheHotseatHandOverShowsTheNextPlayerHisOwnSide)
{
    for (int32_t first : {kAxisPlayer, kAlliedPlayer}) {
        Game* game = &StartIn(first == kAxisPlayer ? axisDir_.Path() : alliedDir_.Path());
        StartFirstBattle(*game, 115, first);
        EnterPassword(*game, "first");
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        Step(20);
        ExpectTheViewOfSide(first, "the first hot-seat player");
        Battlefield& map = *gBattle->GetBattlefield();
        const float startX = map.CameraX(SideNumber(first)), startY = map.CameraY(SideNumber(first));
        map.CameraMove(1, 0.1f);
        const float leftX = map.CameraX(SideNumber(first)), leftY = map.CameraY(SideNumber(first));
        ASSERT_NE(std::make_pair(leftX, leftY), std::make_pair(startX, startY));

        gBattle->HandleBattleCommand(9);
        EnterPassword(*game, "second");
        // The second player's briefing, offered at the next idle pass, and closed.
        Step(20);
        if (game->BriefingPane())
            game->HandleCommand(87);
        Step(20);
        ASSERT_TRUE(gBattle->inSetup);
        ExpectTheViewOfSide(1 - first, "the hot-seat hand-over");

        // The second player's set-up ends, he gives the first orders, and hands over.
        gBattle->HandleBattleCommand(9);
        ASSERT_FALSE(gBattle->inSetup);
        EXPECT_EQ(game->ViewingSide(), 1 - first);
        Step(20);
        gBattle->HandleBattleCommand(9);
        EnterPassword(*game, "first");
        Step(20);
        if (game->BriefingPane())
            game->HandleCommand(87);
        Step(20);
        ExpectTheViewOfSide(first, "the hot-seat hand-over back");
        EXPECT_EQ(map.CameraX(game->ViewedSide()), leftX);
        EXPECT_EQ(map.CameraY(game->ViewedSide()), leftY);
    }
}

// On one machine, when the side the first player picks has no set-up of its own, the other side
// sets up first, and the screen shows that side.
TEST_F(EmailGameTest, TheHotseatSetUpOpensOnTheSideThatSetsUp)
{
    for (int32_t picked : {kAxisPlayer, kAlliedPlayer}) {
        Game* game = &StartIn(picked == kAxisPlayer ? axisDir_.Path() : alliedDir_.Path());
        StartFirstBattle(*game, 115, picked, false);
        EnterPassword(*game, "first");
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        Step(20);
        ASSERT_TRUE(gBattle->inSetup);
        ExpectTheViewOfSide(1 - picked, "a hot-seat set-up the picked side has none of");
    }
}

// An e-mail turn file opens on the side it is addressed to, even on the machine that wrote it,
// which showed the other side until then.
TEST_F(EmailGameTest, AnEmailTurnOpensOnTheSideItIsAddressedTo)
{
    for (int32_t sender : {kAxisPlayer, kAlliedPlayer}) {
        Game* game = &StartIn(sender == kAxisPlayer ? axisDir_.Path() : alliedDir_.Path());
        StartFirstBattle(*game, 116, sender);
        EnterPassword(*game, "sender");
        ASSERT_NE(gBattle, nullptr);
        Step(20);
        ExpectTheViewOfSide(sender, "the e-mail game's first player");
        gBattle->HandleBattleCommand(9);
        const Sent sent = WriteTurnFile(*game, "the set-up");

        LoadTurnFile(*game, sent, 0);
        EnterPassword(*game, "receiver");
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        Step(20);
        ASSERT_TRUE(gBattle->inSetup);
        ExpectTheViewOfSide(1 - sender, "an e-mail turn file");
    }
}

// The player who received a turn file answers it the same way: at his hand-over the save box
// offers the folder's own name, and Return writes the turn file under it. So it is on a machine
// that never saved anything, and on the machine that sent the turn under a name of its own.
TEST_F(EmailGameTest, TheAnswerToAnEmailTurnIsOfferedUnderTheFolderName)
{
    struct Case {
        const char* what;
        bool senderAnswers;
    } cases[] = {{"a machine that never saved", false}, {"the machine that sent the turn", true}};
    for (const Case& c : cases) {
        TempDir senderDir, receiverDir;
        Game* game = &StartIn(senderDir.Path());
        StartFirstBattle(*game, 116);
        EnterPassword(*game, "sender");
        ASSERT_NE(gBattle, nullptr);
        gBattle->HandleBattleCommand(9);
        const Sent sent = WriteTurnFile(*game, "the set-up");
        const fs::path sentFile = senderDir.Path() / "PBEM" / "the set-up.txt";
        ASSERT_TRUE(fs::exists(sentFile)) << c.what;
        fs::path answerer = senderDir.Path();
        if (!c.senderAnswers) {
            answerer = receiverDir.Path();
            game = &StartIn(answerer);
            Deliver(sentFile, answerer);
        }
        LoadTurnFile(*game, sent, 0);
        EnterPassword(*game, "receiver");
        ASSERT_NE(gBattle, nullptr) << c.what;
        gBattle->HandleBattleCommand(9);

        ASSERT_NE(dynamic_cast<EmailInstructionsWindow*>(app().FrontWindow()), nullptr) << c.what;
        Click(400, 300);
        Pump();
        Step(1);
        SavePane* pane = game->SavePaneShown();
        ASSERT_NE(pane, nullptr) << c.what;
        PString255 offered;
        pane->NameField()->GetText(offered);
        EXPECT_STREQ(offered.CString(), "PBEM") << c.what;

        const unsigned beeps = platform::BeepCount();
        Type(13);
        Pump();
        Step(1);
        EXPECT_EQ(platform::BeepCount(), beeps) << c.what;
        EXPECT_EQ(game->SavePaneShown(), nullptr) << c.what;
        EXPECT_EQ(gBattle, nullptr) << c.what;
        EXPECT_TRUE(fs::exists(answerer / "PBEM" / "PBEM.txt")) << c.what;
        Shutdown();
    }
}
