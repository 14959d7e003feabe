#pragma once
#include "platform/Surface.h"

namespace platform {

struct DisplayOptions {
    const char* title = "";
    // The game takes the whole screen. Developers and tests may ask for a window instead,
    // or for no window at all (headless: nothing is shown, events come only from injection).
    bool windowed = false;
    bool headless = false;
    int windowWidth = 800;
    int windowHeight = 600;
};

// Why the window could not be opened.
enum class DisplayFailure { None, NoDesktop, WindowRefused };

// Opens the game's window (or nothing, when headless). False when the window cannot be made; it is
// never made unseen, in memory only, for want of a desktop.
bool OpenDisplay(const DisplayOptions& options);
DisplayFailure LastDisplayFailure();
// The machine's own words on the last failure (English, for the terminal).
const char* LastDisplayFailureDetail();
// Whether the environment names a desktop to open a window on.
bool HasDesktop();
void CloseDisplay();
bool IsDisplayOpen();
bool IsHeadless();

// The size of the screen the game owns, in pixels: the desktop in full screen, the window's
// size otherwise.
int ScreenWidth();
int ScreenHeight();

// How often the screen under the window is refreshed (Hz); 0 when the machine does not say or there
// is no screen.
int RefreshRate();

// Shows a finished frame, scaled to the window when the sizes differ. Headless: keeps nothing.
void Present(const Surface565& frame);

// Shows or hides the system's mouse cursor.
void ShowSystemCursor(bool show);

// Moves the mouse cursor (frame pixels).
void WarpMouse(int x, int y);

// Minimises the window.
void MinimizeWindow();

} // namespace platform
