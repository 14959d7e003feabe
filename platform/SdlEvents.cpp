#include "platform/Events.h"
#include "platform/SdlState.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <utility>

#include "platform/Clock.h"
#include "platform/EndSignals.h"

namespace platform {
namespace {

// The longest a wait goes without looking for a request to end (ms).
constexpr int kEndRequestLatency = 200;

std::deque<Event> gInjected;
std::atomic<Uint32> gWakeEventType{0};
// The keypad flag of a typed character comes from the key press that produced it.
bool gLastKeyFromKeypad = false;
// The character an Alt key press has just delivered: the text input the same press produces comes
// after it and is not typed again, even when Alt is up by the time the queue is read.
uint8_t gAltCharacter = 0;

Key TranslateKey(SDL_Keycode code)
{
    switch (code) {
    case SDLK_LEFT:
    case SDLK_KP_4:
        return Key::Left;
    case SDLK_RIGHT:
    case SDLK_KP_6:
        return Key::Right;
    case SDLK_UP:
    case SDLK_KP_8:
        return Key::Up;
    case SDLK_DOWN:
    case SDLK_KP_2:
        return Key::Down;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Return;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_INSERT:
        return Key::Insert;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return Key::Control;
    case SDLK_LALT:
    case SDLK_RALT:
        return Key::Alt;
    default:
        break;
    }
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    return Key::Unknown;
}

bool IsKeypadScancode(SDL_Scancode sc)
{
    return sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD;
}

// Decodes the first UTF-8 sequence of text; 0 on a malformed one.
unsigned int FirstCodePoint(const char* text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (s[0] < 0x80)
        return s[0];
    int extra = (s[0] >= 0xF0) ? 3 : (s[0] >= 0xE0) ? 2 : (s[0] >= 0xC0) ? 1 : -1;
    if (extra < 0)
        return 0;
    unsigned int cp = s[0] & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    return cp;
}

uint8_t ControlCharacterOf(Key key)
{
    switch (key) {
    case Key::Return:
        return 13;
    case Key::Escape:
        return 27;
    case Key::Tab:
        return 9;
    case Key::Backspace:
        return 8;
    default:
        return 0;
    }
}

void FillModifiers(Event& e)
{
    const SDL_Keymod mod = SDL_GetModState();
    e.shift = (mod & KMOD_SHIFT) != 0;
    e.control = (mod & KMOD_CTRL) != 0;
}

// One SDL event as the game's event; false when the game has no use for it.
bool Translate(const SDL_Event& in, Event& out)
{
    out = Event{};
    out.tick = SDL_GetTicks();
    FillModifiers(out);
    switch (in.type) {
    case SDL_QUIT:
        out.kind = EventKind::CloseRequest;
        return true;
    case SDL_WINDOWEVENT:
        switch (in.window.event) {
        // The close of the one window is followed by SDL_QUIT; only that one is passed on, so the
        // game hears one close request per click.
        case SDL_WINDOWEVENT_MINIMIZED:
            out.kind = EventKind::Deactivate;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            out.kind = EventKind::Activate;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.kind = EventKind::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.kind = EventKind::FocusLost;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out.kind = EventKind::Expose;
            return true;
        default:
            return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        gLastKeyFromKeypad = IsKeypadScancode(in.key.keysym.scancode);
        // The state that came with the key, not the state when the queue is read.
        out.shift = (in.key.keysym.mod & KMOD_SHIFT) != 0;
        out.control = (in.key.keysym.mod & KMOD_CTRL) != 0;
        out.kind = in.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
        out.key = TranslateKey(in.key.keysym.sym);
        // Alt with a character key produces no text input; it is delivered as a system character.
        const bool alt = (in.key.keysym.mod & KMOD_ALT) != 0;
        const SDL_Keycode sym = in.key.keysym.sym;
        if (in.type == SDL_KEYDOWN)
            gAltCharacter = 0;
        if (in.type == SDL_KEYDOWN && alt && sym >= 0x20 && sym < 0x7F) {
            gAltCharacter = static_cast<uint8_t>(sym);
            out.kind = EventKind::Char;
            out.character = static_cast<uint8_t>(sym);
            out.alt = true;
            return true;
        }
        // Keypad digits with Num Lock off move like the arrows; with it on they type text.
        if (gLastKeyFromKeypad && (in.key.keysym.mod & KMOD_NUM) && out.key != Key::Return)
            out.key = Key::Unknown;
        // These keys type a control character but produce no text input.
        if (in.type == SDL_KEYDOWN) {
            const uint8_t control = ControlCharacterOf(out.key);
            if (control != 0) {
                out.kind = EventKind::Char;
                out.character = control;
                out.keypad = gLastKeyFromKeypad;
                return true;
            }
        }
        return out.key != Key::Unknown;
    }
    case SDL_TEXTINPUT: {
        const uint8_t altCharacter = std::exchange(gAltCharacter, 0);
        if (SDL_GetModState() & KMOD_ALT)
            return false; // already delivered from the key press
        const unsigned char c = sdl::CodePointToWindows1252(FirstCodePoint(in.text.text));
        if (altCharacter != 0 && std::tolower(c) == altCharacter)
            return false;
        if (c == 0)
            return false;
        out.kind = EventKind::Char;
        out.character = c;
        out.keypad = gLastKeyFromKeypad;
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = in.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp;
        sdl::WindowToFrame(in.button.x, in.button.y, out.x, out.y);
        out.button = in.button.button == SDL_BUTTON_LEFT    ? MouseButton::Left
                     : in.button.button == SDL_BUTTON_RIGHT ? MouseButton::Right
                                                            : MouseButton::Middle;
        out.doubleClick = out.kind == EventKind::MouseDown && out.button == MouseButton::Left &&
                          in.button.clicks >= 2 && (in.button.clicks % 2) == 0;
        return out.button != MouseButton::Middle;
    case SDL_MOUSEMOTION:
        out.kind = EventKind::MouseMove;
        sdl::WindowToFrame(in.motion.x, in.motion.y, out.x, out.y);
        return true;
    case SDL_MOUSEWHEEL:
        out.kind = EventKind::MouseWheel;
        out.wheel = in.wheel.y;
        return true;
    default:
        if (gWakeEventType != 0 && in.type == gWakeEventType) {
            out.kind = EventKind::WakeUp;
            return true;
        }
        return false;
    }
}

// The cursor as the last event taken left it, in frame pixels.
int gMouseX = 0;
int gMouseY = 0;

const Event& Note(const Event& e)
{
    if (e.kind == EventKind::MouseMove || e.kind == EventKind::MouseDown || e.kind == EventKind::MouseUp) {
        gMouseX = e.x;
        gMouseY = e.y;
    }
    return e;
}

bool TakeInjected(Event& out)
{
    if (gInjected.empty())
        return false;
    out = gInjected.front();
    gInjected.pop_front();
    Note(out);
    return true;
}

} // namespace

namespace sdl {

namespace {
// The printable characters Windows-1252 puts at 0x80..0x9F.
constexpr struct {
    unsigned short cp;
    unsigned char byte;
} kHigh[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};
} // namespace

unsigned int Windows1252ToCodePoint(unsigned char c)
{
    if (c < 0x80 || c >= 0xA0)
        return c;
    for (const auto& h : kHigh)
        if (h.byte == c)
            return h.cp;
    return '?';
}

unsigned char CodePointToWindows1252(unsigned int cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    for (const auto& h : kHigh)
        if (h.cp == cp)
            return h.byte;
    return 0;
}

} // namespace sdl

static bool TakeEndRequestEvent(Event& out)
{
    if (!TakeEndRequest())
        return false;
    out = Event{};
    out.kind = EventKind::EndRequest;
    out.tick = SDL_GetTicks();
    return true;
}

bool PollEvent(Event& out)
{
    if (TakeInjected(out) || TakeEndRequestEvent(out))
        return true;
    if (!sdl::Get().sdlStarted)
        return false;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (Translate(e, out)) {
            Note(out);
            return true;
        }
    return false;
}

bool WaitEvent(Event& out, int timeoutMs)
{
    // Under the clock moved by hand the time a wait is for never comes by itself: it comes when
    // the clock is moved, so only what is there already is taken.
    if (timeoutMs >= 0 && IsManualClock())
        return PollEvent(out);
    if (TakeInjected(out) || TakeEndRequestEvent(out))
        return true;
    if (!sdl::Get().sdlStarted)
        return false;
    const Uint32 start = SDL_GetTicks();
    for (;;) {
        // A request to end comes as a signal, which need not wake the wait: the wait is cut into
        // slices short enough for a person not to notice.
        if (TakeEndRequestEvent(out))
            return true;
        int slice = kEndRequestLatency;
        if (timeoutMs >= 0) {
            const Uint32 elapsed = SDL_GetTicks() - start;
            if (elapsed > static_cast<Uint32>(timeoutMs))
                return false;
            slice = std::min(slice, static_cast<int>(timeoutMs - elapsed));
        }
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, slice)) {
            if (timeoutMs >= 0 && SDL_GetTicks() - start >= static_cast<Uint32>(timeoutMs))
                return false;
            continue;
        }
        if (Translate(e, out)) {
            Note(out);
            return true;
        }
    }
}

void WakeEventLoop()
{
    if (!sdl::Get().sdlStarted)
        return;
    if (gWakeEventType == 0) {
        const Uint32 type = SDL_RegisterEvents(1);
        if (type == static_cast<Uint32>(-1))
            return;
        gWakeEventType = type;
    }
    SDL_Event e{};
    e.type = gWakeEventType;
    SDL_PushEvent(&e);
}

void GetMousePosition(int& x, int& y)
{
    x = gMouseX;
    y = gMouseY;
}

void SetMousePosition(int x, int y)
{
    gMouseX = x;
    gMouseY = y;
}

void PutBackEvent(const Event& event)
{
    gInjected.push_front(event);
}

void InjectEvent(const Event& event)
{
    gInjected.push_back(event);
}

void PumpEvents()
{
    if (sdl::Get().sdlStarted)
        SDL_PumpEvents();
}

void ClearEvents()
{
    gInjected.clear();
    if (sdl::Get().sdlStarted)
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

bool IsShiftDown()
{
    return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

bool IsControlDown()
{
    return (SDL_GetModState() & KMOD_CTRL) != 0;
}

namespace {
unsigned gBeeps = 0;
}

void Beep()
{
    // SDL has no system beep: the application plays its own alert sound where sound exists. The
    // count is what a refusal leaves behind everywhere, with or without a sound output.
    ++gBeeps;
}

unsigned BeepCount()
{
    return gBeeps;
}

} // namespace platform
