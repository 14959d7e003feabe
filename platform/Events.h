#pragma once
#include <cstdint>

namespace platform {

// What the machine tells the game, already reduced to the few kinds the game's input routing needs.
enum class EventKind : uint8_t {
    None,
    CloseRequest,   // the desktop asks the window to close
    Activate,       // the window was restored or shown
    Deactivate,     // the window was minimised
    FocusGained,
    FocusLost,
    KeyDown,        // a key that produces no character (arrows, F-keys, ...)
    KeyUp,
    Char,           // a typed character in Windows-1252; Return, Escape, Tab and Backspace
                    // come as 13, 27, 9 and 8
    MouseDown,
    MouseUp,
    MouseMove,
    MouseWheel,
    Expose,         // the window's contents were lost and must be drawn again
    WakeUp,         // another thread asked the waiting event loop to run a step
    EndRequest,     // the system asks the program to end (a kill, Ctrl-C, the terminal closed)
};

enum class Key : uint16_t {
    Unknown,
    Left,
    Right,
    Up,
    Down,
    Return,
    Escape,
    Tab,
    Backspace,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Shift,
    Control,
    Alt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

enum class MouseButton : uint8_t { None, Left, Right, Middle };

struct Event {
    EventKind kind = EventKind::None;
    uint32_t tick = 0;           // the clock when the event was taken
    int x = 0;                   // mouse position in frame pixels
    int y = 0;
    Key key = Key::Unknown;      // KeyDown / KeyUp
    uint8_t character = 0;       // Char: the Windows-1252 byte
    bool keypad = false;         // Char: typed on the numeric keypad
    bool alt = false;            // Char: typed with Alt held (a system character)
    MouseButton button = MouseButton::None;
    bool doubleClick = false;    // MouseDown of the left button, second click in quick succession
    int wheel = 0;               // MouseWheel: steps, positive away from the user
    bool shift = false;          // modifier state when the event happened
    bool control = false;
};

// Takes the next event without waiting. Injected events come first, in their order.
bool PollEvent(Event& out);

// Waits up to timeoutMs (negative: forever) for the next event.
bool WaitEvent(Event& out, int timeoutMs);

// Puts a taken event back in front of the queue, to be taken again next.
void PutBackEvent(const Event& event);

// Makes a WaitEvent that is blocked now or later return with a WakeUp event. Safe from any thread.
void WakeEventLoop();

// Where the mouse cursor is, in frame pixels, as the events taken so far have told it.
void GetMousePosition(int& x, int& y);
void SetMousePosition(int x, int y);

// Puts an event into the queue as if the machine had sent it (tests and scripted runs).
void InjectEvent(const Event& event);

// Drops every queued event, injected or not.
void ClearEvents();

// During a long computation: lets the window system see that the program is alive. The machine's
// events are gathered into the queue for the main loop; none is taken or lost.
void PumpEvents();

// Modifier keys as they are now.
bool IsShiftDown();
bool IsControlDown();

// Notes a warning given to the user. The machine has no warning sound of its own (the application
// plays one through its sound manager); the count lets tests see that one was given.
void Beep();
unsigned BeepCount();

} // namespace platform
