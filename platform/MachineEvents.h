#pragma once

// What the machine itself would report, put into its own queue, so that tests can drive the
// translation into the game's events. Needs the layer started (a display, headless or not).
namespace platform::machine {

enum class RawKey {
    Digit5,  // '5' on the main keyboard
    Keypad5, // '5' on the numeric keypad
    Keypad4, // the keypad's 4 (left arrow without Num Lock)
    KeypadEnter,
    LetterX,
    Left,
    Return,
    Escape,
    Tab,
    Backspace,
    F5,
};

enum class WindowChange { Minimised, Restored, FocusLost, FocusGained, Closed };

// A key press or release with the modifier state the machine reports with it.
void PushKey(RawKey key, bool down, bool alt = false, bool numLock = true);
// Typed text as the input method delivers it (UTF-8); the modifier state is as the last key left it.
void PushText(const char* utf8);
// button: 1 left, 2 middle, 3 right; clicks counts a quick series.
void PushButton(int button, bool down, int clicks, int x, int y);
void PushWindow(WindowChange change);
void PushQuit();

} // namespace platform::machine
