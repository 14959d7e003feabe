#include "platform/MachineEvents.h"
#include "platform/SdlState.h"

#include <cstring>

namespace platform::machine {
namespace {

struct KeyCode {
    SDL_Scancode scancode;
    SDL_Keycode sym;
};

KeyCode CodeOf(RawKey key)
{
    switch (key) {
    case RawKey::Digit5:
        return {SDL_SCANCODE_5, SDLK_5};
    case RawKey::Keypad5:
        return {SDL_SCANCODE_KP_5, SDLK_KP_5};
    case RawKey::Keypad4:
        return {SDL_SCANCODE_KP_4, SDLK_KP_4};
    case RawKey::KeypadEnter:
        return {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER};
    case RawKey::LetterX:
        return {SDL_SCANCODE_X, SDLK_x};
    case RawKey::Left:
        return {SDL_SCANCODE_LEFT, SDLK_LEFT};
    case RawKey::Return:
        return {SDL_SCANCODE_RETURN, SDLK_RETURN};
    case RawKey::Escape:
        return {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE};
    case RawKey::Tab:
        return {SDL_SCANCODE_TAB, SDLK_TAB};
    case RawKey::Backspace:
        return {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE};
    case RawKey::F5:
        return {SDL_SCANCODE_F5, SDLK_F5};
    }
    return {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
}

void Push(SDL_Event& e)
{
    sdl::EnsureStarted(false);
    SDL_PushEvent(&e);
}

} // namespace

void PushKey(RawKey key, bool down, bool alt, bool numLock)
{
    const Uint16 mod = static_cast<Uint16>((alt ? KMOD_LALT : 0) | (numLock ? KMOD_NUM : 0));
    SDL_SetModState(static_cast<SDL_Keymod>(mod));
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    const KeyCode code = CodeOf(key);
    e.key.keysym.scancode = code.scancode;
    e.key.keysym.sym = code.sym;
    e.key.keysym.mod = mod;
    Push(e);
}

void PushText(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    Push(e);
}

void PushButton(int button, bool down, int clicks, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = static_cast<Uint8>(clicks);
    e.button.x = x;
    e.button.y = y;
    Push(e);
}

void PushWindow(WindowChange change)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    switch (change) {
    case WindowChange::Minimised:
        e.window.event = SDL_WINDOWEVENT_MINIMIZED;
        break;
    case WindowChange::Restored:
        e.window.event = SDL_WINDOWEVENT_RESTORED;
        break;
    case WindowChange::FocusLost:
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        break;
    case WindowChange::FocusGained:
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
    case WindowChange::Closed:
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    }
    Push(e);
}

void PushQuit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
}

} // namespace platform::machine
