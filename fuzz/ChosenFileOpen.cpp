// Saved games, scenarios and e-mail turns reach the game through the windows a player picks them
// in: the game-selection screen lists the files of the saved-games folder (reading each one's
// plain head) and its play button opens the chosen one; the e-mail button's file chooser lists
// the turn files and the game takes the one clicked. The first byte picks the road and the file's
// type, the rest is the file as it lies in the folder:
//   0  a saved battle, 1 a saved operation, each the first of its list on the selection screen;
//   2  an e-mail turn file, chosen in the file chooser with the mouse.
// The game runs in a headless application (no display) and draws every screen the file leads to.
// Whatever the file holds, the game either refuses it, back at the main screen with no game (or
// still at the list, for a file whose seal refused it before it was read), or holds a battle or an
// operation and shows its briefing or battle options; back at the main screen, nothing of that
// game stays.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/FileChooser.h"
#include "framework/Folders.h"
#include "framework/PString.h"
#include "framework/Pane.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzGame.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Events.h"
#include "shell/Game.h"
#include "shell/GameSelectionScreen.h"

namespace fs = std::filesystem;

namespace {
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// The game's commands: the selection screen, its play button and its operations list, the
// e-mail button, and the way back to the main screen from a game.
constexpr int32_t kCommandSelectionScreen = 67;
constexpr int32_t kCommandPlay = 72;
constexpr int32_t kCommandBackToMain = 73;
constexpr int32_t kCommandLoadEmail = 74;
constexpr int32_t kCommandOperations = 79;
constexpr int32_t kCommandLeaveGame = 99;

void Click(int x, int y)
{
    for (platform::EventKind kind : {platform::EventKind::MouseDown, platform::EventKind::MouseUp}) {
        platform::Event event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        event.button = platform::MouseButton::Left;
        platform::InjectEvent(event);
    }
}

// Event steps until the injected events are used up.
void Pump()
{
    for (int i = 0; i < 20; ++i) {
        platform::Event event;
        if (!platform::PollEvent(event)) {
            gApplication->EventStep();
            return;
        }
        platform::PutBackEvent(event);
        gApplication->EventStep();
    }
}

void DrawWholeScreen()
{
    gApplication->RootPane()->Invalidate();
    gApplication->DrawFrame();
}

// The program's Application, headless, with the Game at its main screen, made once as the
// program makes them: the program folder is the build's, with the generated pictures and the
// shipped scenarios, the player's folder is the target's private one.
Game& ShellGame()
{
    static Game* game = [] {
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        SetUserDataFolder(PrivateFuzzPath("player"));
        gApplication = new Application;
        platform::DisplayOptions options;
        options.headless = true;
        options.windowWidth = kScreenWidth;
        options.windowHeight = kScreenHeight;
        FuzzCheck(gApplication->CreateMainWindow(options));
        gApplication->SetFramePacing(false);
        platform::SetManualClock(true, 100000);
        auto* made = new Game;
        gApplication->StartClient(made);
        if (gApplication->IsDisplayTestRunning())
            gApplication->EndDisplayTest(true, true);
        // The start picture ends with a click.
        platform::AdvanceManualClock(10);
        gApplication->EventStep();
        Click(kScreenWidth / 2, kScreenHeight / 2);
        Pump();
        platform::AdvanceManualClock(1);
        gApplication->EventStep();
        FuzzCheck(made->MainScreen() != nullptr);
        return made;
    }();
    return *game;
}

// Where the road's file lies: the player's saved-games folder or e-mail folder, which hold no
// other file.
fs::path PlaceFile(int road)
{
    const fs::path folder = fs::path(UserDataFolder()) /
                            (road == 2 ? gPbemFolderName.CString() : gSavedGamesFolderName.CString());
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    const char* names[3] = {"Chosen.qve", "Chosen.qvf", "Chosen.txt"};
    return folder / names[road];
}

// The chooser opens in the middle of the screen; its first row, then OK.
void ChooseFirstTurnFile()
{
    constexpr int kLeft = (kScreenWidth - FileChooser::kWidth) / 2;
    constexpr int kTop = (kScreenHeight - FileChooser::kHeight) / 2;
    Click(kLeft + 40, kTop + FileChooser::kListTop + FileChooser::kRowHeight / 2);
    Click(kLeft + FileChooser::kOkLeft + 10, kTop + FileChooser::kButtonTop + 10);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Game& game = ShellGame();
    const int road = data[0] % 3;
    const fs::path file = PlaceFile(road);
    if (!WriteFuzzFile(file.string(), data + 1, size - 1))
        return 0;
    FuzzCheck(game.MainScreen() != nullptr && gBattle == nullptr && gOperation == nullptr);
    const int before = gApplication->RootPane()->ChildCount();

    if (road < 2) {
        game.HandleCommand(kCommandSelectionScreen);
        GameSelectionScreen* screen = game.SelectionScreen();
        FuzzCheck(screen != nullptr);
        if (road == 1)
            screen->HandleCommand(kCommandOperations);
        // The list as the player sees it, the file's row drawn from its head. Its pictures stay
        // in the cache for the next input, as the windows' below do.
        DrawWholeScreen();
        KeepLoadedPictures();
        // The file comes first in its list, before the shipped scenarios, when its head is read;
        // a file whose head is refused is not listed, and nothing is opened.
        PString255 selected;
        screen->SelectedFileName(selected);
        if (std::string(selected.CString()).rfind("Chosen", 0) == 0)
            game.HandleCommand(kCommandPlay);
        else
            game.HandleCommand(kCommandBackToMain);
    } else {
        ChooseFirstTurnFile();
        game.HandleCommand(kCommandLoadEmail);
    }
    // The briefing, the battle options or the refusal's alert, as the player sees them; their
    // pictures stay in the cache for the next input.
    DrawWholeScreen();
    KeepLoadedPictures();

    if (gBattle || gOperation) {
        if (road == 2)
            FuzzCheck(game.PlayKind() == kPlayEmail && game.HumanPlayers() == 2);
        // Back to the main screen as the player leaves a game before its first orders.
        delete game.OpenAlert();
        delete game.DialogPane();
        game.HandleCommand(kCommandLeaveGame);
        game.SetPlayKind(kPlayOneMachine);
        game.SetHumanPlayers(1);
    } else {
        // Refused: no game, and the main screen or the list with the refusal's alert over it.
        FuzzCheck(game.MainScreen() != nullptr);
        delete game.OpenAlert();
        if (game.SelectionScreen())
            game.HandleCommand(kCommandBackToMain);
        FuzzCheck(game.PlayKind() == kPlayOneMachine && game.HumanPlayers() == 1);
    }
    FuzzCheck(gBattle == nullptr && gOperation == nullptr && game.MainScreen() != nullptr);
    // Nothing of the game stays on the screen.
    FuzzCheck(gApplication->RootPane()->ChildCount() == before);
    KeepLoadedPictures();
    return 0;
}
