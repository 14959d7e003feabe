#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "shell/Game.h"
#include "support/ScriptedInput.h"
#include "support/TempDir.h"

// A headless Application of a chosen size running the real Game, with the user's data folder in a
// fresh folder and the clock moved by hand.
class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override { Open(800, 600); }
    void TearDown() override;

    // Makes the Application at the size (without the Game).
    void Open(int width, int height);
    // Hands a Game to the Application, which loads the preferences and takes the display.
    Game& Start(Game* game = nullptr);
    // Deletes the Application, and with it the Game.
    void Shutdown();
    // One event step after moving the clock on.
    void Step(uint32_t ms = 0);
    // Runs event steps until the injected events are used up.
    static void Pump(int maxSteps = 20) { scripted::Pump(maxSteps); }
    // Ends the start picture with a click and shows the main screen.
    Game& StartToMainScreen();
    // Minimises the window: from then on no frame is drawn, for tests of what the game computes
    // that look at no picture (the battle's course does not depend on the frames drawn).
    void Minimise();

    std::string PreferencesPath() const { return userDir_.File("Kestrin QZ Prefs"); }
    Application& app() { return *gApplication; }

    static void Click(int x, int y) { scripted::Click(x, y); }
    static void Type(uint8_t c, bool alt = false) { scripted::Type(c, false, alt); }

    TempDir userDir_;
    // The program folder with plain pictures of the screens' sizes, so that placements and
    // clicks do not depend on the generated content.
    TempDir programDir_;
    std::filesystem::path savedProgramFolder_;
    Game* game_ = nullptr;
};

// The texts of the text panes below a pane, in tree order.
std::vector<std::string> TextsBelow(const Pane* pane);
